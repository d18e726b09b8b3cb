// The status line at the bottom of the frame. Documents, editors and file readers
// write its fields directly and ask the frame to redraw it.
#pragma once

#include "app/BaseWindow.h"

#include <cstdint>
#include <string>

class StatusWindow : public WindowObject {
public:
    explicit StatusWindow(plat::Window* window = nullptr, TopLevelWindow* owner = nullptr);

    const char* GetClassName() const override { return "StatusWindow"; }
    // The texts on the window's background, the title at the right.
    void Draw(Draw3D* context, int flag) override;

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
    void SetTitle(const std::string& text) { title = text; }
};
