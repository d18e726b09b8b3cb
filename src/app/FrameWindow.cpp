/*
 * Arranges the panes of the main window around the graphics area, routes events to them and moves
 * the timeline panes between the frame and a floating container. SetRect is the centre: it derives
 * the shown flags from editMode and the options, then cuts each docked pane out of the free
 * rectangle. The event functions read those flags and the float ids, so a change of mode or
 * docking needs a new layout before events go to the right pane. Pane positions count from the
 * bottom of the frame, while window positions count from the top.
 */
#include "app/FrameWindow.h"

#include "app/AppState.h"
#include "app/GraphicsArea.h"
#include "app/MainProcedure.h"
#include "app/PaneWindows.h"
#include "app/Settings.h"
#include "app/StatusWindow.h"
#include "app/ToolbarStates.h"
#include "app/ToolbarWindow.h"
#include "draw/DrawerRoles.h"
#include "model/EditableScreen.h"
#include "model/Project.h"
#include "app/TimelineWindows.h"
#include "foundation/OSLayer.h"

#include <algorithm>
#include <cmath>

// SetRect reads these options, so a change shows only at the next layout.
PaneOptions thePaneOptions;

namespace {

int32_t AtLeast0(int32_t v) { return v < 0 ? 0 : v; }

// Here top counts down from the parent's upper edge, so callers holding bottom-up positions must
// flip them first.
void MovePaneWindow(plat::Window* window, int x, int top, int w, int h)
{
    if (!window) return;
    if (OScontainer* os = OS()) os->utils->MoveWindow(window, x, top, w, h, false);
    else plat::MoveWindow(window, x, top, w, h, false);
}

void ShowPaneWindow(plat::Window* window, bool show)
{
    if (!window) return;
    if (OScontainer* os = OS()) {
        if (show) os->utils->ShowWindow(window);
        else os->utils->HideWindow(window);
    } else {
        plat::ShowWindow(window, show);
    }
}

// Hands an event to a pane: its event hook when one is set, else its KxWinProc.
int32_t Deliver(BaseWindow* pane, WinEvent* event)
{
    if (pane->eventHook) return pane->eventHook(event);
    return pane->KxWinProc(event);
}

// Unpacks the event into the four raw message arguments and leaves it to the main window
// procedure.
int32_t PassOn(WinEvent* event)
{
    return static_cast<int32_t>(MainWndProc(event->window, event->message, event->wParam, event->lParam));
}

// Takes a point in frame coordinates and shifts it by the pane's origin before testing. A null
// pane contains nothing, which lets callers pass null for a hidden one.
bool InPane(const BaseWindow* pane, int x, int y)
{
    return pane && pane->ContainsPoint(x - pane->originX, y - pane->originY);
}

} // namespace

FrameWindow::FrameWindow() : TopLevelWindow(nullptr)
{
    name = "FrameWindow";
}

// Takes the client size first, then creates the docked panes as children of the same window. The
// floating container and the item list are not made here; they arrive through their Attach
// functions, so other code has to allow for their being null.
FrameWindow::FrameWindow(plat::Window* window) : TopLevelWindow(window)
{
    name = "FrameWindow";
    if (window && plat::IsWindow(window)) {
        const plat::Rect client = plat::GetClientRect(window);
        SetSize(client.Width(), client.Height());
    }
    browserWindow = std::make_unique<BrowserWindow>(window, this);
    graphicsWindow = std::make_unique<GraphicsArea>(window, this);
    graphicsShown = true;
    toolToolbarWindow = std::make_unique<ToolbarWindow>(window, this, 0);
    toolToolbarShown = true;
    globalToolbarWindow = std::make_unique<ToolbarWindow>(window, this, 1);
    globalToolbarShown = true;
    statusWindow = std::make_unique<StatusWindow>(window, this);
    statusShown = true;
    trackWindow = std::make_unique<TrackWindow>(window, this);
    trackShown = true;
    trackWindow->SetUserData(theSettings.floatingTrackWindowSizeY);
    soundWindow = std::make_unique<SoundWindow>(window, this);
    materialWindow = std::make_unique<MaterialWindow>(window, this);
    growWindow = std::make_unique<GrowWindow>(window, this);
    graphEditorWindow = std::make_unique<NewTrackWindow>(window, this);
    graphEditorWindow->SetUserData(theSettings.floatingGraphWindowSizeY);
    timeSliderWindow = std::make_unique<TimeSliderWindow>(window, this);
}

