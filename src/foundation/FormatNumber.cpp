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

// The exact digits of a float without to_chars' general machinery (a
// project of 10^5 keys formats several hundred thousand numbers): a float is
// m * 2^k with m below 2^24, so m * 10^s for s up to 17 is m * 5^s (below
// 2^64) shifted by k + s, rounded half to even on the exact remainder, as
// printf rounds. Returns false (writing nothing) where that does not hold.
bool ScaledDigits(float magnitude, int s, uint64_t* digits)
{
    static constexpr uint64_t kPowersOf5[18] = {1,           5,           25,           125,          625,
                                                3125,        15625,       78125,        390625,       1953125,
                                                9765625,     48828125,    244140625,    1220703125,   6103515625,
                                                30517578125, 152587890625, 762939453125};
    if (s < 0 || s > 17) return false;
    int exponent = 0;
    const float fraction = std::frexp(magnitude, &exponent);
    const uint64_t m = static_cast<uint64_t>(std::ldexp(fraction, 24));
    const uint64_t scaled = m * kPowersOf5[s]; // below 2^24 * 5^17 < 2^64
    const int shift = exponent - 24 + s;
    if (shift >= 0) {
        if (scaled != 0 && (shift >= 63 || scaled > (uint64_t(1) << (63 - shift)))) return false;
        *digits = scaled << shift;
        return true;
    }
    const int right = -shift;
    if (right >= 64) {
        *digits = 0; // below a half
        return true;
    }
    uint64_t whole = scaled >> right;
    const uint64_t rest = scaled & ((uint64_t(1) << right) - 1);
    const uint64_t half = uint64_t(1) << (right - 1);
    if (rest > half || (rest == half && (whole & 1))) whole++;
    *digits = whole;
    return true;
}

// digits with the point before its last `decimals` digits ("%.*f"), with
// trailing zeros and a bare point taken off when trim ("%g").
char* PutDigits(char* buffer, bool negative, uint64_t digits, int decimals, bool trim)
{
    char text[24];
    int count = 0;
    do {
        text[count++] = static_cast<char>('0' + digits % 10);
        digits /= 10;
    } while (digits != 0);
    while (count <= decimals) text[count++] = '0';
    char* out = buffer;
    if (negative) *out++ = '-';
    for (int i = count - 1; i >= decimals; i--) *out++ = text[i];
    int last = 0; // the lowest decimal kept
    if (trim)
        while (last < decimals && text[last] == '0') last++;
    if (last < decimals) {
        *out++ = '.';
        for (int i = decimals - 1; i >= last; i--) *out++ = text[i];
    }
    *out = 0;
    return buffer;
}

bool FastFormat(char* buffer, const NumberFormat& format, float value)
{
    const bool negative = std::signbit(value);
    const float magnitude = std::fabs(value);
    if (magnitude == 0.0f) return false;
    uint64_t digits = 0;
    if (format.kind == std::chars_format::fixed) {
        if (!ScaledDigits(magnitude, format.precision, &digits) || digits == 0) return false;
        PutDigits(buffer, negative, digits, format.precision, false);
        return true;
    }
    // "%.Pg": the decimal exponent X of the value rounded to P digits; fixed
    // notation with P - 1 - X decimals for -4 <= X < P, else left to to_chars.
    const int p = format.precision;
    if (p < 1 || p > 9) return false;
    uint64_t low = 1;
    for (int i = 1; i < p; i++) low *= 10;
    const uint64_t high = low * 10;
    int x = static_cast<int>(std::floor(std::log10(magnitude)));
    for (int attempt = 0; attempt < 3; attempt++) {
        if (x < -4 || x >= p) return false;
        if (!ScaledDigits(magnitude, p - 1 - x, &digits)) return false;
        if (digits >= high) {
            x++;
        } else if (digits < low) {
            x--;
        } else {
            PutDigits(buffer, negative, digits, p - 1 - x, true);
            return true;
        }
    }
    return false;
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
    const NumberFormat& format = magnitude < 0.999f ? m.small : m.large;
    if (FastFormat(buffer, format, value)) return buffer;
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
