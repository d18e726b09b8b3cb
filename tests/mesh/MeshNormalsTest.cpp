// Face normals, edge kinds, smoothing groups, binormals and the facing pass.
#include "support/MeshFixtures.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

using MeshNormals = MeshTest;

uint32_t Kind(const SimpleSolid& mesh, int e) { return (mesh.edges[e].flags & EDGE_KIND) >> EDGE_KIND_SHIFT; }

Point3 CornerNormal(const SimpleSolid& mesh, int face, int corner)
{
    Point3 n;
    mesh.GetNormal(mesh.GetFaceCornerNormal(face, corner), n);
    return n;
}

TEST_F(MeshNormals, CubeIsFacetedAt45AndSmoothAbove90)
{
    const Point3 outward[6] = {{0, 0, -1}, {0, 0, 1}, {1, 0, 0}, {-1, 0, 0}, {0, 1, 0}, {0, -1, 0}};
    auto cube = MakeCube();
    cube->ComputeNormals();
    EXPECT_EQ(cube->normalCount, 30);
    for (int f = 0; f < 6; f++) {
        Point3 n;
        ASSERT_TRUE(cube->GetFaceNormal(f, n));
        ExpectNearPoint(n, outward[f]);
        for (int k = 0; k < 4; k++) ExpectNearPoint(CornerNormal(*cube, f, k), outward[f]);
    }
    for (int e = 1; e < cube->edgeCount; e++) EXPECT_EQ(Kind(*cube, e), EDGE_KIND_HARD);

    cube->smoothingAngle = 90.5f;
    cube->ComputeNormals();
    EXPECT_EQ(cube->normalCount, 14);
    const float c = 1.0f / std::sqrt(3.0f);
    for (int f = 0; f < 6; f++) {
        for (int k = 0; k < 4; k++) {
            const Point3& p = cube->points[cube->GetFacePoint(f, k)];
            ExpectNearPoint(CornerNormal(*cube, f, k), Point3{p.x * c, p.y * c, p.z * c});
        }
    }
    for (int e = 1; e < cube->edgeCount; e++) EXPECT_EQ(Kind(*cube, e), EDGE_KIND_SMOOTH);
    EXPECT_EQ(cube->normalCapacity, 14); // trimmed
    EXPECT_FALSE(cube->HasEdgeLookup());
    EXPECT_EQ(Problems(*cube), 0);
}

TEST_F(MeshNormals, EdgeKindsOfBordersCreasesAndLooseEdges)
{
    auto grid = MakeGrid(2, 1);
    grid->smoothingAngle = 180.0f;
    const int middle = grid->FindEdge(1, 4);
    grid->edges[middle].flags |= EDGE_CREASED;
    const int loose = grid->AddEdge(0, 5);
    grid->ComputeNormals();
    EXPECT_EQ(Kind(*grid, middle), EDGE_KIND_HARD); // coplanar but creased
    EXPECT_EQ(Kind(*grid, grid->FindEdge(0, 1)), EDGE_KIND_BORDER);
    EXPECT_EQ(Kind(*grid, loose), EDGE_KIND_UNUSED);
    // Three faces on one edge.
    SimpleSolid fan;
    for (Point3 p : {Point3{0, 0, 0}, {0, 1, 0}, {1, 0, 0}, {-1, 0, 0}, {0, 0, 1}}) fan.AddPoint(p);
    AddFace(fan, {0, 1, 2});
    AddFace(fan, {1, 0, 3});
    AddFace(fan, {0, 1, 4});
    fan.ComputeNormals();
    EXPECT_EQ(Kind(fan, fan.FindEdge(0, 1)), EDGE_KIND_SHARED);
    // A single quad: borders all round, corners equal to the face normal.
    auto quad = MakeGrid(1, 1);
    quad->ComputeNormals();
    for (int e = 1; e < quad->edgeCount; e++) EXPECT_EQ(Kind(*quad, e), EDGE_KIND_BORDER);
    for (int k = 0; k < 4; k++) ExpectNearPoint(CornerNormal(*quad, 0, k), Point3{0, 0, 1});
    EXPECT_EQ(quad->normalCount, 5);
    EXPECT_EQ(Problems(*grid) + Problems(fan) + Problems(*quad), 0);
}

