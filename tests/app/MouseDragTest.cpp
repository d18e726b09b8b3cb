#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/MouseDrag.h"
#include "foundation/CommandIds.h"
#include "support/Headless.h"

#include <algorithm>
#include <chrono>
#include <string>
#include <thread>
#include <vector>

using namespace plat;

namespace {

std::vector<std::string> log;
std::string Entry(const char* what, int a, int b)
{
    return std::string(what) + "(" + std::to_string(a) + "," + std::to_string(b) + ")";
}

// Records every call, then does what the base does.
class RecordingCB : public TrackMouseDownCB {
public:
    void Begin(int b) override { log.push_back("Begin(" + std::to_string(b) + ")"); TrackMouseDownCB::Begin(b); }
    void Press(int x, int y) override { log.push_back(Entry("Press", x, y)); TrackMouseDownCB::Press(x, y); }
    void StartDrag(int x, int y) override { log.push_back(Entry("StartDrag", x, y)); }
    void Drag(int x, int y) override
    {
        TrackMouseDownCB::Drag(x, y); // runs StartDrag first
        log.push_back(Entry("Drag", x, y));
        shiftWhileDragging = theKeyState.shift;
    }
    void Release(int x, int y) override { log.push_back(Entry("Release", x, y)); TrackMouseDownCB::Release(x, y); }
    void Finish() override { log.push_back("Finish"); }
    void Tick(int x, int y, int a, int b) override { ticks++; (void)a; (void)b; TrackMouseDownCB::Tick(x, y, a, b); }
    int ticks = 0;
    bool shiftWhileDragging = false;
};

// The window object of the editor that has the keyboard: it records what reaches it.
class EditorWindow : public BaseWindow {
public:
    using BaseWindow::BaseWindow;
    int32_t KxWinProc(WinEvent* e) override
    {
        if (e->kind == WE_KEY || e->kind == WE_COMMAND)
            seen.push_back(std::string(theMouseDrag.running ? "during " : "after ") + std::to_string(e->code));
        return BaseWindow::KxWinProc(e);
    }
    std::vector<std::string> seen;
};

// The window procedure of the test's windows: the object's hook, else its KxWinProc.
LRESULT PaneProc(Window* w, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    auto* object = reinterpret_cast<BaseWindow*>(GetWindowValue(w, 0));
    if (!object) return DefWindowProc(w, message, wParam, lParam);
    WinEvent e;
    e.Translate(object->height, w, message, wParam, lParam);
    return object->eventHook ? object->eventHook(&e) : object->KxWinProc(&e);
}

std::vector<std::vector<int>> hookCalls;
int RecordingHook(int kind, int x, int y, int a, int b)
{
    hookCalls.push_back({kind, x, y, a, b});
    return 0;
}

class MouseDrag : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        log.clear();
        hookCalls.clear();
        theMouseDrag = MouseDragState{};
        RegisterClass("Kx-Drag", PaneProc);
        Window* w = CreateWindow("Kx-Drag", "", nullptr, Rect{0, 0, 200, 100}, true);
        pane = std::make_unique<BaseWindow>(w);
        pane->SetRect(0, 0, 200, 100);
        SetWindowValue(w, 0, reinterpret_cast<intptr_t>(pane.get()));
    }
    void TearDown() override
    {
        if (watchdog.joinable()) watchdog.join();
        HeadlessTest::TearDown();
    }
    // Mouse messages at pane points (y up from the bottom), as the toolkit posts them.
    void Post(uint32_t message, int x, int y, Window* to = nullptr)
    {
        Window* w = to ? to : pane->GetHwnd();
        const int height = reinterpret_cast<BaseWindow*>(GetWindowValue(w, 0))->height;
        PostMessage(w, message, MouseKeyFlags() | MK_LBUTTON, MakeLParam(x, height - 1 - y));
    }
    void Move(int x, int y) { Post(WM_MOUSEMOVE, x, y); }
    void Up(int x, int y) { Post(WM_LBUTTONUP, x, y); }
    // A release posted later from another thread, so a loop that fails to
    // end otherwise still ends.
    void ReleaseLater(int ms, int x, int y)
    {
        Window* w = pane->GetHwnd();
        const LPARAM at = MakeLParam(x, pane->height - 1 - y);
        watchdog = std::thread([=] {
            std::this_thread::sleep_for(std::chrono::milliseconds(ms));
            PostMessage(w, WM_LBUTTONUP, 0, at);
        });
    }
    bool Drag(RecordingCB& cb, int& x, int& y, TrackRect rect = {0, 0, 200, 100}, bool onPane = true)
    {
        theMouseDrag.activeCallback = &cb;
        theMouseDrag.activeHook = nullptr;
        return TrackMouseDown(onPane ? pane.get() : nullptr, &x, &y, 1, rect);
    }

    std::unique_ptr<BaseWindow> pane;
    std::thread watchdog;
};

