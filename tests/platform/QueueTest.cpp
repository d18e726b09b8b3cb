/*
 * Tests the message queue through a window whose procedure notes each message it is given and the
 * thread it ran on. Posted messages wait in the queue until a test takes or drains them, while
 * sent ones run the procedure directly, on the UI thread even when another thread sends them.
 * Timers, mouse leaving, injected keys and window destruction are checked through the same queue.
 * Message boxes are answered from a separate list of prepared replies.
 */
#include "support/Headless.h"

#include <atomic>
#include <string>
#include <thread>

namespace {

// The window pointer is kept for comparing, since the window may already be destroyed when a test
// looks at the entry.
struct Seen {
    plat::Window* window;
    uint32_t message;
    plat::WPARAM wParam;
    std::thread::id thread;
};
std::vector<Seen> seen;

plat::LRESULT RecordingProc(plat::Window* w, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam)
{
    seen.push_back(Seen{w, message, wParam, std::this_thread::get_id()});
    // Doubling the parameter gives the sender a reply it can recognise: 21 sent from the worker
    // comes back as 42.
    if (message == plat::WM_COMMAND) return static_cast<plat::LRESULT>(wParam) * 2;
    return plat::DefWindowProc(w, message, wParam, lParam);
}

class Queue : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        seen.clear();
        ASSERT_TRUE(plat::RegisterClass("Kestrix-Test", RecordingProc));
        window = plat::CreateWindow("Kestrix-Test", "test", nullptr, plat::Rect{0, 0, 400, 300}, true);
        ASSERT_NE(window, nullptr);
        // Cleared a second time to drop whatever creating the window sent, so tests can count
        // entries from zero.
        seen.clear();
    }
    plat::Window* window = nullptr;
};

TEST_F(Queue, PostedMessagesComeInOrderAndQuitEndsTheLoop)
{
    plat::PostMessage(window, plat::WM_COMMAND, 1, 0);
    plat::PostMessage(window, plat::WM_COMMAND, 2, 0);
    plat::PostQuitMessage(7);
    plat::Message msg;
    std::vector<plat::WPARAM> ids;
    while (plat::GetMessage(msg)) ids.push_back(msg.wParam);
    // GetMessage returns false for the quit message, which keeps it out of the ids, yet it still
    // fills msg with the exit code.
    EXPECT_EQ(ids, (std::vector<plat::WPARAM>{1, 2}));
    EXPECT_EQ(msg.message, plat::WM_QUIT);
    EXPECT_EQ(msg.wParam, 7u);
}

TEST_F(Queue, PeekTakesOnlyTheRangeAsked)
{
    plat::PostMessage(window, plat::WM_COMMAND, 1, 0);
    plat::PostMessage(window, plat::WM_KEYDOWN, 'A', 0);
    plat::PostMessage(window, plat::WM_PAINT, 0, 0);
    plat::Message msg;
    ASSERT_TRUE(plat::PeekMessage(msg, nullptr, plat::WM_KEYFIRST, plat::WM_KEYLAST, plat::PM_REMOVE));
    EXPECT_EQ(msg.message, plat::WM_KEYDOWN);
    EXPECT_FALSE(plat::PeekMessage(msg, nullptr, plat::WM_KEYFIRST, plat::WM_KEYLAST, plat::PM_REMOVE));
    // The command was posted earlier but lies outside 7 to 26, so the search passes over it and
    // finds the paint.
    ASSERT_TRUE(plat::PeekMessage(msg, nullptr, 7, 26, plat::PM_NOREMOVE));
    EXPECT_EQ(msg.message, plat::WM_PAINT);
    // Of three posted messages the key was removed; the paint was looked at with PM_NOREMOVE and
    // stays, next to the command.
    EXPECT_EQ(plat::QueuedMessageCount(), 2);
}

