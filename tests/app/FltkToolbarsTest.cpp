// The toolbars on a real X display: both show their icons in the light and
// the dark scheme, a click on a tool button of the object editor leaves only
// that tool down, and resting on a button shows its hint in the status line.
// Screenshots go to KX_SCREENSHOT_DIR when it is set.
#include "FltkShellFixture.h"

#include "app/GuiColors.h"
#include "edit/base/GraphicsWindow.h"
#include "app/StatusWindow.h"
#include "app/ToolbarWindow.h"
#include "edit/base/EditKx.h"
#include "foundation/CommandIds.h"

#include <set>

namespace {

using FltkToolbars = FltkShellTest;

// The colours of a window's client area on the screen, as 0x00RRGGBB.
std::set<uint32_t> ScreenColours(plat::Window* window)
{
    int x = 0, y = 0;
    plat::ClientToScreen(window, x, y);
    const plat::Rect client = plat::GetClientRect(window);
    plat::SyncScreen();
    const std::vector<uint32_t> got = plat::CaptureScreen(x, y, client.Width(), client.Height());
    return {got.begin(), got.end()};
}

uint32_t ScreenRgb(uint32_t schemeColour)
{
    return (schemeColour & 0xFF) << 16 | (schemeColour & 0xFF00) | (schemeColour >> 16 & 0xFF);
}

// A button's centre on the screen.
std::pair<int, int> ScreenCentre(const ToolbarWindow* toolbar, const ToolButton* b)
{
    int x = (b->left + b->right) / 2, y = toolbar->height - 1 - (b->bottom + b->top) / 2;
    plat::ClientToScreen(toolbar->GetHwnd(), x, y);
    return {x, y};
}

} // namespace

TEST_F(FltkToolbars, BothToolbarsShowTheirIconsInEitherScheme)
{
    ASSERT_TRUE(StartProgram());
    plat::Window* main = theShell.mainWindow;
    plat::SendMessage(main, plat::WM_COMMAND, CMD_SET_EDIT_MODE, EDIT_OBJECT);
    PumpFor(500);
    ToolbarWindow* tools = theFrame->toolToolbar();
    ToolbarWindow* global = theFrame->globalToolbar();
    ASSERT_GT(tools->ButtonCount(), 10);
    ASSERT_EQ(global->ButtonCount(), 27);

    for (int scheme : {0, 1}) {
        SCOPED_TRACE(scheme == 0 ? "light" : "dark");
        // What the user-interface settings do after a change of scheme.
        theSettings.colorScheme = scheme;
        SelectGuiColorScheme();
        theFrame->RebuildGlobalToolbar();
        theGraphicsWindow->currentEditor->ShowToolbar(scheme);
        theFrame->RedrawAll();
        PumpFor(300);
        const uint32_t face = ScreenRgb(GuiColor(GC_BUTTON_FACE)), ink = ScreenRgb(GuiColor(GC_TEXT)),
                       pressedInk = ScreenRgb(GuiColor(GC_HIGHLIGHT_TEXT));
        for (ToolbarWindow* t : {tools, global}) {
            const std::set<uint32_t> colours = ScreenColours(t->GetHwnd());
            EXPECT_TRUE(colours.count(face)) << t->name;
            EXPECT_TRUE(colours.count(ink)) << t->name;
            // The mode and the tool that are on show the pressed ink.
            EXPECT_TRUE(colours.count(pressedInk)) << t->name;
        }
        Shell(ScreenshotCommand(scheme == 0 ? "toolbars-light" : "toolbars-dark"));
    }

    // A click on the Rotate tool: it alone is down among the tools, and its
    // hint shows once the pointer has rested on it.
    theSettings.guiSettings |= GUI_TOOL_TIPS;
    const ToolButton* rotate = tools->FindButton(CMD_TOOL_ROTATE);
    ASSERT_NE(rotate, nullptr);
    auto [x, y] = ScreenCentre(tools, rotate);
    Shell("xdotool mousemove " + std::to_string(x) + " " + std::to_string(y) + " click 1");
    EXPECT_TRUE(PumpUntil([&] {
        PumpFor(20);
        return rotate->state == 1 && tools->FindButton(CMD_TOOL_SELECT)->state == 0;
    }));
    for (const ToolButton* b = tools->buttons; b; b = b->next) {
        if (b->downCommand >= CMD_TOOL_MOVE && b->downCommand <= CMD_TOOL_EXTRUDE_EDGES && b->kind == TB_RADIO) {
            EXPECT_EQ(b->state, b == rotate ? 1 : 0) << b->hint;
        }
    }
    Shell("xdotool mousemove " + std::to_string(x + 1) + " " + std::to_string(y));
    EXPECT_TRUE(PumpUntil([&] {
        PumpFor(20);
        return theFrame->status()->leftText == "Rotate  <r>";
    }));
    Shell(ScreenshotCommand("toolbars-rotate-tool"));
}
