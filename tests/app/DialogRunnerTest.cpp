// The dialog runner on the headless back end: a script of user actions plays
// the user, through the dialog's own procedure.
#include "app/DialogRunner.h"
#include "app/Settings.h"
#include "app/BaseDialog.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "support/Headless.h"

#include <cstdio>
#include <fstream>
#include <functional>
#include <optional>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

namespace {

using plat::DialogAction;

// A dialog that records the events it receives and ends with OK and Cancel as
// dialogs do; anything else goes to the default answer.
class Probe : public BaseDialog {
public:
    // The name picks the template that RunDialog looks up. The default fits the tests that need
    // many kinds of control, while others pass "License", "Sizing" or a name with no template.
    explicit Probe(const char* name = "EveryControl") : BaseDialog(name) {}
    std::vector<std::pair<int, int>> events; // kind, code
    // Runs inside WE_INIT_DIALOG, when the controls already exist and the dialog is current, so it
    // may fill lists, set texts and move the focus. The tests' lambdas capture locals by
    // reference, so those locals must outlive RunDialog.
    std::function<void()> onOpen;
    std::function<void()> onOK;
    // When false, codes 1 and 2 fall through to BaseDialog::HandleEvent, so the same class also
    // tests the default way of ending a dialog. In that case onOK is not called.
    bool endsItself = true;

