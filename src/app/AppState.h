// Program-wide state of the application shell that other subsystems read.
#pragma once

#include "foundation/KeyState.h"
#include "foundation/OSWindowObject.h"
#include "platform/Window.h"

#include <string>

class BaseWindow;
class FrameWindow;

// The frame window object; null until start-up has made it.
extern FrameWindow* theFrame;
// The main window object (theMainWindow) and the held keys (KeyState) live
// with the OS layer, which sends commands to the one and keeps the other.

// The help document found at start-up; empty when there is none.
extern std::string theHelpFilePath;
