// Silhouettes seen from a light, written as loops into a shadow-volume list.
#include "mesh/ShapeDrawList.h"
#include "support/MeshFixtures.h"

#include <algorithm>

namespace {

using Silhouette = MeshTest;

std::vector<Point3> LoopPositions(const ShapeDrawList& list, int loop)
{
    const ShapeDrawPrimitive& l = list.loops[loop];
    return std::vector<Point3>(list.positions.get() + l.firstVertex,
                               list.positions.get() + l.firstVertex + l.vertexCount);
}

// True when consecutive positions of the loop (and the last and first) are
// joined by silhouette edges of the mesh.
bool RunsAlongSilhouetteEdges(const SimpleSolid& mesh, const std::vector<Point3>& loop, const Float4x4& matrix)
{
    auto pointAt = [&](const Point3& p) {
        for (int i = 0; i < mesh.pointCount; i++)
            if (Distance(matrix.TransformPoint(mesh.points[i]), p) < 1e-5f) return i;
        return -1;
    };
    for (size_t i = 0; i < loop.size(); i++) {
        const int e = mesh.FindEdge(pointAt(loop[i]), pointAt(loop[(i + 1) % loop.size()]));
        if (e <= 0 || !(mesh.edges[e].flags & EDGE_SILHOUETTE)) return false;
    }
    return true;
}

TEST_F(Silhouette, CubeLitInFrontOfOneFaceGivesOneLoopOfFour)
{
    struct Case {
        const char* name;
        Point3 light;
        bool pointLight;
    };
    const Case cases[] = {{"point light", {0, 0, 5}, true}, {"directional", {0, 0, -3}, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto cube = MakeCube();
        cube->ComputeNormals();
        const std::vector<Point3> normals(cube->normals.get(), cube->normals.get() + cube->normalCount);
        ShapeDrawList list;
        EXPECT_EQ(cube->BuildSilhouette(list, c.light, Float4x4{}, c.pointLight), 4);
        ASSERT_EQ(list.loopCount, 1);
        EXPECT_EQ(list.loops[0].vertexCount, 4);
        EXPECT_EQ(list.loops[0].directional, c.pointLight ? 0 : 1);
        EXPECT_EQ(list.loops[0].light, c.light);
        const std::vector<Point3> loop = LoopPositions(list, 0);
        for (const Point3& p : loop) EXPECT_EQ(p.z, 1.0f); // the front face's corners
        EXPECT_TRUE(RunsAlongSilhouetteEdges(*cube, loop, Float4x4{}));
        for (int v = 0; v < 4; v++) {
            if (c.pointLight) {
                Point3 expected = list.positions[v] - c.light;
                expected.Normalize();
                EXPECT_NEAR(Distance(list.directions[v], expected), 0.0f, 1e-5f) << v;
            } else {
                EXPECT_EQ(list.directions[v], c.light);
            }
        }
        // Only the front face faces the light.
        for (int f = 0; f < 6; f++) EXPECT_EQ((cube->faces[f].flags & FACE_MARK) == 0, f == 1) << f;
        // The mesh's own points and normals are as they were.
        EXPECT_EQ(cube->points[6], (Point3{1, 1, 1}));
        EXPECT_EQ(std::vector<Point3>(cube->normals.get(), cube->normals.get() + cube->normalCount), normals);
        EXPECT_EQ(Problems(*cube), 0);
    }
}

TEST_F(Silhouette, MatrixMovesTheMeshIntoTheLightsSpace)
{
    auto cube = MakeCube();
    Float4x4 m;
    m.At(3, 0) = 10.0f; // the cube now sits round (10, 0, 0)
    ShapeDrawList list;
    EXPECT_EQ(cube->BuildSilhouette(list, {10, 5, 0}, m, true), 4);
    ASSERT_EQ(list.loopCount, 1);
    const std::vector<Point3> loop = LoopPositions(list, 0);
    for (const Point3& p : loop) {
        EXPECT_EQ(p.y, 1.0f); // the top face's corners
        EXPECT_GE(p.x, 9.0f);
    }
    EXPECT_TRUE(RunsAlongSilhouetteEdges(*cube, loop, m));
}

TEST_F(Silhouette, LoopsAppendAndBordersCount)
{
    // Two cubes: two loops, appended after what the list holds.
    auto cubes = MakeCube();
    for (int i = 0; i < 8; i++) cubes->AddPoint(cubes->points[i] + Point3{5, 0, 0});
    for (int f = 0; f < 6; f++) {
        cubes->OpenFace(0, 0);
        for (int k = 0; k < 4; k++) cubes->VertexN(cubes->GetFacePoint(f, k) + 8);
        cubes->CloseFace();
    }
    // A light between them sees a front and a side face of each.
    ShapeDrawList list;
    EXPECT_EQ(cubes->BuildSilhouette(list, {2.5f, 0, 10}, Float4x4{}, true), 12);
    EXPECT_EQ(cubes->BuildSilhouette(list, {0, 0, -1}, Float4x4{}, false), 8);
    ASSERT_EQ(list.loopCount, 4);
    const int counts[] = {6, 6, 4, 4}, firsts[] = {0, 6, 12, 16};
    for (int l = 0; l < 4; l++) {
        EXPECT_EQ(list.loops[l].vertexCount, counts[l]);
        EXPECT_EQ(list.loops[l].firstVertex, firsts[l]);
        // The edge flags are those of the last build.
        if (l >= 2) {
            EXPECT_TRUE(RunsAlongSilhouetteEdges(*cubes, LoopPositions(list, l), Float4x4{}));
        }
    }
    EXPECT_EQ(list.vertexCount, 20);

    // An open grid lit from above: its border is the outline.
    auto grid = MakeGrid(2, 2);
    const int loose = grid->AddEdge(0, 8);
    grid->edges[loose].flags |= EDGE_SILHOUETTE;
    ShapeDrawList open;
    EXPECT_EQ(grid->BuildSilhouette(open, {1, 1, 4}, Float4x4{}, true), 8);
    ASSERT_EQ(open.loopCount, 1);
    EXPECT_EQ(open.loops[0].vertexCount, 8);
    EXPECT_TRUE(RunsAlongSilhouetteEdges(*grid, LoopPositions(open, 0), Float4x4{}));
    EXPECT_TRUE(grid->edges[loose].flags & EDGE_SILHOUETTE); // on no face: kept
    EXPECT_FALSE(grid->edges[grid->FindEdge(1, 4)].flags & EDGE_SILHOUETTE);

    SimpleSolid empty;
    EXPECT_EQ(empty.BuildSilhouette(open, {0, 0, 1}, Float4x4{}, true), 0);
    EXPECT_EQ(open.loopCount, 1);
}

TEST_F(Silhouette, OpenSurfaceTurnedBothWays)
{
    // Two quads folded along x = 1: one faces the light, one turns away. Both
    // outlines close, the fold edge serving each.
    SimpleSolid mesh;
    const Point3 at[] = {{0, 0, 0}, {1, 0, 0}, {2, 0, 1}, {0, 1, 0}, {1, 1, 0}, {2, 1, 1}};
    for (const Point3& p : at) mesh.AddPoint(p);
    AddFace(mesh, {0, 1, 4, 3}); // normal +z
    AddFace(mesh, {1, 2, 5, 4}); // normal (-1, 0, 1) / sqrt 2
    ShapeDrawList list;
    const int edges = mesh.BuildSilhouette(list, {5, 0.5f, 0.6f}, Float4x4{}, true);
    EXPECT_EQ(edges, 7);
    EXPECT_NE(mesh.faces[0].flags & FACE_MARK, mesh.faces[1].flags & FACE_MARK);
    ASSERT_EQ(list.loopCount, 2);
    EXPECT_EQ(list.loops[0].vertexCount + list.loops[1].vertexCount, 8);
    for (int l = 0; l < 2; l++) EXPECT_TRUE(RunsAlongSilhouetteEdges(mesh, LoopPositions(list, l), Float4x4{}));
}

} // namespace
