// The modifier keys as the shell tracks them from the messages it sees
// (theKeyState), and the commands that tell the graphics window when Ctrl+Shift
// or Alt goes down or up.
#pragma once

#include "platform/MessageQueue.h"

#include <cstdint>

// The commands the message loop and the Alt filter send to the graphics window.
constexpr int32_t kCmdCtrlShiftDown = 11200;
constexpr int32_t kCmdCtrlShiftUp = 11201;
constexpr int32_t kCmdAltDown = 11202;
constexpr int32_t kCmdAltUp = 11203;
// Window value index of the main window's keyboard filter marker.
constexpr int kKeyFilterIndex = 8;

// Keeps theKeyState from a message; true when it is not to be translated.
bool FilterKeyMessage(const plat::Message& msg);
// The platform's keyboard filter for Alt: tracks it, sends 11202/11203 to the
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
