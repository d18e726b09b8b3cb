/*
 * Keeps the size and bar rectangle of a two-pane split, paints the bar and runs both kinds of bar
 * drag. A requested size passes through one clamp and moves the bar rectangle, which painting then
 * reads. The single-window drag keeps its state in one static record that its hook reads, so only
 * one such drag can run at a time. The tied drag keeps its state in a callback object and pushes
 * one size into two windows. Both work out the size from the press position rather than adding up
 * steps.
 */
#include "app/SplitPane.h"

#include "app/AppState.h"
#include "app/BaseWindow.h"
#include "app/FrameWindow.h"
#include "app/GuiColors.h"
#include "draw/DrawerRoles.h"
#include "platform/Window.h"

#include <algorithm>

namespace {

// The graph editor's bar drag in progress, for its hook.
struct SplitDrag {
    SplitPaneLayout* layout = nullptr;
    BaseWindow* window = nullptr;
    Draw3D* context = nullptr;
    SplitPaneLayout::AfterChange afterChange = nullptr;
    int32_t pressX = 0, pressY = 0;
    int32_t startSize = 0, reportedSize = 0;
};
SplitDrag theSplitDrag;

void ReportSplit()
{
    SplitDrag& d = theSplitDrag;
    d.reportedSize = d.layout->size;
    if (d.afterChange) d.afterChange(d.context, d.window);
}

int SplitDragHook(int kind, int x, int y, int previousX, int previousY)
{
    SplitDrag& d = theSplitDrag;
    SplitPaneLayout* l = d.layout;
    // The record is cleared when a drag ends, so a call outside a drag does nothing.
    if (!l) return 0;
    switch (kind) {
    case 0:
        d.pressX = x;
        d.pressY = y;
        d.startSize = d.reportedSize = l->size;
        l->hover = l->dragging = true;
        ReportSplit();
        break;
    case 1:
        if (l->sideBySide) {
            if (x == previousX) break;
            // Measured from the press, so the bar keeps its distance to the pointer: size 100
            // pressed at 103 and moved to 120 gives 117.
            l->SetSize(d.startSize - d.pressX + x);
        } else {
            if (y == previousY) break;
            l->SetSize(d.startSize - d.pressY + y);
        }
        // At a limit the size stops changing, and the owner is not redrawn for nothing.
        if (l->size != d.reportedSize) ReportSplit();
        break;
    case 2: {
        // Release changes only the bar's colours, so the bar alone is painted, in a drawing pass
        // opened here, and presented at once.
        l->hover = l->dragging = false;
        Draw3D* gdi = d.context;
        BaseWindow* w = d.window;
        if (gdi && w) {
            w->BeginDrawing(gdi, "", -1, nullptr);
            gdi->BeginDraw(w->GetHwnd());
            gdi->Begin2D(w->left, w->bottom, w->right - 1, w->top - 1);
            l->DrawBar(gdi);
            gdi->End2D();
            gdi->EndDraw(w->GetHwnd());
            w->EndDrawing("", -1, nullptr);
            if (w->GetHwnd()) plat::PresentWindowPicture(w->GetHwnd());
        }
        break;
    }
    default: break;
    }
    return 0;
}

} // namespace

SplitPaneLayout::SplitPaneLayout(BaseWindow* ownerWindow)
    : owner(ownerWindow), faceColour(GuiColor(GC_BUTTON_FACE)), lightColour(GuiColor(GC_OUTLINE_PRESSED)),
      darkColour(GuiColor(GC_OUTLINE))
{
}

// Later limits win over earlier ones: with minimum 100, an owner's right edge at 90 and a 6-pixel
// bar, the answer is 84.
int32_t SplitPaneLayout::ClampSize(int32_t requested) const
{
    int32_t v = std::max(requested, minimum);
    if (owner) v = std::min(v, (sideBySide ? owner->right : owner->top) - barWidth);
    return std::min(v, maximum);
}

int32_t SplitPaneLayout::SetSize(int32_t requested)
{
    // The wish is kept apart from the size in use, so that Layout can return to it: 300 asked for
    // with the owner's right edge at 250 gives 244, and 300 again once the edge is at 400.
    requestedSize = std::max(requested, 0);
    size = ClampSize(requestedSize);
    const int32_t origin = owner ? (sideBySide ? owner->left : owner->bottom) : 0;
    if (sideBySide) {
        barLeft = origin + size;
        barRight = barLeft + barWidth;
    } else {
        barBottom = origin + size;
        barTop = barBottom + barWidth;
    }
    return size;
}

void SplitPaneLayout::Layout()
{
    size = ClampSize(requestedSize);
    if (!owner) return;
    if (sideBySide) {
        barLeft = owner->left + size;
        barBottom = owner->bottom;
        barRight = barLeft + barWidth;
        barTop = owner->top;
    } else {
        barLeft = owner->left;
        barBottom = owner->bottom + size;
        barRight = owner->right;
        barTop = barBottom + barWidth;
    }
}

