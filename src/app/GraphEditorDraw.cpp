// Painting the graph editor: the label column with its buttons and rows, the
// time and value grids with their labels, the current-frame line and the
// curves of the shown rows, keys as small squares and the handles of the
// keys selected in a row's component.
#include "anim/scene/Scene.h"
#include "anim/tracks/Controller.h"
#include "app/GraphEditorWindow.h"
#include "app/GuiColors.h"
#include "app/Settings.h"
#include "app/SliderBar.h"
#include "app/ToolbarWindow.h"
#include "app/WidgetDrawing.h"
#include "foundation/Strings.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr uint32_t kBlack = GuiRgb(0, 0, 0);
constexpr uint32_t kYellow = GuiRgb(255, 255, 0);
constexpr int kHeaderFont = 6, kLabelFont = 5, kScaleFont = 2;
// The grid lines one paint draws at most, should a scale come out absurd.
constexpr int32_t kMaxGridLines = 10000;

void SmallSquare(Draw3D* c, int x, int y) { c->FillRect2D(x - 2, y - 2, x + 2, y + 2); }
void LargeSquare(Draw3D* c, int x, int y) { c->FillRect2D(x - 3, y - 3, x + 3, y + 3); }
void SmallFrame(Draw3D* c, int x, int y) { c->FrameRect2D(x - 3, y - 3, x + 2, y + 2); }
void LargeFrame(Draw3D* c, int x, int y) { c->FrameRect2D(x - 4, y - 4, x + 3, y + 3); }

void Text(Draw3D* c, int x, int y, const char* text)
{
    c->SetRasterPos2D(x, y);
    c->DrawText(text);
}

// The frames of a curve's keys, in order.
std::vector<int32_t> KeyFrames(const BezierBase& curve)
{
    // A negative knot count is taken as none, since the cast to size_t would turn it into a huge
    // size.
    std::vector<int32_t> frames(size_t(std::max(curve.knotCount, 0)));
    int32_t f = curve.startFrame;
    for (int32_t i = 0; i < curve.knotCount; i++) {
        frames[size_t(i)] = f;
        // A segment's length counts both of its end frames, so the next key lies one frame less
        // further on: start 0 with lengths 11 and 21 puts keys at 0, 10 and 30. A length of 1 puts
        // two keys on the same frame.
        f += curve.GetKnot(i)->segmentLength - 1;
    }
    return frames;
}

// Walks the keys along increasing frames: the key at a frame, or -1.
class KeyCursor {
public:
    explicit KeyCursor(const std::vector<int32_t>& frames) : frames(frames) {}
    // Frames must be asked for in non-decreasing order, because the cursor does not go back.
    // Asking for a frame again finds the same key, since a match leaves next where it is; of two
    // keys on one frame the first is found.
    int32_t At(int32_t f)
    {
        while (next < frames.size() && frames[next] < f) next++;
        return next < frames.size() && frames[next] == f ? int32_t(next) : -1;
    }

private:
    const std::vector<int32_t>& frames;
    size_t next = 0;
};

// A point curve's values along increasing frames, as GetValueAtFrame gives
// them, walking the segments once instead of from the start at every frame.
class PointCurveReader {
public:
    PointCurveReader(const Bezier& curve, const std::vector<int32_t>& frames) : curve(curve), frames(frames) {}
    // Before the curve the first key's value holds, and past the last segment that segment's final
    // table entry. The index does not go back, so frames must not decrease between calls, though
    // one may be repeated. An empty curve, or an entry the table does not hold, gives a default
    // point.
    Point3 At(int32_t f)
    {
        const int32_t n = curve.knotCount;
        if (n == 0) return Point3();
        if (f < curve.startFrame) return curve.knots[0].value;
        while (index < n && f >= frames[size_t(index)] + curve.knots[size_t(index)].segmentLength - 1) index++;
        const PKnot& k = curve.knots[size_t(std::min(index, n - 1))];
        // With keys at 0 and 10 and a first length of 11, frame 9 is entry 9 of the first table.
        // Frame 10 has already moved the index on and is entry 0 of the second, if that segment is
        // longer than one frame.
        const int32_t entry = index < n ? f - frames[size_t(index)] : k.segmentLength - 1;
        return entry >= 0 && size_t(entry) < k.frameTable.size() ? k.frameTable[size_t(entry)] : Point3();
    }

private:
    const Bezier& curve;
    const std::vector<int32_t>& frames;
    int32_t index = 0;
};

} // namespace

