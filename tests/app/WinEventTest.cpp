/*
 * Feeds raw window messages to WinEvent::Translate and checks the event that comes out. A table
 * covers most messages one at a time, while separate tests take the cases that need a real window,
 * a run of messages or time to pass. The held keys and the modifier flags in theKeyState are
 * shared between translations, so a test has to set the keys, and refresh the flags where it
 * relies on them, before it translates. The last test goes through the message queue instead,
 * injecting a script of key strokes into a focused window and comparing the events pumped out.
 */
#include "app/WinEvent.h"
#include "KeyScript.h"
#include "foundation/CommandIds.h"
#include "support/Headless.h"

#include <thread>

using namespace plat;

namespace {

class WinEvents : public HeadlessTest {};

// One row of the table: the message with the keys held at the time, then the event fields
// expected. A kind of WE_NONE also means that Translate has to return false.
struct Case {
    const char* name;
    uint32_t message;
    WPARAM wParam;
    LPARAM lParam;
    bool ctrl, shift; // held keys
    // The meaning of code depends on kind: x for mouse buttons and moves, whole notches for the
    // wheel, the id for commands and timers. Key codes run in series: keypad digits are -10 minus
    // the digit (5 gives -15), function keys start at -31 (F5 gives -35), and a control character
    // with Shift is -127 minus the character (Enter, 13, gives -140). Backspace and Escape have
    // codes of their own, and Escape ignores Shift.
    int32_t kind, code;
    // For mouse buttons and moves this is height - 1 - y, not clamped: on 300 pixels, y = 310
    // gives -11. Control events carry the lParam here, tab events the id from the header, and a
    // character typed with Alt carries 32.
    intptr_t extra;
    // A button number for presses, releases and double clicks (1 left, 2 middle, 3 right), but a
    // bit mask for moves and the wheel. The right button is therefore 3 in a release and 4 in a
    // wheel event.
    int32_t buttons;
};

// These headers live at namespace scope because the table stores their addresses as lParam values,
// which have to stay valid until the test runs.
NMHDR tabClick{nullptr, 77, NM_CLICK};
NMHDR tabChanging{nullptr, 78, TCN_SELCHANGING};
NMHDR tabChanged{nullptr, 79, TCN_SELCHANGE};
// Its code is none of the three tab notifications above, so the row that uses it expects no event.
NMHDR otherNotify{nullptr, 80, -12};

LPARAM Ptr(NMHDR& h) { return reinterpret_cast<LPARAM>(&h); }
// The delta goes through 16 bits first so that a negative sign does not spread past the high word:
// -120 becomes 0xFF88 above the flags. Translate divides by 120 and drops the fraction towards
// zero, so 60 gives 0 and -300 gives -2.
WPARAM Wheel(int delta, uint32_t flags = 0) { return (static_cast<WPARAM>(static_cast<uint16_t>(delta)) << 16) | flags; }
// The id is cut to the low word so that it cannot run into the notification code above it.
WPARAM Notified(int id, int notification) { return static_cast<WPARAM>(notification) << 16 | static_cast<uint16_t>(id); }

constexpr LPARAM kAltBit = KF_ALTDOWN_BIT;
constexpr bool N = false, Y = true;

// Every kind of the translation, on a pane 300 pixels high.
const Case kCases[] = {
    // Mouse: y counts up from the bottom row.
    {"press top-left", WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(0, 0), N, N, WE_BUTTON_DOWN, 0, 299, 1},
    {"press bottom-left", WM_LBUTTONDOWN, MK_LBUTTON, MakeLParam(0, 299), N, N, WE_BUTTON_DOWN, 0, 0, 1},
    {"middle double click", WM_MBUTTONDBLCLK, 0, MakeLParam(7, 100), N, N, WE_DOUBLE_CLICK, 7, 199, 2},
    {"right release", WM_RBUTTONUP, 0, MakeLParam(5, 10), N, N, WE_BUTTON_UP, 5, 289, 3},
    {"left release outside", WM_LBUTTONUP, 0, MakeLParam(-3, 310), N, N, WE_BUTTON_UP, -3, -11, 1},
    {"move with buttons and keys", WM_MOUSEMOVE, MK_LBUTTON | MK_RBUTTON | MK_MBUTTON | MK_SHIFT | MK_CONTROL,
     MakeLParam(12, 20), N, N, WE_MOUSE_MOVE, 12, 279, 1 | 2 | 4 | 8 | 16},
    {"wheel away", WM_MOUSEWHEEL, Wheel(120), MakeLParam(900, 900), N, N, WE_WHEEL, 1, 0, 0},
    {"wheel towards", WM_MOUSEWHEEL, Wheel(-120, MK_RBUTTON), 0, N, N, WE_WHEEL, -1, 0, 4},
    {"wheel half notch", WM_MOUSEWHEEL, Wheel(60), 0, N, N, WE_WHEEL, 0, 0, 0},
    {"wheel two and a half notches back", WM_MOUSEWHEEL, Wheel(-300), 0, N, N, WE_WHEEL, -2, 0, 0},
    {"mouse left", WM_MOUSELEAVE, 0, 0, N, N, WE_MOUSE_LEAVE, 0, 0, 0},
    // Key-downs: Ctrl before Shift.
    {"Left", WM_KEYDOWN, VK_LEFT, 1, N, N, WE_KEY, KEY_LEFT, 0, 0},
    {"Shift+Left", WM_KEYDOWN, VK_LEFT, 1, N, Y, WE_KEY, -68, 0, 0},
    {"Ctrl+Shift+Left", WM_KEYDOWN, VK_LEFT, 1, Y, Y, WE_KEY, -64, 0, 0},
    {"Ctrl+Right", WM_KEYDOWN, VK_RIGHT, 1, Y, N, WE_KEY, -65, 0, 0},
    {"Shift+Right", WM_KEYDOWN, VK_RIGHT, 1, N, Y, WE_KEY, -69, 0, 0},
    {"Ctrl+Up", WM_KEYDOWN, VK_UP, 1, Y, N, WE_KEY, -66, 0, 0},
    {"Shift+Up", WM_KEYDOWN, VK_UP, 1, N, Y, WE_KEY, -70, 0, 0},
    {"Down", WM_KEYDOWN, VK_DOWN, 1, N, N, WE_KEY, -5, 0, 0},
    {"Ctrl+Down", WM_KEYDOWN, VK_DOWN, 1, Y, N, WE_KEY, -67, 0, 0},
    {"Shift+Down", WM_KEYDOWN, VK_DOWN, 1, N, Y, WE_KEY, -71, 0, 0},
    {"Tab", WM_KEYDOWN, VK_TAB, 1, N, Y, WE_KEY, 9, 0, 0},
    {"Ctrl+Tab", WM_KEYDOWN, VK_TAB, 1, Y, N, WE_KEY, -27, 0, 0},
    {"Shift+Delete", WM_KEYDOWN, VK_DELETE, 1, N, Y, WE_KEY, -1, 0, 0},
    {"Ctrl+Home", WM_KEYDOWN, VK_HOME, 1, Y, N, WE_KEY, -8, 0, 0},
    {"End", WM_KEYDOWN, VK_END, 1, N, N, WE_KEY, -9, 0, 0},
    {"keypad 0", WM_KEYDOWN, VK_NUMPAD0, 1, N, N, WE_KEY, -10, 0, 0},
    {"keypad 5", WM_KEYDOWN, VK_NUMPAD0 + 5, 1, Y, Y, WE_KEY, -15, 0, 0},
    {"keypad 9", WM_KEYDOWN, VK_NUMPAD9, 1, N, N, WE_KEY, -19, 0, 0},
    {"keypad +", WM_KEYDOWN, VK_ADD, 1, N, N, WE_KEY, -20, 0, 0},
    {"keypad -", WM_KEYDOWN, VK_SUBTRACT, 1, N, N, WE_KEY, -21, 0, 0},
    {"keypad *", WM_KEYDOWN, VK_MULTIPLY, 1, N, N, WE_KEY, -22, 0, 0},
    {"keypad /", WM_KEYDOWN, VK_DIVIDE, 1, N, N, WE_KEY, -23, 0, 0},
    {"keypad .", WM_KEYDOWN, VK_DECIMAL, 1, N, N, WE_KEY, -24, 0, 0},
    {"Page Up", WM_KEYDOWN, VK_PRIOR, 1, N, N, WE_KEY, -25, 0, 0},
    {"Shift+Page Down", WM_KEYDOWN, VK_NEXT, 1, N, Y, WE_KEY, -26, 0, 0},
    {"F1", WM_KEYDOWN, VK_F1, 1, N, N, WE_KEY, -31, 0, 0},
    {"Ctrl+F5", WM_KEYDOWN, VK_F1 + 4, 1, Y, N, WE_KEY, -35, 0, 0},
    {"F12", WM_KEYDOWN, VK_F12, 1, N, N, WE_KEY, -42, 0, 0},
    {"letters come as characters", WM_KEYDOWN, 'A', 1, Y, N, WE_NONE, 0, 0, 0},
    {"so do Enter, Escape, Backspace", WM_KEYDOWN, VK_RETURN, 1, N, N, WE_NONE, 0, 0, 0},
    {"key-ups are not translated", WM_KEYUP, VK_LEFT, 1, N, N, WE_NONE, 0, 0, 0},
    // Characters: Shift turns control characters into codes of their own.
    {"a", WM_CHAR, 'a', 1, N, N, WE_KEY, 'a', 0, 0},
    {"A", WM_CHAR, 'A', 1, N, Y, WE_KEY, 'A', 0, 0},
    {"Ctrl+A", WM_CHAR, 1, 1, Y, N, WE_KEY, 1, 0, 0},
    {"Ctrl+Shift+A", WM_CHAR, 1, 1, Y, Y, WE_KEY, -128, 0, 0},
    {"Ctrl+Z", WM_CHAR, 26, 1, Y, N, WE_KEY, 26, 0, 0},
    {"Ctrl+Shift+Z", WM_CHAR, 26, 1, Y, Y, WE_KEY, CtrlShift('Z'), 0, 0},
    {"Tab character", WM_CHAR, 9, 1, N, N, WE_KEY, 9, 0, 0},
    {"Shift+Tab character", WM_CHAR, 9, 1, N, Y, WE_KEY, -136, 0, 0},
    {"Enter", WM_CHAR, 13, 1, N, N, WE_KEY, 13, 0, 0},
    {"Shift+Enter", WM_CHAR, 13, 1, N, Y, WE_KEY, -140, 0, 0},
    {"Backspace", WM_CHAR, 8, 1, N, N, WE_KEY, -6, 0, 0},
    {"Shift+Backspace", WM_CHAR, 8, 1, N, Y, WE_KEY, -135, 0, 0},
    {"Escape", WM_CHAR, 27, 1, N, Y, WE_KEY, -7, 0, 0},
    {"Alt+x", WM_CHAR, 'x', 1 | kAltBit, N, N, WE_KEY, 'x', 32, 0},
    {"Latin-1 from the low byte", WM_CHAR, 0x1E9, 1, N, N, WE_KEY, 0xE9, 0, 0},
    // Commands and notifications.
    {"menu command", WM_COMMAND, CMD_DEBUG_MANUAL_BACKGROUND, 0, N, N, WE_COMMAND, CMD_DEBUG_MANUAL_BACKGROUND, 0, 0},
    {"button command", WM_COMMAND, Notified(1001, 0), 0x1234, N, N, WE_COMMAND, CMD_WINDOW_NEW, 0x1234, 0},
    {"edit changed", WM_COMMAND, Notified(1002, 0x300), 0x1234, N, N, WE_COMMAND, CMD_WINDOW_PROJECT_INFO, 0x1234, 0},
    {"selection changed", WM_COMMAND, Notified(1003, 1), 0x1234, N, N, WE_SELECTION_CHANGED, 1003, 0x1234, 0},
    {"edit focus", WM_COMMAND, Notified(1004, 256), 0x1234, N, N, WE_CONTROL_FOCUS, 1004, 0x1234, 0},
    {"edit blur", WM_COMMAND, Notified(1005, 512), 0x1234, N, N, WE_CONTROL_BLUR, 1005, 0x1234, 0},
    {"tab click", WM_NOTIFY, 0, Ptr(tabClick), N, N, WE_TAB_NOTIFY, 0, 77, NM_CLICK},
    {"tab changing", WM_NOTIFY, 0, Ptr(tabChanging), N, N, WE_TAB_NOTIFY, 1, 78, TCN_SELCHANGING},
    {"tab changed", WM_NOTIFY, 0, Ptr(tabChanged), N, N, WE_TAB_NOTIFY, 2, 79, TCN_SELCHANGE},
    {"other notification", WM_NOTIFY, 0, Ptr(otherNotify), N, N, WE_NONE, 0, 0, 0},
    {"notification without header", WM_NOTIFY, 0, 0, N, N, WE_NONE, 0, 0, 0},
    {"menu opening", WM_INITMENU, 5, 0, N, N, WE_INIT_MENU, 0, 0, 0},
    {"dialog opening", WM_INITDIALOG, 5, 0, N, N, WE_INIT_DIALOG, 0, 0, 0},
    {"timer", WM_TIMER, 111, 0, N, N, WE_TIMER, 111, 0, 0},
    {"focus gained", WM_SETFOCUS, 0, 0, N, N, WE_FOCUS_GAINED, 0, 0, 0},
    {"focus lost", WM_KILLFOCUS, 0, 0, N, N, WE_FOCUS_LOST, 0, 0, 0},
    {"size", WM_SIZE, 0, MakeLParam(10, 10), N, N, WE_NONE, 0, 0, 0},
};

TEST_F(WinEvents, TranslateTable)
{
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        // Both keys are set for every row, pressed or released, so nothing carries over from the
        // row before. UpdateModifierKeys then brings theKeyState in line, which also undoes the
        // Shift flag a mouse row may have left.
        SetKeyHeld(VK_CONTROL, c.ctrl);
        SetKeyHeld(VK_SHIFT, c.shift);
        UpdateModifierKeys();
        WinEvent e;
        // Starting from a nonzero value exposes a field that Translate leaves untouched, above all
        // in the WE_NONE rows, where zeros are expected.
        e.kind = 99; e.code = 99; e.extra = 99; e.buttons = 99; // cleared by every translation
        const bool translated = e.Translate(300, nullptr, c.message, c.wParam, c.lParam);
        EXPECT_EQ(translated, c.kind != WE_NONE);
        // The raw message is kept in the event even when it translates to nothing.
        EXPECT_EQ(e.message, c.message);
        EXPECT_EQ(e.wParam, c.wParam);
        EXPECT_EQ(e.lParam, c.lParam);
        EXPECT_EQ(e.kind, c.kind);
        EXPECT_EQ(e.code, c.code);
        EXPECT_EQ(e.extra, c.extra);
        EXPECT_EQ(e.buttons, c.buttons);
    }
}

