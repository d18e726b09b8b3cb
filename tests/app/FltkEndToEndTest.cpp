// A model built from nothing the way a user builds it, in the running program
// on a real X display: the toolbar's Add Cube and the key of Add Sphere with
// pointer drags, a click to select, Build > Convert to Subdivided through the
// menu bar's mnemonics, Ctrl+Z and Ctrl+Y across every step, File > Save As
// through the picker; then the program quits and starts again with the saved
// file, which holds the model. A second model has a part of every kind (a
// lathed path, a subdivision surface with a material from the material pane,
// a typed text), and each of its steps is undone and redone. The screen
// itself is checked: the view is not blank and the selection's outline
// colour is where the selection is. Screenshots go to KX_SCREENSHOT_DIR when
// it is set.
#include "FltkShellFixture.h"

#include "app/AppState.h"
#include "app/ProjectFiles.h"
#include "app/ToolbarWindow.h"
#include "edit/object/Edit3D.h"
#include "foundation/CommandIds.h"
#include "model/EditingSettings.h"
#include "edit/base/ViewPane.h"
#include "mesh/SimpleSolid.h"
#include "model/ComRec.h"
#include "model/CubeCom.h"
#include "draw/Material.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/PathCom.h"
#include "model/SphereCom.h"
#include "model/SubDivisionCom.h"
#include "model/TextCom.h"
#include "model/UndoList.h"
#include "platform/Constants.h"
#include "platform/Input.h"
#include "app/MaterialPane.h"
#include "projectfile/ProjectFile.h"

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <unistd.h>
#include <set>
#include <string>
#include <vector>

