/*
 * Checks mesh drawing by running it against a recording drawer and comparing the calls it received
 * with expected lists. A small quad or cube is built, flags and global switches are set, a draw
 * method runs, and the recorded names, arguments, pick indices and final drawer state are read
 * back. The drawing code takes its options from globals, so the fixture resets many of them before
 * a test and again afterwards. Tests that draw more than once clear the recorded calls in between
 * wherever a later check must see only the newest drawing.
 */
#include "foundation/ProgramSwitches.h"
#include "draw/DrawerRoles.h"
#include "mesh/MarkerMeshes.h"
#include "mesh/MeshDraw.h"
#include "support/MeshFixtures.h"
#include "support/RecordingDrawer.h"

namespace {

// A recording drawer and clean display switches for each test.
class MeshDrawTest : public MeshTest {
protected:
    // GoogleTest builds a new fixture object for each test, so the members start fresh by
    // themselves, but the globals outlive a test and have to be reset here. A switch left on by
    // one test would change the calls recorded in the next.
    void SetUp() override
    {
        MeshTest::SetUp();
        // Saved after the base set-up has run, so TearDown puts back the value the base class
        // left, not an earlier one.
        savedDrawers = theDrawers;
        theDrawers.pickMode = 0;
        theGuiOptions = GUISettings{};
        Diagnostics = DiagnosticSwitches{};
        ElementKinds = ElementKindSwitches{};
        MeshEditing = MeshEditingMode{};
        PreviewSelectedFaceMaterial = false;
        DrawBackSides = false;
        theMeshDrawFlags = MeshDrawFlags{};
        // The display materials point at fixture members, so a test can tell which one was applied
        // by comparing addresses.
        theMeshDisplayMaterials = {&black, &clay};
        theMeshMaterialDefaults.selectedFaces = &selectedFaces;
        theMeshMaterialDefaults.activeFaces = &activeFaces;
        theMeshCacheDrawing = MeshCacheDrawing{};
    }
    void TearDown() override
    {
        theDrawers = savedDrawers;
        theGuiOptions = GUISettings{};
        Diagnostics = DiagnosticSwitches{};
        Facing = FacingOptions{};
        theMeshDrawFlags = MeshDrawFlags{};
        // Drops the pointers to black and clay, which die with the fixture object.
        theMeshDisplayMaterials = MeshDisplayMaterials{};
        theMeshCacheDrawing = MeshCacheDrawing{};
        FreeMarkerMeshes();
        MeshTest::TearDown();
    }

    // A unit quad on points 0..3; its edges are (0, 1), (1, 2), (2, 3), (0, 3).
    std::unique_ptr<SimpleSolid> Quad()
    {
        // The points go in counter-clockwise order seen from +z, and expected positions further
        // down depend on these coordinates and on this order.
        auto mesh = std::make_unique<SimpleSolid>();
        mesh->AddPoint({0, 0, 0});
        mesh->AddPoint({1, 0, 0});
        mesh->AddPoint({1, 1, 0});
        mesh->AddPoint({0, 1, 0});
        AddFace(*mesh, {0, 1, 2, 3});
        mesh->SetMaterial(&defaultMaterial);
        return mesh;
    }
    // The names of the outside calls among the ones asked for.
    std::vector<std::string> Only(const std::vector<std::string>& names) const
    {
        std::vector<std::string> out;
        // Calls with a depth above 0 are left out, so a drawer method that uses others internally
        // counts once, under its own name.
        for (const DrawCall& c : drawer.calls)
            if (c.depth == 0 && std::find(names.begin(), names.end(), c.name) != names.end()) out.push_back(c.name);
        return out;
    }
    // Gives the first argument of each SetColourAlt in call order. Arguments are recorded as
    // doubles, which hold any 32-bit colour exactly. Colours sent through SetColour4f do not
    // appear here.
    std::vector<double> ColoursSent() const
    {
        std::vector<double> out;
        for (const DrawCall& c : drawer.Calls("SetColourAlt")) out.push_back(c.args[0]);
        return out;
    }
    // Counts Begin calls, which come one per face drawn. A face drawn in two passes therefore
    // counts twice.
    int Polygons() const { return drawer.Count("Begin"); }

