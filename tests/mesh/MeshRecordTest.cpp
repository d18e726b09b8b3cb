// The mesh record: building, signed edges, growth, copies, draw caches and the
// property snapshot.
#include "mesh/MeshDrawArrays.h"
#include "support/MeshFixtures.h"

#include <cstring>
#include <limits>
#include <vector>

namespace {

using MeshRecord = MeshTest;

// Returns the face's run of the index pool in corner order with the signs kept: a positive entry
// follows the stored edge from p to q, a negative one runs against it. GetFaceEdge drops that
// sign, so tests that care about direction compare this instead.
std::vector<int> FaceEdges(const SimpleSolid& mesh, int face)
{
    std::vector<int> out;
    for (int k = 0; k < mesh.faces[face].edgeCount; k++) out.push_back(mesh.indexPool[mesh.faces[face].faceBase + k]);
    return out;
}

TEST_F(MeshRecord, FirstEdgeIsNumberOneAfterThePlaceholder)
{
    SimpleSolid mesh;
    EXPECT_EQ(mesh.edgeCount, 0);
    EXPECT_TRUE(mesh.HasEdgeLookup());
    mesh.AddPoint({0, 0, 0});
    mesh.AddPoint({1, 0, 0});
    // The first edge also creates the placeholder in slot 0, so the count goes from 0 to 2 and the
    // edge becomes number 1. It is stored as 0 to 1 and was asked for as 1 to 0, hence -1.
    // Numbering from 1 is what lets a sign carry direction, since 0 has none.
    EXPECT_EQ(mesh.AddEdge(1, 0), -1);
    EXPECT_EQ(mesh.edgeCount, 2);
    EXPECT_EQ(mesh.edges[1].p, 0);
    EXPECT_EQ(mesh.edges[1].q, 1);
    EXPECT_EQ(mesh.edges[1].flags, 0u);
    EXPECT_EQ(mesh.AddEdge(0, 1), 1);
    // 0 names no edge and so serves as the failure result. Here -1 is no point at all, and 2 is
    // one past the last of the two points.
    EXPECT_EQ(mesh.AddEdge(-1, 1), 0);
    EXPECT_EQ(mesh.FindOrAddEdge(0, 2), 0);
}

TEST_F(MeshRecord, QuadOnNewMeshCreatesFourEdgesWithSigns)
{
    SimpleSolid quad;
    for (int i = 0; i < 4; i++) quad.AddPoint({float(i), 0, 0});
    EXPECT_EQ(AddFace(quad, {0, 1, 2, 3}), 0);
    ASSERT_EQ(quad.edgeCount, 5);
    // Row 0 stands for the placeholder and is not compared; the loop starts at edge 1.
    const int expected[5][2] = {{0, 0}, {0, 1}, {1, 2}, {2, 3}, {0, 3}};
    for (int e = 1; e < 5; e++) {
        EXPECT_EQ(quad.edges[e].p, expected[e][0]);
        EXPECT_EQ(quad.edges[e].q, expected[e][1]);
    }
    // The closing side runs from point 3 back to point 0 but is stored as 0 to 3, so its entry is
    // -4. The other three sides already go from the lower point to the higher.
    EXPECT_EQ(FaceEdges(quad, 0), (std::vector<int>{1, 2, 3, -4}));
    for (int k = 0; k < 4; k++) EXPECT_EQ(quad.GetFacePoint(0, k), k);
    EXPECT_EQ(quad.GetFaceEdge(0, 3), 4);
    EXPECT_EQ(quad.FindCornerOfEdge(0, 4), 3);
    EXPECT_EQ(quad.FindCornerOfPoint(0, 2), 2);
    // -2 means the face exists but does not have that point; a found corner is 0 or more.
    EXPECT_EQ(quad.FindCornerOfPoint(0, 9), -2);
    EXPECT_EQ(Problems(quad), 0);
}

TEST_F(MeshRecord, FindOrAddEdgeSignsWithAndWithoutLookupLists)
{
    SimpleSolid mesh;
    for (int i = 0; i < 6; i++) mesh.AddPoint({float(i), 0, 0});
    // These six take numbers 1 to 6, so 2-5 becomes edge 7. Points 0, 2 and 5 each end up on
    // several edges, so a search has to tell edges apart by both ends.
    for (auto [a, b] : {std::pair{0, 1}, {0, 2}, {0, 3}, {0, 4}, {0, 5}, {1, 2}}) mesh.AddEdge(a, b);
    EXPECT_EQ(mesh.AddEdge(2, 5), 7);
    for (bool lookup : {true, false}) {
        SCOPED_TRACE(lookup ? "lookup lists" : "scan");
        // ShrinkToFit drops the lookup lists, so the second pass gets its answers by scanning the
        // edge array. Both routes must agree on number, sign and the 0 for bad points.
        if (!lookup) mesh.ShrinkToFit();
        EXPECT_EQ(mesh.HasEdgeLookup(), lookup);
        EXPECT_EQ(mesh.FindOrAddEdge(5, 2), -7);
        EXPECT_EQ(mesh.FindOrAddEdge(2, 5), 7);
        EXPECT_EQ(mesh.FindSignedEdge(5, 2), -7);
        // There are six points, so 6 is just out of range. The call must return 0 without adding
        // an edge, or the numbers expected further down would shift.
        EXPECT_EQ(mesh.FindOrAddEdge(6, 2), 0);
        EXPECT_EQ(mesh.FindOrAddEdge(2, -1), 0);
    }
    // A missing edge is created lower point first and named from the caller's side.
    EXPECT_EQ(mesh.FindOrAddEdge(4, 3), -8);
    EXPECT_EQ(mesh.edges[8].p, 3);
    // noGrow refuses to add to a full array.
    mesh.ShrinkToFit();
    // The refusal below only shows when there is no spare slot. The array now holds nine entries,
    // the placeholder and edges 1 to 8.
    ASSERT_EQ(mesh.edgeCount, mesh.edgeCapacity);
    EXPECT_EQ(mesh.FindOrAddEdge(1, 5, true), 0);
    EXPECT_EQ(mesh.FindOrAddEdge(1, 5, false), 9);
    // Nine entries plus half of that, 4, plus 8 gives 21, which is rounded down to a multiple of
    // 8: 16.
    EXPECT_EQ(mesh.edgeCapacity, (9 + 4 + 8) / 8 * 8);
    EXPECT_EQ(Problems(mesh), 0);
}

TEST_F(MeshRecord, CubeHasThirteenEdgeSlotsEachOnTwoFaces)
{
    auto cube = MakeCube();
    EXPECT_EQ(cube->pointCount, 8);
    EXPECT_EQ(cube->faceCount, 6);
    EXPECT_EQ(cube->edgeCount, 13);
    // Twelve real edges follow the placeholder, so the walk starts at 1. Two faces on each edge
    // means the cube is closed.
    for (int e = 1; e < cube->edgeCount; e++) {
        int f1, f2;
        EXPECT_EQ(cube->GetEdgeFaces(e, f1, f2), 2) << e;
        // Neighbours run along their shared edge in opposite directions.
        const int k1 = cube->FindCornerOfEdge(f1, e), k2 = cube->FindCornerOfEdge(f2, e);
        EXPECT_EQ(cube->indexPool[cube->faces[f1].faceBase + k1], -cube->indexPool[cube->faces[f2].faceBase + k2]);
    }
    EXPECT_EQ(Problems(*cube), 0);
}

TEST_F(MeshRecord, VertexNRejectsBadPointsAndKeepsEveryCorner)
{
    SimpleSolid mesh;
    // The angle ends at 5.998, short of a full turn, so all 3000 points are distinct and no side
    // of a face has zero length.
    for (int i = 0; i < 3000; i++) mesh.AddPoint({std::cos(i * 0.002f), std::sin(i * 0.002f), 0});
    mesh.OpenFace(0, FACE_HAS_TEXCOORDS);
    // Valid points are 0 to 2999. The rejected call adds no corner but leaves the face open, which
    // is why the loop below still gets corner numbers from 0.
    EXPECT_EQ(mesh.VertexN(3000), -1);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "SimpleSolid::VertexN: Bad point index");
    EXPECT_EQ(Boxes()[0].caption, "Initializion message...");
    // Far past the old limit of 256, with per-corner data to the last corner.
    mesh.AddTexCoord({0, 0});
    for (int i = 0; i < 300; i++) {
        // The builder's current value must be set before VertexN, which records it for the new
        // corner. Even corners share coordinate 0 and odd ones get their own with u equal to the
        // corner number, so corner 299 must read back 299.
        theFaceBuilder.currentTexCoord = i % 2 == 0 ? 0 : mesh.AddTexCoord({float(i), 0});
        EXPECT_EQ(mesh.VertexN(i), i);
    }
    EXPECT_EQ(mesh.CloseFace(), 0);
    ASSERT_EQ(mesh.faces[0].edgeCount, 300);
    EXPECT_EQ(mesh.GetFacePoint(0, 299), 299);
    EXPECT_EQ(mesh.GetFacePoint(0, 300), -2);
    Point2 uv;
    ASSERT_TRUE(mesh.GetTexCoord(mesh.GetFaceCornerTexCoord(0, 299), uv));
    EXPECT_EQ(uv.x, 299.0f);
    // Closing again has no face to close.
    EXPECT_EQ(mesh.CloseFace(), -1);

