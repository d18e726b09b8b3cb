/*
 * Exercises the platform layer's font functions against fonts installed on the machine: glyph
 * outlines, typeface lookup, text extents, glyph bitmaps and the font picker. The outline tests
 * fetch a GlyphOutline and measure it with the helpers in the anonymous namespace, which treat
 * curve control points as plain polygon vertices. The lookup tests expect Liberation files for the
 * Windows names, so results depend on which fonts are present. The picker test needs no user: it
 * queues answers on the headless platform first, then calls ChooseFont and reads back what was
 * recorded.
 */
#include "platform/FontPicker.h"
#include "platform/Fonts.h"

#include "support/Headless.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <filesystem>

namespace {

using plat::GlyphContour;
using plat::GlyphOutline;
using plat::GlyphPointKind;

// Twice the signed area of a contour's point polygon: positive counter-clockwise.
double Winding(const GlyphContour& contour)
{
    double sum = 0;
    const auto& p = contour.points;
    for (size_t i = 0; i < p.size(); i++) {
        const auto& a = p[i];
        const auto& b = p[(i + 1) % p.size()];
        // Cross product of one edge; the modulo above joins the last point back to the first. The
        // unit square (0,0), (1,0), (1,1), (0,1) adds 0, 1, 1, 0 and gives 2, twice its area;
        // reversing the points gives -2.
        sum += a.x * b.y - b.x * a.y;
    }
    return sum;
}

// Starts inside out so that the first point replaces all four limits. An outline without points
// keeps x0 greater than x1.
struct Box {
    double x0 = 1e9, y0 = 1e9, x1 = -1e9, y1 = -1e9;
};

// Off-curve controls count too, so the box can be larger than the drawn curve but not smaller.
Box Bounds(const GlyphOutline& outline)
{
    Box box;
    for (const auto& contour : outline.contours)
        for (const auto& p : contour.points) {
            box.x0 = std::min(box.x0, p.x), box.x1 = std::max(box.x1, p.x);
            box.y0 = std::min(box.y0, p.y), box.y1 = std::max(box.y1, p.y);
        }
    return box;
}

// The mean x of the outline points in a horizontal band.
double MeanX(const GlyphOutline& outline, double y0, double y1)
{
    double sum = 0;
    int count = 0;
    for (const auto& contour : outline.contours)
        for (const auto& p : contour.points)
            if (p.y >= y0 && p.y <= y1) sum += p.x, count++;
    // An empty band also yields 0, which a caller cannot tell from a real mean of 0.
    return count ? sum / count : 0;
}

// Every contour starts on the curve and its curve runs are well formed: at
// most two cubic controls in a row, never cubic and quadratic mixed, and the
// contour ends on the curve.
void ExpectWellFormed(const GlyphOutline& outline, const char* what)
{
    for (const auto& contour : outline.contours) {
        // A failed ASSERT leaves this helper but not the calling test. It also guards the front()
        // and back() calls below against an empty contour.
        ASSERT_GE(contour.points.size(), 2u) << what;
        EXPECT_EQ(contour.points.front().kind, GlyphPointKind::OnCurve) << what;
        EXPECT_EQ(contour.points.back().kind, GlyphPointKind::OnCurve) << what;
        int cubics = 0, quadratics = 0;
        for (const auto& p : contour.points) {
            // Run lengths, reset by a point of another kind. On-curve, cubic, cubic, on-curve
            // counts 0, 1, 2, 0; a third adjacent cubic would reach 3 and fail. Quadratic runs
            // have no length limit here.
            cubics = p.kind == GlyphPointKind::Cubic ? cubics + 1 : 0;
            quadratics = p.kind == GlyphPointKind::Quadratic ? quadratics + 1 : 0;
            EXPECT_LE(cubics, 2) << what;
            EXPECT_FALSE(cubics && quadratics) << what;
        }
    }
}

} // namespace

