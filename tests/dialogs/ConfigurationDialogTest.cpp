// The configuration and ray-tracer anti-aliasing dialogs, driven headless by
// scripts of user actions: what OK refuses, what it clamps and what it
// stores.
#include "DialogScriptFixture.h"
#include "qel/QelSettings.h"
#include "app/AutoSaveLock.h"
#include "app/Settings.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/ProgramSettingsDialogs.h"
#include "model/Bitmap.h"
#include "model/Project.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "support/Headless.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

using plat::DialogAction;

namespace {

// Runs the two program settings dialogs on scripted input and compares the global settings before
// and after. The dialogs read and write these globals directly, so the fixture saves three of them
// in SetUp, points the seven folder settings at a fresh temporary folder and restores the globals
// in TearDown. A refusal is tested by pressing OK, noting the focus and then cancelling, and the
// store must be unchanged afterwards. NoteFocus has to stand between those two presses, while the
// dialog is still open.
class ConfigurationDialogs : public DialogScriptTest {
protected:
    void SetUp() override
    {
        DialogScriptTest::SetUp();
        savedSettings = theSettings;
        savedProject = ProjectSettings;
        savedImages = ImageFiles;
        folder = MakeTempFolder();
        // OK checks the folder fields together, so the others must hold an existing folder when a
        // test spoils one. Both members of each setting, configured and current, get the same
        // path.
        for (SettingsFolder* f : {&theSettings.working, &theSettings.texture, &theSettings.import, &theSettings.image,
                                  &theSettings.script, &theSettings.autoSave, &theSettings.sound})
            *f = {folder, folder};
    }
    void TearDown() override
    {
        theSettings = savedSettings;
        ProjectSettings = savedProject;
        ImageFiles = savedImages;
        DialogScriptTest::TearDown();
    }
    // The action that puts a text into a field as a paste would, past the
    // field's digits-only typing.
    static DialogAction Put(int id, const std::string& text)
    {
        // id and text are captured by value, because the action runs later, inside the dialog,
        // when the caller's string may be gone.
        return DialogAction::Run([id, text](plat::Dialog& d) { d.SetText(id, text.c_str()); });
    }
    static DialogAction NoteFocus(int* focused)
    {
        // The number is written during the run, so the int pointed to must still exist then.
        return DialogAction::Run([focused](plat::Dialog& d) { *focused = d.FocusedId(); });
    }

    AppSettings savedSettings;
    ProjectSettingValues savedProject;
    ImageFileSettings savedImages;
    std::string folder;
};

} // namespace

TEST_F(ConfigurationDialogs, TemplatesHoldTheirControls)
{
    const plat::DialogTemplate* configuration = plat::FindDialogTemplate("Configuration");
    ASSERT_NE(configuration, nullptr);
    // 1001 to 1006 include the folder fields, 1009 is the undo size, 1010 the autosave interval,
    // and 1093 and 1094 are the pick buttons for 1005 and 1006.
    for (int id : {1, 2, 3, 1000, 1001, 1002, 1003, 1004, 1005, 1006, 1009, 1010, 1031, 1032, 1033, 1034, 1035, 1036,
                   1084, 1088, 1089, 1090, 1091, 1092, 1093, 1094})
        EXPECT_NE(configuration->Find(id), nullptr) << id;
    const plat::DialogTemplate* aa = plat::FindDialogTemplate("CONFIGUREQELAA");
    ASSERT_NE(aa, nullptr);
    for (int id : {1, 2, 3, 1000, 1031, 1062, 1063, 1064, 1065}) EXPECT_NE(aa->Find(id), nullptr) << id;
}

// The two numbers are brought into range without a message; only text that
// is no number is refused, and then nothing is stored.
TEST_F(ConfigurationDialogs, NumbersAreClampedAndOnlyNonNumbersRefused)
{
    theSettings.undoBufferSize = 25;
    ProjectSettings.autosaveInterval = 5;
    // 0 is raised to 1 and 500 is lowered to 30. Both lie outside the range, so both fields must
    // also be rewritten, as the closing texts show.
    Script({DialogAction::TypeText(1009, "0"), DialogAction::TypeText(1010, "500"), DialogAction::PressButton(1)});
    EXPECT_EQ(RunConfigurationDialog(), DIALOG_OK);
    EXPECT_TRUE(Messages().empty());
    EXPECT_EQ(Closed(1009), "1");
    EXPECT_EQ(Closed(1010), "30");
    EXPECT_EQ(theSettings.undoBufferSize, 1);
    EXPECT_EQ(ProjectSettings.autosaveInterval, 30);

    Script({DialogAction::TypeText(1009, "500"), DialogAction::PressButton(1)});
    EXPECT_EQ(RunConfigurationDialog(), DIALOG_OK);
    // The same 500 gives 100 here and 30 for the autosave interval: the two numbers have different
    // upper limits.
    EXPECT_EQ(theSettings.undoBufferSize, 100);

    // The field takes digits only; pasted text that is no number is told.
    Script({DialogAction::TypeText(1009, "12a")});
    // The script stops at the letter and never presses a button, so the return value means
    // nothing. The error it leaves is expected and is cleared before the next run.
    RunConfigurationDialog();
    EXPECT_FALSE(plat::Headless().dialogScriptErrors.empty());
    plat::Headless().dialogScriptErrors.clear();
    int focused = 0;
    // The 7 is valid and comes first, so storing field by field would let it through before the
    // "x" is refused. The undo size staying at 100 shows that both are checked before either is
    // stored.
    Script({DialogAction::TypeText(1009, "7"), Put(1010, "x"), DialogAction::PressButton(1), NoteFocus(&focused),
            DialogAction::PressButton(2)});
    EXPECT_EQ(RunConfigurationDialog(), DIALOG_CANCEL);
    EXPECT_EQ(Messages(), std::vector<std::string>{"Bad number"});
    EXPECT_EQ(focused, 1010);
    EXPECT_EQ(Closed(1010), "30") << "the held value is written back";
    EXPECT_EQ(theSettings.undoBufferSize, 100);
}

