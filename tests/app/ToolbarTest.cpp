// The toolbars: the global toolbar's buttons and layout, clicks through the
// drag loop, hints after their delay, scrolling, and the built-in icons.
#include "app/GuiColors.h"
#include "app/StatusWindow.h"
#include "app/ToolbarIcons.h"
#include "app/ToolbarStates.h"
#include "app/WidgetDrawing.h"
#include "draw/soft/Draw3DGDI.h"
#include "foundation/CommandIds.h"
#include "foundation/LinuxOS.h"
#include "model/Bitmap.h"
#include "model/ImageFiles.h"
#include "platform/Input.h"
#include "support/Headless.h"
#include "ShellFixture.h"

#include <map>
#include <optional>

using namespace plat;

namespace {

// A clock of our own for the hint timer: timers fire when the test advances
// the time, and the pointer is wherever the test puts it.
class FakeTimerUtils : public LinuxUtils {
public:
    struct Timer {
        OSWindowObject* window;
        uint32_t period;
        uint32_t due;
    };
    // Timers are keyed by id alone, so setting an id again replaces its entry and starts a fresh
    // period from the current fake time, whichever window asked. The period must be above zero,
    // because Advance moves a timer on by its period and would otherwise keep finding it due.
    void SetTimer(OSWindowObject* window, uintptr_t id, uint32_t ms) override { timers[id] = Timer{window, ms, now + ms}; }
    void KillTimer(OSWindowObject*, uintptr_t id) override { timers.erase(id); }
    // The answer ignores the window: it is what the test stored in cursorX and cursorY, with y
    // counted up from the bar's bottom as in Centre. The return value says whether a position is
    // known.
    bool GetCursorPos(OSWindowObject*, int32_t* x, int32_t* y) override
    {
        *x = cursorX;
        *y = cursorY;
        return cursorKnown;
    }
    // Moves the clock on, delivering each timer's message when it is due.
    void Advance(uint32_t ms)
    {
        const uint32_t end = now + ms;
        while (true) {
            std::optional<uintptr_t> next;
            for (auto& [id, t] : timers)
                if (t.due <= end && (!next || t.due < timers[*next].due)) next = id;
            if (!next) break;
            Timer& t = timers[*next];
            // The clock stands at the due time while the handler runs, so a timer it sets counts
            // from there and not from the end of the whole step.
            now = t.due;
            // The next due time is stored before the message goes out, because the handler may
            // kill this timer, which erases the map entry that t refers to.
            t.due += t.period;
            SendMessage(t.window->GetHwnd(), WM_TIMER, *next, 0);
        }
        now = end;
    }
    std::map<uintptr_t, Timer> timers;
    uint32_t now = 0;
    int32_t cursorX = 0, cursorY = 0;
    bool cursorKnown = true;
};

// Fixture with a frame of 1000 by 700, the light colour scheme and a freshly built global toolbar.
// Tests that give the tool toolbar buttons of their own keep the list in toolList, which stays its
// owner; the toolbar merely borrows the pointer.
class ToolbarTest : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        // The editors' button states live in a global that outlasts the frame and is applied to
        // rebuilt toolbars, so what an earlier test set has to go before the toolbar is built.
        theGlobalToolbar.buttons.clear();
        CreateGuiColorSchemes(true);
        theSettings.colorScheme = 0;
        SelectGuiColorScheme();
        Build(1000, 700);
        frame = theFrame;
        // The toolbars are shown in the editors' modes.
        frame->editMode = EDIT_OBJECT;
        // Building comes after the scheme and the edit mode are set, and the layout after that,
        // since the tests read button positions straight away.
        frame->BuildGlobalToolbar();
        frame->RefreshLayout();
        bar = frame->globalToolbar();
    }
    void TearDown() override
    {
        FreeToolButtonList(toolList);
        // The toolbar still points at the list just freed, so the pointer is cleared before the
        // base class takes the frame down. The frame is tested for null in case SetUp stopped
        // before it was assigned.
        if (frame && frame->toolToolbar()) frame->toolToolbar()->buttons = nullptr;
        FreeToolbarIcons();
        FreeGuiColorSchemes();
        ShellTest::TearDown();
    }

    // Mouse messages at toolbar points (y up from its bottom), as the toolkit posts them.
    void Post(ToolbarWindow* t, uint32_t message, int x, int y, uint32_t keys)
    {
        // Messages count y down from the top, hence the flip: in a bar 26 high, y 0 at the bottom
        // becomes 25 and y 25 becomes 0.
        PostMessage(t->GetHwnd(), message, keys, MakeLParam(x, t->height - 1 - y));
    }
    // Presses a mouse button at (x, y), moves through the points and
    // releases at the last one; answers the commands posted to the main window
    // as (id, parameter) pairs.
    std::vector<std::pair<int, int>> Click(ToolbarWindow* t, int button, int x, int y,
                                           std::vector<std::pair<int, int>> moves = {})
    {
        const uint32_t held = button == 3 ? MK_RBUTTON : MK_LBUTTON;
        // Without a path the pointer moves once, on the press point, which also gives the release
        // below a last point to use.
        if (moves.empty()) moves.push_back({x, y});
        for (auto [mx, my] : moves) Post(t, WM_MOUSEMOVE, mx, my, held);
        Post(t, button == 3 ? WM_RBUTTONUP : WM_LBUTTONUP, moves.back().first, moves.back().second, 0);
        SendMessage(t->GetHwnd(), button == 3 ? WM_RBUTTONDOWN : WM_LBUTTONDOWN, held,
                    MakeLParam(x, t->height - 1 - y));
        std::vector<std::pair<int, int>> posted;
        Message m;
        // The filter picks just the commands for the main window, in the order they were posted,
        // and removes them so that they are reported here and not carried out. DrainQueue then
        // clears what else is left, so the next click starts with an empty queue.
        while (PeekMessage(m, main, WM_COMMAND, WM_COMMAND, PM_REMOVE))
            posted.push_back({int(m.wParam), int(m.lParam)});
        DrainQueue();
        return posted;
    }
    // The centre of a button in its toolbar's window coordinates.
    static std::pair<int, int> Centre(const ToolButton* b) { return {(b->left + b->right) / 2, (b->bottom + b->top) / 2}; }

    FrameWindow* frame = nullptr;
    ToolbarWindow* bar = nullptr;
    ToolButton* toolList = nullptr;  // a tool list a test built, freed at the end
};

