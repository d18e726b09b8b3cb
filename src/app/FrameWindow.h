// The frame window: the main window's object that holds every pane. Start-up
// makes one (theFrame); until then message boxes have no owner.
#pragma once

#include "app/BaseWindow.h"
#include "app/StatusWindow.h"

#include <memory>

class FrameWindow : public BaseWindow {
public:
    using BaseWindow::BaseWindow;

    // The status window, when the frame shows one.
    StatusWindow* GetStatusWindow() const { return statusShown ? statusWindow.get() : nullptr; }
    void SetStatusWindow(std::unique_ptr<StatusWindow> window, bool shown)
    {
        statusWindow = std::move(window);
        statusShown = shown;
    }
    // Redraws the status window when it is shown.
    void DrawStatusWindow();
    int statusRedraws = 0;

private:
    std::unique_ptr<StatusWindow> statusWindow;
    bool statusShown = false;
};

// "Reading: %s" with the name as the status text, progress shown from 0.
void ShowReadingStatus(const char* name);
