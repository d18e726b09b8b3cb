// Selection of points, edges and faces: single elements with their mirror
// counterparts, rubber bands with facing options, and the Edit menu commands.
#include "foundation/ProgramSwitches.h"
#include "mesh/MeshDrawArrays.h"
#include "support/MeshFixtures.h"

#include <random>

namespace {

using MeshSelection = MeshTest;

// An orthographic view whose window pixels are the view-space x and y.
MeshSelectView PlainView()
{
    // A default view changes neither x nor y, so the tests can read pixels straight off the mesh:
    // a point at (10, 10, 0) falls on pixel (10, 10).
    return MeshSelectView{};
}

// The low sides of the rectangle belong to it and the high sides do not. For {10, 10, 20, 20} the
// point (10, 10) is in, while (20, 15) and (15, 20) are out. Coordinates are cut to whole pixels
// before the comparison, so 19.9 counts as 19 and is in, and 9.99 counts as 9 and is out.
TEST_F(MeshSelection, RectangleIsHalfOpenAndTruncates)
{
    // These points belong to no face, so facing is taken out of the question and the pixel
    // position alone decides.
    Facing.ignoreFacing = 1;
    SimpleSolid mesh;
    const Point3 at[] = {{20, 15, 0}, {10, 10, 0}, {19.9f, 19.9f, 0}, {9.99f, 15, 0}, {15, 20, 0}, {15, 9.5f, 0}};
    const bool inside[] = {false, true, true, false, false, false};
    for (const Point3& p : at) mesh.AddPoint(p);
    EXPECT_EQ(mesh.SelectPointsInRect(PlainView(), Float4x4{}, PixelRect{10, 10, 20, 20}, false), 2);
    for (int i = 0; i < 6; i++) EXPECT_EQ(mesh.IsPointSelected(i), inside[i]) << i;
    // Truncation is toward zero: -0.5 lands on pixel 0.
    SimpleSolid negative;
    negative.AddPoint({-0.5f, -0.9f, 0});
    EXPECT_EQ(negative.SelectPointsInRect(PlainView(), Float4x4{}, PixelRect{0, 0, 1, 1}, false), 1);
    // The window matrix maps after the view matrix: shift everything by 100.
    MeshSelectView shifted;
    shifted.windowMatrix.At(3, 0) = 100;
    // The last argument turns the band into a deselection, and the result counts the points let
    // go. With the shift, 10 maps to 110 and 19.9 to pixel 119, so the same two points are hit.
    EXPECT_EQ(mesh.SelectPointsInRect(shifted, Float4x4{}, PixelRect{110, 10, 120, 20}, true), 2);
    EXPECT_TRUE(Selected(mesh, 'p').empty());
}

TEST_F(MeshSelection, PerspectiveHidesPointsBeforeTheNearDistance)
{
    Facing.ignoreFacing = 1;
    SimpleSolid mesh;
    mesh.AddPoint({30, 30, -2});   // s = 0.5: pixel (15, 15)
    mesh.AddPoint({30, 30, -0.5f}); // nearer than the near distance
    mesh.AddPoint({38, 30, -2});
    // Edge numbers start at 1, so this is edge 1 and the next one is edge 2. Edge 1 has an end
    // before the near distance, which keeps it out of even the huge rectangle below.
    mesh.AddEdge(0, 1);
    mesh.AddEdge(0, 2);
    MeshSelectView view;
    view.perspective = true;
    view.nearDistance = 1.0f;
    view.scale = 2.0f;
    const PixelRect everything{-1000, -1000, 1000, 1000};
    EXPECT_EQ(mesh.SelectEdgesInRect(view, Float4x4{}, everything, false), 3); // edge 2 and both its points
    EXPECT_EQ(Selected(mesh, 'e'), (std::vector<int>{2}));
    // Point 2 projects to (19, 15) by the same factor of 0.5, so the one-pixel band at (15, 15)
    // lets go of point 0 and leaves point 2 selected.
    EXPECT_EQ(mesh.SelectPointsInRect(view, Float4x4{}, PixelRect{15, 15, 16, 16}, true), 1);
    EXPECT_EQ(Selected(mesh, 'p'), (std::vector<int>{2}));
}

// Points and edges are shared between faces, so they qualify through any neighbour that does. With
// the back option alone all 8 points are taken, since the corners of the front face also belong to
// side faces. For faces the back option decides: 5 with it and 1 without it, whatever the front
// option says.
TEST_F(MeshSelection, FacingOptionsDecideWhatIsEligible)
{
    auto cube = MakeCube();
    cube->ComputeFacing(Float4x4{}, false); // only face 0 is front-facing
    const PixelRect everything{-10, -10, 10, 10};
    struct Case {
        uint8_t back, front;
        int points, edges, faces;
    } cases[] = {
        {0, 0, 0, 0, 1},  // nothing but front faces
        {1, 0, 8, 12, 5}, // back side only: the side faces count as back-facing
        {0, 1, 4, 4, 1},
        {1, 1, 8, 12, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "back " << int(c.back) << " front " << int(c.front));
        Facing = FacingOptions{0, c.back, c.front};
        // A fresh clone per case keeps one case's selection from lowering the counts of the next.
        // The facing computed above comes along with the clone.
        auto mesh = cube->Clone();
        EXPECT_EQ(mesh->SelectPointsInRect(PlainView(), Float4x4{}, everything, false), c.points);
        mesh->DeselectAllPoints();
        // The return value is not compared here because it counts end points as well as edges; the
        // edges are counted separately.
        mesh->SelectEdgesInRect(PlainView(), Float4x4{}, everything, false);
        EXPECT_EQ(mesh->CountSelectedEdges(), c.edges);
        EXPECT_EQ(mesh->SelectFacesInRect(PlainView(), Float4x4{}, everything, false), c.faces);
    }
    // Ignoring facing overrides the other two options, so all six faces qualify although both of
    // those are off.
    Facing = FacingOptions{1, 0, 0};
    EXPECT_EQ(cube->SelectFacesInRect(PlainView(), Float4x4{}, everything, false), 6);
}

TEST_F(MeshSelection, MirroredMeshSelectsCounterparts)
{
    auto mesh = MakeMirroredMesh();
    // The result counts elements that changed, counterparts included. That is why an axis point
    // gives 1, and why selecting point 1 again gives 0.
    EXPECT_EQ(mesh->SelectPoint(1), 2); // M0 and its twin T0
    EXPECT_TRUE(mesh->IsPointSelected(2));
    EXPECT_EQ(mesh->SelectPoint(3), 1); // on the axis
    EXPECT_EQ(mesh->SelectPoint(1), 0);
    // Either twin can be named: letting go of point 2 also releases point 1.
    EXPECT_EQ(mesh->DeselectPoint(2), 2);

    EXPECT_EQ(mesh->SelectFace(0), 2);
    EXPECT_TRUE(mesh->IsFaceSelected(1));
    EXPECT_EQ(mesh->SelectFace(2), 1); // its own mirror
    EXPECT_EQ(mesh->DeselectFace(1), 2);

    const int right = mesh->FindEdge(1, 4), left = mesh->FindEdge(2, 5);
    EXPECT_EQ(mesh->GetMirrorEdge(right), left);
    // Two edges plus their four end points, none of which was selected at this moment; only axis
    // point 3 still was.
    EXPECT_EQ(mesh->SelectEdge(right, true), 2 + 4);
    EXPECT_TRUE(mesh->IsEdgeSelected(left));
    const int across = mesh->FindEdge(6, 7);
    EXPECT_TRUE(mesh->IsCrossAxisEdge(across));
    EXPECT_EQ(mesh->GetMirrorEdge(across), across);
    // The sign of an edge number gives a direction and is ignored for selection. This edge is its
    // own mirror and its points are not requested, so one change is counted.
    EXPECT_EQ(mesh->SelectEdge(-across, false), 1);
    EXPECT_TRUE(mesh->IsAxisEdge(mesh->FindEdge(0, 3)));
    EXPECT_EQ(mesh->SelectEdgeBetween(0, 1), 2 + 1); // both edges and A0 (M0, T0 already)

    // Side 0 and side 1 are the two halves of a pair, and 2 stands for a face that is its own
    // mirror.
    EXPECT_EQ(mesh->GetFaceMirrorSide(0), 0);
    EXPECT_EQ(mesh->GetFaceMirrorSide(1), 1);
    EXPECT_EQ(mesh->GetFaceMirrorSide(2), 2);
    EXPECT_EQ(mesh->GetMirrorFaceRecord(0), &mesh->faces[1]);
    // Clearing the link of face 0 does not touch the link stored with face 1, which still names
    // face 0. The pair is linked again afterwards, before the mesh goes through the Problems check
    // at the end.
    mesh->SetMirrorFacePair(0, -1);
    EXPECT_EQ(mesh->GetMirrorFace(0), -1);
    EXPECT_EQ(mesh->GetMirrorFace(1), 0);
    mesh->SetMirrorFacePair(0, 1);

    // Rubber bands take the counterparts along, counted.
    Facing.ignoreFacing = 1;
    auto fresh = MakeMirroredMesh();
    EXPECT_EQ(fresh->SelectFacesInRect(PlainView(), Float4x4{}, PixelRect{0, 0, 2, 2}, false), 2);
    EXPECT_EQ(Selected(*fresh, 'f'), (std::vector<int>{0, 1}));
    // The band covers x pixel 1 and y pixels 0 to 2, which holds two edges on the positive side.
    // The other two of the four selected edges are their counterparts, among them edge 5-7 at
    // negative x.
    fresh->SelectEdgesInRect(PlainView(), Float4x4{}, PixelRect{1, 0, 2, 3}, false); // M0-M1, M1-M2
    EXPECT_EQ(Selected(*fresh, 'e').size(), 4u);
    EXPECT_TRUE(fresh->IsEdgeSelected(fresh->FindEdge(5, 7)));
    EXPECT_EQ(Problems(*mesh) + Problems(*fresh), 0);
}

TEST_F(MeshSelection, DeselectingAnEdgeKeepsPointsOfOtherSelectedEdges)
{
    auto grid = MakeGrid(1, 1);
    const int a = grid->FindEdge(0, 1), b = grid->FindEdge(1, 3);
    grid->SelectEdge(a, true);
    grid->SelectEdge(b, true);
    // Point 1 is shared with edge b, which is still selected, so it stays and is not counted.
    EXPECT_EQ(grid->DeselectEdge(a), 2); // the edge and point 0
    EXPECT_EQ(Selected(*grid, 'p'), (std::vector<int>{1, 3}));
    // Facing applies to deselection too: the band covers the whole grid, yet nothing is let go
    // until facing is ignored.
    EXPECT_EQ(grid->SelectEdgesInRect(PlainView(), Float4x4{}, PixelRect{0, 0, 2, 2}, true), 0);
    Facing.ignoreFacing = 1;
    // Rubber-band deselection gives the still-selected edges their points back.
    grid->SelectEdge(a, true);
    // The band reaches y pixel 0 only, so it takes edge 0-1. Three changes are counted: the edge
    // and points 0 and 1. Point 1 then comes back for edge b, and that return is not subtracted.
    EXPECT_EQ(grid->SelectEdgesInRect(PlainView(), Float4x4{}, PixelRect{0, 0, 2, 1}, true), 3);
    EXPECT_EQ(Selected(*grid, 'p'), (std::vector<int>{1, 3}));
}

TEST_F(MeshSelection, QueriesWalkTheMesh)
{
    auto holed = MakeHoledGrid();
    int f1, f2;
    // The result is the number of faces found, and an unused second slot is set to -1. A border
    // edge and an edge on the hole both have one face.
    EXPECT_EQ(holed->GetEdgeFaces(holed->FindEdge(0, 1), f1, f2), 1);
    EXPECT_EQ(f1, 0);
    EXPECT_EQ(f2, -1);
    EXPECT_EQ(holed->GetEdgeFaces(-holed->FindEdge(1, 5), f1, f2), 2);
    EXPECT_EQ(holed->GetEdgeFaces(holed->FindEdge(5, 6), f1, f2), 1); // on the hole
    std::vector<int32_t> edges;
    EXPECT_EQ(holed->GetEdgesOfPoint(5, edges), 4);
    EXPECT_EQ(holed->GetEdgesOfPoint(0, edges), 2);
    Point3 a, b;
    ASSERT_TRUE(holed->GetEdgeEndPositions(-holed->FindEdge(0, 1), a, b));
    EXPECT_EQ(a, (Point3{0, 0, 0}));
    // Number 0 is never an edge, so it serves as "none": looking it up fails, and FindEdge returns
    // it for a point paired with itself.
    EXPECT_FALSE(holed->GetEdgeEndPositions(0, a, b));
    EXPECT_EQ(holed->FindEdge(3, 3), 0);
    EXPECT_EQ(holed->FindEdgeRecord(0, 5), nullptr);
}

TEST_F(MeshSelection, CommandsGrowAndConvertTheSelection)
{
    auto grid = MakeGrid(3, 3);
    grid->SelectFace(4);
    // The centre face has four neighbours across edges and four across corners. The result of 8
    // shows that growth goes through shared points.
    EXPECT_EQ(grid->GrowFaceSelection(), 8);
    grid->DeselectAllFaces();

    // A lone point and a face become edges: the face's four and the point's two.
    grid->SelectPoint(0);
    grid->SelectFace(8);
    EXPECT_GT(grid->ConvertSelectionToEdges(), 0);
    EXPECT_EQ(grid->CountSelectedEdges(), 6);
    EXPECT_TRUE(grid->IsEdgeSelected(grid->FindEdge(0, 1)));
    EXPECT_EQ(Selected(*grid, 'f').size(), 0u);
    EXPECT_EQ(Selected(*grid, 'p'), (std::vector<int>{0, 1, 4, 10, 11, 14, 15}));
    // The conversion must leave no temporary marks behind, or later operations that read marks
    // would pick them up.
    EXPECT_EQ(grid->ClearMarks(), 0);

    // Edges become the faces that use them.
    grid->DeselectAllPoints();
    grid->DeselectAllEdges();
    grid->SelectEdge(grid->FindEdge(5, 6), true);
    grid->ConvertSelectionToFaces();
    EXPECT_EQ(Selected(*grid, 'f'), (std::vector<int>{1, 4}));
    EXPECT_TRUE(Selected(*grid, 'e').empty());
    EXPECT_TRUE(Selected(*grid, 'p').empty());

    // Faces become their points.
    EXPECT_EQ(grid->SelectFaceEdges(), 7);
    // The points came with the edges; the edges and faces are let go.
    EXPECT_EQ(grid->ConvertSelectionToPoints(), 7 + 2);
    EXPECT_EQ(Selected(*grid, 'p').size(), 6u);
    EXPECT_TRUE(Selected(*grid, 'f').empty());
    EXPECT_EQ(Problems(*grid), 0);

    Material other("other");
    grid->AddMaterial(&defaultMaterial);
    grid->AddMaterial(&other);
    grid->SetFaceMaterial(2, 1);
    grid->SetFaceMaterial(7, 1);
    grid->SelectFace(7);
    // The callback is static and receives the mesh and the material as plain arguments, the
    // material pointer cast to an integer. Face 7 was selected beforehand and is still part of the
    // result of 2.
    EXPECT_EQ(SimpleSolid::SelectFacesByMaterialCB(grid.get(), 0, 0, reinterpret_cast<intptr_t>(&other)), 2);
    EXPECT_EQ(Selected(*grid, 'f'), (std::vector<int>{2, 7}));
}

// The connected selections as their definition states them: passes repeated
// until one changes nothing.
void ConnectPointsByPasses(SimpleSolid& m)
{
    for (bool changed = true; changed;) {
        changed = false;
        for (int e = 1; e < m.edgeCount; e++) {
            const bool p = m.IsPointSelected(m.edges[e].p), q = m.IsPointSelected(m.edges[e].q);
            // Exactly one selected end pulls in the other. Flags are only ever set, so the passes
            // must come to an end.
            if (p != q) {
                m.pointFlags[p ? m.edges[e].q : m.edges[e].p] |= SP_SELECTED;
                changed = true;
            }
        }
    }
}

// Selection spreads through the lookup chains of an edge's two ends, not through every shared
// point. An edge has one next link and so sits in one chain only; two edges may meet at a point
// whose chain holds neither of them.
void ConnectEdgesByPasses(SimpleSolid& m)
{
    // The chains are read directly below, so they have to be built first. Edge 0 is unused, which
    // lets 0 end a chain.
    m.BuildEdgeLookup();
    auto chainHasSelected = [&m](int p) {
        for (int f = m.edgeLookupHeads[p]; f > 0; f = m.edgeLookupNext[f])
            if (m.edges[f].flags & EDGE_SELECTED) return true;
        return false;
    };
    for (bool changed = true; changed;) {
        changed = false;
        for (int e = 1; e < m.edgeCount; e++) {
            SSEdge& edge = m.edges[e];
            if (edge.flags & EDGE_SELECTED) {
                // A selected edge pushes the selection into the chains of both its ends; the other
                // branch lets an unselected edge pull it from there. Both directions are needed
                // because an edge need not appear in the chains it can reach.
                for (int p : {edge.p, edge.q})
                    for (int f = m.edgeLookupHeads[p]; f > 0; f = m.edgeLookupNext[f])
                        if (!(m.edges[f].flags & EDGE_SELECTED)) {
                            m.edges[f].flags |= EDGE_SELECTED;
                            changed = true;
                        }
            } else if (chainHasSelected(edge.p) || chainHasSelected(edge.q)) {
                edge.flags |= EDGE_SELECTED;
                changed = true;
            }
        }
    }
}

// Point marks carry the selection from face to face: a selected face marks its points, and a face
// with a marked point becomes selected. Marks left over from earlier work would select unrelated
// faces, so they are cleared first.
void ConnectFacesByPasses(SimpleSolid& m)
{
    m.ClearPointTempMarks();
    for (bool changed = true; changed;) {
        changed = false;
        for (int f = 0; f < m.faceCount; f++) {
            const int n = m.faces[f].edgeCount;
            if (!m.IsFaceSelected(f))
                for (int k = 0; k < n; k++)
                    if (m.IsPointMarked(m.GetFacePoint(f, k))) {
                        m.faces[f].flags |= FACE_SELECTED;
                        changed = true;
                        break;
                    }
            // This also runs for a face selected just above, so its points count within the same
            // pass. MarkPoint stands before the || so that it is called even when changed is
            // already true.
            if (m.IsFaceSelected(f))
                for (int k = 0; k < n; k++) changed = m.MarkPoint(m.GetFacePoint(f, k)) || changed;
        }
    }
}

TEST_F(MeshSelection, ConnectedSelectionsMatchTheirPassDefinitions)
{
    // The fixed seed makes the same selections come up in each run, so a failing fixture and round
    // can be repeated.
    std::mt19937 random(7);
    auto meshes = AllMeshFixtures();
    meshes.push_back({"strays", [] {
                          // A loose edge, a second piece, and two edges that meet
                          // only at their higher point.
                          auto m = MakeGrid(2, 1);
                          // The 2 by 1 grid has points 0 to 5, so these are 6 to 10. Edge 0-9
                          // below ties the triangle to the grid for points, while the faces of the
                          // two pieces share no point.
                          for (int i = 0; i < 5; i++) m->AddPoint({float(i), 5, 0});
                          m->AddEdge(6, 8);
                          m->AddEdge(7, 8);
                          AddFace(*m, {9, 10, 6});
                          m->AddEdge(0, 9);
                          return m;
                      }});
    for (const MeshFixture& fixture : meshes) {
        for (int round = 0; round < 6; round++) {
            SCOPED_TRACE(fixture.name + " round " + std::to_string(round));
            auto fast = fixture.make();
            // Flags are written directly so that points, edges and faces start out independent;
            // the selection methods would bring end points and mirror counterparts along.
            for (int i = 0; i < fast->pointCount; i++)
                if (random() % 7 == 0) fast->pointFlags[i] |= SP_SELECTED;
            for (int e = 1; e < fast->edgeCount; e++)
                if (random() % 9 == 0) fast->edges[e].flags |= EDGE_SELECTED;
            for (int f = 0; f < fast->faceCount; f++)
                if (random() % 6 == 0) fast->faces[f].flags |= FACE_SELECTED;
            auto slow = fast->Clone();

            fast->SelectConnectedPoints();
            ConnectPointsByPasses(*slow);
            EXPECT_EQ(Selected(*fast, 'p'), Selected(*slow, 'p'));
            // Counted after the point step, so that the difference below covers the edge step
            // alone, including the end points it selects.
            const int edgesBefore = fast->CountSelectedEdges(), pointsBefore = fast->CountSelectedPoints();
            const int changes = fast->SelectConnectedEdges();
            ConnectEdgesByPasses(*slow);
            EXPECT_EQ(Selected(*fast, 'e'), Selected(*slow, 'e'));
            EXPECT_EQ(changes, fast->CountSelectedEdges() - edgesBefore + fast->CountSelectedPoints() - pointsBefore);
            fast->SelectConnectedFaces();
            ConnectFacesByPasses(*slow);
            EXPECT_EQ(Selected(*fast, 'f'), Selected(*slow, 'f'));
            // The marks are part of the result: both ways must leave the same points marked.
            for (int i = 0; i < fast->pointCount; i++) EXPECT_EQ(fast->IsPointMarked(i), slow->IsPointMarked(i));
            EXPECT_EQ(Problems(*fast), 0);
        }
    }
}

TEST_F(MeshSelection, HighlightsMarksAndDisplayMarks)
{
    auto grid = MakeGrid(2, 1);
    MeshDrawArrays* cache = grid->GetSmoothDrawCache();
    cache->edgeDisplayChanged = cache->pointDisplayChanged = false;
    EXPECT_TRUE(grid->SetEdgeHighlight(1, true));
    EXPECT_TRUE(cache->edgeDisplayChanged && cache->pointDisplayChanged);
    // Highlighting an edge highlights its end points too, but clearing edge highlights leaves
    // those points alone: they are still there for ClearPointHighlights to count as 2.
    EXPECT_TRUE(grid->pointFlags[grid->edges[1].p] & SP_HIGHLIGHT);
    EXPECT_FALSE(grid->SetEdgeHighlight(1, true));
    EXPECT_EQ(grid->ClearEdgeHighlights(), 1);
    EXPECT_EQ(grid->ClearPointHighlights(), 2);
    cache->faceDisplayChanged = false;
    grid->faceStateChanged = 0;
    EXPECT_FALSE(grid->SetFaceSelected(0, false)); // unchanged, still marks the display
    EXPECT_TRUE(cache->faceDisplayChanged);
    EXPECT_EQ(grid->faceStateChanged, 1);

    // Marks change no display.
    cache->pointDisplayChanged = cache->edgeDisplayChanged = cache->faceDisplayChanged = false;
    EXPECT_EQ(grid->MarkPoint(2), 1);
    EXPECT_EQ(grid->MarkPoint(2), 0);
    // The mark setters return the previous state, not whether something changed: clearing a set
    // mark gives true, and setting a fresh one gives false. SetEdgeHighlight above reports a
    // change instead.
    EXPECT_TRUE(grid->SetPointMark(2, false));
    EXPECT_FALSE(grid->SetEdgeMark(3, true));
    EXPECT_TRUE(grid->IsEdgeMarked(-3));
    EXPECT_FALSE(grid->SetFaceMark(1, true));
    grid->SelectAllFaces();
    // The result counts the two faces, not the edges marked. All 7 edges of the grid carry marks
    // afterwards, as the next line shows, edge 3 having had one before.
    EXPECT_EQ(grid->MarkEdgesOfSelectedFaces(), 2);
    EXPECT_EQ(grid->ClearEdgeMarks(), 7);
    EXPECT_EQ(grid->ClearFaceMarks(), 1);
    EXPECT_EQ(grid->MarkPointsOfSelectedFaces(), 2);
    int32_t marked[8];
    EXPECT_EQ(grid->GetMarkedPoints(marked, nullptr, 8), 6);
    Point3 normals[8];
    // The limit caps the output: six points are marked but three normals are written, so index 2
    // is the last valid one. Either output array may be null.
    EXPECT_EQ(grid->GetMarkedPointNormals(nullptr, normals, 3), 3);
    EXPECT_EQ(normals[2], (Point3{0, 0, 1}));
    EXPECT_EQ(grid->ClearPointTempMarks(), 6);
    EXPECT_FALSE(cache->pointDisplayChanged || cache->edgeDisplayChanged);
}

} // namespace
