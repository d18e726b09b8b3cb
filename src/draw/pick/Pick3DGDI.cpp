/*
 * Answers what lies under the pick rectangle by running the drawing calls through transformation
 * and clipping and recording hits instead of pixels. Segments go from MoveTo and LineTo to
 * HitOnSegment, by way of PickSegment when an end lies outside. Polygons are buffered between
 * Begin and End, and End cuts them to the rectangle and records the vertices that remain. Markers
 * and the 2D overlay record window positions directly. The 3D and 2D line calls share the point in
 * last, so a line must follow a move.
 */
#include "draw/pick/Pick3DGDI.h"

#include <algorithm>
#include <cmath>

namespace {

Point3 Lerp(const Point3& a, const Point3& b, double t)
{
    return {float(a.x + t * (b.x - a.x)), float(a.y + t * (b.y - a.y)), float(a.z + t * (b.z - a.z))};
}

// The clamp comes before the cast because converting a double beyond the int32_t range is
// undefined. The cast drops the fraction: from 10 to 15 at t = 0.5 the value 12.5 becomes 12.
int32_t LerpInt(int32_t a, int32_t b, double t)
{
    return int32_t(std::clamp(a + t * (double(b) - a), -1e9, 1e9));
}

} // namespace

Pick3DGDI::Pick3DGDI(void* value) : Draw3DSoft(value)
{
    vertices.reserve(kMaxPolygonVertices + 6);
    work.reserve(kMaxPolygonVertices + 6);
}

Draw3DSoft::SoftPoint Pick3DGDI::Transform(float x, float y, float z) const
{
    return TransformPoint(x, y, z, PerspectiveConstant());
}

// --- Segments ----------------------------------------------------------------------------

void Pick3DGDI::MoveTo(float x, float y, float z)
{
    last = Transform(x, y, z);
    KeepWorkPoints({x, y, z}, last);
    emitted = 0;
}

void Pick3DGDI::LineTo(float x, float y, float z)
{
    SoftPoint p = Transform(x, y, z);
    KeepWorkPoints({x, y, z}, p);
    // Code 0 means inside on every side, so a segment with two such ends needs no clipping.
    if (last.code == 0 && p.code == 0)
        HitOnSegment(last, p);
    else
        PickSegment(last, p);
    // The unclipped end is kept, so the next segment starts from the true vertex and not from a
    // point on the clip edge.
    last = p;
}

void Pick3DGDI::HitOnSegment(const SoftPoint& a, const SoftPoint& b)
{
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    const double lengthSquared = dx * dx + dy * dy;
    // A segment seen end-on is hit at its first end.
    double t = 0.0;
    if (lengthSquared > 0.0) {
        // Projects the pick point onto the segment in window space. For a segment from (0, 0) to
        // (10, 0) and a pick at (4, 3), t is 40 / 100 = 0.4 and the hit lands on (4, 0). Clamping
        // keeps a pick beyond either end on that end, and the same t then places the hit between
        // the eye points.
        t = ((double(pick.pickX) - a.x) * dx + (double(pick.pickY) - a.y) * dy) / lengthSquared;
        t = std::clamp(t, 0.0, 1.0);
    }
    const int px = int(a.x + t * dx), py = int(a.y + t * dy);
    AddPickHit(Lerp(a.eye, b.eye, t), px, py);
}

void Pick3DGDI::PickSegment(const SoftPoint& a, const SoftPoint& b)
{
    // A segment with an end beyond the near limit is dropped whole, not cut. One with both ends
    // beyond the same side cannot cross the rectangle.
    if (((a.code | b.code) & (OUT_NEAR | OUT_RESERVED)) || (a.code & b.code)) {
        emitted = 0;
        return;
    }
    // Cohen-Sutherland on the window positions; the eye points follow with
    // the same fractions of the whole segment.
    SoftPoint p = a, q = b;
    double tp = 0.0, tq = 1.0;
    const double dx = double(b.x) - a.x, dy = double(b.y) - a.y;
    for (int round = 0; p.code | q.code; round++) {
        // The codes change with each cut, so the shared-side test is repeated: a segment can pass
        // a corner of the rectangle without entering it. The round limit makes sure the loop ends.
        if ((p.code & q.code) || round == 8) {
            emitted = 0;
            return;
        }
        const bool first = p.code != 0;
        SoftPoint& end = first ? p : q;
        double t;
        // The fraction is measured on the whole segment from a to b, even after an earlier cut.
        // From x = 0 to 100 with the left edge at 20, t is 0.2. This lets tp and tq be applied
        // directly to the original eye points below.
        if (end.code & OUT_LEFT)
            t = (clip.left - double(a.x)) / dx;
        else if (end.code & OUT_RIGHT)
            t = (clip.right - double(a.x)) / dx;
        else if (end.code & OUT_BOTTOM)
            t = (clip.bottom - double(a.y)) / dy;
        else
            t = (clip.top - double(a.y)) / dy;
        end.x = LerpInt(a.x, b.x, t);
        end.y = LerpInt(a.y, b.y, t);
        // Sets the cut coordinate to the edge itself. LerpInt truncates, so a value just under the
        // edge could land one pixel outside and be cut again.
        if (end.code & (OUT_LEFT | OUT_RIGHT)) end.x = (end.code & OUT_LEFT) ? clip.left : clip.right;
        else end.y = (end.code & OUT_BOTTOM) ? clip.bottom : clip.top;
        end.code = OutCodeOf(end.x, end.y);
        (first ? tp : tq) = t;
    }
    p.eye = Lerp(a.eye, b.eye, tp);
    q.eye = Lerp(a.eye, b.eye, tq);
    HitOnSegment(p, q);
    if (b.code != 0) emitted = 0;
}

