// The frame's layout for every editor mode, its separator lines, its routing
// of mouse events and its titles.
#include "ShellFixture.h"

#include "draw/Draw3D.h"
#include "platform/MessageQueue.h"
#include "support/RecordingDrawer.h"

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace {

// A drawer that keeps the 2D lines drawn through it.
class LineRecorder : public Draw3D {
public:
    struct Segment {
        int x0, y0, x1, y1;
        bool operator==(const Segment&) const = default;
    };
    void MoveTo2D(int x, int y) override
    {
        penX = x;
        penY = y;
    }
    void LineTo2D(int x, int y) override
    {
        segments.push_back({penX, penY, x, y});
        penX = x;
        penY = y;
    }
    std::vector<Segment> segments;
    int penX = 0, penY = 0;
};

// A pane's OS rectangle (left, top, width, height); hidden when w < 0.
struct Box {
    int x = 0, top = 0, w = -1, h = -1;
};

enum Pane { STATUS, TRACK, SOUND, SLIDER, GLOBAL, GROW, TOOL, MATERIAL, BROWSER, GRAPHICS, PANE_COUNT };
const char* const kPaneNames[] = {"status", "track", "sound", "slider", "global toolbar",
                                  "grow bar", "tool toolbar", "material", "browser", "graphics"};

struct LayoutCase {
    int width, height, mode;
    Box panes[PANE_COUNT];
    int growMaximum; // 0: the grow bar is hidden
};

constexpr Box kHidden{};

// The frame's options for every case: the Materials, Track Window and
// Timeslider options on, a scene with a sound, a tool column 61 wide.
const LayoutCase kCases[] = {
    // 1000 x 700
    {1000, 700, 0, {{0, 681, 1000, 19}, kHidden, kHidden, kHidden, kHidden, kHidden, kHidden, kHidden, kHidden, {0, 0, 1000, 680}}, 0},
    {1000, 700, 1, {{0, 681, 1000, 19}, kHidden, kHidden, kHidden, {0, 0, 1000, 26}, kHidden, {0, 27, 61, 653}, {62, 27, 75, 653}, kHidden, {138, 27, 862, 653}}, 0},
    {1000, 700, 2, {{0, 681, 1000, 19}, kHidden, kHidden, kHidden, {0, 0, 1000, 26}, kHidden, {0, 27, 61, 653}, kHidden, kHidden, {62, 27, 938, 653}}, 0},
    {1000, 700, 3, {{0, 681, 1000, 19}, kHidden, kHidden, kHidden, {0, 0, 1000, 26}, kHidden, {0, 27, 61, 653}, kHidden, {900, 27, 100, 653}, {62, 27, 837, 653}}, 0},
    {1000, 700, 4, {{0, 681, 1000, 19}, kHidden, kHidden, kHidden, {0, 0, 1000, 26}, kHidden, {0, 27, 61, 653}, {62, 27, 75, 653}, kHidden, {138, 27, 862, 653}}, 0},
    {1000, 700, 5, {{0, 681, 1000, 19}, {0, 557, 1000, 123}, kHidden, {0, 516, 1000, 40}, {0, 0, 1000, 26}, {0, 511, 1000, 4}, {0, 27, 61, 483}, kHidden, kHidden, {62, 27, 938, 483}}, 630},
    {1000, 700, 6, {{0, 681, 1000, 19}, {0, 557, 1000, 123}, {0, 524, 1000, 32}, {0, 483, 1000, 40}, {0, 0, 1000, 26}, {0, 478, 1000, 4}, {0, 27, 61, 450}, kHidden, kHidden, {62, 27, 938, 450}}, 630},
    {1000, 700, 7, {{0, 681, 1000, 19}, kHidden, kHidden, kHidden, {0, 0, 1000, 26}, kHidden, {0, 27, 61, 653}, kHidden, kHidden, {62, 27, 938, 653}}, 0},
    // 640 x 480
    {640, 480, 0, {{0, 461, 640, 19}, kHidden, kHidden, kHidden, kHidden, kHidden, kHidden, kHidden, kHidden, {0, 0, 640, 460}}, 0},
    {640, 480, 1, {{0, 461, 640, 19}, kHidden, kHidden, kHidden, {0, 0, 640, 26}, kHidden, {0, 27, 61, 433}, {62, 27, 75, 433}, kHidden, {138, 27, 502, 433}}, 0},
    {640, 480, 2, {{0, 461, 640, 19}, kHidden, kHidden, kHidden, {0, 0, 640, 26}, kHidden, {0, 27, 61, 433}, kHidden, kHidden, {62, 27, 578, 433}}, 0},
    {640, 480, 3, {{0, 461, 640, 19}, kHidden, kHidden, kHidden, {0, 0, 640, 26}, kHidden, {0, 27, 61, 433}, kHidden, {540, 27, 100, 433}, {62, 27, 477, 433}}, 0},
    {640, 480, 4, {{0, 461, 640, 19}, kHidden, kHidden, kHidden, {0, 0, 640, 26}, kHidden, {0, 27, 61, 433}, {62, 27, 75, 433}, kHidden, {138, 27, 502, 433}}, 0},
    {640, 480, 5, {{0, 461, 640, 19}, {0, 337, 640, 123}, kHidden, {0, 296, 640, 40}, {0, 0, 640, 26}, {0, 291, 640, 4}, {0, 27, 61, 263}, kHidden, kHidden, {62, 27, 578, 263}}, 410},
    // (the track window gives up 10 of its 123 to leave the views their least height)
    {640, 480, 6, {{0, 461, 640, 19}, {0, 347, 640, 113}, {0, 314, 640, 32}, {0, 273, 640, 40}, {0, 0, 640, 26}, {0, 268, 640, 4}, {0, 27, 61, 240}, kHidden, kHidden, {62, 27, 578, 240}}, 410},
    {640, 480, 7, {{0, 461, 640, 19}, kHidden, kHidden, kHidden, {0, 0, 640, 26}, kHidden, {0, 27, 61, 433}, kHidden, kHidden, {62, 27, 578, 433}}, 0},
};

class Frame : public ShellTest {
protected:
    FrameWindow* BuildWithOptions(int w, int h)
    {
        thePaneOptions = PaneOptions{true, true, true};
        theSettings.trackWindowSizeY = 123;
        FrameWindow* frame = Build(w, h);
        frame->toolToolbar()->wrapWidth = 61;
        frame->sound()->hasSounds = true;
        return frame;
    }
    WindowObject* PaneOf(FrameWindow* f, int pane)
    {
        WindowObject* panes[] = {f->status(),        f->track(),       f->sound(),     f->timeSlider(), f->globalToolbar(),
                                 f->grow(),          f->toolToolbar(), f->materials(), f->browser(),    f->graphics()};
        return panes[pane];
    }
};

} // namespace