TEST_F(Queue, SendFromAnotherThreadRunsOnTheUIThread)
{
    std::atomic<plat::LRESULT> result{0};
    std::thread worker([&] { result = plat::SendMessage(window, plat::WM_COMMAND, 21, 0); });
    // The UI thread delivers the sent message while it waits for messages.
    plat::Message msg;
    // The worker is held in SendMessage until this thread peeks, so joining it before the loop
    // would hang both. The zero in result means no reply yet, and the loop gives up after 5000 ms.
    auto start = plat::GetTickCount();
    while (result == 0 && plat::GetTickCount() - start < 5000) plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_NOREMOVE);
    worker.join();
    EXPECT_EQ(result, 42);
    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].thread, std::this_thread::get_id());
}

TEST_F(Queue, TimersPostAtTheirPeriodAndDoNotPileUp)
{
    ASSERT_TRUE(plat::SetTimer(window, 5, 20));
    // Six periods of 20 ms fit into this wait.
    plat::Sleep(120);
    plat::Message msg;
    ASSERT_TRUE(plat::PeekMessage(msg, window, plat::WM_TIMER, plat::WM_TIMER, plat::PM_NOREMOVE));
    EXPECT_EQ(msg.wParam, 5u);
    // Several periods passed, but one message waits for the timer.
    EXPECT_EQ(plat::QueuedMessageCount(), 1);
    ASSERT_TRUE(plat::GetMessage(msg));
    EXPECT_EQ(msg.message, plat::WM_TIMER);
    EXPECT_TRUE(plat::KillTimer(window, 5));
    // Two more periods pass, in which a timer still running would have posted again.
    plat::Sleep(40);
    EXPECT_FALSE(plat::PeekMessage(msg, window, plat::WM_TIMER, plat::WM_TIMER, plat::PM_NOREMOVE));
}

TEST_F(Queue, DestroyTellsChildrenFirstAndDropsTheirMessages)
{
    plat::Window* child = plat::CreateWindow("Kestrix-Test", "child", window, plat::Rect{10, 10, 50, 50}, true);
    plat::SetWindowValue(window, 0, 1234);
    EXPECT_EQ(plat::GetWindowValue(window, 0), 1234);
    // A slot that was never set reads as 0.
    EXPECT_EQ(plat::GetWindowValue(window, 3), 0);
    plat::PostMessage(child, plat::WM_COMMAND, 9, 0);
    seen.clear();
    plat::DestroyWindow(window);
    // Just the two windows being destroyed, child before parent; the command posted to the child
    // must not be delivered.
    ASSERT_EQ(seen.size(), 2u);
    EXPECT_EQ(seen[0].window, child);
    EXPECT_EQ(seen[0].message, plat::WM_DESTROY);
    EXPECT_EQ(seen[1].window, window);
    EXPECT_FALSE(plat::IsWindow(child));
    EXPECT_EQ(plat::QueuedMessageCount(), 0);
    EXPECT_FALSE(plat::PostMessage(window, plat::WM_COMMAND, 1, 0));
    EXPECT_EQ(plat::SendMessage(window, plat::WM_COMMAND, 1, 0), 0);
}

TEST_F(Queue, MouseLeaveIsReportedOnce)
{
    plat::Window* other = plat::CreateWindow("Kestrix-Test", "other", nullptr, plat::Rect{500, 0, 600, 100}, true);
    plat::MoveCursorTo(window, 10, 10);
    // One request covers one leave. The cursor goes out, back in and out again, but the request is
    // not renewed, so the second exit reports nothing.
    ASSERT_TRUE(plat::TrackMouseLeave(window));
    plat::MoveCursorTo(other, 5, 5);
    plat::MoveCursorTo(window, 10, 10);
    plat::MoveCursorTo(other, 6, 6);
    seen.clear();
    DrainQueue();
    int leaves = 0;
    for (const Seen& s : seen) leaves += s.message == plat::WM_MOUSELEAVE && s.window == window;
    EXPECT_EQ(leaves, 1);
    int x = 0, y = 0;
    plat::GetCursorPos(x, y);
    // The position given to MoveCursorTo is relative to the window, and other starts at 500, so 6
    // becomes 506 on the screen.
    EXPECT_EQ(x, 506);
    EXPECT_EQ(y, 6);
}