    // A longer face after it, through the builder and whole at once.
    mesh.OpenFace(0, 0);
    for (int i = 0; i < 3000; i++) mesh.VertexN(i);
    EXPECT_EQ(mesh.CloseFace(), 1);
    std::vector<int32_t> corners(3000);
    // The corners run backwards, so corner 2999 of this face is point 0, while in the face before
    // it corner 2999 is point 2999.
    for (int i = 0; i < 3000; i++) corners[size_t(i)] = 2999 - i;
    EXPECT_EQ(mesh.AddFace(0, 0, 3000, corners.data(), nullptr, nullptr), 2);
    EXPECT_EQ(mesh.faces[1].edgeCount, 3000);
    EXPECT_EQ(mesh.faces[2].edgeCount, 3000);
    EXPECT_EQ(mesh.GetFacePoint(1, 2999), 2999);
    EXPECT_EQ(mesh.GetFacePoint(2, 2999), 0);
    EXPECT_EQ(Problems(mesh), 0);
    // Still only the box from the bad point: neither the long faces nor the CloseFace without an
    // open face raised another.
    EXPECT_EQ(Boxes().size(), 1u);
}

TEST_F(MeshRecord, PerCornerRunsAreReservedInOrder)
{
    SimpleSolid mesh;
    for (int i = 0; i < 3; i++) {
        mesh.AddPoint({float(i), float(i * i), 0});
        mesh.AddNormal({0, 0, 1});
        mesh.AddTexCoord({float(i), 0});
    }
    mesh.OpenFace(0, FACE_HAS_NORMALS | FACE_HAS_TEXCOORDS);
    for (int i = 0; i < 3; i++) {
        // Normals are given in reverse and texture coordinates in order, so a mix-up of the two
        // runs would show: corner 0 has normal 2, corner 2 has texture coordinate 2.
        theFaceBuilder.currentNormal = 2 - i;
        theFaceBuilder.currentTexCoord = i;
        mesh.VertexN(i);
    }
    mesh.CloseFace();
    const SSFace& f = mesh.faces[0];
    // The face takes consecutive runs of three in the pool: edges at 0 to 2, normals at 3 to 5,
    // texture coordinates at 6 to 8. Binormals were not asked for, so they take no room and their
    // base is -1.
    EXPECT_EQ(f.faceBase, 0);
    EXPECT_EQ(f.normalBase, 3);
    EXPECT_EQ(mesh.FaceBinormals(0).base, -1);
    EXPECT_EQ(f.texCoordBase, 6);
    EXPECT_EQ(mesh.GetFaceCornerNormal(0, 0), 2);
    EXPECT_EQ(mesh.GetFaceCornerTexCoord(0, 2), 2);
    // The negative results tell the failures apart: -1 is no such face, -2 no such corner, and -3
    // a face without this kind of data.
    EXPECT_EQ(mesh.GetFaceCornerBinormal(0, 0), -3);
    EXPECT_EQ(mesh.GetFaceCornerNormal(1, 0), -1);
    EXPECT_EQ(mesh.GetFaceCornerNormal(0, 3), -2);
    EXPECT_EQ(mesh.SetFaceCornerTexCoord(0, 1, 0), 1);
    // Only texture coordinates 0 to 2 exist, so index 3 is refused.
    EXPECT_EQ(mesh.SetFaceCornerTexCoord(0, 1, 3), -3);
    EXPECT_EQ(Problems(mesh), 0);
}

