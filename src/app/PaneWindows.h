// The smaller panes of the frame, as far as the frame lays them out, routes
// events to them and draws them: the browser at the right, the material list
// at the left, the grow bar above the timeline panes, the time slider, and the
// two top-level windows the frame keeps (the item list and the floating
// container).
#pragma once

#include "app/BaseWindow.h"
#include "app/BrowserPane.h"
#include "app/ContainerWindow.h"
#include "app/MaterialPane.h"
#include "app/MouseDrag.h"

#include <cstdint>
#include <memory>
#include <vector>

class Animatable;
class ItemListNode;

class Draw3D;

class TrackWindow;
class SliderBar;
class ValueLabel;

// The 4-pixel bar above the timeline panes; dragging it sets the track
// window's height, kept in the setting "TrackWindow.Size.Y".
class GrowWindow : public WindowObject {
public:
    GrowWindow(plat::Window* window, TopLevelWindow* owner) : WindowObject(window, owner)
    {
        name = "GrowWindow";
        fixedHeight = true;
    }
    const char* GetClassName() const override { return "GrowWindow"; }
    void Draw(Draw3D* context, int) override { DrawBar(context); }
    int32_t KxWinProc(WinEvent* event) override;
    void Update() override;
    // The track height and its limits, written by the frame's layout.
    void SetLimits(int32_t minimum, int32_t maximum, int32_t value)
    {
        minimumValue = minimum;
        maximumValue = maximum;
        current = value;
    }
    // Whether (x, y) lies on the bar (left and bottom included); true when
    // that changed.
    bool SetHover(int x, int y);
    void DrawBar(Draw3D* context);
    // A left-button press inside the bar, while the track window shows a
    // document whose root row is open, runs the drag of the track height.
    void MouseDown(int x, int y, int button, bool down);

    int32_t current = 20, minimumValue = 20, maximumValue = 200;
    bool hovered = false;
};

// The drag of the grow bar: positions are the frame's (the loop runs without
// a capture window), so moving up by d pixels makes the track window d taller.
class GrowWindowCB : public TrackMouseDownCB {
public:
    static constexpr int32_t kMinimumHeight = 20;

    // The start height is 18 for a collapsed document row, else the track
    // window's docked height as laid out; the maximum 75% of (frame top -
    // 77), no more than the layout leaves it beside the views' least
    // height, and at least 20.
    GrowWindowCB(TrackWindow* track, BaseWindow* toolToolbar, BaseWindow* timeSlider, BaseWindow* graphics,
                 int32_t startOffset);

    void Press(int x, int y) override;
    void Drag(int x, int y) override;
    void Finish() override;

    // The start height of a grow drag for the track window.
    static int32_t StartHeight(const TrackWindow* track);

    // Fields in their order.
    TrackWindow* trackWindow = nullptr;
    BaseWindow* toolToolbar = nullptr;
    BaseWindow* timeSlider = nullptr;
    BaseWindow* graphicsWindow = nullptr;
    int32_t startHeight = 0;
    int32_t currentHeight = 0;
    int32_t minimumHeight = kMinimumHeight;
    int32_t maximumHeight = 0;
    int32_t startOffset = 0;
};

// The 40-pixel pane under the timeline windows: the current frame on a slider
// with a ruler of seconds, its number at the left, and below the slider a band
// with two thumbs for the document's frame range. The documents own the
// frames and call the setters whenever they change; the time slider changes
// them only through the edited document's own operations.
class TimeSliderWindow : public WindowObject {
public:
    static constexpr int32_t kSideWidth = 75;   // the label columns at both ends
    static constexpr int32_t kThumbWidth = 17;

    TimeSliderWindow(plat::Window* window, TopLevelWindow* owner);
    ~TimeSliderWindow() override;

    const char* GetClassName() const override { return "TimeSliderWindow"; }
    void Draw(Draw3D* context, int flag) override;
    int32_t KxWinProc(WinEvent* event) override;
    void SetSize(int width, int height) override;
    void Update() override;
    void SetScreen(EditableScreen* screen) override { editedScreen = screen; }

    // Setters of the documents: each re-applies the slider's range and lays
    // the window out, without repainting.
    void SetFrame(int32_t frame);
    void ResetFirstFrame(int32_t ignored);
    void SetLastFrame(int32_t frame);
    void SetRangeStart(int32_t frame);
    void SetRangeEnd(int32_t frame);
    void Layout();
    // Shows the document's frames, range and current frame (null: keeps
    // what is shown); the scene and sequence editors call it when they
    // become active.
    void ShowDocument(EditableScreen* screen);

    void DrawRuler(Draw3D* context);
    // Presses of the left and right buttons: on the slider a scrub (the right
    // button moves only the thumb), in the band a range-thumb drag.
    void MouseButton(int x, int y, int button, bool down);
    // The drag of a range thumb pressed at (x, y); elsewhere nothing.
    void DragRangeThumb(int x, int y, bool down);

    // The slider's callbacks (data: this window).
    static void DrawSliderOverlay(Draw3D* context, intptr_t data, int code, int extra);
    static int SliderCallback(Draw3D* context, BaseWindow* window, int code, intptr_t data);
    // Frames per second: the current project's rate, else "Movie.FrameRate";
    // never below 1.
    static int32_t FramesPerSecond();
    // The ruler's sub-steps of a second: (a, b) as the ruler draws them.
    static void RulerSubSteps(int32_t fps, int32_t* a, int32_t* b);

    // Fields in their order.
    std::unique_ptr<SliderBar> slider;
    EditableScreen* editedScreen = nullptr;
    std::unique_ptr<ValueLabel> currentFrameLabel;
    std::unique_ptr<ValueLabel> rangeStartLabel;
    std::unique_ptr<ValueLabel> rangeEndLabel;
    int32_t startThumb[4] = {0, 0, 0, 0};  // x0, y0, x1, y1
    int32_t endThumb[4] = {0, 0, 0, 0};
    int32_t band[4] = {0, 0, 0, 0};
    int32_t currentFrame = 0;
    int32_t firstFrame = 0;
    int32_t lastFrame = 200;
    int32_t rangeStart = 0;
    int32_t rangeEnd = 200;
    int32_t frameCount = 0;
    int32_t rangeCount = 0;
    int32_t bandLength = 0;
    int32_t rightBox[4] = {0, 0, 0, 0};
    bool startThumbPressed = false;
    bool endThumbPressed = false;

private:
    void ApplySliderRange();
};

// The item list: a top-level window, created hidden, that shows the items of
// the document being edited as a tree under a root row with the document's
// name. It is its own owner; closing it only asks the frame to toggle it.
class ItemListWindow : public TopLevelWindow {
public:
    explicit ItemListWindow(plat::Window* window);
    ~ItemListWindow() override;
    void Draw(Draw3D* context, int flag) override;
    void SetRect(int x, int y, int width, int height) override;
    int32_t KxWinProc(WinEvent* event) override;
    // Sends 254 to the frame and keeps the window.
    bool GetFlag() const override;
    // Rebuilds the rows from the document's items (null: "Empty").
    void SetScreen(EditableScreen* screen) override;
    void Update() override;

    EditableScreen* document = nullptr;
    std::unique_ptr<ItemListNode> root;

private:
    void AppendItems(ItemListNode* parent, Animatable* first);
    std::vector<std::unique_ptr<ItemListNode>> rows;  // every row under the root
};