    // Events are recorded before they are handled, so one that ends the dialog is in the list too.
    // Paint and empty events are left out because the tests compare the list exactly, and a
    // repaint must not change it.
    int32_t HandleEvent(WinEvent* e) override
    {
        if (e->kind != WE_NONE && e->kind != WE_PAINT) events.emplace_back(e->kind, e->code);
        // With onOpen set the event stops here and the base class never sees it. Without it the
        // base class answers the opening event.
        if (e->kind == WE_INIT_DIALOG && onOpen) {
            onOpen();
            return 0;
        }
        // onOK has to run before EndModalDialog: it reads the controls through helpers that answer
        // only for the current dialog.
        if (endsItself && e->kind == WE_COMMAND && (e->code == 1 || e->code == 2)) {
            if (e->code == 1 && onOK) onOK();
            EndModalDialog(this, e->code);
            return 1;
        }
        return BaseDialog::HandleEvent(e);
    }
};

class DialogRunner : public HeadlessTest {
protected:
    // The stack, the remembered positions and the settings are globals, so each test starts from
    // fresh ones. The tool tip flag is set because the nesting test expects it to go off while
    // dialogs are open and to come back afterwards.
    void SetUp() override
    {
        HeadlessTest::SetUp();
        std::string errors;
        ASSERT_TRUE(plat::LoadDialogTemplateFolder(std::string(KX_TEST_DATA_DIR) + "/dialogs", &errors)) << errors;
        theDialogStack = DialogStack{};
        theDialogPositions = DialogPositionGroups{};
        theSettings.guiSettings |= GUI_TOOL_TIPS;
        plat::RegisterClass("Owner", plat::DefWindowProc);
    }
    // A refused user action leaves a text in dialogScriptErrors, and that fails the test here. A
    // test that expects refusals must compare and then clear the list itself. The call to front()
    // is reached only when the list is not empty, since a passing check does not evaluate its
    // message.
    void TearDown() override
    {
        EXPECT_TRUE(plat::Headless().dialogScriptErrors.empty()) << plat::Headless().dialogScriptErrors.front();
        EXPECT_EQ(theDialogStack.depth, 0);
        HeadlessTest::TearDown();
    }
    // RunDialog returns only once the dialog has ended, so the actions must be queued before it is
    // called.
    void Script(const std::vector<DialogAction>& actions) { plat::Headless().QueueDialogActions(actions); }
    plat::Window* Owner(int left, int top, int right, int bottom)
    {
        return plat::CreateWindowStyled("Owner", "owner", plat::WS_OVERLAPPEDWINDOW | plat::WS_VISIBLE, nullptr,
                                        plat::Rect{left, top, right, bottom});
    }
    // Records are in the order the dialogs opened, so with nested dialogs index 0 is the
    // outermost. An index past the end throws from at() and fails the test.
    const plat::HeadlessBackend::DialogRecord& Shown(size_t i) { return plat::Headless().shownDialogs.at(i); }
};

TEST_F(DialogRunner, ScriptedRunGivesTheNotificationsInOrderAndReturnsOK)
{
    Probe dialog;
    std::string typed;
    // The starting values differ from what the helpers can answer here: -1 from GetComboSelection
    // means no selection, so chosen starts at -2 to show whether onOK ran at all.
    int checked = -1, chosen = -2;
    dialog.onOpen = [&] {
        // The combo box keeps the rows in the order they are added, so clay is row 0 and
        // Select(1054, 1) below picks steel.
        for (const char* row : {"clay", "steel", "glass"}) AddComboString(1054, row);
        // With the focus already on 1000, the typing that follows adds no second focus event to
        // the list.
        dialog.FocusControl(1000);
    };
    dialog.onOK = [&] {
        typed = GetDialogItemText(&dialog, 1000);
        checked = dialog.IsChecked(1031);
        chosen = GetComboSelection(1054);
    };
    Script({DialogAction::TypeText(1000, "Sphere 1"), DialogAction::SetCheck(1031), DialogAction::Select(1054, 1),
            DialogAction::PressButton(1)});
    EXPECT_EQ(RunDialog(&dialog, nullptr), 1);
    const std::vector<std::pair<int, int>> expected = {
        {WE_INIT_DIALOG, 0},
        {WE_CONTROL_FOCUS, 1000}, // the dialog focused its name field
        {WE_CONTROL_BLUR, 1000},  // clicking the check box takes the focus away
        {WE_COMMAND, 1031},
        {WE_SELECTION_CHANGED, 1054},
        {WE_COMMAND, 1},
    };
    // The whole list is compared, so an extra, missing or swapped event fails. Typing the name
    // adds no entry of its own, and the blur must come before the check box's command.
    EXPECT_EQ(dialog.events, expected);
    EXPECT_EQ(typed, "Sphere 1");
    EXPECT_EQ(checked, 1);
    EXPECT_EQ(chosen, 1);
    ASSERT_EQ(plat::Headless().shownDialogs.size(), 1u);
    const auto& shown = Shown(0);
    EXPECT_EQ(shown.caption, "Every control");
    EXPECT_EQ(shown.result, 1);
    // What it showed when it opened, and when it ended.
    ASSERT_NE(shown.Opened(1054), nullptr);
    // The opening record is taken after onOpen has run, as it holds the rows added there. Adding
    // rows selects none of them, hence the selection of -1.
    EXPECT_EQ(shown.Opened(1054)->rows, (std::vector<std::string>{"clay", "steel", "glass"}));
    EXPECT_EQ(shown.Opened(1054)->selection, -1);
    EXPECT_TRUE(shown.Opened(1000)->focused);
    // The template makes 1201 disabled and 1202 hidden. The test of what the user cannot reach
    // relies on both.
    EXPECT_FALSE(shown.Opened(1201)->enabled);
    EXPECT_FALSE(shown.Opened(1202)->shown);
    EXPECT_EQ(shown.Closed(1054)->text, "steel");
    EXPECT_EQ(shown.Closed(1031)->check, 1);
}

TEST_F(DialogRunner, OnlyOKGivesOneWhateverEndsTheDialog)
{
    struct Case {
        const char* what;
        std::vector<DialogAction> actions;
        int result;
    } cases[] = {
        {"Escape", {DialogAction::PressEscape()}, 2},
        {"close box", {DialogAction::CloseBox()}, 2},
        {"Cancel", {DialogAction::PressButton(2)}, 2},
        {"nothing scripted", {}, 2},
        {"Enter", {DialogAction::PressEnter()}, 1},
        {"OK", {DialogAction::PressButton(1)}, 1},
        {"Reset, then Enter", {DialogAction::PressButton(3), DialogAction::PressEnter()}, 1},
        {"window destroyed under it",
         {DialogAction::Run([](plat::Dialog& d) { plat::DestroyWindow(d.GetWindow()); })},
         2},
    };
    // Each way of ending runs twice, with a new Probe each time, and must give the same result
    // whether the dialog or the base class handles the ending.
    for (const Case& c : cases) {
        // A dialog of its own OK handling, and one that leaves OK and Cancel to
        // the default answer: callers must never apply what the user cancelled.
        for (bool own : {true, false}) {
            Probe dialog;
            dialog.endsItself = own;
            // The action list may be empty. A dialog with no actions left to play ends with 2, as
            // if cancelled, so a short script does not hang the test.
            Script(c.actions);
            EXPECT_EQ(RunDialog(&dialog, nullptr), c.result) << c.what << (own ? "" : ", default answer");
        }
    }
    // The dialog procedure's own default step (no dialog object current) too.
    Script({DialogAction::PressButton(2)});
    // DialogBox is called directly here, so no BaseDialog receives the events and DialogProc
    // itself has to end the dialog with the code of the button.
    EXPECT_EQ(plat::DialogBox("EveryControl", nullptr, DialogProc), 2);
    Script({DialogAction::PressEnter()});
    EXPECT_EQ(plat::DialogBox("EveryControl", nullptr, DialogProc), 1);
    // A template that cannot be shown.
    Probe missing("NoSuchTemplate");
    // -1 keeps a dialog that could not be shown apart from 1 for OK, 2 for cancelled and the 0
    // that the nesting test gets for a refused one.
    EXPECT_EQ(RunDialog(&missing, nullptr), -1);
}

TEST_F(DialogRunner, NestedDialogsStackUpToTenAndTheEleventhIsRefused)
{
    // dialogs[0] is opened by the test and the other ten by the script. The stack takes indices 0
    // to 9, so dialogs[10] is the eleventh.
    Probe dialogs[11];
    int results[11] = {};
    bool toolTipsWhileOpen = true;
    std::vector<plat::Window*> windows;
    plat::Window* owner = Owner(100, 100, 900, 700);
    // Each dialog opens the next from a button press: the script's next action
    // goes to whichever dialog is on top.
    std::vector<DialogAction> script;
    // k is captured by value because the actions run after the loop has ended; the other locals
    // are still alive then and go by reference. Action k runs in dialogs[k - 1]: action 3 stores
    // the window of dialogs[2] and then opens dialogs[3].
    for (int k = 1; k <= 10; k++)
        script.push_back(DialogAction::Run([&, k](plat::Dialog& top) {
            windows.push_back(top.GetWindow());
            toolTipsWhileOpen = toolTipsWhileOpen && (theSettings.guiSettings & GUI_TOOL_TIPS) != 0;
            // This call does not return while the nested dialog is open, so the next action is
            // played inside it. The results are therefore written from the innermost dialog
            // outwards.
            results[k] = RunDialog(&dialogs[k], top.GetWindow());
        }));
    Script(script);
    // The tenth action's call is refused and returns 0 at once. The script is then used up, so the
    // ten open dialogs end one after another with 2. The refused dialog leaves no record, which is
    // why ten are counted below.
    results[0] = RunDialog(&dialogs[0], owner);
    EXPECT_EQ(results[10], 0) << "the eleventh is refused";
    for (int k = 0; k < 10; k++) EXPECT_EQ(results[k], 2) << k;
    EXPECT_EQ(plat::Headless().shownDialogs.size(), 10u);
    EXPECT_FALSE(toolTipsWhileOpen);
    EXPECT_TRUE(theSettings.guiSettings & GUI_TOOL_TIPS) << "restored afterwards";
    // A nested dialog opens 25 pixels right of and below its owner.
    ASSERT_EQ(windows.size(), 10u);
    // The loop starts at 1 because the first dialog is placed by its owner window and has no
    // dialog below it. The steps add up: the tenth dialog opens 225 pixels right of the first.
    for (size_t k = 1; k < 10; k++) {
        EXPECT_EQ(Shown(k).rect.left, Shown(k - 1).rect.left + 25);
        EXPECT_EQ(Shown(k).rect.top, Shown(k - 1).rect.top + 25);
    }
}

TEST_F(DialogRunner, AClickOnTheLowerDialogLeavesTheNestedOneInFrontAndHelpersFollowTheTop)
{
    // The first action opens the upper dialog and stays inside RunDialog while the second action
    // and Escape are played there. Once Escape has ended the upper dialog, the last two actions go
    // to the lower one.
    Probe lower, upper;
    lower.onOpen = [&] { lower.SetControlText(1000, "lower"); };
    std::string whileNested = "?", afterwards;
    plat::LRESULT activated = -1;
    plat::Window* front = nullptr;
    plat::Window* upperWindow = nullptr;
    Script({DialogAction::Run([&](plat::Dialog&) { RunDialog(&upper, plat::GetForegroundWindow()); }),
            DialogAction::Run([&](plat::Dialog& top) {
                upperWindow = top.GetWindow();
                // Sending WM_ACTIVATE straight to the procedure stands for a click on the lower
                // dialog. The procedure must answer 0 and leave the upper window in the
                // foreground.
                activated = DialogProc(GetDialogWindow(&lower), plat::WM_ACTIVATE, 1, 0);
                front = plat::GetForegroundWindow();
                whileNested = GetDialogItemText(&lower, 1000);
                EXPECT_NE(GetDialogWindow(&lower), nullptr) << "still open below";
            }),
            DialogAction::PressEscape(),
            DialogAction::Run([&](plat::Dialog&) { afterwards = GetDialogItemText(&lower, 1000); }),
            DialogAction::PressButton(1)});
    EXPECT_EQ(RunDialog(&lower, nullptr), 1);
    EXPECT_EQ(activated, 0);
    EXPECT_EQ(front, upperWindow);
    EXPECT_EQ(whileNested, "") << "not the current dialog";
    EXPECT_EQ(afterwards, "lower") << "current again";
    EXPECT_EQ(GetDialogWindow(&lower), nullptr);
}

TEST_F(DialogRunner, PlacementCentresRemembersOKOnlyAndKeepsTheCornerOnScreen)
{
    // The headless screen is one 1920 by 1080 monitor.
    const plat::DialogLayout size = plat::LayoutDialog(*plat::FindDialogTemplate("EveryControl"));
    // The rectangle returned is the one the dialog opened with, not the one moveTo gave it, so a
    // run can move the dialog and still check its first place. All runs share the general position
    // group, which carries what an OK stored into the next run.
    auto run = [&](plat::Window* owner, std::vector<DialogAction> script) {
        Probe dialog;
        dialog.SetPositionGroup(theDialogPositions.general);
        Script(script);
        RunDialog(&dialog, owner);
        return plat::Headless().shownDialogs.back().rect;
    };
    auto moveTo = [](int x, int y) {
        return DialogAction::Run([x, y](plat::Dialog& d) {
            plat::Rect r = plat::GetWindowRect(d.GetWindow());
            plat::MoveWindow(d.GetWindow(), x, y, r.Width(), r.Height(), false);
        });
    };
    // The right edge of 901 makes the sum odd: 1001 / 2 gives 500, and half the dialog's width is
    // taken off after that. Halving in another order could be one pixel out.
    plat::Window* owner = Owner(100, 100, 901, 700);
    plat::Rect r = run(owner, {moveTo(300, 250), DialogAction::PressButton(2)});
    EXPECT_EQ(r.left, (100 + 901) / 2 - size.width / 2) << "centred the first time";
    EXPECT_EQ(r.top, (100 + 700) / 2 - size.height / 2);
    EXPECT_FALSE(theDialogPositions.general.remembered) << "Cancel remembers nothing";
    run(owner, {moveTo(300, 250), DialogAction::PressButton(1)});
    EXPECT_TRUE(theDialogPositions.general.remembered);
    // What is stored is the offset from the owner's corner, not a screen position: 300 - 100 gives
    // 200 and 250 - 100 gives 150.
    EXPECT_EQ(theDialogPositions.general.x, 200);
    EXPECT_EQ(theDialogPositions.general.y, 150);
    plat::Window* other = Owner(400, 300, 500, 400);
    r = run(other, {moveTo(0, 0), DialogAction::PressButton(2)});
    // The new owner stands at (400, 300), so the dialog opens at 400 + 200 and 300 + 150. Had
    // Cancel stored the move to (0, 0), x would now be -400.
    EXPECT_EQ(r.left, 600) << "the remembered offset from the new owner";
    EXPECT_EQ(r.top, 450);
    EXPECT_EQ(theDialogPositions.general.x, 200) << "Cancel left it";

    // Off the screen: the corner comes 50 pixels inside.
    plat::Window* far = Owner(5000, 4000, 5200, 4200);
    plat::Window* before = Owner(-3000, -3000, -2900, -2900);
    // Forgetting the offset brings back centring for the runs that follow. Their scripts are
    // empty, so they end with 2 and store nothing between them.
    theDialogPositions.general = DialogPositionGroup{};
    // The owner's centre is (5100, 4100), beyond the right and bottom edges, so the corner is
    // pulled back to (1870, 1030). The second owner lies beyond the left and top edges and gives
    // (50, 50).
    r = run(far, {});
    EXPECT_EQ(r.left, 1920 - 50);
    EXPECT_EQ(r.top, 1080 - 50);
    r = run(before, {});
    EXPECT_EQ(r.left, 50);
    EXPECT_EQ(r.top, 50);
    // Without an owner it is centred on the screen.
    r = run(nullptr, {});
    EXPECT_EQ(r.left, 960 - size.width / 2);
    EXPECT_EQ(r.top, 540 - size.height / 2);
}

TEST_F(DialogRunner, ListComboAndTextHelpersActOnTheCurrentDialog)
{
    Probe dialog;
    Probe other;
    // The checks run inside an action because the helpers need a current dialog. The other Probe
    // is never run, so it has no window at any time.
    Script({DialogAction::Run([&](plat::Dialog& d) {
                AddListString("beta");
                AddListString("Alpha");
                AddListString("gamma");
                EXPECT_EQ(GetListItemText(0), "Alpha") << "list 1021 is sorted";
                EXPECT_EQ(GetListItemText(2), "gamma");
                EXPECT_EQ(GetListItemText(3), "");
                EXPECT_EQ(GetListSelection(), -1);

                // The same text twice gives two rows. That tells the search orders apart: "x" is
                // found in row 2, where a search beginning at row 0 would answer 0.
                for (const char* row : {"x", "Y", "x"}) AddComboString(1054, row);
                EXPECT_EQ(FindComboString(1054, "y"), 1) << "case is ignored";
                EXPECT_EQ(FindComboString(1054, "x"), 2) << "row 0 is looked at last";
                EXPECT_EQ(FindComboString(1054, "z"), -1);
                std::string text = "left over";
                EXPECT_TRUE(GetComboItemText(1054, 1, &text));
                EXPECT_EQ(text, "Y");
                // The string still holds "Y" from the read before. A failed read must return false
                // and also empty it, so that a caller who ignores the result gets no stale text.
                EXPECT_FALSE(GetComboItemText(1054, 3, &text));
                EXPECT_EQ(text, "") << "no made-up text for a missing row";
                EXPECT_FALSE(GetComboItemText(1054, -1, &text));
                uint32_t value = 0;
                // Success is reported apart from the value, so all 32 bits are free for data. This
                // value has its top bit set and must come back unchanged.
                EXPECT_TRUE(SetComboItemData(1054, 2, 0xDEADBEEF));
                EXPECT_TRUE(GetComboItemData(1054, 2, &value));
                EXPECT_EQ(value, 0xDEADBEEFu);
                EXPECT_FALSE(SetComboItemData(1054, 3, 1));
                EXPECT_FALSE(GetComboItemData(1054, 3, &value));
                ResetComboBox(1054);
                EXPECT_EQ(AddComboString(1054, "only"), 0);
                EXPECT_EQ(AddComboString(9999, "nowhere"), -1);

                // Texts are read whole, however long.
                const std::string longText(70000, 'k');
                // 70000 characters are more than a 16-bit length can count (65535), so a fixed
                // buffer or a short length would cut the text.
                dialog.SetControlText(1000, longText.c_str());
                EXPECT_EQ(GetDialogItemText(&dialog, 1000), longText);
                // Other dialog objects are not current: nothing happens to or for them.
                EXPECT_EQ(GetDialogItemText(&other, 1000), "");
                EXPECT_EQ(CheckDialogButton(&other, 1031, 1), 0);
                EXPECT_EQ(CheckDialogButton(&dialog, 1031, 1), 1);
                // Both dialog objects use the same control ids. A call for the wrong object must
                // not fall through to control 1000 of the dialog that is open.
                EnableDialogItem(&other, 1000, false);
                EXPECT_TRUE(d.IsEnabled(1000));
                EnableDialogItem(&dialog, 1000, false);
                EXPECT_FALSE(d.IsEnabled(1000));

                // Rectangles count y up from the bottom of the dialog's client area.
                plat::Window* edit = plat::GetDlgItem(d.GetWindow(), 1000);
                // The flip is made against the client height. With a height of 300, a control from
                // 20 to 40 counted downwards has its top at 280 and its bottom at 260, so top is
                // the larger number.
                const int h = plat::GetClientRect(d.GetWindow()).Height();
                int left = 0, right = 0, bottom = 0, top = 0;
                ASSERT_TRUE(GetControlRect(edit, &left, &right, &bottom, &top));
                EXPECT_EQ(top, h - edit->rect.top);
                EXPECT_EQ(bottom, h - edit->rect.bottom);
                // Adding 5 to left and right moves the control right, and taking 3 from bottom and
                // top moves it down, as y counts upwards. Reading it back must give the same
                // numbers.
                ASSERT_TRUE(SetControlRect(edit, left + 5, right + 5, bottom - 3, top - 3));
                EXPECT_EQ(d.GetRect(1000).left, edit->rect.left);
                int l2, r2, b2, t2;
                GetControlRect(edit, &l2, &r2, &b2, &t2);
                EXPECT_EQ(l2, left + 5);
                EXPECT_EQ(t2, top - 3);
                int bl, bb, br, bt;
                // The variables go in here as left, bottom, right, top, while GetControlRect above
                // takes left, right, bottom, top. An unknown id gives false.
                EXPECT_TRUE(dialog.GetControlBounds(1000, &bl, &bb, &br, &bt));
                EXPECT_EQ(bt, top - 3);
                EXPECT_FALSE(dialog.GetControlBounds(4242, &bl, &bb, &br, &bt));
            }),
            DialogAction::PressButton(1)});
    EXPECT_EQ(RunDialog(&dialog, nullptr), 1);
    // Without a dialog the helpers answer as for nothing found.
    EXPECT_EQ(GetListSelection(), -1);
    EXPECT_EQ(FindComboString(1054, "x"), -1);
}

TEST_F(DialogRunner, FolderTextsGiveAFolderOrNothing)
{
    const std::string folder = MakeTempFolder();
    const std::string file = folder + "/scene.vqm";
    // The temporary stream closes at the end of the statement, so the file is on disk before a
    // dialog asks about it.
    std::ofstream(file) << "x";
    struct Case {
        std::string typed;
        std::optional<std::string> folder;
    } cases[] = {
        {"", std::string(".")},
        {file, folder + "/"},
        {folder, folder},
        {folder + "/missing/", std::nullopt},
        {file + "/below", std::nullopt},
    };
    for (const Case& c : cases) {
        Probe dialog;
        // "unset" is neither an expected folder nor the empty optional, so a script whose action
        // never ran cannot pass for a correct answer.
        std::optional<std::string> got = std::string("unset");
        Script({DialogAction::TypeText(1000, c.typed),
                DialogAction::Run([&](plat::Dialog&) { got = GetDialogFolderText(&dialog, 1000); })});
        RunDialog(&dialog, nullptr);
        EXPECT_EQ(got, c.folder) << c.typed;
    }
    // rmdir removes only an empty folder, so the file has to go first.
    std::remove(file.c_str());
    rmdir(folder.c_str());
}

TEST_F(DialogRunner, TheUserCannotReachWhatIsHiddenDisabledOrReadOnly)
{
    Probe dialog("License");
    // Read-only binds the user, not the program: this text is set, while the typing scripted below
    // is refused and leaves it as it was.
    dialog.onOpen = [&] { dialog.SetControlText(1000, "1. OWNERSHIP:\r\n..."); };
    Script({DialogAction::TypeText(1000, "mine now"), DialogAction::PressButton(1)});
    EXPECT_EQ(RunDialog(&dialog, nullptr), 1);
    ASSERT_EQ(plat::Headless().dialogScriptErrors.size(), 1u);
    EXPECT_EQ(plat::Headless().dialogScriptErrors[0], "License: control 1000 is read-only");
    EXPECT_EQ(Shown(0).Closed(1000)->text, "1. OWNERSHIP:\r\n...");
    plat::Headless().dialogScriptErrors.clear();

    Probe every;
    // A refused action is reported and skipped, and the script goes on, so Escape still ends the
    // dialog. The list 1021 is reachable but empty, which is why its error names the row.
    Script({DialogAction::TypeText(1202, "hidden"), DialogAction::PressButton(1201), DialogAction::Select(1021, 0),
            DialogAction::PressEscape()});
    EXPECT_EQ(RunDialog(&every, nullptr), 2);
    EXPECT_EQ(plat::Headless().dialogScriptErrors,
              (std::vector<std::string>{"EveryControl: control 1202 cannot be reached",
                                        "EveryControl: control 1201 cannot be reached",
                                        "EveryControl: control 1021 has no row 0"}));
    plat::Headless().dialogScriptErrors.clear();
}

TEST_F(DialogRunner, RadioSliderSpinAndOwnerDrawnReachTheProcedure)
{
    std::vector<std::pair<uint32_t, plat::WPARAM>> scrolls;
    // Reads the raw message and wParam, which the list of kinds and codes in Probe does not keep.
    // The pointer is used without a check, so it must be set before the dialog runs.
    struct Scrolls : Probe {
        std::vector<std::pair<uint32_t, plat::WPARAM>>* seen = nullptr;
        int32_t HandleEvent(WinEvent* e) override
        {
            if (e->message == plat::WM_HSCROLL || e->message == plat::WM_VSCROLL) seen->emplace_back(e->message, e->wParam);
            return Probe::HandleEvent(e);
        }
    } probe;
    probe.seen = &scrolls;
    probe.onOpen = [&] {
        plat::Dialog* d = plat::DialogOf(GetDialogWindow(&probe));
        d->SetRange(1100, 0, 10);
        d->SetRange(1101, 1, 5);
        // Checking a button from the program sends no command: 1062 is missing from the commands
        // compared at the end, while the user's click on 1063 is there.
        CheckDialogButton(&probe, 1062, 1);
    };
    int first = -1, second = -1;
    Script({DialogAction::SetCheck(1063), DialogAction::Slide(1100, 40), DialogAction::Slide(1101, 3),
            DialogAction::PressButton(1200), DialogAction::Run([&](plat::Dialog& d) {
                first = d.GetCheck(1062);
                second = d.GetCheck(1063);
            }),
            DialogAction::PressEnter()});
    EXPECT_EQ(RunDialog(&probe, nullptr), 1);
    EXPECT_EQ(first, 0) << "one radio button of a group is checked";
    EXPECT_EQ(second, 1);
    // The slide to 40 is cut to the range's upper end, 10, and reported twice, as a position and
    // as the end of the drag. Control 1101 scrolls vertically, keeps its 3 and sends one message.
    const std::vector<std::pair<uint32_t, plat::WPARAM>> expected = {
        {plat::WM_HSCROLL, plat::MakeWParam(plat::TB_THUMBPOSITION, 10)}, // kept inside its range
        {plat::WM_HSCROLL, plat::MakeWParam(plat::TB_ENDTRACK, 10)},
        {plat::WM_VSCROLL, plat::MakeWParam(plat::SB_THUMBPOSITION, 3)},
    };
    EXPECT_EQ(scrolls, expected);
    // Clicks reach the procedure as commands; Enter gives the default button.
    std::vector<int> commands;
    for (auto [kind, code] : probe.events)
        if (kind == WE_COMMAND) commands.push_back(code);
    EXPECT_EQ(commands, (std::vector<int>{1063, 1200, 1}));
}

} // namespace

