// Program-wide state of the application shell that other subsystems read.
#pragma once

#include "platform/Window.h"

#include <cstdint>
#include <string>

class BaseWindow;
class FrameWindow;

// The frame window object; null until start-up has made it.
extern FrameWindow* theFrame;
// The main window object and its handle; null until the main window exists.
extern BaseWindow* theMainWindow;
plat::Window* MainWindowHandle();

// The help document found at start-up; empty when there is none.
extern std::string theHelpFilePath;

// The held modifier keys, kept by the main message loop and by the message pumps
// of long operations. ctrlAndShift is ctrl && shift.
struct KeyStateFlags {
    bool ctrl = false;
    bool shift = false;
    bool alt = false;
    bool space = false;
    bool ctrlAndShift = false;
};
extern KeyStateFlags KeyState;

// The program's default shading of a new pane (0 wireframe, 1 flat, 2 smooth).
extern int32_t DefaultPaneShading;
// True while a view popup menu is tracked; the panes ignore the mouse then.
extern bool PopupMenuActive;