TEST_F(Queue, KeyDownTranslatesToACharacter)
{
    plat::SetFocus(window);
    std::string typed;
    auto press = [&](int vk, bool down) {
        plat::InjectKey(vk, down);
        plat::Message msg;
        // Runs until the queue is empty, because the character made by TranslateMessage arrives as
        // a further message.
        while (plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE)) {
            if (msg.message == plat::WM_CHAR) typed += static_cast<char>(msg.wParam);
            plat::TranslateMessage(msg);
        }
    };
    press(plat::VK_SHIFT, true);
    press('Q', true);
    press('Q', false);
    press(plat::VK_SHIFT, false);
    press('W', true);
    press(plat::VK_NUMPAD0 + 5, true);
    // Q is typed with Shift down and W after its release, hence the change of case; the numeric
    // pad key gives its digit.
    EXPECT_EQ(typed, "Qw5");
}

// Keys typed ahead of the program: each key's character comes right after its
// key-down, and the held keys are those of the key being handled, not those
// of the keyboard now.
TEST_F(Queue, TypedAheadKeysKeepTheirOrderAndTheirModifiers)
{
    plat::SetFocus(window);
    plat::InjectKey(plat::VK_CONTROL, true);
    plat::InjectKey('Z', true);
    plat::InjectKey('Z', false);
    plat::InjectKey(plat::VK_CONTROL, false);
    plat::InjectKey(plat::VK_SHIFT, true);
    plat::InjectKey(plat::VK_LEFT, true);
    plat::InjectKey(plat::VK_LEFT, false);
    plat::InjectKey(plat::VK_SHIFT, false);
    plat::InjectKey('W', true);
    EXPECT_GE(plat::GetAsyncKeyState(plat::VK_CONTROL), 0) << "the keyboard has let go";
    std::vector<std::string> got;
    plat::Message msg;
    while (plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE)) {
        // A negative key state means the key is held. It is read right after the message is taken,
        // so it belongs to that message.
        const bool ctrl = plat::GetKeyState(plat::VK_CONTROL) < 0, shift = plat::GetKeyState(plat::VK_SHIFT) < 0;
        std::string held = std::string(ctrl ? "C" : "") + (shift ? "S" : "");
        if (msg.message == plat::WM_CHAR) got.push_back("char " + std::to_string(msg.wParam) + " " + held);
        if (msg.message == plat::WM_KEYDOWN) got.push_back("down " + std::to_string(msg.wParam) + " " + held);
        plat::TranslateMessage(msg);
    }
    // Control with Z (90) gives character 26, which is 90 - 64. The Left key (37) makes no
    // character, and W after the release of Shift gives 119, a small w. Key-ups are taken from the
    // queue but not listed.
    EXPECT_EQ(got, (std::vector<std::string>{"down 17 C", "down 90 C", "char 26 C", "down 16 S", "down 37 S",
                                             "down 87 ", "char 119 "}));
}

TEST_F(Queue, MessageBoxesAreRecordedAndAnsweredFromTheQueue)
{
    Answer(plat::IDNO);
    EXPECT_EQ(plat::MessageBox(window, "Save?", "Yes or No?", plat::MB_YESNO), plat::IDNO);
    // With no answer waiting, the first button.
    EXPECT_EQ(plat::MessageBox(nullptr, "Really?", "If you want to...", plat::MB_OKCANCEL), plat::IDOK);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[0].owner, window);
    EXPECT_EQ(Boxes()[0].text, "Save?");
    EXPECT_EQ(Boxes()[1].caption, "If you want to...");
    EXPECT_EQ(Boxes()[1].owner, nullptr);
}

} // namespace
