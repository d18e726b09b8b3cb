// Sampling a Bezier outline into aligned per-sample arrays (points, tangents,
// corner marks, up vectors), the knots' up vectors, miter planes and winding.
//
// Every knot that starts a segment emits max(1, segment length - 1) samples in
// every array, so the arrays stay aligned even where a segment has length 1;
// the final sample closes the outline (closed) or is the last knot (open).
#include "anim/curves/Bezier.h"

#include <cmath>

namespace {

constexpr int32_t kCornerMark = 0x10000;

bool IsCornerKnot(const PKnot& k) { return !IsSmoothMode(k.mode); }

int32_t SamplesOf(const PKnot& k) { return k.segmentLength > 2 ? k.segmentLength - 1 : 1; }

Point3 Unit(Point3 v)
{
    v.Normalize();
    return v;
}

// A unit vector perpendicular to the direction t: the first of up, Y, Z and X
// that is not (nearly) parallel to it, with its part along t removed.
Point3 PerpendicularTo(const Point3& t, const Point3& up)
{
    Point3 dir = t;
    if (!dir.Normalize()) return Unit(up).LengthSquared() > 0.0f ? Unit(up) : Point3{0.0f, 1.0f, 0.0f};
    const Point3 candidates[] = {up, {0.0f, 1.0f, 0.0f}, {0.0f, 0.0f, 1.0f}, {1.0f, 0.0f, 0.0f}};
    for (const Point3& c : candidates) {
        Point3 r = c - dir * Dot(c, dir);
        if (r.LengthSquared() > 1e-6f && r.Normalize()) return r;
    }
    return {0.0f, 1.0f, 0.0f};
}

} // namespace

int32_t Bezier::Tessellate(std::vector<Point3>& out) const
{
    out.clear();
    const int32_t n = knotCount;
    if (n < 2) {
        if (n == 1) out.push_back(knots[0].value);
        return int32_t(out.size());
    }
    const int32_t emitting = closed ? n : n - 1;
    for (int32_t i = 0; i < emitting; i++) {
        const PKnot& k = knots[i];
        const int32_t count = SamplesOf(k);
        for (int32_t j = 0; j < count; j++)
            out.push_back(size_t(j) < k.frameTable.size() ? k.frameTable[j] : Point3{});
    }
    out.push_back(closed ? out[0] : knots[n - 1].value);
    return int32_t(out.size());
}

int32_t Bezier::TessellateTangents(std::vector<Point3>& out) const
{
    out.clear();
    const int32_t n = knotCount;
    if (n < 2) {
        if (n == 1) out.push_back(Unit(knots[0].outTangent));
        return int32_t(out.size());
    }
    const int32_t emitting = closed ? n : n - 1;
    for (int32_t i = 0; i < emitting; i++) {
        const PKnot& k = knots[i];
        const int32_t count = SamplesOf(k);
        // Uniform in the parameter, while the points of a spatial curve are
        // uniform in arc length: the tangent is that of a nearby parameter.
        for (int32_t j = 0; j < count; j++) {
            const float u = k.segmentLength > 1 ? float(j) / float(k.segmentLength - 1) : 0.0f;
            out.push_back(Unit(k.DerivativeAt(u)));
        }
    }
    out.push_back(closed ? out[0] : Unit(knots[n - 2].DerivativeAt(1.0f)));
    return int32_t(out.size());
}

int32_t Bezier::TessellateCornerMarks(std::vector<int32_t>& out) const
{
    out.clear();
    const int32_t n = knotCount;
    auto markOf = [this](int32_t i) { return IsCornerKnot(knots[i]) ? (kCornerMark | i) : 0; };
    if (n < 2) {
        if (n == 1) out.push_back(markOf(0));
        return int32_t(out.size());
    }
    const int32_t emitting = closed ? n : n - 1;
    for (int32_t i = 0; i < emitting; i++) {
        out.push_back(markOf(i));
        for (int32_t j = 1; j < SamplesOf(knots[i]); j++) out.push_back(0);
    }
    out.push_back(closed ? out[0] : markOf(n - 1));
    return int32_t(out.size());
}

