/*
 * A colour picker with a hexagon for hue and saturation, a strip for lightness and six number
 * fields, plus the dialog around it. The colour is held both as RGB (0 to 255) and as HSL (hue 0
 * to 239, the others 0 to 240), and a change to one form is converted to the other at once.
 * Changes only mark the fields and picture stale; AfterEvent then writes and draws them.
 * PlacePicker has to run before any hit test or drawing, which ColorDialog does in its init event.
 */
#include "dialogs/ColorDialogs.h"

#include "app/DialogRunner.h"
#include "app/Settings.h"
#include "dialogs/DialogLauncher.h"
#include "platform/Dialog.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>

namespace {

// The six ids must stay consecutive and in this order, because a field's index is its id minus
// this one.
constexpr int kFirstField = 1008; // red; then green, blue, hue, saturation, lightness
constexpr int kLastField = 1013;
// One more than the largest corner coordinates, 104 and 120, since both end pixels belong to the
// picture.
constexpr int kHexWidth = 105, kHexHeight = 121;
constexpr int kStripWidth = 20, kStripHeight = 120;

struct HexPoint {
    int x, y;
};
// The corners, each with its pure colour, in the order the triangles take them.
constexpr HexPoint kCorners[6] = {{52, 120}, {104, 90}, {104, 30}, {52, 0}, {0, 30}, {0, 90}};
// Entry i belongs to kCorners[i], and neighbours are 40 hue units apart: red 0, yellow 40, green
// 80. Triangle t, counted from 1, lies between entries t - 1 and t % 6, so triangle 6 closes from
// magenta back to red.
constexpr uint8_t kCornerColours[6][3] = {{255, 0, 0}, {255, 255, 0}, {0, 255, 0},
                                          {0, 255, 255}, {0, 0, 255}, {255, 0, 255}};
constexpr HexPoint kCentre{52, 60};

// Red goes in the low byte, so (255, 128, 0) becomes 0x0080FF.
uint32_t Rgb(int r, int g, int b)
{
    return static_cast<uint32_t>(r & 255) | (static_cast<uint32_t>(g & 255) << 8) |
           (static_cast<uint32_t>(b & 255) << 16);
}

// One channel of the hexcone model from the two intermediate values.
double HueToValue(double m1, double m2, double h)
{
    // Callers pass the hue shifted by up to a third of a turn either way, so one wrap is enough.
    if (h < 0.0) h += 1.0;
    if (h > 1.0) h -= 1.0;
    // Over one turn a channel climbs from m1 to m2 in the first sixth, holds m2 up to a half,
    // falls back by two thirds and rests at m1. Each test relies on the ones before it having
    // failed.
    if (6.0 * h < 1.0) return m1 + (m2 - m1) * h * 6.0;
    if (2.0 * h < 1.0) return m2;
    if (3.0 * h < 2.0) return m1 + (m2 - m1) * (2.0 / 3.0 - h) * 6.0;
    return m1;
}

plat::Paint Brush(uint32_t colour) { return plat::Paint{false, colour}; }

} // namespace

// Not every output is written for every colour, so the caller's variables must hold valid values
// beforehand. Pure blue (0, 0, 255) gives lightness 120, saturation 240 and hue 4 * 40 = 160.
void RgbToHsl(int32_t red, int32_t green, int32_t blue, int32_t* hue, int32_t* saturation, int32_t* lightness)
{
    const double r = red / 255.0, g = green / 255.0, b = blue / 255.0;
    const double mx = std::max({r, g, b}), mn = std::min({r, g, b});
    const double l = (mx + mn) / 2.0;
    *lightness = static_cast<int32_t>(l * 240.0);
    // Black has neither hue nor saturation, so both keep the caller's values; a grey sets
    // saturation to 0 and keeps only the hue. The picker thus remembers its hue while passing
    // through them.
    if (l <= 0.0) return;
    if (mx == mn) {
        *saturation = 0;
        return;
    }
    const double d = mx - mn;
    // Neither divisor can be 0: black has returned already, and white has mx equal to mn.
    const double s = l <= 0.5 ? d / (mx + mn) : d / (2.0 - mx - mn);
    *saturation = static_cast<int32_t>(s * 240.0);
    double h;
    if (r == mx) h = (g - b) / d;
    else if (g == mx) h = 2.0 + (b - r) / d;
    else h = 4.0 + (r - g) / d;
    // Until here h counts sixths of a turn from -1 to 5, each worth 40 units. For (255, 0, 128) it
    // is about -0.5, which gives -20 and wraps to 219 after truncation.
    h *= 40.0;
    if (h < 0.0) h += 240.0;
    int32_t whole = static_cast<int32_t>(h);
    // Hue is cyclic, so 240 would mean the same as 0 and is kept out of the stored range.
    if (whole >= 240) whole = 0;
    *hue = whole;
}

