/*
 * Stacks panes from the bottom up in a floating window, with a draggable bar between neighbours.
 * Adding or removing a pane marks the layout dirty, and the next SetRect shares the height out by
 * preferred heights; later layouts scale the present ones. A bar drag freezes the heights at the
 * press, and each move lays out again from them plus the drag offset, so errors do not add up.
 * Mouse events go to a bar first, then to the panes in container coordinates. The panes are drawn
 * here through the container's own window, one after the other, with the bars last.
 */
#include "app/ContainerWindow.h"

#include "foundation/CommandIds.h"

#include "anim/scene/Scene.h"
#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/GraphicsArea.h"
#include "app/GuiColors.h"
#include "app/MainProcedure.h"
#include "app/WidgetDrawing.h"
#include "draw/DrawerRoles.h"
#include "foundation/OSLayer.h"
#include "model/EditableScreen.h"
#include "platform/Constants.h"

#include <algorithm>
#include <string>

namespace {

constexpr const char* kContainerBracketFile = "src/app/ContainerWindow.cpp";
constexpr int32_t kDefaultWanted = 100;

// Pane ids count on over the program's life, so an old id never names a new pane.
int32_t theLastPaneId = 0;

int32_t RectHeight(const BaseWindow* w) { return w->top - w->bottom; }

} // namespace

ContainerWindow::ContainerWindow(plat::Window* window) : TopLevelWindow(window)
{
    name = "ContainerWindow";
}

ContainerWindow::~ContainerWindow()
{
    // The pane windows are not deleted here; they just lose the mark of being in a container.
    for (auto& pane : panes)
        if (pane->window) pane->window->inContainer = false;
    panes.clear();
    paneCount = 0;
}

bool ContainerWindow::IsShown() const { return theFrame && theFrame->floatingShown && theFrame->floating() == this; }

ContainerPane* ContainerWindow::FindPane(const WindowObject* window) const
{
    for (const auto& pane : panes)
        if (pane->window == window) return pane.get();
    return nullptr;
}

void ContainerWindow::ResetBars()
{
    // A bar lies above its pane, so the topmost pane has none: with three panes the first two get
    // one. Must run after each change of the list.
    for (size_t i = 0; i < panes.size(); ++i) panes[i]->hasBar = i + 1 < panes.size();
}

int32_t ContainerWindow::AddPane(WindowObject* window, int32_t order)
{
    if (!window) return 0;
    // A window already held keeps its place and id, even when another order is asked for.
    if (ContainerPane* held = FindPane(window)) return held->id;
    auto pane = std::make_unique<ContainerPane>();
    pane->window = window;
    pane->order = order;
    pane->id = ++theLastPaneId;
    pane->fixedHeight = window->fixedHeight;
    window->SetScreen(screen);
    // After every pane of the same or a smaller order.
    auto at = std::find_if(panes.begin(), panes.end(), [&](const auto& p) { return p->order > order; });
    // Copied out first, since the pointer is empty once the pane has been moved into the list.
    const int32_t id = pane->id;
    panes.insert(at, std::move(pane));
    window->inContainer = true;
    paneCount = static_cast<int32_t>(panes.size());
    ResetBars();
    // Nothing is laid out yet. The flag makes the next layout start from the preferred heights, as
    // the new pane has no meaningful height here.
    layoutDirty = true;
    return id;
}

bool ContainerWindow::RemovePane(int32_t id)
{
    auto at = std::find_if(panes.begin(), panes.end(), [&](const auto& p) { return p->id == id; });
    if (at == panes.end()) return false;
    if ((*at)->window) (*at)->window->inContainer = false;
    panes.erase(at);
    paneCount = static_cast<int32_t>(panes.size());
    ResetBars();
    layoutDirty = true;
    return true;
}

void ContainerWindow::SetScreen(EditableScreen* document)
{
    screen = document;
    // The kind is asked before the cast, so scene stays null for other documents and for none. The
    // panes receive the document either way.
    isScene = document && document->GetScreenKind() == SCREEN_SCENE;
    scene = isScene ? dynamic_cast<Scene*>(document) : nullptr;
    for (auto& pane : panes) pane->window->SetScreen(document);
}

