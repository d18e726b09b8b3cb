/*
 * Checks the helpers that turn coordinates and magnitudes into label text, set a label's starting
 * state, and size its font. These tests call the code directly and compare results. The font
 * picker test instead goes through the headless platform: an answer is queued first, the dialog
 * call takes it and writes through the caller's pointers, and the record of shown pickers is read
 * last.
 */
#include "model/GlyphOutlines.h"
#include "draw/TextLabel.h"

#include "support/Headless.h"

#include <gtest/gtest.h>

TEST(TextLabel, PointTextDropsAZeroZAndPrintsEachCoordinateByItsSize)
{
    // A z of 0.0005 is dropped while -0.0006 stays and rounds to -0.001. A value that rounds to a
    // whole number loses its fraction, so 99.96 gives 100, but one near zero prints as 0.0.
    struct Case {
        double x, y, z;
        const char* text;
    } cases[] = {
        {1, 2, 3, "(1, 2, 3)"},
        {0.25, -0.0004, 0, "(0.250, 0.0)"},
        {150.6, 12.345, -0.5, "(151, 12.3, -0.500)"},
        {0, 0, 0.0005, "(0.0, 0.0)"},
        {0, 0, -0.0006, "(0.0, 0.0, -0.001)"},
        {100, 99.96, 100.4, "(100, 100, 100)"},
        {-1234567, 0.0005, 1e-9, "(-1234567, 0.0)"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatPoint3Text(c.x, c.y, c.z), c.text);
    EXPECT_EQ(FormatPoint3Text(Point3{2.5f, 0, 7}), "(2.5, 0.0, 7)");

    // Huge coordinates are cut to 64 characters and what no longer fits is left out.
    std::string huge = FormatPoint3Text(1e100, 1e100, 1e100);
    // 1e100 has 101 digits before the point; 64 are kept, and the two brackets make 66.
    EXPECT_EQ(huge.size(), 66u);
    EXPECT_EQ(huge.front(), '(');
    EXPECT_EQ(huge.back(), ')');
    EXPECT_EQ(huge.find(','), std::string::npos);
    EXPECT_EQ(FormatPoint3Text(1, 1e100, 1), "(1, " + huge.substr(1, 64) + ", 1)");
    // The second huge coordinate is left out, yet the short z after it still fits and is printed.
    EXPECT_EQ(FormatPoint3Text(1e100, 1e100, 1), huge.substr(0, 65) + ", 1)");
}

TEST(TextLabel, ScaledNumbersCarryTheirMagnitude)
{
    // The unit is chosen before rounding, so 999999.9999 becomes 1000K and not 1M. G is the
    // largest unit here, and a tiny negative value loses its sign.
    struct Case {
        double value;
        const char* text;
    } cases[] = {
        {1500, "1.5K"}, {0, "0"}, {-2500000, "-2.5M"}, {0.25, "0.25"}, {3e9, "3G"}, {1000, "1K"},
        {100, "100"}, {12345.678, "12.346K"}, {0.00004, "0"}, {-0.00004, "0"}, {-7.125, "-7.125"},
        {999999.9999, "1000K"}, {2.5e12, "2500G"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatScaledNumber(c.value), c.text) << c.value;
}

TEST(TextLabel, StartsShownWithABlackShadow)
{
    TextLabel label("12.5 Deg", 0);
    label.SetColor(128, 255, 128);
    // Red and blue are equal here, so this value does not pin down their order.
    EXPECT_EQ(label.color, 0x0080FF80u);
    EXPECT_EQ(label.shadowColor, 0u);
    EXPECT_EQ(label.enabled, 1);
    EXPECT_EQ(label.vertical, 0);
    EXPECT_EQ(TextLabel(nullptr, 0).text, "");
}

TEST(ScaledFont, SizesInTenthsOfAPointBecomePixelsAtTheSurfaceResolution)
{
    plat::DeviceMetrics screen;  // 96 pixels per inch
    screen.widthPixels = 1000, screen.heightPixels = 500;
    screen.widthMM = 254, screen.heightMM = 254;  // 100 and 50 pixels per inch

    plat::LogicalFont glyphFont = CreateScaledFont(screen, "Arial", 1000, 0, 0, true);
    // 1000 tenths are 100 points, and 100 * 96 / 72 = 133.
    EXPECT_EQ(glyphFont.height, -133);
    EXPECT_EQ(glyphFont.width, 0);
    EXPECT_EQ(glyphFont.face, "Arial");
    EXPECT_EQ(glyphFont.Style(), 0);
    EXPECT_EQ(CreateScaledFont(screen, "Arial", 120, 0, 0, true).height, -16);
    // The last argument false takes the resolution from the millimetres: 72 points at 50 pixels
    // per inch vertically are 50 pixels.
    EXPECT_EQ(CreateScaledFont(screen, "Arial", 720, 0, 0, false).height, -50);
    // The screen's size in millimetres agrees with its resolution.
    EXPECT_EQ(CreateScaledFont(plat::ScreenMetrics(), "Arial", 1000, 0, 0, false).height, -133);

    plat::LogicalFont styled = CreateScaledFont(screen, "Arial", 100, 0, 15, true);
    EXPECT_EQ(styled.weight, 700);
    EXPECT_TRUE(styled.italic && styled.underline && styled.strikeOut);
    EXPECT_EQ(styled.Style(), plat::FONT_BOLD | plat::FONT_ITALIC);
    // Style() reports bold and italic alone, so style bit 4 leaves it at 0.
    EXPECT_EQ(CreateScaledFont(screen, "Arial", 100, 0, 4, true).Style(), 0);

    // A width equal to the height keeps the face's average width; twice it doubles it.
    plat::FontMetrics metrics;
    ASSERT_TRUE(plat::GetFontMetrics("Arial", 0, 100, &metrics));
    EXPECT_GT(metrics.averageWidth, 30);
    EXPECT_LT(metrics.averageWidth, 70);
    // 750 tenths at 96 pixels per inch are 100 pixels, the height the metrics were read at.
    EXPECT_EQ(CreateScaledFont(screen, "Arial", 750, 750, 0, true).width, metrics.averageWidth);
    EXPECT_EQ(CreateScaledFont(screen, "Arial", 750, 1500, 0, true).width, 2 * metrics.averageWidth);
}

class FontDialogTest : public HeadlessTest {};

TEST_F(FontDialogTest, StartsFromTheGivenFontAndTakesThePickedOne)
{
    std::string face = "Arial";
    int32_t size = 5;
    bool bold = true, italic = false;
    plat::Headless().QueueFontCancel();
    EXPECT_FALSE(ChooseFontDialog(&face, &size, &bold, &italic));
    EXPECT_EQ(face, "Arial");
    EXPECT_EQ(size, 5);

    plat::Headless().QueueFont({"Times New Roman", 240, false, true});
    ASSERT_TRUE(ChooseFontDialog(&face, &size, &bold, &italic));
    EXPECT_EQ(face, "Times New Roman");
    EXPECT_EQ(size, 240);
    EXPECT_FALSE(bold);
    EXPECT_TRUE(italic);

    // Without a face the dialog starts from its own choice.
    std::string none;
    size = 120, bold = true;
    EXPECT_FALSE(ChooseFontDialog(&none, &size, &bold, &italic));

    const auto& shown = plat::Headless().shownFontPickers;
    ASSERT_EQ(shown.size(), 3u);
    // The picker opens at 100 for a size of 5, but cancelling leaves the caller's 5 untouched.
    EXPECT_EQ(shown[0].initial, (plat::FontChoice{"Arial", 100, true, false}));
    EXPECT_EQ(shown[0].owner, nullptr);
    EXPECT_EQ(shown[1].initial, shown[0].initial);
    // With an empty face the size is still passed on, while the caller's bold and italic, both
    // true, are not.
    EXPECT_EQ(shown[2].initial, (plat::FontChoice{"", 120, false, false}));
}
