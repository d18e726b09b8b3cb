// Plug-in shapes in the running program on a real X display, with real
// scripts installed: the object editor's button of a mesh plug-in shows the
// script's "#button" picture in the colour scheme's button colours (the
// normal, pressed and either scheme), and an "#animated" plug-in whose mesh
// reads frame () follows its scene while the scene plays, in the model and
// on the screen. Screenshots go to KX_SCREENSHOT_DIR when it is set.
#include "FltkShellFixture.h"

#include "anim/scene/ObjectElement.h"
#include "anim/scene/Scene.h"
#include "app/GuiColors.h"
#include "app/Settings.h"
#include "app/ToolbarWindow.h"
#include "edit/base/AnimationEditor.h"
#include "edit/scene/EditScene.h"
#include "mesh/SimpleSolid.h"
#include "model/ParametericPlugInCom.h"
#include "script/ScriptRegistry.h"

#include <algorithm>
#include <fstream>
#include <functional>
#include <string>
#include <vector>

namespace {

// A 16 by 16 picture whose left half is ink, the right half background.
constexpr const char* kButtonGridScript =
    "#plugin (\"object\", \"mesh\", \"Grid\");\n"
    "#parameter (\"cells\", int, 4, 1, 64);\n"
    "#button (16, 16, 2, 65280, 65280, 65280, 65280, 65280, 65280, 65280, 65280,\n"
    "         65280, 65280, 65280, 65280, 65280, 65280, 65280, 65280);\n"
    "#return ($g);\n"
    "shape $g; int $n, $i, $j;\n$n = parameter (\"cells\");\n$g.Open ();\n"
    "for ($i = 0; $i <= $n; $i++) for ($j = 0; $j <= $n; $j++) $g.AddPoint (($i, 0, $j));\n"
    "for ($i = 0; $i < $n; $i++) for ($j = 0; $j < $n; $j++) {\n"
    "  $g.OpenFace (0, 0); $g.VertexN ($i * ($n + 1) + $j); $g.VertexN ($i * ($n + 1) + $j + 1);\n"
    "  $g.VertexN (($i + 1) * ($n + 1) + $j + 1); $g.VertexN (($i + 1) * ($n + 1) + $j); $g.CloseFace ();\n"
    "}\n$g.Close ();\n";

// A wall 20 wide whose height is 10 plus the frame.
constexpr const char* kRisingWallScript =
    "#plugin (\"object\", \"mesh\", \"Rise\");\n"
    "#animated\n"
    "#return ($s);\n"
    "shape $s; float $h;\n$h = 10 + frame ();\n$s.Open ();\n"
    "$s.AddPoint ((-10, 0, 0)); $s.AddPoint ((10, 0, 0)); $s.AddPoint ((10, $h, 0)); $s.AddPoint ((-10, $h, 0));\n"
    "$s.OpenFace (0, 0); $s.VertexN (0); $s.VertexN (1); $s.VertexN (2); $s.VertexN (3); $s.CloseFace ();\n"
    "$s.OpenFace (0, 0); $s.VertexN (3); $s.VertexN (2); $s.VertexN (1); $s.VertexN (0); $s.CloseFace ();\n"
    "$s.Close ();\n";

uint32_t SchemeOnScreen(uint32_t schemeColour)
{
    return (schemeColour & 0xFF) << 16 | (schemeColour & 0xFF00) | (schemeColour >> 16 & 0xFF);
}

// The highest y of a mesh's points.
float WallTop(const SimpleSolid* mesh)
{
    float top = -1e30f;
    Point3 p;
    for (int32_t i = 0; mesh && i < mesh->pointCount; i++)
        if (mesh->GetPoint(i, p)) top = std::max(top, p.y);
    return top;
}

// The frame window's drawing, watched: a hook after each frame drawn.
class FrameHookHost : public ScenePlaybackHost {
public:
    void DrawViews(uint32_t targetTick) override
    {
        ScenePlaybackHost::DrawViews(targetTick);
        if (onFrame) onFrame();
    }
    std::function<void()> onFrame;
};

class FltkPlugInShapes : public FltkShellTest {
protected:
    void TearDown() override
    {
        if (theGraphicsWindow && theGraphicsWindow->sceneEditor) theGraphicsWindow->sceneEditor->playbackHost = nullptr;
        ClearScriptRegistries();
        FltkShellTest::TearDown();
    }
    void Install(const char* file, const char* text)
    {
        const std::string path = MakeTempFolder() + "/" + file;
        std::ofstream(path) << text;
        InstallScript(path.c_str());
    }
};

} // namespace

