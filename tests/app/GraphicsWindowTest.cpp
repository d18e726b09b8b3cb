/*
 * Tests the graphics window on the headless back end: how it divides itself into panes, which pane
 * a point or press belongs to, and what happens when editors are switched. The fixture builds a
 * main window, a frame and the graphics window with a spying object editor, and the tests read the
 * resulting state directly. Where panes matter, the mode comes first, then SetViewLayout, then
 * SetRect, and the pane rectangles are read after that. Coordinates run upwards from the bottom
 * left, so a pane with bottom 0 is a lower one. Commands sent to the frame end up in the
 * FrameCommands log, which lives outside the fixture and is cleared before use.
 */
#include "anim/skeleton/Figure.h"
#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "edit/base/GraphicsWindow.h"
#include "foundation/CommandIds.h"
#include "foundation/ProgramSwitches.h"
#include "edit/object/Edit3D.h"
#include "edit/preview/EditBrowser.h"
#include "edit/figure/EditFigure.h"
#include "edit/preview/EditTitle.h"
#include "edit/base/ViewPane.h"
#include "app/ToolbarStates.h"
#include "foundation/LayerTable.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/UndoList.h"
#include "platform/Constants.h"
#include "render/Renderer.h"
#include "support/Headless.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <vector>

namespace {

// An object editor that counts what reaches it.
class SpyEdit3D : public Edit3D {
public:
    // Notes the press before handing it on, so the real editor still acts on it and its return
    // value reaches KxWinProc's caller. Releases are passed on without being noted, which keeps
    // one entry per press.
    int32_t MouseDown(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed) override
    {
        if (pressed) presses.push_back({pane, x, y});
        return Edit3D::MouseDown(pane, x, y, button, pressed);
    }
    // The pane is the one the window chose for the event, so a test can check the routing as well
    // as the arrival.
    struct Press {
        ViewPane* pane;
        int32_t x, y;
    };
    std::vector<Press> presses;
};

// Shared state is reset on both sides of a test: theGuiOptions and theFrame are globals, and a
// value left behind would change the next test's layout or focus behaviour.
class GraphicsWindowTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        // The base set-up runs before any window class is registered or window created, and
        // TearDown mirrors this by calling the base last.
        HeadlessTest::SetUp();
        theGuiOptions = GUISettings{};
        FrameCommands().clear();
        // The main window's class uses the recording procedure, so commands sent to the frame can
        // be checked as a list instead of being carried out.
        plat::RegisterClass("Kestrix", RecordingFrameProc);
        plat::RegisterClass("Kestrix-OpenGL", plat::DefWindowProc, plat::CLASS_OPENGL);
        plat::Window* main = plat::CreateWindow("Kestrix", "Kestrix", nullptr, plat::Rect{0, 0, 800, 600}, true);
        frame = std::make_unique<FrameWindow>(main);
        // The frame is published before the graphics window is built, and TearDown goes the
        // opposite way: window, global pointer, frame.
        theFrame = frame.get();
        // The views window is a child of the main one. Its 401 by 301 size is odd on purpose for
        // four panes: 200 + 1 + 200 across and 150 + 1 + 150 up.
        plat::Window* views = plat::CreateWindow("Kestrix-OpenGL", "", main, plat::Rect{0, 0, 401, 301}, true);
        graphics = std::make_unique<GraphicsWindow>(views, nullptr);
        spy = new SpyEdit3D;
        // The window takes ownership, and the editor it had is deleted. That is fine at this point
        // because a new window starts with the title editor current, so currentEditor does not
        // refer to the one replaced.
        graphics->objectEditor.reset(spy);
    }
    void TearDown() override
    {
        graphics.reset();
        theFrame = nullptr;
        frame.reset();
        theGuiOptions = GUISettings{};
        HeadlessTest::TearDown();
    }

    // Builds a left press that is already translated: code is x and extra is y counted from the
    // bottom. With four panes in 401 by 301, Press(300, 50) therefore falls in the lower right
    // pane and Press(20, 280) in the upper left one.
    WinEvent Press(int x, int y)
    {
        WinEvent event;
        event.kind = WE_BUTTON_DOWN;
        event.message = plat::WM_LBUTTONDOWN;
        event.code = x;
        event.extra = y;
        event.buttons = 1;
        return event;
    }

    std::unique_ptr<FrameWindow> frame;
    std::unique_ptr<GraphicsWindow> graphics;
    // Not owned: it points into graphics->objectEditor and dangles once TearDown has reset
    // graphics.
    SpyEdit3D* spy = nullptr;
};