    RecordingDrawer drawer;
    DrawerGlobals savedDrawers;
    Material black{" -- black --"}, clay{" -- clay --"};
    Material selectedFaces{" -- selected faces --"}, activeFaces{" -- active faces --"};
};

// Moves an edge kind into its place in the flag word, so that it can be combined with bits such as
// EDGE_SELECTED.
uint32_t Kind(uint32_t kind)
{
    return kind << EDGE_KIND_SHIFT;
}

} // namespace

TEST_F(MeshDrawTest, WireframeOfAQuadIsOneMoveAndFourLineTos)
{
    auto quad = Quad();
    // Edges are numbered from 1, so four edges give a count of 5 and the last is edges[4]. It is
    // stored as (0, 3), lower point first, although the face runs from 3 to 0.
    ASSERT_EQ(quad->edgeCount, 5);
    ASSERT_EQ(quad->edges[4].p, 0);
    ASSERT_EQ(quad->edges[4].q, 3);
    quad->Draw(&drawer, 0, 0, false);
    // An edge that starts where the last line ended needs no new move. The pen goes 0, 1, 2, 3,
    // and edge (0, 3) is then taken backwards from 3 to 0; separate edges would have needed four
    // moves.
    EXPECT_EQ(Only({"MoveToV", "LineToV"}),
              (std::vector<std::string>{"MoveToV", "LineToV", "LineToV", "LineToV", "LineToV"}));
    auto lines = drawer.Calls("LineToV");
    EXPECT_EQ(lines.back().args, (std::vector<double>{0, 0, 0}));  // 3 back to 0
    // One colour for all four black edges (then the two colours of the
    // selected-face passes, which find no face), wire width and back,
    // lighting off.
    EXPECT_EQ(ColoursSent(), (std::vector<double>{0, kMeshBlue, kMeshYellow}));
    auto widths = drawer.Calls("SetLineWidth");
    ASSERT_EQ(widths.size(), 2u);
    EXPECT_EQ(widths[0].args[0], 1.0);
    EXPECT_EQ(widths[1].args[0], 1.0);
    EXPECT_FALSE(drawer.GetState().lighting);

    drawer.ClearCalls();
    theGuiOptions.thickLines = true;
    quad->Draw(&drawer, 0, 0, false);
    // Only the first width matters here, as it is the one set for the wires; thick lines double it
    // from 1 to 2.
    EXPECT_EQ(drawer.Calls("SetLineWidth")[0].args[0], 2.0);
}

