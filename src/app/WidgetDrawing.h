// Drawing routines shared by the self-drawn controls (toolbar buttons, slider
// thumbs, the browser and material panes' buttons, the time slider and the
// timeline windows), and ValueLabel, the small framed number field of the
// time slider. Everything draws through Draw3D in window coordinates with y
// up, so a rectangle (x0, y0, x1, y1) has its bottom edge at y0; colours come
// from the current GuiColorScheme by entry.
#pragma once

#include <cstdint>
#include <string>

class Draw3D;

// Whether (x, y) lies in the rectangle (x0, y0, x1, y1), its right and top
// edges outside.
inline bool InRect(const int32_t r[4], int x, int y) { return r[0] <= x && x < r[2] && r[1] <= y && y < r[3]; }

// States of a drawn control.
enum WidgetState : int { WIDGET_UP = 0, WIDGET_DOWN = 1, WIDGET_DISABLED = 2 };

// The edge of a button by the scheme's bevel style (entry 11): 0 raised or
// sunken two pixels deep, 1 a flat one-pixel outline, 2 none.
void DrawButtonBevel(Draw3D* context, int state, int x0, int y0, int x1, int y1);
// A small double-headed arrow centred in the rectangle.
void DrawDoubleArrowGlyph(Draw3D* context, int state, int x0, int y0, int x1, int y1, bool horizontal);
// A bevelled button with a centred label, clipped inside the bevel.
void DrawTextButton(Draw3D* context, const char* text, int state, int x0, int y0, int x1, int y1);
// Shaded arrows 15 pixels long with the base centred at (x, y).
void DrawIndicatorArrowH(Draw3D* context, int x, int y, bool pointingRight);
void DrawIndicatorArrowV(Draw3D* context, int x, int y, bool pointingDown);

class ValueLabel {
public:
    enum Format : int32_t { FORMAT_NONE = 0, FORMAT_TIME = 1, FORMAT_GROUPED_NEGATIVE = 2, FORMAT_GROUPED = 3 };
    enum Alignment : int32_t { ALIGN_LEFT = 0, ALIGN_CENTRE = 1, ALIGN_RIGHT = 2 };

    ValueLabel() = default;

    void SetText(const char* text);
    // Formats the value by the format and shows it; format 0 keeps the text.
    void SetValue(int32_t value);
    void SetAlignment(int32_t value);
    void SetFormat(int32_t value);
    void SetFont(int32_t value);
    void Draw(Draw3D* context);

    // Fields in their order.
    int32_t x0 = 0, y0 = 0, x1 = 100, y1 = 20;
    std::string text;
    bool hasText = false;
    int32_t value = 0;
    int32_t perSecond = 24;
    int32_t alignment = ALIGN_LEFT;
    int32_t format = FORMAT_NONE;
    int32_t font = 0;  // 0: keep the context's font
    int32_t textWidth = 0;
    int32_t textX = 0;
    uint32_t ownBackground = 0xFFFFFFFF;
    bool useOwnBackground = false;
    bool needsLayout = true;

private:
    // The text's start from the cached width by the alignment.
    void PlaceText();
};
