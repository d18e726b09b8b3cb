// The Straight and Curved Path tools' drag: one knot's position or one of its
// tangents follows the pointer, in the view's coordinate system, snapped to
// the grid while snapping is on; Straight Path with Right Angles keeps a new
// segment along the view's horizontal, vertical or depth direction.
#pragma once

#include "edit/base/DragCallback.h"
#include "foundation/Math3D.h"

class PathCom;

class ArrowSpline3DCB : public Edit3DCB {
public:
    ArrowSpline3DCB() = default;
    ~ArrowSpline3DCB() override;

    // handle: 0 the knot's position, 1 its out tangent, 2 its in tangent.
    bool Setup(Edit3D* owner, ViewPane* pane, Object* edited, PathCom* dragged, const Point3& start, int32_t knot,
               int32_t spline, int32_t whichHandle, bool isNewKnot, bool isStraight);
    void Begin(int pressed) override;
    void Drag(int x, int y) override;

    // Where the dragged value goes for a pointer travel of (dx, dy) pixels.
    Point3 DraggedValue(int dx, int dy) const;

    Quaternion baseOrientation;
    Quaternion viewOrientation;
    Point3 startPoint;
    PathCom* path = nullptr;  // borrowed
    int32_t knotIndex = 0, splineIndex = 0;
    int32_t handle = 0;
    bool newKnot = false;
    bool shiftAtSetup = false;
    bool movedFar = false;  // more than 3 pixels from the press
    bool moved = false;     // left the press point
    bool rightAngles = false;
    bool straight = false;
};
