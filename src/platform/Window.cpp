/*
 * Keeps the window classes and the tree of windows in one process-wide state, delivers messages by
 * calling window procedures directly, and tells the back end what changed. A class has to be
 * registered before a window can be made from it. The live set decides whether a pointer is a
 * window, and the functions that change a window ask it first. Changes are stored before the
 * matching message goes out, so a procedure that queries its window sees the new values. The
 * state's lock is not held while a procedure or the back end runs, since either may call back into
 * these functions.
 */
#include "platform/Window.h"

#include "platform/Backend.h"
#include "platform/Drawing2D.h"
#include "platform/Input.h"
#include "platform/MessageQueue.h"
#include "platform/System.h"

#include <algorithm>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace plat {

namespace {

// The mutex is not recursive: code that holds it must not call IsWindow, FindClass or anything
// else here that locks. The order of topLevel is also the stacking order, with the last entry on
// top.
struct WindowState {
    std::mutex lock; // guards the live set: other threads ask IsWindow before sending
    std::map<std::string, std::unique_ptr<WindowClass>> classes;
    std::set<const Window*> live;
    std::vector<Window*> topLevel;
    Window* focus = nullptr;
    Window* foreground = nullptr;
};

WindowState& State()
{
    static WindowState state;
    return state;
}

// The caller holds the lock, and window->parent must still name the old parent, because it selects
// the list to remove from.
void Unlink(Window* window)
{
    auto& s = State();
    auto& siblings = window->parent ? window->parent->children : s.topLevel;
    siblings.erase(std::remove(siblings.begin(), siblings.end(), window), siblings.end());
}

} // namespace

bool RegisterClass(const char* name, WindowProc proc, uint32_t classFlags)
{
    if (!name || !*name || !proc) return false;
    auto& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // A taken name is refused rather than replaced, as live windows may hold plain pointers to the
    // existing class.
    if (s.classes.count(name)) return false;
    auto cls = std::make_unique<WindowClass>();
    cls->name = name;
    cls->proc = proc;
    cls->flags = classFlags;
    s.classes[name] = std::move(cls);
    return true;
}

bool UnregisterClass(const char* name)
{
    auto& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.classes.find(name ? name : "");
    if (it == s.classes.end()) return false;
    // A window keeps a pointer to its class, so erasing the class while such a window lives would
    // leave that pointer dangling.
    for (const Window* w : s.live)
        if (w->windowClass == it->second.get()) return false; // still in use
    s.classes.erase(it);
    return true;
}

const WindowClass* FindClass(const char* name)
{
    auto& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.classes.find(name ? name : "");
    return it == s.classes.end() ? nullptr : it->second.get();
}

Window* CreateWindow(const char* className, const char* text, Window* parent, const Rect& rect, bool shown)
{
    uint32_t style = parent ? WS_CHILD : WS_OVERLAPPEDWINDOW;
    return CreateWindowStyled(className, text, style | (shown ? WS_VISIBLE : 0), parent, rect);
}

Window* CreateWindowStyled(const char* className, const char* text, uint32_t style, Window* parent, const Rect& rect)
{
    const WindowClass* cls = FindClass(className);
    if (!cls) return nullptr;
    if (parent && !IsWindow(parent)) return nullptr;
    auto* window = new Window;
    window->windowClass = cls;
    // Copied from the class so that one window's procedure can be replaced without affecting the
    // others.
    window->proc = cls->proc;
    window->text = text ? text : "";
    window->parent = parent;
    window->rect = rect;
    window->normalRect = rect;
    window->style = style;
    window->shown = (style & WS_VISIBLE) != 0;
    {
        auto& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        // This has to precede WM_CREATE: CallWindowProc answers 0 without calling the procedure
        // for a window that is not in the live set.
        s.live.insert(window);
        (parent ? parent->children : s.topLevel).push_back(window);
    }
    CurrentBackend().WindowCreated(window);
    // A refused creation takes the normal way out, so the procedure receives WM_DESTROY even for a
    // window it has just turned down.
    if (CallWindowProc(window, WM_CREATE, 0, 0) == -1) {
        DestroyWindow(window);
        return nullptr;
    }
    return window;
}

