// The output settings dialogs (a still image's, a movie's and the
// saved image files') run headless by a script of the user's actions: what
// they show of the settings, the checks OK makes in their order, and what
// it stores.
#include "DialogScriptFixture.h"
#include "app/FilePaths.h"
#include "app/Settings.h"
#include "dialogs/FrameSpecDialogs.h"
#include "model/ViewParams.h"
#include "platform/DialogTemplate.h"
#include "platform/Drawing2D.h"
#include "render/FrameSpec.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using plat::DialogAction;

// Drives three output dialogs by queued user actions and compares their message boxes, focus and
// stored values with what is expected. A FrameSpec or the program's own file spec goes in, the
// script types, ticks and presses buttons, and the test then reads back the spec, the globals and
// the record of the shown dialog. Buttons 1, 2 and 3 are OK, Cancel and Reset throughout. The
// script has to be queued before the dialog is run, because the run call returns only when the
// dialog closes. Tests whose OK writes program-wide settings use the fixture that saves and
// restores them.
TEST(OutputSpecTemplates, HoldTheControlsTheProcedureUses)
{
    // A template name with the control ids that must exist in it; a renumbered or dropped control
    // is reported here by id.
    struct Template {
        const char* name;
        std::vector<int> ids;
    };
    const std::vector<Template> templates = {
        {"EditFrameSpec", {1000, 1001, 1006, 1007, 1031, 1032, 1033, 1067, 1068, 1069, 1086, 1088, 1103, 1, 2, 3}},
        {"EditMovieSpec", {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1009, 1031, 1033, 1062, 1063, 1064, 1065,
                           1067, 1068, 1069, 1070, 1071, 1089, 1134, 1135, 1, 2, 3}},
        {"EditFileImageSpec", {1002, 1005, 1009, 1063, 1064, 1065, 1089, 1134, 1135, 1, 2, 3}},
    };
    for (const Template& t : templates) {
        const plat::DialogTemplate* found = plat::FindDialogTemplate(t.name);
        // ASSERT rather than EXPECT: the next line dereferences the pointer, so a missing template
        // has to end the test.
        ASSERT_NE(found, nullptr) << t.name;
        for (int id : t.ids) EXPECT_NE(found->Find(id), nullptr) << t.name << " " << id;
    }
}

// Adds nothing to the base fixture and restores no globals itself; tests that change program-wide
// settings belong in OutputSpecDialogs below.
class MovieSpecDialogTest : public DialogScriptTest {};