namespace {

const std::string kPicker = "--onlyvisible --name '^Pick a File:$'";

class FltkEndToEnd : public FltkShellTest {
protected:
    Edit3D* Editor() { return dynamic_cast<Edit3D*>(theGraphicsWindow->currentEditor); }
    std::string By(const Point3& p, int dx, int dy)
    {
        const auto [x, y] = OnScreen(p);
        return std::to_string(x + dx) + " " + std::to_string(y + dy);
    }
    // A left drag from the world point by (dx, dy) pixels in four steps; the
    // pointer first rests beside the point so the press is no double click.
    void Drag(const Point3& from, int dx, int dy)
    {
        std::string script = "xdotool mousemove " + By(from, 40, 40) + " sleep 0.1 mousemove " + At(from) +
                             " sleep 0.1 mousedown 1 sleep 0.2";
        for (int step = 1; step <= 4; step++)
            script += " mousemove " + By(from, dx * step / 4, dy * step / 4) + " sleep 0.2";
        script += " mouseup 1";
        ScriptedUser user(0, script);
        PumpFor(6000, [&] { return user.Ran(); });
        user.Finish();
        PumpFor(300);
    }
    // Keys typed into the program's window (xdotool's names), as a user types them.
    void Key(const std::string& keys)
    {
        ScriptedUser user(0, PointerInViews() + "; xdotool key --delay 150 " + keys);
        PumpFor(8000, [&] { return user.Ran(); });
        user.Finish();
        PumpFor(800);
    }
    void ClickToolButton(int32_t command)
    {
        ToolbarWindow* tools = theFrame->toolToolbar();
        const ToolButton* b = tools->FindButton(command);
        ASSERT_NE(b, nullptr) << command;
        int x = (b->left + b->right) / 2, y = tools->height - 1 - (b->bottom + b->top) / 2;
        plat::ClientToScreen(tools->GetHwnd(), x, y);
        Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
        PumpFor(600);
    }
    template <class T> std::vector<T*> All(Object* object)
    {
        std::vector<T*> found;
        for (ComRec* c = object->FirstComponent(); c; c = c->NextComponent())
            if (auto* t = dynamic_cast<T*>(c)) found.push_back(t);
        return found;
    }
    // The screen's pixels (0x00RRGGBB) in the square of half side r pixels
    // about the world point.
    std::vector<uint32_t> PixelsAround(const Point3& p, int r)
    {
        const auto [x, y] = OnScreen(p);
        plat::SyncScreen();
        return plat::CaptureScreen(x - r, y - r, 2 * r + 1, 2 * r + 1);
    }
    // The box round a selected component is drawn in yellow (orange while
    // the pointer is over it); a component that is only hovered, in white.
    static int SelectionPixels(const std::vector<uint32_t>& pixels)
    {
        int n = 0;
        for (uint32_t c : pixels)
            if ((c >> 16 & 0xFF) > 230 && (c >> 8 & 0xFF) > 100 && (c & 0xFF) < 90) n++;
        return n;
    }
    // Near white: the box round a selected mesh or subdivision surface.
    static int WhitePixels(const std::vector<uint32_t>& pixels)
    {
        int n = 0;
        for (uint32_t c : pixels)
            if ((c >> 16 & 0xFF) > 235 && (c >> 8 & 0xFF) > 235 && (c & 0xFF) > 235) n++;
        return n;
    }
    // The pointer out of the way, in the view's top corner: nothing is highlighted.
    void PointerAside()
    {
        Shell("xdotool mousemove " + By({0, 60, 0}, 0, 0));
        PumpFor(500);
    }
    void Screenshot(const char* name) { Shell(ScreenshotCommand(name)); }
    // xdotool's words (a key, a typed text) sent to the program's window
    // (the pointer put into the views first unless they have the keys
    // already); the program runs
    // until they have gone and done() holds, or 8 seconds.
    bool Typed(const std::string& words, const std::function<bool()>& done, bool focused = false)
    {
        ScriptedUser user(0, focused ? "xdotool " + words
                                     : PointerInViews() + "; xdotool " + words);
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(8);
        bool held = false;
        while (std::chrono::steady_clock::now() < end && !(held = user.Ran() && done())) PumpFor(20);
        user.Finish();
        return held;
    }
    // The project as its file holds it now, written to memory.
    static std::string ProjectBytes()
    {
        FILE* f = std::tmpfile();
        if (!f) return "";
        std::string bytes;
        if (WriteProjectCopy(CurrentProject, f)) {
            std::rewind(f);
            char buffer[65536];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, f)) > 0;) bytes.append(buffer, n);
        }
        std::fclose(f);
        return bytes;
    }
    static std::string FileBytes(const std::string& path)
    {
        std::ifstream in(path, std::ios::binary);
        std::stringstream s;
        s << in.rdbuf();
        return s.str();
    }
    // Where two writes of the project part, for a failure's message.
    static std::string Difference(const std::string& a, const std::string& b)
    {
        size_t i = 0;
        while (i < a.size() && i < b.size() && a[i] == b[i]) i++;
        const size_t from = i > 80 ? i - 80 : 0;
        auto excerpt = [&](const std::string& s) {
            std::string out;
            for (size_t k = from; k < s.size() && k < i + 80; k++)
                out += (s[k] >= 32 && s[k] < 127) ? s[k] : '.';
            return out;
        };
        return "sizes " + std::to_string(a.size()) + " and " + std::to_string(b.size()) + ", parting at byte " +
               std::to_string(i) + ":\n  " + excerpt(a) + "\n  " + excerpt(b);
    }
    // The screen point of a pixel of the material pane (its own pixels, y up).
    std::pair<int, int> PanePixel(int x, int y)
    {
        MaterialWindow* pane = theFrame->materials();
        int sx = x, sy = pane->height - 1 - y;
        plat::ClientToScreen(pane->GetHwnd(), sx, sy);
        return {sx, sy};
    }
    // The graphics window's pixels.
    std::vector<uint32_t> ViewPixels()
    {
        plat::Window* g = theFrame->graphics()->GetHwnd();
        int gx = 0, gy = 0;
        plat::ClientToScreen(g, gx, gy);
        const plat::Rect client = plat::GetClientRect(g);
        plat::SyncScreen();
        return plat::CaptureScreen(gx, gy, client.Width(), client.Height());
    }
    // The project file written by File > Save As through the toolkit's
    // picker, in a fresh folder. A picker that shows before its field takes
    // keys loses what is typed: the user then cancels and tries again, more
    // slowly.
    std::string SaveAs(const char* name, const char* screenshot)
    {
        setenv("KESTRIX_TOOLKIT_CHOOSER", "1", 1);
        const std::string folder = MakeTempFolder();
        const std::string saved = folder + "/" + name;
        const std::filesystem::path workingFolder = std::filesystem::current_path();
        std::filesystem::current_path(folder);  // where the picker opens for a project not yet saved
        for (const char* settle : {"0.5", "1.5", "3"}) {
            ScriptedUser user(300, PointerInViews() + "; xdotool key alt+f; " +
                                       WaitForPopupMenus() + "; xdotool key a; "
                                       "timeout 20 xdotool search --sync --onlyvisible --name '^Pick a File:$' >/dev/null; "
                                       "sleep " + std::string(settle) + "; " +
                                       PointInto(kPicker, 40, 12) + "; "
                                       "xdotool key End type --delay 20 '" + name + "'; sleep 0.3; " + ScreenshotCommand(screenshot) +
                                       "; xdotool key Return; "
                                       "for i in $(seq 20); do xdotool search --onlyvisible --name '^Pick a File:$' "
                                       ">/dev/null || exit 0; sleep 0.5; done; " +
                                       PointInto(kPicker, 40, 12) + "; xdotool key Escape Escape");
            PumpFor(40000, [&] { return user.Ran(); });
            user.Finish();
            PumpFor(300);
            if (CurrentProject && CurrentProject->path == saved) break;
        }
        unsetenv("KESTRIX_TOOLKIT_CHOOSER");
        std::filesystem::current_path(workingFolder);
        return saved;
    }
    // Quits the program and starts it again with the file, as a user does
    // from the shell, in the object editor.
    ::testing::AssertionResult Reopen(const std::string& saved)
    {
        if (auto started = RestartWith(saved); !started) return started;
        plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_OBJECT);
        PumpFor(1500);
        if (!Editor()) return ::testing::AssertionFailure() << "no object editor";
        return ::testing::AssertionSuccess();
    }
};

} // namespace