// x and y are the lower left corner. The right and top edges are exclusive, so x 0 with w 200
// covers columns 0 to 199 and leaves column 200 free for the separator.
struct PaneRect {
    int x, y, w, h, type;
};

// One row of the layout table. mode goes to SetEditMode and layout to SetViewLayout; the number of
// panes listed is also the paneCount expected.
struct LayoutCase {
    const char* name;
    int mode, layout, w, h;
    bool stereoCrossed;
    std::vector<PaneRect> panes;
};

} // namespace

// Every layout's pane rectangles and view types, with one pixel free between
// neighbours; the object editor's pane types are Front, Right, Top, Perspective.
TEST_F(GraphicsWindowTest, PaneRectanglesOfEveryLayout)
{
    // Worked for "odd sizes", 7 by 5: halves of 3 and 2 give the lower left pane, the gap takes
    // column 3 and row 2, and the others start at 4 and 3. "one pane" shows type 0 although its
    // layout is 4, because the object editor's own pane type decides. Row order matters near the
    // end: the preview row follows the title row, which leaves no current pane, so the preview
    // falls back on the layout number 5.
    const std::vector<LayoutCase> cases = {
        {"four", 1, 21, 401, 301, false, {{0, 151, 200, 150, 0}, {201, 151, 200, 150, 2}, {0, 0, 200, 150, 4}, {201, 0, 200, 150, 12}}},
        {"one and three", 1, 20, 400, 300, false, {{0, 0, 300, 300, 0}, {301, 201, 99, 99, 2}, {301, 101, 99, 99, 4}, {301, 0, 99, 100, 12}}},
        {"three", 1, 19, 300, 300, false, {{0, 0, 200, 300, 0}, {201, 151, 99, 149, 2}, {201, 0, 99, 150, 4}}},
        {"two", 1, 18, 400, 300, false, {{0, 0, 200, 300, 0}, {201, 0, 199, 300, 2}}},
        {"stereo", 1, 17, 400, 300, false, {{0, 0, 200, 300, 13}, {201, 0, 199, 300, 14}}},
        {"stereo crossed", 1, 17, 400, 300, true, {{0, 0, 200, 300, 14}, {201, 0, 199, 300, 13}}},
        {"one pane", 1, 4, 400, 300, false, {{0, 0, 400, 300, 0}}},
        {"layout 16", 1, 16, 400, 300, false, {{0, 0, 400, 300, 0}}},
        {"above 21", 1, 30, 400, 300, false, {{0, 0, 400, 300, 0}}},
        {"title shows the layout's type", 0, 12, 400, 300, false, {{0, 0, 400, 300, 12}}},
        {"preview after the title", 7, 5, 400, 300, false, {{0, 0, 400, 300, 5}}},
        {"odd sizes", 4, 21, 7, 5, false, {{0, 3, 3, 2, 0}, {4, 3, 3, 2, 2}, {0, 0, 3, 2, 4}, {4, 0, 3, 2, 12}}},
    };
    for (const LayoutCase& c : cases) {
        SCOPED_TRACE(c.name);
        theGuiOptions.stereoCrossed = c.stereoCrossed;
        // Forced, since neighbouring rows often share a mode and an unforced call with the same
        // mode would skip the activation.
        graphics->SetEditMode(c.mode, true);
        graphics->SetViewLayout(c.layout);
        graphics->SetRect(0, 0, c.w, c.h);
        ASSERT_EQ(graphics->paneCount, static_cast<int>(c.panes.size()));
        EXPECT_EQ(graphics->width, c.w);
        EXPECT_EQ(graphics->height, c.h);
        for (size_t i = 0; i < c.panes.size(); i++) {
            const ViewPane* pane = graphics->panes[i].get();
            const PaneRect& r = c.panes[i];
            EXPECT_EQ(pane->left, r.x) << i;
            EXPECT_EQ(pane->bottom, r.y) << i;
            EXPECT_EQ(pane->right - pane->left, r.w) << i;
            EXPECT_EQ(pane->top - pane->bottom, r.h) << i;
            // The pane's window has to follow the pane's own rectangle, with right and top as
            // exclusive edges.
            EXPECT_EQ(pane->window->left, r.x) << i;
            EXPECT_EQ(pane->window->right, r.x + r.w) << i;
            EXPECT_EQ(pane->window->top, r.y + r.h) << i;
            EXPECT_EQ(pane->view.viewType, r.type) << i;
        }
        // The title has a pane to draw in but makes none current; the other modes in the table
        // start with pane 0.
        if (c.mode == 0)
            EXPECT_EQ(graphics->currentPane, nullptr);
        else
            EXPECT_EQ(graphics->currentPane, graphics->panes[0].get());
    }
}

