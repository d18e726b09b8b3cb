// Hover steps and changes of the selection in Point Edit redraw only the
// highlight and the selection over the views' kept picture: no mesh is drawn
// again, and the picture is the one a full redraw with them drawn in the
// mesh gives (for the selection, pixel for pixel).
#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/MouseDrag.h"
#include "app/WinEvent.h"
#include "draw/DrawerRoles.h"
#include "draw/Material.h"
#include "draw/gl/Draw3DOpenGL.h"
#include "draw/pick/Pick3DGDI.h"
#include "edit/object/Edit3D.h"
#include "edit/base/GraphicsWindow.h"
#include "edit/base/HoverItem.h"
#include "edit/base/RubberBand.h"
#include "edit/base/ViewPane.h"
#include "foundation/OSLayer.h"
#include "foundation/ProgramSwitches.h"
#include "mesh/MeshDraw.h"
#include "mesh/MeshDrawArrays.h"
#include "mesh/SimpleSolid.h"
#include "model/EditingSettings.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/Project.h"
#include "platform/GLContext.h"
#include "platform/Platform.h"
#include "support/Headless.h"
#include "support/MeshFixtures.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

constexpr int kWidth = 400, kHeight = 300;

// The GL drawer, counting the meshes it is asked to draw.
class CountingDrawer : public Draw3DOpenGL {
public:
    CountingDrawer() : Draw3DOpenGL(nullptr, nullptr) {}
    void BeginMesh(const void* mesh) override
    {
        meshes++;
        Draw3DOpenGL::BeginMesh(mesh);
    }
    // keeps false: as a back end that cannot read the picture back.
    bool KeepFrame(int left, int bottom, int right, int top) override
    {
        if (!keeps) {
            DropKeptFrame();
            return false;
        }
        return Draw3DOpenGL::KeepFrame(left, bottom, right, top);
    }
    int meshes = 0;
    bool keeps = true;
};

