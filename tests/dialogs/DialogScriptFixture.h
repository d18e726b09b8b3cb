// Dialog tests on the headless back end: the user's actions are queued as a
// script that the next dialog runs, and the back end records what each
// dialog showed when it opened and ended.
#pragma once

#include "dialogs/DialogLauncher.h"
#include "platform/Dialog.h"
#include "support/Headless.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    void ExpectScriptDone()
    {
        EXPECT_EQ(plat::Headless().PendingDialogActions(), 0u);
        EXPECT_TRUE(plat::Headless().dialogScriptErrors.empty())
            << (plat::Headless().dialogScriptErrors.empty() ? "" : plat::Headless().dialogScriptErrors[0]);
    }
};