TEST_F(FltkEndToEnd, BuildSaveQuitReopen)
{
    ASSERT_TRUE(StartProgram());
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_OBJECT); // past the title screen
    PumpFor(800);
    ASSERT_NE(Editor(), nullptr);
    Object* object = Editor()->state.object;
    ASSERT_NE(object, nullptr);
    ViewPane* pane = theGraphicsWindow->currentPane;
    ASSERT_NE(pane, nullptr);
    pane->SetViewType(VIEW_FRONT);
    pane->UpdateMatrices();
    GridSnap = false;
    PumpFor(300);

    // A click in the view gives the window the keys (there is no window
    // manager to do so on Xvfb).
    Shell("xdotool mousemove " + By({0, 60, 0}, 0, 0) + " click 1");
    PumpFor(500);

    // The Add Cube tool from the toolbar, dragged out right of the origin.
    ClickToolButton(CMD_TOOL_ADD_CUBE);
    Drag({25, 0, 0}, 30, -30);
    ASSERT_EQ(All<CubeCom>(object).size(), 1u);
    CubeCom* cube = All<CubeCom>(object)[0];
    const Point3 cubeAt = cube->base.origin;
    EXPECT_GT(cube->size[0], 5.0f);

    // Add Sphere by its key, dragged out left of the origin: the new sphere
    // is the selection.
    Key("S");
    Drag({-35, 0, 0}, 25, 0);
    ASSERT_EQ(All<SphereCom>(object).size(), 1u);
    SphereCom* sphere = All<SphereCom>(object)[0];
    const Point3 sphereAt = sphere->base.origin;
    const float sphereDiameter = sphere->diameter;
    EXPECT_TRUE(sphere->IsSelected());
    EXPECT_FALSE(cube->IsSelected());
    PointerAside();
    Screenshot("e2e-1-cube-and-sphere");

    // The view is drawn (grid, axes, shading: many colours), the selection
    // outline shows round the sphere and not round the cube.
    {
        plat::Window* g = theFrame->graphics()->GetHwnd();
        int gx = 0, gy = 0;
        plat::ClientToScreen(g, gx, gy);
        const plat::Rect client = plat::GetClientRect(g);
        plat::SyncScreen();
        const std::vector<uint32_t> view = plat::CaptureScreen(gx, gy, client.Width(), client.Height());
        EXPECT_GT(std::set<uint32_t>(view.begin(), view.end()).size(), 8u) << "a blank view";
    }
    const int sphereRadius = int(0.5f * sphere->diameter / pane->PixelWorldLength(sphereAt)) + 4;
    const int cubeRadius = int(0.5f * cube->size[0] / pane->PixelWorldLength(cubeAt)) + 4;
    EXPECT_GT(SelectionPixels(PixelsAround(sphereAt, sphereRadius)), 20);
    EXPECT_EQ(SelectionPixels(PixelsAround(cubeAt, cubeRadius)), 0);

    // A click on the cube selects it alone, and the outline moves with it.
    Shell("xdotool mousemove " + At(cubeAt) + " click 1");
    PumpFor(2000, [&] { return cube->IsSelected(); });
    ASSERT_TRUE(cube->IsSelected());
    EXPECT_FALSE(sphere->IsSelected());
    PointerAside();
    EXPECT_GT(SelectionPixels(PixelsAround(cubeAt, cubeRadius)), 20);
    EXPECT_EQ(SelectionPixels(PixelsAround(sphereAt, sphereRadius)), 0);

    // Build > Convert to Subdivided by the menu bar's mnemonics, the letter
    // typed once the menu shows.
    {
        ScriptedUser user(0, PointerInViews() + "; xdotool key alt+b; " +
                                 WaitForPopupMenus() + "; sleep 0.3; xdotool key b");
        PumpFor(15000, [&] { return user.Ran(); });
        user.Finish();
        PumpFor(800);
    }
    ASSERT_EQ(All<SubDivisionCom>(object).size(), 1u);
    EXPECT_TRUE(All<CubeCom>(object).empty());
    Screenshot("e2e-2-subdivided");

    // Ctrl+Z three times takes back the conversion, the sphere and the cube;
    // Ctrl+Y three times brings them back.
    Key("ctrl+z");
    EXPECT_TRUE(All<SubDivisionCom>(object).empty());
    EXPECT_EQ(All<CubeCom>(object).size(), 1u);
    Key("ctrl+z ctrl+z");
    EXPECT_TRUE(All<SphereCom>(object).empty());
    EXPECT_TRUE(All<CubeCom>(object).empty());
    EXPECT_EQ(object->FirstComponent(), nullptr);
    Key("ctrl+y ctrl+y");
    EXPECT_EQ(All<CubeCom>(object).size(), 1u);
    EXPECT_EQ(All<SphereCom>(object).size(), 1u);
    Key("ctrl+y");
    ASSERT_EQ(All<SubDivisionCom>(object).size(), 1u);
    EXPECT_TRUE(All<CubeCom>(object).empty());

    // File > Save As by the mnemonics, the name typed into the picker.
    const std::string saved = SaveAs("model.vqm", "e2e-3-picker");
    ASSERT_NE(CurrentProject, nullptr);
    ASSERT_EQ(CurrentProject->path, saved);

    // Quit, and start again with the saved file as a user does from the shell.
    ASSERT_TRUE(Reopen(saved));
    ASSERT_NE(CurrentProject, nullptr);
    EXPECT_EQ(CurrentProject->path, saved);
    ASSERT_NE(Editor(), nullptr);
    Object* reopened = Editor()->state.object;
    ASSERT_NE(reopened, nullptr);
    ASSERT_EQ(All<SubDivisionCom>(reopened).size(), 1u);
    ASSERT_EQ(All<SphereCom>(reopened).size(), 1u);
    EXPECT_TRUE(All<CubeCom>(reopened).empty());
    SphereCom* readSphere = All<SphereCom>(reopened)[0];
    EXPECT_NEAR((readSphere->base.origin - sphereAt).Length(), 0.0f, 1e-3f);
    EXPECT_NEAR(readSphere->diameter, sphereDiameter, 1e-3f);
    // Nothing is selected in a project just opened, so nothing is outlined.
    for (ComRec* c = reopened->FirstComponent(); c; c = c->NextComponent()) EXPECT_FALSE(c->IsSelected());
    theGraphicsWindow->currentPane->SetViewType(VIEW_FRONT);
    theGraphicsWindow->currentPane->UpdateMatrices();
    theFrame->RedrawAll();
    PumpFor(800);
    PointerAside();
    EXPECT_EQ(SelectionPixels(PixelsAround(sphereAt, sphereRadius)), 0);
    Screenshot("e2e-4-reopened");
}

