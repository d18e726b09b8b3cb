/*
 * Takes object points to window pixels in software and cuts line segments to their visible part. A
 * point passes through the model-view matrix, the perspective divide when it is on, and the screen
 * matrix, and ends with an outcode. Segments are cut in eye space at the near limit, then in
 * window space at the clip rectangle, and the remaining ends go to Line2DPoints. An emitted count
 * of zero makes the next visible segment send its start as well as its end.
 */
#include "draw/Draw3DSoft.h"

#include <algorithm>
#include <cmath>

namespace {

int32_t ToInt(double v)
{
    if (!(v == v)) return 0;  // NaN
    // Clamped before the cast, because converting a double outside the int32_t range is undefined
    // in C++.
    return int32_t(std::clamp(v, -1e9, 1e9));
}

} // namespace

Draw3DSoft::Draw3DSoft(void* backEndValue) : Draw3D(backEndValue) {}

int Draw3DSoft::OutCodeOf(int x, int y) const
{
    // Points on an edge count as inside. A point both left of and above the rectangle gets 1 + 8 =
    // 9.
    int code = 0;
    if (x < clip.left) code |= OUT_LEFT;
    if (x > clip.right) code |= OUT_RIGHT;
    if (y < clip.bottom) code |= OUT_BOTTOM;
    if (y > clip.top) code |= OUT_TOP;
    return code;
}

void Draw3DSoft::ToWindow(SoftPoint& p) const
{
    const float* s = st.screenMatrix.m;
    const Point3& v = p.perspective;
    p.x = ToInt(double(s[0]) * v.x + double(s[4]) * v.y + double(s[8]) * v.z + s[12]);
    p.y = ToInt(double(s[1]) * v.x + double(s[5]) * v.y + double(s[9]) * v.z + s[13]);
    p.code = OutCodeOf(p.x, p.y);
}

Draw3DSoft::SoftPoint Draw3DSoft::TransformPoint(float x, float y, float z, double constant) const
{
    const float* m = st.modelView.m;
    SoftPoint p;
    p.eye = {m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
             m[2] * x + m[6] * y + m[10] * z + m[14]};
    p.perspective = p.eye;
    if (st.perspective) {
        if (p.eye.z > st.nearLimit) {
            p.code = OUT_NEAR;
            return p;
        }
        // With a constant of 2, a point at z = -4 gets k = 0.5, so x = 6 becomes 3; z stays
        // undivided.
        const double k = -constant / p.eye.z;
        p.perspective.x = float(p.eye.x * k);
        p.perspective.y = float(p.eye.y * k);
    }
    ToWindow(p);
    return p;
}

void Draw3DSoft::KeepWorkPoints(const Point3& object, const SoftPoint& p)
{
    st.workPoints[0] = object;
    st.workPoints[1] = p.eye;
    st.workPoints[2] = p.perspective;
    st.lastWindowX = p.x;
    st.lastWindowY = p.y;
    outcode = p.code;
}

void Draw3DSoft::ClipSegment(int c0, int x0, int y0, int c1, int x1, int y1)
{
    // A bit shared by both codes puts both ends beyond the same edge, so nothing between them can
    // show.
    if (((c0 | c1) & (OUT_NEAR | OUT_RESERVED)) || (c0 & c1)) {
        emitted = 0;
        return;
    }
    // Taken before the loop overwrites c1: a line that leaves the rectangle must send a new start
    // when it returns.
    const bool secondOutside = c1 != 0;
    // Truncation can push a moved end a pixel out again; a few rounds settle
    // every segment that reaches the rectangle.
    for (int round = 0; c0 | c1; round++) {
        if ((c0 & c1) || round == 8) {
            emitted = 0;
            return;
        }
        const bool first = c0 != 0;
        const int code = first ? c0 : c1;
        double x, y;
        // The divisor below is not zero: one end lies beyond the edge being cut and the other does
        // not.
        const double dx = double(x1) - x0, dy = double(y1) - y0;
        if (code & OUT_LEFT) {
            x = clip.left;
            y = y0 + dy * (x - x0) / dx;
        } else if (code & OUT_RIGHT) {
            x = clip.right;
            y = y0 + dy * (x - x0) / dx;
        } else if (code & OUT_BOTTOM) {
            y = clip.bottom;
            x = x0 + dx * (y - y0) / dy;
        } else {
            y = clip.top;
            x = x0 + dx * (y - y0) / dy;
        }
        if (first) {
            x0 = ToInt(x);
            y0 = ToInt(y);
            c0 = OutCodeOf(x0, y0);
        } else {
            x1 = ToInt(x);
            y1 = ToInt(y);
            c1 = OutCodeOf(x1, y1);
        }
    }
    if (emitted == 0) Line2DPoints(x0, y0);
    Line2DPoints(x1, y1);
    if (secondOutside) emitted = 0;
}

void Draw3DSoft::PickSegment(const SoftPoint&, const SoftPoint&) {}

void Draw3DSoft::MoveToV(const Point3* p)
{
    if (p) MoveTo(p->x, p->y, p->z);
}

void Draw3DSoft::LineToV(const Point3* p)
{
    if (p) LineTo(p->x, p->y, p->z);
}

void Draw3DSoft::ClipNearSegment(const SoftPoint& end)
{
    SoftPoint a = last, b = end;
    while ((a.code | b.code) & OUT_NEAR) {
        if (a.code & b.code) {
            emitted = 0;
            return;
        }
        SoftPoint& nearer = (a.code & OUT_NEAR) ? a : b;
        const SoftPoint& other = (a.code & OUT_NEAR) ? b : a;
        const double limit = st.nearLimit;
        // With the limit at -1, ends at z = -0.5 and z = -2.5 give t = 0.25.
        const double t = (limit - nearer.eye.z) / (double(other.eye.z) - nearer.eye.z);
        nearer.eye = {float(nearer.eye.x + t * (other.eye.x - nearer.eye.x)),
                      float(nearer.eye.y + t * (other.eye.y - nearer.eye.y)), float(limit)};
        const double k = -PerspectiveConstant() / limit;
        nearer.perspective = {float(nearer.eye.x * k), float(nearer.eye.y * k), nearer.eye.z};
        // Computes a new code without OUT_NEAR, which ends the loop.
        ToWindow(nearer);
    }
    ClipSegment(a.code, a.x, a.y, b.code, b.x, b.y);
}
