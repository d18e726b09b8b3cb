// The menu bars on a real X display (./test.sh starts Xvfb): the main window
// shows the installed bar, its accelerator texts, and posts the id of an item
// chosen with the keyboard. Skipped without a display unless KX_REQUIRE_DISPLAY=1.
#include "app/AppState.h"
#include "app/BaseWindow.h"
#include "foundation/CommandIds.h"
#include "app/MenuBars.h"
#include "platform/Platform.h"
#include "platform/fltk/FltkBackend.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/Display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace {

std::vector<std::pair<uint32_t, plat::WPARAM>> seen;

plat::LRESULT Recording(plat::Window* w, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam)
{
    if (message == plat::WM_INITMENU || message == plat::WM_COMMAND) seen.emplace_back(message, wParam);
    return plat::DefWindowProc(w, message, wParam, lParam);
}

void Settle(int ms) { PumpUntil([] { return false; }, ms); }

const std::pair<uint32_t, plat::WPARAM>* Command()
{
    for (const auto& s : seen)
        if (s.first == plat::WM_COMMAND) return &s;
    return nullptr;
}

class FltkMenuBars : public ::testing::Test {
protected:
    void SetUp() override
    {
        KX_SKIP_WITHOUT_DISPLAY();
        backend = InstallDisplayBackend();
        ASSERT_NE(backend, nullptr) << "the display did not open";
        plat::ResetInput();
        seen.clear();
        plat::RegisterClass("Kestrix", Recording);
    }
    void TearDown() override
    {
        if (!backend) return;
        DestroyMenuBars();
        theMainWindow = nullptr;
        main.reset();
        plat::ResetWindows();
        Settle(50);
        plat::ResetQueue();
        plat::ResetInput();
        plat::InstallBackend(&plat::Headless());
    }

    plat::Backend* backend = nullptr;
    std::unique_ptr<BaseWindow> main;
};

TEST_F(FltkMenuBars, TheObjectEditorsBarShowsAndPostsTheChosenId)
{
    plat::Window* top = plat::CreateWindowStyled("Kestrix", "Kestrix menus", plat::WS_OVERLAPPEDWINDOW, nullptr,
                                                 plat::Rect{40, 40, 940, 640});
    ASSERT_NE(top, nullptr);
    main = std::make_unique<BaseWindow>(top);
    theMainWindow = main.get();
    BuildMenuBars();
    InstallMenuBar(theMenus.objectBar);
    EXPECT_GT(top->clientTop, 0) << "the bar takes the top of the window";
    plat::ShowWindow(top, true);
    Settle(100);
    plat::SyncScreen();
    ASSERT_EQ(Shell("timeout 10 xdotool search --sync --onlyvisible --name '^Kestrix menus$' >/dev/null"), 0);
    Settle(200);
    int sx = 300, sy = 300;
    plat::ClientToScreen(top, sx, sy);
    Shell("xdotool mousemove --sync " + std::to_string(sx) + " " + std::to_string(sy) + " click 1");
    Settle(100);

    // The View menu held open for the screenshot, then closed.
    {
        ScriptedUser opener(300, "xdotool key alt+v; " + WaitForPopupMenus() + "; sleep 0.3; " + ScreenshotCommand("menubar-object-view") +
                                     "; xdotool key --delay 100 Escape Escape");
        PumpUntil([&] { return opener.Ran(); }, 15000);
        Settle(300);
    }
    EXPECT_EQ(Command(), nullptr);
    ASSERT_FALSE(seen.empty());
    EXPECT_EQ(seen[0].first, static_cast<uint32_t>(plat::WM_INITMENU));
    EXPECT_EQ(seen[0].second, reinterpret_cast<plat::WPARAM>(theMenus.objectBar));

    // Build > Lathe by the mnemonics, typed while this thread runs the menus
    // (the Primitives sub-menu is shown open for the screenshot on the way).
    seen.clear();
    ScriptedUser typist(300, "xdotool key alt+b; " + WaitForPopupMenus(1) + "; xdotool key p; " + WaitForPopupMenus(2) +
                                 "; sleep 0.3; " + ScreenshotCommand("menubar-object-primitives") + "; xdotool key l",
                        3000);
    const bool chosen = PumpUntil([] { return Command() != nullptr; }, 15000);
    typist.Finish();
    ASSERT_TRUE(chosen);
    EXPECT_EQ(Command()->second, CMD_BUILD_LATHE);
}

} // namespace
