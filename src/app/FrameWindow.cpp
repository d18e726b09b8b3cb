#include "app/FrameWindow.h"

#include "app/AppState.h"

#include <cstdio>

void FrameWindow::DrawStatusWindow()
{
    StatusWindow* status = GetStatusWindow();
    if (!status) return;
    statusRedraws++;
    if (status->GetHwnd()) plat::InvalidateWindow(status->GetHwnd());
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