// The object editor in four views on an off-screen context, in Point Edit
// over a cube 60 units across, drawn as the program draws (through the draw
// caches) with the program's picking drawer.
class HoverOverlayTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        savedDrawers = theDrawers;
        savedCaches = theMeshCacheDrawing;
        savedDiagnostics = Diagnostics;
        InstallMeshArrayDrawing();
        Diagnostics.drawCaches = true;
        CreateOSContainer();
        plat::RegisterClass("Kestrix", plat::DefWindowProc);
        plat::RegisterClass("Kestrix-OpenGL", plat::DefWindowProc, plat::CLASS_OPENGL);
        context = plat::CreateOffscreenGLContext(kWidth, kHeight);
        ASSERT_NE(context, nullptr);
        Draw3DOpenGL::renderingContext = context;
        drawer = std::make_unique<CountingDrawer>();
        // What the context offers (its stencil among it), read as start-up reads it.
        drawer->BeginDraw(nullptr);
        drawer->ReadExtensions();
        drawer->EndDraw(nullptr);
        SetScreenDrawer(drawer.get());
        theDrawers.pickingDrawer = &picker;
        frame = std::make_unique<FrameWindow>(
            plat::CreateWindow("Kestrix", "Kestrix", nullptr, plat::Rect{0, 0, kWidth, kHeight}, true));
        theFrame = frame.get();
        plat::Window* window =
            plat::CreateWindow("Kestrix-OpenGL", "", nullptr, plat::Rect{0, 0, kWidth, kHeight}, true);
        frame->graphicsWindow = std::make_unique<GraphicsWindow>(window, nullptr);
        graphics = theGraphicsWindow;

        object = new Object("object01");
        cube = new MeshCom();
        auto mesh = MakeCube();
        for (int p = 0; p < mesh->pointCount; p++) mesh->points[p] = mesh->points[p] * 30.0f;
        mesh->ComputeBounds();
        cube->SetMeshPointer(mesh.release());
        object->AddComponent(cube);
        cube->Select();
        cube->Build();
        ASSERT_TRUE(project.AddObject(object));
        graphics->SetProject(&project);
        graphics->SetEditMode(EDIT_OBJECT, false);
        graphics->SetViewLayout(LAYOUT_FOUR);
        graphics->SetRect(0, 0, kWidth, kHeight);
        pane = graphics->panes[0].get();
        graphics->currentPane = pane;
        editor = graphics->objectEditor.get();
        ASSERT_EQ(editor->state.object, object);
        editor->SetMode(MODE_POINT_EDIT, 1);
        editor->state.hoverMeshNormal = editor->state.hoverMeshFast = true;
        editor->redrawViews = editor->redrawHighlight = false;
    }
    void TearDown() override
    {
        theMouseDrag.running = false;
        graphics->SetProject(nullptr);
        theFrame = nullptr;
        frame.reset();
        SetScreenDrawer(nullptr);
        drawer.reset();
        Draw3DOpenGL::renderingContext = nullptr;
        plat::DestroyGLContext(context);
        DestroyOSContainer();
        theDrawers = savedDrawers;
        theMeshCacheDrawing = savedCaches;
        Diagnostics = savedDiagnostics;
        HeadlessTest::TearDown();
    }

    std::vector<uint8_t> Picture() const
    {
        std::vector<uint8_t> rgba;
        int w = 0, h = 0;
        EXPECT_TRUE(plat::ReadGLContextPixels(context, &rgba, &w, &h));
        return rgba;
    }
    // The pixels where two pictures differ, as "x,y:r/g/b vs r/g/b" texts (at
    // most 8); with orangeAllowed, those where b is highlight orange are left out.
    static std::vector<std::string> Differences(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b,
                                                bool orangeAllowed)
    {
        std::vector<std::string> out;
        if (a.size() != b.size()) return {"sizes differ"};
        for (size_t i = 0; i < a.size() && out.size() < 8; i += 4)
            if ((a[i] != b[i] || a[i + 1] != b[i + 1] || a[i + 2] != b[i + 2]) &&
                !(orangeAllowed && b[i] == 255 && b[i + 1] == 132 && b[i + 2] == 0))
                out.push_back(std::to_string((i / 4) % kWidth) + "," + std::to_string((i / 4) / kWidth) + ":" +
                              std::to_string(a[i]) + "/" + std::to_string(a[i + 1]) + "/" + std::to_string(a[i + 2]) +
                              " vs " + std::to_string(b[i]) + "/" + std::to_string(b[i + 1]) + "/" +
                              std::to_string(b[i + 2]));
        return out;
    }
    // The pixel the cube's point (in component space) shows at in the pane
    // (by default the front view).
    std::pair<int, int> PixelOf(const Point3& p, ViewPane* in = nullptr) const
    {
        float out[3];
        EXPECT_TRUE((in ? in : pane)->WorldToScreen(p, out));
        return {int(std::lround(out[0])), int(std::lround(out[1]))};
    }
    // The picture a full redraw gives with the highlight drawn in the mesh,
    // as it is while a drag runs.
    std::vector<uint8_t> FullRedrawWithHighlightInTheMesh()
    {
        theMouseDrag.running = true;
        EXPECT_FALSE(editor->DrawsHoverApart());
        frame->DrawGraphicsWindows(0);
        theMouseDrag.running = false;
        std::vector<uint8_t> picture = Picture();
        // The kept views are drawn again, without the highlight.
        frame->DrawGraphicsWindows(0);
        return picture;
    }

    // The picture a full redraw gives with everything drawn in the meshes
    // (as while a drag runs); the views are then drawn again as they were.
    std::vector<uint8_t> FullRedrawInTheMeshes()
    {
        theMouseDrag.running = true;
        EXPECT_FALSE(editor->DrawsSelectionApart());
        frame->DrawGraphicsWindows(0);
        theMouseDrag.running = false;
        std::vector<uint8_t> picture = Picture();
        frame->DrawGraphicsWindows(0);
        return picture;
    }

    DrawerGlobals savedDrawers;
    MeshCacheDrawing savedCaches;
    DiagnosticSwitches savedDiagnostics;
    plat::GLContext* context = nullptr;
    // Runs change, which must leave only the overlay to draw, then the
    // refresh: no full redraw, one overlay, no mesh drawn.
    void ExpectOverlayOnly(const std::function<void()>& change)
    {
        const int fullDraws = frame->graphicsRedraws, overlays = frame->overlayRedraws, meshes = drawer->meshes;
        change();
        EXPECT_TRUE(editor->redrawHighlight);
        EXPECT_FALSE(editor->redrawViews);
        editor->ApplyRefreshFlags();
        EXPECT_EQ(frame->graphicsRedraws, fullDraws);
        EXPECT_EQ(frame->overlayRedraws, overlays + 1);
        EXPECT_EQ(drawer->meshes, meshes);
    }

    // Gives the cube's faces the two materials in turn, so that a selection
    // or highlight moves faces between groups; the second one's slot.
    int TwoMaterialsInTurn(Material& first, Material& second)
    {
        SimpleSolid& mesh = *cube->mesh;
        second.front->diffuseColor = {60, 180, 80, 255};
        const int firstSlot = mesh.AddMaterial(&first), secondSlot = mesh.AddMaterial(&second);
        for (int f = 0; f < mesh.faceCount; f++) mesh.faces[f].material = f % 2 ? firstSlot : secondSlot;
        mesh.MarkMaterialsChanged();
        return secondSlot;
    }
    // The views' shadings, with the flat and smooth outline and markers shown
    // or not.
    struct ShadedLayout {
        const char* name;
        int32_t shading[4];
        bool outlineAndPoints;
    };
    static constexpr ShadedLayout kShadedLayouts[] = {
        {"flat", {1, 1, 1, 1}, false},
        {"smooth", {2, 2, 2, 2}, false},
        {"flat with outline and points", {1, 1, 1, 1}, true},
        {"smooth with outline and points", {2, 2, 2, 2}, true},
        {"wire, flat and smooth", {0, 1, 2, 1}, true},
        {"flat, smooth and wire", {1, 2, 0, 2}, true},
    };
    void UseLayout(const ShadedLayout& layout)
    {
        theGuiOptions.flatOutline = theGuiOptions.smoothOutline = layout.outlineAndPoints;
        theGuiOptions.flatPoints = theGuiOptions.smoothPoints = layout.outlineAndPoints;
        for (int i = 0; i < 4; i++) {
            graphics->panes[i]->shading = layout.shading[i];
            editor->PaneShadingChosen(graphics->panes[i].get());
        }
    }

    // Three meshes whose markers meet, in the material given: the object's
    // own made a grid, a copy of it in the same place (the first one's
    // markers keep the pixels they share in a full draw) and a copy moved by
    // less than a marker's width. Returns the two copies.
    std::array<MeshCom*, 2> ThreeMeshesWhoseMarkersMeet(Material& plain)
    {
        auto grid = [&](float shift) {
            auto mesh = MakeGrid(8, 8);
            for (int p = 0; p < mesh->pointCount; p++)
                mesh->points[p] =
                    Point3{mesh->points[p].x * 6.0f - 24.0f + shift, mesh->points[p].y * 6.0f - 24.0f + shift, 30.0f};
            mesh->ComputeNormals();
            mesh->ComputeBounds();
            const int slot = mesh->AddMaterial(&plain);
            for (int f = 0; f < mesh->faceCount; f++) mesh->faces[f].material = slot;
            return mesh;
        };
        cube->mesh = grid(0.0f);
        cube->Build();
        std::array<MeshCom*, 2> copies = {new MeshCom(), new MeshCom()};
        copies[0]->SetMeshPointer(grid(0.0f).release());
        copies[1]->SetMeshPointer(grid(1.5f).release());
        for (MeshCom* copy : copies) {
            object->AddComponent(copy);
            copy->Build();
        }
        return copies;
    }

    std::unique_ptr<CountingDrawer> drawer;
    Pick3DGDI picker;
    std::unique_ptr<FrameWindow> frame;
    GraphicsWindow* graphics = nullptr;
    Project project;
    Object* object = nullptr;
    MeshCom* cube = nullptr;
    Edit3D* editor = nullptr;
    ViewPane* pane = nullptr;
};

} // namespace

