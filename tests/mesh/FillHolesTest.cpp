// Closing openings: the loop at one edge, holes bounded by selected open
// edges, and moving faces into another mesh.
#include "support/TopologyFixtures.h"

namespace {

using FillHoles = MeshTest;
using DetachFaces = MeshTest;

// A closed tetrahedron without its face (0, 1, 2).
std::unique_ptr<SimpleSolid> OpenTetrahedron()
{
    // The three faces leave the base edges 0-1, 1-2 and 2-0 with one face each. Face 0 runs its
    // base edge from 1 to 0, so a face closing the hole has to run from 0 to 1.
    auto mesh = std::make_unique<SimpleSolid>();
    for (Point3 p : {Point3{0, 0, 0}, {2, 0, 0}, {1, 2, 0}, {1, 1, 2}}) mesh->AddPoint(p);
    AddFace(*mesh, {0, 3, 1});
    AddFace(*mesh, {1, 3, 2});
    AddFace(*mesh, {2, 3, 0});
    return mesh;
}

// Four points joined in a square by four loose edges.
std::unique_ptr<SimpleSolid> LooseSquare()
{
    auto mesh = std::make_unique<SimpleSolid>();
    for (Point3 p : {Point3{0, 0, 0}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}}) mesh->AddPoint(p);
    for (int i = 0; i < 4; i++) mesh->AddEdge(i, (i + 1) % 4);
    return mesh;
}

