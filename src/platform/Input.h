// Input state: held keys, mouse capture, the cursor position and the one-shot
// mouse-leave request. The back end feeds them from the toolkit; the headless
// back end's tests set them directly.
#pragma once

#include "platform/Window.h"

#include <string>
#include <vector>

namespace plat {

struct Message;

// Whether a key was held (bit 15 set, as the program tests with & 0x8000) as of
// the key message the program took last: keys typed ahead, still waiting in
// the queue, do not count yet, so Shift+Left typed quickly is still Shift+Left
// when the program gets to it.
int16_t GetKeyState(int virtualKey);
// Whether a key is held now, whatever waits in the queue (back ends post with it).
int16_t GetAsyncKeyState(int virtualKey);
// The MK_ flags of the buttons, Shift and Ctrl held now, as mouse messages carry them.
uint32_t MouseKeyFlags();
// Sets the key held now; also as of the program's messages when no key
// message waits for it.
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
// held-key state, then the queue, addressed to the focus window. Alt and F10
// are system keys (WM_SYSKEYDOWN, WM_SYSKEYUP) whatever system says.
void InjectKey(int virtualKey, bool down, bool system = false);

// Cursor shapes the program sets; the shape shows over every window of ours.
enum class PointerShape { Arrow, Cross, SizeWE, SizeNS, SizeAll, SizeNWSE, SizeNESW, Hand, Wait, IBeam };
PointerShape SetPointerShape(PointerShape shape); // returns the previous shape
PointerShape GetPointerShape();

// Files dropped on a window arrive as WM_DROPFILES whose wParam names the drop:
// its paths, until FinishDrop lets it go.
std::vector<std::string> GetDroppedFiles(WPARAM drop);
void FinishDrop(WPARAM drop);
// Delivers a drop of paths to a window that accepts files (back ends and tests).
bool DropFiles(Window* window, const std::vector<std::string>& paths);

// True once when a window that asked for WM_MOUSELEAVE has it due (back ends).
bool TakeMouseLeaveRequest(const Window* window);

// Delivers a key message as the toolkit saw it: held-key state, the filter,
// then the queue, to the window given (the focus window when null). character
// is the text the key gave (0: worked out from the key code when translated);
// alt sets the Alt bit of lParam.
void DeliverKey(Window* window, int virtualKey, bool down, bool system, bool alt, uint32_t character);

void ResetInput();

namespace detail {
// The queue gives every message it hands out here; a key message of the
// keyboard moves GetKeyState on to the key's state when it was made.
void TakeKeyboardMessage(const Message& msg);
}

} // namespace plat