// A point, an edge and a face under the pointer in turn: each step draws the
// highlight alone, no mesh, and the picture equals a full redraw with that
// highlight; the pointer on empty space gives the views back as they were.
TEST_F(HoverOverlayTest, AHoverStepDrawsOnlyTheHighlightOverTheKeptViews)
{
    ASSERT_TRUE(editor->DrawsHoverApart());
    frame->DrawGraphicsWindows(0);
    EXPECT_GT(drawer->meshes, 0);
    const std::vector<uint8_t> views = Picture();
    const SimpleSolid& mesh = *cube->mesh;

    // The front view looks down -z: face 1 (4, 7, 6, 5) faces it, its
    // corner 4 at (-30, -30, 30).
    const auto corner = PixelOf({-30, -30, 30});
    const auto midEdge = PixelOf({0, -30, 30});
    const auto middle = PixelOf({5, 10, 30});
    const struct {
        std::pair<int, int> at;
        int32_t kind;
    } steps[] = {{corner, PICK_POINT}, {midEdge, PICK_EDGE}, {middle, PICK_FACE}};
    for (const auto& step : steps) {
        SCOPED_TRACE(step.kind);
        ExpectOverlayOnly([&] {
            editor->MouseMove(pane, step.at.first, step.at.second, 0);
            EXPECT_TRUE(editor->hover->highlighted);
            EXPECT_EQ(editor->hover->identity.kind, step.kind);
        });
        ASSERT_TRUE(editor->hover->highlighted);
        const std::vector<uint8_t> highlighted = Picture();
        EXPECT_NE(highlighted, views);
        // A full redraw of the same state gives the same picture.
        frame->DrawGraphicsWindows(0);
        EXPECT_EQ(Differences(Picture(), highlighted, false), std::vector<std::string>{});
        // As a full redraw with the highlight in the mesh.
        EXPECT_EQ(Differences(FullRedrawWithHighlightInTheMesh(), highlighted, false), std::vector<std::string>{});
        // The full draw leaves the highlight out of the picture it keeps and
        // puts it back on the mesh.
        MeshElementList lit;
        ASSERT_TRUE(editor->hover->identity.GetHighlightedElements(lit));
        if (!lit.points.empty()) {
            EXPECT_TRUE(mesh.GetPointFlags(lit.points[0]) & SP_HIGHLIGHT);
        }
        if (!lit.faces.empty()) {
            EXPECT_TRUE(mesh.faces[lit.faces[0]].flags & FACE_HIGHLIGHT);
        }
    }

    const int fullDraws = frame->graphicsRedraws;
    editor->MouseMove(pane, pane->left + 3, pane->top - 3, 0);
    EXPECT_FALSE(editor->hover->highlighted);
    editor->ApplyRefreshFlags();
    EXPECT_EQ(frame->graphicsRedraws, fullDraws);
    EXPECT_EQ(Picture(), views);
}

// A lit edge next to selected lines (other colours at the far ends of the
// lines meeting it): each of several steps over the same kept views equals
// a full redraw. Redrawing past a line's far end where colours mix is what
// the mixed layouts' table below fails without.
TEST_F(HoverOverlayTest, AHoverNextToSelectedLinesShowsAsAFullRedrawShowsIt)
{
    SimpleSolid& mesh = *cube->mesh;
    // The front face's sides at the ends of the edge under the pointer, and
    // a line on from one of them.
    for (const auto& [a, b] : {std::pair{4, 7}, std::pair{5, 6}, std::pair{7, 3}}) {
        const int e = mesh.FindSignedEdge(a, b);
        if (e != 0) mesh.SelectEdge(e < 0 ? -e : e, false);
    }
    cube->Build();
    ASSERT_TRUE(editor->DrawsHoverApart());
    frame->DrawGraphicsWindows(0);
    const auto midEdge = PixelOf({0, -30, 30});
    const auto corner = PixelOf({-30, -30, 30});
    for (const auto& at : {midEdge, corner, midEdge}) {
        ExpectOverlayOnly([&] { editor->MouseMove(pane, at.first, at.second, 0); });
        ASSERT_TRUE(editor->hover->highlighted);
        const std::vector<uint8_t> highlighted = Picture();
        EXPECT_EQ(Differences(FullRedrawWithHighlightInTheMesh(), highlighted, false), std::vector<std::string>{});
    }
}

