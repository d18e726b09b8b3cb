// Dialogs on the toolkit back end under an X display (./test.sh starts Xvfb;
// a suite named "Fltk..." has the screen to itself): the dialog shows as
// widgets, xdotool plays the user. Without a display these tests are
// skipped, unless KX_REQUIRE_DISPLAY=1 says one was promised. With
// KX_SCREENSHOT_DIR set, the open dialog is photographed there.
#include "app/DialogRunner.h"
#include "app/BaseDialog.h"
#include "platform/Dialog.h"
#include "platform/Drawing2D.h"
#include "platform/Platform.h"
#include "platform/fltk/FltkBackend.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/Display.h"
#include "support/DisplayDialogs.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace {

class Probe : public BaseDialog {
public:
    Probe() : BaseDialog("EveryControl") {}
    std::vector<std::pair<int, int>> events;
    std::function<void()> onOpen, onPaint, onOK;

    int32_t HandleEvent(WinEvent* e) override
    {
        if (e->kind != WE_NONE && e->kind != WE_PAINT) events.emplace_back(e->kind, e->code);
        if (e->kind == WE_INIT_DIALOG && onOpen) {
            onOpen();
            return 0;
        }
        if (e->kind == WE_PAINT && onPaint) onPaint();
        if (e->kind == WE_COMMAND && (e->code == 1 || e->code == 2)) {
            if (e->code == 1 && onOK) onOK();
            EndModalDialog(this, e->code);
            return 1;
        }
        return BaseDialog::HandleEvent(e);
    }
};

class FltkDialog : public DisplayDialogTest {
protected:
    void SetUp() override
    {
        DisplayDialogTest::SetUp();
        if (!backend) return;
        std::string errors;
        ASSERT_TRUE(plat::LoadDialogTemplateFolder(std::string(KX_TEST_DATA_DIR) + "/dialogs", &errors)) << errors;
    }

    // The screen point of a point inside a control of the open dialog.
    static std::string At(const plat::Rect& dialog, const plat::Rect& control, int dx, int dy)
    {
        return std::to_string(dialog.left + control.left + dx) + " " + std::to_string(dialog.top + control.top + dy);
    }
};

TEST_F(FltkDialog, EveryControlShowsAndTheUserTypesChecksChoosesAndPressesEnter)
{
    Probe dialog;
    std::atomic<bool> opened{false};
    plat::Rect where, edit, check, list;
    dialog.onOpen = [&] {
        plat::Dialog* d = plat::DialogOf(GetDialogWindow(&dialog));
        for (const char* row : {"gamma", "Alpha", "beta"}) AddListString(row);
        for (const char* row : {"clay", "steel"}) AddComboString(1054, row);
        SetComboSelection(1054, 1);
        d->SetText(1001, "first line\r\nsecond line");
        d->SetRange(1100, 0, 10);
        d->SetPosition(1100, 4);
        d->SetRange(1101, 1, 5);
        d->SetPosition(1101, 2);
        CheckDialogButton(&dialog, 1062, 1);
        dialog.FocusControl(1000);
        where = plat::GetWindowRect(d->GetWindow());
        edit = d->GetRect(1000);
        check = d->GetRect(1031);
        list = d->GetRect(1021);
        opened = true;
    };
    dialog.onPaint = [&] {
        plat::Window* swatch = plat::GetDlgItem(GetDialogWindow(&dialog), 1200);
        plat::DrawingContext* dc = plat::GetWindowContext(swatch);
        dc->FillRect(0, 0, 48, 48, plat::Paint{false, 0x00FF00});
        plat::PresentWindowPicture(swatch);
    };
    std::string typed;
    int checked = -1, row = -2;
    uint32_t swatchPixel = 0;
    dialog.onOK = [&] {
        typed = GetDialogItemText(&dialog, 1000);
        checked = dialog.IsChecked(1031);
        row = GetListSelection();
        plat::Window* swatch = plat::GetDlgItem(GetDialogWindow(&dialog), 1200);
        int x = 24, y = 24;
        plat::ClientToScreen(swatch, x, y);
        plat::SyncScreen();
        std::vector<uint32_t> p = plat::CaptureScreen(x, y, 1, 1);
        swatchPixel = p.empty() ? 0 : p[0];
    };
    const char* shots = std::getenv("KX_SCREENSHOT_DIR");
    std::thread user([&] {
        for (int i = 0; i < 1200 && !opened; i++) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        Shell("timeout 30 xdotool search --sync --onlyvisible --name '^Every control$' >/dev/null");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Shell("xdotool mousemove --sync " + At(where, edit, 20, 10) + " click 1");
        Shell("xdotool type --delay 30 'Cube'");
        Shell("xdotool mousemove --sync " + At(where, check, 8, 12) + " click 1");
        Shell("xdotool mousemove --sync " + At(where, list, 20, 9) + " click 1");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (shots && *shots) Shell(std::string("import -window root '") + shots + "/dialog-every-control.png'");
        Shell("xdotool key Return");
    });
    const int result = RunDialog(&dialog, nullptr);
    user.join();
    EXPECT_EQ(result, 1);
    EXPECT_EQ(typed, "Cube");
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(row, 0) << "the first row of the sorted list";
    EXPECT_EQ(swatchPixel, 0x00FF00u) << "the owner-drawn area shows what the dialog drew";
    // The notifications in the order the user caused them.
    const std::vector<std::pair<int, int>> wanted = {{WE_INIT_DIALOG, 0},      {WE_CONTROL_FOCUS, 1000},
                                                     {WE_CONTROL_BLUR, 1000},  {WE_COMMAND, 1031},
                                                     {WE_SELECTION_CHANGED, 1021}, {WE_COMMAND, 1}};
    size_t next = 0;
    for (const auto& e : dialog.events)
        if (next < wanted.size() && e == wanted[next]) next++;
    EXPECT_EQ(next, wanted.size()) << "stopped before the notification " << next;
    EXPECT_EQ(dialog.events.back(), std::make_pair(int(WE_COMMAND), 1)) << "OK came last";
}

