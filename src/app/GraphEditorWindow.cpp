/*
 * Manages the rows, scales, layout and mouse input of a pane that plots the animation channels of
 * one selected scene element. SetScreen picks the scene, and RebuildChannels turns the element's
 * controllers into rows and then fits the scales. UpdateTimeScale and UpdateValueScale set the
 * factors that FrameToX and YOfValue use to place things. Layout hands content sizes to the
 * sliders and copies their values back as scroll offsets, so it has to run after a change of size,
 * content or slider. KxWinProc takes the input; row clicks pass through SetSelected into the
 * controllers, their list nodes and their keys.
 */
#include "app/GraphEditorWindow.h"

#include "anim/scene/Scene.h"
#include "anim/skeleton/Bone.h"
#include "anim/tracks/Controller.h"
#include "anim/tracks/TimelineView.h"
#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/GuiColors.h"
#include "app/Settings.h"
#include "app/SliderBar.h"
#include "app/StatusWindow.h"
#include "app/ToolbarWindow.h"
#include "foundation/OSLayer.h"
#include "model/ItemListNode.h"

#include <algorithm>
#include <cmath>

namespace {

constexpr int32_t kAllWidth = 30, kLockWidth = 60, kSecondsWidth = 30, kButtonHeight = 16;

// Base colours of the rows: point3 X, Y, Z; rotation X, Y, Z; others.
constexpr uint32_t kPointColours[3] = {GuiRgb(0, 255, 0), GuiRgb(0, 0, 255), GuiRgb(128, 0, 192)};
constexpr uint32_t kRotationColours[3] = {GuiRgb(255, 0, 0), GuiRgb(0, 255, 0), GuiRgb(0, 0, 255)};

bool IsLightScheme()
{
    // The three colour bytes are summed, so a grey of 85 (255) still counts as dark and a grey of
    // 86 (258) as light.
    const uint32_t c = GuiColor(GC_PANE);
    return (c & 0xFF) + (c >> 8 & 0xFF) + (c >> 16 & 0xFF) > 255;
}

// factor × each colour byte + add, rounded and clamped.
uint32_t Blend(uint32_t c, float factor, float add)
{
    // Only the three low bytes are carried over; the top byte of the result is zero.
    uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8) {
        // Adding 0.5 makes the later truncation round. The clamp is done while the value is still
        // a float, because converting an out-of-range float to an integer is undefined.
        const float v = factor * float(c >> shift & 0xFF) + add + 0.5f;
        out |= uint32_t(std::clamp(int32_t(std::clamp(v, 0.0f, 255.0f)), 0, 255)) << shift;
    }
    return out;
}

} // namespace

// --- Rows ----------------------------------------------------------------------------

void GraphChannel::SetChannel(Controller* c, int32_t newComponent, char axisLetter)
{
    // The name is copied without the axis letter, because TakeGraphChannel compares it with a
    // controller's fullName. "Position" with letter Y gives the label "Position.Y" and the name
    // "Position". A null controller gives an empty name and type 0.
    controller = c;
    name = c ? c->fullName : "";
    label = name;
    if (axisLetter) {
        label += '.';
        label += axisLetter;
    }
    component = newComponent;
    channelType = c ? c->channelType : 0;
}

// Each factor and addend map 255 to 255, so the blends only lighten. Black in a dark scheme
// becomes grey 102, or 166 when selected; in a light scheme it stays black and turns 191 when
// selected.
void GraphChannel::SetColour(uint32_t base)
{
    if (IsLightScheme()) {
        colour = base;
        selectedColour = Blend(base, 0.25f, 191.25f);
    } else {
        colour = Blend(base, 0.6f, 102.0f);
        selectedColour = Blend(base, 0.35f, 165.75f);
    }
}