FrameWindow::~FrameWindow()
{
    if (globalToolbarWindow) {
        globalToolbarWindow->scroll = 0;
        globalToolbarWindow->rightClicksAllowed = false;
        // The global toolbar's list is the frame's own.
        FreeToolButtonList(globalToolbarWindow->TakeButtons());
        globalToolbarWindow->Layout();
    }
    browserWindow.reset();
    // The container goes before the graph, sound and track panes it may hold, so those panes still
    // exist while it is torn down.
    floatingContainer.reset();
    graphEditorWindow.reset();
    graphicsWindow.reset();
    growWindow.reset();
    itemListWindow.reset();
    materialWindow.reset();
    statusWindow.reset();
    soundWindow.reset();
    timeSliderWindow.reset();
    toolToolbarWindow.reset();
    globalToolbarWindow.reset();
    trackWindow.reset();
}

// Takes ownership but lays nothing out; the new window gets its place at the next SetRect, which
// stops early when there is no status window.
void FrameWindow::SetStatusWindow(std::unique_ptr<StatusWindow> window, bool shown)
{
    statusWindow = std::move(window);
    statusShown = shown;
}

void FrameWindow::AttachItemList(std::unique_ptr<ItemListWindow> window) { itemListWindow = std::move(window); }

void FrameWindow::AttachGraphics(std::unique_ptr<GraphicsArea> area) { graphicsWindow = std::move(area); }

void FrameWindow::AttachFloatingContainer(std::unique_ptr<ContainerWindow> window)
{
    floatingContainer = std::move(window);
}

// --- Mode and layout ---------------------------------------------------------------

void FrameWindow::SetEditMode(int mode, bool force)
{
    if (!graphicsWindow) return;
    // Title mode is applied again even when it is already current; other modes need force for
    // that.
    if (editMode == mode && mode != EDIT_TITLE && !force) return;
    // Must be stored before the layout, which chooses the visible panes from it.
    editMode = mode;
    graphicsWindow->SetEditMode(mode, force);
    Relayout();
    // The toolbar's buttons belong to the editor now shown; without this they
    // keep the title screen's (or the old editor's) states until some later
    // event refreshes them.
    if (mode != EDIT_TITLE) graphicsWindow->UpdateEditorToolbarButtons();
    Invalidate(nullptr);
}

void FrameWindow::SetViewLayout(int layout)
{
    if (layout == viewLayout) return;
    viewLayout = layout;
    if (graphicsWindow) graphicsWindow->SetViewLayout(layout);
    Relayout();
}

// Puts a pane at a frame position counted from the bottom left and shows it if needed. The pane
// must not be null, unlike for Hide. Its own left and bottom stay 0, and originX and originY hold
// its place in the frame.
void FrameWindow::Place(WindowObject* pane, int x, int y, int w, int h)
{
    // A client area smaller than the fixed extents leaves a pane empty, never
    // negative in size.
    w = AtLeast0(w);
    h = AtLeast0(h);
    // Flips the bottom-up position for the window system: in a frame 600 high, a pane at y 100
    // with height 50 gets top 600 - 100 - 50 = 450.
    MovePaneWindow(pane->GetHwnd(), x, height - y - h, w, h);
    pane->left = 0;
    pane->bottom = 0;
    pane->SetSize(w, h);
    pane->originX = x;
    pane->originY = y;
    // The state is compared with 1 here and with 0 in Hide, so a pane in neither state has its
    // window call made by whichever comes first. Repeated layouts then cause no further show or
    // hide calls.
    if (pane->shownState != 1) {
        ShowPaneWindow(pane->GetHwnd(), true);
        pane->shownState = 1;
    }
}

