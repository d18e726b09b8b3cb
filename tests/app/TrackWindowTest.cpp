// The item tree rows, the item list window and the track window (the dope
// sheet): layout, frame geometry and scrolling, presses and drags driven
// through the headless drag loop, and painting into a recording drawer. The
// frame window here is a recording double that keeps every command with its
// parameter.
#include "anim/tracks/Track.h"
#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/GuiColors.h"
#include "app/MouseDrag.h"
#include "app/PaneWindows.h"
#include "app/Settings.h"
#include "app/SliderBar.h"
#include "app/TimelineWindows.h"
#include "draw/DrawerRoles.h"
#include "foundation/Animatable.h"
#include "foundation/CommandIds.h"
#include "model/ItemListNode.h"
#include "model/Project.h"
#include "model/ProjectTestSupport.h"
#include "platform/Input.h"
#include "support/Headless.h"
#include "support/RecordingDrawer.h"
#include "PaneProcs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

using namespace plat;

namespace {

// A pointer-sized item no 32-bit parameter could carry.
void* const kItem = reinterpret_cast<void*>(static_cast<intptr_t>(0x7ABC12345678));

class TrackPanes : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        frame = MakePaneTestFrame();
        keptGdi = theDrawers.gdiDrawer;
        theDrawers.gdiDrawer = &gdi;
        keptSettings = theSettings;
        keptFrameRate = ProjectSettings.frameRate;
        ProjectSettings.frameRate = 30;
    }
    void TearDown() override
    {
        DrainQueue();
        track.reset();
        theDrawers.gdiDrawer = keptGdi;
        theSettings = keptSettings;
        ProjectSettings.frameRate = keptFrameRate;
        theFrame = nullptr;
        frame.reset();
        FreeGuiColorSchemes();
        HeadlessTest::TearDown();
    }

    // A track window w x h over a summary row and two channel rows under
    // an open label root: "Scene" with "Curve" (frames 0..length - 1) and
    // "Constant".
    void MakeTrackWindow(int w, int h, int32_t length)
    {
        Window* window = CreateWindow("Kx-Pane", "", nullptr, Rect{0, 0, w, h}, true);
        track = std::make_unique<TrackWindow>(window, frame.get());
        SetWindowValue(window, 0, reinterpret_cast<intptr_t>(track.get()));
        summary = std::make_unique<Track>(CK_SUMMARY);
        curve = std::make_unique<Track>(CK_CURVE);
        constant = std::make_unique<Track>(CK_CONSTANT);
        summary->SetLength(length);
        curve->SetLength(length);
        constant->SetLength(length);
        curve->clickCommand = CMD_TIMELINE_CHANNEL_ROW_LEFT;
        curve->doubleClickCommand = CMD_TIMELINE_CHANNEL_DOUBLE_CLICK;
        curve->owner = kItem;
        constant->clickCommand = CMD_TIMELINE_CHANNEL_ROW_LEFT;
        constant->doubleClickCommand = CMD_TIMELINE_CHANNEL_DOUBLE_CLICK;
        summary->next = curve.get();
        curve->next = constant.get();
        rootLabel.SetLabel("Scene");
        curveLabel.SetLabel("Curve");
        constantLabel.SetLabel("Constant");
        rootLabel.expanded = true;
        rootLabel.AppendChild(&curveLabel);
        rootLabel.AppendChild(&constantLabel);
        ItemListNode::SetTreeLines(&rootLabel, true, 0, 0);
        track->rowLayout = [](TrackWindow* tw) {
            auto* self = static_cast<TrackPanes*>(current);
            tw->PlaceRow(self->summary.get(), self->rootLabel);
            tw->PlaceRow(self->curve.get(), self->curveLabel);
            tw->PlaceRow(self->constant.get(), self->constantLabel);
        };
        current = this;
        track->SetRect(0, 0, w, h);
        track->SetLabelRoot(&rootLabel);
        track->SetTrack(summary.get());
    }
    // Left-button moves then a release, posted for the drag loop.
    void Script(BaseWindow* to, std::vector<std::pair<int, int>> moves)
    {
        for (auto [x, y] : moves)
            PostMessage(to->GetHwnd(), WM_MOUSEMOVE, MK_LBUTTON, MakeLParam(x, to->height - 1 - y));
        PostMessage(to->GetHwnd(), WM_LBUTTONUP, 0,
                    MakeLParam(moves.back().first, to->height - 1 - moves.back().second));
    }
    // The middle of frame f's column, with first visible frame 0.
    int FrameX(int f) const { return track->labelWidth + 6 + 8 * f + 3; }
    int RowY(const Track& row) const { return (row.rowRect.bottom + row.rowRect.top) / 2; }

    static inline TrackPanes* current = nullptr;
    std::unique_ptr<FrameWindow> frame;
    RecordingDrawer gdi;
    Draw3D* keptGdi = nullptr;
    AppSettings keptSettings;
    int32_t keptFrameRate = 30;
    std::unique_ptr<TrackWindow> track;
    std::unique_ptr<Track> summary, curve, constant;
    ItemListNode rootLabel, curveLabel, constantLabel;
};

