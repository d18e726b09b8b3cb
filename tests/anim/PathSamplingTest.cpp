// Positions along the arc length of a path and directions of travel.
#include "CurveTestSupport.h"

#include <cmath>

namespace {

TEST(PathArcPosition, Resolution)
{
    Bezier path;
    BuildOutline(path, {{0, 0, 0}, {10, 0, 0}, {10, 30, 0}}, KnotMode::Corner, false);
    ASSERT_NEAR(path.totalArcLength, 40.0f, 1e-3f);
    struct Case {
        float fraction;
        int segment, next;
        float segmentFraction;
    } cases[] = {
        {0.0f, 0, 1, 0.0f}, {0.125f, 0, 1, 0.5f}, {0.25f, 0, 1, 1.0f}, {0.625f, 1, 2, 0.5f}, {1.0f, 1, 2, 1.0f},
    };
    for (const Case& c : cases) {
        int32_t segment = -1, next = -1;
        float s = -1;
        // Fraction 0.625 of 40 is 25: the first segment takes 10, and 15 of the second's 30 give
        // 0.5. A fraction that falls on the joint, 0.25, stays at the end of the earlier segment.
        path.FindArcPosition(c.fraction, segment, next, s);
        EXPECT_EQ(segment, c.segment) << c.fraction;
        EXPECT_EQ(next, c.next) << c.fraction;
        EXPECT_NEAR(s, c.segmentFraction, 1e-4f) << c.fraction;
    }

    Point3 p;
    // Fractions outside 0 to 1 are clamped to the path's ends.
    ExpectNear(path.GetPointAtArcFraction(p, -0.5f), {0, 0, 0});
    ExpectNear(path.GetPointAtArcFraction(p, 1.5f), {10, 30, 0});
    ExpectNear(path.GetPointAtArcFraction(p, 0.625f), {10, 15, 0}, 1e-3f);
    Point3 t;
    path.GetTangentAtArcFraction(t, 0.625f);
    EXPECT_NEAR(t.x, 0.0f, 1e-4f);
    EXPECT_GT(t.y, 0.0f);

    // A closed path runs back to its start through the closing segment.
    path.SetClosed(true);
    int32_t segment, next;
    float s;
    // The closing segment adds about 31.6 units, for a total near 71.6, so 0.99 falls at about
    // 70.9, inside it. Its next knot is 0.
    path.FindArcPosition(0.99f, segment, next, s);
    EXPECT_EQ(segment, 2);
    EXPECT_EQ(next, 0);
}

TEST(PathArcPosition, SegmentsOfNoLengthResolveToTheirMiddle)
{
    Bezier dot;
    BuildOutline(dot, {{3, 3, 3}, {3, 3, 3}, {3, 3, 3}}, KnotMode::Corner, false);
    for (float fraction : {0.0f, 0.4f, 1.0f}) {
        int32_t segment, next;
        float s;
        dot.FindArcPosition(fraction, segment, next, s);
        EXPECT_EQ(segment, 0);
        // With a total length of 0 no share of it can be worked out, so the fractions tried all
        // give the first segment at 0.5.
        EXPECT_EQ(s, 0.5f);
    }
}

TEST(PathOrientation, LooksAlongThePath)
{
    Bezier path;
    BuildOutline(path, {{0, 0, 0}, {10, 0, 0}, {20, 0, 0}}, KnotMode::Smooth, false);
    Quaternion q;
    path.GetOrientationAtArcFraction(q, 0.3f);
    Point3 forward = {0, 0, 1}, up = {0, 1, 0};
    q.RotateVector(forward);
    q.RotateVector(up);
    ExpectNear(forward, {1, 0, 0});
    ExpectNear(up, {0, 1, 0});
}

TEST(PathDirection, AtFramesBeforeInsideAndAfter)
{
    Bezier path;
    path.SetKey(10, {0, 0, 0}, true);
    path.SetKey(20, {10, 0, 0}, true);
    path.SetKey(30, {10, 10, 0}, true);
    path.SetOutTangent(0, {0, 3, 0}, false);
    Point3 d;
    ExpectNear(path.GetDirectionAtFrame(d, 0), {0, 1, 0});
    // Frame 25 is halfway from 20 to 30, so t = 0.5 on the curve of knot 1. Before the first key
    // and after the last, the end knots' out tangents give the direction.
    const Point3 expectedInside = path.knots[1].DerivativeAt(0.5f) / path.knots[1].DerivativeAt(0.5f).Length();
    ExpectNear(path.GetDirectionAtFrame(d, 25), expectedInside);
    ExpectNear(path.GetDirectionAtFrame(d, 99), path.knots[2].outTangent / path.knots[2].outTangent.Length());

    Bezier empty;
    EXPECT_EQ(empty.GetDirectionAtFrame(d, 5), Point3{});
}

} // namespace
