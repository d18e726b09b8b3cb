/*
 * Tests how the colour scheme setting becomes the table that GuiColor reads, with 0 giving the
 * light scheme and other values the dark one. Schemes are created first and then selected, which
 * also rebuilds the toolbar icons for the chosen scheme. The setting, the schemes and the manual
 * background are globals, so the fixture restores them around the tests.
 */
#include "app/GuiColors.h"
#include "foundation/ProgramSwitches.h"
#include "app/Settings.h"
#include "app/ToolbarIcons.h"

#include <gtest/gtest.h>

namespace {

class GuiColors : public ::testing::Test {
protected:
    void SetUp() override
    {
        Diagnostics.useManualBackground = false;
        theGuiColors.lightBackground = GuiColorSchemes::kLightBackground;
        theSettings.colorScheme = 1;
        CreateGuiColorSchemes(true);
        SelectGuiColorScheme();
    }
    void TearDown() override
    {
        // The manual background is switched off while the schemes still exist, before they are
        // freed.
        SetManualBackground(false);
        theSettings.colorScheme = 1;
        FreeGuiColorSchemes();
    }
};

TEST_F(GuiColors, TheSettingChoosesTheScheme)
{
    // First start: dark views, orange selected texts, flat outlines.
    EXPECT_EQ(GuiColor(GC_VIEW_BACKGROUND), GuiRgb(68, 68, 68));
    EXPECT_EQ(GuiColor(GC_HIGHLIGHT_TEXT), GuiRgb(255, 132, 0));
    // Worked: 132 is 0x84 and 255 is 0xFF, so green lands in the second byte and blue, 0, in the
    // third.
    EXPECT_EQ(GuiColor(GC_HIGHLIGHT_TEXT), 0x000084FFu) << "red in the low byte";
    EXPECT_EQ(GuiColor(GC_FLAG_NO_OUTLINE), 1u);
    EXPECT_EQ(GuiColor(GC_FLAG_FLAT), 1u);
    EXPECT_EQ(theToolbarIcons.builtFor, theGuiColors.dark.get());

    theSettings.colorScheme = 0;
    // Kept to show that one selection rebuilds the icons exactly once.
    const int builds = theToolbarIcons.builds;
    SelectGuiColorScheme();
    EXPECT_EQ(GuiColor(GC_VIEW_BACKGROUND), GuiRgb(102, 102, 153));
    // Bevels and black outlines.
    EXPECT_EQ(GuiColor(GC_FLAG_FLAT), 0u);
    EXPECT_EQ(GuiColor(GC_FLAG_NO_OUTLINE), 0u);
    EXPECT_EQ(GuiColor(GC_SEPARATOR), GuiRgb(0, 0, 0));
    EXPECT_EQ(GuiColor(GC_CURVE), GuiRgb(0, 187, 187));
    EXPECT_EQ(GuiColor(GC_SLIDER_THUMB), GuiRgb(153, 153, 153));
    EXPECT_EQ(theToolbarIcons.builds, builds + 1);
    EXPECT_EQ(theToolbarIcons.builtFor, theGuiColors.light.get());
    EXPECT_EQ(theGuiColors.iconReference, theGuiColors.light.get());

    theSettings.colorScheme = 7; // any value but 0 is dark
    SelectGuiColorScheme();
    EXPECT_EQ(theGuiColors.current, theGuiColors.dark.get());
    EXPECT_EQ(GuiColor(GC_OUTLINE_PRESSED), GuiRgb(40, 31, 22));
    EXPECT_EQ(GuiColor(GC_SLIDER_THUMB), GuiRgb(50, 50, 50));
}

TEST_F(GuiColors, ManualBackgroundWhitensTheViewsAndComesBack)
{
    for (int scheme : {1, 0}) {
        SCOPED_TRACE(scheme);
        theSettings.colorScheme = scheme;
        // No SelectGuiColorScheme call comes between the new setting and this one, so
        // SetManualBackground must itself apply the setting: the pane colour below is already the
        // light scheme's 153 for scheme 0.
        SetManualBackground(true);
        EXPECT_TRUE(Diagnostics.useManualBackground);
        EXPECT_EQ(GuiColor(GC_VIEW_BACKGROUND), GuiRgb(255, 255, 255));
        EXPECT_EQ(GuiColor(GC_PANE), scheme ? GuiRgb(50, 50, 50) : GuiRgb(153, 153, 153)) << "only the views change";
        SetManualBackground(false);
        EXPECT_EQ(GuiColor(GC_VIEW_BACKGROUND), scheme ? GuiRgb(68, 68, 68) : GuiRgb(102, 102, 153));
    }
}

TEST_F(GuiColors, NoSchemeBetweenFreeAndCreate)
{
    FreeGuiColorSchemes();
    EXPECT_EQ(theGuiColors.current, nullptr);
    // With no current scheme a lookup gives 0 instead of following the null pointer.
    EXPECT_EQ(GuiColor(GC_PANE), 0u);
    CreateGuiColorSchemes(false);
    EXPECT_EQ(theGuiColors.current, theGuiColors.dark.get()) << "created schemes start dark";
    // kEntryCount is one past the last valid index, and reading there must also give 0.
    EXPECT_EQ((*theGuiColors.current)[GuiColorScheme::kEntryCount], 0u) << "past the table";
}

} // namespace
