/*
 * Keeps one process-wide queue of posted messages, calls sent from other threads and window
 * timers, and runs it on a single UI thread. GetMessage, PeekMatching and RunModalLoop first go
 * through Gather, which answers sent calls, pumps the toolkit and queues due timers, and then look
 * at the posted messages. Other threads add work under the queue's lock and then call Wake; a
 * sender blocks until the UI thread has stored its result. The lock is not recursive, so it is
 * released around window procedures and back end calls.
 */
#include "platform/MessageQueue.h"

#include "platform/Backend.h"
#include "platform/Input.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace plat {

namespace {

// Lives on the stack of the thread waiting in SendMessage, while the queue holds a pointer to it.
// It stays valid because that thread does not return before done is set under the lock.
struct SentMessage {
    Message msg;
    LRESULT result = 0;
    bool done = false;
};

struct Timer {
    Window* window;
    uintptr_t id;
    uint32_t period;
    std::chrono::steady_clock::time_point due;
};

// lock guards every field here. changed is shared by waiting senders and WaitForQueue, so it is
// signalled with notify_all and each waiter tests its own condition again.
struct QueueState {
    std::mutex lock;
    std::condition_variable changed;
    std::deque<Message> posted;
    std::deque<SentMessage*> sent;
    std::vector<Timer> timers;
    std::thread::id uiThread;
    bool uiThreadSet = false;
};

QueueState& Q()
{
    static QueueState q;
    return q;
}

// The first thread that uses the queue becomes the UI thread, unless one was set.
void ClaimUIThread(QueueState& q)
{
    // The caller holds the lock, or two threads could both find no UI thread and claim it.
    if (!q.uiThreadSet) {
        q.uiThread = std::this_thread::get_id();
        q.uiThreadSet = true;
    }
}

void Wake(QueueState& q)
{
    // notify_all reaches threads waiting on changed, while WakeUp is for a back end that waits in
    // its own event loop. Callers let the lock go first, so a woken thread can take it at once.
    q.changed.notify_all();
    CurrentBackend().WakeUp();
}

// How deep the UI thread is in messages other threads sent.
int sentDepth = 0;

// Runs the messages other threads sent, on the UI thread.
void DeliverSent(QueueState& q)
{
    for (;;) {
        SentMessage* s;
        {
            std::lock_guard<std::mutex> guard(q.lock);
            // One message is taken per pass and the lock covers only the list, since the window
            // procedure may itself post or send and would deadlock on a held lock.
            if (q.sent.empty()) return;
            s = q.sent.front();
            q.sent.pop_front();
        }
        // A counter and not a flag, because a procedure that runs a modal loop can deliver another
        // sent message inside this one.
        sentDepth++;
        LRESULT result = CallWindowProc(s->msg.window, s->msg.message, s->msg.wParam, s->msg.lParam);
        sentDepth--;
        {
            std::lock_guard<std::mutex> guard(q.lock);
            s->result = result;
            // Once done is set and the lock released, the sender may return and s is gone, so
            // nothing below touches it.
            s->done = true;
        }
        q.changed.notify_all();
    }
}

// Queues WM_TIMER for due timers, unless one of the same timer still waits.
// Returns the time until the next timer is due (or a long time when none).
std::chrono::milliseconds FireTimers(QueueState& q)
{
    auto now = std::chrono::steady_clock::now();
    auto next = std::chrono::milliseconds(1000);
    std::lock_guard<std::mutex> guard(q.lock);
    for (Timer& t : q.timers) {
        // A late timer posts one message, not one per missed period: with period 100, due at 1000
        // and seen at 1250, it queues one WM_TIMER and is next due at 1350.
        if (t.due <= now) {
            bool waiting = std::any_of(q.posted.begin(), q.posted.end(), [&](const Message& m) {
                return m.message == WM_TIMER && m.window == t.window && m.wParam == t.id;
            });
            if (!waiting) q.posted.push_back(Message{t.window, WM_TIMER, t.id, 0, GetTickCount()});
            t.due = now + std::chrono::milliseconds(t.period);
        }
        next = std::min(next, std::chrono::duration_cast<std::chrono::milliseconds>(t.due - now));
    }
    return std::max(next, std::chrono::milliseconds(0));
}

// Sent messages, due timers and toolkit events become available.
std::chrono::milliseconds Gather(QueueState& q)
{
    // Sent calls go first because other threads stand blocked on them. Timers come last, so
    // messages posted during the pump are queued ahead of a new WM_TIMER.
    DeliverSent(q);
    CurrentBackend().PumpToolkitEvents(false, 0);
    return FireTimers(q);
}

} // namespace

