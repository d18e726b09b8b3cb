/*
 * Copies and cleans up texts, and converts numbers, durations and frame numbers to text and frame
 * fields back to numbers. The formatters that fill a caller's buffer do the work; the overloads
 * returning std::string call them on a local buffer of the matching size constant. Signed values
 * are widened to 64 bits before they are negated, since the magnitude of INT_MIN does not fit in
 * an int. Nothing here depends on the locale's idea of letters or blanks.
 */
#include "foundation/Strings.h"

#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>

std::string DupString(const char* text)
{
    return text ? std::string(text) : std::string();
}

std::u16string DupWideString(const char16_t* text)
{
    return text ? std::u16string(text) : std::u16string();
}

std::u16string WidenString(const char* text)
{
    std::u16string wide;
    if (!text) return wide;
    // Read as unsigned so that byte 0xE9 becomes 0x00E9; a signed char would be sign-extended to
    // 0xFFE9.
    for (const unsigned char* p = reinterpret_cast<const unsigned char*>(text); *p; p++)
        wide.push_back(static_cast<char16_t>(*p));
    return wide;
}

void LowerCaseString(char* text)
{
    if (!text) return;
    for (; *text; text++)
        if (*text >= 'A' && *text <= 'Z') *text = static_cast<char>(*text - 'A' + 'a');
}

void LowerCaseString(std::string& text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
}

std::string TrimString(const char* text)
{
    if (!text) return std::string();
    const char* begin = text;
    while (*begin == ' ') begin++;
    // The end moves only past a byte that is not a space, so inner spaces stay (" a b " gives "a
    // b") and a text of spaces alone gives an empty one.
    const char* end = begin;
    for (const char* p = begin; *p; p++)
        if (*p != ' ') end = p + 1;
    return std::string(begin, end);
}

static char SanitizedChar(char c, bool keepPoints)
{
    // Works byte by byte, so a character of two UTF-8 bytes becomes two underscores and the length
    // never changes.
    bool keep = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_'
        || (c == '.' && keepPoints);
    return keep ? c : '_';
}

void SanitizeIdentifier(char* text, bool keepPoints)
{
    if (!text) return;
    for (; *text; text++) *text = SanitizedChar(*text, keepPoints);
}

void SanitizeIdentifier(std::string& text, bool keepPoints)
{
    for (char& c : text) c = SanitizedChar(c, keepPoints);
}

char* FormatThousands(char* buffer, int n, bool group)
{
    if (!group || (n >= -999 && n <= 999)) {
        std::snprintf(buffer, kThousandsTextSize, "%d", n);
        return buffer;
    }
    // The magnitude of INT_MIN does not fit in an int.
    int64_t rest = n < 0 ? -static_cast<int64_t>(n) : n;
    char* out = buffer;
    char* limit = buffer + kThousandsTextSize;
    if (n < 0) *out++ = '-';
    bool written = false;
    // The first group is written without padding, and each later one gets three digits once
    // something precedes it: -1234567 gives "-", "1,", "234," and "567".
    if (rest > 999999) {
        out += std::snprintf(out, limit - out, "%d,", static_cast<int>(rest / 1000000));
        rest %= 1000000;
        written = true;
    }
    // After a millions group the thousands are written even when zero, so 5000000 gives
    // "5,000,000" and not "5,000".
    if (written || rest > 999) {
        out += std::snprintf(out, limit - out, written ? "%03d," : "%d,", static_cast<int>(rest / 1000));
        rest %= 1000;
        written = true;
    }
    std::snprintf(out, limit - out, written ? "%03d" : "%d", static_cast<int>(rest));
    return buffer;
}

std::string FormatThousands(int n, bool group)
{
    char buffer[kThousandsTextSize];
    return FormatThousands(buffer, n, group);
}

char* FormatSeconds(char* buffer, int seconds, int flags)
{
    char* out = buffer;
    int64_t total = seconds;
    if (total < 0) {
        *out++ = '-';
        total = -total;
    }
    bool hoursWritten = false;
    if (total >= 3600 || (flags & SECONDS_FORCE_HOURS)) {
        int64_t hours = total / 3600;
        // Writes at most two digits, which bounds the text for the buffer: 123 hours appear as
        // "23".
        if (hours > 9) *out++ = static_cast<char>('0' + (hours / 10) % 10);
        *out++ = static_cast<char>('0' + hours % 10);
        hoursWritten = true;
    }
    int rest = static_cast<int>(total % 3600);
    // Minutes after hours need their colon and two digits even when zero: 3605 gives "1:00:05".
    bool padMinutes = hoursWritten || (flags & SECONDS_FORCE_MINUTES);
    if (rest >= 60 || padMinutes) {
        int minutes = rest / 60;
        if (padMinutes) *out++ = ':';
        if (padMinutes || minutes > 9) *out++ = static_cast<char>('0' + minutes / 10);
        *out++ = static_cast<char>('0' + minutes % 10);
    }
    int secs = rest % 60;
    *out++ = ':';
    *out++ = static_cast<char>('0' + secs / 10);
    *out++ = static_cast<char>('0' + secs % 10);
    *out = '\0';
    return buffer;
}

