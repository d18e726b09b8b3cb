// Extrude edges: strips grown from selected border edges in their faces'
// planes, shared corners, texture coordinates that run on, and mirrored meshes.
#include "support/DragShapeFixtures.h"
#include "support/MeshFixtures.h"

#include <cmath>

namespace {

using ExtrudeEdgesTest = MeshTest;

std::unique_ptr<SimpleSolid> WithEdgesSelected(std::unique_ptr<SimpleSolid> mesh,
                                               std::initializer_list<std::pair<int, int>> edges)
{
    for (auto [a, b] : edges) mesh->SelectEdge(mesh->FindEdge(a, b), false);
    return mesh;
}

// A single unit quad: corners 0 (0,0), 2 (0,1), 3 (1,1), 1 (1,0).
TEST_F(ExtrudeEdgesTest, OneBorderEdgeGrowsAQuadTwiceTheAmountWide)
{
    DragShapeRun run(WithEdgesSelected(MakeGrid(1, 1), {{0, 2}}), &SimpleSolid::ExtrudeEdges);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.Record().lowerLimit, 0.0f);
    EXPECT_EQ(run.Record().scale, 2.0f);
    ASSERT_EQ(run.Record().movedCount, 2);
    // Made one unit out, before any step.
    EXPECT_EQ(run.Working().points[4], (Point3{-1, 0, 0}));

    run.Apply(-3.0f);
    EXPECT_EQ(run.Record().amount, 0.0f);
    EXPECT_EQ(run.Working().points[4], (Point3{0, 0, 0}));
    run.Apply(200000.0f);
    EXPECT_EQ(run.Working().points[4], (Point3{-99999.8984375f, 0, 0}));
    run.Apply(0.75f);

    auto mesh = run.Commit();
    EXPECT_EQ(Problems(*mesh), 0);
    EXPECT_EQ(mesh->faceCount, 2);
    EXPECT_EQ(mesh->points[4], (Point3{-1.5f, 0, 0}));
    EXPECT_EQ(mesh->points[5], (Point3{-1.5f, 1, 0}));
    EXPECT_EQ(CountDisagreeingEdges(*mesh), 0);
    Point3 n;
    ASSERT_TRUE(mesh->GetFaceNormal(1, n));
    EXPECT_NEAR(n.z, 1.0f, 1e-6f); // in the quad's plane, facing the same way
    // Only the new outer edge and its points are selected.
    EXPECT_EQ(CountSelectedEdges(*mesh), 1);
    EXPECT_TRUE(mesh->IsEdgeSelected(mesh->FindEdge(4, 5)));
    EXPECT_EQ(CountSelectedPoints(*mesh), 2);
    EXPECT_EQ(CountSelectedFaces(*mesh), 0);
}

TEST_F(ExtrudeEdgesTest, RightAngledCornerMovesAlongTheDiagonal)
{
    DragShapeRun run(WithEdgesSelected(MakeGrid(1, 1), {{0, 2}, {0, 1}}), &SimpleSolid::ExtrudeEdges);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.Record().movedCount, 3);
    run.Apply(1.0f);
    auto mesh = run.Commit();
    EXPECT_EQ(Problems(*mesh), 0);
    EXPECT_EQ(mesh->faceCount, 3);
    // The corner lies 2 along the diagonal, not 2 * sqrt(2).
    const float d = 2.0f / std::sqrt(2.0f);
    const int corner = FindPointAt(*mesh, Point3{-d, -d, 0});
    EXPECT_GE(corner, 4);
    EXPECT_GE(FindPointAt(*mesh, Point3{-2, 1, 0}), 4);
    EXPECT_GE(FindPointAt(*mesh, Point3{1, -2, 0}), 4);
    EXPECT_EQ(CountSelectedEdges(*mesh), 2);
    EXPECT_EQ(CountDisagreeingEdges(*mesh), 0);
}

