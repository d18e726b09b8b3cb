// The plug-in shape's dialog, driven headless by scripts of user actions (no
// responder), and the undo step its OK records.
#include "dialogs/DialogLauncher.h"
#include "dialogs/PlugInShapeDialog.h"
#include "model/ParametericPlugInCom.h"
#include "model/UndoList.h"
#include "platform/Dialog.h"
#include "model/Parameter.h"
#include "support/Headless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

using plat::DialogAction;

namespace {

class PlugInShapeDialog : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        SetDialogResponder(nullptr);
        shape.SetName("gear01");
        IntParameter teeth("teeth");
        teeth.minimum = 3;
        teeth.maximum = 50;
        teeth.value = 12;
        FloatParameter radius("radius");
        radius.minimum = 0.1f;
        radius.maximum = 100.0f;
        radius.value = 0.75f;
        shape.AddParameter(teeth);
        shape.AddParameter(radius);
        shape.smoothAngle = 30.0f;
    }
    void Script(const std::vector<DialogAction>& actions) { plat::Headless().QueueDialogActions(actions); }
    int32_t Teeth() { return static_cast<IntParameter*>(shape.GetParameter(0))->value; }
    float Radius() { return static_cast<FloatParameter*>(shape.GetParameter(1))->value; }

    ParametericPlugInCom shape{"gear"};
};

// The title names the plug-in, each parameter has its row (an integer with
// "%d", a float below 1 with three decimals), the unused rows are empty and
// disabled, the divisions follow the Subdivide box. Values typed are clamped
// into the parameter's range; an unreadable one is named and keeps the dialog
// open. OK records one "Edit ParametericPlugIn" step that Undo takes back.
TEST_F(PlugInShapeDialog, ParametersAreShownClampedAndUndone)
{
    std::vector<plat::ControlSnapshot> opened;
    Script({DialogAction::Run([&](plat::Dialog& d) { opened = d.Snapshot(); }),
            DialogAction::TypeText(1007, "99"), DialogAction::TypeText(1008, "abc"), DialogAction::PressButton(1),
            DialogAction::TypeText(1008, "2.5"), DialogAction::SetCheck(1032, true),
            DialogAction::TypeText(1017, "2"), DialogAction::PressButton(1)});
    UndoList undo;
    undo.Begin("edit");
    EXPECT_EQ(shape.EditProperties(&undo), 1);
    EXPECT_TRUE(undo.End());
    EXPECT_EQ(plat::Headless().PendingDialogActions(), 0u);
    EXPECT_TRUE(plat::Headless().dialogScriptErrors.empty());
    ASSERT_FALSE(plat::Headless().shownDialogs.empty());
    EXPECT_EQ(plat::Headless().shownDialogs.back().caption, "Parameteric Plug-in Editor");
    auto control = [&](int id) {
        for (const plat::ControlSnapshot& c : opened)
            if (c.id == id) return c;
        return plat::ControlSnapshot{};
    };
    EXPECT_EQ(control(1079).text, "gear");
    EXPECT_EQ(control(1107).text, "teeth");
    EXPECT_EQ(control(1007).text, "12");
    EXPECT_EQ(control(1108).text, "radius");
    EXPECT_EQ(control(1008).text, "0.750");
    EXPECT_EQ(control(1109).text, "");
    EXPECT_FALSE(control(1009).enabled);
    EXPECT_EQ(control(1001).text, "30");
    EXPECT_FALSE(control(1017).enabled) << "no subdivision: the divisions wait";
    ASSERT_FALSE(Boxes().empty());
    EXPECT_NE(Boxes().back().text.find("radius"), std::string::npos) << Boxes().back().text;

    EXPECT_EQ(Teeth(), 50);
    EXPECT_FLOAT_EQ(Radius(), 2.5f);
    EXPECT_EQ(shape.subdivide, 1);
    EXPECT_EQ(shape.workingLevel, 2);
    ASSERT_TRUE(undo.Undo(nullptr));
    EXPECT_EQ(Teeth(), 12);
    EXPECT_FLOAT_EQ(Radius(), 0.75f);
    EXPECT_EQ(shape.subdivide, 0);
    EXPECT_EQ(shape.workingLevel, 0);
    ASSERT_TRUE(undo.Redo(nullptr));
    EXPECT_EQ(Teeth(), 50);
}

// A value takes effect when its field loses the focus (the views follow it);
// Cancel puts every value back.
TEST_F(PlugInShapeDialog, CancelPutsTheLiveChangesBack)
{
    int32_t live = 0;
    Script({DialogAction::TypeText(1007, "20"), DialogAction::FocusOn(1001),
            DialogAction::Run([&](plat::Dialog&) { live = Teeth(); }), DialogAction::PressButton(2)});
    UndoList undo;
    undo.Begin("edit");
    EXPECT_EQ(shape.EditProperties(&undo), 0);
    EXPECT_FALSE(undo.End()) << "nothing recorded";
    EXPECT_EQ(live, 20);
    EXPECT_EQ(Teeth(), 12);
}

// Only ten rows fit: with twelve parameters the last two are not shown and
// pass an OK unchanged; the rows show floats with three decimals below 1.
// With "Update" off a live change reaches the shape while the views wait,
// and ticking it again draws them.
TEST_F(PlugInShapeDialog, TwelveParametersAndLiveUpdateSwitchedOff)
{
    for (int i = 2; i < 12; i++) {
        FloatParameter extra(("p" + std::to_string(i)).c_str());
        extra.minimum = -1000.0f;
        extra.maximum = 1000.0f;
        extra.value = i == 2 ? 12.5f : 0.123456f * i;
        shape.AddParameter(extra);
    }
    auto value = [&](int i) { return static_cast<FloatParameter*>(shape.GetParameter(i))->value; };
    ParametericPlugInDialog dialog(&shape);
    std::vector<plat::ControlSnapshot> opened;
    bool pendingWhileOff = false, pendingAfterOn = true;
    Script({DialogAction::Run([&](plat::Dialog& d) { opened = d.Snapshot(); }), DialogAction::SetCheck(1031, false),
            DialogAction::TypeText(1007, "20"), DialogAction::FocusOn(1001), DialogAction::Run([&](plat::Dialog&) {
                pendingWhileOff = dialog.redrawPending;
                EXPECT_EQ(Teeth(), 20) << "the shape follows while the views wait";
            }),
            DialogAction::SetCheck(1031, true),
            DialogAction::Run([&](plat::Dialog&) { pendingAfterOn = dialog.redrawPending; }),
            DialogAction::PressButton(1)});
    EXPECT_EQ(RunComRecDialog(dialog), DIALOG_OK);
    EXPECT_EQ(plat::Headless().PendingDialogActions(), 0u);
    EXPECT_TRUE(pendingWhileOff);
    EXPECT_FALSE(pendingAfterOn);
    auto text = [&](int id) {
        for (const plat::ControlSnapshot& c : opened)
            if (c.id == id) return c.text;
        return std::string("(none)");
    };
    EXPECT_EQ(text(1009), "12.5");
    EXPECT_EQ(text(1010), "0.370");
    EXPECT_EQ(text(1116), "p9");
    EXPECT_EQ(dialog.parameterCount, ParametericPlugInDialog::kMaxRows);
    EXPECT_EQ(value(10), 0.123456f * 10);
    EXPECT_EQ(value(11), 0.123456f * 11);
    EXPECT_EQ(value(3), 0.123456f * 3) << "a row shown but not edited keeps every digit";
}

} // namespace
