// The floating container: a top-level window of its own in which the track
// window, the sound window and the graph editor can sit instead of inside the
// frame. It stacks the panes it holds from the bottom up, in the order their
// order values give, with a 6-pixel bar between neighbours that the user
// drags to share the height. The panes keep their window objects but not
// their OS windows: while held here they lie in the container's coordinates
// (y up from its bottom edge), the container draws them into its own window
// and hands them the pointer events over them, and keys and commands go to
// the current editor. The frame decides which panes it holds.
#pragma once

#include "app/BaseWindow.h"
#include "app/MouseDrag.h"

#include <cstdint>
#include <memory>
#include <vector>

class Draw3D;
class EditableScreen;
class Scene;

// One held pane.
struct ContainerPane {
    static constexpr int32_t kStacked = 3;

    WindowObject* window = nullptr;  // not owned
    int32_t order = 0;               // 1 track window, 2 sound window, 3 graph editor
    int32_t id = 0;
    int32_t kind = kStacked;
    // The bar above the pane (left, bottom, right, top; right and top excluded).
    int32_t barLeft = 0, barBottom = 0, barRight = 0, barTop = 0;
    bool hasBar = false;  // another pane lies above this one
    bool laidOut = false;
    bool barDragged = false;
    bool barHovered = false;
    int32_t minimumHeight = 100;
    // Its height at the last layout that was not a drag; while a drag runs,
    // its height when the drag started.
    int32_t savedHeight = 100;
    bool fixedHeight = false;  // keeps GetHeight instead of a share

    bool BarContains(int x, int y) const { return barLeft <= x && x < barRight && barBottom <= y && y < barTop; }
};

class ContainerWindow : public TopLevelWindow {
public:
    static constexpr int32_t kBarHeight = 6;

    explicit ContainerWindow(plat::Window* window);
    ~ContainerWindow() override;

    const char* GetClassName() const override { return "ContainerWindow"; }
    // The layout of the held panes in a window of width x height; (x, y)
    // becomes the origin (the frame and Relayout pass 0, 0).
    void SetRect(int x, int y, int width, int height) override;
    int32_t KxWinProc(WinEvent* event) override;
    // The user closes the window: the frame is asked to take the track window
    // (723) and the graph editor (708) back; the window itself stays (false).
    bool GetFlag() const override;
    void SetScreen(EditableScreen* screen) override;
    // Repaints when the frame shows the window and a repaint is pending.
    void Update() override;

    // Holds the window under the order; a window already held answers its id
    // and nothing changes. Ids start at 1 and are never reused.
    int32_t AddPane(WindowObject* window, int32_t order);
    // False when no pane has the id.
    bool RemovePane(int32_t id);
    const std::vector<std::unique_ptr<ContainerPane>>& Panes() const { return panes; }
    ContainerPane* FindPane(const WindowObject* window) const;

    // Lights the bars under the pointer: window is the OS window that saw the
    // move and (x, y) the point in its owner's coordinates; a point of any
    // other top-level window lights none. True when a bar's state changed.
    bool UpdateBarHover(plat::Window* window, int x, int y);
    bool UpdateBarHover(int x, int y);
    // A press on a laid-out bar runs the drag of that bar; true when one ran.
    bool BeginBarDrag(int x, int y, int button);
    // The two halves of a paint, inside a drawing bracket of this window.
    void DrawPanes(Draw3D* context);
    void DrawBars(Draw3D* context);
    // Draws everything now and puts it on screen; DrawPane only that pane
    // (when held and the window is shown).
    void DrawNow();
    void DrawPane(WindowObject* pane);

    // Fields in their order.
    EditableScreen* screen = nullptr;
    Scene* scene = nullptr;
    bool isScene = false;
    int32_t paneCount = 0;
    bool layoutDirty = false;
    int32_t draggedBar[4] = {0, 0, 0, 0};  // left, bottom, right, top at the press
    int32_t dragOffsetX = 0, dragOffsetY = 0;

private:
    // Sums of a run of panes for the layout.
    struct Run {
        std::vector<ContainerPane*> panes;
        int64_t wanted = 0, fixed = 0, minimum = 0;
    };
    int32_t WantedHeight(const ContainerPane& pane, bool keepHeights) const;
    // Stacks the run in the region from its bottom edge; answers the height used.
    int32_t LayOutRun(const Run& run, int rx, int ry, int rw, int64_t total, int64_t available, bool keepHeights);
    void ResetBars();
    void DrawOnePane(Draw3D* context, ContainerPane& pane);
    bool IsShown() const;

    std::vector<std::unique_ptr<ContainerPane>> panes;  // sorted by order
};

// The drag of a container bar: each change of the vertical offset lays the
// container out again with that offset.
class ContainerResizeBarCB : public TrackMouseDownCB {
public:
    ContainerResizeBarCB(ContainerWindow* container, ContainerPane* pane);

    void Press(int x, int y) override;
    void Drag(int x, int y) override;
    void Finish() override;

    ContainerWindow* container = nullptr;
    ContainerPane* pane = nullptr;
    int32_t lastOffset = 0;

private:
    void Apply();
};