void SetUIThread()
{
    auto& q = Q();
    std::lock_guard<std::mutex> guard(q.lock);
    q.uiThread = std::this_thread::get_id();
    q.uiThreadSet = true;
}

bool IsUIThread()
{
    auto& q = Q();
    std::lock_guard<std::mutex> guard(q.lock);
    ClaimUIThread(q);
    return q.uiThread == std::this_thread::get_id();
}

bool OnClaimedUIThread()
{
    auto& q = Q();
    std::lock_guard<std::mutex> guard(q.lock);
    return q.uiThreadSet && q.uiThread == std::this_thread::get_id();
}

bool PostMessage(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    // A null window is allowed and makes a message for no window, as WM_QUIT is; DispatchMessage
    // gives 0 for it.
    if (window && !IsWindow(window)) return false;
    auto& q = Q();
    {
        std::lock_guard<std::mutex> guard(q.lock);
        ClaimUIThread(q);
        q.posted.push_back(Message{window, message, wParam, lParam, GetTickCount()});
    }
    Wake(q);
    return true;
}

bool InSendMessage() { return sentDepth > 0; }

void PostQuitMessage(int exitCode) { PostMessage(nullptr, WM_QUIT, static_cast<WPARAM>(exitCode), 0); }

LRESULT SendMessage(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam)
{
    if (!IsWindow(window)) return 0;
    if (IsUIThread()) return CallWindowProc(window, message, wParam, lParam);
    auto& q = Q();
    SentMessage s;
    s.msg = Message{window, message, wParam, lParam, GetTickCount()};
    std::unique_lock<std::mutex> guard(q.lock);
    q.sent.push_back(&s);
    guard.unlock();
    Wake(q);
    guard.lock();
    // The UI thread may answer before this wait starts; the test of done then lets the sender
    // through without a notification.
    q.changed.wait(guard, [&] { return s.done; });
    return s.result;
}

bool GetMessage(Message& msg)
{
    auto& q = Q();
    {
        std::lock_guard<std::mutex> guard(q.lock);
        ClaimUIThread(q);
    }
    for (;;) {
        auto wait = Gather(q);
        bool have = false;
        {
            std::lock_guard<std::mutex> guard(q.lock);
            if (!q.posted.empty()) {
                msg = q.posted.front();
                q.posted.pop_front();
                have = true;
            }
        }
        if (have) {
            // Key state follows messages as they are taken, not as keys are pressed; GetMessage,
            // RunModalLoop and a removing peek all make this call.
            detail::TakeKeyboardMessage(msg);
            return msg.message != WM_QUIT;
        }
        CurrentBackend().PumpToolkitEvents(true, static_cast<uint32_t>(wait.count()));
    }
}

