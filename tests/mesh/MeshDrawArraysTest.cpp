#include "mesh/MeshDrawArrays.h"

#include "foundation/Parallel.h"
#include "mesh/MeshDraw.h"
#include "support/MeshFixtures.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <set>

namespace {

class MeshDrawArraysTest : public MeshTest {
protected:
    void SetUp() override
    {
        MeshTest::SetUp();
        theMeshMaterialDefaults.selectedFaces = &selectedMaterial;
        theMeshMaterialDefaults.activeFaces = &activeMaterial;
    }
    void TearDown() override
    {
        theMeshMaterialDefaults.selectedFaces = nullptr;
        theMeshMaterialDefaults.activeFaces = nullptr;
        MeshTest::TearDown();
    }

    // A unit quad whose four corners carry four different normals.
    std::unique_ptr<SimpleSolid> QuadWithCornerNormals()
    {
        auto mesh = std::make_unique<SimpleSolid>();
        for (Point3 p : {Point3{0, 0, 0}, Point3{1, 0, 0}, Point3{1, 1, 0}, Point3{0, 1, 0}}) mesh->AddPoint(p);
        int normals[4];
        for (int i = 0; i < 4; i++) normals[i] = mesh->AddNormal(Point3{0.1f * i, 0, 1});
        mesh->OpenFace(0, FACE_HAS_NORMALS);
        for (int i = 0; i < 4; i++) {
            theFaceBuilder.currentNormal = normals[i];
            mesh->VertexN(i);
        }
        mesh->CloseFace();
        return mesh;
    }

    Material selectedMaterial{" -- selected faces --"};
    Material activeMaterial{" -- active faces --"};
};

std::vector<int32_t> Triangle(const MeshDrawArrays& a, int t)
{
    return {a.triangleIndices[t * 3], a.triangleIndices[t * 3 + 1], a.triangleIndices[t * 3 + 2]};
}

} // namespace

TEST_F(MeshDrawArraysTest, QuadWithDistinctCornerNormalsFansIntoTwoTriangles)
{
    auto quad = QuadWithCornerNormals();
    MeshDrawArrays a;
    a.Build(*quad, false);
    EXPECT_EQ(a.vertexCount, 4);
    ASSERT_EQ(a.triangleCount, 2);
    // The corners are the points' own vertices, in face order.
    EXPECT_EQ(Triangle(a, 0), (std::vector<int32_t>{0, 1, 2}));
    EXPECT_EQ(Triangle(a, 1), (std::vector<int32_t>{0, 2, 3}));
    for (int v = 0; v < 4; v++) EXPECT_FLOAT_EQ(a.normals[v].x, 0.1f * v);
    EXPECT_EQ(a.mesh, quad.get());
    EXPECT_TRUE(a.changed);
}

TEST_F(MeshDrawArraysTest, CubeSharesVerticesOnlyWithSmoothNormals)
{
    auto cube = MakeCube();
    cube->smoothingAngle = 180.0f;  // every edge smooth: one normal per corner point
    cube->ComputeNormals();
    MeshDrawArrays smooth, faceted;
    smooth.Build(*cube, false);
    faceted.Build(*cube, true);
    EXPECT_EQ(smooth.vertexCount, 8);
    EXPECT_EQ(faceted.vertexCount, 24);
    EXPECT_EQ(smooth.triangleCount, 12);
    EXPECT_EQ(faceted.triangleCount, 12);
    // A position per vertex; edges join their points' own vertices, in a
    // list made when lines are first drawn.
    EXPECT_EQ(smooth.positionCount, 8);
    EXPECT_EQ(faceted.positionCount, 24);
    EXPECT_EQ(smooth.lineCount, cube->edgeCount);
    EXPECT_TRUE(smooth.lineIndices.empty());
    smooth.MakeLineLists();
    faceted.MakeLineLists();
    for (MeshDrawArrays* a : {&smooth, &faceted})
        for (int e = 1; e < a->lineCount; e++) {
            EXPECT_EQ(a->lineIndices[e * 2], cube->edges[e].p);
            EXPECT_EQ(a->lineIndices[e * 2 + 1], cube->edges[e].q);
        }
    // No texture coordinates on the mesh: none in the lists either.
    EXPECT_EQ(smooth.Lists()->texCoords, nullptr);
    EXPECT_EQ(smooth.Lists()->binormals, nullptr);
}