// Each folder field: empty is ".", an existing file gives its folder, an
// existing folder itself, anything else (blanks included) its own message
// with the focus there and nothing stored. The process's current folder is
// never changed by the test of a field.
TEST_F(ConfigurationDialogs, FolderFieldsAreCheckedInOrderAndStoredTogether)
{
    const std::string sub = folder + "/textures";
    std::filesystem::create_directory(sub);
    const std::string file = sub + "/brick.png";
    // The temporary stream closes at the end of this statement, so the file exists, complete,
    // before a dialog looks for it.
    std::ofstream(file) << "x";
    const std::string before = std::filesystem::current_path().string();

    // stored is compared for accepted cases only; a refused case leaves it empty.
    struct Case {
        int field;
        std::string text;
        const char* message;  // null: accepted
        std::string stored;
    };
    // A file path is cut after its last separator and keeps it, so textures/brick.png is stored as
    // textures/ while a typed folder is stored as it stands.
    const std::vector<Case> cases = {
        {1001, "", nullptr, "."},
        {1001, file, nullptr, sub + "/"},
        {1002, sub, nullptr, sub},
        {1001, "   ", "Bad texture directory", ""},
        {1005, folder + "/missing", "Bad auto save directory", ""},
        {1006, folder + "/missing", "Bad sound directory", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.field) + " '" + c.text + "'");
        // Put back for each case, since an accepted one stores its folders and would spoil the
        // check after a refusal.
        theSettings.texture = theSettings.import = {folder, folder};
        int focused = 0;
        // Each script also types a good folder into 1002. When another field is refused, the
        // import folder still being the old one proves that the good change was held back too.
        std::vector<DialogAction> actions = {DialogAction::TypeText(1002, sub), DialogAction::TypeText(c.field, c.text),
                                             DialogAction::PressButton(1)};
        if (c.message) {
            actions.push_back(NoteFocus(&focused));
            actions.push_back(DialogAction::PressButton(2));
        }
        Script(actions);
        const int result = RunConfigurationDialog();
        ExpectScriptDone();
        EXPECT_EQ(std::filesystem::current_path().string(), before);
        if (c.message) {
            EXPECT_EQ(result, DIALOG_CANCEL);
            EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
            EXPECT_EQ(focused, c.field);
            EXPECT_EQ(theSettings.import.configured, folder) << "no folder is stored after a refusal";
        } else {
            EXPECT_EQ(result, DIALOG_OK);
            // The accepted cases use just fields 1001 and 1002, so two settings cover them; an
            // accepted case for another field needs its own branch.
            const SettingsFolder& stored = c.field == 1001 ? theSettings.texture : theSettings.import;
            EXPECT_EQ(stored.configured, c.stored);
            EXPECT_EQ(stored.current, c.stored);
            EXPECT_EQ(theSettings.import.configured, sub);
        }
        plat::Headless().shownBoxes.clear();
    }
    // The texture folder reaches the image look-up.
    Script({DialogAction::TypeText(1001, sub), DialogAction::PressButton(1)});
    EXPECT_EQ(RunConfigurationDialog(), DIALOG_OK);
    EXPECT_EQ(ImageFiles.textureFolder, sub);
}