// Where the highlight cannot be drawn apart, a change of it redraws the
// views: a smooth view over a see-through material, or a hover over the
// component rather than its points.
TEST_F(HoverOverlayTest, AHoverTheOverlayCannotDrawRedrawsTheViews)
{
    const auto corner = PixelOf({-30, -30, 30});
    const int32_t wire = theObjectEditorDisplay.effectiveDrawStyle;
    theObjectEditorDisplay.effectiveDrawStyle = 2;
    EXPECT_TRUE(editor->DrawsHoverApart());
    Material glass("glass");
    glass.transparent = true;
    cube->mesh->AddMaterial(&glass);
    EXPECT_FALSE(editor->DrawsHoverApart());
    editor->MouseMove(pane, corner.first, corner.second, 0);
    EXPECT_TRUE(editor->hover->highlighted);
    EXPECT_TRUE(editor->redrawViews);
    EXPECT_FALSE(editor->redrawHighlight);
    theObjectEditorDisplay.effectiveDrawStyle = wire;
    editor->redrawViews = false;

    // The same pixel again asks for nothing.
    ASSERT_TRUE(editor->DrawsHoverApart());
    editor->MouseMove(pane, corner.first + 1, corner.second, 0);
    editor->MouseMove(pane, corner.first, corner.second, 0);
    EXPECT_FALSE(editor->redrawViews);
}

// Changes of the selection of points, edges and faces draw the selection
// alone over the kept views, no mesh, and give, pixel for pixel, the picture
// of a full redraw with the selection drawn in the mesh.
TEST_F(HoverOverlayTest, ASelectionChangeDrawsOnlyTheSelectionOverTheKeptViews)
{
    ASSERT_TRUE(editor->DrawsSelectionApart());
    SimpleSolid& mesh = *cube->mesh;
    frame->DrawGraphicsWindows(0);
    const std::vector<uint8_t> views = Picture();
    EXPECT_EQ(Differences(FullRedrawInTheMeshes(), views, false), std::vector<std::string>{});

    // The front view looks down -z at face 1 (4, 7, 6, 5), corner 4 at (-30, -30, 30).
    const auto corner = PixelOf({-30, -30, 30});
    const auto middle = PixelOf({5, 10, 30});
    auto click = [&](std::pair<int, int> at) { editor->ClickSelectPoints(pane, at.first, at.second, 1, true); };
    auto changed = [&](auto&& change) {
        change();
        editor->SelectionChanged();
    };
    const struct {
        const char* name;
        std::function<void()> change;
        bool overlay;
    } steps[] = {
        {"a face", [&] { click(middle); }, true},
        // Lines that meet: each shares a point with the one before.
        {"edges",
         [&] {
             changed([&] {
                 mesh.DeselectAllFaces();
                 for (int e = 1; e < mesh.edgeCount; e += 2) mesh.SelectEdge(e, false);
             });
         },
         true},
        {"every edge and face", [&] { changed([&] { mesh.SelectAllEdges(), mesh.SelectAllFaces(); }); }, true},
        {"a point", [&] { click(corner); }, true},
        // The front face's corners, as a band round it takes them; in the
        // side views each hides behind or in front of a back corner.
        {"the points of a face",
         [&] { changed([&] { for (int p : {4, 5, 6, 7}) mesh.SelectPoint(p); }); }, true},
        {"points and edges",
         [&] {
             changed([&] {
                 for (int e = 1; e < mesh.edgeCount; e += 3) mesh.SelectEdge(e, false);
                 mesh.SelectPoint(0);
             });
         },
         true},
        {"every point", [&] { changed([&] { mesh.SelectAllPoints(); }); }, true},
        {"a face after points", [&] { click(middle); }, true},
        {"nothing", [&] { click({pane->left + 3, pane->top - 3}); }, true},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        const int fullDraws = frame->graphicsRedraws, overlays = frame->overlayRedraws, meshes = drawer->meshes;
        step.change();
        EXPECT_EQ(editor->redrawHighlight, step.overlay);
        EXPECT_EQ(editor->redrawViews, !step.overlay);
        editor->ApplyRefreshFlags();
        EXPECT_EQ(frame->graphicsRedraws, fullDraws + (step.overlay ? 0 : 1));
        EXPECT_EQ(frame->overlayRedraws, overlays + (step.overlay ? 1 : 0));
        if (step.overlay) {
            EXPECT_EQ(drawer->meshes, meshes);
        }
        const std::vector<uint8_t> selected = Picture();
        EXPECT_EQ(Differences(FullRedrawInTheMeshes(), selected, false), std::vector<std::string>{});
        // The full draw that keeps the views again gives the same picture.
        EXPECT_EQ(Differences(Picture(), selected, false), std::vector<std::string>{});
    }
    EXPECT_EQ(Picture(), views);

    // The pointer over a selected face and then off the mesh: the kept
    // selection is drawn under the highlight and stays right once it goes.
    changed([&] { mesh.SelectAllEdges(), mesh.SelectAllFaces(); });
    editor->ApplyRefreshFlags();
    const std::vector<uint8_t> selected = Picture();
    for (const auto& at : {middle, std::pair<int, int>{pane->left + 3, pane->top - 3}}) {
        const int fullDraws = frame->graphicsRedraws;
        editor->MouseMove(pane, at.first, at.second, 0);
        editor->ApplyRefreshFlags();
        EXPECT_EQ(frame->graphicsRedraws, fullDraws);
        EXPECT_EQ(Differences(FullRedrawInTheMeshes(), Picture(), false), std::vector<std::string>{});
    }
    EXPECT_EQ(Picture(), selected);
}

