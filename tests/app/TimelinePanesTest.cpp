// The slider bar, the split panes with their tied drag, the time slider and
// the grow bar, driven through the headless drag loop with scripted mouse
// messages and drawn into a recording drawer.
#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/GraphicsArea.h"
#include "app/GuiColors.h"
#include "app/MouseDrag.h"
#include "app/PaneWindows.h"
#include "app/Settings.h"
#include "app/SliderBar.h"
#include "app/SplitPane.h"
#include "app/StatusWindow.h"
#include "app/TimelineWindows.h"
#include "app/ToolbarWindow.h"
#include "app/WidgetDrawing.h"
#include "draw/DrawerRoles.h"
#include "model/Project.h"
#include "model/ProjectTestSupport.h"
#include "platform/Input.h"
#include "support/Headless.h"
#include "support/RecordingDrawer.h"
#include "PaneProcs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

using namespace plat;

namespace {

// A document with frames: it keeps its current frame inside its frame count
// and tells the time slider, as the scene and the sequence do.
class FramedDocument : public PlainDocument {
public:
    int32_t GetFrameCount() override { return frames; }
    int32_t GetCurrentFrame() override { return frame; }
    void SetCurrentFrame(int32_t f) override
    {
        frame = std::clamp(f, 0, frames - 1);
        if (slider) slider->SetFrame(frame);
    }
    void SetFrameRange(int32_t first, int32_t last) override { ranges.push_back({first, last}); }

    int32_t frames = 101;
    int32_t frame = 0;
    TimeSliderWindow* slider = nullptr;
    std::vector<std::pair<int, int>> ranges;
};

// The main window: keeps the commands sent to it and, while a drag runs on
// the frame, hands its events to the loop.
LRESULT DragFrameProc(Window* w, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (theFrame && theFrame->GetHwnd() == w && theFrame->eventHook) {
        WinEvent e;
        e.Translate(theFrame->height, w, message, wParam, lParam);
        return theFrame->eventHook(&e);
    }
    return RecordingFrameProc(w, message, wParam, lParam);
}

// A timeline window with a label column: records what the tied drag asks of it.
class SplitWindow : public WindowObject {
public:
    SplitWindow(Window* w, TopLevelWindow* owner, std::vector<std::string>* log, const char* tag)
        : WindowObject(w, owner), log(log), tag(tag)
    {
    }
    SplitPaneLayout* GetSplitLayout() override { return &split; }
    void SetSplitSize(int size) override
    {
        split.SetSize(size);
        Log("size " + std::to_string(size));
    }
    void PlaceScrollBar() override { Log("scroll bar"); }
    void UpdateVisibleSpan() override { Log("span"); }
    void Update() override
    {
        Log("update");
        // The bar as it is drawn at this moment.
        RecordingDrawer drawer;
        split.DrawBar(&drawer);
        for (const DrawCall& c : drawer.Calls("SetColourRGB")) barColours.push_back(static_cast<uint32_t>(c.args[0]));
        barColours.push_back(~0u);
    }
    void Log(const std::string& what) { log->push_back(std::string(tag) + " " + what); }

