// The frame's redraw entry points: panes are drawn straight into their windows
// through a drawing back end rather than by waiting for paint messages, so an
// edit shows at once. The views are drawn into the back buffer and presented,
// during playback not before the frame's due tick.
#include "app/FrameWindow.h"

#include "app/AppState.h"
#include "app/ContainerWindow.h"
#include "app/GraphicsArea.h"
#include "foundation/Messages.h"
#include "app/PaneWindows.h"
#include "app/Settings.h"
#include "app/StatusWindow.h"
#include "app/ToolbarWindow.h"
#include "draw/DrawerRoles.h"
#include "app/TimelineWindows.h"
#include "platform/MessageQueue.h"
#include "platform/System.h"

namespace {

// Label of the drawing brackets opened here (diagnostics only).
constexpr const char* kRedrawBracketFile = "src/app/Redraw.cpp";

constexpr uint32_t kToolTipsBit = 1u << 9;

PacingClock systemClock;
PacingClock* pacingClock = &systemClock;


void SelectDrawBuffer(WindowObject* window, int32_t buffer)
{
    if (window->drawBuffer == buffer) return;
    window->drawBuffer = buffer;
    if (window->drawContext) window->drawContext->SetDrawToFront(buffer != 0);
}

// The graphics window's drawing outside a paint: separators, the views and
// the current editor's marks, all in its Draw. The drawer's end of drawing
// hands what was drawn to the driver. Presented at once, the picture is
// swapped before that end: binding the context again only to swap costs a
// context switch, and an off-screen context reads its whole image back at
// every release.
void DrawViews(GraphicsArea* g, Draw3D* view, bool present = false)
{
    if (!g || !view) return;
    plat::Window* window = g->GetHwnd();
    g->BeginDrawing(view, kRedrawBracketFile, __LINE__, "GraphicsWindow::DrawGraphicsWindows");
    view->BeginDraw(window);
    g->Draw(view, 0);
    if (g->OverlaysApart()) {
        view->KeepFrame(g->left, g->bottom, g->right, g->top);
        g->DrawOverlays(view);
    }
    if (present) view->SwapBuffers();
    view->EndDraw(window);
    g->EndDrawing(kRedrawBracketFile, __LINE__, "GraphicsWindow::DrawGraphicsWindows");
}

} // namespace

uint32_t PacingClock::Tick() { return plat::GetTickCount(); }
void PacingClock::Sleep(uint32_t milliseconds) { plat::Sleep(milliseconds); }

PacingClock* SetPacingClock(PacingClock* clock)
{
    PacingClock* previous = pacingClock;
    pacingClock = clock ? clock : &systemClock;
    return previous;
}

PacingClock& ThePacingClock() { return *pacingClock; }

void WaitForTick(uint32_t target)
{
    // Sleep to the due tick: the frame is shown at the same time as a spinning
    // wait would show it, without keeping a processor busy meanwhile.
    for (;;) {
        const int32_t remaining = static_cast<int32_t>(target - pacingClock->Tick());
        if (remaining <= 0) return;
        pacingClock->Sleep(static_cast<uint32_t>(remaining));
    }
}

// --- The frame itself --------------------------------------------------------------

void FrameWindow::Paint()
{
    // Our panes keep a picture that only the program draws: a repaint the
    // frame asked for is made here, once for every invalidation before it.
    // The views of such a repaint go to the driver first and are presented
    // last, as DrawGraphicsWindows does: the driver rasterises them on its
    // own threads while the frame and the panes are drawn here.
    const bool panes = panesInvalid;
    panesInvalid = false;
    GraphicsArea* g = graphicsWindow.get();
    const bool views = panes && theDrawers.openGLDrawing && g;
    if (views) {
        SelectDrawBuffer(g, 0);
        DrawViews(g, ViewBackEnd());
        graphicsRedraws++;
    }
    Draw3D* gdi = theDrawers.gdiDrawer;
    if (gdi && hwnd) {
        BeginDrawing(gdi, kRedrawBracketFile, __LINE__, "FrameWindow::Paint");
        gdi->BeginPaint(hwnd);
        DrawFrameLines(gdi);
        gdi->EndPaint(hwnd);
        EndDrawing(kRedrawBracketFile, __LINE__, "FrameWindow::Paint");
        plat::PresentWindowPicture(hwnd);
    }
    if (panes) {
        DrawToolbarWindow();
        DrawGlobalToolbarWindow();
        DrawStatusWindow();
        DrawMaterialWindow();
        DrawBrowserWindow();
        DrawTimeSliderWindow();
        DrawTrackWindow();
        DrawSoundWindow();
        DrawGrowWindow();
    }
    if (views) {
        SwapBuffers();
        SelectDrawBuffer(g, 1);
    }
}