TEST_F(MeshDrawArraysTest, DegenerateFacesAndEmptyCaches)
{
    MeshDrawArrays empty;
    EXPECT_EQ(empty.GetMemorySize(), 4);

    SimpleSolid mesh;
    mesh.AddPoint({0, 0, 0});
    mesh.AddPoint({1, 0, 0});
    AddFace(mesh, {0, 1});
    MeshDrawArrays a;
    a.Build(mesh, false);
    EXPECT_EQ(a.triangleCount, 0);
    EXPECT_EQ(a.pointCount, 0);  // the point list is made when points are drawn
    a.MakePointLists();
    EXPECT_EQ(a.pointCount, 2);
    EXPECT_EQ(a.pointIndices, (std::vector<int32_t>{0, 1}));
    EXPECT_GT(a.GetMemorySize(), 4);
    a.Clear();
    EXPECT_EQ(a.GetMemorySize(), 4);
    EXPECT_EQ(a.mesh, nullptr);
}

TEST_F(MeshDrawArraysTest, SelectedFacesDrawOnlyWithTheSelection)
{
    auto grid = MakeGrid(2, 1);
    grid->ComputeNormals();
    grid->faces[0].flags |= FACE_SELECTED;
    MeshDrawArrays a;
    a.Build(*grid, false);
    a.Refresh(false, false);
    // Group 0 holds the selected face's two triangles, first after sorting.
    ASSERT_GE(a.materialRangeCount, 3);
    EXPECT_EQ(a.rangeEnds[0], 2);
    EXPECT_EQ(a.rangeEnds[1], 2);
    EXPECT_EQ(a.rangeEnds[2], 4);
    EXPECT_EQ(a.TriangleFaces(), (std::vector<int32_t>{0, 0, 1, 1}));

    // Pass 0 draws every opaque group once: the selection with its material,
    // the rest with the mesh material; the selected face is not drawn twice.
    RecordingDrawer drawer;
    a.DrawPass(&drawer, false, 0, false, false);
    auto meshes = drawer.Calls("DrawMesh");
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[0].args, (std::vector<double>{DRAW_TRIANGLES, 0, 6}));
    EXPECT_EQ(meshes[1].args, (std::vector<double>{DRAW_TRIANGLES, 6, 12}));
    auto materials = drawer.Calls("ApplyMaterial");
    ASSERT_EQ(materials.size(), 2u);
    EXPECT_EQ(materials[0].pointer, &selectedMaterial);
}