TEST_F(Frame, LaysOutEveryEditorModeAtTwoSizes)
{
    int builtWidth = 0;
    FrameWindow* frame = nullptr;
    for (const LayoutCase& c : kCases) {
        if (c.width != builtWidth) {
            delete theFrame;
            theFrame = nullptr;
            plat::ResetWindows();
            ASSERT_TRUE(RegisterWindowClasses());
            frame = BuildWithOptions(c.width, c.height);
            builtWidth = c.width;
        }
        frame->SetEditMode(c.mode, true);
        for (int p = 0; p < PANE_COUNT; p++) {
            const std::string where = std::to_string(c.width) + "x" + std::to_string(c.height) + " mode " +
                                      std::to_string(c.mode) + " " + kPaneNames[p];
            WindowObject* pane = PaneOf(frame, p);
            plat::Window* window = pane->GetHwnd();
            ASSERT_NE(window, nullptr) << where;
            const Box& want = c.panes[p];
            if (want.w < 0) {
                EXPECT_FALSE(window->shown) << where;
                continue;
            }
            EXPECT_TRUE(window->shown) << where;
            EXPECT_EQ(window->rect.left, want.x) << where;
            EXPECT_EQ(window->rect.top, want.top) << where;
            EXPECT_EQ(window->rect.Width(), want.w) << where;
            EXPECT_EQ(window->rect.Height(), want.h) << where;
            // The pane's own rectangle starts at its origin in the frame.
            EXPECT_EQ(pane->right - pane->left, want.w) << where;
            EXPECT_EQ(pane->top - pane->bottom, want.h) << where;
            if (p != GRAPHICS && p != GLOBAL) {
                EXPECT_EQ(pane->originY, c.height - want.top - want.h) << where;
            }
        }
        EXPECT_EQ(frame->graphicsHeight, c.panes[GRAPHICS].h);
        EXPECT_EQ(frame->graphicsX, c.panes[GRAPHICS].x);
        if (c.growMaximum) {
            EXPECT_EQ(frame->grow()->minimumValue, 18);
            EXPECT_EQ(frame->grow()->maximumValue, c.growMaximum);
            EXPECT_EQ(frame->grow()->current, c.panes[TRACK].h);
        }
    }
}

