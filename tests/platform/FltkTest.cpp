// The toolkit back end on a real X display (./test.sh starts Xvfb for these).
// What shows is read from the X server's screen, input comes from xdotool, as
// a user's would. Without a display these tests are skipped, unless
// KX_REQUIRE_DISPLAY=1 says one was promised.
#include "platform/fltk/FltkBackend.h"
#include "platform/fltk/FltkInternal.h"
#include "platform/DialogTemplate.h"
#include "platform/Drawing2D.h"
#include "platform/GLContext.h"
#include "platform/Platform.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/Display.h"

#include <FL/Fl.H>
#include <FL/fl_draw.H>
#include <GL/gl.h>
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <string>
#include <thread>
#include <unistd.h>
#include <vector>

namespace {

struct Seen {
    plat::Window* window;
    uint32_t message;
    plat::WPARAM wParam;
    plat::LPARAM lParam;
};
std::vector<Seen> seen;
bool refuseClose = true;
constexpr plat::WPARAM kWatchdog = 999;

plat::LRESULT Recording(plat::Window* w, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam)
{
    seen.push_back(Seen{w, message, wParam, lParam});
    if (message == plat::WM_CLOSE && refuseClose) return 0; // the program says no
    // The watchdog of the modal tests: a quit ends any modal loop left waiting.
    if (message == plat::WM_TIMER && wParam == kWatchdog) plat::PostQuitMessage(0);
    return plat::DefWindowProc(w, message, wParam, lParam);
}

void Settle(int ms = 300) { PumpUntil([] { return false; }, ms); }

int Shell(const std::string& command) { return std::system(command.c_str()); }

const Seen* Find(uint32_t message, plat::Window* window = nullptr)
{
    for (const Seen& s : seen)
        if (s.message == message && (!window || s.window == window)) return &s;
    return nullptr;
}

uint32_t ScreenPixel(int x, int y)
{
    std::vector<uint32_t> p = plat::CaptureScreen(x, y, 1, 1);
    return p.empty() ? 0xFFFFFFFFu : p[0];
}

// Polls the screen until the pixel is the colour (drawing reaches the X server
// in its own time).
uint32_t WaitForPixel(int x, int y, uint32_t colour, int ms = 3000)
{
    uint32_t got = 0;
    PumpUntil(
        [&] {
            plat::SyncScreen();
            got = ScreenPixel(x, y);
            return got == colour;
        },
        ms);
    return got;
}

class Fltk : public ::testing::Test {
protected:
    void SetUp() override
    {
        KX_SKIP_WITHOUT_DISPLAY();
        backend = InstallDisplayBackend();
        ASSERT_NE(backend, nullptr) << "the display did not open";
        plat::ResetInput();
        seen.clear();
        refuseClose = true;
        plat::RegisterClass("Kx-2D", Recording);
        plat::RegisterClass("Kx-GL", Recording, plat::CLASS_OPENGL);
    }
    void TearDown() override
    {
        if (!backend) return;
        plat::ResetMenus();
        plat::ResetWindows();
        Settle(50);
        plat::ResetQueue();
        plat::ResetInput();
        plat::InstallBackend(&plat::Headless());
    }

    plat::Window* TopLevel(int x, int y, int w, int h, const char* title = "Kestrix test")
    {
        plat::Window* top = plat::CreateWindowStyled("Kx-2D", title, plat::WS_OVERLAPPEDWINDOW, nullptr,
                                                     plat::Rect{x, y, x + w, y + h});
        EXPECT_NE(top, nullptr);
        return top;
    }

    // Shows the window and waits until the X server has it on screen.
    void ShowAndWait(plat::Window* window)
    {
        plat::ShowWindow(window, true);
        Settle(100);
        plat::SyncScreen();
        plat::Rect r = plat::GetWindowRect(window);
        std::string cmd = "xdotool search --sync --onlyvisible --name '^" + plat::GetWindowText(window) + "$' >/dev/null";
        (void)r;
        ASSERT_EQ(Shell("timeout 10 " + cmd), 0) << "the window never showed";
        Settle(200);
    }