TEST_F(MeshRecord, ArraysGrowByHalfPlusEight)
{
    SimpleSolid mesh;
    for (int i = 0; i < 10; i++) mesh.AddPoint({float(i), 0, 0});
    EXPECT_EQ(mesh.pointCapacity, 20); // 0 -> 8 -> 20
    auto copy = mesh.Clone();
    // A clone has no spare room, so its next point has to grow the array: 10 + 5 + 8 = 23.
    EXPECT_EQ(copy->pointCapacity, 10);
    copy->AddPoint({0, 1, 0});
    EXPECT_EQ(copy->pointCapacity, 23);

    SimpleSolid pool;
    // ReserveIndices returns where the new run starts, which is the number of entries used before
    // the call. Capacity becomes 0 + 10 + 16 = 26.
    EXPECT_EQ(pool.ReserveIndices(10), 0);
    EXPECT_EQ(pool.indexCapacity, 26);
    // 10 + 16 fills the 26 entries exactly, and the pool grows all the same, to 10 + 16 + 16. It
    // is left alone only while the new end stays below the capacity.
    EXPECT_EQ(pool.ReserveIndices(16), 10);
    EXPECT_EQ(pool.indexCapacity, 42);
    EXPECT_EQ(pool.ReserveIndices(2), 26);
    EXPECT_EQ(pool.indexCapacity, 42 + 0); // 28 < 42: no growth
    EXPECT_EQ(pool.ReserveIndices(20), 28);
    EXPECT_EQ(pool.indexCapacity, 28 + 20 + 16);
    EXPECT_EQ(pool.ReserveIndices(17), 48);
    // With 48 entries in use the spare room is half of them plus 8, so 32 instead of 16: 48 + 32 +
    // 17 = 97.
    EXPECT_EQ(pool.indexCapacity, 48 + 24 + 8 + 17);
}

