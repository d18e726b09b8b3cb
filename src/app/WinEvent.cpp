/*
 * Turns raw window messages into the decoded half of WinEvent. Translate stores the raw arguments,
 * clears the decoded fields and then fills them according to the message, with helpers for button
 * numbers, held masks and key codes. The cases share theKeyState: a key-down refreshes Ctrl and
 * Shift from the keyboard, mouse button and move messages overwrite Shift alone, and a character
 * message only reads Shift, so its code depends on what came before it.
 */
#include "app/WinEvent.h"

#include "app/AppState.h"
#include "platform/Input.h"
#include "platform/MessageQueue.h"

using namespace plat;

// The two sets of flags are mapped bit by bit, so neither depends on the other's values.
// MK_LBUTTON with MK_SHIFT gives 1 | 16 = 17.
int TranslateButtonMask(WPARAM keyFlags)
{
    int mask = 0;
    if (keyFlags & MK_LBUTTON) mask |= WE_MASK_LEFT;
    if (keyFlags & MK_MBUTTON) mask |= WE_MASK_MIDDLE;
    if (keyFlags & MK_RBUTTON) mask |= WE_MASK_RIGHT;
    if (keyFlags & MK_CONTROL) mask |= WE_MASK_CTRL;
    if (keyFlags & MK_SHIFT) mask |= WE_MASK_SHIFT;
    return mask;
}

void UpdateModifierKeys()
{
    // The high bit of GetKeyState means the key is down; the low bit is its toggle state and has
    // to be masked out.
    theKeyState.ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    theKeyState.shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    // Derived from the two fields above, so it must be set after them.
    theKeyState.ctrlAndShift = theKeyState.shift && theKeyState.ctrl;
}

namespace {

// The key code of a key-down, 0 for keys that only arrive as characters.
// Ctrl is tested before Shift: Ctrl+Shift+Left is Ctrl+Left.
int32_t KeyDownCode(int vk, bool ctrl, bool shift)
{
    auto arrow = [&](int32_t plain, int32_t withCtrl, int32_t withShift) {
        return ctrl ? withCtrl : shift ? withShift : plain;
    };
    // Key codes count downwards from their base: keypad 3 is KEY_KEYPAD0 - 3, and F5 is KEY_F1 -
    // 4.
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return KEY_KEYPAD0 - (vk - VK_NUMPAD0);
    if (vk >= VK_F1 && vk <= VK_F12) return KEY_F1 - (vk - VK_F1);
    switch (vk) {
    // Of the keys in this switch, Tab and the arrows look at modifiers; Tab looks at Ctrl alone,
    // so Shift+Tab is plain KEY_TAB.
    case VK_TAB: return ctrl ? KEY_CTRL_TAB : KEY_TAB;
    case VK_DELETE: return KEY_DELETE;
    case VK_LEFT: return arrow(KEY_LEFT, KEY_CTRL_LEFT, KEY_SHIFT_LEFT);
    case VK_RIGHT: return arrow(KEY_RIGHT, KEY_CTRL_RIGHT, KEY_SHIFT_RIGHT);
    case VK_UP: return arrow(KEY_UP, KEY_CTRL_UP, KEY_SHIFT_UP);
    case VK_DOWN: return arrow(KEY_DOWN, KEY_CTRL_DOWN, KEY_SHIFT_DOWN);
    case VK_HOME: return KEY_HOME;
    case VK_END: return KEY_END;
    case VK_ADD: return KEY_KEYPAD_ADD;
    case VK_SUBTRACT: return KEY_KEYPAD_SUBTRACT;
    case VK_MULTIPLY: return KEY_KEYPAD_MULTIPLY;
    case VK_DIVIDE: return KEY_KEYPAD_DIVIDE;
    case VK_DECIMAL: return KEY_KEYPAD_DECIMAL;
    case VK_PRIOR: return KEY_PAGE_UP;
    case VK_NEXT: return KEY_PAGE_DOWN;
    // Letters, Enter, Escape and Backspace end here, and their WE_KEY event comes from WM_CHAR
    // instead.
    default: return 0;
    }
}

// The key code of a character: control characters with Shift held, Backspace
// and Escape get codes of their own so that editors tell them from letters.
int32_t CharacterCode(int c, bool shift)
{
    // Tested before the control range because 8 also lies between 1 and 26.
    if (c == 8) return shift ? KEY_SHIFT_BACKSPACE : KEY_BACKSPACE;
    if (c == 27) return KEY_ESCAPE;
    // Ctrl+A arrives as 1 and stays 1, but with Shift held it becomes KEY_SHIFT_CONTROL_BASE - 1.
    // Shift+Enter, character 13, takes this path too.
    if (c >= 1 && c <= 26 && shift) return KEY_SHIFT_CONTROL_BASE - c;
    return c;
}

// A button's number, not its mask bit: right is 3 here but 4 in WE_MASK_RIGHT. Any message not
// listed counts as right, so pass button messages only.
int32_t MouseButton(uint32_t message)
{
    switch (message) {
    case WM_LBUTTONDOWN: case WM_LBUTTONUP: case WM_LBUTTONDBLCLK: return 1;
    case WM_MBUTTONDOWN: case WM_MBUTTONUP: case WM_MBUTTONDBLCLK: return 2;
    default: return 3;
    }
}

} // namespace