// A window too small for its panes still gives every pane at least one
// pixel, so no aspect divides by zero.
TEST_F(GraphicsWindowTest, PanesOfATinyWindowAreNeverNegative)
{
    graphics->SetEditMode(1, false);
    for (int layout : {18, 19, 20, 21}) {
        for (int size : {0, 1, 2}) {
            graphics->SetViewLayout(layout);
            graphics->SetRect(0, 0, size, size);
            for (int i = 0; i < graphics->paneCount; i++) {
                const ViewPane* pane = graphics->panes[i].get();
                EXPECT_GE(pane->right - pane->left, 0) << layout << " " << size << " " << i;
                EXPECT_GE(pane->top - pane->bottom, 0) << layout << " " << size << " " << i;
                // A float division by a zero width or height would show up in these matrices as
                // infinity or NaN.
                for (float v : pane->projection.m) EXPECT_TRUE(std::isfinite(v)) << layout << " " << size;
                for (float v : pane->screenMatrix.m) EXPECT_TRUE(std::isfinite(v)) << layout << " " << size;
            }
        }
    }
}

// The editor's currentPane is an index that may exceed the layout's pane count. The fallback to
// pane 0 must leave that index alone: it is set to 3 once, gives pane 0 with two panes, and still
// gives pane 3 when four panes return.
TEST_F(GraphicsWindowTest, EditorPaneIndexChoosesTheCurrentPane)
{
    graphics->SetEditMode(1, false);
    spy->paneViewType[2] = 5;
    // Two panes with the editor's pane 3 current: pane 0 becomes current.
    spy->currentPane = 3;
    graphics->SetViewLayout(18);
    graphics->SetRect(0, 0, 400, 300);
    EXPECT_EQ(graphics->currentPane, graphics->panes[0].get());
    graphics->SetViewLayout(21);
    graphics->SetRect(0, 0, 400, 300);
    EXPECT_EQ(graphics->currentPane, graphics->panes[3].get());
    // One pane shows the type of the editor's current pane.
    spy->currentPane = 2;
    // With a single pane the index selects a view type instead of a pane: index 2 reads
    // paneViewType[2], set to 5 above, and pane 0 takes both that type and its title.
    graphics->SetViewLayout(0);
    graphics->SetRect(0, 0, 400, 300);
    EXPECT_EQ(graphics->panes[0]->view.viewType, 5);
    EXPECT_STREQ(graphics->panes[0]->window->title.c_str(), "Bottom View");
}