// The result is true when the row's own flag flips or when a key loses its selection bit, so
// deselecting a row that is already off can still report a change.
bool GraphChannel::SetSelected(bool flag)
{
    bool changed = selected != flag;
    selected = flag;
    if (!controller) return changed;
    Controller& c = *controller;
    c.selected = flag;
    ItemListNode& node = *c.listNode;
    if (flag) {
        // The node's changed mark depends on its old state, so it is set before selected is
        // overwritten.
        if (!node.selected) node.changed = true;
        node.selected = true;
        return changed;
    }
    if ((c.channelType == CT_FLOAT || c.channelType == CT_POINT3) && c.track->pointCurve)
        c.track->pointCurve->DeselectAllKnots();
    if (node.selected) node.changed = true;
    node.selected = false;
    if (BezierBase* curve = c.track->curve) {
        // Each component owns one bit of a key's mask: component 2 uses bit value 4. Clearing just
        // that bit leaves the same key selected in the rows of the other components.
        const uint32_t bit = 1u << component;
        for (int32_t i = 0; i < curve->knotCount; i++) {
            KnotBase* k = curve->GetKnot(i);
            if (k && (k->graphSelectionMask & bit)) {
                k->graphSelectionMask &= ~bit;
                changed = true;
            }
        }
    }
    return changed;
}

std::unique_ptr<GraphChannel> TakeGraphChannel(std::vector<std::unique_ptr<GraphChannel>>& list, int32_t component,
                                               const Controller* controller)
{
    // Rows are matched by their copied name and component, so the controller pointer stored in an
    // old row is not followed here.
    if (!controller) return nullptr;
    for (auto it = list.begin(); it != list.end(); ++it) {
        if ((*it)->component == component && (*it)->name == controller->fullName) {
            // The row is moved out before erase destroys its slot. The iterator is invalid after
            // that, which is why the function returns at once.
            std::unique_ptr<GraphChannel> row = std::move(*it);
            list.erase(it);
            return row;
        }
    }
    return nullptr;
}

// --- The window ----------------------------------------------------------------------

NewTrackWindow::NewTrackWindow(plat::Window* window, TopLevelWindow* host)
    : WindowObject(window, host), listSlider(std::make_unique<SliderBar>(false)),
      timeSlider(std::make_unique<SliderBar>(true))
{
    name = "GraphEditor";
    split.minimum = 100;
    split.maximum = 400;
    split.SetSize(175);
    // No buttons exist yet; SetScreen makes them on its first call. With scene still null,
    // RebuildChannels below just leaves an empty list.
    Layout();
    showAll = theSettings.graphEditorShowAll;
    RebuildChannels();
}

// Defined here because the header only forward-declares SliderBar and ToolButton, and unique_ptr
// needs the complete types to delete them.
NewTrackWindow::~NewTrackWindow() = default;

void NewTrackWindow::Send(int32_t id, intptr_t parameter) const
{
    if (OSutils* utils = OS() ? OS()->utils.get() : nullptr) utils->SendCommandTo(theFrame, id, parameter);
}

void NewTrackWindow::Repaint()
{
    // While the frame shows this pane as its graph editor, the frame is asked to redraw it;
    // otherwise the pane invalidates its own window.
    if (theFrame && theFrame->graphEditorShown && theFrame->graphEditor() == this)
        theFrame->InvalidateGraphEditor();
    else
        Invalidate(nullptr);
}

void NewTrackWindow::Update()
{
    if (theFrame && theFrame->graphEditorShown) Repaint();
}

bool NewTrackWindow::GetFlag() const
{
    Send(CMD_OPTIONS_GRAPH_EDITOR_WINDOW, 0);
    return false;
}

void NewTrackWindow::SetUserData(int32_t value)
{
    floatingHeight = value;
    theSettings.floatingGraphWindowSizeY = value;
}

void NewTrackWindow::SetRect(int x, int y, int w, int h)
{
    WindowObject::SetRect(x, y, w, h);
    Layout();
    split.Layout();
    // This may run with the old slider state: UpdateTimeScale calls it again if the time slider
    // appears or goes, since that changes GraphHeight by 16 pixels.
    UpdateValueScale();
    UpdateTimeScale();
    LayoutButtons();
}

void NewTrackWindow::SetScreen(EditableScreen* newScreen)
{
    if (!allButton) {
        auto make = [](int32_t width, const char* label, int32_t command, bool on) {
            auto b = std::make_unique<ToolButton>(TB_TOGGLE, width, kButtonHeight, label, -1);
            // Both states send the same command. HandleOption reads the button's state to tell on
            // from off.
            b->upCommand = b->downCommand = command;
            b->state = on ? 1 : 0;
            return b;
        };
        allButton = make(kAllWidth, "All", CMD_GRAPH_SHOW_ALL, showAll);
        lockScaleButton = make(kLockWidth, "Lock Scale", CMD_GRAPH_LOCK_SCALE, lockScale);
        secondsButton = make(kSecondsWidth, "Sec", CMD_GRAPH_SECONDS, theSettings.showFrameInSeconds);
        LayoutButtons();
    }
    screen = newScreen;
    isScene = screen && screen->GetScreenKind() == SCREEN_SCENE;
    // For any other kind of screen scene becomes null, and RebuildChannels then empties the list.
    scene = isScene ? dynamic_cast<Scene*>(screen) : nullptr;
    RebuildChannels();
}