TEST(Fonts, OutlinesCountTheirContoursWithHolesWoundAgainstTheRim)
{
    // A null face asks for the default one. "B" is a rim with two holes; 0x00E9 is an e with its
    // hole plus the separate accent.
    struct Case {
        const char* face;
        uint32_t code;
        size_t contours;
    } cases[] = {
        {nullptr, 'o', 2}, {nullptr, 'l', 1}, {"Arial", 'o', 2}, {"Arial", 'l', 1},
        {"Times New Roman", 'o', 2}, {"Courier New", 'O', 2}, {"Arial", 'B', 3}, {"Arial", 0x00E9, 3},
    };
    for (const Case& c : cases) {
        std::string what = std::string(c.face ? c.face : "default") + " " + std::to_string(c.code);
        GlyphOutline outline;
        ASSERT_TRUE(plat::GetGlyphOutline(c.code, c.face, 0, &outline)) << what;
        ASSERT_EQ(outline.contours.size(), c.contours) << what;
        EXPECT_GT(outline.advance, 0) << what;
        ExpectWellFormed(outline, what.c_str());
        // The contour count asserted above makes indexes 0 and 1 valid. A negative product means
        // opposite directions, without fixing which way the rim runs.
        if (c.code == 'o') {
            double rim = Winding(outline.contours[0]), hole = Winding(outline.contours[1]);
            EXPECT_NE(rim, 0) << what;
            EXPECT_LT(rim * hole, 0) << what;
        }
    }
}

TEST(Fonts, OutlinesComeAtEmHeightThousandWithYUp)
{
    // An ascender reaches about three quarters of the em, a baseline glyph rests on 0.
    GlyphOutline l;
    ASSERT_TRUE(plat::GetGlyphOutline('l', "Arial", 0, &l));
    Box box = Bounds(l);
    EXPECT_NEAR(box.y0, 0, 1);
    EXPECT_GT(box.y1, 650);
    EXPECT_LT(box.y1, 800);
    // Liberation Sans keeps Arial's advances: "l" is 0.222 em wide.
    EXPECT_NEAR(l.advance, 222, 1);

    GlyphOutline p;
    ASSERT_TRUE(plat::GetGlyphOutline('p', "Arial", 0, &p));
    // The descender has to come out negative; with y pointing down it would be positive.
    EXPECT_LT(Bounds(p).y0, -150);
}

TEST(Fonts, BlanksHaveAnAdvanceAndNoContoursUnknownCodesFail)
{
    for (uint32_t code : {uint32_t(' '), uint32_t(0xA0)}) {
        GlyphOutline outline;
        // Stale contours are put in first, so the call must clear the output and not just leave it
        // untouched.
        outline.contours.resize(3);
        ASSERT_TRUE(plat::GetGlyphOutline(code, "Arial", 0, &outline)) << code;
        EXPECT_TRUE(outline.contours.empty()) << code;
        EXPECT_GT(outline.advance, 0) << code;
    }
    GlyphOutline outline;
    EXPECT_FALSE(plat::GetGlyphOutline(0x10FFFD, "Arial", 0, &outline));
    // One past the last Unicode code point, whereas 0x10FFFD above is a valid private-use code
    // that the face is expected to lack.
    EXPECT_FALSE(plat::GetGlyphOutline(0x110000, nullptr, 0, &outline));
}

TEST(Fonts, BoldIsWiderAndItalicLeansRight)
{
    // Real cuts or synthesised, whichever the machine has.
    for (const char* face : {"Arial", "DejaVu Sans", "DejaVu Sans Mono"}) {
        GlyphOutline regular, bold, italic;
        ASSERT_TRUE(plat::GetGlyphOutline('I', face, 0, &regular)) << face;
        ASSERT_TRUE(plat::GetGlyphOutline('I', face, plat::FONT_BOLD, &bold)) << face;
        ASSERT_TRUE(plat::GetGlyphOutline('I', face, plat::FONT_ITALIC, &italic)) << face;
        // More ink: the straight-edged "I" has its exact area in its point polygon.
        EXPECT_GT(std::abs(Winding(bold.contours[0])), 1.2 * std::abs(Winding(regular.contours[0]))) << face;
        Box r = Bounds(regular);
        double top = Bounds(italic).y1;
        // Compares the top and bottom fifths of the glyph: with a top of 700 the bands are 560 to
        // 700 and 0 to 140. The upright cut below is the control, its two means agreeing within
        // 10.
        EXPECT_GT(MeanX(italic, top * 0.8, top), MeanX(italic, 0, top * 0.2) + 50) << face;
        EXPECT_NEAR(MeanX(regular, r.y1 * 0.8, r.y1), MeanX(regular, 0, r.y1 * 0.2), 10) << face;
    }
}