void DestroyWindow(Window* window)
{
    if (!IsWindow(window) || window->destroyed) return;
    // Set before any message is sent, so a procedure that destroys the same window again from its
    // WM_DESTROY handler returns at once and the record is freed only once.
    window->destroyed = true;
    // Children go first, each told before it is freed.
    std::vector<Window*> children = window->children;
    // Runs over a copy, because each destroyed child removes itself from window->children.
    for (Window* child : children) DestroyWindow(child);
    // The window is still live and linked to its parent here, so its procedure can query it; its
    // children are already gone.
    CallWindowProc(window, WM_DESTROY, 0, 0);
    if (GetCapture() == window) ReleaseCapture();
    CurrentBackend().WindowDestroyed(window);
    auto& s = State();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        Unlink(window);
        s.live.erase(window);
        if (s.focus == window) s.focus = nullptr;
        if (s.foreground == window) s.foreground = nullptr;
    }
    detail::ForgetWindow(window);
    ForgetWindowPicture(window);
    delete window;
}

bool IsWindow(const Window* window)
{
    if (!window) return false;
    auto& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    // Compares only the address and does not read the record, so a pointer to a window already
    // freed can be asked about.
    return s.live.count(window) != 0;
}

intptr_t GetWindowValue(const Window* window, int index)
{
    if (!IsWindow(window) || index < 0 || static_cast<size_t>(index) >= window->extra.size()) return 0;
    return window->extra[index];
}

intptr_t SetWindowValue(Window* window, int index, intptr_t value)
{
    if (!IsWindow(window) || index < 0) return 0;
    // Writing grows the list, while reading past its end gives 0 without growing it. Setting index
    // 3 of an empty list makes four values, the first three 0, and returns 0 as the old one.
    if (static_cast<size_t>(index) >= window->extra.size()) window->extra.resize(index + 1, 0);
    intptr_t old = window->extra[index];
    window->extra[index] = value;
    return old;
}

void ShowWindow(Window* window, bool show)
{
    if (!IsWindow(window) || window->shown == show) return;
    window->shown = show;
    CallWindowProc(window, WM_SHOWWINDOW, show ? 1 : 0, 0);
    CurrentBackend().WindowChanged(window);
}

bool IsWindowVisible(const Window* window)
{
    if (!IsWindow(window)) return false;
    for (const Window* w = window; w; w = w->parent)
        if (!w->shown) return false;
    return true;
}

void EnableWindow(Window* window, bool enable)
{
    if (!IsWindow(window) || window->enabled == enable) return;
    window->enabled = enable;
    CallWindowProc(window, WM_ENABLE, enable ? 1 : 0, 0);
    CurrentBackend().WindowChanged(window);
}

// Looks at the window's own flag only; unlike visibility, a disabled parent makes no difference.
bool IsWindowEnabled(const Window* window) { return IsWindow(window) && window->enabled; }

void SetWindowText(Window* window, const char* text)
{
    if (!IsWindow(window)) return;
    window->text = text ? text : "";
    CurrentBackend().WindowChanged(window);
}

std::string GetWindowText(const Window* window) { return IsWindow(window) ? window->text : std::string(); }

void AppendWindowBody(Window* window, const std::string& text)
{
    if (!IsWindow(window) || text.empty()) return;
    // A long run of traces must not take all the memory: the oldest lines go.
    constexpr size_t kMaxBody = 1u << 20;
    window->body += text;
    if (window->body.size() > kMaxBody) {
        // With the body 100 bytes over the limit, cut is 100. If the next newline is at 130, 131
        // bytes go and the rest begins with a whole line; without a newline exactly 100 go.
        size_t cut = window->body.size() - kMaxBody;
        size_t line = window->body.find('\n', cut);
        window->body.erase(0, line == std::string::npos ? cut : line + 1);
    }
    CurrentBackend().WindowBodyChanged(window);
}

std::string GetWindowBody(const Window* window) { return IsWindow(window) ? window->body : std::string(); }

void MoveWindow(Window* window, int x, int y, int width, int height, bool repaint)
{
    if (!IsWindow(window)) return;
    Rect old = window->rect;
    // Negative sizes become 0, so right and bottom are never less than left and top.
    window->rect = Rect{x, y, x + std::max(0, width), y + std::max(0, height)};
    // While maximised, the normal rectangle must survive moves, as it is what the window returns
    // to.
    if (!window->maximized) window->normalRect = window->rect;
    if (old.left != x || old.top != y) CallWindowProc(window, WM_MOVE, 0, MakeLParam(x, y));
    if (old.Width() != window->rect.Width() || old.Height() != window->rect.Height()) {
        // WM_SIZE carries the client size: a window 600 high with a clientTop of 24 reports 576.
        Rect client = GetClientRect(window);
        CallWindowProc(window, WM_SIZE, 0, MakeLParam(client.Width(), client.Height()));
    }
    CurrentBackend().WindowChanged(window);
    if (repaint) InvalidateWindow(window);
}