TEST_F(Frame, SeparatorLinesFillTheGapsBetweenPanes)
{
    FrameWindow* frame = BuildWithOptions(1000, 700);
    frame->SetEditMode(EDIT_SEQUENCE, true);
    LineRecorder recorder;
    theDrawers.gdiDrawer = &recorder;
    frame->DrawFrameWindow();
    using S = LineRecorder::Segment;
    const std::vector<S> want = {
        {-10, 19, 1000, 19},  // above the status line
        {-1, 143, 1000, 143}, // above the track window (rows 20..142)
        {-1, 184, 1000, 184}, // above the time slider (rows 144..183)
        {1000, 185, 1000, 189},
        {1000, 189, -1, 189}, // the grow bar's right edge and top
        {61, 189, 61, 673},   // right of the tool column (x 0..60)
        {0, 673, 1000, 673},  // under the global toolbar (rows 674..699)
    };
    EXPECT_EQ(recorder.segments, want);

    // The title mode has the status line's only.
    recorder.segments.clear();
    frame->SetEditMode(EDIT_TITLE, false);
    frame->DrawFrameWindow();
    EXPECT_EQ(recorder.segments, (std::vector<S>{{-10, 19, 1000, 19}}));
}

// A repaint the frame asked for draws every pane and the views once, and
// presents the views once. The views go to the driver before the frame and
// the panes are drawn and are presented after them, so that the driver
// rasterises them meanwhile.
TEST_F(Frame, ARepaintDrawsTheViewsFirstAndPresentsThemLast)
{
    FrameWindow* frame = BuildWithOptions(1000, 700);
    frame->SetEditMode(EDIT_OBJECT, true);
    RecordingDrawer drawer;
    SetScreenDrawer(&drawer);
    theDrawers.gdiDrawer = &drawer;
    plat::Window* views = frame->graphics()->GetHwnd();
    const int redraws = frame->graphicsRedraws;
    frame->Invalidate(nullptr);
    frame->Paint();
    EXPECT_EQ(frame->graphicsRedraws - redraws, 1);

    // Where each window's drawing starts, in call order.
    std::vector<const void*> opened;
    size_t swap = 0, swaps = 0, lastPane = 0;
    for (size_t i = 0; i < drawer.calls.size(); i++) {
        const DrawCall& call = drawer.calls[i];
        if (call.depth != 0) continue;
        if (call.name == "BeginDraw" || call.name == "BeginPaint") {
            opened.push_back(call.pointer);
            if (call.pointer != views) lastPane = i;
        }
        if (call.name == "SwapBuffers") swap = i, swaps++;
    }
    ASSERT_EQ(swaps, 1u);
    ASSERT_GE(opened.size(), 3u);
    EXPECT_EQ(opened.front(), views);  // the views' drawing
    EXPECT_EQ(opened.back(), views);   // their presenting
    EXPECT_EQ(std::count(opened.begin(), opened.end(), views), 2);
    EXPECT_GT(swap, lastPane);
    SetScreenDrawer(nullptr);
}

// A recording view back end that keeps the views' picture for overlays.
class KeepingDrawer : public RecordingDrawer {
public:
    bool KeepFrame(int, int, int, int) override { return kept = true; }
    bool RestoreFrame(int, int, int, int) override { return kept; }
    bool kept = false;
};