// A selected face after unselected ones moves to the front with its
// triangles' corners; with nothing selected the build order stays.
TEST_F(MeshDrawArraysTest, ALaterSelectedFaceIsSortedFirst)
{
    auto grid = MakeGrid(3, 1);
    grid->ComputeNormals();
    MeshDrawArrays a;
    a.Build(*grid, false);
    const std::vector<int32_t> built = a.triangleIndices;
    a.Refresh(false, false);
    EXPECT_EQ(a.triangleIndices, built);
    EXPECT_EQ(a.rangeEnds[0], 0);
    // In build order the triangles' faces follow from the mesh.
    EXPECT_TRUE(a.triangleFaces.empty());
    EXPECT_EQ(a.TriangleFaces(), (std::vector<int32_t>{0, 0, 1, 1, 2, 2}));

    grid->faces[2].flags |= FACE_SELECTED;
    a.changed = a.faceDisplayChanged = true;
    a.Refresh(false, false);
    EXPECT_EQ(a.triangleFaces, (std::vector<int32_t>{2, 2, 0, 0, 1, 1}));
    EXPECT_EQ(Triangle(a, 0), (std::vector<int32_t>{built.begin() + 12, built.begin() + 15}));
    EXPECT_EQ(Triangle(a, 2), (std::vector<int32_t>{built.begin(), built.begin() + 3}));
    EXPECT_EQ(a.rangeEnds[0], 2);
    EXPECT_EQ(a.rangeEnds[2], 6);

    // Sorted again from the sorted order: face 1 selected instead goes first,
    // the others keep their order.
    grid->faces[2].flags &= ~FACE_SELECTED;
    grid->faces[1].flags |= FACE_SELECTED;
    a.changed = a.faceDisplayChanged = true;
    a.Refresh(false, false);
    EXPECT_EQ(a.triangleFaces, (std::vector<int32_t>{1, 1, 2, 2, 0, 0}));
    EXPECT_EQ(Triangle(a, 0), (std::vector<int32_t>{built.begin() + 6, built.begin() + 9}));
}

TEST_F(MeshDrawArraysTest, EdgeAndPointColoursFollowTheMesh)
{
    auto grid = MakeGrid(2, 1);
    grid->ComputeNormals();
    grid->pointFlags[0] = SP_SELECTED;
    grid->pointFlags[1] = SP_HIGHLIGHT;
    ASSERT_GE(grid->edgeCount, 5);
    grid->edges[3].flags |= EDGE_HIGHLIGHT;
    MeshDrawArrays a;
    a.Build(*grid, false);
    a.Refresh(false, false);
    // Edges in runs of one colour, in edge order; line 0 goes with the first.
    const int entries = 2 * a.lineCount;
    EXPECT_EQ(a.lineRunEnds, (std::vector<int32_t>{6, 8, entries}));
    EXPECT_EQ(a.lineRunColours, (std::vector<uint32_t>{kMeshBlack, kMeshOrange, kMeshBlack}));
    EXPECT_TRUE(a.lineColours.empty());
    // Highlighting the whole mesh: one orange run.
    a.changed = a.drawSelectedChanged = true;
    a.Refresh(false, true);
    EXPECT_EQ(a.lineRunEnds, (std::vector<int32_t>{entries}));
    EXPECT_EQ(a.lineRunColours, (std::vector<uint32_t>{kMeshOrange}));
    a.changed = a.drawSelectedChanged = true;
    a.Refresh(false, false);

    // The points' list and colours wait until points are shown; the edit
    // display draws the lines from entry 2 on (line 0 is unused), each end in
    // its run's colour, then the points in theirs.
    EXPECT_TRUE(a.pointColours.empty());
    const bool shown = theMeshDrawFlags.pointsShown;
    theMeshDrawFlags.pointsShown = true;
    RecordingDrawer drawer;
    a.DrawEditDisplay(&drawer, false, false);
    theMeshDrawFlags.pointsShown = shown;
    auto meshes = drawer.Calls("DrawMesh");
    ASSERT_EQ(meshes.size(), 2u);
    EXPECT_EQ(meshes[0].args, (std::vector<double>{DRAW_LINES, 2, double(entries)}));
    EXPECT_EQ(meshes[1].args, (std::vector<double>{DRAW_POINTS, 0, double(grid->pointCount)}));
    std::vector<double> colours;
    for (const auto& call : drawer.Calls("SetColourRGB")) colours.push_back(call.args[0]);
    std::vector<double> expected;
    for (int e = 1; e < a.lineCount; e++)
        for (int end = 0; end < 2; end++) expected.push_back(e == 3 ? kMeshOrange : kMeshBlack);
    expected.insert(expected.end(), {kMeshWhite, kMeshOrange});
    for (int p = 2; p < grid->pointCount; p++) expected.push_back(kMeshBlack);
    EXPECT_EQ(colours, expected);
    EXPECT_EQ(a.pointColours[1], kMeshOrange);
}

