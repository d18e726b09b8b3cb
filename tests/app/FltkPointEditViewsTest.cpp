// Point Edit as a modeller meets it, in the running program on a real X
// display: a cube in the default (smooth) views shows its points and edges in
// wire; with vertex select, the pointer 12 pixels from a corner highlights
// that corner and the click selects exactly it; a bevel and its Undo leave
// the selection as it was. Screenshots go to KX_SCREENSHOT_DIR when it is set.
#include "FltkShellFixture.h"

#include "edit/object/Edit3D.h"
#include "edit/base/GraphicsWindow.h"
#include "edit/base/HoverItem.h"
#include "edit/base/ViewPane.h"
#include "mesh/MeshDraw.h"
#include "mesh/MeshDrawArrays.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/UndoList.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace {

class FltkPointEditViews : public FltkShellTest {
protected:
    void Key(const std::string& keys)
    {
        ScriptedUser user(0, "timeout 10 xdotool search --onlyvisible --name '^Kestrix' windowfocus --sync; "
                             "xdotool key --delay 150 " + keys);
        PumpFor(8000, [&] { return user.Ran(); });
        user.Finish();
        PumpFor(800);
    }
    uint32_t PixelAt(const Point3& p)
    {
        const auto [x, y] = OnScreen(p);
        plat::SyncScreen();
        return plat::CaptureScreen(x, y, 1, 1)[0];
    }
};

// The selection bits of a mesh, points, edges and faces.
std::vector<int> Selection(const SimpleSolid& m)
{
    std::vector<int> bits;
    for (int p = 0; p < m.pointCount; p++) bits.push_back(m.IsPointSelected(p));
    for (int e = 1; e < m.edgeCount; e++) bits.push_back((m.edges[e].flags & EDGE_SELECTED) != 0);
    for (int f = 0; f < m.faceCount; f++) bits.push_back(m.IsFaceSelected(f));
    return bits;
}

} // namespace

