#include "app/WinEvent.h"

#include "app/AppState.h"
#include "platform/Input.h"
#include "platform/MessageQueue.h"

using namespace plat;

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
    KeyState.ctrl = (GetKeyState(VK_CONTROL) & 0x8000) != 0;
    KeyState.shift = (GetKeyState(VK_SHIFT) & 0x8000) != 0;
    KeyState.ctrlAndShift = KeyState.shift && KeyState.ctrl;
}

namespace {

// The key code of a key-down, or 0 when the key gives none (its character
// arrives as a character message).
int32_t KeyDownCode(int vk)
{
    const bool ctrl = KeyState.ctrl, shift = KeyState.shift;
    auto arrow = [&](int plain, int withCtrl, int withShift) { return ctrl ? withCtrl : shift ? withShift : plain; };
    switch (vk) {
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
    default: break;
    }
    if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) return KEY_KEYPAD0 - (vk - VK_NUMPAD0);
    if (vk >= VK_F1 && vk <= VK_F12) return KEY_F1 - (vk - VK_F1);
    return 0;
}

int32_t CharacterCode(WPARAM wParam)
{
    const int c = static_cast<int>(wParam & 0xFF);
    if (c == 8) return KeyState.shift ? KEY_SHIFT_BACKSPACE : KEY_BACKSPACE;
    if (c == 27) return KEY_ESCAPE;
    if (c >= 1 && c <= 26 && KeyState.shift) return KEY_SHIFT_CONTROL_BASE - c;
    return c;
}

} // namespace

bool WinEvent::Translate(int paneHeight, Window* w, uint32_t msg, WPARAM wp, LPARAM lp)
{
    window = w;
    message = msg;
    wParam = wp;
    lParam = lp;
    kind = WE_NONE;
    code = 0;
    extra = 0;
    buttons = 0;
    auto mouse = [&](int32_t k, int32_t b) {
        kind = k;
        code = GetXParam(lp);
        extra = paneHeight - GetYParam(lp) - 1;
        KeyState.shift = (wp & MK_SHIFT) != 0;
        buttons = b;
    };
    switch (msg) {
    case WM_COMMAND: {
        const int notification = HiWord(wp);
        code = LoWord(wp);
        extra = lp;
        kind = notification == 256 ? WE_CONTROL_FOCUS
               : notification == 512 ? WE_CONTROL_BLUR
               : notification == 1   ? WE_SELECTION_CHANGED
                                     : WE_COMMAND;
        break;
    }
    case WM_PAINT:
        // The whole window is the update area: our windows keep no other.
        kind = WE_PAINT;
        code = 0;
        extra = static_cast<intptr_t>(paneHeight) * 65536 + (IsWindow(w) ? GetClientRect(w).Width() : 0);
        break;
    case WM_LBUTTONDOWN: mouse(WE_BUTTON_DOWN, 1); break;
    case WM_MBUTTONDOWN: mouse(WE_BUTTON_DOWN, 2); break;
    case WM_RBUTTONDOWN: mouse(WE_BUTTON_DOWN, 3); break;
    case WM_LBUTTONDBLCLK: mouse(WE_DOUBLE_CLICK, 1); break;
    case WM_MBUTTONDBLCLK: mouse(WE_DOUBLE_CLICK, 2); break;
    case WM_RBUTTONDBLCLK: mouse(WE_DOUBLE_CLICK, 3); break;
    case WM_LBUTTONUP: mouse(WE_BUTTON_UP, 1); break;
    case WM_MBUTTONUP: mouse(WE_BUTTON_UP, 2); break;
    case WM_RBUTTONUP: mouse(WE_BUTTON_UP, 3); break;
    case WM_MOUSEMOVE: mouse(WE_MOUSE_MOVE, TranslateButtonMask(wp)); break;
    case WM_MOUSEWHEEL:
        kind = WE_WHEEL;
        code = GetWheelDelta(wp) / WHEEL_DELTA;
        buttons = TranslateButtonMask(wp);
        break;
    case WM_MOUSELEAVE: kind = WE_MOUSE_LEAVE; break;
    case WM_KEYDOWN:
        UpdateModifierKeys();
        code = KeyDownCode(static_cast<int>(wp));
        if (code != 0) kind = WE_KEY;
        break;
    case WM_CHAR:
        kind = WE_KEY;
        code = CharacterCode(wp);
        extra = (static_cast<uintptr_t>(lp) & KF_ALTDOWN_BIT) ? 32 : 0;
        break;
    case WM_INITMENU: kind = WE_INIT_MENU; break;
    case WM_INITDIALOG: kind = WE_INIT_DIALOG; break;
    case WM_TIMER:
        // The title-screen timer fires once.
        if (wp == 1) KillTimer(w, 1);
        kind = WE_TIMER;
        code = static_cast<int32_t>(wp);
        break;
    case WM_SETFOCUS: kind = WE_FOCUS_GAINED; break;
    case WM_KILLFOCUS: kind = WE_FOCUS_LOST; break;
    default: break;
    }
    return kind != WE_NONE;
}
