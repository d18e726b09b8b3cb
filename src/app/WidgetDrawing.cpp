/*
 * Draws small GUI parts with plain lines and filled rectangles: button edges, text buttons, double
 * arrows, indicator arrows and a text field that caches its layout. The drawing functions keep no
 * state and return at once without a context. ValueLabel instead works in two stages: its setters
 * store the text and mark it for measuring, and Draw, which has the context that can measure,
 * settles the width and position. Coordinates have y up, so y0 is the bottom edge and y1 the top.
 */
#include "app/WidgetDrawing.h"

#include "app/GuiColors.h"
#include "draw/Draw3D.h"
#include "foundation/Strings.h"

#include <cstdio>

namespace {

// An open polyline through the points.
void Polyline(Draw3D* c, std::initializer_list<std::pair<int, int>> points)
{
    bool first = true;
    for (auto [x, y] : points) {
        if (first) c->MoveTo2D(x, y);
        else c->LineTo2D(x, y);
        first = false;
    }
}

void Pixel(Draw3D* c, int x, int y) { c->FillRect2D(x, y, x + 1, y + 1); }

// A run of pixels of one row or column, both ends included.
void Row(Draw3D* c, int y, int xa, int xb)
{
    // The arrows pass ends multiplied by a direction of 1 or -1, so either end may be the smaller.
    // The fill stops short of its far edge, hence the + 1: columns 3 to 7 fill from 3 to 8.
    if (xa > xb) std::swap(xa, xb);
    c->FillRect2D(xa, y, xb + 1, y + 1);
}
void Column(Draw3D* c, int x, int ya, int yb)
{
    if (ya > yb) std::swap(ya, yb);
    c->FillRect2D(x, ya, x + 1, yb + 1);
}

constexpr uint32_t kArrowGrey = 0x999999;
constexpr uint32_t kLightGrey = 0xD2D2D2;
constexpr uint32_t kDarkGrey = 0x666666;

} // namespace

// Style 2 draws no edge and style 1 a single outline coloured by state. Any other style gives a
// bevel two pixels deep, drawn only for the up and down states, so a disabled button then has no
// edge.
void DrawButtonBevel(Draw3D* c, int state, int x0, int y0, int x1, int y1)
{
    if (!c) return;
    const uint32_t style = GuiColor(GC_FLAG_FLAT);
    if (style == 2) return;
    if (style == 1) {
        c->SetColourRGB(GuiColor(state == WIDGET_UP ? GC_OUTLINE : state == WIDGET_DOWN ? GC_OUTLINE_PRESSED
                                                                                        : GC_OUTLINE_DISABLED));
        Polyline(c, {{x0, y0}, {x1 - 1, y0}, {x1 - 1, y1}});
        Polyline(c, {{x0, y0 + 1}, {x0, y1 - 1}, {x1 - 1, y1 - 1}});
        return;
    }
    const uint32_t dark = GuiColor(GC_OUTLINE), light = GuiColor(GC_OUTLINE_PRESSED);
    // Raised: dark along the bottom and right, light along the left and top. The pressed branch
    // swaps the two sides, which makes the face look sunken.
    if (state == WIDGET_UP) {
        c->SetColourRGB(dark);
        Polyline(c, {{x0, y0}, {x1 - 1, y0}, {x1 - 1, y1}});
        Polyline(c, {{x0 + 1, y0 + 1}, {x1 - 2, y0 + 1}, {x1 - 2, y1 - 1}});
        c->SetColourRGB(light);
        Polyline(c, {{x0, y0 + 1}, {x0, y1 - 1}, {x1 - 1, y1 - 1}});
        Polyline(c, {{x0 + 1, y0 + 2}, {x0 + 1, y1 - 2}, {x1 - 2, y1 - 2}});
    } else if (state == WIDGET_DOWN) {
        c->SetColourRGB(dark);
        Polyline(c, {{x0, y0}, {x0, y1 - 1}, {x1 - 1, y1 - 1}});
        Polyline(c, {{x0 + 1, y0 + 1}, {x0 + 1, y1 - 2}, {x1 - 2, y1 - 2}});
        c->SetColourRGB(light);
        Polyline(c, {{x0 + 1, y0}, {x1 - 1, y0}, {x1 - 1, y1}});
        Polyline(c, {{x0 + 2, y0 + 1}, {x1 - 2, y0 + 1}, {x1 - 2, y1 - 1}});
    }
}

