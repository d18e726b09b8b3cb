// Positions along a curve's arc length, the direction of travel at a frame,
// and picking knots, segments and tangent handles in a view.
#include "anim/Bezier.h"

#include <algorithm>

namespace {

// The segment from k to n with n's own value and in tangent.
void SegmentTo(const PKnot& k, const PKnot& n, Point3 p[4])
{
    p[0] = k.value;
    p[1] = k.value + k.outTangent;
    p[3] = n.value;
    p[2] = n.value + n.inTangent;
}

} // namespace

void Bezier::FindArcPosition(float fraction, int32_t& segment, int32_t& next, float& segmentFraction) const
{
    const int32_t n = knotCount;
    if (n < 2) {
        segment = next = 0;
        segmentFraction = 0.0f;
        return;
    }
    float target = totalArcLength * fraction;
    const int32_t lastSegment = closed ? n - 1 : n - 2;
    for (int32_t i = 0; i <= lastSegment; i++) {
        const float a = knots[i].arcLength;
        if (a >= target) {
            segment = i;
            next = i == n - 1 ? 0 : i + 1;
            // A segment of no length resolves to its middle.
            segmentFraction = a > 0.0f ? target / a : 0.5f;
            return;
        }
        target -= a;
    }
    segment = lastSegment;
    next = closed ? 0 : n - 1;
    segmentFraction = 1.0f;
}

Point3& Bezier::GetPointAtArcFraction(Point3& out, float fraction) const
{
    out = {};
    if (knotCount == 0) return out;
    if (knotCount == 1) return out = knots[0].value;
    int32_t i, n;
    float s;
    FindArcPosition(std::clamp(fraction, 0.0f, 1.0f), i, n, s);
    const float u = knots[i].ParameterAtArcFraction(&knots[n], s);
    Point3 p[4];
    SegmentTo(knots[i], knots[n], p);
    return out = BezierPoint(p, u);
}

Point3& Bezier::GetTangentAtArcFraction(Point3& out, float fraction) const
{
    out = {};
    if (knotCount == 0) return out;
    if (knotCount == 1) return out = knots[0].outTangent;
    int32_t i, n;
    float s;
    FindArcPosition(std::clamp(fraction, 0.0f, 1.0f), i, n, s);
    const float u = knots[i].ParameterAtArcFraction(&knots[n], s);
    Point3 p[4];
    SegmentTo(knots[i], knots[n], p);
    return out = BezierDerivative(p, u);
}

Quaternion& Bezier::GetOrientationAtArcFraction(Quaternion& out, float fraction)
{
    UpdateUpVectors();
    if (knotCount < 2) return out;
    int32_t i, n;
    float s;
    FindArcPosition(std::clamp(fraction, 0.0f, 1.0f), i, n, s);
    return knots[i].OrientationAtArcFraction(out, &knots[n], s);
}

Point3& Bezier::GetDirectionAtFrame(Point3& out, int32_t frame) const
{
    out = {};
    if (knotCount == 0) return out;
    if (frame < startFrame) return knots[0].DirectionAt(out, 0.0f);
    int32_t f = startFrame;
    for (int32_t i = 0; i < knotCount; i++) {
        const PKnot& k = knots[i];
        const int32_t length = k.segmentLength;
        if (frame < f + length - 1) {
            out = k.DerivativeAt(float(frame - f) / float(length - 1));
            out.Normalize();
            return out;
        }
        f += length - 1;
    }
    // Past the end: near the end of the last segment; on an open curve that
    // is the last key's out tangent.
    const PKnot& lastKnot = knots[knotCount - 1];
    const int32_t length = std::max(lastKnot.segmentLength, 1);
    out = lastKnot.DerivativeAt(float(length - 1) / float(length));
    out.Normalize();
    return out;
}
