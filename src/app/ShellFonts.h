// The fonts start-up stores in the drawers by number: 1 the fixed system font
// (on the OpenGL drawer alone), 2 to 6 the rows of kShellFonts. Sizes are in
// tenths of a point, drawn at 96 pixels an inch; bit 0 of a row's style asks
// for a bold weight, the other bits go to CreateFont as its style.
#pragma once

#include <cstddef>

struct ShellFont {
    int number;
    const char* typeface;
    int tenths;
    int style;
};

extern const ShellFont kFixedShellFont;
extern const ShellFont kShellFonts[5];

// Point size in tenths to a character height in pixels, negative as fonts
// are asked for by character height.
int ShellFontHeight(int tenths);
// CreateFont's weight for a row.
inline int ShellFontWeight(const ShellFont& font) { return (font.style & 1) ? 700 : 400; }
// The stored font of a number; null for one start-up does not store.
const ShellFont* FindShellFont(int number);
