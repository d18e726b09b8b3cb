// The event record every window object and editor receives: the raw message,
// kept so a handler can pass it on unchanged, and its decoded form. Positions
// count y up from the bottom edge of the receiving pane.
#pragma once

#include "foundation/CommandIds.h"
#include "platform/Window.h"

#include <cstdint>

enum WinEventKind : int32_t {
    WE_NONE = 0,
    WE_COMMAND = 1,        // code: command or control id; extra: control window (0 for menus)
    WE_PAINT = 2,          // code, extra: packed lower-left and upper-right corners
    WE_BUTTON_DOWN = 3,    // code x, extra y, buttons 1 left, 2 middle, 3 right
    WE_DOUBLE_CLICK = 4,
    WE_BUTTON_UP = 5,
    WE_MOUSE_MOVE = 6,     // buttons: the held mask
    WE_WHEEL = 7,          // code: wheel steps; buttons: the held mask
    WE_MOUSE_LEAVE = 8,
    WE_KEY = 9,            // code: key code; extra: 32 for an Alt+character
    WE_INIT_MENU = 10,
    WE_INIT_DIALOG = 11,
    WE_CONTROL_FOCUS = 13, // code: control id; extra: control window
    WE_CONTROL_BLUR = 14,
    WE_SELECTION_CHANGED = 15,
    WE_TIMER = 16,         // code: timer id
    WE_TAB_NOTIFY = 17,    // code 0 click, 1 changing, 2 changed; extra: control id; buttons: notification code
    WE_FOCUS_GAINED = 18,
    WE_FOCUS_LOST = 19,
};

// The held mask of mouse moves and wheel events.
enum : int32_t {
    WE_MASK_LEFT = 1,
    WE_MASK_MIDDLE = 2,
    WE_MASK_RIGHT = 4,
    WE_MASK_CTRL = 8,
    WE_MASK_SHIFT = 16,
};

// Key codes (KEY_*, Ctrl, CtrlShift, Keypad) are in foundation/CommandIds.h.

struct WinEvent {
    plat::Window* window = nullptr;
    uint32_t message = 0;
    plat::WPARAM wParam = 0;
    plat::LPARAM lParam = 0;
    int32_t kind = WE_NONE;
    int32_t code = 0;
    intptr_t extra = 0; // y, a control's window, a flag or a packed corner
    int32_t buttons = 0;

    // Fills the record from a message; height flips y to count from the
    // pane's bottom edge. True when the message was translated (kind != 0).
    bool Translate(int height, plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam);
};

// MK_ flags of a mouse message to the held mask (WE_MASK_*).
int TranslateButtonMask(plat::WPARAM keyFlags);
// Reads Ctrl and Shift, as held when the key message being handled was made,
// into theKeyState (and Ctrl-and-Shift from them). Key-downs do this first;
// mouse messages set only Shift, from their own flags.
void UpdateModifierKeys();

// The window procedures the program's window classes are registered with.
plat::LRESULT DummyWndProc(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam);
plat::LRESULT FrameWndProc(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam);
plat::LRESULT ContainerWndProc(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam);
plat::LRESULT OpenGLWndProc(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam);
plat::LRESULT BrowserWndProc(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam);
plat::LRESULT GrowWndProc(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam);
plat::LRESULT MaterialsWndProc(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam);
plat::LRESULT StatusWndProc(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam);
plat::LRESULT ToolbarWndProc(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam);
plat::LRESULT TrackWndProc(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam);
plat::LRESULT SoundWndProc(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam);
plat::LRESULT TimeSliderWndProc(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam);
plat::LRESULT GraphEditorWndProc(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam);
plat::LRESULT ItemListWndProc(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam);
