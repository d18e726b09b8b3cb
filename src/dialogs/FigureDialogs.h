// The dialogs of the figure and sequence editors: a bone's settings and
// influence, the default joint limits of new bones, the bone to insert, the
// weight brush, an IK chain (also as a scene shows it) and a joint-angle key
// (the object to attach is picked from a list: PickListDialogs.h).
//
// Each launcher builds its dialog on its stack, runs it (LaunchDialog, so a
// test's responder may stand in for the user, its subject the dialog) and
// answers the run result: 1 OK, 2 Cancel, 0 when ten dialogs are open
// already.
#pragma once

#include "anim/skeleton/Bone.h"
#include "app/BaseDialog.h"
#include "dialogs/ElementDialogs.h"
#include "dialogs/UserAttributeDialog.h"

#include <cstdint>
#include <string>
#include <vector>

class AttributeTree;
struct JointAxisDefaults;
class Figure;
class IKChain;
class JointAngle;
class Object;
class Project;
class Scene;
class Sequence;
class TrackVariable;

// "EditBone": one bone's name, menu folder, length, diameter, joint limits,
// locked flag and layer, with its rest orientation (from the figure editor)
// or its joint angles at the sequence's current frame (from the sequence
// editor, figure null: the name and folder stay as they are).
// "EditBoneDefault" (bone null): the joint limits and diameter new bones
// receive; its two apply buttons push them onto the selected or all bones of
// the figure at once, one undo record per bone when the figure records.
class BoneDialog : public BaseDialog {
public:
    BoneDialog(const char* templateName, Project* project, Bone* bone, Figure* figure, Sequence* sequence,
               bool animate);
    int32_t HandleEvent(WinEvent* event) override;
    void Open();
    // The controls from the bone (bone mode) or from the working records.
    void Load();
    void ShowJointRow(int axis) const;
    // false after a message; the working record may then hold part of the row.
    bool ReadJointRow(int axis);
    bool ReadJointLimits();
    // OK of "EditBone": every check first, then the bone changed in one go.
    bool AcceptBone();
    void ApplyToBones(bool selectedOnly);

    Project* project = nullptr;
    Bone* bone = nullptr;
    Figure* figure = nullptr;
    Sequence* sequence = nullptr;
    bool boneMode = false;
    bool sequenceMode = false;
    bool animate = false;
    std::string nameAtOpen;
    JointDOF dof[3];
    JointAngle* channel[3] = {nullptr, nullptr, nullptr};
    bool keyAtFrame[3] = {false, false, false};
    int32_t frame = 0;
    double angleAtOpen[3] = {0, 0, 0};
    float diameter = 1.0f;
    float diameterAtOpen = 1.0f;
    int32_t layer = 0;
    FolderCombo folders;
    bool nameChanged = false;
};
// The bone is changed by the dialog on OK; *nameChanged tells whether its
// name changed (false otherwise, also on Cancel).
int RunBoneDialog(Project* project, Bone* bone, Figure* figure, Sequence* sequence, bool* nameChanged,
                  bool animate);

// "EditBoneInfluence": a bone's name, length and influence capsule.
class BoneInfluenceDialog : public BaseDialog {
public:
    BoneInfluenceDialog(Project* project, Bone* bone, Figure* figure);
    int32_t HandleEvent(WinEvent* event) override;
    void Load() const;
    bool Accept();

    Project* project = nullptr;
    Bone* bone = nullptr;
    Figure* figure = nullptr;
    std::string nameAtOpen;
    bool nameChanged = false;
};
int RunBoneInfluenceDialog(Project* project, Bone* bone, Figure* figure, bool* nameChanged);

// "EditInsertBone": name (proposed: the figure's next free name), length
// and whether the bone goes between the current bone and its parent
// (otherwise between it and its children).
class InsertBoneDialog : public BaseDialog {
public:
    InsertBoneDialog(Figure* figure, Bone* bone);
    int32_t HandleEvent(WinEvent* event) override;
    void Load() const;
    bool Read();

