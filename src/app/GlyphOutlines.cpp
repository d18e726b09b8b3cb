/*
 * Converts sizes in tenths of a point into a logical font measured in a surface's pixels, and
 * passes sizes in the same unit through the platform's font dialog and back to the caller.
 */
#include "app/GlyphOutlines.h"

#include "platform/FontPicker.h"

#include <cmath>
#include <cstdlib>

plat::LogicalFont CreateScaledFont(const plat::DeviceMetrics& device, const char* face, int32_t height, int32_t width,
                                   int32_t styles, bool screenResolution)
{
    // Pixels per inch of the surface.
    double resX = device.logPixelsX, resY = device.logPixelsY;
    if (!screenResolution) {
        // A surface that reports no size in millimetres keeps its logical resolution, which also
        // avoids a division by zero.
        if (device.widthMM > 0) resX = device.widthPixels * 25.4 / device.widthMM;
        if (device.heightMM > 0) resY = device.heightPixels * 25.4 / device.heightMM;
    }
    // Tenths of a point to tenths of a pixel.
    auto pixelsX = static_cast<int32_t>(width * resX / 72);
    // A height of 120 (12 points) at 96 pixels per inch gives 160 tenths, and so a font height of
    // -16.
    auto pixelsY = static_cast<int32_t>(height * resY / 72);

    plat::LogicalFont font;
    font.face = face ? face : "";
    font.height = -static_cast<int32_t>(std::abs(pixelsY) / 10 + 0.5);
    font.weight = (styles & SCALED_FONT_BOLD) ? 700 : 0;
    font.italic = styles & SCALED_FONT_ITALIC;
    font.underline = styles & SCALED_FONT_UNDERLINE;
    font.strikeOut = styles & SCALED_FONT_STRIKEOUT;
    if (width != 0 && pixelsY != 0) {
        // The width scales the face's own average character width.
        plat::FontMetrics metrics;
        // The metrics are read while the font still has its natural width. With pixelsX 80,
        // pixelsY 160 and an average width of 8, the result is 4.
        if (plat::GetFontMetrics(font.face.c_str(), font.Style(), font.EmPixels(), &metrics))
            font.width = static_cast<int32_t>(std::abs(pixelsX) * double(metrics.averageWidth) / std::abs(pixelsY) + 0.5);
    }
    return font;
}

bool ChooseFontDialog(std::string* face, int32_t* size, bool* bold, bool* italic)
{
    if (!face || !size || !bold || !italic) return false;
    plat::FontChoice choice;
    choice.size = *size > 9 ? *size : 100;
    // The style flags are handed over only together with a face name.
    if (!face->empty()) {
        choice.face = *face;
        choice.bold = *bold;
        choice.italic = *italic;
    }
    if (!plat::ChooseFont(nullptr, &choice)) return false;
    *face = choice.face;
    *size = choice.size;
    *bold = choice.bold;
    *italic = choice.italic;
    return true;
}