// The views drawn and shown at once (a drag step, a hover overlay) are
// presented inside their own drawing bracket: each binding of the context
// costs a switch, and an off-screen one reads its whole picture back when
// let go. A frame with a due tick still waits between drawing and showing.
TEST_F(Frame, ViewsShownAtOnceBindTheirContextOnce)
{
    FrameWindow* frame = BuildWithOptions(1000, 700);
    frame->SetEditMode(EDIT_OBJECT, true);
    KeepingDrawer drawer;
    SetScreenDrawer(&drawer);
    const bool savedGL = theDrawers.openGLDrawing;
    theDrawers.openGLDrawing = true;
    // The drawer's brackets (BeginDraw .. EndDraw), each with its swaps.
    auto brackets = [&] {
        std::vector<int> swapsIn;
        for (const DrawCall& call : drawer.calls) {
            if (call.depth != 0) continue;
            if (call.name == "BeginDraw") swapsIn.push_back(0);
            if (call.name == "SwapBuffers" && !swapsIn.empty()) swapsIn.back()++;
        }
        drawer.calls.clear();
        return swapsIn;
    };
    frame->DrawGraphicsWindows(0);
    EXPECT_EQ(brackets(), std::vector<int>{1});

    // A rubber band: the views with their picture kept, then the band alone over it.
    frame->graphics()->overlaysApart = true;
    frame->DrawGraphicsWindows(0);
    EXPECT_EQ(brackets(), std::vector<int>{1});
    const int overlays = frame->overlayRedraws;
    frame->DrawGraphicsOverlay();
    EXPECT_EQ(frame->overlayRedraws, overlays + 1);
    EXPECT_EQ(brackets(), std::vector<int>{1});
    frame->graphics()->overlaysApart = false;

    frame->DrawGraphicsWindows(plat::GetTickCount() - 1);  // due already
    EXPECT_EQ(brackets(), (std::vector<int>{0, 1}));
    theDrawers.openGLDrawing = savedGL;
    SetScreenDrawer(nullptr);
}

TEST_F(Frame, ModeAndViewLayoutSwitchOnlyOnChange)
{
    FrameWindow* frame = BuildWithOptions(800, 600);
    frame->SetEditMode(EDIT_FIGURE, false);
    EXPECT_TRUE(frame->materials()->GetHwnd()->shown);
    // The same mode again without force changes nothing, even after the
    // option went off; with force it lays out again.
    thePaneOptions.materials = false;
    frame->SetEditMode(EDIT_FIGURE, false);
    EXPECT_TRUE(frame->materials()->GetHwnd()->shown);
    frame->SetEditMode(EDIT_FIGURE, true);
    EXPECT_FALSE(frame->materials()->GetHwnd()->shown);

    frame->graphics()->SetRect(0, 0, 1, 1);
    frame->SetViewLayout(0); // already stored: no layout
    EXPECT_EQ(frame->graphics()->right, 1);
    frame->SetViewLayout(21);
    EXPECT_EQ(frame->viewLayout, 21);
    EXPECT_GT(frame->graphics()->right, 1);
}

TEST_F(Frame, SmallClientAreasGiveNoPaneANegativeSize)
{
    // A client area below the fixed extents (start-up used to restore heights
    // down to 100): every pane stays at 0 or more, the views at least 1 pixel.
    for (int size : {100, 30, 1}) {
        delete theFrame;
        theFrame = nullptr;
        plat::ResetWindows();
        ASSERT_TRUE(RegisterWindowClasses());
        FrameWindow* frame = BuildWithOptions(size, size);
        for (int mode : {EDIT_SCENE, EDIT_BROWSER, EDIT_OBJECT}) {
            frame->SetEditMode(mode, true);
            for (int p = 0; p < PANE_COUNT; p++) {
                WindowObject* pane = PaneOf(frame, p);
                const std::string where = std::to_string(size) + " mode " + std::to_string(mode) + " " + kPaneNames[p];
                EXPECT_GE(pane->right - pane->left, 0) << where;
                EXPECT_GE(pane->top - pane->bottom, 0) << where;
                EXPECT_GE(pane->GetHwnd()->rect.Width(), 0) << where;
                EXPECT_GE(pane->GetHwnd()->rect.Height(), 0) << where;
            }
            EXPECT_GE(frame->graphics()->right - frame->graphics()->left, 1);
            EXPECT_GE(frame->graphicsHeight, 1);
        }
    }
}

