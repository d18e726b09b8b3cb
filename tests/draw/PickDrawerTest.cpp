#include "draw/pick/Pick3DGDI.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// A picking drawer with window = view coordinates (orthographic) and a pass
// around (10, 10) with the rectangle 8..12 recording hits of one item.
class PickDrawer : public ::testing::Test {
protected:
    void SetUp() override
    {
        drawer.StartPickPass(10, 10, 64, {8, 8, 12, 12});
        drawer.CurrentPick().object = &item;
        drawer.SetPickRecording(true);
    }

    void Polygon(int kind, std::initializer_list<Point3> points)
    {
        drawer.Begin(kind);
        for (const Point3& p : points) drawer.VertexV(&p);
        drawer.End();
    }
    void Segment(const Point3& a, const Point3& b)
    {
        drawer.MoveToV(&a);
        drawer.LineToV(&b);
    }
    const PickHit& Hit(int i = 0) { return drawer.GetPickHits()[i]; }

    Pick3DGDI drawer;
    int item = 0;
};

} // namespace

TEST_F(PickDrawer, ATriangleInsideTheRectangleGivesOneHitOfItsThreeVertices)
{
    Polygon(DRAW_POLYGON, {{9, 9, -5}, {11, 9, -3}, {10, 11, -4}});
    ASSERT_EQ(drawer.GetPickHitCount(), 1);
    EXPECT_EQ(Hit().hitCount, 3);
    EXPECT_FLOAT_EQ(Hit().hitDepth, -3.0f);  // the nearest vertex
    EXPECT_EQ(Hit().pixelX, 10);
    EXPECT_EQ(Hit().pixelY, 10);
    EXPECT_EQ(drawer.GetPrimitiveKind(), Pick3DGDI::kNoPrimitive);
}

TEST_F(PickDrawer, PolygonsAroundTheRectangleAreClippedToIt)
{
    struct Case {
        const char* name;
        std::vector<Point3> corners;
        bool hit;
    };
    const Case cases[] = {
        {"covering square", {{0, 0, -1}, {20, 0, -1}, {20, 20, -1}, {0, 20, -1}}, true},
        {"triangle over one corner", {{0, 0, -1}, {20, 0, -1}, {0, 20, -1}}, true},
        {"beside it", {{13, 0, -1}, {20, 0, -1}, {20, 20, -1}}, false},
        {"spanning both sides but missing", {{0, 0, -1}, {20, 0, -1}, {20, 1, -1}, {0, 1, -1}}, false},
        {"two vertices only", {{9, 9, -1}, {11, 11, -1}}, false},
    };
    for (const Case& c : cases) {
        SetUp();
        drawer.Begin(DRAW_POLYGON);
        for (const Point3& p : c.corners) drawer.VertexV(&p);
        drawer.End();
        EXPECT_EQ(drawer.GetPickHitCount(), c.hit ? 1 : 0) << c.name;
    }
    // The covering square leaves the rectangle's four corners.
    SetUp();
    Polygon(DRAW_POLYGON, {{0, 0, -1}, {20, 0, -1}, {20, 20, -1}, {0, 20, -1}});
    EXPECT_EQ(Hit().hitCount, 4);
}

TEST_F(PickDrawer, TrianglesAreTestedOneByOneAndStripsAsOnePolygon)
{
    // The first triangle misses; the second is inside.
    Polygon(DRAW_TRIANGLES, {{0, 0, -1}, {1, 0, -1}, {0, 1, -1}, {9, 9, -2}, {11, 9, -2}, {10, 11, -2}});
    ASSERT_EQ(drawer.GetPickHitCount(), 1);
    EXPECT_EQ(Hit().hitCount, 3);

    // The same six vertices as one strip span the rectangle.
    SetUp();
    Polygon(DRAW_TRIANGLE_STRIP, {{0, 0, -1}, {1, 0, -1}, {0, 1, -1}, {9, 9, -2}, {11, 9, -2}, {10, 11, -2}});
    EXPECT_EQ(drawer.GetPickHitCount(), 1);

    // Beyond the hundredth vertex nothing is stored: only the first 100 count.
    SetUp();
    drawer.Begin(DRAW_POLYGON);
    for (int i = 0; i < 100; i++) drawer.Vertex(float(i % 2), 0, -1);
    for (const Point3& p : {Point3{9, 9, -1}, Point3{11, 9, -1}, Point3{10, 11, -1}}) drawer.VertexV(&p);
    drawer.End();
    EXPECT_EQ(drawer.GetPickHitCount(), 0);
}

