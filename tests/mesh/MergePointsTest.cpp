// Merging selected points that lie close together, and moving selected points.
#include "support/TopologyFixtures.h"

namespace {

using MergePoints = MeshTest;

TEST_F(MergePoints, ChainsOfNeighboursEndAsOnePointAtTheirAverage)
{
    SimpleSolid mesh;
    for (float x : {0.0f, 0.1f, 0.2f, 0.05f, 3.0f}) mesh.AddPoint({x, 0, 0});
    // Point 4 is far from the others and unselected. Its edges show how edges follow when their
    // other end is merged or renumbered.
    mesh.AddEdge(0, 4);
    mesh.AddEdge(2, 4);
    mesh.AddEdge(3, 4);
    for (int i : {0, 1, 2}) mesh.SelectPoint(i); // 3 lies close but is not selected
    // 2 is within reach of 1 only, and joins 0's group through it.
    EXPECT_EQ(mesh.MergePoints(0.15f), 2);
    ASSERT_EQ(mesh.pointCount, 3);
    // The average of the three original positions, (0 + 0.1 + 0.2) / 3. Averaging pair by pair
    // would weigh them differently.
    EXPECT_NEAR(mesh.points[0].x, 0.1f, 1e-6f);
    // Points 1 and 2 are gone, so old point 3 is now 1 and old point 4 is now 2.
    EXPECT_EQ(mesh.points[1].x, 0.05f);
    EXPECT_TRUE(mesh.pointFlags[0] & SP_SELECTED);
    // Edges 0-4 and 2-4 became one edge.
    EXPECT_EQ(mesh.edgeCount, 3);
    EXPECT_NE(mesh.FindEdge(0, 2), 0);
    EXPECT_NE(mesh.FindEdge(1, 2), 0);
    EXPECT_EQ(Problems(mesh), 0);
}

TEST_F(MergePoints, DistanceZeroMergesOnlyCoincidentPoints)
{
    SimpleSolid mesh;
    // The coincident points are 0 and 2, with a point between them in the array that is very near
    // but not equal. It must stay.
    for (float x : {0.0f, 1e-6f, 0.0f}) mesh.AddPoint({x, 0, 0});
    mesh.SelectAllPoints();
    EXPECT_EQ(mesh.MergePoints(0.0f), 1);
    EXPECT_EQ(mesh.pointCount, 2);
    SimpleSolid apart;
    apart.AddPoint({0, 0, 0});
    apart.AddPoint({1, 0, 0});
    apart.SelectAllPoints();
    // The points are 1 apart, beyond the reach of 0.5, so the call returns 0 and changes nothing.
    EXPECT_EQ(apart.MergePoints(0.5f), 0);
    EXPECT_EQ(apart.pointCount, 2);
}

TEST_F(MergePoints, PartnerIsTheLowestEarlierPointWithinReachWhereverItLies)
{
    // Scattered points; the groups must be those of comparing every earlier point.
    SimpleSolid mesh;
    // A fixed seed gives the same points on every run, so a failure can be repeated.
    uint32_t seed = 12345;
    auto next = [&seed] {
        // Unsigned arithmetic wraps modulo 2^32, which the generator relies on.
        seed = seed * 1664525u + 1013904223u;
        // The upper 24 bits fit a float exactly. They are scaled to 0 up to but not including 1,
        // then to -1.5 up to 1.5: 2^23 gives 0.5 and so 0.
        return float(seed >> 8) / float(1u << 24) * 3.0f - 1.5f;
    };
    // The braces fix the order of the three calls as x, y, z; as plain function arguments their
    // order would be open.
    for (int i = 0; i < 300; i++) mesh.AddPoint({next(), next(), next()});
    const float distance = 0.35f;
    std::vector<int> group(mesh.pointCount);
    int groups = 0;
    for (int i = 0; i < mesh.pointCount; i++) {
        group[i] = -1;
        // The search stops at the first j within reach and takes over its group. A point near two
        // groups joins the one of the lowest such point and does not tie the groups together.
        for (int j = 0; j < i && group[i] < 0; j++)
            if ((mesh.points[j] - mesh.points[i]).LengthSquared() <= distance * distance) group[i] = group[j];
        if (group[i] < 0) group[i] = groups++;
    }
    mesh.SelectAllPoints();
    EXPECT_EQ(mesh.MergePoints(distance), mesh.pointCount - groups);
    EXPECT_EQ(mesh.pointCount, groups);
}

TEST_F(MergePoints, CollapsedEdgeTurnsAQuadIntoATriangleWithItsCoordinatesAndDropsATriangle)
{
    SimpleSolid mesh;
    for (Point3 p : {Point3{0, 0, 0}, {1, 0, 0}, {1, 0.01f, 0}, {0, 1, 0}, {2, 0, 0}}) mesh.AddPoint(p);
    for (int i = 0; i < 4; i++) mesh.AddTexCoord({float(i), 0});
    mesh.OpenFace(0, FACE_HAS_TEXCOORDS);
    for (int i = 0; i < 4; i++) {
        // VertexN takes the current coordinate along with the point, so it must be set first.
        // Corner i gets coordinate i here.
        theFaceBuilder.currentTexCoord = i;
        mesh.VertexN(i);
    }
    mesh.CloseFace();
    // Uses both points that will merge. It would be left with two corners, so it is dropped.
    AddFace(mesh, {1, 4, 2});
    // FindEdge returns a negative index when the edge runs the other way. Asking from the lower
    // point gives a positive one that can be used as a subscript.
    mesh.edges[mesh.FindEdge(0, 1)].flags |= (2u << EDGE_ROUND_LEVEL_SHIFT) | EDGE_SELECTED;
    mesh.SelectPoint(1);
    mesh.SelectPoint(2);

    EXPECT_EQ(mesh.MergePoints(0.1f), 1);
    ASSERT_EQ(mesh.faceCount, 1);
    // Old point 2 merged into 1, so old point 3 is now 2.
    EXPECT_EQ(FaceCorners(mesh, 0), (std::vector<int>{0, 1, 2}));
    // The removed corner is the one whose edge collapsed; the others keep
    // their own coordinates.
    EXPECT_EQ(mesh.GetFaceCornerTexCoord(0, 0), 0);
    // Coordinate 1 went with corner 1, where the collapsed edge 1-2 began. The merged point keeps
    // the coordinate of old corner 2.
    EXPECT_EQ(mesh.GetFaceCornerTexCoord(0, 1), 2);
    EXPECT_EQ(mesh.GetFaceCornerTexCoord(0, 2), 3);
    EXPECT_EQ(mesh.points[1].y, 0.005f);
    // Rounding levels stay, selections do not.
    EXPECT_EQ(EdgeRoundLevel(mesh, 0, 1), 2);
    EXPECT_FALSE(mesh.edges[mesh.FindEdge(0, 1)].flags & EDGE_SELECTED);
    EXPECT_EQ(Problems(mesh), 0);
}

TEST_F(MergePoints, MirroredMeshRenumbersPairsAndNeverMergesATwinWithItsPoint)
{
    auto mesh = MakeMirroredStrip();
    // Moves the outer point to within 0.05 of point 4, and the next line does the same for the
    // twins 9 and 5.
    mesh->points[8] = {1.05f, 1, 0};
    mesh->points[9] = {-1.05f, 1, 0};
    // The pair is only 0.02 apart, well within the merge distance used below. Merging it would
    // leave a point without its twin.
    const int near = mesh->AddMirroredPoint({0.01f, 3, 0}); // 10, twin 11 just across the axis
    mesh->SelectPoint(4); // each with its twin
    mesh->SelectPoint(8);
    mesh->SelectPoint(near);
    ASSERT_EQ(Problems(*mesh), 0);

    EXPECT_EQ(mesh->MergePoints(0.1f), 2); // 8 into 4, 9 into 5
    ASSERT_EQ(mesh->pointCount, 10);
    EXPECT_EQ(mesh->mirrorPoints[4], 5);
    EXPECT_EQ(mesh->mirrorPoints[6], 7);
    // Old points 10 and 11 move down by two, and both the link and the twin flag must move with
    // them.
    EXPECT_EQ(mesh->mirrorPoints[8], 9); // the pair across the axis, renumbered
    EXPECT_TRUE(mesh->pointFlags[9] & SP_MIRROR_TWIN);
    EXPECT_EQ(mesh->faceCount, 4);
    // The outer quad lost the edge between 4 and 8 and is now a triangle, as is its image, face 3.
    EXPECT_EQ(mesh->GetFaceEdgeCount(1), 3);
    EXPECT_EQ(mesh->FaceMirror(1), 3);
    EXPECT_EQ(Problems(*mesh), 0);
}

TEST_F(MergePoints, FacesThatCollapseTakeTheirMirrorLinksWithThem)
{
    auto mesh = MakeMirroredStrip();
    // The outer quad and its image collapse to lines.
    for (int i : {6, 8}) mesh->SelectPoint(i);
    mesh->SelectPoint(2);
    mesh->SelectPoint(4);
    // With the twins, eight points are selected. Each side's four become one, so 6 are removed.
    // The sides lie too far apart to join each other.
    EXPECT_EQ(mesh->MergePoints(1.5f), 6);
    EXPECT_EQ(mesh->faceCount, 2);
    // The image of face 0 was face 2. It is renumbered to 1 as the outer quad before it goes, and
    // the link must follow.
    EXPECT_EQ(mesh->FaceMirror(0), 1);
    EXPECT_EQ(mesh->FaceMirror(1), 0);
    EXPECT_EQ(Problems(*mesh), 0);
}

TEST_F(MergePoints, MovingMirrorsTwinsAndKeepsAxisPointsOnTheAxis)
{
    auto mesh = MakeMirroredStrip();
    mesh->SelectPoint(4); // and twin 5
    mesh->SelectPoint(0);
    // Counts the points moved: 4, its twin 5, and 0.
    EXPECT_EQ(mesh->MovePoints(1, 2, 3), 3);
    EXPECT_EQ(mesh->points[4], (Point3{2, 3, 3}));
    // The twin gets the move with x reversed: -1 - 1 = -2, while y and z go the same way.
    EXPECT_EQ(mesh->points[5], (Point3{-2, 3, 3}));
    // An axis point ignores the x part of the move, since leaving x = 0 would take it off the
    // axis.
    EXPECT_EQ(mesh->points[0], (Point3{0, 2, 3}));
    EXPECT_EQ(mesh->points[1], (Point3{0, 1, 0}));
    EXPECT_EQ(Problems(*mesh), 0);
}

} // namespace