// Gathers the three angles in one point, so that a row's component can index them like the values
// of a point curve.
Point3 EulerDegrees(const Quaternion& q)
{
    Point3 a;
    q.ToAnglesZXY(a.x, a.y, a.z);
    return a;
}

// Paints from back to front: backgrounds, label column, grids, current-frame line, scale labels,
// curves and finally the arrows of a dragged bar. The clip rectangle is narrowed for each part and
// decides what may spill where, so a new drawing step belongs after the SetClipRect of its area.
// The slider positions are copied into listScroll and timeScroll before the code here that uses
// them.
void NewTrackWindow::Draw(Draw3D* c, int flag)
{
    (void)flag;
    if (!c) return;
    listScroll = listSlider->shown ? listSlider->value : 0;
    // The caller's rectangle is put back by the last line, so a return added between the two would
    // leave the context clipped to this pane.
    const DrawRect kept = c->GetState().overlay;
    c->SetClipRect({left, bottom, right, top});
    const int32_t w = split.size;

    // Backgrounds and the bar.
    c->SetColourRGB(GuiColor(GC_BUTTON_FACE));
    c->FillRect2D(left, bottom, left + w, top);
    c->FillRect2D(left + w, bottom, left + w + kBarWidth, top);
    c->SetColourRGB(GuiColor(GC_TIMELINE_1));
    c->FillRect2D(left + w + kBarWidth, bottom, right, top);
    split.DrawBar(c);

    // The label column: buttons, header, slider.
    c->SetClipRect({left, bottom, left + w, top});
    for (ToolButton* b : {allButton.get(), lockScaleButton.get(), secondsButton.get()})
        if (b) b->Draw(c);
    c->SetColourRGB(kBlack);
    c->Line2D(left, bottom + 25, left + w, bottom + 25);
    // The inner GuiColor call reads a table entry as a switch and not as a colour: nonzero selects
    // the bar face for the header.
    c->SetColourRGB(GuiColor(GuiColor(GC_FLAG_FLAT) != 0 ? GC_BAR_FACE : GC_BUTTON_FACE));
    c->FillRect2D(left, top - 19, left + w, top);
    c->SelectFont(kHeaderFont);
    Element* element = ShownElement();
    if (element) {
        c->SetColourRGB(GuiColor(GC_HIGHLIGHT_TEXT));
        Text(c, left + 6, top - 16, element->name.c_str());
    } else {
        c->SetColourRGB(GuiColor(GC_TEXT));
        Text(c, left + 6, top - 16, "No element selected");
    }
    c->SetColourRGB(kBlack);
    c->Line2D(left, top - 20, left + w, top - 20);
    int32_t labelsRight = left + w;
    if (listSlider->shown) {
        c->SetColourRGB(kBlack);
        c->Line2D(left + w - kSliderWidth, bottom + kButtonStrip, left + w - kSliderWidth, top - 20);
        listSlider->Draw(c);
        labelsRight = left + w - kSliderWidth;
    }

    // The lower edge of the graph. It is declared out here because the arrows at the end need it
    // even when no graph is drawn; a shown time slider raises it by 16.
    int32_t b = bottom;
    if (screen) {
        // Channel labels.
        c->SetClipRect({left, bottom + kButtonStrip, labelsRight, top - 20});
        c->SelectFont(kLabelFont);
        if (element) {
            for (const auto& row : channels) {
                // Rows scrolled out of the list are clipped away: skip their text.
                const int32_t y = top - row->top + listScroll;
                if (y > top + kRowStep || y < bottom + kButtonStrip - kRowStep) continue;
                c->SetColourRGB(row->InkColour());
                Text(c, left + 14, y, row->label.c_str());
            }
        }
        // Without frames the graph area keeps its plain background, and the label column is still
        // complete.
        if (frameCount > 0) {
            timeScroll = timeSlider->shown ? timeSlider->value : 0;
            DrawRect graph{left + w + kBarWidth, bottom, right, top};
            c->SetClipRect(graph);
            if (timeSlider->shown) {
                timeSlider->Draw(c);
                // The slider is drawn under the full clip first. Raising the lower edge afterwards
                // keeps the grid lines and curves from painting over it.
                graph.bottom = bottom + 16;
                c->SetClipRect(graph);
            }
            b = graph.bottom;

            // Time grid: every tick at or after the first visible frame.
            const int32_t step = std::max(framesPerTick, 1);
            // Rounds up to a multiple of the step: with a step of 5, first visible frame 7 gives
            // (7 - 1 + 5) / 5 * 5 = 10, and frame 10 stays 10. The minimum step of 1 prevents a
            // division by zero and a loop that does not advance.
            const int32_t t0 = (firstVisibleFrame - 1 + step) / step * step;
            // The grid lines and the time labels both run through this walk, so a label sits at
            // exactly the x of its line. The position is summed as a float and cut to a pixel per
            // tick; adding up whole pixels would let a fractional spacing drift.
            auto forEachTick = [&](auto each) {
                // The first frame of the range lies 21 pixels right of the label column, before
                // scrolling; the current-frame line below uses the same offset.
                float p = float(w + 21 + int32_t(float(t0 - rangeFirstFrame) * pixelsPerFrame + 0.5f));
                int32_t n = 0;
                for (int32_t t = t0; t <= lastVisibleFrame && n < kMaxGridLines; t += step, n++) {
                    each(t, left + int32_t(p) - timeScroll);
                    p += tickSpacing;
                }
            };
            c->SetColourRGB(GuiColor(GC_GRAPH_1));
            forEachTick([&](int32_t, int32_t xt) { c->Line2D(xt, b, xt, top); });

            // Value grid.
            auto forEachGridValue = [&](auto each) {
                // Written as a negated comparison so that a NaN step is refused along with zero
                // and negative ones. The line count also ends the loop when v is so large that
                // adding the step no longer changes it.
                if (!(gridStep > 0.0f) || !std::isfinite(firstGridValue)) return;
                int32_t n = 0;
                for (float v = firstGridValue; v <= valueMax && n < kMaxGridLines; v += gridStep, n++) each(v);
            };
            forEachGridValue([&](float v) { c->Line2D(left, YOfValue(v), right, YOfValue(v)); });

            // The current frame.
            const int32_t xc =
                left + w + 21 + int32_t(float(currentFrame - rangeFirstFrame) * pixelsPerFrame) - timeScroll;
            c->SetColourRGB(GuiColor(GC_VIEW_OVERLAY));
            c->Line2D(xc, b + 10, xc, top);

            // Labels: whole seconds, whole values.
            c->SetColourRGB(GuiColor(GC_GRAPH_2));
            c->SelectFont(kScaleFont);
            const int32_t fps = std::max(framesPerSecond, 1);
            forEachTick([&](int32_t t, int32_t xt) {
                // With 30 frames per second and a tick every 10 frames, ticks 30 and 60 are
                // labelled and 40 and 50 are not. Tick 60 is formatted as 2 seconds or as frame
                // 60, depending on the setting.
                if (t % fps != 0) return;
                const std::string text =
                    theSettings.showFrameInSeconds ? FormatSeconds(t / fps, 0) : FormatThousands(t, true);
                Text(c, xt - c->GetTextExtent(text.c_str()) / 2, b + 3, text.c_str());
            });
            // Value labels keep clear of the lowest 15 pixels of the graph, where the time labels
            // stand. The limit is measured from the pane's bottom, hence 16 more with the slider
            // shown.
            const int32_t lowest = timeSlider->shown ? 31 : 15;
            forEachGridValue([&](float v) {
                const int32_t y = YOfValue(v);
                if (y - bottom <= lowest) return;
                // The small nudge away from zero makes up for the error of repeated adding:
                // 2.99995 becomes 3, where plain truncation would give 2. A grid value of 2.5
                // gives 2, differs by 0.5 and gets no label.
                const int32_t r = int32_t(v >= 0.0f ? v + 0.0001f : v - 0.0001f);
                if ((v - float(r)) * (v - float(r)) >= 0.001f) return;
                Text(c, left + w + 11, y, FormatThousands(r, true).c_str());
            });

            // Curves, the selected ones on top.
            if (element) {
                // Two passes over the same rows, since what is drawn later covers what is already
                // there.
                for (const auto& row : channels)
                    if (!row->selected) DrawChannel(c, *row);
                for (const auto& row : channels)
                    if (row->selected) DrawChannel(c, *row);
            }
        }
    }

    if (splitterDragging) {
        c->SetClipRect({left, b, right, top});
        const int32_t middle = (top + b) / 2;
        DrawIndicatorArrowH(c, left + w, middle, false);
        DrawIndicatorArrowH(c, left + w + 5, middle, true);
    }
    c->SetClipRect(kept);
}

