// The figure editor's Multi-bone Skin tool: the two drags it runs on a
// bone-owned named object. ArrowBoneInfluenceFigCB drags one handle of a
// bone's influence capsule; ArrowBonePaintWeightFigCB paints the weight of
// one bone onto the object's points with a round brush. Each committed drag
// is one undo step; a drag released outside the pane, or a click without
// motion, leaves the capsule or the weights as they were at the press.
#pragma once

#include "anim/skeleton/Bone.h"
#include "app/MouseDrag.h"
#include "edit/figure/FigureBoneTools.h"
#include "foundation/Math3D.h"

#include <cstdint>
#include <memory>
#include <vector>

class EditFigure;
class Figure;
class NamedObjectCom;
class SimpleSolid;
class UndoEditBoneWeights;
class UndoList;
class ViewPane;

// The handles of an influence capsule, as the capsule drawing numbers them.
enum InfluenceHandle : int32_t {
    INFLUENCE_BASE_INNER = 0,
    INFLUENCE_BASE_OUTER = 1,
    INFLUENCE_END_INNER = 2,
    INFLUENCE_END_OUTER = 3,
    INFLUENCE_BASE_OFFSET = 4,
    INFLUENCE_END_OFFSET = 5,
};

// Both radii of each end above 0 and the inner one not above the outer one.
bool IsValidInfluence(const BoneInfluence& capsule);

class ArrowBoneInfluenceFigCB : public BoneDragFigCB {
public:
    // Projects the bone's base and tip into the pane. False when either lies
    // behind the near limit of a perspective pane, or when the bone shows no
    // length on the screen (there is no direction to drag along).
    bool Setup(EditFigure* editor, ViewPane* view, Figure* figure, Bone* bone, int32_t part);
    void Begin(int button) override;
    void Drag(int x, int y) override;
    // Committing records one "Edit Bone" record from the start state to the
    // dragged one; cancelling puts the start value back. Both re-skin.
    void Complete(UndoList* list, bool commit);

    float lengthFactor = 1.0f;
    BoneInfluence capsule;
    int32_t part = 0;
    float lowerLimit = 0.0f, upperLimit = 0.0f;
    float startValue = 0.0f, currentValue = 0.0f;
    float* parameter = nullptr;
    bool limitAbove = false;

private:
    // The capsule goes to the bone (edited) only while it is valid.
    void WriteCapsule();
    Point3 boneDirection;  // screenDirection as Setup found it
};

class ArrowBonePaintWeightFigCB : public TrackMouseDownCB {
public:
    ArrowBonePaintWeightFigCB(EditFigure* editor, ViewPane* view, Figure* figure, Bone* weightBone,
                              NamedObjectCom* object, Bone* ownerBone, float strength, float radius);
    ~ArrowBonePaintWeightFigCB() override;
    ArrowBonePaintWeightFigCB(const ArrowBonePaintWeightFigCB&) = delete;
    ArrowBonePaintWeightFigCB& operator=(const ArrowBonePaintWeightFigCB&) = delete;

    // Fresh paint arrays for the weight bone and the weights before the drag.
    void StartDrag(int x, int y) override;
    // One paint event: the amount of the travel since the last position on
    // every point under the brush, merged into the weights at once.
    void Drag(int x, int y) override;
    // Committing hands one "Edit Bone Weights" record to the list (when one
    // is given); otherwise the weights go back to their state at the press.
    // Without a record (no motion, nothing to paint) nothing changes.
    void Complete(UndoList* list, bool commit);
    void FreeBuffers();

    // Adds amount (capped at 1) to the paint value of every point that lies
    // inside the clip volume and within radius pixels of the window point
    // (x, y); how many were painted.
    int32_t PaintPoints(float x, float y, float amount);
    // The figure's bone-bound objects deformed again.
    void Reskin();

    EditFigure* editor = nullptr;
    ViewPane* view = nullptr;
    Figure* figure = nullptr;
    Bone* weightBone = nullptr;
    NamedObjectCom* object = nullptr;
    Bone* ownerBone = nullptr;
    float strength = 0.1f;
    float radius = 10.0f;
    std::vector<int32_t> pointCounts;
    std::vector<SimpleSolid*> meshes;
    std::vector<float*> paintValues;
    std::vector<Float4x4> meshMatrices;
    int32_t meshCount = 0;
    std::unique_ptr<UndoEditBoneWeights> undoRecord;

private:
    void TakeMeshes();
};