// --- Item rows ---------------------------------------------------------------------

TEST(ItemRows, TreeLinesLayoutAndHitsOfAThreeLevelTree)
{
    // a (b (c, d), e)
    ItemListNode a("a"), b("b"), c("c"), d("d"), e("e");
    a.AppendChild(&b);
    a.AppendChild(&e);
    b.AppendChild(&c);
    b.AppendChild(&d);
    a.expanded = b.expanded = true;
    ItemListNode::SetTreeLines(&a, true, 0, 0);

    struct Lines {
        ItemListNode* row;
        int depth;
        bool hasNext, fromAbove, last;
        uint32_t mask;
    } lines[] = {
        {&a, 0, false, false, false, 0}, {&b, 1, true, true, false, 0}, {&c, 2, true, true, false, 2},
        {&d, 2, false, true, false, 2},  {&e, 1, false, true, true, 0},
    };
    for (const Lines& l : lines) {
        EXPECT_EQ(l.row->depth, l.depth) << l.row->label;
        EXPECT_EQ(l.row->hasNext, l.hasNext) << l.row->label;
        EXPECT_EQ(l.row->lineFromAbove, l.fromAbove) << l.row->label;
        EXPECT_EQ(l.row->lastRow, l.last) << l.row->label;
        EXPECT_EQ(l.row->ancestorMask, l.mask) << l.row->label;
    }

    EXPECT_EQ(ItemListNode::AssignRows(&a, 0, 200, 100), 10);
    EXPECT_EQ(e.top, 28);
    // Collapsing b hides c and d and moves e up by their 36 pixels.
    b.expanded = false;
    EXPECT_EQ(ItemListNode::AssignRows(&a, 0, 200, 100), 46);
    EXPECT_TRUE(c.hidden && d.hidden);
    EXPECT_EQ(c.top, 0);
    EXPECT_EQ(e.top, 64);

    // Hits on b (depth 1, D = 14, its row 64..82): the expand box toggles,
    // right of it is the label, left of it a hit off the label.
    struct Hit {
        int x, y;
        bool found, onLabel, toggles;
    } hits[] = {{20, 73, true, false, true}, {60, 73, true, true, false}, {5, 73, true, false, false},
                {20, 200, false, false, false}};
    for (const Hit& h : hits) {
        bool onLabel = true, toggled = false;
        const bool before = b.expanded;
        ItemListNode* row = ItemListNode::Click(&a, h.x, h.y, &onLabel, &toggled);
        EXPECT_EQ(row == &b, h.found) << h.x;
        EXPECT_EQ(onLabel, h.onLabel) << h.x;
        EXPECT_EQ(toggled, h.toggles) << h.x;
        EXPECT_EQ(b.expanded != before, h.toggles) << h.x;
        b.expanded = before;
    }
}