// A text field the dialog focuses holds its text selected: what the user
// types replaces the old text instead of joining it.
TEST_F(FltkDialog, TypingIntoAFocusedFieldReplacesItsText)
{
    Probe dialog;
    std::atomic<bool> opened{false};
    plat::Rect where;
    dialog.onOpen = [&] {
        plat::Dialog* d = plat::DialogOf(GetDialogWindow(&dialog));
        d->SetText(1000, "old.avi");
        dialog.FocusControl(1000);
        where = plat::GetWindowRect(d->GetWindow());
        opened = true;
    };
    std::string typed;
    dialog.onOK = [&] { typed = GetDialogItemText(&dialog, 1000); };
    std::thread user([&] {
        for (int i = 0; i < 1200 && !opened; i++) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        Shell("timeout 30 xdotool search --sync --onlyvisible --name '^Every control$' >/dev/null");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        // A click on the label gives the dialog the keyboard and leaves the focus in the field.
        Shell("xdotool mousemove --sync " + At(where, plat::Rect{10, 10, 20, 20}, 3, 3) + " click 1");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Shell("xdotool type --delay 30 'walk'");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Shell("xdotool key Return");
    });
    EXPECT_EQ(RunDialog(&dialog, nullptr), 1);
    user.join();
    EXPECT_EQ(typed, "walk");
}

// The whole text of a multi-line field selected and typed over: the keys
// after the first follow it, as the user typed them (the emptied text the
// deletion left must not reach the editor again and put the cursor before
// the first key).
TEST_F(FltkDialog, TypingOverTheSelectedTextOfAMultiLineFieldKeepsTheOrder)
{
    Probe dialog;
    std::atomic<bool> opened{false};
    plat::Rect where, notes, ok;
    dialog.onOpen = [&] {
        plat::Dialog* d = plat::DialogOf(GetDialogWindow(&dialog));
        d->SetText(1001, "$position = (0.0, 0.0, 0.0);");
        where = plat::GetWindowRect(d->GetWindow());
        notes = d->GetRect(1001);
        ok = d->GetRect(1);
        opened = true;
    };
    std::string typed;
    dialog.onOK = [&] { typed = GetDialogItemText(&dialog, 1001); };
    std::thread user([&] {
        for (int i = 0; i < 1200 && !opened; i++) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        Shell("timeout 30 xdotool search --sync --onlyvisible --name '^Every control$' >/dev/null");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Shell("xdotool mousemove --sync " + At(where, notes, 20, 10) + " click 1 sleep 0.2 key ctrl+a");
        Shell("xdotool type --delay 30 '$x = (1, 2);'");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Shell("xdotool mousemove --sync " + At(where, ok, 10, 8) + " click 1");
    });
    EXPECT_EQ(RunDialog(&dialog, nullptr), 1);
    user.join();
    EXPECT_EQ(typed, "$x = (1, 2);");
}