void FrameWindow::Hide(WindowObject* pane)
{
    if (!pane || pane->shownState == 0) return;
    ShowPaneWindow(pane->GetHwnd(), false);
    pane->shownState = 0;
}

// Lays out the whole frame from its rectangle. The order of the steps is the design: panes placed
// earlier span the full remaining width or height, and later ones get what is left. Changing the
// order changes which pane owns the corners.
void FrameWindow::SetRect(int x, int y, int w, int h)
{
    w = AtLeast0(w);
    h = AtLeast0(h);
    left = x;
    bottom = y;
    SetSize(w, h);
    originX = 0;
    originY = 0;
    // The frame's own size and origin are already stored, so they stay right even without panes.
    if (!graphicsWindow || !statusWindow) return; // a frame without panes

    // Visibility for this layout.
    trackShown = toolToolbarShown = globalToolbarShown = materialShown = false;
    // The flags start as hidden on every layout. A mode that matches neither branch below
    // therefore shows only the status line and the graphics area.
    browserShown = timeSliderShown = soundShown = growShown = false;
    const int32_t mode = editMode;
    if (mode >= EDIT_OBJECT && mode <= EDIT_SCENE) {
        toolToolbarShown = globalToolbarShown = true;
        browserShown = mode == EDIT_BROWSER;
        materialShown = (mode == EDIT_OBJECT || mode == EDIT_FIGURE) && thePaneOptions.materials;
        if (mode == EDIT_SEQUENCE || mode == EDIT_SCENE) {
            trackShown = thePaneOptions.trackWindow;
            timeSliderShown = thePaneOptions.timeSlider;
        }
        // Sound needs both the scene mode and at least one sound, so the pane can come and go
        // without a change of mode.
        if (mode == EDIT_SCENE) soundShown = soundWindow && soundWindow->HasSounds();
    } else if (mode == EDIT_PREVIEW) {
        toolToolbarShown = globalToolbarShown = true;
    }

    // The free rectangle, with Y as its lower edge. Each docked pane takes its extent plus one
    // pixel of gap from it, and H and W are kept from going below 0.
    int X = x, Y = y, W = w, H = h;

    // Status line along the bottom edge.
    Place(statusWindow.get(), X, Y, W, kStatusHeight);
    statusExtent = kStatusHeight;
    Y += kStatusHeight + 1;
    H = AtLeast0(H - (kStatusHeight + 1));
    // The full height above the status line, kept because H shrinks from here on. The track limit,
    // the global toolbar's origin and the grow bar's limits are all worked out from it.
    const int Hs = H;

    // Track window above it while docked. It takes what it asks for up to
    // what leaves the views and the tool column their least height beside
    // the other panes; a sound window appearing under an enlarged track
    // window takes its rows from the track window, not from the views.
    bool trackPlaced = false;
    int T = 0;
    largestTrackHeight = 0;
    if (trackShown && trackFloatId == 0 && trackWindow) {
        // A collapsed root asks for 18, but the lower bound of 20 below still applies.
        T = trackWindow->rootCollapsed ? 18 : theSettings.trackWindowSizeY;
        if (trackWindow->itemTreeExpanded) {
            // An expanded item tree may take three quarters of the height less 77: with top at 677
            // the cap is 450, and with top at 80 it would be 2, so 20 is used.
            const int cap = std::max(20, static_cast<int>(std::trunc(0.75 * (top - 77))));
            T = std::min(T, cap);
        }
        // Adds up what the panes still to be placed will need. Each condition must match the one
        // under which that pane is placed further down, or the views would lose rows or the track
        // window would be cut short for nothing.
        int others = 1;  // the gap above the track window
        if (soundShown && soundFloatId == 0 && soundWindow) others += 32 + soundWindow->extraRowHeight + 1;
        if (timeSliderShown && timeSliderWindow) others += kTimeSliderHeight + 1;
        if (globalToolbarShown && globalToolbarWindow) others += globalToolbarWindow->barHeight + 1;
        if (toolToolbarShown && toolToolbarWindow && growWindow) others += kGrowBarHeight + 1;
        // With Hs 600, others 150 and a views minimum of 200, the largest height is 250: a stored
        // 300 becomes 250 and a stored 10 becomes 20. In a very low frame the 20 wins over the
        // minimum for the views.
        largestTrackHeight = std::max(Hs - others - kMinimumViewsHeight, 20);
        T = std::max(std::min(T, largestTrackHeight), 20);
        Place(trackWindow.get(), X, Y, W, T);
        trackWindow->UpdateLayout();
        Y += T + 1;
        H = AtLeast0(H - (T + 1));
        // The grow bar is shown only beside a docked track window, and this tells the toolbar step
        // below that there is one.
        trackPlaced = true;
    } else {
        // While the track window floats, trackShown stays true although its own window is hidden
        // here; only the float id tells the two cases apart.
        Hide(trackWindow.get());
    }

    // Sound window; while it floats the container draws it, and its own
    // window stays hidden.
    if (soundWindow) {
        if (soundShown && soundFloatId == 0) {
            const int S = 32 + soundWindow->extraRowHeight;
            Place(soundWindow.get(), X, Y, W, S);
            Y += S + 1;
            H = AtLeast0(H - (S + 1));
        } else {
            Hide(soundWindow.get());
        }
    }

    // Time slider.
    if (timeSliderShown && timeSliderWindow) {
        Place(timeSliderWindow.get(), X, Y, W, kTimeSliderHeight);
        // Placing it sizes it, which gives its slider the frame range and the
        // current frame and lays it out.
        timeSliderExtent = kTimeSliderHeight;
        Y += kTimeSliderHeight + 1;
        H = AtLeast0(H - (kTimeSliderHeight + 1));
    } else {
        Hide(timeSliderWindow.get());
    }

    // Global toolbar along the top edge; Y stays.
    if (globalToolbarShown && globalToolbarWindow) {
        ToolbarWindow* bar = globalToolbarWindow.get();
        const int B = bar->barHeight;
        // The window sits at top 0, so the matching bottom-up origin is the frame height less the
        // bar: for a frame 600 high and a bar of 30, originY is 570. Only H shrinks, as the space
        // comes off the upper end.
        MovePaneWindow(bar->GetHwnd(), X, 0, AtLeast0(W), B);
        bar->left = 0;
        bar->bottom = 0;
        bar->SetSize(AtLeast0(W), B);
        bar->originX = X;
        bar->originY = Hs - B + (kStatusHeight + 1);
        bar->Layout();
        globalToolbarHeight = B;
        H = AtLeast0(H - (B + 1));
        if (bar->shownState != 1) {
            ShowPaneWindow(bar->GetHwnd(), true);
            bar->shownState = 1;
        }
    } else {
        Hide(globalToolbarWindow.get());
    }

    // Tool toolbar down the left edge, with the grow bar above the track window.
    if (toolToolbarShown && toolToolbarWindow) {
        const int Tw = toolToolbarWindow->wrapWidth;
        if (trackPlaced && growWindow) {
            // Placed before X and W move past the tool column, so the bar spans the full width
            // like the track window under it.
            Place(growWindow.get(), X, Y, W, kGrowBarHeight);
            growExtent = kGrowBarHeight;
            growWindow->SetLimits(18, Hs - 50, T);
            growShown = true;
            Y += kGrowBarHeight + 1;
            H = AtLeast0(H - (kGrowBarHeight + 1));
        } else {
            Hide(growWindow.get());
        }
        Place(toolToolbarWindow.get(), X, Y, Tw, H);
        toolToolbarHeight = AtLeast0(H);
        toolToolbarWindow->Layout();
        X += Tw + 1;
        W = AtLeast0(W - (Tw + 1));
    } else {
        // No tool column (title mode): the grow bar goes with it.
        Hide(toolToolbarWindow.get());
        Hide(growWindow.get());
    }

    // Material pane at the left.
    if (materialShown && materialWindow) {
        const int M = materialWindow->paneWidth;
        Place(materialWindow.get(), X, Y, M, H);
        materialHeight = AtLeast0(H);
        X += M + 1;
        W = AtLeast0(W - (M + 1));
        materialWindow->frame = this;
    } else {
        Hide(materialWindow.get());
    }

    // Browser at the right edge.
    if (browserShown && browserWindow) {
        const int Bw = browserWindow->paneWidth;
        // With X 60, W 740 and a browser 200 wide, it starts at 600. W then drops to 539, so the
        // graphics area ends at 598 and column 599 stays as the gap.
        Place(browserWindow.get(), X + W - Bw, Y, Bw, H);
        browserHeight = AtLeast0(H);
        W = AtLeast0(W - (Bw + 1));
        browserWindow->frame = this;
    } else {
        Hide(browserWindow.get());
    }

    // The graphics window takes what is left, at least one pixel each way: its
    // views divide by their width and height.
    W = std::max(W, 1);
    H = std::max(H, 1);
    GraphicsArea* g = graphicsWindow.get();
    // Unlike the other panes, the graphics area is given a rectangle starting at 0, 0 in its own
    // window and an origin of 0. Its place in the frame is kept in graphicsX and graphicsY
    // instead.
    MovePaneWindow(g->GetHwnd(), X, height - Y - H, W, H);
    graphicsX = X;
    graphicsY = Y;
    graphicsHeight = H;
    g->SetRect(0, 0, W, H);
    g->left = 0;
    g->bottom = 0;
    g->originX = 0;
    g->originY = 0;
    if (g->shownState != 1) {
        ShowPaneWindow(g->GetHwnd(), true);
        g->shownState = 1;
    }
    graphicsRect[0] = 0;
    graphicsRect[1] = 0;
    graphicsRect[2] = W;
    graphicsRect[3] = H;
}

