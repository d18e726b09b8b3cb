// The time slider: setters, layout, drawing with its ruler, the scrub and the
// range-thumb drag.
#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/GuiColors.h"
#include "app/MouseDrag.h"
#include "app/PaneWindows.h"
#include "app/Settings.h"
#include "app/SliderBar.h"
#include "app/StatusWindow.h"
#include "app/WidgetDrawing.h"
#include "draw/DrawerRoles.h"
#include "foundation/CommandIds.h"
#include "foundation/OSLayer.h"
#include "foundation/Strings.h"
#include "model/EditableScreen.h"
#include "model/Project.h"
#include "platform/Window.h"

#include <algorithm>

namespace {

// The command a scrub sends the main window when the document's frame changed.
// The label font and the ruler's font.
constexpr int32_t kLabelFont = 6;
constexpr int32_t kRulerFont = 2;

// Boxes are stored as left, bottom, right, top. Draw indexes them in that order, so index 0 and 2
// are x and index 1 and 3 are y, with y growing upwards.
void SetBox(int32_t r[4], int x0, int y0, int x1, int y1)
{
    r[0] = x0;
    r[1] = y0;
    r[2] = x1;
    r[3] = y1;
}

// The first multiple of m at or after f.
int64_t FirstMultiple(int64_t f, int64_t m)
{
    // Division drops the remainder, so a product that falls short of f needs one more step: 25
    // with m = 10 gives q = 2 and 20 < 25, hence 30, while 30 stays 30. m must not be zero; the
    // ruler passes steps of at least one frame.
    const int64_t q = f / m;
    return (q * m < f ? q + 1 : q) * m;
}

// Redraws the time slider through the frame when the frame shows it.
void InvalidateSlider()
{
    if (theFrame) theFrame->InvalidateTimeSlider();
}

// Gives a label its box and frame rate, then sets its own value and alignment again. Those two
// calls come last so that they work from the new box and rate.
void PlaceLabel(ValueLabel* label, int x0, int y0, int x1, int y1, int32_t perSecond)
{
    label->x0 = x0;
    label->y0 = y0;
    label->x1 = x1;
    label->y1 = y1;
    label->perSecond = perSecond;
    label->SetValue(label->value);
    label->SetAlignment(ValueLabel::ALIGN_RIGHT);
}

// The range-thumb drag in progress, for its hook.
struct RangeDrag {
    // Null while no range drag runs; the hook then returns at once.
    TimeSliderWindow* slider = nullptr;
    Draw3D* context = nullptr;
    bool endThumb = false;
    // The pointer's x and the thumb's frame at the press. Each move is worked out from this pair
    // rather than from the previous move, so rounding does not add up over a long drag.
    int32_t pressX = 0;
    int32_t startValue = 0;
    // The frame the last move set, used to ignore moves that stay within one frame.
    int32_t lastApplied = 0;
};
// The hook's arguments do not say which window is dragged, so DragRangeThumb leaves that here
// before tracking starts and clears it afterwards.
RangeDrag theRangeDrag;

// Handles the three steps of a drag: kind 0 notes where it started, kind 1 turns the pointer's
// distance into a frame and applies it, kind 2 lets the thumbs up again.
int RangeThumbDragHook(int kind, int x, int, int, int)
{
    RangeDrag& d = theRangeDrag;
    TimeSliderWindow* t = d.slider;
    if (!t) return 0;
    switch (kind) {
    case 0:
        // Keeping the press position means the thumb moves by the distance dragged and does not
        // jump to the pointer when it is grabbed off its left edge.
        d.pressX = x;
        d.startValue = d.lastApplied = d.endThumb ? t->rangeEnd : t->rangeStart;
        (d.endThumb ? t->endThumbPressed : t->startThumbPressed) = true;
        InvalidateSlider();
        break;
    case 1: {
        // A window too narrow for a band leaves the pixels per frame at one
        // frame a pixel rather than dividing by zero.
        const int64_t length = std::max(t->bandLength, 1);
        // Pixels become frames in proportion to the band: with a band of 400 pixels and 200
        // frames, 10 pixels to the right add 10 * 200 / 400 = 5 frames to the start value. The
        // product is taken in 64 bits so that long documents cannot overflow it.
        int64_t f = int64_t(x - d.pressX) * t->frameCount / length + d.startValue;
        // The range never passes the current frame, so the current frame
        // stays inside it.
        if (d.endThumb) {
            // The end is first kept past the start, then raised to the current frame. With a start
            // of 10, dragging to 8 gives 11 when the current frame is 10, but 15 when the current
            // frame is 15.
            if (f <= t->rangeStart) f = int64_t(t->rangeStart) + 1;
            if (f < t->currentFrame) f = t->currentFrame;
        } else {
            // The mirror of the end thumb's case: first below the end, then no later than the
            // current frame.
            if (f >= t->rangeEnd) f = int64_t(t->rangeEnd) - 1;
            if (f > t->currentFrame) f = t->currentFrame;
        }
        // The document's limits are applied last and win over the one-frame gap: a start on the
        // last frame, 99, asks for an end of 100 and gets 99, a range of one frame. The inner max
        // keeps the upper limit from falling below the lower one, which std::clamp requires.
        f = std::clamp<int64_t>(f, t->firstFrame, std::max(t->firstFrame, t->lastFrame));
        const int32_t frame = static_cast<int32_t>(f);
        // Many pointer moves land on the same frame; stopping here spares the setters, the
        // document and the redraw.
        if (frame == d.lastApplied) break;
        d.lastApplied = frame;
        if (d.endThumb) t->SetRangeEnd(frame);
        else t->SetRangeStart(frame);
        // The setters change this window alone, so the document is told separately, after the new
        // value is in the field and both ends can be read from there.
        if (t->editedScreen) t->editedScreen->SetFrameRange(t->rangeStart, t->rangeEnd);
        InvalidateSlider();
        break;
    }
    case 2:
        // Both flags are cleared, whichever thumb was held. The redraw that shows them raised
        // comes from DragRangeThumb once tracking has returned.
        t->startThumbPressed = t->endThumbPressed = false;
        break;
    default: break;
    }
    return 0;
}

} // namespace