TEST_F(PickDrawer, SegmentsAreHitAtThePointNearestThePickPoint)
{
    // Crossing the rectangle: clipped, hit where it passes the pick point,
    // the depth taken at the same fraction of the whole segment.
    Segment({0, 10, 0}, {20, 10, -20});
    ASSERT_EQ(drawer.GetPickHitCount(), 1);
    EXPECT_EQ(Hit().pixelX, 10);
    EXPECT_EQ(Hit().pixelY, 10);
    EXPECT_NEAR(Hit().hitDepth, -10.0f, 1e-4);

    // Inside, ending short of the pick point: the nearer end.
    SetUp();
    Segment({8, 8, -1}, {9, 9, -3});
    ASSERT_EQ(drawer.GetPickHitCount(), 1);
    EXPECT_EQ(Hit().pixelX, 9);
    EXPECT_FLOAT_EQ(Hit().hitDepth, -3.0f);

    // Outside on one side: nothing.
    SetUp();
    Segment({0, 0, -1}, {20, 5, -1});
    EXPECT_EQ(drawer.GetPickHitCount(), 0);
}

TEST_F(PickDrawer, ASegmentSeenEndOnIsHitAtItsFirstEnd)
{
    // Both ends project to (10, 10): the hit lies on the segment, at its
    // first end, not beyond the second.
    Segment({10, 10, -2}, {10, 10, -7});
    ASSERT_EQ(drawer.GetPickHitCount(), 1);
    EXPECT_FLOAT_EQ(Hit().hitDepth, -2.0f);
    EXPECT_EQ(Hit().pixelX, 10);
    EXPECT_EQ(Hit().pixelY, 10);
}

TEST_F(PickDrawer, MarkersCountOnTheRectanglesEdgesButNotBeyond)
{
    struct Case {
        float x, y;
        bool hit;
        int px;
    };
    const Case cases[] = {
        {12.0f, 10.0f, true, 12}, {12.5f, 10.0f, false, 0}, {8.0f, 8.0f, true, 8},
        {7.5f, 10.0f, false, 0},  {10.4f, 12.0f, true, 10},
    };
    for (const Case& c : cases) {
        SetUp();
        drawer.DrawMarker3D(c.x, c.y, -1);
        ASSERT_EQ(drawer.GetPickHitCount(), c.hit ? 1 : 0) << c.x << "," << c.y;
        if (c.hit) { EXPECT_EQ(Hit().pixelX, c.px); }
    }
}

TEST_F(PickDrawer, OverlayLinesRecordTheirVisiblePoints)
{
    drawer.MoveTo2D(9, 9);  // inside: recorded at once
    EXPECT_EQ(drawer.GetPickHitCount(), 1);
    drawer.LineTo2D(30, 9);  // leaves on the right: recorded where it crosses
    EXPECT_EQ(drawer.GetPickHitCount(), 2);
    EXPECT_EQ(Hit(1).pixelX, 12);
    SetUp();
    drawer.FrameRect2D(0, 0, 5, 5);
    EXPECT_EQ(drawer.GetPickHitCount(), 0);
}

TEST_F(PickDrawer, PerspectivePolygonsReachingBehindTheEyeAreCutAtTheNearLimit)
{
    Float4x4 screen;  // 100 pixels per unit about (160, 150)
    screen.m[0] = screen.m[5] = 100.0f;
    screen.m[12] = 160.0f;
    screen.m[13] = 150.0f;
    drawer.SetScreenMatrix(screen);
    drawer.SetViewMatrix(Float4x4{});
    drawer.SetPerspective(true);
    drawer.SetPerspectiveLimits(-1.0, -0.5);
    drawer.SetFieldOfView(90.0);
    drawer.StartPickPass(160, 140, 64, {159, 139, 161, 141});
    drawer.CurrentPick().object = &item;
    drawer.SetPickRecording(true);
    // A floor under the eye, from far ahead to behind it.
    Polygon(DRAW_POLYGON, {{-100, -10, -1000}, {100, -10, -1000}, {100, -10, 5}, {-100, -10, 5}});
    ASSERT_EQ(drawer.GetPickHitCount(), 1);
    // The depth comes from the cut polygon: in front of the near limit.
    EXPECT_LT(Hit().hitDepth, -1.0f);
    EXPECT_GT(Hit().hitDepth, -1000.5f);

    // Segments reaching behind the eye are never recorded.
    SetUp();
    drawer.StartPickPass(160, 140, 64, {159, 139, 161, 141});
    drawer.CurrentPick().object = &item;
    drawer.SetPickRecording(true);
    Segment({0, -10, -50}, {0, -10, 5});
    EXPECT_EQ(drawer.GetPickHitCount(), 0);
}