// Runs the layout again with the rectangle the frame already has, then draws the frame lines at
// once instead of waiting for a paint event. Without a drawer or a window only the layout is done.
void FrameWindow::RefreshLayout()
{
    SetRect(left, bottom, right - left, top - bottom);
    Draw3D* gdi = theDrawers.gdiDrawer;
    if (!gdi || !hwnd) return;
    BeginDrawing(gdi, "", -1, nullptr);
    gdi->BeginDraw(hwnd);
    DrawFrameLines(gdi);
    gdi->EndDraw(hwnd);
    EndDrawing("", -1, nullptr);
    plat::PresentWindowPicture(hwnd);
}

void FrameWindow::RelayoutGraphicsWindow()
{
    if (!graphicsWindow) return;
    GraphicsArea* g = graphicsWindow.get();
    // Gives the graphics area its present rectangle again, so it redoes its inner layout while the
    // other panes stay where they are.
    g->SetRect(g->left, g->bottom, g->right - g->left, g->top - g->bottom);
}

// --- Events ------------------------------------------------------------------------

int32_t FrameWindow::KxWinProc(WinEvent* event)
{
    // A hook on the frame takes every event, before any pane is looked at.
    if (eventHook) return eventHook(event);
    const int32_t kind = event->kind;
    // Relies on the mouse event kinds being numbered in one run from WE_BUTTON_DOWN to
    // WE_MOUSE_LEAVE.
    if (kind >= WE_BUTTON_DOWN && kind <= WE_MOUSE_LEAVE) {
        int x = event->code, y = static_cast<int>(event->extra);
        // For these two kinds the event's own numbers are not used as a position; the cursor is
        // asked instead, and the point stays -1, -1 when there is no OS layer.
        if (kind == WE_WHEEL || kind == WE_MOUSE_LEAVE) {
            int32_t cx = -1, cy = -1;
            if (OScontainer* os = OS()) os->utils->GetCursorPos(this, &cx, &cy);
            x = cx;
            y = cy;
        }
        // The first pane in this order that contains the point gets the event. Hidden panes become
        // null, and so do floating track and sound windows, whose origins no longer refer to the
        // frame.
        WindowObject* panes[] = {
            toolToolbarShown ? toolToolbarWindow.get() : nullptr,
            materialShown ? materialWindow.get() : nullptr,
            trackShown && trackFloatId == 0 ? trackWindow.get() : nullptr,
            soundShown && soundFloatId == 0 ? soundWindow.get() : nullptr,
            browserShown ? browserWindow.get() : nullptr,
            growShown ? growWindow.get() : nullptr,
        };
        for (WindowObject* pane : panes)
            if (InPane(pane, x, y)) return pane->KxWinProc(event);
    }
    if (kind == WE_PAINT) {
        Paint();
        return 0;
    }
    if (graphicsShown && graphicsWindow) return graphicsWindow->KxWinProc(event);
    return PassOn(event);
}

