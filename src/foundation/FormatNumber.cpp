#include "foundation/FormatNumber.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <system_error>

namespace {

// Each format is the one printf's "%.Nf" or "%.Ng" gives in the "C" locale:
// std::to_chars is defined to write exactly that, with a '.' whatever the
// program's locale, and without printf's cost on every number of a file.
struct NumberFormat {
    std::chars_format kind;
    int precision;
};

struct NumberMode {
    float zeroThreshold;
    NumberFormat small;
    NumberFormat large;
};

constexpr NumberFormat Fixed(int precision) { return {std::chars_format::fixed, precision}; }
constexpr NumberFormat General(int precision) { return {std::chars_format::general, precision}; }

// The thresholds are floats and compared as floats, so a value exactly at one
// is formatted, not zeroed.
const NumberMode kModes[7] = {
    {0.45f, Fixed(0), Fixed(0)},
    {0.45f, Fixed(1), Fixed(0)},
    {0.045f, Fixed(2), Fixed(1)},
    {0.0045f, Fixed(3), General(3)},
    {0.00045f, Fixed(4), General(4)},
    {0.000045f, Fixed(5), General(5)},
    {0.0000045f, Fixed(5), General(6)},
};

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
    const NumberFormat& format = magnitude < 0.999f ? m.small : m.large;
    // The longest text (a float's 39 integer digits) fits with room to spare.
    const std::to_chars_result written = std::to_chars(buffer, buffer + kFormatNumberSize - 1,
                                                       static_cast<double>(value), format.kind, format.precision);
    *(written.ec == std::errc() ? written.ptr : buffer) = 0;
    return buffer;
}

std::string FormatNumber(int32_t mode, float value)
{
    char buffer[kFormatNumberSize];
    return FormatNumber(buffer, mode, value);
}