TEST_F(MovieSpecDialogTest, OkChecksInOrderAndStoresTheMovie)
{
    // The argument 1 makes this a movie spec, so the run opens the movie dialog; a default
    // FrameSpec opens the still image's.
    FrameSpec spec(1);
    spec.fileName = "old.avi";
    // Each refused OK shows its message and keeps the dialog.
    Script({DialogAction::TypeText(1000, "19"), DialogAction::PressButton(1),
            DialogAction::TypeText(1000, "20000"), DialogAction::SetCheck(1064), DialogAction::TypeText(1005, "x"),
            DialogAction::PressButton(1), DialogAction::TypeText(1005, "0"),
            DialogAction::TypeText(1009, "50"), DialogAction::SetCheck(1071), DialogAction::TypeText(1003, "a"),
            DialogAction::PressButton(1), DialogAction::TypeText(1003, "10"), DialogAction::TypeText(1004, "500"),
            DialogAction::SetCheck(1033), DialogAction::TypeText(1006, "-1"), DialogAction::PressButton(1),
            DialogAction::TypeText(1006, "5"), DialogAction::TypeText(1007, "5"), DialogAction::PressButton(1),
            DialogAction::TypeText(1007, "900"), DialogAction::SetCheck(1069),
            DialogAction::TypeText(1002, "walk"), DialogAction::PressButton(1)});
    // The script presses OK six times. Five are refused, each for one bad field that the following
    // actions correct, and the sixth closes the dialog, so a single run covers the whole chain of
    // checks.
    EXPECT_EQ(RunFrameSpecDialog(spec), DIALOG_OK);
    ExpectScriptDone();
    // Opened gives a control as it was when the dialog appeared, before the script changed it.
    EXPECT_EQ(Shown().Opened(1062)->check, 1);  // a new movie is an AVI file
    EXPECT_EQ(Shown().Opened(1070)->check, 1);
    EXPECT_EQ(Opened(1002), "old.avi");
    // One message for each refused OK, in the order of the presses. The quality "0" and the
    // density "50" add none, since they are brought into range instead of refused.
    EXPECT_EQ(Messages(), (std::vector<std::string>{"minimum size: 15x20", "quality: malformed number",
                                                    "start frame: malformed number", "Z near: cannot be negative",
                                                    "Z far: must be greater than Z near"}));
    // The typed 20000 is accepted but cut to the largest width, 16384.
    EXPECT_EQ(spec.width, 16384);
    // Ticking 1064 chose JPEG, which also ends the AVI choice the dialog opened with.
    EXPECT_FALSE(spec.formatAvi);
    EXPECT_TRUE(spec.formatJpg);
    // The typed 0 is raised to the lowest quality, 1, just as the density 50 becomes 72 below.
    EXPECT_EQ(spec.quality, 1);
    EXPECT_EQ(spec.pixelDensity, 72);
    EXPECT_TRUE(spec.useFrameRange);
    EXPECT_EQ(spec.firstFrame, 10);
    EXPECT_EQ(spec.lastFrame, 500);
    // Colour and alpha both come from the single choice 1069; depth comes from its own box, 1033.
    EXPECT_TRUE(spec.wantColour && spec.wantAlpha && spec.wantDepth);
    EXPECT_FLOAT_EQ(spec.depthNear, 5.0f);
    EXPECT_FLOAT_EQ(spec.depthFar, 900.0f);
    // The name is stored as typed, with no extension added for the chosen format.
    EXPECT_EQ(spec.fileName, "walk");
    EXPECT_EQ(spec.bitsPerPixel, 24);  // JPEG with RGBA stays 24 bits
}

TEST_F(MovieSpecDialogTest, PngWithRgbaRendersThirtyTwoBitsAndCancelKeepsEverything)
{
    FrameSpec spec(1);
    Script({DialogAction::SetCheck(1065), DialogAction::SetCheck(1135), DialogAction::PressButton(1)});
    EXPECT_EQ(RunFrameSpecDialog(spec), DIALOG_OK);
    EXPECT_TRUE(spec.formatPng && spec.fileAlpha);
    EXPECT_EQ(spec.bitsPerPixel, 32);
    EXPECT_EQ(Shown().Closed(1134)->check, 0);  // RGB follows RGBA

    // A copy taken after the accepted OK, so the cancelled run is measured against the PNG
    // settings and not against a new spec.
    const FrameSpec before = spec;
    Script({DialogAction::TypeText(1000, "640"), DialogAction::SetCheck(1062), DialogAction::PressButton(2)});
    EXPECT_EQ(RunFrameSpecDialog(spec), DIALOG_CANCEL);
    EXPECT_EQ(spec.width, before.width);
    EXPECT_TRUE(spec.formatPng);
}

namespace {

// Fixture for tests whose OK writes beyond the spec it was given. It saves the view options, the
// program settings, the file spec and the image folder before each test and puts them back
// afterwards, so that no test depends on an earlier one.
class OutputSpecDialogs : public DialogScriptTest {
protected:
    void SetUp() override
    {
        DialogScriptTest::SetUp();
        savedViews = theViewOptions;
        savedSettings = theSettings;
        savedFileSpec = ProgramImageFileSpec();
        savedImageFolder = GetImageDirectory();
    }
    void TearDown() override
    {
        theViewOptions = savedViews;
        theSettings = savedSettings;
        // The function returns a reference, so assigning to it writes the program's own spec back.
        ProgramImageFileSpec() = savedFileSpec;
        SetImageDirectory(savedImageFolder.c_str());
        DialogScriptTest::TearDown();
    }
    // One OK after the actions. A refused OK leaves the dialog open: the
    // focused control is noted, then it is cancelled.
    int RunCase(const std::vector<DialogAction>& actions, bool refused, const std::function<int()>& run,
                int* focused)
    {
        // A copy, because the caller's list is constant and the closing button presses are added
        // to it.
        std::vector<DialogAction> script = actions;
        script.push_back(DialogAction::PressButton(1));
        if (refused) {
            // The focus has to be noted between the refused OK and the Cancel, while the dialog
            // still exists.
            script.push_back(While([focused] { *focused = FocusedId(); }));
            script.push_back(DialogAction::PressButton(2));
        }
        Script(script);
        // The dialog opens and plays the queued script inside this call; the result is that of the
        // button which closed it, so a refused case ends in DIALOG_CANCEL.
        const int result = run();
        ExpectScriptDone();
        return result;
    }