// Like the Dispatch functions after it, this tests no position: the caller has already chosen the
// pane. A pane that is hidden or missing leaves the event to the main window procedure.
int32_t FrameWindow::DispatchToBrowser(WinEvent* event)
{
    return browserShown && browserWindow ? Deliver(browserWindow.get(), event) : PassOn(event);
}

int32_t FrameWindow::DispatchToGrowBar(WinEvent* event)
{
    return growShown && growWindow ? Deliver(growWindow.get(), event) : PassOn(event);
}

int32_t FrameWindow::DispatchToMaterials(WinEvent* event)
{
    return materialShown && materialWindow ? Deliver(materialWindow.get(), event) : PassOn(event);
}

// Serves both toolbars, so the pointer decides which shown flag counts. Null, or a toolbar that is
// not one of the frame's two, is passed on.
int32_t FrameWindow::DispatchToToolbar(ToolbarWindow* toolbar, WinEvent* event)
{
    const bool shown = toolbar && ((toolbar == toolToolbarWindow.get() && toolToolbarShown) ||
                                   (toolbar == globalToolbarWindow.get() && globalToolbarShown));
    return shown ? Deliver(toolbar, event) : PassOn(event);
}

int32_t FrameWindow::DispatchToTrackWindow(WinEvent* event)
{
    // The float id is not checked, so a floating track window still takes events this way; the
    // sound window works alike.
    return trackShown && trackWindow ? Deliver(trackWindow.get(), event) : PassOn(event);
}