// m2 is the largest channel and m1 the smallest, with the lightness midway between them. Red,
// green and blue read the same curve a third of a turn apart. Hue 0, saturation 240, lightness 120
// gives m2 = 1 and m1 = 0, hence (255, 0, 0). Results are truncated, so a grey of lightness 120 is
// 127.
void HslToRgb(int32_t hue, int32_t saturation, int32_t lightness, int32_t* red, int32_t* green, int32_t* blue)
{
    const double h = hue / 240.0, s = saturation / 240.0, l = lightness / 240.0;
    const double m2 = l <= 0.5 ? l * (1.0 + s) : l + s - l * s;
    const double m1 = 2.0 * l - m2;
    const int sextant = static_cast<int>(h * 6.0);
    if (m2 <= 0.0) {
        *red = *green = *blue = 0;
        return;
    }
    // A hue of 240 on a colour that isn't black writes no output. SetHSL and FromHexagonPoint
    // clamp the hue to 239 and RgbToHsl wraps it, so their results don't end here.
    if (sextant == 6) return;
    *red = static_cast<int32_t>(HueToValue(m1, m2, h + 1.0 / 3.0) * 255.0);
    *green = static_cast<int32_t>(HueToValue(m1, m2, h) * 255.0);
    *blue = static_cast<int32_t>(HueToValue(m1, m2, h - 1.0 / 3.0) * 255.0);
}

// Numbers the triangles 1 to 6 clockwise from the top corner, with 0 for outside; y counts up. The
// tests are integer line equations, so no rounding blurs the borders. x must not be negative: the
// left half has no test for it, and both calls here pass 0 or more.
int HexagonTriangleAt(int x, int y)
{
    if (x >= 105 || y > 120) return 0;
    if (x < 52) {
        if ((y - 90) * 52 - 30 * x > 0 || (30 - y) * 52 - 30 * x >= 1) return 0;
        // This and the next test compare the point with the two diagonals through the centre. (26,
        // 60) lies between them and gives 5. The right half below works the same way, and the
        // centre itself falls to triangle 2.
        if ((30 - y) * 104 + 60 * x > 0) return 4;
        if ((y - 90) * 104 + 60 * x < 1) return 5;
        return 6;
    }
    if ((y - 150) * 52 + 30 * x >= 1 || 30 * x - (y + 30) * 52 > 0) return 0;
    if ((y - 30) * 104 - 60 * x > 0) return 1;
    if ((90 - y) * 104 - 60 * x < 1) return 2;
    return 3;
}

// Barycentric weights of the point in triangle t; they add up to 1. t must be 1 to 6, since 0
// would index before the corner table. In triangle 1, (52, 90) is halfway from the centre to the
// red corner: centre 0.5, first 0.5, second 0.
void HexagonPick(int t, float x, float y, float* wCentre, float* wFirst, float* wSecond)
{
    const HexPoint a = kCorners[(t - 1) % 6], b = kCorners[t % 6], c = kCentre;
    const float det = float((b.y - c.y) * (a.x - c.x) + (c.x - b.x) * (a.y - c.y));
    const float wa = ((b.y - c.y) * (x - c.x) + (c.x - b.x) * (y - c.y)) / det;
    const float wb = ((c.y - a.y) * (x - c.x) + (a.x - c.x) * (y - c.y)) / det;
    *wFirst = wa;
    *wSecond = wb;
    *wCentre = 1.0f - wa - wb;
}

// ---- The picker ----

BaseColorDialog::BaseColorDialog(const char* templateName) : BaseDialog(templateName)
{
    SetPositionGroup(theDialogPositions.colour);
}

