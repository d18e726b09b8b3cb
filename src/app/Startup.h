// Program start-up: connects the subsystems that only meet through hooks
// (material services, the project-file writer, mesh drawing through caches).
#pragma once

#include "platform/MessageQueue.h"

// Installs every program-wide service; called once from main before any
// project is opened. Calling it again changes nothing.
void InstallProgramServices();

// Keeps KeyState (Shift, Ctrl, Alt and Ctrl-and-Shift held) from a message the
// loop took; true when the message is not to be translated (key-downs of the
// numeric keypad's digits, which arrive as keys only).
bool FilterKeyMessage(const plat::Message& msg);