void DrawDoubleArrowGlyph(Draw3D* c, int state, int x0, int y0, int x1, int y1, bool horizontal)
{
    if (!c) return;
    c->SetColourRGB(GuiColor(state == WIDGET_DOWN ? GC_HIGHLIGHT_TEXT : state == WIDGET_UP ? GC_TEXT : GC_DIMMED_TEXT));
    // The glyph has a fixed size, reaching 5 pixels either way from the centre, and doesn't scale
    // with the rectangle.
    const int cx = (x0 + x1) / 2, cy = (y0 + y1) / 2;
    if (horizontal) {
        c->Line2D(cx - 5, cy, cx + 5, cy);
        c->Line2D(cx - 2, cy + 3, cx - 5, cy);
        c->Line2D(cx - 2, cy - 3, cx - 5, cy);
        c->Line2D(cx + 2, cy + 3, cx + 5, cy);
        c->Line2D(cx + 2, cy - 3, cx + 5, cy);
    } else {
        c->Line2D(cx, cy - 5, cx, cy + 5);
        c->Line2D(cx + 3, cy - 2, cx, cy - 5);
        c->Line2D(cx - 3, cy - 2, cx, cy - 5);
        c->Line2D(cx + 3, cy + 2, cx, cy + 5);
        c->Line2D(cx - 3, cy + 2, cx, cy + 5);
    }
}

void DrawTextButton(Draw3D* c, const char* text, int state, int x0, int y0, int x1, int y1)
{
    if (!c) return;
    DrawButtonBevel(c, state, x0, y0, x1, y1);
    c->SetColourRGB(GuiColor(state == WIDGET_DOWN ? GC_HIGHLIGHT_TEXT : GC_TEXT));
    const DrawRect saved = c->GetClipRect();
    // Keeps a long label off the bevel. The caller's clip rectangle is put back at the end, since
    // later drawing on this context would otherwise be cut to this button.
    c->SetClipRect({x0 + 4, y0 + 3, x1 - 4, y1 - 3});
    const int width = text ? c->GetTextExtent(text) : 0;
    // Centres by measured width: from 0 to 80 with a text 30 wide, it starts at 40 - 15 = 25. A
    // text wider than the button loses both ends to the clip.
    c->SetRasterPos2D((x0 + x1) / 2 - width / 2, (y0 + y1) / 2 - 6);
    if (text) c->DrawText(text);
    c->SetClipRect(saved);
}

void DrawIndicatorArrowV(Draw3D* c, int x, int y, bool pointingDown)
{
    if (!c) return;
    // One set of offsets serves both directions, as d mirrors it about y. The point (x, y) is the
    // middle of the tail's end; the tip lies at y - 15 pointing down and y + 15 pointing up.
    const int d = pointingDown ? 1 : -1;
    // The grey body: three centre columns and two cross rows of the head.
    c->SetColourRGB(kArrowGrey);
    Column(c, x - 1, y - d, y - 13 * d);
    Column(c, x, y - d, y - 14 * d);
    Column(c, x + 1, y - d, y - 13 * d);
    Row(c, y - 10 * d, x - 4, x + 4);
    Row(c, y - 11 * d, x - 3, x + 3);
    // Shading for a raised look, lit from the upper left.
    const uint32_t lit = kLightGrey, shaded = kDarkGrey;
    // Mirroring the shape must not mirror the light, so edges that face up in one direction and
    // down in the other choose their colour by direction. The left side of the shaft stays lit and
    // the right side shaded.
    c->SetColourRGB(pointingDown ? lit : shaded);
    Row(c, y - d, x - 2, x + 2);
    c->SetColourRGB(lit);
    Column(c, x - 2, y - d, y - 9 * d);
    c->SetColourRGB(pointingDown ? lit : shaded);
    Row(c, y - 9 * d, x - 6, x - 3);
    c->SetColourRGB(pointingDown ? shaded : lit);
    // Steps diagonally just inside the outline: pointing down, from (x - 5, y - 10) to (x - 1, y -
    // 14).
    for (int i = 1; i <= 5; i++) Pixel(c, x - 6 + i, y - 9 * d - i * d);
    c->SetColourRGB(shaded);
    for (int i = 1; i <= 5; i++) Pixel(c, x + 6 - i, y - 9 * d - i * d);
    Row(c, y - 9 * d, x + 3, x + 6);
    Column(c, x + 2, y - d, y - 9 * d);
    // The black outline.
    c->SetColourRGB(0);
    Polyline(c, {{x - 3, y}, {x - 3, y - 8 * d}, {x - 7, y - 8 * d}, {x, y - 15 * d}, {x + 7, y - 8 * d},
                 {x + 3, y - 8 * d}, {x + 3, y}, {x - 3, y}});
}

