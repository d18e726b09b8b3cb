/*
 * Lays out, draws and handles input for a pane with item labels on the left and rows of frames on
 * the right, parted by a movable bar. UpdateLayout is the hub: new sizes, tracks, label trees and
 * scroll positions lead there, and it settles the rows' places, the scroll range and the last
 * visible frame before they are drawn or hit. Immediate drawing goes through DrawNow, which serves
 * the pane's own window or the floating container. Presses on rows mostly leave as commands to the
 * frame window, and a press on a frame goes on as a drag whose state is held in theFrameDrag while
 * the tracking runs.
 */
#include "app/TimelineWindows.h"

#include "anim/tracks/Track.h"
#include "app/AppState.h"
#include "app/ContainerWindow.h"
#include "app/FrameWindow.h"
#include "app/GuiColors.h"
#include "app/MouseDrag.h"
#include "app/Settings.h"
#include "app/SliderBar.h"
#include "app/WidgetDrawing.h"
#include "draw/DrawerRoles.h"
#include "foundation/OSLayer.h"
#include "model/ItemListNode.h"
#include "model/Project.h"
#include "platform/Constants.h"

#include <algorithm>

namespace {

constexpr const char* kTimelineBracketFile = "src/app/TimelineWindows.cpp";
constexpr int32_t kFramesOffset = TrackWindow::kBarWidth;  // frames begin this far right of the labels

// Runs f between the GDI drawer's brackets over the whole window, then shows
// the picture.
template <class F>
void DrawNow(WindowObject* w, const char* function, F f)
{
    // Held in the floating container, the pane is drawn whole into the
    // container's window: its own is hidden.
    if (w->inContainer) {
        // Without a frame or a floating container nothing is drawn at all, rather than drawing
        // into the hidden window.
        if (ContainerWindow* container = theFrame ? theFrame->floating() : nullptr) container->DrawPane(w);
        return;
    }
    Draw3D* gdi = theDrawers.gdiDrawer;
    if (!gdi || !w->GetHwnd()) return;
    // The brackets nest: BeginDrawing, BeginDraw and Begin2D are closed in the reverse order. f
    // must not return out of this sequence early, and the picture is shown only after all three
    // are closed.
    w->BeginDrawing(gdi, kTimelineBracketFile, __LINE__, function);
    gdi->BeginDraw(w->GetHwnd());
    gdi->Begin2D(w->left, w->bottom, w->right - 1, w->top - 1);
    f(gdi);
    gdi->End2D();
    gdi->EndDraw(w->GetHwnd());
    w->EndDrawing(kTimelineBracketFile, __LINE__, function);
    plat::PresentWindowPicture(w->GetHwnd());
}

// The frame drag in progress, for its hook.
struct FrameDragState {
    TrackWindow* window = nullptr;
    // The row pressed at the start; x is turned into a frame by this row even when the pointer
    // strays over others.
    Track* row = nullptr;
    // The limits of the selection and the frame last reported, so that each new frame is sent
    // once.
    int32_t lowest = 0, highest = 0, last = 0;
};
// Set by FrameDrag around its tracking call and empty otherwise; the hook does nothing while it is
// empty.
FrameDragState theFrameDrag;

} // namespace

// --- Item rows in the shell --------------------------------------------------------

ItemRowInks CurrentItemRowInks()
{
    ItemRowInks inks;
    inks.fill = GuiColor(GC_PANE);
    inks.text = GuiColor(GC_TEXT);
    inks.selected = GuiColor(GC_HIGHLIGHT_TEXT);
    inks.disabled = GuiColor(GC_DIMMED_TEXT);
    inks.dimmedSelected = GuiColor(GC_ITEM_LIST_ROW);
    return inks;
}