void FrameWindow::Invalidate(const plat::Rect*)
{
    BaseWindow* panes[] = {
        browserShown ? browserWindow.get() : nullptr,
        growShown ? growWindow.get() : nullptr,
        statusShown ? statusWindow.get() : nullptr,
        toolToolbarShown ? toolToolbarWindow.get() : nullptr,
        globalToolbarShown ? globalToolbarWindow.get() : nullptr,
        materialShown ? materialWindow.get() : nullptr,
        trackShown ? trackWindow.get() : nullptr,
        soundShown ? soundWindow.get() : nullptr,
        timeSliderShown ? timeSliderWindow.get() : nullptr,
        graphicsWindow.get(),
    };
    for (BaseWindow* pane : panes)
        if (pane && pane->GetHwnd()) plat::InvalidateWindow(pane->GetHwnd());
    if (!hwnd || !plat::IsWindow(hwnd)) return;
    plat::InvalidateWindow(hwnd);
    if (!panesInvalid) {
        panesInvalid = true;
        plat::PostMessage(hwnd, plat::WM_PAINT, 0, 0);
    }
}

void FrameWindow::DrawFrameWindow()
{
    Draw3D* gdi = theDrawers.gdiDrawer;
    if (!gdi || !hwnd) return;
    BeginDrawing(gdi, kRedrawBracketFile, __LINE__, "FrameWindow::DrawFrameWindow");
    gdi->BeginDraw(hwnd);
    DrawFrameLines(gdi);
    gdi->EndDraw(hwnd);
    EndDrawing(kRedrawBracketFile, __LINE__, "FrameWindow::DrawFrameWindow");
    plat::PresentWindowPicture(hwnd);
}

void FrameWindow::DrawFrameLines(Draw3D* context)
{
    if (!context) return;
    context->Begin2D(left, bottom, right - 1, top - 1);
    context->SetColourAlt(0);
    auto line = [&](int x0, int y0, int x1, int y1) {
        context->MoveTo2D(x0, y0);
        context->LineTo2D(x1, y1);
    };
    // The line along the top of a pane, one pixel past its left edge.
    auto over = [&](const BaseWindow* p) {
        line(p->originX + p->left - 1, p->originY + p->top, p->originX + p->right, p->originY + p->top);
    };
    if (statusShown && statusWindow) {
        const StatusWindow* s = statusWindow.get();
        line(s->left - 10, s->top, s->right, s->top);
    }
    if (trackShown && trackFloatId == 0 && trackWindow) over(trackWindow.get());
    if (soundShown && soundFloatId == 0 && soundWindow) over(soundWindow.get());
    if (timeSliderShown && timeSliderWindow) over(timeSliderWindow.get());
    if (growShown && growWindow) {
        const GrowWindow* g = growWindow.get();
        const int ox = g->originX, oy = g->originY;
        context->MoveTo2D(ox + g->right, oy + g->bottom);
        context->LineTo2D(ox + g->right, oy + g->top);
        context->LineTo2D(ox + g->left - 1, oy + g->top);
    }
    if (toolToolbarShown && toolToolbarWindow) {
        const ToolbarWindow* t = toolToolbarWindow.get();
        line(t->originX + t->right, t->originY + t->bottom - 1, t->originX + t->right, t->originY + t->top);
    }
    if (globalToolbarShown && globalToolbarWindow) {
        const ToolbarWindow* t = globalToolbarWindow.get();
        line(t->originX + t->left, t->originY + t->bottom - 1, t->originX + t->right, t->originY + t->bottom - 1);
    }
    if (materialShown && materialWindow) {
        const MaterialWindow* m = materialWindow.get();
        line(m->originX + m->right, m->originY + m->bottom - 1, m->originX + m->right, m->originY + m->top);
    }
    if (browserShown && browserWindow) {
        const BrowserWindow* b = browserWindow.get();
        line(b->originX + b->left - 1, b->originY + b->bottom - 1, b->originX + b->left - 1, b->originY + b->top);
    }
    context->End2D();
}