TEST_F(FillHoles, EdgeOfATriangularHoleGetsATriangleAgainstItsNeighbour)
{
    Material red("red");
    auto mesh = OpenTetrahedron();
    mesh->SetMaterial(&red);
    const int edge = mesh->FindEdge(0, 1);
    EXPECT_EQ(mesh->FillAtEdge(edge), 1);
    ASSERT_EQ(mesh->faceCount, 4);
    // The corner order matters: 0, 1, 2 runs against face 0 along the shared edge, as neighbours
    // in one surface must. The material slot and the normal index match the neighbour's too.
    EXPECT_EQ(FaceCorners(*mesh, 3), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(mesh->faces[3].material, 0);
    ASSERT_TRUE(mesh->faces[3].flags & FACE_HAS_NORMALS);
    for (int k = 0; k < 3; k++) EXPECT_EQ(mesh->GetFaceCornerNormal(3, k), mesh->faces[0].normalIndex);
    EXPECT_EQ(mesh->FillAtEdge(edge), 0); // closed now
    // Edge numbers start at 1, so 0 names no edge, and edgeCount is one past the last: six edges
    // here give 7. Both calls must return 0.
    EXPECT_EQ(mesh->FillAtEdge(0), 0);
    EXPECT_EQ(mesh->FillAtEdge(mesh->edgeCount), 0);
    EXPECT_EQ(mesh->ClearMarks(), 0);
    EXPECT_EQ(Problems(*mesh), 0);
}

TEST_F(FillHoles, LooseSquareGetsOneFaceAndNoCopyOfANeighbour)
{
    auto square = LooseSquare();
    EXPECT_EQ(square->FillAtEdge(1), 1); // the second side finds no other loop
    ASSERT_EQ(square->faceCount, 1);
    EXPECT_EQ(square->GetFaceEdgeCount(0), 4);
    EXPECT_FALSE(square->faces[0].flags & FACE_HAS_NORMALS);

    // A lone triangle beside loose edges: the loop runs over the loose edges,
    // not round the triangle again.
    SimpleSolid mesh;
    // Point 3 lies below edge 0-1 and point 2 above it, so two triangles could close a loop
    // through that edge: 0-3-1, which exists already, and 0-1-2.
    for (Point3 p : {Point3{0, 0, 0}, {2, 0, 0}, {1, 2, 0}, {1, -1, 0}}) mesh.AddPoint(p);
    AddFace(mesh, {0, 3, 1});
    mesh.AddEdge(1, 2);
    mesh.AddEdge(2, 0);
    EXPECT_EQ(mesh.FillAtEdge(mesh.FindEdge(0, 1)), 1);
    EXPECT_EQ(FaceCorners(mesh, 1), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Problems(mesh), 0);
}

TEST_F(FillHoles, MirroredFillBuildsAndLinksTheImage)
{
    auto strip = MakeMirroredStrip();
    // The higher number goes first: deleting a face renumbers those after it, so 2 would name
    // another face once 0 was gone.
    strip->DeleteFaces(false, true, 2);
    strip->DeleteFaces(false, true, 0); // faces 0 and 1 are now b and its image
    strip->SetMirrorFacePair(0, 1);
    ASSERT_EQ(Problems(*strip), 0);
    // One call adds two faces but returns 1: the image is not counted. Points 0 and 1 occur in
    // both new faces, while 2 and 4 become 3 and 5 in the image.
    EXPECT_EQ(strip->FillAtEdge(strip->FindEdge(0, 2)), 1);
    ASSERT_EQ(strip->faceCount, 4);
    EXPECT_EQ(strip->FaceMirror(2), 3);
    EXPECT_NE(FindFaceWithCorners(*strip, {0, 2, 4, 1}), -1);
    EXPECT_NE(FindFaceWithCorners(*strip, {0, 3, 5, 1}), -1);
    EXPECT_EQ(Problems(*strip), 0);
}

TEST_F(FillHoles, CubeWithoutAFaceIsClosedByOneSelectedQuad)
{
    auto cube = MakeCube();
    cube->DeleteFaces(false, true, 4);
    cube->ComputeNormals();
    cube->SelectAllEdges(); // only the four open ones are candidates
    // With no face selected beforehand, the count of 1 below can only come from the fill selecting
    // its new face.
    cube->DeselectAllFaces();
    cube->FillHoles();
    ASSERT_EQ(cube->faceCount, 6);
    EXPECT_EQ(CanonicalCorners(*cube, 5).size(), 4u);
    EXPECT_NE(FindFaceWithCorners(*cube, {3, 2, 6, 7}), -1);
    EXPECT_EQ(cube->GetSelectedFaces(nullptr, 0), 1);
    EXPECT_TRUE(cube->IsFaceSelected(5));
    EXPECT_TRUE(Boxes().empty());
    EXPECT_EQ(Problems(*cube), 0);
}

TEST_F(FillHoles, SeparateHolesAreFilledAndLongOnesLeftOpen)
{
    auto grid = MakeGrid(7, 3);
    // Faces are numbered along the rows, so (i, j) is 7j + i. Deleting both leaves 19 of 21 faces,
    // and the two four-edge holes bring the count back to 21; filling the outline as well would
    // give 22.
    grid->SelectFace(8);  // (1, 1)
    grid->SelectFace(12); // (5, 1)
    grid->DeleteFaces(false, false, 0);
    grid->ComputeNormals();
    grid->SelectAllEdges(); // the outline of 20 edges too
    grid->FillHoles();
    EXPECT_EQ(grid->faceCount, 21);
    EXPECT_EQ(grid->GetSelectedFaces(nullptr, 0), 2);
    EXPECT_EQ(Problems(*grid), 0);
}

TEST_F(FillHoles, LoopOfLooseEdgesIsFilledOnce)
{
    auto square = LooseSquare();
    square->ComputeNormals();
    square->SelectAllEdges();
    square->FillHoles();
    ASSERT_EQ(square->faceCount, 1);
    for (int e = 1; e < square->edgeCount; e++)
        EXPECT_EQ((square->edges[e].flags & EDGE_KIND) >> EDGE_KIND_SHIFT, EDGE_KIND_BORDER);
    // Out-of-date kinds: the edges now have a face each, so a second run finds
    // them bordering one face and makes nothing.
    square->FillHoles();
    EXPECT_EQ(square->faceCount, 1);
}

TEST_F(FillHoles, MirroredHolesArePairedWithTheirImages)
{
    auto strip = MakeMirroredStrip();
    strip->SelectFace(0); // and its image
    strip->DeleteFaces(false, false, 0);
    strip->ComputeNormals();
    strip->SelectAllEdges();
    strip->FillHoles();
    // Two of the strip's four faces went, the selected one and its image, so the fill must make
    // two and link them to each other.
    ASSERT_EQ(strip->faceCount, 4);
    EXPECT_EQ(strip->FaceMirror(2), 3);
    EXPECT_EQ(Problems(*strip), 0);
}

TEST_F(DetachFaces, OneFaceOfACubeLeavesFiveFacesAndAllPoints)
{
    Material red("red");
    auto cube = MakeCube();
    cube->SetMaterial(&red);
    // Only the rounding level should travel with the edge: 3-2 becomes 0-1 in the target, with
    // level 4 but without the crease.
    cube->edges[cube->FindEdge(3, 2)].flags |= (4u << EDGE_ROUND_LEVEL_SHIFT) | EDGE_CREASED;
    cube->SelectFace(4); // top: 3 2 6 7
    SimpleSolid target;
    Float4x4 m;
    // Row 3 holds the translation, so corners land 1 higher in y: cube point 3 arrives as target
    // point 0 with y = 2.
    m.At(3, 1) = 1.0f;
    EXPECT_EQ(cube->DetachFaces(target, m), 1);
    EXPECT_EQ(cube->faceCount, 5);
    // The remaining faces still use the four corners, so the cube keeps its points and the target
    // gets its own.
    EXPECT_EQ(cube->pointCount, 8);
    EXPECT_EQ(cube->GetSelectedFaces(nullptr, 0), 0);
    ASSERT_EQ(target.faceCount, 1);
    EXPECT_EQ(target.pointCount, 4);
    EXPECT_EQ(target.points[0], (Point3{-1, 2, -1}));
    EXPECT_EQ(FaceCorners(target, 0), (std::vector<int>{0, 1, 2, 3}));
    EXPECT_STREQ(target.GetMaterialNameN(0), "red");
    EXPECT_EQ(EdgeRoundLevel(target, 0, 1), 4);
    EXPECT_FALSE(target.edges[target.FindEdge(0, 1)].flags & EDGE_CREASED);
    EXPECT_EQ(Problems(*cube), 0);
    EXPECT_EQ(Problems(target), 0);
}

TEST_F(DetachFaces, AllFacesLeaveNothingBehindAndCoordinatesGoAlong)
{
    auto grid = MakeGrid(2, 1);
    grid->faces[1].flags |= FACE_HAS_TEXCOORDS;
    grid->faces[1].texCoordBase = grid->ReserveIndices(4);
    // Only face 1 gets coordinates, one per corner, so the target must end up with four and with
    // the flag on that face alone.
    for (int k = 0; k < 4; k++) grid->indexPool[grid->faces[1].texCoordBase + k] = grid->AddTexCoord({float(k), 1});
    grid->SelectAllFaces();
    SimpleSolid target;
    EXPECT_EQ(grid->DetachFaces(target, Float4x4{}), 2);
    EXPECT_EQ(grid->faceCount, 0);
    EXPECT_EQ(grid->pointCount, 0);
    EXPECT_EQ(target.faceCount, 2);
    EXPECT_EQ(target.pointCount, 6);
    EXPECT_EQ(target.texCoordCount, 4);
    EXPECT_TRUE(target.faces[1].flags & FACE_HAS_TEXCOORDS);
    EXPECT_FALSE(target.faces[0].flags & FACE_HAS_TEXCOORDS);
    EXPECT_EQ(Problems(target), 0);
    SimpleSolid none;
    EXPECT_EQ(MakeCube()->DetachFaces(none, Float4x4{}), 0);
}

} // namespace
