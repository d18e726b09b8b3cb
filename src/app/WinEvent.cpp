#include "app/WinEvent.h"

// The kinds a dialog acts on; the window procedures' full translation
// (mouse, keys, paint rectangles, tab notifications) grows here.
bool WinEvent::Translate(int height, plat::Window* w, uint32_t m, plat::WPARAM wp, plat::LPARAM lp)
{
    (void)height;
    window = w;
    message = m;
    wParam = wp;
    lParam = lp;
    kind = WE_NONE;
    code = 0;
    extra = 0;
    buttons = 0;
    switch (m) {
    case plat::WM_INITDIALOG: kind = WE_INIT_DIALOG; break;
    case plat::WM_COMMAND: {
        const uint16_t notification = plat::HiWord(wp);
        kind = notification == 1     ? WE_SELECTION_CHANGED
               : notification == 256 ? WE_CONTROL_FOCUS
               : notification == 512 ? WE_CONTROL_BLUR
                                     : WE_COMMAND;
        code = plat::LoWord(wp);
        extra = lp;
        break;
    }
    case plat::WM_PAINT: kind = WE_PAINT; break;
    case plat::WM_TIMER: kind = WE_TIMER; code = static_cast<int32_t>(wp); break;
    case plat::WM_SETFOCUS: kind = WE_FOCUS_GAINED; break;
    case plat::WM_KILLFOCUS: kind = WE_FOCUS_LOST; break;
    default: break;
    }
    return kind != WE_NONE;
}