bool WinEvent::Translate(int paneHeight, Window* target, uint32_t msg, WPARAM wp, LPARAM lp)
{
    window = target;
    message = msg;
    wParam = wp;
    lParam = lp;
    // Cleared before the switch so that a message no case handles leaves kind at WE_NONE and
    // carries nothing over from an earlier use of the record.
    kind = WE_NONE;
    code = 0;
    extra = 0;
    buttons = 0;

    // For mouse messages whose wParam holds MK_ flags and whose position is in client coordinates.
    // In a pane 100 high, client row 0 becomes y 99 and row 99 becomes y 0. With a height of 0, y
    // comes out negative.
    auto position = [&] {
        code = GetXParam(lp);
        extra = paneHeight - GetYParam(lp) - 1;
        // Mouse messages carry Shift; Ctrl is left to the key messages.
        theKeyState.shift = (wp & MK_SHIFT) != 0;
    };

    switch (msg) {
    case WM_COMMAND: {
        // The high word is the control's notification and the low word its id. Menu picks have a
        // high word of 0 and so end as WE_COMMAND, as do notifications other than these three.
        const uint16_t notification = HiWord(wp);
        kind = notification == CBN_SELCHANGE ? WE_SELECTION_CHANGED
             : notification == EN_SETFOCUS   ? WE_CONTROL_FOCUS
             : notification == EN_KILLFOCUS  ? WE_CONTROL_BLUR
                                             : WE_COMMAND;
        code = LoWord(wp);
        extra = lp;
        break;
    }
    case WM_PAINT: {
        // The whole window is repainted whatever was invalidated, so the
        // update rectangle is the client area.
        const Rect r = GetClientRect(target);
        kind = WE_PAINT;
        // Each corner is packed as y * 65536 + x. These are edges, not pixels, so the flip takes
        // no 1 off: a client area of 200 by 100 in a pane 100 high gives code 0 and extra 100 *
        // 65536 + 200.
        code = (paneHeight - r.bottom) * 65536 + r.left;
        extra = static_cast<intptr_t>(paneHeight - r.top) * 65536 + r.right;
        break;
    }
    case WM_LBUTTONDOWN: case WM_MBUTTONDOWN: case WM_RBUTTONDOWN:
        kind = WE_BUTTON_DOWN;
        position();
        buttons = MouseButton(msg);
        break;
    case WM_LBUTTONDBLCLK: case WM_MBUTTONDBLCLK: case WM_RBUTTONDBLCLK:
        kind = WE_DOUBLE_CLICK;
        position();
        buttons = MouseButton(msg);
        break;
    case WM_LBUTTONUP: case WM_MBUTTONUP: case WM_RBUTTONUP:
        kind = WE_BUTTON_UP;
        position();
        buttons = MouseButton(msg);
        break;
    case WM_MOUSEMOVE:
        kind = WE_MOUSE_MOVE;
        position();
        buttons = TranslateButtonMask(wp);
        break;
    case WM_MOUSEWHEEL:
        // The position is in screen coordinates and not wanted; a turn of less
        // than a notch gives 0 steps.
        kind = WE_WHEEL;
        // The division truncates towards zero for both directions: at 120 per notch, 240 gives 2
        // and -180 gives -1.
        code = GetWheelDelta(wp) / WHEEL_DELTA;
        buttons = TranslateButtonMask(wp);
        break;
    case WM_MOUSELEAVE: kind = WE_MOUSE_LEAVE; break;
    case WM_KEYDOWN: {
        // Has to come before KeyDownCode, which picks the Ctrl and Shift variants from these
        // fields; the character message that follows relies on the same Shift.
        UpdateModifierKeys();
        const int32_t key = KeyDownCode(static_cast<int>(wp), theKeyState.ctrl, theKeyState.shift);
        if (key) {
            kind = WE_KEY;
            code = key;
        }
        break;
    }
    case WM_CHAR:
        kind = WE_KEY;
        // Only the low byte of the character is used. Shift is whatever the last message to set it
        // left in theKeyState, as the keyboard is not read here.
        code = CharacterCode(static_cast<int>(wp & 0xFF), theKeyState.shift);
        extra = (static_cast<uint32_t>(lp) & KF_ALTDOWN_BIT) ? 32 : 0;
        break;
    case WM_INITMENU: kind = WE_INIT_MENU; break;
    case WM_INITDIALOG: kind = WE_INIT_DIALOG; break;
    case WM_TIMER:
        // Timer 1 (the title screen's) fires once.
        if (wp == 1) KillTimer(target, 1);
        kind = WE_TIMER;
        code = static_cast<int32_t>(wp);
        break;
    case WM_NOTIFY: {
        const auto* header = reinterpret_cast<const NMHDR*>(lp);
        if (!header) break;
        const int32_t sub = header->code == NM_CLICK         ? 0
                          : header->code == TCN_SELCHANGING ? 1
                          : header->code == TCN_SELCHANGE   ? 2
                                                            : -1;
        // Other notifications stay untranslated, so handlers find them only in the raw fields.
        if (sub < 0) break;
        kind = WE_TAB_NOTIFY;
        code = sub;
        extra = static_cast<intptr_t>(header->idFrom);
        buttons = header->code;
        break;
    }
    case WM_SETFOCUS: kind = WE_FOCUS_GAINED; break;
    case WM_KILLFOCUS: kind = WE_FOCUS_LOST; break;
    default: break;
    }
    // False does not mean the record is useless: the raw message is filled in either way, and the
    // window procedures dispatch the event without testing this result.
    return kind != WE_NONE;
}
