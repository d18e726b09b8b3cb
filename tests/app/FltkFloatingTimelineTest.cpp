// The floating timeline on a real X display: in the scene editor, Float Time
// Track and Graph Editor Window move the panes into the floating container,
// which draws them on the screen; the user drags its bar and resizes it; the
// window's close box hands the panes back to the main window. Screenshots go
// to KX_SCREENSHOT_DIR when it is set.
#include "FltkShellFixture.h"
#include "app/ContainerWindow.h"
#include "anim/skeleton/FigureDocuments.h"
#include "app/GuiColors.h"
#include "foundation/CommandIds.h"
#include "support/Display.h"

#include <set>
#include <string>
#include <vector>

namespace {

// The screen's form of a scheme colour.
uint32_t ScreenForm(uint32_t colour) { return (colour & 0xFF) << 16 | (colour & 0xFF00) | (colour >> 16 & 0xFF); }

// The colours of one row of a window's client area on the screen (y up).
std::set<uint32_t> RowColours(plat::Window* window, int y)
{
    const plat::Rect client = plat::GetClientRect(window);
    int x = 0, top = client.Height() - 1 - y;
    plat::ClientToScreen(window, x, top);
    plat::SyncScreen();
    const std::vector<uint32_t> got = plat::CaptureScreen(x, top, client.Width(), 1);
    return std::set<uint32_t>(got.begin(), got.end());
}

int32_t HeightOf(const WindowObject* w) { return w->top - w->bottom; }

void Screenshot(const char* name)
{
    if (const char* dir = std::getenv("KX_SCREENSHOT_DIR"); dir && *dir)
        Shell(std::string("import -window root '") + dir + "/" + name + ".png'");
}

using FltkFloatingTimeline = FltkShellTest;

} // namespace

TEST_F(FltkFloatingTimeline, FloatsDragsResizesAndDocksTheTimelinePanes)
{
    // Scenes are made as the program makes them: the scene editor makes one
    // for a project without.
    InstallAnimationDocuments();
    struct PutBack {
        ~PutBack() { theProjectDocuments.Install(nullptr); }
    } putBack;
    ASSERT_TRUE(StartProgram());
    plat::Window* main = theShell.mainWindow;
    plat::Window* floating = theShell.floatingWindow;
    ContainerWindow* container = theFrame->floating();
    TrackWindow* track = theFrame->track();
    PumpFor(300);
    plat::SendMessage(main, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_SCENE);
    PumpFor(500);
    ASSERT_EQ(theFrame->GetEditMode(), EDIT_SCENE);
    EXPECT_FALSE(plat::IsWindowVisible(floating));
    EXPECT_TRUE(plat::IsWindowVisible(track->GetHwnd()));

    // Float Time Track: the track window leaves the main window, and the
    // container shows it.
    plat::SendMessage(main, plat::WM_COMMAND, CMD_OPTIONS_FLOAT_TIME_TRACK, 0);
    PumpFor(1500, [&] { return plat::IsWindowVisible(floating); });
    PumpFor(300);
    ASSERT_TRUE(plat::IsWindowVisible(floating));
    EXPECT_EQ(container->paneCount, 1);
    EXPECT_FALSE(plat::IsWindowVisible(track->GetHwnd()));
    EXPECT_FALSE(theFrame->growShown);
    EXPECT_TRUE(RowColours(floating, HeightOf(container) / 2).count(ScreenForm(GuiColor(GC_TIMELINE_1))));

    // Graph Editor Window too: two panes stacked, the bar between them.
    plat::SendMessage(main, plat::WM_COMMAND, CMD_OPTIONS_GRAPH_EDITOR_WINDOW, 0);
    PumpFor(500);
    ASSERT_EQ(container->paneCount, 2);
    const ContainerPane& lower = *container->Panes()[0];
    ASSERT_EQ(lower.window, track);
    WindowObject* graph = container->Panes()[1]->window;
    EXPECT_EQ(HeightOf(track) + ContainerWindow::kBarHeight + HeightOf(graph), HeightOf(container));
    const uint32_t face = GuiColor(GuiColor(GC_FLAG_FLAT) == 0 ? GC_BUTTON_FACE : GC_BAR_FACE);
    EXPECT_TRUE(RowColours(floating, lower.barBottom + 3).count(ScreenForm(face)));
    Screenshot("floating-1-two-panes");

    // The user drags the bar up by 40 pixels: the track window grows by as
    // much as the graph editor gives up.
    const int trackBefore = HeightOf(track), graphBefore = HeightOf(graph);
    int x = lower.barRight / 2, y = HeightOf(container) - 1 - (lower.barBottom + 3);
    plat::ClientToScreen(floating, x, y);
    const std::string at = std::to_string(x) + " ";
    {
        ScriptedUser user(0, "xdotool mousemove " + at + std::to_string(y) + " sleep 0.2 mousedown 1 sleep 0.2 mousemove " +
                                 at + std::to_string(y - 20) + " sleep 0.2 mousemove " + at + std::to_string(y - 40) +
                                 " sleep 0.2 mouseup 1");
        PumpFor(4000, [&] { return user.Ran(); });
        user.Finish();
    }
    PumpFor(300);
    EXPECT_EQ(HeightOf(track), trackBefore + 40);
    EXPECT_EQ(HeightOf(graph), graphBefore - 40);
    EXPECT_EQ(theSettings.floatingTrackWindowSizeY, trackBefore + 40);
    Screenshot("floating-2-bar-dragged");

    // A smaller window shares its height in the same proportion.
    const plat::Rect outer = plat::GetWindowRect(floating);
    plat::MoveWindow(floating, outer.left, outer.top, 640, 420, true);
    PumpFor(2000, [&] { return HeightOf(container) == plat::GetClientRect(floating).Height(); });
    PumpFor(300);
    EXPECT_EQ(HeightOf(track) + ContainerWindow::kBarHeight + HeightOf(graph), HeightOf(container));
    EXPECT_GT(HeightOf(track), HeightOf(graph));
    EXPECT_EQ(track->right, plat::GetClientRect(floating).Width());

    // The close box hands both panes back and only hides the window.
    ASSERT_TRUE(plat::SendCloseRequest(floating));
    PumpFor(1500, [&] { return !plat::IsWindowVisible(floating); });
    PumpFor(300);
    EXPECT_FALSE(plat::IsWindowVisible(floating));
    EXPECT_TRUE(plat::IsWindow(floating));
    EXPECT_EQ(container->paneCount, 0);
    EXPECT_FALSE(theSettings.floatTimeTrack);
    EXPECT_TRUE(plat::IsWindowVisible(track->GetHwnd()));
    EXPECT_TRUE(theFrame->growShown);
    Screenshot("floating-3-docked");

    ASSERT_TRUE(plat::SendCloseRequest(main));
    EXPECT_EQ(RunMessageLoop(), 0);
}