// Chooses the drawing by channel type, with an expression taking precedence over the curve for
// point, float and bool channels. A row without a controller, or an empty span of visible frames,
// draws nothing. A controller must have a track, as the pointer is followed without a test.
void NewTrackWindow::DrawChannel(Draw3D* c, const GraphChannel& row)
{
    if (!showAll && !row.selected) return;
    Controller* controller = row.controller;
    if (!controller || firstVisibleFrame > lastVisibleFrame) return;
    TrackVariable& track = *controller->track;
    // Comes before the curves are looked at, so that they are drawn in the state recomputing
    // leaves them in.
    track.Recompute();
    switch (controller->channelType) {
    // Float channels are kept in a point curve too, so both types share one drawing path and the
    // row's component picks the number to plot.
    case CT_POINT3:
    case CT_FLOAT:
        if (controller->hasExpression)
            DrawPointExpression(c, row, *controller);
        else if (track.pointCurve)
            DrawPointCurve(c, row, *track.pointCurve);
        break;
    case CT_BOOL:
        if (controller->hasExpression)
            DrawBoolExpression(c, row, *controller);
        else if (track.boolCurve)
            DrawBoolCurve(c, row, *track.boolCurve);
        break;
    case CT_ROTATION:
        if (track.rotationCurve) {
            // The tables cover the whole frame range and not just the visible part, because
            // unwrapping has to see complete spans between keys.
            const RotationTables tables = BuildRotationTables(*track.rotationCurve);
            DrawRotationCurve(c, row, *track.rotationCurve, tables);
        }
        break;
    default: break;
    }
}