// A menu opened by Alt and a letter takes the keys while it is open, the
// release of Alt too: the program must not go on as if Alt were held, which
// leaves the view's turning ball on and makes the next drag turn the view.
TEST_F(FltkEndToEnd, AltIsReleasedAfterAMenuMnemonic)
{
    ASSERT_TRUE(StartProgram());
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_OBJECT);
    PumpFor(800);
    ASSERT_NE(Editor(), nullptr);
    Shell("xdotool mousemove " + By({0, 0, 0}, 0, 0) + " click 1");
    PumpFor(500);
    ScriptedUser user(300, PointerInViews() + "; xdotool key alt+b; " +
                               WaitForPopupMenus() + "; sleep 0.3; xdotool key --delay 150 Escape Escape");
    PumpFor(15000, [&] { return user.Ran(); });
    user.Finish();
    PumpFor(800);
    EXPECT_FALSE(theKeyState.alt);
    EXPECT_GE(plat::GetAsyncKeyState(plat::VK_MENU), 0);
}

// A model of every kind a user builds with the tools: a path drawn with the
// Curved Path tool and lathed through Build > Lathe's dialog, the lathe
// nudged by the arrow keys, a cube turned into a subdivision surface, a new
// material from the material pane applied to it, a text typed with the Text
// tool. Every step is one undo step: Ctrl+Z takes each back in turn to the
// project as it was before that step, Ctrl+Y brings each again, and the file
// saved after the redos is the one saved before the undos. The project read
// again after a quit holds the same model, nothing selected and nothing to
// undo.
TEST_F(FltkEndToEnd, EveryStepUndoesAndRedoesAndTheModelSurvivesAReopen)
{
    ASSERT_TRUE(StartProgram());
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_OBJECT);
    PumpFor(800);
    ASSERT_NE(Editor(), nullptr);
    Object* object = Editor()->state.object;
    ASSERT_NE(object, nullptr);
    ViewPane* pane = theGraphicsWindow->currentPane;
    ASSERT_NE(pane, nullptr);
    pane->SetViewType(VIEW_FRONT);
    pane->UpdateMatrices();
    GridSnap = false;
    PumpFor(300);
    Shell("xdotool mousemove " + By({0, 60, 0}, 0, 0) + " click 1");
    PumpFor(500);
    // Options > Materials by its keys shows the material pane.
    ASSERT_TRUE(Typed("key ctrl+m", [&] { return theFrame->materials() && theFrame->materials()->shownState == 1; }));
    PumpFor(300);

    // The project after each step; [0] before the first.
    std::vector<std::string> steps{ProjectBytes()};
    auto stepDone = [&](const char* what) {
        steps.push_back(ProjectBytes());
        EXPECT_NE(steps.back(), steps[steps.size() - 2]) << what << " changed nothing";
    };

    // A profile drawn with the Curved Path tool (its key): a drag makes two
    // knots, a drag from the last knot a third.
    ASSERT_TRUE(Typed("key p", [&] { return Editor()->tool == ToolCurvedPath; }));
    Drag({-60, 10, 0}, 20, -15);
    ASSERT_EQ(All<PathCom>(object).size(), 1u);
    PathCom* path = All<PathCom>(object)[0];
    stepDone("a new path");
    Point3 last;
    path->GetKnotValue(0, path->GetSpline(0)->knotCount - 1, last);
    Drag(last, 25, -10);
    ASSERT_EQ(path->GetSpline(0)->knotCount, 3);
    stepDone("a knot added to the path");

    // Build > Lathe, the dialog's values taken as they are (about X, 12 sections).
    {
        ScriptedUser user(0, PointerInViews() + "; xdotool key alt+b; " +
                                 WaitForPopupMenus() + "; sleep 0.3; xdotool key l; " + FindWindowWithCaption("Lathe") +
                                 " >/dev/null; sleep 0.3; " + ScreenshotCommand("e2e-5-lathe-dialog") +
                                 "; xdotool key Return");
        PumpFor(20000, [&] { return user.Ran() && All<MeshCom>(object).size() == 1; });
        user.Finish();
        PumpFor(300);
    }
    ASSERT_EQ(All<MeshCom>(object).size(), 1u);
    MeshCom* lathe = All<MeshCom>(object)[0];
    ASSERT_NE(lathe->mesh, nullptr);
    const int latheFaces = lathe->mesh->faceCount;
    EXPECT_EQ(latheFaces % 12, 0);
    EXPECT_TRUE(lathe->IsSelected());
    EXPECT_EQ(All<PathCom>(object).size(), 1u) << "the path stays beside its lathe";
    stepDone("the lathe");

    // Three nudges of the lathe to the right, each a step.
    for (int i = 1; i <= 3; i++) {
        const float x = lathe->base.origin.x;
        ASSERT_TRUE(Typed("key Right", [&] { return lathe->base.origin.x > x; })) << i;
        stepDone("a nudge");
    }
    const Point3 latheAt = lathe->base.origin;

    // A cube from the toolbar's Add Cube, dragged out, then Build > Convert
    // to Subdivided.
    ClickToolButton(CMD_TOOL_ADD_CUBE);
    Drag({40, 0, 0}, 30, -30);
    ASSERT_EQ(All<CubeCom>(object).size(), 1u);
    const Point3 cubeAt = All<CubeCom>(object)[0]->base.origin;
    const float cubeSide = All<CubeCom>(object)[0]->size[0];
    stepDone("the cube");
    ASSERT_TRUE(Typed("key alt+b; " + WaitForPopupMenus() + "; sleep 0.3; xdotool key b",
                      [&] { return All<SubDivisionCom>(object).size() == 1; }));
    PumpFor(300);
    SubDivisionCom* surface = All<SubDivisionCom>(object)[0];
    EXPECT_TRUE(All<CubeCom>(object).empty());
    EXPECT_TRUE(surface->IsSelected());
    EXPECT_FALSE(lathe->IsSelected());
    stepDone("the conversion to a subdivision surface");

    // A selected mesh's box is white: counted here, and again once the
    // surface is no longer selected.
    PointerAside();
    Screenshot("e2e-6-surface-selected");
    const int cubeRadius = int(0.6f * cubeSide / pane->PixelWorldLength(cubeAt)) + 4;
    const int whiteWhileSelected = WhitePixels(PixelsAround(cubeAt, cubeRadius));

    // The material pane's "New" row, double-clicked, makes material01 in the
    // dialog; OK adds it, Apply gives it to the surface.
    MaterialWindow* materials = theFrame->materials();
    ASSERT_EQ(materials->CountMaterials(), 0);
    {
        const auto [x, y] = PanePixel((materials->left + materials->right) / 2,
                                      materials->top - kMaterialHeaderHeight + materials->scroll - 40);
        ScriptedUser user(0, "xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) +
                                 " click --repeat 2 --delay 80 1; " + FindWindowWithCaption("Material Editor") +
                                 " >/dev/null; sleep 0.5; " + PointInto("--onlyvisible --name '^Material Editor$'") +
                                 "; xdotool key Return");
        PumpFor(15000, [&] { return user.Ran() && object->FindMaterial("material01"); });
        user.Finish();
        PumpFor(300);
    }
    ASSERT_NE(object->FindMaterial("material01"), nullptr);
    stepDone("the new material");
    {
        const auto [x, y] = PanePixel((materials->left + materials->right) / 2, materials->top - 31);
        Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " sleep 0.1 click 1");
        PumpFor(5000, [&] {
            const char* name = nullptr;
            surface->GetMaterialName(&name);
            return name && std::string(name) == "material01";
        });
    }
    const char* applied = nullptr;
    surface->GetMaterialName(&applied);
    ASSERT_NE(applied, nullptr);
    EXPECT_STREQ(applied, "material01");
    stepDone("the material applied");

    // The Text tool by its key; the first click in empty space only takes
    // the selection away, the second places a text, and each typed key is a step.
    ASSERT_TRUE(Typed("key T", [&] { return Editor()->tool == ToolText; }));
    const Point3 textAt{-60, -40, 0};
    Shell("xdotool mousemove " + By(textAt, 30, 30) + " sleep 0.1 mousemove " + At(textAt) + " click 1");
    PumpFor(5000, [&] { return !surface->IsSelected(); });
    PumpFor(300);
    EXPECT_TRUE(All<TextCom>(object).empty());
    EXPECT_FALSE(surface->IsSelected());
    EXPECT_EQ(ProjectBytes(), steps.back()) << "a click that only deselects is no step";
    PointerAside();
    const int whiteUnselected = WhitePixels(PixelsAround(cubeAt, cubeRadius));
    EXPECT_GT(whiteWhileSelected, whiteUnselected + 40) << "no box round the selected surface";
    Shell("xdotool mousemove " + By(textAt, 30, 30) + " sleep 0.1 mousemove " + At(textAt) + " click 1");
    PumpFor(5000, [&] { return All<TextCom>(object).size() == 1; });
    ASSERT_EQ(All<TextCom>(object).size(), 1u);
    TextCom* text = All<TextCom>(object)[0];
    stepDone("the new text");
    const std::string typed = "Kestrix41";
    for (size_t i = 0; i < typed.size(); i++) {
        ASSERT_TRUE(Typed("type " + typed.substr(i, 1), [&] { return text->GetCharCount() == int(i + 1); })) << i;
        stepDone("a typed key");
    }
    EXPECT_EQ(text->GetString(), u"Kestrix41");
    PointerAside();
    Screenshot("e2e-7-model");

    const std::string saved = SaveAs("every-kind.vqm", "e2e-8-picker");
    ASSERT_EQ(CurrentProject->path, saved);
    const std::string beforeUndo = FileBytes(saved);
    ASSERT_FALSE(beforeUndo.empty());

    // Each Ctrl+Z goes one step back, down to the empty object; each Ctrl+Y
    // one step forward again. (While the Text tool has a text selected, every
    // key types into the text: the user takes the Select tool first.)
    ClickToolButton(CMD_TOOL_SELECT);
    PumpFor(5000, [&] { return Editor()->tool == ToolSelect; });
    ASSERT_EQ(Editor()->tool, ToolSelect);
    ASSERT_EQ(ProjectBytes(), steps.back());
    const size_t count = steps.size() - 1;
    EXPECT_GE(count, 20u);
    for (size_t i = count; i > 0; i--) {
        Typed("key ctrl+z", [&] { return ProjectBytes() == steps[i - 1]; }, i != count);
        const std::string now = ProjectBytes();
        ASSERT_EQ(now == steps[i - 1], true) << "undo of step " << i << ": " << Difference(steps[i - 1], now);
    }
    EXPECT_EQ(object->FirstComponent(), nullptr);
    EXPECT_EQ(object->FindMaterial("material01"), nullptr);
    Screenshot("e2e-9-all-undone");
    for (size_t i = 1; i <= count; i++) {
        Typed("key ctrl+y", [&] { return ProjectBytes() == steps[i]; }, true);
        const std::string now = ProjectBytes();
        ASSERT_EQ(now == steps[i], true) << "redo of step " << i << ": " << Difference(steps[i], now);
    }

    // File > Save by its keys writes the file as it was before the undos.
    std::remove(saved.c_str());
    ASSERT_TRUE(Typed("key ctrl+s", [&] { return !FileBytes(saved).empty(); }));
    PumpFor(300);
    const std::string afterRedo = FileBytes(saved);
    EXPECT_EQ(afterRedo == beforeUndo, true) << Difference(beforeUndo, afterRedo);

    // Quit and start again with the file.
    ASSERT_TRUE(Reopen(saved));
    Object* reopened = Editor()->state.object;
    ASSERT_NE(reopened, nullptr);
    ASSERT_EQ(All<PathCom>(reopened).size(), 1u);
    EXPECT_EQ(All<PathCom>(reopened)[0]->GetSpline(0)->knotCount, 3);
    std::vector<MeshCom*> meshes;
    for (MeshCom* m : All<MeshCom>(reopened))
        if (!dynamic_cast<SubDivisionCom*>(m)) meshes.push_back(m);
    ASSERT_EQ(meshes.size(), 1u);
    ASSERT_NE(meshes[0]->mesh, nullptr);
    EXPECT_EQ(meshes[0]->mesh->faceCount, latheFaces);
    EXPECT_NEAR((meshes[0]->base.origin - latheAt).Length(), 0.0f, 1e-3f);
    ASSERT_EQ(All<SubDivisionCom>(reopened).size(), 1u);
    const char* material = nullptr;
    All<SubDivisionCom>(reopened)[0]->GetMaterialName(&material);
    ASSERT_NE(material, nullptr);
    EXPECT_STREQ(material, "material01");
    ASSERT_NE(reopened->FindMaterial("material01"), nullptr);
    ASSERT_EQ(All<TextCom>(reopened).size(), 1u);
    EXPECT_EQ(All<TextCom>(reopened)[0]->GetString(), u"Kestrix41");
    for (ComRec* c = reopened->FirstComponent(); c; c = c->NextComponent())
        EXPECT_FALSE(c->IsSelected()) << c->GetName();

    // Nothing to undo in a project just opened: the history is empty, and
    // Ctrl+Z changes nothing.
    ASSERT_NE(reopened->undoList, nullptr);
    EXPECT_EQ(reopened->undoList->current, reopened->undoList->head);
    EXPECT_EQ(reopened->undoList->head->next, nullptr);
    const std::string opened = ProjectBytes();
    Typed("key ctrl+z", [] { return true; });
    PumpFor(500);
    EXPECT_EQ(ProjectBytes() == opened, true) << Difference(opened, ProjectBytes());

    // The view shows the model, and nowhere the selection's colour.
    theGraphicsWindow->currentPane->SetViewType(VIEW_FRONT);
    theGraphicsWindow->currentPane->UpdateMatrices();
    theFrame->RedrawAll();
    PumpFor(800);
    PointerAside();
    Screenshot("e2e-10-reopened");
    const std::vector<uint32_t> view = ViewPixels();
    EXPECT_GT(std::set<uint32_t>(view.begin(), view.end()).size(), 8u) << "a blank view";
    {
        // The model's part of the view, clear of the labels in its corners,
        // which are drawn in the colour a selected path's box has.
        plat::Window* g = theFrame->graphics()->GetHwnd();
        int gx = 0, gy = 0;
        plat::ClientToScreen(g, gx, gy);
        const plat::Rect client = plat::GetClientRect(g);
        const int left = gx + client.Width() / 8, top = gy + client.Height() / 8;
        plat::SyncScreen();
        EXPECT_EQ(SelectionPixels(plat::CaptureScreen(left, top, client.Width() * 3 / 4, client.Height() * 3 / 4)), 0);
    }
    EXPECT_LE(WhitePixels(PixelsAround(cubeAt, cubeRadius)), whiteUnselected + 10) << "a box round the surface";
}