void BaseColorDialog::PlacePicker()
{
    // A margin below and above the strip leaves room for its hit rectangle.
    hexRect = {5, 5, 5 + kHexWidth, 5 + kHexWidth + 16};
    // The 41 columns hold the 20-pixel strip, its frame and an arrow on either side. The hit
    // rectangle reaches 4 pixels further down and up, so both ends of the range are easy to grab.
    stripRect = {120, 5, 161, 126};
    stripHitRect = {120, 1, 161, 130};
    swatchRect = {170, 5, 190, 126};
}

void BaseColorDialog::SetRGB(int32_t r, int32_t g, int32_t b)
{
    red = std::clamp(r, 0, 255);
    green = std::clamp(g, 0, 255);
    blue = std::clamp(b, 0, 255);
    // The conversion must precede BuildStrip, which draws from hue and saturation. The RGB values
    // stay exactly as given and are not recomputed from the rounded HSL.
    RgbToHsl(red, green, blue, &hue, &saturation, &lightness);
    colorSet = true;
    BuildStrip();
    fieldsStale = redrawHexagon = redrawPicture = true;
}

void BaseColorDialog::SetHSL(int32_t h, int32_t s, int32_t l)
{
    hue = std::clamp(h, 0, 239);
    saturation = std::clamp(s, 0, 240);
    lightness = std::clamp(l, 0, 240);
    HslToRgb(hue, saturation, lightness, &red, &green, &blue);
    colorSet = true;
    BuildStrip();
    fieldsStale = redrawHexagon = redrawPicture = true;
}

void BaseColorDialog::BuildStrip()
{
    if (!stripImage) stripImage = std::make_unique<plat::MemoryBitmap>(kStripWidth, kStripHeight, 32);
    plat::PixelRows rows = stripImage->Rows();
    for (int row = 0; row < kStripHeight; row++) {
        int32_t r = 0, g = 0, b = 0;
        // Row 0 is lightness 0 and row 119 is 240. The current lightness plays no part, so the
        // strip needs rebuilding only when hue or saturation changes.
        HslToRgb(hue, saturation, 240 * row / 119, &r, &g, &b);
        for (int x = 0; x < kStripWidth; x++) {
            uint8_t* p = rows.At(x, row);
            p[0] = static_cast<uint8_t>(b);
            p[1] = static_cast<uint8_t>(g);
            p[2] = static_cast<uint8_t>(r);
        }
    }
}

void BaseColorDialog::WriteColorFields()
{
    const int32_t values[6] = {red, green, blue, hue, saturation, lightness};
    for (int i = 0; i < 6; i++) {
        char text[16] = "";
        // Without a colour the fields are emptied. The hexadecimal setting applies to all six, hue
        // included, so 10 shows as 0A.
        if (colorSet) std::snprintf(text, sizeof text, hexadecimal ? "%02X" : "%d", values[i]);
        SetControlText(kFirstField + i, text);
    }
    fieldsStale = false;
}

void BaseColorDialog::FromHexagonPoint(int x, int y)
{
    // A drag that leaves the hexagon is ignored until it comes back, so the last colour inside
    // remains.
    if (!hexRect.Contains(x, y)) return;
    const int px = x - hexRect.left, py = y - hexRect.bottom;
    const int t = HexagonTriangleAt(px, py);
    if (t == 0) return;
    float wc = 0, wa = 0, wb = 0;
    HexagonPick(t, float(px), float(py), &wc, &wa, &wb);
    const int centreTerm = static_cast<int>(wc * 240.0f + 0.5f);
    saturation = std::clamp(240 - centreTerm, 0, 240);
    // At the exact centre there is no direction, so the old hue stays. Otherwise it is 40 per
    // triangle plus the second corner's share. Point (78, 90) in triangle 1 has weights 0.25, 0.25
    // and 0.5, which gives saturation 240 - 60 = 180 and hue 40 * 0.5 / 0.75 = 26.
    if (centreTerm != 240 && wa + wb > 0.0f) hue = std::clamp(40 * (t - 1) + static_cast<int>(40.0f * wb / (wa + wb)), 0, 239);
    HslToRgb(hue, saturation, lightness, &red, &green, &blue);
    BuildStrip();
    fieldsStale = redrawHexagon = redrawPicture = true;
}

