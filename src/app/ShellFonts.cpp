/*
 * Finds start-up's fonts by number and turns their sizes into pixel heights.
 */
#include "app/ShellFonts.h"

const ShellFont kFixedShellFont = {1, "SYSTEM-FIXED", 100, 0};

const ShellFont kShellFonts[5] = {
    {4, "Times New Roman Bold", 720, 0}, {3, "Arial Narrow", 84, 0}, {2, "Arial", 84, 0},
    {5, "Verdana", 100, 0},              {6, "Verdana", 100, 1},
};

// Adding 360, half the divisor, rounds to the nearest pixel: 100 gives -9960 / 720, so -13.
int ShellFontHeight(int tenths) { return -(tenths * 96 + 360) / 720; }

const ShellFont* FindShellFont(int number)
{
    if (number == kFixedShellFont.number) return &kFixedShellFont;
    for (const ShellFont& font : kShellFonts)
        if (font.number == number) return &font;
    return nullptr;
}
