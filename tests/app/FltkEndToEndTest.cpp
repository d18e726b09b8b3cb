// A model built from nothing the way a user builds it, in the running program
// on a real X display: the toolbar's Add Cube and the key of Add Sphere with
// pointer drags, a click to select, Build > Convert to Subdivided through the
// menu bar's mnemonics, Ctrl+Z and Ctrl+Y across every step, File > Save As
// through the picker; then the program quits and starts again with the saved
// file, which holds the model. The screen itself is checked: the view is not
// blank and the selection's outline colour is where the selection is.
// Screenshots go to KX_SCREENSHOT_DIR when it is set.
#include "FltkShellFixture.h"

#include "app/AppState.h"
#include "app/ProjectFiles.h"
#include "app/ToolbarWindow.h"
#include "edit/Edit3D.h"
#include "edit/EditingSettings.h"
#include "edit/ViewPane.h"
#include "model/ComRec.h"
#include "model/CubeCom.h"
#include "model/Object.h"
#include "model/SphereCom.h"
#include "model/SubDivisionCom.h"
#include "platform/Constants.h"
#include "platform/Input.h"
#include "projectfile/ProjectFile.h"

#include <cstdlib>
#include <unistd.h>
#include <set>
#include <string>
#include <vector>

namespace {

class FltkEndToEnd : public FltkShellTest {
protected:
    Edit3D* Editor() { return dynamic_cast<Edit3D*>(theFrame->graphics()->currentEditor); }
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
        ScriptedUser user(0, "xdotool search --onlyvisible --name '^Kestrix' windowfocus --sync key --delay 150 " + keys);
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
    // The pointer out of the way, in the view's top corner: nothing is highlighted.
    void PointerAside()
    {
        Shell("xdotool mousemove " + By({0, 60, 0}, 0, 0));
        PumpFor(500);
    }
    void Screenshot(const char* name) { Shell(ScreenshotCommand(name)); }
};

} // namespace

TEST_F(FltkEndToEnd, BuildSaveQuitReopen)
{
    ASSERT_TRUE(StartProgram());
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, 307, EDIT_OBJECT); // past the title screen
    PumpFor(800);
    ASSERT_NE(Editor(), nullptr);
    Object* object = Editor()->state.object;
    ASSERT_NE(object, nullptr);
    ViewPane* pane = theFrame->graphics()->currentPane;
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
    ClickToolButton(10031);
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
        ScriptedUser user(0, "xdotool search --onlyvisible --name '^Kestrix' windowfocus --sync key alt+b; " +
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

    // File > Save As by the mnemonics, the name typed into the picker. A
    // picker that shows before its field takes keys loses what is typed: the
    // user then cancels and tries again, more slowly.
    setenv("KESTRIX_TOOLKIT_CHOOSER", "1", 1);
    const std::string folder = MakeTempFolder();
    const std::string saved = folder + "/model.vqm";
    ASSERT_EQ(chdir(folder.c_str()), 0); // where the picker opens for a project not yet saved
    for (const char* settle : {"0.5", "1.5", "3"}) {
        ScriptedUser user(300, "xdotool search --onlyvisible --name '^Kestrix' windowfocus --sync key alt+f; " +
                                   WaitForPopupMenus() + "; xdotool key a; "
                                   "timeout 20 xdotool search --sync --onlyvisible --name '^Pick a File:$' >/dev/null; "
                                   "sleep " + std::string(settle) + "; "
                                   "xdotool search --onlyvisible --name '^Pick a File:$' windowfocus --sync key End "
                                   "type --delay 20 'model.vqm'; sleep 0.3; " + ScreenshotCommand("e2e-3-picker") +
                                   "; xdotool key Return; "
                                   "for i in $(seq 20); do xdotool search --onlyvisible --name '^Pick a File:$' "
                                   ">/dev/null || exit 0; sleep 0.5; done; "
                                   "xdotool search --onlyvisible --name '^Pick a File:$' windowfocus key Escape Escape");
        PumpFor(40000, [&] { return user.Ran(); });
        user.Finish();
        PumpFor(300);
        if (CurrentProject && CurrentProject->path == saved) break;
    }
    unsetenv("KESTRIX_TOOLKIT_CHOOSER");
    ASSERT_NE(CurrentProject, nullptr);
    ASSERT_EQ(CurrentProject->path, saved);

    // Quit, and start again with the saved file as a user does from the shell.
    ExitInstance();
    while (CurrentProject) CloseProject(CurrentProject);
    plat::ResetWindows();
    PumpFor(300);
    char arg0[] = "kestrix";
    std::vector<char> arg1(saved.begin(), saved.end());
    arg1.push_back('\0');
    char* argv[] = {arg0, arg1.data()};
    SplitCommandLine(2, argv);
    ASSERT_TRUE(RegisterWindowClasses());
    ASSERT_TRUE(InitInstance(1));
    ASSERT_EQ(Shell("timeout 10 xdotool search --sync --onlyvisible --name '^Kestrix$' >/dev/null"), 0);
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, 307, EDIT_OBJECT);
    PumpFor(1500);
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
    theFrame->graphics()->currentPane->SetViewType(VIEW_FRONT);
    theFrame->graphics()->currentPane->UpdateMatrices();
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
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, 307, EDIT_OBJECT);
    PumpFor(800);
    ASSERT_NE(Editor(), nullptr);
    Shell("xdotool mousemove " + By({0, 0, 0}, 0, 0) + " click 1");
    PumpFor(500);
    ScriptedUser user(300, "xdotool search --onlyvisible --name '^Kestrix' windowfocus --sync key alt+b; " +
                               WaitForPopupMenus() + "; sleep 0.3; xdotool key --delay 150 Escape Escape");
    PumpFor(15000, [&] { return user.Ran(); });
    user.Finish();
    PumpFor(800);
    EXPECT_FALSE(KeyState.alt);
    EXPECT_GE(plat::GetAsyncKeyState(plat::VK_MENU), 0);
}

// Alt+R opens the Render menu; the R must not also reach the editor, where it
// is the Rotate tool's key.
TEST_F(FltkEndToEnd, AMenuMnemonicIsNotAlsoTheEditorsKey)
{
    ASSERT_TRUE(StartProgram());
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, 307, EDIT_OBJECT);
    PumpFor(800);
    ASSERT_NE(Editor(), nullptr);
    Shell("xdotool mousemove " + By({0, 0, 0}, 0, 0) + " click 1");
    PumpFor(500);
    const int32_t toolBefore = Editor()->state.tool;
    ScriptedUser user(300, "xdotool search --onlyvisible --name '^Kestrix' windowfocus --sync key alt+r; " +
                               WaitForPopupMenus() + "; sleep 0.3; xdotool key --delay 150 Escape Escape");
    PumpFor(15000, [&] { return user.Ran(); });
    user.Finish();
    PumpFor(800);
    EXPECT_EQ(Editor()->state.tool, toolBefore);
    // Without Alt the same key is the editor's.
    Shell("xdotool key r");
    PumpFor(800, [&] { return Editor()->state.tool != toolBefore; });
    EXPECT_NE(Editor()->state.tool, toolBefore);
}