Element* NewTrackWindow::ShownElement() const
{
    // The element is found by name on each call and no pointer to it is kept, so a name that no
    // longer resolves simply shows no element.
    return scene && !elementName.empty() ? scene->FindElement(elementName.c_str()) : nullptr;
}

void NewTrackWindow::RebuildChannels()
{
    if (!scene) {
        elementName.clear();
        channels.clear();
        channelCount = 0;
    } else {
        Element* element = ShownElement();
        frameCount = scene->GetFrameCount();
        currentFrame = scene->GetCurrentFrame();
        // Sets rangeLastFrame, which UpdateValueScale at the end needs for sampling rotation
        // curves.
        UpdateTimeScale();
        // The shown element is kept as long as it stays selected, even if others are selected too.
        // Only otherwise does the first selected element take over, or none.
        if (!element || !element->selected) {
            elementName.clear();
            element = scene->GetFirstSelectedElement();
        }
        // Old rows wait here to be reused by add; those not taken are destroyed when this block
        // ends.
        std::vector<std::unique_ptr<GraphChannel>> old = std::move(channels);
        channels.clear();
        if (element) {
            elementName = element->name;
            auto add = [&](Controller* c, int32_t component, char letter, uint32_t base) {
                std::unique_ptr<GraphChannel> row = TakeGraphChannel(old, component, c);
                if (!row) row = std::make_unique<GraphChannel>();
                row->SetChannel(c, component, letter);
                // Rows go down in steps of 16: the tops are 34, 50, 66 and so on, and RowAtY
                // relies on this spacing.
                row->top = kFirstRowTop + kRowStep * int32_t(channels.size());
                row->bottom = row->top + 15;
                row->SetColour(base);
                row->selected = !c->selected;  // SetSelected below mirrors it back
                // The controller has one flag for all its components, so its X, Y and Z rows come
                // out of a rebuild selected or unselected together. When it is off, this call also
                // clears their key selection bits.
                row->SetSelected(c->selected);
                channels.push_back(std::move(row));
            };
            // Only these four channel types get rows; a controller of another type is passed over.
            for (Controller* c = element->controllers; c; c = c->Next()) {
                if (c->channelType == CT_POINT3 || c->channelType == CT_ROTATION) {
                    const uint32_t* bases = c->channelType == CT_POINT3 ? kPointColours : kRotationColours;
                    for (int32_t k = 0; k < 3; k++) add(c, k, char('X' + k), bases[k]);
                } else if (c->channelType == CT_FLOAT || c->channelType == CT_BOOL) {
                    add(c, 0, 0, GuiRgb(0, 0, 0));
                }
            }
        }
        channelCount = int32_t(channels.size());
        listContentHeight = channelCount * kRowStep + 6;
    }
    if (secondsButton) secondsButton->state = theSettings.showFrameInSeconds ? 1 : 0;
    Layout();
    UpdateValueScale();
}

void NewTrackWindow::UpdateVisibleFrames()
{
    // Before the first time scale there is none to divide by.
    if (!(pixelsPerFrame > 0.0f) || !std::isfinite(pixelsPerFrame)) return;
    // With 300 visible pixels at 2 pixels a frame this gives 150 frames; a slider value of 100
    // makes frame 50 the first and 200 the last, cut to the scene's last frame. The limit of 1e9
    // keeps the conversion to int defined.
    const float count = float(visibleWidth) / pixelsPerFrame;
    if (!std::isfinite(count) || count > 1e9f) return;
    visibleFrameCount = int32_t(count);
    // In a window narrower than the label column the count is negative, and the earlier first and
    // last frames stay.
    if (visibleFrameCount < 0) return;
    firstVisibleFrame = int32_t(float(timeSlider->value) / pixelsPerFrame);
    lastVisibleFrame = firstVisibleFrame + visibleFrameCount;
    if (lastVisibleFrame >= frameCount) lastVisibleFrame = frameCount - 1;
}