// Point markers that overlap at one depth: a grid in the plane the front
// view looks at, its points closer than a marker's width, so that in the
// full draw the earlier of two markers keeps the pixels they share, and the
// grid seen edge-on in the side views, its markers in rows one behind
// another. Selecting points here and there, a band of them, and clearing
// them give the full redraw's picture pixel for pixel, no mesh drawn.
TEST_F(HoverOverlayTest, SelectedPointsOverlappingOthersAtOneDepthShowAsAFullRedrawShowsThem)
{
    auto grid = MakeGrid(24, 24);
    for (int p = 0; p < grid->pointCount; p++)
        grid->points[p] = Point3{grid->points[p].x * 2.5f - 30.0f, grid->points[p].y * 2.5f - 30.0f, 30.0f};
    grid->ComputeNormals();
    grid->ComputeBounds();
    cube->mesh = std::move(grid);
    cube->Build();
    SimpleSolid& mesh = *cube->mesh;
    // Neighbouring points lie closer on the screen than a marker is wide.
    const auto a = PixelOf(mesh.points[0]), b = PixelOf(mesh.points[1]);
    ASSERT_LT(std::abs(a.first - b.first), int(theDrawers.markSize));
    ASSERT_TRUE(editor->DrawsSelectionApart());
    frame->DrawGraphicsWindows(0);

    auto select = [&](std::initializer_list<int> points) {
        mesh.DeselectAllPoints();
        for (int p : points) mesh.SelectPoint(p);
    };
    const int row = 25;
    const struct {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"one point", [&] { select({12 * row + 12}); }},
        {"points here and there", [&] { select({0, 1, 7 * row + 3, 20 * row + 24, 24 * row + 24, 624}); }},
        {"a band",
         [&] {
             mesh.DeselectAllPoints();
             for (int j = 5; j < 12; j++)
                 for (int i = 8; i < 16; i++) mesh.SelectPoint(j * row + i);
         }},
        {"every other point", [&] {
             mesh.DeselectAllPoints();
             for (int p = 0; p < mesh.pointCount; p += 2) mesh.SelectPoint(p);
         }},
        {"nothing", [&] { mesh.DeselectAllPoints(); }},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.name);
        ExpectOverlayOnly([&] {
            step.change();
            editor->SelectionChanged();
        });
        const std::vector<uint8_t> selected = Picture();
        EXPECT_EQ(Differences(FullRedrawInTheMeshes(), selected, false), std::vector<std::string>{});
    }
}

// In flat and smooth views, with the outline and point markers over them or
// without, and in views of each kind side by side, changes of the selected
// faces, edges and points draw the selection alone over the kept views, no
// mesh, and give the full redraw's picture pixel for pixel.
TEST_F(HoverOverlayTest, InFlatAndSmoothViewsASelectionChangeDrawsOnlyTheSelection)
{
    SimpleSolid& mesh = *cube->mesh;
    Material first("first"), second("second");
    TwoMaterialsInTurn(first, second);
    const GUISettings savedOptions = theGuiOptions;
    const auto middle = PixelOf({5, 10, 30});
    auto changed = [&](auto&& change) {
        change();
        editor->SelectionChanged();
    };
    // Whether the step selects faces (a shaded view without its outline and
    // markers shows no other selection), and the change.
    const struct {
        const char* name;
        bool faces;
        std::function<void()> change;
    } steps[] = {
        {"a face", true, [&] { editor->ClickSelectPoints(pane, middle.first, middle.second, 1, true); }},
        {"faces of both materials", true, [&] { changed([&] { mesh.SelectFace(0), mesh.SelectFace(3), mesh.SelectFace(4); }); }},
        {"edges", false,
         [&] {
             changed([&] {
                 mesh.DeselectAllFaces();
                 for (int e = 1; e < mesh.edgeCount; e += 2) mesh.SelectEdge(e, false);
             });
         }},
        {"every edge and face", true, [&] { changed([&] { mesh.SelectAllEdges(), mesh.SelectAllFaces(); }); }},
        {"a point", false,
         [&] {
             changed([&] {
                 mesh.DeselectAllEdges(), mesh.DeselectAllFaces();
                 mesh.SelectPoint(4);
             });
         }},
        {"the points of a face", false, [&] { changed([&] { for (int p : {4, 5, 6, 7}) mesh.SelectPoint(p); }); }},
        {"points, edges and a face", true,
         [&] {
             changed([&] {
                 for (int e = 1; e < mesh.edgeCount; e += 3) mesh.SelectEdge(e, false);
                 mesh.SelectFace(1);
                 mesh.SelectPoint(0);
             });
         }},
        {"nothing", false,
         [&] { changed([&] { mesh.DeselectAllPoints(), mesh.DeselectAllEdges(), mesh.DeselectAllFaces(); }); }},
    };
    for (const ShadedLayout& layout : kShadedLayouts) {
        SCOPED_TRACE(layout.name);
        UseLayout(layout);
        ASSERT_TRUE(editor->DrawsSelectionApart());
        frame->DrawGraphicsWindows(0);
        const std::vector<uint8_t> views = Picture();
        EXPECT_EQ(Differences(FullRedrawInTheMeshes(), views, false), std::vector<std::string>{});
        for (const auto& step : steps) {
            SCOPED_TRACE(step.name);
            ExpectOverlayOnly(step.change);
            const std::vector<uint8_t> selected = Picture();
            if (step.faces || (layout.outlineAndPoints && std::string(step.name) != "nothing")) {
                EXPECT_NE(selected, views) << "the selection shows";
            }
            EXPECT_EQ(Differences(FullRedrawInTheMeshes(), selected, false), std::vector<std::string>{});
            EXPECT_EQ(Differences(Picture(), selected, false), std::vector<std::string>{});
        }
    }
    theGuiOptions = savedOptions;
}

