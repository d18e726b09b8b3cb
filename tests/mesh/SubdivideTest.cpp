// One subdivision step: where the new points go, sharp and hidden edges, the
// tension blend, texture coordinates, and meshes that are not manifolds.
#include "support/TopologyFixtures.h"

#include "foundation/Parallel.h"
#include "mesh/SubdivisionSteps.h"

#include <cmath>
#include <cstring>

namespace {

using Subdivide = MeshTest;

void ExpectNear(const Point3& got, const Point3& want)
{
    EXPECT_NEAR(got.x, want.x, 1e-5f);
    EXPECT_NEAR(got.y, want.y, 1e-5f);
    EXPECT_NEAR(got.z, want.z, 1e-5f);
}

TEST_F(Subdivide, ClosedCubeGivesTwentyFourQuadsAndMovesTheCornersInwards)
{
    auto cube = MakeCube();
    auto out = cube->Subdivide(0.0f);
    ASSERT_TRUE(out);
    EXPECT_EQ(out->pointCount, 26);
    EXPECT_EQ(out->faceCount, 24);
    EXPECT_EQ(out->edgeCount, 48 + 1);
    for (int f = 0; f < out->faceCount; f++) EXPECT_EQ(out->GetFaceEdgeCount(f), 4);
    // Face points first, in face order: the back face's centre.
    ExpectNear(out->points[0], {0, 0, -1});
    // Edge points next, in edge order; edge 1 joins corners 0 and 1:
    // (P + Q + F1 + F2) / 4 with the back and bottom face points.
    ExpectNear(out->points[6], {0, -0.75f, -0.75f});
    // Old corners last: (F + 2R + (n - 3) V) / n with n = 3 is 5/9 of each corner.
    for (int i = 0; i < 8; i++) {
        SCOPED_TRACE(i);
        ExpectNear(out->points[18 + i], cube->points[i] * (5.0f / 9.0f));
    }
    // The quads keep the cube's turning sense: all normals point out.
    out->ComputeNormals();
    const auto centres = out->ComputeFaceCentroids();
    for (int f = 0; f < out->faceCount; f++) {
        Point3 normal;
        ASSERT_TRUE(out->GetFaceNormal(f, normal));
        EXPECT_GT(Dot(normal, centres[f]), 0.0f) << f;
    }
    EXPECT_EQ(Problems(*out), 0);
    EXPECT_EQ(cube->pointCount, 8); // the source is not changed
}

TEST_F(Subdivide, OpenSquareCreasesItsBorderAndHidesOnlyTheInnerEdges)
{
    auto quad = MakeGrid(1, 1); // corners 0 (0,0), 2 (0,1), 3 (1,1), 1 (1,0)
    auto out = quad->Subdivide(0.0f);
    EXPECT_EQ(out->faceCount, 4);
    EXPECT_EQ(out->pointCount, 9);
    ExpectNear(out->points[0], {0.5f, 0.5f, 0});
    // Border edges are split at their midpoints.
    for (int e = 1; e <= 4; e++) {
        const SSEdge& old = quad->edges[e];
        ExpectNear(out->points[e], (quad->points[old.p] + quad->points[old.q]) * 0.5f);
    }
    // Crease rule at each corner: (A + B + 2V) / 4.
    ExpectNear(out->points[5], {0.125f, 0.125f, 0});
    ExpectNear(out->points[8], {0.875f, 0.875f, 0});
    int hidden = 0, shown = 0;
    for (int e = 1; e < out->edgeCount; e++) {
        const bool inner = out->edges[e].p == 0 || out->edges[e].q == 0;
        EXPECT_EQ((out->edges[e].flags & EDGE_HIDDEN) != 0, inner) << e;
        (inner ? hidden : shown)++;
    }
    EXPECT_EQ(hidden, 4);
    EXPECT_EQ(shown, 8);
    EXPECT_EQ(Problems(*out), 0);
}

TEST_F(Subdivide, SharpEdgeLosesOneLevelPerStepAndHiddenHalvesStayHidden)
{
    auto cube = MakeCube();
    const int e = cube->FindEdge(0, 1);
    cube->edges[e].flags |= (2u << EDGE_ROUND_LEVEL_SHIFT) | EDGE_HIDDEN;

    auto once = cube->Subdivide(0.0f);
    // The sharp edge's point is its midpoint (at 6); its halves run to the
    // old corners 0 and 1 (at 18 and 19).
    ExpectNear(once->points[6], {0, -1, -1});
    EXPECT_EQ(EdgeRoundLevel(*once, 18, 6), 1);
    EXPECT_EQ(EdgeRoundLevel(*once, 6, 19), 1);
    EXPECT_TRUE(once->edges[once->FindEdge(18, 6)].flags & EDGE_HIDDEN);
    EXPECT_FALSE(once->edges[once->FindEdge(18, 7)].flags & EDGE_HIDDEN);
    int sharp = 0;
    for (int i = 1; i < once->edgeCount; i++) sharp += (once->edges[i].flags & EDGE_ROUND_LEVEL) ? 1 : 0;
    EXPECT_EQ(sharp, 2);

    auto twice = once->Subdivide(0.0f);
    for (int i = 1; i < twice->edgeCount; i++) EXPECT_EQ(twice->edges[i].flags & EDGE_ROUND_LEVEL, 0u) << i;
    EXPECT_EQ(Problems(*once), 0);
    EXPECT_EQ(Problems(*twice), 0);
}

TEST_F(Subdivide, TensionOneSplitsLinearly)
{
    auto cube = MakeCube();
    auto out = cube->Subdivide(1.0f);
    for (int i = 0; i < 8; i++) ExpectNear(out->points[18 + i], cube->points[i]);
    for (int e = 1; e < cube->edgeCount; e++)
        ExpectNear(out->points[5 + e], (cube->points[cube->edges[e].p] + cube->points[cube->edges[e].q]) * 0.5f);
    ExpectNear(out->points[1], {0, 0, 1});
}

// Two quads side by side sharing the edge (1,0)-(1,1); each corner gets u = x
// and v = y, except that the right quad's coordinates along the shared edge may
// differ from the left quad's.
std::unique_ptr<SimpleSolid> TexturedPair(bool seam)
{
    auto mesh = MakeGrid(2, 1); // points (i, j) at j * 3 + i
    for (int f = 0; f < 2; f++) {
        SSFace& face = mesh->faces[f];
        face.flags |= FACE_HAS_TEXCOORDS;
        face.texCoordBase = mesh->ReserveIndices(4);
        for (int k = 0; k < 4; k++) {
            const Point3 p = mesh->points[mesh->GetFacePoint(f, k)];
            const float shift = seam && f == 1 ? 0.5f : 0.0f;
            mesh->indexPool[face.texCoordBase + k] = mesh->AddTexCoord({p.x + shift, p.y});
        }
    }
    return mesh;
}

TEST_F(Subdivide, SeamsKeepSeparateMidpointCoordinatesAndEqualOnesShareOne)
{
    for (bool seam : {false, true}) {
        SCOPED_TRACE(seam);
        auto mesh = TexturedPair(seam);
        auto out = mesh->Subdivide(0.0f);
        ASSERT_EQ(Problems(*out), 0);
        // Old coordinates keep their numbers; new ones follow.
        for (int i = 0; i < mesh->texCoordCount; i++) EXPECT_EQ(out->texCoords[i], mesh->texCoords[i]);
        // Each quad's midpoints (4) and centre: 10, less one shared midpoint.
        EXPECT_EQ(out->texCoordCount, mesh->texCoordCount + (seam ? 10 : 9));
        // Quads at the shared edge point to its midpoint (1, 0.5) (+0.5 in u on
        // the right across a seam).
        const int edgePoint = mesh->faceCount + mesh->FindEdge(1, 4) - 1;
        for (int f = 0; f < out->faceCount; f++) {
            const int k = out->FindCornerOfPoint(f, edgePoint);
            if (k < 0) continue;
            Point2 uv;
            out->GetTexCoord(out->GetFaceCornerTexCoord(f, k), uv);
            const bool right = out->points[out->GetFacePoint(f, 0)].x > 1.0f;
            EXPECT_FLOAT_EQ(uv.x, seam && right ? 1.5f : 1.0f);
            EXPECT_FLOAT_EQ(uv.y, 0.5f);
        }
    }
}

TEST_F(Subdivide, FaceRunningAlongAnEdgeTwiceUsesOnlyTheFacesThatExist)
{
    // The centre point 4 of a 2x2 grid with a spike: the first quad runs out
    // to point 9 and back, so the edge 4-9 has two uses by one face and no
    // second face.
    auto mesh = std::make_unique<SimpleSolid>();
    for (int j = 0; j <= 2; j++)
        for (int i = 0; i <= 2; i++) mesh->AddPoint({float(i), float(j), 0});
    mesh->AddPoint({0.5f, 0.5f, 0});
    AddFace(*mesh, {0, 3, 4, 9, 4, 1});
    AddFace(*mesh, {1, 4, 5, 2});
    AddFace(*mesh, {3, 6, 7, 4});
    AddFace(*mesh, {4, 7, 8, 5});
    auto out = mesh->Subdivide(0.0f);
    ASSERT_TRUE(out);
    EXPECT_EQ(Problems(*out), 0);
    for (int i = 0; i < out->pointCount; i++) {
        EXPECT_TRUE(std::isfinite(out->points[i].x) && std::isfinite(out->points[i].y)) << i;
        EXPECT_EQ(out->points[i].z, 0.0f) << i;
    }
    // The centre stays inside the grid.
    const int centre = out->pointCount - 5; // vertex points of 0..8 come last
    EXPECT_GT(out->points[centre].x, 0.5f);
    EXPECT_LT(out->points[centre].x, 1.5f);
    EXPECT_TRUE(Boxes().empty());
}

// The quads rebuilt one by one through the face builder: the edges must come
// out with the same numbers, ends and directions as the subdivided mesh's.
void ExpectNumberedAsTheBuilderNumbers(const SimpleSolid& out)
{
    SimpleSolid rebuilt;
    for (int i = 0; i < out.pointCount; i++) rebuilt.AddPoint(out.points[i]);
    for (int f = 0; f < out.faceCount; f++) {
        rebuilt.OpenFace(out.faces[f].material, 0);
        for (int k = 0; k < out.faces[f].edgeCount; k++) rebuilt.VertexN(out.GetFacePoint(f, k));
        rebuilt.CloseFace();
    }
    ASSERT_EQ(rebuilt.edgeCount, out.edgeCount);
    for (int e = 1; e < out.edgeCount; e++) {
        EXPECT_EQ(rebuilt.edges[e].p, out.edges[e].p) << e;
        EXPECT_EQ(rebuilt.edges[e].q, out.edges[e].q) << e;
    }
    for (int f = 0; f < out.faceCount; f++)
        for (int k = 0; k < out.faces[f].edgeCount; k++)
            EXPECT_EQ(rebuilt.indexPool[rebuilt.faces[f].faceBase + k], out.indexPool[out.faces[f].faceBase + k])
                << f << " " << k;
}

TEST_F(Subdivide, EdgesAreNumberedAsTheFaceBuilderNumbersThem)
{
    std::vector<std::unique_ptr<SimpleSolid>> meshes;
    for (const MeshFixture& fixture : AllMeshFixtures()) meshes.push_back(fixture.make());
    meshes.push_back(TexturedPair(true));
    // A face that runs along one edge there and back.
    auto spike = MakeGrid(1, 1);
    spike->AddPoint({0.5f, 0.5f, 0});
    AddFace(*spike, {0, 4, 0, 1, 3});
    meshes.push_back(std::move(spike));
    // Faces of more corners than the quad writer keeps in hand: a 70-gon
    // that runs out to a spike and back at its first corner, beside a quad.
    auto longFace = std::make_unique<SimpleSolid>();
    for (int i = 0; i < 70; i++)
        longFace->AddPoint({std::cos(0.09f * float(i)), std::sin(0.09f * float(i)), 0});
    longFace->AddPoint({0, 0, 1});
    longFace->AddPoint({1.5f, 0.5f, 0});
    longFace->OpenFace(0, 0);
    for (int corner : {0, 70, 0}) longFace->VertexN(corner);
    for (int i = 1; i < 70; i++) longFace->VertexN(i);
    longFace->CloseFace();
    AddFace(*longFace, {1, 0, 71, 2});
    meshes.push_back(std::move(longFace));
    for (const auto& mesh : meshes) {
        auto once = mesh->Subdivide(0.0f);
        ExpectNumberedAsTheBuilderNumbers(*once);
        ExpectNumberedAsTheBuilderNumbers(*once->Subdivide(0.0f));
    }
}

TEST_F(Subdivide, EveryFixtureStaysConsistent)
{
    for (const MeshFixture& fixture : AllMeshFixtures()) {
        SCOPED_TRACE(fixture.name);
        auto mesh = fixture.make();
        auto out = mesh->Subdivide(0.25f);
        EXPECT_EQ(Problems(*out), 0);
        out->ComputeNormals();
        EXPECT_EQ(Problems(*out), 0);
        EXPECT_EQ(Problems(*mesh), 0);
    }
}

// Large meshes write their quads on several threads; one thread (one part)
// writes them one face after another. Every array comes out the same either
// way, the edge lookup chains and the face builder's last quad included.
void ExpectSameArrays(const SimpleSolid& got, const SimpleSolid& want)
{
    auto same = [](const void* a, const void* b, size_t bytes) { return bytes == 0 || std::memcmp(a, b, bytes) == 0; };
    ASSERT_EQ(got.pointCount, want.pointCount);
    ASSERT_EQ(got.edgeCount, want.edgeCount);
    ASSERT_EQ(got.faceCount, want.faceCount);
    ASSERT_EQ(got.indexCount, want.indexCount);
    ASSERT_EQ(got.texCoordCount, want.texCoordCount);
    EXPECT_TRUE(same(got.points.get(), want.points.get(), sizeof(Point3) * size_t(want.pointCount)));
    EXPECT_TRUE(same(got.pointFlags.get(), want.pointFlags.get(), size_t(want.pointCount)));
    EXPECT_TRUE(same(got.edgeLookupHeads.get(), want.edgeLookupHeads.get(), 4 * size_t(want.pointCount)));
    EXPECT_TRUE(same(got.edgeLookupNext.get(), want.edgeLookupNext.get(), 4 * size_t(want.edgeCount)));
    for (int e = 0; e < want.edgeCount; e++) {
        EXPECT_EQ(got.edges[e].p, want.edges[e].p) << e;
        EXPECT_EQ(got.edges[e].q, want.edges[e].q) << e;
        EXPECT_EQ(got.edges[e].flags, want.edges[e].flags) << e;
    }
    EXPECT_TRUE(same(got.faces.get(), want.faces.get(), sizeof(SSFace) * size_t(want.faceCount)));
    EXPECT_TRUE(same(got.indexPool.get(), want.indexPool.get(), 4 * size_t(want.indexCount)));
    EXPECT_TRUE(same(got.texCoords.get(), want.texCoords.get(), sizeof(Point2) * size_t(want.texCoordCount)));
    EXPECT_EQ(got.boundsMin, want.boundsMin);
    EXPECT_EQ(got.boundsMax, want.boundsMax);
}

struct BuilderState {
    int faceIndex, cornerCount, texCoord;
    std::vector<int32_t> points, texCoords;
    bool operator==(const BuilderState&) const = default;
};

BuilderState LastQuad()
{
    const SSFaceBuilder& b = theFaceBuilder;
    return {b.faceIndex, b.cornerCount, b.currentTexCoord,
            std::vector<int32_t>(b.cornerPoints.begin(), b.cornerPoints.begin() + b.cornerCount),
            std::vector<int32_t>(b.cornerTexCoords.begin(), b.cornerTexCoords.begin() + b.cornerCount)};
}

TEST_F(Subdivide, SeveralThreadsGiveWhatOneGives)
{
    std::vector<std::pair<std::string, std::function<std::unique_ptr<SimpleSolid>()>>> cages;
    for (const MeshFixture& fixture : AllMeshFixtures()) cages.push_back({fixture.name, fixture.make});
    cages.push_back({"textured, seam", [] { return TexturedPair(true); }});
    cages.push_back({"grid, sharp and hidden edges", [] {
                         auto grid = MakeGrid(12, 9);
                         for (int e = 1; e < grid->edgeCount; e += 5)
                             grid->edges[e].flags |= (2u << EDGE_ROUND_LEVEL_SHIFT) | (e % 2 ? EDGE_HIDDEN : 0);
                         return grid;
                     }});
    // (A point that is not a number spreads to the points made around it;
    // the bounds stay those one pass in order gives.)
    cages.push_back({"grid, a point not a number", [] {
                         auto grid = MakeGrid(12, 9);
                         grid->points[40].y = std::nanf("");
                         return grid;
                     }});
    cages.push_back({"spike", [] {
                         auto spike = MakeGrid(3, 3);
                         spike->AddPoint({0.5f, 0.5f, 1.0f});
                         AddFace(*spike, {0, 16, 0, 1});
                         return spike;
                     }});
    for (const auto& [name, make] : cages) {
        SCOPED_TRACE(name);
        for (float tension : {0.0f, 0.3f}) {
            SetParallelWorkers(1);
            std::vector<std::unique_ptr<SimpleSolid>> alone;
            std::vector<BuilderState> aloneLast;
            alone.push_back(make()->Subdivide(tension));
            aloneLast.push_back(LastQuad());
            for (int level = 1; level < 3; level++) {
                alone.push_back(alone.back()->Subdivide(tension));
                aloneLast.push_back(LastQuad());
            }
            for (int workers : {2, 3, 8}) {
                SCOPED_TRACE(workers);
                SetParallelWorkers(workers);
                std::unique_ptr<SimpleSolid> mesh = make();
                for (int level = 0; level < 3; level++) {
                    mesh = mesh->Subdivide(tension);
                    EXPECT_EQ(LastQuad(), aloneLast[level]);
                    ExpectSameArrays(*mesh, *alone[level]);
                }
            }
        }
    }
    SetParallelWorkers(0);
}

// A grid of n x n quads with every seventh edge creased (some of them
// hidden too) and texture coordinates on every third face.
std::unique_ptr<SimpleSolid> CreasedTexturedGrid(int n)
{
    auto grid = MakeGrid(n, n);
    for (int e = 1; e < grid->edgeCount; e += 7)
        grid->edges[e].flags |= (2u << EDGE_ROUND_LEVEL_SHIFT) | (e % 11 == 1 ? EDGE_HIDDEN : 0);
    for (int f = 0; f < grid->faceCount; f += 3) {
        SSFace& face = grid->faces[f];
        face.flags |= FACE_HAS_TEXCOORDS;
        face.texCoordBase = grid->ReserveIndices(4);
        for (int k = 0; k < 4; k++) {
            const Point3 p = grid->points[grid->GetFacePoint(f, k)];
            grid->indexPool[face.texCoordBase + k] = grid->AddTexCoord({p.x * 0.5f, p.y + float(f % 2)});
        }
    }
    return grid;
}

// Every array of the result, the bounds and the face builder's last quad,
// folded into one number (FNV-1a over their 32-bit words; every array here
// holds a whole number of them but the point flags, padded with zeros).
uint64_t ResultHash(const SimpleSolid& mesh)
{
    uint64_t hash = 14695981039346656037ull;
    auto fold = [&hash](const void* data, size_t bytes) {
        const auto* at = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < bytes; i += 4) {
            uint32_t word = 0;
            std::memcpy(&word, at + i, std::min<size_t>(4, bytes - i));
            hash = (hash ^ word) * 1099511628211ull;
        }
    };
    const int counts[5] = {mesh.pointCount, mesh.edgeCount, mesh.faceCount, mesh.indexCount, mesh.texCoordCount};
    fold(counts, sizeof counts);
    fold(mesh.points.get(), sizeof(Point3) * size_t(mesh.pointCount));
    fold(mesh.pointFlags.get(), size_t(mesh.pointCount));
    fold(mesh.edgeLookupHeads.get(), 4 * size_t(mesh.pointCount));
    fold(mesh.edgeLookupNext.get(), 4 * size_t(mesh.edgeCount));
    fold(mesh.edges.get(), sizeof(SSEdge) * size_t(mesh.edgeCount));
    // Each face's fields with its binormal entry between its normal run and
    // its texture coordinates, where the face record once held it, so the
    // hashes stand whatever the record's layout.
    for (int f = 0; f < mesh.faceCount; f++) {
        const SSFace& face = mesh.faces[f];
        const SSFaceBinormals binormals = mesh.FaceBinormals(f);
        const int32_t words[10] = {int32_t(face.flags), face.normalIndex,   face.faceBase,     face.normalBase,
                                   binormals.index,     binormals.base,     face.texCoordBase, mesh.FaceMirror(f),
                                   face.edgeCount,      face.material};
        fold(words, sizeof words);
    }
    fold(mesh.indexPool.get(), 4 * size_t(mesh.indexCount));
    fold(mesh.texCoords.get(), sizeof(Point2) * size_t(mesh.texCoordCount));
    fold(&mesh.boundsMin, sizeof mesh.boundsMin);
    fold(&mesh.boundsMax, sizeof mesh.boundsMax);
    const BuilderState last = LastQuad();
    fold(&last.faceIndex, sizeof(int) * 3);
    fold(last.points.data(), 4 * last.points.size());
    fold(last.texCoords.data(), 4 * last.texCoords.size());
    return hash;
}

