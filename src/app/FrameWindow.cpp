#include "app/FrameWindow.h"

#include "app/AppState.h"
#include "app/GraphicsWindow.h"
#include "draw/Draw3D.h"

#include <cstdio>

void FrameWindow::DrawStatusWindow()
{
    StatusWindow* status = GetStatusWindow();
    if (!status) return;
    statusRedraws++;
    if (status->GetHwnd()) plat::InvalidateWindow(status->GetHwnd());
}

void FrameWindow::DrawGraphicsWindows(uint32_t)
{
    if (!graphicsWindow) return;
    graphicsWindow->DrawGraphicsWindows();
    Draw3D* drawer = ViewBackEnd();
    if (!drawer) return;
    graphicsWindow->BeginDrawing(drawer, "FrameWindow", __LINE__, "FrameWindow::SwapBuffers");
    drawer->BeginDraw(graphicsWindow->GetHwnd());
    drawer->SwapBuffers();
    drawer->EndDraw(graphicsWindow->GetHwnd());
    graphicsWindow->EndDrawing("FrameWindow", __LINE__, "FrameWindow::SwapBuffers");
}

void ShowReadingStatus(const char* name)
{
    StatusWindow* status = theFrame ? theFrame->GetStatusWindow() : nullptr;
    if (!status) return;
    char text[260];
    std::snprintf(text, sizeof text, "Reading: %s", name ? name : "");
    status->progressShown = true;
    status->progress = 0;
    status->leftText = text;
    theFrame->DrawStatusWindow();
}