    SplitPaneLayout split{this};
    std::vector<std::string>* log;
    const char* tag;
    std::vector<uint32_t> barColours;  // each drawing's colours, then ~0
};

class RecordingOwner : public TopLevelWindow {
public:
    RecordingOwner(std::vector<std::string>* log) : TopLevelWindow(nullptr), log(log) {}
    void Relayout() override { log->push_back("owner layout"); }
    std::vector<std::string>* log;
};

class TimelinePanes : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        CreateGuiColorSchemes(true);
        FrameCommands().clear();
        theMouseDrag = MouseDragState{};
        RegisterClass("Kestrix", DragFrameProc);
        RegisterClass("Kx-Pane", PaneProc);
        frame = std::make_unique<FrameWindow>(CreateWindow("Kestrix", "Kestrix", nullptr, Rect{0, 0, 800, 600}, true));
        theFrame = frame.get();
        keptGdi = theDrawers.gdiDrawer;
        theDrawers.gdiDrawer = &gdi;
        keptSettings = theSettings;
        keptFrameRate = ProjectSettings.frameRate;
    }
    void TearDown() override
    {
        DrainQueue();
        theDrawers.gdiDrawer = keptGdi;
        theSettings = keptSettings;
        ProjectSettings.frameRate = keptFrameRate;
        ScenePlaybackRunning = false;
        theFrame = nullptr;
        frame.reset();
        FreeGuiColorSchemes();
        HeadlessTest::TearDown();
    }

    // A pane of its own window, w x h, owned by the frame.
    template <class T, class... Args>
    std::unique_ptr<T> MakePane(int w, int h, Args&&... args)
    {
        Window* window = CreateWindow("Kx-Pane", "", nullptr, Rect{0, 0, w, h}, true);
        auto pane = std::make_unique<T>(window, std::forward<Args>(args)...);
        pane->SetRect(0, 0, w, h);
        SetWindowValue(window, 0, reinterpret_cast<intptr_t>(pane.get()));
        return pane;
    }
    // Mouse messages at a window's points (y up), as the toolkit posts them.
    void Post(BaseWindow* to, uint32_t message, int x, int y)
    {
        PostMessage(to->GetHwnd(), message, MouseKeyFlags() | MK_LBUTTON, MakeLParam(x, to->height - 1 - y));
    }
    void Script(BaseWindow* to, std::vector<std::pair<int, int>> moves)
    {
        for (auto [x, y] : moves) Post(to, WM_MOUSEMOVE, x, y);
        Post(to, WM_LBUTTONUP, moves.back().first, moves.back().second);
    }

    std::unique_ptr<FrameWindow> frame;
    RecordingDrawer gdi;
    Draw3D* keptGdi = nullptr;
    AppSettings keptSettings;
    int32_t keptFrameRate = 30;
};

// --- Slider bar --------------------------------------------------------------------

TEST(SliderBar, ValueAndThumbPositionFollowEachOther)
{
    SliderBar s(true);
    s.SetFrame(0, 0, 218, 20);  // travel 200
    s.minimum = 0;
    s.maximum = 50;
    struct Case {
        int value, offset, clamped;
    } cases[] = {{10, 40, 10}, {-5, 0, 0}, {60, 200, 50}, {50, 200, 50}};
    for (const Case& c : cases) {
        s.SetValue(c.value);
        EXPECT_EQ(s.value, c.clamped) << c.value;
        EXPECT_EQ(s.offset, c.offset) << c.value;
        EXPECT_EQ(s.thumbLeft, c.offset) << c.value;
        EXPECT_EQ(s.thumbRight - s.thumbLeft, 17);
    }
    s.SetThumbPos(100);
    EXPECT_EQ(s.value, 25);
    s.SetThumbPos(500);
    EXPECT_EQ(s.offset, 200);
    EXPECT_EQ(s.value, 50);

    // A range of no width keeps the thumb at the start; a vertical thumb
    // moves down from the top.
    s.maximum = 0;
    s.SetValue(7);
    EXPECT_EQ(s.offset, 0);
    SliderBar v(false);
    v.SetFrame(0, 0, 16, 118);
    v.SetValue(50);
    EXPECT_EQ(v.thumbTop, 118 - 50);
    EXPECT_EQ(v.thumbBottom, 118 - 50 - 17);
}

TEST(SliderBar, ScrollRangeShowsTheBarOnlyWhenTheContentOverflows)
{
    SliderBar s(true);
    s.SetFrame(0, 0, 118, 16);
    EXPECT_EQ(s.SetScrollRange(300, 0, 120), 0);
    EXPECT_TRUE(s.shown);
    EXPECT_EQ(s.maximum, 180);
    s.SetValue(150);
    // The content shrinks: the value is lowered to the new maximum.
    EXPECT_EQ(s.SetScrollRange(200, 0, 120), 80);
    EXPECT_EQ(s.maximum, 80);
    EXPECT_EQ(s.SetScrollRange(100, 0, 120), 0);
    EXPECT_FALSE(s.shown);
    EXPECT_EQ(s.value, 0);
    s.alwaysShown = true;
    s.SetScrollRange(100, 0, 120);
    EXPECT_TRUE(s.shown);
    EXPECT_EQ(s.maximum, 1);
}

std::vector<std::string> sliderReports;
int RecordingSliderCallback(Draw3D*, BaseWindow*, int code, intptr_t data)
{
    if (code == 1) sliderReports.push_back("changed " + std::to_string(data));
    return code == 3 ? 10 : 0;
}