// Turns a key's tangents into slopes in value per frame. An index outside the curve gives the
// default slopes.
NewTrackWindow::KnotSlopes NewTrackWindow::GetKnotSlopes(const Bezier& curve, int32_t index)
{
    KnotSlopes s;
    if (index < 0 || index >= curve.knotCount) return s;
    const PKnot& k = curve.knots[size_t(index)];
    s.value = k.value;
    // A step key has two values on one frame: stepValue, where the curve arrives, and value, where
    // it leaves. For other keys both are the same.
    s.second = k.mode == KnotMode::Step ? k.stepValue : k.value;
    float in = 1.0f, out = 1.0f;
    curve.GetNeighbourSegmentLengths(index, in, out);
    // A segment one frame long spans no frames: count it as one, never divide by 0.
    in = std::max(in, 1.0f);
    out = std::max(out, 1.0f);
    for (int i = 0; i < 3; i++) {
        // Three times the tangent is the end derivative of a cubic Bezier over its whole segment,
        // and dividing by the length makes it per frame: a tangent of 2 over 12 frames gives 0.5.
        // The in slope points back in time, so a positive one rises to the left.
        s.inSlope[i] = k.inTangent[i] * 3.0f / in;
        s.outSlope[i] = k.outTangent[i] * 3.0f / out;
    }
    return s;
}

