// The program on a real X display (./test.sh runs these under Xvfb): start-up
// opens the main window "Kestrix" with its panes laid out, the views' pane
// shows a picture, a mode switch and a resize lay the panes out again, and
// closing the window ends the loop with 0. Skipped without a display unless
// KX_REQUIRE_DISPLAY=1 says one was promised.
#include "FltkShellFixture.h"
#include "app/GuiColors.h"

#include "foundation/CommandIds.h"
#include "model/Project.h"
#include "platform/fltk/FltkBackend.h"

#include <chrono>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>

namespace {

// The colours seen in a window's client area on the screen.
std::set<uint32_t> ColoursOf(plat::Window* window, std::vector<uint32_t>* pixels = nullptr)
{
    int x = 0, y = 0;
    plat::ClientToScreen(window, x, y);
    const plat::Rect client = plat::GetClientRect(window);
    plat::SyncScreen();
    std::vector<uint32_t> got = plat::CaptureScreen(x, y, client.Width(), client.Height());
    std::set<uint32_t> colours(got.begin(), got.end());
    if (pixels) *pixels = std::move(got);
    return colours;
}

using FltkShell = FltkShellTest;

} // namespace

TEST_F(FltkShell, OpensLaysOutResizesAndClosesWithCodeZero)
{
    ASSERT_TRUE(StartProgram());
    plat::Window* main = theShell.mainWindow;
    PumpFor(500);

    // The title mode: the status line along the bottom and the views above it.
    EXPECT_EQ(theFrame->GetEditMode(), EDIT_TITLE);
    plat::Window* status = theFrame->status()->GetHwnd();
    plat::Window* views = theFrame->graphics()->GetHwnd();
    EXPECT_TRUE(plat::IsWindowVisible(status));
    EXPECT_TRUE(plat::IsWindowVisible(views));
    const int height = plat::GetClientRect(main).Height();
    EXPECT_EQ(status->rect.top, height - 19);
    EXPECT_EQ(views->rect.Height(), height - 20);
    // The status line shows the scheme's pane colour, drawn by the frame.
    std::vector<uint32_t> statusPixels;
    const uint32_t pane = GuiColor(GC_PANE);
    const uint32_t paneOnScreen = (pane & 0xFF) << 16 | (pane & 0xFF00) | (pane >> 16 & 0xFF);
    EXPECT_TRUE(ColoursOf(status, &statusPixels).count(paneOnScreen));

    // The title editor's answer to its timer: the object editor's layout.
    plat::SendMessage(main, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_OBJECT);
    PumpFor(300);
    EXPECT_TRUE(plat::IsWindowVisible(theFrame->toolToolbar()->GetHwnd()));
    EXPECT_TRUE(plat::IsWindowVisible(theFrame->globalToolbar()->GetHwnd()));
    EXPECT_EQ(views->rect.top, 27);
    // The object editor's views are not one flat colour: the grid drawn there
    // reaches the screen through the program's OpenGL context.
    EXPECT_GT(ColoursOf(views).size(), 1u);

    // A resize by the user lays the panes out again.
    Shell("xdotool search --name '^Kestrix$' windowsize 700 500");
    PumpFor(2000, [&] { return plat::GetClientRect(main).Width() == 700; });
    const plat::Rect client = plat::GetClientRect(main);
    EXPECT_EQ(client.Width(), 700);
    EXPECT_EQ(status->rect.top, client.Height() - 19);
    EXPECT_EQ(status->rect.Width(), 700);
    EXPECT_EQ(views->rect.right, 700);
    if (const char* dir = std::getenv("KX_SCREENSHOT_DIR"); dir && *dir)
        Shell(std::string("import -window root '") + dir + "/kestrix-main-window.png'");

    // Closing the window ends the loop with code 0 and shuts down.
    ASSERT_TRUE(plat::SendCloseRequest(main));
    EXPECT_EQ(RunMessageLoop(), 0);
    EXPECT_EQ(theFrame, nullptr);
}