// The lines must fall in the pixel left free between panes. For 401 by 301 with four panes these
// are column 200 and row 150, the gaps in the rectangle table.
TEST_F(GraphicsWindowTest, SeparatorLines)
{
    graphics->SetEditMode(1, false);
    struct Case {
        int layout, w, h;
        std::vector<std::vector<double>> lines;  // x0, y0, x1, y1
    };
    // A line that crosses the whole window ends at -1, one step beyond column or row 0. In layout
    // 20 the two short lines start at the vertical one, x 300, and run right to the window's edge
    // at 400.
    const std::vector<Case> cases = {
        {21, 401, 301, {{200, 301, 200, -1}, {401, 150, -1, 150}}},
        {19, 300, 300, {{200, 300, 200, -1}, {300, 150, -1, 150}}},
        {18, 400, 300, {{200, 300, 200, -1}}},
        {20, 400, 300, {{300, 300, 300, -1}, {300, 200, 400, 200}, {300, 100, 400, 100}}},
        {4, 400, 300, {}},
    };
    for (const Case& c : cases) {
        graphics->SetViewLayout(c.layout);
        graphics->SetRect(0, 0, c.w, c.h);
        RecordingDrawer drawer;
        graphics->DrawViewSeparators(&drawer);
        const auto moves = drawer.Calls("MoveTo2D");
        const auto lines = drawer.Calls("LineTo2D");
        ASSERT_EQ(moves.size(), c.lines.size()) << c.layout;
        ASSERT_EQ(lines.size(), c.lines.size()) << c.layout;
        for (size_t i = 0; i < c.lines.size(); i++) {
            EXPECT_EQ(moves[i].args, (std::vector<double>{c.lines[i][0], c.lines[i][1]})) << c.layout << " " << i;
            EXPECT_EQ(lines[i].args, (std::vector<double>{c.lines[i][2], c.lines[i][3]})) << c.layout << " " << i;
        }
        // A layout without separators must not even open a 2D drawing block; the others share one
        // block for their lines.
        EXPECT_EQ(drawer.Count("Begin2D"), c.lines.empty() ? 0 : 1);
    }
}

// The point (300, 50) is asked for twice. With four panes it belongs to pane 3; after the change
// to one pane it must give pane 0, so a pane that the layout no longer shows cannot catch it.
TEST_F(GraphicsWindowTest, FindViewAtTakesTheHighestVisiblePane)
{
    graphics->SetEditMode(1, false);
    graphics->SetViewLayout(21);
    graphics->SetRect(0, 0, 401, 301);
    EXPECT_EQ(graphics->FindViewAt(300, 50), graphics->panes[3].get());
    EXPECT_EQ(graphics->FindViewAt(10, 200), graphics->panes[0].get());
    EXPECT_EQ(graphics->FindViewAt(200, 50), nullptr);   // the gap
    EXPECT_EQ(graphics->FindViewAt(500, 50), nullptr);   // outside
    graphics->SetViewLayout(0);
    graphics->SetRect(0, 0, 401, 301);
    EXPECT_EQ(graphics->FindViewAt(300, 50), graphics->panes[0].get());
}

