#include "platform/Drawing2D.h"
#include "platform/Window.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstring>
#include <set>
#include <string>
#include <utility>
#include <vector>

using namespace plat;

namespace {

constexpr uint32_t kRed = 0x0000FF;
constexpr uint32_t kWhite = 0xFFFFFF;

// A 24-bit picture (rows padded) with a context over it, every pixel black.
class Drawing : public ::testing::Test {
protected:
    Drawing() : picture(13, 10, 24), dc(picture.Rows()) { dc.SelectPen({false, kRed}); }

    // The pixels of the colour, as (x, y) in context coordinates.
    std::set<std::pair<int, int>> PixelsOf(uint32_t colour) const
    {
        std::set<std::pair<int, int>> found;
        for (int y = 0; y < dc.Height(); y++)
            for (int x = 0; x < dc.Width(); x++)
                if (dc.GetPixel(x, y) == colour) found.insert({x, y});
        return found;
    }

    MemoryBitmap picture;
    DrawingContext dc;
};

} // namespace

TEST_F(Drawing, RowsRunBottomUpWithPaddedPitchAndUntouchedPadding)
{
    PixelRows rows = picture.Rows();
    ASSERT_EQ(rows.pitch, 40u);  // 13 × 3 = 39, padded to 40
    for (int row = 0; row < rows.height; row++) rows.bits[size_t(row) * rows.pitch + 39] = 0xAB;
    dc.FillRect(0, 0, 13, 10, {false, 0x332211});
    // Context y 0 is the top row, stored last; bytes are blue, green, red.
    const uint8_t* top = rows.bits + 9 * rows.pitch;
    EXPECT_EQ(top[0], 0x33);
    EXPECT_EQ(top[1], 0x22);
    EXPECT_EQ(top[2], 0x11);
    for (int row = 0; row < rows.height; row++) EXPECT_EQ(rows.bits[size_t(row) * rows.pitch + 39], 0xAB);

    MemoryBitmap deep(2, 2, 32);
    EXPECT_EQ(deep.Rows().bits[3], 255);  // opaque alpha
}

// A picture's pixels come from wherever its memory was last used (the block
// store keeps freed blocks for the next picture): it still starts black, and
// opaque at 32 bits.
TEST(DrawingPicture, AFreshPictureStartsBlackWhateverItsMemoryHeld)
{
    for (int depth : {24, 32}) {
        constexpr int kWidth = 64, kHeight = 48;
        {
            MemoryBitmap earlier(kWidth, kHeight, depth);
            PixelRows rows = earlier.Rows();
            std::memset(rows.bits, 0x5A, rows.pitch * size_t(rows.height));
        }
        MemoryBitmap picture(kWidth, kHeight, depth);
        PixelRows rows = picture.Rows();
        size_t wrong = 0;
        for (int row = 0; row < rows.height; row++)
            for (int x = 0; x < rows.width; x++) {
                const uint8_t* p = rows.At(x, row);
                wrong += p[0] != 0 || p[1] != 0 || p[2] != 0 || (depth == 32 && p[3] != 255);
            }
        EXPECT_EQ(wrong, 0u) << depth << " bits";
    }
}

TEST_F(Drawing, LinesLeaveOutTheirLastPixel)
{
    struct Case {
        int x0, y0, x1, y1;
        std::set<std::pair<int, int>> pixels;
    };
    const Case cases[] = {
        {2, 3, 6, 3, {{2, 3}, {3, 3}, {4, 3}, {5, 3}}},
        {6, 3, 2, 3, {{6, 3}, {5, 3}, {4, 3}, {3, 3}}},
        {1, 1, 4, 4, {{1, 1}, {2, 2}, {3, 3}}},
        {0, 0, 6, 2, {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 1}, {5, 2}}},
        {5, 5, 5, 5, {}},
    };
    for (const Case& c : cases) {
        dc.FillRect(0, 0, 13, 10, {false, 0});
        dc.MoveTo(c.x0, c.y0);
        dc.LineTo(c.x1, c.y1);
        EXPECT_EQ(PixelsOf(kRed), c.pixels) << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
        EXPECT_EQ(dc.PenX(), c.x1);
        EXPECT_EQ(dc.PenY(), c.y1);
    }
}

