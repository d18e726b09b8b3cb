// The graph editor: a timeline pane that shows the key curves of one scene
// element. The label column on the left lists one row per animated value (a
// float or bool channel, or one component of a point3 or rotation channel)
// over the three option buttons "All", "Lock Scale" and "Sec"; right of the
// splitter bar the graph runs time to the right and values upwards.
//
// Coordinates are window coordinates, y up from the bottom edge. The graph
// maps frame f to x = label width + 21 + (f - first frame) * pixelsPerFrame
// - timeScroll and value v to y = bottom + (v - valueMin) * pixelsPerUnit.
// Row selection lives in the controllers' selected flag, so it survives a
// rebuild and is shared with the track window's rows.
#pragma once

#include "foundation/CommandIds.h"

#include "app/BaseWindow.h"
#include "app/SplitPane.h"
#include "foundation/Math3D.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class BezierB;
class BezierBase;
class KnotBase;
class BezierQ;
class Bezier;
class Controller;
class Element;
class Scene;
class SliderBar;
class ToolButton;

// One row of the channel list and one curve of the graph.
class GraphChannel {
public:
    // Label (the channel name, with "." and the letter for a component), name,
    // component, controller and type.
    void SetChannel(Controller* channel, int32_t component, char axisLetter);
    // The two colours from a base colour, by the scheme's brightness.
    void SetColour(uint32_t base);
    // Mirrors the flag into the controller and its item row; deselecting
    // also clears the component's bit of every key. Whether anything changed.
    bool SetSelected(bool flag);
    uint32_t InkColour() const { return selected ? selectedColour : colour; }

    std::string label;
    std::string name;
    int32_t component = 0;
    Controller* controller = nullptr;
    bool selected = false;
    int32_t top = 0;     // label baseline below the window's top edge, unscrolled
    int32_t bottom = 0;  // top + 15
    uint32_t colour = 0;
    uint32_t selectedColour = 0;
    int32_t channelType = 0;
};

// A key under a point of the graph (NewTrackWindow::HitTestKeys). part: 0 the
// value (the one the curve leaves with), 1 the in handle's end, 2 the out
// handle's end, 3 the arriving value of a step key; 4 and 7 the same two
// values of a rotation key; 8 a boolean key's value.
struct GraphKeyHit {
    Controller* controller = nullptr;
    KnotBase* knot = nullptr;
    BezierBase* curve = nullptr;
    int32_t component = 0;
    int32_t index = -1;
    int32_t part = 0;
    int32_t channelType = 0;
    int32_t frame = 0;
};

// Whether p lies within 4 pixels of the segment a-b, its foot on the segment;
// never for a segment without length.
bool PointNearSegment(int32_t ax, int32_t ay, int32_t bx, int32_t by, int32_t px, int32_t py);

// Takes out of the list the row with the component and the controller's
// channel name; null when none.
std::unique_ptr<GraphChannel> TakeGraphChannel(std::vector<std::unique_ptr<GraphChannel>>& list, int32_t component,
                                               const Controller* controller);

class NewTrackWindow : public WindowObject {
public:
    static constexpr int32_t kRowStep = 16;
    static constexpr int32_t kFirstRowTop = 34;
    static constexpr int32_t kBarWidth = 6;
    static constexpr int32_t kSliderWidth = 16;
    static constexpr int32_t kButtonStrip = 26;
    static constexpr int32_t kHandleLength = 30;
    static constexpr float kMinimumPixelsPerSecond = 48.0f;
    NewTrackWindow(plat::Window* window, TopLevelWindow* owner);
    ~NewTrackWindow() override;

    const char* GetClassName() const override { return "NewTrackWindow"; }
    void Draw(Draw3D* context, int flag) override;
    void SetRect(int x, int y, int width, int height) override;
    int32_t KxWinProc(WinEvent* event) override;
    // Asks the frame to hide the graph editor (command 708); false.
    bool GetFlag() const override;
    void SetScreen(EditableScreen* screen) override;
    void UpdateVisibleSpan() override { UpdateVisibleFrames(); }
    void Update() override;
    void SetUserData(int32_t value) override;

    void UpdateVisibleFrames();
    // Rows, scales and layout from the screen and its selected element.
    void RebuildChannels();
    void Layout();
    void LayoutButtons();
    void UpdateTimeScale();
    void UpdateValueScale();
    // x of a frame before the time scroll is taken off.
    int32_t FrameToX(int32_t frame) const;
    // x of a frame on screen, and y of a value.
    int32_t XOfFrame(int32_t frame) const;
    int32_t YOfValue(float value) const;
    // 0 for the header, k for the k-th row (which may not exist).
    int32_t RowAtY(int32_t y) const;
    // The bar's hover flag from the point; true (after a repaint) when it changed.
    bool UpdateSplitterHover(int x, int y);
    bool UpdateBarHover(int x, int y) { return UpdateSplitterHover(x, y); }
    // The element whose rows are shown, or null.
    Element* ShownElement() const;

    void MouseDown(int x, int y, int button);