// Places the handles in pixels: the in handle goes left from the arriving value (second), the out
// handle right from the leaving one (value).
NewTrackWindow::HandlePoints NewTrackWindow::GetHandlePoints(int32_t frame, const Point3& inSlope,
                                                             const Point3& value, const Point3& second,
                                                             const Point3& outSlope, int32_t component) const
{
    const int32_t i = std::clamp(component, 0, 2);
    const int32_t kx = XOfFrame(frame);
    // The number of frames that the handle's width spans. At 6 pixels per frame, 30 pixels are 5
    // frames, so a slope of 0.5 lifts the end by 2.5 in value. Without a scale it is 0 and the
    // handles lie flat.
    const float k = pixelsPerFrame > 0.0f ? float(kHandleLength) / pixelsPerFrame : 0.0f;
    HandlePoints h{};
    h.inAnchorX = kx;
    h.inAnchorY = YOfValue(second[i]);
    h.inEndX = kx - kHandleLength;
    h.inEndY = YOfValue(second[i] + inSlope[i] * k);
    h.outAnchorX = kx;
    h.outAnchorY = YOfValue(value[i]);
    h.outEndX = kx + kHandleLength;
    h.outEndY = YOfValue(value[i] + outSlope[i] * k);
    // Every handle 30 pixels long: only the slope's direction shows.
    auto bring = [](int32_t ax, int32_t ay, int32_t& ex, int32_t& ey) {
        const double dx = ex - ax, dy = ey - ay;
        const double len = std::sqrt(dx * dx + dy * dy);
        if (!(len > 0.0)) return;
        // An end 30 right and 40 up of its anchor is 50 away and is pulled in to 18 right and 24
        // up. Using floor with the added half rounds negative coordinates in the same direction as
        // positive ones.
        ex = int32_t(std::floor(ax + dx * kHandleLength / len + 0.5));
        ey = int32_t(std::floor(ay + dy * kHandleLength / len + 0.5));
    };
    bring(h.inAnchorX, h.inAnchorY, h.inEndX, h.inEndY);
    bring(h.outAnchorX, h.outAnchorY, h.outEndX, h.outEndY);
    return h;
}

// Draws the curve frame by frame in one pass, then the handles of the selected keys in a second
// one, so that no later piece of the curve crosses a handle. The row's component must be 0 to 2,
// as it indexes the points directly.
void NewTrackWindow::DrawPointCurve(Draw3D* c, const GraphChannel& row, Bezier& curve)
{
    const int32_t comp = row.component;
    const uint32_t ink = row.InkColour();
    const uint32_t phonemeInk = GuiColor(row.selected ? GC_CURVE : GC_CURVE_2);
    const std::vector<int32_t> frames = KeyFrames(curve);
    KeyCursor keys(frames);
    PointCurveReader values(curve, frames);
    bool phoneme = false;
    c->SetColourRGB(ink);
    // The loop below starts at this same frame again, which the reader allows; the first line then
    // has no length unless a step key stands there.
    c->MoveTo2D(XOfFrame(firstVisibleFrame), YOfValue(values.At(firstVisibleFrame)[comp]));
    for (int32_t f = firstVisibleFrame; f <= lastVisibleFrame; f++) {
        c->SetColourRGB(phoneme ? phonemeInk : ink);
        const float v = values.At(f)[comp];
        const int32_t x = XOfFrame(f), y = YOfValue(v);
        const int32_t i = keys.At(f);
        const PKnot* k = i >= 0 ? &curve.knots[size_t(i)] : nullptr;
        // A step key first takes the line to the arriving value. The next call, at the same x,
        // draws the vertical jump to the leaving value.
        if (k && k->mode == KnotMode::Step) c->LineTo2D(x, YOfValue(k->stepValue[comp]));
        c->LineTo2D(x, y);
        if (!k) continue;
        // The colour changes before the square is drawn, so a key already has the ink of the
        // stretch it begins.
        if (phoneme != k->generated) {
            phoneme = k->generated;
            c->SetColourRGB(phoneme ? phonemeInk : ink);
        }
        SmallSquare(c, x, y);
        // Puts the pen back on the key, so the next piece starts there whatever drawing the square
        // did to the position.
        c->MoveTo2D(x, y);
        const bool lastKey = i + 1 >= curve.knotCount;
        // The second ink carries on into the next segment only if this key or the next has
        // generatedEnd set. Testing for the last key first keeps i + 1 inside the knots.
        if (lastKey || (!k->generatedEnd && !curve.knots[size_t(i + 1)].generatedEnd)) phoneme = false;
    }

    const uint32_t bit = 1u << comp;
    for (int32_t i = 0; i < curve.knotCount; i++) {
        const int32_t f = frames[size_t(i)];
        if (f < firstVisibleFrame) continue;
        if (f > lastVisibleFrame) break;
        const PKnot& k = curve.knots[size_t(i)];
        // One bit per component: a key selected in component 1 has bit 2 set and shows handles in
        // that row, while the rows of the other components stay without.
        if (!(k.graphSelectionMask & bit)) continue;
        const KnotSlopes s = GetKnotSlopes(curve, i);
        const HandlePoints h = GetHandlePoints(f, s.inSlope, s.value, s.second, s.outSlope, comp);
        if (k.mode == KnotMode::Step) {
            c->SetColourRGB(kYellow);
            // Only a step key gets a second large square, at its arriving value. For other keys
            // the two anchors coincide, and the square of the out handle serves both.
            LargeSquare(c, h.inAnchorX, h.inAnchorY);
            c->SetColourRGB(kBlack);
            LargeFrame(c, h.inAnchorX, h.inAnchorY);
            c->SetColourRGB(kYellow);
        } else {
            c->SetColourRGB(GuiColor(GC_HIGHLIGHT_TEXT));
        }
        SmallSquare(c, h.inEndX, h.inEndY);
        c->Line2D(h.inEndX, h.inEndY, h.inAnchorX, h.inAnchorY);
        c->SetColourRGB(GuiColor(GC_HIGHLIGHT_TEXT));
        c->Line2D(h.outAnchorX, h.outAnchorY, h.outEndX, h.outEndY);
        LargeSquare(c, h.outAnchorX, h.outAnchorY);
        SmallSquare(c, h.outEndX, h.outEndY);
        // The black outlines come last, so the handle lines do not run over them.
        c->SetColourRGB(kBlack);
        SmallFrame(c, h.inEndX, h.inEndY);
        SmallFrame(c, h.outEndX, h.outEndY);
        LargeFrame(c, h.outAnchorX, h.outAnchorY);
    }
}