void DrawIndicatorArrowH(Draw3D* c, int x, int y, bool pointingRight)
{
    if (!c) return;
    // The same scheme turned sideways: e mirrors the offsets about x, and the tip lies at x + 15 *
    // e.
    const int e = pointingRight ? 1 : -1;
    c->SetColourRGB(kArrowGrey);
    Row(c, y - 1, x + e, x + 13 * e);
    Row(c, y, x + e, x + 14 * e);
    Row(c, y + 1, x + e, x + 13 * e);
    Column(c, x + 10 * e, y - 4, y + 4);
    Column(c, x + 11 * e, y - 3, y + 3);
    const uint32_t lit = kLightGrey, shaded = kDarkGrey;
    // The tail's end faces left, towards the light, only when the arrow points right; the shaft's
    // upper edge is lit either way.
    c->SetColourRGB(pointingRight ? lit : shaded);
    Column(c, x + e, y - 2, y + 2);
    c->SetColourRGB(lit);
    Row(c, y + 2, x + e, x + 9 * e);
    c->SetColourRGB(pointingRight ? lit : shaded);
    Column(c, x + 9 * e, y + 3, y + 6);
    c->SetColourRGB(pointingRight ? shaded : lit);
    for (int i = 1; i <= 5; i++) Pixel(c, x + 9 * e + i * e, y + 6 - i);
    c->SetColourRGB(shaded);
    for (int i = 1; i <= 5; i++) Pixel(c, x + 9 * e + i * e, y - 6 + i);
    Column(c, x + 9 * e, y - 6, y - 3);
    Row(c, y - 2, x + e, x + 9 * e);
    c->SetColourRGB(0);
    Polyline(c, {{x, y - 3}, {x + 8 * e, y - 3}, {x + 8 * e, y - 7}, {x + 15 * e, y}, {x + 8 * e, y + 7},
                 {x + 8 * e, y + 3}, {x, y + 3}, {x, y - 3}});
}

// --- ValueLabel -------------------------------------------------------------------

void ValueLabel::PlaceText()
{
    // Uses the last measured width, which is out of date after a new text or font until Draw
    // measures again. From 0 to 100 with a width of 40, centred text starts at 30 and
    // right-aligned text at 58.
    if (alignment == ALIGN_CENTRE) textX = (x0 + x1 - textWidth) / 2;
    else if (alignment == ALIGN_RIGHT) textX = x1 - textWidth - 2;
    else textX = 2;
}

void ValueLabel::SetText(const char* newText)
{
    // Keeps null apart from an empty string: without a text, Draw neither measures nor prints.
    hasText = newText != nullptr;
    text = newText ? newText : "";
    needsLayout = true;
    PlaceText();
}

void ValueLabel::SetValue(int32_t newValue)
{
    value = newValue;
    std::string shown;
    switch (format) {
    case FORMAT_TIME: {
        // A rate of 0 counts as 1 to avoid dividing by zero. At 30 per second, 95 splits into 3
        // whole seconds and the suffix ".05".
        const int rate = perSecond != 0 ? perSecond : 1;
        const std::string seconds = FormatSeconds(value / rate, 1);
        char frames[16];
        std::snprintf(frames, sizeof frames, ".%02d", value % rate);
        shown = seconds + frames;
        break;
    }
    case FORMAT_GROUPED_NEGATIVE:
        shown = FormatThousands(value, value < 0);
        break;
    case FORMAT_GROUPED:
        shown = FormatThousands(value, true);
        break;
    default:
        // Any other format stores the number but leaves the shown text as it was.
        return;
    }
    SetText(shown.c_str());
}

void ValueLabel::SetAlignment(int32_t v)
{
    alignment = v;
    PlaceText();
}

void ValueLabel::SetFormat(int32_t v)
{
    // The text isn't formatted again here; the new format shows with the next SetValue.
    format = v;
    PlaceText();
}

void ValueLabel::SetFont(int32_t v)
{
    font = v;
    needsLayout = true;
    PlaceText();
}

void ValueLabel::Draw(Draw3D* c)
{
    if (!c) return;
    c->SetColourRGB(useOwnBackground ? ownBackground : GuiColor(GC_BUTTON_FACE));
    c->FillRect2D(x0, y0, x1, y1);
    c->SetColourRGB(0);
    c->MoveTo2D(x0, y0);
    c->LineTo2D(x1 - 1, y0);
    c->LineTo2D(x1 - 1, y1 - 1);
    c->LineTo2D(x0, y1 - 1);
    c->LineTo2D(x0, y0);
    // Must come before the measuring below, as the width depends on the font. Font 0 keeps
    // whichever font the context has selected.
    if (font != 0) c->SelectFont(font);
    if (needsLayout) {
        needsLayout = false;
        textWidth = hasText ? c->GetTextExtent(text.c_str()) : 0;
        PlaceText();
    }
    c->SetColourRGB(GuiColor(GC_STATUS_TEXT));
    c->SetRasterPos2D(textX, y0 + 3);
    if (hasText) c->DrawText(text.c_str());
}
