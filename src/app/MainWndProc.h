// The main window's procedure: the end of every event that no window object
// handles.
#pragma once

#include "platform/Window.h"

plat::LRESULT MainWndProc(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam);
