/*
 * Tests the menus and the window core on the headless backend, where popup choices, keys and file
 * drops are supplied by the test itself. Messages that reach a test window pass through one
 * recording procedure into a shared list, which the tests read after draining the queue or running
 * a loop. The fixture builds a small menu tree that the menu tests edit and query, and the window
 * tests reuse the same fixture for its main window. A last test, outside the fixture, checks how
 * environment variables choose the backend.
 */
#include "support/Headless.h"

#include "platform/Backend.h"

#include <cstdlib>

namespace {

// Shared by the tests through Recording. SetUp empties it before the window is made, so messages
// from the creation may still be in it; tests that depend on what comes last clear it again or
// look at back().
std::vector<plat::Message> dispatched;

// Records first and then hands the message to the default handling, so the windows still behave
// normally while being watched.
plat::LRESULT Recording(plat::Window* w, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam)
{
    dispatched.push_back(plat::Message{w, message, wParam, lParam});
    return plat::DefWindowProc(w, message, wParam, lParam);
}

class Menus : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        dispatched.clear();
        ASSERT_TRUE(plat::RegisterClass("Kx-Menus", Recording));
        window = plat::CreateWindow("Kx-Menus", "main", nullptr, plat::Rect{0, 0, 400, 300}, true);
        // File: New, separator, Recent > (one.vqm, two.vqm), Exit
        bar = plat::CreateMenu();
        file = plat::CreatePopupMenu();
        recent = plat::CreatePopupMenu();
        plat::AppendMenu(file, plat::MF_STRING, 101, "&New\tCtrl+N");
        plat::AppendMenu(file, plat::MF_SEPARATOR, 0, nullptr);
        plat::AppendMenu(recent, plat::MF_STRING, 121, "one.vqm");
        plat::AppendMenu(recent, plat::MF_STRING, 122, "two.vqm");
        // For a MF_POPUP entry the id argument carries the sub-menu pointer instead of a command
        // number, hence the cast.
        plat::AppendMenu(file, plat::MF_POPUP, reinterpret_cast<uintptr_t>(recent), "&Recent");
        plat::AppendMenu(file, plat::MF_STRING, 114, "E&xit");
        plat::AppendMenu(bar, plat::MF_POPUP, reinterpret_cast<uintptr_t>(file), "&File");
    }
    void TearDown() override
    {
        plat::ResetMenus();
        HeadlessTest::TearDown();
    }
    plat::Window* window = nullptr;
    plat::Menu* bar = nullptr;
    plat::Menu* file = nullptr;
    plat::Menu* recent = nullptr;
};

TEST_F(Menus, ItemsAreFoundByCommandThroughSubMenusOrByPosition)
{
    // States by command reach into sub-menus and give the old state back.
    EXPECT_EQ(plat::CheckMenuItem(bar, 122, plat::MF_CHECKED), 0);
    EXPECT_EQ(plat::CheckMenuItem(bar, 122, plat::MF_UNCHECKED), static_cast<int>(plat::MF_CHECKED));
    EXPECT_EQ(plat::EnableMenuItem(bar, 121, plat::MF_GRAYED), 0);
    // Command 121 is the first entry of recent, so graying it through the bar must show at
    // position 0 there.
    EXPECT_EQ(plat::GetMenuState(recent, 0, plat::MF_BYPOSITION) & plat::MF_GRAYED, plat::MF_GRAYED);
    EXPECT_EQ(plat::CheckMenuItem(bar, 999, plat::MF_CHECKED), -1);
    // The file menu has four entries, at positions 0 to 3, so 9 names nothing and gives the same
    // -1 as an unknown command.
    EXPECT_EQ(plat::EnableMenuItem(file, 9, plat::MF_BYPOSITION | plat::MF_GRAYED), -1);
    // A sub-menu entry has no id and is not found as a command.
    EXPECT_EQ(plat::GetMenuItemID(file, 2), 0xFFFFFFFFu);
    EXPECT_EQ(plat::GetSubMenu(file, 2), recent);
    // The separator takes a position as well: New is 0, the separator 1, Recent 2 and Exit 3.
    EXPECT_EQ(plat::GetMenuItemID(file, 3), 114u);
    EXPECT_EQ(plat::GetMenuString(bar, 101, plat::MF_BYCOMMAND), "&New\tCtrl+N");
    EXPECT_EQ(plat::MenuLabel("&New\tCtrl+N"), "&New");
    EXPECT_EQ(plat::MenuAccelerator("&New\tCtrl+N"), "Ctrl+N");
    // The tab divides label from accelerator; text without a tab has an empty accelerator.
    EXPECT_EQ(plat::MenuAccelerator("E&xit"), "");
}

