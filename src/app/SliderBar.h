// A slider drawn inside a window rather than a native control: a frame
// rectangle with a 17-pixel thumb moving between a minimum and a maximum. The
// time slider uses one for the current frame; the timeline windows use them as
// scroll bars (SetScrollRange). The owning window draws the slider in its own
// drawing, hands a press on it to BeginDrag and hears of changes through a
// callback.
//
// Coordinates are window coordinates with y up. A horizontal slider's thumb
// moves right as the value grows; a vertical one's moves down.
#pragma once

#include <cstdint>

class BaseWindow;
class Draw3D;

// Called while the slider draws, with (context, data, 2, 0), to draw over the track.
using SliderDrawCallback = void (*)(Draw3D* context, intptr_t data, int code, int extra);
// Called during a press: code 3 asks for the page step in value units (0:
// the default), code 1 reports a change of value or thumb position.
using SliderDragCallback = int (*)(Draw3D* context, BaseWindow* window, int code, intptr_t data);

// A slider thumb: filled, the double arrow along the slider's axis, and the
// button edge of the state (WidgetState) or a one-pixel outline.
void DrawSliderThumb(Draw3D* context, int state, int x0, int y0, int x1, int y1, bool horizontal);

class SliderBar {
public:
    static constexpr int kThumbSize = 17;

    explicit SliderBar(bool horizontal);

    // right - left for a horizontal slider, top - bottom for a vertical one.
    int32_t FrameLength() const { return horizontal ? right - left : top - bottom; }
    // Pixels the thumb moves over: max(length - 18, 1).
    int32_t Travel() const;

    void SetFrame(int x0, int y0, int x1, int y1);
    // The value clamped to the range; the thumb follows.
    void SetValue(int32_t newValue);
    // The thumb at the offset clamped to 0..travel; the value follows.
    void SetThumbPos(int32_t newOffset);
    // A scroll bar over content of the given length of which the span shows:
    // hidden with value 0 when it all fits (unless always shown); otherwise
    // the range 0..(length - span) and the value lowered into it. Answers the value.
    int32_t SetScrollRange(int32_t contentLength, int32_t spanStart, int32_t spanEnd);

    void Draw(Draw3D* context);
    // Draws the slider at once into the window through the GDI drawer.
    void RedrawNow(BaseWindow* window);
    // Runs a press at (x, y) of the window: on the thumb the thumb follows
    // the pointer until release; beside it the value pages once. Changes are
    // reported to the callback with code 1 and the data.
    void BeginDrag(int x, int y, intptr_t data, BaseWindow* window, SliderDragCallback callback);

    // Fields in their order.
    int32_t left = 0, bottom = 0, right = 16, top = 100;
    int32_t thumbLeft = 0, thumbBottom = 0, thumbRight = 0, thumbTop = 0;
    SliderDrawCallback drawCallback = nullptr;
    intptr_t callbackData = 0;
    int32_t minimum = 0, maximum = 100;
    int32_t value = 0;
    int32_t offset = 0;
    int32_t pressed = 0;       // a WidgetState: 1 while pressed, 2 drawn disabled
    int32_t pageDirection = 0; // 1 after a page toward the maximum, -1 toward the minimum
    bool horizontal = true;
    bool shown = false;
    bool alwaysShown = false;

private:
    void PlaceThumb();
};
