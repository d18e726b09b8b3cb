#include "app/BaseWindow.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/MainProcedure.h"
#include "draw/Draw3D.h"
#include "draw/DrawerRoles.h"
#include "platform/Drawing2D.h"

#include <algorithm>
#include <cstring>

void BaseWindow::BeginDrawing(Draw3D* context, const char*, int, const char*)
{
    // A second bracket without the end of the first gives the first context
    // its own extent back before it is left.
    if (drawContext && drawContext != context) drawContext->SetExtentSource(keptExtentSource);
    if (context && context != drawContext) keptExtentSource = context->SetExtentSource(&height);
    drawContext = context;
}

void BaseWindow::EndDrawing(const char*, int, const char*)
{
    // The context outlives this bracket and may outlive this object: it must
    // not go on reading this object's extent.
    if (drawContext) drawContext->SetExtentSource(keptExtentSource);
    keptExtentSource = nullptr;
    drawContext = nullptr;
}

void BaseWindow::Invalidate(const plat::Rect*)
{
    if (hwnd)
        plat::InvalidateWindow(hwnd);
}

void BaseWindow::Paint()
{
    if (!drawContext)
        return;
    drawContext->BeginPaint(hwnd);
    Draw(drawContext, 0);
    drawContext->EndPaint(hwnd);
}

void BaseWindow::Draw(Draw3D* context, int)
{
    if (!context)
        return;
    const DrawRect kept = context->GetClipRect();
    context->SetClipRect(DrawRect{left, bottom, right - 1, top - 1});
    context->SetColourBytes(78, 123, 89);
    context->FillRect2D(left, bottom, right, top);
    context->SetColourRGB(0x00FFFFFF);
    context->FrameRect2D(left + 10, bottom + 10, right - 10, top - 10);
    const int w = context->GetTextExtent(name);
    context->SetRasterPos2D((left + right - w) / 2, (bottom + top) / 2 - 7);
    context->DrawText(name);
    context->SetClipRect(kept);
}

void BaseWindow::DrawAndPresent(const char* label)
{
    Draw3D* gdi = theDrawers.gdiDrawer;
    if (!gdi || !hwnd) return;
    BeginDrawing(gdi, label ? "src/app/BaseWindow.cpp" : "", label ? __LINE__ : -1, label);
    gdi->BeginDraw(hwnd);
    gdi->Begin2D(left, bottom, right - 1, top - 1);
    Draw(gdi, 0);
    gdi->End2D();
    gdi->EndDraw(hwnd);
    EndDrawing(label ? "src/app/BaseWindow.cpp" : "", label ? __LINE__ : -1, label);
    plat::PresentWindowPicture(hwnd);
}

void BaseWindow::Redraw()
{
    if (drawContext)
        Draw(drawContext, 0);
}

void BaseWindow::SetRect(int x, int y, int w, int h)
{
    left = x;
    bottom = y;
    right = x + w;
    top = y + h;
    width = w;
    height = h;
}

int32_t BaseWindow::KxWinProc(WinEvent* event)
{
    return static_cast<int32_t>(MainWndProc(event->window, event->message, event->wParam, event->lParam));
}

void BaseWindow::SetSize(int w, int h)
{
    right = left + w;
    top = bottom + h;
    width = w;
    height = h;
}

void BaseWindow::SetOuterRect(int, int, int, int) {}

void BaseWindow::ScrollContents(int dy, int rectLeft, int rectBottom, int rectRight, int rectTop, bool repaint)
{
    // A scroll from inside a drawing (a drag hook) keeps that drawing's bracket.
    const bool bracket = drawContext == nullptr;
    if (bracket) BeginDrawing(theDrawers.gdiDrawer, "", -1, nullptr);
    plat::DrawingContext* dc = hwnd ? plat::GetWindowContext(hwnd) : nullptr;
    const plat::PixelRows rows = dc ? dc->Picture() : plat::PixelRows{};
    if (rows.Valid() && dy != 0) {
        // The picture's rows count from the bottom, as the rectangle does.
        const int x0 = std::max(rectLeft, 0), x1 = std::min(rectRight, rows.width);
        const int y0 = std::max(rectBottom, 0), y1 = std::min(rectTop, rows.height);
        const size_t span = x0 < x1 ? size_t(x1 - x0) * size_t(rows.bitsPerPixel / 8) : 0;
        // Scrolling down (dy > 0) moves row r + dy to row r: fill from the
        // bottom so that no source row is overwritten before it is read.
        auto move = [&](int row) {
            const int from = row + dy;
            if (from >= y0 && from < y1) std::memmove(rows.At(x0, row), rows.At(x0, from), span);
        };
        if (span) {
            if (dy > 0)
                for (int row = y0; row < y1; row++) move(row);
            else
                for (int row = y1 - 1; row >= y0; row--) move(row);
        }
    }
    if (bracket) EndDrawing("", -1, nullptr);
    // The uncovered strip is drawn again by the repaint.
    if (repaint) Invalidate(nullptr);
}

WindowObject::WindowObject(plat::Window* window, TopLevelWindow* ownerWindow) : BaseWindow(window), owner(ownerWindow)
{
    name = "WindowObject";
}

void WindowObject::BeginDrawing(Draw3D* context, const char* file, int line, const char* function)
{
    BaseWindow::BeginDrawing(context, file, line, function);
    if (context) context->SetDrawToFront(false);
}

TopLevelWindow::TopLevelWindow(plat::Window* window) : WindowObject(window, this) {}

void TopLevelWindow::SetOuterRect(int l, int t, int w, int h)
{
    outerLeft = l;
    outerTop = t;
    outerRight = l + w;
    outerBottom = t + h;
}

bool WindowObject::TellFrameOfPointer(int32_t x, int32_t y)
{
    if (!theFrame) return false;
    theFrame->UpdateSplitterHover(GetHwnd(), x + originX, y + originY);
    return true;
}