// --- The global toolbar -----------------------------------------------------------

TEST_F(ToolbarTest, GlobalButtonsArePlacedByTheButtonSize)
{
    // The layer buttons stand one pixel apart, so the last is seven steps of width plus one from
    // the first: 452 + 7 * 19 = 585 for normal buttons and 572 + 7 * 23 = 733 for large ones.
    struct Case {
        bool large;
        int barHeight, firstLayerX, lastLayerX, layerWidth, redoX, cadX;
    } cases[] = {
        {false, 26, 452, 585, 18, 25, 409},
        {true, 34, 572, 733, 22, 33, 521},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.large ? "large" : "normal");
        theSettings.largeToolbarButtons = c.large;
        frame->RebuildGlobalToolbar();
        frame->RefreshLayout();
        EXPECT_EQ(bar->ButtonCount(), 27);
        EXPECT_EQ(bar->barHeight, c.barHeight);
        EXPECT_EQ(frame->globalToolbarHeight, c.barHeight);
        EXPECT_TRUE(bar->rightClicksAllowed);
        EXPECT_EQ(bar->FindButton(CMD_EDIT_REDO)->x, c.redoX);
        EXPECT_EQ(bar->FindButton(CMD_OPTIONS_CAD_ANNOTATIONS)->x, c.cadX);
        EXPECT_EQ(bar->FindButton(CMD_LAYER_FIRST)->x, c.firstLayerX);
        const ToolButton* last = bar->FindButton(CMD_LAYER_LAST);
        EXPECT_EQ(last->x, c.lastLayerX);
        EXPECT_EQ(last->x2, c.lastLayerX + c.layerWidth);
        EXPECT_EQ(last->hint, "Layer 7");
        EXPECT_EQ(last->kind, TB_TOGGLE);
        EXPECT_EQ(bar->FindButton(CMD_EDIT_UNDO)->kind, TB_PUSH);
        EXPECT_EQ(bar->FindButton(CMD_VIEW_WIRE)->kind, TB_RADIO);
        // The mode buttons close the row at the right edge, in order, a pixel apart.
        const ToolButton* modes[] = {bar->FindButton(CMD_MODE_OBJECT), bar->FindButton(CMD_MODE_FIGURE),
                                     bar->FindButton(CMD_MODE_SEQUENCE), bar->FindButton(CMD_MODE_SCENE)};
        for (const ToolButton* m : modes) EXPECT_EQ(m->kind, TB_ACT_WHEN_UP | TB_RIGHT_GROUP);
        for (int i = 0; i < 3; i++) EXPECT_EQ(modes[i]->x2 + 1, modes[i + 1]->x);
        EXPECT_EQ(modes[3]->x2 + 1, bar->right);
        EXPECT_EQ(modes[0]->top, bar->top - 2);
    }
}