TEST_F(MouseDrag, ThresholdStartsTheDragOnce)
{
    struct Case {
        const char* name;
        std::vector<std::pair<int, int>> moves; // then a release at the last point
        std::vector<std::string> expected;
        bool started;
    } cases[] = {
        {"click", {}, {"Begin(1)", "Press(50,50)", "Release(50,50)", "Finish"}, false},
        {"3 right is too little", {{53, 50}}, {"Begin(1)", "Press(50,50)", "Release(53,50)", "Finish"}, false},
        {"2 right and 2 up is enough; back onto the press point still drags",
         {{53, 50}, {52, 52}, {50, 50}, {50, 50}},
         {"Begin(1)", "Press(50,50)", "StartDrag(52,52)", "Drag(52,52)", "Drag(50,50)", "Release(50,50)", "Finish"},
         true},
        {"a release at a new point drags there first",
         {{60, 50}, {70, 40}},
         {"Begin(1)", "Press(50,50)", "StartDrag(60,50)", "Drag(60,50)", "Drag(70,40)", "Release(70,40)", "Finish"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        log.clear();
        for (auto [x, y] : c.moves) Move(x, y);
        const auto last = c.moves.empty() ? std::pair{50, 50} : c.moves.back();
        // The release comes with the last move, as the toolkit sends a button-up.
        Up(last.first, last.second);
        RecordingCB cb;
        int x = 50, y = 50;
        EXPECT_TRUE(Drag(cb, x, y));
        EXPECT_EQ(log, c.expected);
        EXPECT_EQ(cb.started, c.started);
        EXPECT_EQ(theMouseDrag.activeCallback, nullptr);
        EXPECT_EQ(pane->eventHook, nullptr);
        EXPECT_EQ(GetCapture(), nullptr);
    }
}

TEST_F(MouseDrag, ReleaseOutsideTheRectangleIsReported)
{
    struct Case {
        std::vector<std::pair<int, int>> moves; // the last one is the release
        bool inside;
        int x, y; // the point handed back
    } cases[] = {
        {{{150, 50}, {150, 50}}, false, 150, 50},          // out
        {{{150, 50}, {20, 20}, {20, 20}}, true, 20, 20},   // out and back in
        {{{99, 50}, {100, 50}, {100, 50}}, false, 100, 50}, // the right edge is outside
        {{{50, 80}, {10, 10}, {10, 5}}, true, 10, 10},     // released at a new point: the point before it
        {{{50, 80}, {10, 10}, {-1, 5}}, false, 10, 10},
    };
    for (const Case& c : cases) {
        for (size_t i = 0; i + 1 < c.moves.size(); i++) Move(c.moves[i].first, c.moves[i].second);
        Up(c.moves.back().first, c.moves.back().second);
        RecordingCB cb;
        int x = 50, y = 50;
        EXPECT_EQ(Drag(cb, x, y, TrackRect{0, 0, 100, 100}), c.inside);
        EXPECT_EQ((std::pair{x, y}), (std::pair{c.x, c.y}));
    }
}

TEST_F(MouseDrag, SecondButtonRestartsTheThreshold)
{
    Move(13, 10);                    // 3: not yet
    Post(WM_RBUTTONDOWN, 40, 40);    // pressed where the pointer is, not where the message says
    Move(16, 10);                    // 3 from the new press point
    Move(13, 14);                    // 4
    Up(13, 14);
    RecordingCB cb;
    int x = 10, y = 10;
    Drag(cb, x, y);
    EXPECT_EQ(log, (std::vector<std::string>{"Begin(1)", "Press(10,10)", "Press(13,10)", "StartDrag(13,14)",
                                             "Drag(13,14)", "Release(13,14)", "Finish"}));
}

TEST_F(MouseDrag, HookSeesStartMovesTicksAndEnd)
{
    Move(20, 30);
    Move(20, 30); // not a new position
    Move(25, 30);
    ReleaseLater(380, 25, 30);
    theMouseDrag.activeHook = RecordingHook;
    int x = 10, y = 10;
    TrackMouseDown(pane.get(), &x, &y, -1, TrackRect{0, 0, 200, 100});
    ASSERT_GE(hookCalls.size(), 4u);
    EXPECT_EQ(hookCalls[0], (std::vector<int>{0, 10, 10, -1, -1}));
    EXPECT_EQ(hookCalls[1], (std::vector<int>{1, 20, 30, 10, 10}));
    EXPECT_EQ(hookCalls[2], (std::vector<int>{1, 25, 30, 20, 30}));
    EXPECT_EQ(hookCalls.back(), (std::vector<int>{2, 25, 30, 25, 30}));
    int ticks = 0;
    for (size_t i = 3; i + 1 < hookCalls.size(); i++) {
        EXPECT_EQ(hookCalls[i], (std::vector<int>{3, 25, 30, 999, 0}));
        ticks++;
    }
    // About ten a second while the pointer rests.
    EXPECT_GE(ticks, 2);
    EXPECT_LE(ticks, 5);
    EXPECT_EQ(theMouseDrag.activeHook, nullptr);
}

TEST_F(MouseDrag, WithoutAWindowTheFrameCaptures)
{
    Window* fw = CreateWindow("Kx-Drag", "Kestrix", nullptr, Rect{0, 0, 300, 200}, true);
    FrameWindow frame(fw);
    frame.SetRect(0, 0, 300, 200);
    SetWindowValue(fw, 0, reinterpret_cast<intptr_t>(&frame));
    theFrame = &frame;
    Post(WM_MOUSEMOVE, 100, 100, fw);
    Post(WM_LBUTTONUP, 100, 100, fw);
    RecordingCB cb;
    int x = 90, y = 100;
    EXPECT_TRUE(Drag(cb, x, y, TrackRect{0, 0, 300, 200}, false));
    EXPECT_TRUE(cb.started) << "the frame's events reached the loop";
    EXPECT_EQ(frame.eventHook, nullptr);
    theFrame = nullptr;
    SetWindowValue(fw, 0, 0);
}

// A quit during a drag ends it and still ends the program: it is posted again
// with its exit code, wherever the loop took it.
TEST_F(MouseDrag, QuitEndsTheDragAndIsPostedAgain)
{
    for (bool behindAMove : {false, true}) {
        SCOPED_TRACE(behindAMove);
        log.clear();
        if (behindAMove) Move(70, 50);
        PostQuitMessage(7);
        ReleaseLater(1500, 70, 50); // ends a loop that missed the quit
        RecordingCB cb;
        int x = 50, y = 50;
        Drag(cb, x, y);
        watchdog.join();
        EXPECT_EQ(log.back(), "Finish");
        EXPECT_EQ(std::count(log.begin(), log.end(), "Release(70,50)"), 0) << "no release on a quit";
        EXPECT_EQ(pane->eventHook, nullptr);
        EXPECT_EQ(GetCapture(), nullptr);
        Message msg;
        ASSERT_TRUE(PeekMessage(msg, nullptr, WM_QUIT, WM_QUIT, PM_REMOVE)) << "the quit was lost";
        EXPECT_EQ(msg.wParam, 7u);
        ResetQueue();
    }
}

// Keys typed during a drag (Delete, Ctrl+Z, Shift+Right) must not reach the
// editor while the drag's callback holds what they would delete or undo; the
// held modifiers are still followed, and commands wait for the drag's end.
TEST_F(MouseDrag, KeysAndCommandsWaitOutTheDrag)
{
    Window* ew = CreateWindow("Kx-Drag", "Kestrix", nullptr, Rect{0, 0, 300, 200}, true);
    EditorWindow editor(ew);
    editor.SetRect(0, 0, 300, 200);
    SetWindowValue(ew, 0, reinterpret_cast<intptr_t>(&editor));
    SetFocus(ew);

    Move(60, 50);
    InjectKey(VK_DELETE, true);
    InjectKey(VK_DELETE, false);
    InjectKey(VK_CONTROL, true);
    InjectKey('Z', true);
    InjectKey('Z', false);
    InjectKey(VK_CONTROL, false);
    InjectKey(VK_SHIFT, true);
    InjectKey(VK_RIGHT, true);
    PostMessage(ew, WM_COMMAND, CMD_PREVIEW_CLOSE, 0);
    Move(70, 50); // Shift is held now
    Up(70, 50);
    RecordingCB cb;
    int x = 50, y = 50;
    Drag(cb, x, y);
    EXPECT_TRUE(cb.shiftWhileDragging) << "the held keys are still followed";
    EXPECT_EQ(editor.seen, std::vector<std::string>{}) << "nothing reached the editor during the drag";
    DrainQueue();
    EXPECT_EQ(editor.seen, std::vector<std::string>{"after 2101"});
    SetWindowValue(ew, 0, 0);
}

TEST(TrackRects, ContainsAndIntersects)
{
    const TrackRect r{0, 0, 10, 10};
    EXPECT_TRUE(RectContainsPoint(r, 0, 0));
    EXPECT_FALSE(RectContainsPoint(r, 10, 5));
    EXPECT_FALSE(RectContainsPoint(r, 5, 10));
    struct Case {
        TrackRect b;
        bool overlaps;
        TrackRect result;
    } cases[] = {
        {{5, -5, 20, 5}, true, {5, 0, 10, 5}},
        {{2, 2, 4, 4}, true, {2, 2, 4, 4}},
        {{10, 0, 20, 10}, false, {}}, // only touching
        {{0, -10, 10, 0}, false, {}},
    };
    for (const Case& c : cases) {
        TrackRect out{9, 9, 9, 9};
        EXPECT_EQ(IntersectRects(r, c.b, &out), c.overlaps);
        EXPECT_EQ((std::vector<int>{out.x0, out.y0, out.x1, out.y1}),
                  (std::vector<int>{c.result.x0, c.result.y0, c.result.x1, c.result.y1}));
    }
}

} // namespace