int32_t FrameWindow::DispatchToSoundWindow(WinEvent* event)
{
    return soundShown && soundWindow ? Deliver(soundWindow.get(), event) : PassOn(event);
}

int32_t FrameWindow::DispatchToTimeSlider(WinEvent* event)
{
    return timeSliderShown && timeSliderWindow ? Deliver(timeSliderWindow.get(), event) : PassOn(event);
}

int32_t FrameWindow::DispatchToItemList(WinEvent* event)
{
    return itemListShown && itemListWindow ? Deliver(itemListWindow.get(), event) : PassOn(event);
}

int32_t FrameWindow::DispatchToGraphEditor(WinEvent* event)
{
    return graphEditorShown && graphEditorWindow ? Deliver(graphEditorWindow.get(), event) : PassOn(event);
}

int32_t FrameWindow::DispatchToFloatingWindow(WinEvent* event)
{
    // A drag on the container runs its loop through the hook, shown or not.
    const bool takes = floatingContainer && (floatingShown || floatingContainer->eventHook);
    return takes ? Deliver(floatingContainer.get(), event) : PassOn(event);
}

// Tells each visible splitter bar where the mouse is and answers whether any of them changed, so
// the caller knows if a redraw is due.
bool FrameWindow::UpdateSplitterHover(plat::Window* window, int x, int y)
{
    // The point in the bar's own window: only panes with the same owner share
    // a coordinate system.
    // The container's own window counts as the owner of the panes inside it.
    plat::Window* container = floatingContainer ? floatingContainer->GetHwnd() : nullptr;
    auto ownerOf = [container](plat::Window* w) {
        if (w && w == container) return w;
        return w ? plat::GetParent(w) : nullptr;
    };
    auto local = [&](const BaseWindow* bar, int& bx, int& by) {
        if (bar && bar->GetHwnd() && ownerOf(window) == ownerOf(bar->GetHwnd())) {
            bx = x - bar->originX;
            by = y - bar->originY;
        } else {
            // A point far outside the bar, so a bar under another owner is told that the mouse is
            // not on it.
            bx = by = -9999;
        }
    };
    bool changed = false;
    int bx, by;
    if (trackShown) {
        if (growWindow) {
            local(growWindow.get(), bx, by);
            // The call stands on the right of |=, which does not stop early, so the remaining bars
            // are updated even after one has changed. That lets the bar just left drop its hover
            // state in the same pass.
            changed |= growWindow->SetHover(bx, by);
        }
        if (trackWindow) {
            local(trackWindow.get(), bx, by);
            changed |= trackWindow->UpdateBarHover(bx, by);
        }
    }
    if (graphEditorShown && graphEditorWindow) {
        local(graphEditorWindow.get(), bx, by);
        changed |= graphEditorWindow->UpdateBarHover(bx, by);
    }
    if (floatingShown && floatingContainer) changed |= floatingContainer->UpdateBarHover(window, x, y);
    return changed;
}

