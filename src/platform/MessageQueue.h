// The one message queue of the program, owned by the user-interface thread.
// post appends; send calls the window procedure at once on the UI thread and,
// from any other thread, queues the message and waits for its result; get
// blocks until a message is there; peek looks without waiting.
#pragma once

#include "platform/Window.h"

#include <cstdint>

namespace plat {

struct Message {
    Window* window = nullptr;
    uint32_t message = 0;
    WPARAM wParam = 0;
    LPARAM lParam = 0;
    uint32_t time = 0; // the tick at which it was posted
    uint32_t character = 0; // key-downs: the character the toolkit gave the key (0: from the key code)
    bool fromKeyboard = false; // a key message of the keyboard: taking it moves GetKeyState on
};

// The thread that calls this becomes the UI thread (the first thread to use the
// queue becomes it otherwise).
void SetUIThread();
bool IsUIThread();
// Whether this is the UI thread, without claiming it when none is set yet
// (for code that any thread may run first).
bool OnClaimedUIThread();

// Appends a message; false when the window is given and not alive.
bool PostMessage(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam);
// Posts WM_QUIT with the exit code.
void PostQuitMessage(int exitCode);
// Direct call on the UI thread; from another thread, queued and waited for.
// Gives 0 for a window that is not alive.
LRESULT SendMessage(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam);
// Whether the UI thread is handling a message another thread sent (and waits for).
bool InSendMessage();

// Blocks until a message is there. False when it is WM_QUIT (msg holds it).
bool GetMessage(Message& msg);

enum PeekFlags : uint32_t {
    PM_NOREMOVE = 0,
    PM_REMOVE = 1,
};
// Looks for a message for the window (null: any) whose number lies in
// [first, last] (both 0: any). Messages sent from other threads are delivered
// meanwhile. True when one was found.
bool PeekMessage(Message& msg, Window* window, uint32_t first, uint32_t last, uint32_t flags);
// Like PeekMessage with a predicate over the waiting messages.
template <typename Filter>
bool PeekMessageIf(Message& msg, Filter filter, uint32_t flags);

// Turns a key-down into a character message where the key has a character
// (the toolkit's text for the key when it gave one; Alt keeps its lParam bit).
bool TranslateMessage(const Message& msg);
// Gives the message to its window's procedure; the procedure's result.
LRESULT DispatchMessage(const Message& msg);

// Timers post WM_TIMER (wParam = id) to the window at their period. A timer's
// message is not queued again while one of its messages is still waiting.
bool SetTimer(Window* window, uintptr_t id, uint32_t milliseconds);
bool KillTimer(Window* window, uintptr_t id);

// Milliseconds from a monotonic clock.
uint32_t GetTickCount();

// How many messages wait (tests and diagnostics).
int QueuedMessageCount();
// Drops every waiting message, timer and sent message (tests start clean with it).
void ResetQueue();

// Implementation of PeekMessageIf.
namespace detail {
// Drops the messages and timers of a window that is being destroyed.
void ForgetWindow(const Window* window);
// Waits until a message is posted or sent, or the time is up (back ends
// without an event loop of their own wait here).
void WaitForQueue(uint32_t timeoutMs);
// The character a key gives with the keys held now (0: none).
uint32_t CharacterOfKey(int virtualKey);
// Whether key messages of the keyboard wait in the queue.
bool KeyboardMessagesWaiting();
// Posts a key message carrying the character its key gave.
bool PostKeyMessage(Window* window, uint32_t message, WPARAM wParam, LPARAM lParam, uint32_t character);
// Runs the queue for a modal loop until done() says so: sent messages, timers,
// toolkit events and posted messages are handled as the main loop would (posted
// messages translated and dispatched). A WM_QUIT ends the loop early and is put
// back for the main loop. False when it ended by WM_QUIT.
bool RunModalLoop(bool (*done)(void*), void* context);
bool PeekMatching(Message& msg, bool (*match)(const Message&, void*), void* context, uint32_t flags);
}
template <typename Filter>
bool PeekMessageIf(Message& msg, Filter filter, uint32_t flags)
{
    return detail::PeekMatching(
        msg, [](const Message& m, void* c) { return (*static_cast<Filter*>(c))(m); }, &filter, flags);
}

} // namespace plat