namespace detail {

bool PostKeyMessage(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam, uint32_t character)
{
    if (window && !IsWindow(window)) return false;
    auto& q = Q();
    {
        std::lock_guard<std::mutex> guard(q.lock);
        ClaimUIThread(q);
        Message m{window, message, wParam, lParam, GetTickCount()};
        m.character = character;
        m.fromKeyboard = true;
        q.posted.push_back(m);
    }
    Wake(q);
    return true;
}

bool RunModalLoop(bool (*done)(void*), void* context)
{
    auto& q = Q();
    while (!done(context)) {
        auto wait = Gather(q);
        Message msg;
        bool have = false;
        {
            std::lock_guard<std::mutex> guard(q.lock);
            if (!q.posted.empty()) {
                msg = q.posted.front();
                q.posted.pop_front();
                have = true;
            }
        }
        if (have) detail::TakeKeyboardMessage(msg);
        if (have) {
            if (msg.message == WM_QUIT) {
                std::lock_guard<std::mutex> guard(q.lock);
                // Back at the front, so enclosing modal loops and then GetMessage meet WM_QUIT
                // next and end in turn.
                q.posted.push_front(msg);
                return false;
            }
            TranslateMessage(msg);
            DispatchMessage(msg);
            continue;
        }
        // Gather may have run sent calls or toolkit events that finished the loop, so done is
        // asked again before waiting.
        if (done(context)) break;
        // Asks for at most 50 ms at a time, as done may turn true with nothing queued: a wait of
        // 1000 becomes 50, one of 20 stays 20.
        CurrentBackend().PumpToolkitEvents(true, static_cast<uint32_t>(std::min<long long>(wait.count(), 50)));
    }
    return true;
}

void WaitForQueue(uint32_t timeoutMs)
{
    auto& q = Q();
    std::unique_lock<std::mutex> guard(q.lock);
    // Returns at once when something already waits. Timers are not watched here, so the caller's
    // timeout has to cover them.
    q.changed.wait_for(guard, std::chrono::milliseconds(timeoutMs),
                       [&] { return !q.posted.empty() || !q.sent.empty(); });
}

void ForgetWindow(const Window* window)
{
    auto& q = Q();
    std::lock_guard<std::mutex> guard(q.lock);
    q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(),
                                  [&](const Message& m) { return m.window == window; }),
                   q.posted.end());
    q.timers.erase(std::remove_if(q.timers.begin(), q.timers.end(),
                                  [&](const Timer& t) { return t.window == window; }),
                   q.timers.end());
}

bool PeekMatching(Message& msg, bool (*match)(const Message&, void*), void* context, uint32_t flags)
{
    auto& q = Q();
    {
        std::lock_guard<std::mutex> guard(q.lock);
        ClaimUIThread(q);
    }
    Gather(q);
    {
        std::lock_guard<std::mutex> guard(q.lock);
        // match runs with the lock held, so it must not post, send or otherwise use the queue. The
        // earliest match wins, wherever it stands.
        auto it = q.posted.begin();
        for (; it != q.posted.end(); ++it)
            if (match(*it, context)) break;
        if (it == q.posted.end()) return false;
        msg = *it;
        // A message only looked at stays queued and leaves key state alone until it is really
        // taken.
        if (!(flags & PM_REMOVE)) return true;
        q.posted.erase(it);
    }
    TakeKeyboardMessage(msg);
    return true;
}

bool KeyboardMessagesWaiting()
{
    auto& q = Q();
    std::lock_guard<std::mutex> guard(q.lock);
    return std::any_of(q.posted.begin(), q.posted.end(), [](const Message& m) { return m.fromKeyboard; });
}

} // namespace detail

bool PeekMessage(Message& msg, Window* window, uint32_t first, uint32_t last, uint32_t flags)
{
    return PeekMessageIf(
        msg,
        [=](const Message& m) {
            // A window filter also passes over messages for no window, WM_QUIT among them.
            if (window && m.window != window) return false;
            if (first == 0 && last == 0) return true;
            return m.message >= first && m.message <= last;
        },
        flags);
}