TEST_F(Drawing, XorDrawingTwiceRestoresThePicture)
{
    for (int y = 0; y < 10; y++)
        for (int x = 0; x < 13; x++) dc.SetPixel(x, y, uint32_t(x * 17 + y * 1000));
    const std::vector<uint8_t> before(picture.Rows().bits, picture.Rows().bits + 400);
    dc.SetRasterOp(RasterOp::Xor);
    const int square[] = {1, 1, 9, 2, 7, 8};
    for (int round = 0; round < 2; round++) {
        dc.MoveTo(0, 9);
        dc.LineTo(12, 0);
        dc.LineTo(12, 9);
        dc.SelectBrush({false, 0x00FF00});
        dc.Polygon(square, 3);
        dc.FillRect(3, 3, 6, 6, {false, 0xFF0000});
        if (round == 0) { EXPECT_NE(std::vector<uint8_t>(picture.Rows().bits, picture.Rows().bits + 400), before); }
    }
    EXPECT_EQ(std::vector<uint8_t>(picture.Rows().bits, picture.Rows().bits + 400), before);
}

TEST_F(Drawing, ClippingKeepsDrawingInsideTheRectangle)
{
    dc.SetClip(8, 6, 3, 2);  // reversed: x 3..7, y 2..5
    dc.MoveTo(0, 4);
    dc.LineTo(13, 4);
    dc.FillRect(0, 0, 13, 3, {false, kWhite});
    std::set<std::pair<int, int>> line, fill;
    for (int x = 3; x < 8; x++) line.insert({x, 4}), fill.insert({x, 2});
    EXPECT_EQ(PixelsOf(kRed), line);
    EXPECT_EQ(PixelsOf(kWhite), fill);

    dc.ClearClip();
    dc.SetPixel(0, 0, kWhite);
    EXPECT_EQ(dc.GetPixel(0, 0), kWhite);
    EXPECT_EQ(dc.GetPixel(13, 0), 0xFFFFFFFFu);
    EXPECT_EQ(dc.GetPixel(0, -1), 0xFFFFFFFFu);
}

TEST_F(Drawing, PolygonsFillPixelCentresInsideThenTakeTheirOutline)
{
    // A 4 × 3 rectangle covers exactly the pixels of the same FillRect.
    const int box[] = {2, 2, 6, 2, 6, 5, 2, 5};
    dc.SelectPen({true, 0});
    dc.SelectBrush({false, kWhite});
    dc.Polygon(box, 4);
    std::set<std::pair<int, int>> expected;
    for (int y = 2; y < 5; y++)
        for (int x = 2; x < 6; x++) expected.insert({x, y});
    EXPECT_EQ(PixelsOf(kWhite), expected);

    // A null brush leaves the outline only: the four sides, corners once.
    dc.FillRect(0, 0, 13, 10, {false, 0});
    dc.SelectPen({false, kRed});
    dc.SelectBrush({true, 0});
    dc.Polygon(box, 4);
    EXPECT_EQ(PixelsOf(kRed).size(), 14u);
    EXPECT_EQ(PixelsOf(kWhite).size(), 0u);

    // A bow tie fills by the even-odd rule: its two triangles left and right
    // of the crossing, not the wedges above and below it.
    dc.FillRect(0, 0, 13, 10, {false, 0});
    dc.SelectPen({true, 0});
    dc.SelectBrush({false, kWhite});
    const int bowTie[] = {0, 0, 10, 10, 10, 0, 0, 10};
    dc.Polygon(bowTie, 4);
    EXPECT_EQ(dc.GetPixel(1, 5), kWhite);
    EXPECT_EQ(dc.GetPixel(8, 5), kWhite);
    EXPECT_EQ(dc.GetPixel(5, 1), 0u);
    EXPECT_EQ(dc.GetPixel(5, 8), 0u);
}