TEST_F(FltkPlugInShapes, TheToolbarButtonShowsTheScriptsPictureInTheSchemesColours)
{
    ASSERT_TRUE(StartProgram());
    Install("grid.vqs", kButtonGridScript);
    plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_OBJECT);
    PumpFor(800);
    ToolbarWindow* tools = theFrame->toolToolbar();
    for (int scheme : {1, 0}) {
        SCOPED_TRACE(scheme == 0 ? "light" : "dark");
        theSettings.colorScheme = scheme;
        SelectGuiColorScheme();
        theGraphicsWindow->currentEditor->ShowToolbar(scheme);
        theFrame->RedrawAll();
        PumpFor(300);
        const ToolButton* grid = tools->FindButton(CMD_TOOL_PLUG_IN_FIRST);
        ASSERT_NE(grid, nullptr);
        EXPECT_EQ(grid->hint, "Grid");
        EXPECT_TRUE(grid->HasOwnBitmaps());
        // The picture's centre is the button's; 4 pixels left lies ink, 4
        // right the background, each in the state's colours.
        auto colourAt = [&](int dx) {
            int x = (grid->left + grid->right) / 2 + dx, y = tools->height - 1 - (grid->bottom + grid->top) / 2;
            plat::ClientToScreen(tools->GetHwnd(), x, y);
            plat::SyncScreen();
            return plat::CaptureScreen(x, y, 1, 1).at(0);
        };
        EXPECT_EQ(colourAt(-4), SchemeOnScreen(GuiColor(GC_TEXT)));
        EXPECT_EQ(colourAt(4), SchemeOnScreen(GuiColor(GC_BUTTON_FACE)));
        Screenshot(scheme == 0 ? "plugin-button-light" : "plugin-button-dark");

        // Chosen, the button is down and shows the pressed colours.
        plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_TOOL_PLUG_IN_FIRST, 0);
        PumpFor(300, [&] { return grid->state == 1; });
        ASSERT_EQ(grid->state, 1);
        theFrame->RedrawAll();
        PumpFor(300);
        EXPECT_EQ(colourAt(-4), SchemeOnScreen(GuiColor(GC_HIGHLIGHT_TEXT)));
        EXPECT_EQ(colourAt(4), SchemeOnScreen(GuiColor(GC_BUTTON_PRESSED)));
        Screenshot(scheme == 0 ? "plugin-button-light-down" : "plugin-button-dark-down");
        plat::SendMessage(theShell.mainWindow, plat::WM_COMMAND, CMD_TOOL_SELECT, 0);
        PumpFor(300);
    }
}

TEST_F(FltkPlugInShapes, AnAnimatedShapeFollowsItsPlayingScene)
{
    ASSERT_TRUE(StartProgram());
    Install("rise.vqs", kRisingWallScript);
    Object* box = nullptr;
    Scene* scene = OpenBoxAndNewScene(2, &box);
    ASSERT_NE(scene, nullptr);
    Project* project = CurrentProject;
    auto* tower = new Object("tower");
    ASSERT_TRUE(project->AddObject(tower));
    auto* rise = new ParametericPlugInCom("Rise");
    rise->SetName("rise");
    tower->AddComponent(rise);
    rise->Build();
    ASSERT_NE(rise->mesh, nullptr);
    EXPECT_FLOAT_EQ(WallTop(rise->mesh.get()), 10.0f);
    project->frameRate = 10;
    project->limitPlayback = true;
    scene->SetFrameCount(60);
    ASSERT_NE(scene->AddObjectElement(tower), nullptr);
    EditScene* editor = EnterSceneEditor(scene);
    ASSERT_NE(editor, nullptr);
    FrameHookHost host;
    editor->playbackHost = &host;
    scene->EvaluateAtFrame(0);
    ViewPane* pane = theGraphicsWindow->currentPane;
    pane->shading = 2;
    pane->SetViewType(VIEW_FRONT);
    pane->SetViewSize(160.0f);
    pane->SetCenter({0, 40, 0});
    pane->SetEye({0, 40, 500});
    pane->UpdateMatrices();
    theFrame->DrawGraphicsWindows(0);
    PumpFor(300);

    // Every frame drawn while playing shows the wall at the scene's frame.
    std::vector<std::pair<int32_t, float>> drawn;  // frame, wall top
    host.onFrame = [&] { drawn.emplace_back(scene->GetCurrentFrame(), WallTop(rise->mesh.get())); };
    ASSERT_TRUE(KeyUntil("Return", [&] { return drawn.size() >= 12; }));
    Screenshot("plugin-animated-playing");
    ASSERT_TRUE(KeyUntil("Escape", [] { return PlayerState == 0; }));
    host.onFrame = nullptr;
    editor->playbackHost = nullptr;
    ASSERT_GE(drawn.size(), 12u);
    int32_t highest = 0;
    for (const auto& [frame, top] : drawn) {
        EXPECT_FLOAT_EQ(top, 10.0f + float(frame)) << "frame " << frame;
        highest = std::max(highest, frame);
    }
    EXPECT_GE(highest, 10) << "the scene played on";

    // Stopped: the wall on the screen reaches the height of the frame shown.
    const int32_t frame = scene->GetCurrentFrame();
    scene->EvaluateAtFrame(frame);
    theFrame->DrawGraphicsWindows(0);
    PumpFor(500);
    Screenshot("plugin-animated-stopped");
    // Down a column inside the wall (clear of the grid lines): the first
    // pixel of the wall's colour lies at the height of the frame.
    const float wallTop = 10.0f + float(frame);
    const auto [x, bottom] = OnScreen({5, 0, 0});
    const auto [unused, top] = OnScreen({5, wallTop, 0});
    (void)unused;
    const auto [mx, my] = OnScreen({5, wallTop / 2, 0});
    plat::SyncScreen();
    const uint32_t wall = plat::CaptureScreen(mx, my, 1, 1).at(0);
    const int height = bottom - top + 40;
    const std::vector<uint32_t> column = plat::CaptureScreen(x, top - 20, 1, height);
    int firstWall = -1;
    for (int i = 0; i < height && firstWall < 0; i++)
        if (column[size_t(i)] == wall) firstWall = top - 20 + i;
    EXPECT_NEAR(firstWall, top, 2) << "frame " << frame;
}
