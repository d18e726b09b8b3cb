// Read-out texts of the views: the label record drawn at a projected point, and
// the number formats of point coordinates and ruler values.
#pragma once

#include "foundation/Math3D.h"

#include <cstdint>
#include <string>

// A text shown in a view. Colours are packed 0x00BBGGRR; the text is drawn a
// second time, one pixel left and below, in the shadow colour.
class TextLabel {
public:
    TextLabel() = default;
    TextLabel(const char* text, uint32_t color) : text(text ? text : ""), color(color) {}
    virtual ~TextLabel() = default;

    void SetColor(uint8_t red, uint8_t green, uint8_t blue) { color = red | (green << 8) | (uint32_t(blue) << 16); }

    std::string text;
    uint32_t color = 0;
    uint32_t shadowColor = 0;
    uint8_t enabled = 1;
    uint8_t vertical = 0;  // handed on to the drawer's text call
};

// "(x, y, z)", or "(x, y)" when z is 0 to within 0.0005: each coordinate "0.0"
// at a magnitude of at most 0.0005, else 3 decimals below 1, 3 significant
// digits up to 100 and no decimals above. At most 126 characters.
std::string FormatPoint3Text(double x, double y, double z);
inline std::string FormatPoint3Text(const Point3& p) { return FormatPoint3Text(p.x, p.y, p.z); }

// A number with a magnitude suffix for rulers: 1500 gives "1.5K", -2500000
// "-2.5M", 0.25 "0.25", 0 "0"; G from a thousand million on.
std::string FormatScaledNumber(double value);
