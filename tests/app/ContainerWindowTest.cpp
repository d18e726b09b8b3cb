// The floating container (its layout, bar drag, event routing and close) with
// panes of its own, and the frame's floating timeline on a frame built as
// start-up builds it.
#include "app/ContainerWindow.h"

#include "ShellFixture.h"
#include "app/FrameWindow.h"
#include "app/GraphicsArea.h"
#include "app/MouseDrag.h"
#include "app/Settings.h"
#include "app/TimelineWindows.h"
#include "app/ToolbarStates.h"
#include "foundation/CommandIds.h"
#include "model/ProjectTestSupport.h"
#include "platform/Input.h"
#include "support/Headless.h"
#include "PaneProcs.h"

#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

using namespace plat;

namespace {

// A pane that notes the events it gets.
class NotingPane : public WindowObject {
public:
    NotingPane(Window* window, TopLevelWindow* owner, const char* paneName, int32_t preferred)
        : WindowObject(window, owner)
    {
        name = paneName;
        preferredHeight = preferred;
    }
    int32_t KxWinProc(WinEvent* event) override
    {
        events.push_back(event->kind);
        return 7;
    }
    std::vector<int32_t> events;
};

// The main window's views: note the events handed to them.
class NotingGraphics : public GraphicsArea {
public:
    using GraphicsArea::GraphicsArea;
    int32_t KxWinProc(WinEvent* event) override
    {
        kinds.push_back(event->kind);
        return 0;
    }
    std::vector<int32_t> kinds;
};

class Container : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        FrameCommands().clear();
        theMouseDrag = MouseDragState{};
        RegisterClass("Kx-Main", RecordingFrameProc);
        RegisterClass("Kx-Container", PaneProc);
        frame = std::make_unique<FrameWindow>();
        frame->SetHwnd(CreateWindow("Kx-Main", "Kestrix", nullptr, Rect{0, 0, 800, 600}, true));
        theFrame = frame.get();
        NewContainer();
    }
    void TearDown() override
    {
        DrainQueue();
        theFrame = nullptr;
        frame.reset();
        panes.clear();
        HeadlessTest::TearDown();
    }
    // A container of the frame, on a window of its own, without panes.
    void NewContainer()
    {
        Window* window = CreateWindow("Kx-Container", "", nullptr, Rect{0, 0, 600, 412}, true);
        frame->AttachFloatingContainer(std::make_unique<ContainerWindow>(window));
        container = frame->floating();
        SetWindowValue(window, 0, reinterpret_cast<intptr_t>(container));
        panes.clear();
    }
    NotingPane* AddPane(const char* name, int32_t preferred, int32_t order)
    {
        Window* window = CreateWindow("Kx-Main", "", container->GetHwnd(), Rect{0, 0, 10, 10}, false);
        panes.push_back(std::make_unique<NotingPane>(window, container, name, preferred));
        container->AddPane(panes.back().get(), order);
        return panes.back().get();
    }
    std::vector<int32_t> Heights() const
    {
        std::vector<int32_t> heights;
        for (const auto& pane : container->Panes()) heights.push_back(pane->window->top - pane->window->bottom);
        return heights;
    }
    // A message at a point of the container (y up).
    LRESULT Send(uint32_t message, int x, int y, WPARAM keys = 0)
    {
        return SendMessage(container->GetHwnd(), message, keys, MakeLParam(x, container->height - 1 - y));
    }
    void Post(uint32_t message, int x, int y)
    {
        PostMessage(container->GetHwnd(), message, MK_LBUTTON, MakeLParam(x, container->height - 1 - y));
    }
    // Presses the bar at (x, y), moves by dy and lets go there.
    void DragBar(int x, int y, int dy)
    {
        Post(WM_MOUSEMOVE, x, y + dy / 2);
        Post(WM_MOUSEMOVE, x, y + dy);
        Post(WM_LBUTTONUP, x, y + dy);
        Send(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    }

    std::unique_ptr<FrameWindow> frame;
    ContainerWindow* container = nullptr;  // the frame's
    std::vector<std::unique_ptr<NotingPane>> panes;
};

} // namespace

