// The scene editor's joint drag (the Rotate Joints tool): it poses a figure
// element rather than editing its figure. The dragged bone keeps its rest
// orientation and length; its X, Y and Z joint angles follow the cursor and
// go through the element's joint controllers (keyed at the current frame
// with Animate on). Its children's joint angles turn back by the same change
// so that they keep their place; grandchildren are left alone. A committed
// drag is one "rotate joint" step.
#pragma once

#include "edit/figure/JointDrag.h"

#include <memory>

class EditScene;
class EFigure;
class Element;
class JointAxisKeyer;
class Scene;

// The element's placement as a row-vector matrix: its scale, then its world
// orientation, then its world position.
Float4x4 ElementPlacementMatrix(Element* element);


// One keyer per axis X, Y, Z of one bone, and the angles of the last step.
struct BoneAxisKeyers {
    BoneAxisKeyers();
    ~BoneAxisKeyers();
    // Makes the three keyers afresh; the angles are their start angles.
    void Begin(EFigure* element, Bone* bone, bool animate, int32_t frameCount, int32_t frame);
    // Each angle of an axis whose keyer is active, snapped, into its keyer.
    void SetAngles(float x, float y, float z);
    // Finishes each keyer in the order X, Y, Z; harmless without keyers.
    void Finish(UndoList* undoList, bool commit);
    void Free();

    std::unique_ptr<JointAxisKeyer> keyer[3];
    float angle[3] = {0.0f, 0.0f, 0.0f};
};

class ArrowRotateJointSceneCB : public ArrowRotateJointKxCB {
public:
    ArrowRotateJointSceneCB();
    ~ArrowRotateJointSceneCB() override;

    // Always true.
    bool Setup(EditScene* editor, ViewPane* view, Scene* scene, EFigure* element, Figure* figure, Bone* bone,
               int32_t coordMode, bool animate);
    ChildBoneDataKx** AllocChildBoneData(int32_t count) override;
    void AimAtTarget() override;
    void RefreshPose() override;
    // Ends every keyer (cancel puts angles and keys back), then the child
    // records, and frees them.
    void Finish(UndoList* undoList, bool commit);
    // The child records and the keyers freed; harmless to call again.
    void FreeKeyers();

    EditScene* sceneEditor = nullptr;
    EFigure* element = nullptr;
    Scene* scene = nullptr;
    BoneAxisKeyers keyers;
};

// A child K of the dragged bone in a scene: its joint angles counter-turned
// through keyers of its own; its length never changes.
class ChildBoneDataScene : public ChildBoneDataKx {
public:
    // False (no keyers) unless the drag is a scene's.
    bool Init(ArrowRotateJointKxCB* drag, Figure* figure, Bone* bone, bool parentIsRoot, bool stretchBone,
              bool keepChildTips, bool editRestOrientation, bool animate) override;
    void Apply() override;
    void Finish(UndoList* undoList, bool commit) override;

    EditScene* editor = nullptr;
    BoneAxisKeyers keyers;
    bool animate = false;
};