// Highlighted elements are drawn where the whole display drew them, also
// after the triangles were sorted away from build order.
TEST_F(MeshDrawArraysTest, HighlightFindsAFacesTrianglesInAnyOrder)
{
    auto grid = MakeGrid(3, 1);
    grid->ComputeNormals();
    MeshDrawArrays a;
    a.Build(*grid, false);
    auto litCorners = [&] {
        a.Refresh(false, false);
        MeshElementList lit;
        lit.faces = {1};
        lit.edges = {2};
        RecordingDrawer drawer;
        a.DrawHighlight(&drawer, lit);
        std::vector<std::vector<double>> corners;
        for (const auto& call : drawer.Calls("VertexV")) corners.push_back(call.args);
        return corners;
    };
    auto at = [&](int p) {
        const Point3& q = grid->points[p];
        return std::vector<double>{q.x, q.y, q.z};
    };
    std::vector<std::vector<double>> expected = {at(grid->edges[2].p), at(grid->edges[2].q)};
    const int fan[6] = {0, 1, 2, 0, 2, 3};
    for (int k : fan) expected.push_back(at(grid->GetFacePoint(1, k)));
    EXPECT_EQ(litCorners(), expected);
    grid->faces[2].flags |= FACE_SELECTED;
    a.changed = a.faceDisplayChanged = true;
    EXPECT_EQ(litCorners(), expected);
    ASSERT_FALSE(a.triangleFaces.empty());
    // With the lists a drawer keeps dropped, read from the mesh, the same.
    a.ListsCopied(~0u);
    ASSERT_NE(a.DroppedLists(), 0u);
    EXPECT_EQ(litCorners(), expected);
    EXPECT_TRUE(a.positions.empty() && a.triangleIndices.empty()) << "the highlight makes no list again";
}