ItemListNode* ClickItemTree(ItemListNode* first, WindowObject* window, int x, int y, bool* onLabel, bool* toggledOut)
{
    // Kept in a local so that the code below can rely on it even when the caller passes no
    // toggledOut.
    bool toggled = false;
    ItemListNode* row = ItemListNode::Click(first, x, y, onLabel, &toggled);
    if (toggledOut) *toggledOut = toggled;
    if (toggled && window) {
        // A toggled row changes which rows exist on screen. The owner lays them out before the
        // command is sent, so its receiver can work with the new places.
        if (window->owner) window->owner->Relayout();
        if (OSutils* utils = OS() ? OS()->utils.get() : nullptr)
            utils->SendCommandTo(window->owner, CMD_TIMELINE_ROWS_CHANGED, 1);
    }
    return row;
}

void RedrawTrackItemTree(ItemListNode* first)
{
    TrackWindow* w = theFrame ? theFrame->track() : nullptr;
    if (!w) return;
    const ItemRowInks inks = CurrentItemRowInks();
    DrawNow(w, "RedrawTrackItemTree", [&](Draw3D* c) {
        c->SetClipRect({w->left, w->bottom, w->right, w->top});
        for (ItemListNode* row = first; row; row = row->next) {
            // An unchanged top row is skipped together with everything under it, so a change
            // further down shows here only if its top row is marked as well.
            if (!row->changed) continue;
            row->Draw(c, inks);
            ItemListNode::DrawItemTree(c, row->firstChild, inks);
        }
    });
}

// --- Track window ------------------------------------------------------------------

TrackWindow::TrackWindow(plat::Window* window, TopLevelWindow* owner)
    : WindowObject(window, owner), scrollBar(std::make_unique<SliderBar>(false))
{
    name = "TrackWindow";
    dockedHeight = theSettings.trackWindowSizeY;
    split.minimum = 0;
    split.SetSize(175);
    // Read back from the split instead of repeating the number, because the split has the last
    // word on its size. The scroll bar is placed from this value, so it has to be set first.
    labelWidth = split.size;
    theTimelineView.Install(this);
    PlaceScrollBar();
}

TrackWindow::~TrackWindow()
{
    // Another track window may have been installed since; in that case it must stay.
    if (theTimelineView.Get() == this) theTimelineView.Install(nullptr);
}

uint32_t TrackWindow::RowColour(int entry) const { return GuiColor(entry); }

bool TrackWindow::ShowFrameInSeconds() const { return theSettings.showFrameInSeconds; }

int32_t TrackWindow::FramesPerSecond() const
{
    // The pane's own project goes first, then the timeline's general rate. At least 1, because
    // SetCurrentFrame divides by it.
    const int32_t rate = project ? project->frameRate : TimelineFrameRate();
    return std::max(rate, 1);
}

int32_t TrackWindow::GetMaxDockedHeight(int32_t frameHeight)
{
    // Three quarters of what the frame has left after 77 pixels: a frame of 477 allows 300. Very
    // low frames would give next to nothing or a negative height, so 20 is the least.
    return std::max(static_cast<int32_t>(0.75 * (frameHeight - 77)), 20);
}

void TrackWindow::Send(int32_t id, intptr_t parameter)
{
    // Without the OS layer the command is dropped silently.
    if (OSutils* utils = OS() ? OS()->utils.get() : nullptr) utils->SendCommandTo(theFrame, id, parameter);
}

void TrackWindow::SetUserData(int32_t value)
{
    WindowObject::SetUserData(value);
    // For this window the user data is its floating height, which is also written to the settings.
    floatingHeight = value;
    theSettings.floatingTrackWindowSizeY = value;
}

void TrackWindow::SetRect(int x, int y, int w, int h)
{
    WindowObject::SetRect(x, y, w, h);
    // The order matters: the split fits itself to the new rectangle, the label width is taken from
    // it, the scroll bar is placed by that width, and the rows are laid out last.
    split.Layout();
    labelWidth = split.size;
    PlaceScrollBar();
    UpdateLayout();
}

void TrackWindow::SetSize(int w, int h)
{
    WindowObject::SetSize(w, h);
    split.Layout();
    labelWidth = split.size;
    // The rectangle may have moved too (into or out of the floating container).
    PlaceScrollBar();
    UpdateLayout();
}