TEST_F(WinEvents, ModifierFlagsFollowKeysAndMouse)
{
    SetKeyHeld(VK_CONTROL, true);
    SetKeyHeld(VK_SHIFT, true);
    WinEvent e;
    e.Translate(100, nullptr, WM_KEYDOWN, VK_F1, 1); // a key-down reads the held keys
    EXPECT_TRUE(theKeyState.ctrl && theKeyState.shift && theKeyState.ctrlAndShift);
    // A mouse message carries Shift only; Ctrl stays as the keys left it.
    e.Translate(100, nullptr, WM_MOUSEMOVE, MK_CONTROL, 0);
    // Shift is still held down, but the move came without MK_SHIFT, and the mouse message wins.
    EXPECT_FALSE(theKeyState.shift);
    EXPECT_TRUE(theKeyState.ctrl);
    // Releasing the key changes only the held state. The flag in theKeyState stays set until
    // UpdateModifierKeys runs below, which is why Ctrl still reads as down after the press.
    SetKeyHeld(VK_CONTROL, false);
    e.Translate(100, nullptr, WM_LBUTTONDOWN, MK_SHIFT | MK_CONTROL, 0);
    EXPECT_TRUE(theKeyState.shift);
    EXPECT_TRUE(theKeyState.ctrl);
    UpdateModifierKeys();
    EXPECT_FALSE(theKeyState.ctrl);
    EXPECT_TRUE(theKeyState.shift) << "Shift is still held";
    EXPECT_FALSE(theKeyState.ctrlAndShift);
}