// The lists a drawer keeps copies of are dropped, and made again entry for
// entry when asked for: smoothed and face normals, corners that split
// points (texture coordinates), triangles sorted away from build order, and
// a vertex list asked for alone. A mesh whose points move alone keeps its
// positions and normals, which each step refreshes in place.
TEST_F(MeshDrawArraysTest, DroppedListsAreMadeAgainAsTheyWere)
{
    auto textured = std::make_unique<SimpleSolid>();
    for (int j = 0; j <= 3; j++)
        for (int i = 0; i <= 3; i++) textured->AddPoint(Point3{float(i), float(j), float((i * j) % 3)});
    for (int k = 0; k < 3; k++) textured->AddTexCoord(Point2{0.5f * k, 0.25f});
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 3; i++) {
            const int p = j * 4 + i;
            textured->OpenFace(0, FACE_HAS_TEXCOORDS);
            for (int corner : {p, p + 1, p + 5, p + 4}) {
                theFaceBuilder.currentTexCoord = (corner + i) % 3;
                textured->VertexN(corner);
            }
            textured->CloseFace();
        }
    textured->ComputeNormals();
    auto cube = MakeCube();
    cube->ComputeNormals();
    cube->ComputeFaceNormals();
    auto grid = MakeGrid(4, 3);
    grid->ComputeNormals();
    struct Case {
        const char* name;
        SimpleSolid* mesh;
        bool faceNormals;
        int selected;  // a face selected, sorting the triangles; -1 none
    };
    const Case cases[] = {{"textured", textured.get(), false, -1}, {"textured, sorted", textured.get(), false, 4},
                          {"cube, face normals", cube.get(), true, 3}, {"grid, sorted", grid.get(), false, 7}};
    constexpr uint32_t kAll = ~0u;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int f = 0; f < c.mesh->faceCount; f++) c.mesh->faces[f].flags &= ~FACE_SELECTED;
        if (c.selected >= 0) c.mesh->faces[c.selected].flags |= FACE_SELECTED;
        MeshDrawArrays a;
        a.Build(*c.mesh, c.faceNormals);
        a.Refresh(false, false);
        EXPECT_EQ(a.triangleFaces.empty(), c.selected < 0);
        a.MakeLineLists();
        a.RestoreLists(kAll);
        ASSERT_EQ(a.DroppedLists(), 0u);
        EXPECT_EQ(a.texCoords.empty(), c.mesh->texCoordCount == 0);
        const auto positions = a.positions;
        const auto normals = a.normals;
        const auto texCoords = a.texCoords;
        const auto lines = a.lineIndices;
        const auto triangles = a.triangleIndices;
        const DrawArrayLists whole = *a.Lists();
        // The calls a drawer that reads memory (soft, picking) makes.
        const auto drawn = [&] {
            RecordingDrawer drawer;
            drawer.DrawMesh(a.Lists(), DRAW_TRIANGLES, 0, 3 * a.triangleCount);
            drawer.DrawMesh(a.Lists(), DRAW_LINES, 0, 2 * a.lineCount);
            std::vector<std::vector<double>> values;
            for (const DrawCall& call : drawer.calls) values.push_back(call.args);
            return values;
        };
        const auto drawnWhole = drawn();

        a.ListsCopied(kAll);
        EXPECT_TRUE(a.positions.empty() && a.normals.empty() && a.texCoords.empty() && a.lineIndices.empty() &&
                    a.triangleIndices.empty());
        EXPECT_EQ(a.positions.capacity() + a.triangleIndices.capacity(), 0u);
        const DrawArrayLists* lent = a.Lists();
        EXPECT_EQ(lent->positions, nullptr);
        EXPECT_EQ(lent->triangleIndices, nullptr);
        EXPECT_TRUE(lent->Dropped(DRAW_LIST_TRIANGLES) && lent->Dropped(DRAW_LIST_LINES));
        EXPECT_EQ(lent->source, &a);
        // What the drawer sizes its copies by stays as it was.
        EXPECT_EQ(lent->vertexCount, whole.vertexCount);
        EXPECT_EQ(lent->attributeCount, whole.attributeCount);
        EXPECT_EQ(lent->triangleIndexCount, whole.triangleIndexCount);
        EXPECT_EQ(lent->lineIndexCount, whole.lineIndexCount);
        EXPECT_EQ(lent->vertexVersion, whole.vertexVersion);
        EXPECT_EQ(lent->indexVersion, whole.indexVersion);

        // Normals alone: the triangles they are made through come along.
        EXPECT_TRUE(lent->Restore(1u << DRAW_LIST_NORMALS));
        EXPECT_EQ(a.normals, normals);
        EXPECT_EQ(a.triangleIndices, triangles);
        EXPECT_TRUE(a.positions.empty());
        EXPECT_TRUE(lent->Restore(kAll));
        EXPECT_NE(lent->positions, nullptr);
        EXPECT_EQ(a.positions, positions);
        EXPECT_EQ(a.texCoords, texCoords);
        EXPECT_EQ(a.lineIndices, lines);
        // A drawer reading memory has the dropped lists made again.
        a.ListsCopied(kAll);
        EXPECT_EQ(drawn(), drawnWhole);
    }

    // Points moving alone: the positions and normals stay with the cache.
    MeshDrawArrays moving;
    moving.Build(*grid, false);
    MarkMeshPointsMoved(*grid);
    EXPECT_FALSE(moving.RefreshGeometry(*grid));
    moving.Build(*grid, false);
    EXPECT_TRUE(moving.RefreshGeometry(*grid));
    moving.ListsCopied(kAll);
    EXPECT_EQ(moving.DroppedLists(), 1u << DRAW_LIST_TRIANGLES) << "lines not made yet are not dropped";
    grid->points[5].z += 1.0f;
    EXPECT_TRUE(moving.RefreshGeometry(*grid));
    EXPECT_EQ(moving.positions[5], grid->points[5]);
}