TEST(ItemRows, DrawingSkipsHiddenRowsAndNamesUnlabelledOnes)
{
    ItemListNode parent("parent"), unnamed, hiddenRow("hidden");
    parent.AppendChild(&unnamed);
    parent.AppendChild(&hiddenRow);
    parent.expanded = true;
    ItemListNode::SetTreeLines(&parent, true, 0, 0);
    ItemListNode::AssignRows(&parent, 0, 150, 300);
    hiddenRow.hidden = true;
    RecordingDrawer d;
    d.Begin2D(0, 0, 150, 300);
    ItemListNode::DrawItemTree(&d, &parent, ItemRowInks{});
    std::vector<std::string> texts;
    for (const DrawCall& c : d.Calls("DrawText")) texts.push_back(c.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"parent", "No-name"}));
    // The expanded parent: its minus sign and the line down to its children.
    bool minus = false, down = false;
    const auto moves = d.Calls("MoveTo2D");
    const auto lines = d.Calls("LineTo2D");
    for (size_t i = 0; i < moves.size() && i < lines.size(); ++i) {
        minus |= moves[i].args == std::vector<double>{5, 291} && lines[i].args == std::vector<double>{10, 291};
        down |= moves[i].args == std::vector<double>{21, 282} && lines[i].args == std::vector<double>{21, 287};
    }
    EXPECT_TRUE(minus);
    EXPECT_TRUE(down);
    EXPECT_FALSE(parent.changed);
}

TEST_F(TrackPanes, RedrawTrackItemTreeDrawsTheChangedTopRowsWithTheirSubtrees)
{
    TrackWindow* tw = frame->track();
    tw->SetRect(0, 0, 400, 100);
    ItemListNode first("first"), child("child"), second("second");
    first.AppendChild(&child);
    first.next = &second;
    first.expanded = true;
    ItemListNode::SetTreeLines(&first, true, 0, 0);
    ItemListNode::AssignRows(&first, 0, 175, 100);
    first.changed = true;
    gdi.ClearCalls();
    RedrawTrackItemTree(&first);
    std::vector<std::string> texts;
    for (const DrawCall& c : gdi.Calls("DrawText")) texts.push_back(c.text);
    EXPECT_EQ(texts, (std::vector<std::string>{"first", "child"}));
    EXPECT_FALSE(first.changed);
}

// An item of a document with children of its own.
class ListItem : public Animatable {
public:
    explicit ListItem(const char* n) : Animatable(n) {}
    const char* GetClassName() override { return "ListItem"; }
    const char* GetKindName() override { return "item"; }
    Animatable* Clone() override { return nullptr; }
    void Draw(Draw3D*, int, int) override {}
    Animatable* GetChildren() override { return children; }
    Animatable* children = nullptr;
};

class ListDocument : public PlainDocument {
public:
    using PlainDocument::PlainDocument;
    Animatable* GetItems() override { return items; }
    Animatable* items = nullptr;
};

TEST_F(TrackPanes, ItemListWindowRebuildsFromTheDocumentWithItsRootCollapsed)
{
    ItemListWindow list(CreateWindow("Kx-Pane", "", nullptr, Rect{0, 0, 200, 300}, true));
    EXPECT_EQ(list.root->label, "Empty");
    ListItem a("a"), b("b"), child("child");
    a.next = &b;
    b.children = &child;
    ListDocument doc("Doc");
    doc.items = &a;
    list.SetScreen(&doc);
    list.SetRect(0, 0, 200, 300);
    const ItemListNode& root = *list.root;
    EXPECT_EQ(root.label, "Doc");
    EXPECT_FALSE(root.expanded);
    ASSERT_TRUE(root.firstChild && root.firstChild->next && root.firstChild->next->firstChild);
    EXPECT_EQ(root.firstChild->label, "a");
    EXPECT_EQ(root.firstChild->next->firstChild->label, "child");
    EXPECT_EQ(root.firstChild->next->firstChild->depth, 2);
    EXPECT_TRUE(root.firstChild->hidden);
    EXPECT_EQ(root.top, 300);
    EXPECT_EQ(root.bottom, 282);

    // A click in the root's expand box opens it and lays the rows out.
    WinEvent e;
    e.kind = WE_BUTTON_DOWN;
    e.code = 7;
    e.extra = 291;
    e.buttons = 1;
    list.KxWinProc(&e);
    EXPECT_TRUE(list.root->expanded);
    EXPECT_FALSE(root.firstChild->hidden);
    EXPECT_EQ(root.firstChild->top, 282);

    // A document without items: the root alone, without expand box.
    ListDocument empty("Nothing");
    list.SetScreen(&empty);
    EXPECT_FALSE(list.root->hasChildren);
    list.SetScreen(nullptr);
    EXPECT_EQ(list.root->label, "Empty");
    EXPECT_FALSE(list.GetFlag());
}