    ViewOptionSets savedViews;
    AppSettings savedSettings;
    FrameSpec savedFileSpec;
    std::string savedImageFolder;
};

using Check = std::function<void(const FrameSpec&)>;

// One row of a table test. A message means OK must be refused and the focus is compared; without
// one, OK must succeed and the check examines the stored spec.
struct SpecCase {
    const char* what;
    std::vector<DialogAction> actions;
    const char* message;  // null: OK is accepted
    int focused;          // the control focused after the message
    // Must be set when the message is null, since it is then called, and calling an empty
    // std::function throws. Refused rows leave it null.
    Check check;
};

} // namespace

// The still image's checks, each with its message and the field it focuses,
// and what an accepted OK stores.
TEST_F(OutputSpecDialogs, StillImageChecksAndStores)
{
    using A = DialogAction;
    // The size message names the height first: 15x20 means at least 15 high and 20 wide, so width
    // 19 and height 14 both fail. Both put the focus on the width field, 1000, while an unreadable
    // height focuses its own field, 1001.
    const std::vector<SpecCase> cases = {
        {"width 19", {A::TypeText(1000, "19")}, "minimum size: 15x20", 1000, nullptr},
        {"height 14", {A::TypeText(1001, "14")}, "minimum size: 15x20", 1000, nullptr},
        {"width abc", {A::TypeText(1000, "abc")}, "width: malformed number", 1000, nullptr},
        {"height empty", {A::TypeText(1001, "")}, "height: malformed number", 1001, nullptr},
        {"width 20000", {A::TypeText(1000, "20000")}, nullptr, 0,
         [](const FrameSpec& s) { EXPECT_EQ(s.width, 16384); }},
        {"Z near -1", {A::SetCheck(1033), A::TypeText(1006, "-1")}, "Z near: cannot be negative", 1006, nullptr},
        {"Z near x", {A::SetCheck(1033), A::TypeText(1006, "x")}, "Z near: malformed number", 1006, nullptr},
        {"Z far = near", {A::SetCheck(1033), A::TypeText(1006, "5"), A::TypeText(1007, "5")},
         "Z far: must be greater than Z near", 1007, nullptr},
        {"depth off: Z unread",
         {A::SetCheck(1033), A::TypeText(1006, "x"), A::TypeText(1007, "-1"), A::SetCheck(1033, false)}, nullptr,
         0,
         [](const FrameSpec& s) {
             EXPECT_FALSE(s.wantDepth);
             // Neither the "x" nor the "-1" was read once depth was unticked again, so the near
             // distance keeps its 50.
             EXPECT_FLOAT_EQ(s.depthNear, 50.0f);
         }},
        {"depth range", {A::SetCheck(1033), A::TypeText(1006, "2"), A::TypeText(1007, "80")}, nullptr, 0,
         [](const FrameSpec& s) {
             EXPECT_TRUE(s.wantDepth);
             EXPECT_FLOAT_EQ(s.depthNear, 2.0f);
             EXPECT_FLOAT_EQ(s.depthFar, 80.0f);
         }},
        {"image and alpha", {A::SetCheck(1069)}, nullptr, 0,
         [](const FrameSpec& s) { EXPECT_TRUE(s.wantColour && s.wantAlpha); }},
        {"alpha only", {A::SetCheck(1068)}, nullptr, 0,
         [](const FrameSpec& s) { EXPECT_TRUE(!s.wantColour && s.wantAlpha); }},
        {"border off, antialiased", {A::SetCheck(1032, false), A::SetCheck(1031)}, nullptr, 0,
         [](const FrameSpec& s) { EXPECT_TRUE(!s.border && s.antialiased); }},
    };
    for (const SpecCase& c : cases) {
        SCOPED_TRACE(c.what);
        // A new spec for each row, so that a value stored by one accepted OK cannot reach the
        // next.
        FrameSpec spec;
        const FrameSpec before = spec;
        int focused = 0;
        // The boxes pile up over the rows of the test, so each row compares with the count before
        // its own run.
        const size_t boxes = Boxes().size();
        const int result = RunCase(c.actions, c.message != nullptr, [&] { return RunFrameSpecDialog(spec); }, &focused);
        EXPECT_EQ(Shown().templateName, "EditFrameSpec");
        if (c.message) {
            EXPECT_EQ(result, DIALOG_CANCEL);
            // Guards the back() below, and shows that one refusal raises exactly one box.
            ASSERT_EQ(Boxes().size(), boxes + 1);
            EXPECT_EQ(Boxes().back().text, c.message);
            EXPECT_EQ(focused, c.focused);
            // The refused values must not have been stored before the check failed; the Cancel
            // that follows would not take them back.
            EXPECT_EQ(spec.width, before.width);
            EXPECT_EQ(spec.wantDepth, before.wantDepth);
        } else {
            EXPECT_EQ(result, DIALOG_OK);
            EXPECT_EQ(Boxes().size(), boxes);
            c.check(spec);
        }
    }
}