// Without Fast Focus a press on another pane only makes it current; the next
// press there reaches the editor. With it, the first press does too.
TEST_F(GraphicsWindowTest, PressOnAnotherPaneAndFastFocus)
{
    graphics->SetEditMode(1, false);
    graphics->SetViewLayout(21);
    graphics->SetRect(0, 0, 401, 301);
    ASSERT_EQ(graphics->currentPane, graphics->panes[0].get());

    theGuiOptions.fastFocus = false;
    WinEvent press = Press(300, 50);
    graphics->KxWinProc(&press);
    EXPECT_EQ(graphics->currentPane, graphics->panes[3].get());
    // The choice has to reach the editor's index too, because the next SetRect picks the current
    // pane from it.
    EXPECT_EQ(spy->currentPane, 3);
    EXPECT_TRUE(spy->presses.empty());
    press = Press(300, 50);
    EXPECT_EQ(graphics->KxWinProc(&press), 1);
    ASSERT_EQ(spy->presses.size(), 1u);
    EXPECT_EQ(spy->presses[0].pane, graphics->panes[3].get());

    // A press in the gap goes to the editor with the current pane kept.
    press = Press(200, 250);
    graphics->KxWinProc(&press);
    ASSERT_EQ(spy->presses.size(), 2u);
    EXPECT_EQ(spy->presses[1].pane, graphics->panes[3].get());
    EXPECT_EQ(graphics->currentPane, graphics->panes[3].get());

    theGuiOptions.fastFocus = true;
    press = Press(20, 280);
    graphics->KxWinProc(&press);
    EXPECT_EQ(graphics->currentPane, graphics->panes[0].get());
    EXPECT_EQ(spy->currentPane, 0);
    ASSERT_EQ(spy->presses.size(), 3u);
    EXPECT_EQ(spy->presses[2].pane, graphics->panes[0].get());
}

// In the title mode there is no current pane, yet events reach the title
// editor: its timer sends the switch to the object editor to the frame.
TEST_F(GraphicsWindowTest, TitleEditorGetsEventsWithoutAPane)
{
    graphics->SetEditMode(0, false);
    graphics->SetRect(0, 0, 400, 300);
    ASSERT_EQ(graphics->currentPane, nullptr);
    // Drops what the mode change itself may have sent, so the comparison below sees the timer's
    // command alone.
    FrameCommands().clear();
    WinEvent timer;
    timer.kind = WE_TIMER;
    timer.code = 1;
    graphics->KxWinProc(&timer);
    EXPECT_EQ(FrameCommands(), (std::vector<uintptr_t>{CMD_SET_EDIT_MODE}));
}

// widgetMode serves as a probe: activating an editor clears it, so a value of true that survives
// the call proves that no activation took place.
TEST_F(GraphicsWindowTest, SetEditModeSwitchesAndActivates)
{
    EXPECT_EQ(graphics->currentEditor, graphics->titleEditor.get());
    graphics->SetEditMode(3, false);
    EXPECT_EQ(graphics->currentEditor, graphics->browserEditor.get());
    EXPECT_EQ(graphics->editMode, 3);
    for (auto& pane : graphics->panes) EXPECT_EQ(pane->editor, graphics->browserEditor.get());
    // The same mode again changes nothing unless forced; mode 0 always switches.
    graphics->browserEditor->widgetMode = true;
    graphics->SetEditMode(3, false);
    EXPECT_TRUE(graphics->browserEditor->widgetMode);
    graphics->SetEditMode(3, true);
    EXPECT_FALSE(graphics->browserEditor->widgetMode);
    graphics->SetEditMode(0, false);
    graphics->titleEditor->widgetMode = true;
    graphics->SetEditMode(0, false);
    EXPECT_FALSE(graphics->titleEditor->widgetMode);
    // Any mode outside 1..7 is the title editor.
    graphics->SetEditMode(9, false);
    EXPECT_EQ(graphics->currentEditor, graphics->titleEditor.get());
}