TEST_F(Menus, InsertModifyRemoveAndDelete)
{
    // Insert before a command inside a sub-menu, and past the end by position.
    ASSERT_TRUE(plat::InsertMenu(bar, 122, plat::MF_STRING, 130, "middle.vqm"));
    // The new entry goes in front of 122, and recent now holds 121, 130, 122. The next insert asks
    // for position 99 and is put at the end, at index 3.
    EXPECT_EQ(plat::GetMenuItemID(recent, 1), 130u);
    ASSERT_TRUE(plat::InsertMenu(recent, 99, plat::MF_BYPOSITION | plat::MF_STRING, 131, "last.vqm"));
    EXPECT_EQ(plat::GetMenuItemID(recent, 3), 131u);
    // By command there is no such fallback to the end: an id that is not found makes the insert
    // fail.
    EXPECT_FALSE(plat::InsertMenu(bar, 999, plat::MF_STRING, 132, "x"));

    // A sub-menu entry replaced by position; the old sub-menu stays the caller's.
    plat::Menu* other = plat::CreatePopupMenu();
    plat::AppendMenu(other, plat::MF_STRING, 8000, "Camera");
    ASSERT_TRUE(plat::ModifyMenu(file, 2, plat::MF_BYPOSITION | plat::MF_POPUP, reinterpret_cast<uintptr_t>(other), "Ot&her"));
    EXPECT_EQ(plat::GetSubMenu(file, 2), other);
    EXPECT_TRUE(plat::IsMenu(recent));
    EXPECT_EQ(plat::CheckMenuItem(bar, 8000, plat::MF_CHECKED), 0);
    EXPECT_EQ(plat::CheckMenuItem(bar, 121, plat::MF_CHECKED), -1) << "the old sub-menu is out of the bar";
    // A menu cannot hold itself, nor a dead menu.
    EXPECT_FALSE(plat::AppendMenu(other, plat::MF_POPUP, reinterpret_cast<uintptr_t>(other), "loop"));
    // Destroying works because recent is still a live menu after being replaced in file. From here
    // on the pointer serves just as a dead handle, which appending and a second destroy must both
    // refuse.
    EXPECT_TRUE(plat::DestroyMenu(recent));
    EXPECT_FALSE(plat::AppendMenu(file, plat::MF_POPUP, reinterpret_cast<uintptr_t>(recent), "gone"));
    EXPECT_FALSE(plat::DestroyMenu(recent));

    // RemoveMenu keeps the sub-menu, DeleteMenu destroys it.
    ASSERT_TRUE(plat::RemoveMenu(file, 2, plat::MF_BYPOSITION));
    EXPECT_TRUE(plat::IsMenu(other));
    plat::AppendMenu(file, plat::MF_POPUP, reinterpret_cast<uintptr_t>(other), "Ot&her");
    // After the removal file holds New, the separator and Exit, so the appended entry is at index
    // 3, which is the count of 4 less one.
    ASSERT_TRUE(plat::DeleteMenu(file, plat::GetMenuItemCount(file) - 1, plat::MF_BYPOSITION));
    EXPECT_FALSE(plat::IsMenu(other));
    EXPECT_TRUE(plat::DeleteMenu(bar, 114, plat::MF_BYCOMMAND));
    EXPECT_EQ(plat::GetMenuItemCount(file), 2); // New and the separator
}

TEST_F(Menus, BarsBelongToTopLevelsAndPopupsAnswerFromTheQueue)
{
    EXPECT_TRUE(plat::SetMenu(window, bar));
    EXPECT_EQ(plat::GetMenu(window), bar);
    plat::Window* child = plat::CreateWindow("Kx-Menus", "", window, plat::Rect{0, 0, 10, 10}, true);
    // A child window cannot carry a menu bar; the call reports false.
    EXPECT_FALSE(plat::SetMenu(child, bar));

    // Posted as a command, or returned with TPM_RETURNCMD; dismissed gives 0.
    plat::Headless().QueuePopupAnswer(121);
    // Answers are used up in the order they were queued. The first popup takes 121 and, without
    // TPM_RETURNCMD, returns 1 for success; the second takes 114 and returns it; the third finds
    // none left and counts as dismissed.
    plat::Headless().QueuePopupAnswer(114);
    EXPECT_EQ(plat::TrackPopupMenu(file, 0, 10, 20, window), 1u);
    EXPECT_EQ(plat::TrackPopupMenu(file, plat::TPM_RETURNCMD, 10, 20, window), 114u);
    EXPECT_EQ(plat::TrackPopupMenu(file, plat::TPM_RETURNCMD, 10, 20, window), 0u);
    ASSERT_EQ(plat::Headless().shownPopups.size(), 3u);
    EXPECT_EQ(plat::Headless().shownPopups[0].x, 10);
    // The command from the first popup was posted, not sent, so it reaches Recording when the
    // queue is drained.
    DrainQueue();
    int commands = 0;
    for (const plat::Message& m : dispatched)
        if (m.message == plat::WM_COMMAND) {
            commands++;
            EXPECT_EQ(m.wParam, 121u);
        }
    // One command in all: the choice returned through TPM_RETURNCMD must not be posted as well.
    EXPECT_EQ(commands, 1);
}