// --- The floating timeline ---------------------------------------------------------

void FrameWindow::UpdateFloatingWindow(Project* project)
{
    // No project counts as no screen, which docks the floating panes and hides the container.
    UpdateFloatingWindowFor(project ? project->editedScreen : nullptr);
}

// Decides which timeline panes float for this screen, then shows or hides the container, moves the
// panes and only then sizes it, so that its layout sees the final set. A sequence can float only
// the track window; a scene can also float the graph editor and, if it has any, its sounds.
void FrameWindow::UpdateFloatingWindowFor(EditableScreen* screen)
{
    const bool timeTrack = theSettings.floatTimeTrack;
    bool graph = false, track = false, sound = false;
    switch (screen ? screen->GetScreenKind() : -1) {
    case SCREEN_SEQUENCE: track = timeTrack; break;
    case SCREEN_SCENE:
        graph = theToolbarOptions.graphEditor;
        track = timeTrack;
        sound = timeTrack && screen->HasSounds();
        break;
    default: break;
    }
    ShowFloatingWindow(graph || track || sound, screen);
    FloatGraphEditor(graph);
    FloatTrackWindow(track);
    FloatSoundWindow(sound);
    if (ContainerWindow* c = floatingContainer.get()) {
        plat::Window* window = c->GetHwnd();
        // With a live window the layout follows its client area; otherwise the container keeps its
        // size and only arranges its panes again.
        if (window && plat::IsWindow(window)) {
            const plat::Rect client = plat::GetClientRect(window);
            c->SetRect(0, 0, client.Width(), client.Height());
        } else {
            c->Relayout();
        }
        if (floatingShown) c->DrawNow();
    }
    Invalidate(nullptr);
}

void FrameWindow::ShowFloatingWindow(bool show, EditableScreen* screen)
{
    // Set even when there is no container, which is why users of this flag also test the pointer.
    floatingShown = show;
    ContainerWindow* c = floatingContainer.get();
    if (!c) return;
    // The screen is passed on before the early return below, so a container that stays visible
    // still learns of a new screen.
    c->SetScreen(screen);
    const int32_t state = show ? 1 : 0;
    if (c->shownState == state) return;
    ShowPaneWindow(c->GetHwnd(), show);
    c->shownState = state;
}