// Runs of points and texture coordinates added at once leave the mesh as
// adding them one by one does: every entry, the point flags, the mirror
// and lookup entries of the new points, and the bounds (a NaN included).
TEST_F(MeshRecord, RunsAppendedAtOnceMatchOneByOne)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> first = {3, -1, 2, nan, 4, -5, -7, 0.5f, 9};
    const std::vector<float> second = {1, 1, 1, 8, -9, 0, 2, nan, -3, 0, 0, 0};
    const std::vector<float> uv = {0.25f, 0.5f, 1, 0, -2, 3, 7, 8, 0, 1};
    SimpleSolid one, runs;
    // Both meshes start from the same mirrored pair, so the mirror array already exists and the
    // bounds are already set when the runs arrive.
    for (SimpleSolid* mesh : {&one, &runs}) {
        mesh->mirrored = 1;
        mesh->AddMirroredPoint({-2, 1, 0}); // makes the mirror entries
    }
    for (const std::vector<float>* list : {&first, &second}) {
        for (size_t i = 0; i < list->size(); i += 3) one.AddPoint({(*list)[i], (*list)[i + 1], (*list)[i + 2]});
        runs.AppendPoints(list->data(), int(list->size() / 3));
    }
    for (size_t i = 0; i < uv.size(); i += 2) one.AddTexCoord({uv[i], uv[i + 1]});
    // Two calls, of two pairs and then three, show that a later run continues after the earlier
    // one.
    runs.AppendTexCoords(uv.data(), 2);
    runs.AppendTexCoords(uv.data() + 4, int(uv.size() / 2) - 2);
    ASSERT_EQ(runs.pointCount, one.pointCount);
    ASSERT_EQ(runs.texCoordCount, one.texCoordCount);
    for (int i = 0; i < one.pointCount; i++) {
        SCOPED_TRACE(i);
        // Bytes are compared because a NaN never equals itself, so == would fail on points that
        // match.
        EXPECT_EQ(std::memcmp(&runs.points[i], &one.points[i], sizeof(Point3)), 0);
        EXPECT_EQ(runs.pointFlags[i], one.pointFlags[i]);
        EXPECT_EQ(runs.mirrorPoints[i], one.mirrorPoints[i]);
        EXPECT_EQ(runs.edgeLookupHeads[i], one.edgeLookupHeads[i]);
    }
    EXPECT_EQ(std::memcmp(runs.texCoords.get(), one.texCoords.get(), sizeof(Point2) * size_t(one.texCoordCount)), 0);
    EXPECT_EQ(std::memcmp(&runs.boundsMin, &one.boundsMin, sizeof(Point3)), 0);
    EXPECT_EQ(std::memcmp(&runs.boundsMax, &one.boundsMax, sizeof(Point3)), 0);

    // On an empty mesh the first point starts the bounds.
    SimpleSolid fresh;
    fresh.AppendPoints(second.data(), 4);
    // The third point's NaN y must leave the y bounds alone: -9 comes from the second point and 1
    // from the first. Its z of -3 still counts.
    EXPECT_EQ(fresh.boundsMin, (Point3{0, -9, -3}));
    EXPECT_EQ(fresh.boundsMax, (Point3{8, 1, 1}));
}

