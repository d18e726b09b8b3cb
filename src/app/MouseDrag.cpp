#include "app/MouseDrag.h"

#include "app/AppState.h"
#include "app/BaseWindow.h"
#include "app/FrameWindow.h"
#include "app/KeyTracking.h"
#include "app/MainProcedure.h"
#include "platform/Input.h"

#include <algorithm>
#include <cstdlib>

using namespace plat;

MouseDragState theMouseDrag;

bool RectContainsPoint(const TrackRect& r, int x, int y)
{
    return r.x0 <= x && x < r.x1 && r.y0 <= y && y < r.y1;
}

bool IntersectRects(const TrackRect& a, const TrackRect& b, TrackRect* result)
{
    if (b.x0 < a.x1 && b.x1 > a.x0 && b.y0 < a.y1 && b.y1 > a.y0) {
        *result = TrackRect{std::max(a.x0, b.x0), std::max(a.y0, b.y0), std::min(a.x1, b.x1), std::min(a.y1, b.y1)};
        return true;
    }
    *result = TrackRect{};
    return false;
}

// ---- The callback's bookkeeping ----

void TrackMouseDownCB::Begin(int pressed)
{
    Reset();
    button = pressed;
}

void TrackMouseDownCB::Press(int x, int y)
{
    x0 = currentX = previousX = x;
    y0 = currentY = previousY = y;
}

void TrackMouseDownCB::StartDrag(int, int) {}

void TrackMouseDownCB::Drag(int x, int y)
{
    if (!started) StartDrag(x, y);
    previousX = currentX;
    previousY = currentY;
    currentX = x;
    currentY = y;
    deltaX = x - x0;
    deltaY = y - y0;
    started = true;
}

void TrackMouseDownCB::Release(int x, int y)
{
    previousX = currentX;
    previousY = currentY;
    currentX = x;
    currentY = y;
}

void TrackMouseDownCB::Finish() {}

void TrackMouseDownCB::Tick(int x, int y, int, int)
{
    currentX = x;
    currentY = y;
}

void TrackMouseDownCB::SetThreshold(int pixels) { threshold = pixels; }

void TrackMouseDownCB::Reset()
{
    button = 0;
    x0 = y0 = currentX = currentY = previousX = previousY = deltaX = deltaY = 0;
    started = false;
    threshold = 4;
}

// ---- The loop ----

namespace {

constexpr uint32_t kWindowUpkeepFirst = WM_SETFOCUS; // 7
constexpr uint32_t kWindowUpkeepLast = 26;           // the settings-changed message

void CallHook(int kind, int x, int y, int a, int b)
{
    if (theMouseDrag.activeHook) theMouseDrag.activeHook(kind, x, y, a, b);
}

// A move that has not started the callback's drag reaches it only once it
// has gone as far as the threshold from the press point.
void FeedDragMove()
{
    TrackMouseDownCB* cb = theMouseDrag.activeCallback;
    if (!cb) return;
    const MouseDragState& s = theMouseDrag;
    if (!cb->started && cb->threshold > 0 &&
        std::abs(s.currentY - cb->y0) + std::abs(s.currentX - cb->x0) < cb->threshold)
        return;
    cb->Drag(s.currentX, s.currentY);
}

bool IsKeyMessage(uint32_t message) { return message >= WM_KEYFIRST && message <= WM_KEYLAST; }

// One message taken by the loop. Keys keep the held-key state and go no
// further; commands and closes wait for the end of the drag. Everything else
// is translated and dispatched as the main loop would.
void HandleLoopMessage(const Message& msg)
{
    const bool untranslated = FilterKeyMessage(msg);
    if (IsKeyMessage(msg.message)) return;
    if (WaitsForDragEnd(msg.message, msg.wParam)) {
        theMouseDrag.heldMessages.push_back(msg);
        return;
    }
    if (!untranslated) TranslateMessage(msg);
    DispatchMessage(msg);
}

// Runs until a button is released or a quit arrives; false, with the quit's
// exit code, for a quit.
bool RunDragLoop(int* exitCode)
{
    while (theMouseDrag.running) {
        Message msg;
        if (!GetMessage(msg)) {
            *exitCode = static_cast<int>(msg.wParam);
            return false;
        }
        HandleLoopMessage(msg);
        // Paints, focus changes and closes waiting behind a busy mouse are
        // handled at once, so windows repaint at the rate of the mouse.
        while (PeekMessage(msg, nullptr, kWindowUpkeepFirst, kWindowUpkeepLast, PM_REMOVE)) {
            if (msg.message == WM_QUIT) {
                *exitCode = static_cast<int>(msg.wParam);
                return false;
            }
            HandleLoopMessage(msg);
        }
    }
    return true;
}

} // namespace