void BaseColorDialog::FromStripPoint(int y)
{
    // With the strip from 5 to 126 the span is 119, so y 5 gives 0, y 65 gives 121 and y 124 gives
    // 240. The clamp takes care of the hit margin and of drags beyond the ends.
    const int span = stripRect.top - stripRect.bottom - 2;
    const int32_t l = std::clamp((y - stripRect.bottom) * 240 / span, 0, 240);
    if (l == lightness) return;
    lightness = l;
    HslToRgb(hue, saturation, lightness, &red, &green, &blue);
    fieldsStale = redrawPicture = true;
}

void BaseColorDialog::PickerButtonDown(int x, int y)
{
    // The shape hit by the press owns the whole drag, so sliding from the strip onto the hexagon
    // still changes only lightness.
    hexDrag = hexRect.Contains(x, y);
    stripDrag = !hexDrag && stripHitRect.Contains(x, y);
    // With no colour set yet, start at medium lightness: a hexagon pick changes only hue and
    // saturation and needs a lightness to work with.
    if ((hexDrag || stripDrag) && !colorSet) {
        colorSet = true;
        lightness = 120;
        HslToRgb(hue, saturation, lightness, &red, &green, &blue);
        BuildStrip();
        fieldsStale = redrawHexagon = redrawPicture = true;
    }
    PickerDrag(x, y);
}

void BaseColorDialog::PickerDrag(int x, int y)
{
    if (hexDrag) FromHexagonPoint(x, y);
    else if (stripDrag) FromStripPoint(y);
}

// True means the event was used up here; false lets the caller fall back to its default handling.
// Nothing in the picker has changed when false is returned.
bool BaseColorDialog::HandlePickerEvent(WinEvent* event)
{
    if (!event) return false;
    // Mouse positions come in dialog pixels (y up); the picture's rectangles
    // are the picker area's.
    auto toArea = [this](int* x, int* y) {
        int l = 0, b = 0, r = 0, t = 0;
        if (!GetControlBounds(kPickerArea, &l, &b, &r, &t)) return false;
        *x -= l;
        *y -= b;
        return true;
    };
    int x = event->code, y = static_cast<int>(event->extra);
    switch (event->kind) {
    case WE_BUTTON_DOWN:
        if (event->buttons != 1 || !toArea(&x, &y)) return false;
        PickerButtonDown(x, y);
        return true;
    case WE_MOUSE_MOVE:
        // A move without the left button ends the drag, which also covers a release the dialog
        // never received.
        if (!(event->buttons & WE_MASK_LEFT)) {
            PickerButtonUp();
            return true;
        }
        if ((hexDrag || stripDrag) && toArea(&x, &y)) PickerDrag(x, y);
        return true;
    case WE_BUTTON_UP: PickerButtonUp(); return true;
    case WE_CONTROL_BLUR: {
        const int id = event->code;
        if (id < kFirstField || id > kLastField) return false;
        const int index = id - kFirstField;
        const int32_t maximum = index < 3 ? 255 : index == 3 ? 239 : 240;
        int32_t values[6] = {red, green, blue, hue, saturation, lightness};
        // Starts from the current value, which is what remains when the text can't be read.
        int32_t value = values[index];
        // Unreadable text gives the previous value back; numbers are clamped.
        if (hexadecimal) ReadHexInRange(id, &value, 0, maximum);
        else ReadIntegerInRange(id, &value, 0, maximum);
        // An unchanged number is not applied, since converting the rounded HSL back could shift
        // the RGB values just because the focus moved.
        if (value != values[index] || !colorSet) {
            values[index] = value;
            if (index < 3) SetRGB(values[0], values[1], values[2]);
            else SetHSL(values[3], values[4], values[5]);
        }
        // Set even when the value is the same, so that unreadable or out-of-range text is replaced
        // by the number in force.
        fieldsStale = true;
        return true;
    }
    default: return false;
    }
}