TEST_F(MeshRecord, MirroredPointsPairWithTheirTwins)
{
    SimpleSolid mesh;
    mesh.mirrored = 1;
    // The point given goes in at i and its twin, with x negated, right after it at i + 1. The one
    // with negative x counts as the mirror twin, whichever was passed in.
    const int i = mesh.AddMirroredPoint({-2, 1, 0});
    EXPECT_EQ(mesh.pointCount, 2);
    EXPECT_EQ(mesh.points[i + 1], (Point3{2, 1, 0}));
    EXPECT_TRUE(mesh.IsMirrorTwin(i));
    EXPECT_TRUE(mesh.IsUnmirroredPoint(i + 1));
    EXPECT_EQ(mesh.GetMirrorPoint(i), i + 1);
    EXPECT_EQ(mesh.GetMirrorPoint(i + 1), i);
    // A point with x = 0 is its own mirror, so no second point is added.
    const int axis = mesh.AddMirroredPoint({0, 5, 0});
    EXPECT_TRUE(mesh.IsOnMirrorAxis(axis));
    EXPECT_EQ(mesh.GetMirrorPoint(axis), axis);
    const int e = mesh.AddMirroredEdge(i + 1, axis);
    // The placeholder, the edge asked for and its mirror image, which runs from point i to the
    // same axis point.
    EXPECT_EQ(mesh.edgeCount, 3);
    EXPECT_EQ(mesh.GetMirrorEdge(e), 2);
    EXPECT_EQ(Problems(mesh), 0);
}

TEST_F(MeshRecord, CloneCopiesEverythingToExactSize)
{
    auto mesh = MakeMirroredMesh();
    mesh->SetMaterial(&defaultMaterial);
    mesh->SelectFace(2);
    // The cache is built before cloning so that the null smoothCache in the copy shows caches are
    // not carried over.
    mesh->GetSmoothDrawCache();
    auto copy = mesh->Clone();
    EXPECT_EQ(copy->pointCount, mesh->pointCount);
    EXPECT_EQ(copy->edgeCapacity, mesh->edgeCount);
    EXPECT_EQ(copy->indexCapacity, mesh->indexCount);
    EXPECT_EQ(copy->normalCapacity, mesh->normalCount);
    EXPECT_EQ(copy->texCoordCount, 0);
    // An array with no entries is not allocated at all in the copy.
    EXPECT_EQ(copy->texCoords, nullptr);
    EXPECT_FALSE(copy->HasEdgeLookup());
    EXPECT_EQ(copy->smoothCache, nullptr);
    EXPECT_EQ(copy->faceStateChanged, 1);
    EXPECT_EQ(copy->mirrored, 1);
    for (int i = 0; i < mesh->pointCount; i++) {
        EXPECT_EQ(copy->points[i], mesh->points[i]);
        EXPECT_EQ(copy->pointFlags[i], mesh->pointFlags[i]);
        EXPECT_EQ(copy->mirrorPoints[i], mesh->mirrorPoints[i]);
    }
    for (int f = 0; f < mesh->faceCount; f++) {
        EXPECT_EQ(FaceEdges(*copy, f), FaceEdges(*mesh, f));
        EXPECT_EQ(copy->FaceMirror(f), mesh->FaceMirror(f));
    }
    EXPECT_EQ(copy->GetMaterialN(0), &defaultMaterial);
    EXPECT_STREQ(copy->GetMaterialNameN(0), " -- default --");
    // The copy scans for edges until its lists are rebuilt, with the same answers.
    EXPECT_EQ(copy->FindOrAddEdge(6, 4), mesh->FindOrAddEdge(6, 4));
    EXPECT_EQ(Problems(*copy), 0);
}

