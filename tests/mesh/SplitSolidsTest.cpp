// Splitting a mesh into its connected parts, and spinning the edge between two
// quads.
#include "support/TopologyFixtures.h"

namespace {

using SplitSolids = MeshTest;
using SpinQuads = MeshTest;

TEST_F(SplitSolids, TwoCubesGiveOneNewMeshAndKeepTheOther)
{
    auto mesh = MakeTwoCubes();
    mesh->SelectAllFaces();
    std::vector<std::unique_ptr<SimpleSolid>> parts;
    EXPECT_EQ(mesh->SplitSolids(parts), 1);
    ASSERT_EQ(parts.size(), 1u);
    const SimpleSolid& first = *parts[0];
    EXPECT_EQ(first.pointCount, 8);
    EXPECT_EQ(first.faceCount, 6);
    EXPECT_EQ(first.edgeCount, 13);
    EXPECT_EQ(first.points[0], (Point3{-1, -1, -1}));
    EXPECT_TRUE(first.faces[0].flags & FACE_HAS_FACE_NORMAL); // normals computed
    EXPECT_EQ(mesh->pointCount, 8);
    EXPECT_EQ(mesh->faceCount, 6);
    EXPECT_EQ(mesh->points[0], (Point3{4, -1, -1}));
    EXPECT_EQ(mesh->GetSelectedFaces(nullptr, 0), 0);
    EXPECT_EQ(mesh->ClearMarks(), 0);
    EXPECT_EQ(parts[0]->ClearMarks(), 0);
    EXPECT_EQ(Problems(*mesh), 0);
    EXPECT_EQ(Problems(first), 0);
}

TEST_F(SplitSolids, SelectedEdgesCutAGridAndSlotsGoWithTheirFaces)
{
    Material red("red"), blue("blue");
    auto grid = MakeGrid(4, 2); // the line x = 2 runs through points 2, 7, 12
    grid->SetMaterial(&red);
    grid->AddMaterial(&blue);
    grid->faces[6].material = 1; // right half, upper row
    grid->SelectEdgeBetween(2, 7);
    grid->SelectEdgeBetween(7, 12);
    std::vector<std::unique_ptr<SimpleSolid>> parts;
    EXPECT_EQ(grid->SplitSolids(parts), 1);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0]->faceCount, 4);
    EXPECT_EQ(parts[0]->pointCount, 9);
    EXPECT_EQ(parts[0]->materialCount, 1);
    EXPECT_EQ(grid->faceCount, 4);
    EXPECT_EQ(grid->pointCount, 9);
    EXPECT_EQ(grid->materialCount, 2);
    EXPECT_EQ(grid->CountSelectedEdges(), 0);
    EXPECT_EQ(Problems(*grid), 0);
}

TEST_F(SplitSolids, OnePartStaysWhereItIsWithoutItsLoosePoints)
{
    auto cube = MakeCube();
    cube->AddPoint({9, 9, 9});
    std::vector<std::unique_ptr<SimpleSolid>> parts;
    EXPECT_EQ(cube->SplitSolids(parts), 0);
    EXPECT_TRUE(parts.empty());
    EXPECT_EQ(cube->pointCount, 8);
    EXPECT_EQ(cube->faceCount, 6);
}

TEST_F(SplitSolids, MirroredPartsKeepTheirImages)
{
    // The whole strip is one part: the image comes with it.
    auto whole = MakeMirroredStrip();
    std::vector<std::unique_ptr<SimpleSolid>> parts;
    EXPECT_EQ(whole->SplitSolids(parts), 0);
    EXPECT_EQ(whole->faceCount, 4);

    // Cut between the inner and the outer quads on both sides.
    auto cut = MakeMirroredStrip();
    cut->SelectEdgeBetween(2, 4); // and its image
    EXPECT_EQ(cut->SplitSolids(parts), 1);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0]->faceCount, 2); // the inner quads, across the axis
    EXPECT_FALSE(parts[0]->mirrored);
    EXPECT_EQ(cut->faceCount, 2);
    EXPECT_EQ(cut->pointCount, 8);
    EXPECT_EQ(cut->FaceMirror(0), 1);
    EXPECT_EQ(Problems(*cut), 0);
    EXPECT_EQ(Problems(*parts[0]), 0);
}

TEST_F(SpinQuads, SharedEdgeTurnsToTheNextDiagonalAndStaysSelected)
{
    auto grid = MakeGrid(2, 1); // points (i, j) at j * 3 + i; shared edge 1-4
    grid->SelectEdgeBetween(1, 4);
    EXPECT_EQ(grid->SpinQuads(), 1);
    ASSERT_EQ(grid->faceCount, 2);
    EXPECT_EQ(grid->FindEdge(1, 4), 0);
    // The hexagon 1 0 3 4 5 2 now splits along 3-2.
    const int diagonal = grid->FindEdge(2, 3);
    ASSERT_NE(diagonal, 0);
    EXPECT_TRUE(grid->IsEdgeSelected(diagonal));
    EXPECT_EQ(grid->CountSelectedEdges(), 1);
    for (auto [a, b] : {std::pair{0, 1}, {1, 2}, {2, 5}, {5, 4}, {4, 3}, {3, 0}}) EXPECT_NE(grid->FindEdge(a, b), 0);
    EXPECT_EQ(grid->edgeCount, 1 + 7);
    EXPECT_NE(FindFaceWithCorners(*grid, {1, 0, 3, 2}), -1);
    EXPECT_NE(FindFaceWithCorners(*grid, {3, 4, 5, 2}), -1);
    EXPECT_EQ(Problems(*grid), 0);

    // Again: the same edge turns on.
    EXPECT_EQ(grid->SpinQuads(), 1);
    EXPECT_EQ(grid->FindEdge(2, 3), 0);
    EXPECT_EQ(grid->CountSelectedEdges(), 1);
    EXPECT_EQ(grid->SpinQuadsCommand(Float4x4{}, 0), 1);
    EXPECT_EQ(Problems(*grid), 0);
}

TEST_F(SpinQuads, OnlyEdgesBetweenTwoQuadsWithNoOtherSelectedEdgeTurn)
{
    auto mixed = MakeGrid(2, 1);
    mixed->AddPoint({3, 0, 0});
    AddFace(*mixed, {2, 5, 6}); // a triangle beside the right quad
    mixed->SelectEdgeBetween(2, 5);
    EXPECT_EQ(mixed->SpinQuads(), 0);
    EXPECT_EQ(mixed->faceCount, 3);

    auto twice = MakeGrid(3, 1);
    twice->SelectEdgeBetween(1, 5);
    twice->SelectEdgeBetween(2, 6); // both on the middle quad
    EXPECT_EQ(twice->SpinQuads(), 0);
    EXPECT_EQ(twice->CountSelectedEdges(), 2);
}

TEST_F(SpinQuads, MirroredQuadsTurnWithTheirImages)
{
    auto strip = MakeMirroredStrip();
    strip->SelectEdgeBetween(2, 4); // and 3-5
    EXPECT_EQ(strip->SpinQuads(), 1);
    EXPECT_EQ(strip->faceCount, 4);
    EXPECT_EQ(strip->FindEdge(2, 4), 0);
    EXPECT_EQ(strip->FindEdge(3, 5), 0);
    EXPECT_EQ(strip->CountSelectedEdges(), 2);
    EXPECT_EQ(Problems(*strip), 0);
}

} // namespace