// Evaluates the expression at each visible frame and joins the results. A frame where evaluation
// fails is plotted as 0, and no key squares are drawn.
void NewTrackWindow::DrawPointExpression(Draw3D* c, const GraphChannel& row, Controller& controller)
{
    // The expression runs through the controller, whose script kind reaches
    // channel values and arithmetic only.
    auto valueAt = [&](int32_t f) {
        if (row.channelType == CT_FLOAT) {
            float v = 0.0f;
            return controller.EvalFloatExpression(v, f) ? v : 0.0f;
        }
        Point3 p;
        return controller.EvalPointExpression(p, f) ? p[row.component] : 0.0f;
    };
    c->SetColourRGB(row.InkColour());
    c->MoveTo2D(XOfFrame(firstVisibleFrame), YOfValue(valueAt(firstVisibleFrame)));
    for (int32_t f = firstVisibleFrame; f <= lastVisibleFrame; f++) c->LineTo2D(XOfFrame(f), YOfValue(valueAt(f)));
}

namespace {

// Steps from one value to the next along the visible frames.
template <class ValueAt, class KeyAt>
void DrawSteps(Draw3D* c, NewTrackWindow& w, ValueAt valueAt, KeyAt keyAt)
{
    // Starting from the first frame's own value means that no jump is drawn at the left edge.
    int32_t previous = valueAt(w.firstVisibleFrame);
    c->MoveTo2D(w.XOfFrame(w.firstVisibleFrame), w.YOfValue(float(previous)));
    for (int32_t f = w.firstVisibleFrame; f <= w.lastVisibleFrame; f++) {
        const int32_t u = valueAt(f);
        const int32_t x = w.XOfFrame(f);
        // On a change the line first runs level at the old value up to this frame and then goes
        // straight up or down. With values 0, 0, 1 at frames 4, 5, 6 the jump stands at frame 6;
        // without this line it would slope from 5 to 6.
        if (u != previous) c->LineTo2D(x, w.YOfValue(float(previous)));
        c->LineTo2D(x, w.YOfValue(float(u)));
        // Asked once per frame in increasing order, which the key cursor behind the bool curve's
        // test depends on.
        if (keyAt(f)) {
            SmallSquare(c, x, w.YOfValue(float(u)));
            c->MoveTo2D(x, w.YOfValue(float(u)));
        }
        previous = u;
    }
}

} // namespace

