// Bump faces: the shoulder cut around the selected region, how far its points
// move, chords of unselected faces and mirrored meshes.
#include "support/DragShapeFixtures.h"
#include "support/MeshFixtures.h"

#include <cmath>

namespace {

using BumpFacesTest = MeshTest;

TEST_F(BumpFacesTest, QuadInAFlatGridRisesOnASoftShoulder)
{
    auto grid = MakeGrid(3, 3);
    grid->SelectFace(4); // the middle quad, corners 5, 6, 9, 10
    DragShapeRun run(std::move(grid), &SimpleSolid::BumpFaces);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.Record().lowerLimit, -99999.8984375f);
    ASSERT_EQ(run.Record().movedCount, 4);
    for (int i = 0; i < 4; i++) EXPECT_EQ(run.Record().directions[i], (Point3{0, 0, 1}));
    // Nothing moves before the first step.
    EXPECT_EQ(run.Working().points[5], (Point3{1, 1, 0}));

    run.Apply(200000.0f);
    EXPECT_EQ(run.Working().points[5].z, 99999.8984375f);
    run.Apply(0.5f);
    auto mesh = run.Commit();
    EXPECT_EQ(Problems(*mesh), 0);
    // Eight edges split at their middles, the eight faces around cut in two.
    EXPECT_EQ(mesh->pointCount, 16 + 8);
    EXPECT_EQ(mesh->faceCount, 1 + 16);
    for (Point3 p : {Point3{1, 1, 0.5f}, Point3{2, 2, 0.5f}, Point3{1, 0.5f, 0}, Point3{2.5f, 2, 0}})
        EXPECT_GE(FindPointAt(*mesh, p), 0);
    EXPECT_EQ(CountSelectedFaces(*mesh), 1);
    EXPECT_EQ(CountSelectedEdges(*mesh), 0);
    EXPECT_EQ(CountSelectedPoints(*mesh), 0);
    EXPECT_EQ(CountDisagreeingEdges(*mesh), 0);
}

TEST_F(BumpFacesTest, PointsWhereSelectedFacesMeetAtAnAngleMoveLess)
{
    auto cube = MakeCube();
    cube->SelectFace(4); // top
    cube->SelectFace(2); // right
    DragShapeRun run(std::move(cube), &SimpleSolid::BumpFaces);
    ASSERT_TRUE(run.started);
    const MeshEditMap& record = run.Record();
    EXPECT_EQ(record.movedCount, 6);
    for (int i = 0; i < record.movedCount; i++) {
        const Point3 base = record.basePositions[i];
        const float length = record.directions[i].Length();
        // Points on the shared edge take the mean of two perpendicular normals.
        const float expected = base.x == 1.0f && base.y == 1.0f ? std::sqrt(0.5f) : 1.0f;
        EXPECT_NEAR(length, expected, 1e-6f);
    }
    run.Apply(1.0f);
    auto mesh = run.Commit();
    EXPECT_EQ(Problems(*mesh), 0);
    EXPECT_GE(FindPointAt(*mesh, {1.5f, 1.5f, 1}), 0);
    EXPECT_GE(FindPointAt(*mesh, {-1, 2, 1}), 0);
}

TEST_F(BumpFacesTest, ChordOfAnUnselectedFaceIsSplitToo)
{
    // Faces 0 and 2 of a strip of three: every point belongs to the region, so
    // only the middle face's two edges between region points are split.
    auto strip = MakeGrid(3, 1);
    strip->SelectFace(0);
    strip->SelectFace(2);
    DragShapeRun run(std::move(strip), &SimpleSolid::BumpFaces);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.Record().movedCount, 8);
    auto mesh = run.Commit();
    EXPECT_EQ(Problems(*mesh), 0);
    EXPECT_EQ(mesh->pointCount, 10);
    EXPECT_EQ(mesh->faceCount, 4);
    EXPECT_GE(FindPointAt(*mesh, {1.5f, 0, 0}), 0);
    EXPECT_GE(FindPointAt(*mesh, {1.5f, 1, 0}), 0);
}

TEST_F(BumpFacesTest, NothingLeadsAwayOrNothingSelected)
{
    for (bool selectAll : {true, false}) {
        auto cube = MakeCube();
        if (selectAll) cube->SelectAllFaces();
        auto before = cube->Clone();
        MeshEditMap record;
        EXPECT_FALSE(cube->BumpFaces(record));
        EXPECT_EQ(record.mesh, nullptr);
        EXPECT_EQ(DescribeCancelDifference(*before, *cube), "");
    }
}

TEST_F(BumpFacesTest, MirroredMeshRisesOnBothSides)
{
    // The right quad, with its mirror: the pentagon above is cut through the
    // middles of its two side edges.
    auto mirrored = MakeMirroredMesh();
    mirrored->SelectFace(0);
    DragShapeRun run(std::move(mirrored), &SimpleSolid::BumpFaces);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.Record().movedCount, 6);
    run.Apply(2.0f);
    auto mesh = run.Commit();
    EXPECT_EQ(Problems(*mesh), 0);
    EXPECT_EQ(mesh->faceCount, 4);
    const int right = FindPointAt(*mesh, {1, 1.5f, 0}), left = FindPointAt(*mesh, {-1, 1.5f, 0});
    ASSERT_GE(right, 0);
    ASSERT_GE(left, 0);
    EXPECT_EQ(mesh->mirrorPoints[right], left);
    // Both quads moved two units along their normals, mirror images of each other.
    const int a = FindPointAt(*mesh, {1, 0, -2}), b = FindPointAt(*mesh, {-1, 0, -2});
    ASSERT_GE(a, 0);
    ASSERT_GE(b, 0);
    EXPECT_EQ(mesh->mirrorPoints[a], b);
}

} // namespace