// --- Polygons --------------------------------------------------------------------------------

void Pick3DGDI::Begin(int primitive)
{
    kind = primitive;
    // Starts with all six bits set so that the AND keeps only the sides every vertex lies beyond,
    // while the OR collects each side that any vertex lies beyond.
    andCode = 63;
    orCode = 0;
    emitted = 0;
    vertices.clear();
}

void Pick3DGDI::VertexV(const Point3* p)
{
    if (p) Vertex(p->x, p->y, p->z);
}

void Pick3DGDI::Vertex(float x, float y, float z)
{
    SoftPoint p = Transform(x, y, z);
    KeepWorkPoints({x, y, z}, p);
    // Vertices past the hundredth are not stored, though their codes and the count still go on.
    // End caps its count for this reason.
    if (int(vertices.size()) < kMaxPolygonVertices) vertices.push_back(p);
    andCode &= p.code;
    orCode |= p.code;
    emitted++;
    // Three vertices complete a triangle, which is handled at once. End resets the kind, so Begin
    // has to set it again for the next triangle.
    if (kind == DRAW_TRIANGLES && emitted >= 3) {
        End();
        Begin(DRAW_TRIANGLES);
    }
}

bool Pick3DGDI::ClipPolygonNear(std::vector<SoftPoint>& polygon)
{
    const double limit = st.nearLimit;
    work.clear();
    for (size_t i = 0; i < polygon.size(); i++) {
        // Index 0 is paired with the last vertex, which closes the polygon. A cut point is added
        // before b, so the vertices keep their order.
        const SoftPoint& a = polygon[(i + polygon.size() - 1) % polygon.size()];
        const SoftPoint& b = polygon[i];
        const bool aIn = a.eye.z <= limit, bIn = b.eye.z <= limit;
        if (aIn != bIn) {
            // Points at or below the limit are kept. With a limit of -2, an edge from z = -1 to z
            // = -5 gives t = -1 / -4 = 0.25. The z is then set to the limit itself, free of
            // rounding.
            const double t = (limit - a.eye.z) / (double(b.eye.z) - a.eye.z);
            SoftPoint c;
            c.eye = Lerp(a.eye, b.eye, t);
            c.eye.z = float(limit);
            const double k = -PerspectiveConstant() / limit;
            c.perspective = {float(c.eye.x * k), float(c.eye.y * k), c.eye.z};
            ToWindow(c);
            work.push_back(c);
        }
        if (bIn) work.push_back(b);
    }
    polygon.swap(work);
    return polygon.size() > 2;
}