// Draws the curve as steps between 0 and 1, taking a nonzero value as 1, and then the selected
// keys. A bool key has a single selected flag where point keys have a mask, and its handles are
// level since a step has no slope.
void NewTrackWindow::DrawBoolCurve(Draw3D* c, const GraphChannel& row, BezierB& curve)
{
    const std::vector<int32_t> frames = KeyFrames(curve);
    KeyCursor keys(frames);
    c->SetColourRGB(row.InkColour());
    DrawSteps(
        c, *this, [&](int32_t f) { return curve.GetValueAtFrame(f) != 0 ? 1 : 0; },
        [&](int32_t f) { return keys.At(f) >= 0; });
    for (int32_t i = 0; i < curve.knotCount; i++) {
        const int32_t f = frames[size_t(i)];
        if (f > lastVisibleFrame) break;
        const BKnot& k = curve.knots[size_t(i)];
        if (f < firstVisibleFrame || !k.selected) continue;
        const int32_t kx = XOfFrame(f), ky = YOfValue(k.value != 0 ? 1.0f : 0.0f);
        c->SetColourRGB(GuiColor(GC_HIGHLIGHT_TEXT));
        LargeSquare(c, kx, ky);
        c->Line2D(kx - kHandleLength, ky, kx + kHandleLength, ky);
        c->SetColourRGB(kBlack);
        LargeFrame(c, kx, ky);
    }
}

// The expression's integer is plotted as it comes, without being reduced to 0 or 1 as the curve's
// values are. A failed evaluation counts as 0.
void NewTrackWindow::DrawBoolExpression(Draw3D* c, const GraphChannel& row, Controller& controller)
{
    c->SetColourRGB(row.InkColour());
    DrawSteps(
        c, *this,
        [&](int32_t f) {
            int32_t v = 0;
            return controller.EvalBoolExpression(v, f) ? v : 0;
        },
        [](int32_t) { return false; });
}

// Changes the angles in place; entry 0 belongs to frame first. Take Y values 170, -175, -178, 175
// between two keys: the first jump notes its frame, and the second adds 360 to the two values in
// between, giving 170, 185, 182, 175. A jump without a partner before the next key is left as it
// is.
void NewTrackWindow::UnwrapRotationAngles(std::vector<Point3>& angles, const std::vector<int32_t>& keyFrames,
                                          int32_t first, int32_t last)
{
    // The Y angle jumps by a whole turn where it passes +-180: a pair of
    // jumps between two keys is a pass through and back, drawn unwrapped.
    auto at = [&](int32_t f) -> float& { return angles[size_t(f - first)].y; };
    // Shortens the range to the entries that exist, so a short or empty vector is not read past
    // its end.
    if (last - first + 1 > int32_t(angles.size())) last = first + int32_t(angles.size()) - 1;
    int32_t start = first;
    for (size_t k = 1; k < keyFrames.size(); k++) {
        int32_t wraps = 0;
        for (int32_t f = std::max(keyFrames[k - 1], first); f < keyFrames[k] && f + 1 <= last; f++) {
            const float d = at(f) - at(f + 1);
            if (std::fabs(d) <= 270.0f) continue;
            // Odd jumps open a passage and even ones close it. The count starts anew at each pair
            // of keys, so a passage is not matched across a key.
            if (++wraps % 2 == 1) {
                start = f;
                continue;
            }
            // The sign follows the closing jump: a drop back means that the values before it were
            // too high by a turn, a rise that they were too low.
            const float delta = d > 0.0f ? -360.0f : 360.0f;
            for (int32_t j = start + 1; j <= f; j++) at(j) += delta;
        }
    }
}