// Besides answering, this sends the frame a command for each pane it knows by name. Panes with
// other names get none and stay. The answer is false in all cases, whatever closeQuits says.
bool ContainerWindow::GetFlag() const
{
    OSutils* utils = OS() ? OS()->utils.get() : nullptr;
    plat::Window* frame = theFrame ? theFrame->GetHwnd() : nullptr;
    if (!utils) return false;
    // The commands take the panes out of the list: it is read whole first.
    std::vector<int32_t> commands;
    for (const auto& pane : panes) {
        const std::string paneName = pane->window->name ? pane->window->name : "";
        if (paneName == "TrackWindow") commands.push_back(CMD_OPTIONS_FLOAT_TIME_TRACK);
        else if (paneName == "GraphEditor") commands.push_back(CMD_OPTIONS_GRAPH_EDITOR_WINDOW);
    }
    for (int32_t command : commands) utils->SendCommand(frame, 1, command, 0);
    return false;
}

void ContainerWindow::Update()
{
    if (IsShown() && repaintPending) Invalidate(nullptr);
}

// --- Layout ------------------------------------------------------------------------

int32_t ContainerWindow::WantedHeight(const ContainerPane& pane, bool keepHeights) const
{
    // Picks the height a pane asks for before sharing. During a drag that is the height saved at
    // the press; otherwise it is the preferred height while the layout is dirty and the present
    // one after that. Fixed panes skip the limits below. For the others, with a minimum of 40, a
    // wish of 0 becomes 100 and a wish of 30 becomes 40.
    const WindowObject* w = pane.window;
    if (pane.fixedHeight && !keepHeights) return w->GetHeight();
    int32_t wanted = keepHeights ? pane.savedHeight : layoutDirty ? w->preferredHeight : RectHeight(w);
    if (pane.fixedHeight) return wanted;
    if (wanted < 1) wanted = kDefaultWanted;
    return std::max(wanted, pane.minimumHeight);
}

int32_t ContainerWindow::LayOutRun(const Run& run, int rx, int ry, int rw, int64_t total, int64_t available,
                                   bool keepHeights)
{
    // Both the space and the sum of wishes shrink as panes are placed, so the rounding remainder
    // reaches the last one. Three panes wanting 100 each in 200 pixels, with small minimums, get
    // 100 * 200 / 300 = 66, then 100 * 134 / 200 = 67, then 67, which is 200 in all.
    int32_t cursor = ry, used = 0;
    // The minimums of the shared panes still to come: a share never eats into
    // them, or the last pane would be pushed past the window's edge.
    int64_t minimumsLeft = 0;
    for (const ContainerPane* pane : run.panes)
        if (!pane->fixedHeight) minimumsLeft += pane->minimumHeight;
    for (ContainerPane* pane : run.panes) {
        WindowObject* w = pane->window;
        const int32_t wanted = WantedHeight(*pane, keepHeights);
        int32_t h = wanted;
        if (!pane->fixedHeight) {
            minimumsLeft -= pane->minimumHeight;
            // The share in 64 bits: preferred heights come from the settings file.
            int64_t share = total > 0 ? int64_t(wanted) * available / total : wanted;
            share = std::min(share, available - minimumsLeft);
            // The minimum wins even when the space has run out, so the height used can exceed the
            // space given; callers go by the returned value. The upper limit leaves room to add
            // the cursor and the bar in 32 bits.
            h = static_cast<int32_t>(std::clamp<int64_t>(share, pane->minimumHeight, INT32_MAX / 4));
            available -= h;
            total -= wanted;
        }
        h = std::max(h, 0);
        // The pane's own window stays hidden (the container draws it), but
        // lies where the pane shows.
        if (plat::Window* own = w->GetHwnd()) {
            // The platform counts y down from the top: in a height of 400, a pane 50 high at
            // cursor 100 goes to 400 - 100 - 50 = 250.
            if (OScontainer* os = OS()) os->utils->MoveWindow(own, rx, height - cursor - h, rw, h, false);
            else plat::MoveWindow(own, rx, height - cursor - h, rw, h, false);
        }
        // Its coordinates are the container's.
        w->originX = 0;
        w->originY = 0;
        w->SetRect(rx, cursor, rw, h);
        pane->laidOut = true;
        if (pane->hasBar) {
            pane->barLeft = rx;
            pane->barBottom = cursor + h;
            pane->barRight = rx + rw;
            pane->barTop = cursor + h + kBarHeight;
            cursor += h + kBarHeight;
            used += h + kBarHeight;
        } else {
            pane->barLeft = pane->barBottom = pane->barRight = pane->barTop = 0;
            cursor += h;
            used += h;
        }
        // Left alone during a drag, so that each move shares out the heights of the press and not
        // those of the move before.
        if (!keepHeights) pane->savedHeight = h;
    }
    return used;
}