void TrackWindow::SetLabelWidth(int32_t width)
{
    split.SetSize(width);
    // The split may settle on another width than the one asked for, so the result is read back.
    labelWidth = split.size;
    UpdateLayout();
}

void TrackWindow::PlaceScrollBar()
{
    // The bar takes the last kScrollWidth pixels of the label column, beside the split, and runs
    // over the pane's full height.
    scrollBar->SetFrame(labelWidth - kScrollWidth, bottom, labelWidth, top);
    scrollBar->SetValue(scrollBar->value);
}

void TrackWindow::SetTrack(Track* root)
{
    track = root;
    // No track counts as one frame. frameCount must not drop below 1, since the clamps here and
    // elsewhere use frameCount - 1 as their upper limit.
    frameCount = root ? std::max(root->length, 1) : 1;
    currentFrame = std::clamp(currentFrame, 0, frameCount - 1);
    UpdateLayout();
}

void TrackWindow::SetFrameCount(int32_t count)
{
    frameCount = std::max(count, 1);
    currentFrame = std::clamp(currentFrame, 0, frameCount - 1);
    UpdateLayout();
}

Track* TrackWindow::RowAtY(int32_t y) const
{
    if (Track* row = Track::FindRowAtY(track, y)) return row;
    // The element rows hang under the scene's (or sequence's) summary row,
    // whose sub-list the row search does not open by itself.
    for (Track* root = track; root; root = root->next)
        if (root->kind == CK_SUMMARY && root->expanded && !root->hidden)
            if (Track* row = Track::FindRowAtY(root->firstChild, y)) return row;
    return nullptr;
}

void TrackWindow::SetLabelRoot(ItemListNode* root)
{
    labelRoot = root;
    UpdateLayout();
}

int32_t TrackWindow::VisibleSpan() const
{
    // Counts whole frames only, so one cut off at the right edge is left out. A pane narrower than
    // its labels gives 0.
    return std::max((right - left - labelWidth - kFramesOffset) / kFrameWidth, 0);
}

void TrackWindow::UpdateLastFrame()
{
    // With a first frame of 20, a span of 50 and 60 frames the sum is 69, cut to 59. A span of 0
    // would give 19 and is raised to 20, so the last visible frame is never before the first. The
    // first frame must already lie inside the document here.
    lastVisibleFrame = std::clamp(firstVisibleFrame + VisibleSpan() - 1, firstVisibleFrame, frameCount - 1);
}

void TrackWindow::SetFirstFrame(int32_t frame)
{
    firstVisibleFrame = std::clamp(frame, 0, frameCount - 1);
    UpdateLastFrame();
}

void TrackWindow::PlaceRow(Track* row, const ItemListNode& label) const
{
    // The row takes its height and position from its label, which keeps the two halves of the pane
    // level, and it is hidden whenever the label is.
    row->rowRect = {labelWidth, label.bottom, right, label.top};
    row->hidden = label.hidden;
}

void TrackWindow::UpdateLayout()
{
    rect = {left, bottom, right, top};
    labelWidth = split.size;
    // A shorter document can leave the view past its end; it then starts again at frame zero.
    // UpdateLastFrame at the end depends on this.
    if (firstVisibleFrame >= frameCount) firstVisibleFrame = 0;
    // The rows are laid out twice when the scroll offset had to come down
    // into the new range.
    for (int pass = 0; pass < 2; ++pass) {
        const int32_t offset = scrollBar->shown ? scrollBar->value : 0;
        int32_t labelsHeight = 0;
        if (labelRoot) {
            const int32_t rowsRight = labelWidth - (scrollBar->shown ? kScrollWidth : 0);
            // y grows upwards, so scrolling down by 40 pixels starts the rows 40 pixels above the
            // pane's top.
            const int32_t rowsTop = top + offset;
            // AssignRows gives back the y it ended at, so the distance from the rows' top is the
            // height of the label tree.
            labelsHeight = rowsTop - ItemListNode::AssignRows(labelRoot, left, rowsRight, rowsTop);
        }
        // Runs after the labels have their places, because PlaceRow copies them, and before the
        // height of the track rows is asked for.
        if (rowLayout) rowLayout(this);
        rowsHeight = track ? Track::GetRowsHeight(track) : 0;
        const int32_t before = scrollBar->value;
        const bool shownBefore = scrollBar->shown;
        // The taller of the two halves sets the range. This call may change the offset or show or
        // hide the bar, and the rows just placed were based on the old state.
        scrollBar->SetScrollRange(std::max(labelsHeight, rowsHeight), bottom, top);
        // If nothing changed, the rows stand as placed. Otherwise one more pass follows, and the
        // limit of two keeps a bar that appears and vanishes by turns from looping for ever.
        if (scrollBar->value == before && scrollBar->shown == shownBefore) break;
    }
    if (labelRoot) {
        rootCollapsed = document && !labelRoot->expanded;
        itemTreeExpanded = labelRoot->expanded;
    }
    UpdateLastFrame();
}

