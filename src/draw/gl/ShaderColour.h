// A material colour as the program texts write it, each channel 0 to 1: the
// ARB and GLSL generators both scale and test colours this way.
#pragma once

#include "draw/Material.h"

struct ShaderRGB {
    float r = 0, g = 0, b = 0;

    ShaderRGB operator*(float k) const { return {r * k, g * k, b * k}; }
    bool AnyPositive() const { return r > 0 || g > 0 || b > 0; }
    bool AnyNonZero() const { return r != 0 || g != 0 || b != 0; }
};

inline ShaderRGB ShaderColourOf(const ColorRGBA& c)
{
    return {c.r / 255.0f, c.g / 255.0f, c.b / 255.0f};
}