namespace detail {

uint32_t CharacterOfKey(int vk)
{
    bool shift = GetAsyncKeyState(VK_SHIFT) < 0;
    bool ctrl = GetAsyncKeyState(VK_CONTROL) < 0;
    // Ctrl is tested before Shift and both affect letters only: key C (67) gives 67 - 65 + 1 = 3
    // with Ctrl, 67 with Shift and 67 + 32 = 99 alone. 0 means no character.
    int ch = 0;
    // Ctrl with a letter gives its control character (Ctrl+A 1 .. Ctrl+Z 26),
    // as a keyboard's own text does.
    if (vk >= 'A' && vk <= 'Z') ch = ctrl ? vk - 'A' + 1 : shift ? vk : vk + ('a' - 'A');
    else if (vk >= '0' && vk <= '9') ch = vk;
    else if (vk >= VK_NUMPAD0 && vk <= VK_NUMPAD9) ch = '0' + (vk - VK_NUMPAD0);
    else if (vk == VK_SPACE || vk == VK_RETURN || vk == VK_BACK || vk == VK_TAB || vk == VK_ESCAPE) ch = vk;
    else if (vk == VK_OEM_MINUS || vk == VK_SUBTRACT) ch = '-';
    else if (vk == VK_OEM_PLUS || vk == VK_ADD) ch = '+';
    else if (vk == VK_OEM_PERIOD || vk == VK_DECIMAL) ch = '.';
    else if (vk == VK_OEM_COMMA) ch = ',';
    else if (vk == VK_MULTIPLY) ch = '*';
    else if (vk == VK_DIVIDE) ch = '/';
    return static_cast<uint32_t>(ch);
}

} // namespace detail

bool TranslateMessage(const Message& msg)
{
    if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
    uint32_t ch = msg.character ? msg.character : detail::CharacterOfKey(static_cast<int>(msg.wParam));
    if (!ch || (msg.window && !IsWindow(msg.window))) return false;
    // The character is the next message, ahead of keys typed after it.
    auto& q = Q();
    {
        std::lock_guard<std::mutex> guard(q.lock);
        q.posted.push_front(Message{msg.window, msg.message == WM_KEYDOWN ? WM_CHAR : WM_SYSCHAR,
                                    static_cast<WPARAM>(ch), msg.lParam, GetTickCount()});
    }
    Wake(q);
    return true;
}

LRESULT DispatchMessage(const Message& msg)
{
    if (!msg.window) return 0;
    return CallWindowProc(msg.window, msg.message, msg.wParam, msg.lParam);
}

bool SetTimer(Window* window, uintptr_t id, uint32_t milliseconds)
{
    if (!IsWindow(window)) return false;
    auto& q = Q();
    {
        std::lock_guard<std::mutex> guard(q.lock);
        auto due = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        // A timer already known is restarted with the new period, so the list never holds the same
        // window and id twice.
        for (Timer& t : q.timers)
            if (t.window == window && t.id == id) {
                t.period = milliseconds;
                t.due = due;
                return true;
            }
        q.timers.push_back(Timer{window, id, milliseconds, due});
    }
    Wake(q);
    return true;
}

bool KillTimer(Window* window, uintptr_t id)
{
    auto& q = Q();
    std::lock_guard<std::mutex> guard(q.lock);
    auto it = std::find_if(q.timers.begin(), q.timers.end(),
                           [&](const Timer& t) { return t.window == window && t.id == id; });
    if (it == q.timers.end()) return false;
    q.timers.erase(it);
    // A message already queued for it is dropped too.
    q.posted.erase(std::remove_if(q.posted.begin(), q.posted.end(),
                                  [&](const Message& m) {
                                      return m.message == WM_TIMER && m.window == window && m.wParam == id;
                                  }),
                   q.posted.end());
    return true;
}

uint32_t GetTickCount()
{
    using namespace std::chrono;
    // Wraps to 0 after 2^32 ms, about 49.7 days, so compare ticks by unsigned difference: 5 -
    // 4294967290 gives 11.
    return static_cast<uint32_t>(duration_cast<milliseconds>(steady_clock::now().time_since_epoch()).count());
}

int QueuedMessageCount()
{
    auto& q = Q();
    std::lock_guard<std::mutex> guard(q.lock);
    return static_cast<int>(q.posted.size());
}

void ResetQueue()
{
    auto& q = Q();
    std::lock_guard<std::mutex> guard(q.lock);
    q.posted.clear();
    q.timers.clear();
}

} // namespace plat
