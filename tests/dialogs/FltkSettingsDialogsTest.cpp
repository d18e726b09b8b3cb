// Settings dialogs on the toolkit back end under an X display: the
// template shows as widgets and xdotool plays the user. Without a display the
// tests are skipped. With KX_SCREENSHOT_DIR set, each open dialog is
// photographed there.
#include "app/DialogRunner.h"
#include "foundation/ProgramSwitches.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/MovieCompressionDialog.h"
#include "dialogs/PageSetupDialog.h"
#include "dialogs/ViewSettingsDialogs.h"
#include "foundation/LayerTable.h"
#include "model/Object.h"
#include "model/Project.h"
#include "platform/Dialog.h"
#include "platform/DialogTemplate.h"
#include "platform/Platform.h"
#include "platform/fltk/FltkBackend.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/Display.h"
#include "support/DisplayDialogs.h"

#include <gtest/gtest.h>

#include <string>

namespace {

using FltkSettingsDialogs = DisplayDialogTest;

} // namespace

// The grid dialog: the user switches to fixed spacing, types a spacing and
// presses Enter; the program then holds the new spacing.
TEST_F(FltkSettingsDialogs, GridSettingsTakeATypedSpacing)
{
    const GridSettings saved = ProgramGridSettings;
    Project* const savedProject = CurrentProject;
    Project project;
    CurrentProject = &project;
    ProgramGridSettings = GridSettings{};
    ScriptedUser user(300, Find("Grid Settings") + ClickOn("EditGridSettings", 1063) +
                               ClickOn("EditGridSettings", 1000) + " key ctrl+a type 25" + " && sleep 0.3 && " +
                               ScreenshotCommand("dialog-grid-settings") + " && xdotool key Return");
    const int result = RunGridSettingsDialog();
    user.Finish();
    EXPECT_TRUE(user.Ran());
    EXPECT_EQ(result, DIALOG_OK);
    EXPECT_EQ(ProgramGridSettings.objectSpacing, 25.0f);
    EXPECT_FALSE(ProgramGridSettings.autoSpacing);
    EXPECT_EQ(project.objectGridSpacing, 25.0f);
    ProgramGridSettings = saved;
    CurrentProject = savedProject;
}

// The layer dialog: the user clears "Visible" of layer 3 and presses Escape;
// the layer is visible again.
TEST_F(FltkSettingsDialogs, LayerClickThenEscapeRestores)
{
    Object object;
    LayerTable* table = object.GetLayerTable();
    ScriptedUser user(300, Find("Layer Properties") + ClickOn("EditLayers", 1034) + " && sleep 0.3 && " +
                               ScreenshotCommand("dialog-layers") + " && xdotool key Escape");
    const int result = RunEditLayersDialog(nullptr, nullptr, &object);
    user.Finish();
    EXPECT_TRUE(user.Ran());
    EXPECT_EQ(result, DIALOG_CANCEL);
    EXPECT_TRUE(table->IsVisible(3));
}

// The page set-up dialog: the user turns the page to landscape, types a left
// margin and presses Enter; the page set-up holds them.
TEST_F(FltkSettingsDialogs, PageSetupTakesOrientationAndMargins)
{
    InstallPageSetupDialog();
    PageSetupState setup;
    setup.paperWidth = 8268; // A4, upright
    setup.paperHeight = 11693;
    ScriptedUser user(300, Find("Page Setup") + ClickOn("PageSetup", 1112) + ClickOn("PageSetup", 1121) +
                               " key ctrl+a type 1.5" + " && sleep 0.3 && " + ScreenshotCommand("dialog-page-setup") +
                               " && xdotool key Return");
    const bool ok = thePageSetupDialog->Run(nullptr, &setup);
    user.Finish();
    EXPECT_TRUE(user.Ran());
    ASSERT_TRUE(ok);
    EXPECT_EQ(setup.paperWidth, 11693);
    EXPECT_EQ(setup.paperHeight, 8268);
    EXPECT_EQ(setup.margins[0], 1500);
    EXPECT_EQ(setup.margins[1], 500);
}

// The movie compression question: the quality field takes part once the user
// picks Motion JPEG; a typed quality and Enter give the choice.
TEST_F(FltkSettingsDialogs, MovieCompressionTakesMotionJpegAndAQuality)
{
    InstallMovieCompressionDialog();
    AVICompression choice;
    ScriptedUser user(300, Find("Video Compression") + ClickOn("EditMovieCompression", 1068) +
                               ClickOn("EditMovieCompression", 1000) + " key ctrl+a type 90" + " && sleep 0.3 && " +
                               ScreenshotCommand("dialog-movie-compression") + " && xdotool key Return");
    const bool ok = theMovieCompressionDialog->Choose("/tmp/walk.avi", &choice);
    user.Finish();
    theMovieCompressionDialog.Install(nullptr);
    EXPECT_TRUE(user.Ran());
    ASSERT_TRUE(ok);
    EXPECT_EQ(choice.codec, AVICodec::MotionJpeg);
    EXPECT_EQ(choice.quality, 90);
}