int32_t Bezier::TessellateUpVectors(std::vector<Point3>& out) const
{
    out.clear();
    const int32_t n = knotCount;
    if (n < 2) {
        if (n == 1) out.push_back(knots[0].upVector);
        return int32_t(out.size());
    }
    const int32_t emitting = closed ? n : n - 1;
    for (int32_t i = 0; i < emitting; i++) {
        const PKnot& k = knots[i];
        const Point3 u0 = k.upVector;
        const Point3 u1 = i + 1 < n ? knots[i + 1].upVector : knots[0].upVector;
        const int32_t length = k.segmentLength;
        out.push_back(u0);
        // Blended over the segment; not renormalised.
        for (int32_t j = 1; j <= length - 2; j++) out.push_back((u0 * float(length - j) + u1 * float(j)) / float(length));
    }
    out.push_back(closed ? out[0] : knots[n - 1].upVector);
    return int32_t(out.size());
}

bool Bezier::UpdateUpVectors()
{
    if (!changed) return true;
    const int32_t n = knotCount;
    if (n == 0) {
        changed = false;
        return false;
    }
    const Point3 fallback = {0.0f, 1.0f, 0.0f};
    std::vector<Point3> s(size_t(n), fallback), e(size_t(n), fallback);
    std::vector<char> vs(size_t(n), 0), ve(size_t(n), 0);
    bool any = false;

    // 1. Bending at each end of each segment.
    for (int32_t i = 0; i < n; i++) {
        const PKnot& k = knots[i];
        if (!closed && i == n - 1) continue;
        Point3 a, b;
        if (IsSmoothMode(k.mode)) {
            a = Unit(k.DerivativeAt(0.0f));
            b = Unit(k.DerivativeAt(0.1f));
        } else {
            a = k.outTangent;
            b = k.inTangent;
        }
        Point3 start = Cross(b, a);
        if (start.Length() > 1e-5f) {
            start.Normalize();
            s[i] = start;
            vs[i] = 1;
        }
        const Point3 c = Unit(k.DerivativeAt(0.9f)), d = Unit(k.DerivativeAt(1.0f));
        Point3 end = Cross(d, c);
        if (end.Length() > 1e-5f) {
            end.Normalize();
            e[i] = end;
            ve[i] = 1;
        }
        if (vs[i] && !ve[i]) {
            e[i] = s[i];
            ve[i] = 1;
        } else if (ve[i] && !vs[i]) {
            s[i] = e[i];
            vs[i] = 1;
        } else if (vs[i] && ve[i] && Dot(s[i], e[i]) < 0.0f) {
            e[i] = -e[i];
        }
        if (vs[i] || ve[i]) any = true;
    }

    if (any) {
        // 2. Open curves: the ends take the nearest defined vector.
        if (!closed) {
            if (!ve[0]) {
                for (int32_t j = 1; j < n; j++) {
                    if (!vs[j]) continue;
                    for (int32_t q = 0; q < j; q++) {
                        s[q] = e[q] = s[j];
                        vs[q] = ve[q] = 1;
                    }
                    break;
                }
            }
            if (!vs[n - 1]) {
                for (int32_t j = n - 2; j >= 0; j--) {
                    if (!ve[j]) continue;
                    for (int32_t q = j + 1; q < n; q++) {
                        s[q] = e[q] = e[j];
                        vs[q] = ve[q] = 1;
                    }
                    break;
                }
            }
        }

        // 3. Gaps take the blend of the vectors on either side. The reference
        // starts as the last valid end vector around the loop.
        Point3 r = fallback;
        bool haveReference = false;
        for (int32_t j = n - 1; j >= 0 && !haveReference; j--)
            if (ve[j]) r = e[j], haveReference = true;
        for (int32_t j = n - 1; j >= 0 && !haveReference; j--)
            if (vs[j]) r = s[j], haveReference = true;
        for (int32_t k = 1; k <= n; k++) {
            if (ve[k - 1]) {
                r = e[k - 1];
                continue;
            }
            int32_t j = k;
            while (j < n && !vs[j]) j++;
            if (j >= n) continue;
            if (Dot(s[j], r) < 0.0f) s[j] = -s[j];
            const Point3 m = Unit(s[j] + r);
            for (int32_t q = k; q < j; q++) {
                s[q] = e[q] = m;
                vs[q] = ve[q] = 1;
            }
            e[k - 1] = m;
            ve[k - 1] = 1;
            s[j - 1] = m;
            r = m;
        }
    }

    // 4. Across each knot: the blend of both sides, made perpendicular to the
    // direction leaving the knot.
    for (int32_t i = 0; i < n; i++) {
        if (Dot(e[i], s[i]) < 0.0f) e[i] = -e[i];
        int32_t next = i + 1;
        if (next == n) {
            if (!closed) break;
            next = 0;
        }
        Point3 w = s[next];
        if (Dot(w, e[i]) < 0.0f) w = -w;
        const Point3 m = Unit(e[i] + w);
        const Point3 t = Unit(knots[next].DerivativeAt(0.0f));
        Point3 up = m - t * Dot(m, t);
        // Along a straight path the blend can be parallel to it.
        if (!up.Normalize()) up = PerpendicularTo(t, e[i]);
        if (Dot(up, e[i]) < 0.0f) up = -up;
        s[next] = e[i] = up;
    }

    // 5. Store; a vector still along the path (an undefined start) is replaced.
    for (int32_t i = 0; i < n; i++) {
        Point3 t = knots[i].DerivativeAt(0.0f);
        if (!t.Normalize() && i > 0) t = Unit(knots[i - 1].DerivativeAt(1.0f));
        Point3 up = s[i];
        const Point3 across = up - t * Dot(up, t);
        if (across.LengthSquared() <= 1e-10f) up = PerpendicularTo(t, up);
        knots[i].upVector = up;
    }
    changed = false;
    return any;
}