// A band's end changes only the selection: the views its steps kept, drawn
// with the selection left out, stay, and what it selects is drawn over them
// alone, as a full redraw shows it, in wire and in flat views.
TEST_F(HoverOverlayTest, ABandsEndDrawsOnlyTheSelectionOverTheViewsItsStepsKept)
{
    const GUISettings savedOptions = theGuiOptions;
    theGuiOptions.flatOutline = theGuiOptions.flatPoints = true;
    SimpleSolid& mesh = *cube->mesh;
    // A material of its own, so that the flat views show the faces.
    Material plain("plain");
    const int slot = mesh.AddMaterial(&plain);
    for (int f = 0; f < mesh.faceCount; f++) mesh.faces[f].material = slot;
    mesh.MarkMaterialsChanged();
    mesh.SelectFace(2);
    // Round the front face's corner 4, at (-30, -30, 30), and past the middle of its edges.
    const auto corner = PixelOf({-30, -30, 30}), inside = PixelOf({5, 5, 30});
    for (int32_t shading : {0, 1}) {
        SCOPED_TRACE(shading);
        for (int i = 0; i < 4; i++) {
            graphics->panes[i]->shading = shading;
            editor->PaneShadingChosen(graphics->panes[i].get());
        }
        frame->DrawGraphicsWindows(0);
        // The band's steps, as its tracking loop runs them.
        graphics->overlaysApart = true;
        drawer->DropKeptFrame();
        theMouseDrag.running = true;
        SelectRectangleCB band(pane);
        band.Press(corner.first - 6, corner.second - 6);
        band.Drag(corner.first + 10, corner.second + 10);
        band.Drag(inside.first, inside.second);
        ASSERT_TRUE(editor->DrawsSelectionApart());
        band.Release(inside.first, inside.second);
        band.Finish();
        theMouseDrag.running = false;
        // Its end.
        ExpectOverlayOnly([&] {
            pane->EndSelectRectangle();
            const int32_t rect[4] = {band.x0, band.y0, band.currentX, band.currentY};
            editor->SelectPointsInBand(pane, rect, 1);
            EXPECT_TRUE(mesh.IsPointSelected(4));
            EXPECT_FALSE(mesh.faces[2].flags & FACE_SELECTED);
        });
        const std::vector<uint8_t> selected = Picture();
        EXPECT_EQ(Differences(FullRedrawInTheMeshes(), selected, false), std::vector<std::string>{});
    }
    theGuiOptions = savedOptions;
}

// Where the selection cannot be drawn apart its change redraws the views: a
// shaded view with a see-through material, or a back end that keeps no
// picture (it draws in full).
TEST_F(HoverOverlayTest, ASelectionTheOverlayCannotDrawRedrawsTheViews)
{
    const auto corner = PixelOf({-30, -30, 30});
    frame->DrawGraphicsWindows(0);
    const int32_t wire = theObjectEditorDisplay.effectiveDrawStyle;
    theObjectEditorDisplay.effectiveDrawStyle = 2;
    EXPECT_TRUE(editor->DrawsSelectionApart());
    Material glass("glass");
    glass.transparent = true;
    cube->mesh->AddMaterial(&glass);
    EXPECT_FALSE(editor->DrawsSelectionApart());
    editor->ClickSelectPoints(pane, corner.first, corner.second, 1, true);
    EXPECT_TRUE(editor->redrawViews);
    theObjectEditorDisplay.effectiveDrawStyle = wire;
    editor->redrawViews = false;

    cube->mesh->DeselectAllPoints();
    drawer->keeps = false;
    frame->DrawGraphicsWindows(0);
    const int fullDraws = frame->graphicsRedraws, meshes = drawer->meshes;
    const auto middle = PixelOf({5, 10, 30});
    editor->ClickSelectPoints(pane, middle.first, middle.second, 1, true);
    EXPECT_TRUE(editor->redrawHighlight);
    editor->ApplyRefreshFlags();
    EXPECT_EQ(frame->graphicsRedraws, fullDraws + 1);
    EXPECT_GT(drawer->meshes, meshes);
    const std::vector<uint8_t> cleared = Picture();
    drawer->keeps = true;
    EXPECT_EQ(Differences(FullRedrawInTheMeshes(), cleared, false), std::vector<std::string>{});
}