// Leaving an editor keeps each pane's shading and clay flag, coming back
// gives them back; every switch empties the edited document's undo history.
TEST_F(GraphicsWindowTest, SwitchingEditorsRestoresShadingAndClearsUndo)
{
    Project project;
    Object& object = *new Object("object01");
    ASSERT_TRUE(project.AddObject(&object));
    graphics->SetProject(&project);
    graphics->SetEditMode(1, false);
    // Entering the object mode makes the added object the project's edited document, which is the
    // one whose undo history the switches below must empty.
    ASSERT_EQ(project.editedScreen, &object);
    graphics->panes[0]->shading = 1;
    graphics->panes[1]->shading = 0;
    graphics->panes[2]->clay = true;
    // The editor's own coordinate command and the global one are made to differ, so the end of the
    // test can tell which wins on return: the global one, while the tool stays the editor's.
    spy->coordinateCommand = CMD_COORDINATES_SCREEN;
    CurrentCoordinateCommand = CMD_COORDINATES_WORLD;
    spy->tool = 7;

    // Records one step and checks that current has moved off head. An empty history has current
    // equal to head and nothing after head, so without this check the later comparisons could pass
    // on a list that was never filled.
    auto addUndo = [&] {
        object.undoList->Begin("Move");
        object.undoList->Add(std::make_unique<UndoObj>());
        ASSERT_TRUE(object.undoList->End());
        ASSERT_NE(object.undoList->current, object.undoList->head);
    };
    addUndo();
    EXPECT_TRUE(LaunchRenderDisplayFlag);
    graphics->SetEditMode(3, false);
    EXPECT_FALSE(LaunchRenderDisplayFlag);
    EXPECT_EQ(object.undoList->current, object.undoList->head);
    EXPECT_EQ(object.undoList->head->next, nullptr);
    for (auto& pane : graphics->panes) EXPECT_EQ(pane->shading, theDefaultPaneShading);
    EXPECT_FALSE(graphics->panes[2]->clay);
    // Changed while the browser is active: the object editor must still get back its own 1 for
    // pane 0, so the values are kept per editor.
    graphics->panes[0]->shading = 0;

    addUndo();
    graphics->SetEditMode(1, false);
    EXPECT_EQ(object.undoList->current, object.undoList->head);
    EXPECT_EQ(graphics->panes[0]->shading, 1);
    EXPECT_EQ(graphics->panes[1]->shading, 0);
    EXPECT_EQ(graphics->panes[2]->shading, theDefaultPaneShading);
    EXPECT_TRUE(graphics->panes[2]->clay);
    EXPECT_EQ(spy->tool, 7);
    EXPECT_EQ(spy->coordinateCommand, CMD_COORDINATES_WORLD);
    // Activation set the coordinate system quietly through the frame.
    ASSERT_FALSE(FrameCommands().empty());
    EXPECT_EQ(FrameCommands().back(), 11031u);
    // The project is a local and is destroyed before TearDown resets graphics, so the window must
    // let go of it here.
    graphics->SetProject(nullptr);
}

// The figure editor is current, yet the object editor's document must go as well. The frame title
// is refreshed too and ends with an empty name.
TEST_F(GraphicsWindowTest, ClearDocumentsDropsEveryEditorsDocument)
{
    Object object("object01");
    Figure figure("figure01");
    graphics->SetEditMode(4, false);
    graphics->objectEditor->object = &object;
    graphics->figureEditor->figure = &figure;
    graphics->ClearDocuments();
    EXPECT_EQ(graphics->objectEditor->object, nullptr);
    EXPECT_EQ(graphics->figureEditor->figure, nullptr);
    EXPECT_EQ(frame->title, "Figure: ");
}

