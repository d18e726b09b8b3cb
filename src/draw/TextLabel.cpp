/*
 * Turns coordinates and ruler values into short read-out texts. Both public functions choose a
 * printf format by magnitude, print through Format, which pads on the left, and then strip the
 * padding. The point text also has a length limit, while the scaled number drops trailing zeros
 * and gains a suffix.
 */
#include "draw/TextLabel.h"

#include <cmath>
#include <cstdio>

namespace {

std::string Format(const char* format, double value)
{
    char small[64];
    int length = std::snprintf(small, sizeof small, format, value);
    if (length < 0) return std::string();
    // A length of exactly 64 does not fit either, since the terminator needs a byte.
    if (length < int(sizeof small)) return small;
    // Huge values print hundreds of digits with "%f".
    std::string text(size_t(length) + 1, '\0');
    std::snprintf(text.data(), text.size(), format, value);
    text.resize(size_t(length));
    return text;
}

std::string TrimLeadingBlanks(std::string text)
{
    size_t start = text.find_first_not_of(' ');
    return start == std::string::npos ? std::string() : text.substr(start);
}

// One coordinate of a point read-out, at most 64 characters.
std::string CoordinateText(double value)
{
    double m = std::fabs(value);
    std::string piece;
    // 0.25 gives "0.250", 12.345 gives "12.3" and 1234.5 has no decimals.
    if (m <= 0.0005) piece = "0.0";
    else if (m < 1) piece = Format("%5.3f", value);
    else if (m <= 100) piece = Format("%5.3g", value);
    else piece = Format("%10.0f", value);
    piece = TrimLeadingBlanks(piece);
    if (piece.size() > 64) piece.resize(64);
    return piece;
}

// Room before the closing bracket; a coordinate that would pass it is left out whole, together
// with its comma.
constexpr size_t kPointTextRoom = 125;

} // namespace

std::string FormatPoint3Text(double x, double y, double z)
{
    std::string text = "(";
    std::string piece = CoordinateText(x);
    if (text.size() + piece.size() <= kPointTextRoom) text += piece;
    piece = CoordinateText(y);
    if (text.size() + 2 + piece.size() <= kPointTextRoom) text += ", " + piece;
    if (std::fabs(z) > 0.0005) {
        piece = CoordinateText(z);
        if (text.size() + 2 + piece.size() <= kPointTextRoom) text += ", " + piece;
    }
    return text + ")";
}

std::string FormatScaledNumber(double value)
{
    double m = std::fabs(value);
    const char* suffix = "";
    std::string text;
    if (m >= 1e9) text = Format("%15.3f", value / 1e9), suffix = "G";
    else if (m >= 1e6) text = Format("%15.3f", value / 1e6), suffix = "M";
    else if (m >= 1000) text = Format("%15.3f", value / 1000), suffix = "K";
    else text = Format("%15.4f", value);
    // The loop stops at the point, so zeros of the whole part survive: 100 goes from "100.0000"
    // through "100." to "100".
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    // Must come before the "-0" comparison, which the padding would defeat.
    text = TrimLeadingBlanks(text);
    // A tiny negative value rounds to nothing: no "-0" on a ruler.
    if (text == "-0") text = "0";
    return text + suffix;
}