// Creates the slider and the three labels, which this window owns and draws itself. Their limits
// and places here are provisional: the setters and Layout replace them when a document or a size
// arrives.
TimeSliderWindow::TimeSliderWindow(plat::Window* window, TopLevelWindow* owner)
    : WindowObject(window, owner), slider(std::make_unique<SliderBar>(true)),
      currentFrameLabel(std::make_unique<ValueLabel>()), rangeStartLabel(std::make_unique<ValueLabel>()),
      rangeEndLabel(std::make_unique<ValueLabel>())
{
    name = "TimeSliderWindow";
    fixedHeight = true;
    slider->minimum = 0;
    slider->maximum = 100;
    slider->drawCallback = DrawSliderOverlay;
    // The slider hands this value back to DrawSliderOverlay, a function without an object of its
    // own, which turns it back into the window pointer. The slider belongs to this window, so the
    // pointer lasts as long as the slider does.
    slider->callbackData = reinterpret_cast<intptr_t>(this);
    for (ValueLabel* label : {currentFrameLabel.get(), rangeStartLabel.get(), rangeEndLabel.get()}) {
        label->SetFont(kLabelFont);
        label->SetAlignment(ValueLabel::ALIGN_RIGHT);
        label->SetFormat(ValueLabel::FORMAT_TIME);
    }
    // The labels show the frames the window starts with until a document sets them.
    currentFrameLabel->value = currentFrame;
    rangeStartLabel->value = rangeStart;
    rangeEndLabel->value = rangeEnd;
}

// Defaulted here rather than where the class is declared, because deleting the owned slider and
// labels needs their full types.
TimeSliderWindow::~TimeSliderWindow() = default;