// Mirror links live beside the face records: a face made again in a slot a
// linked face left must start unlinked.
TEST_F(MeshRecord, FaceMadeInAFreedSlotHasNoMirrorLink)
{
    auto mesh = MakeMirroredMesh();
    const int last = mesh->faceCount - 1;
    ASSERT_GE(mesh->FaceMirror(last), 0);
    // Lowering the count alone leaves the old record and its mirror link in memory, so the next
    // CloseFace reuses a slot that still has a link beside it.
    mesh->faceCount--;
    mesh->OpenFace(0, 0);
    for (int p : {0, 1, 2}) mesh->VertexN(p);
    const int made = mesh->CloseFace();
    EXPECT_EQ(made, last);
    EXPECT_EQ(mesh->FaceMirror(made), -1);
    // An index past the last face also reads as unlinked.
    EXPECT_EQ(mesh->FaceMirror(mesh->faceCount + 5), -1);
}

TEST_F(MeshRecord, DrawCachesFollowTheInvalidationRules)
{
    auto mesh = MakeCube();
    mesh->ComputeNormals();
    MeshDrawArrays* smooth = mesh->GetSmoothDrawCache();
    ASSERT_NE(smooth, nullptr);
    EXPECT_EQ(smooth->mesh, mesh.get());
    EXPECT_FALSE(smooth->faceNormals);
    EXPECT_EQ(mesh->smoothCacheStale, 0);
    // Each shaded cache has its own stale mark; building the smooth one does not touch the faceted
    // one's.
    EXPECT_EQ(mesh->facetedCacheStale, 1);
    MeshDrawArrays* faceted = mesh->GetFacetedDrawCache();
    EXPECT_TRUE(faceted->faceNormals);
    ASSERT_NE(mesh->GetNormalLinesCache(), nullptr);
    // A build marks everything; drawing refreshes and clears the marks.
    smooth->Refresh(false, false);
    faceted->Refresh(false, false);

    // Selection marks the display of both shaded caches only.
    mesh->SelectPoint(3);
    EXPECT_TRUE(smooth->changed && smooth->pointDisplayChanged && faceted->pointDisplayChanged);
    EXPECT_FALSE(smooth->edgeDisplayChanged);
    mesh->SelectFace(0);
    EXPECT_TRUE(smooth->faceDisplayChanged);
    EXPECT_EQ(mesh->faceStateChanged, 1);
    // Selection moves no point, so the normal lines are kept; SetPoint below discards them.
    EXPECT_NE(mesh->normalLinesCache, nullptr);

    // Moving a point makes both stale and drops the normal lines.
    mesh->SetPoint(0, {-2, -2, -2});
    EXPECT_EQ(mesh->smoothCacheStale, 1);
    EXPECT_EQ(mesh->facetedCacheStale, 1);
    EXPECT_EQ(mesh->normalLinesCache, nullptr);

    mesh->SetDrawSelected(true);
    EXPECT_TRUE(smooth->drawSelectedChanged);
    // A stale cache is refilled in the same object, so the pointer taken at the start is still the
    // right one after SetPoint.
    EXPECT_EQ(mesh->GetSmoothDrawCache(), smooth);
    EXPECT_EQ(mesh->smoothCacheStale, 0);
}

TEST_F(MeshRecord, FacetedRebuildsDoNotPileUpNormals)
{
    auto mesh = MakeGrid(3, 3);
    mesh->ComputeNormals();
    const int normals = mesh->normalCount;
    // A drag: every frame moves a point and the faceted cache is rebuilt.
    for (int frame = 0; frame < 50; frame++) {
        // Only z changes, from 0 up to 4.9 in the last frame, so face 0 ends clearly tilted and
        // its normal's z must drop below 0.99.
        mesh->SetPoint(5, {1, 1, frame * 0.1f});
        mesh->GetFacetedDrawCache();
        mesh->GetNormalLinesCache();
    }
    // Fifty rebuilds must reuse the normals already there. If each appended its own, the array
    // would grow with every frame of a drag.
    EXPECT_EQ(mesh->normalCount, normals);
    // The face normals follow the moved point all the same.
    Point3 n;
    ASSERT_TRUE(mesh->GetFaceNormal(0, n));
    EXPECT_LT(n.z, 0.99f);
    EXPECT_EQ(mesh->normalCount, normals);
    EXPECT_EQ(Problems(*mesh), 0);
}