TEST_F(MeshNormals, InconsistentNeighboursAreNotSmoothedTogether)
{
    // Two faces folded by 90 degrees: smooth at 180 when wound consistently,
    // but not when both run along the shared edge the same way.
    for (bool consistent : {true, false}) {
        SCOPED_TRACE(consistent ? "consistent" : "inconsistent");
        SimpleSolid mesh;
        for (Point3 p : {Point3{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 1}, {0, 0, 1}}) mesh.AddPoint(p);
        AddFace(mesh, {0, 1, 2, 3});
        if (consistent)
            AddFace(mesh, {0, 5, 4, 1});
        else
            AddFace(mesh, {1, 4, 5, 0});
        mesh.smoothingAngle = 180.0f;
        mesh.ComputeNormals();
        const int corner = mesh.FindCornerOfPoint(0, 1);
        const Point3 n = CornerNormal(mesh, 0, corner);
        if (consistent) {
            EXPECT_EQ(mesh.normalCount, 2 + 6);
            EXPECT_GT(std::fabs(n.x), 0.5f);
        } else {
            EXPECT_EQ(mesh.normalCount, 2 + 8);
            Point3 face;
            mesh.GetFaceNormal(0, face);
            ExpectNearPoint(n, face);
        }
        EXPECT_EQ(Problems(mesh), 0);
    }
}

TEST_F(MeshNormals, FaceNormalComesFromTheSquarestCorner)
{
    // The second corner is nearer a right angle than the first and decides.
    SimpleSolid mesh;
    for (Point3 p : {Point3{0, 0, 0}, {10, 0.1f, 0}, {10, 5, 0}, {0, 5, 0.5f}}) mesh.AddPoint(p);
    AddFace(mesh, {0, 1, 2, 3});
    Point3 n;
    ASSERT_TRUE(mesh.GetFaceNormal(0, n));
    Point3 u = mesh.points[1] - mesh.points[2], v = mesh.points[3] - mesh.points[2];
    u.Normalize();
    v.Normalize();
    Point3 expected = Cross(u, v);
    expected.Normalize();
    ExpectNearPoint(n, expected);
    // Fewer than three corners: no normal.
    AddFace(mesh, {0, 1});
    EXPECT_FALSE(mesh.GetFaceNormal(1, n));
    EXPECT_EQ(n, (Point3{1, 0, 0}));
    EXPECT_FALSE(mesh.GetFaceNormal(7, n));
    mesh.ComputeNormals();
    EXPECT_EQ(mesh.faces[1].flags & FACE_HAS_FACE_NORMAL, 0u);
    EXPECT_EQ(Problems(mesh), 1); // the two-corner face, and only it
}

TEST_F(MeshNormals, BinormalsFollowTheTextureU)
{
    SimpleSolid mesh;
    for (Point3 p : {Point3{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}}) mesh.AddPoint(p);
    // u runs along x: the binormal is where u stays constant, along y.
    for (Point2 uv : {Point2{0, 0}, {0, 1}, {1, 1}, {1, 0}}) mesh.AddTexCoord(uv);
    mesh.OpenFace(0, FACE_HAS_TEXCOORDS);
    for (int i = 0; i < 4; i++) {
        theFaceBuilder.currentTexCoord = i;
        mesh.VertexN(i);
    }
    mesh.CloseFace();
    // Equal u at every corner: along the midpoint of the lo-hi side, t = 0.5.
    mesh.AddTexCoord({0.5f, 0});
    mesh.OpenFace(0, FACE_HAS_TEXCOORDS);
    theFaceBuilder.currentTexCoord = 4;
    for (int i : {0, 1, 2}) mesh.VertexN(i);
    mesh.CloseFace();
    // No texture coordinates: (0, 1, 0).
    AddFace(mesh, {3, 2, 1});

    mesh.ComputeNormals(true);
    ASSERT_EQ(mesh.binormalCount >= 3, true);
    Point3 b;
    ASSERT_TRUE(mesh.GetBinormal(mesh.FaceBinormals(0).index, b));
    ExpectNearPoint(b, Point3{0, 1, 0});
    ASSERT_TRUE(mesh.GetBinormal(mesh.FaceBinormals(1).index, b));
    Point3 expected = Point3{0, 1, 0} - Point3{0.5f, 0.5f, 0};
    expected.Normalize();
    ExpectNearPoint(b, expected);
    ASSERT_TRUE(mesh.GetBinormal(mesh.FaceBinormals(2).index, b));
    ExpectNearPoint(b, Point3{0, 1, 0});
    for (int f = 0; f < 3; f++) EXPECT_TRUE(mesh.faces[f].flags & FACE_HAS_BINORMALS);
    EXPECT_EQ(Problems(mesh), 0);

    // Without a bump material or the force flag, binormals are not built.
    mesh.ComputeNormals(false);
    EXPECT_EQ(mesh.binormalCount, 0);
    EXPECT_FALSE(mesh.faces[0].flags & FACE_HAS_BINORMALS);
    EXPECT_EQ(Problems(mesh), 0);
}