namespace {

// A resized dialog is told its new client size before it sees the size
// message, and lays itself out again after.
TEST_F(DialogRunner, ResizingTellsTheSizeFirstAndRelayoutsAfter)
{
    // The overrides write down the order of the calls. The size setters pass the value on to the
    // base class, so clientHeight can be checked after the run, while Relayout only records.
    struct Sized : Probe {
        std::vector<std::string> calls;
        void SetHeight(int32_t h) override
        {
            calls.push_back("height " + std::to_string(h));
            Probe::SetHeight(h);
        }
        void SetWidth(int32_t w) override
        {
            calls.push_back("width " + std::to_string(w));
            Probe::SetWidth(w);
        }
        void Relayout() override { calls.push_back("relayout"); }
        int32_t HandleEvent(WinEvent* e) override
        {
            if (e->message == plat::WM_SIZE) calls.push_back("size event");
            return Probe::HandleEvent(e);
        }
    } dialog;
    plat::Rect opened;
    Script({DialogAction::Run([&](plat::Dialog& d) {
                opened = plat::GetWindowRect(d.GetWindow());
                // Opening the dialog may make such calls too. Clearing them leaves just those
                // caused by the one MoveWindow below.
                dialog.calls.clear();
                plat::MoveWindow(d.GetWindow(), opened.left, opened.top, 500, 420, false);
            }),
            DialogAction::PressButton(1)});
    EXPECT_EQ(RunDialog(&dialog, nullptr), 1);
    EXPECT_EQ(dialog.calls, (std::vector<std::string>{"height 420", "width 500", "size event", "relayout"}));
    EXPECT_EQ(dialog.clientHeight, 420);

    // The user resizes only a resizable dialog, and never below its template's size.
    plat::DialogTemplate sizing;
    std::string error;
    ASSERT_TRUE(plat::ParseDialogTemplate("Sizing", "dialog \"Sizing\" columns=2 resizable\n"
                                                    "multi-line-edit id=1000 row=0 col=0 cols=2 rows=4\n",
                                          "Sizing.dlg", &sizing, &error))
        << error;
    // The template has to be added before a Probe named "Sizing" runs, because the dialog is found
    // by that name.
    plat::AddDialogTemplate(sizing);
    const plat::DialogLayout least = plat::LayoutDialog(sizing);
    Probe viewer("Sizing");
    // The lower limit works on each direction by itself: the width grows by 200, while the height
    // of 5 is raised to the template's own.
    Script({DialogAction::ResizeTo(least.width + 200, 5), DialogAction::PressEnter()});
    EXPECT_EQ(RunDialog(&viewer, nullptr), 1);
    EXPECT_EQ(viewer.clientWidth, least.width + 200);
    EXPECT_EQ(viewer.clientHeight, least.height);
    Probe fixed;
    Script({DialogAction::ResizeTo(900, 900), DialogAction::PressEnter()});
    EXPECT_EQ(RunDialog(&fixed, nullptr), 1);
    EXPECT_EQ(plat::Headless().dialogScriptErrors,
              (std::vector<std::string>{"EveryControl: the dialog has a fixed size"}));
    plat::Headless().dialogScriptErrors.clear();
}

} // namespace