TEST_F(Drawing, PicturesStretchToTheNearestSourcePixel)
{
    MemoryBitmap source(2, 2, 32);
    DrawingContext src(source.Rows());
    src.SetPixel(0, 0, 0x0000FF);  // top left
    src.SetPixel(1, 0, 0x00FF00);
    src.SetPixel(0, 1, 0xFF0000);
    src.SetPixel(1, 1, 0xFFFFFF);
    dc.DrawPicture(source.Rows(), 3, 2, 4, 4);
    EXPECT_EQ(dc.GetPixel(3, 2), 0x0000FFu);
    EXPECT_EQ(dc.GetPixel(4, 3), 0x0000FFu);
    EXPECT_EQ(dc.GetPixel(5, 3), 0x00FF00u);
    EXPECT_EQ(dc.GetPixel(3, 4), 0xFF0000u);
    EXPECT_EQ(dc.GetPixel(6, 5), 0xFFFFFFu);
    EXPECT_EQ(dc.GetPixel(7, 5), 0u);
    EXPECT_EQ(dc.GetPixel(6, 6), 0u);
}

TEST_F(Drawing, TextSitsOnItsBaselineInTheTextColour)
{
    MemoryBitmap page(80, 40, 32);
    DrawingContext text(page.Rows());
    text.SelectFont({"Arial", -20});
    text.SetTextColour(kWhite);
    text.SetTransparentText(true);
    text.SetTextAlign(TextAlign::BaselineLeft);
    ASSERT_TRUE(text.TextOut(5, 30, "HI"));
    TextExtent extent;
    ASSERT_TRUE(text.TextExtent("HI", &extent));
    int minX = 99, maxX = -1, minY = 99, maxY = -1;
    for (int y = 0; y < 40; y++)
        for (int x = 0; x < 80; x++)
            if (text.GetPixel(x, y) == kWhite) {
                minX = std::min(minX, x), maxX = std::max(maxX, x);
                minY = std::min(minY, y), maxY = std::max(maxY, y);
            }
    // Capitals stand on the baseline (row 29 is their lowest) and reach about
    // three quarters of the em height above it.
    EXPECT_EQ(maxY, 29);
    EXPECT_NEAR(30 - minY, 14, 2);
    EXPECT_GE(minX, 5);
    EXPECT_LE(maxX, 5 + extent.width);
    EXPECT_EQ(text.PenX(), 5 + extent.width);

    // Top alignment moves the same text down by the ascent; an opaque
    // background fills the line box.
    MemoryBitmap page2(80, 40, 32);
    DrawingContext boxed(page2.Rows());
    boxed.SelectFont({"Arial", -20});
    boxed.SetBackgroundColour(kRed);
    ASSERT_TRUE(boxed.TextOut(5, 0, "HI"));
    EXPECT_EQ(boxed.GetPixel(5, 0), kRed);
    EXPECT_EQ(boxed.GetPixel(4, 0), 0u);
}

TEST_F(Drawing, FarOffLinesAreCheapAndStayExact)
{
    const auto start = std::chrono::steady_clock::now();
    dc.MoveTo(-2000000000, 4);
    dc.LineTo(2000000000, 4);
    EXPECT_LT(std::chrono::steady_clock::now() - start, std::chrono::seconds(1));
    EXPECT_EQ(PixelsOf(kRed).size(), 13u);
    // No picture: nothing drawn, nothing touched.
    DrawingContext empty;
    empty.MoveTo(0, 0);
    empty.LineTo(5, 5);
    empty.FillRect(0, 0, 5, 5, {false, kRed});
    EXPECT_EQ(empty.GetPixel(0, 0), 0xFFFFFFFFu);
}

