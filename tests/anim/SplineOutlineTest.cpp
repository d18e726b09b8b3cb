// Sampling outlines: aligned sample arrays, up vectors, miter planes, winding.
#include "CurveTestSupport.h"

#include <cmath>

namespace {

const std::initializer_list<Point3> kSquareCCW = {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {0, 10, 0}};
const std::initializer_list<Point3> kSquareCW = {{0, 0, 0}, {0, 10, 0}, {10, 10, 0}, {10, 0, 0}};

struct Samples {
    std::vector<Point3> points, tangents, ups;
    std::vector<int32_t> marks;
    int32_t n = 0;

    explicit Samples(Bezier& curve)
    {
        curve.UpdateUpVectors();
        n = curve.Tessellate(points);
        EXPECT_EQ(curve.TessellateTangents(tangents), n);
        EXPECT_EQ(curve.TessellateCornerMarks(marks), n);
        EXPECT_EQ(curve.TessellateUpVectors(ups), n);
        EXPECT_EQ(points.size(), size_t(n));
        EXPECT_EQ(tangents.size(), size_t(n));
        EXPECT_EQ(marks.size(), size_t(n));
        EXPECT_EQ(ups.size(), size_t(n));
    }
};

TEST(Outline, ClosedSquareOfCorners)
{
    Bezier square;
    BuildOutline(square, kSquareCCW, KnotMode::Corner, true);
    Samples s(square);
    ASSERT_EQ(s.n, 5);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(s.points[i], square.knots[i].value);
        EXPECT_EQ(s.marks[i], 0x10000 | i);
        ExpectNear(s.tangents[i], (square.knots[(i + 1) % 4].value - square.knots[i].value) / 10.0f);
    }
    EXPECT_EQ(s.points[4], s.points[0]);
    EXPECT_EQ(s.marks[4], 0x10000);
    // The square bends about Z everywhere.
    for (const Point3& up : s.ups) EXPECT_NEAR(std::fabs(up.z), 1.0f, 1e-5f);

    EXPECT_EQ(square.GetWinding(), -8);
    Bezier clockwise;
    BuildOutline(clockwise, kSquareCW, KnotMode::Corner, true);
    EXPECT_EQ(clockwise.GetWinding(), 8);
    Bezier line;
    BuildOutline(line, {{0, 0, 0}, {5, 5, 0}}, KnotMode::Corner, true);
    EXPECT_EQ(line.GetWinding(), 0);
}

TEST(Outline, OpenSmoothCurveEndsOnItsLastKnot)
{
    Bezier curve;
    BuildOutline(curve, {{0, 0, 0}, {10, 5, 0}}, KnotMode::Smooth, false);
    Samples s(curve);
    ASSERT_EQ(s.n, 10);
    EXPECT_EQ(s.points.front(), curve.knots[0].value);
    EXPECT_EQ(s.points.back(), curve.knots[1].value);
    EXPECT_EQ(s.marks, std::vector<int32_t>(10, 0));
    ExpectNear(s.tangents.back(), (curve.knots[1].value - curve.knots[0].value) / curve.knots[1].value.Length());
}

// Every knot emits as many samples in every array, also where a segment has
// length 1 (a closed outline of two knots, or a user length of 1).
TEST(Outline, ArraysStayAlignedOverSegmentsOfLengthOne)
{
    Bezier two;
    BuildOutline(two, {{0, 0, 0}, {10, 0, 0}}, KnotMode::Corner, true);
    Samples s(two);
    ASSERT_EQ(s.n, 3);
    EXPECT_EQ(s.points[1], two.knots[1].value);
    EXPECT_EQ(s.marks, (std::vector<int32_t>{0x10000, 0x10001, 0x10000}));

    Bezier fixed;
    BuildOutline(fixed, {{0, 0, 0}, {4, 4, 0}, {8, 0, 0}, {12, 4, 0}}, KnotMode::Corner, false);
    fixed.SetKnotUserLength(1, 1);
    Samples f(fixed);
    ASSERT_EQ(f.n, 4);
    EXPECT_EQ(f.marks, (std::vector<int32_t>{0x10000, 0x10001, 0x10002, 0x10003}));
    for (int i = 0; i < 4; i++) EXPECT_EQ(f.points[i], fixed.knots[i].value);
}