void ContainerWindow::SetRect(int x, int y, int w, int h)
{
    w = std::max(w, 0);
    h = std::max(h, 0);
    left = 0;
    bottom = 0;
    SetSize(w, h);
    originX = x;
    originY = y;
    if (panes.empty()) return;

    ContainerPane* dragged = nullptr;
    for (auto& pane : panes)
        if (pane->barDragged) dragged = pane.get();
    const bool dragging = dragged != nullptr;

    // The panes up to the dragged bar, and those above it.
    Run lower, upper;
    bool above = false;
    for (auto& p : panes) {
        // The dragged bar belongs to the pane below it, so that pane still goes into the lower run
        // and the switch comes after it.
        Run& run = above ? upper : lower;
        run.panes.push_back(p.get());
        const int32_t wanted = WantedHeight(*p, dragging);
        if (p->fixedHeight) {
            run.fixed += wanted;
            if (above) run.minimum += wanted;
        } else {
            run.wanted += wanted;
            if (above) run.minimum += p->minimumHeight;
        }
        if (p.get() == dragged) above = true;
    }
    const int64_t H = h;
    const int64_t bars = kBarHeight;
    if (!layoutDirty && dragging) {
        // The bar's top at the press, to which the offset is added afresh at each move. With H
        // 500, a top of 210 and an offset of 40, the upper run gets 500 - 210 - 40 = 250 and
        // starts at 250, which is the bar's new top.
        const int64_t barTop = draggedBar[3];
        const int64_t d = dragOffsetY;
        const int64_t lowerCount = int64_t(lower.panes.size()), upperCount = int64_t(upper.panes.size());
        if (d >= 0) {
            // Moving up squeezes the upper run, so it is laid out first and its minimums hold the
            // bar back. The lower run then takes what is really left.
            const int64_t hU = std::max(H - barTop - d, upper.minimum);
            const int32_t u = LayOutRun(upper, x, static_cast<int>(y + H - hU), w, upper.wanted,
                                        hU - bars * upperCount - upper.fixed + bars, true);
            LayOutRun(lower, x, y, w, lower.wanted, (H - u) - bars * lowerCount - lower.fixed, true);
        } else {
            // Moving down squeezes the lower run instead. If its minimums make it taller than
            // asked, the upper run starts at the height it really took.
            const int64_t hL = barTop + d;
            const int32_t l = LayOutRun(lower, x, y, w, lower.wanted, hL - bars * lowerCount - lower.fixed, true);
            LayOutRun(upper, x, y + l, w, upper.wanted, (H - l) - bars * upperCount - upper.fixed + bars, true);
        }
        return;
    }
    Run all;
    for (Run* run : {&lower, &upper}) {
        all.panes.insert(all.panes.end(), run->panes.begin(), run->panes.end());
        all.wanted += run->wanted;
        all.fixed += run->fixed;
    }
    // One bar fewer than there are panes, hence the bar added back. The fixed panes and bars come
    // off first and the rest is shared.
    LayOutRun(all, x, y, w, all.wanted, H - bars * int64_t(all.panes.size()) - all.fixed + bars, dragging);
    // Cleared only now, because LayOutRun asks for the wanted heights again and must get the same
    // values that were summed above.
    layoutDirty = false;
}

// --- Bars --------------------------------------------------------------------------