TEST_F(ExtrudeEdgesTest, ClosedLoopAndCrowdedPoints)
{
    // The whole border of a 2 by 2 grid: one new point per rim point, the strip closes.
    auto grid = MakeGrid(2, 2);
    grid->SelectAllEdges();
    DragShapeRun loop(std::move(grid), &SimpleSolid::ExtrudeEdges);
    ASSERT_TRUE(loop.started);
    EXPECT_EQ(loop.Record().movedCount, 8);
    auto ring = loop.Commit();
    EXPECT_EQ(Problems(*ring), 0);
    EXPECT_EQ(ring->pointCount, 17);
    EXPECT_EQ(ring->faceCount, 12);
    EXPECT_EQ(CountEdgesWithUses(*ring, 1), 8);
    EXPECT_EQ(CountSelectedEdges(*ring), 8);

    // Two triangles meeting at one point: three selected border edges there
    // keep all three from growing; the fourth, away from it, still grows.
    auto bowtie = std::make_unique<SimpleSolid>();
    for (Point3 p : {Point3{0, 0, 0}, Point3{-1, 1, 0}, Point3{1, 1, 0}, Point3{1, -1, 0}, Point3{-1, -1, 0}})
        bowtie->AddPoint(p);
    AddFace(*bowtie, {0, 1, 2});
    AddFace(*bowtie, {0, 3, 4});
    DragShapeRun crowded(WithEdgesSelected(std::move(bowtie), {{0, 1}, {0, 2}, {0, 3}, {1, 2}}),
                         &SimpleSolid::ExtrudeEdges);
    ASSERT_TRUE(crowded.started);
    EXPECT_EQ(crowded.Record().movedCount, 2);
    EXPECT_EQ(crowded.Commit()->faceCount, 3);

    MeshEditMap record;
    EXPECT_FALSE(MakeGrid(2, 2)->ExtrudeEdges(record));
    EXPECT_EQ(record.mesh, nullptr);
    DragShapeRun empty(std::make_unique<SimpleSolid>(), &SimpleSolid::ExtrudeEdges);
    EXPECT_FALSE(empty.started);
}

// A strip of two quads along x with texture coordinates; the point on their
// shared border corner gets coordinates from each face.
std::unique_ptr<SimpleSolid> MakeTexturedStrip(Point2 secondOffset)
{
    auto mesh = std::make_unique<SimpleSolid>();
    // Points 0..5: (0,0) (0,1) (1,0) (1,1) (2,0) (2,1).
    for (int i = 0; i < 3; i++) {
        mesh->AddPoint(Point3{float(i), 0, 0});
        mesh->AddPoint(Point3{float(i), 1, 0});
    }
    for (int f = 0; f < 2; f++) {
        const int c[4] = {2 * f, 2 * f + 1, 2 * f + 3, 2 * f + 2};
        const Point2 offset = f == 1 ? secondOffset : Point2{0, 0};
        mesh->OpenFace(0, FACE_HAS_TEXCOORDS);
        for (int p : c) {
            theFaceBuilder.currentTexCoord =
                mesh->AddTexCoord(Point2{mesh->points[p].x * 0.5f + offset.x, mesh->points[p].y * 0.5f + offset.y});
            mesh->VertexN(p);
        }
        mesh->CloseFace();
    }
    mesh->SelectEdge(mesh->FindEdge(0, 2), false);
    mesh->SelectEdge(mesh->FindEdge(2, 4), false);
    return mesh;
}

Point2 CornerUV(const SimpleSolid& mesh, int face, int point)
{
    Point2 uv{-9, -9};
    mesh.GetTexCoord(mesh.GetFaceCornerTexCoord(face, mesh.FindCornerOfPoint(face, point)), uv);
    return uv;
}

