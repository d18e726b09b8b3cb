// The Add Edge tool of the Point Edit mode: a new point, joined to the
// pressed mesh point by a new edge, follows the pointer. Released over
// another point of the mesh not yet joined to the start, the edge joins the
// two instead (splitting the face both are corners of); released in free
// space, the new point stays. With Shift at the press a new mesh component
// starts under the pointer. In an X-mirrored mesh every new point and edge
// gets its image. One "add edge/point" step after a real movement.
#pragma once

#include "edit/base/DragCallback.h"
#include "foundation/Math3D.h"

class SimpleSolid;

// Edge classes the tool gives its edge: while placing, on commit with a
// face split, and on commit without one.
constexpr int kAddEdgePlacingClass = 6;
constexpr int kAddEdgeSplitClass = 1;
constexpr int kAddEdgeFreeClass = 5;

class PointsAddPoints3DCB : public Edit3DCB {
public:
    PointsAddPoints3DCB() = default;
    ~PointsAddPoints3DCB() override = default;

    // start is the start point in object coordinates; orientation the owning
    // component's base orientation (identity for a new component).
    bool Setup(Edit3D* owner, ViewPane* pane, Object* edited, SimpleSolid* target, const Point3& start,
               int32_t fromPoint, int32_t followingPoint, const Quaternion& orientation);
    void Begin(int pressed) override;
    void Drag(int x, int y) override;
    void Tick(int x, int y, int a, int b) override;
    void Finish() override;

    SimpleSolid* mesh = nullptr;  // borrowed
    Quaternion inverseOrientation;
    Point3 startLocal;   // mesh space
    Point3 startObject;  // object space
    Float4x4 viewFrame, viewFrameInverse;
    int32_t startPoint = 0;
    int32_t newPoint = 0;
    int32_t mirrorStart = -1;
    int32_t mirrorNewPoint = -1;
    int32_t snapTarget = 0;
    bool moved = false;
    bool snapped = false;
    bool mirrored = false;
    bool shiftState = false;

private:
    void Touch();
};