    Figure* figure = nullptr;
    Bone* bone = nullptr;
    std::string name;
    float length = 20.0f;
    bool asParent = false;
};
int RunInsertBoneDialog(Figure* figure, Bone* bone, std::string* name, float* length, bool* asParent);

// "EditBoneWeightBrush": the strength (0.01..1) and radius (1..50) of the
// weight brush; on OK WeightBrushStrength and WeightBrushRadius take them.
class BoneWeightBrushDialog : public BaseDialog {
public:
    BoneWeightBrushDialog();
    int32_t HandleEvent(WinEvent* event) override;
    bool Read();

    float strength = 0.1f;
    float radius = 25.0f;
};
int RunBoneWeightBrushDialog();

// The working records of "EditBoneDefault" from the program settings' joint
// defaults (an axis limited: its limits; free: no limits; off: all 0), and
// back (whole degrees, truncated toward zero).
void JointRecordsFromDefaults(const JointAxisDefaults defaults[3], JointDOF dof[3]);
void DefaultsFromJointRecords(const JointDOF dof[3], JointAxisDefaults defaults[3]);
// Shows the program settings' joint defaults and bone diameter, which Add
// Bones gives a new bone; on OK they take the dialog's values.
int RunBoneDefaultDialog(Figure* figure);

// "EditIKChain": a chain's name, start and end bone and rotate-children
// option; "Delete" asks to remove it (the caller does, with its undo step).
class EditIKChainDialog : public BaseDialog {
public:
    EditIKChainDialog(Figure* figure, IKChain* chain);
    int32_t HandleEvent(WinEvent* event) override;
    // Empties a bone list, adds the bones' names and selects selected's row.
    void FillBoneList(int list, const Bone* selected);
    void Load() const;
    bool Accept();

    Figure* figure = nullptr;
    std::vector<Bone*> bones;
    std::string name;
    Bone* startBone = nullptr;
    Bone* endBone = nullptr;
    bool rotateChildren = false;
    bool nameChanged = false;
    bool deleteRequested = false;
    // Whether the chain is one of the figure's; Delete is offered only then.
    bool inFigure = false;
};
// On OK the chain takes the bones and the option. A new chain, outside the
// figure's list, takes a changed name as it is; a chain of the figure is
// renamed through the figure (*nameChanged: whether that succeeded).
// *deletePressed: "Delete".
int RunEditIKChainDialog(Figure* figure, IKChain* chain, bool* nameChanged, bool* deletePressed);

// "EditIKChainScene": a chain of a placed figure shown, its lock-position
// option edited; stored on OK only.
class EditIKChainSceneDialog : public BaseDialog {
public:
    EditIKChainSceneDialog(Scene* scene, IKChain* chain);
    int32_t HandleEvent(WinEvent* event) override;
    void Load() const;

    Scene* scene = nullptr;
    IKChain* chain = nullptr;
    bool lockPosition = false;
};
int RunEditIKChainSceneDialog(Scene* scene, IKChain* chain);

// "EditKeyJointAngle": one joint-angle channel of a sequence at a frame.
// Add Key, Delete Key and the frame buttons change the track and the
// sequence's current frame at once; OK stores only the edited value of the
// key at the frame; Cancel takes nothing back.
class KeyJointAngleDialog : public BaseDialog {
public:
    KeyJointAngleDialog(JointAngle* channel, Sequence* sequence);
    int32_t HandleEvent(WinEvent* event) override;
    void Load();
    bool Accept();
    void StepFrame(int32_t step);

    JointAngle* channel = nullptr;
    Sequence* sequence = nullptr;
    Bone* bone = nullptr;
    TrackVariable* track = nullptr;
    float value = 0.0f;
    int32_t frame = 0;
    bool keyAtFrame = false;
};
int RunKeyJointAngleDialog(JointAngle* channel, Sequence* sequence);

// Whether the track's curve has a key at exactly the frame; read from the
// curve itself, since the track's key marks wait for its rows' rebuild.
bool HasKeyAt(TrackVariable* track, int32_t frame);