TEST_F(FltkPointEditViews, WireViewsHoverAsTheClickAndBevelUndoKeepsTheSelection)
{
    // Meshes draw through their caches, as the program's main sets up.
    const MeshCacheDrawing savedCaches = theMeshCacheDrawing;
    InstallMeshArrayDrawing();
    struct Restore {
        MeshCacheDrawing caches;
        ~Restore() { theMeshCacheDrawing = caches; }
    } restore{savedCaches};
    ASSERT_TRUE(StartProgram());
    Edit3D* editor = ObjectEditorInFrontView();
    ASSERT_NE(editor, nullptr);
    Object* object = editor->state.object;

    // A cube of side 20 about the origin, in views of their own (smooth) style.
    auto mesh = std::make_unique<SimpleSolid>();
    const float c[8][3] = {{-10, -10, -10}, {10, -10, -10}, {10, 10, -10}, {-10, 10, -10},
                           {-10, -10, 10},  {10, -10, 10},  {10, 10, 10},  {-10, 10, 10}};
    for (const auto& p : c) mesh->AddPoint(Point3{p[0], p[1], p[2]});
    const int corners[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {1, 5, 6, 2}, {0, 3, 7, 4}, {3, 2, 6, 7}, {0, 4, 5, 1}};
    for (const auto& f : corners) {
        mesh->OpenFace(0, 0);
        for (int p : f) mesh->VertexN(p);
        mesh->CloseFace();
    }
    auto* cube = new MeshCom;
    cube->SetMesh(mesh.release());
    cube->SetName("box");
    object->AddComponent(cube);
    for (int i = 0; i < theGraphicsWindow->paneCount; i++)
        if (ViewPane* p = theGraphicsWindow->panes[i].get()) p->shading = 2;
    cube->mesh->SetMaterial(theMeshMaterialDefaults.defaultMaterial);
    theFrame->DrawGraphicsWindows(0);
    PumpFor(500);
    const uint32_t smoothMiddle = PixelAt({2, 3, 10});
    Shell(ScreenshotCommand("pointedit-0-smooth"));

    // P: Point Edit. Every view draws in wire, the panes keep their style.
    Key("P");
    ASSERT_EQ(editor->mode, MODE_POINT_EDIT);
    for (int i = 0; i < theGraphicsWindow->paneCount; i++) {
        ViewPane* p = theGraphicsWindow->panes[i].get();
        if (!p) continue;
        EXPECT_EQ(editor->EffectiveShading(p), 0) << i;
        EXPECT_EQ(p->shading, 2) << i;
    }
    PumpFor(500);
    const uint32_t wireMiddle = PixelAt({2, 3, 10});
    const uint32_t background = PixelAt({60, 35, 10});
    Shell(ScreenshotCommand("pointedit-1-wire"));
    // The smooth view shades the face; the wire view shows the background
    // through it (within a faint tint).
    auto near = [](uint32_t a, uint32_t b) {
        for (int shift : {0, 8, 16})
            if (std::abs(int(a >> shift & 0xFF) - int(b >> shift & 0xFF)) > 8) return false;
        return true;
    };
    EXPECT_FALSE(near(smoothMiddle, background)) << std::hex << smoothMiddle << " " << background;
    EXPECT_TRUE(near(wireMiddle, background)) << std::hex << wireMiddle << " " << background;

    // v: vertex select. The pointer 12 pixels right of the front top right
    // corner lights it up; the click there selects exactly it.
    Key("v");
    editor->SelectTool(ToolSelect, 1);
    const auto [cx, cy] = OnScreen({10, 10, 10});
    // The hover redraws the highlight alone over the kept views.
    PumpFor(300);
    const int fullDraws = theFrame->graphicsRedraws, overlays = theFrame->overlayRedraws;
    Shell("xdotool mousemove " + std::to_string(cx + 40) + " " + std::to_string(cy - 30) + " sleep 0.2 mousemove " +
          std::to_string(cx + 12) + " " + std::to_string(cy));
    PumpFor(800, [&] { return editor->hover->highlighted; });
    ASSERT_TRUE(editor->hover->highlighted);
    EXPECT_EQ(editor->hover->identity.kind, PICK_POINT);
    EXPECT_TRUE(editor->DrawsHoverApart());
    EXPECT_GT(theFrame->overlayRedraws, overlays);
    EXPECT_EQ(theFrame->graphicsRedraws, fullDraws);
    const int hovered = editor->hover->identity.index;
    Point3 at;
    ASSERT_TRUE(cube->mesh->GetPoint(hovered, at));
    EXPECT_NEAR(at.x, 10.0f, 1e-4f);
    EXPECT_NEAR(at.y, 10.0f, 1e-4f);
    PumpFor(300);
    Shell(ScreenshotCommand("pointedit-2-hover"));
    Shell("xdotool click 1");
    PumpFor(800);
    for (int p = 0; p < cube->mesh->pointCount; p++) EXPECT_EQ(cube->mesh->IsPointSelected(p), p == hovered) << p;
    Shell(ScreenshotCommand("pointedit-3-clicked"));

    // Bevel of the front face, then Ctrl+Z: the selection is as before.
    Key("g");  // faces
    cube->mesh->DeselectAllPoints();
    cube->mesh->SelectFace(1);
    const std::vector<int> before = Selection(*cube->mesh);
    editor->SelectTool(ToolBevel, 1);
    const auto [fx, fy] = OnScreen({0, 0, 10});
    Shell("xdotool mousemove " + std::to_string(fx + 40) + " " + std::to_string(fy + 40) + " sleep 0.1 mousemove " +
          std::to_string(fx) + " " + std::to_string(fy) + " sleep 0.1 mousedown 1 sleep 0.2 mousemove " +
          std::to_string(fx + 10) + " " + std::to_string(fy - 10) + " sleep 0.2 mousemove " +
          std::to_string(fx + 20) + " " + std::to_string(fy - 20) + " sleep 0.2 mouseup 1");
    PumpFor(3000, [&] { return cube->mesh->faceCount > 6; });
    ASSERT_GT(cube->mesh->faceCount, 6);
    PumpFor(300);
    Shell(ScreenshotCommand("pointedit-4-bevel"));
    Key("ctrl+z");
    EXPECT_EQ(cube->mesh->faceCount, 6);
    EXPECT_EQ(Selection(*cube->mesh), before);
    Shell(ScreenshotCommand("pointedit-5-undone"));
    object->modified = false;
}
