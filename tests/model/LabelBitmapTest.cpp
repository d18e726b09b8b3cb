#include "model/Bitmap.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

constexpr uint32_t kNoColour = 0xffffff;

// The set pixels of a one-bit bitmap as (column, row from the bottom).
std::vector<std::pair<int, int>> SetPixels(const TBBitmap& b)
{
    std::vector<std::pair<int, int>> set;
    for (int y = 0; y < b.height; y++)
        for (int x = 0; x < b.width; x++)
            if (b.GetPixel(x, y) == b.GetPaletteColour(1)) set.push_back({x, y});
    return set;
}

} // namespace

TEST(IconBitmap, RowsAreStoredBottomFirstWithTheLeftmostPixelHighest)
{
    // 12 by 20, black and red; the top row has its two leftmost pixels set,
    // the second row its rightmost one.
    std::vector<uint32_t> record = {12, 20, 2, 0x000000, 0xFF0000, 0xC00, 0x001};
    record.resize(5 + 20, 0);
    TBBitmap icon;
    ASSERT_TRUE(icon.InitFromIconData(record.data(), false));
    EXPECT_EQ(icon.bitsPerPixel, 1);
    ASSERT_EQ(icon.pixels.size(), 20u * 4);
    EXPECT_EQ(icon.pixels[19 * 4], 0xC0);  // the top row is stored last
    EXPECT_EQ(icon.pixels[18 * 4 + 1], 0x10);
    EXPECT_EQ(SetPixels(icon), (std::vector<std::pair<int, int>>{{11, 18}, {0, 19}, {1, 19}}));
    EXPECT_EQ(icon.GetPixel(0, 19), 0xFFFF0000u);
    EXPECT_EQ(icon.GetPixel(2, 19), 0xFF000000u);

    const BitmapInfoHeader& h = *icon.header;
    EXPECT_EQ(h.bitCount, 1);
    EXPECT_EQ(h.planes, 1);
    EXPECT_EQ(h.sizeImage, 0u);
    EXPECT_EQ(h.xPelsPerMeter, 2834);
    EXPECT_EQ(h.clrUsed, 2u);
    EXPECT_EQ(h.clrImportant, 2u);
    EXPECT_EQ(icon.displayList, 0u);

    // Blank: the rows are not read.
    ASSERT_TRUE(icon.InitFromIconData(record.data(), true));
    EXPECT_TRUE(SetPixels(icon).empty());
}

TEST(IconBitmap, RecordsItCannotHoldAreRefused)
{
    TBBitmap icon;
    const uint32_t tooWide[] = {33, 1, 2, 0, 0xFFFFFF, 0xFFFFFFFF};
    EXPECT_FALSE(icon.InitFromIconData(tooWide, false));
    EXPECT_EQ(icon.width, 0);
    EXPECT_TRUE(icon.pixels.empty());
    const uint32_t noHeight[] = {8, 0, 2, 0, 0};
    EXPECT_FALSE(icon.InitFromIconData(noHeight, false));
    EXPECT_FALSE(icon.InitFromIconData(nullptr, true));
    // A colour count outside 2..16 is read as two colours without colour words.
    const uint32_t odd[] = {32, 2, 99};
    ASSERT_TRUE(icon.InitFromIconData(odd, true));
    EXPECT_EQ(icon.header->clrUsed, 2u);
}

TEST(IconBitmap, LookupsOutsideTheBitmapOrItsTableAnswerWhite)
{
    const uint32_t record[] = {4, 2, 2, 0x112233, 0x445566, 0xF, 0x0};
    TBBitmap icon;
    ASSERT_TRUE(icon.InitFromIconData(record, false));
    EXPECT_EQ(icon.GetPaletteColour(0), 0xFF112233u);
    EXPECT_EQ(icon.GetPaletteColour(1), 0xFF445566u);
    for (int index : {-1, 2}) EXPECT_EQ(icon.GetPaletteColour(index), kNoColour) << index;
    for (auto [x, y] : {std::pair{-1, 0}, {4, 0}, {0, 2}, {0, -1}}) EXPECT_EQ(icon.GetPixel(x, y), kNoColour);
    EXPECT_EQ(icon.GetPixel(3, 1), 0xFF445566u);
    icon.bitsPerPixel = 8;  // not a one-bit picture
    EXPECT_EQ(icon.GetPixel(3, 1), kNoColour);
    EXPECT_EQ(icon.GetPaletteColour(0), kNoColour);
}

