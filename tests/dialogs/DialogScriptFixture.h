// Dialog tests on the headless back end: the user's actions are queued as a
// script that the next dialog runs, and the back end records what each
// dialog showed when it opened and ended.
#pragma once

#include "dialogs/DialogLauncher.h"
#include "platform/Dialog.h"
#include "support/Headless.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

inline std::vector<plat::DialogAction> operator+(std::vector<plat::DialogAction> a,
                                                 const std::vector<plat::DialogAction>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

class DialogScriptTest : public HeadlessTest {
protected:
    void SetUp() override
    {
        HeadlessTest::SetUp();
        SetDialogResponder(nullptr);
    }
    void Script(const std::vector<plat::DialogAction>& actions) { plat::Headless().QueueDialogActions(actions); }
    const plat::HeadlessBackend::DialogRecord& Shown() { return plat::Headless().shownDialogs.back(); }
    // A control's text when the last dialog opened and when it ended.
    std::string Opened(int id) { return Shown().Opened(id) ? Shown().Opened(id)->text : "(none)"; }
    std::string Closed(int id) { return Shown().Closed(id) ? Shown().Closed(id)->text : "(none)"; }
    std::vector<std::string> Messages()
    {
        std::vector<std::string> texts;
        for (const auto& box : Boxes()) texts.push_back(box.text);
        return texts;
    }
    // Types into a field and moves the focus on, so that it reports its loss.
    static std::vector<plat::DialogAction> TypeAndTab(int id, const std::string& text, int next = 1000)
    {
        return {plat::DialogAction::TypeText(id, text), plat::DialogAction::FocusOn(next)};
    }
    // Runs a check with the dialog still open.
    static plat::DialogAction While(std::function<void()> check)
    {
        return plat::DialogAction::Run([check](plat::Dialog&) { check(); });
    }
    // The id of the control that has the focus in the dialog on top.
    static int FocusedId() { return plat::RunningDialogs().back()->FocusedId(); }
    // One refused OK: the user's actions, the message OK then shows and the
    // control that has the focus after it (0: the Part names none).
    struct Refusal {
        std::vector<plat::DialogAction> actions;
        std::string message;
        int focus = 0;
    };
    // Opens the dialog (by open) once a case: the actions, OK, then Cancel
    // once the focus is read.
    void ExpectRefusals(const std::vector<Refusal>& cases, const std::function<void()>& open)
    {
        for (const Refusal& c : cases) {
            const size_t before = Boxes().size();
            int focus = -1;
            Script(c.actions + std::vector<plat::DialogAction>{
                                   plat::DialogAction::PressButton(1),
                                   plat::DialogAction::Run([&focus](plat::Dialog& d) { focus = d.FocusedId(); }),
                                   plat::DialogAction::PressButton(2)});
            open();
            ExpectScriptDone();
            EXPECT_EQ(Boxes().size() > before ? Boxes().back().text : "(no message)", c.message) << c.message;
            if (c.focus) {
                EXPECT_EQ(focus, c.focus) << c.message;
            }
        }
    }
    void ExpectScriptDone()
    {
        EXPECT_EQ(plat::Headless().PendingDialogActions(), 0u);
        EXPECT_TRUE(plat::Headless().dialogScriptErrors.empty())
            << (plat::Headless().dialogScriptErrors.empty() ? "" : plat::Headless().dialogScriptErrors[0]);
    }
};