// The (side + 1)^2 points of a bumpy grid of unit cells, no faces yet.
std::unique_ptr<SimpleSolid> BumpyGridPoints(int side)
{
    auto mesh = std::make_unique<SimpleSolid>();
    for (int j = 0; j <= side; j++)
        for (int i = 0; i <= side; i++)
            mesh->AddPoint({float(i), float(j), 0.3f * std::sin(0.7f * float(i)) * std::cos(0.5f * float(j))});
    return mesh;
}

// A bumpy grid of cells made into quads, pairs of triangles and hexagons
// over two cells, the pattern shifted from row to row.
std::unique_ptr<SimpleSolid> MixedCage(int side)
{
    auto mesh = BumpyGridPoints(side);
    auto at = [side](int i, int j) { return j * (side + 1) + i; };
    for (int j = 0; j < side; j++) {
        for (int i = 0, block = j % 3; i < side; block = (block + 1) % 3) {
            if (block == 0 || i + 2 > side) {
                AddFace(*mesh, {at(i, j), at(i + 1, j), at(i + 1, j + 1), at(i, j + 1)});
                i++;
            } else if (block == 1) {
                AddFace(*mesh, {at(i, j), at(i + 1, j), at(i + 1, j + 1)});
                AddFace(*mesh, {at(i, j), at(i + 1, j + 1), at(i, j + 1)});
                i++;
            } else {
                AddFace(*mesh, {at(i, j), at(i + 1, j), at(i + 2, j), at(i + 2, j + 1), at(i + 1, j + 1), at(i, j + 1)});
                i += 2;
            }
        }
    }
    return mesh;
}