// --- Track window ------------------------------------------------------------------

TEST_F(TrackPanes, GeometryAndCurrentFrameScrolling)
{
    // 90 whole frames right of the 175-pixel labels and the 6-pixel bar.
    MakeTrackWindow(175 + 6 + 90 * 8 + 5, 120, 1000);
    EXPECT_EQ(track->VisibleSpan(), 90);
    EXPECT_EQ(track->lastVisibleFrame, 89);
    EXPECT_EQ(summary->FrameAtX(FrameX(10)), 10);
    EXPECT_EQ(summary->FrameAtX(180), -1);

    struct Step {
        int32_t frame, first;
    } steps[] = {{200, 180}, {89, 0}, {90, 90}, {89, 0}, {999, 990}, {-5, 0}};
    // The scene's frames, as the scene editor gives them to the sound window.
    frame->sound()->SetFrameCount(1000);
    for (const Step& s : steps) {
        if (s.frame == 90) track->SetCurrentFrame(89);
        track->SetCurrentFrame(s.frame);
        EXPECT_EQ(track->firstVisibleFrame, s.first) << s.frame;
        EXPECT_EQ(frame->sound()->firstVisibleFrame, s.first) << s.frame;
        EXPECT_LE(track->lastVisibleFrame, 999);
    }

    // At 24 frames a second with 100 visible frames (4 whole seconds).
    ProjectSettings.frameRate = 24;
    track->SetRect(0, 0, 175 + 6 + 100 * 8, 120);
    track->SetCurrentFrame(0);
    track->SetFirstFrame(0);
    track->SetCurrentFrame(250);
    EXPECT_EQ(track->firstVisibleFrame, 192);

    // A project rate of 0 counts as 1 frame a second.
    ProjectSettings.frameRate = 0;
    EXPECT_EQ(track->FramesPerSecond(), 1);
    track->SetCurrentFrame(10);
    EXPECT_GE(track->firstVisibleFrame, 0);
}

