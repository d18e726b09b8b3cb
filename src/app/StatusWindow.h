// The status line at the bottom of the frame. Documents, editors and file readers
// write its fields directly and ask the frame to redraw it.
#pragma once

#include "app/BaseWindow.h"

#include <cstdint>
#include <string>

class StatusWindow : public BaseWindow {
public:
    using BaseWindow::BaseWindow;

    std::string title;
    std::string leftText;
    std::string rightText;
    int32_t progress = 0;
    int32_t frame = 0;
    int32_t rangeStart = 0, rangeEnd = 0;
    bool progressShown = false;
    bool frameShown = false;
    bool rangeShown = false;

    void SetLeftText(const char* text) { leftText = text ? text : ""; }
};