void BaseColorDialog::DrawPicker()
{
    plat::Dialog* d = RunningDialog();
    plat::Window* area = d ? d->ControlWindow(kPickerArea) : nullptr;
    plat::DrawingContext* dc = area ? plat::GetWindowContext(area) : nullptr;
    if (!dc) {
        // Cleared although nothing was drawn, so that later events don't retry in vain; a paint
        // event sets both again.
        redrawPicture = redrawHexagon = false;
        return;
    }
    // Points and edges flip differently: pixel row y becomes H - 1 - y, while a rectangle's edges
    // become H - t and H - b.
    const int H = dc->Height();
    // Area pixels (y up) to the context's (y down).
    auto fill = [&](int l, int b, int r, int t, uint32_t colour) { dc->FillRect(l, H - t, r, H - b, Brush(colour)); };
    auto line = [&](int x0, int y0, int x1, int y1) {
        dc->MoveTo(x0, H - 1 - y0);
        dc->LineTo(x1, H - 1 - y1);
    };
    dc->SelectPen(plat::Paint{false, 0});
    dc->ClearClip();
    fill(0, 0, dc->Width(), H, kDialogFaceColour);

    // 1. The hexagon, its marker and its outline.
    if (!hexImage) {
        // Built once and kept, because it doesn't depend on the chosen colour. Each pixel mixes
        // white at the centre with the two corner colours: (78, 90) comes out as (255, 191, 63).
        // Pixels outside are grey.
        hexImage = std::make_unique<plat::MemoryBitmap>(kHexWidth, kHexHeight, 32);
        plat::PixelRows rows = hexImage->Rows();
        for (int y = 0; y < kHexHeight; y++)
            for (int x = 0; x < kHexWidth; x++) {
                uint8_t* p = rows.At(x, y);
                const int t = HexagonTriangleAt(x, y);
                int c[3] = {0xC0, 0xC0, 0xC0};
                if (t) {
                    float wc = 0, wa = 0, wb = 0;
                    HexagonPick(t, float(x), float(y), &wc, &wa, &wb);
                    for (int k = 0; k < 3; k++)
                        c[k] = std::clamp(static_cast<int>(wc * 255.0f + wa * kCornerColours[t - 1][k] +
                                                           wb * kCornerColours[t % 6][k]),
                                          0, 255);
                }
                p[0] = static_cast<uint8_t>(c[2]);
                p[1] = static_cast<uint8_t>(c[1]);
                p[2] = static_cast<uint8_t>(c[0]);
            }
    }
    const int hx = hexRect.left, hy = hexRect.bottom;
    dc->DrawPicture(hexImage->Rows(), hx, H - hy - kHexHeight, kHexWidth, kHexHeight);
    if (colorSet) {
        // The reverse of FromHexagonPoint: the hue picks a point along the hexagon's edge, and the
        // saturation moves it out from the centre. Hue 26 with saturation 180 gives (77, 90), a
        // pixel from the (78, 90) that was picked, because the hue was truncated.
        const int s = std::min(hue / 40, 5);
        const double f = (hue % 40) / 40.0, k = saturation / 240.0;
        const HexPoint a = kCorners[s], b = kCorners[(s + 1) % 6];
        const int mx = hx + int(kCentre.x * (1 - k) + (a.x * (1 - f) + b.x * f) * k + 0.5);
        const int my = hy + int(kCentre.y * (1 - k) + (a.y * (1 - f) + b.y * f) * k + 0.5);
        // The four strokes stop short of the marked point, leaving its colour visible.
        line(mx - 4, my, mx - 1, my);
        line(mx + 4, my, mx + 1, my);
        line(mx, my - 4, mx, my - 1);
        line(mx, my + 4, mx, my + 1);
    }
    for (int i = 0; i < 6; i++) {
        const HexPoint a = kCorners[i], b = kCorners[(i + 1) % 6];
        line(hx + a.x, hy + a.y, hx + b.x, hy + b.y);
    }

    // 2. The strip in its frame, with the lightness arrows.
    const PickerRect& st = stripRect;
    line(st.left + 10, st.bottom, st.right - 10, st.bottom);
    line(st.right - 10, st.bottom, st.right - 10, st.top);
    line(st.right - 10, st.top, st.left + 10, st.top);
    line(st.left + 10, st.top, st.left + 10, st.bottom);
    if (colorSet && stripImage) {
        dc->DrawPicture(stripImage->Rows(), st.left + 11, H - (st.bottom + 1) - kStripHeight, kStripWidth,
                        kStripHeight);
        // Lightness 0 points at row 6 and 240 at row 125, the first and last rows of the strip
        // inside its frame.
        const int ay = st.bottom + 1 + (st.top - st.bottom - 2) * lightness / 240;
        for (int side = 0; side < 2; side++) {
            // The second arrow mirrors the first through dir, so both tips point inwards at the
            // strip.
            const int edge = side == 0 ? st.left : st.right - 1, dir = side == 0 ? 1 : -1;
            const int tip = edge + dir * 9;
            line(edge, ay, tip, ay);
            for (int h = 1; h <= 4; h++) line(tip - dir * h, ay - h, tip - dir * h, ay + h + 1);
        }
    } else {
        fill(st.left + 11, st.bottom + 1, st.left + 11 + kStripWidth, st.bottom + 1 + kStripHeight, 0xC0C0C0);
    }

    // 3. The swatch.
    const PickerRect& sw = swatchRect;
    // The black rectangle shows as a one-pixel border round the smaller fill.
    fill(sw.left, sw.bottom, sw.right, sw.top, 0);
    fill(sw.left + 1, sw.bottom + 1, sw.right - 1, sw.top - 1, colorSet ? Rgb(red, green, blue) : 0xC0C0C0);

    plat::PresentWindowPicture(area);
    redrawPicture = redrawHexagon = false;
}