std::string FormatSeconds(int seconds, int flags)
{
    char buffer[kSecondsTextSize];
    return FormatSeconds(buffer, seconds, flags);
}

char* FormatFrameTime(char* buffer, int frame, int flags, int fps)
{
    // Keeps the division and the remainder below from dividing by zero.
    if (fps < 1) fps = 1;
    char* out = buffer;
    char* limit = buffer + kFrameTimeTextSize;
    int64_t f = frame;
    if (f < 0) {
        *out++ = '-';
        f = -f;
    }
    int64_t totalSeconds = f / fps;
    int frameInSecond = static_cast<int>(f % fps);
    int64_t hours = totalSeconds / 3600;
    int minutes = static_cast<int>(totalSeconds / 60 % 60);
    int seconds = static_cast<int>(totalSeconds % 60);

    bool written = false;
    if (hours >= 1 || (flags & FRAMETIME_FORCE_HOURS)) {
        out += std::snprintf(out, limit - out, "%lld", static_cast<long long>(hours));
        // Once hours are written the lower fields must follow, or the reader could not tell them
        // apart: frame 86400 at 24 fps with flags 0 gives "1:00:00".
        flags |= FRAMETIME_FORCE_MINUTES | FRAMETIME_FORCE_SECONDS;
        written = true;
    }
    if (minutes > 0 || (flags & FRAMETIME_FORCE_MINUTES) || written) {
        out += std::snprintf(out, limit - out, written ? ":%02d" : "%d", minutes);
        written = true;
    }
    if (seconds != 0 || (flags & FRAMETIME_FORCE_SECONDS) || written) {
        // Seconds that open the text keep a single digit: with FRAMETIME_FRAMES alone, frame 30 at
        // 24 fps gives "1:06", one second and six frames.
        bool twoDigits = written || (flags & FRAMETIME_FORCE_MINUTES);
        out += std::snprintf(out, limit - out, "%s%0*d", written ? ":" : "", twoDigits ? 2 : 1, seconds);
    }
    // Two digits are a minimum; at rates above 100 the frame can take three.
    if (flags & FRAMETIME_FRAMES) out += std::snprintf(out, limit - out, ":%02d", frameInSecond);
    *out = '\0';
    return buffer;
}

std::string FormatFrameTime(int frame, int flags, int fps)
{
    char buffer[kFrameTimeTextSize];
    return FormatFrameTime(buffer, frame, flags, fps);
}

bool ParseFrameTime(const char* text, int* frame, int fps)
{
    *frame = 0;
    if (!text) return true;
    // Fields are capped well above any valid value so that long digit runs
    // cannot overflow; the range checks below reject them.
    const int64_t cap = INT64_C(1) << 40;
    // The field being read is always current, since its unit is known only when the colons after
    // it have been seen.
    int64_t hours = 0, minutes = 0, current = 0, frames = 0;
    bool inFrames = false;
    for (const char* p = text; *p; p++) {
        char c = *p;
        if (c == ' ') continue;
        if (c >= '0' && c <= '9') {
            int64_t& field = inFrames ? frames : current;
            field = field * 10 + (c - '0');
            // Capping after every digit keeps the next multiplication by ten well inside 64 bits.
            if (field > cap) field = cap;
        } else if (c == ':') {
            // Each colon moves the fields up one unit. In "1:02:03" the 1 is first taken as
            // minutes, and the second colon makes it hours and the 2 minutes.
            hours = minutes;
            minutes = current;
            current = 0;
        } else if (c == '.' && !inFrames) {
            inFrames = true;
        } else {
            return false;
        }
    }
    int64_t seconds = current;
    // As frames is never negative, the last test also rejects a rate of zero or less, which the
    // division below relies on.
    if (minutes > 59 || seconds > 59 || frames >= fps) return false;
    int64_t totalSeconds = (hours * 60 + minutes) * 60 + seconds;
    // Tests the limit by dividing, before the product is formed and narrowed to int. "2:05.3" at
    // 24 fps passes and gives 125 * 24 + 3 = 3003.
    if (totalSeconds > (INT_MAX - frames) / fps) return false;
    *frame = static_cast<int>(totalSeconds * fps + frames);
    return true;
}