bool Bezier::GetMiterPlane(int32_t index, Point3& normal, float& offset) const
{
    if (index < 0 || index >= knotCount) return false;
    const int32_t n = knotCount;
    Point3 in, out;
    if (index < n - 1 || closed || n == 1) {
        knots[index].DirectionAt(out, 0.0f);
        if (index > 0)
            knots[index - 1].DirectionAt(in, 1.0f);
        else if (closed && n > 1)
            knots[n - 1].DirectionAt(in, 1.0f);
        else
            in = out;
    } else {
        knots[index - 1].DirectionAt(in, 1.0f);
        out = in;
    }
    const Point3 sum = in + out;
    if (sum.LengthSquared() > 1e-20f) {
        normal = sum / sum.Length();
    } else if (out.LengthSquared() > 1e-20f) {
        normal = out / out.Length();
    } else {
        normal = {1.0f, 0.0f, 0.0f};
        offset = 0.0f;
        return false;
    }
    offset = Dot(normal, knots[index].value);
    return true;
}

int32_t Bezier::GetWinding() const
{
    const int32_t n = knotCount;
    if (n < 3) return 0;
    // Octants numbered so that the number falls by one per eighth turn
    // counter-clockwise.
    auto octant = [](double dx, double dy) {
        if (dx >= 0.0) {
            if (dy >= 0.0) return dx >= dy ? 1 : 0;
            return dx >= -dy ? 2 : 3;
        }
        if (dy >= 0.0) return -dx >= dy ? 6 : 7;
        return -dx >= -dy ? 5 : 4;
    };
    double px = double(knots[n - 1].value.x) - knots[n - 2].value.x;
    double py = double(knots[n - 1].value.y) - knots[n - 2].value.y;
    int previousOctant = octant(px, py);
    Point3 previousPoint = knots[n - 1].value;
    int32_t sum = 0;
    for (int32_t k = 0; k < n; k++) {
        const double dx = double(knots[k].value.x) - previousPoint.x;
        const double dy = double(knots[k].value.y) - previousPoint.y;
        const int o = octant(dx, dy);
        int d = o - previousOctant;
        if (d > 4) d -= 8;
        if (d < -4) d += 8;
        // A half turn goes the way the cross product says.
        if (d == 4 || d == -4) d = py * dx > px * dy ? 4 : -4;
        sum += d;
        previousOctant = o;
        previousPoint = knots[k].value;
        px = dx;
        py = dy;
    }
    return sum;
}
