// Turning faces round, orienting connected pieces, pairing mirror faces and
// the adjacency queries around a point.
#include "support/MeshFixtures.h"

#include <algorithm>
#include <cstdlib>

namespace {

using FaceOrientation = MeshTest;

std::vector<int> Corners(const SimpleSolid& mesh, int face)
{
    std::vector<int> out;
    for (int k = 0; k < mesh.GetFaceEdgeCount(face); k++) out.push_back(mesh.GetFacePoint(face, k));
    return out;
}

std::vector<int> SignedEdges(const SimpleSolid& mesh, int face)
{
    const SSFace& f = mesh.faces[face];
    return std::vector<int>(mesh.indexPool.get() + f.faceBase, mesh.indexPool.get() + f.faceBase + f.edgeCount);
}

std::vector<int> CornerTexCoords(const SimpleSolid& mesh, int face)
{
    std::vector<int> out;
    for (int k = 0; k < mesh.GetFaceEdgeCount(face); k++) out.push_back(mesh.GetFaceCornerTexCoord(face, k));
    return out;
}

// True when every edge with two faces is run along in opposite directions.
bool Agrees(const SimpleSolid& mesh)
{
    std::vector<int32_t> first, second, uses;
    mesh.BuildEdgeFaceTable(first, second, uses);
    for (int e = 1; e < mesh.edgeCount; e++) {
        if (uses[e] != 2 || second[e] < 0) continue;
        auto sign = [&](int f) {
            for (int s : SignedEdges(mesh, f))
                if (std::abs(s) == e) return s > 0 ? 1 : -1;
            return 0;
        };
        if (sign(first[e]) == sign(second[e])) return false;
    }
    return true;
}

// A cube of 8 points from offset (side 2); topFirst builds the top face as
// face 0; the top face is wound inward when topReversed is set.
void AddCube(SimpleSolid& mesh, Point3 offset, bool topFirst, bool topReversed)
{
    const int base = mesh.pointCount;
    const float c[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                           {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (const auto& p : c) mesh.AddPoint(Point3{p[0], p[1], p[2]} + offset);
    auto face = [&](std::initializer_list<int> corners) {
        mesh.OpenFace(0, 0);
        for (int p : corners) mesh.VertexN(base + p);
        mesh.CloseFace();
    };
    auto top = [&] { topReversed ? face({7, 6, 2, 3}) : face({3, 2, 6, 7}); };
    if (topFirst) top();
    face({0, 1, 2, 3});
    face({4, 7, 6, 5});
    face({1, 5, 6, 2});
    face({0, 3, 7, 4});
    if (!topFirst) top();
    face({0, 4, 5, 1});
}

TEST_F(FaceOrientation, FlipSwapsTheFirstTwoCornersAndReversesTheRest)
{
    SimpleSolid mesh;
    for (int i = 0; i < 5; i++) mesh.AddPoint({float(i), float(i * i), 0});
    for (int i = 0; i < 5; i++) mesh.AddTexCoord({float(i), 0});
    auto addWithTexCoords = [&](std::initializer_list<int> corners) {
        const int f = mesh.OpenFace(0, FACE_HAS_TEXCOORDS);
        for (int p : corners) {
            theFaceBuilder.currentTexCoord = p;
            mesh.VertexN(p);
        }
        mesh.CloseFace();
        return f;
    };
    const int tri = addWithTexCoords({0, 1, 2});
    const int pent = addWithTexCoords({0, 1, 2, 3, 4});
    const std::vector<int> triEdges = SignedEdges(mesh, tri);

    EXPECT_EQ(mesh.FlipFaces(false), 2);
    EXPECT_EQ(SignedEdges(mesh, tri), (std::vector<int>{-triEdges[1], -triEdges[0], -triEdges[2]}));
    EXPECT_EQ(Corners(mesh, tri), (std::vector<int>{2, 1, 0}));
    EXPECT_EQ(Corners(mesh, pent), (std::vector<int>{2, 1, 0, 4, 3}));
    // Each corner keeps its own texture coordinate.
    EXPECT_EQ(CornerTexCoords(mesh, pent), (std::vector<int>{2, 1, 0, 4, 3}));

    EXPECT_EQ(mesh.FlipFaces(false), 2);
    EXPECT_EQ(SignedEdges(mesh, tri), triEdges);
    EXPECT_EQ(Corners(mesh, pent), (std::vector<int>{0, 1, 2, 3, 4}));
    EXPECT_EQ(CornerTexCoords(mesh, pent), (std::vector<int>{0, 1, 2, 3, 4}));

    // Only the selected faces, but the count is still every face.
    mesh.SelectFace(pent);
    EXPECT_EQ(mesh.FlipFaces(true), 2);
    EXPECT_EQ(Corners(mesh, tri), (std::vector<int>{0, 1, 2}));
    EXPECT_EQ(Corners(mesh, pent), (std::vector<int>{2, 1, 0, 4, 3}));
    EXPECT_EQ(Problems(mesh), 0);
}

TEST_F(FaceOrientation, FixNormalsFollowsTheLowestNumberedFace)
{
    struct Case {
        const char* name;
        bool topFirst;
        int flips;
        bool topKept; // the top face keeps its corner order
    };
    const Case cases[] = {
        {"top built wrong, later", false, 1, false},
        {"top built wrong, first", true, 5, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SimpleSolid mesh;
        AddCube(mesh, {}, c.topFirst, true);
        const int top = c.topFirst ? 0 : 4;
        const std::vector<int> topBefore = Corners(mesh, top);
        EXPECT_FALSE(Agrees(mesh));
        EXPECT_EQ(mesh.FixNormals(), c.flips);
        EXPECT_TRUE(Agrees(mesh));
        EXPECT_EQ(Corners(mesh, top) == topBefore, c.topKept);
        EXPECT_EQ(mesh.FixNormals(), 0);
        EXPECT_EQ(Problems(mesh), 0);
    }
}

TEST_F(FaceOrientation, FixNormalsFullReversalKeepsPerCornerDataWithItsPoints)
{
    SimpleSolid mesh;
    for (int i = 0; i < 6; i++) mesh.AddPoint({float(i % 3), float(i / 3), 0});
    for (int i = 0; i < 4; i++) mesh.AddTexCoord({float(i), 1});
    AddFace(mesh, {0, 1, 4, 3});
    // Runs along the shared edge 1 -> 4 the same way, so it is turned round.
    const int second = mesh.OpenFace(0, FACE_HAS_TEXCOORDS);
    const int corners[4] = {1, 4, 5, 2};
    for (int k = 0; k < 4; k++) {
        theFaceBuilder.currentTexCoord = k;
        mesh.VertexN(corners[k]);
    }
    mesh.CloseFace();
    EXPECT_EQ(mesh.FixNormals(), 1);
    EXPECT_TRUE(Agrees(mesh));
    EXPECT_EQ(Corners(mesh, second), (std::vector<int>{1, 2, 5, 4}));
    EXPECT_EQ(CornerTexCoords(mesh, second), (std::vector<int>{0, 3, 2, 1}));
    EXPECT_EQ(Problems(mesh), 0);
}

TEST_F(FaceOrientation, TwoCubesAreOrientedEachAfterItsOwnFirstFace)
{
    SimpleSolid mesh;
    AddCube(mesh, {}, false, true);         // faces 0-5, top (4) wrong
    AddCube(mesh, {10, 0, 0}, true, true);  // faces 6-11, top (6) wrong and first
    EXPECT_EQ(mesh.FixNormals(), 1 + 5);
    EXPECT_TRUE(Agrees(mesh));
    Point3 n;
    mesh.GetFaceNormal(4, n);
    EXPECT_GT(n.y, 0.5f); // the first cube's top now faces out
    mesh.GetFaceNormal(6, n);
    EXPECT_LT(n.y, -0.5f); // the second cube follows its inward top
}

TEST_F(FaceOrientation, EveryFixtureStaysConsistent)
{
    for (const MeshFixture& fixture : AllMeshFixtures()) {
        SCOPED_TRACE(fixture.name);
        auto mesh = fixture.make();
        mesh->SelectFace(mesh->faceCount - 1);
        mesh->FlipFaces(true);
        EXPECT_EQ(Problems(*mesh), 0);
        EXPECT_FALSE(Agrees(*mesh));
        EXPECT_EQ(mesh->FixNormals(), 1);
        EXPECT_TRUE(Agrees(*mesh));
        EXPECT_EQ(Problems(*mesh), 0);
        mesh->FlipFaces(false);
        EXPECT_EQ(mesh->FixNormals(), 0);
        mesh->ComputeNormals();
        EXPECT_EQ(Problems(*mesh), 0);
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(FaceOrientation, PairMirrorFacesFindsPartnersInAnyOrder)
{
    auto mesh = MakeMirroredMesh();
    for (int f = 0; f < mesh->faceCount; f++) mesh->SetFaceMirror(f, -1);
    const int32_t reversed[] = {2, 1, 0};
    mesh->PairMirrorFaces(reversed, 3);
    EXPECT_EQ(mesh->FaceMirror(0), 1);
    EXPECT_EQ(mesh->FaceMirror(1), 0);
    EXPECT_EQ(mesh->FaceMirror(2), 2); // across the plane
    EXPECT_EQ(Problems(*mesh), 0);

    // A face with no image among the listed faces stays unpaired.
    mesh->SetFaceMirror(0, -1);
    mesh->SetFaceMirror(1, -1);
    const int32_t one[] = {0};
    mesh->PairMirrorFaces(one, 1);
    EXPECT_EQ(mesh->FaceMirror(0), -1);

    // A face lying in the mirror plane is its own image.
    const int p = mesh->AddMirroredPoint({0, 0, 5});
    const int q = mesh->AddMirroredPoint({0, 1, 5});
    const int inPlane = AddFace(*mesh, {0, 3, q, p});
    const int32_t list[] = {inPlane};
    mesh->PairMirrorFaces(list, 1);
    EXPECT_EQ(mesh->FaceMirror(inPlane), inPlane);
}

TEST_F(FaceOrientation, MirrorCornerQueries)
{
    auto mesh = MakeMirroredMesh();
    bool twin, axis, ordinary;
    ASSERT_TRUE(mesh->ClassifyFaceMirrorCorners(0, twin, axis, ordinary));
    EXPECT_EQ((std::vector<bool>{twin, axis, ordinary}), (std::vector<bool>{false, true, true}));
    ASSERT_TRUE(mesh->ClassifyFaceMirrorCorners(2, twin, axis, ordinary));
    EXPECT_EQ((std::vector<bool>{twin, axis, ordinary}), (std::vector<bool>{true, true, true}));
    EXPECT_FALSE(mesh->ClassifyFaceMirrorCorners(3, twin, axis, ordinary));

    EXPECT_TRUE(mesh->FacesAreMirrors(0, 1));
    EXPECT_TRUE(mesh->FacesAreMirrors(2, 2));
    EXPECT_FALSE(mesh->FacesAreMirrors(0, 2));

    // Pentagon {5, 3, 4, 6, 7}: 5<->4, 3 itself, 6<->7.
    int32_t map[5];
    ASSERT_TRUE(mesh->MapMirrorCorners(2, map));
    EXPECT_EQ(std::vector<int>(map, map + 5), (std::vector<int>{2, 1, 0, 4, 3}));
    // Quad {0, 1, 4, 3}: only the axis points find themselves.
    ASSERT_TRUE(mesh->MapMirrorCorners(0, map));
    EXPECT_EQ(std::vector<int>(map, map + 4), (std::vector<int>{0, -1, -1, 3}));
}

TEST_F(FaceOrientation, PointFansClosedAndOpen)
{
    auto grid = MakeGrid(3, 3); // point (i, j) = 4j + i, face (i, j) = 3j + i
    std::vector<int32_t> first, second, uses;
    grid->BuildEdgeFaceTable(first, second, uses);
    int32_t faces[8], edges[8];

    // Inner point (1, 1) = 5: the four faces around it, closed.
    ASSERT_EQ(grid->GetPointFan(5, first, second, uses, 0, faces, edges, 8), 4);
    std::vector<int> around(faces, faces + 4);
    EXPECT_EQ(around[0], 0);
    std::vector<int> sorted = around;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{0, 1, 3, 4}));
    for (int i = 0; i < 4; i++) {
        // Each crossed edge is shared by the face and the next one, and ends at 5.
        const int e = edges[i];
        const int a = faces[i], b = faces[(i + 1) % 4];
        EXPECT_TRUE((first[e] == a && second[e] == b) || (first[e] == b && second[e] == a)) << i;
        EXPECT_TRUE(grid->edges[e].p == 5 || grid->edges[e].q == 5);
    }
    EXPECT_EQ(grid->GetPointFan(5, first, second, uses, 0, faces, edges, 3), 0); // too many

    // Border point (1, 0) = 1 with faces 0 and 1: open on both sides.
    const int n = grid->GetPointFan(1, first, second, uses, 0, faces, edges, 8);
    ASSERT_EQ(n, 3);
    EXPECT_EQ(faces[0], -1);
    std::vector<int> two{faces[1], faces[2]};
    std::sort(two.begin(), two.end());
    EXPECT_EQ(two, (std::vector<int>{0, 1}));
    EXPECT_EQ(uses[edges[0]], 1); // the first open edge
    EXPECT_EQ(uses[edges[1]], 2); // between the two faces
    EXPECT_EQ(uses[edges[2]], 1); // the other open edge
    EXPECT_NE(edges[0], edges[2]);
    // Starting from the other face gives the same list.
    const std::vector<int> fromFirst(faces, faces + 3), edgesFromFirst(edges, edges + 3);
    ASSERT_EQ(grid->GetPointFan(1, first, second, uses, 1, faces, edges, 8), 3);
    EXPECT_EQ(std::vector<int>(faces, faces + 3), fromFirst);
    EXPECT_EQ(std::vector<int>(edges, edges + 3), edgesFromFirst);

    // Corner point 0 has one face; a point not on the start face gives 0.
    EXPECT_EQ(grid->GetPointFan(0, first, second, uses, 0, faces, edges, 8), 2);
    EXPECT_EQ(grid->GetPointFan(15, first, second, uses, 0, faces, edges, 8), 0);
}

TEST_F(FaceOrientation, SharedEdgesAtAPoint)
{
    auto grid = MakeGrid(2, 2); // point (i, j) = 3j + i, face (i, j) = 2j + i
    EXPECT_TRUE(grid->FacesShareEdgeAtPoint(0, 1, 4));  // edge 1-4
    EXPECT_FALSE(grid->FacesShareEdgeAtPoint(0, 1, 0)); // faces 0 and 1 share no edge at 0
    EXPECT_FALSE(grid->FacesShareEdgeAtPoint(0, 3, 4)); // diagonal faces meet only at 4
    EXPECT_FALSE(grid->FacesShareEdgeAtPoint(0, 9, 4));
}

TEST_F(FaceOrientation, PointEdgeListsHoldEveryEdgeStartingAtThePoint)
{
    auto cube = MakeCube();
    std::vector<int32_t> entries, links;
    cube->BuildPointEdgeLists(entries, links);
    ASSERT_EQ(entries.size(), size_t(8 + 2 * cube->edgeCount));
    ASSERT_EQ(links.size(), entries.size());
    for (int p = 0; p < 8; p++) {
        std::vector<int> listed;
        for (int r = p; r >= 0; r = links[r]) {
            int start = -1, end = -1;
            ASSERT_TRUE(cube->GetSignedEdgePoints(entries[r], start, end));
            EXPECT_EQ(start, p);
            listed.push_back(std::abs(entries[r]));
        }
        std::sort(listed.begin(), listed.end());
        std::vector<int> expected;
        for (int e = 1; e < cube->edgeCount; e++)
            if (cube->edges[e].p == p || cube->edges[e].q == p) expected.push_back(e);
        EXPECT_EQ(listed, expected) << p;
    }
    // A point without edges has an empty head.
    cube->AddPoint({5, 5, 5});
    cube->BuildPointEdgeLists(entries, links);
    EXPECT_EQ(entries[8], 0);
    EXPECT_EQ(links[8], -1);
}

} // namespace