void TrackWindow::SetCurrentFrame(int32_t frame)
{
    frame = std::clamp(frame, 0, frameCount - 1);
    // The frame is limited before it is compared, so a request past the end while already on the
    // last frame changes nothing.
    if (frame == currentFrame) return;
    const int32_t old = currentFrame;
    currentFrame = frame;
    const int32_t v = std::max(VisibleSpan(), 1);
    const int32_t s = FramesPerSecond();
    // The page in whole seconds that fit the view. With a span of 70 and 30 frames a second w is
    // 2, a page of 60 frames: a jump to frame 200 gives 200 / 30 = 6, 6 / 2 = 3 and a first frame
    // of 3 * 60 = 180. Single steps do not use pages: one step forward off the view puts the new
    // frame first, and one step back puts it last.
    const int32_t w = std::max(v / s, 1);
    int32_t first = firstVisibleFrame;
    if (frame < firstVisibleFrame)
        first = frame == old - 1 ? std::max(frame - v + 1, 0) : frame / s / w * s * w;
    else if (frame >= firstVisibleFrame + v)
        first = frame == old + 1 ? frame : frame / s / w * s * w;
    if (first != firstVisibleFrame) SetFirstFrame(first);
    // The sound pane gets the first frame even when it did not move, which keeps both panes on the
    // same frames.
    if (theFrame && theFrame->sound()) theFrame->sound()->SetFirstVisibleFrame(firstVisibleFrame);
}

void TrackWindow::ShowFrame(int32_t frame)
{
    // Both values are saved before SetCurrentFrame overwrites them; the drawing needs them to tell
    // what has to be repainted.
    const int32_t oldFrame = currentFrame, oldFirst = firstVisibleFrame;
    SetCurrentFrame(frame);
    if (currentFrame == oldFrame) return;
    DrawNow(this, "TrackWindow::ShowFrame", [&](Draw3D* c) { DrawFrameChange(c, oldFrame, oldFirst); });
}

void TrackWindow::DrawFrameChange(Draw3D* c, int32_t oldFrame, int32_t oldFirst)
{
    // A scrolled view moves every column, so the pane is drawn whole. Otherwise only the frame
    // left and the frame entered look different, and two narrow columns are enough.
    if (firstVisibleFrame != oldFirst) Draw(c, 0);
    else DrawFrameColumns(c, oldFrame, currentFrame);
}

namespace {

// Every row of the list and of the sub-lists below it (an element's or a
// sequence's rows hang under their summary row); hidden rows draw nothing.
void DrawRowTree(Track* first, Draw3D* c, int32_t current, int32_t firstVisible)
{
    for (Track* row = first; row; row = row->next) {
        row->DrawRow(c, current, firstVisible);
        if (row->firstChild) DrawRowTree(row->firstChild, c, current, firstVisible);
    }
}

}  // namespace

