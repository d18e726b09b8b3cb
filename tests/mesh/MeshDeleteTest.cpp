// Deleting points, edges and faces: what goes with them, renumbering, and the
// entries nothing uses any more.
#include "support/MeshFixtures.h"

namespace {

using MeshDelete = MeshTest;

TEST_F(MeshDelete, CornerOfASingleQuadTakesTwoEdgesAndTheFace)
{
    auto quad = MakeGrid(1, 1); // corners 0, 2, 3, 1
    quad->SetMaterial(&defaultMaterial);
    EXPECT_EQ(quad->DeletePoints(false, true, 3), 1);
    EXPECT_EQ(quad->pointCount, 3);
    EXPECT_EQ(quad->edgeCount, 3);
    EXPECT_EQ(quad->faceCount, 0);
    EXPECT_EQ(quad->points[2], (Point3{0, 1, 0}));
    // The surviving edges (0,2) and (0,1) keep their order, renumbered.
    EXPECT_EQ(quad->edges[1].p, 0);
    EXPECT_EQ(quad->edges[1].q, 2);
    EXPECT_EQ(quad->edges[2].q, 1);
    // Normals of the deleted face went with it; the one slot stays.
    EXPECT_EQ(quad->normalCount, 0);
    EXPECT_EQ(quad->materialCount, 1);
    EXPECT_EQ(Problems(*quad), 0);
}

TEST_F(MeshDelete, DeletingEverythingLeavesThePlaceholderOrNothing)
{
    auto cube = MakeCube();
    cube->SelectAllEdges();
    EXPECT_EQ(cube->DeleteEdges(false, false, 0), 12);
    EXPECT_EQ(cube->edgeCount, 1);
    EXPECT_EQ(cube->faceCount, 0);
    EXPECT_EQ(cube->pointCount, 8);
    EXPECT_EQ(Problems(*cube), 0);

    auto other = MakeCube();
    for (int i = 0; i < other->pointCount; i++) other->MarkPoint(i);
    EXPECT_EQ(other->DeletePoints(true, false, 0), 8);
    EXPECT_EQ(other->edgeCount, 0);
    EXPECT_EQ(other->pointCount, 0);
    // Building starts again from an empty edge array.
    other->AddPoint({0, 0, 0});
    other->AddPoint({1, 0, 0});
    EXPECT_EQ(other->AddEdge(0, 1), 1);
    EXPECT_EQ(Problems(*other), 0);
}

TEST_F(MeshDelete, SurvivingFacesKeepTheSignsOfRenumberedEdges)
{
    // Edge 7 runs backwards on the surviving face; three edges before it go.
    SimpleSolid mesh;
    for (int i = 0; i < 8; i++) mesh.AddPoint({float(i), float(i * i % 5), 0});
    for (auto [a, b] : {std::pair{0, 1}, {1, 2}, {2, 3}, {3, 4}, {4, 5}, {5, 6}}) mesh.AddEdge(a, b);
    EXPECT_EQ(mesh.AddEdge(7, 6), -7);
    AddFace(mesh, {7, 6, 5});
    ASSERT_EQ(mesh.indexPool[mesh.faces[0].faceBase], -7);
    for (int e : {1, 2, 3}) mesh.SetEdgeMark(e, true);
    std::vector<int32_t> faceMap;
    EXPECT_EQ(mesh.DeleteEdges(true, false, 0, &faceMap), 3);
    EXPECT_EQ(faceMap, (std::vector<int32_t>{0}));
    EXPECT_EQ(mesh.indexPool[mesh.faces[0].faceBase], -4);
    EXPECT_EQ(mesh.GetFacePoint(0, 0), 7);
    EXPECT_EQ(mesh.edgeCount, 6);
    EXPECT_EQ(Problems(mesh), 0);
}

TEST_F(MeshDelete, FacesGoAloneAndMapsTellWhereTheRestWent)
{
    auto grid = MakeGrid(3, 1);
    grid->SetMaterial(&defaultMaterial);
    const int edges = grid->edgeCount, points = grid->pointCount;
    std::vector<int32_t> faceMap;
    EXPECT_EQ(grid->DeleteFaces(false, true, 1, &faceMap), 1);
    EXPECT_EQ(faceMap, (std::vector<int32_t>{0, -1, 1}));
    EXPECT_EQ(grid->faceCount, 2);
    EXPECT_EQ(grid->edgeCount, edges);
    EXPECT_EQ(grid->pointCount, points);
    EXPECT_EQ(grid->GetFacePoint(1, 0), 2);
    EXPECT_EQ(Problems(*grid), 0);

    // Nothing chosen: nothing changes, the map is the identity.
    EXPECT_EQ(grid->DeleteFaces(false, false, 0, &faceMap), 0);
    EXPECT_EQ(faceMap, (std::vector<int32_t>{0, 1}));
    EXPECT_EQ(grid->DeleteEdges(true, false, 0), 0);
    EXPECT_EQ(grid->DeletePoints(false, true, 99), 0);
    EXPECT_EQ(grid->faceCount, 2);
    EXPECT_EQ(grid->smoothCacheStale, 1);
}

TEST_F(MeshDelete, MirroredCounterpartsAreRenumberedOrForgotten)
{
    auto mesh = MakeMirroredMesh();
    EXPECT_EQ(mesh->DeleteFaces(false, true, 0), 1);
    EXPECT_EQ(mesh->FaceMirror(0), -1); // was the left face
    EXPECT_EQ(mesh->FaceMirror(1), 1);  // the pentagon, renumbered
    EXPECT_EQ(Problems(*mesh), 1);            // the left face now lacks its mirror
    plat::Headless().Reset();

    // Deleting a modelled point and its twin keeps the other pairs linked.
    auto pair = MakeMirroredMesh();
    pair->SelectPoint(6); // M2 and T2
    EXPECT_EQ(pair->DeletePoints(false, false, 0), 2);
    EXPECT_EQ(pair->pointCount, 6);
    EXPECT_EQ(pair->faceCount, 2);
    EXPECT_EQ(pair->GetMirrorPoint(4), 5);
    EXPECT_EQ(pair->GetMirrorPoint(3), 3);
    EXPECT_EQ(pair->FaceMirror(1), 0);
    EXPECT_EQ(Problems(*pair), 0);
}

TEST_F(MeshDelete, DeleteEdgeBetweenNamesTheEdgeFromTheFirstPoint)
{
    auto grid = MakeGrid(2, 1);
    const int e = grid->FindEdge(1, 4);
    grid->SetEdgeMark(1, true);
    EXPECT_EQ(grid->DeleteEdgeBetween(4, 1), -e);
    EXPECT_EQ(grid->faceCount, 0);
    EXPECT_EQ(grid->FindEdge(1, 4), 0);
    EXPECT_EQ(grid->edgeCount, 7);
    EXPECT_EQ(grid->DeleteEdgeBetween(0, 5), 0);
    for (int i = 1; i < grid->edgeCount; i++) EXPECT_FALSE(grid->IsEdgeMarked(i));
    EXPECT_EQ(Problems(*grid), 0);
}

} // namespace
