// Text helpers: owned copies of byte and 16-bit texts, in-place clean-ups, and
// the number and time texts of the status bar, the timeline and frame fields.
#pragma once

#include <cstddef>
#include <string>

// Owned copies. A null source gives an empty text.
std::string DupString(const char* text);
std::u16string DupWideString(const char16_t* text);
// Each byte (taken as unsigned) becomes one 16-bit character of the same value;
// no code-page conversion.
std::u16string WidenString(const char* text);

// In place: A-Z become a-z, every other byte stays. Null is ignored.
void LowerCaseString(char* text);
void LowerCaseString(std::string& text);

// A copy without leading and trailing spaces. Only ' ' counts as blank.
std::string TrimString(const char* text);

// In place: every byte that is not an ASCII letter, digit, '_' or '.' becomes
// '_'; '.' does too unless keepPoints. For names written as identifiers.
void SanitizeIdentifier(char* text, bool keepPoints);
void SanitizeIdentifier(std::string& text, bool keepPoints);

// Buffer sizes that always hold the texts below, NUL included.
constexpr size_t kThousandsTextSize = 16;
constexpr size_t kSecondsTextSize = 16;
constexpr size_t kFrameTimeTextSize = 40;

// n as "%d", or with group set and |n| > 999 in comma groups: 1234567 gives
// "1,234,567". Values of a thousand millions or more keep their leading digits
// in the first group ("1234,567,890"). Writes at most kThousandsTextSize bytes.
char* FormatThousands(char* buffer, int n, bool group);
std::string FormatThousands(int n, bool group);

// Flags of FormatSeconds: fields written even when they are zero.
enum : int {
    SECONDS_FORCE_MINUTES = 2,
    SECONDS_FORCE_HOURS = 4,
};

// Flags of FormatFrameTime. The status bar and frame fields pass 7.
enum : int {
    FRAMETIME_FRAMES = 1,         // append ":ff", the frame within the second
    FRAMETIME_FORCE_SECONDS = 2,
    FRAMETIME_FORCE_MINUTES = 4,  // also makes the seconds two digits
    FRAMETIME_FORCE_HOURS = 8,
};

// Whole seconds as [h]h:mm:ss with leading fields dropped: 45 gives ":45", 125
// gives "2:05", 3725 gives "1:02:05". Hours keep two digits at most (the tens
// digit is taken modulo 10). Negative seconds are written with a leading '-'.
// Writes at most kSecondsTextSize bytes.
char* FormatSeconds(char* buffer, int seconds, int flags);
std::string FormatSeconds(int seconds, int flags);

// A frame number as hours:minutes:seconds[:frames] at fps frames per second;
// with flags 7 frame 30 at 24 fps gives "0:01:06". Hours keep all their digits.
// A rate below 1 counts as 1; negative frames get a leading '-'. Writes at most
// kFrameTimeTextSize bytes.
char* FormatFrameTime(char* buffer, int frame, int flags, int fps);
std::string FormatFrameTime(int frame, int flags, int fps);

// Reads "[[hours:]minutes:]seconds[.frames]" (spaces anywhere) into a frame
// number at fps. False, with *frame = 0, for malformed text, minutes or seconds
// above 59, a frame field not below fps, or a result that does not fit in an
// int. A null text gives frame 0 and true.
bool ParseFrameTime(const char* text, int* frame, int fps);