void NewTrackWindow::Layout()
{
    const int32_t w = split.size;
    listSlider->SetFrame(w - kSliderWidth, bottom + kButtonStrip, w, top - 20);
    listSlider->SetScrollRange(listContentHeight, bottom + kButtonStrip, top - 20);
    // A hidden slider may still hold an old value, so the scroll is forced to 0 when all content
    // fits.
    listScroll = listSlider->shown ? listSlider->value : 0;
    timeSlider->SetFrame(w + kBarWidth, bottom - 1, right, bottom + 15);
    timeSlider->SetScrollRange(timeContentWidth, 0, visibleWidth);
    timeScroll = timeSlider->shown ? timeSlider->value : 0;
    UpdateVisibleFrames();
}

void NewTrackWindow::LayoutButtons()
{
    if (!allButton) return;
    // The space the buttons leave is split into four gaps, rounded. At a width of 175, 55 pixels
    // are free, the gap is 14 and the buttons start at 14, 58 and 132. The floor of 16 keeps the
    // gaps at 4 in a narrow column.
    const int32_t free = std::max(split.size - (kAllWidth + kLockWidth + kSecondsWidth), 16);
    const int32_t q = (free + 2) / 4;
    const int32_t lefts[3] = {q, kAllWidth + 2 * q, kAllWidth + kLockWidth + 3 * q};
    ToolButton* buttons[3] = {allButton.get(), lockScaleButton.get(), secondsButton.get()};
    for (int i = 0; i < 3; i++) {
        ToolButton& b = *buttons[i];
        b.left = left + lefts[i];
        b.right = b.left + b.width;
        b.bottom = bottom + 4;
        b.top = bottom + 4 + kButtonHeight;
    }
}

void NewTrackWindow::UpdateTimeScale()
{
    // With no frames the previous scale is kept, which also avoids a division by zero below.
    if (frameCount <= 0) return;
    framesPerSecond = std::max(TimelineFrameRate(), 1);
    rangeFirstFrame = 0;
    rangeLastFrame = frameCount - 1;
    visibleWidth = right - left - split.size - 26;
    const float w = float(std::max(visibleWidth, 200));
    pixelsPerFrame = w / float(frameCount);
    pixelsPerSecond = float(framesPerSecond) * pixelsPerFrame;
    // Half and quarter seconds are used only when they are whole frames; 0 marks them as
    // unavailable. A rate of 24 gives 12 and 6, 30 gives 15 and 0, 25 gives 0 and 0.
    const int32_t half = framesPerSecond % 2 == 0 ? framesPerSecond / 2 : 0;
    const int32_t quarter = half % 2 == 0 ? half / 2 : 0;
    if (pixelsPerSecond <= 80.0f || half == 0) {
        // Below the least scale the content grows past the pane instead of shrinking. 1000 frames
        // at 30 a second in 600 pixels would give 18 pixels a second; raised to 48, that is 1.6
        // pixels a frame and a content width of 1600.
        if (pixelsPerSecond < kMinimumPixelsPerSecond) {
            pixelsPerSecond = kMinimumPixelsPerSecond;
            pixelsPerFrame = kMinimumPixelsPerSecond / float(framesPerSecond);
        }
        tickSpacing = pixelsPerSecond;
        ticksPerSecond = 1;
        framesPerTick = framesPerSecond;
    } else if (pixelsPerSecond <= 160.0f || quarter == 0) {
        ticksPerSecond = 2;
        framesPerTick = half;
        tickSpacing = pixelsPerSecond / 2.0f;
    } else {
        // At 24 frames and 200 pixels a second this gives four ticks 50 pixels apart, 6 frames
        // each.
        ticksPerSecond = 4;
        framesPerTick = quarter;
        tickSpacing = pixelsPerSecond / 4.0f;
    }
    // A long scene at the least scale is wider than any window can be.
    timeContentWidth = int32_t(std::min(double(frameCount) * pixelsPerFrame, 2.0e9));
    const bool sliderWas = timeSlider->shown;
    Layout();
    if (timeSlider->shown != sliderWas) UpdateValueScale();
}

int32_t NewTrackWindow::GraphHeight() const { return top - bottom - (timeSlider->shown ? 16 : 0); }

