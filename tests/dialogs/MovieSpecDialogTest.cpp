// The movie's output dialog run headless by a script of the user's actions:
// what it shows of a movie spec, the checks OK makes in their order, and
// what it stores.
#include "DialogScriptFixture.h"
#include "dialogs/FrameSpecDialogs.h"
#include "render/FrameSpec.h"

#include <gtest/gtest.h>

using plat::DialogAction;

TEST(MovieSpecTemplate, HoldsTheControlsTheDialogUses)
{
    const plat::DialogTemplate* t = plat::FindDialogTemplate("EditMovieSpec");
    ASSERT_NE(t, nullptr);
    for (int id : {1000, 1001, 1002, 1003, 1004, 1005, 1006, 1007, 1009, 1033, 1062, 1063, 1064, 1065, 1067, 1068,
                   1069, 1070, 1071, 1134, 1135, 1, 2}) {
        bool found = false;
        for (const auto& c : t->controls) found = found || c.id == id;
        EXPECT_TRUE(found) << id;
    }
}

class MovieSpecDialogTest : public DialogScriptTest {};

TEST_F(MovieSpecDialogTest, OkChecksInOrderAndStoresTheMovie)
{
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
    EXPECT_EQ(RunFrameSpecDialog(spec), DIALOG_OK);
    ExpectScriptDone();
    EXPECT_EQ(Shown().Opened(1062)->check, 1);  // a new movie is an AVI file
    EXPECT_EQ(Shown().Opened(1070)->check, 1);
    EXPECT_EQ(Opened(1002), "old.avi");
    EXPECT_EQ(Messages(), (std::vector<std::string>{"minimum size: 15x20", "quality: malformed number",
                                                    "start frame: malformed number", "Z near: cannot be negative",
                                                    "Z far: must be greater than Z near"}));
    EXPECT_EQ(spec.width, 16384);
    EXPECT_FALSE(spec.formatAvi);
    EXPECT_TRUE(spec.jpeg);
    EXPECT_EQ(spec.quality, 1);
    EXPECT_EQ(spec.pixelDensity, 72);
    EXPECT_TRUE(spec.useFrameRange);
    EXPECT_EQ(spec.firstFrame, 10);
    EXPECT_EQ(spec.lastFrame, 500);
    EXPECT_TRUE(spec.wantColour && spec.wantAlpha && spec.wantDepth);
    EXPECT_FLOAT_EQ(spec.nearDepth, 5.0f);
    EXPECT_FLOAT_EQ(spec.farDepth, 900.0f);
    EXPECT_EQ(spec.fileName, "walk");
    EXPECT_EQ(spec.bitsPerPixel, 24);  // JPEG with RGBA stays 24 bits
}

TEST_F(MovieSpecDialogTest, PngWithRgbaRendersThirtyTwoBitsAndCancelKeepsEverything)
{
    FrameSpec spec(1);
    Script({DialogAction::SetCheck(1065), DialogAction::SetCheck(1135), DialogAction::PressButton(1)});
    EXPECT_EQ(RunFrameSpecDialog(spec), DIALOG_OK);
    EXPECT_TRUE(spec.png && spec.alpha);
    EXPECT_EQ(spec.bitsPerPixel, 32);
    EXPECT_EQ(Shown().Closed(1134)->check, 0);  // RGB follows RGBA

    const FrameSpec before = spec;
    Script({DialogAction::TypeText(1000, "640"), DialogAction::SetCheck(1062), DialogAction::PressButton(2)});
    EXPECT_EQ(RunFrameSpecDialog(spec), DIALOG_CANCEL);
    EXPECT_EQ(spec.width, before.width);
    EXPECT_TRUE(spec.png);
}
