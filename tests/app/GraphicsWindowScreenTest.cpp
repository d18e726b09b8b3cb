// The graphics window on a real X display through the toolkit back end
// (./test.sh starts Xvfb): the object editor's four views drawn with OpenGL
// into a toolkit GL window and read back from the X server's screen. Without
// a display the test is skipped, unless KX_REQUIRE_DISPLAY=1 says one was
// promised. The suite's name starts with "Fltk" so that ctest runs it alone on
// the display, never while another suite types into its windows.
#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "edit/base/GraphicsWindow.h"
#include "foundation/ProgramSwitches.h"
#include "draw/DrawerRoles.h"
#include "draw/ViewOverlays.h"
#include "draw/gl/Draw3DOpenGL.h"
#include "edit/base/EditKxViews.h"
#include "edit/base/ViewPane.h"
#include "model/Project.h"
#include "platform/GLContext.h"
#include "platform/Platform.h"
#include "platform/fltk/FltkBackend.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/Display.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <memory>
#include <string>

namespace {

void PumpFor(int ms)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        plat::Message msg;
        while (plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE)) plat::DispatchMessage(msg);
        plat::CurrentBackend().PumpToolkitEvents(true, 10);
    }
}

// Polls the screen until the test holds (drawing reaches the X server in its own time).
bool WaitFor(const std::function<bool()>& done, int ms = 3000)
{
    auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        plat::SyncScreen();
        if (done()) return true;
        PumpFor(20);
    }
    return done();
}

} // namespace

TEST(FltkGraphicsWindow, ObjectViewsShowTheEmptyGridOnScreen)
{
    KX_SKIP_WITHOUT_DISPLAY();
    plat::Backend* backend = InstallDisplayBackend();
    ASSERT_NE(backend, nullptr) << "the display did not open";
    theGuiOptions = GUISettings{};
    theGridOptions = GridOptions{};

    plat::RegisterClass("Kestrix", plat::DefWindowProc);
    plat::RegisterClass("Kestrix-OpenGL", plat::DefWindowProc, plat::CLASS_OPENGL);
    plat::Window* top = plat::CreateWindowStyled("Kestrix", "Kestrix graphics window", plat::WS_OVERLAPPEDWINDOW, nullptr,
                                                 plat::Rect{820, 600, 1240, 930});
    ASSERT_NE(top, nullptr);
    constexpr int kWidth = 401, kHeight = 301;
    plat::Window* gl = plat::CreateWindowStyled("Kestrix-OpenGL", "", plat::WS_CHILD | plat::WS_VISIBLE, top,
                                                plat::Rect{10, 10, 10 + kWidth, 10 + kHeight});
    ASSERT_NE(gl, nullptr);
    ASSERT_TRUE(plat::SetWindowPixelFormat(gl, plat::GLPixelFormat{}));
    plat::ShowWindow(top, true);
    PumpFor(100);
    plat::SyncScreen();
    ASSERT_EQ(std::system("timeout 10 xdotool search --sync --onlyvisible --name '^Kestrix graphics window$' >/dev/null"), 0);
    PumpFor(300);

    plat::GLContext* context = plat::CreateWindowGLContext(gl);
    ASSERT_NE(context, nullptr);
    Draw3DOpenGL::renderingContext = context;
    {
        Draw3DOpenGL drawer(nullptr, gl);
        SetScreenDrawer(&drawer);
        Project project;
        FrameWindow frame(top);
        theFrame = &frame;
        frame.graphicsWindow = std::make_unique<GraphicsWindow>(gl, nullptr);
        GraphicsWindow& graphics = *theGraphicsWindow;
        graphics.SetProject(&project);
        graphics.SetEditMode(EDIT_OBJECT, false);
        graphics.SetViewLayout(LAYOUT_FOUR);
        graphics.SetRect(0, 0, kWidth, kHeight);
        frame.DrawGraphicsWindows(0);

        // Screen rows count down from the top: the top-left pane (Front) spans
        // rows 0..149, its middle row between grid lines is about 70.
        auto pixel = [&](int x, int y) {
            plat::ClientToScreen(gl, x, y);
            std::vector<uint32_t> p = plat::CaptureScreen(x, y, 1, 1);
            return p.empty() ? 0xFFFFFFFFu : p[0];
        };
        int grid = 0, background = 0;
        EXPECT_TRUE(WaitFor([&] {
            grid = background = 0;
            for (int x = 0; x < 200; x++) {
                const uint32_t c = pixel(x, 70);
                grid += c == 0x666666;
                background += c == 0xB4B4B4;
            }
            return grid >= 15 && background >= 150;
        })) << grid << " grid and " << background << " background pixels";
        // The separators between the panes are black.
        EXPECT_EQ(pixel(200, 40), 0u);
        EXPECT_EQ(pixel(40, 150), 0u);

        theFrame = nullptr;
        SetScreenDrawer(nullptr);
        theDrawers = DrawerGlobals{};
    }
    Draw3DOpenGL::renderingContext = nullptr;
    plat::MakeGLContextCurrent(nullptr);
    plat::DestroyGLContext(context);
    plat::ResetWindows();
    PumpFor(50);
    plat::ResetQueue();
    plat::InstallBackend(&plat::Headless());
}