void NewTrackWindow::UpdateValueScale()
{
    // A locked scale keeps the value range and grid, but pixelsPerUnit at the end is still
    // recomputed, so a resize stretches the same range.
    if (!lockScale) {
        // The range starts at -1 to 2 and is only ever widened, so the span cannot be zero even
        // for a flat curve or no rows.
        valueMin = -1.0f;
        valueMax = 2.0f;
        auto fold = [&](float v) {
            // An expression may give anything; only finite values widen the scale.
            if (!std::isfinite(v)) return;
            valueMin = std::min(valueMin, v);
            valueMax = std::max(valueMax, v);
        };
        if (ShownElement()) {
            for (const auto& row : channels) {
                if (!row->selected && !showAll) continue;
                Controller* c = row->controller;
                if (!c || c->channelType < 0) continue;
                if (c->channelType == CT_FLOAT || c->channelType == CT_POINT3) {
                    Point3 lo, hi;
                    c->GetValueRange(lo, hi);
                    fold(lo[row->component]);
                    fold(hi[row->component]);
                } else if (c->channelType == CT_ROTATION && c->track->rotationCurve) {
                    BezierQ& q = *c->track->rotationCurve;
                    q.Recompute();
                    // Angles are converted from the curve's rotation at every frame of the range,
                    // so the work grows with scene length, and each component row repeats it. An
                    // empty curve adds nothing.
                    for (int32_t f = rangeFirstFrame; f <= rangeLastFrame && q.knotCount > 0; f++) {
                        Point3 a;
                        q.GetValueAtFrame(f).ToAnglesZXY(a.x, a.y, a.z);
                        fold(a[row->component]);
                    }
                }
            }
        }
        const int32_t h = GraphHeight();
        // A graph of normal height gets a margin of 30 pixels at each end: at 360 pixels, -1 to 2
        // gives 100 pixels a unit and becomes -1.3 to 2.3. In a low graph h - 60 would be tiny or
        // negative, so the range is widened by a tenth instead.
        if (h < 101) {
            valueMin *= 1.1f;
            valueMax *= 1.1f;
        } else {
            const float s = float(h - 60) / (valueMax - valueMin);
            valueMin -= 30.0f / s;
            valueMax += 30.0f / s;
        }
        // The grid step is a power of ten, at least 1, raised until the largest magnitude is at
        // most eight steps, then refined. A magnitude of 2.3 gives step 0.5, 50 gives 10 and 100
        // gives 20. The finite test ends the loop if step overflows.
        const float m = std::max(valueMax, -valueMin);
        float step = 1.0f;
        if (m > 8.0f)
            while (step * 8.0f < m && std::isfinite(step)) step *= 10.0f;
        const float r = m / step;
        if (r < 1.5f)
            step *= 0.2f;
        else if (r < 3.0f)
            step *= 0.5f;
        gridStep = step;
        const float first = valueMin / step;
        // valueMin is negative here, so truncation goes up to the first grid line inside the
        // range: -1.3 with step 0.5 gives -1.0. Quotients too large for an int fall back to
        // valueMin.
        firstGridValue = std::isfinite(first) && std::fabs(first) < 1e9f ? float(int32_t(first)) * step : valueMin;
    }
    const float span = valueMax - valueMin;
    pixelsPerUnit = span > 0.0f ? float(top - bottom) / span : 1.0f;
}

namespace {

// A pixel coordinate from a float: non-finite values and values far off any
// screen are kept where an int holds them.
int32_t ToPixel(double v)
{
    if (!std::isfinite(v)) return 0;
    return int32_t(std::clamp(v, -1.0e7, 1.0e7));
}

} // namespace

int32_t NewTrackWindow::FrameToX(int32_t frame) const
{
    return split.size + 21 + ToPixel(double(frame - rangeFirstFrame) * pixelsPerFrame + 0.5);
}

int32_t NewTrackWindow::XOfFrame(int32_t frame) const { return FrameToX(frame) - timeScroll; }

int32_t NewTrackWindow::YOfValue(float value) const
{
    return bottom + ToPixel((double(value) - valueMin) * pixelsPerUnit + 0.5);
}

int32_t NewTrackWindow::RowAtY(int32_t y) const
{
    // Distance below the top edge, in unscrolled content. Unscrolled, 22 to 37 is row 1, which
    // holds its baseline at 34, and 38 to 53 is row 2; less than 22 is the header.
    const int32_t d = listScroll + top - y;
    if (d < 16) return 0;
    return (d - 6) / kRowStep;
}