// A "..." button puts the picked folder into its field; a cancelled pick
// leaves the field. The boxes and autosave take effect on OK only.
TEST_F(ConfigurationDialogs, PickedFoldersAndOptionsTakeEffectOnOK)
{
    const std::string sub = folder + "/sounds";
    std::filesystem::create_directory(sub);
    // One pick is queued for two pick buttons: 1094, pressed first, takes it, and 1093 finds none
    // and counts as cancelled.
    plat::Headless().QueuePick(sub);
    CreateAutoSaveLock();
    ASSERT_NE(theAutoSaveLock, nullptr);
    theAutoSaveLock->SetEnabled(false);
    theSettings.scriptsPreload = false;
    theSettings.guiSettings &= ~GUI_START_IN_PREVIOUS;

    Script({DialogAction::PressButton(1094), DialogAction::PressButton(1093), DialogAction::SetCheck(1031),
            DialogAction::SetCheck(1033), DialogAction::SetCheck(1035), DialogAction::PressButton(2)});
    EXPECT_EQ(RunConfigurationDialog(), DIALOG_CANCEL);
    EXPECT_EQ(Closed(1006), sub);
    EXPECT_EQ(Closed(1005), folder) << "a cancelled pick changes nothing";
    EXPECT_EQ(theSettings.sound.configured, folder);
    EXPECT_FALSE(theSettings.scriptsPreload);
    EXPECT_FALSE(theAutoSaveLock->enabled);

    // The ticks are made again because Cancel dropped the first ones and the dialog opens from the
    // stored settings.
    Script({DialogAction::SetCheck(1031), DialogAction::SetCheck(1033), DialogAction::SetCheck(1035),
            DialogAction::PressButton(1)});
    EXPECT_EQ(RunConfigurationDialog(), DIALOG_OK);
    EXPECT_TRUE(theSettings.guiSettings & GUI_START_IN_PREVIOUS);
    EXPECT_TRUE(theSettings.scriptsPreload);
    EXPECT_TRUE(theAutoSaveLock->enabled);
    DestroyAutoSaveLock();
}

// Samples per pixel must be the square of a whole number; the sampling
// method is brought into 1..4; Reset after a refusal shows the refused number.
TEST_F(ConfigurationDialogs, RayTracerSamplesMustBeASquare)
{
    const char* square = "Samples per pixel: must be square of an integer: 4, 9, 16, 25, ...";
    struct Case {
        const char* text;
        const char* message;  // null: accepted
    };
    // 8 and 10 lie on either side of the square 9. -4 and -9 catch a test that ignores the sign. 0
    // is refused although it is 0 times 0, and 1 is accepted although the message starts its list
    // at 4.
    const std::vector<Case> cases = {{"1", nullptr},  {"16", nullptr}, {"25", nullptr}, {"36", nullptr},
                                     {"0", square},   {"2", square},   {"10", square},  {"8", square},
                                     {"-4", square},  {"-9", square},  {"abc", "Samples per pixel: malformed number"},
                                     {"", "Samples per pixel: malformed number"}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        int32_t samples = 4, method = 3;
        int focused = 0;
        std::vector<DialogAction> actions = {DialogAction::TypeText(1000, c.text), DialogAction::PressButton(1)};
        if (c.message) {
            actions.push_back(NoteFocus(&focused));
            actions.push_back(DialogAction::PressButton(2));
        }
        Script(actions);
        const int result = RunConfigureQelAADialog(&samples, &method);
        ExpectScriptDone();
        if (c.message) {
            EXPECT_EQ(result, DIALOG_CANCEL);
            EXPECT_EQ(Messages(), std::vector<std::string>{c.message});
            EXPECT_EQ(focused, 1000);
            // The caller's variable must keep the 4 it came in with, so the number is written on
            // acceptance only.
            EXPECT_EQ(samples, 4) << "nothing reaches the renderer";
        } else {
            EXPECT_EQ(result, DIALOG_OK);
            EXPECT_EQ(samples, std::stoi(c.text));
        }
        plat::Headless().shownBoxes.clear();
    }

    int32_t samples = 9, method = 0;
    theQelRenderSettings.fastAA = true;
    // 10 is refused, since 3 x 3 = 9 and 4 x 4 = 16, and button 3 is pressed while the dialog is
    // still open. Cancel then leaves the caller's 9 alone.
    Script({DialogAction::TypeText(1000, "10"), DialogAction::PressButton(1), DialogAction::PressButton(3),
            DialogAction::PressButton(2)});
    RunConfigureQelAADialog(&samples, &method);
    EXPECT_EQ(Opened(1000), "9");
    EXPECT_EQ(Closed(1000), "10") << "Reset shows the refused number";
    EXPECT_EQ(Shown().Opened(1062)->check, 1) << "a method of 0 opens as Regular";
    EXPECT_EQ(samples, 9);
    plat::Headless().shownBoxes.clear();

    // 7 lies above the range of methods, so the 2 found afterwards comes from ticking 1063 and not
    // from the starting value.
    method = 7;
    Script({DialogAction::SetCheck(1063), DialogAction::SetCheck(1031, false), DialogAction::PressButton(1)});
    EXPECT_EQ(RunConfigureQelAADialog(&samples, &method), DIALOG_OK);
    EXPECT_EQ(method, 2);
    EXPECT_FALSE(theQelRenderSettings.fastAA);
}