TEST_F(MeshDrawTest, EdgeColourRules)
{
    auto quad = Quad();
    SSEdge* e = quad->edges.get();
    // One edge for each column of the table below: 1 hard, 2 border, 3 highlighted, 4 selected.
    // Edges 3 and 4 are hard as well, so their colours show which rule wins over the kind.
    e[1].flags = Kind(EDGE_KIND_HARD);
    e[2].flags = Kind(EDGE_KIND_BORDER);
    e[3].flags = Kind(EDGE_KIND_HARD) | EDGE_HIGHLIGHT;
    e[4].flags = Kind(EDGE_KIND_HARD) | EDGE_SELECTED;
    struct Case {
        const char* name;
        bool creases, editing, subdivided, drawSelected;
        uint32_t hard, border, highlighted, selected;
    };
    // The rows show the precedence. Highlighting gives orange in every row. The selected flag
    // gives white of its own accord only while editing; otherwise edge 4 gets the same colour as
    // the plain hard edge 1. Subdivided drawing turns the other edges grey whether or not the mesh
    // is drawn selected. Without it, a mesh not drawn selected has black edges, and one drawn
    // selected takes crease colours or white, depending on showCreases.
    const Case cases[] = {
        {"not drawn selected", true, false, false, false, 0, 0, kMeshOrange, 0},
        {"creases off", false, false, false, true, kMeshWhite, kMeshWhite, kMeshOrange, kMeshWhite},
        {"creases on", true, false, false, true, 0xFFFF00, 0x7FFF7F, kMeshOrange, 0xFFFF00},
        {"editing", true, true, false, false, 0, 0, kMeshOrange, kMeshWhite},
        {"editing subdivided", false, true, true, true, kMeshGrey, kMeshGrey, kMeshOrange, kMeshWhite},
        {"subdivided", false, false, true, false, kMeshGrey, kMeshGrey, kMeshOrange, kMeshGrey},
    };
    for (const Case& c : cases) {
        theGuiOptions.showCreases = c.creases;
        MeshEditing.on = c.editing;
        theMeshDrawFlags.drawingSubdivided = c.subdivided;
        EXPECT_EQ(quad->GetEdgeDrawColour(1, c.drawSelected), c.hard) << c.name;
        EXPECT_EQ(quad->GetEdgeDrawColour(2, c.drawSelected), c.border) << c.name;
        EXPECT_EQ(quad->GetEdgeDrawColour(3, c.drawSelected), c.highlighted) << c.name;
        EXPECT_EQ(quad->GetEdgeDrawColour(4, c.drawSelected), c.selected) << c.name;
    }
    // Valid indices are 1 to 4, so these are the unused slot 0, one past the end, and a negative
    // index. Each returns a fixed colour instead of reading an edge.
    for (int bad : {0, 5, -2}) EXPECT_EQ(quad->GetEdgeDrawColour(bad, true), 0xFFDFu);

    // The switches still hold the last table row, which would make edge 1 grey, so these checks
    // also show that the silhouette colours come before the subdivided rule.
    Diagnostics.silhouetteColours = true;
    e[1].flags |= 1u << 17;
    EXPECT_EQ(quad->GetEdgeDrawColour(1, true), 0x3CA0FFu);
    e[1].flags |= 1u << 19;
    EXPECT_EQ(quad->GetEdgeDrawColour(1, true), 0xFFA0FFu);
    // Plain assignment clears bit 19 and sets bits 17 and 18. Bit 17 alone gave the first colour;
    // together with either 18 or 19 it gives the second.
    e[1].flags = Kind(EDGE_KIND_HARD) | (3u << 17);
    EXPECT_EQ(quad->GetEdgeDrawColour(1, true), 0xFFA0FFu);
}

TEST_F(MeshDrawTest, ColourTables)
{
    const uint32_t orange = 0x0084FF;
    EXPECT_EQ(std::vector<uint32_t>(kPointColours, kPointColours + 8),
              (std::vector<uint32_t>{0, 0xFFFFFF, 0, 0xFFFFFF, orange, orange, orange, orange}));
    EXPECT_EQ(std::vector<uint32_t>(kCreaseEdgeColours, kCreaseEdgeColours + 8),
              (std::vector<uint32_t>{0x00FFFF, 0xFFFFFF, 0xFFFF00, 0x7FFF7F, 0xFF7FFF, 0x7F7FFF, 0x00FFFF, orange}));
    EXPECT_EQ(std::vector<uint32_t>(kSelectedEdgeColours, kSelectedEdgeColours + 8),
              (std::vector<uint32_t>{0x00FFFF, 0xFFFFFF, 0xFFFFFF, 0x7FFF7F, 0xFF7FFF, 0x7F7FFF, 0x00FFFF, orange}));

    // Markers take the table's colour, sent only when it changes.
    auto quad = Quad();
    // Point 0 keeps no flags and is black, points 1 and 2 are both white, and point 3 is orange.
    // Point 2 repeats the colour before it, so four markers need only three colour calls.
    quad->pointFlags[1] = SP_SELECTED;
    quad->pointFlags[2] = SP_SELECTED | SP_MARK;
    quad->pointFlags[3] = SP_HIGHLIGHT;
    quad->DrawPointMarkers(&drawer);
    EXPECT_EQ(ColoursSent(), (std::vector<double>{0, 0xFFFFFF, orange}));
    EXPECT_EQ(drawer.Count("DrawMarker3DAlt"), 4);
}

