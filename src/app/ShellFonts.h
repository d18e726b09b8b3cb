// The fonts start-up stores in the drawers by number: 1 the fixed system font
// (on the OpenGL drawer alone), 2 to 6 the rows of kShellFonts. Sizes are in
// tenths of a point, drawn at 96 pixels an inch; bit 0 of a row's style asks
// for a bold weight, the other bits go to CreateFont as its style.
#pragma once

struct ShellFont {
    int number;
    const char* typeface;
    int tenths;
    int style;
};

inline constexpr ShellFont kFixedShellFont = {1, "SYSTEM-FIXED", 100, 0};

inline constexpr ShellFont kShellFonts[] = {
    {4, "Times New Roman Bold", 720, 0}, {3, "Arial Narrow", 84, 0}, {2, "Arial", 84, 0},
    {5, "Verdana", 100, 0},              {6, "Verdana", 100, 1},
};

// Point size in tenths to a character height in pixels, negative as fonts
// are asked for by character height.
constexpr int ShellFontHeight(int tenths) { return -(tenths * 96 + 360) / 720; }
// CreateFont's weight for a row.
constexpr int ShellFontWeight(const ShellFont& font) { return (font.style & 1) ? 700 : 400; }
// The stored font of a number; null for one start-up does not store.
constexpr const ShellFont* FindShellFont(int number)
{
    if (number == kFixedShellFont.number) return &kFixedShellFont;
    for (const ShellFont& font : kShellFonts)
        if (font.number == number) return &font;
    return nullptr;
}