    plat::Backend* backend = nullptr;
};

// The screen point of a client point.
void ScreenPoint(plat::Window* window, int x, int y, int& sx, int& sy)
{
    sx = x;
    sy = y;
    plat::ClientToScreen(window, sx, sy);
}

TEST_F(Fltk, GLPaneAndTwoDPaneShowOnScreen)
{
    // A framed window with a GL pane and a 2D pane, as the program's frame holds them.
    plat::Window* top = TopLevel(40, 40, 420, 260, "Kestrix GL and 2D");
    plat::Window* gl = plat::CreateWindowStyled("Kx-GL", "", plat::WS_CHILD | plat::WS_VISIBLE, top,
                                                plat::Rect{10, 10, 210, 250});
    plat::Window* pane = plat::CreateWindowStyled("Kx-2D", "", plat::WS_CHILD | plat::WS_VISIBLE, top,
                                                  plat::Rect{220, 10, 410, 250});
    ASSERT_NE(gl, nullptr);
    ASSERT_NE(pane, nullptr);
    plat::GLPixelFormat format;
    format.samples = 4;
    ASSERT_TRUE(plat::SetWindowPixelFormat(gl, format));
    ShowAndWait(top);

    plat::GLContext* context = plat::CreateWindowGLContext(gl);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(plat::MakeGLContextCurrent(context));
    // The drawer calls GL directly and through looked-up entry points: both reach this context.
    glClearColor(1.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    auto scissor = reinterpret_cast<void (*)(GLint, GLint, GLsizei, GLsizei)>(plat::GetGLProcAddress("glScissor"));
    ASSERT_NE(scissor, nullptr);
    glEnable(GL_SCISSOR_TEST);
    scissor(0, 0, 50, 50); // bottom-left corner
    glClearColor(0.0f, 0.0f, 1.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    plat::SwapGLBuffers(context);

    plat::DrawingContext* dc = plat::GetWindowContext(pane);
    ASSERT_NE(dc, nullptr);
    dc->FillRect(0, 0, 190, 240, plat::Paint{false, 0xFFFFFF});
    dc->FillRect(20, 30, 120, 90, plat::Paint{false, 0x00FF00}); // green
    dc->SelectFont(plat::LogicalFont{"Arial", -20});
    dc->TextOut(20, 120, "2D pane");
    plat::PresentWindowPicture(pane);

    int sx, sy;
    ScreenPoint(gl, 150, 40, sx, sy);
    EXPECT_EQ(WaitForPixel(sx, sy, 0xFF0000), 0xFF0000u) << "GL pane";
    ScreenPoint(gl, 10, 235, sx, sy); // y down on screen: the bottom-left corner
    EXPECT_EQ(WaitForPixel(sx, sy, 0x0000FF), 0x0000FFu) << "GL scissored corner";
    ScreenPoint(pane, 50, 50, sx, sy);
    EXPECT_EQ(WaitForPixel(sx, sy, 0x00FF00), 0x00FF00u) << "2D pane";

    Shell(ScreenshotCommand("gl-and-2d-panes"));

    // Hidden and shown again (an expose), the 2D pane shows its picture again.
    plat::ShowWindow(pane, false);
    Settle(100);
    plat::ShowWindow(pane, true);
    ScreenPoint(pane, 50, 50, sx, sy);
    EXPECT_EQ(WaitForPixel(sx, sy, 0x00FF00), 0x00FF00u) << "2D pane after expose";

    plat::MakeGLContextCurrent(nullptr);
    plat::DestroyGLContext(context);
}

// What the stencil of a GL window holds stays there across presented
// frames: the views mark their point markers' pixels in it once and draw a
// later selection over the kept picture by those marks.
TEST_F(Fltk, AGLWindowsStencilOutlastsPresentedFrames)
{
    plat::Window* top = TopLevel(40, 40, 240, 200, "Kestrix GL stencil");
    plat::Window* gl = plat::CreateWindowStyled("Kx-GL", "", plat::WS_CHILD | plat::WS_VISIBLE, top,
                                                plat::Rect{10, 10, 210, 190});
    ASSERT_NE(gl, nullptr);
    ASSERT_TRUE(plat::SetWindowPixelFormat(gl, plat::GLPixelFormat{}));
    ShowAndWait(top);
    plat::GLContext* context = plat::CreateWindowGLContext(gl);
    ASSERT_NE(context, nullptr);
    ASSERT_TRUE(plat::MakeGLContextCurrent(context));
    GLint bits = 0;
    glGetIntegerv(GL_STENCIL_BITS, &bits);
    ASSERT_GE(bits, 8);
    glClearStencil(0);
    glClear(GL_STENCIL_BUFFER_BIT);
    glEnable(GL_SCISSOR_TEST);
    glScissor(20, 30, 40, 50);
    glClearStencil(0x80);
    glClear(GL_STENCIL_BUFFER_BIT);
    glDisable(GL_SCISSOR_TEST);
    for (int frame = 0; frame < 3; frame++) {
        glClearColor(0.0f, frame / 3.0f, 0.0f, 1.0f);
        glClear(GL_COLOR_BUFFER_BIT);
        plat::SwapGLBuffers(context);
        Settle(50);
    }
    GLubyte inside = 0, outside = 1;
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glReadPixels(30, 40, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &inside);
    glReadPixels(100, 100, 1, 1, GL_STENCIL_INDEX, GL_UNSIGNED_BYTE, &outside);
    EXPECT_EQ(inside, 0x80);
    EXPECT_EQ(outside, 0);
    plat::MakeGLContextCurrent(nullptr);
    plat::DestroyGLContext(context);
}

// The display's back end, asked for again after another back end set its
// own monitors, gives the display's monitors back: a frame placed on made-up
// monitors lands partly off the screen.
TEST_F(Fltk, TheDisplaysMonitorsComeBackWithItsBackEnd)
{
    ASSERT_NE(plat::FltkBackendIfDisplay(), nullptr);
    const std::vector<plat::MonitorInfo> display = plat::GetMonitors();
    plat::SetMonitors({plat::MonitorInfo{0, 0, 7, 7}});
    ASSERT_NE(plat::FltkBackendIfDisplay(), nullptr);
    const std::vector<plat::MonitorInfo> again = plat::GetMonitors();
    ASSERT_EQ(again.size(), display.size());
    ASSERT_FALSE(again.empty());
    EXPECT_NE(again[0].width, 7);
    for (size_t i = 0; i < display.size(); i++) {
        EXPECT_EQ(again[i].left, display[i].left);
        EXPECT_EQ(again[i].top, display[i].top);
        EXPECT_EQ(again[i].width, display[i].width);
        EXPECT_EQ(again[i].height, display[i].height);
    }
}

// A screenshot's rectangle that reaches past the screen (a window partly off
// it) gives what the screen shows inside and black outside, at the size asked.
TEST_F(Fltk, ScreenCaptureReachingPastTheScreenIsBlackOutside)
{
    const std::vector<uint32_t> inside = plat::CaptureScreen(0, 0, 10, 10);
    ASSERT_EQ(inside.size(), 100u);
    const std::vector<uint32_t> across = plat::CaptureScreen(-5, -5, 15, 15);
    ASSERT_EQ(across.size(), 225u);
    for (int y = 0; y < 15; y++)
        for (int x = 0; x < 15; x++) {
            const uint32_t want = x >= 5 && y >= 5 ? inside[size_t((y - 5) * 10 + x - 5)] : 0u;
            EXPECT_EQ(across[size_t(y * 15 + x)], want) << x << ", " << y;
        }
    EXPECT_EQ(plat::CaptureScreen(100000, 100000, 4, 4), std::vector<uint32_t>(16, 0u));
}

TEST_F(Fltk, WindowAndOffscreenContextsDrawInOneProcessAndShareObjects)
{
    plat::Window* top = TopLevel(40, 40, 300, 200, "Kestrix shared GL");
    plat::Window* a = plat::CreateWindowStyled("Kx-GL", "", plat::WS_CHILD | plat::WS_VISIBLE, top, plat::Rect{0, 0, 150, 200});
    plat::Window* b = plat::CreateWindowStyled("Kx-GL", "", plat::WS_CHILD | plat::WS_VISIBLE, top, plat::Rect{150, 0, 300, 200});
    ShowAndWait(top);
    plat::GLContext* ca = plat::CreateWindowGLContext(a);
    plat::GLContext* cb = plat::CreateWindowGLContext(b);
    ASSERT_TRUE(plat::MakeGLContextCurrent(ca));
    GLuint texture = 0;
    glGenTextures(1, &texture);
    glBindTexture(GL_TEXTURE_2D, texture);
    ASSERT_TRUE(plat::MakeGLContextCurrent(cb));
    EXPECT_EQ(glIsTexture(texture), GL_TRUE) << "objects are shared between window contexts";

    // An off-screen context between two window ones still draws and reads back.
    plat::GLContext* off = plat::CreateOffscreenGLContext(8, 8);
    ASSERT_NE(off, nullptr);
    ASSERT_TRUE(plat::MakeGLContextCurrent(off));
    glClearColor(0.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    std::vector<uint8_t> rgba;
    int w = 0, h = 0;
    ASSERT_TRUE(plat::ReadGLContextPixels(off, &rgba, &w, &h));
    EXPECT_EQ(rgba[0], 0);
    EXPECT_EQ(rgba[1], 255);

    ASSERT_TRUE(plat::MakeGLContextCurrent(cb));
    glClearColor(1.0f, 1.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);
    plat::SwapGLBuffers(cb);
    int sx, sy;
    ScreenPoint(b, 70, 100, sx, sy);
    EXPECT_EQ(WaitForPixel(sx, sy, 0xFFFF00), 0xFFFF00u);
    plat::MakeGLContextCurrent(nullptr);
    plat::DestroyGLContext(off);
    plat::DestroyGLContext(ca);
    plat::DestroyGLContext(cb);
}

TEST_F(Fltk, ClicksArriveAsPressAndReleaseAtClientCoordinates)
{
    plat::Window* top = TopLevel(60, 60, 300, 200, "Kestrix clicks");
    plat::Window* child = plat::CreateWindowStyled("Kx-2D", "", plat::WS_CHILD | plat::WS_VISIBLE, top,
                                                   plat::Rect{100, 50, 250, 150});
    // A menu bar moves the client area down: coordinates stay the client's.
    plat::Menu* bar = plat::CreateMenu();
    plat::Menu* file = plat::CreatePopupMenu();
    plat::AppendMenu(file, plat::MF_STRING, 101, "&Open");
    plat::AppendMenu(bar, plat::MF_POPUP, reinterpret_cast<uintptr_t>(file), "&File");
    ASSERT_TRUE(plat::SetMenu(top, bar));
    ShowAndWait(top);
    seen.clear();

    struct Case {
        plat::Window* window;
        int x, y;
        std::string button;
        uint32_t down, up;
    } cases[] = {
        {child, 30, 40, "1", plat::WM_LBUTTONDOWN, plat::WM_LBUTTONUP},
        {child, 5, 7, "3", plat::WM_RBUTTONDOWN, plat::WM_RBUTTONUP},
        {top, 20, 15, "2", plat::WM_MBUTTONDOWN, plat::WM_MBUTTONUP},
    };
    for (const Case& c : cases) {
        seen.clear();
        int sx, sy;
        ScreenPoint(c.window, c.x, c.y, sx, sy);
        Shell("xdotool mousemove --sync " + std::to_string(sx) + " " + std::to_string(sy) + " click " + c.button);
        ASSERT_TRUE(PumpUntil([&] { return Find(c.up) != nullptr; })) << "button " << c.button;
        const Seen* down = Find(c.down);
        const Seen* up = Find(c.up);
        ASSERT_NE(down, nullptr);
        EXPECT_EQ(down->window, c.window);
        EXPECT_EQ(plat::GetXParam(down->lParam), c.x);
        EXPECT_EQ(plat::GetYParam(down->lParam), c.y);
        EXPECT_EQ(up->window, c.window);
        EXPECT_LT(down - seen.data(), up - seen.data());
    }
    // The wheel: one notch away from the user is +120.
    seen.clear();
    Shell("xdotool click 4");
    ASSERT_TRUE(PumpUntil([] { return Find(plat::WM_MOUSEWHEEL) != nullptr; }));
    EXPECT_EQ(plat::GetWheelDelta(Find(plat::WM_MOUSEWHEEL)->wParam), 120);
}

TEST_F(Fltk, TypedKeysArriveAsKeyAndCharacterMessages)
{
    plat::Window* top = TopLevel(60, 60, 300, 200, "Kestrix keys");
    ShowAndWait(top);
    int sx, sy;
    ScreenPoint(top, 150, 100, sx, sy);
    Shell("xdotool mousemove --sync " + std::to_string(sx) + " " + std::to_string(sy) + " click 1");
    Settle(100);
    seen.clear();
    Shell("xdotool type --delay 20 'aB'");
    Shell("xdotool key KP_5 Delete alt+x");
    auto chars = [] {
        std::vector<std::pair<uint32_t, plat::WPARAM>> out;
        for (const Seen& s : seen)
            if (s.message == plat::WM_CHAR || s.message == plat::WM_KEYDOWN) out.emplace_back(s.message, s.wParam);
        return out;
    };
    ASSERT_TRUE(PumpUntil([&] {
        for (const Seen& s : seen)
            if (s.message == plat::WM_CHAR && s.wParam == 'x') return true;
        return false;
    })) << "alt+x never arrived";
    auto got = chars();
    auto has = [&](uint32_t message, plat::WPARAM w) {
        for (auto& g : got)
            if (g.first == message && g.second == w) return true;
        return false;
    };
    EXPECT_TRUE(has(plat::WM_KEYDOWN, 'A'));
    EXPECT_TRUE(has(plat::WM_CHAR, 'a'));
    EXPECT_TRUE(has(plat::WM_KEYDOWN, 'B'));
    EXPECT_TRUE(has(plat::WM_CHAR, 'B'));
    EXPECT_TRUE(has(plat::WM_KEYDOWN, plat::VK_SHIFT));
    EXPECT_TRUE(has(plat::WM_KEYDOWN, plat::VK_NUMPAD0 + 5));
    EXPECT_TRUE(has(plat::WM_KEYDOWN, plat::VK_DELETE));
    EXPECT_FALSE(has(plat::WM_CHAR, 0x7F)) << "Delete gives no character";
    for (const Seen& s : seen) {
        if (s.message == plat::WM_CHAR && s.wParam == 'x') {
            EXPECT_NE(static_cast<uint32_t>(s.lParam) & plat::KF_ALTDOWN_BIT, 0u) << "Alt bit";
        }
    }
    // Key-ups carry the up bit, and the held state follows the keyboard.
    for (const Seen& s : seen) {
        if (s.message == plat::WM_KEYUP) {
            EXPECT_NE(static_cast<uint32_t>(s.lParam) & plat::KF_UP_BIT, 0u);
        }
    }
    EXPECT_GE(plat::GetKeyState(plat::VK_SHIFT), 0);
    EXPECT_GE(plat::GetKeyState(plat::VK_MENU), 0);
}

TEST_F(Fltk, MenuItemsChosenByKeyboardPostTheirCommandsAfterTheOpeningMessage)
{
    plat::Window* top = TopLevel(60, 60, 400, 250, "Kestrix menus");
    plat::Menu* bar = plat::CreateMenu();
    plat::Menu* file = plat::CreatePopupMenu();
    plat::Menu* recent = plat::CreatePopupMenu();
    plat::AppendMenu(file, plat::MF_STRING, 101, "&New\tCtrl+N");
    plat::AppendMenu(file, plat::MF_STRING | plat::MF_GRAYED, 102, "&Print\tCtrl+P");
    plat::AppendMenu(file, plat::MF_SEPARATOR, 0, nullptr);
    plat::AppendMenu(recent, plat::MF_STRING, 121, "&1 first.vqm");
    plat::AppendMenu(file, plat::MF_POPUP, reinterpret_cast<uintptr_t>(recent), "&Recent");
    plat::AppendMenu(file, plat::MF_STRING, 114, "E&xit");
    plat::AppendMenu(bar, plat::MF_POPUP, reinterpret_cast<uintptr_t>(file), "&File");
    ASSERT_TRUE(plat::SetMenu(top, bar));
    EXPECT_EQ(plat::GetClientRect(top).Height(), 250 - top->clientTop);
    EXPECT_GT(top->clientTop, 0);
    ShowAndWait(top);
    int sx, sy;
    ScreenPoint(top, 150, 100, sx, sy);
    Shell("xdotool mousemove --sync " + std::to_string(sx) + " " + std::to_string(sy) + " click 1");
    Settle(100);

    struct Case {
        const char* keys;
        uint32_t id; // 0: nothing is chosen
    } cases[] = {
        {"alt+f n", 101},
        {"alt+f x", 114},
        {"alt+f p Escape Escape", 0}, // greyed
        {"ctrl+n", 0},                // accelerator texts are shown only: the program maps keys itself
    };
    for (const Case& c : cases) {
        seen.clear();
        Shell(std::string("xdotool key --delay 120 ") + c.keys);
        // Should a menu stay open, its loop would hold this thread: close it later.
        ScriptedUser closer(1500, "xdotool key Escape Escape Escape");
        if (c.id) {
            bool chosen = PumpUntil([&] { return Find(plat::WM_COMMAND) != nullptr; });
            closer.Finish();
            ASSERT_TRUE(chosen) << c.keys;
            EXPECT_EQ(Find(plat::WM_COMMAND)->wParam, c.id) << c.keys;
            const Seen* opened = Find(plat::WM_INITMENU);
            ASSERT_NE(opened, nullptr) << c.keys;
            EXPECT_LT(opened - seen.data(), Find(plat::WM_COMMAND) - seen.data());
            EXPECT_EQ(opened->wParam, reinterpret_cast<plat::WPARAM>(bar));
        } else {
            Settle(500);
            EXPECT_EQ(Find(plat::WM_COMMAND), nullptr) << c.keys;
            closer.Finish();
        }
    }
}

TEST_F(Fltk, CloseBoxAsksAndTheProgramMayRefuse)
{
    plat::Window* top = TopLevel(60, 60, 300, 200, "Kestrix close");
    ShowAndWait(top);
    seen.clear();
    ASSERT_TRUE(plat::SendCloseRequest(top));
    ASSERT_TRUE(PumpUntil([] { return Find(plat::WM_CLOSE) != nullptr; }));
    Settle(200);
    EXPECT_TRUE(plat::IsWindow(top));
    EXPECT_EQ(Shell("timeout 5 xdotool search --sync --onlyvisible --name '^Kestrix close$' >/dev/null"), 0)
        << "a refused close leaves the window on screen";
    refuseClose = false;
    ASSERT_TRUE(plat::SendCloseRequest(top));
    ASSERT_TRUE(PumpUntil([&] { return !plat::IsWindow(top); }));
}

TEST_F(Fltk, MessagesPostedFromWorkerThreadsWakeTheToolkitsWait)
{
    plat::Window* top = TopLevel(60, 60, 100, 100, "Kestrix wake");
    Settle(50);
    std::chrono::steady_clock::time_point posted;
    std::thread worker([&] {
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        posted = std::chrono::steady_clock::now();
        plat::PostMessage(top, plat::WM_USER + 1, 0, 0);
    });
    plat::Message msg;
    ASSERT_TRUE(plat::GetMessage(msg)); // waits in the toolkit, up to a second at a time
    auto woke = std::chrono::steady_clock::now();
    worker.join();
    EXPECT_EQ(msg.message, plat::WM_USER + 1);
    EXPECT_LT(woke - posted, std::chrono::milliseconds(500)); // not the wait's full second
}

TEST_F(Fltk, MessageBoxesAnswerEnterAndEscapeWhileTimersGoOn)
{
    plat::Window* top = TopLevel(60, 60, 300, 200, "Kestrix owner");
    ShowAndWait(top);
    plat::SetTimer(top, 5, 20);
    plat::SetTimer(top, kWatchdog, 8000);
    struct Case {
        uint32_t style;
        const char* key;
        int answer;
    } cases[] = {
        {plat::MB_YESNO, "Return", plat::IDYES},
        {plat::MB_OKCANCEL, "Escape", plat::IDCANCEL},
        {plat::MB_YESNOCANCEL | plat::MB_ICONQUESTION, "Tab Return", plat::IDNO},
    };
    for (const Case& c : cases) {
        seen.clear();
        plat::SetTimer(top, kWatchdog, 8000);
        Shell("xdotool mousemove 1 1"); // the pointer away from where the box shows
        ScriptedUser user(600, ScreenshotCommand("message-box-" + std::to_string(c.style)) +
                                   "; xdotool search --sync --onlyvisible --name '^Yes or No\\?$' "
                                   "windowfocus --sync key --delay 100 " + c.key);
        int answer = plat::MessageBox(top, "Save the changes?", "Yes or No?", c.style);
        user.Finish();
        EXPECT_EQ(answer, c.answer) << c.key;
        int timers = 0;
        for (const Seen& s : seen) timers += s.message == plat::WM_TIMER;
        EXPECT_GT(timers, 3) << "the owner's timer went on while the box was up";
    }
    plat::KillTimer(top, 5);
}

// A text far taller than the screen (the OpenGL information's extensions)
// gives a box that fits the screen's work area, its text scrolling: the OK
// button is on the screen, and a click on it answers OK.
TEST_F(Fltk, LongMessageBoxFitsTheScreenAndItsButtonsCanBeClicked)
{
    std::string text = "Vendor:  Mesa\nRenderer:  llvmpipe\nVersion:  4.5\nExtensions:  ";
    for (int i = 0; i < 400; i++) text += "GL_EXT_long_extension_name_" + std::to_string(i) + "\n";
    int ax = 0, ay = 0, aw = 0, ah = 0;
    Fl::screen_work_area(ax, ay, aw, ah, 0);
    const std::string geometry = "/tmp/kx-long-box-" + std::to_string(getpid());
    const std::string box = "xdotool search --sync --onlyvisible --name '^OpenGL Information [.][.][.]$'";
    // OK is the first of two 90-pixel buttons 10 apart at the bottom right.
    ScriptedUser user(600, "timeout 10 " + box + " >/dev/null; sleep 0.3; " +
                               ScreenshotCommand("message-box-long") + "; id=$(" + box + " | head -1); " +
                               "xdotool getwindowgeometry --shell $id > " + geometry + "; " +
                               "eval $(cat " + geometry + "); " +
                               "xdotool mousemove --window $id --sync $((WIDTH - 155)) $((HEIGHT - 24)) click 1");
    const int answer = plat::MessageBox(nullptr, text.c_str(), "OpenGL Information ...", plat::MB_OKCANCEL);
    user.Finish();
    EXPECT_EQ(answer, plat::IDOK) << "the OK button could not be clicked";
    std::ifstream in(geometry);
    int x = -1, y = -1, w = -1, h = -1;
    for (std::string line; std::getline(in, line);) {
        const size_t eq = line.find('=');
        if (eq == std::string::npos) continue;
        const std::string name = line.substr(0, eq);
        const int value = std::atoi(line.c_str() + eq + 1);
        if (name == "X") x = value;
        else if (name == "Y") y = value;
        else if (name == "WIDTH") w = value;
        else if (name == "HEIGHT") h = value;
    }
    std::remove(geometry.c_str());
    ASSERT_GT(h, 0) << "the box was not found";
    EXPECT_LE(h, ah);
    EXPECT_LE(w, aw);
    EXPECT_GE(y, ay);
    EXPECT_LE(y + h, ay + ah);
    EXPECT_GE(x, ax);
    EXPECT_LE(x + w, ax + aw);
}

TEST_F(Fltk, PopupMenuReturnsTheChosenId)
{
    plat::Window* top = TopLevel(60, 60, 300, 200, "Kestrix popup");
    ShowAndWait(top);
    plat::Menu* popup = plat::CreatePopupMenu();
    plat::AppendMenu(popup, plat::MF_STRING, 621, "&Front");
    plat::AppendMenu(popup, plat::MF_STRING | plat::MF_CHECKED, 622, "&Back");
    int sx, sy;
    ScreenPoint(top, 50, 50, sx, sy);
    // A key typed while the menu opens is lost, as it would be to a person: the
    // user waits to see it.
    ScriptedUser user(0, WaitForPopupMenus() + "; " + ScreenshotCommand("popup-menu") + "; " + KeyWhilePopupMenuShows("b"));
    uint32_t id = plat::TrackPopupMenu(popup, plat::TPM_RETURNCMD, sx, sy, top);
    user.Finish();
    EXPECT_EQ(id, 622u);
    plat::DestroyMenu(popup);
}

TEST_F(Fltk, FontPickerStartsAtTheStandInOfAWindowsFace)
{
    plat::FontChoice choice{"Arial", 120, true, false};
    ScriptedUser user(800, "timeout 10 xdotool search --sync --onlyvisible --name '^Font$' >/dev/null; sleep 0.3; " +
                               ScreenshotCommand("font-picker") + "; xdotool search --onlyvisible --name '^Font$' windowfocus --sync key Return");
    bool ok = plat::ChooseFont(nullptr, &choice);
    user.Finish();
    ASSERT_TRUE(ok);
    EXPECT_EQ(choice.face, "Liberation Sans");
    EXPECT_EQ(choice.size, 120);
    EXPECT_TRUE(choice.bold);
}

TEST_F(Fltk, SavePickerGivesTheTypedPathAndTheChosenType)
{
    // The desktop's chooser (GTK, when installed) and the toolkit's own.
    for (const char* own : {"0", "1"}) {
        setenv("KESTRIX_TOOLKIT_CHOOSER", own, 1);
        char folder[] = "/tmp/kx-pick-XXXXXX";
        ASSERT_NE(mkdtemp(folder), nullptr);
        std::string path = std::string(folder) + "/scene.vqm";
        int32_t type = 2;
        std::string picked;
        // A chooser that shows its window before its fields take keys loses
        // what is typed; the user then cancels and tries again, more slowly.
        for (const char* settle : {"0.3", "1.5", "3"}) {
            ScriptedUser user(800, "timeout 20 xdotool search --sync --onlyvisible --name '^Save as$' >/dev/null; "
                                   "sleep " + std::string(settle) + "; "
                                   "xdotool search --onlyvisible --name '^Save as$' windowfocus --sync "
                                   "key ctrl+a type --delay 20 '" + path + "'; sleep 0.3; xdotool key Return; "
                                   // still up ten seconds on (the keys were lost): cancelled, never a hang
                                   "for i in $(seq 20); do xdotool search --onlyvisible --name '^Save as$' "
                                   ">/dev/null || exit 0; sleep 0.5; done; "
                                   "xdotool search --onlyvisible --name '^Save as$' windowfocus key Escape Escape");
            type = 2;
            picked = plat::PickFile(plat::PickMode::Save, nullptr, "Save as",
                                    "Text (*.txt)|*.txt|Kestrix project (*.vqm)|*.vqm", folder, &type);
            user.Finish();
            if (!picked.empty()) break;
        }
        EXPECT_EQ(picked, path) << "toolkit's own: " << own;
        EXPECT_EQ(type, 2) << own;
        rmdir(folder);
    }
}

// The dialog layout measures texts with the font service; the toolkit must
// draw them no wider (nor taller), or a text the layout made room for would
// still run into its neighbour.
TEST_F(Fltk, DialogTextsAreNoWiderOnTheToolkitThanTheLayoutMeasures)
{
    std::string errors;
    ASSERT_TRUE(plat::LoadDialogTemplates(&errors)) << errors;
    fl_font(FL_HELVETICA, static_cast<int>(plat::kDialogFontPixels));
    const plat::DialogTextSize line = plat::MeasureDialogText("x");
    EXPECT_LE(fl_height(), line.lineHeight);
    int checked = 0;
    for (const std::string& name : plat::BuiltInDialogTemplateNames())
        for (const plat::ControlTemplate& c : plat::FindDialogTemplate(name.c_str())->controls) {
            const std::string text = plat::DrawnControlText(c.text);
            if (text.empty() || text.find('\n') != std::string::npos) continue;
            const int measured = plat::MeasureDialogText(text).width;
            EXPECT_LE(fl_width(text.c_str()), measured + 1.0) << name << ": \"" << text << "\"";
            checked++;
        }
    EXPECT_GT(checked, 0);
}

// The choosers show a type's patterns after its name themselves: the names
// go to them without the brackets they carry in our lists, whatever the
// patterns are.
TEST(FltkFilter, TypeNamesReachTheChooserWithoutTheirPatterns)
{
    const struct {
        const char* ours;
        const char* toolkit;
    } cases[] = {
        {"Kestrix (*.vqm)|*.vqm", "Kestrix\t*.vqm\n"},
        {"Png (*.png)|*.png;*.PNG|Any (*.*)|*.*", "Png\t{*.png,*.PNG}\nAny\t*\n"},
        {"Images|*.bmp;*.jpg", "Images\t{*.bmp,*.jpg}\n"},
        {"(*.txt)|*.txt", "(*.txt)\t*.txt\n"},
        {"Tab\tName (*.a)|*.a", "Tab Name\t*.a\n"},
        {"", "Any\t*\n"},
    };
    for (const auto& c : cases) EXPECT_EQ(plat::fltk::ToolkitFilter(c.ours), c.toolkit) << c.ours;
}

} // namespace