bool NewTrackWindow::UpdateSplitterHover(int x, int y)
{
    const bool on = split.barLeft <= x && x < split.barRight && split.barBottom <= y && y < split.barTop;
    if (on == split.hover) return false;
    split.hover = on;
    Repaint();
    return true;
}

bool NewTrackWindow::Wheel(int steps)
{
    if (!listSlider->shown) return false;
    const int32_t before = listSlider->value;
    listSlider->SetValue(before - steps * 18);
    // The value is read back after SetValue, so a step that leaves the slider where it was reports
    // false and causes no repaint.
    if (listSlider->value == before) return false;
    listScroll = listSlider->value;
    Repaint();
    return true;
}

void NewTrackWindow::HandleOption(int32_t command)
{
    switch (command) {
    case CMD_GRAPH_SHOW_ALL:
        // MouseDown has already flipped the button before the command arrives, so its state is
        // copied, not toggled again. Without buttons the flag itself is toggled.
        showAll = allButton ? allButton->state == 1 : !showAll;
        theSettings.graphEditorShowAll = showAll;
        UpdateValueScale();
        break;
    case CMD_GRAPH_LOCK_SCALE:
        lockScale = lockScaleButton ? lockScaleButton->state == 1 : !lockScale;
        UpdateValueScale();
        break;
    case CMD_GRAPH_SECONDS:
        // Here the setting is what toggles and the button follows it. The setting is shared, so
        // the status window and the frame's time slider are redrawn too.
        theSettings.showFrameInSeconds = !theSettings.showFrameInSeconds;
        if (secondsButton) secondsButton->state = theSettings.showFrameInSeconds ? 1 : 0;
        if (theFrame) {
            if (StatusWindow* status = theFrame->GetStatusWindow()) status->Invalidate(nullptr);
            theFrame->InvalidateTimeSlider();
        }
        break;
    default: return;
    }
    Repaint();
}

namespace {

void AfterSplitterChange(Draw3D*, BaseWindow* window)
{
    auto* w = static_cast<NewTrackWindow*>(window);
    // Layout is called on its own because UpdateTimeScale returns early when there are no frames,
    // and the sliders must still follow the new split.
    w->Layout();
    w->UpdateTimeScale();
    w->LayoutButtons();
    w->Update();
}

// Serves both sliders. The window comes in through data, as passed to BeginDrag, and Layout copies
// the moved slider's value into listScroll or timeScroll.
int TimeSliderChanged(Draw3D*, BaseWindow*, int code, intptr_t data)
{
    if (code == 1) {
        auto* w = reinterpret_cast<NewTrackWindow*>(data);
        w->Layout();
        w->Update();
    }
    return 0;
}

bool InSlider(const SliderBar& s, int x, int y)
{
    // A hidden slider is never hit, so a press in its place goes on to the graph or the rows.
    return s.shown && s.left <= x && x < s.right && s.bottom <= y && y < s.top;
}

} // namespace

void NewTrackWindow::SelectAllRows(bool on, bool& changed)
{
    // The compound assignment does not short-circuit, so SetSelected runs for every row even after
    // changed is true.
    for (const auto& row : channels) changed |= row->SetSelected(on);
}