// The background colour is picked in the colour editor and shown in the
// swatch, but reaches the settings only on OK; the antialias flag comes
// from the file output's options and goes back there; a title replaces the
// heading.
TEST_F(OutputSpecDialogs, StillImageBackgroundAntialiasAndTitle)
{
    // Only the option is set, not the spec's own flag, so the ticked box seen below must come from
    // the option.
    theViewOptions.output.antiAliased = true;
    FrameSpec spec;
    spec.background = 0x000000;
    spec.title = "Print Image Parameters";
    uint32_t swatch = 0;
    // Runs as a script step while the dialog is open, since the swatch's window is needed to read
    // its pixel.
    auto swatchMiddle = [&](plat::Dialog& d) {
        plat::DrawingContext* dc = plat::GetWindowContext(d.ControlWindow(1103));
        // Without a drawing context the result is 0xFFFFFFFF, which matches no expected colour, so
        // the test fails instead of passing unnoticed.
        swatch = dc ? dc->GetPixel(dc->Width() / 2, dc->Height() / 2) : 0xFFFFFFFF;
    };
    // One script serves two dialogs: 1088 opens the colour editor, which takes the next three
    // actions, and its OK returns to the image dialog for the swatch and the Cancel. Moving the
    // focus makes the typed field lose it before OK.
    Script({DialogAction::PressButton(1088), DialogAction::TypeText(1008, "255"), DialogAction::FocusOn(1009),
            DialogAction::PressButton(1), DialogAction::Run(swatchMiddle), DialogAction::PressButton(2)});
    EXPECT_EQ(RunFrameSpecDialog(spec), DIALOG_CANCEL);
    ExpectScriptDone();
    // Red is the lowest byte of the colour, so 255 in field 1008 gives 0x0000FF.
    EXPECT_EQ(swatch, 0x0000FFu);
    EXPECT_EQ(spec.background, 0x000000u) << "Cancel keeps the settings";
    const plat::HeadlessBackend::DialogRecord* shown = nullptr;
    // The colour editor is recorded among the shown dialogs too, so the record is looked up by
    // template name; the loop keeps the last match.
    for (const auto& record : plat::Headless().shownDialogs)
        if (record.templateName == "EditFrameSpec") shown = &record;
    ASSERT_NE(shown, nullptr);
    ASSERT_NE(shown->Opened(1086), nullptr);
    EXPECT_EQ(shown->Opened(1086)->text, "Print Image Parameters");
    ASSERT_NE(shown->Opened(1031), nullptr);
    EXPECT_EQ(shown->Opened(1031)->check, 1);

    Script({DialogAction::PressButton(1088), DialogAction::TypeText(1009, "128"), DialogAction::FocusOn(1008),
            DialogAction::PressButton(1), DialogAction::SetCheck(1031, false), DialogAction::PressButton(1)});
    EXPECT_EQ(RunFrameSpecDialog(spec), DIALOG_OK);
    ExpectScriptDone();
    // 128 is 0x80 in the middle, green byte. Had the cancelled red of the first run been kept,
    // this would be 0x0080FF.
    EXPECT_EQ(spec.background, 0x008000u);
    EXPECT_FALSE(spec.antialiased);
    EXPECT_FALSE(theViewOptions.output.antiAliased);
}