// A track window enlarged by the grow bar gives way to the sound window and
// to the views: the views and the tool column keep their least height
// whatever the track window asks, down to the track window's own least
// height of 20 in a frame too small for both.
TEST_F(Frame, TheViewsAndTheToolColumnKeepTheirLeastHeightWhateverTheTrackWindowAsks)
{
    struct Case {
        const char* name;
        int height, asked;
        bool sound;
        int track, views;
    } cases[] = {
        // 1000 wide: above the status line the sound window takes 33, the
        // slider 41, the global toolbar 27 and the grow bar 5.
        {"asks little", 700, 123, true, 123, 450},
        {"enlarged, then a sound", 700, 500, true, 333, kMinimumViewsHeight},
        {"enlarged, no sound", 700, 500, false, 366, kMinimumViewsHeight},
        {"too small for both", 300, 500, true, 20, 153},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        delete theFrame;
        theFrame = nullptr;
        plat::ResetWindows();
        ASSERT_TRUE(RegisterWindowClasses());
        FrameWindow* frame = BuildWithOptions(1000, c.height);
        theSettings.trackWindowSizeY = c.asked;
        frame->sound()->hasSounds = c.sound;
        frame->SetEditMode(EDIT_SCENE, true);
        EXPECT_EQ(frame->track()->top - frame->track()->bottom, c.track);
        EXPECT_EQ(frame->graphicsHeight, c.views);
        EXPECT_EQ(frame->toolToolbar()->top - frame->toolToolbar()->bottom, c.views);
        // A grow drag starts from the height shown and goes no further
        // than the views allow; what the track window asks stays.
        const int room = c.height == 700 ? 680 - 240 - (c.sound ? 107 : 74) : 20;
        EXPECT_EQ(frame->largestTrackHeight, room);
        GrowWindowCB drag(frame->track(), frame->toolToolbar(), frame->timeSlider(), frame->graphics(), 0);
        EXPECT_EQ(drag.startHeight, c.track);
        EXPECT_EQ(drag.maximumHeight, room);
        EXPECT_EQ(theSettings.trackWindowSizeY, c.asked);
    }
}

namespace {

std::vector<std::string> receivers;

// A pane that notes the events its KxWinProc gets.
template <typename Base>
struct Noting : Base {
    using Base::Base;
    int32_t KxWinProc(WinEvent*) override
    {
        receivers.push_back(this->GetClassName());
        return 1;
    }
};

} // namespace

TEST_F(Frame, MouseEventsGoToThePaneUnderThePointer)
{
    FrameWindow* frame = BuildWithOptions(1000, 700);
    // Panes that note what reaches them, on the same windows.
    auto swap = [&](auto& slot, auto made) {
        made->SetHwnd(slot->GetHwnd());
        slot = std::move(made);
    };
    swap(frame->toolToolbarWindow, std::make_unique<Noting<ToolbarWindow>>(nullptr, frame, 0));
    frame->toolToolbarWindow->wrapWidth = 61;
    swap(frame->materialWindow, std::make_unique<Noting<MaterialWindow>>(nullptr, frame));
    swap(frame->graphicsWindow, std::make_unique<Noting<GraphicsWindow>>(nullptr, frame));
    frame->SetEditMode(EDIT_OBJECT, true);

    struct Probe {
        uint32_t message;
        int x, y; // frame coordinates, y up
        const char* receiver;
    } probes[] = {
        {plat::WM_LBUTTONDOWN, 10, 300, "ToolbarWindow"},
        {plat::WM_LBUTTONDOWN, 61, 300, "GraphicsWindow"}, // the gap right of the tool column
        {plat::WM_MOUSEMOVE, 100, 300, "MaterialWindow"},
        {plat::WM_RBUTTONUP, 500, 300, "GraphicsWindow"},
        {plat::WM_LBUTTONDOWN, 10, 20, "ToolbarWindow"},   // the column's bottom row
        {plat::WM_LBUTTONDOWN, 10, 19, "GraphicsWindow"},  // the gap above the status line
    };
    for (const Probe& p : probes) {
        receivers.clear();
        plat::SendMessage(main, p.message, 0, plat::MakeLParam(p.x, 700 - 1 - p.y));
        EXPECT_EQ(receivers, std::vector<std::string>{p.receiver}) << p.x << "," << p.y;
    }
    // A wheel is routed by where the pointer is, not by the event's fields.
    plat::MoveCursorTo(main, 100, 700 - 1 - 300);
    receivers.clear();
    plat::SendMessage(main, plat::WM_MOUSEWHEEL, static_cast<plat::WPARAM>(120) << 16, plat::MakeLParam(900, 5));
    EXPECT_EQ(receivers, std::vector<std::string>{"MaterialWindow"});
    // Commands and keys of the main window reach the views.
    receivers.clear();
    plat::SendMessage(main, plat::WM_COMMAND, 1234, 0);
    EXPECT_EQ(receivers, std::vector<std::string>{"GraphicsWindow"});
}

