// A split of one window into a first pane, a bar and a second pane, side by
// side (a vertical bar, the first pane on the left) or stacked (a horizontal
// bar, the first pane at the bottom). The timeline windows keep one each for
// their label column; the user drags the bar to change the column's width.
// Two drags serve them: ResizeBarCB, which moves the split of two windows at
// once (the sound and track windows keep their label columns equal), and
// SplitPaneLayout::BeginDrag, which redraws through an after-change function
// (the graph editor).
//
// Coordinates are the owner's window coordinates, y up.
#pragma once

#include "app/MouseDrag.h"

#include <cstdint>

class BaseWindow;
class Draw3D;
class TopLevelWindow;
class WindowObject;

class SplitPaneLayout {
public:
    // Side by side, size 100, bar width 6, limits 0..999999, colours of the
    // current scheme.
    explicit SplitPaneLayout(BaseWindow* owner);

    // max(size, minimum), at most the owner's extent less the bar, then at
    // most the maximum.
    int32_t ClampSize(int32_t requested) const;
    // Asks for a first-pane size; answers the size in use. The bar moves
    // along the split axis only.
    int32_t SetSize(int32_t requested);
    // The size and the whole bar from the owner's current rectangle.
    void Layout();
    void DrawBar(Draw3D* context);

    // After a change of size during BeginDrag: the owner's relayout and redraw.
    using AfterChange = void (*)(Draw3D* context, BaseWindow* window);
    // Drags the bar from (x, y) of the owner until release, calling
    // afterChange whenever the size changed.
    void BeginDrag(int x, int y, AfterChange afterChange);

    // Fields in their order.
    BaseWindow* owner = nullptr;
    bool sideBySide = true;
    int32_t size = 100;
    int32_t requestedSize = 100;
    int32_t barWidth = 6;
    int32_t barLeft = 0, barBottom = 0, barRight = 400, barTop = 300;
    uint32_t faceColour = 0, lightColour = 0, darkColour = 0;
    int32_t minimum = 0;
    int32_t maximum = 999999;
    bool hover = false;   // the pointer is over the bar, or a drag runs
    bool dragging = false;
};

// The drag of a timeline window's bar that keeps a second window's split
// equal to it. The windows answer GetSplitLayout and SetSplitSize.
class ResizeBarCB : public TrackMouseDownCB {
public:
    static constexpr int32_t kMinimumSize = 100;
    static constexpr int32_t kMaximumSize = 400;

    // The start size is the window's split size now; the second slot is empty.
    ResizeBarCB(WindowObject* window, TopLevelWindow* owner);

    void Press(int x, int y) override;
    void Drag(int x, int y) override;
    void Finish() override;
    // For each tied window: its split size, its scroll bar and visible span,
    // its owner's layout, its redraw.
    void ApplySize();

    // Fields in their order.
    WindowObject* windows[2] = {nullptr, nullptr};
    TopLevelWindow* owner = nullptr;
    SplitPaneLayout* layout = nullptr;
    int32_t minimumSize = kMinimumSize;
    int32_t maximumSize = kMaximumSize;
    int32_t gripOffset = 0;
    int32_t startSize = 0;
    int32_t currentSize = 0;
};

// A press on the bar of window (the track or the sound window): drags it with
// the other window tied (may be null), then applies the size to both once
// more, lays the owner out and redraws the frame.
void DragTiedSplit(WindowObject* window, WindowObject* other, int x, int y, int button);
