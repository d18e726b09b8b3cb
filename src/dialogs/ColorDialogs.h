// The colour picker the colour and material editors share: a hexagon of hues
// with white at its centre (hue and saturation), a lightness strip, a swatch
// of the result, and six number fields (1008-1013: red, green, blue, hue,
// saturation, lightness) shown in decimal or hexadecimal.
//
// The picture lies in one owner-drawn area of the template (the picker area);
// its rectangles are left, bottom, right, top in that area's pixels with y
// counted up from the area's bottom edge.
#pragma once

#include "app/BaseDialog.h"
#include "platform/Drawing2D.h"

#include <cstdint>
#include <memory>

// Hue 0..239 (40 per sextant: red 0, yellow 40, green 80, cyan 120, blue 160,
// magenta 200), saturation and lightness 0..240; every conversion truncates.
// With lightness 0 only the lightness is written, and a grey keeps the hue.
void RgbToHsl(int32_t red, int32_t green, int32_t blue, int32_t* hue, int32_t* saturation, int32_t* lightness);
// Hue 240 leaves red, green and blue as they are.
void HslToRgb(int32_t hue, int32_t saturation, int32_t lightness, int32_t* red, int32_t* green, int32_t* blue);

// The hexagon's pixels: 105 by 121, x to the right and y upward, centre
// (52, 60). The triangle 1..6 of a pixel (red-yellow first, round through
// green, cyan, blue and magenta), 0 outside.
int HexagonTriangleAt(int x, int y);
// Barycentric weights of a point in triangle t: the centre's, the first
// corner's and the second corner's.
void HexagonPick(int t, float x, float y, float* wCentre, float* wFirst, float* wSecond);

struct PickerRect {
    int left = 0, bottom = 0, right = 0, top = 0;
    // Half-open: left..right-1, bottom..top-1.
    bool Contains(int x, int y) const { return x >= left && x < right && y >= bottom && y < top; }
};

class BaseColorDialog : public BaseDialog {
public:
    explicit BaseColorDialog(const char* templateName);

    static constexpr int kPickerArea = 1099;  // the owner-drawn area of the picture
    static constexpr int kHexBox = 1033;      // Hexadecimal

    // Set the colour, derive the other form, rebuild the strip and mark the
    // fields and the picture for redrawing.
    void SetRGB(int32_t r, int32_t g, int32_t b);
    void SetHSL(int32_t h, int32_t s, int32_t l);
    // Places the hexagon, strip and swatch in the picker area.
    void PlacePicker();
    // The picker's events: button presses and drags (area pixels, y up) in
    // the hexagon and the strip, and the six fields losing the focus. True
    // when the event was the picker's.
    bool HandlePickerEvent(WinEvent* event);
    // A press or drag at (x, y) of the picker area.
    void PickerButtonDown(int x, int y);
    void PickerDrag(int x, int y);
    void PickerButtonUp() { hexDrag = stripDrag = false; }
    // Writes the fields ("%02X" or "%d"; empty while no colour is set).
    void WriteColorFields();
    // Draws what is marked and clears the marks.
    void DrawPicker();
    // Rewrites stale fields and draws a marked picture.
    void AfterEvent();

    PickerRect hexRect, stripRect, swatchRect, stripHitRect;
    int32_t red = 0, green = 0, blue = 0;
    int32_t hue = 0, saturation = 0, lightness = 0;
    bool colorSet = false;
    bool hexDrag = false, stripDrag = false;
    bool redrawPicture = false, redrawHexagon = false, fieldsStale = false;
    bool hexadecimal = false;

protected:
    void BuildStrip();
    void FromHexagonPoint(int x, int y);
    void FromStripPoint(int y);

    std::unique_ptr<plat::MemoryBitmap> hexImage;
    std::unique_ptr<plat::MemoryBitmap> stripImage;
};

// "EditColor": one colour for its callers (the light, environment and output
// dialogs). The colour is written back only on OK; Reset brings back the one
// the dialog opened with.
class ColorDialog : public BaseColorDialog {
public:
    ColorDialog(uint8_t red, uint8_t green, uint8_t blue);
    int32_t HandleEvent(WinEvent* event) override;

    uint8_t editedRed = 0, editedGreen = 0, editedBlue = 0;
};

// On 1 (OK) the colour is replaced by the one chosen.
int RunColorDialog(uint8_t* red, uint8_t* green, uint8_t* blue);
// The same on a packed colour 0x00BBGGRR; the top byte is kept.
int RunColorDialog(uint32_t* packed);

