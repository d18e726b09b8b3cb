#include "dialogs/FigureDialogs.h"

#include "anim/skeleton/Figure.h"
#include "anim/skeleton/IKChain.h"
#include "app/Settings.h"
#include "dialogs/DialogLauncher.h"
#include "model/EditingSettings.h"

DefaultJointSettingsRecord DefaultJointSettings;

namespace {

int RunBoneTemplate(const char* templateName, Figure* figure, Bone* bone, bool* nameChanged)
{
    if (nameChanged) *nameChanged = false;
    BoneDialogSubject subject;
    subject.figure = figure;
    subject.bone = bone;
    const int result = LaunchDialog(templateName, &subject);
    if (result == DIALOG_OK && nameChanged) *nameChanged = subject.nameChanged;
    return result;
}

}  // namespace

int RunBoneDialog(Figure* figure, Bone* bone, bool* nameChanged)
{
    return RunBoneTemplate("EditBone", figure, bone, nameChanged);
}

int RunBoneInfluenceDialog(Figure* figure, Bone* bone, bool* nameChanged)
{
    return RunBoneTemplate("EditBoneInfluence", figure, bone, nameChanged);
}

int RunEditIKChainDialog(Figure* figure, IKChain* chain, bool* deletePressed)
{
    if (deletePressed) *deletePressed = false;
    if (!chain) return DIALOG_CANCEL;
    IKChainDialogSubject subject;
    subject.figure = figure;
    subject.chain = chain;
    subject.name = chain->GetName();
    subject.startBone = chain->startBone;
    subject.endBone = chain->endBone;
    subject.rotateChildren = chain->rotateChildren;
    const int result = LaunchDialog("EditIKChain", &subject);
    if (result != DIALOG_OK) return result;
    chain->SetBones(figure, subject.startBone, subject.endBone, false);
    chain->rotateChildren = subject.rotateChildren;
    if (subject.name != chain->GetName()) {
        if (figure && figure->FindIKChain(chain->GetName()) == chain) figure->RenameIKChain(chain, subject.name.c_str());
        else chain->SetName(subject.name.c_str());
    }
    if (deletePressed) *deletePressed = subject.deletePressed;
    return result;
}

int RunInsertBoneDialog(Figure* figure, Bone* bone, std::string* name, float* length, bool* asParent)
{
    InsertBoneSubject subject;
    subject.figure = figure;
    subject.bone = bone;
    subject.name = figure ? figure->NewBoneName() : std::string();
    subject.length = bone ? bone->length : 10.0f;
    const int result = LaunchDialog("EditInsertBone", &subject);
    if (result != DIALOG_OK) return result;
    if (name) *name = subject.name;
    if (length) *length = subject.length;
    if (asParent) *asParent = subject.asParent;
    return result;
}

int RunBoneWeightBrushDialog()
{
    WeightBrushSubject subject;
    subject.strength = WeightBrushStrength;
    subject.radius = WeightBrushRadius;
    const int result = LaunchDialog("EditBoneWeightBrush", &subject);
    if (result != DIALOG_OK) return result;
    WeightBrushStrength = subject.strength;
    WeightBrushRadius = subject.radius;
    return result;
}

int RunBoneDefaultDialog(Figure* figure)
{
    BoneDefaultSubject subject;
    subject.figure = figure;
    // The program settings are what Add Bones gives a new bone and what is
    // kept between sessions.
    DefaultJointSettingsRecord& record = subject.settings;
    for (int axis = 0; axis < 3; axis++) {
        const JointAxisDefaults& joint = theSettings.jointDefaults[axis];
        record.enabled[axis] = joint.enabled;
        record.restricted[axis] = joint.restricted;
        record.minimum[axis] = joint.minAngle;
        record.initial[axis] = joint.defaultAngle;
        record.maximum[axis] = joint.maxAngle;
    }
    record.diameter = theSettings.boneDiameter;
    const int result = LaunchDialog("EditBoneDefault", &subject);
    if (result != DIALOG_OK) return result;
    DefaultJointSettings = record;
    for (int axis = 0; axis < 3; axis++) {
        JointAxisDefaults& joint = theSettings.jointDefaults[axis];
        joint.enabled = record.enabled[axis];
        joint.restricted = record.restricted[axis];
        joint.minAngle = record.minimum[axis];
        joint.defaultAngle = record.initial[axis];
        joint.maxAngle = record.maximum[axis];
    }
    theSettings.boneDiameter = record.diameter;
    return result;
}