TEST_F(ExtrudeEdgesTest, TextureCoordinatesContinueAndFollowThePoints)
{
    struct Case {
        const char* name;
        Point2 offset;
        bool shared;
    };
    const Case cases[] = {
        {"same coordinates", {0, 0}, true},
        {"small jump", {0.25f, 0}, true},
        {"seam", {0.75f, 0}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DragShapeRun run(MakeTexturedStrip(c.offset), &SimpleSolid::ExtrudeEdges);
        ASSERT_TRUE(run.started);
        EXPECT_EQ(run.Record().movedCount, 3);
        EXPECT_EQ(run.Record().mapCount, c.shared ? 3 : 4);
        run.Apply(0.5f); // one unit out
        auto mesh = run.Commit();
        EXPECT_EQ(Problems(*mesh), 0);
        ASSERT_EQ(mesh->faceCount, 4);
        const int left = FindPointAt(*mesh, {0, -1, 0}), middle = FindPointAt(*mesh, {1, -1, 0});
        const int right = FindPointAt(*mesh, {2, -1, 0});
        ASSERT_GE(left, 0);
        ASSERT_GE(middle, 0);
        ASSERT_GE(right, 0);
        // Each strip quad carries on its face's mapping u = x / 2 + offset, v = y / 2.
        EXPECT_NEAR(CornerUV(*mesh, 2, left).x, 0.0f, 1e-5f);
        EXPECT_NEAR(CornerUV(*mesh, 2, left).y, -0.5f, 1e-5f);
        EXPECT_NEAR(CornerUV(*mesh, 3, right).x, 1.0f + c.offset.x, 1e-5f);
        EXPECT_NEAR(CornerUV(*mesh, 3, right).y, -0.5f, 1e-5f);
        const int first = mesh->GetFaceCornerTexCoord(2, mesh->FindCornerOfPoint(2, middle));
        const int second = mesh->GetFaceCornerTexCoord(3, mesh->FindCornerOfPoint(3, middle));
        EXPECT_EQ(first == second, c.shared);
        // A shared coordinate comes from the first edge's face (averaged when
        // both agree exactly); at a seam each face keeps its own.
        EXPECT_NEAR(CornerUV(*mesh, 2, middle).x, 0.5f, 1e-5f);
        EXPECT_NEAR(CornerUV(*mesh, 3, middle).x, c.shared ? 0.5f : 0.5f + c.offset.x, 1e-5f);
        EXPECT_NEAR(CornerUV(*mesh, 2, middle).y, -0.5f, 1e-5f);
    }
}

TEST_F(ExtrudeEdgesTest, MirroredMeshGrowsBothSidesAndKeepsAxisPointsOnTheAxis)
{
    // The bottom border of the mirrored fixture runs through axis point 0.
    auto mesh = MakeMirroredMesh();
    mesh->SelectEdge(mesh->FindEdge(0, 1), false); // its mirror (0, 2) goes with it
    DragShapeRun run(std::move(mesh), &SimpleSolid::ExtrudeEdges);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.Record().movedCount, 3);
    run.Apply(1.0f);
    auto result = run.Commit();
    EXPECT_EQ(Problems(*result), 0);
    const int axis = FindPointAt(*result, {0, -2, 0});
    const int right = FindPointAt(*result, {1, -2, 0}), left = FindPointAt(*result, {-1, -2, 0});
    ASSERT_GE(axis, 0);
    ASSERT_GE(right, 0);
    ASSERT_GE(left, 0);
    EXPECT_EQ(result->pointFlags[axis] & SP_MIRROR_X, SP_MIRROR_AXIS);
    EXPECT_EQ(result->mirrorPoints[axis], axis);
    EXPECT_EQ(result->pointFlags[right] & SP_MIRROR_X, 0);
    EXPECT_EQ(result->pointFlags[left] & SP_MIRROR_X, SP_MIRROR_TWIN);
    EXPECT_EQ(result->mirrorPoints[right], left);
    ASSERT_EQ(result->faceCount, 5);
    EXPECT_EQ(result->FaceMirror(3), 4);
    EXPECT_EQ(result->FaceMirror(4), 3);
    EXPECT_EQ(CountSelectedEdges(*result), 2);

    // The mirrored twins of a side edge: an ordinary pair.
    auto side = MakeMirroredMesh();
    side->SelectEdge(side->FindEdge(1, 4), false);
    DragShapeRun sideRun(std::move(side), &SimpleSolid::ExtrudeEdges);
    ASSERT_TRUE(sideRun.started);
    sideRun.Apply(0.5f);
    auto sides = sideRun.Commit();
    EXPECT_EQ(Problems(*sides), 0);
    const int r = FindPointAt(*sides, {2, 0, 0}), l = FindPointAt(*sides, {-2, 0, 0});
    ASSERT_GE(r, 0);
    ASSERT_GE(l, 0);
    EXPECT_EQ(sides->mirrorPoints[r], l);
    EXPECT_TRUE(sides->IsMirrorTwin(l));
}

} // namespace
