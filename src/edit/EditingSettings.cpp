#include "edit/EditingSettings.h"

#include <cmath>

bool GridSnap = false;
float GridSpacing = 1.0f;

float SnapScaledValue(float value)
{
    const float g = GridSpacing;
    if (!GridSnap || g < 1e-6f) return value;
    if (value > g) return std::trunc((value + g / 2) / g) * g;
    return g;
}