TEST_F(MeshDrawTest, PassesFollowThePassProtocol)
{
    auto cube = MakeCube();
    cube->SetMaterial(&defaultMaterial);
    theGuiOptions.flatOutline = true;
    theGuiOptions.flatPoints = true;
    theMeshDrawFlags.pointsShown = true;
    PassContext context;
    std::vector<std::pair<int, std::vector<std::string>>> seen;
    const std::vector<std::string> primitives = {"LineToV", "Begin", "DrawMarker3DAlt", "ApplyMaterial"};
    // Plays one pass as a caller would, with SetupPass first and then Draw with the same mode and
    // pass. Runs of the same call are folded into one name, so the result shows the order of the
    // stages, not how many lines or faces each had.
    auto run = [&](int pass) {
        drawer.ClearCalls();
        drawer.SetupPass(&context, 1, pass);
        cube->Draw(&drawer, 1, pass, false);
        std::vector<std::string> kinds;
        for (const std::string& n : Only(primitives))
            if (kinds.empty() || kinds.back() != n) kinds.push_back(n);
        seen.push_back({pass, kinds});
    };
    // Pass 30 comes before the numbered passes and 31 after them. Three recorded entries in all
    // mean that the drawer reports a single numbered pass for mode 1.
    run(30);
    for (int i = 0; i < drawer.GetPassCount(1); i++) run(i);
    run(31);
    ASSERT_EQ(seen.size(), 3u);
    // 30: the black outline, then the point overlay.
    EXPECT_EQ(seen[0].second, (std::vector<std::string>{"ApplyMaterial", "LineToV", "DrawMarker3DAlt"}));
    // 0: the faces of the one material.
    EXPECT_EQ(seen[1].second, (std::vector<std::string>{"ApplyMaterial", "Begin"}));
    // 31: no material draws in it; selection boxes are the components' own.
    EXPECT_EQ(seen[2].second, (std::vector<std::string>{}));

    // With all four overlay options off the overlay pass draws nothing.
    theGuiOptions = GUISettings{};
    run(30);
    EXPECT_EQ(seen.back().second, (std::vector<std::string>{"ApplyMaterial"}));
    EXPECT_EQ(drawer.Count("LineToV") + drawer.Count("DrawMarker3DAlt"), 0);
}

TEST_F(MeshDrawTest, ShadedFacesSkipSelectedOnesAndDrawThemHighlighted)
{
    auto cube = MakeCube();
    Material other{"other"};
    cube->SetMaterial(&defaultMaterial);
    cube->AddMaterial(&other);
    // Faces 0 to 3 stay in slot 0, and 4 and 5 move to slot 1. Each slot then has a selected face
    // and at least one plain face.
    cube->faces[4].material = 1;
    cube->faces[5].material = 1;
    cube->faces[0].flags |= FACE_SELECTED;
    cube->faces[4].flags |= FACE_SELECTED;
    cube->faces[1].flags |= FACE_HIGHLIGHT;
    cube->ComputeNormals();
    // The mask has one bit per pass: 2 is binary 10, so bit 1 is set and bit 0 is clear.
    other.passMaskA = 2;  // pass 1 only

    cube->DrawShadedFaces(&drawer, false, 0);
    // Slot 0 draws faces 2 and 3 and skips 0 and 1, so every selected or
    // highlighted face follows in the display materials, 4 of slot 1 too.
    auto materials = drawer.Calls("ApplyMaterial");
    std::vector<const void*> applied;
    for (const auto& c : materials) applied.push_back(c.pointer);
    // The highlighted faces are visited in index order: face 0 selected, face 1 highlighted, face
    // 4 selected again. The material changes at each step, which is why selectedFaces appears
    // twice.
    EXPECT_EQ(applied, (std::vector<const void*>{&defaultMaterial, &selectedFaces, &activeFaces, &selectedFaces}));
    EXPECT_EQ(Polygons(), 2 + 3);
    // One normal is sent per corner, and five quads with four corners each make 20.
    EXPECT_EQ(drawer.Count("NormalV"), 5 * 4);

    // Pass 1: only slot 1; its selected face 4 is skipped and shown highlighted.
    drawer.ClearCalls();
    cube->DrawShadedFaces(&drawer, false, 1);
    EXPECT_EQ(Polygons(), 1 + 3);
    // A software drawer reads the second mask, in which slot 1 draws in pass 0.
    drawer.ClearCalls();
    drawer.soft = true;
    cube->DrawShadedFaces(&drawer, false, 1);
    // Zero, not three: when no slot draws in a pass, the highlighted faces are not drawn in it
    // either.
    EXPECT_EQ(Polygons(), 0);

    // Clay replaces every material; a material with its own back turns
    // shader programs off around its faces.
    drawer.ClearCalls();
    drawer.soft = false;
    clay.SetBackSurface(true);
    cube->DrawShadedFaces(&drawer, true, 0);
    EXPECT_EQ(drawer.Calls("ApplyMaterial")[0].pointer, &clay);
    auto programs = drawer.Calls("SetShaderPrograms");
    ASSERT_GE(programs.size(), 2u);
    EXPECT_EQ(programs[0].args[0], 0.0);

    // Previewing materials draws selected faces with their own material.
    drawer.ClearCalls();
    PreviewSelectedFaceMaterial = true;
    cube->DrawShadedFaces(&drawer, false, 0);
    // Faces 0 to 3 are drawn once each, with no second highlighted drawing. Slot 1 still waits for
    // pass 1, so faces 4 and 5 are absent.
    EXPECT_EQ(Polygons(), 4);

    // A face whose slot the mesh lacks is drawn with slot 0, not lost.
    drawer.ClearCalls();
    cube->faces[3].material = 7;
    cube->DrawShadedFaces(&drawer, false, 0);
    // Face 3 was in slot 0 already, so the count stays at 4; dropping the face for its bad slot
    // would give 3.
    EXPECT_EQ(Polygons(), 4);
}