TEST(TextLabel, TextIsPlacedByItsAlignmentOnTheBaseline)
{
    // Packed 0x00BBGGRR colours: red background, green text; the table swaps red and blue.
    TBBitmap left(60, 20, "Hi", 0x0000FF, 0x00FF00, -1, -1);
    ASSERT_EQ(left.bitsPerPixel, 1);
    EXPECT_EQ(left.GetPaletteColour(0), 0xFFFF0000u);
    EXPECT_EQ(left.GetPaletteColour(1), 0xFF00FF00u);
    const auto set = SetPixels(left);
    ASSERT_FALSE(set.empty());
    int minX = 99, maxX = -1, minRow = 99;
    for (auto [x, y] : set) minX = std::min(minX, x), maxX = std::max(maxX, x), minRow = std::min(minRow, y);
    EXPECT_GE(minX, 5);
    EXPECT_LE(minX, 7);
    // Baseline 14 pixels from the top: the letters' lowest row is 13 from the
    // top, row 6 from the bottom.
    EXPECT_EQ(minRow, 6);
    const int textWidth = TBBitmap::MeasureText("Hi");
    EXPECT_GT(textWidth, 5);
    EXPECT_LE(maxX, 5 + textWidth);

    TBBitmap right(60, 20, "Hi", 0, 0xFFFFFF, -1, 1);
    int rightMost = -1;
    for (auto [x, y] : SetPixels(right)) rightMost = std::max(rightMost, x);
    EXPECT_LE(rightMost, 60 - 5 - 1);
    EXPECT_GE(rightMost, 60 - 5 - 4);

    TBBitmap centred(60, 20, "Hi", 0, 0xFFFFFF, -1, 0);
    int lo = 99, hi = -1;
    for (auto [x, y] : SetPixels(centred)) lo = std::min(lo, x), hi = std::max(hi, x);
    EXPECT_NEAR((lo + hi) / 2.0, 30.0, 2.0);

    // Wider than the label: starts left of it and is cut at both edges.
    TBBitmap narrow(10, 20, "Wide label text", 0, 0xFFFFFF, -1, 0);
    const auto cut = SetPixels(narrow);
    EXPECT_FALSE(cut.empty());
    EXPECT_EQ(narrow.pixels.size(), 20u * 4);

    TBBitmap empty(16, 8, nullptr, 0, 0xFFFFFF, 20, 0);
    EXPECT_TRUE(SetPixels(empty).empty());
    EXPECT_EQ(TBBitmap::MeasureText(nullptr), 0);
    EXPECT_EQ(TBBitmap::MeasureText(""), 0);
}

TEST(TextLabel, TheDisplayListIsMadeOnceAndReleased)
{
    static int made = 0;
    static std::vector<uint32_t> released;
    made = 0;
    released.clear();
    struct Recording : BitmapLists {
        uint32_t Make(const TBBitmap&) override { return uint32_t(40 + ++made); }
        void Release(uint32_t list) override { released.push_back(list); }
    } recording;
    BitmapLists* saved = theBitmapLists.Install(&recording);
    {
        TBBitmap label(20, 10, "x", 0, 0xFFFFFF, -1, -1);
        EXPECT_EQ(label.GetDisplayList(), 41u);
        EXPECT_EQ(label.GetDisplayList(), 41u);
        EXPECT_EQ(made, 1);
        label.ReleaseDisplayList();
        EXPECT_EQ(label.displayList, 0u);
        EXPECT_EQ(label.GetDisplayList(), 42u);
    }
    EXPECT_EQ(released, (std::vector<uint32_t>{41, 42}));  // the destructor released the second
    theBitmapLists.Install(saved);
}