TEST(Fonts, WindowsNamesFindTheirMetricTwins)
{
    struct Case {
        const char* name;
        int style;
        // Matched as a substring of the path, so folder and extension do not matter. The trailing
        // dot in "LiberationSans-Bold." keeps the BoldItalic file from matching.
        const char* file;
    } cases[] = {
        {"Arial", 0, "LiberationSans-Regular"},
        {"arial", plat::FONT_BOLD, "LiberationSans-Bold."},
        {"Arial", plat::FONT_ITALIC, "LiberationSans-Italic"},
        {"Arial", plat::FONT_BOLD | plat::FONT_ITALIC, "LiberationSans-BoldItalic"},
        {"Times New Roman", 0, "LiberationSerif-Regular"},
        {"Courier New", plat::FONT_BOLD, "LiberationMono-Bold."},
    };
    for (const Case& c : cases) {
        plat::TypefaceInfo info;
        ASSERT_TRUE(plat::FindTypeface(c.name, c.style, &info)) << c.name;
        EXPECT_NE(info.file.find(c.file), std::string::npos) << c.name << " " << c.style << ": " << info.file;
        EXPECT_FALSE(info.syntheticBold || info.syntheticItalic) << c.name;
    }
}

TEST(Fonts, AnyOtherNameFindsAnInstalledFace)
{
    // The cast gives all list elements one type; a bare nullptr would break the deduction of the
    // list's type.
    for (const char* name : {"No Such Typeface 3000", "", static_cast<const char*>(nullptr), "Wingdings"}) {
        plat::TypefaceInfo info;
        ASSERT_TRUE(plat::FindTypeface(name, plat::FONT_BOLD, &info)) << (name ? name : "null");
        EXPECT_FALSE(info.family.empty());
        EXPECT_TRUE(std::filesystem::exists(info.file)) << info.file;
        GlyphOutline outline;
        EXPECT_TRUE(plat::GetGlyphOutline('A', name, 0, &outline)) << (name ? name : "null");
    }
}

TEST(Fonts, TextExtentsGrowWithTheTextAndTheSize)
{
    plat::TextExtent w, i, ii, big, empty;
    ASSERT_TRUE(plat::GetTextExtent("W", "Arial", 0, 20, &w));
    ASSERT_TRUE(plat::GetTextExtent("i", "Arial", 0, 20, &i));
    ASSERT_TRUE(plat::GetTextExtent("ii", "Arial", 0, 20, &ii));
    ASSERT_TRUE(plat::GetTextExtent("W", "Arial", 0, 40, &big));
    ASSERT_TRUE(plat::GetTextExtent("", "Arial", 0, 20, &empty));
    EXPECT_GT(w.width, 2 * i.width);
    // Exact equality: the pair may gain or lose nothing through kerning or rounding.
    EXPECT_EQ(ii.width, 2 * i.width);
    // One unit of slack for rounding: 18.6 rounded to 19 at size 20 stands against 37.2 rounded to
    // 37 at size 40.
    EXPECT_GE(big.width, 2 * w.width - 1);
    EXPECT_EQ(empty.width, 0);
    EXPECT_GT(empty.height, 0);
    EXPECT_EQ(w.height, w.ascent + w.descent);
    EXPECT_GE(w.height, 20);
    EXPECT_LT(w.height, 30);
    EXPECT_GT(big.height, w.height);
    // Bytes that are no UTF-8 are taken one by one (as Latin-1).
    plat::TextExtent latin, utf8;
    // A lone E9 byte is an unfinished UTF-8 sequence, so it must measure like U+00E9, which the
    // next line spells properly as C3 A9.
    ASSERT_TRUE(plat::GetTextExtent("\xE9", "Arial", 0, 20, &latin));
    ASSERT_TRUE(plat::GetTextExtent("\xC3\xA9", "Arial", 0, 20, &utf8));
    EXPECT_EQ(latin.width, utf8.width);
    EXPECT_GT(latin.width, 0);
    // A cut sequence and an overlong one fall back to their bytes.
    plat::TextExtent cut, overlong, first, control;
    ASSERT_TRUE(plat::GetTextExtent("\xC3", "Arial", 0, 20, &cut));
    ASSERT_TRUE(plat::GetTextExtent("\xC3\x83", "Arial", 0, 20, &utf8));
    EXPECT_EQ(cut.width, utf8.width);
    // These three bytes would decode to 0x41, "A", if overlong forms were accepted. The expected
    // width is instead the sum of three separate Latin-1 characters.
    ASSERT_TRUE(plat::GetTextExtent("\xE0\x81\x81", "Arial", 0, 20, &overlong));
    ASSERT_TRUE(plat::GetTextExtent("\xE0", "Arial", 0, 20, &first));
    ASSERT_TRUE(plat::GetTextExtent("\x81", "Arial", 0, 20, &control));
    EXPECT_EQ(overlong.width, first.width + 2 * control.width);
    EXPECT_FALSE(plat::GetTextExtent("W", "Arial", 0, 0, &w));
}