// The benchmark's mixed cage: along each row a quad, two triangles, a
// hexagon over two cells, and a pentagon and a triangle over two cells, the
// pattern shifted from row to row; cells left at a row's end are quads.
std::unique_ptr<SimpleSolid> PentagonCage(int side)
{
    auto mesh = BumpyGridPoints(side);
    auto at = [side](int i, int j) { return j * (side + 1) + i; };
    for (int j = 0; j < side; j++) {
        int i = 0;
        for (int block = j % 4; i < side; block = (block + 1) % 4) {
            const int width = block < 2 ? 1 : 2;
            if (i + width > side || block == 0) {
                AddFace(*mesh, {at(i, j + 1), at(i + 1, j + 1), at(i + 1, j), at(i, j)});
            } else if (block == 1) {
                AddFace(*mesh, {at(i + 1, j + 1), at(i + 1, j), at(i, j)});
                AddFace(*mesh, {at(i, j + 1), at(i + 1, j + 1), at(i, j)});
            } else if (block == 2) {
                AddFace(*mesh, {at(i, j + 1), at(i + 1, j + 1), at(i + 2, j + 1), at(i + 2, j), at(i + 1, j), at(i, j)});
            } else {
                AddFace(*mesh, {at(i + 1, j + 1), at(i + 2, j + 1), at(i + 2, j), at(i + 1, j), at(i, j)});
                AddFace(*mesh, {at(i, j + 1), at(i + 1, j + 1), at(i, j)});
            }
            i += i + width > side ? 1 : width;
        }
    }
    return mesh;
}