TEST_F(TimelinePanes, SliderPressPagesOnceAndGreysThePagedSideUntilRelease)
{
    auto pane = MakePane<WindowObject>(218, 20, frame.get());
    SliderBar s(true);
    s.SetFrame(0, 0, 218, 20);
    s.maximum = 50;
    s.SetValue(20);  // thumb 80..97
    sliderReports.clear();
    constexpr uint32_t grey = 0x7F7F7F;
    struct Case {
        int x;
        int value, direction;
    } cases[] = {{150, 30, 1}, {10, 20, -1}};
    for (const Case& c : cases) {
        gdi.ClearCalls();
        Script(pane.get(), {{c.x + 20, 10}, {c.x + 40, 10}});
        s.BeginDrag(c.x, 10, 7, pane.get(), RecordingSliderCallback);
        EXPECT_EQ(s.value, c.value) << c.x;
        // Drawn at the press with the paged side grey and the thumb pressed,
        // then once more at the release without.
        std::vector<DrawCall> fills = gdi.Calls("SetColourRGB");
        const long greys =
            std::count_if(fills.begin(), fills.end(), [](const DrawCall& d) { return d.args[0] == grey; });
        EXPECT_EQ(greys, 1) << c.x;
        EXPECT_EQ(s.pageDirection, 0);
        EXPECT_EQ(s.pressed, WIDGET_UP);
    }
    // One report a press, with the press's data; moves do not page again.
    EXPECT_EQ(sliderReports, (std::vector<std::string>{"changed 7", "changed 7"}));
}

TEST_F(TimelinePanes, SliderDragFollowsThePointerAndReportsEachChangeOnce)
{
    auto pane = MakePane<WindowObject>(218, 20, frame.get());
    SliderBar s(true);
    s.SetFrame(0, 0, 218, 20);
    s.maximum = 200;  // a pixel a value
    s.SetValue(0);
    sliderReports.clear();
    // Right by 10, the same again, right by 1, then far past the end.
    Script(pane.get(), {{15, 10}, {15, 10}, {15, 12}, {16, 12}, {900, 12}});
    s.BeginDrag(5, 10, 1, pane.get(), RecordingSliderCallback);
    EXPECT_EQ(s.value, 200);
    EXPECT_EQ(s.offset, 200);
    EXPECT_EQ(sliderReports.size(), 3u);  // 10, 11, 200
}

// --- Split panes -------------------------------------------------------------------

TEST(SplitPanes, SizeIsClampedToTheOwnerAndTheLimits)
{
    BaseWindow owner;
    owner.SetRect(0, 0, 150, 80);
    SplitPaneLayout side(&owner);
    EXPECT_EQ(side.SetSize(175), 144);  // narrower than 175 + 6
    EXPECT_EQ(side.requestedSize, 175);
    EXPECT_EQ(side.barLeft, 144);
    EXPECT_EQ(side.barRight, 150);
    EXPECT_EQ(side.SetSize(-20), 0);
    EXPECT_EQ(side.requestedSize, 0);
    side.minimum = 30;
    side.maximum = 100;
    EXPECT_EQ(side.ClampSize(5), 30);
    EXPECT_EQ(side.ClampSize(120), 100);
    // A wider owner gives the requested size back at the next layout.
    side.requestedSize = 90;
    owner.SetRect(0, 0, 400, 80);
    side.Layout();
    EXPECT_EQ(side.size, 90);
    EXPECT_EQ((std::vector<int>{side.barLeft, side.barBottom, side.barRight, side.barTop}),
              (std::vector<int>{90, 0, 96, 80}));

    SplitPaneLayout stacked(&owner);
    stacked.sideBySide = false;
    EXPECT_EQ(stacked.SetSize(100), 74);
    EXPECT_EQ(stacked.barBottom, 74);
    EXPECT_EQ(stacked.barTop, 80);
}