void SplitPaneLayout::DrawBar(Draw3D* c)
{
    if (!c) return;
    // 1. Colours of the current scheme; the hover face while hovered or dragged.
    const bool bevelled = GuiColor(GC_FLAG_FLAT) == 0;
    // Read again at each paint, so a change of scheme shows. In a flat scheme all three are equal
    // and no bevel is seen.
    faceColour = GuiColor(bevelled ? GC_BUTTON_FACE : GC_BAR_FACE);
    lightColour = GuiColor(bevelled ? GC_OUTLINE_PRESSED : GC_BAR_FACE);
    darkColour = GuiColor(bevelled ? GC_OUTLINE : GC_BAR_FACE);
    const bool active = hover || dragging;
    // 2.
    c->SetColourRGB(active ? GuiColor(GC_TRACK_ROW_1) : faceColour);
    c->FillRect2D(barLeft, barBottom, barRight, barTop);
    if (sideBySide) {
        // 3.
        if (!active) {
            c->SetColourRGB(lightColour);
            c->Line2D(barLeft + 1, barBottom, barLeft + 1, barTop);
            c->SetColourRGB(darkColour);
            c->Line2D(barRight - 2, barBottom, barRight - 2, barTop);
        }
        // The black edges go over the fill: a bar from 100 to 106 gets them at 100 and 105, with
        // the bevel lines at 101 and 104.
        c->SetColourRGB(0);
        c->Line2D(barLeft, barBottom, barLeft, barTop);
        c->Line2D(barRight - 1, barBottom, barRight - 1, barTop);
    } else {
        // 4.
        if (bevelled) {
            c->SetColourRGB(lightColour);
            c->Line2D(barLeft, barBottom + 1, barRight, barBottom + 1);
            c->SetColourRGB(darkColour);
            c->Line2D(barLeft, barTop - 2, barRight, barTop - 2);
        }
        c->SetColourRGB(0);
        c->Line2D(barLeft, barBottom, barRight, barBottom);
        c->Line2D(barLeft, barTop - 1, barRight, barTop - 1);
    }
}

void SplitPaneLayout::BeginDrag(int x, int y, AfterChange afterChange)
{
    // The hook finds its drag only through this record, so it must be filled before tracking
    // starts.
    theSplitDrag = SplitDrag{this, owner, theDrawers.gdiDrawer, afterChange};
    if (theFrame) theFrame->BeginInteractiveDrag();
    const TrackRect rect{owner ? owner->left : 0, owner ? owner->bottom : 0, owner ? owner->right : 0,
                         owner ? owner->top : 0};
    theMouseDrag.activeCallback = nullptr;
    theMouseDrag.activeHook = SplitDragHook;
    TrackMouseDown(owner, &x, &y, 1, rect);
    if (theFrame) theFrame->EndInteractiveDrag();
    theSplitDrag = SplitDrag{};
}

// --- The tied drag -----------------------------------------------------------------

ResizeBarCB::ResizeBarCB(WindowObject* window, TopLevelWindow* ownerWindow)
    : owner(ownerWindow), layout(window ? window->GetSplitLayout() : nullptr)
{
    windows[0] = window;
    startSize = layout ? layout->size : 0;
    currentSize = startSize;
}

void ResizeBarCB::Press(int x, int y)
{
    TrackMouseDownCB::Press(x, y);
    // The grip keeps the bar from jumping to the pointer: size 120 pressed at 123 gives 3, and a
    // move to 200 then gives 197.
    gripOffset = x - startSize;
    currentSize = startSize;
    if (windows[0]) windows[0]->highlighted = true;
    if (layout) layout->hover = layout->dragging = true;
    ApplySize();
}

void ResizeBarCB::Drag(int x, int y)
{
    TrackMouseDownCB::Drag(x, y);
    const int32_t size = std::clamp(x - gripOffset, minimumSize, maximumSize);
    if (size == currentSize) return;
    currentSize = size;
    ApplySize();
}

void ResizeBarCB::Finish()
{
    if (windows[0]) windows[0]->highlighted = false;
    if (layout) layout->hover = layout->dragging = false;
}

void ResizeBarCB::ApplySize()
{
    // A window's size is set before its scroll bar, visible span and owner's layout are refreshed;
    // its redraw comes last and shows the result.
    for (WindowObject* w : windows) {
        if (!w) continue;
        w->SetSplitSize(currentSize);
        w->PlaceScrollBar();
        w->UpdateVisibleSpan();
        if (w->owner) w->owner->Relayout();
        w->Update();
    }
}

void DragTiedSplit(WindowObject* window, WindowObject* other, int x, int y, int button)
{
    if (!window) return;
    ResizeBarCB cb(window, window->owner);
    // Must be set before tracking starts, as the press already applies the size to both slots; a
    // null slot is skipped.
    cb.windows[1] = other;
    const TrackRect rect{window->left, window->bottom, window->right, window->top};
    theMouseDrag.activeHook = nullptr;
    theMouseDrag.activeCallback = &cb;
    TrackMouseDown(window, &x, &y, button, rect);
    // Finish only clears the highlight marks, so this pass also repaints the windows without them.
    cb.ApplySize();
    if (window->owner) window->owner->Relayout();
    if (theFrame) theFrame->RedrawAll();
}