// --- Panes -------------------------------------------------------------------------

void FrameWindow::RedrawPane(WindowObject* pane, bool shown, const char* label)
{
    if (shown && pane) pane->DrawAndPresent(label);
}

void FrameWindow::DrawToolbarWindow()
{
    RedrawPane(toolToolbarWindow.get(), toolToolbarShown, "FrameWindow::DrawToolbarWindow");
}

void FrameWindow::DrawGlobalToolbarWindow() { RedrawPane(globalToolbarWindow.get(), globalToolbarShown, nullptr); }

void FrameWindow::DrawStatusWindow()
{
    if (!GetStatusWindow()) return;
    statusRedraws++;
    if (!theDrawers.gdiDrawer) {
        if (statusWindow->GetHwnd()) plat::InvalidateWindow(statusWindow->GetHwnd());
        return;
    }
    RedrawPane(statusWindow.get(), statusShown, "FrameWindow::DrawStatusWindow");
}

void FrameWindow::DrawMaterialWindow()
{
    RedrawPane(materialWindow.get(), materialShown, "FrameWindow::DrawMaterialWindow");
}

void FrameWindow::DrawBrowserWindow() { RedrawPane(browserWindow.get(), browserShown, nullptr); }

void FrameWindow::DrawTimeSliderWindow()
{
    RedrawPane(timeSliderWindow.get(), timeSliderShown, "FrameWindow::DrawTimeSliderWindow");
}

void FrameWindow::DrawTrackWindow()
{
    if (trackShown && trackFloatId != 0 && floatingContainer) floatingContainer->DrawPane(trackWindow.get());
    else RedrawPane(trackWindow.get(), trackShown, "FrameWindow::DrawTrackWindow");
}

void FrameWindow::DrawSoundWindow()
{
    RedrawPane(soundWindow.get(), soundShown && soundFloatId == 0, "FrameWindow::DrawSoundWindow");
}

void FrameWindow::DrawGrowWindow() { RedrawPane(growWindow.get(), growShown, nullptr); }

// --- Views -------------------------------------------------------------------------

void FrameWindow::DrawGraphicsWindows(uint32_t targetTick)
{
    GraphicsArea* g = graphicsWindow.get();
    if (!theDrawers.openGLDrawing) {
        ShowMessage("FrameWindow::DrawGraphicsWindows() with GUseOpenGL == FALSE!!!!");
        if (theFrame && g) {
            DrawViews(g, theDrawers.gdiDrawer);
            if (g->GetHwnd()) plat::PresentWindowPicture(g->GetHwnd());
        }
        return;
    }
    if (!g) return;
    SelectDrawBuffer(g, 0);
    // A frame with a due tick is drawn, then waited for, then presented.
    const bool paced = targetTick != 0;
    DrawViews(g, ViewBackEnd(), !paced);
    graphicsRedraws++;
    if (paced) {
        WaitForTick(targetTick);
        SwapBuffers();
    }
    SelectDrawBuffer(g, 1);
}