TEST_F(GraphicsWindowTest, ToolbarButtonsFollowTheEditorAndItsDocument)
{
    Project project;
    Object object("object01");
    graphics->SetProject(&project);
    graphics->SetEditMode(1, false);
    graphics->SetViewLayout(0);
    graphics->SetRect(0, 0, 400, 300);
    // Set by hand, as the object is not added to the project. It is cleared again at the end
    // because the object dies before the editor does.
    spy->object = &object;
    object.layerTable = std::make_unique<LayerTable>();
    object.layerTable->SetUsedMask(0x07);    // layers 0, 1, 2 hold items
    object.layerTable->SetLockedMask(0x02);  // layer 1 locked
    object.layerTable->SetVisibleMask(0xFB); // layer 2 hidden
    object.undoList->Begin("Move");
    object.undoList->Add(std::make_unique<UndoObj>());
    object.undoList->End();
    // Flat shading on the current pane is what makes the flat button 1 and the wire button 0
    // below.
    graphics->currentPane->shading = 1;
    // Empties the toolbar's stored buttons, so the states read below come from this update.
    theGlobalToolbar.buttons.clear();

    spy->UpdateToolbarButtons();
    EXPECT_EQ(theGlobalToolbar.GetState(CMD_EDIT_UNDO), 0);  // something to undo
    EXPECT_EQ(theGlobalToolbar.GetState(CMD_EDIT_REDO), 2);  // nothing to redo
    EXPECT_EQ(theGlobalToolbar.GetState(CMD_VIEW_WIRE), 0);
    EXPECT_EQ(theGlobalToolbar.GetState(CMD_VIEW_FLAT), 1);
    EXPECT_EQ(theGlobalToolbar.GetState(CMD_MODE_OBJECT), 1);  // the object editor's mode button
    EXPECT_EQ(theGlobalToolbar.GetState(CMD_MODE_FIGURE), 0);
    EXPECT_EQ(theGlobalToolbar.GetState(CMD_OPTIONS_CAD_ANNOTATIONS), 0);  // an object document
    EXPECT_EQ(theGlobalToolbar.GetState(CMD_PLAY_SOUND), 2);  // no scene
    struct Layer {
        int state, icon;
    };
    // State and icon for layers 0 to 3, traced from the masks: 0 is in use, visible and unlocked;
    // 1 has its bit in 0x02 and is locked; 2 is the bit missing from 0xFB and is hidden; 3 is
    // outside 0x07 and so empty, which gives state 2.
    const Layer layers[] = {{0, 96}, {1, 97}, {0, 90}, {2, 99}};
    for (int i = 0; i < 4; i++) {
        const ToolButtonState* button = theGlobalToolbar.Find(CMD_LAYER_FIRST + i);
        ASSERT_NE(button, nullptr);
        EXPECT_EQ(button->state, layers[i].state) << i;
        EXPECT_EQ(button->icon, layers[i].icon) << i;
        EXPECT_EQ(button->highlighted, i == 0) << i;
    }
    // During scene playback the plain buttons grey out.
    ScenePlaybackRunning = true;
    spy->UpdateToolbarButtons();
    EXPECT_EQ(theGlobalToolbar.GetState(CMD_EDIT_UNDO), 2);
    EXPECT_EQ(theGlobalToolbar.GetState(CMD_MODE_FIGURE), 2);
    // A global that the fixture does not reset, so it is put back here for the tests that follow.
    ScenePlaybackRunning = false;
    spy->object = nullptr;
    graphics->SetProject(nullptr);
}

// The preview shows the view of the pane that was current, with the clay flag
// that pane has when the preview lays its pane out.
TEST_F(GraphicsWindowTest, PreviewTakesTheCurrentPanesView)
{
    graphics->SetEditMode(1, false);
    graphics->SetViewLayout(21);
    graphics->SetRect(0, 0, 401, 301);
    // Pane 2 is made current by a press, as a user would do it, so the preview has a choice other
    // than the default pane 0 to follow.
    WinEvent press = Press(20, 20);  // pane 2, the Top view
    graphics->KxWinProc(&press);
    ASSERT_EQ(graphics->currentPane, graphics->panes[2].get());
    graphics->SetEditMode(7, false);
    // Set after the switch but before SetRect: the flag must be read when the pane is laid out,
    // not when the mode changes.
    graphics->panes[2]->clay = true;
    graphics->SetRect(0, 0, 401, 301);
    EXPECT_EQ(graphics->paneCount, 1);
    EXPECT_EQ(graphics->panes[0]->view.viewType, VIEW_TOP);
    EXPECT_TRUE(graphics->panes[0]->clay);
    EXPECT_EQ(graphics->currentPane, graphics->panes[0].get());
}