    // Key editing in the graph (GraphKeyEdit.cpp). Only selected rows are
    // hit, the first in list order with a key under the point; each row test
    // answers the part and the key's index, or -1.
    bool HitTestKeys(int32_t x, int32_t y, GraphKeyHit& hit);
    int32_t HitTestPointKeys(int32_t x, int32_t y, Bezier& curve, int32_t component, int32_t& part);
    int32_t HitTestRotationKeys(int32_t x, int32_t y, BezierQ& curve, int32_t component, int32_t& part);
    int32_t HitTestBoolKeys(int32_t x, int32_t y, BezierB& curve);
    // A press in the graph (button 1 left, 2 middle, 3 right): picks, adds or
    // drops the key's component, or drags a selected key as one undo step.
    void ClickGraph(int32_t x, int32_t y, int32_t button);
    // Double clicks: the key dialog of the key under the point (or the
    // phoneme dialog of a generated key), and of a label's row at the
    // current frame.
    void EditKeyAt(int32_t x, int32_t y);
    void EditChannelKey(int32_t y);
    // Wheel steps over the channel list; true when it scrolled.
    bool Wheel(int steps);
    // The option commands 1950..1952.
    void HandleOption(int32_t command);

    // Drawing (GraphEditorDraw.cpp).
    void DrawChannel(Draw3D* c, const GraphChannel& row);
    void DrawPointCurve(Draw3D* c, const GraphChannel& row, Bezier& curve);
    void DrawPointExpression(Draw3D* c, const GraphChannel& row, Controller& controller);
    void DrawBoolCurve(Draw3D* c, const GraphChannel& row, BezierB& curve);
    void DrawBoolExpression(Draw3D* c, const GraphChannel& row, Controller& controller);
    // Angles in degrees per frame of the graph's range (index frame -
    // rangeFirstFrame), the arriving angles of step keys and their flags.
    struct RotationTables {
        std::vector<Point3> angles;
        std::vector<Point3> arriving;
        std::vector<uint8_t> flags;
    };
    RotationTables BuildRotationTables(BezierQ& curve) const;
    // Undoes the two whole-turn jumps of a Y angle that passes +-180 and
    // comes back between the same two keys; a single jump stays.
    static void UnwrapRotationAngles(std::vector<Point3>& angles, const std::vector<int32_t>& keyFrames,
                                     int32_t first, int32_t last);
    void DrawRotationCurve(Draw3D* c, const GraphChannel& row, BezierQ& curve, const RotationTables& tables);
    // A key's value, its arriving value (the value again unless it steps)
    // and its slopes in value units a frame.
    struct KnotSlopes {
        Point3 value, second, inSlope, outSlope;
    };
    static KnotSlopes GetKnotSlopes(const Bezier& curve, int32_t index);
    // In anchor, in end, out anchor, out end: each handle 30 pixels long.
    struct HandlePoints {
        int32_t inAnchorX, inAnchorY, inEndX, inEndY, outAnchorX, outAnchorY, outEndX, outEndY;
    };
    HandlePoints GetHandlePoints(int32_t frame, const Point3& inSlope, const Point3& value, const Point3& second,
                                 const Point3& outSlope, int32_t component) const;

    // Fields in their order.
    int32_t listContentHeight = 10;
    int32_t listScroll = 0;
    int32_t timeContentWidth = 0;
    int32_t visibleWidth = 10;
    int32_t timeScroll = 0;
    int32_t visibleFrameCount = 100;
    int32_t firstVisibleFrame = 0;
    int32_t lastVisibleFrame = 99;
    std::unique_ptr<SliderBar> listSlider;
    SplitPaneLayout split{this};
    std::unique_ptr<SliderBar> timeSlider;
    std::unique_ptr<ToolButton> allButton, lockScaleButton, secondsButton;
    EditableScreen* screen = nullptr;
    bool isScene = false;
    Scene* scene = nullptr;
    std::string elementName;  // empty: none
    int32_t frameCount = 0;
    int32_t currentFrame = 0;
    float pixelsPerSecond = 0.0f;
    float tickSpacing = 0.0f;
    float pixelsPerFrame = 0.0f;
    int32_t ticksPerSecond = 1;
    int32_t framesPerTick = 1;
    float valueMin = -32.0f, valueMax = 32.0f;
    float firstGridValue = 0.0f;
    float gridStep = 1.0f;
    float pixelsPerUnit = 1.0f;
    int32_t framesPerSecond = 30;
    int32_t rangeFirstFrame = 0, rangeLastFrame = 0;
    int32_t channelCount = 0;
    std::vector<std::unique_ptr<GraphChannel>> channels;
    bool showAll = false;
    bool lockScale = false;
    int32_t floatingHeight = 100;
    bool splitterDragging = false;
    bool barHoverLatch = false;

private:
    void Send(int32_t id, intptr_t parameter) const;
    void Repaint();
    // The graph's height for the value scale: less the time slider's strip.
    int32_t GraphHeight() const;
    void SelectAllRows(bool on, bool& changed);
    // The key drag of ClickGraph once the key is picked.
    void DragKey(const GraphKeyHit& hit, int32_t x, int32_t y);
    // Repaint and a redraw of the whole frame after a key edit.
    void AfterKeyEdit();
};

// A rotation key's value as the graph shows it: Euler angles in degrees.
Point3 EulerDegrees(const Quaternion& q);