// A grid of textured quads large enough to be built on several threads,
// whose corners at one point differ in texture coordinate: every corner's
// vertex carries that corner's data, copies are numbered in the order the
// corners first need them, edges join the points' own vertices, and the
// threads change nothing.
TEST_F(MeshDrawArraysTest, LargeTexturedGridKeepsEveryCornerAndEdgeEnd)
{
    constexpr int nx = 90, ny = 60;
    SimpleSolid grid;
    for (int j = 0; j <= ny; j++)
        for (int i = 0; i <= nx; i++) grid.AddPoint(Point3{float(i), float(j), 0});
    for (int k = 0; k < 5; k++) grid.AddTexCoord(Point2{0.25f * k, 0.5f});
    for (int j = 0; j < ny; j++)
        for (int i = 0; i < nx; i++) {
            const int p = j * (nx + 1) + i;
            grid.OpenFace(0, FACE_HAS_TEXCOORDS);
            const int corners[4] = {p, p + 1, p + nx + 2, p + nx + 1};
            for (int k = 0; k < 4; k++) {
                theFaceBuilder.currentTexCoord = (i + 2 * j + k * (i % 3)) % 5;
                grid.VertexN(corners[k]);
            }
            grid.CloseFace();
        }
    grid.ComputeNormals();

    SetParallelWorkers(1);
    MeshDrawArrays single;
    single.Build(grid, false);
    SetParallelWorkers(4);
    MeshDrawArrays a;
    a.Build(grid, false);
    SetParallelWorkers(0);
    // Texture coordinates are made when a drawer first reads them.
    EXPECT_TRUE(a.texCoords.empty());
    for (MeshDrawArrays* arrays : {&single, &a}) arrays->RestoreLists(1u << DRAW_LIST_TEXCOORDS);
    EXPECT_EQ(a.positions, single.positions);
    EXPECT_EQ(a.texCoords, single.texCoords);
    EXPECT_EQ(a.triangleIndices, single.triangleIndices);
    EXPECT_EQ(a.normals, single.normals);
    EXPECT_EQ(a.lineCount, single.lineCount);
    const std::vector<int32_t> faces = a.TriangleFaces();

    ASSERT_EQ(a.triangleCount, 2 * nx * ny);
    ASSERT_GT(a.vertexCount, grid.pointCount);  // corners that differ made copies
    int nextCopy = grid.pointCount;
    std::set<std::vector<int32_t>> vertexData;
    for (int f = 0, t = 0; f < grid.faceCount; f++)
        for (int k = 2; k < 4; k++, t++) {
            ASSERT_EQ(faces[t], f);
            const int fan[3] = {0, k - 1, k};
            for (int c = 0; c < 3; c++) {
                const int v = a.triangleIndices[t * 3 + c];
                const int point = grid.GetFacePoint(f, fan[c]);
                EXPECT_EQ(a.positions[v], grid.points[point]);
                EXPECT_EQ(a.texCoords[v], grid.texCoords[grid.GetFaceCornerTexCoord(f, fan[c])]);
                EXPECT_EQ(a.normals[v], grid.normals[grid.GetFaceCornerNormal(f, fan[c])]);
                if (v < grid.pointCount) {
                    EXPECT_EQ(v, point);
                } else if (v >= nextCopy) {
                    EXPECT_EQ(v, nextCopy++);
                }
            }
        }
    EXPECT_EQ(nextCopy, a.vertexCount);
    for (int v = 0; v < a.vertexCount; v++) {
        const Point3& p = a.positions[v];
        const Point2& uv = a.texCoords[v];
        // One vertex for each distinct point and texture coordinate.
        EXPECT_TRUE(vertexData.insert({int32_t(p.x), int32_t(p.y), int32_t(uv.x * 4)}).second) << v;
    }
    a.MakeLineLists();
    for (int e = 1; e < a.lineCount; e++) {
        EXPECT_EQ(a.lineIndices[e * 2], grid.edges[e].p);
        EXPECT_EQ(a.lineIndices[e * 2 + 1], grid.edges[e].q);
    }
}

