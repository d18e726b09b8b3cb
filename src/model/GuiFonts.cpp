#include "model/GuiFonts.h"

#include "model/GlyphOutlines.h"

plat::LogicalFont GuiFontTable[kGuiFontCount] = {
    {"Arial", -13}, {"Arial", -12}, {"Arial", -12}, {"Arial", -11, 0, 400}, {"Arial", -13, 0, 700},
    {"Verdana", -13}, {"Verdana", -11}, {"Times New Roman", -13}, {"Courier New", -13}, {"Arial", -16, 0, 700},
};

plat::LogicalFont MakeGuiFont(const char* typeface, int height, int width, int weight, int style)
{
    int styles = style & (SCALED_FONT_BOLD | SCALED_FONT_ITALIC | SCALED_FONT_UNDERLINE | SCALED_FONT_STRIKEOUT);
    if (weight >= 600) styles |= SCALED_FONT_BOLD;
    if (height < 0) {
        // A character height in pixels, as start-up asks for the interface
        // fonts: scaling it as tenths of a point would give glyphs two pixels
        // high.
        plat::LogicalFont font = CreateScaledFont(plat::ScreenMetrics(), typeface ? typeface : "", 0, 0, styles, true);
        font.height = height;
        return font;
    }
    return CreateScaledFont(plat::ScreenMetrics(), typeface ? typeface : "", height, width, styles, true);
}