bool ContainerWindow::UpdateBarHover(int x, int y)
{
    bool changed = false;
    for (auto& pane : panes) {
        if (!pane->hasBar) continue;
        const bool on = pane->BarContains(x, y);
        // Unchanged bars are skipped, so a pointer moving within one bar causes no drawing.
        if (on == pane->barHovered) continue;
        pane->barHovered = on;
        changed = true;
    }
    if (changed && IsShown()) DrawNow();
    return changed;
}

bool ContainerWindow::UpdateBarHover(plat::Window* window, int x, int y)
{
    // Only a point of this window, or of a pane window inside it, is in
    // this window's coordinates; any other lights no bar.
    const bool ours = window && hwnd && (window == hwnd || plat::GetParent(window) == hwnd);
    // The far-off point lies on no bar, so this call also puts out one that was still lit.
    return ours ? UpdateBarHover(x, y) : UpdateBarHover(-99999, -99999);
}

bool ContainerWindow::BeginBarDrag(int x, int y, int button)
{
    for (auto& p : panes) {
        ContainerPane* pane = p.get();
        if (!pane->hasBar || !pane->laidOut || !pane->BarContains(x, y)) continue;
        ContainerResizeBarCB callback(this, pane);
        // The heights all moves of this drag start from. They must be taken before barDragged is
        // set, since the layout reads them from then on.
        for (auto& q : panes) q->savedHeight = RectHeight(q->window);
        draggedBar[0] = pane->barLeft;
        draggedBar[1] = pane->barBottom;
        draggedBar[2] = pane->barRight;
        draggedBar[3] = pane->barTop;
        pane->barDragged = true;
        dragOffsetX = dragOffsetY = 0;
        if (theFrame) theFrame->BeginInteractiveDrag();
        theMouseDrag.activeHook = nullptr;
        theMouseDrag.activeCallback = &callback;
        int px = x, py = y;
        const bool inside = TrackMouseDown(this, &px, &py, button, TrackRect{left, bottom, right, top});
        // In a scene, a release inside hands each pane its new height; the base SetUserData keeps
        // it as the preferred height for the next dirty layout.
        if (inside && isScene)
            for (auto& q : panes) q->window->SetUserData(RectHeight(q->window));
        // Has to come before Relayout, or the layout would still take the drag branch. The plain
        // layout also brings the saved heights up to date.
        pane->barDragged = false;
        dragOffsetX = dragOffsetY = 0;
        Relayout();
        if (theFrame) {
            theFrame->EndInteractiveDrag();
            theFrame->RedrawAll();
        }
        if (IsShown()) DrawNow();
        // One drag a press: the bars have moved, and a second one under the
        // same point would wait for a button that is already up.
        return true;
    }
    return false;
}

// --- Events ------------------------------------------------------------------------