void TrackWindow::DrawFrameColumns(Draw3D* c, int32_t a, int32_t b)
{
    // Each column sets its own clip rectangle, so the caller's is kept and put back at the end.
    const DrawRect saved = c->GetState().overlay;
    const int32_t framesLeft = left + labelWidth + kFramesOffset;
    for (int32_t f : {a, b}) {
        // Either frame may lie outside the view, for example when the old one was scrolled away
        // earlier.
        if (f < firstVisibleFrame || f > lastVisibleFrame) continue;
        // The frame's band is 9 pixels wide from its tick; a pixel more each
        // side takes in the key marks' edges.
        const int32_t x = framesLeft + (f - firstVisibleFrame) * kFrameWidth;
        // The left side stops where the frames begin, so the extra pixel cannot wipe part of the
        // split bar.
        const DrawRect column{std::max(x - 1, framesLeft), bottom, std::min(x + kFrameWidth + 2, right), top};
        c->SetClipRect(column);
        c->SetColourRGB(GuiColor(GC_TIMELINE_1));
        c->FillRect2D(column.left, column.bottom, column.right, column.top);
        // All rows are drawn again and the clip rectangle limits the effect to this column.
        // currentFrame is already the new one, so the old column comes out unmarked.
        DrawRowTree(track, c, currentFrame, firstVisibleFrame);
    }
    c->SetClipRect(saved);
}

void TrackWindow::Update()
{
    if (theFrame) theFrame->InvalidateTrackWindow();
}

void TrackWindow::Redraw()
{
    // Paints at once, whereas Update only asks the frame for a later redraw.
    DrawNow(this, "TrackWindow::Redraw", [&](Draw3D* c) { Draw(c, 0); });
}

void TrackWindow::RedrawRows(Track* first)
{
    Track::RedrawChangedRows(first);
}

void TrackWindow::Draw(Draw3D* c, int flag)
{
    (void)flag;
    // The caller's clip rectangle is restored at the end, as the drawer may be in use for more
    // than this pane.
    const DrawRect saved = c->GetState().overlay;
    c->SetClipRect({left, bottom, right, top});
    c->SetColourRGB(GuiColor(GC_PANE));
    c->FillRect2D(left, bottom, left + labelWidth, top);
    c->SetColourRGB(GuiColor(GC_TIMELINE_1));
    c->FillRect2D(left + labelWidth, bottom, right, top);
    split.DrawBar(c);
    if (scrollBar->shown) {
        c->SetColourRGB(0);
        c->Line2D(scrollBar->left, bottom, scrollBar->left, top);
        scrollBar->Draw(c);
    }
    DrawRowTree(track, c, currentFrame, firstVisibleFrame);
    ItemListNode::DrawItemTree(c, labelRoot, CurrentItemRowInks());
    if (highlighted) {
        const int32_t middle = (bottom + top) / 2;
        DrawIndicatorArrowH(c, split.barLeft, middle, false);
        DrawIndicatorArrowH(c, split.barRight + 5, middle, true);
    }
    c->SetClipRect(saved);
}

bool TrackWindow::UpdateBarHover(int x, int y)
{
    const bool on = split.barLeft <= x && x < split.barRight && split.barBottom <= y && y < split.barTop;
    // Only entering or leaving the bar causes a redraw, not each move of the pointer. The result
    // tells whether the state changed.
    if (on == split.hover) return false;
    split.hover = on;
    Update();
    return true;
}

void TrackWindow::RowsScrolled()
{
    UpdateLayout();
    Update();
}

bool TrackWindow::Wheel(int steps)
{
    if (!scrollBar->shown) return false;
    const int32_t before = scrollBar->value;
    // Positive steps lower the offset and so move towards the first rows.
    scrollBar->SetValue(before - steps * kRowStep);
    // At either end of the range the value stays as it was; nothing is redrawn and the caller
    // learns that the wheel had no effect.
    if (scrollBar->value == before) return false;
    RowsScrolled();
    return true;
}