TEST_F(Container, PanesShareTheHeightByTheirPreferredHeights)
{
    struct Case {
        std::vector<int32_t> preferred;
        int height;
        std::vector<int32_t> expected;
    } cases[] = {
        {{150, 250}, 406, {150, 250}},
        {{150, 250}, 256, {100, 150}},  // the minimum wins over the share
        {{0, 250}, 356, {100, 250}},    // no wish counts as 100
        {{100, 300}, 206, {100, 100}},
        // A hostile settings file: the share of a huge wish neither overflows
        // nor takes the room the pane below it needs.
        {{INT_MAX, 150}, 406, {300, 100}},
        // A share never pushes a later pane's minimum past the window's edge.
        {{600, 20}, 306, {200, 100}},
    };
    for (const Case& c : cases) {
        NewContainer();
        for (int32_t wish : c.preferred) AddPane("Pane", wish, 1);
        container->SetRect(0, 0, 500, c.height);
        EXPECT_EQ(Heights(), c.expected) << c.height;
        EXPECT_FALSE(container->layoutDirty);
    }
    // The bar lies on the lower pane, the upper pane on the bar.
    NewContainer();
    AddPane("Pane", 150, 1);
    AddPane("Pane", 250, 1);
    container->SetRect(0, 0, 500, 406);
    const ContainerPane& lower = *container->Panes()[0];
    EXPECT_EQ((std::vector<int>{lower.barLeft, lower.barBottom, lower.barRight, lower.barTop}),
              (std::vector<int>{0, 150, 500, 156}));
    EXPECT_EQ(panes[1]->bottom, 156);
    EXPECT_EQ(panes[1]->top, 406);
    EXPECT_FALSE(container->Panes()[1]->hasBar);
}

TEST_F(Container, PanesStackByOrderAndAreHeldOnce)
{
    NotingPane* graph = AddPane("GraphEditor", 100, 3);
    NotingPane* track = AddPane("TrackWindow", 100, 1);
    NotingPane* sound = AddPane("SoundWindow", 100, 2);
    std::vector<WindowObject*> order;
    std::vector<bool> bars;
    for (const auto& pane : container->Panes()) {
        order.push_back(pane->window);
        bars.push_back(pane->hasBar);
    }
    EXPECT_EQ(order, (std::vector<WindowObject*>{track, sound, graph}));
    EXPECT_EQ(bars, (std::vector<bool>{true, true, false}));
    EXPECT_TRUE(track->inContainer && sound->inContainer && graph->inContainer);

    const int32_t id = container->FindPane(sound)->id;
    container->layoutDirty = false;
    EXPECT_EQ(container->AddPane(sound, 2), id);
    EXPECT_EQ(container->paneCount, 3);
    EXPECT_FALSE(container->layoutDirty);

    EXPECT_FALSE(container->RemovePane(id + 100));
    EXPECT_TRUE(container->RemovePane(container->FindPane(graph)->id));
    EXPECT_FALSE(graph->inContainer);
    EXPECT_FALSE(container->Panes()[1]->hasBar);
    EXPECT_TRUE(container->layoutDirty);
    // A pane taken out and put back gets a new id.
    EXPECT_GT(container->AddPane(graph, 3), id);
}

TEST_F(Container, BarDragMovesOnlyItsSideAndAPlainLayoutKeepsTheProportions)
{
    AddPane("TrackWindow", 100, 1);
    AddPane("SoundWindow", 150, 2);
    AddPane("GraphEditor", 150, 3);
    struct Case {
        int dy;
        bool scene;
        std::vector<int32_t> expected;
    } cases[] = {
        {30, true, {130, 135, 135}},     // the panes above share what they give up
        {200, false, {200, 100, 100}},   // ... down to their minimum heights
        {-50, false, {100, 150, 150}},   // the pane below is at its minimum already
    };
    for (const Case& c : cases) {
        container->layoutDirty = true;
        container->isScene = c.scene;
        for (auto& pane : panes) pane->preferredHeight = pane.get() == panes[0].get() ? 100 : 150;
        container->SetRect(0, 0, 600, 412);
        ASSERT_EQ(Heights(), (std::vector<int32_t>{100, 150, 150}));
        const ContainerPane& first = *container->Panes()[0];
        EXPECT_EQ(first.barTop, 106);
        DragBar(300, 103, c.dy);
        EXPECT_EQ(Heights(), c.expected) << c.dy;
        EXPECT_FALSE(first.barDragged);
        EXPECT_EQ(container->dragOffsetY, 0);
        // A layout afterwards keeps the heights.
        container->Relayout();
        EXPECT_EQ(Heights(), c.expected) << c.dy;
        // Only a scene keeps the heights as the panes' wishes.
        std::vector<int32_t> wishes;
        for (auto& pane : panes) wishes.push_back(pane->preferredHeight);
        EXPECT_EQ(wishes, c.scene ? c.expected : (std::vector<int32_t>{100, 150, 150})) << c.dy;
    }
    // The presses went to the bar, not to the panes.
    for (auto& pane : panes) EXPECT_TRUE(pane->events.empty());
}