TEST_F(MeshRecord, PackedEdgePropertiesAndSnapshotRestore)
{
    uint32_t creasedHard = EDGE_CREASED | (EDGE_KIND_HARD << EDGE_KIND_SHIFT) | EDGE_SELECTED;
    // Only the crease and the edge kind go into the packed byte; the selection bit is left out.
    // That is why Restore below does not bring the edge's selection back.
    EXPECT_EQ(MeshPropertySnapshot::PackEdgeProperties(creasedHard), 0x14u);
    const uint32_t persistent = EDGE_HIDDEN | (5u << EDGE_ROUND_LEVEL_SHIFT) | (1u << 18) | (1u << 19) | EDGE_CREASED |
                                (EDGE_KIND_SHARED << EDGE_KIND_SHIFT);
    EXPECT_EQ(MeshPropertySnapshot::UnpackEdgeProperties(MeshPropertySnapshot::PackEdgeProperties(persistent)), persistent);

    auto mesh = MakeGrid(2, 1);
    Material other("steel");
    mesh->SetMaterial(&defaultMaterial);
    mesh->AddMaterial(&other);
    mesh->SetFaceMaterial(1, 1);
    // Deliberately beyond 180, the value that comes back after the restore.
    mesh->smoothingAngle = 200.0f;
    mesh->edges[2].flags = creasedHard;
    mesh->pointFlags[4] = SP_SELECTED;
    mesh->faces[1].flags |= FACE_SELECTED;
    MeshPropertySnapshot snapshot(*mesh);
    EXPECT_EQ(snapshot.edgeCount, mesh->edgeCount);
    EXPECT_EQ(snapshot.edgeProperties[2], 0x14u);
    EXPECT_EQ(snapshot.materialNames[1], "steel");

    // From here each saved property is changed, so a value that matches afterwards must have come
    // from the snapshot.
    mesh->edges[2].flags = EDGE_HIGHLIGHT;
    mesh->pointFlags[4] = 0;
    mesh->SetFaceMaterial(1, 0);
    mesh->faces[1].flags &= ~FACE_SELECTED;
    mesh->DeletePoints(false, true, 5); // the last point and the second face go
    mesh->SetMaterialNameN(0, "renamed");
    snapshot.Restore(*mesh);
    EXPECT_FLOAT_EQ(mesh->smoothingAngle, 180.0f);
    // The saved bits are merged into the edge's present flags: crease and kind return, and the
    // highlight set after the snapshot survives.
    EXPECT_EQ(mesh->edges[2].flags, EDGE_CREASED | (EDGE_KIND_HARD << EDGE_KIND_SHIFT) | EDGE_HIGHLIGHT);
    EXPECT_EQ(mesh->pointFlags[4], SP_SELECTED);
    // Restore brings back properties, not geometry. Point 5 stays deleted, and the values saved
    // for it and for the second face have nowhere to go.
    EXPECT_EQ(mesh->pointCount, 5);
    EXPECT_EQ(mesh->materialCount, 2);
    EXPECT_STREQ(mesh->GetMaterialNameN(0), " -- default --");
    EXPECT_STREQ(mesh->GetMaterialNameN(1), "steel");
    EXPECT_EQ(Problems(*mesh), 0);

    // A saved slot that no longer exists is ignored.
    SimpleSolid single;
    for (int i = 0; i < 3; i++) single.AddPoint({float(i), float(i % 2), 0});
    AddFace(single, {0, 1, 2});
    single.SetMaterial(&defaultMaterial);
    MeshPropertySnapshot bigger(*mesh);
    // The snapshot comes from a five-point mesh and is applied to a three-point one. Slot 7 exists
    // in neither, so the face must keep material 0.
    bigger.faceMaterials[0] = 7;
    bigger.Restore(single);
    EXPECT_EQ(single.faces[0].material, 0);
}

} // namespace