// --- Window placement, re-parenting, keys and drops of the core ----------------------

class WindowCore : public Menus {};

TEST_F(WindowCore, PanesMoveBetweenTheFrameAndAFloatingWindow)
{
    plat::Window* floating = plat::CreateWindow("Kx-Menus", "float", nullptr, plat::Rect{500, 100, 900, 400}, true);
    plat::Window* pane = plat::CreateWindow("Kx-Menus", "", window, plat::Rect{10, 20, 110, 70}, true);
    plat::Window* inner = plat::CreateWindow("Kx-Menus", "", pane, plat::Rect{1, 1, 5, 5}, true);
    plat::Window* old = nullptr;
    ASSERT_TRUE(plat::SetParent(pane, floating, &old));
    EXPECT_EQ(old, window);
    EXPECT_EQ(plat::GetParent(pane), floating);
    EXPECT_TRUE(window->children.empty());
    EXPECT_EQ(floating->children, std::vector<plat::Window*>{pane});
    // The pane keeps its offset of 10 inside the parent, and the new parent starts at 500, which
    // gives 510 on the screen.
    EXPECT_EQ(plat::GetWindowRect(pane).left, 510);
    // No window goes under its own child; a top level can be made of a pane.
    EXPECT_FALSE(plat::SetParent(pane, inner));
    ASSERT_TRUE(plat::SetParent(pane, nullptr));
    // Without a parent the pane joins the end of the top-level list and loses its WS_CHILD style.
    EXPECT_EQ(plat::TopLevelWindows().back(), pane);
    EXPECT_EQ(pane->style & plat::WS_CHILD, 0u);
}

TEST_F(WindowCore, MaximisingKeepsTheNormalRectangleAndSizesGiveTheClientArea)
{
    // A known monitor size makes the maximised width of 1280 below predictable.
    plat::SetMonitors({plat::MonitorInfo{0, 0, 1280, 1024}});
    plat::MoveWindow(window, 50, 60, 640, 480, false);
    dispatched.clear();
    plat::MaximizeWindow(window, true);
    EXPECT_TRUE(plat::IsWindowMaximized(window));
    EXPECT_EQ(plat::GetClientRect(window).Width(), 1280);
    // While maximised, the normal rectangle still tells the place and size from before, and
    // restoring brings the window back to exactly those.
    plat::Rect normal = plat::GetNormalRect(window);
    EXPECT_EQ(normal.left, 50);
    EXPECT_EQ(normal.Width(), 640);
    plat::MaximizeWindow(window, false);
    EXPECT_FALSE(plat::IsWindowMaximized(window));
    EXPECT_EQ(plat::GetWindowRect(window).top, 60);
    EXPECT_EQ(plat::GetClientRect(window).Height(), 480);

    // Rows taken by a menu bar are not client area: WM_SIZE and the client
    // rectangle say so, and client points lie below the bar.
    window->clientTop = 25;
    dispatched.clear();
    plat::MoveWindow(window, 50, 60, 640, 400, false);
    ASSERT_FALSE(dispatched.empty());
    const plat::Message& size = dispatched.back();
    EXPECT_EQ(size.message, plat::WM_SIZE);
    // The high word is the client height: 400 rows less the 25 of the bar leave 375.
    EXPECT_EQ(plat::HiWord(static_cast<uintptr_t>(size.lParam)), 375);
    int x = 0, y = 0;
    plat::ClientToScreen(window, x, y);
    // Client row 0 lies under the bar, at 60 + 25 = 85, while the window itself still starts at
    // 60.
    EXPECT_EQ(y, 85);
    EXPECT_EQ(plat::GetWindowRect(window).top, 60);
    // Row 70 is inside the bar, between 60 and 85, and still belongs to the window.
    EXPECT_EQ(plat::WindowFromPoint(60, 70), window);
    window->clientTop = 0;
}