TEST_F(TrackPanes, PressesSendTheRowsCommands)
{
    MakeTrackWindow(CMD_SCENE_ENVIRONMENT, CMD_FILE_CONFIGURE_UI + 6, 50);
    ASSERT_FALSE(curveLabel.hidden);

    // A left click on the curve's label: its id with the whole pointer, then 1912.
    track->MouseDown(60, RowY(*curve), 1, true, false);
    EXPECT_EQ(Sent(),
              (std::vector<std::pair<int32_t, intptr_t>>{
                  {CMD_TIMELINE_CHANNEL_ROW_LEFT, reinterpret_cast<intptr_t>(kItem)}, {CMD_TIMELINE_PRESS_DONE, 0}}));
    EXPECT_TRUE(curve->selected);
    Sent().clear();
    track->MouseDown(60, RowY(*curve), 3, true, false);
    EXPECT_EQ(Sent().front(),
              (std::pair<int32_t, intptr_t>{CMD_TIMELINE_CHANNEL_ROW_RIGHT, reinterpret_cast<intptr_t>(kItem)}));
    Sent().clear();

    // Right of the track's last frame: only 1912.
    track->MouseDown(FrameX(70), RowY(*curve), 1, true, false);
    EXPECT_EQ(Sent(), (std::vector<std::pair<int32_t, intptr_t>>{{CMD_TIMELINE_PRESS_DONE, 0}}));
    Sent().clear();

    // A Shift-click on frame 40, then a drag on to frame 5.
    Script(track.get(), {{FrameX(30), RowY(*curve)}, {FrameX(5), RowY(*curve)}});
    track->MouseDown(FrameX(40), RowY(*curve), 1, true, true);
    EXPECT_EQ(Sent(), (std::vector<std::pair<int32_t, intptr_t>>{{CMD_TIMELINE_SELECT_FRAMES, 40},
                                                                 {CMD_TIMELINE_SELECT_FRAMES, 30},
                                                                 {CMD_TIMELINE_SELECT_FRAMES, 5},
                                                                 {CMD_TIMELINE_PRESS_DONE, 0}}));
    Sent().clear();

    // A plain press on frame 20 makes it current; dragging right past the
    // track's frames stops at its last frame, left of the frames at the
    // first visible one.
    Script(track.get(), {{FrameX(80), RowY(*curve)}, {CMD_RECENT_FILE_LAST + 20, RowY(*curve)}});
    track->MouseDown(FrameX(20), RowY(*curve), 1, true, false);
    EXPECT_EQ(Sent(), (std::vector<std::pair<int32_t, intptr_t>>{{CMD_TIMELINE_SET_FRAME, 20},
                                                                 {CMD_TIMELINE_SELECT_FRAMES, 49},
                                                                 {CMD_TIMELINE_SELECT_FRAMES, 0},
                                                                 {CMD_TIMELINE_PRESS_DONE, 0}}));
    Sent().clear();

    // The root's expand box closes the tree and asks for a full redraw.
    track->MouseDown(7, RowY(*summary), 1, true, false);
    EXPECT_FALSE(rootLabel.expanded);
    EXPECT_TRUE(curveLabel.hidden);
    EXPECT_TRUE(curve->hidden);
    ASSERT_FALSE(Sent().empty());
    EXPECT_EQ(Sent().front(), (std::pair<int32_t, intptr_t>{CMD_TIMELINE_ROWS_CHANGED, 1}));
    EXPECT_EQ(Sent().back(), (std::pair<int32_t, intptr_t>{CMD_TIMELINE_PRESS_DONE, 0}));
}

// A scene's element rows hang under its summary row, not after it: clicks
// and double clicks on their labels still reach them, and a closed summary
// row hides them from both.
TEST_F(TrackPanes, RowsUnderAnOpenSummaryRowTakeClicks)
{
    MakeTrackWindow(CMD_SCENE_ENVIRONMENT, CMD_FILE_CONFIGURE_UI + 6, 50);
    summary->next = nullptr;
    summary->firstChild = curve.get();
    summary->expanded = true;
    track->MouseDown(60, RowY(*curve), 1, true, false);
    EXPECT_EQ(Sent().front(),
              (std::pair<int32_t, intptr_t>{CMD_TIMELINE_CHANNEL_ROW_LEFT, reinterpret_cast<intptr_t>(kItem)}));
    EXPECT_TRUE(curve->selected);
    Sent().clear();
    track->DoubleClick(60, RowY(*curve));
    EXPECT_EQ(Sent(), (std::vector<std::pair<int32_t, intptr_t>>{
                          {CMD_TIMELINE_CHANNEL_DOUBLE_CLICK, reinterpret_cast<intptr_t>(kItem)}}));
    Sent().clear();
    summary->expanded = false;
    track->DoubleClick(60, RowY(*curve));
    EXPECT_TRUE(Sent().empty());
    summary->firstChild = nullptr;
}

