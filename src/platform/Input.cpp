/*
 * Keeps the input state of the whole process in one object and turns key, cursor and drop events
 * into queued messages. Key state exists twice: as the keyboard is now, and as the program has
 * seen it through the messages it took; DeliverKey moves the first on, TakeKeyboardMessage the
 * second. The mutex is not recursive, so functions that need each other's results call one another
 * before locking or after unlocking.
 */
#include "platform/Input.h"

#include "platform/Backend.h"
#include "platform/MessageQueue.h"

#include <algorithm>
#include <atomic>
#include <mutex>
#include <map>
#include <set>

namespace plat {

namespace {

struct InputState {
    std::mutex lock;
    bool held[256] = {};   // now
    bool taken[256] = {};  // as of the last key message the program took
    Window* capture = nullptr;
    int cursorX = 0, cursorY = 0;
    std::set<const Window*> leaveRequests;
    Window* lastUnderCursor = nullptr;
    KeyboardFilter filter = nullptr;
    PointerShape cursor = PointerShape::Arrow;
    std::map<WPARAM, std::vector<std::string>> drops;
    // Starts at 1, so 0 never names a drop. ResetInput leaves it alone, so a number from before a
    // reset does not come to name a later drop.
    WPARAM nextDrop = 1;
};

InputState& In()
{
    static InputState state;
    return state;
}


} // namespace

uint32_t MouseKeyFlags()
{
    // Each query takes and frees the input lock by itself, so this must not be called with that
    // lock held. A held key reads as 0x8000, which is -32768 in an int16_t, hence the tests for a
    // negative value.
    uint32_t flags = 0;
    if (GetAsyncKeyState(VK_LBUTTON) < 0) flags |= MK_LBUTTON;
    if (GetAsyncKeyState(VK_RBUTTON) < 0) flags |= MK_RBUTTON;
    if (GetAsyncKeyState(VK_MBUTTON) < 0) flags |= MK_MBUTTON;
    if (GetAsyncKeyState(VK_SHIFT) < 0) flags |= MK_SHIFT;
    if (GetAsyncKeyState(VK_CONTROL) < 0) flags |= MK_CONTROL;
    return flags;
}

int16_t GetKeyState(int virtualKey)
{
    auto& s = In();
    std::lock_guard<std::mutex> guard(s.lock);
    if (virtualKey < 0 || virtualKey > 255) return 0;
    return s.taken[virtualKey] ? static_cast<int16_t>(0x8000) : 0;
}

int16_t GetAsyncKeyState(int virtualKey)
{
    auto& s = In();
    std::lock_guard<std::mutex> guard(s.lock);
    if (virtualKey < 0 || virtualKey > 255) return 0;
    return s.held[virtualKey] ? static_cast<int16_t>(0x8000) : 0;
}

void SetKeyHeld(int virtualKey, bool held)
{
    // Key messages still waiting bring the program's view up to date as they
    // are taken; otherwise it is up to date now.
    const bool waiting = detail::KeyboardMessagesWaiting();
    // The queue was asked before this lock is taken, so the input lock is not held during the call
    // into it.
    auto& s = In();
    std::lock_guard<std::mutex> guard(s.lock);
    if (virtualKey < 0 || virtualKey > 255) return;
    s.held[virtualKey] = held;
    if (!waiting) s.taken[virtualKey] = held;
}

void ReleaseAllKeys()
{
    auto& s = In();
    std::lock_guard<std::mutex> guard(s.lock);
    std::fill(std::begin(s.held), std::end(s.held), false);
    std::fill(std::begin(s.taken), std::end(s.taken), false);
}

namespace detail {

// Moves the program's view on by one key. Say Shift down, Left down and Shift up are all queued:
// when Left is taken, Shift is already up in held but still down in taken, so the program sees
// Shift+Left. Taking the Shift up clears it, and with nothing left waiting the whole table is
// copied from held.
void TakeKeyboardMessage(const Message& msg)
{
    if (!msg.fromKeyboard) return;
    const bool down = msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN;
    const bool up = msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP;
    const int vk = static_cast<int>(msg.wParam);
    if ((!down && !up) || vk < 0 || vk > 255) return;
    const bool waiting = KeyboardMessagesWaiting();
    auto& s = In();
    std::lock_guard<std::mutex> guard(s.lock);
    s.taken[vk] = down;
    // Once nothing of the keyboard waits, the program's view is the keyboard's.
    if (!waiting) std::copy(std::begin(s.held), std::end(s.held), std::begin(s.taken));
}

} // namespace detail

Window* SetCapture(Window* window)
{
    auto& s = In();
    Window* previous = s.capture;
    // A dead or null window clears the capture, and the back end hears of it only when the value
    // really changes.
    s.capture = IsWindow(window) ? window : nullptr;
    if (s.capture != previous) CurrentBackend().CaptureChanged(s.capture);
    return previous;
}

bool ReleaseCapture()
{
    auto& s = In();
    Window* previous = s.capture;
    s.capture = nullptr;
    if (previous) CurrentBackend().CaptureChanged(nullptr);
    return true;
}

Window* GetCapture()
{
    // The captured window may have been destroyed since, so it is checked at each query.
    Window* w = In().capture;
    return IsWindow(w) ? w : nullptr;
}

bool GetCursorPos(int& x, int& y)
{
    auto& s = In();
    std::lock_guard<std::mutex> guard(s.lock);
    x = s.cursorX;
    y = s.cursorY;
    return true;
}

void SetCursorPos(int x, int y)
{
    auto& s = In();
    std::lock_guard<std::mutex> guard(s.lock);
    s.cursorX = x;
    s.cursorY = y;
}

void MoveCursorTo(Window* window, int clientX, int clientY)
{
    if (!IsWindow(window)) return;
    int x = clientX, y = clientY;
    ClientToScreen(window, x, y);
    SetCursorPos(x, y);
    auto& s = In();
    Window* under = WindowFromPoint(x, y);
    // A window that asked to be told when the cursor leaves it hears it once.
    std::vector<Window*> left;
    {
        // Requests are taken out under the lock and only collected; the messages go out below once
        // it is free, since posting runs code outside this state. Erasing the request is what
        // makes the leave message come once.
        std::lock_guard<std::mutex> guard(s.lock);
        for (auto it = s.leaveRequests.begin(); it != s.leaveRequests.end();) {
            Window* w = const_cast<Window*>(*it);
            if (w != under) {
                left.push_back(w);
                it = s.leaveRequests.erase(it);
            } else {
                ++it;
            }
        }
    }
    for (Window* w : left)
        if (IsWindow(w)) PostMessage(w, WM_MOUSELEAVE, 0, 0);
    // A captured window gets the move even when the cursor is outside it, so its client
    // coordinates can be negative: with a client area starting at screen (100, 100), a cursor at
    // (90, 120) gives (-10, 20).
    Window* target = GetCapture() ? GetCapture() : under;
    if (!target) return;
    int cx = x, cy = y;
    ScreenToClient(target, cx, cy);
    PostMessage(target, WM_MOUSEMOVE, MouseKeyFlags(), MakeLParam(cx, cy));
}

bool TrackMouseLeave(Window* window)
{
    if (!IsWindow(window)) return false;
    auto& s = In();
    std::lock_guard<std::mutex> guard(s.lock);
    s.leaveRequests.insert(window);
    return true;
}

bool IsTrackingMouseLeave(const Window* window)
{
    auto& s = In();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.leaveRequests.count(window) != 0;
}

void SetKeyboardFilter(KeyboardFilter filter) { In().filter = filter; }
KeyboardFilter GetKeyboardFilter() { return In().filter; }

// No window means the focus window, and a character of 0 has DeliverKey work it out for a key
// press.
void InjectKey(int virtualKey, bool down, bool system) { DeliverKey(nullptr, virtualKey, down, system, false, 0); }

void DeliverKey(Window* window, int virtualKey, bool down, bool system, bool alt, uint32_t character)
{
    // Alt and F10 are the system keys, whoever delivers them.
    system = system || virtualKey == VK_MENU || virtualKey == VK_F10;
    uint32_t message = down ? (system ? WM_SYSKEYDOWN : WM_KEYDOWN) : (system ? WM_SYSKEYUP : WM_KEYUP);
    KeyboardFilter filter = In().filter;
    // Has to be read before SetKeyHeld overwrites it, or each first press would look like a
    // repeat.
    bool wasDown = GetAsyncKeyState(virtualKey) < 0;
    SetKeyHeld(virtualKey, down);
    // The held state is already updated here, so a key the filter swallows still counts as held or
    // released.
    if (filter && filter(message, virtualKey, !down)) return;
    // Bit 31 of lParam is set for key-up messages, bit 30 for a key that was
    // down, bit 29 while Alt is held.
    uint32_t bits = 1;
    // The starting 1 is the repeat count. Without Alt a first press gives 0x00000001, a repeated
    // one 0x40000001 and a release 0xC0000001.
    if (!down) bits |= KF_UP_BIT | KF_REPEAT_BIT;
    else if (wasDown) bits |= KF_REPEAT_BIT;
    if (alt) bits |= KF_ALTDOWN_BIT;
    // The character is that of the keys held when the key went down, not
    // when the message is translated.
    if (down && !character) character = detail::CharacterOfKey(virtualKey);
    detail::PostKeyMessage(window ? window : GetFocus(), message, static_cast<WPARAM>(virtualKey),
                           static_cast<LPARAM>(bits), character);
}

PointerShape SetPointerShape(PointerShape shape)
{
    auto& s = In();
    PointerShape old = s.cursor;
    s.cursor = shape;
    if (old != shape) CurrentBackend().CursorChanged(shape);
    return old;
}

PointerShape GetPointerShape() { return In().cursor; }

// Hands out a copy and leaves the drop in place, so it can be asked for again until FinishDrop; an
// unknown or finished number gives an empty list.
std::vector<std::string> GetDroppedFiles(WPARAM drop)
{
    auto& s = In();
    std::lock_guard<std::mutex> guard(s.lock);
    auto it = s.drops.find(drop);
    return it == s.drops.end() ? std::vector<std::string>() : it->second;
}

void FinishDrop(WPARAM drop)
{
    auto& s = In();
    std::lock_guard<std::mutex> guard(s.lock);
    s.drops.erase(drop);
}

bool DropFiles(Window* window, const std::vector<std::string>& paths)
{
    if (!IsWindow(window) || !window->acceptsFiles || paths.empty()) return false;
    auto& s = In();
    WPARAM drop;
    {
        // The paths are stored before the message is posted, so whoever takes the message finds
        // them.
        std::lock_guard<std::mutex> guard(s.lock);
        drop = s.nextDrop++;
        s.drops[drop] = paths;
    }
    if (PostMessage(window, WM_DROPFILES, drop, 0)) return true;
    // Nobody will learn this number now, so nobody else would free its paths.
    FinishDrop(drop);
    return false;
}

bool TakeMouseLeaveRequest(const Window* window)
{
    auto& s = In();
    std::lock_guard<std::mutex> guard(s.lock);
    // Asking uses the request up: a second call gives false until TrackMouseLeave is called again.
    // MoveCursorTo draws on the same set, so a request it has served is gone here too.
    return s.leaveRequests.erase(window) != 0;
}

void ResetInput()
{
    // Takes the same lock itself, so it has to run before the guard below. The back end is not
    // told of the capture and pointer shape being reset.
    ReleaseAllKeys();
    auto& s = In();
    std::lock_guard<std::mutex> guard(s.lock);
    s.capture = nullptr;
    s.cursorX = s.cursorY = 0;
    s.leaveRequests.clear();
    s.filter = nullptr;
    s.cursor = PointerShape::Arrow;
    s.drops.clear();
}

} // namespace plat