// The open project's rate goes before the general project settings. The result is at least 1, so
// callers can divide by it.
int32_t TimeSliderWindow::FramesPerSecond()
{
    const int32_t rate = CurrentProject ? CurrentProject->frameRate : ProjectSettings.frameRate;
    return std::max(rate, 1);
}

// Finds two finer tick spacings within a second, each an exact divisor of the one before. A rate
// of 30 gives a = 15 and b = 5, 24 gives 12 and 6, and 25 gives 5 and no second step.
void TimeSliderWindow::RulerSubSteps(int32_t fps, int32_t* a, int32_t* b)
{
    // Divides by the smallest of 2, 3 and 5 that goes in evenly; 0 means there is no such step, as
    // for a rate of 7.
    auto step = [](int32_t v) { return v % 2 == 0 ? v / 2 : v % 3 == 0 ? v / 3 : v % 5 == 0 ? v / 5 : 0; };
    *a = fps > 0 ? step(fps) : 0;
    *b = *a > 0 ? step(*a) : 0;
    // Spacings under three frames are dropped, as they would hardly differ from the frame ticks:
    // 25 gives a = 5 and b = 1, and b becomes 0.
    if (*b < 3) *b = 0;
    if (*a < 3) *a = 0;
}

// --- Setters -----------------------------------------------------------------------

void TimeSliderWindow::ApplySliderRange()
{
    // The limits are set before the value, so that SetValue works with the new range. The last
    // call leaves the slider on the current frame.
    slider->minimum = rangeStart;
    // A start past the end would put the maximum below the minimum; the slider then gets a span of
    // one frame instead, so 10 to 9 becomes 10 to 11.
    slider->maximum = rangeStart > rangeEnd ? rangeStart + 1 : rangeEnd;
    slider->SetValue(slider->value);
    slider->SetValue(currentFrame);
}

void TimeSliderWindow::SetFrame(int32_t frame)
{
    // Changes what is shown and nothing in the document: the label, the status line and the
    // slider. Code that moves the document's frame has to do so itself.
    currentFrame = frame;
    currentFrameLabel->SetValue(frame);
    if (theFrame && theFrame->status()) {
        StatusWindow* status = theFrame->status();
        status->frame = frame;
        status->frameShown = true;
        theFrame->DrawStatusWindow();
    }
    ApplySliderRange();
    Layout();
}

void TimeSliderWindow::ResetFirstFrame(int32_t)
{
    // The argument is ignored; frames count from zero for each document.
    firstFrame = 0;
    ApplySliderRange();
    Layout();
}

void TimeSliderWindow::SetLastFrame(int32_t frame)
{
    lastFrame = frame;
    ApplySliderRange();
    Layout();
}

void TimeSliderWindow::SetRangeStart(int32_t frame)
{
    // The value is taken as given, without a check against the range's end or the current frame.
    // The drag hook limits its frame before it calls here.
    rangeStart = frame;
    rangeStartLabel->SetValue(frame);
    ApplySliderRange();
    Layout();
}

void TimeSliderWindow::SetRangeEnd(int32_t frame)
{
    rangeEnd = frame;
    rangeEndLabel->SetValue(frame);
    ApplySliderRange();
    Layout();
}

void TimeSliderWindow::ShowDocument(EditableScreen* screen)
{
    SetScreen(screen);
    // Without a document the previous frames and range stay in the fields and labels.
    if (!screen) return;
    int32_t first = 0, last = 0;
    screen->GetFrameRange(&first, &last);
    ResetFirstFrame(0);
    // Frames are numbered from zero, so 100 frames end at 99; an empty document ends at 0 rather
    // than -1.
    SetLastFrame(std::max(screen->GetFrameCount() - 1, 0));
    SetRangeStart(first);
    SetRangeEnd(last);
    // Comes after the range setters, so the slider already has the document's limits when it is
    // given the current frame.
    SetFrame(screen->GetCurrentFrame());
}

void TimeSliderWindow::SetSize(int w, int h)
{
    // The base class goes first, because Layout reads the window's rectangle.
    WindowObject::SetSize(w, h);
    ApplySliderRange();
    Layout();
}

