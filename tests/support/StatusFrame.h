// A frame window with its status line, made the program's frame: what the
// tests of commands and status setters need of the shell.
#pragma once

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/StatusWindow.h"

#include <memory>

// The caller keeps the frame and clears theFrame before dropping it.
inline std::unique_ptr<FrameWindow> InstallFrameWithStatusLine()
{
    auto frame = std::make_unique<FrameWindow>();
    frame->SetStatusWindow(std::make_unique<StatusWindow>(), true);
    theFrame = frame.get();
    return frame;
}
