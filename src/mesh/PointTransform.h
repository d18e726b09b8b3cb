// The optional hook of operations that move points: it sees every point after
// the move and may replace it. The operation only borrows the hook.
#pragma once

#include "foundation/Math3D.h"

class PointTransform {
public:
    virtual ~PointTransform() = default;
    // The identity.
    virtual Point3 Transform(const Point3& point) { return point; }
};

// Rounds each coordinate to the nearest multiple of the grid step, ties away
// from zero; a step below 1e-6 leaves the point alone.
class PointSnap : public PointTransform {
public:
    explicit PointSnap(float step = 1.0f) : gridStep(step) {}
    Point3 Transform(const Point3& point) override
    {
        Point3 snapped = point;
        snapped.SnapToGrid(gridStep);
        return snapped;
    }

    float gridStep; // world units
};
