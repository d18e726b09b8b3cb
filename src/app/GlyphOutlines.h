// Fonts of the application shell: fonts sized for a drawing surface, the font
// dialog, and character outlines as point curves for the text component.
#pragma once

#include "platform/Fonts.h"

#include <cstdint>
#include <string>

// Style flags of CreateScaledFont.
enum ScaledFontStyle : int32_t {
    SCALED_FONT_BOLD = 1,
    SCALED_FONT_ITALIC = 2,
    SCALED_FONT_UNDERLINE = 4,
    SCALED_FONT_STRIKEOUT = 8,
};

// A font for a surface: height in tenths of a point, width 0 for the face's
// natural width, else a width in tenths of a point that sets the average
// character width. Sizes convert at the surface's logical resolution when
// screenResolution is set, else at the resolution its size in millimetres gives.
plat::LogicalFont CreateScaledFont(const plat::DeviceMetrics& device, const char* face, int32_t height, int32_t width,
                                   int32_t styles, bool screenResolution);

// The font dialog, with no owner window; size in tenths of a point (the dialog
// starts at 10 points when it is 9 or less). On OK the four values take the
// font picked and the result is true; Cancel changes nothing.
bool ChooseFontDialog(std::string* face, int32_t* size, bool* bold, bool* italic);