TEST_F(MeshDrawTest, TheClayByteOfThePassReachesTheShadedDrawing)
{
    auto cube = MakeCube();
    cube->SetMaterial(&defaultMaterial);
    PassContext context;
    // The clay choice travels in the pass context and reaches the mesh through the drawer, since
    // none of the arguments to Draw carries it.
    context.clay = true;
    drawer.SetupPass(&context, 2, 0);
    cube->Draw(&drawer, 2, 0, false);
    EXPECT_EQ(drawer.Calls("SetupLighting")[0].args[0], 3.0);
    EXPECT_EQ(drawer.Calls("ApplyMaterial")[0].pointer, &clay);
    EXPECT_EQ(drawer.Count("BeginMesh"), 1);
    EXPECT_EQ(drawer.Count("EndMesh"), 1);
}

TEST_F(MeshDrawTest, SelectedFacesShowBackInBlueAndFrontInYellow)
{
    auto cube = MakeCube();
    cube->faces[2].flags |= FACE_SELECTED;
    cube->DrawWireframe(&drawer, false);
    // The one selected face is drawn twice, once for its back and once for its front. The two
    // colours are the last ones sent, so they are read from the end of the list.
    EXPECT_EQ(Polygons(), 2);
    auto colours = ColoursSent();
    EXPECT_EQ(colours[colours.size() - 2], double(kMeshBlue));
    EXPECT_EQ(colours.back(), double(kMeshYellow));
    EXPECT_EQ(drawer.Count("CullFrontOneSided"), 1);
    EXPECT_EQ(drawer.Calls("SetTextureUnitMode")[0].args[0], 0.0);

    // See-through: translucent colours, a veil over the other five faces,
    // blending and depth writes put back.
    drawer.ClearCalls();
    theGuiOptions.transparentFaces = true;
    cube->DrawWireframe(&drawer, false);
    EXPECT_EQ(Polygons(), 2 + 5);
    EXPECT_FALSE(drawer.GetState().blend);
    EXPECT_TRUE(drawer.GetState().depthWrite);
    // The recorded argument is a double widened from a float, so the expected value must be the
    // float 0.3 too; the double 0.3 differs slightly and would not compare equal.
    EXPECT_EQ(drawer.Calls("SetColour4f")[0].args[3], float(0.3f));
}