// Each face's binormal and its corners' binormals by corner position.
struct FaceBinormalsSeen {
    Point3 face;
    std::vector<std::pair<Point3, Point3>> corners;
    bool operator==(const FaceBinormalsSeen&) const = default;
};

FaceBinormalsSeen SeenBinormals(const SimpleSolid& mesh, int f)
{
    FaceBinormalsSeen seen;
    EXPECT_TRUE(mesh.GetBinormal(mesh.FaceBinormals(f).index, seen.face)) << "face " << f;
    for (int k = 0; k < mesh.GetFaceEdgeCount(f); k++) {
        Point3 b;
        EXPECT_TRUE(mesh.GetBinormal(mesh.GetFaceCornerBinormal(f, k), b)) << "face " << f << " corner " << k;
        Point3 p;
        EXPECT_TRUE(mesh.GetPoint(mesh.GetFacePoint(f, k), p));
        seen.corners.emplace_back(p, b);
    }
    std::sort(seen.corners.begin(), seen.corners.end(), [](const auto& a, const auto& b) {
        return a.first.x != b.first.x ? a.first.x < b.first.x : a.first.y < b.first.y;
    });
    return seen;
}

// Binormals are kept beside the face records: they must go where the faces
// go when faces are copied, removed ahead of them, or turned over.
TEST_F(MeshNormals, BinormalsStayWithTheirFaces)
{
    // Face 0 collapses into one point when points merge; faces 1..3 are apart,
    // each with its texture turned another way, so each has its own binormals.
    auto build = [] {
        auto mesh = std::make_unique<SimpleSolid>();
        for (int k = 0; k < 4; k++) mesh->AddPoint({10, 10, 0});
        for (int i = 0; i < 4; i++) mesh->AddTexCoord({float(i), 0});
        mesh->OpenFace(0, FACE_HAS_TEXCOORDS);
        for (int k = 0; k < 4; k++) {
            theFaceBuilder.currentTexCoord = k;
            mesh->VertexN(k);
        }
        mesh->CloseFace();
        for (int f = 1; f <= 3; f++) {
            const float x = 2.0f * float(f), angle = 0.4f * float(f);
            const int first = mesh->pointCount;
            for (Point3 p : {Point3{x, 0, 0}, {x, 1, 0}, {x + 1, 1, 0}, {x + 1, 0, 0}}) {
                mesh->AddPoint(p);
                const float u = (p.x - x) * std::cos(angle) + p.y * std::sin(angle);
                mesh->AddTexCoord({u, p.y});
            }
            mesh->OpenFace(0, FACE_HAS_TEXCOORDS);
            for (int k = 0; k < 4; k++) {
                theFaceBuilder.currentTexCoord = first + k;
                mesh->VertexN(first + k);
            }
            mesh->CloseFace();
        }
        mesh->ComputeNormals(true);
        return mesh;
    };
    const auto original = build();
    std::vector<FaceBinormalsSeen> before;
    for (int f = 1; f <= 3; f++) before.push_back(SeenBinormals(*original, f));
    ASSERT_NE(before[0], before[1]);

    struct Case {
        const char* name;
        std::function<std::unique_ptr<SimpleSolid>(std::unique_ptr<SimpleSolid>)> edit;
        int firstKept; // where face 1 is afterwards
    };
    const Case cases[] = {
        {"clone", [](auto mesh) { return mesh->Clone(); }, 1},
        {"delete face 0",
         [](auto mesh) {
             mesh->DeleteFaces(false, true, 0);
             return mesh;
         },
         0},
        {"merge points",
         [](auto mesh) {
             mesh->SelectAllPoints();
             EXPECT_EQ(mesh->MergePoints(0.001f), 3);
             return mesh;
         },
         0},
        {"flip",
         [](auto mesh) {
             mesh->FlipFaces(false);
             return mesh;
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto edited = c.edit(build());
        ASSERT_EQ(edited->faceCount, 3 + c.firstKept);
        EXPECT_EQ(Problems(*edited), 0);
        for (int f = 0; f < 3; f++) EXPECT_EQ(SeenBinormals(*edited, c.firstKept + f), before[size_t(f)]) << f;
        // Computed again over the runs they kept, nothing else is written over.
        edited->ComputeNormals(true);
        EXPECT_EQ(Problems(*edited), 0);
        if (c.firstKept == 0) {
            EXPECT_LE(edited->faceBinormals.size(), size_t(edited->faceCount));
        }
    }
}

TEST_F(MeshNormals, BrokenFaceShowsOopsAndKeepsItsFaceNormal)
{
    auto grid = MakeGrid(2, 1);
    // Face 1's chain no longer closes at point 4.
    const SSFace& f = grid->faces[1];
    grid->indexPool[f.faceBase + 1] = grid->AddEdge(4, 2);
    grid->ComputeNormals();
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes()[0].text, "OOPS!!!");
    EXPECT_EQ(Boxes()[0].caption, "Initializion message...");
    EXPECT_EQ(Problems(*grid), 1); // the broken chain, and only it
    for (int k = 0; k < 4; k++) EXPECT_GE(grid->GetFaceCornerNormal(1, k), 0);
}

TEST_F(MeshNormals, FacingMarksFacesPointsAndEdges)
{
    auto cube = MakeCube();
    const int loose = cube->AddPoint({5, 5, 5});
    // Under the identity only face 0 turns counterclockwise on the screen;
    // the side faces project to lines and count as back-facing.
    Float4x4 view;
    cube->ComputeFacing(view, false);
    for (int f = 0; f < 6; f++) {
        const bool back = cube->faces[f].flags & FACE_BACK_FACING;
        EXPECT_EQ(back, f != 0) << f;
    }
    const uint8_t both = SP_ON_FRONT_FACE | SP_ON_BACK_FACE;
    EXPECT_EQ(cube->pointFlags[0] & both, both);
    EXPECT_EQ(cube->pointFlags[6] & both, SP_ON_BACK_FACE);
    EXPECT_EQ(cube->pointFlags[loose] & both, both);
    EXPECT_TRUE(cube->edges[cube->FindEdge(0, 1)].flags & EDGE_ON_FRONT_FACE);
    EXPECT_FALSE(cube->edges[cube->FindEdge(6, 7)].flags & EDGE_ON_FRONT_FACE);
    // A half turn about y brings face 1 round instead.
    Float4x4 turned;
    turned.RotateAboutAxis('Y', 3.14159265f);
    cube->ComputeFacing(turned, true);
    EXPECT_TRUE(cube->faces[0].flags & FACE_BACK_FACING);
    EXPECT_FALSE(cube->faces[1].flags & FACE_BACK_FACING);
    EXPECT_EQ(cube->pointFlags[6] & both, SP_ON_FRONT_FACE | SP_ON_BACK_FACE);
}

TEST_F(MeshNormals, RemoveCornerPointBuildsTheFaceWithoutIt)
{
    auto grid = MakeGrid(1, 1); // corners 0, 2, 3, 1
    EXPECT_EQ(grid->RemoveCornerPoint(0, 3), 1);
    EXPECT_EQ(grid->faces[1].edgeCount, 3);
    EXPECT_EQ(grid->GetFacePoint(1, 0), 0);
    EXPECT_EQ(grid->GetFacePoint(1, 1), 2);
    EXPECT_EQ(grid->GetFacePoint(1, 2), 1);
    EXPECT_EQ(grid->RemoveCornerPoint(1, 0), -1); // a triangle stays
    EXPECT_EQ(grid->RemoveCornerPoint(0, 9), -1);
    EXPECT_EQ(grid->RemoveCornerPoint(4, 0), -1);
    auto centroids = grid->ComputeFaceCentroids();
    ASSERT_EQ(centroids.size(), 3u);
    ExpectNearPoint(centroids[0], Point3{0.5f, 0.5f, 0});
    ExpectNearPoint(centroids[1], Point3{1.0f / 3, 1.0f / 3, 0});
    EXPECT_EQ(Problems(*grid), 0);
}

} // namespace