// Cages large enough that every pass runs in parts with the workers left at
// their default, subdivided three times on one thread and on several: every
// array comes out as these numbers, taken from the one-face-after-another
// build. (A change meant only to make subdivision faster must leave them.)
TEST_F(Subdivide, LargeCagesGiveTheSameArraysToTheLastBit)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<SimpleSolid>()> make;
        float tension;
        uint64_t hashes[3];
    };
    const Case cases[] = {
        {"grid", [] { return MakeGrid(50, 50); }, 0.0f, {14075655844391741167ull, 17788562547312387391ull, 9213495983024636588ull}},
        {"mixed", [] { return MixedCage(50); }, 0.0f, {9543739756988769214ull, 1990736991007192809ull, 13721700538483249516ull}},
        {"grid, creases, hidden edges and texture coordinates",
         [] { return CreasedTexturedGrid(50); },
         0.0f, {15801833940385199614ull, 5565889462140575044ull, 13120021929997138984ull}},
        {"mixed, tension", [] { return MixedCage(50); }, 0.3f, {10707313254627101268ull, 4233558187291216081ull, 12011509279056859212ull}},
        {"cube", [] { return MakeCube(); }, 0.0f, {16363664823693094044ull, 12947511744299897919ull, 8387267149012885241ull}},
        {"pentagons", [] { return PentagonCage(50); }, 0.0f, {7186838935270012492ull, 14818275540120768217ull, 1768566342482337315ull}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int workers : {1, 0, 3, 8}) {
            SCOPED_TRACE(workers);
            SetParallelWorkers(workers);
            std::unique_ptr<SimpleSolid> mesh = c.make();
            for (int level = 0; level < 3; level++) {
                mesh = mesh->Subdivide(c.tension);
                EXPECT_EQ(ResultHash(*mesh), c.hashes[level]) << "level " << level + 1;
            }
        }
    }
    SetParallelWorkers(0);
}