int32_t ContainerWindow::KxWinProc(WinEvent* event)
{
    // Closing the window hands the panes back to the frame and keeps it.
    if (event->message == plat::WM_CLOSE ||
        (event->message == plat::WM_SYSCOMMAND && (event->wParam & 0xFFF0) == plat::SC_CLOSE)) {
        // Called for the commands it sends; its answer does not matter. The message is not passed
        // on, so the window is not destroyed by it.
        GetFlag();
        return 0;
    }
    const int32_t kind = event->kind;
    // A range test: it relies on the mouse kinds lying next to each other, from the press to the
    // leave.
    if (kind >= WE_BUTTON_DOWN && kind <= WE_MOUSE_LEAVE) {
        int x = event->code, y = static_cast<int>(event->extra);
        if (kind == WE_WHEEL) {
            // The wheel's point comes from the cursor position; the other kinds carry x in code
            // and y in extra.
            int32_t cx = -1, cy = -1;
            if (OScontainer* os = OS()) os->utils->GetCursorPos(this, &cx, &cy);
            x = cx;
            y = cy;
        }
        // The system reports a leave once per request, so the next move has to ask again.
        if (kind == WE_MOUSE_LEAVE) leaveTrackingArmed = false;
        if (kind == WE_MOUSE_MOVE) {
            if (theFrame) theFrame->UpdateSplitterHover(hwnd, x + originX, y + originY);
            else UpdateBarHover(x, y);
            if (!leaveTrackingArmed && hwnd)
                if (OScontainer* os = OS()) leaveTrackingArmed = os->utils->TrackMouseLeave(hwnd);
        }
        // Bars come before panes: a press that starts a drag is used up and reaches no pane.
        if (kind == WE_BUTTON_DOWN && BeginBarDrag(x, y, event->buttons)) return 1;
        int32_t result = 0;
        // A pane may leave the container while it handles the event.
        std::vector<WindowObject*> held;
        for (auto& pane : panes) held.push_back(pane->window);
        for (WindowObject* w : held) {
            if (!FindPane(w)) continue;
            if (kind == WE_MOUSE_LEAVE) {
                if (w->takesOutsideMoves) result = w->KxWinProc(event);
                // Looked up again, as the pane may have left in the call just made.
                ContainerPane* pane = FindPane(w);
                if (pane && pane->barHovered) {
                    pane->barHovered = false;
                    if (IsShown()) DrawNow();
                }
            } else if (w->ContainsPoint(x, y)) {
                result = w->KxWinProc(event);
                // The first pane under the point ends a double click. Other kinds go on through
                // the list, and the last pane that handled the event gives the result.
                if (kind == WE_DOUBLE_CLICK) return result;
            } else if (kind == WE_MOUSE_MOVE && w->takesOutsideMoves) {
                result = w->KxWinProc(event);
            }
        }
        return result;
    }
    if (kind == WE_PAINT) {
        repaintPending = false;
        DrawNow();
        return 0;
    }
    // Sizes, moves and the rest of the window's own upkeep.
    if (kind == WE_NONE)
        return static_cast<int32_t>(MainWndProc(event->window, event->message, event->wParam, event->lParam));
    // Keys, commands, menus and timers: the current editor, as in the main window.
    if (theFrame && theFrame->graphics()) return theFrame->graphics()->KxWinProc(event);
    // Without a graphics area the event gets the same default handling as the window's own upkeep.
    return static_cast<int32_t>(MainWndProc(event->window, event->message, event->wParam, event->lParam));
}

// --- Drawing -----------------------------------------------------------------------

void ContainerWindow::DrawOnePane(Draw3D* context, ContainerPane& pane)
{
    WindowObject* w = pane.window;
    // Put back at the end, so a drawer the pane may install while it draws does not reach the next
    // pane.
    Draw3D* keptGdi = theDrawers.gdiDrawer;
    // The pane flips y with the container's height while it draws here.
    const int32_t keptHeight = w->height;
    // Must be in place before BeginDrawing, which points the context at the pane's height, and
    // stay until EndDrawing has let go of it.
    w->height = height;
    w->BeginDrawing(context, kContainerBracketFile, __LINE__, "ContainerWindow::DrawPanes");
    context->Begin2D(w->left, w->bottom, w->right - 1, w->top - 1);
    w->Draw(context, 0);
    context->End2D();
    w->EndDrawing(kContainerBracketFile, __LINE__, "ContainerWindow::DrawPanes");
    w->height = keptHeight;
    theDrawers.gdiDrawer = keptGdi;
}

void ContainerWindow::DrawPanes(Draw3D* context)
{
    if (!context) return;
    for (auto& pane : panes) DrawOnePane(context, *pane);
}

