// The grow bar above the timeline panes and its drag of the track height.
#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/GraphicsArea.h"
#include "app/GuiColors.h"
#include "app/PaneWindows.h"
#include "app/Settings.h"
#include "app/TimelineWindows.h"
#include "app/ToolbarWindow.h"
#include "draw/DrawerRoles.h"
#include "platform/Window.h"

#include <algorithm>
#include <cmath>

namespace {

// The height of a track window that shows only its collapsed document row.
constexpr int32_t kCollapsedHeight = 18;

// Only flags are set here, so the caller has to ask for the redraw. A null window is skipped; the
// toolbar goes through a dynamic_cast because its flag, unlike the highlight of the other two,
// belongs to ToolbarWindow.
void SetResizeArrows(BaseWindow* toolbar, BaseWindow* timeSlider, BaseWindow* graphics, bool on)
{
    if (graphics) graphics->highlighted = on;
    if (timeSlider) timeSlider->highlighted = on;
    if (auto* bar = dynamic_cast<ToolbarWindow*>(toolbar)) bar->resizeIndicator = on;
}

} // namespace

// --- The bar -----------------------------------------------------------------------

bool GrowWindow::SetHover(int x, int y)
{
    const bool now = ContainsPoint(x, y);
    // True is returned only when the pointer crossed the bar's edge, so moves inside or outside it
    // cause no repaint.
    if (now == hovered) return false;
    hovered = now;
    Update();
    return true;
}

void GrowWindow::Update()
{
    if (!theFrame || !theFrame->growShown || !owner) return;
    // The owner's window is what gets invalidated, so the bar's own coordinates are shifted by its
    // origin first.
    const plat::Rect rect{originX + left, originY + bottom, originX + right, originY + top};
    owner->Invalidate(&rect);
}

void GrowWindow::DrawBar(Draw3D* c)
{
    if (!c) return;
    // 1. The highlight while dragged, and while hovered over a bar that can be dragged.
    const TrackWindow* track = theFrame ? theFrame->track() : nullptr;
    const bool open = track && track->itemTreeExpanded;
    const int entry = highlighted || (hovered && open) ? GC_TRACK_ROW_1 : GC_BAR_FACE;
    // 2.
    c->SetColourRGB(GuiColor(entry));
    c->FillRect2D(left, bottom, right, top);
    // 3.
    if (GuiColor(GC_FLAG_FLAT) == 0) {
        c->SetColourRGB(GuiColor(GC_OUTLINE));
        c->MoveTo2D(left, bottom);
        c->LineTo2D(right, bottom);
        c->SetColourRGB(GuiColor(GC_OUTLINE_PRESSED));
        c->MoveTo2D(left, top - 1);
        c->LineTo2D(right, top - 1);
    }
}

void GrowWindow::MouseDown(int x, int y, int button, bool down)
{
    if (!down || button != 1 || !ContainsPoint(x, y) || !theFrame) return;
    TrackWindow* track = theFrame->track();
    if (!track || !track->DocumentRowOpen()) return;
    // 1, 2. The loop runs on the frame: the point in the frame's coordinates.
    const int32_t offset = originY - GrowWindowCB::StartHeight(track) + y;
    GrowWindowCB cb(track, theFrame->toolToolbar(), theFrame->timeSlider(), theFrame->graphics(), offset);
    // Set before the tracking starts, because the redraws that cb asks for during the drag paint
    // the bar through DrawBar.
    highlighted = true;
    // 3.
    theFrame->BeginInteractiveDrag();
    int px = x + originX, py = y + originY;
    const TrackRect rect{theFrame->left, theFrame->bottom, theFrame->right, theFrame->top};
    theMouseDrag.activeHook = nullptr;
    theMouseDrag.activeCallback = &cb;
    TrackMouseDown(nullptr, &px, &py, 1, rect);
    theFrame->EndInteractiveDrag();
    // 4.
    highlighted = hovered = false;
    // GrowWindowCB::Finish clears its marks without a redraw; this one takes them and the bar's
    // highlight off the screen.
    theFrame->RedrawAll();
}

