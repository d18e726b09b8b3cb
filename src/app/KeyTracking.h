// The modifier keys as the shell tracks them from the messages it sees
// (theKeyState), and the commands that tell the graphics window when Ctrl+Shift
// or Alt goes down or up.
#pragma once

#include "platform/MessageQueue.h"
#include "foundation/CommandIds.h"

#include <cstdint>

// Window value index of the main window's keyboard filter marker.
constexpr int kKeyFilterIndex = 8;

// Keeps theKeyState from a message; true when it is not to be translated.
bool FilterKeyMessage(const plat::Message& msg);
// The platform's keyboard filter for Alt: tracks it, sends CMD_ALT_DOWN/CMD_ALT_UP to the
// graphics window and swallows the keystroke so Alt alone never opens the menu.
bool AltKeyFilter(uint32_t message, int virtualKey, bool keyUp);
// The keyboard went to a window outside the frame or to another program: no
// modifier is held any more as far as the program knows, and the graphics
// window is told of the Ctrl+Shift and Alt that were (an editor waiting for
// their release lets go).
void ReleaseModifierKeys();
// Sends a command to the frame's graphics window and waits for it; nothing
// without one.
void SendToGraphics(int32_t command);
