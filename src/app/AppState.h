// Program-wide state of the application shell that other subsystems read.
#pragma once

#include "foundation/KeyState.h"
#include "foundation/OSWindowObject.h"
#include "platform/Window.h"

#include <cstdint>
#include <string>

class BaseWindow;
class FrameWindow;

// The frame window object; null until start-up has made it.
extern FrameWindow* theFrame;
// The main window object (theMainWindow) and the held keys (theKeyState) live
// with the OS layer, which sends commands to the one and keeps the other.

// The help document found at start-up; empty when there is none.
extern std::string theHelpFilePath;

// The program's default shading of a new pane (0 wireframe, 1 flat, 2 smooth).
extern int32_t theDefaultPaneShading;
// Scene playback runs: the key map ignores some keys, the toolbar greys and
// the time slider takes no presses.
extern bool ScenePlaybackRunning;
// True while a view popup menu is tracked; the panes ignore the mouse then.
extern bool thePopupMenuActive;