TEST_F(MeshDrawTest, EdgePickingWithOnlyBackFacesOffersTheirEdges)
{
    auto quad = Quad();
    // Edges 1 and 3 lie on a back face, 4 on a front face, and 2 on neither. With only back faces
    // selectable, the expected picks are 1 and 3.
    quad->edges[1].flags |= EDGE_ON_BACK_FACE;
    quad->edges[3].flags |= EDGE_ON_BACK_FACE;
    quad->edges[4].flags |= EDGE_ON_FRONT_FACE;
    quad->faces[0].flags |= FACE_SELECTED;
    theMeshDrawFlags.pointsShown = true;
    Facing.selectBackFacing = 1;
    Facing.selectFrontFacing = 0;
    theDrawers.pickMode = 10;
    quad->DrawWireframe(&drawer, false);
    std::vector<int> picked;
    for (const DrawCall& c : drawer.calls)
        if (c.name == "LineToV") {
            EXPECT_TRUE(c.pickRecording);
            EXPECT_EQ(c.pickObject, quad.get());
            picked.push_back(c.pickIndex);
        }
    EXPECT_EQ(picked, (std::vector<int>{1, 3}));
    // The face is selected and points are shown, yet neither appears: while edges are picked,
    // nothing else may be drawn that could be hit in their place.
    EXPECT_EQ(Polygons(), 0);
    EXPECT_EQ(drawer.Count("DrawMarker3D"), 0);
    // Recording must end and the current object be cleared, or later drawing would be credited to
    // this quad.
    EXPECT_FALSE(drawer.GetPickState().recording);
    EXPECT_EQ(drawer.GetPickState().current.object, nullptr);

    // With edge selection off nothing is drawn at all.
    drawer.ClearCalls();
    ElementKinds.effectiveEdges = false;
    quad->DrawWireframe(&drawer, false);
    EXPECT_EQ(drawer.Count("LineToV") + drawer.Count("MoveToV"), 0);
}

TEST_F(MeshDrawTest, FaceAndPointPickingFollowTheFaceSideSwitches)
{
    auto cube = MakeCube();
    cube->faces[1].flags |= FACE_BACK_FACING;
    // Face 3 is selected as well, to show that selection does not make a back-facing face
    // pickable.
    cube->faces[3].flags |= FACE_BACK_FACING | FACE_SELECTED;
    cube->faces[4].flags |= FACE_SHOW_BACK;
    theMeshDrawFlags.pointsShown = true;

    theDrawers.pickMode = 11;
    cube->Draw(&drawer, 0, 0, false);
    std::vector<int> picked;
    for (const DrawCall& c : drawer.Calls("Begin")) picked.push_back(c.pickIndex);
    EXPECT_EQ(picked, (std::vector<int>{0, 2, 4, 5}));
    // Both sides for the show-back face only, culling otherwise.
    std::vector<double> culls;
    for (const DrawCall& c : drawer.Calls("SetCullFace")) culls.push_back(c.args[0]);
    // The state is sent only when it changes: on for faces 0 and 2, off for 4, on again for 5, and
    // off at the end.
    EXPECT_EQ(culls, (std::vector<double>{1, 0, 1, 0}));

    drawer.ClearCalls();
    Facing.selectBackFacing = 1;
    Facing.selectFrontFacing = 0;
    cube->DrawFacesForPicking(&drawer);
    picked.clear();
    for (const DrawCall& c : drawer.Calls("Begin")) picked.push_back(c.pickIndex);
    // Face 4 shows its back but is not flagged as back-facing, so it is left out here.
    EXPECT_EQ(picked, (std::vector<int>{1, 3}));

    // Points: none without a face side, every point with both.
    drawer.ClearCalls();
    Facing = FacingOptions{};
    theDrawers.pickMode = 9;
    cube->DrawWireframe(&drawer, false);
    EXPECT_EQ(drawer.Count("DrawMarker3D"), 0);
    EXPECT_EQ(drawer.Count("LineToV"), 0);
    Facing.selectBackFacing = Facing.selectFrontFacing = 1;
    cube->DrawWireframe(&drawer, false);
    EXPECT_EQ(drawer.Count("DrawMarker3D"), 8);
    EXPECT_EQ(drawer.Calls("DrawMarker3D")[7].pickIndex, 7);

    // Mode 13 draws nothing.
    drawer.ClearCalls();
    theDrawers.pickMode = 13;
    cube->DrawWireframe(&drawer, false);
    // The whole list must be empty, so not even a state change such as a line width or a colour is
    // allowed.
    EXPECT_TRUE(drawer.calls.empty());
}