TEST_F(TimelinePanes, TiedDragKeepsBothLabelColumnsEqualWithinTheLimits)
{
    std::vector<std::string> log;
    RecordingOwner owner(&log);
    auto track = MakePane<SplitWindow>(600, 100, &owner, &log, "track");
    auto sound = MakePane<SplitWindow>(600, 40, &owner, &log, "sound");
    track->SetSplitSize(175);
    sound->SetSplitSize(175);
    const uint32_t hoverFace = GuiColor(GC_TRACK_ROW_1), light = GuiColor(GC_OUTLINE_PRESSED);
    ASSERT_NE(hoverFace, GuiColor(GC_BUTTON_FACE));

    struct Case {
        SplitWindow* window;
        SplitWindow* other;
        int toX;
        int size;
    } cases[] = {
        {track.get(), sound.get(), 178 + 300, 400},  // 300 to the right stops at 400
        {sound.get(), track.get(), -500, 100},       // far left stops at 100
        {sound.get(), track.get(), 103 + 150, 250},
    };
    for (const Case& c : cases) {
        log.clear();
        c.window->barColours.clear();
        const int pressX = c.window->split.size + 3;
        const std::string start = std::to_string(c.window->split.size);
        Script(c.window, {{pressX + 10, 5}, {c.toX, 5}});
        DragTiedSplit(c.window, c.other, pressX, 5, 1);
        EXPECT_EQ(track->split.size, c.size);
        EXPECT_EQ(sound->split.size, c.size);
        EXPECT_FALSE(c.window->highlighted);
        EXPECT_FALSE(c.window->split.hover || c.window->split.dragging);
        // At the press, each tied window in turn: its size, its controls, its
        // owner's layout, its redraw.
        const std::string first = c.window->tag, second = c.other->tag;
        ASSERT_GE(log.size(), 10u);
        EXPECT_EQ(std::vector<std::string>(log.begin(), log.begin() + 10),
                  (std::vector<std::string>{first + " size " + start, first + " scroll bar", first + " span",
                                            "owner layout", first + " update", second + " size " + start,
                                            second + " scroll bar", second + " span", "owner layout",
                                            second + " update"}));
        // While dragging the bar is drawn in the hover face, without its light line.
        std::vector<uint32_t> during(c.window->barColours.begin(),
                                     std::find(c.window->barColours.begin(), c.window->barColours.end(), ~0u));
        EXPECT_EQ(during.front(), hoverFace);
        EXPECT_EQ(std::count(during.begin(), during.end(), light), 0);
    }
}

std::vector<int> splitReports;
SplitWindow* reportingWindow = nullptr;
void RecordSplit(Draw3D*, BaseWindow* window)
{
    if (window == reportingWindow) splitReports.push_back(reportingWindow->split.size);
}

TEST_F(TimelinePanes, GraphEditorBarDragReportsEachNewSize)
{
    std::vector<std::string> log;
    auto graph = MakePane<SplitWindow>(600, 100, frame.get(), &log, "graph");
    graph->split.SetSize(175);
    reportingWindow = graph.get();
    splitReports.clear();
    // Up and down only, then right by 20 twice, then far past the right edge.
    Script(graph.get(), {{178, 40}, {198, 40}, {198, 60}, {900, 60}});
    graph->split.BeginDrag(178, 20, RecordSplit);
    EXPECT_EQ(splitReports, (std::vector<int>{175, 195, 594}));
    EXPECT_FALSE(graph->split.hover || graph->split.dragging);
    reportingWindow = nullptr;
}

// --- Time slider -------------------------------------------------------------------

class TimeSlider : public TimelinePanes {
protected:
    void SetUp() override
    {
        TimelinePanes::SetUp();
        ProjectSettings.frameRate = 30;
        // A band of 500 pixels: 684 - 150 - 34.
        slider = MakePane<TimeSliderWindow>(684, 40, frame.get());
        doc.slider = slider.get();
        slider->SetScreen(&doc);
        Show(0, 100, 20, 80, 50);
    }
    void Show(int first, int last, int start, int end, int current)
    {
        doc.frames = last - first + 1;
        doc.frame = current;
        slider->ResetFirstFrame(first);
        slider->SetLastFrame(last);
        slider->SetRangeStart(start);
        slider->SetRangeEnd(end);
        slider->SetFrame(current);
    }

    FramedDocument doc;
    std::unique_ptr<TimeSliderWindow> slider;
};