Rect GetClientRect(const Window* window)
{
    if (!IsWindow(window)) return Rect{};
    return Rect{0, 0, window->rect.Width(), std::max(0, window->rect.Height() - window->clientTop)};
}

Rect GetWindowRect(const Window* window)
{
    if (!IsWindow(window)) return Rect{};
    int x = 0, y = 0;
    ClientToScreen(window, x, y);
    // ClientToScreen includes this window's own clientTop, but its rectangle starts above those
    // rows. A top level at y 100 with a clientTop of 24 gives 124, then 100 again.
    y -= window->clientTop;
    return Rect{x, y, x + window->rect.Width(), y + window->rect.Height()};
}

void ClientToScreen(const Window* window, int& x, int& y)
{
    // Climbs to the top level, whose rectangle is already in screen coordinates. There is no live
    // check here, so the pointer must be null or a valid window; null leaves x and y as they are.
    for (const Window* w = window; w; w = w->parent) {
        x += w->rect.left;
        y += w->rect.top + w->clientTop;
    }
}

void ScreenToClient(const Window* window, int& x, int& y)
{
    for (const Window* w = window; w; w = w->parent) {
        x -= w->rect.left;
        y -= w->rect.top + w->clientTop;
    }
}

Window* GetParent(const Window* window) { return IsWindow(window) ? window->parent : nullptr; }

bool SetParent(Window* window, Window* parent, Window** old)
{
    if (!IsWindow(window) || (parent && !IsWindow(parent))) return false;
    // Climbing from the new parent and meeting the window means it would become its own ancestor,
    // and loops that follow parent would not end. This also catches a window given itself as
    // parent.
    for (Window* p = parent; p; p = p->parent)
        if (p == window) return false;
    if (old) *old = window->parent;
    if (window->parent == parent) return true;
    {
        auto& s = State();
        std::lock_guard<std::mutex> guard(s.lock);
        // Unlinking comes before the parent changes, since Unlink finds the sibling list through
        // it. The window then joins the end of its new list, on top of its siblings.
        Unlink(window);
        window->parent = parent;
        (parent ? parent->children : s.topLevel).push_back(window);
        if (parent) {
            window->style = (window->style & ~WS_POPUP) | WS_CHILD;
        } else {
            window->style &= ~WS_CHILD;
        }
    }
    CurrentBackend().WindowReparented(window);
    return true;
}

void SetMinimumSize(Window* window, int width, int height)
{
    if (!IsWindow(window)) return;
    window->minWidth = std::max(0, width);
    window->minHeight = std::max(0, height);
    CurrentBackend().WindowChanged(window);
}

void MaximizeWindow(Window* window, bool maximize)
{
    if (!IsWindow(window) || window->parent || window->maximized == maximize) return;
    if (maximize) {
        window->normalRect = window->rect;
        // Set before MoveWindow runs, which would otherwise overwrite the normal rectangle just
        // saved with the maximised one.
        window->maximized = true;
        if (!CurrentBackend().MaximizeWindow(window, true)) {
            // No toolkit to ask: the first monitor's area.
            std::vector<MonitorInfo> monitors = GetMonitors();
            const MonitorInfo& m = monitors.front();
            MoveWindow(window, m.left, m.top, m.width, m.height, true);
        }
    } else {
        window->maximized = false;
        if (!CurrentBackend().MaximizeWindow(window, false)) {
            // A reference is enough although MoveWindow rewrites normalRect, because the four
            // numbers are passed by value before it starts.
            const Rect& r = window->normalRect;
            MoveWindow(window, r.left, r.top, r.Width(), r.Height(), true);
        }
    }
}

bool IsWindowMaximized(const Window* window) { return IsWindow(window) && window->maximized; }

Rect GetNormalRect(const Window* window)
{
    if (!IsWindow(window)) return Rect{};
    return window->maximized ? window->normalRect : window->rect;
}

