// The mouse-drag loop: from a button press to its release, TrackMouseDown
// captures the mouse, takes the capture window's events over through its event
// hook and runs its own message loop, feeding the positions to the active drag
// callback (a TrackMouseDownCB) or the active drag hook. Positions are those
// of the event record: pixels of the capture window, y counted up from its
// bottom edge. One drag runs at a time, on the user-interface thread.
#pragma once

#include "app/BaseWindow.h"
#include "app/WinEvent.h"
#include "platform/MessageQueue.h"

#include <cstdint>
#include <vector>

// A rectangle of the drag loop; (x, y) is inside when x0 <= x < x1 and y0 <= y < y1.
struct TrackRect {
    int32_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

bool RectContainsPoint(const TrackRect& rect, int x, int y);
// The overlap of a and b and true; all zero and false when they do not overlap
// (rectangles that only touch do not).
bool IntersectRects(const TrackRect& a, const TrackRect& b, TrackRect* result);

// The base of every drag callback: the bookkeeping of a drag. The loop calls
// Begin and Press at the start; Drag for every move past the threshold (the
// base Drag runs StartDrag once, before its first update); Tick while the
// pointer rests; Press again for a further button; Release at the end; then
// Finish once the loop is over.
class TrackMouseDownCB {
public:
    TrackMouseDownCB() = default;
    virtual ~TrackMouseDownCB() = default;

    // Reset, then the button (1 left, 2 middle, 3 right; some callers give -1).
    virtual void Begin(int button);
    // Press, current and previous point all become (x, y).
    virtual void Press(int x, int y);
    virtual void StartDrag(int x, int y);
    virtual void Drag(int x, int y);
    // Moves the current point; delta and started are left as they are.
    virtual void Release(int x, int y);
    virtual void Finish();
    // a and b are the loop's 999 and 0.
    virtual void Tick(int x, int y, int a, int b);
    virtual void SetThreshold(int pixels);
    // Everything cleared and the threshold back to 4.
    virtual void Reset();

    int32_t button = 0;
    int32_t x0 = 0, y0 = 0;             // the press point
    int32_t currentX = 0, currentY = 0;
    int32_t previousX = 0, previousY = 0;
    int32_t deltaX = 0, deltaY = 0;     // current minus press point, as of the last Drag
    int32_t threshold = 4;              // |dx| + |dy| before the first Drag
    bool started = false;
};

// The drag hook, a plain function in place of a callback. kind 0 before the
// loop (start point, -1, -1); 1 for each new position (new, previous); 2 after
// the loop (last, previous); 3 for each tick (current, 999, 0); 4 for a further
// button press (current, 0, 0). The result is not used.
using TrackMouseDownHook = int (*)(int kind, int x, int y, int a, int b);

// The loop's program-wide state. A caller sets activeCallback or activeHook
// (the other null) just before TrackMouseDown, which clears both on return.
struct MouseDragState {
    TrackMouseDownCB* activeCallback = nullptr;
    TrackMouseDownHook activeHook = nullptr;
    BaseWindow* trackedWindow = nullptr;
    TrackRect rect;
    int32_t currentX = 0, currentY = 0;
    int32_t previousX = -1, previousY = -1;
    bool inside = false;
    bool running = false;
    WinEventHook savedHook = nullptr;
    // Commands and close requests that came while the drag ran, in the
    // order they came; posted again once it is over.
    std::vector<plat::Message> heldMessages;
};
extern MouseDragState theMouseDrag;

// The timer the loop runs on the capture window, every 100 ms.
constexpr uintptr_t kDragTimerId = 111;

// Runs a drag on the window (null: the frame window, no window tracked for
// painting) from (*x, *y) until a button is released. Afterwards *x, *y hold
// the loop's previous point (the last position moved to before a release at a
// new position; the start point after a release without a move). True when
// the last position lay inside the rectangle.
//
// While it runs, key messages only keep the held-key state; commands and
// close requests wait for the end of the drag (what they would delete, undo
// or close may be what the drag works on) and are posted again, in order,
// once it is over. A quit ends the drag and is posted again for the main loop.
bool TrackMouseDown(BaseWindow* window, int* x, int* y, int button, const TrackRect& rect);

// For window procedures that get messages past the loop (sent directly, or
// from another thread): while a drag runs, keeps the message with the loop's
// held ones and answers true; the caller then answers 0 and does nothing
// more. False when no drag runs.
bool HoldUntilDragEnds(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam);
// Whether the message is one that waits for the end of a drag: a command, a
// close, or the system menu's close.
bool WaitsForDragEnd(uint32_t message, plat::WPARAM wParam);

// The capture window's event hook while a drag runs.
int32_t DragEventProc(WinEvent* event);
