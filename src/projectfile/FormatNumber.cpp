#include "projectfile/FormatNumber.h"

#include <algorithm>
#include <clocale>
#include <cmath>
#include <cstdio>
#include <locale.h>

namespace {

struct NumberMode {
    float zeroThreshold;
    const char* small;
    const char* large;
};

// The thresholds are floats and compared as floats, so a value exactly at one
// is formatted, not zeroed.
const NumberMode kModes[7] = {
    {0.45f, "%.0f", "%.0f"},
    {0.45f, "%.1f", "%.0f"},
    {0.045f, "%.2f", "%.1f"},
    {0.0045f, "%.3f", "%.3g"},
    {0.00045f, "%.4f", "%.4g"},
    {0.000045f, "%.5f", "%.5g"},
    {0.0000045f, "%.5f", "%.6g"},
};

// Files must read the same on every machine: numbers are printed under the
// "C" numeric rules for this thread only, whatever locale the program runs in.
locale_t ClassicNumericLocale()
{
    static locale_t classic = newlocale(LC_NUMERIC_MASK, "C", static_cast<locale_t>(nullptr));
    return classic;
}

} // namespace

char* FormatNumber(char* buffer, int32_t mode, float value)
{
    const NumberMode& m = kModes[std::clamp<int32_t>(mode, 0, 6)];
    if (!std::isfinite(value)) value = 0.0f;
    float magnitude = std::fabs(value);
    if (magnitude < 0.999f && magnitude < m.zeroThreshold) {
        buffer[0] = '0';
        buffer[1] = 0;
        return buffer;
    }
    const char* format = magnitude < 0.999f ? m.small : m.large;
    locale_t classic = ClassicNumericLocale();
    locale_t previous = classic ? uselocale(classic) : static_cast<locale_t>(nullptr);
    std::snprintf(buffer, kFormatNumberSize, format, static_cast<double>(value));
    if (classic) uselocale(previous);
    return buffer;
}

std::string FormatNumber(int32_t mode, float value)
{
    char buffer[kFormatNumberSize];
    return FormatNumber(buffer, mode, value);
}
