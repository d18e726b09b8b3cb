// The event record every window object and editor receives: the raw message,
// kept so a handler can pass it on unchanged, and its decoded form. Positions
// count y up from the bottom edge of the receiving pane.
#pragma once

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

// Key codes of key events that are not characters.
enum : int32_t {
    KEY_TAB = 9,
    KEY_CTRL_TAB = -27,
    KEY_DELETE = -1,
    KEY_LEFT = -2,
    KEY_RIGHT = -3,
    KEY_UP = -4,
    KEY_DOWN = -5,
    KEY_BACKSPACE = -6,
    KEY_ESCAPE = -7,
    KEY_HOME = -8,
    KEY_END = -9,
    KEY_KEYPAD0 = -10, // keypad 0..9 are -10..-19
    KEY_KEYPAD_ADD = -20,
    KEY_KEYPAD_SUBTRACT = -21,
    KEY_KEYPAD_MULTIPLY = -22,
    KEY_KEYPAD_DIVIDE = -23,
    KEY_KEYPAD_DECIMAL = -24,
    KEY_PAGE_UP = -25,
    KEY_PAGE_DOWN = -26,
    KEY_F1 = -31, // F1..F12 are -31..-42
    KEY_CTRL_LEFT = -64,
    KEY_CTRL_RIGHT = -65,
    KEY_CTRL_UP = -66,
    KEY_CTRL_DOWN = -67,
    KEY_SHIFT_LEFT = -68,
    KEY_SHIFT_RIGHT = -69,
    KEY_SHIFT_UP = -70,
    KEY_SHIFT_DOWN = -71,
    KEY_SHIFT_BACKSPACE = -135,
    KEY_SHIFT_CONTROL_BASE = -127, // Shift + control character c (1..26) is -(127 + c)
};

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