// Small interface sizes of the faces the program asks for: strokes thinner
// than a pixel that straddle two pixels must still show ("stee" was drawn
// for "steel" in the narrow face at 11 pixels).
TEST_F(Drawing, ThinStrokesOfSmallTextAlwaysShow)
{
    for (const char* face : {"Arial Narrow", "Arial", "Verdana", "Times New Roman"}) {
        for (int pixels = 10; pixels <= 14; pixels++) {
            for (const char c : std::string("il1|!.:'jrtf")) {
                MemoryBitmap page(24, 24, 32);
                DrawingContext text(page.Rows());
                text.SelectFont({face, -pixels});
                text.SetTextColour(kWhite);
                text.SetTransparentText(true);
                text.SetTextAlign(TextAlign::BaselineLeft);
                const char one[2] = {c, 0};
                ASSERT_TRUE(text.TextOut(6, 18, one));
                int ink = 0;
                for (int y = 0; y < 24; y++)
                    for (int x = 0; x < 24; x++) ink += text.GetPixel(x, y) == kWhite;
                EXPECT_GE(ink, c == '.' || c == '\'' ? 1 : c == ':' ? 2 : 3) << face << " " << pixels << " '" << c << "'";
            }
        }
    }
}

// The parts of a picture its child windows leave showing: every pixel shown
// lies in exactly one part, and no covered pixel in any.
TEST(UncoveredParts, CoverEveryShownPixelOnceAndNoHiddenOne)
{
    struct Case {
        const char* name;
        int width, height;
        std::vector<PictureRect> covers;
        std::vector<PictureRect> expected;  // empty: checked by pixels alone
    };
    const std::vector<Case> cases = {
        {"no cover", 8, 5, {}, {{0, 0, 8, 5}}},
        {"one child in the middle", 10, 6, {{2, 1, 5, 3}},
         {{0, 0, 10, 1}, {0, 1, 2, 3}, {7, 1, 3, 3}, {0, 4, 10, 2}}},
        {"a child over all", 6, 4, {{-3, -2, 20, 20}}, {}},
        {"children side by side", 12, 5, {{0, 0, 4, 5}, {4, 0, 4, 3}}, {{8, 0, 4, 3}, {4, 3, 8, 2}}},
        {"overlapping children", 9, 7, {{1, 1, 4, 4}, {3, 2, 4, 4}}, {}},
        {"a child outside the picture", 5, 5, {{6, 0, 3, 3}, {0, -4, 5, 4}}, {{0, 0, 5, 5}}},
        {"an empty child", 5, 3, {{1, 1, 0, 2}}, {{0, 0, 5, 3}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<PictureRect> parts = UncoveredParts(c.width, c.height, c.covers);
        if (!c.expected.empty() || c.covers.empty()) EXPECT_EQ(parts, c.expected);
        for (const PictureRect& part : parts) EXPECT_TRUE(part.width > 0 && part.height > 0);
        for (int y = 0; y < c.height; y++)
            for (int x = 0; x < c.width; x++) {
                const auto inside = [x, y](const PictureRect& r) {
                    return x >= r.x && x < r.x + r.width && y >= r.y && y < r.y + r.height;
                };
                const bool covered = std::any_of(c.covers.begin(), c.covers.end(), inside);
                const auto times = std::count_if(parts.begin(), parts.end(), inside);
                EXPECT_EQ(times, covered ? 0 : 1) << "pixel " << x << "," << y;
            }
    }
    EXPECT_TRUE(UncoveredParts(0, 5, {}).empty());
    EXPECT_TRUE(UncoveredParts(5, -1, {}).empty());
}

// A window's picture goes with the window: one made later, wherever it lands
// in memory, starts without the old drawing.
TEST(WindowPictures, AreFreedWithTheirWindow)
{
    ASSERT_TRUE(RegisterClass("Kx-Pictures", DefWindowProc));
    Window* w = CreateWindow("Kx-Pictures", "", nullptr, Rect{0, 0, 20, 10});
    ASSERT_NE(w, nullptr);
    DrawingContext* dc = GetWindowContext(w);
    ASSERT_NE(dc, nullptr);
    dc->FillRect(0, 0, 20, 10, Paint{false, kRed});
    EXPECT_TRUE(GetWindowPicture(w).Valid());
    DestroyWindow(w);
    EXPECT_FALSE(GetWindowPicture(w).Valid());
    EXPECT_TRUE(UnregisterClass("Kx-Pictures"));
}