// The saved image files' format: quality and density are limited, an empty
// quality keeps the old one, BMP leaves the quality unread, an empty density
// means none; the density becomes the program's setting.
TEST_F(OutputSpecDialogs, FileImageFormatQualityAndDensity)
{
    using A = DialogAction;
    // Out-of-range numbers are moved to the nearest limit, 1 to 100 for quality and 72 to 2400 for
    // density, while unreadable ones are refused. An empty field differs between the two: quality
    // keeps its 90, density becomes 0. BMP shows as neither the JPEG nor the PNG flag being set.
    const std::vector<SpecCase> cases = {
        {"quality 0", {A::SetCheck(1064), A::TypeText(1005, "0")}, nullptr, 0,
         [](const FrameSpec& s) { EXPECT_TRUE(s.formatJpg && s.quality == 1); }},
        {"quality 150", {A::SetCheck(1064), A::TypeText(1005, "150")}, nullptr, 0,
         [](const FrameSpec& s) { EXPECT_EQ(s.quality, 100); }},
        {"quality empty", {A::SetCheck(1064), A::TypeText(1005, "")}, nullptr, 0,
         [](const FrameSpec& s) { EXPECT_EQ(s.quality, 90); }},
        {"quality x", {A::SetCheck(1064), A::TypeText(1005, "x")}, "quality: malformed number", 1005, nullptr},
        {"BMP: quality unread", {A::SetCheck(1063), A::TypeText(1005, "x")}, nullptr, 0,
         [](const FrameSpec& s) { EXPECT_TRUE(!s.formatJpg && !s.formatPng && s.quality == 90); }},
        {"density 50", {A::TypeText(1009, "50")}, nullptr, 0,
         [](const FrameSpec& s) { EXPECT_EQ(s.pixelDensity, 72); }},
        {"density 3000", {A::TypeText(1009, "3000")}, nullptr, 0,
         [](const FrameSpec& s) { EXPECT_EQ(s.pixelDensity, 2400); }},
        {"density empty", {A::TypeText(1009, "")}, nullptr, 0,
         [](const FrameSpec& s) { EXPECT_EQ(s.pixelDensity, 0); }},
        {"density abc", {A::TypeText(1009, "abc")}, "density: malformed number", 1009, nullptr},
        {"PNG with RGBA", {A::SetCheck(1065), A::SetCheck(1135)}, nullptr, 0,
         [](const FrameSpec& s) {
             EXPECT_TRUE(s.formatPng && s.fileAlpha && !s.formatJpg);
             EXPECT_EQ(s.bitsPerPixel, 32);
         }},
    };
    for (const SpecCase& c : cases) {
        SCOPED_TRACE(c.what);
        // The dialog works on the program's own spec, which an accepted OK of the row before has
        // changed, so each row starts it afresh.
        ProgramImageFileSpec() = FrameSpec(0);
        ProgramImageFileSpec().pixelDensity = 300;
        theSettings.pixelDensity = 300;
        int focused = 0;
        const size_t boxes = Boxes().size();
        const int result = RunCase(c.actions, c.message != nullptr, [] { return RunFileImageSpecDialog(); }, &focused);
        EXPECT_EQ(Shown().templateName, "EditFileImageSpec");
        EXPECT_EQ(Opened(1009), "300");
        if (c.message) {
            EXPECT_EQ(result, DIALOG_CANCEL);
            ASSERT_EQ(Boxes().size(), boxes + 1);
            EXPECT_EQ(Boxes().back().text, c.message);
            EXPECT_EQ(focused, c.focused);
            EXPECT_EQ(ProgramImageFileSpec().pixelDensity, 300);
        } else {
            EXPECT_EQ(result, DIALOG_OK);
            c.check(ProgramImageFileSpec());
            // An accepted OK must leave the spec and the program setting equal, at the limited
            // value and not the typed one: "3000" gives 2400 in both.
            EXPECT_EQ(theSettings.pixelDensity, static_cast<uint32_t>(ProgramImageFileSpec().pixelDensity));
        }
    }
}

