// The number text of the project writer and of status texts: a float in one of
// seven precision modes, always with a '.' whatever the user's locale.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

// Holds the longest text of any mode (modes 0 to 2 print large values with all
// their integer digits), NUL included.
constexpr size_t kFormatNumberSize = 64;

// Mode 0..6 (others are brought into that range). A NaN or an infinity counts
// as 0. Magnitudes below 0.999 and below the mode's zero threshold give "0",
// others below 0.999 the mode's small format, the rest its large format:
//   mode 0: 0.45      "%.0f" "%.0f"      mode 4: 0.00045    "%.4f" "%.4g"
//   mode 1: 0.45      "%.1f" "%.0f"      mode 5: 0.000045   "%.5f" "%.5g"
//   mode 2: 0.045     "%.2f" "%.1f"      mode 6: 0.0000045  "%.5f" "%.6g"
//   mode 3: 0.0045    "%.3f" "%.3g"
// Writes at most kFormatNumberSize bytes into buffer and returns it.
char* FormatNumber(char* buffer, int32_t mode, float value);
std::string FormatNumber(int32_t mode, float value);