// Texts a dialog sets as it opens are measured like the template's: a label,
// a list's rows and a combo box's rows that would be clipped make the dialog
// grow, and every control stays inside it.
TEST_F(DialogRunner, TextsSetOnOpeningFitTheirControls)
{
    Probe dialog;
    const std::string label = "Swatch of the material chosen for every selected face of the object";
    const std::string row = "a material name as long as a user may well type it";
    // The texts must be set while the dialog opens, since the growing tested here follows from
    // what the controls hold at that point.
    dialog.onOpen = [&] {
        dialog.SetControlText(1201, label.c_str());
        AddListString(row.c_str());
        AddComboString(1054, row.c_str());
    };
    bool checked = false;
    Script({DialogAction::Run([&](plat::Dialog& d) {
                const plat::Rect client = plat::GetClientRect(d.GetWindow());
                // The text area is what the control's rectangle leaves for text, so each kind of
                // control is measured by its own. The label may wrap and is checked in width and
                // height; list and combo rows stay on one line, so only their width counts.
                const plat::Rect labelArea = plat::ControlTextArea(plat::ControlKind::Label, d.GetRect(1201));
                const plat::DialogTextSize wrapped = plat::MeasureDialogText(label, labelArea.Width());
                EXPECT_LE(wrapped.width, labelArea.Width());
                EXPECT_LE(wrapped.height, labelArea.Height());
                const int rowWidth = plat::MeasureDialogText(row).width;
                EXPECT_GE(plat::ControlTextArea(plat::ControlKind::ListBox, d.GetRect(1021)).Width(), rowWidth);
                EXPECT_GE(plat::ControlTextArea(plat::ControlKind::ComboBox, d.GetRect(1054)).Width(), rowWidth);
                for (int id : {1000, 1021, 1054, 1201, 1, 2, 3}) {
                    const plat::Rect r = d.GetRect(id);
                    EXPECT_TRUE(r.left >= 0 && r.top >= 0 && r.right <= client.Width() && r.bottom <= client.Height())
                        << id;
                }
                EXPECT_EQ(dialog.clientWidth, client.Width()) << "the dialog was told its new size";
                checked = true;
            }),
            DialogAction::PressButton(1)});
    // The checks sit in an action, so the flag set as its last step proves that they ran.
    EXPECT_EQ(RunDialog(&dialog, nullptr), 1);
    EXPECT_TRUE(checked);
}
