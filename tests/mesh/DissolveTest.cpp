// Dissolving points and edges.
#include "support/TopologyFixtures.h"

namespace {

using Dissolve = MeshTest;

// Asking GetSelectedFaces with no buffer and size 0 serves here as a count of the selected faces.
bool NothingSelected(const SimpleSolid& mesh)
{
    return mesh.CountSelectedPoints() == 0 && mesh.CountSelectedEdges() == 0 && mesh.GetSelectedFaces(nullptr, 0) == 0;
}

TEST_F(Dissolve, MiddleOfALooseChainLeavesOneEdge)
{
    SimpleSolid chain;
    for (float x : {0.0f, 1.0f, 2.0f}) chain.AddPoint({x, 0, 0});
    chain.AddEdge(0, 1);
    chain.AddEdge(1, 2);
    // The result counts what was dissolved: the one point. Its two edges merge into one, and since
    // edge numbers start at 1, an edgeCount of 2 means a single real edge.
    EXPECT_EQ(chain.DissolvePoint(1), 1);
    EXPECT_EQ(chain.pointCount, 2);
    EXPECT_EQ(chain.edgeCount, 2);
    // Old point 2 has moved down to index 1, so point numbers held from before a dissolve are
    // stale. The calls below with 5 and -1 are out of range and must return 0 without touching the
    // mesh.
    EXPECT_EQ(chain.points[1], (Point3{2, 0, 0}));
    EXPECT_EQ(chain.DissolvePoint(5), 0);
    EXPECT_EQ(chain.DissolveSinglePoint(-1), 0);
    EXPECT_EQ(chain.pointCount, 2);
}

TEST_F(Dissolve, GridPointWithFourEdgesLeavesOneQuad)
{
    auto grid = MakeGrid(2, 2);
    grid->SelectAllFaces();
    // Point 4 is the centre of the 3 by 3 points, and the result adds its four edges to it. The
    // border midpoints go as well, which takes 9 points down to the 4 corners; old corner 8
    // becomes point 3.
    EXPECT_EQ(grid->DissolvePoint(4), 1 + 4);
    ASSERT_EQ(grid->faceCount, 1);
    EXPECT_EQ(grid->pointCount, 4);
    EXPECT_EQ(grid->GetFaceEdgeCount(0), 4);
    EXPECT_EQ(grid->points[3], (Point3{2, 2, 0}));
    EXPECT_TRUE(NothingSelected(*grid));
    for (int i = 0; i < grid->pointCount; i++) EXPECT_FALSE(grid->pointFlags[i] & (SP_DELETE_MARK | SP_MARK));
    EXPECT_EQ(Problems(*grid), 0);
}

TEST_F(Dissolve, PointsOnOneOrBetweenTwoFacesAreCutOutOfThem)
{
    // A corner of a single face: the quad becomes a triangle.
    auto grid = MakeGrid(2, 1);
    grid->faces[0].flags |= FACE_SHOW_BACK;
    // Removing point 0 shifts the other indices down by one. The rebuilt face is appended last, so
    // its copied flag is looked for at faceCount - 1.
    EXPECT_EQ(grid->DissolveSinglePoint(0), 1);
    ASSERT_EQ(grid->faceCount, 2);
    EXPECT_NE(FindFaceWithCorners(*grid, {2, 3, 0}), -1); // old 3, 4, 1
    EXPECT_TRUE(grid->faces[grid->faceCount - 1].flags & FACE_SHOW_BACK);

    // A point in the middle of the edge between two faces.
    SimpleSolid strip;
    for (Point3 p : {Point3{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {0, 1, 0}, {1, 1, 0}, {2, 1, 0}, {1, 0.5f, 0}})
        strip.AddPoint(p);
    // Both faces are pentagons that run through point 6 between points 4 and 1. Cutting it out
    // must leave each a quad and join 4 and 1 by a direct edge.
    AddFace(strip, {0, 3, 4, 6, 1});
    AddFace(strip, {1, 6, 4, 5, 2});
    EXPECT_EQ(strip.DissolvePoint(6), 1);
    ASSERT_EQ(strip.faceCount, 2);
    EXPECT_EQ(strip.GetFaceEdgeCount(0), 4);
    EXPECT_EQ(strip.GetFaceEdgeCount(1), 4);
    EXPECT_NE(strip.FindEdge(1, 4), 0);
    EXPECT_EQ(Problems(strip), 0);
}

TEST_F(Dissolve, SharedEdgeOfTwoQuadsLeavesOneQuad)
{
    auto grid = MakeGrid(2, 1);
    // The 3 is the edge plus its end points 1 and 4, which then lie on straight borders: 6 points
    // become 4.
    EXPECT_EQ(grid->DissolveEdge(grid->FindEdge(1, 4)), 3);
    ASSERT_EQ(grid->faceCount, 1);
    EXPECT_EQ(grid->GetFaceEdgeCount(0), 4);
    EXPECT_EQ(grid->pointCount, 4);
    EXPECT_TRUE(NothingSelected(*grid));
    EXPECT_EQ(Problems(*grid), 0);

    // A border edge: only the selection goes.
    auto other = MakeGrid(2, 1);
    other->SelectAllFaces();
    // A negative edge number is accepted like the positive one. The result is 1 although faces and
    // points stay as they were.
    EXPECT_EQ(other->DissolveEdge(-other->FindEdge(0, 1)), 1);
    EXPECT_EQ(other->faceCount, 2);
    EXPECT_EQ(other->pointCount, 6);
    EXPECT_TRUE(NothingSelected(*other));
    EXPECT_EQ(other->DissolveEdge(0), 0);
}

TEST_F(Dissolve, MirroredMeshesDissolveBothSides)
{
    auto strip = MakeMirroredStrip();
    EXPECT_EQ(strip->DissolvePoint(6), 2); // with its twin
    EXPECT_EQ(strip->pointCount, 8);
    // The rebuilt faces come after the untouched ones.
    EXPECT_EQ(strip->GetFaceEdgeCount(2), 3);
    EXPECT_EQ(strip->FaceMirror(2), 3);
    EXPECT_EQ(Problems(*strip), 0);

    auto edge = MakeMirroredStrip();
    // The twin edge on the other side dissolves too, leaving one quad per side, and the two quads
    // mirror each other.
    EXPECT_GT(edge->DissolveEdge(edge->FindEdge(2, 4)), 1);
    ASSERT_EQ(edge->faceCount, 2);
    EXPECT_EQ(edge->GetFaceEdgeCount(0), 4);
    EXPECT_EQ(edge->FaceMirror(0), 1);
    EXPECT_EQ(edge->pointCount, 6);
    EXPECT_NE(edge->FindEdge(0, 1), 0); // the axis edge stays
    EXPECT_EQ(Problems(*edge), 0);
}

} // namespace