bool WaitsForDragEnd(uint32_t message, WPARAM wParam)
{
    return message == WM_COMMAND || message == WM_CLOSE || (message == WM_SYSCOMMAND && (wParam & 0xFFF0) == SC_CLOSE);
}

bool HoldUntilDragEnds(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (!theMouseDrag.running) return false;
    theMouseDrag.heldMessages.push_back(Message{window, message, wParam, lParam, GetTickCount()});
    return true;
}

bool TrackMouseDown(BaseWindow* window, int* x, int* y, int button, const TrackRect& rect)
{
    MouseDragState& s = theMouseDrag;
    // 1. The windows, the rectangle and the points.
    BaseWindow* capture = window ? window : static_cast<BaseWindow*>(theFrame);
    // A pane held in the floating container shows through the container's
    // window, in the container's coordinates: that window takes the mouse
    // and paints while the drag runs.
    if (window && window->IsWindowObject()) {
        auto* pane = static_cast<WindowObject*>(window);
        if (pane->inContainer && pane->owner) capture = window = pane->owner;
    }
    s.trackedWindow = window;
    s.rect = rect;
    s.previousX = s.previousY = -1;
    s.currentX = *x;
    s.currentY = *y;
    s.heldMessages.clear();

    // 2, 3. The start.
    CallHook(0, *x, *y, -1, -1);
    if (s.activeCallback) {
        s.activeCallback->Begin(button);
        s.activeCallback->Press(*x, *y);
    }
    // 4.
    s.inside = RectContainsPoint(s.rect, s.currentX, s.currentY);

    // 5-7. Without a window to capture there are no events to wait for.
    bool quit = false;
    int exitCode = 0;
    Window* hwnd = capture ? capture->GetHwnd() : nullptr;
    if (hwnd) {
        s.running = true;
        SetCapture(hwnd);
        s.savedHook = capture->eventHook;
        capture->eventHook = DragEventProc;
        SetTimer(hwnd, kDragTimerId, 100);

        quit = !RunDragLoop(&exitCode);

        KillTimer(hwnd, kDragTimerId);
        capture->eventHook = s.savedHook;
        s.savedHook = nullptr;
        ReleaseCapture();
        s.running = false;
    }

    // 8, 9. The end.
    CallHook(2, s.currentX, s.currentY, s.previousX, s.previousY);
    if (s.activeCallback) s.activeCallback->Finish();

    // 10.
    *x = s.previousX;
    *y = s.previousY;
    s.trackedWindow = nullptr;
    s.activeHook = nullptr;
    s.activeCallback = nullptr;
    // What waited for the drag goes to the main loop now, and the quit after it.
    std::vector<Message> held;
    held.swap(s.heldMessages);
    for (const Message& m : held) PostMessage(m.window, m.message, m.wParam, m.lParam);
    if (quit) PostQuitMessage(exitCode);
    return s.inside;
}

int32_t DragEventProc(WinEvent* event)
{
    MouseDragState& s = theMouseDrag;
    switch (event->kind) {
    case WE_PAINT:
        if (s.trackedWindow) return s.trackedWindow->KxWinProc(event);
        return static_cast<int32_t>(MainWndProc(event->window, event->message, event->wParam, event->lParam));
    case WE_BUTTON_DOWN:
        // A further button restarts the threshold from where the pointer is.
        CallHook(4, s.currentX, s.currentY, 0, 0);
        if (s.activeCallback) s.activeCallback->Press(s.currentX, s.currentY);
        return 0;
    case WE_MOUSE_MOVE:
    case WE_BUTTON_UP:
        s.previousX = s.currentX;
        s.previousY = s.currentY;
        s.currentX = event->code;
        s.currentY = static_cast<int32_t>(event->extra);
        if (s.currentX != s.previousX || s.currentY != s.previousY) {
            s.inside = RectContainsPoint(s.rect, s.currentX, s.currentY);
            CallHook(1, s.currentX, s.currentY, s.previousX, s.previousY);
            FeedDragMove();
        }
        if (event->kind == WE_BUTTON_UP) {
            if (s.activeCallback) s.activeCallback->Release(s.currentX, s.currentY);
            s.running = false;
        }
        return 0;
    case WE_TIMER:
        CallHook(3, s.currentX, s.currentY, 999, 0);
        if (s.activeCallback) s.activeCallback->Tick(s.currentX, s.currentY, 999, 0);
        return 0;
    default:
        return static_cast<int32_t>(MainWndProc(event->window, event->message, event->wParam, event->lParam));
    }
}