TEST_F(MeshDrawTest, CachesDrawWhenTheirDrawingIsInstalled)
{
    // The hooks below are lambdas without captures, so they can report only through statics.
    // Statics keep their values if the test is repeated in one process, hence the reset of the
    // counters.
    static int wireframes, shaded;
    static bool lastSelected, lastWhole, lastClay;
    static DrawArrayLists lines;
    wireframes = shaded = 0;
    theMeshCacheDrawing.wireframe = [](MeshDrawArrays*, Draw3D*, bool selected, bool whole) {
        wireframes++;
        lastSelected = selected;
        lastWhole = whole;
    };
    theMeshCacheDrawing.shaded = [](MeshDrawArrays*, Draw3D*, bool clay, int, bool, bool) {
        shaded++;
        lastClay = clay;
    };
    theMeshCacheDrawing.lines = [](MeshDrawArrays*) -> const DrawArrayLists* { return &lines; };
    lines.lineIndexCount = 6;

    auto cube = MakeCube();
    cube->SetDrawSelected(true);
    Diagnostics.showNormals = true;
    cube->Draw(&drawer, 0, 0, true);
    EXPECT_EQ(wireframes, 1);
    EXPECT_TRUE(lastSelected && lastWhole);
    auto meshes = drawer.Calls("DrawMesh");
    ASSERT_EQ(meshes.size(), 1u);
    // The 6 is the lineIndexCount set above: the cached normal lines go out in one DrawMesh call
    // instead of line by line.
    EXPECT_EQ(meshes[0].args, (std::vector<double>{DRAW_LINES, 0, 6}));
    EXPECT_EQ(drawer.Count("LineToV"), 0);

    // Picking always draws the items one by one.
    theDrawers.pickMode = 10;
    cube->Draw(&drawer, 0, 0, false);
    // The count is still 1 from the first drawing, so the wireframe hook was not called while
    // picking.
    EXPECT_EQ(wireframes, 1);
    EXPECT_GT(drawer.Count("LineToV"), 0);

    theDrawers.pickMode = 0;
    cube->Draw(&drawer, 1, 0, false);
    EXPECT_EQ(shaded, 1);
    EXPECT_FALSE(lastClay);

    // Without caches everything goes the immediate way.
    Diagnostics.drawCaches = false;
    drawer.ClearCalls();
    cube->Draw(&drawer, 0, 0, false);
    EXPECT_EQ(wireframes, 1);
    EXPECT_GT(drawer.Count("LineToV"), 0);
}

TEST_F(MeshDrawTest, NormalLinesAndPerPointColours)
{
    auto quad = Quad();
    quad->ComputeNormals();
    Diagnostics.showNormals = true;
    quad->DrawWireframe(&drawer, false);
    // From the middle of the first three corners, ten units along the normal.
    auto moves = drawer.Calls("MoveToV");
    auto lines = drawer.Calls("LineToV");
    const double third = 2.0 / 3.0, oneThird = 1.0 / 3.0;
    // Corners (0,0,0), (1,0,0) and (1,1,0) average to (2/3, 1/3, 0). The fourth corner is not
    // used; with it the start would be (1/2, 1/2, 0).
    EXPECT_NEAR(moves.back().args[0], third, 1e-6);
    EXPECT_NEAR(moves.back().args[1], oneThird, 1e-6);
    // The absolute value accepts a normal along either +z or -z, so only the length is checked.
    EXPECT_NEAR(std::fabs(lines.back().args[2]), 10.0, 1e-5);
    EXPECT_EQ(ColoursSent().back(), double(kMeshYellow));

    drawer.ClearCalls();
    const uint32_t colours[4] = {1, 2, 3, 4};
    quad->DrawEdgesWithPointColours(&drawer, colours);
    std::vector<double> sent;
    for (const DrawCall& c : drawer.calls)
        if (c.name == "SetColourAlt") sent.push_back(c.args[0]);
    // One colour goes out per point visited, not per edge. The pen visits 0, 1, 2, 3 and 0 again,
    // so the first colour is sent twice.
    EXPECT_EQ(sent, (std::vector<double>{1, 2, 3, 4, 1}));
    EXPECT_FALSE(drawer.GetState().lighting);

    drawer.ClearCalls();
    quad->DrawFacesWithPointColours(&drawer, colours);
    // One colour for each corner of the single face; unlike the outline, the polygon does not
    // return to its first point.
    EXPECT_EQ(drawer.Count("SetColourAlt"), 4);
    EXPECT_FALSE(drawer.GetState().colorMaterial);
    EXPECT_EQ(drawer.Calls("ApplyMaterial")[0].pointer, &defaultMaterial);
}