int32_t GrowWindow::KxWinProc(WinEvent* event)
{
    switch (event->kind) {
    case WE_PAINT: DrawAndPresent("GrowWindow::KxWinProc"); return 0;
    case WE_BUTTON_DOWN:
        MouseDown(event->code, static_cast<int32_t>(event->extra), event->buttons, true);
        return 1;
    case WE_BUTTON_UP: return 1;
    case WE_MOUSE_MOVE:
        TellFrameOfPointer(event->code, static_cast<int32_t>(event->extra));
        return 1;
    default: break;
    }
    return WindowObject::KxWinProc(event);
}

// --- The drag ----------------------------------------------------------------------

int32_t GrowWindowCB::StartHeight(const TrackWindow* track)
{
    if (track && track->rootCollapsed) return kCollapsedHeight;
    // The setting, as far as the layout gave it: the drag starts from the
    // height on the screen.
    const int32_t room = theFrame ? theFrame->largestTrackHeight : 0;
    // With a setting of 300 and a largest height of 240 the drag starts at 240. A largest height
    // of 0 or less sets no limit, and the setting counts as it is.
    return room > 0 ? std::min(theSettings.trackWindowSizeY, room) : theSettings.trackWindowSizeY;
}

GrowWindowCB::GrowWindowCB(TrackWindow* track, BaseWindow* toolbar, BaseWindow* slider, BaseWindow* graphics,
                           int32_t offset)
    : trackWindow(track), toolToolbar(toolbar), timeSlider(slider), graphicsWindow(graphics),
      startHeight(StartHeight(track)), startOffset(offset)
{
    const int32_t frameTop = theFrame ? theFrame->top : 0;
    // A frame top of 877 gives (877 - 77) * 0.75 = 600, which a largest track height of 450 then
    // lowers to 450. Both steps end with kMinimumHeight as the floor, so a very low frame cannot
    // produce a zero or negative maximum.
    maximumHeight = std::max(static_cast<int32_t>(std::trunc((frameTop - 77) * 0.75)), kMinimumHeight);
    // No taller than leaves the views their least height.
    if (theFrame && theFrame->largestTrackHeight > 0)
        maximumHeight = std::max(std::min(maximumHeight, theFrame->largestTrackHeight), kMinimumHeight);
}

void GrowWindowCB::Press(int x, int y)
{
    TrackMouseDownCB::Press(x, y);
    // Drag compares with this value, so a press without movement leaves the setting alone as long
    // as the start height lies within the limits.
    currentHeight = startHeight;
    SetResizeArrows(toolToolbar, timeSlider, graphicsWindow, true);
    if (theFrame) theFrame->RedrawAll();
}

void GrowWindowCB::Drag(int x, int y)
{
    TrackMouseDownCB::Drag(x, y);
    // The offset makes the bar follow the pointer without a jump. With an origin of 220, a start
    // height of 200 and a press at y = 5, the offset is 220 - 200 + 5 = 25. The press is at 225 in
    // the frame, which gives 200 again, and moving to 245 gives 220.
    const int32_t h = std::max(std::min(y - startOffset, maximumHeight), minimumHeight);
    if (h == currentHeight) return;
    currentHeight = h;
    // The height goes into the settings at each change, not at the end of the drag, so the redraw
    // that follows already finds it there.
    if (trackWindow && trackWindow->DocumentRowOpen()) theSettings.trackWindowSizeY = h;
    if (theFrame) theFrame->RedrawAll();
}

// Drag has stored the height by now, so only the marks are taken back; MouseDown redraws
// afterwards.
void GrowWindowCB::Finish() { SetResizeArrows(toolToolbar, timeSlider, graphicsWindow, false); }