// Alt+R opens the Render menu; the R must not also reach the editor, where it
// is the Rotate tool's key.
TEST_F(FltkEndToEnd, AMenuMnemonicIsNotAlsoTheEditorsKey)
{
    ASSERT_TRUE(StartProgram());
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_OBJECT);
    PumpFor(800);
    ASSERT_NE(Editor(), nullptr);
    Shell("xdotool mousemove " + By({0, 0, 0}, 0, 0) + " click 1");
    PumpFor(500);
    const int32_t toolBefore = Editor()->state.tool;
    ScriptedUser user(300, PointerInViews() + "; xdotool key alt+r; " + WaitForPopupMenus() +
                               "; sleep 0.3; xdotool key --delay 150 Escape Escape");
    PumpFor(15000, [&] { return user.Ran(); });
    user.Finish();
    PumpFor(800);
    EXPECT_EQ(Editor()->state.tool, toolBefore);
    // Without Alt the same key is the editor's.
    Shell("xdotool key r");
    PumpFor(800, [&] { return Editor()->state.tool != toolBefore; });
    EXPECT_NE(Editor()->state.tool, toolBefore);
}

// File > Save As with a name typed without ".vqm" where that file exists: the
// program asks about the file it would really write before replacing it, and
// No keeps the file and shows the picker again (closed here).
TEST_F(FltkEndToEnd, SaveAsOverAnExistingFileAsksFirst)
{
    ASSERT_TRUE(StartProgram());
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_OBJECT);
    PumpFor(800);
    ASSERT_NE(CurrentProject, nullptr);
    CurrentProject->AddObject(new Object("mine"));
    CurrentProject->SetModified(true);

    const std::string folder = MakeTempFolder();
    const std::string existing = folder + "/model.vqm";
    {
        Project* other = NewProject("theirs");
        other->AddObject(new Object("theirs"));
        ASSERT_TRUE(WriteProjectFile(other, existing.c_str(), false));
        CloseProject(other);
    }
    const std::string before = FileBytes(existing);
    Shell("xdotool mousemove " + By({0, 60, 0}, 0, 0) + " click 1");
    PumpFor(500);

    setenv("KESTRIX_TOOLKIT_CHOOSER", "1", 1);
    const std::filesystem::path workingFolder = std::filesystem::current_path();
    std::filesystem::current_path(folder);
    const std::string picker = "--onlyvisible --name '^Pick a File:$'";
    const std::string question = "--onlyvisible --name '^Yes or No[?]$'";
    ScriptedUser user(300, PointerInViews() + "; xdotool key alt+f; " + WaitForPopupMenus() +
                               "; xdotool key a; timeout 20 xdotool search --sync " + picker +
                               " >/dev/null; sleep 1.5; " + PointInto(picker, 40, 12) +
                               "; xdotool key End type --delay 20 'model'; sleep 0.3; "
                               "xdotool key Return; timeout 20 xdotool search --sync " + question +
                               " >/dev/null || exit 1; touch '" + folder + "/asked'; sleep 0.8; " +
                               ScreenshotCommand("e2e-7-replace-question") +
                               "; for i in $(seq 10); do " + PointInto(question) + "; xdotool key Escape; sleep 0.5; xdotool search " +
                               question + " >/dev/null 2>&1 || break; done; timeout 20 xdotool search --sync " +
                               picker + " >/dev/null; sleep 1; for i in $(seq 10); do " + PointInto(picker, 40, 12) +
                               "; xdotool key Escape; sleep 0.5; xdotool search " + picker +
                               " >/dev/null 2>&1 || exit 0; done");
    PumpFor(60000, [&] { return user.Ran(); });
    user.Finish();
    PumpFor(300);
    unsetenv("KESTRIX_TOOLKIT_CHOOSER");
    std::filesystem::current_path(workingFolder);

    EXPECT_TRUE(std::filesystem::exists(folder + "/asked")) << "no question before replacing the file";
    EXPECT_EQ(FileBytes(existing), before);
    ASSERT_NE(CurrentProject, nullptr);
    EXPECT_TRUE(CurrentProject->path.empty());
    EXPECT_TRUE(CurrentProject->modified);
}
