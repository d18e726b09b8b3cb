// Splitting a face at two corner points, alone and with its mirror image.
#include "support/MeshFixtures.h"

#include "foundation/ProgramSwitches.h"

#include <algorithm>

namespace {

using FaceSplit = MeshTest;

std::vector<int> Corners(const SimpleSolid& mesh, int face)
{
    std::vector<int> out;
    for (int k = 0; k < mesh.GetFaceEdgeCount(face); k++) out.push_back(mesh.GetFacePoint(face, k));
    return out;
}

// The faces as sorted corner lists with their mirror faces' sorted corners,
// so results can be compared whatever the numbering.
std::vector<std::pair<std::vector<int>, std::vector<int>>> FacesWithMirrors(const SimpleSolid& mesh)
{
    std::vector<std::pair<std::vector<int>, std::vector<int>>> out;
    for (int f = 0; f < mesh.faceCount; f++) {
        std::vector<int> own = Corners(mesh, f), image;
        if (mesh.FaceMirror(f) >= 0) image = Corners(mesh, mesh.FaceMirror(f));
        std::sort(own.begin(), own.end());
        std::sort(image.begin(), image.end());
        out.push_back({own, image});
    }
    std::sort(out.begin(), out.end());
    return out;
}

TEST_F(FaceSplit, QuadSplitsBetweenOppositeCornersOnly)
{
    auto mesh = MakeGrid(1, 1); // corners 0, 2, 3, 1
    for (int i = 0; i < 4; i++) mesh->AddTexCoord({float(i), 0});
    mesh->faces[0].flags |= FACE_HAS_TEXCOORDS | FACE_SELECTED;
    mesh->faces[0].texCoordBase = mesh->ReserveIndices(4);
    const std::vector<int> texCoords{0, 3, 2, 1};
    for (int k = 0; k < 4; k++) mesh->SetFaceCornerTexCoord(0, k, texCoords[k]);

    int a = -1, b = -1;
    ASSERT_TRUE(mesh->SplitFaceAtPoints(0, 2, 1, a, b));
    EXPECT_EQ(mesh->faceCount, 3); // the face stays
    EXPECT_EQ(Corners(*mesh, a), (std::vector<int>{2, 3, 1}));
    EXPECT_EQ(Corners(*mesh, b), (std::vector<int>{1, 0, 2}));
    for (int f : {a, b})
        for (int k = 0; k < 3; k++) {
            const int corner = mesh->FindCornerOfPoint(0, mesh->GetFacePoint(f, k));
            EXPECT_EQ(mesh->GetFaceCornerTexCoord(f, k), texCoords[corner]);
        }
    EXPECT_TRUE(mesh->IsFaceSelected(a));
    EXPECT_EQ(Problems(*mesh), 0);

    struct Refused {
        const char* name;
        int face, p, q;
    };
    const Refused refused[] = {
        {"neighbours", 0, 0, 2}, {"first and last", 0, 0, 1}, {"not a corner", 0, 0, 5},
        {"same point", 0, 0, 0}, {"bad face", 7, 0, 3},       {"bad point", 0, -1, 3},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.name);
        const int faces = mesh->faceCount, edges = mesh->edgeCount;
        EXPECT_FALSE(mesh->SplitFaceAtPoints(r.face, r.p, r.q, a, b));
        EXPECT_FALSE(mesh->SplitFace(r.face, r.p, r.q));
        EXPECT_EQ(mesh->faceCount, faces);
        EXPECT_EQ(mesh->edgeCount, edges);
    }