namespace {

int FrameDragHook(int kind, int x, int y, int a, int b)
{
    (void)y;
    (void)a;
    (void)b;
    FrameDragState& d = theFrameDrag;
    // Only moves matter here. The press has already been handled by MouseDown, and the release
    // needs no action.
    if (kind != 1 || !d.window || !d.row) return 0;
    // Past either side of the frames the nearer visible end is taken, so a
    // drag to the right never selects back to the start.
    int32_t f = d.row->FrameAtX(x);
    // A negative result means that x is on none of the row's frames, which happens on both sides,
    // so the side is told from x itself.
    if (f < 0) {
        const bool leftOfFrames = x < d.window->labelWidth + kFramesOffset;
        f = leftOfFrames ? d.lowest
                         : std::min(d.window->lastVisibleFrame, std::max(d.row->length - 1, d.lowest));
    }
    // A row that ends before the first visible frame has highest below lowest: 29 against 40. The
    // inner max then makes both limits 40, as std::clamp needs them in order.
    f = std::clamp(f, d.lowest, std::max(d.highest, d.lowest));
    if (f == d.last) return 0;
    d.last = f;
    if (OSutils* utils = OS() ? OS()->utils.get() : nullptr)
        utils->SendCommandTo(theFrame, CMD_TIMELINE_SELECT_FRAMES, f);
    return 0;
}

void ScrollBarChanged(TrackWindow* w)
{
    w->UpdateLayout();
    w->Update();
}

int ScrollBarCallback(Draw3D* context, BaseWindow* window, int code, intptr_t data)
{
    (void)context;
    (void)window;
    // data is the track window that MouseDown passed to BeginDrag, and code 1 reports a new value.
    if (code == 1) ScrollBarChanged(reinterpret_cast<TrackWindow*>(data));
    return 0;
}

} // namespace

void TrackWindow::FrameDrag(Track* row, int32_t frame, int x, int y, int button)
{
    // The selection runs from the first visible frame to the row's last one. The pressed frame is
    // entered as already reported, because MouseDown has sent a command for it, so holding still
    // sends nothing more.
    theFrameDrag = FrameDragState{this, row, firstVisibleFrame, std::max(row->length - 1, 0), frame};
    theMouseDrag.activeCallback = nullptr;
    theMouseDrag.activeHook = FrameDragHook;
    TrackMouseDown(this, &x, &y, button, TrackRect{left, bottom, right, top});
    // Tracking is over when the call above returns, so the pointers to the window and the row are
    // dropped.
    theFrameDrag = FrameDragState{};
}

