// Loop and ring selection across quads.
#include "mesh/LoopSelection.h"
#include "support/MeshFixtures.h"

namespace {

using LoopSelection = MeshTest;

std::vector<int> SelectedEdges(const SimpleSolid& mesh)
{
    std::vector<int> out;
    for (int e = 1; e < mesh.edgeCount; e++)
        if (mesh.IsEdgeSelected(e)) out.push_back(e);
    return out;
}

std::vector<int> SelectedPoints(const SimpleSolid& mesh)
{
    std::vector<int> out;
    for (int i = 0; i < mesh.pointCount; i++)
        if (mesh.IsPointSelected(i)) out.push_back(i);
    return out;
}

// Point (i, j) of a 4 by 4 grid.
int At(int i, int j) { return j * 5 + i; }

TEST_F(LoopSelection, LoopRunsStraightAcrossTheGridAndStopsAtTheBorder)
{
    auto grid = MakeGrid(4, 4);
    grid->SelectEdge(grid->FindEdge(At(2, 1), At(2, 2)), true);
    EXPECT_EQ(grid->SelectQuadLoop(), 3);
    std::vector<int> line;
    for (int j = 0; j < 4; j++) line.push_back(grid->FindEdge(At(2, j), At(2, j + 1)));
    std::sort(line.begin(), line.end());
    EXPECT_EQ(SelectedEdges(*grid), line);
    EXPECT_EQ(SelectedPoints(*grid), (std::vector<int>{At(2, 0), At(2, 1), At(2, 2), At(2, 3), At(2, 4)}));
    // Every walked edge keeps its mark; nothing else was walked.
    for (int e = 1; e < grid->edgeCount; e++) EXPECT_EQ(grid->IsEdgeMarked(e), grid->IsEdgeSelected(e)) << e;
    // Again: nothing new.
    EXPECT_EQ(grid->SelectQuadLoop(), 0);
    EXPECT_EQ(Problems(*grid), 0);
}

TEST_F(LoopSelection, RingCrossesTheRowOfQuadsToBothBorders)
{
    auto grid = MakeGrid(4, 4);
    grid->SelectEdge(grid->FindEdge(At(2, 1), At(2, 2)), true);
    EXPECT_EQ(grid->SelectQuadRing(), 4);
    std::vector<int> ring;
    for (int i = 0; i <= 4; i++) ring.push_back(grid->FindEdge(At(i, 1), At(i, 2)));
    std::sort(ring.begin(), ring.end());
    EXPECT_EQ(SelectedEdges(*grid), ring);
    EXPECT_EQ(SelectedPoints(*grid).size(), 10u);
}

TEST_F(LoopSelection, WalksEndWhereTheTopologyIsNotAQuadGrid)
{
    struct Case {
        const char* name;
        std::function<std::unique_ptr<SimpleSolid>()> make;
        int a, b;       // the selected edge
        int loop, ring; // edges newly selected
    };
    const Case cases[] = {
        // A border edge has one face: neither walk leaves it.
        {"border", [] { return MakeGrid(4, 4); }, At(0, 1), At(0, 2), 0, 0},
        // Cube corners have three faces: no loop; a ring goes round the cube.
        {"cube", &MakeCube, 0, 1, 0, 3},
        // The hole's corner (1, 1) has three faces: the loop stops there; the
        // ring runs along the row below the hole.
        {"holed", &MakeHoledGrid, 1, 5, 0, 3},
        // The hole's rim has one face.
        {"rim", &MakeHoledGrid, 5, 9, 0, 0},
        // A fin on the hole's corner gives it four faces, but not four around it.
        {"fin",
         [] {
             auto mesh = MakeHoledGrid();
             AddFace(*mesh, {5, mesh->AddPoint({1, 1, 1}), mesh->AddPoint({1.5f, 1.5f, 1})});
             return mesh;
         },
         1, 5, 0, 3},
    };
    for (const Case& c : cases) {
        for (bool ring : {false, true}) {
            auto mesh = c.make();
            mesh->SelectEdge(mesh->FindEdge(c.a, c.b), true);
            EXPECT_EQ(ring ? mesh->SelectQuadRing() : mesh->SelectQuadLoop(), ring ? c.ring : c.loop)
                << c.name << (ring ? " ring" : " loop");
        }
    }
}

TEST_F(LoopSelection, EveryFixtureStaysConsistentAndTheCallbacksMatch)
{
    for (const MeshFixture& fixture : AllMeshFixtures()) {
        auto loop = fixture.make();
        auto ring = fixture.make();
        for (SimpleSolid* mesh : {loop.get(), ring.get()}) {
            mesh->ComputeNormals();
            mesh->SelectEdge(1, true);
        }
        const int looped = SimpleSolid::SelectQuadLoopCB(loop.get(), 0, 0, 0);
        const int ringed = SimpleSolid::SelectQuadRingCB(ring.get(), 0, 0, 0);
        EXPECT_GE(looped, 0) << fixture.name;
        EXPECT_GE(ringed, 0) << fixture.name;
        EXPECT_EQ(Problems(*loop), 0) << fixture.name;
        EXPECT_EQ(Problems(*ring), 0) << fixture.name;
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(LoopSelection, LongLoopsDoNotDependOnTheCallStack)
{
    auto strip = MakeGrid(1, 50000);
    strip->SelectEdge(strip->FindEdge(2, 3), true);
    EXPECT_EQ(strip->SelectQuadRing(), 50000);
}

} // namespace