TEST_F(TimeSlider, RangeThumbsSitAlongTheBand)
{
    EXPECT_EQ(slider->bandLength, 500);
    EXPECT_EQ(slider->startThumb[0], 175);
    EXPECT_EQ(slider->endThumb[0], 492);
    EXPECT_EQ(slider->startThumb[2] - slider->startThumb[0], 17);
    // The slider covers the range and shows the current frame.
    EXPECT_EQ(slider->slider->minimum, 20);
    EXPECT_EQ(slider->slider->maximum, 80);
    EXPECT_EQ(slider->slider->value, 50);
    EXPECT_EQ(frame->status()->frame, 50);
    EXPECT_TRUE(frame->status()->frameShown);

    // A one-frame document: no division by zero, the thumbs side by side.
    Show(0, 0, 0, 0, 0);
    EXPECT_EQ(slider->startThumb[0], 75);
    EXPECT_EQ(slider->endThumb[0], 75 + 17);
    // A range whose start passed its end gives the slider start + 1.
    Show(0, 100, 40, 39, 40);
    EXPECT_EQ(slider->slider->maximum, 41);
}

TEST_F(TimeSlider, ShowsTheDocumentItIsGiven)
{
    struct RangedDocument : FramedDocument {
        void GetFrameRange(int32_t* first, int32_t* last) override { *first = 10, *last = 40; }
    } other;
    other.frames = 61;
    other.frame = 25;
    slider->ShowDocument(&other);
    EXPECT_EQ(slider->editedScreen, &other);
    EXPECT_EQ((std::vector<int>{slider->firstFrame, slider->lastFrame, slider->rangeStart, slider->rangeEnd,
                                slider->currentFrame, slider->slider->value}),
              (std::vector<int>{0, 60, 10, 40, 25, 25}));
    EXPECT_EQ(slider->rangeEndLabel->value, 40);
    // Without a document what is shown stays.
    slider->ShowDocument(nullptr);
    EXPECT_EQ(slider->lastFrame, 60);
}

TEST_F(TimeSlider, RulerSubStepsFollowTheFrameRate)
{
    struct Case {
        int fps, a, b;
    } cases[] = {{60, 30, 15}, {12, 6, 3}, {15, 5, 0}, {24, 12, 6}, {30, 15, 5}, {25, 5, 0}, {7, 0, 0}, {0, 0, 0}};
    for (const Case& c : cases) {
        int32_t a = -1, b = -1;
        TimeSliderWindow::RulerSubSteps(c.fps, &a, &b);
        EXPECT_EQ((std::pair{a, b}), (std::pair{c.a, c.b})) << c.fps;
    }
}

TEST_F(TimeSlider, RulerTicksOfThirtyFramesASecond)
{
    // The range 0..299 on a 300-pixel slider: 30 pixels a second.
    slider->SetRect(0, 0, 450, 40);
    slider->SetSize(450, 40);
    Show(0, 299, 0, 299, 0);
    ASSERT_EQ(slider->slider->right - slider->slider->left, 300);
    gdi.ClearCalls();
    slider->DrawRuler(&gdi);
    const int top = slider->slider->top, bottom = slider->slider->bottom;
    std::vector<int> seconds, subSeconds, fifths;
    for (const DrawCall& c : gdi.Calls("MoveTo2D")) {
        const int x = static_cast<int>(c.args[0]) - 75, y = static_cast<int>(c.args[1]);
        if (y == bottom + 4 && x > 0) seconds.push_back(x);
        else if (y == top - 8) subSeconds.push_back(x);
        else if (y == top - 6) fifths.push_back(x);
    }
    EXPECT_EQ(seconds, (std::vector<int>{30, 60, 90, 120, 150, 180, 210, 240, 270}));
    EXPECT_EQ(subSeconds.size(), 10u);  // 15, 45, ... 285
    EXPECT_EQ(fifths.size(), 40u);      // every 5 that is not a 15
    EXPECT_EQ(gdi.Count("DrawText"), 10);  // every second labelled, 0 included
}

TEST_F(TimeSlider, RulerAndRangeDragSurviveZeroDivisors)
{
    // An empty range (start one past the end) with a frame rate of 0.
    ProjectSettings.frameRate = 0;
    Show(0, 100, 41, 40, 41);
    slider->DrawRuler(&gdi);
    slider->Draw(&gdi, 0);
    EXPECT_GT(gdi.Count("LineTo2D"), 0);
    EXPECT_EQ(slider->currentFrameLabel->perSecond, 1);

    // A window too narrow for a band: the drag still moves the thumb.
    ProjectSettings.frameRate = 30;
    slider->SetSize(184, 40);
    Show(0, 100, 20, 80, 50);
    ASSERT_EQ(slider->bandLength, 0);
    Script(slider.get(), {{slider->startThumb[0] + 2, 5}});
    slider->MouseButton(slider->startThumb[0] + 1, 5, 1, true);
    EXPECT_EQ(slider->rangeStart, 50);
}

