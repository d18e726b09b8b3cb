#include "app/BaseWindow.h"

#include "app/MainWndProc.h"
#include "draw/Draw3D.h"

void BaseWindow::BeginDrawing(Draw3D* context, const char*, int, const char*)
{
    drawContext = context;
    if (context)
        context->SetViewport(left, bottom, right - 1, top - 1);
}

void BaseWindow::EndDrawing(const char*, int, const char*)
{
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

void BaseWindow::ScrollContents(int, int, int, int, int)
{
    // Our panes redraw from their own state, so a scroll repaints the window.
    Invalidate(nullptr);
}

WindowObject::WindowObject(plat::Window* window, TopLevelWindow* ownerWindow) : BaseWindow(window), owner(ownerWindow)
{
    name = "WindowObject";
}

void WindowObject::BeginDrawing(Draw3D* context, const char* file, int line, const char* function)
{
    BaseWindow::BeginDrawing(context, file, line, function);
}

TopLevelWindow::TopLevelWindow(plat::Window* window) : WindowObject(window, this) {}

void TopLevelWindow::SetOuterRect(int l, int t, int w, int h)
{
    outerLeft = l;
    outerTop = t;
    outerRight = l + w;
    outerBottom = t + h;
}