void TimeSliderWindow::Update()
{
    if (theFrame && theFrame->timeSliderShown) theFrame->Invalidate(nullptr);
}

// --- Layout and drawing ------------------------------------------------------------

void TimeSliderWindow::Layout()
{
    // Derives each part's box from the rectangle, the range and the document's length. Draw, the
    // hit tests and the thumb drag read these stored results, so a change to any of those inputs
    // has to be followed by a call here, as the setters do.
    const int x0 = left, y0 = bottom, x1 = right, y1 = top;
    // The line between the two halves; y grows upwards. With a bottom of 0 and a top of 40 it lies
    // at 19, with the band below it and the slider above.
    const int mid = (y0 + y1) / 2 - 1;
    // 1. The slider between the label columns, in the upper half.
    slider->SetFrame(x0 + kSideWidth, mid, x1 - kSideWidth, y1);
    slider->SetValue(slider->value);
    // 2. The band below it.
    bandLength = (x1 - kSideWidth) - (x0 + kSideWidth) - 2 * kThumbWidth;
    frameCount = lastFrame - firstFrame + 1;
    // Both ends count, so 0 to 99 is 100 frames. A start one past the end gives 0, which DrawRuler
    // has to guard against before dividing.
    rangeCount = rangeEnd - rangeStart + 1;
    // The band's box includes the room for both thumbs, while bandLength leaves it out. That
    // difference lets the end thumb on the last frame stop exactly at the band's right edge.
    SetBox(band, x0 + kSideWidth, y0, x1 - kSideWidth, mid);
    // 3, 4. The thumbs: the end thumb lies one thumb to the right of its
    // frame's place, so a one-frame range shows both side by side. A
    // document of one frame (or none) divides by one.
    const int64_t divisor = std::max(frameCount - 1, 1);
    // A frame's share of the document becomes the same share of the band: with 101 frames and a
    // length of 400, frame 50 lies 50 * 400 / 100 = 200 pixels from the band's left.
    const int sx = static_cast<int>(int64_t(rangeStart) * bandLength / divisor) + x0 + kSideWidth;
    SetBox(startThumb, sx, y0, sx + kThumbWidth, mid);
    const int ex = static_cast<int>(int64_t(bandLength) * rangeEnd / divisor) + kThumbWidth + x0 + kSideWidth;
    SetBox(endThumb, ex, y0, ex + kThumbWidth, mid);
    // 5. The labels.
    const int32_t perSecond = std::clamp(FramesPerSecond(), 1, 60);
    PlaceLabel(currentFrameLabel.get(), 0, mid, x0 + kSideWidth - 1, y1, perSecond);
    PlaceLabel(rangeStartLabel.get(), 0, y0 - 1, x0 + kSideWidth - 1, mid, perSecond);
    PlaceLabel(rangeEndLabel.get(), x1 - kSideWidth, y0 - 1, x1 - 1, mid, perSecond);
    // 6.
    SetBox(rightBox, x1 - kSideWidth, mid, x1 - 1, y1);
}