TEST_F(TimeSlider, RangeThumbsStopAtTheCurrentFrameAndBesideEachOther)
{
    struct Case {
        const char* name;
        bool endThumb;
        int current;
        int toX;
        int start, end;
    } cases[] = {
        {"end thumb below the current frame", true, 50, 100, 20, 50},
        {"end thumb onto the range start", true, 20, 100, 20, 21},
        {"start thumb past the current frame", false, 50, 600, 50, 80},
        {"start thumb onto the range end", false, 80, 600, 79, 80},
        {"end thumb by ten frames", true, 50, 492 + 3 + 50, 20, 90},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Show(0, 100, 20, 80, c.current);
        doc.ranges.clear();
        const int x = (c.endThumb ? slider->endThumb[0] : slider->startThumb[0]) + 3;
        Script(slider.get(), {{(x + c.toX) / 2, 5}, {c.toX, 5}});
        slider->MouseButton(x, 5, 1, true);
        EXPECT_EQ((std::pair{slider->rangeStart, slider->rangeEnd}), (std::pair{c.start, c.end}));
        ASSERT_FALSE(doc.ranges.empty());
        EXPECT_EQ(doc.ranges.back(), (std::pair{c.start, c.end}));
        EXPECT_FALSE(slider->startThumbPressed || slider->endThumbPressed);
    }
    // The right button and presses beside the thumbs leave the range.
    Show(0, 100, 20, 80, 50);
    doc.ranges.clear();
    slider->MouseButton(slider->endThumb[0] + 3, 5, 3, true);
    slider->MouseButton(300, 5, 1, true);
    EXPECT_TRUE(doc.ranges.empty());
}

TEST_F(TimeSlider, ScrubSetsTheDocumentsFrameAndTellsTheMainWindow)
{
    // Range 20..80 over a travel of 516 pixels; frame 50 puts the thumb 258 along.
    SliderBar& bar = *slider->slider;
    const int x = bar.thumbLeft + 5, y = 30;
    ASSERT_EQ(bar.thumbLeft, 75 + 258);

    // A click without a move changes nothing and sends nothing.
    Script(slider.get(), {{x, y}});
    slider->MouseButton(x, y, 1, true);
    DrainQueue();
    EXPECT_EQ(doc.frame, 50);
    EXPECT_TRUE(FrameCommands().empty());

    // Left button: 86 pixels right are 10 frames.
    Script(slider.get(), {{x + 43, y}, {x + 86, y}});
    slider->MouseButton(x, y, 1, true);
    DrainQueue();
    EXPECT_EQ(doc.frame, 60);
    EXPECT_EQ(slider->currentFrame, 60);
    EXPECT_EQ(frame->status()->frame, 60);
    EXPECT_EQ(std::count(FrameCommands().begin(), FrameCommands().end(), 14004u), 2);

    // Right button: the thumb moves, the frame stays.
    FrameCommands().clear();
    const int x2 = bar.thumbLeft + 5;
    Script(slider.get(), {{x2 - 86, y}});
    slider->MouseButton(x2, y, 3, true);
    DrainQueue();
    EXPECT_EQ(doc.frame, 60);
    EXPECT_TRUE(FrameCommands().empty());
}

TEST_F(TimeSlider, WhilePlayingAPressDoesNothingAndTheThumbIsDisabled)
{
    const uint32_t dimmed = GuiColor(GC_DIMMED_TEXT);
    auto dimmedDrawn = [&] {
        gdi.ClearCalls();
        slider->Draw(&gdi, 0);
        for (const DrawCall& c : gdi.Calls("SetColourRGB"))
            if (c.args[0] == dimmed) return true;
        return false;
    };
    EXPECT_FALSE(dimmedDrawn());
    ScenePlaybackRunning = true;
    EXPECT_TRUE(dimmedDrawn());
    EXPECT_EQ(slider->slider->pressed, WIDGET_UP);

    SliderBar& bar = *slider->slider;
    const int x = bar.thumbLeft + 5;
    Script(slider.get(), {{x + 86, 30}});
    slider->MouseButton(x, 30, 1, true);
    EXPECT_EQ(doc.frame, 50);
    EXPECT_EQ(bar.value, 50);
}