    // SplitFace replaces the face by its pieces.
    auto quad = MakeGrid(1, 1);
    ASSERT_TRUE(quad->SplitFace(0, 0, 3));
    EXPECT_EQ(quad->faceCount, 2);
    EXPECT_EQ(quad->FindEdge(0, 3) > 0, true);
    EXPECT_EQ(Problems(*quad), 0);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(FaceSplit, FindFaceWithPointsTakesTheLowestFace)
{
    auto grid = MakeGrid(2, 1); // points (i, j) = 3j + i
    EXPECT_EQ(grid->FindFaceWithPoints(1, 4), 0);
    EXPECT_EQ(grid->FindFaceWithPoints(4, 2), 1);
    EXPECT_EQ(grid->FindFaceWithPoints(0, 2), -1);
    EXPECT_EQ(grid->FindFaceWithPoints(0, 99), -1);
}

TEST_F(FaceSplit, OneSidedFaceSplitsItsMirrorFaceToo)
{
    auto mesh = MakeMirroredMesh(); // right {0, 1, 4, 3}, left {0, 3, 5, 2}
    ASSERT_TRUE(mesh->SplitFace(0, 0, 4));
    EXPECT_EQ(mesh->faceCount, 5);
    using F = std::vector<int>;
    const std::vector<std::pair<F, F>> expected{
        {{0, 1, 4}, {0, 2, 5}}, {{0, 2, 5}, {0, 1, 4}}, {{0, 3, 4}, {0, 3, 5}},
        {{0, 3, 5}, {0, 3, 4}}, {{3, 4, 5, 6, 7}, {3, 4, 5, 6, 7}},
    };
    EXPECT_EQ(FacesWithMirrors(*mesh), expected);
    EXPECT_EQ(Problems(*mesh), 0);
}

TEST_F(FaceSplit, FacesAcrossTheMirrorPlane)
{
    // A hexagon across the plane: M0 (1,0) T0, M1 (2,1) T1, M2 (1,2) T2, and a
    // diamond A0 (0,3), M3 (1,4), A1 (0,5), T3.
    auto build = [] {
        auto mesh = std::make_unique<SimpleSolid>();
        mesh->mirrored = 1;
        const Point3 at[] = {{1, 0, 0}, {2, 1, 0}, {1, 2, 0}, {0, 3, 0}, {1, 4, 0}, {0, 5, 0}};
        for (const Point3& p : at) mesh->AddMirroredPoint(p);
        // Points: 0 M0, 1 T0, 2 M1, 3 T1, 4 M2, 5 T2, 6 A0, 7 M3, 8 T3, 9 A1.
        const int hexagon = AddFace(*mesh, {0, 2, 4, 5, 3, 1});
        const int diamond = AddFace(*mesh, {6, 7, 9, 8});
        mesh->SetMirrorFacePair(hexagon, hexagon);
        mesh->SetMirrorFacePair(diamond, diamond);
        return mesh;
    };
    using F = std::vector<int>;
    struct Case {
        const char* name;
        int face, a, b;
        std::vector<std::pair<F, F>> faces; // sorted corners with their image's
    };
    const Case cases[] = {
        {"same side, split twice", 0, 0, 4,
         {{{0, 1, 4, 5}, {0, 1, 4, 5}}, {{0, 2, 4}, {1, 3, 5}}, {{1, 3, 5}, {0, 2, 4}}, {{6, 7, 8, 9}, {6, 7, 8, 9}}}},
        {"twins, split twice", 0, 5, 1,
         {{{0, 1, 4, 5}, {0, 1, 4, 5}}, {{0, 2, 4}, {1, 3, 5}}, {{1, 3, 5}, {0, 2, 4}}, {{6, 7, 8, 9}, {6, 7, 8, 9}}}},
        {"mirror points", 0, 2, 3,
         {{{0, 1, 2, 3}, {0, 1, 2, 3}}, {{2, 3, 4, 5}, {2, 3, 4, 5}}, {{6, 7, 8, 9}, {6, 7, 8, 9}}}},
        {"both on the axis", 1, 6, 9,
         {{{0, 1, 2, 3, 4, 5}, {0, 1, 2, 3, 4, 5}}, {{6, 7, 9}, {6, 8, 9}}, {{6, 8, 9}, {6, 7, 9}}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = build();
        ASSERT_EQ(Problems(*mesh), 0);
        ASSERT_TRUE(mesh->SplitFace(c.face, c.a, c.b));
        EXPECT_EQ(FacesWithMirrors(*mesh), c.faces);
        EXPECT_EQ(Problems(*mesh), 0);
    }

    // One point on the axis: the pentagon of the fixture at A1 and M2.
    auto mesh = MakeMirroredMesh(); // pentagon {5, 3, 4, 6, 7}
    ASSERT_TRUE(mesh->SplitFace(2, 3, 6));
    EXPECT_EQ(mesh->faceCount, 5);
    const std::vector<std::pair<F, F>> pieces{{{3, 4, 6}, {3, 5, 7}}, {{3, 5, 7}, {3, 4, 6}}, {{3, 6, 7}, {3, 6, 7}}};
    auto all = FacesWithMirrors(*mesh);
    for (const auto& p : pieces) EXPECT_NE(std::find(all.begin(), all.end(), p), all.end());
    EXPECT_EQ(Problems(*mesh), 0);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(FaceSplit, SplitsWithoutAMirrorImageAreRefused)
{
    // M1 to T2 across the pentagon: its image T1-M2 would cross it.
    auto mesh = MakeMirroredMesh();
    const int faces = mesh->faceCount, edges = mesh->edgeCount;
    EXPECT_FALSE(mesh->SplitFace(2, 4, 7));
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Mirrored meshes can't split a face between these points");
    EXPECT_EQ(mesh->faceCount, faces);
    EXPECT_EQ(mesh->edgeCount, edges);
    EXPECT_EQ(Problems(*mesh), 0);

    // A one-sided face whose mirror face is missing: the split is taken back.
    CheckStructures = false;
    mesh->BuildEdgeLookup();
    mesh->SetFaceMirror(0, -1);
    EXPECT_FALSE(mesh->SplitFace(0, 0, 4));
    EXPECT_EQ(mesh->faceCount, faces);
    EXPECT_EQ(mesh->edgeCount, edges);
    EXPECT_EQ(Boxes().size(), 2u);
    // The chord went, from the lookup lists too: it is made anew.
    EXPECT_EQ(mesh->FindOrAddEdge(0, 4), edges);
    EXPECT_EQ(mesh->edgeCount, edges + 1);
}

} // namespace