TEST_F(Frame, HiddenPanesPassTheirMessagesOn)
{
    FrameWindow* frame = BuildWithOptions(800, 600);
    frame->SetEditMode(EDIT_TITLE, true);
    static int hooked = 0;
    hooked = 0;
    frame->toolToolbar()->eventHook = [](WinEvent* e) -> int32_t { return e->kind == WE_BUTTON_DOWN ? ++hooked : 0; };
    frame->browser()->eventHook = [](WinEvent* e) -> int32_t { return e->kind == WE_BUTTON_DOWN ? ++hooked : 0; };
    // Title mode: both are hidden, so their windows' messages do not reach them.
    plat::SendMessage(frame->toolToolbar()->GetHwnd(), plat::WM_LBUTTONDOWN, 0, 0);
    plat::SendMessage(frame->browser()->GetHwnd(), plat::WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(hooked, 0);
    frame->SetEditMode(EDIT_BROWSER, true);
    plat::SendMessage(frame->toolToolbar()->GetHwnd(), plat::WM_LBUTTONDOWN, 0, 0);
    plat::SendMessage(frame->browser()->GetHwnd(), plat::WM_LBUTTONDOWN, 0, 0);
    EXPECT_EQ(hooked, 2);
}

TEST_F(Frame, TitlesAndReadingStatusKeepLongTextsWhole)
{
    FrameWindow* frame = BuildWithOptions(800, 600);
    const std::string longName(900, 'n');
    struct Case {
        std::function<void()> set;
        std::string want;
    } cases[] = {
        {[&] { frame->SetTitle("Scene: ", longName.c_str()); }, "Scene: " + longName},
        {[&] { frame->SetTitleText("Object:"); }, "Object:"},
        {[&] { frame->SetObjectTitle("box", "*"); }, "Object: box*"},
        {[&] { frame->SetLabelledTitle("Curve", longName.c_str(), ""); }, "Curve: " + longName},
        {[&] { frame->SetMorphTargetTitle("head", "smile", "*"); }, "Object: head, Morph Target: smile*"},
    };
    for (const Case& c : cases) {
        c.set();
        EXPECT_EQ(frame->GetTitle(), c.want);
        EXPECT_EQ(frame->status()->title, c.want);
    }
    ShowReadingStatus(("/home/user/" + longName + ".vqm").c_str());
    EXPECT_EQ(frame->status()->leftText, "Reading: /home/user/" + longName + ".vqm");
    EXPECT_TRUE(frame->status()->progressShown);
}

TEST_F(Frame, InteractiveDragRestoresTheToolTipsOption)
{
    FrameWindow* frame = BuildWithOptions(800, 600);
    for (bool tips : {true, false}) {
        theSettings.guiSettings = tips ? 0x2FFu : 0x0FFu;
        frame->BeginInteractiveDrag();
        EXPECT_EQ(theSettings.guiSettings & 0x200u, 0u);
        EXPECT_EQ(frame->graphics()->drawBuffer, 0);
        frame->EndInteractiveDrag();
        EXPECT_EQ((theSettings.guiSettings & 0x200u) != 0, tips);
        EXPECT_EQ(frame->graphics()->drawBuffer, 1);
    }
}