// A straight path has no bending to take an up vector from: along X the
// fallback (0, 1, 0) is perpendicular already; along Y a unit vector
// perpendicular to the path is used instead.
TEST(OutlineUpVectors, StraightPaths)
{
    struct Case {
        const char* name;
        Point3 step;
    } cases[] = {{"along X", {10, 0, 0}}, {"along Y", {0, 10, 0}}, {"along Z", {0, 0, 10}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Bezier path;
        BuildOutline(path, {{0, 0, 0}, c.step, c.step * 2.0f, c.step * 3.0f}, KnotMode::Smooth, false);
        EXPECT_FALSE(path.UpdateUpVectors());
        const Point3 first = path.knots[0].upVector;
        for (int i = 0; i < path.knotCount; i++) {
            const Point3 up = path.knots[i].upVector;
            EXPECT_NEAR(up.Length(), 1.0f, 1e-5f);
            EXPECT_NEAR(Dot(up, c.step), 0.0f, 1e-4f);
            ExpectNear(up, first);
        }
        if (c.step.x != 0) ExpectNear(first, {0, 1, 0});
        EXPECT_TRUE(path.UpdateUpVectors()) << "unchanged: nothing to compute";
    }
}

// A closed outline whose first knot sits on a straight run has no vector of
// its own; its gap is filled from the last valid vector around the loop, so
// every knot of a flat outline keeps the outline's normal.
TEST(OutlineUpVectors, ClosedOutlineStartingOnAStraightRun)
{
    Bezier outline;
    BuildOutline(outline, {{5, 0, 0}, {10, 0, 0}, {0, 10, 0}, {0, 0, 0}}, KnotMode::Corner, true);
    EXPECT_TRUE(outline.UpdateUpVectors());
    for (int i = 0; i < outline.knotCount; i++) {
        SCOPED_TRACE(i);
        ExpectNear(outline.knots[i].upVector, outline.knots[1].upVector);
        EXPECT_NEAR(std::fabs(outline.knots[i].upVector.z), 1.0f, 1e-5f);
    }
}

TEST(OutlineUpVectors, BentPathKeepsOneSide)
{
    Bezier path;
    BuildOutline(path, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}, {20, 10, 0}}, KnotMode::Smooth, false);
    EXPECT_TRUE(path.UpdateUpVectors());
    for (int i = 0; i < path.knotCount; i++) {
        EXPECT_NEAR(std::fabs(path.knots[i].upVector.z), 1.0f, 1e-4f) << i;
        EXPECT_GT(Dot(path.knots[i].upVector, path.knots[0].upVector), 0.0f) << i;
    }
    path.SetKnotValue(3, {20, 10, 5});
    EXPECT_TRUE(path.changed);
    path.UpdateUpVectors();
    EXPECT_FALSE(path.changed);
}

TEST(OutlineMiter, CornersAndEnds)
{
    Bezier path;
    BuildOutline(path, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, KnotMode::Corner, false);
    Point3 normal;
    float offset = -1;
    ASSERT_TRUE(path.GetMiterPlane(1, normal, offset));
    ExpectNear(normal, Point3{1, 1, 0} / std::sqrt(2.0f));
    EXPECT_NEAR(offset, 10.0f / std::sqrt(2.0f), 1e-4f);
    ASSERT_TRUE(path.GetMiterPlane(0, normal, offset));
    ExpectNear(normal, {1, 0, 0});
    EXPECT_NEAR(offset, 0.0f, 1e-6f);
    ASSERT_TRUE(path.GetMiterPlane(2, normal, offset));
    ExpectNear(normal, {0, 1, 0});
    EXPECT_NEAR(offset, 10.0f, 1e-4f);
    EXPECT_FALSE(path.GetMiterPlane(3, normal, offset));
}

} // namespace