TEST_F(WindowCore, KeysCarryTheToolkitsCharacterTheAltBitAndRepeats)
{
    plat::SetFocus(window);
    plat::DeliverKey(nullptr, 'E', true, false, false, 0xE9); // é from the keyboard layout
    plat::DeliverKey(nullptr, 'E', true, false, false, 0xE9); // held: repeats
    plat::DeliverKey(nullptr, 'X', true, false, true, 'x');   // with Alt
    plat::DeliverKey(nullptr, 'X', false, false, true, 0);
    plat::Message msg;
    std::vector<plat::Message> got;
    // Each message is noted before it is translated. Translating a key-down queues its character,
    // which a later pass of this same loop picks up, so characters appear in the list as well.
    while (plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE)) {
        got.push_back(msg);
        plat::TranslateMessage(msg);
    }
    ASSERT_EQ(got.size(), 7u); // four keys, each key-down followed by its character
    EXPECT_EQ(got[1].message, plat::WM_CHAR);
    EXPECT_EQ(got[1].wParam, 0xE9u);
    // The first press is no repeat. The second comes with no key-up between them, and so it
    // carries the repeat bit.
    EXPECT_EQ(got[0].lParam & plat::KF_REPEAT_BIT, 0);
    EXPECT_EQ(got[2].message, plat::WM_KEYDOWN);
    EXPECT_NE(got[2].lParam & plat::KF_REPEAT_BIT, 0);
    const plat::Message* altChar = nullptr;
    for (const plat::Message& m : got)
        if (m.message == plat::WM_CHAR && m.wParam == 'x') altChar = &m;
    ASSERT_NE(altChar, nullptr);
    EXPECT_NE(static_cast<uint32_t>(altChar->lParam) & plat::KF_ALTDOWN_BIT, 0u);
    // A value that is not negative means the key is up, as its key-up has been taken from the
    // queue by now.
    EXPECT_GE(plat::GetKeyState('X'), 0);
}

TEST_F(WindowCore, DroppedFilesReachOnlyWindowsThatAcceptThem)
{
    // Before the window asks for drops, the call fails.
    EXPECT_FALSE(plat::DropFiles(window, {"/tmp/a.vqm"}));
    plat::DragAcceptFiles(window, true);
    ASSERT_TRUE(plat::DropFiles(window, {"/tmp/a.vqm", "/tmp/b c.obj"}));
    DrainQueue();
    ASSERT_FALSE(dispatched.empty());
    const plat::Message& drop = dispatched.back();
    EXPECT_EQ(drop.message, plat::WM_DROPFILES);
    // The wParam stands for the list of paths, which keeps its order and the blank in a name. It
    // can be read until FinishDrop, after which the list is empty.
    EXPECT_EQ(plat::GetDroppedFiles(drop.wParam), (std::vector<std::string>{"/tmp/a.vqm", "/tmp/b c.obj"}));
    plat::FinishDrop(drop.wParam);
    EXPECT_TRUE(plat::GetDroppedFiles(drop.wParam).empty());
}

TEST_F(WindowCore, ModalLoopsRunTimersAndMessagesAndLeaveQuitToTheMainLoop)
{
    plat::SetTimer(window, 9, 5);
    plat::PostMessage(window, plat::WM_COMMAND, 77, 0);
    struct State {
        int timers = 0;
    } state;
    // The loop ends once this returns true. It captures nothing and counts the timer messages in
    // the file-level list, so three of them must really have been dispatched from inside the modal
    // loop.
    auto done = [](void*) {
        int timers = 0;
        for (const plat::Message& m : dispatched) timers += m.message == plat::WM_TIMER;
        return timers >= 3;
    };
    EXPECT_TRUE(plat::detail::RunModalLoop(done, &state));
    bool sawCommand = false;
    for (const plat::Message& m : dispatched) sawCommand |= m.message == plat::WM_COMMAND && m.wParam == 77;
    EXPECT_TRUE(sawCommand);
    plat::KillTimer(window, 9);

    plat::PostQuitMessage(3);
    // The condition never holds, so the quit message is what ends this loop, with false.
    // GetMessage must still find the quit and its code 3 afterwards, or the main loop would not
    // stop.
    EXPECT_FALSE(plat::detail::RunModalLoop([](void*) { return false; }, nullptr));
    plat::Message msg;
    EXPECT_FALSE(plat::GetMessage(msg));
    EXPECT_EQ(msg.wParam, 3u);
}

TEST(BackendChoice, HeadlessWithoutADisplayOrWhenAskedOtherwiseTheToolkit)
{
    // A null pointer means the variable is unset. An empty DISPLAY counts as no display, "1"
    // forces headless even with a display, and "0" does not.
    struct Case {
        const char* headless;
        const char* display;
        bool toolkit;
    } cases[] = {
        {nullptr, nullptr, false}, {nullptr, "", false}, {"1", ":5", false}, {nullptr, ":5", true}, {"0", ":5", true},
    };
    for (const Case& c : cases) {
        if (c.headless) setenv("KESTRIX_HEADLESS", c.headless, 1);
        else unsetenv("KESTRIX_HEADLESS");
        if (c.display) setenv("DISPLAY", c.display, 1);
        else unsetenv("DISPLAY");
        // The dash stands in for null, because streaming a null character pointer is undefined.
        EXPECT_EQ(plat::WantsToolkitBackend(), c.toolkit) << (c.headless ? c.headless : "-") << " " << (c.display ? c.display : "-");
    }
}

} // namespace