TEST(Fonts, GlyphBitmapsCoverTheRingOfAnO)
{
    for (auto format : {plat::GlyphBitmapFormat::Gray8, plat::GlyphBitmapFormat::Mono1}) {
        plat::GlyphBitmap o;
        ASSERT_TRUE(plat::GetGlyphBitmap('o', "Arial", 0, 48, format, &o));
        EXPECT_EQ(o.format, format);
        EXPECT_GT(o.width, 15);
        EXPECT_LT(o.width, 40);
        EXPECT_GT(o.height, 15);
        EXPECT_LT(o.height, 40);
        // The pitch is the byte length of a row, so this holds for both formats although their
        // pixels are packed differently.
        EXPECT_EQ(o.bits.size(), size_t(o.pitch) * o.height);
        EXPECT_GE(o.left, 0);
        EXPECT_NEAR(o.top, o.height, 2);  // an "o" sits on the baseline
        // Probes the centre, then one pixel in from each edge. A 24 by 26 bitmap is tested at
        // (12,13), (12,1), (12,24), (1,13) and (22,13); x of -1 and 24 lie outside and must read
        // as unset.
        int cx = o.width / 2, cy = o.height / 2;
        EXPECT_FALSE(o.IsSet(cx, cy));
        EXPECT_TRUE(o.IsSet(cx, 1));
        EXPECT_TRUE(o.IsSet(cx, o.height - 2));
        EXPECT_TRUE(o.IsSet(1, cy));
        EXPECT_TRUE(o.IsSet(o.width - 2, cy));
        EXPECT_FALSE(o.IsSet(-1, cy));
        EXPECT_FALSE(o.IsSet(o.width, cy));

        plat::GlyphBitmap w, i, blank;
        ASSERT_TRUE(plat::GetGlyphBitmap('W', "Arial", 0, 48, format, &w));
        ASSERT_TRUE(plat::GetGlyphBitmap('i', "Arial", 0, 48, format, &i));
        EXPECT_GT(w.width, 2 * i.width);
        EXPECT_GT(w.advance, 2 * i.advance);
        ASSERT_TRUE(plat::GetGlyphBitmap(' ', "Arial", 0, 48, format, &blank));
        // Also true for an empty buffer, so a blank may have no bits at all or zeroed ones.
        EXPECT_TRUE(std::all_of(blank.bits.begin(), blank.bits.end(), [](uint8_t b) { return b == 0; }));
        EXPECT_GT(blank.advance, 0);
        EXPECT_FALSE(plat::GetGlyphBitmap(0x10FFFD, "Arial", 0, 48, format, &blank));
    }
}

class FontPickerTest : public HeadlessTest {};

TEST_F(FontPickerTest, AnsweredFromTheQueueAndRecorded)
{
    // The two choices differ in every field, so a field left over from the start value would show
    // up in the comparison.
    plat::FontChoice start{"Arial", 120, false, true};
    plat::FontChoice picked{"Courier New", 240, true, false};
    // Answers are used up in the order queued: the first call picks, the second is cancelled, the
    // third finds nothing.
    plat::Headless().QueueFont(picked);
    plat::Headless().QueueFontCancel();

    plat::FontChoice choice = start;
    EXPECT_TRUE(plat::ChooseFont(nullptr, &choice));
    EXPECT_EQ(choice, picked);
    // Cancelled, then nothing queued: both leave the choice alone.
    EXPECT_FALSE(plat::ChooseFont(nullptr, &choice));
    EXPECT_FALSE(plat::ChooseFont(nullptr, &choice));
    EXPECT_EQ(choice, picked);

    const auto& shown = plat::Headless().shownFontPickers;
    ASSERT_EQ(shown.size(), 3u);
    EXPECT_EQ(shown[0].initial, start);
    // The second picker opens with the font chosen in the first, because the same variable is
    // passed on.
    EXPECT_EQ(shown[1].initial, picked);
    EXPECT_FALSE(plat::ChooseFont(nullptr, nullptr));
    // A null choice is refused without being recorded, so the count read through the reference
    // stays at 3.
    EXPECT_EQ(shown.size(), 3u);
}