TEST_F(TrackPanes, DoubleClicksAndTheWheel)
{
    MakeTrackWindow(CMD_SCENE_ENVIRONMENT, CMD_FILE_CONFIGURE_UI + 6, 50);
    track->DoubleClick(FrameX(3), RowY(*constant));
    EXPECT_TRUE(Sent().empty());
    track->DoubleClick(FrameX(3), RowY(*curve));
    EXPECT_EQ(Sent(), (std::vector<std::pair<int32_t, intptr_t>>{
                          {CMD_TIMELINE_CHANNEL_DOUBLE_CLICK, reinterpret_cast<intptr_t>(kItem)}}));
    Sent().clear();
    track->DoubleClick(5, RowY(*curve));  // left of the name
    EXPECT_TRUE(Sent().empty());

    // Three rows fit in 120 pixels: no scroll bar, the wheel does nothing.
    EXPECT_FALSE(track->scrollBar->shown);
    EXPECT_FALSE(track->Wheel(-1));
    // In 20 pixels the 54 pixels of rows scroll one 18-pixel row a step,
    // down to their end.
    track->SetRect(0, 0, 901, 20);
    ASSERT_TRUE(track->scrollBar->shown);
    const int32_t top = curveLabel.top;
    EXPECT_TRUE(track->Wheel(-1));
    EXPECT_EQ(track->scrollBar->value, 18);
    EXPECT_EQ(curveLabel.top, top + 18);
    EXPECT_EQ(curve->rowRect.top, top + 18);
    EXPECT_TRUE(track->Wheel(-5));
    EXPECT_EQ(track->scrollBar->value, 34);
    EXPECT_FALSE(track->Wheel(-1));
}

TEST_F(TrackPanes, PaintingFillsTheColumnsAndDrawsTheVisibleRowsOnce)
{
    MakeTrackWindow(901, 30, 50);  // the constant row lies below the window
    track->SetCurrentFrame(12);
    summary->changed = curve->changed = constant->changed = true;
    RecordingDrawer d;
    d.Begin2D(0, 0, 900, 29);
    track->Draw(&d, 0);
    const auto fills = d.Calls("FillRect2D");
    ASSERT_GE(fills.size(), 2u);
    EXPECT_EQ(fills[0].args, (std::vector<double>{0, 0, 175, 30}));
    EXPECT_EQ(fills[1].args, (std::vector<double>{175, 0, 901, 30}));
    EXPECT_FALSE(summary->changed);
    EXPECT_FALSE(curve->changed);
    EXPECT_TRUE(constant->changed);  // outside the clip
    // The current frame's band at x(12) in each drawn row.
    const int32_t x12 = 175 + 6 + 12 * 8;
    const auto bands = std::count_if(fills.begin(), fills.end(),
                                     [&](const DrawCall& c) { return c.args[0] == x12 && c.args[2] == x12 + 9; });
    EXPECT_EQ(bands, 2);
    std::vector<std::string> texts;
    for (const DrawCall& c : d.Calls("DrawText")) texts.push_back(c.text);
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Scene"), texts.end());
    EXPECT_NE(std::find(texts.begin(), texts.end(), "Curve"), texts.end());
    // The scroll bar's line shows with the bar; the resize arrows only
    // while the pane-resizing drag runs.
    ASSERT_TRUE(track->scrollBar->shown);
    const int32_t barLeft = track->scrollBar->left;
    EXPECT_TRUE(std::any_of(d.calls.begin(), d.calls.end(), [&](const DrawCall& c) {
        return c.name == "MoveTo2D" && c.args == std::vector<double>{double(barLeft), 0};
    }));
    d.ClearCalls();
    track->Draw(&d, 0);
    const size_t plain = d.calls.size();
    d.ClearCalls();
    track->highlighted = true;
    track->Draw(&d, 0);
    EXPECT_GT(d.calls.size(), plain);
}

TEST_F(TrackPanes, SplitterDragKeepsTheSoundWindowAligned)
{
    MakeTrackWindow(901, 120, 50);
    frame->sound()->SetRect(0, 0, 901, 40);
    const int barX = track->split.barLeft + 2;
    Script(track.get(), {{barX + 100, 60}, {barX + 400, 60}});
    track->MouseDown(barX, 60, 1, true, false);
    EXPECT_EQ(track->labelWidth, 400);
    EXPECT_EQ(frame->sound()->split.size, track->split.size);
    EXPECT_EQ(track->VisibleSpan(), (901 - 406) / 8);
    EXPECT_EQ(curveLabel.right, 400);
    EXPECT_EQ(curve->rowRect.left, 400);
}

} // namespace