// Points of two meshes: a grid, a copy of it in the same place (whose
// markers meet the first one's at one depth, the first mesh's keeping the
// pixels in a full draw) and a copy moved by less than a marker's width.
// Selecting points of each, in wire views and in flat ones with markers,
// draws the selection alone and gives the full redraw's picture.
TEST_F(HoverOverlayTest, SelectedPointsOfSeveralMeshesShowAsAFullRedrawShowsThem)
{
    const GUISettings savedOptions = theGuiOptions;
    theGuiOptions.flatOutline = theGuiOptions.flatPoints = true;
    Material plain("plain");
    const std::array<MeshCom*, 2> copies = ThreeMeshesWhoseMarkersMeet(plain);
    SimpleSolid* meshes[3] = {cube->mesh.get(), copies[0]->mesh.get(), copies[1]->mesh.get()};
    auto select = [&](int mesh, std::initializer_list<int> points) {
        for (int p : points) meshes[mesh]->SelectPoint(p);
    };
    const int row = 9;
    const struct {
        const char* name;
        std::function<void()> change;
    } steps[] = {
        {"points of the first", [&] { select(0, {0, 4 * row + 4, 80}); }},
        {"the same points of the copy", [&] {
             meshes[0]->DeselectAllPoints();
             select(1, {0, 4 * row + 4, 80});
         }},
        {"points of the moved copy and the first", [&] { select(2, {4 * row + 4, 4 * row + 5}), select(0, {4 * row + 5}); }},
        {"nothing", [&] {
             for (SimpleSolid* mesh : meshes) mesh->DeselectAllPoints();
         }},
    };
    for (int32_t shading : {0, 1}) {
        SCOPED_TRACE(shading);
        for (int i = 0; i < 4; i++) {
            graphics->panes[i]->shading = shading;
            editor->PaneShadingChosen(graphics->panes[i].get());
        }
        ASSERT_TRUE(editor->DrawsSelectionApart());
        frame->DrawGraphicsWindows(0);
        for (const auto& step : steps) {
            SCOPED_TRACE(step.name);
            ExpectOverlayOnly([&] {
                step.change();
                editor->SelectionChanged();
            });
            EXPECT_EQ(Differences(FullRedrawInTheMeshes(), Picture(), false), std::vector<std::string>{});
        }
    }
    theGuiOptions = savedOptions;
}

// In flat and smooth views, with the outline and point markers over them or
// without, and in wire, flat and smooth views side by side, the pointer over
// a point, an edge, faces of two materials and off the mesh draws the
// highlight alone over the kept views, no mesh, with a selection or none,
// and gives the picture of a full redraw with the highlight in the mesh
// pixel for pixel.
TEST_F(HoverOverlayTest, InFlatAndSmoothViewsAHoverStepDrawsOnlyTheHighlight)
{
    SimpleSolid& mesh = *cube->mesh;
    Material first("first"), second("second");
    const int secondSlot = TwoMaterialsInTurn(first, second);
    const GUISettings savedOptions = theGuiOptions;
    // The front view looks down -z at face 1 (4, 7, 6, 5), corner 4 at (-30, -30, 30).
    struct Step {
        const char* name;
        int view;  // the pane the pointer is over
        std::pair<int, int> at;
        int32_t kind;
    };
    auto steps = [&] {
        std::vector<Step> list = {
            {"a point", 0, PixelOf({-30, -30, 30}), PICK_POINT},
            {"the point's edge", 0, PixelOf({0, -30, 30}), PICK_EDGE},
            {"a face", 0, PixelOf({5, 10, 30}), PICK_FACE},
        };
        // Near the middle of each other view, straight from the face before
        // (kind -1: whatever lies there, a face or, in perspective, an edge).
        for (int i = 1; i < graphics->paneCount; i++) {
            ViewPane* other = graphics->panes[i].get();
            list.push_back({"another view", i,
                            {(other->left + other->right) / 2 + 7, (other->bottom + other->top) / 2 + 5}, -1});
        }
        list.push_back({"a point again", 0, PixelOf({30, 30, 30}), PICK_POINT});
        list.push_back({"off the mesh", 0, {pane->left + 3, pane->top - 3}, PICK_NOTHING});
        return list;
    };
    const struct {
        const char* name;
        std::function<void()> select;
    } selections[] = {
        {"nothing selected", [&] { mesh.DeselectAllPoints(), mesh.DeselectAllEdges(), mesh.DeselectAllFaces(); }},
        {"points, edges and faces selected",
         [&] {
             // The front face, its corner 4 and an edge at corner 6, and a face of each view.
             mesh.SelectFace(1), mesh.SelectFace(2), mesh.SelectFace(4);
             mesh.SelectPoint(4), mesh.SelectPoint(6);
             for (int e = 1; e < mesh.edgeCount; e += 3) mesh.SelectEdge(e, false);
         }},
    };
    for (const ShadedLayout& layout : kShadedLayouts) {
        SCOPED_TRACE(layout.name);
        UseLayout(layout);
        for (const auto& selection : selections) {
            SCOPED_TRACE(selection.name);
            selection.select();
            ASSERT_TRUE(editor->DrawsHoverApart());
            frame->DrawGraphicsWindows(0);
            bool materials[2] = {false, false};
            for (const Step& step : steps()) {
                SCOPED_TRACE(step.name);
                ViewPane* over = graphics->panes[step.view].get();
                // Views that pick faces alone find the same face at the first steps.
                const PickIdentity before = editor->hover->identity;
                const bool wasLit = editor->hover->highlighted;
                const int fullDraws = frame->graphicsRedraws, overlays = frame->overlayRedraws, meshes = drawer->meshes;
                editor->MouseMove(over, step.at.first, step.at.second, 0);
                const bool changed = wasLit != editor->hover->highlighted ||
                                     (wasLit && !before.Equals(editor->hover->identity));
                EXPECT_EQ(editor->redrawHighlight, changed);
                EXPECT_FALSE(editor->redrawViews);
                editor->ApplyRefreshFlags();
                EXPECT_EQ(frame->graphicsRedraws, fullDraws);
                EXPECT_EQ(frame->overlayRedraws, overlays + (changed ? 1 : 0));
                EXPECT_EQ(drawer->meshes, meshes);
                ASSERT_EQ(editor->hover->highlighted, step.kind != PICK_NOTHING);
                if (step.kind == PICK_NOTHING) {
                    EXPECT_EQ(Differences(FullRedrawInTheMeshes(), Picture(), false), std::vector<std::string>{});
                    continue;
                }
                // Views without markers and outline pick faces alone.
                if (step.kind != -1 &&
                    (layout.outlineAndPoints || layout.shading[step.view] == 0 || step.kind == PICK_FACE)) {
                    ASSERT_EQ(editor->hover->identity.kind, step.kind);
                }
                if (editor->hover->identity.kind == PICK_FACE)
                    materials[mesh.faces[editor->hover->identity.index].material == secondSlot] = true;
                const std::vector<uint8_t> highlighted = Picture();
                EXPECT_EQ(Differences(FullRedrawWithHighlightInTheMesh(), highlighted, false),
                          std::vector<std::string>{});
                EXPECT_EQ(Differences(Picture(), highlighted, false), std::vector<std::string>{});
            }
            EXPECT_TRUE(materials[0] && materials[1]) << "faces of both materials lit";
        }
    }
    theGuiOptions = savedOptions;
}