// Computes the angles once per frame of the range, indexed from rangeFirstFrame. A range whose end
// is before its start gives empty tables, which DrawRotationCurve detects and leaves undrawn.
NewTrackWindow::RotationTables NewTrackWindow::BuildRotationTables(BezierQ& curve) const
{
    RotationTables t;
    const int32_t first = rangeFirstFrame, last = rangeLastFrame;
    if (last < first) return t;
    const size_t count = size_t(last - first + 2);
    t.angles.assign(count, Point3());
    t.arriving.assign(count, Point3());
    t.flags.assign(count, 0);
    for (int32_t f = first; f <= last; f++) t.angles[size_t(f - first)] = EulerDegrees(curve.GetValueAtFrame(f));

    const std::vector<int32_t> frames = KeyFrames(curve);
    UnwrapRotationAngles(t.angles, frames, first, last);
    for (size_t k = 0; k < frames.size(); k++) {
        const QKnot& q = curve.knots[k];
        const int32_t f = frames[k];
        if (q.mode != KnotMode::Step || f < first || f > last) continue;
        // The per-frame table has room for one value per frame, so a step key's arriving angles go
        // into a table of their own, with the flag marking where they apply.
        t.arriving[size_t(f - first)] = EulerDegrees(q.GetStepValue());
        t.flags[size_t(f - first)] = 1;
    }
    return t;
}

void NewTrackWindow::DrawRotationCurve(Draw3D* c, const GraphChannel& row, BezierQ& curve,
                                       const RotationTables& tables)
{
    const int32_t comp = std::clamp(row.component, 0, 2);
    const int32_t first = rangeFirstFrame;
    auto index = [&](int32_t f) { return size_t(f - first); };
    auto inTables = [&](int32_t f) { return f >= first && index(f) < tables.angles.size(); };
    // Also covers empty tables, and a first visible frame before the range, which index would turn
    // into a huge number.
    if (!inTables(firstVisibleFrame)) return;
    const std::vector<int32_t> frames = KeyFrames(curve);
    KeyCursor keys(frames);
    c->SetColourRGB(row.InkColour());
    c->MoveTo2D(XOfFrame(firstVisibleFrame), YOfValue(tables.angles[index(firstVisibleFrame)][comp]));
    for (int32_t f = firstVisibleFrame; f <= lastVisibleFrame && inTables(f); f++) {
        const int32_t x = XOfFrame(f);
        // At a step key the curve is led to the arriving angle and marked there, and the vertical
        // jump to the leaving angle follows from that point.
        if (tables.flags[index(f)]) {
            const int32_t ya = YOfValue(tables.arriving[index(f)][comp]);
            c->LineTo2D(x, ya);
            SmallSquare(c, x, ya);
            c->MoveTo2D(x, ya);
        }
        const int32_t y = YOfValue(tables.angles[index(f)][comp]);
        c->LineTo2D(x, y);
        if (keys.At(f) >= 0) {
            SmallSquare(c, x, y);
            c->MoveTo2D(x, y);
        }
    }
    const uint32_t bit = 1u << comp;
    for (size_t k = 0; k < frames.size(); k++) {
        const int32_t f = frames[k];
        const QKnot& q = curve.knots[k];
        // The tables hold one entry more than the range has frames, so the end of the range is
        // tested by itself. Keys in the range but out of view are not skipped; the graph's clip
        // rectangle cuts them off.
        if (!inTables(f) || f > rangeLastFrame || !(q.graphSelectionMask & bit)) continue;
        // Taken from the table and not from the key, so the square lies on the unwrapped curve.
        const int32_t kx = XOfFrame(f), y1 = YOfValue(tables.angles[index(f)][comp]);
        if (q.mode == KnotMode::Step) {
            const int32_t ya = YOfValue(EulerDegrees(q.GetStepValue())[comp]);
            c->SetColourRGB(kYellow);
            LargeSquare(c, kx, ya);
            c->SetColourRGB(kBlack);
            LargeFrame(c, kx, ya);
            c->SetColourRGB(kYellow);
            // Rotation handles are drawn level on both sides; they mark the selection and show no
            // slope.
            c->Line2D(kx - kHandleLength, ya, kx, ya);
        } else {
            c->SetColourRGB(GuiColor(GC_HIGHLIGHT_TEXT));
            c->Line2D(kx - kHandleLength, y1, kx, y1);
        }
        c->SetColourRGB(GuiColor(GC_HIGHLIGHT_TEXT));
        LargeSquare(c, kx, y1);
        c->Line2D(kx, y1, kx + kHandleLength, y1);
        c->SetColourRGB(kBlack);
        LargeFrame(c, kx, y1);
    }
}
