// The font picker: scalable typefaces with a point size, bold and italic.
#pragma once

#include "platform/Window.h"

#include <cstdint>
#include <string>

namespace plat {

// A font as the picker shows and returns it; the size is in tenths of a point.
struct FontChoice {
    std::string face;
    int32_t size = 100;
    bool bold = false;
    bool italic = false;

    bool operator==(const FontChoice&) const = default;
};

// Runs the picker starting from *choice (an empty face lets the picker choose
// its own). On OK *choice holds the font picked and the result is true; on
// Cancel it is left as it was.
bool ChooseFont(Window* owner, FontChoice* choice);

// A picker as shown, kept by the headless back end: what it started from.
struct FontPickRecord {
    Window* owner = nullptr;
    FontChoice initial;
};

} // namespace plat
