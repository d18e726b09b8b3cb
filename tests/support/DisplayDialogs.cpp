/*
 * Moves each test onto the display back end and afterwards back to the headless one, and builds
 * the xdotool words its scripted user runs.
 */
#include "support/DisplayDialogs.h"

#include "app/DialogRunner.h"
#include "dialogs/DialogLauncher.h"
#include "platform/Platform.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/Display.h"

void DisplayDialogTest::SetUp()
{
    KX_SKIP_WITHOUT_DISPLAY();
    backend = InstallDisplayBackend();
    ASSERT_NE(backend, nullptr) << "the display did not open";
    SetDialogResponder(nullptr);
    theDialogStack = DialogStack{};
}

void DisplayDialogTest::TearDown()
{
    // TearDown also runs after a skipped SetUp, when no display back end was installed.
    if (!backend) return;
    plat::ResetWindows();
    plat::ResetQueue();
    plat::InstallBackend(&plat::Headless());
}

std::string DisplayDialogTest::ClickOn(const char* templateName, int id)
{
    return ClickOnControl(templateName, id);
}

std::string DisplayDialogTest::Find(const char* caption) { return FindWindowWithCaption(caption); }

std::string DisplayDialogTest::TypeInto(const char* templateName, int id, const std::string& text)
{
    std::string keys = ClickOn(templateName, id) + " key ctrl+a";
    for (char c : text) {
        keys += ' ';
        // xdotool's key command takes key names, so "-1.5" becomes "minus 1 period 5".
        keys += c == '-' ? std::string("minus") : c == '.' ? std::string("period") : std::string(1, c);
    }
    return keys;
}