// However many changes an event made, the fields are written and the picture drawn at most once.
// Either flag redraws the whole picture.
void BaseColorDialog::AfterEvent()
{
    if (fieldsStale) WriteColorFields();
    if (redrawPicture || redrawHexagon) DrawPicker();
}

// ---- The colour dialog ----

ColorDialog::ColorDialog(uint8_t red, uint8_t green, uint8_t blue)
    : BaseColorDialog("EditColor"), editedRed(red), editedGreen(green), editedBlue(blue)
{
}

int32_t ColorDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    int32_t result = 1;
    // The placement and number base must be set before AfterEvent fills the fields and draws.
    if (event->kind == WE_INIT_DIALOG) {
        FocusControl(kOK);
        PlacePicker();
        hexadecimal = theSettings.hexColors;
        SetRGB(editedRed, editedGreen, editedBlue);
        result = 0;
    } else if (IsCommand(event, kOK)) {
        EndModalDialog(this, kOK);
        // The edited values change only on OK. Until then they hold the opening colour, which is
        // what Reset returns to.
        editedRed = static_cast<uint8_t>(red);
        editedGreen = static_cast<uint8_t>(green);
        editedBlue = static_cast<uint8_t>(blue);
        return 1;
    } else if (IsCommand(event, kCancel)) {
        EndModalDialog(this, kCancel);
        return 1;
    } else if (IsCommand(event, kReset)) {
        SetRGB(editedRed, editedGreen, editedBlue);
    } else if (event->kind == WE_PAINT) {
        // A paint event changes no values; it only forces AfterEvent to draw the picture again.
        redrawPicture = redrawHexagon = true;
        result = 0;
    } else if (!HandlePickerEvent(event)) {
        return DefaultDialogEvent(event);
    }
    AfterEvent();
    return result;
}

// The caller's colour is written only on OK; after any other result it is untouched.
int RunColorDialog(uint8_t* red, uint8_t* green, uint8_t* blue)
{
    if (!red || !green || !blue) return DIALOG_FAILED;
    ColorDialog dialog(*red, *green, *blue);
    const int result = LaunchDialog(dialog);
    if (result == DIALOG_OK) {
        *red = dialog.editedRed;
        *green = dialog.editedGreen;
        *blue = dialog.editedBlue;
    }
    return result;
}

int RunColorDialog(uint32_t* packed)
{
    if (!packed) return DIALOG_FAILED;
    uint8_t r = *packed & 255, g = (*packed >> 8) & 255, b = (*packed >> 16) & 255;
    const int result = RunColorDialog(&r, &g, &b);
    // The top byte isn't part of the colour and is carried over: 0x800000FF changed to pure green
    // becomes 0x8000FF00.
    if (result == DIALOG_OK) *packed = (*packed & 0xFF000000u) | Rgb(r, g, b);
    return result;
}
