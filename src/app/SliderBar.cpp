/*
 * Keeps a slider's value and its thumb's pixel offset in step, draws the slider and runs a mouse
 * press on it. SetValue derives the offset from the value, SetThumbPos the value from the offset,
 * and both then place the thumb rectangle that drawing and hit testing read. BeginDrag fills one
 * shared press record, installs SliderDragHook and calls TrackMouseDown; the hook turns the press
 * and its moves into calls of those setters, redraws and then tells the owner. Because the record
 * is shared, one press must end before another begins.
 */
#include "app/SliderBar.h"

#include "app/AppState.h"
#include "app/BaseWindow.h"
#include "app/FrameWindow.h"
#include "app/GuiColors.h"
#include "app/MouseDrag.h"
#include "app/WidgetDrawing.h"
#include "draw/DrawerRoles.h"
#include "platform/Window.h"

#include <algorithm>

namespace {

constexpr uint32_t kPagedGrey = 0x7F7F7F;

// The press in progress, for the drag hook: one drag runs at a time.
struct SliderDrag {
    SliderBar* slider = nullptr;
    BaseWindow* window = nullptr;
    Draw3D* context = nullptr;
    SliderDragCallback callback = nullptr;
    intptr_t data = 0;
    int32_t pressX = 0, pressY = 0;
    int32_t startOffset = 0, startValue = 0;
    int32_t reportedOffset = 0, reportedValue = 0;
    bool followsPointer = false;
};
SliderDrag theSliderDrag;

// Tells the owner of a change once. The new pair is stored before the callback runs, so a change
// the callback itself makes to the slider still counts as new at the next report.
void Report()
{
    SliderDrag& d = theSliderDrag;
    SliderBar* s = d.slider;
    if (s->offset == d.reportedOffset && s->value == d.reportedValue) return;
    d.reportedOffset = s->offset;
    d.reportedValue = s->value;
    if (d.callback) d.callback(d.context, d.window, 1, d.data);
}

int SliderDragHook(int kind, int x, int y, int, int)
{
    SliderDrag& d = theSliderDrag;
    SliderBar* s = d.slider;
    if (!s) return 0;
    switch (kind) {
    case 0: {
        d.pressX = x;
        d.pressY = y;
        d.startOffset = d.reportedOffset = s->offset;
        d.startValue = d.reportedValue = s->value;
        d.followsPointer = s->thumbLeft <= x && x < s->thumbRight && s->thumbBottom <= y && y < s->thumbTop;
        bool paged = false;
        if (!d.followsPointer) {
            int32_t page = d.callback ? d.callback(d.context, d.window, 3, d.data) : 0;
            // Without an answer from the owner a page is the window's length less 18, taken as
            // value units.
            if (page == 0 && d.window)
                page = s->horizontal ? d.window->width - 18 : d.window->height - 18;
            int32_t target;
            if (s->horizontal) {
                // With value 40 and page 30, a press before the thumb asks for 10 and one after it
                // for 70; SetValue clamps either to the range.
                const bool before = x < s->thumbRight;
                target = before ? d.startValue - page : d.startValue + page;
                s->pageDirection = before ? -1 : 1;
            } else {
                // y grows upward but the value grows downward, so a press above the thumb pages
                // back. pageDirection stays 0 here, since Draw greys left and right sides only.
                target = y >= s->thumbTop ? d.startValue - page : d.startValue + page;
            }
            s->SetValue(target);
            paged = true;
        }
        s->pressed = WIDGET_DOWN;
        s->RedrawNow(d.window);
        if (paged) Report();
        break;
    }
    case 1:
        if (!d.followsPointer) break;
        // Measured from the press rather than from the last move, so a pointer that overshoots the
        // end and returns meets the thumb at the same spot again.
        s->SetThumbPos(d.startOffset + (s->horizontal ? x - d.pressX : d.pressY - y));
        // The thumb is drawn where the pointer put it before the owner hears of it.
        if (s->offset != d.reportedOffset || s->value != d.reportedValue) s->RedrawNow(d.window);
        Report();
        break;
    case 2:
        s->pressed = WIDGET_UP;
        s->pageDirection = 0;
        s->RedrawNow(d.window);
        break;
    default: break;
    }
    return 0;
}

} // namespace

void DrawSliderThumb(Draw3D* c, int state, int x0, int y0, int x1, int y1, bool horizontal)
{
    if (!c) return;
    c->SetColourRGB(GuiColor(GC_SLIDER_THUMB));
    c->FillRect2D(x0, y0, x1, y1);
    DrawDoubleArrowGlyph(c, state, x0, y0, x1, y1, horizontal);
    if (GuiColor(GC_FLAG_FLAT) == 0) {
        DrawButtonBevel(c, state, x0, y0, x1, y1);
        return;
    }
    c->SetColourRGB(GuiColor(state == WIDGET_UP ? GC_TEXT : state == WIDGET_DOWN ? GC_HIGHLIGHT_TEXT : GC_DIMMED_TEXT));
    c->MoveTo2D(x0, y0);
    c->LineTo2D(x1 - 1, y0);
    c->LineTo2D(x1 - 1, y1 - 1);
    c->LineTo2D(x0, y1 - 1);
    c->LineTo2D(x0, y0);
}

SliderBar::SliderBar(bool isHorizontal) : horizontal(isHorizontal) { PlaceThumb(); }