TEST_F(FltkDialog, EscapeCancels)
{
    Probe dialog;
    std::atomic<bool> opened{false};
    plat::Rect where;
    dialog.onOpen = [&] {
        where = plat::GetWindowRect(GetDialogWindow(&dialog));
        opened = true;
    };
    std::atomic<bool> ended{false};
    std::thread user([&] {
        for (int i = 0; i < 1200 && !opened; i++) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        Shell("timeout 30 xdotool search --sync --onlyvisible --name '^Every control$' >/dev/null");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        // A click on a label gives the dialog the keyboard, and nothing else.
        // A key sent before the dialog has the keyboard is lost on a busy
        // machine: press again while it stays open.
        for (int i = 0; i < 10 && !ended; i++) {
            Shell("xdotool mousemove --sync " + At(where, plat::Rect{10, 10, 20, 20}, 3, 3) + " click 1 key Escape");
            for (int j = 0; j < 20 && !ended; j++) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        }
    });
    EXPECT_EQ(RunDialog(&dialog, nullptr), 2);
    ended = true;
    user.join();
}

} // namespace

namespace {

// A dialog opened from a dialog's button shows in front of it, 25 pixels right
// and down; when it ends, the dialog below takes the keyboard again.
TEST_F(FltkDialog, ANestedDialogOpensInFrontAndTheOneBelowGoesOnAfterIt)
{
    class Outer : public Probe {
    public:
        BaseDialog about{"AboutBox"};
        int nested = -9;
        plat::Rect aboutRect;
        int32_t HandleEvent(WinEvent* e) override
        {
            if (e->kind == WE_COMMAND && e->code == 3) {
                nested = RunDialog(&about, GetDialogWindow(this));
                return 1;
            }
            return Probe::HandleEvent(e);
        }
    } outer;
    std::atomic<bool> opened{false};
    plat::Rect where, reset;
    outer.onOpen = [&] {
        plat::Dialog* d = plat::DialogOf(GetDialogWindow(&outer));
        where = plat::GetWindowRect(d->GetWindow());
        reset = d->GetRect(3);
        opened = true;
    };
    const char* shots = std::getenv("KX_SCREENSHOT_DIR");
    std::thread user([&] {
        for (int i = 0; i < 1200 && !opened; i++) std::this_thread::sleep_for(std::chrono::milliseconds(25));
        Shell("timeout 30 xdotool search --sync --onlyvisible --name '^Every control$' >/dev/null");
        std::this_thread::sleep_for(std::chrono::milliseconds(200));
        Shell("xdotool mousemove --sync " + At(where, reset, 20, 10) + " click 1");
        Shell("timeout 30 xdotool search --sync --onlyvisible --name '^About Kestrix$' >/dev/null");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        if (shots && *shots) Shell(std::string("import -window root '") + shots + "/dialog-nested-about.png'");
        // Into the About box (its top-left corner lies 25 pixels inside the one below).
        Shell("xdotool mousemove --sync " + At(where, plat::Rect{25, 25, 30, 30}, 15, 12) + " click 1 key Return");
        std::this_thread::sleep_for(std::chrono::milliseconds(300));
        Shell("xdotool mousemove --sync " + At(where, plat::Rect{10, 10, 20, 20}, 3, 3) + " click 1 key Escape");
    });
    EXPECT_EQ(RunDialog(&outer, nullptr), 2);
    user.join();
    EXPECT_EQ(outer.nested, 1) << "Enter in the About box: OK";
    EXPECT_EQ(theDialogStack.depth, 0);
}

} // namespace