TEST_F(Container, PointerEventsReachThePaneUnderThePointer)
{
    NotingPane* lower = AddPane("TrackWindow", 150, 1);
    NotingPane* upper = AddPane("GraphEditor", 250, 3);
    upper->takesOutsideMoves = true;
    container->SetRect(0, 0, 600, 406);
    frame->floatingShown = true;

    EXPECT_EQ(Send(WM_LBUTTONDBLCLK, 50, 300), 7);
    EXPECT_TRUE(lower->events.empty());
    EXPECT_EQ(upper->events, std::vector<int32_t>{WE_DOUBLE_CLICK});

    upper->events.clear();
    Send(WM_LBUTTONDOWN, 50, 20);
    EXPECT_EQ(lower->events, std::vector<int32_t>{WE_BUTTON_DOWN});
    EXPECT_TRUE(upper->events.empty());

    // A move over the bar: only the pane that takes outside moves hears of
    // it, and the bar lights.
    lower->events.clear();
    Send(WM_MOUSEMOVE, 50, 152);
    EXPECT_TRUE(lower->events.empty());
    EXPECT_EQ(upper->events, std::vector<int32_t>{WE_MOUSE_MOVE});
    EXPECT_TRUE(container->Panes()[0]->barHovered);
    Send(WM_MOUSELEAVE, 0, 0);
    EXPECT_FALSE(container->Panes()[0]->barHovered);
}

TEST_F(Container, ClosingHandsThePanesBackAndKeepsTheWindow)
{
    AddPane("TrackWindow", 100, 1);
    AddPane("SoundWindow", 100, 2);
    AddPane("GraphEditor", 100, 3);
    SendMessage(container->GetHwnd(), WM_CLOSE, 0, 0);
    SendMessage(container->GetHwnd(), WM_SYSCOMMAND, SC_CLOSE, 0);
    EXPECT_EQ(FrameCommands(), (std::vector<uintptr_t>{CMD_OPTIONS_FLOAT_TIME_TRACK, CMD_OPTIONS_GRAPH_EDITOR_WINDOW,
                                                       CMD_OPTIONS_FLOAT_TIME_TRACK, CMD_OPTIONS_GRAPH_EDITOR_WINDOW}));
    EXPECT_TRUE(IsWindow(container->GetHwnd()));
}

TEST_F(Container, KeysAndCommandsGoToTheViews)
{
    frame->AttachGraphics(std::make_unique<NotingGraphics>(nullptr, frame.get()));
    auto* views = static_cast<NotingGraphics*>(frame->graphics());
    AddPane("TrackWindow", 100, 1);
    container->SetRect(0, 0, 600, 300);
    SendMessage(container->GetHwnd(), WM_CHAR, 'a', 0);
    SendMessage(container->GetHwnd(), WM_COMMAND, CMD_REDRAW_VIEWS + 33, 0);
    EXPECT_EQ(views->kinds, (std::vector<int32_t>{WE_KEY, WE_COMMAND}));
    EXPECT_TRUE(panes[0]->events.empty());
}

// --- The floating timeline ---------------------------------------------------------

namespace {

class KindDocument : public PlainDocument {
public:
    KindDocument(int kind, bool sounds) : kind(kind), sounds(sounds) {}
    int GetScreenKind() override { return kind; }
    bool HasSounds() override { return sounds; }
    int kind;
    bool sounds;
};

class FloatingTimeline : public ShellTest {
protected:
    FrameWindow* BuildFloating(bool timeTrack, bool graphEditor)
    {
        thePaneOptions = PaneOptions{false, true, true};
        theSettings.floatTimeTrack = timeTrack;
        keptToolbarOptions = theToolbarOptions;
        FrameWindow* frame = Build(1000, 700);
        frame->toolToolbar()->wrapWidth = 61;
        graphEditorOption = graphEditor;
        return frame;
    }
    // The mode, then the option of the graph editor window (start-up and
    // the mode switch set it from the settings).
    void EnterMode(FrameWindow* frame, int mode)
    {
        frame->SetEditMode(mode, true);
        theToolbarOptions.graphEditor = graphEditorOption;
    }
    void TearDown() override
    {
        theToolbarOptions = keptToolbarOptions;
        ShellTest::TearDown();
    }
    std::vector<WindowObject*> Held(FrameWindow* frame)
    {
        std::vector<WindowObject*> held;
        for (const auto& pane : frame->floating()->Panes()) held.push_back(pane->window);
        return held;
    }
    ToolbarOptions keptToolbarOptions;
    bool graphEditorOption = false;
};

} // namespace