// A frame 118 long gives a travel of 100, so the 17-pixel thumb ends at 117, one pixel short of
// the frame. The minimum of 1 keeps the division in SetThumbPos valid for tiny frames.
int32_t SliderBar::Travel() const { return std::max(FrameLength() - 18, 1); }

// Leaves the thumb where the old frame had it; call SetValue, SetThumbPos or a SetScrollRange that
// shows the bar afterwards to place it again.
void SliderBar::SetFrame(int x0, int y0, int x1, int y1)
{
    left = x0;
    bottom = y0;
    right = x1;
    top = y1;
}

void SliderBar::PlaceThumb()
{
    if (horizontal) {
        thumbLeft = left + offset;
        thumbBottom = bottom + 1;
        thumbRight = left + offset + kThumbSize;
        thumbTop = top;
    } else {
        thumbLeft = left + 1;
        thumbBottom = top - offset - kThumbSize;
        thumbRight = right;
        thumbTop = top - offset;
    }
}

void SliderBar::SetValue(int32_t newValue)
{
    value = std::clamp(newValue, minimum, std::max(minimum, maximum));
    const int64_t span = std::max(maximum - minimum, 1);
    // Multiplied in 64 bits before dividing. With range 0..50 and travel 200, value 10 gives
    // offset 40; an empty range gives offset 0.
    offset = static_cast<int32_t>(int64_t(value - minimum) * Travel() / span);
    PlaceThumb();
}

void SliderBar::SetThumbPos(int32_t newOffset)
{
    const int32_t travel = Travel();
    offset = std::clamp(newOffset, 0, travel);
    // Rounds down while the offset keeps its exact pixel: with range 0..50 and travel 200, offset
    // 43 gives value 10, yet the thumb stays at 43 and not at the 40 SetValue would choose.
    value = static_cast<int32_t>(int64_t(maximum - minimum) * offset / travel) + minimum;
    PlaceThumb();
}

int32_t SliderBar::SetScrollRange(int32_t contentLength, int32_t spanStart, int32_t spanEnd)
{
    const int32_t span = spanEnd - spanStart;
    if (contentLength <= span && !alwaysShown) {
        value = 0;
        shown = false;
        return 0;
    }
    const int32_t m = contentLength - span;
    // Content 300 with span 100 gives m = 200. An always-shown bar over content 80 gives m = -20:
    // the range becomes 0..1 and SetValue lifts the value back to 0.
    if (value > m) value = m;
    shown = true;
    minimum = 0;
    maximum = m < 0 ? 1 : m;
    SetValue(value);
    return value;
}

void SliderBar::Draw(Draw3D* c)
{
    if (!c) return;
    // 1. The track; after a page step the paged side is grey until release.
    const uint32_t track = GuiColor(GC_SLIDER_TRACK);
    if (pageDirection == 1) {
        c->SetColourRGB(kPagedGrey);
        c->FillRect2D(thumbLeft, bottom, right, top);
        c->SetColourRGB(track);
        c->FillRect2D(left, bottom, thumbLeft, top);
    } else if (pageDirection == -1) {
        c->SetColourRGB(kPagedGrey);
        c->FillRect2D(left, bottom, thumbLeft, top);
        c->SetColourRGB(track);
        c->FillRect2D(thumbLeft, bottom, right, top);
    } else {
        c->SetColourRGB(track);
        c->FillRect2D(left, bottom, right, top);
    }
    // 2. The owner's drawing over the track.
    if (drawCallback) drawCallback(c, callbackData, 2, 0);
    // 3, 4. The thumb and the two long edges.
    DrawSliderThumb(c, pressed, thumbLeft, thumbBottom, thumbRight, thumbTop, horizontal);
    // The edges go on last because the thumb reaches over the one at top - 1 or right - 1.
    c->SetColourRGB(0);
    if (horizontal) {
        c->Line2D(left, bottom, right, bottom);
        c->Line2D(left, top - 1, right, top - 1);
    } else {
        c->Line2D(left, bottom, left, top);
        c->Line2D(right - 1, bottom, right - 1, top);
    }
}

void SliderBar::RedrawNow(BaseWindow* window)
{
    Draw3D* gdi = theDrawers.gdiDrawer;
    if (!window || !gdi) return;
    plat::Window* hwnd = window->GetHwnd();
    window->BeginDrawing(gdi, "", -1, nullptr);
    gdi->BeginDraw(hwnd);
    gdi->Begin2D(window->left, window->bottom, window->right - 1, window->top - 1);
    Draw(gdi);
    gdi->End2D();
    gdi->EndDraw(hwnd);
    window->EndDrawing("", -1, nullptr);
    if (hwnd) plat::PresentWindowPicture(hwnd);
}

void SliderBar::BeginDrag(int x, int y, intptr_t data, BaseWindow* window, SliderDragCallback callback)
{
    // Must be filled before TrackMouseDown, since the hook does nothing while the slider is null;
    // emptying it afterwards turns the hook off again.
    theSliderDrag = SliderDrag{this, window, theDrawers.gdiDrawer, callback, data};
    if (theFrame) theFrame->BeginInteractiveDrag();
    const TrackRect rect{window ? window->left : 0, window ? window->bottom : 0, window ? window->right : 0,
                         window ? window->top : 0};
    theMouseDrag.activeCallback = nullptr;
    theMouseDrag.activeHook = SliderDragHook;
    TrackMouseDown(window, &x, &y, 1, rect);
    if (theFrame) theFrame->EndInteractiveDrag();
    pageDirection = 0;
    theSliderDrag = SliderDrag{};
}