// Moves a pane between the frame and the container. A floatId of 0 means docked, and any other
// value is the id the container gave the pane. Asking for the state it is already in does nothing,
// so callers may repeat the request freely.
void FrameWindow::FloatPane(WindowObject* pane, int32_t order, int32_t* floatId, bool on)
{
    ContainerWindow* c = floatingContainer.get();
    if (!pane || !c || on == (*floatId != 0)) return;
    Draw3D* gdi = theDrawers.gdiDrawer;
    auto reparent = [&](plat::Window* parent) {
        plat::Window* own = pane->GetHwnd();
        if (!own || !parent) return;
        if (gdi) gdi->SetParentWindow(own, parent);
        else plat::SetParent(own, parent);
    };
    if (on) {
        *floatId = c->AddPane(pane, order);
        reparent(c->GetHwnd());
        // The container draws the pane and hands it its events: its own
        // window never shows there.
        Hide(pane);
        pane->owner = c;
    } else {
        // Needs the id, so it must run before the id is set to 0.
        c->RemovePane(*floatId);
        *floatId = 0;
        reparent(hwnd);
        pane->owner = this;
    }
    // Comes last because the layout reads the float id to decide whether the pane takes up space
    // in the frame.
    Relayout();
}

void FrameWindow::FloatTrackWindow(bool on) { FloatPane(trackWindow.get(), kTrackPaneOrder, &trackFloatId, on); }

void FrameWindow::FloatSoundWindow(bool on) { FloatPane(soundWindow.get(), kSoundPaneOrder, &soundFloatId, on); }

void FrameWindow::FloatGraphEditor(bool on)
{
    // The same test as in FloatPane, repeated so that an unchanged request also leaves
    // graphEditorShown and the editor's window alone.
    if (!graphEditorWindow || on == (graphEditorFloatId != 0)) return;
    FloatPane(graphEditorWindow.get(), kGraphPaneOrder, &graphEditorFloatId, on);
    graphEditorShown = on;
    // Docked, the graph editor is not shown at all.
    if (!on) Hide(graphEditorWindow.get());
}

// --- Titles ------------------------------------------------------------------------

namespace {

// Turns null into an empty string, so the title functions can join optional parts without testing
// each one.
std::string Text(const char* s) { return s ? s : ""; }

} // namespace

// The other title functions end here. The text is kept in the frame even when there is no status
// window to show it.
void FrameWindow::SetTitleText(const char* text)
{
    title = Text(text);
    if (statusWindow) statusWindow->SetTitle(title);
}

void FrameWindow::SetTitle(const char* prefix, const char* name)
{
    SetTitleText((Text(prefix) + Text(name)).c_str());
}

void FrameWindow::SetObjectTitle(const char* objectName, const char* suffix)
{
    SetTitleText(("Object: " + Text(objectName) + Text(suffix)).c_str());
}

void FrameWindow::SetLabelledTitle(const char* label, const char* name, const char* suffix)
{
    SetTitleText((Text(label) + ": " + Text(name) + Text(suffix)).c_str());
}

// "Head", "Smile" and "*" give "Object: Head, Morph Target: Smile*".
void FrameWindow::SetMorphTargetTitle(const char* objectName, const char* morphTargetName, const char* suffix)
{
    SetTitleText(("Object: " + Text(objectName) + ", Morph Target: " + Text(morphTargetName) + Text(suffix)).c_str());
}

// Answers false without touching *down when the tool column is hidden, so the caller must check
// the result before reading it.
bool FrameWindow::GetToolButtonState(int32_t command, bool* down) const
{
    if (!toolToolbarShown || !toolToolbarWindow) return false;
    return toolToolbarWindow->GetButtonDown(command, down);
}

// Resets the progress to 0 and draws the status line at once, so the name is visible before the
// reading starts. Does nothing without a frame or a status window.
void ShowReadingStatus(const char* name)
{
    StatusWindow* status = theFrame ? theFrame->GetStatusWindow() : nullptr;
    if (!status) return;
    status->progressShown = true;
    status->progress = 0;
    status->leftText = "Reading: " + Text(name);
    theFrame->DrawStatusWindow();
}