// --- Grow bar ----------------------------------------------------------------------

class GrowBar : public TimelinePanes {
protected:
    void SetUp() override
    {
        TimelinePanes::SetUp();
        theSettings.trackWindowSizeY = 123;
        // Each pane on a window of its own, as start-up makes them: moving a
        // pane then never sizes the frame's window.
        RegisterClass("Kx-Quiet", DefWindowProc);
        WindowObject* panes[] = {frame->status(),      frame->track(),       frame->sound(),    frame->timeSlider(),
                                 frame->globalToolbar(), frame->grow(),      frame->toolToolbar(), frame->materials(),
                                 frame->browser(),     frame->graphics(),    frame->graphEditor()};
        for (WindowObject* pane : panes)
            if (pane) pane->SetHwnd(CreateWindow("Kx-Quiet", "", frame->GetHwnd(), Rect{0, 0, 10, 10}, true));
        frame->editMode = EDIT_SCENE;
        frame->track()->SetScreen(&doc);
        frame->SetRect(0, 0, 800, 600);
        ASSERT_TRUE(frame->growShown);
        grow = frame->grow();
    }
    // A press on the bar and a drag by dy in the frame's coordinates.
    void DragBy(int dy, int button = 1)
    {
        const int fx = grow->originX + 100, fy = grow->originY + 2;
        Script(frame.get(), {{fx, fy + dy / 2}, {fx, fy + dy}});
        grow->MouseDown(100, 2, button, true);
        DrainQueue();
    }

    FramedDocument doc;
    GrowWindow* grow = nullptr;
};

TEST_F(GrowBar, DraggingUpMakesTheTrackWindowTallerAndStoresTheHeight)
{
    DragBy(30);
    EXPECT_EQ(theSettings.trackWindowSizeY, 153);
    EXPECT_EQ(frame->track()->height, 153);
    EXPECT_FALSE(grow->highlighted || frame->timeSlider()->highlighted || frame->graphics()->highlighted);

    // Far down stops at 20; far up below 75% of (600 - 77) = 392, where the
    // views keep their least height: 580 above the status line less the
    // slider (41), the global toolbar (27), the grow bar (5) and the gap.
    DragBy(-500);
    EXPECT_EQ(theSettings.trackWindowSizeY, 20);
    DragBy(900);
    EXPECT_EQ(theSettings.trackWindowSizeY, 580 - 74 - kMinimumViewsHeight);
    EXPECT_EQ(frame->graphicsHeight, kMinimumViewsHeight);
}

TEST_F(GrowBar, PressDoesNothingOnACollapsedRowOrWithOtherButtons)
{
    frame->track()->rootCollapsed = true;
    DragBy(30);
    EXPECT_EQ(theSettings.trackWindowSizeY, 123);
    frame->track()->rootCollapsed = false;
    DragBy(30, 2);
    DragBy(30, 3);
    EXPECT_EQ(theSettings.trackWindowSizeY, 123);
    frame->track()->SetScreen(nullptr);
    DragBy(30);
    EXPECT_EQ(theSettings.trackWindowSizeY, 123);
}

TEST_F(GrowBar, BarIsHighlightedWhileDraggedOrHoveredOverAnOpenTree)
{
    auto face = [&] {
        gdi.ClearCalls();
        grow->DrawBar(&gdi);
        return static_cast<uint32_t>(gdi.Calls("SetColourRGB").front().args[0]);
    };
    const uint32_t plain = GuiColor(GC_BAR_FACE), lit = GuiColor(GC_TRACK_ROW_1);
    EXPECT_EQ(face(), plain);
    EXPECT_TRUE(grow->SetHover(5, 1));
    EXPECT_FALSE(grow->SetHover(6, 1));
    EXPECT_EQ(face(), plain);  // the tree is closed
    frame->track()->itemTreeExpanded = true;
    EXPECT_EQ(face(), lit);
    EXPECT_TRUE(grow->SetHover(5, 4));  // the top edge is outside
    grow->highlighted = true;
    EXPECT_EQ(face(), lit);
}

} // namespace