TEST_F(FloatingTimeline, ASequenceFloatsTheTrackWindowAlone)
{
    FrameWindow* frame = BuildFloating(true, true);
    EnterMode(frame, EDIT_SEQUENCE);
    KindDocument sequence(SCREEN_SEQUENCE, true);
    frame->UpdateFloatingWindowFor(&sequence);

    EXPECT_TRUE(frame->floatingShown);
    EXPECT_EQ(frame->floating()->shownState, 1);
    EXPECT_EQ(Held(frame), std::vector<WindowObject*>{frame->track()});
    EXPECT_EQ(frame->track()->owner, frame->floating());
    EXPECT_EQ(GetParent(frame->track()->GetHwnd()), floating);
    // The main window shows neither the track window nor the grow bar; the
    // time slider stays.
    EXPECT_FALSE(IsWindowVisible(frame->track()->GetHwnd()));
    EXPECT_FALSE(frame->growShown);
    EXPECT_TRUE(frame->timeSliderShown);
    EXPECT_EQ(frame->graphEditorFloatId, 0);
    // The track window lies in the container's coordinates, as tall as it.
    const Rect client = GetClientRect(floating);
    EXPECT_EQ(frame->track()->top - frame->track()->bottom, client.Height());
    EXPECT_EQ(frame->track()->right, client.Width());
}

TEST_F(FloatingTimeline, AScenesPanesStackAndGoBackAsTheDocumentChanges)
{
    FrameWindow* frame = BuildFloating(true, true);
    EnterMode(frame, EDIT_SCENE);
    frame->sound()->hasSounds = true;
    KindDocument scene(SCREEN_SCENE, true);
    frame->UpdateFloatingWindowFor(&scene);

    EXPECT_EQ(Held(frame),
              (std::vector<WindowObject*>{frame->track(), frame->sound(), frame->graphEditor()}));
    EXPECT_LT(frame->track()->top, frame->sound()->bottom);
    EXPECT_LT(frame->sound()->top, frame->graphEditor()->bottom);
    EXPECT_TRUE(frame->graphEditorShown);
    EXPECT_EQ(frame->floating()->screen, &scene);
    EXPECT_TRUE(frame->floating()->isScene);

    // The last sound goes: the sound window returns to the main window,
    // whose sound strip is not shown.
    scene.sounds = false;
    frame->sound()->hasSounds = false;
    frame->UpdateFloatingWindowFor(&scene);
    EXPECT_EQ(Held(frame), (std::vector<WindowObject*>{frame->track(), frame->graphEditor()}));
    EXPECT_EQ(frame->soundFloatId, 0);
    EXPECT_EQ(frame->sound()->owner, frame);
    EXPECT_EQ(GetParent(frame->sound()->GetHwnd()), main);
    EXPECT_FALSE(frame->soundShown);

    // Editing an object: everything docks and the container hides.
    KindDocument object(SCREEN_OBJECT, false);
    frame->UpdateFloatingWindowFor(&object);
    EXPECT_TRUE(Held(frame).empty());
    EXPECT_FALSE(frame->floatingShown);
    EXPECT_EQ(frame->floating()->shownState, 0);
    EXPECT_FALSE(frame->graphEditorShown);
    EXPECT_EQ(frame->trackFloatId, 0);
    EXPECT_EQ(frame->track()->owner, frame);
    EXPECT_FALSE(frame->track()->inContainer);
    // Docked again in scene mode, the track window and the grow bar are back.
    frame->UpdateFloatingWindowFor(nullptr);
    EXPECT_TRUE(frame->growShown);
    EXPECT_EQ(frame->track()->shownState, 1);
    EXPECT_EQ(frame->track()->bottom, 0);
}

TEST_F(FloatingTimeline, GraphEditorAloneFloatsWithoutTheTimeTrack)
{
    FrameWindow* frame = BuildFloating(false, true);
    EnterMode(frame, EDIT_SCENE);
    KindDocument scene(SCREEN_SCENE, true);
    frame->UpdateFloatingWindowFor(&scene);
    EXPECT_EQ(Held(frame), std::vector<WindowObject*>{frame->graphEditor()});
    EXPECT_TRUE(frame->trackShown);
    EXPECT_EQ(frame->track()->owner, frame);
}
