// Input state: held keys, mouse capture, the cursor position and the one-shot
// mouse-leave request. The back end feeds them from the toolkit; the headless
// back end's tests set them directly.
#pragma once

#include "platform/Window.h"

namespace plat {

// Whether a key is held (bit 15 set, as the program tests with & 0x8000).
int16_t GetKeyState(int virtualKey);
void SetKeyHeld(int virtualKey, bool held);
void ReleaseAllKeys();

Window* SetCapture(Window* window); // returns the previous capture
bool ReleaseCapture();
Window* GetCapture();

// Cursor position in screen coordinates.
bool GetCursorPos(int& x, int& y);
void SetCursorPos(int x, int y);
// Moves the cursor to a point in a window's client area and delivers
// WM_MOUSEMOVE the way the toolkit would (headless tests use this), and
// WM_MOUSELEAVE to a window that asked for it and that the cursor left.
void MoveCursorTo(Window* window, int clientX, int clientY);

// Asks for one WM_MOUSELEAVE when the cursor leaves the window.
bool TrackMouseLeave(Window* window);
bool IsTrackingMouseLeave(const Window* window);

// Keyboard filter, called for every key message before it is queued; true
// swallows the message (in place of a system-wide keyboard hook).
using KeyboardFilter = bool (*)(uint32_t message, int virtualKey, bool keyUp);
void SetKeyboardFilter(KeyboardFilter filter);
KeyboardFilter GetKeyboardFilter();

// Delivers a key message the way the toolkit would: the filter first, then the
// held-key state, then the queue, addressed to the focus window.
void InjectKey(int virtualKey, bool down, bool system = false);

void ResetInput();

} // namespace plat