void FrameWindow::DrawGraphicsOverlay()
{
    GraphicsArea* g = graphicsWindow.get();
    Draw3D* view = theDrawers.openGLDrawing ? ViewBackEnd() : nullptr;
    if (!g || !view || !g->OverlaysApart()) {
        DrawGraphicsWindows(0);
        return;
    }
    SelectDrawBuffer(g, 0);
    plat::Window* window = g->GetHwnd();
    g->BeginDrawing(view, kRedrawBracketFile, __LINE__, "FrameWindow::DrawGraphicsOverlay");
    view->BeginDraw(window);
    const bool restored = view->RestoreFrame(g->left, g->bottom, g->right, g->top);
    if (restored) {
        g->DrawOverlays(view);
        view->SwapBuffers();
    }
    view->EndDraw(window);
    g->EndDrawing(kRedrawBracketFile, __LINE__, "FrameWindow::DrawGraphicsOverlay");
    if (!restored) {
        DrawGraphicsWindows(0);
        return;
    }
    overlayRedraws++;
    SelectDrawBuffer(g, 1);
}

void FrameWindow::SwapBuffers()
{
    GraphicsArea* g = graphicsWindow.get();
    Draw3D* view = ViewBackEnd();
    if (!g || !view) return;
    plat::Window* window = g->GetHwnd();
    g->BeginDrawing(view, kRedrawBracketFile, __LINE__, "FrameWindow::SwapBuffers");
    view->BeginDraw(window);
    view->SwapBuffers();
    view->EndDraw(window);
    g->EndDrawing(kRedrawBracketFile, __LINE__, "FrameWindow::SwapBuffers");
}

// --- Invalidations -----------------------------------------------------------------

namespace {

void InvalidateInOwner(WindowObject* pane, const ContainerWindow* floating, bool floatingShown)
{
    if (!pane) return;
    TopLevelWindow* owner = pane->owner;
    if (!owner) return;
    const plat::Rect rect{pane->originX, pane->originY, pane->originX + pane->width, pane->originY + pane->height};
    owner->Invalidate(&rect);
    if (floating && floatingShown) owner->repaintPending = true;
}

} // namespace

void FrameWindow::InvalidateTrackWindow()
{
    if (trackShown) InvalidateInOwner(trackWindow.get(), floatingContainer.get(), floatingShown);
}

void FrameWindow::InvalidateSoundWindow()
{
    if (soundShown) InvalidateInOwner(soundWindow.get(), floatingContainer.get(), floatingShown);
}

void FrameWindow::InvalidateTimeSlider()
{
    if (timeSliderShown) Invalidate(nullptr);
}

void FrameWindow::InvalidateGraphEditor()
{
    if (!graphEditorShown || !graphEditorWindow || !graphEditorWindow->owner) return;
    // The floating container draws its panes into its own window; a repaint
    // asked of it never reached the pane, so the pane is drawn at once.
    if (auto* container = dynamic_cast<ContainerWindow*>(graphEditorWindow->owner))
        container->DrawPane(graphEditorWindow.get());
    else
        graphEditorWindow->owner->Invalidate(nullptr);
}

void FrameWindow::InvalidateFloatingWindow()
{
    if (floatingShown && floatingContainer && floatingContainer->repaintPending) floatingContainer->Invalidate(nullptr);
}

void FrameWindow::RedrawAll()
{
    // Everything is drawn here: a repaint asked for earlier has nothing left to do.
    panesInvalid = false;
    SetRect(left, bottom, right - left, top - bottom);
    DrawFrameWindow();
    InvalidateTrackWindow();
    DrawToolbarWindow();
    DrawGlobalToolbarWindow();
    InvalidateTimeSlider();
    if (trackShown && growWindow && growWindow->owner) growWindow->owner->Invalidate(nullptr);
    DrawMaterialWindow();
    DrawBrowserWindow();
    DrawGraphicsWindows(0);
    InvalidateFloatingWindow();
    InvalidateSoundWindow();
    DrawStatusWindow();
}

void FrameWindow::BeginInteractiveDrag()
{
    savedTooltips = (theSettings.guiSettings & kToolTipsBit) != 0;
    theSettings.guiSettings &= ~kToolTipsBit;
    if (graphicsWindow) SelectDrawBuffer(graphicsWindow.get(), 0);
}

void FrameWindow::EndInteractiveDrag()
{
    if (savedTooltips) theSettings.guiSettings |= kToolTipsBit;
    else theSettings.guiSettings &= ~kToolTipsBit;
    if (graphicsWindow) SelectDrawBuffer(graphicsWindow.get(), 1);
}