// The same cages noting the steps (the points' recipes, as the quick
// update of the points reads them), and their normals and binormals once
// made: every array and every step's lists come out as these numbers.
TEST_F(Subdivide, StepsAndNormalsOfLargeCagesStayTheSameToTheLastBit)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<SimpleSolid>()> make;
        float tension;
        uint64_t steps[3], normals[3];
    };
    const Case cases[] = {
        {"grid, creases, hidden edges and texture coordinates",
         [] { return CreasedTexturedGrid(20); },
         0.0f, {17272475749026012533ull, 18419753786237970378ull, 6520202877352002187ull},
         {8326731555040356409ull, 9436747024138358877ull, 4239538220987993264ull}},
        {"mixed, tension", [] { return MixedCage(20); }, 0.3f,
         {17229619464786366777ull, 13094795269662009303ull, 4604253046610417244ull},
         {16311352859090976750ull, 18012146415647834303ull, 2795001547215386590ull}},
        {"pentagons", [] { return PentagonCage(20); }, 0.0f,
         {241854401463888961ull, 17404200485872629150ull, 8922090240595512970ull},
         {14388447080022588139ull, 5254345166664648767ull, 14978960629059994298ull}},
    };
    auto fold = [](uint64_t& hash, const void* data, size_t bytes) {
        const auto* at = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < bytes; i += 4) {
            uint32_t word = 0;
            std::memcpy(&word, at + i, std::min<size_t>(4, bytes - i));
            hash = (hash ^ word) * 1099511628211ull;
        }
    };
    auto foldList = [&fold](uint64_t& hash, const auto& list) {
        const uint32_t size = uint32_t(list.size());
        fold(hash, &size, sizeof size);
        fold(hash, list.data(), sizeof(list[0]) * list.size());
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        for (int workers : {1, 3}) {
            SCOPED_TRACE(workers);
            SetParallelWorkers(workers);
            std::unique_ptr<SimpleSolid> mesh = c.make();
            for (int level = 0; level < 3; level++) {
                SubdivisionStep step;
                mesh = mesh->Subdivide(c.tension, &step);
                uint64_t hash = ResultHash(*mesh);
                fold(hash, &step.oldPointCount, sizeof step.oldPointCount);
                foldList(hash, step.faceStart);
                foldList(hash, step.faceCorners);
                foldList(hash, step.edgeRules);
                foldList(hash, step.vertexRules);
                foldList(hash, step.ringStart);
                foldList(hash, step.ringEnds);
                foldList(hash, step.ringFaceStart);
                foldList(hash, step.ringFaces);
                EXPECT_EQ(hash, c.steps[level]) << "level " << level + 1;
                // The normals of a copy, so that the next step starts from the same mesh.
                SimpleSolid shaded;
                shaded.AppendMesh(*mesh, Float4x4{});
                shaded.ComputeNormals(true);
                uint64_t normals = 14695981039346656037ull;
                for (int f = 0; f < shaded.faceCount; f++) {
                    const SSFace& face = shaded.faces[f];
                    const SSFaceBinormals binormals = shaded.FaceBinormals(f);
                    const int32_t words[5] = {int32_t(face.flags), face.normalIndex, face.normalBase, binormals.index,
                                              binormals.base};
                    fold(normals, words, sizeof words);
                }
                fold(normals, shaded.normals.get(), sizeof(Point3) * size_t(shaded.normalCount));
                fold(normals, shaded.binormals.get(), sizeof(Point3) * size_t(shaded.binormalCount));
                EXPECT_EQ(normals, c.normals[level]) << "level " << level + 1;
            }
        }
    }
    SetParallelWorkers(0);
}

} // namespace