void Pick3DGDI::End()
{
    const int count = std::min<int>(emitted, kMaxPolygonVertices);
    const int primitive = kind;
    // Resetting the kind first makes a second End without a Begin record nothing.
    kind = kNoPrimitive;
    if (count <= 2 || primitive == kNoPrimitive || andCode != 0) return;
    std::vector<SoftPoint> polygon(vertices.begin(), vertices.begin() + count);

    if (orCode == 0) {
        // Each vertex gives its own depth, but all are recorded at the pick position.
        for (const SoftPoint& v : polygon) AddPickHit(v.eye, pick.pickX, pick.pickY);
        return;
    }
    int sides = orCode;
    if (sides & OUT_NEAR) {
        // Vertices behind the near limit have no window position: cut them off first.
        if (!ClipPolygonNear(polygon)) return;
        // The cut removed vertices and made new ones, so the codes gathered by Vertex no longer
        // fit and are collected again.
        int all = 63;
        sides = 0;
        for (const SoftPoint& v : polygon) {
            all &= v.code;
            sides |= v.code;
        }
        if (all != 0) return;
    }
    // Sutherland-Hodgman against each side the polygon crosses: left, right, bottom, top.
    for (int side = OUT_LEFT; side <= OUT_TOP; side <<= 1) {
        if (!(sides & side)) continue;
        const bool vertical = side == OUT_LEFT || side == OUT_RIGHT;
        const int edge = side == OUT_LEFT ? clip.left : side == OUT_RIGHT ? clip.right
                         : side == OUT_BOTTOM ? clip.bottom : clip.top;
        work.clear();
        for (size_t i = 0; i < polygon.size(); i++) {
            const SoftPoint& a = polygon[(i + polygon.size() - 1) % polygon.size()];
            const SoftPoint& b = polygon[i];
            const bool aIn = !(a.code & side), bIn = !(b.code & side);
            if (aIn != bIn) {
                const double ca = vertical ? a.x : a.y, cb = vertical ? b.x : b.y;
                // An edge from x = 0 to 100 against a side at 25 gives t = 0.25. Equal coordinates
                // would divide by zero, so the middle is taken.
                const double t = ca == cb ? 0.5 : (edge - ca) / (cb - ca);
                SoftPoint c;
                c.eye = Lerp(a.eye, b.eye, t);
                c.perspective = Lerp(a.perspective, b.perspective, t);
                c.x = LerpInt(a.x, b.x, t);
                c.y = LerpInt(a.y, b.y, t);
                // The new point needs its own code, because the passes for the later sides test
                // it.
                c.code = OutCodeOf(c.x, c.y);
                work.push_back(c);
            }
            if (bIn) work.push_back(b);
        }
        polygon.swap(work);
        if (polygon.empty()) return;
    }
    if (polygon.size() <= 2) return;
    // A polygon that surrounds the rectangle has no vertex inside it, yet it is hit here, because
    // clipping leaves vertices on the rectangle's border with interpolated eye points.
    for (const SoftPoint& v : polygon) AddPickHit(v.eye, pick.pickX, pick.pickY);
}

// --- Points and the 2D overlay ------------------------------------------------------------------

void Pick3DGDI::PickPoint(float x, float y, float z)
{
    const float* m = st.modelView.m;
    const Point3 eye{m[0] * x + m[4] * y + m[8] * z + m[12], m[1] * x + m[5] * y + m[9] * z + m[13],
                     m[2] * x + m[6] * y + m[10] * z + m[14]};
    float w[3];
    if (!ProjectPoint({x, y, z}, w)) return;
    // The range test is made before rounding and includes the borders. Written as a negated test,
    // it also rejects positions that are not a number.
    if (!(w[0] >= clip.left && w[0] <= clip.right && w[1] >= clip.bottom && w[1] <= clip.top)) return;
    // Adding a half before the floor rounds to the nearest pixel for negative values too: 12.5
    // gives 13 and -0.6 gives -1.
    AddPickHit(eye, int(std::floor(w[0] + 0.5f)), int(std::floor(w[1] + 0.5f)));
}

void Pick3DGDI::DrawMarker3D(float x, float y, float z)
{
    PickPoint(x, y, z);
}

void Pick3DGDI::DrawMarker3DAlt(float x, float y, float z)
{
    PickPoint(x, y, z);
}

void Pick3DGDI::MoveTo2D(int x, int y)
{
    last.x = x;
    last.y = y;
    last.code = OutCodeOf(x, y);
    // The count is cleared before the start point is recorded, so that point counts as the first.
    emitted = 0;
    if (last.code == 0) Line2DPoints(x, y);
}

void Pick3DGDI::LineTo2D(int x, int y)
{
    const int code = OutCodeOf(x, y);
    if (last.code == 0 && code == 0)
        Line2DPoints(x, y);
    else
        ClipSegment(last.code, last.x, last.y, code, x, y);
    last.x = x;
    last.y = y;
    last.code = code;
}

void Pick3DGDI::FrameRect2D(int x0, int y0, int x1, int y1)
{
    MoveTo2D(x0, y0);
    LineTo2D(x1, y0);
    LineTo2D(x1, y1);
    LineTo2D(x0, y1);
    LineTo2D(x0, y0);
}

void Pick3DGDI::Line2DPoints(int x, int y)
{
    // The overlay has no eye position, so its hits carry the eye origin. Their depth of 0 ranks
    // nearer than that of points with negative eye z.
    AddPickHit({0.0f, 0.0f, 0.0f}, x, y);
    emitted++;
    lastEmittedX = x;
    lastEmittedY = y;
}
