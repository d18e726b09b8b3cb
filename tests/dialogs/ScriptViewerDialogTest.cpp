// The script viewer run headless: the length it takes, what it hands back,
// and how its text box follows the dialog's size.
#include "DialogScriptFixture.h"

#include "dialogs/ScriptViewerDialog.h"
#include "platform/Dialog.h"

#include <string>
#include <vector>

using plat::DialogAction;

namespace {

using ScriptViewer = DialogScriptTest;

} // namespace

// 65,534 characters are shown, 65,535 refused with the outputs untouched.
TEST_F(ScriptViewer, TakesTextsUpTo65534Characters)
{
    std::string out = "kept";
    bool modified = true;
    EXPECT_EQ(RunScriptViewerDialog(std::string(65535, 'x'), &out, &modified), DIALOG_CANCEL);
    EXPECT_EQ(out, "kept");
    EXPECT_TRUE(modified);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Original string exceeds max supported length of 65535 "
                                                   "characters.\n\nPlease use an external editor."});

    Script({DialogAction::PressButton(1)});
    EXPECT_EQ(RunScriptViewerDialog(std::string(65534, 'x'), &out, &modified), DIALOG_OK);
    EXPECT_EQ(out.size(), 65534u);
    EXPECT_FALSE(modified);

    // An edit past the limit is refused after OK.
    Script({DialogAction::TypeText(1000, std::string(65535, 'y')), DialogAction::PressButton(1)});
    EXPECT_EQ(RunScriptViewerDialog("a = 1;", &out, &modified), DIALOG_CANCEL);
    EXPECT_TRUE(out.empty());
    EXPECT_FALSE(modified);
}

TEST_F(ScriptViewer, HandsBackTheEditedTextAndWhetherItChanged)
{
    std::string out;
    bool modified = false;
    Script({DialogAction::TypeText(1000, "b = 2;"), DialogAction::PressButton(3),
            DialogAction::Run([&](plat::Dialog& d) { EXPECT_EQ(d.GetText(1000), "a = 1;"); }),
            DialogAction::TypeText(1000, "b = 2;"), DialogAction::PressButton(1)});
    EXPECT_EQ(RunScriptViewerDialog("a = 1;", &out, &modified), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(out, "b = 2;");
    EXPECT_TRUE(modified);
}

// 100 pixels more each way: the text box 100 wider and taller, the buttons
// as far from the bottom-left corner as before.
TEST_F(ScriptViewer, TextBoxGrowsWithTheDialog)
{
    plat::Rect editBefore, okBefore, editAfter, okAfter, client;
    std::string out;
    bool modified = false;
    Script({DialogAction::Run([&](plat::Dialog& d) {
                editBefore = d.GetRect(1000);
                okBefore = d.GetRect(1);
                client = plat::GetClientRect(d.GetWindow());
            }),
            DialogAction::PressButton(2)});
    RunScriptViewerDialog("text", &out, &modified);
    ASSERT_GT(client.Height(), 0);
    Script({DialogAction::ResizeTo(client.Width() + 100, client.Height() + 100),
            DialogAction::Run([&](plat::Dialog& d) {
                editAfter = d.GetRect(1000);
                okAfter = d.GetRect(1);
            }),
            DialogAction::PressButton(2)});
    RunScriptViewerDialog("text", &out, &modified);
    ExpectScriptDone();
    EXPECT_EQ(editAfter.Width(), editBefore.Width() + 100);
    EXPECT_EQ(editAfter.Height(), editBefore.Height() + 100);
    EXPECT_EQ(editAfter.left, editBefore.left);
    EXPECT_EQ(editAfter.top, editBefore.top);
    EXPECT_EQ(okAfter.left, okBefore.left);
    EXPECT_EQ(okAfter.top, okBefore.top + 100);  // y down: the bottom edge moved 100
    EXPECT_EQ(okAfter.Width(), okBefore.Width());
}