TEST_F(ToolbarTest, TheModeGroupMovesPastTheLayersWhenTheBarIsNarrow)
{
    // At the normal button size the last layer ends at 585 + 18 = 603, so the group starts at 613.
    // Its last button then runs past the 700 pixel edge: the group keeps clear of the layers even
    // when it no longer fits.
    bar->SetSize(700, bar->barHeight);
    bar->Layout();
    const ToolButton* object = bar->FindButton(CMD_MODE_OBJECT);
    EXPECT_EQ(object->x, bar->FindButton(CMD_LAYER_LAST)->x2 + 10);
    EXPECT_GT(bar->FindButton(CMD_MODE_SCENE)->x2, 700);
}

TEST_F(ToolbarTest, ClicksOnGlobalButtonsPostTheirCommands)
{
    // Initial and final states are 0 for up, 1 for down and 2 for disabled. The cases set the
    // kinds apart: a toggle flips on the press wherever the release falls, a push button springs
    // back to up, and a radio button acts only if it was up and the release is inside. The right
    // button works on layers but not on undo, and the posted parameter is the mouse button's
    // number.
    struct Case {
        const char* name;
        int command;      // the button's down command
        int initialState;
        int mouseButton;
        bool releaseOutside;
        std::vector<std::pair<int, int>> posted;
        int finalState;
    } cases[] = {
        {"right click on a layer", 423, 0, 3, false, {{423, 3}}, 1},
        {"left click on a layer", 423, 1, 1, false, {{423, 1}}, 0},
        {"right click on undo", CMD_EDIT_UNDO, 0, 3, false, {}, 0},
        {"undo is momentary", CMD_EDIT_UNDO, 0, 1, false, {{CMD_EDIT_UNDO, 1}}, 0},
        {"wireframe while down", CMD_VIEW_WIRE, 1, 1, false, {}, 1},
        {"wireframe while up", CMD_VIEW_WIRE, 0, 1, false, {{CMD_VIEW_WIRE, 1}}, 1},
        {"wireframe released outside", CMD_VIEW_WIRE, 0, 1, true, {}, 0},
        {"clay toggles even when released outside", CMD_VIEW_CLAY, 0, 1, true, {{CMD_VIEW_CLAY, 1}}, 1},
        {"a disabled button", CMD_VIEW_FLAT, 2, 1, false, {}, 2},
        {"a mode button acts only when up", CMD_MODE_FIGURE, 1, 1, false, {}, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ToolButton* b = bar->FindButton(c.command);
        ASSERT_NE(b, nullptr);
        b->state = c.initialState;
        auto [x, y] = Centre(b);
        std::vector<std::pair<int, int>> moves;
        // The second point lies five pixels below the bar, so the drag ends outside every button.
        if (c.releaseOutside) moves = {{x, y}, {x, bar->bottom - 5}};
        EXPECT_EQ(Click(bar, c.mouseButton, x, y, moves), c.posted);
        EXPECT_EQ(b->state, c.finalState);
    }
}

TEST_F(ToolbarTest, ARadioButtonShowsUpOutsideAndDownBackInside)
{
    ToolButton* b = bar->FindButton(CMD_VIEW_FLAT);
    auto [x, y] = Centre(b);
    // Out and back in before the release: it acts.
    EXPECT_EQ(Click(bar, 1, x, y, {{x, bar->bottom - 3}, {x, y}}),
              (std::vector<std::pair<int, int>>{{CMD_VIEW_FLAT, 1}}));
    EXPECT_EQ(b->state, 1);
}

TEST_F(ToolbarTest, EditorStatesReachTheButtons)
{
    // Set changes the live button at once and also remembers the values for the next build. The
    // buttons are looked up again after the rebuild, as the earlier pointers belong to the old
    // row.
    theGlobalToolbar.Set(CMD_VIEW_FLAT, 1);
    theGlobalToolbar.Set(CMD_LAYER_FIRST + 3, 1, 99, true);
    EXPECT_EQ(bar->FindButton(CMD_VIEW_FLAT)->state, 1);
    const ToolButton* layer = bar->FindButton(CMD_LAYER_FIRST + 3);
    EXPECT_EQ(layer->state, 1);
    EXPECT_EQ(layer->icon, 99);
    EXPECT_TRUE(layer->alternateColour);
    // A rebuilt toolbar shows what the editors last set.
    frame->RebuildGlobalToolbar();
    EXPECT_EQ(bar->FindButton(CMD_LAYER_FIRST + 3)->icon, 99);
    EXPECT_EQ(bar->FindButton(CMD_VIEW_FLAT)->state, 1);
}

// --- The tool toolbar ---------------------------------------------------------------

TEST_F(ToolbarTest, RadioButtonsFlowAndAClickLeavesOnlyTheClickedOneDown)
{
    // A list built on a toolbar of its own, as the editors build theirs.
    ToolbarWindow builder(nullptr, nullptr, 0);
    builder.wrapWidth = 61;
    int32_t x = 0, y = 5;
    const int32_t commands[] = {CMD_TOOL_SELECT, CMD_TOOL_MOVE, CMD_TOOL_ROTATE};
    for (int32_t command : commands) builder.AddRadioButton(&x, &y, command, 1, "tool", 2);
    // Each button takes a step of 31. The first goes to (0, 5) and the second to (31, 5); a third
    // at 62 would pass the wrap width of 61, so it goes to (0, 36) and leaves x at 31.
    EXPECT_EQ((std::pair{x, y}), (std::pair{31, 36}));  // two per row, then wrapped
    toolList = builder.TakeButtons();

    ToolbarWindow* tools = frame->toolToolbar();
    tools->buttons = toolList;
    tools->wrapWidth = 61;
    frame->RefreshLayout();
    // The third argument names the command whose button goes down. Selecting another tool first
    // leaves the Move button up, which it must be for the click to post anything.
    tools->SetRadio(CMD_TOOL_MOVE, CMD_TOOL_SELECT, CMD_TOOL_SELECT, 0);
    ToolButton* move = tools->FindButton(CMD_TOOL_MOVE);
    EXPECT_EQ((std::pair{move->left, move->top}), (std::pair{31, tools->top - 5}));
    auto [cx, cy] = Centre(move);
    const auto posted = Click(tools, 1, cx, cy);
    EXPECT_EQ(posted, (std::vector<std::pair<int, int>>{{CMD_TOOL_MOVE, 1}}));
    // The editor answers the command by selecting the tool's button.
    tools->SetRadio(CMD_TOOL_MOVE, CMD_TOOL_SELECT, posted[0].first, 0);
    for (ToolButton* b = tools->buttons; b; b = b->next) EXPECT_EQ(b->state, b->downCommand == CMD_TOOL_MOVE ? 1 : 0);
    bool down = false;
    // The return value says whether a button with this command exists, and the state comes back
    // through the pointer. An id that no button carries, such as 999, gives false.
    EXPECT_TRUE(frame->GetToolButtonState(CMD_TOOL_MOVE, &down));
    EXPECT_TRUE(down);
    EXPECT_FALSE(frame->GetToolButtonState(999, &down));
}

TEST_F(ToolbarTest, WheelAndLayoutScrollWithinTheContent)
{
    // Content 100 pixels high (a button from y 0 and one down to y 100) in a
    // window 60 high.
    ToolbarWindow t(nullptr, nullptr, 0);
    t.SetSize(60, 60);
    for (int32_t top : {0, 80}) {
        auto* b = new ToolButton(TB_RADIO, 20, 20, 1, nullptr);
        b->MoveTo(0, top);
        t.AddButton(b);
    }
    toolList = t.buttons;
    // AddButton puts the new button at the head of the list, so the head is the one added last, at
    // y 80.
    ToolButton* last = t.buttons;
    t.Layout();
    EXPECT_EQ(t.contentHeight, 100);
    EXPECT_EQ(t.maximumScroll, 40);
    // A step is 20 pixels here and negative steps move down the content. The range is 0 to 40,
    // that is 100 - 60, so the third step down changes nothing and answers false, while three
    // steps up from 40 stop at 0 and still count as a change.
    struct Step {
        int steps, scroll;
        bool changed;
    } steps[] = {{-1, 20, true}, {-1, 40, true}, {-1, 40, false}, {3, 0, true}, {1, 0, false}};
    for (const Step& s : steps) {
        EXPECT_EQ(t.ScrollBySteps(s.steps), s.changed);
        EXPECT_EQ(t.scroll, s.scroll);
    }
    t.ScrollBySteps(-2);
    // Button y counts down from the top and window coordinates count up: the top edge is 60 - 80 +
    // 40 = 20, and 20 less for the height gives 0.
    EXPECT_EQ(last->bottom, 0);  // the last row's bottom reaches the window's
    // Dropping the pointer empties the toolbar for the next check and leaves the buttons to
    // toolList, which TearDown frees.
    t.buttons = nullptr;
    // No buttons: nothing to scroll.
    t.Layout();
    EXPECT_EQ(t.contentHeight, 0);
    EXPECT_EQ(t.maximumScroll, 0);
    EXPECT_EQ(t.scroll, 0);
}

TEST_F(ToolbarTest, ARightDragScrollsAColumnTallerThanItsWindow)
{
    ToolbarWindow builder(nullptr, nullptr, 0);
    builder.wrapWidth = 61;
    int32_t x = 0, y = 0;
    for (int i = 0; i < 80; i++) builder.AddRadioButton(&x, &y, CMD_TOOL_PLUG_IN_FIRST + i, 1, nullptr, 2);
    toolList = builder.TakeButtons();
    ToolbarWindow* tools = frame->toolToolbar();
    tools->buttons = toolList;
    tools->wrapWidth = 61;
    frame->RefreshLayout();
    // Two buttons a row make 40 rows, or 40 * 31 = 1240 pixels. The range must be well above 30,
    // or the first drag would hit the limit instead of showing its exact distance.
    ASSERT_GT(tools->maximumScroll, 100);
    const int cx = 10, cy = tools->top - 100;
    // Dragging up by 30 pixels moves the buttons up by as much; a drag past
    // the end stops at the limit.
    Click(tools, 3, cx, cy, {{cx, cy + 10}, {cx, cy + 30}});
    EXPECT_EQ(tools->scroll, 30);
    EXPECT_EQ(toolList->top, tools->top + 30 - toolList->y);
    Click(tools, 3, cx, cy, {{cx, cy + 5000}});
    EXPECT_EQ(tools->scroll, tools->maximumScroll);
    Click(tools, 3, cx, cy, {{cx, cy - 5000}});
    EXPECT_EQ(tools->scroll, 0);
}

// --- Hints --------------------------------------------------------------------------

TEST_F(ToolbarTest, HintsFollowThePointerOnTheTimerNotOnTheMove)
{
    auto* fake = new FakeTimerUtils;
    // The pointer given to utils is owned there from now on, so the test keeps a plain pointer and
    // does not delete it.
    OS()->utils.reset(fake);
    theSettings.guiSettings |= GUI_TOOL_TIPS;
    StatusWindow* status = frame->GetStatusWindow();
    ASSERT_NE(status, nullptr);
    status->SetLeftText("before");
    const ToolButton* undo = bar->FindButton(CMD_EDIT_UNDO);
    const ToolButton* layer = bar->FindButton(CMD_LAYER_FIRST + 3);
    // Sets the fake pointer as well as sending the move, because the timer tick asks for the
    // position itself and does not rely on the last message.
    auto move = [&](std::pair<int, int> at) {
        fake->cursorX = at.first;
        fake->cursorY = at.second;
        SendMessage(bar->GetHwnd(), WM_MOUSEMOVE, 0, MakeLParam(at.first, bar->height - 1 - at.second));
    };

    move(Centre(undo));
    // This must stop the test when the timer is absent: the subscript on the next line would add
    // an entry with a null window, which Advance would then try to use.
    ASSERT_EQ(fake->timers.count(kGlobalToolbarHintTimer), 1u);
    EXPECT_EQ(fake->timers[kGlobalToolbarHintTimer].period, 250u);
    EXPECT_EQ(status->leftText, "before");
    fake->Advance(249);
    EXPECT_EQ(status->leftText, "before");
    fake->Advance(1);
    EXPECT_EQ(status->leftText, "Undo  <Ctrl-Z>");

    move(Centre(layer));
    EXPECT_EQ(status->leftText, "Undo  <Ctrl-Z>");
    fake->Advance(250);
    EXPECT_EQ(status->leftText, "Layer 3");

    // An empty part of the bar clears the hint once.
    move({bar->FindButton(CMD_OPTIONS_CAD_ANNOTATIONS)->right + 8, bar->top - 5});
    fake->Advance(250);
    EXPECT_EQ(status->leftText, "");
    // A text from elsewhere stands in the status line while two more periods pass. It has to
    // survive, so leaving a button clears the hint on that change alone and not on later ticks.
    status->SetLeftText("other");
    fake->Advance(500);
    EXPECT_EQ(status->leftText, "other");

    // Switched off, the next tick stops the timer.
    theSettings.guiSettings &= ~GUI_TOOL_TIPS;
    fake->Advance(250);
    EXPECT_EQ(fake->timers.count(kGlobalToolbarHintTimer), 0u);
    EXPECT_EQ(bar->hoverTicks, 0);
}

// --- Icons --------------------------------------------------------------------------

// A bitmap's pixels as 0x00RRGGBB words, bottom row first.
std::vector<uint32_t> PixelsOf(const TBBitmap* b)
{
    std::vector<uint32_t> out;
    for (int y = 0; y < b->height; y++)
        for (int x = 0; x < b->width; x++) out.push_back(b->GetPixel(x, y) & 0xFFFFFF);
    return out;
}

TEST_F(ToolbarTest, IconsAreRecolouredPerSchemeAndTheRecordsStay)
{
    std::vector<uint32_t> records;
    for (int n = 1; n <= kToolbarIconCount; n++)
        for (int s = 0; s < 3; s++) {
            // A record is three header words, of which the third is the number of colours, then
            // two palette entries and one word for each of the r[1] rows, which makes 5 + r[1]
            // words. Icon numbers start at 1, and a number past the end gives null.
            const uint32_t* r = GetToolbarIconRecord(n, s);
            ASSERT_NE(r, nullptr) << n;
            EXPECT_GE(r[0], 4u);
            EXPECT_LE(r[0], 27u);
            EXPECT_GE(r[1], 4u);
            EXPECT_LE(r[1], 27u);
            EXPECT_EQ(r[2], 2u);
            // The words are copied, not the pointers, so that a recolouring that wrote into the
            // records would show in the comparison at the end.
            records.insert(records.end(), r, r + 5 + r[1]);
        }
    EXPECT_EQ(GetToolbarIconRecord(113, 0), nullptr);

    // Light: the records' own colours.
    std::vector<uint32_t> lightMove = PixelsOf(GetToolbarIcon(4, ICON_NORMAL));
    EXPECT_EQ(GetToolbarIcon(4, ICON_NORMAL)->GetPaletteColour(1) & 0xFFFFFF, 0x000000u);
    EXPECT_EQ(GetToolbarIcon(81, ICON_PRESSED)->GetPaletteColour(0) & 0xFFFFFF, 0x00C000u);

    // Dark: faces and inks of the dark scheme, red and blue swapped into palette order.
    theSettings.colorScheme = 1;
    SelectGuiColorScheme();
    // Swaps the lowest and the third byte and keeps the middle one: 0x123456 becomes 0x563412.
    auto palette = [](uint32_t schemeColour) {
        return (schemeColour & 0xFF) << 16 | (schemeColour & 0xFF00) | (schemeColour >> 16 & 0xFF);
    };
    const GuiColorScheme& dark = *theGuiColors.dark;
    const TBBitmap* pressed = GetToolbarIcon(5, ICON_PRESSED);
    // Palette entry 0 is the face and entry 1 the ink. Icon 81, whose pressed face is green in the
    // light scheme, takes the highlight face in the dark one, where icon 5 takes the pressed
    // button's face.
    EXPECT_EQ(pressed->GetPaletteColour(0) & 0xFFFFFF, palette(dark[GC_BUTTON_PRESSED]));
    EXPECT_EQ(pressed->GetPaletteColour(1) & 0xFFFFFF, palette(dark[GC_HIGHLIGHT_TEXT]));
    EXPECT_EQ(GetToolbarIcon(81, ICON_PRESSED)->GetPaletteColour(0) & 0xFFFFFF, palette(dark[GC_HIGHLIGHT_FACE]));
    EXPECT_EQ(GetToolbarIcon(5, ICON_DISABLED)->GetPaletteColour(1) & 0xFFFFFF, palette(dark[GC_DIMMED_TEXT]));
    // Shows that the dark picture really differs; without it the return to light below could pass
    // even if nothing had ever been recoloured.
    EXPECT_NE(PixelsOf(GetToolbarIcon(4, ICON_NORMAL)), lightMove);

    // Back to light: the same pictures as before, the records untouched.
    theSettings.colorScheme = 0;
    SelectGuiColorScheme();
    EXPECT_EQ(PixelsOf(GetToolbarIcon(4, ICON_NORMAL)), lightMove);
    std::vector<uint32_t> after;
    for (int n = 1; n <= kToolbarIconCount; n++)
        for (int s = 0; s < 3; s++) {
            const uint32_t* r = GetToolbarIconRecord(n, s);
            after.insert(after.end(), r, r + 5 + r[1]);
        }
    EXPECT_EQ(after, records);
}

TEST_F(ToolbarTest, ScriptButtonPicturesAreRecolouredOnlyWithATwoColourPalette)
{
    // A 4 by 4 picture in the icon record layout: width, height, two colours, the palette and four
    // row words. Neither palette colour is one the light scheme uses for ink, so a recoloured
    // entry can't be mistaken for the original.
    const uint32_t record[] = {4, 4, 2, 0x123456, 0x654321, 0x9, 0x6, 0x6, 0x9};
    TBBitmap twoColours;
    ASSERT_TRUE(twoColours.InitFromIconData(record, false));
    TBBitmap oneColour;
    ASSERT_TRUE(oneColour.InitFromIconData(record, false));
    oneColour.colourTable.resize(1);  // a damaged palette
    TBBitmap24 fullColour(4, 4, nullptr, 24);

    struct Case {
        const char* name;
        const TBBitmap* picture;
        bool recoloured;
    } cases[] = {{"two colours", &twoColours, true}, {"one colour", &oneColour, false}, {"no palette", &fullColour, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto before = c.picture->colourTable;
        TBBitmap *normal = nullptr, *pressed = nullptr, *disabled = nullptr;
        // Three new bitmaps come back in each case. Where the palette doesn't have two colours
        // they are plain copies, and the source picture stays as it was throughout.
        MakeScriptButtonBitmaps(*c.picture, &normal, &pressed, &disabled);
        ASSERT_TRUE(normal && pressed && disabled);
        EXPECT_EQ(c.picture->colourTable, before);
        if (c.recoloured) {
            EXPECT_EQ(normal->colourTable[1], 0x000000u);   // light scheme's ink
            EXPECT_EQ(pressed->colourTable[1], 0xFFFFFFu);
            EXPECT_EQ(disabled->colourTable[1], 0x666666u);
        } else {
            EXPECT_EQ(normal->colourTable, before);
        }
        EXPECT_EQ(PixelsOf(normal).size(), 16u);
        ToolButton button(TB_RADIO, 30, 30, 1, "script");
        button.SetBitmaps(normal, pressed, disabled);  // the button frees them
        EXPECT_TRUE(button.HasOwnBitmaps());
    }
}

// Draws every icon in its three states with its number and name into one
// picture (the contact sheet a person looks at), written as a PNG and read
// back by libpng.
TEST_F(ToolbarTest, ContactSheetOfAllIcons)
{
    constexpr int kColumns = 4, kCellW = 250, kCellH = 30;
    // Rounds up so that a partly filled last row gets its space: 9 icons in 4 columns would give
    // (9 + 3) / 4 = 3 rows.
    const int rows = (kToolbarIconCount + kColumns - 1) / kColumns;
    int32_t height = rows * kCellH;
    Draw3DGDI gdi(&height);
    TBBitmap24 sheet(kColumns * kCellW, height, nullptr, 24);
    gdi.SetViewport(0, 0, sheet.width - 1, height - 1);
    ASSERT_NE(gdi.BeginImage(&sheet), nullptr);
    gdi.CreateFont("Arial", 90, 0, 400, 0);
    gdi.StoreFont(1);
    gdi.SelectFont(1);
    gdi.SetColourRGB(GuiColor(GC_PANE));
    gdi.FillRect2D(0, 0, sheet.width, height);
    for (int n = 1; n <= kToolbarIconCount; n++) {
        const int col = (n - 1) % kColumns, row = (n - 1) / kColumns;
        // y counts up from the bottom, so row 0 gets the highest y0 and the numbers read from the
        // top down.
        const int x0 = col * kCellW, y0 = height - (row + 1) * kCellH;
        for (int s = 0; s < 3; s++) {
            ToolButton b(TB_RADIO, 26, 26, n, nullptr);
            b.state = s;
            // Three buttons 26 wide with 2 pixels between them end at 4 + 2 * 28 + 26 = 86, which
            // leaves the text at 92 clear of them.
            b.left = x0 + 4 + s * 28;
            b.right = b.left + 26;
            b.bottom = y0 + 2;
            b.top = b.bottom + 26;
            b.Draw(&gdi);
        }
        gdi.SetColourRGB(0);
        gdi.SetRasterPos2D(x0 + 92, y0 + 10);
        gdi.DrawText((std::to_string(n) + " " + GetToolbarIconName(n)).c_str());
    }
    gdi.EndImage();
    const std::string path = ::testing::TempDir() + "toolbar-icons.png";
    ASSERT_TRUE(WriteFilePNG(sheet, path, false, 72.0f));
    std::printf("contact sheet: %s\n", path.c_str());
    TBBitmap24 back(1, 1);
    ASSERT_TRUE(ReadFilePNG(back, path));
    EXPECT_EQ(back.width, sheet.width);
    EXPECT_EQ(back.height, sheet.height);
}

// --- Widget drawing -----------------------------------------------------------------

TEST_F(ToolbarTest, BevelIsLitFromTheUpperLeftWhenUp)
{
    int32_t height = 20;
    Draw3DGDI gdi(&height);
    const GuiColorScheme& s = *theGuiColors.current;
    // The face colour differs from both outline colours, so a pixel that still has it was not
    // touched by the bevel. That is how the disabled case shows that no edge is drawn.
    const uint32_t light = s[GC_OUTLINE_PRESSED], dark = s[GC_OUTLINE], face = 0x123456;
    struct Case {
        int state;
        uint32_t left, top, bottom, right;
    } cases[] = {
        {WIDGET_UP, light, light, dark, dark},
        {WIDGET_DOWN, dark, dark, light, light},
        {WIDGET_DISABLED, face, face, face, face},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        TBBitmap24 image(20, 20, nullptr, 24);
        gdi.SetViewport(0, 0, 19, 19);
        ASSERT_NE(gdi.BeginImage(&image), nullptr);
        gdi.Begin2D(0, 0, 20, 20);
        gdi.SetColourRGB(face);
        gdi.FillRect2D(0, 0, 20, 20);
        DrawButtonBevel(&gdi, c.state, 2, 2, 18, 18);
        gdi.EndImage();
        // A row stores blue, green, red, while a scheme colour has red in its lowest byte. The
        // bytes 0x12, 0x34, 0x56 therefore read back as 0x123456, the face colour above.
        auto at = [&](int x, int y) {
            const uint8_t* p = image.Row(y) + 3 * x;
            return uint32_t(p[2]) | uint32_t(p[1]) << 8 | uint32_t(p[0]) << 16;  // as a scheme colour
        };
        // The rectangle from 2 to 18 covers pixels 2 to 17, so 17 is the outermost pixel at the
        // top and right. Columns 2 and 3 together show that the left edge is two pixels thick.
        EXPECT_EQ(at(2, 10), c.left);
        EXPECT_EQ(at(3, 10), c.left);
        EXPECT_EQ(at(10, 17), c.top);
        EXPECT_EQ(at(10, 2), c.bottom);
        EXPECT_EQ(at(17, 10), c.right);
        EXPECT_EQ(at(10, 10), face);
    }
}

TEST_F(ToolbarTest, ValueLabelFormats)
{
    // Time counts 24 frames to the second: 50 is 2 seconds and 2 frames, and the minutes are left
    // out when zero; 24 * 125 + 7 is 125 seconds and 7 frames, or 2:05.07. FORMAT_GROUPED_NEGATIVE
    // puts in the thousands comma for negative values only.
    struct Case {
        int format, value;
        const char* text;
    } cases[] = {
        {ValueLabel::FORMAT_TIME, 50, ":02.02"},
        {ValueLabel::FORMAT_TIME, 24 * 125 + 7, "2:05.07"},
        {ValueLabel::FORMAT_GROUPED_NEGATIVE, 12345, "12345"},
        {ValueLabel::FORMAT_GROUPED_NEGATIVE, -12345, "-12,345"},
        {ValueLabel::FORMAT_GROUPED, 12345, "12,345"},
        {ValueLabel::FORMAT_GROUPED, -12345, "-12,345"},
    };
    for (const Case& c : cases) {
        ValueLabel label;
        label.SetFormat(c.format);
        label.SetValue(c.value);
        EXPECT_EQ(label.text, c.text);
    }
    ValueLabel plain;
    plain.SetText("kept");
    // With no format chosen, a value does not replace the text set by hand.
    plain.SetValue(3);
    EXPECT_EQ(plain.text, "kept");
}

TEST_F(ToolbarTest, ARightAlignedLabelKeepsItsRightEdge)
{
    int32_t height = 20;
    Draw3DGDI gdi(&height);
    TBBitmap24 image(100, 20, nullptr, 24);
    gdi.SetViewport(0, 0, 99, 19);
    ASSERT_NE(gdi.BeginImage(&image), nullptr);
    gdi.CreateFont("Arial", 90, 0, 400, 0);
    gdi.StoreFont(1);
    ValueLabel label;
    label.SetAlignment(ValueLabel::ALIGN_RIGHT);
    label.SetFont(1);
    for (const char* text : {"1", "1234", "123456"}) {
        label.SetText(text);
        label.Draw(&gdi);
        EXPECT_GT(label.textWidth, 0);
        // The text ends two pixels inside the label's right edge whatever its length, so a longer
        // text has to start further left. The numbers are read after Draw, when the text has been
        // laid out in the stored font.
        EXPECT_EQ(label.textX + label.textWidth, label.x1 - 2) << text;
    }
    gdi.EndImage();
}

} // namespace