void TimeSliderWindow::Draw(Draw3D* c, int)
{
    if (!c) return;
    const int x0 = left, y0 = bottom, x1 = right, y1 = top;
    // 1. The label columns and the middle.
    c->SetColourRGB(GuiColor(GC_PANE));
    c->FillRect2D(x0, y0, kSideWidth - 1, y1);
    c->FillRect2D(x1 - kSideWidth + 1, y0, x1, y1);
    c->SetColourRGB(GuiColor(GC_TIMELINE_1));
    c->FillRect2D(kSideWidth, y0, x1 - kSideWidth, y1);
    // 2. The slider; while playback runs its thumb is drawn disabled.
    const int32_t pressed = slider->pressed;
    // The slider's own state is borrowed for this one drawing and put back right after, so
    // playback does not lose or alter a press.
    if (ScenePlaybackRunning) slider->pressed = WIDGET_DISABLED;
    slider->Draw(c);
    slider->pressed = pressed;
    // 3.
    c->SetColourRGB(0);
    c->Line2D(kSideWidth - 1, y0, kSideWidth - 1, y1);
    c->Line2D(x1 - kSideWidth, y0, x1 - kSideWidth, y1);
    // 4. The range bar between the thumbs.
    const int centre = (startThumb[1] + startThumb[3]) / 2;
    c->SetColourRGB(GuiColor(GC_SLIDER_THUMB));
    // The bar fills just the gap between the thumbs. For a one-frame range the thumbs touch and
    // the bar has no width.
    c->FillRect2D(startThumb[2], centre - 3, endThumb[0], centre + 3);
    DrawButtonBevel(c, WIDGET_UP, startThumb[2], centre - 3, endThumb[0], centre + 3);
    // 5.
    DrawSliderThumb(c, startThumbPressed ? WIDGET_DOWN : WIDGET_UP, startThumb[0], startThumb[1], startThumb[2],
                    startThumb[3], true);
    DrawSliderThumb(c, endThumbPressed ? WIDGET_DOWN : WIDGET_UP, endThumb[0], endThumb[1], endThumb[2], endThumb[3],
                    true);
    // 6. The labels' format follows the setting.
    const int32_t format = theSettings.showFrameInSeconds ? ValueLabel::FORMAT_TIME : ValueLabel::FORMAT_GROUPED;
    for (ValueLabel* label : {currentFrameLabel.get(), rangeStartLabel.get(), rangeEndLabel.get()}) {
        // Labels are touched only when the setting has changed since the last drawing. The value
        // and the alignment are set again after the format, so that both follow it.
        if (label->format == format) continue;
        label->SetFormat(format);
        label->SetValue(label->value);
        label->SetAlignment(ValueLabel::ALIGN_RIGHT);
    }
    // 7.
    currentFrameLabel->Draw(c);
    rangeStartLabel->Draw(c);
    c->SetColourRGB(0);
    c->MoveTo2D(rightBox[0], rightBox[1]);
    c->LineTo2D(rightBox[2] - 1, rightBox[1]);
    c->LineTo2D(rightBox[2] - 1, rightBox[3] - 1);
    c->LineTo2D(rightBox[0], rightBox[3] - 1);
    c->LineTo2D(rightBox[0], rightBox[1]);
    rangeEndLabel->Draw(c);
    // 8. During a grow-bar drag, the arrow under the bar's centre.
    if (highlighted && theFrame && theFrame->grow()) {
        const BaseWindow* grow = theFrame->grow();
        // The bar's centre is in its own window's coordinates: adding that window's origin and
        // taking off this one's converts it. An origin of 100 and a centre of 50, seen from an
        // origin of 30, give 120.
        DrawIndicatorArrowV(c, grow->originX + (grow->left + grow->right) / 2 - originX, y1 - 1, true);
    }
}

void TimeSliderWindow::DrawSliderOverlay(Draw3D* context, intptr_t data, int code, int)
{
    // Other codes are ignored; data is the window pointer stored in the constructor.
    if (code == 2 && data) reinterpret_cast<TimeSliderWindow*>(data)->DrawRuler(context);
}