void DragAcceptFiles(Window* window, bool accept)
{
    if (IsWindow(window)) window->acceptsFiles = accept;
}

bool SetWindowPixelFormat(Window* window, const GLPixelFormat& format)
{
    if (!IsWindow(window)) return false;
    window->pixelFormat = format;
    CurrentBackend().WindowChanged(window);
    return true;
}

namespace {
Window* DeepestAt(Window* window, int x, int y)
{
    // x, y in the window's parent's client coordinates
    const Rect& r = window->rect;
    // Right and bottom are exclusive: a window from 0 to 100 holds 0 to 99, so neighbours sharing
    // an edge do not both claim a point.
    if (!window->shown || x < r.left || x >= r.right || y < r.top || y >= r.bottom) return nullptr;
    // In the rows above the client area cy is negative, so children placed at 0 or lower are
    // missed and the window itself is the hit.
    int cx = x - r.left, cy = y - r.top - window->clientTop;
    // Goes backwards because later siblings lie on top.
    for (auto it = window->children.rbegin(); it != window->children.rend(); ++it)
        if (Window* hit = DeepestAt(*it, cx, cy)) return hit;
    return window;
}
} // namespace

Window* WindowFromPoint(int x, int y)
{
    std::vector<Window*> tops = TopLevelWindows();
    for (auto it = tops.rbegin(); it != tops.rend(); ++it)
        if (Window* hit = DeepestAt(*it, x, y)) return hit;
    return nullptr;
}

std::vector<Window*> TopLevelWindows()
{
    auto& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.topLevel;
}

LRESULT CallWindowProc(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (!IsWindow(window) || !window->proc) return 0;
    return window->proc(window, message, wParam, lParam);
}

LRESULT DefWindowProc(Window* window, uint32_t message, WPARAM, LPARAM)
{
    switch (message) {
    case WM_CLOSE:
        // The window is freed when this returns, so a procedure that passes WM_CLOSE on must not
        // touch it afterwards.
        DestroyWindow(window);
        return 0;
    case WM_ERASEBKGND:
        return 1;
    default:
        return 0;
    }
}

Window* GetFocus() { return State().focus; }

Window* SetFocus(Window* window)
{
    auto& s = State();
    Window* previous = s.focus;
    if (window && !IsWindow(window)) return previous;
    if (previous == window) return previous;
    // Changed before either message, so GetFocus answers with the new window inside both handlers.
    // The loser is told first, and each message carries the other window.
    s.focus = window;
    if (IsWindow(previous)) CallWindowProc(previous, WM_KILLFOCUS, reinterpret_cast<WPARAM>(window), 0);
    if (window) CallWindowProc(window, WM_SETFOCUS, reinterpret_cast<WPARAM>(previous), 0);
    return previous;
}

Window* GetForegroundWindow() { return State().foreground; }

bool SetForegroundWindow(Window* window)
{
    if (!IsWindow(window)) return false;
    Window* top = window;
    while (top->parent) top = top->parent;
    // Only a top level is stored: asking for a child brings its outermost ancestor forward.
    State().foreground = top;
    return true;
}

void InvalidateWindow(Window* window)
{
    if (IsWindow(window)) CurrentBackend().Invalidate(window);
}

void PresentWindowPicture(Window* window)
{
    if (IsWindow(window)) CurrentBackend().PresentPicture(window);
}

bool PutWindowPixels(Window* window, int x, int top, int width, int height, const uint8_t* bgra)
{
    if (!IsWindow(window) || !bgra || width < 1 || height < 1) return false;
    return CurrentBackend().PutPixels(window, x, top, width, height, bgra);
}

bool FillWindowRects(Window* window, const WindowFill* fills, size_t count)
{
    if (!IsWindow(window) || (count && !fills)) return false;
    return CurrentBackend().FillRects(window, fills, count);
}

void ResetWindows()
{
    // Walks a copy, as DestroyWindow edits the real list. It must finish before the lock below is
    // taken, which DestroyWindow needs, and before the classes go, which the windows point to.
    for (Window* w : TopLevelWindows()) DestroyWindow(w);
    auto& s = State();
    std::lock_guard<std::mutex> guard(s.lock);
    s.classes.clear();
    s.focus = s.foreground = nullptr;
}

} // namespace plat
