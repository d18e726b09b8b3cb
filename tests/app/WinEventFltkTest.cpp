// Keys typed on a real X display (Xvfb under ./test.sh, typed by xdotool)
// give the same key events as the headless back end's injection. Skipped
// without a display unless KX_REQUIRE_DISPLAY=1 says one was promised.
#include "KeyScript.h"
#include "app/AppState.h"
#include "platform/Platform.h"
#include "platform/fltk/FltkBackend.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/Display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

using namespace plat;

namespace {

class FltkKeys : public ::testing::Test {
protected:
    void SetUp() override
    {
        KX_SKIP_WITHOUT_DISPLAY();
        backend = FltkBackendIfDisplay();
        ASSERT_NE(backend, nullptr) << "the display did not open";
        SetUIThread();
        InstallBackend(backend);
        ResetQueue();
        ResetInput();
        theKeyState = KeyStateFlags{};
        RegisterClass("Kx-Keys", DefWindowProc);
    }
    void TearDown() override
    {
        if (!backend) return;
        ResetWindows();
        Settle(50);
        ResetQueue();
        ResetInput();
        InstallBackend(&Headless());
    }
    // Lets the toolkit run, dropping what arrives.
    void Settle(int ms)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
        while (std::chrono::steady_clock::now() < end) {
            Message msg;
            while (PeekMessage(msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessage(msg);
            CurrentBackend().PumpToolkitEvents(true, 10);
        }
    }
    Backend* backend = nullptr;
};

TEST_F(FltkKeys, TypedKeysGiveTheSameEventsAsInjectedOnes)
{
    Window* top = CreateWindowStyled("Kx-Keys", "Kestrix typed keys", WS_OVERLAPPEDWINDOW, nullptr,
                                     Rect{80, 80, 380, 280});
    ASSERT_NE(top, nullptr);
    ShowWindow(top, true);
    Settle(100);
    ASSERT_EQ(Shell("timeout 10 xdotool search --sync --onlyvisible --name '^Kestrix typed keys$' >/dev/null"), 0);
    Settle(200);
    int sx = 150, sy = 100;
    ClientToScreen(top, sx, sy);
    Shell("xdotool mousemove --sync " + std::to_string(sx) + " " + std::to_string(sy) + " click 1");
    Settle(200);

    // One stroke at a time, each waited for: a loaded server can otherwise
    // hand a burst of synthetic keys over out of order. What each stroke must
    // give is what injecting it alone gives. A stroke that gives nothing at
    // all within seconds was lost by the server (seen on loaded CI machines),
    // not mistranslated: it is typed again, at most twice, after the pointer
    // is put back over the window. Wrong or extra events still fail.
    std::vector<std::pair<int, int>> expected, typed;
    int retyped = 0;
    for (const KeyStroke& stroke : KeyScript()) {
        InjectKeyStroke(stroke);
        const auto want = PumpKeyEvents(200);
        expected.insert(expected.end(), want.begin(), want.end());
        std::vector<std::pair<int, int>> got;
        for (int attempt = 0; attempt < 3 && got.empty(); ++attempt) {
            if (attempt > 0) {
                ++retyped;
                Shell("xdotool mousemove --sync " + std::to_string(sx) + " " + std::to_string(sy));
                Settle(100);
            }
            ASSERT_EQ(Shell(std::string("xdotool key --delay 30 ") + stroke.xdotool), 0);
            const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
            do {
                CurrentBackend().PumpToolkitEvents(true, 10);
                for (auto e : PumpKeyEvents(200)) got.push_back(e);
            } while (got.size() < want.size() && std::chrono::steady_clock::now() < end);
            // Anything more the stroke gave (it would be a fault) shows up here.
            for (int i = 0; i < 3; ++i) {
                CurrentBackend().PumpToolkitEvents(true, 10);
                for (auto e : PumpKeyEvents(200)) got.push_back(e);
            }
            if (want.empty()) break;
        }
        typed.insert(typed.end(), got.begin(), got.end());
    }
    if (retyped) std::printf("strokes typed again after the server lost them: %d\n", retyped);
    EXPECT_EQ(expected, KeyScriptEvents());
    EXPECT_EQ(typed, expected);
    EXPECT_FALSE(theKeyState.shift || theKeyState.ctrl || theKeyState.alt) << "every modifier was released";

    // The same script injected into the same window.
    SetFocus(top);
    InjectKeyScript();
    EXPECT_EQ(PumpKeyEvents(200), KeyScriptEvents());
}

} // namespace
