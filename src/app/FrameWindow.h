// The frame window: the main window's object that holds every pane. Start-up
// makes one (theFrame); until then message boxes have no owner.
#pragma once

#include "app/BaseWindow.h"
#include "app/StatusWindow.h"

#include <cstdint>
#include <memory>
#include <string>

class GraphicsWindow;

class FrameWindow : public BaseWindow {
public:
    using BaseWindow::BaseWindow;

    // The 3D area; the frame lays it out and forwards to it.
    GraphicsWindow* graphicsWindow = nullptr;
    // Redraws the graphics window's panes and presents them; target tick 0
    // presents at once.
    void DrawGraphicsWindows(uint32_t targetTick);
    // The pointer at (x, y) in frame coordinates may hover a splitter.
    void UpdateSplitterHover(int x, int y) { (void)x, (void)y; }
    // The tool toolbar, the time slider and the track window draw again.
    void DrawToolbarWindow() { toolbarRedraws++; }
    void UpdateTimeline() { timelineUpdates++; }
    void InvalidateTrackWindow() { trackRedraws++; }
    // The main window's caption.
    void SetTitle(const char* text) { title = text ? text : ""; }
    std::string title;
    int toolbarRedraws = 0, timelineUpdates = 0, trackRedraws = 0;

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
