// Selections that find broken topology, and splitting loose edges where they
// cross.
#include "mesh/CleanupSelection.h"
#include "support/MeshFixtures.h"

namespace {

using CleanupSelection = MeshTest;

int CountSelected(const SimpleSolid& mesh, char kind)
{
    int n = 0;
    if (kind == 'p')
        for (int i = 0; i < mesh.pointCount; i++) n += mesh.IsPointSelected(i);
    if (kind == 'e')
        for (int e = 1; e < mesh.edgeCount; e++) n += mesh.IsEdgeSelected(e);
    if (kind == 'f')
        for (int f = 0; f < mesh.faceCount; f++) n += mesh.IsFaceSelected(f);
    return n;
}

TEST_F(CleanupSelection, MalformedEdgesReplaceTheSelectionOnlyWhenFound)
{
    auto grid = MakeGrid(2, 1);
    grid->SelectFace(0);
    grid->SelectEdge(1, true);
    EXPECT_EQ(grid->SelectMalformedEdges(), 0);
    EXPECT_TRUE(grid->IsFaceSelected(0));
    EXPECT_TRUE(grid->IsEdgeSelected(1));
    EXPECT_EQ(MalformedEdgesStatusText(0), "No malformed edges found.");

    // Two fins on the edge (0, 1) of the quad make it shared by three faces.
    auto fins = MakeGrid(1, 1);
    fins->AddPoint({0.5f, 0, 1});
    fins->AddPoint({0.5f, 0, -1});
    AddFace(*fins, {0, 1, 4});
    AddFace(*fins, {1, 0, 5});
    fins->SelectAllPoints();
    fins->SelectFace(1);
    EXPECT_EQ(SimpleSolid::SelectMalformedEdgesCB(fins.get(), 0, 0, 0), 1);
    EXPECT_EQ(CountSelected(*fins, 'e'), 1);
    EXPECT_TRUE(fins->IsEdgeSelected(fins->FindEdge(0, 1)));
    EXPECT_EQ(CountSelected(*fins, 'p'), 0);
    EXPECT_EQ(CountSelected(*fins, 'f'), 0);
    EXPECT_EQ(MalformedEdgesStatusText(2), "2 malformed edges (used by more than 2 faces).");
}

TEST_F(CleanupSelection, OrphansAreEdgesAndPointsOfNoFace)
{
    auto grid = MakeGrid(1, 1);
    grid->SelectFace(0);
    grid->AddPoint({5, 0, 0});
    grid->AddPoint({6, 0, 0});
    grid->AddPoint({7, 0, 0});
    grid->AddEdge(4, 5);
    EXPECT_EQ(grid->SelectOrphans(), 65536 + 3);
    EXPECT_EQ(CountSelected(*grid, 'e'), 1);
    EXPECT_EQ(CountSelected(*grid, 'p'), 3);
    EXPECT_EQ(CountSelected(*grid, 'f'), 0);
    EXPECT_EQ(OrphansStatusText(65536 + 3), "1 edges and 3 points not used in any face.");
    EXPECT_EQ(OrphansStatusText(0), "No orphans found.");

    // Without the pentagon of the mirrored mesh its top edges and points are
    // left over, on both sides.
    auto mirrored = MakeMirroredMesh();
    mirrored->DeleteFaces(false, true, 2);
    EXPECT_EQ(SimpleSolid::SelectOrphansCB(mirrored.get(), 0, 0, 0), 3 * 65536 + 2);
    EXPECT_EQ(CountSelected(*mirrored, 'e'), 3);
    EXPECT_TRUE(mirrored->IsPointSelected(6) && mirrored->IsPointSelected(7));

    auto cube = MakeCube();
    cube->SelectAllEdges();
    EXPECT_EQ(cube->SelectOrphans(), 0);
    EXPECT_EQ(CountSelected(*cube, 'e'), 0);
}

// Loose edges between the given point pairs, selected and classified.
std::unique_ptr<SimpleSolid> LooseEdges(std::initializer_list<std::pair<Point3, Point3>> segments)
{
    auto mesh = std::make_unique<SimpleSolid>();
    for (const auto& [a, b] : segments) mesh->AddEdge(mesh->AddPoint(a), mesh->AddPoint(b));
    mesh->ComputeNormals();
    mesh->SelectAllEdges();
    return mesh;
}

TEST_F(CleanupSelection, CrossingLooseEdgesMeetAtANewSelectedPoint)
{
    auto mesh = LooseEdges({{{0, 0, 0}, {2, 2, 0}}, {{0, 2, 0}, {2, 0, 0}}});
    EXPECT_EQ(mesh->IntersectEdges2D(), 1);
    ASSERT_EQ(mesh->pointCount, 5);
    EXPECT_EQ(mesh->points[4], (Point3{1, 1, 0}));
    EXPECT_EQ(mesh->edgeCount, 5);
    for (int p = 0; p < 4; p++) EXPECT_NE(mesh->FindEdge(p, 4), 0) << p;
    EXPECT_EQ(CountSelected(*mesh, 'e'), 4);
    EXPECT_EQ(CountSelected(*mesh, 'p'), 5);
    for (int e = 1; e < mesh->edgeCount; e++) {
        EXPECT_EQ((mesh->edges[e].flags & EDGE_KIND) >> EDGE_KIND_SHIFT, EDGE_KIND_UNUSED);
        EXPECT_FALSE(mesh->IsEdgeMarked(e));
    }
    EXPECT_EQ(Problems(*mesh), 0);
}

TEST_F(CleanupSelection, OnlyEdgesCrossedAwayFromTheirEndsAreSplit)
{
    struct Case {
        const char* name;
        std::unique_ptr<SimpleSolid> mesh;
        int crossings, points, edges; // edges as slots, with the placeholder
    };
    Case cases[] = {
        // The second edge starts 0.05 below the first: only the first is split.
        {"near end", LooseEdges({{{0, 0, 0}, {2, 0, 0}}, {{1, -0.05f, 0}, {1, 2, 0}}}), 1, 5, 4},
        {"parallel", LooseEdges({{{0, 0, 0}, {2, 0, 0}}, {{0, 1, 0}, {2, 1, 0}}}), 0, 4, 3},
        {"apart", LooseEdges({{{0, 0, 0}, {2, 2, 0}}, {{0, 2, 0.5f}, {2, 0, 0.5f}}}), 0, 4, 3},
        // Three edges through one spot: three crossings, three new points.
        {"three", LooseEdges({{{-1, 0, 0}, {1, 0, 0}}, {{0, -1, 0}, {0, 1, 0}}, {{-1, -1, 0}, {1, 1, 0}}}), 3, 9, 10},
    };
    for (Case& c : cases) {
        EXPECT_EQ(c.mesh->IntersectEdges2D(), c.crossings) << c.name;
        EXPECT_EQ(c.mesh->pointCount, c.points) << c.name;
        EXPECT_EQ(c.mesh->edgeCount, c.edges) << c.name;
        EXPECT_EQ(Problems(*c.mesh), 0) << c.name;
    }
    // The split edge of the near-end case runs through the new point.
    EXPECT_NE(cases[0].mesh->FindEdge(0, 4), 0);
    EXPECT_NE(cases[0].mesh->FindEdge(4, 1), 0);
    EXPECT_NE(cases[0].mesh->FindEdge(2, 3), 0);
}

TEST_F(CleanupSelection, EdgesOfFacesAndUnselectedEdgesAreNotCandidates)
{
    auto grid = MakeGrid(1, 1);
    grid->AddEdge(0, 3); // a loose diagonal across the quad's other diagonal
    grid->AddEdge(1, 2);
    grid->ComputeNormals();
    grid->SelectAllEdges();
    const int before = grid->edgeCount;
    EXPECT_EQ(grid->IntersectEdges2D(), 1);
    EXPECT_EQ(grid->edgeCount, before + 2);
    EXPECT_EQ(grid->faceCount, 1);

    auto loose = LooseEdges({{{0, 0, 0}, {2, 2, 0}}, {{0, 2, 0}, {2, 0, 0}}});
    loose->DeselectEdge(1);
    EXPECT_EQ(SimpleSolid::IntersectEdges2DCB(loose.get(), 0, 0, 0), 0);
    EXPECT_EQ(loose->pointCount, 4);
}

TEST_F(CleanupSelection, MirroredCrossingsPairUpOrChangeNothing)
{
    // Two loose edges that are each other's mirror images cross on the axis.
    SimpleSolid mesh;
    mesh.mirrored = 1;
    mesh.AddMirroredPoint({1, 0, 0}); // 0, twin 1
    mesh.AddMirroredPoint({1, 2, 0}); // 2, twin 3
    mesh.AddEdge(0, 3);
    mesh.AddEdge(1, 2);
    mesh.ComputeNormals();
    mesh.SelectAllEdges();
    EXPECT_EQ(mesh.IntersectEdges2D(), 1);
    ASSERT_EQ(mesh.pointCount, 5);
    EXPECT_EQ(mesh.points[4], (Point3{0, 1, 0}));
    EXPECT_TRUE(mesh.IsOnMirrorAxis(4));
    EXPECT_EQ(Problems(mesh), 0);

    // A crossing on the modelled side with its mirror image on the other.
    SimpleSolid sides;
    sides.mirrored = 1;
    for (Point3 p : {Point3{1, 0, 0}, Point3{3, 2, 0}, Point3{1, 2, 0}, Point3{3, 0, 0}}) sides.AddMirroredPoint(p);
    sides.AddMirroredEdge(0, 2);
    sides.AddMirroredEdge(4, 6);
    sides.ComputeNormals();
    sides.SelectAllEdges();
    EXPECT_EQ(sides.IntersectEdges2D(), 2);
    ASSERT_EQ(sides.pointCount, 10);
    EXPECT_EQ(sides.GetMirrorPoint(8), 9);
    EXPECT_EQ(sides.points[8], (Point3{2, 1, 0}));
    EXPECT_EQ(sides.points[9], (Point3{-2, 1, 0}));
    EXPECT_EQ(Problems(sides), 0);

    // Only the modelled side selected: its crossing would have no mirror image.
    SimpleSolid lopsided;
    lopsided.mirrored = 1;
    for (Point3 p : {Point3{1, 0, 0}, Point3{3, 2, 0}, Point3{1, 2, 0}, Point3{3, 0, 0}}) lopsided.AddMirroredPoint(p);
    lopsided.AddMirroredEdge(0, 2);
    lopsided.AddMirroredEdge(4, 6);
    lopsided.ComputeNormals();
    lopsided.SetEdgeSelected(lopsided.FindEdge(0, 2), true);
    lopsided.SetEdgeSelected(lopsided.FindEdge(4, 6), true);
    EXPECT_EQ(lopsided.IntersectEdges2D(), 0);
    EXPECT_EQ(lopsided.pointCount, 8);
    EXPECT_EQ(lopsided.edgeCount, 5);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "Initializion message...");
    EXPECT_EQ(Problems(lopsided), 0);
}

} // namespace