void TimeSliderWindow::DrawRuler(Draw3D* c)
{
    if (!c) return;
    const int sx0 = slider->left, sy0 = slider->bottom, sx1 = slider->right, sy1 = slider->top;
    const int64_t rs = rangeStart, re = rangeEnd;
    // An empty range (start one past the end) still draws over one frame.
    const int64_t n = std::max(rangeCount, 1);
    const int64_t fps = FramesPerSecond();
    const int64_t w = sx1 - sx0;
    // Each frame owns an equal strip of the slider and its tick stands at the strip's left: 500
    // pixels over frames 100 to 199 put frame 150 at 500 * 50 / 100 = 250. Multiplying before
    // dividing keeps the precision, and 64 bits keep the product from overflowing.
    auto xOf = [&](int64_t f) { return static_cast<int>(w * (f - rs) / n + sx0); };
    // More ticks of a kind than pixels would only fill the slider: a huge
    // range skips that kind rather than drawing for millions of frames.
    auto fits = [&](int64_t step) { return (re - rs) / step <= w + 1; };

    // 1. The baseline.
    c->SetColourRGB(0);
    c->Line2D(sx0, sy0 + 4, sx1, sy0 + 4);
    // 2, 3. Sub-steps and pixels per second.
    int32_t a = 0, b = 0;
    RulerSubSteps(static_cast<int32_t>(fps), &a, &b);
    // The width of one second, which decides how much detail is drawn. 500 pixels for 100 frames
    // at 30 a second give 30 * 500 / 100 = 150. When less than a second is shown, whole pixels per
    // frame are counted first: 20 frames give 25 * 30 = 750.
    const int64_t p = n > fps ? fps * w / n : (w / n) * fps;
    // 4. Labels.
    c->SelectFont(kRulerFont);
    auto label = [&](int64_t f, int x) {
        const std::string text = theSettings.showFrameInSeconds
                                     ? FormatSeconds(static_cast<int>(f / fps), 1)
                                     : FormatThousands(static_cast<int>(f), true);
        c->SetRasterPos2D(x + 2, sy0 + 5);
        c->DrawText(text.c_str());
    };
    // 5. Ten-second ticks, on long documents.
    const bool tens = frameCount > 10 * fps;
    if (tens && fits(10 * fps)) {
        for (int64_t f = FirstMultiple(rs, 10 * fps); f <= re; f += 10 * fps) {
            const int x = xOf(f);
            c->Line2D(x, sy0 + 4, x, sy1);
            // From 8 pixels a second the ten-second marks are at least 80 pixels apart, which
            // leaves room for the text.
            if (p >= 8) label(f, x);
        }
    }
    // 6. One-second ticks.
    const int t1 = tens ? sy1 - 8 : sy0 + 4;
    if (fits(fps)) {
        for (int64_t f = FirstMultiple(rs, fps); f <= re; f += fps) {
            const int x = xOf(f);
            c->Line2D(x, t1, x, sy1);
            // Frame zero gets its text at any scale. Other multiples of ten seconds are left to
            // the pass above, so their text is not drawn twice.
            bool labelled;
            if (f == 0) labelled = true;
            else if ((f / fps) % 10 == 0) labelled = false;
            else if (p >= 80) labelled = true;
            else if (p <= 20) labelled = false;
            else labelled = f % 5 == 0;
            if (labelled) label(f, x);
        }
    }
    // 7. Sub-second ticks.
    const int t2 = tens ? sy1 - 6 : sy1 - 8;
    // Where the frame ticks start: level with the sub-second ticks if none of those are drawn, 4
    // pixels shorter if they are.
    int t3 = t2;
    // Below 24 pixels a second these ticks would run together. The limit also keeps the loops
    // short, so they need no fits test.
    if (p >= 24 && a > 0) {
        for (int64_t f = FirstMultiple(rs, a); f <= re; f += a) {
            if (f % fps == 0) continue;
            const int x = xOf(f);
            c->Line2D(x, t2, x, sy1);
        }
        if (b > 0) {
            for (int64_t f = FirstMultiple(rs, b); f <= re; f += b) {
                // Multiples of a already have a taller tick, and whole seconds are among them. At
                // 30 a second the first loop marks 15 and this one 5, 10, 20 and 25.
                if (f % a == 0) continue;
                const int x = xOf(f);
                c->Line2D(x, t2 + 2, x, sy1);
            }
        }
        t3 = t2 + 4;
    }
    // 8. Frame ticks, once a frame has four pixels.
    if (p >= 4 * fps) {
        for (int64_t f = rs; f <= re; f++) {
            // Multiples of b were drawn above, and they include those of a and the whole seconds.
            // Without b each frame gets a tick, and the short one falls within the taller ones
            // already there.
            if (b > 0 && f % b == 0) continue;
            const int x = xOf(f);
            c->Line2D(x, t3, x, sy1);
        }
    }
}