void TrackWindow::MouseDown(int x, int y, int button, bool pressed, bool shift)
{
    if (!pressed || !ContainsPoint(x, y)) return;
    // The parts are tested from the most specific to the widest: the scroll bar lies inside the
    // label column and has to be tried before the labels.
    if (scrollBar->shown && scrollBar->left <= x && x < scrollBar->right && scrollBar->bottom <= y &&
        y < scrollBar->top) {
        scrollBar->BeginDrag(x, y, reinterpret_cast<intptr_t>(this), this, ScrollBarCallback);
        if (theFrame && theFrame->graphEditorShown) theFrame->InvalidateGraphEditor();
        return;
    }
    if (split.barLeft <= x && x < split.barRight && split.barBottom <= y && y < split.barTop) {
        if (theFrame) theFrame->BeginInteractiveDrag();
        // The sound pane's split moves along with this one, if there is a sound pane, so that the
        // frames of both stay in line.
        DragTiedSplit(this, theFrame ? theFrame->sound() : nullptr, x, y, button);
        if (theFrame) theFrame->EndInteractiveDrag();
        return;
    }
    Track* row = RowAtY(y);
    bool onLabel = false;
    if (x <= split.barLeft) {
        bool toggled = false;
        ClickItemTree(labelRoot, this, x, y, &onLabel, &toggled);
        if (toggled) {
            UpdateLayout();
            Update();
            // Opening or closing a row moves the ones below it, so the row found before may no
            // longer be under the pointer.
            row = RowAtY(y);
        }
        if (!onLabel || !row) {
            // Sent on this early way out too: a press that reached the rows ends with this command
            // whether or not it hit something. Presses on the scroll bar and the split bar do not
            // send it.
            Send(CMD_TIMELINE_PRESS_DONE, 0);
            return;
        }
    } else if (!row) {
        Send(CMD_TIMELINE_PRESS_DONE, 0);
        return;
    }
    // -1 marks a press on a label, and FrameAtX may also give a negative value; the tests for
    // frame >= 0 below cover both.
    const int32_t frame = onLabel ? -1 : row->FrameAtX(x);
    if (!shift) {
        if (onLabel) {
            if (button == 1) {
                // A plain press makes this row the only selected one, so the whole track is
                // cleared first. track cannot be null here, since row was found through it. Button
                // 3 adds the row to the selection and button 2 takes it out.
                track->SetSelected(false, true);
                row->SetSelected(true, false);
            } else if (button == 3) {
                row->SetSelected(true, false);
            } else if (button == 2) {
                row->SetSelected(false, true);
            }
        }
        if (frame >= 0) Send(CMD_TIMELINE_SET_FRAME, frame);
        // A row's click commands have consecutive numbers by button: button 1 sends clickCommand
        // itself, button 3 the one two higher.
        if (onLabel && row->clickCommand != 0)
            Send(row->clickCommand + button - 1, reinterpret_cast<intptr_t>(row->owner));
        // The frame is set before the drag begins, so the frames passed on the way are selected
        // from there.
        if (frame >= 0) FrameDrag(row, frame, x, y, button);
    } else if (frame >= 0) {
        // With shift held the press selects up to this frame instead of moving the current one. A
        // label pressed with shift does nothing but send the closing command.
        Send(CMD_TIMELINE_SELECT_FRAMES, frame);
        FrameDrag(row, frame, x, y, button);
    }
    Send(CMD_TIMELINE_PRESS_DONE, 0);
}

void TrackWindow::DoubleClick(int x, int y)
{
    if (!ContainsPoint(x, y)) return;
    Track* row = RowAtY(y);
    if (x <= split.barLeft) {
        bool onLabel = false;
        ItemListNode::HitTest(labelRoot, x, y, &onLabel);
        // In the label column a double click counts only on the label itself, not on the space
        // around it.
        if (!onLabel) return;
    }
    if (!row || row->doubleClickCommand == 0) return;
    // Only these kinds send their command; other rows ignore a double click even if they carry
    // one.
    const int32_t k = row->GetControllerKind();
    if (k == CK_SUMMARY || k == CK_ELEMENT || k == CK_CURVE || k == CK_EXPRESSION || k == CK_JOINT_ANGLE)
        Send(row->doubleClickCommand, reinterpret_cast<intptr_t>(row->owner));
}

int32_t TrackWindow::KxWinProc(WinEvent* event)
{
    // Holds for the mouse events. For the wheel, code is the number of steps instead.
    const int32_t x = event->code, y = static_cast<int32_t>(event->extra);
    switch (event->kind) {
    case WE_PAINT:
            DrawNow(this, "TrackWindow::KxWinProc", [&](Draw3D* c) { Draw(c, 0); });
        return 0;
    case WE_BUTTON_DOWN:
        MouseDown(x, y, event->buttons, true, (event->wParam & plat::MK_SHIFT) != 0);
        return 1;
    case WE_DOUBLE_CLICK:
        DoubleClick(x, y);
        return 1;
    case WE_BUTTON_UP: return 1;
    case WE_MOUSE_MOVE:
        // The frame's pass tells every pane's bar, this one included.
        if (!TellFrameOfPointer(x, y)) UpdateBarHover(x, y);
        return 1;
    case WE_WHEEL:
        // While a popup menu is open the event goes to the base class and the rows stay where they
        // are.
        if (thePopupMenuActive) break;
        Wheel(event->code);
        return 1;
    case WE_MOUSE_LEAVE:
        // Once the pointer has left, no move arrives to clear the hover, so the bar would stay lit
        // without this.
        if (split.hover) {
            split.hover = false;
            Update();
        }
        return 1;
    default: break;
    }
    return WindowObject::KxWinProc(event);
}