TEST_F(WinEvents, PaintPacksTheWholeClientAreaBottomUp)
{
    RegisterClass("Kx-Pane", DefWindowProc);
    Window* w = CreateWindow("Kx-Pane", "", nullptr, Rect{0, 0, 200, 150});
    WinEvent e;
    // The call passes only the height, so the width of 200 has to come from the window itself.
    ASSERT_TRUE(e.Translate(150, w, WM_PAINT, 0, 0));
    EXPECT_EQ(e.kind, WE_PAINT);
    EXPECT_EQ(e.code, 0 * 65536 + 0);     // lower-left corner (0, 0)
    // Each corner is packed with y in the high word and x in the low word. The upper-right corner
    // is the full size, 200 and 150, not the last pixel at 199 and 149.
    EXPECT_EQ(e.extra, 150 * 65536 + 200); // upper-right corner (200, 150)
}

// Messages go straight to Translate and are never dispatched, so timer 1 has to stop after one
// event without help from a window procedure.
TEST_F(WinEvents, TitleTimerFiresOnceOthersKeepFiring)
{
    RegisterClass("Kx-Pane", DefWindowProc);
    Window* w = CreateWindow("Kx-Pane", "", nullptr, Rect{0, 0, 10, 10});
    SetTimer(w, 1, 5);
    SetTimer(w, 2, 5);
    int ones = 0, twos = 0;
    const uint32_t end = GetTickCount() + 200;
    while (GetTickCount() < end) {
        Message msg;
        // Empties the queue before each sleep. Translate has to run first in the condition below,
        // since it fills in the kind that is tested after it.
        while (PeekMessage(msg, nullptr, 0, 0, PM_REMOVE)) {
            WinEvent e;
            if (e.Translate(10, msg.window, msg.message, msg.wParam, msg.lParam) && e.kind == WE_TIMER)
                (e.code == 1 ? ones : twos)++;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    EXPECT_EQ(ones, 1);
    // A 5 ms timer could fire about 40 times in 200 ms; the low bound leaves room for a slow
    // machine.
    EXPECT_GT(twos, 3);
}

// The keys a user types reach the program as the same events on every back
// end; the toolkit back end's half of this is FltkKeys.
TEST_F(WinEvents, InjectedKeysGiveTheKeyEvents)
{
    RegisterClass("Kx-Pane", DefWindowProc);
    Window* w = CreateWindow("Kx-Pane", "", nullptr, Rect{0, 0, 10, 10}, true);
    // Key strokes go to the window with the focus, so this has to come before the injection.
    SetFocus(w);
    InjectKeyScript();
    EXPECT_EQ(PumpKeyEvents(10), KeyScriptEvents());
    // The script has to release each modifier it presses, and the flags have to follow.
    EXPECT_FALSE(theKeyState.shift || theKeyState.ctrl || theKeyState.alt);
}

} // namespace
