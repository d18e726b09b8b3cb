// The figure element's joint controllers: one float channel per enabled joint
// axis, named "joint.<bone>-<axis>", made for the instance's bones, bound to
// them, selected with their rows and renamed with the bones.
#include "anim/scene/FigureElement.h"

#include "anim/scene/JointAngle.h"
#include "anim/scene/Scene.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/IKChain.h"
#include "foundation/CommandIds.h"

std::string EFigure::MakeJointChannelName(const char* boneName, char axis)
{
    return std::string("joint.") + (boneName ? boneName : "") + "-" + axis;
}

Controller* EFigure::FindJointController(const Bone* bone, char axis)
{
    if (!bone) return nullptr;
    std::string part;
    char letter = 0;
    for (Controller* c = controllers; c; c = c->Next())
        if (ParseJointChannelName(c->fullName.c_str(), &part, &letter) && letter == axis && part == bone->name)
            return c;
    return nullptr;
}

void EFigure::EnsureJointControllers()
{
    if (!instance || !instance->root) return;
    JointAngle* tail = nullptr;
    const JointAngleList list(instance->root->AppendJointAngles(nullptr, &tail));
    // A figure of many bones has as many channels: they are looked up and
    // appended through one index, and the scene's rows made again once.
    ControllerIndex index(controllers);
    Scene::RowUpdateHold rowsOnce(scene);
    for (JointAngle* j = list.get(); j; j = j->next) {
        const std::string name = MakeJointChannelName(j->boneName.c_str(), j->axisLetter);
        Controller* c = index.Find(name);
        if (!c) c = NewChannelController(name.c_str(), true, j->bone, j->axisLetter, &index);
        if (!c) continue;
        c->angleChannel = true;
        if (c->track->pointCurve) c->track->pointCurve->angle = true;
    }
    rowsOnce.Release();
}

void EFigure::BindJointControllers()
{
    if (!instance) return;
    std::string part;
    char letter = 0;
    for (Controller* c = controllers; c; c = c->Next()) {
        if (!ParseJointChannelName(c->fullName.c_str(), &part, &letter)) continue;
        Bone* bone = instance->FindBone(part.c_str());
        c->axis = letter;
        c->bone = bone;
        c->userField = bone;
        c->track->clickCommand = CMD_TIMELINE_JOINT_ROW_LEFT;
        c->track->doubleClickCommand = CMD_TIMELINE_JOINT_DOUBLE_CLICK;
        c->track->SetBone(bone);
        c->track->SetAxis(letter);
        // A joint nobody gave a value rests at the figure's rest angle, as in
        // a sequence: without it an unkeyed element would stand at zero.
        const JointDOF* dof = bone ? bone->GetJointDOF(letter) : nullptr;
        if (dof && !c->hasOpenValue) c->openValue = c->track->openValue = dof->defaultAngle;
    }
    if (instance->root && instance->HoldsComponents()) instance->root->ResolveWeightBones(instance.get());
}

int32_t EFigure::SelectJointControllers(Bone* bone, bool select, char axis)
{
    int32_t count = 0;
    for (char a : {'X', 'Y', 'Z'}) {
        if (axis != ' ' && axis != a) continue;
        Controller* c = FindJointController(bone, a);
        if (!c) continue;
        if (select)
            count += c->Select() ? 1 : 0;
        else
            count += c->Deselect();
    }
    return count;
}

int32_t EFigure::SelectIKChainJointControllers(IKChain* chain)
{
    if (!chain) return 0;
    int32_t count = 0;
    for (int32_t i = 0; i < chain->jointCount && size_t(i) < chain->joints.size(); i++)
        count += SelectJointControllers(chain->joints[size_t(i)].bone, true, chain->joints[size_t(i)].axis);
    return count;
}

int32_t EFigure::RenameBoneReference(Figure* renamedIn, const char* oldName, const char* newName)
{
    if (!renamedIn || renamedIn != figure || !oldName) return 0;
    const std::string from = oldName;  // the names may be the bone's own
    int32_t result = 0;
    std::string part;
    for (Controller* c = controllers; c; c = c->Next()) {
        if (!c->isBoneJoint || c->fullName.size() < 9) continue;
        if (!ParseJointChannelName(c->fullName.c_str(), &part, nullptr) || part != from) continue;
        result = c->RenameBone(from.c_str(), newName) ? 1 : 0;
        controllersChanged = true;
    }
    if (result && scene) scene->RebuildTrackRows();
    return result;
}