// "..." asks for a file to save, with the checked format's type shown first;
// the picked path fills the field and its folder becomes the image folder.
// RGB and RGBA follow each other.
TEST_F(OutputSpecDialogs, FilePickerAndRgbBoxes)
{
    ProgramImageFileSpec() = FrameSpec(0);
    // Queued before the run, so that the picker opened by button 1089 has an answer waiting.
    plat::Headless().QueuePick("/tmp/renders/face.png");
    // Unticking RGB must tick RGBA by itself; the script never touches 1135, and looks at it while
    // the dialog is still open.
    Script({DialogAction::SetCheck(1065), DialogAction::PressButton(1089), DialogAction::SetCheck(1134, false),
            DialogAction::Run([](plat::Dialog& d) { EXPECT_EQ(d.GetCheck(1135), 1); }), DialogAction::PressButton(1)});
    EXPECT_EQ(RunFileImageSpecDialog(), DIALOG_OK);
    ExpectScriptDone();
    ASSERT_FALSE(plat::Headless().shownPickers.empty());
    EXPECT_EQ(plat::Headless().shownPickers.back().filter, "Jpg (*.jpg)|*.jpg|Bitmap (*.bmp)|*.bmp|PNG (*.png)|*.png|Any (*.*)|*.*");
    // The index counts from 1 over the name and pattern pairs: Jpg, Bitmap, PNG, so the ticked PNG
    // gives 3.
    EXPECT_EQ(plat::Headless().shownPickers.back().filterIndex, 3);
    EXPECT_EQ(ProgramImageFileSpec().fileName, "/tmp/renders/face.png");
    EXPECT_TRUE(ProgramImageFileSpec().fileAlpha);
    // The folder keeps its trailing slash.
    EXPECT_EQ(GetImageDirectory(), "/tmp/renders/");

    // The movie's list starts with AVI.
    FrameSpec movie(1);
    plat::Headless().QueuePick("");
    Script({DialogAction::PressButton(1089), DialogAction::PressButton(2)});
    EXPECT_EQ(RunFrameSpecDialog(movie), DIALOG_CANCEL);
    EXPECT_EQ(plat::Headless().shownPickers.back().filterIndex, 1);
    EXPECT_EQ(movie.fileName, "");
}

// The movie's range must not end before it starts; its "Antialiased" box
// follows the file output's options; Reset shows the settings again.
TEST_F(OutputSpecDialogs, MovieRangeOrderAntialiasAndReset)
{
    theViewOptions.output.antiAliased = false;
    FrameSpec spec(1);
    // A value the script overwrites with "5", so that Reset has something to bring back.
    spec.quality = 70;
    int focused = 0;
    // The range 50 to 10 is refused, then Reset drops the typed values and returns the choice to
    // 1070. That is why 1071 is ticked again before the second range is typed.
    Script({DialogAction::SetCheck(1071), DialogAction::TypeText(1003, "50"), DialogAction::TypeText(1004, "10"),
            DialogAction::PressButton(1), While([&] { focused = FocusedId(); }), DialogAction::TypeText(1005, "5"),
            DialogAction::PressButton(3),
            DialogAction::Run([](plat::Dialog& d) {
                // Reset reads the spec again, and the refused OK left it alone, so the quality is
                // 70 and not the typed 5.
                EXPECT_EQ(d.GetText(1005), "70");
                EXPECT_EQ(d.GetCheck(1070), 1);
            }),
            DialogAction::SetCheck(1071), DialogAction::TypeText(1003, "10"), DialogAction::TypeText(1004, "10"),
            DialogAction::SetCheck(1031), DialogAction::PressButton(1)});
    EXPECT_EQ(RunFrameSpecDialog(spec), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(Messages(), std::vector<std::string>{"start frame: must not be after the stop frame"});
    EXPECT_EQ(focused, 1003);
    EXPECT_EQ(Shown().Opened(1031)->check, 0);
    EXPECT_FALSE(Shown().Opened(1006)->enabled) << "no depth channel: no depth range";
    // Start and stop may be equal: 10 to 10 is accepted as a range of one frame.
    EXPECT_EQ(spec.firstFrame, 10);
    EXPECT_EQ(spec.lastFrame, 10);
    EXPECT_TRUE(spec.antialiased);
    // The box opened unticked from this option, and OK writes the new state both to the spec and
    // back here.
    EXPECT_TRUE(theViewOptions.output.antiAliased);
}