void NewTrackWindow::MouseDown(int x, int y, int button)
{
    // Presses are sorted by x: right of the label column come the bar, the time slider and the
    // graph; inside it the buttons, the list slider and the rows, in that order.
    if (!ContainsPoint(x, y)) return;
    const int32_t w = split.size;
    if (x >= w) {
        if (x < w + kBarWidth) {
            splitterDragging = true;
            split.BeginDrag(x, y, AfterSplitterChange);
            splitterDragging = false;
        } else if (InSlider(*timeSlider, x, y)) {
            timeSlider->BeginDrag(x, y, reinterpret_cast<intptr_t>(this), this, TimeSliderChanged);
        } else {
            ClickGraph(x, y, button);
            return;
        }
        Repaint();
        return;
    }
    if (!scene) return;
    for (ToolButton* b : {allButton.get(), lockScaleButton.get(), secondsButton.get()}) {
        if (!b || !b->Contains(x, y)) continue;
        // The state must flip before the command is posted, as HandleOption reads it.
        b->state = b->state == 1 ? 0 : 1;
        if (OSutils* utils = OS() ? OS()->utils.get() : nullptr)
            utils->PostCommandTo(theFrame, b->state == 1 ? b->downCommand : b->upCommand, button);
        Repaint();
        return;
    }
    if (InSlider(*listSlider, x, y)) {
        listSlider->BeginDrag(x, y, reinterpret_cast<intptr_t>(this), this, TimeSliderChanged);
        Repaint();
        return;
    }
    if (y <= bottom + kButtonStrip - 1) return;
    const int32_t r = RowAtY(y);
    Element* element = ShownElement();
    bool changed = false;
    // Row numbers start at 1, so any value from 1 to channelCount is a valid index once 1 is taken
    // off. A press below the last row clears all rows and the bones of joint channels.
    if (!element || r < 0 || r > channelCount) {
        SelectAllRows(false, changed);
        for (const auto& row : channels) {
            Controller* c = row->controller;
            if (c && c->isBoneJoint && c->bone) changed |= c->bone->SetSelected(false);
        }
    } else if (r == 0) {
        // The header selects every row, or clears them all with the middle button.
        SelectAllRows(button != 2, changed);
    } else {
        GraphChannel& row = *channels[size_t(r - 1)];
        if (button == 1) {
            for (const auto& other : channels)
                if (other.get() != &row) changed |= other->SetSelected(false);
            // The clicked row is selected last because rows of one controller share its flag and
            // list node. After a click on X, deselecting Y and Z clears that flag, and this call
            // sets it again.
            changed |= row.SetSelected(true);
        } else if (button == 2) {
            changed |= row.SetSelected(false);
        } else {
            changed |= row.SetSelected(true);
        }
        const bool joint = row.controller && row.controller->isBoneJoint;
        // Relies on consecutive ids for left, middle and right: buttons 1, 2 and 3 add 0, 1 and 2.
        // The command is sent even if the selection stayed the same.
        Send((joint ? CMD_GRAPH_JOINT_ROW_LEFT : CMD_GRAPH_CHANNEL_ROW_LEFT) + button - 1,
             reinterpret_cast<intptr_t>(row.controller));
    }
    if (changed) {
        // Unless all rows are shown, the selected rows decide the value range, so it is fitted
        // again before the repaint.
        UpdateValueScale();
        Send(CMD_TIMELINE_PRESS_DONE, 0);
        Send(CMD_REDRAW_VIEWS, 0);
        Repaint();
    }
}

int32_t NewTrackWindow::KxWinProc(WinEvent* event)
{
    // The meaning of code depends on the event: x for the mouse, the id for a command, the steps
    // for the wheel.
    const int32_t x = event->code, y = static_cast<int32_t>(event->extra);
    switch (event->kind) {
    case WE_COMMAND:
        // The range test needs the three option ids to stay consecutive, with CMD_GRAPH_SHOW_ALL
        // first and CMD_GRAPH_SECONDS last.
        if (event->code >= CMD_GRAPH_SHOW_ALL && event->code <= CMD_GRAPH_SECONDS) {
            HandleOption(event->code);
            return 1;
        }
        [[fallthrough]];
    case WE_MOUSE_LEAVE: {
        barHoverLatch = false;
        const bool was = split.hover;
        split.hover = false;
        if (was) Repaint();
        return 1;
    }
    case WE_PAINT:
        DrawAndPresent("NewTrackWindow::KxWinProc");
        return 0;
    case WE_BUTTON_DOWN:
        MouseDown(x, y, event->buttons);
        return 1;
    case WE_DOUBLE_CLICK:
        // A double click on the splitter bar itself matches neither branch and does nothing.
        if (x >= split.size + kBarWidth) EditKeyAt(x, y);
        else if (x < split.size) EditChannelKey(y);
        return 1;
    case WE_BUTTON_UP: return 1;
    case WE_MOUSE_MOVE: {
        const bool on = split.barLeft <= x && x < split.barRight && split.barBottom <= y && y < split.barTop;
        // The latch is only set here; leaving the bar does not clear it, the mouse-leave case
        // does.
        if (on) barHoverLatch = true;
        const bool changed = on != split.hover;
        split.hover = on;
        TellFrameOfPointer(x, y);
        if (changed) Repaint();
        return 1;
    }
    case WE_WHEEL:
        // While a popup menu is open the wheel is left to the base class and the list does not
        // scroll.
        if (thePopupMenuActive) break;
        Wheel(event->code);
        return 1;
    default: break;
    }
    return WindowObject::KxWinProc(event);
}
