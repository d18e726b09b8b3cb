// Draw3DSoft: the base of the drawers that transform geometry themselves, the
// GDI drawer and the picking drawer. It adds a line pipeline of its own:
// transform a point to the window, clip segments against the eye's near limit
// and the clip rectangle, and emit the visible end points.
#pragma once

#include "draw/Draw3D.h"

class Draw3DSoft : public Draw3D {
public:
    // Outcode bits of a window point against the clip rectangle.
    enum OutCode : int {
        OUT_LEFT = 1,
        OUT_RIGHT = 2,
        OUT_BOTTOM = 4,
        OUT_TOP = 8,
        OUT_NEAR = 16,      // nearer than the near limit: no window position
        OUT_RESERVED = 32,  // never set here; a segment carrying it is rejected
    };

    // A transformed point: eye point, perspective point, window position and outcode.
    struct SoftPoint {
        Point3 eye;
        Point3 perspective;
        int32_t x = 0, y = 0;
        int32_t code = 0;
    };

    explicit Draw3DSoft(void* backEndValue);

    bool IsSoftDrawer() override { return true; }

    // Emits a visible window point; each drawer does its own thing with it.
    virtual void Line2DPoints(int x, int y) = 0;
    // Cohen-Sutherland against the clip rectangle, then the visible ends are emitted.
    virtual void ClipSegment(int code0, int x0, int y0, int code1, int x1, int y1);
    // The picking drawer's segment test; nothing here.
    virtual void PickSegment(const SoftPoint& a, const SoftPoint& b);
    // The last point and the new end, moved to the near limit where they lie
    // nearer, then ClipSegment.
    virtual void ClipNearSegment(const SoftPoint& end);
    // The point forms go to each drawer's MoveTo and LineTo; null is ignored.
    void MoveToV(const Point3* p) override;
    void LineToV(const Point3* p) override;

    int GetEmittedCount() const { return emitted; }

protected:
    int OutCodeOf(int x, int y) const;
    // Window position from a perspective point, truncated (far-off values are
    // held to ±1e9 so that they stay integers).
    void ToWindow(SoftPoint& p) const;
    // Model-view, then perspective with the factor k = -constant / eye z; a
    // point nearer than the near limit gets OUT_NEAR.
    SoftPoint TransformPoint(float x, float y, float z, double constant) const;
    // The factor of the perspective divide, shared with Project: half the focal factor.
    double PerspectiveConstant() const { return st.focal / 2.0; }
    // Records the point as the base's working points.
    void KeepWorkPoints(const Point3& object, const SoftPoint& p);

    int32_t emitted = 0;  // points emitted since the last move
    int32_t lastEmittedX = 0, lastEmittedY = 0;
    int32_t outcode = 0;  // of the last transformed point
    SoftPoint last;       // the last point of the line pipeline
};