// --- Input -------------------------------------------------------------------------

int TimeSliderWindow::SliderCallback(Draw3D*, BaseWindow* window, int code, intptr_t data)
{
    // The window is the one MouseButton passed to BeginDrag, which makes the cast valid.
    auto* self = static_cast<TimeSliderWindow*>(window);
    if (!self) return 0;
    if (code == 1 && data == 1 && self->editedScreen) {
        EditableScreen* screen = self->editedScreen;
        const int32_t old = screen->GetCurrentFrame();
        screen->SetCurrentFrame(self->slider->value);
        // The document's frame is read back rather than assumed, so the command goes out only when
        // the frame really changed.
        if (screen->GetCurrentFrame() != old && OS() && OS()->utils && theFrame)
            OS()->utils->SendCommandTo(theFrame, CMD_FRAME_CHANGED, 0);
    } else if (code == 3) {
        // Whole seconds of frames, about an eighth of the slider a page.
        const int32_t w = (self->slider->right - self->slider->left) / 8;
        const int32_t r = std::max(ProjectSettings.frameRate, 1);
        // Rounds the page down to whole seconds: a slider of 800 pixels gives 100, and at 30 a
        // second that becomes 90. An eighth no longer than one second gives 0.
        return w > r ? (w / r) * r : 0;
    }
    return 0;
}

void TimeSliderWindow::MouseButton(int x, int y, int button, bool down)
{
    // Releases end here too; a drag started by a press follows the button itself.
    if (!down || (button != 1 && button != 3) || !ContainsPoint(x, y)) return;
    const SliderBar& s = *slider;
    const bool onSlider = s.left <= x && x < s.right && s.bottom <= y && y < s.top;
    if (onSlider && kSideWidth <= x && x < right - kSideWidth) {
        // A press during playback does nothing.
        if (ScenePlaybackRunning) return;
        slider->BeginDrag(x, y, button, this, SliderCallback);
        if (theFrame) theFrame->RedrawAll();
        return;
    }
    if (button == 1 && InRect(band, x, y)) DragRangeThumb(x, y, true);
}

void TimeSliderWindow::DragRangeThumb(int x, int y, bool)
{
    bool endThumbHit;
    // The start thumb is tested first, so it wins wherever the two overlap. A press beside both
    // thumbs starts nothing.
    if (InRect(startThumb, x, y)) endThumbHit = false;
    else if (InRect(endThumb, x, y)) endThumbHit = true;
    else return;
    // Has to be filled before tracking starts, since the hook reads it from its first call on.
    theRangeDrag = RangeDrag{this, theDrawers.gdiDrawer, endThumbHit};
    if (theFrame) theFrame->BeginInteractiveDrag();
    theMouseDrag.activeCallback = nullptr;
    theMouseDrag.activeHook = RangeThumbDragHook;
    // The whole drag runs inside this call. The lines after it rely on that: they end the frame's
    // interactive mode and drop the window pointer the hook was using.
    TrackMouseDown(this, &x, &y, -1, TrackRect{left, bottom, right, top});
    if (theFrame) theFrame->EndInteractiveDrag();
    theRangeDrag = RangeDrag{};
    InvalidateSlider();
}

int32_t TimeSliderWindow::KxWinProc(WinEvent* event)
{
    switch (event->kind) {
    case WE_PAINT: DrawAndPresent("TimeSliderWindow::KxWinProc"); return 0;
    case WE_BUTTON_DOWN:
        // For mouse events code holds x and extra holds y.
        MouseButton(event->code, static_cast<int32_t>(event->extra), event->buttons, true);
        return 1;
    case WE_BUTTON_UP:
        MouseButton(event->code, static_cast<int32_t>(event->extra), event->buttons, false);
        return 1;
    case WE_MOUSE_MOVE:
        TellFrameOfPointer(event->code, static_cast<int32_t>(event->extra));
        return 1;
    default: break;
    }
    return WindowObject::KxWinProc(event);
}