// A mesh whose points and normals alone move (a skin deformed again) has its
// caches refreshed in place, with the same arrays a new build gives; any other
// change still builds them again.
TEST_F(MeshDrawArraysTest, MovedPointsRefreshTheCachesInPlaceAsANewBuildWould)
{
    auto cube = MakeCube();
    cube->ComputeNormals();
    auto expectSameArrays = [](const MeshDrawArrays& a, const MeshDrawArrays& b) {
        EXPECT_EQ(a.positions, b.positions);
        EXPECT_EQ(a.normals, b.normals);
        EXPECT_EQ(a.triangleIndices, b.triangleIndices);
        EXPECT_EQ(a.lineCount, b.lineCount);
        EXPECT_EQ(a.vertexCount, b.vertexCount);
    };
    auto move = [&](float by) {
        for (int p = 0; p < cube->pointCount; p++)
            cube->points[p] = cube->points[p] + Point3{by * cube->points[p].y, by, 0};
        for (int n = 0; n < cube->normalCount; n++) cube->normals[n] = cube->normals[n] * (1.0f + by);
    };
    for (const bool faceted : {false, true}) {
        SCOPED_TRACE(faceted ? "faceted" : "smooth");
        auto get = [&] { return faceted ? cube->GetFacetedDrawCache() : cube->GetSmoothDrawCache(); };
        MeshDrawArrays* cache = get();
        cache->Refresh(false, false);
        // The first points to move alone build the arrays again, this time
        // keeping where they came from; later moves refresh them in place.
        move(0.0625f);
        MarkMeshPointsMoved(*cube);
        EXPECT_EQ(get(), cache);
        EXPECT_TRUE(cache->changed);
        cache->Refresh(false, false);
        ASSERT_FALSE(cache->changed);
        const std::vector<Point3> before = cache->positions;
        const DrawArrayLists listsBefore = *cache->Lists();

        move(0.5f);
        MarkMeshPointsMoved(*cube);
        EXPECT_EQ(get(), cache);
        EXPECT_FALSE(cache->changed) << "refreshed, not built again";
        MeshDrawArrays fresh;
        fresh.Build(*cube, faceted);
        expectSameArrays(*cache, fresh);
        EXPECT_NE(cache->positions, before);
        // The drawer's kept copy of the positions must be sent again, and its
        // culling must see where the points went.
        const DrawArrayLists& listsAfter = *cache->Lists();
        EXPECT_NE(listsAfter.vertexVersion, listsBefore.vertexVersion);
        EXPECT_EQ(listsAfter.indexVersion, listsBefore.indexVersion);
        const DrawArrayLists& freshLists = *fresh.Lists();
        EXPECT_EQ(listsAfter.boundsMax, freshLists.boundsMax);
        EXPECT_EQ(listsAfter.boundsMin, freshLists.boundsMin);
        EXPECT_EQ(listsAfter.closedSurface, freshLists.closedSurface);

        // Points moved and then a point added: built again.
        move(0.25f);
        MarkMeshPointsMoved(*cube);
        cube->AddPoint({5, 5, 5});
        get();
        EXPECT_TRUE(cache->changed);
        MeshDrawArrays grown;
        grown.Build(*cube, faceted);
        expectSameArrays(*cache, grown);
        cache->Refresh(false, false);

        // A move reported as a general change is built again too.
        move(0.125f);
        cube->InvalidateGeometry();
        MarkMeshPointsMoved(*cube);
        get();
        EXPECT_TRUE(cache->changed);
        cache->Refresh(false, false);
    }
}
