// The modifier kind picker's own procedure, driven headless by a script of
// user actions (no responder).
#include "dialogs/DialogLauncher.h"
#include "DialogScriptFixture.h"
#include "dialogs/PickListDialogs.h"
#include "model/Modifier.h"
#include "platform/Dialog.h"
#include "support/Headless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using plat::DialogAction;

namespace {

class PickListDialogs : public DialogScriptTest {};

// The registry's kinds in a sorted list; OK gives the picked row's kind,
// found again by its name; OK without a row asks for one and stays open;
// Cancel and Reset leave the caller's value.
TEST_F(PickListDialogs, ModifierPickerReturnsThePickedKind)
{
    std::vector<std::string> rows;
    int32_t kind = 1;
    Script({DialogAction::Run([&](plat::Dialog& d) {
                for (int r = 0; r < d.RowCount(1021); r++) {
                    std::string text;
                    d.GetRow(1021, r, &text);
                    rows.push_back(text);
                }
            }),
            DialogAction::PressButton(1), DialogAction::PressButton(3), DialogAction::Select(1021, 4),
            DialogAction::PressButton(1)});
    EXPECT_EQ(RunGetModifierDialog(kind), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(plat::Headless().shownDialogs.back().caption, "Modifier Selector");
    EXPECT_EQ(rows, (std::vector<std::string>{"bend", "skew", "swell", "taper", "twist"}));
    EXPECT_EQ(kind, FindModifierKind("twist"));
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().text, "Selection required");

    Script({DialogAction::Select(1021, 1), DialogAction::PressButton(2)});
    EXPECT_EQ(RunGetModifierDialog(kind), DIALOG_CANCEL);
    EXPECT_EQ(kind, FindModifierKind("twist"));
}

} // namespace