// The pointer leaving the views (for the tool column, say) lets go of the
// highlight as a move off the mesh does: in a flat view, the highlight
// alone is drawn again, and the views show as they were before it lit.
TEST_F(HoverOverlayTest, LeavingTheViewsClearsTheHighlight)
{
    theObjectEditorDisplay.effectiveDrawStyle = 1;
    ASSERT_TRUE(editor->DrawsHoverApart());
    frame->DrawGraphicsWindows(0);
    const std::vector<uint8_t> views = Picture();
    const auto middle = PixelOf({5, 10, 30});
    editor->MouseMove(pane, middle.first, middle.second, 0);
    editor->ApplyRefreshFlags();
    ASSERT_TRUE(editor->hover->highlighted);
    EXPECT_NE(Picture(), views);

    const int fullDraws = frame->graphicsRedraws, overlays = frame->overlayRedraws;
    WinEvent leave{};
    leave.kind = WE_MOUSE_LEAVE;
    editor->HandleCommand(&leave, pane);
    EXPECT_FALSE(editor->hover->highlighted);
    EXPECT_EQ(frame->graphicsRedraws, fullDraws);
    EXPECT_EQ(frame->overlayRedraws, overlays + 1);
    EXPECT_EQ(Picture(), views);
    // Back at the same pixel, the face lights up again.
    editor->MouseMove(pane, middle.first, middle.second, 0);
    EXPECT_TRUE(editor->hover->highlighted);
    theObjectEditorDisplay.effectiveDrawStyle = 0;
}

// Three meshes whose markers meet: a grid, a copy of it in the same place
// (the first one's markers keep the pixels they share in a full draw) and a
// copy moved by less than a marker's width. In flat views with the outline
// and markers, the pointer over points and edges of each, and from one mesh
// to another, draws the highlight alone and gives the full redraw's picture.
TEST_F(HoverOverlayTest, HoverOverMeshesWhoseMarkersMeetShowsAsAFullRedraw)
{
    const GUISettings savedOptions = theGuiOptions;
    theGuiOptions.flatOutline = theGuiOptions.flatPoints = true;
    Material plain("plain");
    const std::array<MeshCom*, 2> copies = ThreeMeshesWhoseMarkersMeet(plain);
    for (int i = 0; i < 4; i++) {
        graphics->panes[i]->shading = 1;
        editor->PaneShadingChosen(graphics->panes[i].get());
    }
    cube->mesh->SelectPoint(4 * 9 + 4);
    ASSERT_TRUE(editor->DrawsHoverApart());
    frame->DrawGraphicsWindows(0);
    // Points and edges of the grid (the first mesh drawn, and so the one
    // picked where the copy lies over it) and of the moved copy past the
    // grid's edge, its markers there a little off the grid's.
    const Point3 at[] = {{0, 0, 30}, {3, 0, 30}, {25.5f, 25.5f, 30}, {25.5f, 4.5f, 30}, {25.5f, 7.5f, 30}, {-24, -24, 30}};
    const ComRec* lit[2] = {nullptr, nullptr};
    for (const Point3& p : at) {
        SCOPED_TRACE(std::to_string(p.x) + "," + std::to_string(p.y));
        const auto pixel = PixelOf(p);
        editor->MouseMove(pane, pixel.first, pixel.second, 0);
        EXPECT_FALSE(editor->redrawViews);
        editor->ApplyRefreshFlags();
        ASSERT_TRUE(editor->hover->highlighted);
        const ComRec* over = editor->HoverMeshComponent(editor->hover->identity);
        ASSERT_NE(over, nullptr);
        lit[over == copies[1]] = over;
        EXPECT_EQ(Differences(FullRedrawWithHighlightInTheMesh(), Picture(), false), std::vector<std::string>{});
    }
    EXPECT_TRUE(lit[0] && lit[1]) << "elements of the grid and of the moved copy lit";
    theGuiOptions = savedOptions;
}
