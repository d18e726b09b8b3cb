// Shadow-volume draw lists: growth of the arrays, classification of loops
// against the near plane, clipping, walls and caps as drawn through Draw3D.
#include "mesh/ShapeDrawList.h"
#include "support/MeshFixtures.h"
#include "support/RecordingDrawer.h"

#include <cmath>

namespace {

using ShapeDrawLists = MeshTest;

// A vertex of a drawn polygon: w 0 for a point at infinity.
struct DrawnVertex {
    Point3 p;
    float w = 1.0f;
};
struct DrawnPolygon {
    std::vector<DrawnVertex> vertices;
    std::vector<double> colour;
};

// The polygons of the recorded calls, each with the colour set before it.
std::vector<DrawnPolygon> Polygons(const RecordingDrawer& drawer)
{
    std::vector<DrawnPolygon> out;
    std::vector<double> colour;
    bool open = false;
    for (const DrawCall& c : drawer.calls) {
        if (c.depth != 0) continue;
        if (c.name == "SetColour4f") colour = c.args;
        if (c.name == "Begin") {
            EXPECT_EQ(c.args[0], double(DRAW_POLYGON));
            out.push_back(DrawnPolygon{{}, colour});
            open = true;
        }
        if (c.name == "End") open = false;
        if (!open) continue;
        const Point3 p{float(c.args.size() > 0 ? c.args[0] : 0), float(c.args.size() > 1 ? c.args[1] : 0),
                       float(c.args.size() > 2 ? c.args[2] : 0)};
        if (c.name == "VertexV") out.back().vertices.push_back({p, 1.0f});
        if (c.name == "Vertex4") out.back().vertices.push_back({p, float(c.args[3])});
    }
    return out;
}

int InfiniteVertices(const DrawnPolygon& polygon)
{
    int n = 0;
    for (const DrawnVertex& v : polygon.vertices) n += v.w == 0.0f;
    return n;
}

// Eye space is the list's space; a perspective projection with near 1 and
// far 100, so the cut plane lies at z = -1.004975.
void SetView(RecordingDrawer& drawer)
{
    Float4x4 p;
    p.m[10] = -101.0f / 99.0f;
    p.m[11] = -1.0f;
    p.m[14] = -200.0f / 99.0f;
    p.m[15] = 0.0f;
    drawer.MutableState().projection = p;
    drawer.MutableState().modelView = Float4x4{};
}
constexpr float kCutZ = -(200.0f / 99.0f) / (101.0f / 99.0f + 0.99f);

// Appends a loop the way the silhouette builder does.
void AddTestLoop(ShapeDrawList& list, const Point3& light, bool directional, std::initializer_list<Point3> points)
{
    const int loop = list.AddLoop(light, directional);
    for (const Point3& p : points) {
        if (list.vertexCount >= list.vertexCapacity) list.GrowVertices();
        Point3 d = light;
        if (!directional) {
            d = p - light;
            d.Normalize();
        }
        list.positions[list.vertexCount] = p;
        list.directions[list.vertexCount] = d;
        list.vertexCount++;
        list.loops[loop].vertexCount++;
    }
    list.loopCount++;
}

std::vector<int> Marks(const ShapeDrawList& list, int first, int count)
{
    return std::vector<int>(list.vertexMarks.get() + first, list.vertexMarks.get() + first + count);
}

TEST_F(ShapeDrawLists, LoopsAndVerticesGrowByHalfPlusEight)
{
    ShapeDrawList list;
    EXPECT_EQ(list.vertexCount + list.vertexCapacity + list.loopCount + list.loopCapacity + list.lightIndex, 0);
    EXPECT_EQ(list.loops, nullptr);
    for (int i = 0; i < 8; i++) AddTestLoop(list, {0, 0, 1}, true, {});
    EXPECT_EQ(list.loopCapacity, 8);
    EXPECT_EQ(list.AddLoop({1, 2, 3}, false), 8);
    EXPECT_EQ(list.loopCapacity, 20);
    EXPECT_EQ(list.loopCount, 8); // not counted until the builder is done
    EXPECT_EQ(list.loops[8].light, (Point3{1, 2, 3}));
    EXPECT_EQ(list.loops[8].directional, 0);

    list.GrowVertices();
    EXPECT_EQ(list.vertexCapacity, 8);
    list.positions[0] = Point3{4, 5, 6};
    list.vertexCount = 1;
    list.GrowVertices();
    EXPECT_EQ(list.vertexCapacity, 20);
    EXPECT_EQ(list.positions[0], (Point3{4, 5, 6}));
}

TEST_F(ShapeDrawLists, LoopBeyondTheNearPlaneSweepsToInfinity)
{
    ShapeDrawList list;
    AddTestLoop(list, {0, 0, -5}, false, {{-1, -1, -10}, {1, -1, -10}, {1, 1, -10}, {-1, 1, -10}});
    RecordingDrawer drawer;
    SetView(drawer);
    list.DrawShadowVolumes(drawer);

    EXPECT_EQ(list.vertexCount, 4); // no copy
    EXPECT_EQ(list.loops[0].clippedCount, 0);
    EXPECT_EQ(list.loops[0].lightNotInFront, 0);
    EXPECT_EQ(Marks(list, 0, 4), (std::vector<int>{1, 1, 1, 1}));
    const auto polygons = Polygons(drawer);
    ASSERT_EQ(polygons.size(), 4u); // the walls, no cap
    for (const DrawnPolygon& wall : polygons) {
        ASSERT_EQ(wall.vertices.size(), 4u);
        EXPECT_EQ(InfiniteVertices(wall), 2);
        EXPECT_EQ(wall.colour, (std::vector<double>{1, 1, 1, 0.063f}));
    }
    // Wall 0 runs from the last vertex to the first along their directions.
    EXPECT_EQ(polygons[0].vertices[0].p, list.positions[3]);
    EXPECT_EQ(polygons[0].vertices[1].p, list.directions[3]);
    EXPECT_EQ(polygons[0].vertices[2].p, list.directions[0]);
    EXPECT_EQ(polygons[0].vertices[3].p, list.positions[0]);

    // Drawn faint, blended, unlit and without depth writes; the state is put back.
    EXPECT_EQ(drawer.Calls("SetColour4f")[0].args, (std::vector<double>{1, 1, 0, 0.063f}));
    EXPECT_EQ(drawer.Calls("SetDepthWrite")[0].args[0], 0.0);
    EXPECT_EQ(drawer.Calls("SetLighting")[0].args[0], 0.0);
    EXPECT_EQ(drawer.Calls("SetCullFace")[0].args[0], 1.0);
    EXPECT_TRUE(drawer.GetState().depthWrite);
    EXPECT_FALSE(drawer.GetState().blend);
}

TEST_F(ShapeDrawLists, LoopCutByTheNearPlaneIsClippedAndCapped)
{
    ShapeDrawList list;
    AddTestLoop(list, {0, 5, -20}, false, {{-1, 0, -10}, {1, 0, -10}, {1, 0, 5}, {-1, 0, 5}});
    RecordingDrawer drawer;
    SetView(drawer);
    list.DrawShadowVolumes(drawer);

    const ShapeDrawPrimitive& loop = list.loops[0];
    EXPECT_EQ(loop.clippedFirst, 4);
    ASSERT_EQ(loop.clippedCount, 4);
    EXPECT_EQ(list.vertexCount, 8);
    // Crossing, vertex 0, vertex 1, crossing; every sweep turns back toward the
    // viewer and is cut.
    EXPECT_EQ(Marks(list, 4, 4), (std::vector<int>{2, 0, 0, 2}));
    EXPECT_NEAR(list.positions[4].z, kCutZ, 1e-4);
    EXPECT_NEAR(list.positions[4].x, -1.0f, 1e-6);
    EXPECT_NEAR(list.positions[7].x, 1.0f, 1e-6);
    for (int v = 4; v < 8; v++) EXPECT_NEAR(list.capPoints[v].z, kCutZ, 1e-3) << v;

    const auto polygons = Polygons(drawer);
    ASSERT_EQ(polygons.size(), 5u); // four walls and the cap
    EXPECT_EQ(polygons[0].colour, (std::vector<double>{1, 0, 1, 0.063f}));
    EXPECT_EQ(InfiniteVertices(polygons[0]), 0);
    const DrawnPolygon& cap = polygons[4];
    EXPECT_EQ(cap.colour, (std::vector<double>{0, 1, 0, 0.3f}));
    ASSERT_EQ(cap.vertices.size(), 4u);
    for (int i = 0; i < 4; i++) EXPECT_EQ(cap.vertices[i].p, list.capPoints[7 - i]);

    // Every later draw starts its copies after the built loop again.
    for (int i = 0; i < 3; i++) list.DrawShadowVolumes(drawer);
    EXPECT_EQ(list.vertexCount, 8);
    EXPECT_EQ(list.loops[0].clippedFirst, 4);
    EXPECT_EQ(list.vertexCapacity, 20);
}

TEST_F(ShapeDrawLists, LightBehindTheViewer)
{
    struct Case {
        const char* name;
        Point3 light;
        bool directional;
        std::vector<int> marks;
        int walls;
        int capTriangles; // red
        int transitions;  // orange
    };
    const Case cases[] = {
        // Point light behind the eye: the near vertices' sweeps come back.
        {"point", {0, 0, 5}, false, {2, 1, 1, 2, 4, 4}, 6, 3, 0},
        // Light shining toward the viewer: the near vertices are never seen.
        {"directional", {0, 0, 1}, true, {2, 1, 1, 2, 8, 8}, 3, 0, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ShapeDrawList list;
        AddTestLoop(list, c.light, c.directional, {{-1, 0, -10}, {1, 0, -10}, {1, 0, 0.5f}, {-1, 0, 0.5f}});
        RecordingDrawer drawer;
        SetView(drawer);
        list.DrawShadowVolumes(drawer);
        const ShapeDrawPrimitive& loop = list.loops[0];
        EXPECT_EQ(loop.lightNotInFront, 1);
        EXPECT_EQ(loop.clippedFirst, 4);
        ASSERT_EQ(loop.clippedCount, 6);
        EXPECT_EQ(Marks(list, 4, 6), c.marks);

        int walls = 0, red = 0, orange = 0;
        for (const DrawnPolygon& p : Polygons(drawer)) {
            if (p.colour == std::vector<double>{1, 0, 0, 0.3f}) red++;
            else if (p.colour == std::vector<double>{1, 0.5f, 0, 0.3f}) orange++;
            else {
                walls++;
                EXPECT_EQ(InfiniteVertices(p), 2);
            }
        }
        EXPECT_EQ(walls, c.walls);
        EXPECT_EQ(red, c.capTriangles);
        EXPECT_EQ(orange, c.transitions);
    }

    // A loop wholly beyond the plane is copied with every vertex marked 1.
    ShapeDrawList list;
    AddTestLoop(list, {0, 0, 5}, false, {{-1, -1, -10}, {1, -1, -10}, {1, 1, -10}});
    RecordingDrawer drawer;
    SetView(drawer);
    list.DrawShadowVolumes(drawer);
    EXPECT_EQ(list.loops[0].clippedCount, 3);
    EXPECT_EQ(Marks(list, 3, 3), (std::vector<int>{1, 1, 1}));
    EXPECT_EQ(Polygons(drawer).size(), 3u);
}

TEST_F(ShapeDrawLists, PartlyCutSweepsGetAPiecewiseCap)
{
    // A light beyond the plane above a loop whose two far vertices' sweeps
    // reach infinity while the near ones are cut.
    ShapeDrawList list;
    AddTestLoop(list, {0, 5, -6}, false, {{-1, 0, -10}, {1, 0, -10}, {1, 0, -2}, {-1, 0, -2}});
    RecordingDrawer drawer;
    SetView(drawer);
    list.DrawShadowVolumes(drawer);
    EXPECT_EQ(list.loops[0].clippedCount, 0);
    EXPECT_EQ(Marks(list, 0, 4), (std::vector<int>{1, 1, 0, 0}));
    EXPECT_EQ(drawer.Count("MoveToV"), 4 + 1); // four sweep lines, one spoke
    int red = 0, yellow = 0;
    for (const DrawnPolygon& p : Polygons(drawer)) {
        red += p.colour == std::vector<double>{1, 0, 0, 0.3f};
        yellow += p.colour == std::vector<double>{1, 1, 0, 0.3f};
    }
    EXPECT_EQ(red, 1);    // between the two cut sweeps
    EXPECT_EQ(yellow, 2); // where cut sweeps meet unbounded ones
}

TEST_F(ShapeDrawLists, ReplayDrawsTheLastResultsUnchanged)
{
    ShapeDrawList list;
    AddTestLoop(list, {0, 5, -20}, false, {{-1, 0, -10}, {1, 0, -10}, {1, 0, 5}, {-1, 0, 5}});
    RecordingDrawer first;
    SetView(first);
    list.DrawShadowVolumes(first);

    RecordingDrawer other;
    SetView(other);
    other.MutableState().modelView.At(3, 2) = -50.0f; // a view from elsewhere
    list.DrawShadowVolumes(other, true);
    EXPECT_EQ(list.vertexCount, 8);
    const auto a = Polygons(first), b = Polygons(other);
    ASSERT_EQ(a.size(), b.size());
    for (size_t i = 0; i < a.size(); i++) {
        ASSERT_EQ(a[i].vertices.size(), b[i].vertices.size());
        for (size_t j = 0; j < a[i].vertices.size(); j++) EXPECT_EQ(a[i].vertices[j].p, b[i].vertices[j].p);
    }
}

TEST_F(ShapeDrawLists, ViewDirectionAndASingularView)
{
    ShapeDrawList list;
    AddTestLoop(list, {0, 0, -5}, false, {{-1, -1, -10}, {1, -1, -10}, {1, 1, -10}});
    RecordingDrawer drawer;
    SetView(drawer);
    drawer.MutableState().modelView.RotateAboutAxis('Y', 0.5f);
    list.DrawShadowVolumes(drawer);
    EXPECT_NEAR(list.viewDirection.Length(), 1.0f, 1e-5);
    Float4x4 inverse;
    drawer.GetState().modelView.Inverse(inverse);
    const Point3 expected = inverse.TransformVector(Point3{0, 0, -1});
    EXPECT_NEAR(list.viewDirection.x, expected.x, 1e-5);
    EXPECT_NEAR(list.viewDirection.z, expected.z, 1e-5);

    Float4x4 flat;
    flat.At(2, 2) = 0.0f;
    drawer.MutableState().modelView = flat;
    list.DrawShadowVolumes(drawer);
    EXPECT_EQ(list.viewDirection, Point3{});
}

} // namespace
