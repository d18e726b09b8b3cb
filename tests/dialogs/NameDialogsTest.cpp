// The name prompt and the string picker as the user meets them: their
// templates, driven headless by scripts of user actions (no responder).
#include "dialogs/DialogLauncher.h"
#include "DialogScriptFixture.h"
#include "dialogs/NameDialogs.h"
#include "platform/Dialog.h"
#include "support/Headless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using plat::DialogAction;

namespace {

class NameDialogs : public DialogScriptTest {};

// The prompt and the proposed name show; Reset brings the proposal back; OK
// takes the text exactly as typed, blanks and all; Cancel changes nothing.
TEST_F(NameDialogs, NamePromptTakesTheTextAsTyped)
{
    std::string prompt, proposed, afterReset;
    std::string name = "view01";
    Script({DialogAction::Run([&](plat::Dialog& d) {
                prompt = d.GetText(1079);
                proposed = d.GetText(1000);
            }),
            DialogAction::TypeText(1000, "junk"), DialogAction::PressButton(3),
            DialogAction::Run([&](plat::Dialog& d) { afterReset = d.GetText(1000); }),
            DialogAction::TypeText(1000, "  side view "), DialogAction::PressButton(1)});
    EXPECT_EQ(RunNameDialog("Name of new view:", name), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(plat::Headless().shownDialogs.back().caption, "Enter a Name");
    EXPECT_EQ(prompt, "Name of new view:");
    EXPECT_EQ(proposed, "view01");
    EXPECT_EQ(afterReset, "view01");
    EXPECT_EQ(name, "  side view ");

    Script({DialogAction::TypeText(1000, "other"), DialogAction::PressButton(2)});
    EXPECT_EQ(RunNameDialog("Folder Name?", name), DIALOG_CANCEL);
    EXPECT_EQ(name, "  side view ");
}

// In identifier mode OK takes only an identifier, without the blanks round
// it; anything else is refused with two lines and the prompt stays open.
TEST_F(NameDialogs, IdentifierModeTrimsAndRefusesWhatIsNoIdentifier)
{
    std::string name;
    int focused = 0;
    Script({DialogAction::TypeText(1000, "2nd"), DialogAction::PressButton(1), DialogAction::Run([&](plat::Dialog& d) { focused = d.FocusedId(); }),
            DialogAction::TypeText(1000, "  speed_2 "), DialogAction::PressButton(1)});
    EXPECT_EQ(RunNameDialog("Attribute Name?", name, true), DIALOG_OK);
    ExpectScriptDone();
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Invalid variable name.\n\nAllowed characters are: A-Z, a-z, 0-9, _");
    EXPECT_EQ(focused, 1000);
    EXPECT_EQ(name, "speed_2");
}

// The strings in a sorted list under the prompt; OK without a row asks for
// one; of two equal strings the first one's index is the answer.
TEST_F(NameDialogs, StringPickerAnswersTheFirstEqualString)
{
    std::vector<std::string> rows;
    std::string prompt;
    int chosen = 7;
    const std::vector<std::string> names{"top", "front", "back", "front"};
    Script({DialogAction::Run([&](plat::Dialog& d) {
                prompt = d.GetText(1079);
                for (int r = 0; r < d.RowCount(1021); r++) {
                    std::string text;
                    d.GetRow(1021, r, &text);
                    rows.push_back(text);
                }
            }),
            DialogAction::PressButton(1), DialogAction::Select(1021, 2), DialogAction::PressButton(1)});
    EXPECT_EQ(RunSelectStringDialog("Which user view do you want to delete?", names, chosen), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(plat::Headless().shownDialogs.back().caption, "Choose One");
    EXPECT_EQ(prompt, "Which user view do you want to delete?");
    EXPECT_EQ(rows, (std::vector<std::string>{"back", "front", "front", "top"}));
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().text, "Selection required");
    EXPECT_EQ(chosen, 1);

    Script({DialogAction::Select(1021, 0), DialogAction::PressButton(2)});
    EXPECT_EQ(RunSelectStringDialog("Which user view do you want to delete?", names, chosen), DIALOG_CANCEL);
    EXPECT_EQ(chosen, -1);
}

} // namespace
