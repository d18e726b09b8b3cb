// Merging regions of selected faces into one face each.
#include "support/TopologyFixtures.h"

#include <algorithm>
#include <cmath>

namespace {

using MergeFaces = MeshTest;

// The tests compare these three texts with the box's text, so rewording a message in the merge
// code means changing it here too.
const char* const kClosedVolume = "Cannot merge faces in a closed volume when all faces are selected.";
const char* const kTooManyFaces =
    "Cannot merge faces because at least one selected face has an edge with more than 2 faces connected to it.";
const char* const kHoles = "Faces can't have holes";

// Returns the number of merged faces made, 0 when the merge is refused or there is nothing to
// join. A keep of 1 leaves the edge on the mirror axis in place, as the mirrored strip test shows.
int Merge(SimpleSolid& mesh, int keep = 0) { return mesh.MergeSelectedFaces(Float4x4{}, keep); }

TEST_F(MergeFaces, TwoAdjacentQuadsBecomeOneHexagonWithoutTheSharedEdge)
{
    auto grid = MakeGrid(2, 1); // shared edge between points 1 and 4
    grid->SelectAllFaces();
    EXPECT_EQ(Merge(*grid), 1);
    ASSERT_EQ(grid->faceCount, 1);
    // The two quads have 4 + 4 sides. The shared edge accounts for two of them, which leaves 6.
    EXPECT_EQ(grid->GetFaceEdgeCount(0), 6);
    EXPECT_EQ(grid->pointCount, 6); // the shared edge's points stay on the outline
    EXPECT_EQ(grid->FindEdge(1, 4), 0);
    // Entry 0 of the edge array is a placeholder that edgeCount includes, so edge counts here are
    // written as 1 + the real edges.
    EXPECT_EQ(grid->edgeCount, 1 + 6);
    EXPECT_TRUE(grid->IsFaceSelected(0));
    EXPECT_EQ(grid->CountSelectedPoints() + grid->CountSelectedEdges(), 0);
    EXPECT_EQ(Problems(*grid), 0);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(MergeFaces, FourQuadsAroundAPointLoseThePointAndItsEdges)
{
    auto grid = MakeGrid(2, 2);
    // Raising the centre marks it. Points are renumbered after the merge, so the z test below
    // shows that it was this point that went and not one of the outline.
    grid->points[4].z = 0.5f; // the centre
    grid->SelectAllFaces();
    EXPECT_EQ(Merge(*grid), 1);
    ASSERT_EQ(grid->faceCount, 1);
    // Four quads have 16 sides. The 4 inner edges each take away two, which leaves 8.
    EXPECT_EQ(grid->GetFaceEdgeCount(0), 8);
    EXPECT_EQ(grid->pointCount, 8);
    for (int i = 0; i < grid->pointCount; i++) EXPECT_EQ(grid->points[i].z, 0.0f);
    EXPECT_EQ(grid->edgeCount, 1 + 8);
    EXPECT_EQ(Problems(*grid), 0);
}

TEST_F(MergeFaces, RingAroundAnUnselectedFaceHasAHoleAndStaysAsItWas)
{
    auto grid = MakeGrid(3, 3);
    grid->SelectAllFaces();
    // Face 4 is the middle of the 3 by 3 grid. The other eight surround it, so their region has an
    // inner outline as well as an outer one, and one face can't hold both.
    grid->DeselectFace(4);
    EXPECT_EQ(Merge(*grid), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, kHoles);
    EXPECT_EQ(grid->faceCount, 9);
    EXPECT_EQ(grid->edgeCount, 1 + 24);
    for (int f = 0; f < 9; f++) EXPECT_EQ(grid->IsFaceSelected(f), f != 4);
    // A refused merge must also leave no marks behind, or a later operation working on marked
    // elements would pick them up.
    EXPECT_EQ(grid->ClearMarks(), 0);
}

TEST_F(MergeFaces, ClosedCubeIsRefusedWhenWholeAndMergesFiveFaces)
{
    auto cube = MakeCube();
    cube->SelectAllFaces();
    // With all six faces selected, every edge lies between two selected faces, so there is no
    // outline to build a face from.
    EXPECT_EQ(Merge(*cube), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, kClosedVolume);
    EXPECT_EQ(cube->faceCount, 6);
    EXPECT_EQ(cube->edgeCount, 13);
    EXPECT_EQ(cube->CountSelectedPoints(), 0);
    for (int f = 0; f < 6; f++) EXPECT_TRUE(cube->IsFaceSelected(f));

    // Leaving one face out opens the volume. The other five then have that face's 4 edges as their
    // outline, so the result is two faces back to back on the same four points.
    cube->DeselectFace(4);
    EXPECT_EQ(Merge(*cube), 1);
    EXPECT_EQ(cube->faceCount, 2);
    EXPECT_EQ(cube->GetFaceEdgeCount(1), 4);
    // The bottom corners touched only inner edges.
    EXPECT_EQ(cube->pointCount, 4);
    EXPECT_EQ(Problems(*cube), 0);
}

TEST_F(MergeFaces, SeparateGroupsGiveOneFaceEachAndFewerThanTwoFacesNothing)
{
    auto grid = MakeGrid(5, 1);
    grid->SelectFace(0);
    // A lone selected face has nothing to merge with. It stays selected, and the next call relies
    // on that.
    EXPECT_EQ(Merge(*grid), 0);
    grid->SelectFace(1);
    grid->SelectFace(3);
    grid->SelectFace(4);
    // Unselected face 2 separates the groups 0, 1 and 3, 4. Each group becomes one face, so with
    // face 2 there are 3.
    EXPECT_EQ(Merge(*grid), 2);
    EXPECT_EQ(grid->faceCount, 3);
    // Called without an array, this only counts. The two merged faces are selected, face 2 is not.
    EXPECT_EQ(grid->GetSelectedFaces(nullptr, 0), 2);
    EXPECT_EQ(Problems(*grid), 0);
}

TEST_F(MergeFaces, EdgeOfThreeFacesRefusesTheMerge)
{
    auto grid = MakeGrid(2, 1);
    // The grid holds points 0 to 5, so these two become 6 and 7, straight above points 1 and 4.
    grid->AddPoint({1, 0, 1});
    grid->AddPoint({1, 1, 1});
    AddFace(*grid, {1, 4, 7, 6}); // a fin on the shared edge
    // The fin itself is not selected. A third face on the shared edge refuses the merge even from
    // outside the selection.
    grid->SelectFace(0);
    grid->SelectFace(1);
    EXPECT_EQ(Merge(*grid), 0);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, kTooManyFaces);
    EXPECT_EQ(grid->faceCount, 3);
}

// The area of a face in the plane z = 0, by the shoelace formula.
double FlatArea(const SimpleSolid& mesh, int face)
{
    // Sums twice the signed area, whose sign depends on the direction of the corners. The unit
    // square (0,0), (0,1), (1,1), (1,0) gives 0 - 1 - 1 + 0 = -2, hence an area of 1 once the sign
    // is dropped.
    double twice = 0;
    const std::vector<int> corners = FaceCorners(mesh, face);
    for (size_t k = 0; k < corners.size(); k++) {
        const Point3& a = mesh.points[corners[k]];
        // The remainder joins the last corner back to the first, closing the outline.
        const Point3& b = mesh.points[corners[(k + 1) % corners.size()]];
        twice += double(a.x) * b.y - double(b.x) * a.y;
    }
    return std::fabs(twice) / 2;
}

TEST_F(MergeFaces, ALongRowBecomesOneFaceThroughEveryOutlinePoint)
{
    // 130 quads in a row: an outline of 262 points, more than a face once held.
    auto row = MakeGrid(130, 1);
    row->SelectAllFaces();
    EXPECT_EQ(Merge(*row), 1);
    ASSERT_EQ(row->faceCount, 1);
    // 130 quads have 520 sides. The 129 inner edges take away 258, which leaves 262, one for each
    // of the 2 * 131 points.
    EXPECT_EQ(row->GetFaceEdgeCount(0), 262);
    EXPECT_EQ(row->pointCount, 262);
    EXPECT_EQ(row->edgeCount, 1 + 262); // the outline, and no chord across it
    // The counts alone would also pass for an outline that visits its points in the wrong order;
    // the area would not.
    EXPECT_NEAR(FlatArea(*row, 0), 130.0, 1e-6);
    EXPECT_EQ(Problems(*row), 0);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(MergeFaces, TextureCoordinatesFollowTheOutlineCorners)
{
    auto grid = MakeGrid(2, 1);
    for (int f = 0; f < 2; f++) {
        grid->faces[f].flags |= FACE_HAS_TEXCOORDS;
        // Each face needs its own run of four pool entries, one per corner, before they can be
        // filled in.
        grid->faces[f].texCoordBase = grid->ReserveIndices(4);
        for (int k = 0; k < 4; k++) {
            const Point3 p = grid->points[grid->GetFacePoint(f, k)];
            // The coordinate is computed from the position, (x / 2, y). After the merge the right
            // value can be worked out again for any corner, wherever it ends up in the new face:
            // the one at (2, 1) must have (1, 1).
            grid->indexPool[grid->faces[f].texCoordBase + k] = grid->AddTexCoord({p.x / 2, p.y});
        }
    }
    grid->SelectAllFaces();
    ASSERT_EQ(Merge(*grid), 1);
    ASSERT_TRUE(grid->faces[0].flags & FACE_HAS_TEXCOORDS);
    for (int k = 0; k < 6; k++) {
        Point2 uv;
        grid->GetTexCoord(grid->GetFaceCornerTexCoord(0, k), uv);
        const Point3 p = grid->points[grid->GetFacePoint(0, k)];
        EXPECT_EQ(uv, (Point2{p.x / 2, p.y})) << k;
    }
    EXPECT_EQ(Problems(*grid), 0);
}

TEST_F(MergeFaces, MirroredStripMergesAcrossTheAxisOrKeepsIt)
{
    auto across = MakeMirroredStrip();
    across->SelectFace(0);
    across->SelectFace(1); // with their images
    EXPECT_EQ(Merge(*across), 1);
    ASSERT_EQ(across->faceCount, 1);
    // The four quads in a row have 16 sides, and the 3 inner edges take away 6. The result spans
    // the axis and so is its own mirror.
    EXPECT_EQ(across->GetFaceEdgeCount(0), 10);
    EXPECT_EQ(across->FaceMirror(0), 0);
    EXPECT_EQ(Problems(*across), 0);

    auto kept = MakeMirroredStrip();
    kept->SelectFace(0);
    kept->SelectFace(1);
    // With the axis kept, each side merges by itself: two quads give 8 - 2 = 6 edges, and the two
    // results are each other's mirror.
    EXPECT_EQ(Merge(*kept, 1), 2);
    ASSERT_EQ(kept->faceCount, 2);
    EXPECT_EQ(kept->GetFaceEdgeCount(0), 6);
    EXPECT_EQ(kept->FaceMirror(0), 1);
    // Edge 0-1 lies on the axis and still separates the two faces.
    EXPECT_NE(kept->FindEdge(0, 1), 0);
    EXPECT_EQ(Problems(*kept), 0);
}

} // namespace
