// Undo records of the figure editor's bone operations, of bone weights, of
// the components bones own and of IK chains. They sit with the figure because
// the figure's own operations (inserting bones, adding and deleting bone
// components) make them. A record that takes a bone or component out of the
// figure owns it while it is out and deletes it when destroyed then.
#pragma once

#include "anim/skeleton/Bone.h"
#include "model/UndoList.h"

#include <memory>
#include <string>
#include <vector>

class ComRec;
class Figure;
class IKChain;
class NamedObjectCom;
struct WeightTable;

// Whether undoing a bone edit in the figure editor resets the joints to their
// default angles (else to 0); off at start.
extern bool JointResetUsesDefaultAngles;

// The figure after bones, bindings or bone-owned named objects changed:
// named objects refreshed from their objects, rest pose, binding, morph
// offsets cleared, skinning, subdivision. `from` and `to` (1..6) select the
// steps a record runs.
void UndoRefreshFigure(Figure* figure, int from = 1, int to = 6);
// Steps 1, 4, 5 and 6 only: the skins of a figure whose skeleton stayed.
void UndoRefreshFigureSkins(Figure* figure);

class UndoSetBoneZeroOrientation : public UndoObj {
public:
    UndoSetBoneZeroOrientation(Bone* bone, const Quaternion& before, const Quaternion& after);
    const char* GetName() const override { return "Bone Orientation"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    Bone* bone;
    Quaternion orientationBefore, orientationAfter;
};

class UndoSetBoneLength : public UndoObj {
public:
    UndoSetBoneLength(Bone* bone, float before, float after);
    const char* GetName() const override { return "Bone Length"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    Bone* bone;
    float lengthBefore, lengthAfter;
};

// Made after the bone was added under parent.
class UndoAddBone : public UndoObj {
public:
    UndoAddBone(Figure* figure, Bone* parent, Bone* bone);
    ~UndoAddBone() override;
    const char* GetName() const override { return "Add Bone"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    Figure* figure;
    Bone* parent;
    Bone* bone;
    int32_t flag = 0;  // 1 while the bone is out of the figure
};

// Made after the bone was taken out (flag 0); Undo puts it back without the
// refresh pass, so the pose waits for the next refresh, at index among the
// parent's children (at the end when -1).
class UndoDeleteBone : public UndoObj {
public:
    UndoDeleteBone(Figure* figure, Bone* parent, Bone* bone, int32_t index = -1);
    ~UndoDeleteBone() override;
    const char* GetName() const override { return "Delete Bone"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    Figure* figure;
    Bone* parent;
    Bone* bone;
    int32_t index;
    int32_t flag = 0;  // 1 while the bone is in the figure
};

// Undo puts the bone back at oldIndex among the old parent's children (at the
// end when -1), so undoing several moves restores the children's order;
// Redo appends it to the new parent's children.
class UndoMoveBone : public UndoObj {
public:
    UndoMoveBone(Figure* figure, Bone* oldParent, Bone* newParent, Bone* bone, int32_t oldIndex = -1);
    const char* GetName() const override { return "Move Bone"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    Figure* figure;
    Bone* oldParent;
    Bone* newParent;
    Bone* bone;
    int32_t oldIndex;
};

// The bone dialog's edit: size, orientation, joints, lock, name, influence
// and layer.
class UndoEditBone : public UndoObj {
public:
    UndoEditBone(Figure* figure, Bone* bone);
    void CaptureAfter(Bone* bone, bool nameChanged);
    const char* GetName() const override { return "Edit Bone"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    struct State {
        float length = 10.0f;
        Quaternion orientation;
        JointDOF joints[3];
        bool locked = false;
        BoneInfluence influence;
        int32_t layer = 0;
        float diameter = 1.0f;
        std::string folder;
    };
    Figure* figure;
    Bone* bone;
    State before, after;
    std::string nameBefore, nameAfter;
    bool nameChanged = false;

private:
    void Restore(Project* project, const State& state, const std::string& name);
    static State Capture(Bone* bone);
};

// The weight-painting tool stores weightsAfter and adds its bytes to size.
class UndoEditBoneWeights : public UndoObj {
public:
    UndoEditBoneWeights(Figure* figure, Bone* bone, NamedObjectCom* namedObject);
    ~UndoEditBoneWeights() override;
    const char* GetName() const override { return "Edit Bone Weights"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    Figure* figure;
    Bone* bone;
    NamedObjectCom* namedObject;
    std::vector<std::unique_ptr<WeightTable>> weightsBefore, weightsAfter;
};

// A component going into or out of a bone's list; the two records below say
// which way is Undo.
class UndoBoneComBase : public UndoObj {
public:
    Bone* bone;
    ComRec* component;

protected:
    UndoBoneComBase(Bone* bone, ComRec* component);
    void PutBack();  // the bone owns it again, selected
    void TakeOut();
};

// Made after Bone::AddComponent.
class UndoAddBoneCom : public UndoBoneComBase {
public:
    UndoAddBoneCom(Bone* bone, ComRec* component) : UndoBoneComBase(bone, component) {}
    ~UndoAddBoneCom() override;
    const char* GetName() const override { return "Add Bone Com"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    int32_t flag = 1;  // 1 while the bone owns the component
};

// Made by the figure's deletion of bone components, after the component left.
class UndoDeleteBoneCom : public UndoBoneComBase {
public:
    UndoDeleteBoneCom(Bone* bone, ComRec* component) : UndoBoneComBase(bone, component) {}
    ~UndoDeleteBoneCom() override;
    const char* GetName() const override { return "Delete Bone Com"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    int32_t flag = 1;  // 1 while the bone does not own the component
};

// Holds no chain: the chain is made again from the saved settings (with the
// constructor's solver) or deleted by name.
class UndoAddIKChain : public UndoObj {
public:
    UndoAddIKChain(IKChain* chain, bool isDelete);
    const char* GetName() const override { return "Add/Delete IK Chain"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    Figure* figure;
    std::string name;
    Bone* startBone;
    Bone* endBone;
    Point3 offset;
    float scale;
    bool rotateChildren;
    bool isDelete;
    int32_t undone = 0;

private:
    void Create(Project* project);
    void Delete(Project* project);
};

// Names its chain by figure and name and finds it at Undo and Redo, so a
// chain deleted and made again by other steps is never reached through a
// stale pointer; nothing happens when the figure has no such chain.
class UndoEditIKChain : public UndoObj {
public:
    explicit UndoEditIKChain(IKChain* chain);
    void CaptureAfter(IKChain* chain);
    const char* GetName() const override { return "Edit IK Chain"; }
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    struct State {
        Bone* startBone = nullptr;
        Bone* endBone = nullptr;
        Point3 offset;
        Point3 point;
        Quaternion orientation;
        float scale = 1.0f;
        bool rotateChildren = false;
        bool goalFlag1 = false;
        bool goalFlag2 = false;
    };
    Figure* figure;
    std::string nameBefore, nameAfter;
    State before, after;
    int32_t undone = 0;
    bool nameChanged = false;

private:
    void Restore(Project* project, const State& state, const std::string& from, const std::string& to);
    static State Capture(IKChain* chain);
};