void ContainerWindow::DrawBars(Draw3D* c)
{
    if (!c) return;
    // The inner lookup reads a colour entry as a switch: zero chooses the button face, any other
    // value the bar face.
    const uint32_t face = GuiColor(GuiColor(GC_FLAG_FLAT) == 0 ? GC_BUTTON_FACE : GC_BAR_FACE);
    const uint32_t lit = GuiColor(GC_TRACK_ROW_1);
    for (auto& pane : panes) {
        if (!pane->hasBar) continue;
        const int l = pane->barLeft, b = pane->barBottom, r = pane->barRight, t = pane->barTop;
        c->SetColourRGB(0);
        if (pane->laidOut) {
            c->Line2D(l, b, r, b);
            c->Line2D(l, t - 1, r, t - 1);
            c->SetColourRGB(pane->barDragged || pane->barHovered ? lit : face);
            // Fills between the two edge lines. With the bar from 100 to 110, the lines lie at 100
            // and 109 and the fill runs from 101 to 109.
            c->FillRect2D(l, b + 1, r, t - 1);
            if (pane->barDragged) {
                DrawIndicatorArrowV(c, (l + r) / 2, t - 6, true);
                DrawIndicatorArrowV(c, (l + r) / 2, t - 1, false);
            }
        } else {
            c->Line2D(l, b, l, t);
            c->Line2D(r, b, r, t);
            c->SetColourRGB(pane->barDragged ? lit : face);
            c->FillRect2D(l, b + 1, r, t - 1);
        }
    }
}

// The order matters: the background covers the whole window, the panes go over it and the bars
// last. The background's 2D bracket is closed before the panes, because each pane opens one over
// its own rectangle.
void ContainerWindow::DrawNow()
{
    Draw3D* gdi = theDrawers.gdiDrawer;
    if (!gdi || !hwnd) return;
    BeginDrawing(gdi, kContainerBracketFile, __LINE__, "ContainerWindow::DrawNow");
    gdi->BeginDraw(hwnd);
    gdi->Begin2D(left, bottom, right - 1, top - 1);
    // What no pane or bar covers (a window shorter than the panes' minimums
    // leaves nothing uncovered; a taller one a strip at the top).
    gdi->SetColourRGB(GuiColor(GC_PANE));
    gdi->FillRect2D(left, bottom, right, top);
    gdi->End2D();
    DrawPanes(gdi);
    gdi->Begin2D(left, bottom, right - 1, top - 1);
    DrawBars(gdi);
    gdi->End2D();
    gdi->EndDraw(hwnd);
    EndDrawing(kContainerBracketFile, __LINE__, "ContainerWindow::DrawNow");
    plat::PresentWindowPicture(hwnd);
}

// Repaints one pane without background or bars, so it fits a change inside the pane; a moved bar
// needs DrawNow. A window not held here draws nothing.
void ContainerWindow::DrawPane(WindowObject* window)
{
    Draw3D* gdi = theDrawers.gdiDrawer;
    ContainerPane* pane = FindPane(window);
    if (!gdi || !hwnd || !pane || !IsShown()) return;
    BeginDrawing(gdi, kContainerBracketFile, __LINE__, "ContainerWindow::DrawPane");
    gdi->BeginDraw(hwnd);
    DrawOnePane(gdi, *pane);
    gdi->EndDraw(hwnd);
    EndDrawing(kContainerBracketFile, __LINE__, "ContainerWindow::DrawPane");
    plat::PresentWindowPicture(hwnd);
}

// --- The bar drag ------------------------------------------------------------------

ContainerResizeBarCB::ContainerResizeBarCB(ContainerWindow* window, ContainerPane* record)
    : container(window), pane(record)
{
    Reset();
}

void ContainerResizeBarCB::Apply()
{
    // The layout is updated even while the window is not on screen; just the drawing waits for
    // that.
    container->Relayout();
    if (theFrame && theFrame->floatingShown && theFrame->floating() == container) container->DrawNow();
}

void ContainerResizeBarCB::Press(int x, int y)
{
    TrackMouseDownCB::Press(x, y);
    // Taken as the starting point, so a first move without vertical change does no work.
    lastOffset = deltaY;
    pane->barDragged = true;
    Apply();
}

void ContainerResizeBarCB::Drag(int x, int y)
{
    TrackMouseDownCB::Drag(x, y);
    if (deltaY == lastOffset) return;
    // Stored before Apply, since the layout it starts reads the offset from the container. A
    // purely sideways move has already returned above.
    container->dragOffsetX = deltaX;
    container->dragOffsetY = deltaY;
    Apply();
    lastOffset = deltaY;
}

void ContainerResizeBarCB::Finish()
{
    // Both marks go, so the next drawing shows the bar in its plain colour unless the pointer
    // lights it again.
    pane->barDragged = false;
    pane->barHovered = false;
}
