// The program's ten interface fonts by number and the font maker behind the
// GDI drawer's CreateFont.
#pragma once

#include "platform/Fonts.h"

// 1 measures label text, 2 is the default label font.
constexpr int kGuiFontCount = 10;
extern plat::LogicalFont GuiFontTable[kGuiFontCount];

// A font from a typeface and four size and style values: height in tenths of
// a point, or below 0 a character height in pixels (the width is then the
// face's own), width in tenths of a point (0 for the face's own), weight (600 and
// above bold) and style bits (1 bold, 2 italic, 4 underline, 8 strike-out), at
// the screen's resolution.
plat::LogicalFont MakeGuiFont(const char* typeface, int height, int width, int weight, int style);
