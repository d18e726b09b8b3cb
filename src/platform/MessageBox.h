// Modal message boxes: a caption, a text, an icon and one row of buttons.
#pragma once

#include "platform/Window.h"

#include <string>
#include <vector>

namespace plat {

// Shows a box (style: one of MB_OK, MB_OKCANCEL, MB_YESNO, MB_YESNOCANCEL, or'd
// with an MB_ICON value) and returns the button pressed (IDOK, IDCANCEL, IDYES,
// IDNO). Closing the box answers IDCANCEL where there is a Cancel button, else
// the box's last button.
int MessageBox(Window* owner, const char* text, const char* caption, uint32_t style);

// A box as shown, kept by the headless back end.
struct MessageBoxRecord {
    Window* owner = nullptr;
    std::string text;
    std::string caption;
    uint32_t style = 0;
    int answer = 0;
};

} // namespace plat
