/*
 * Checks the conversion of font glyph outlines into closed Bezier curves, one per contour. Some
 * tests load installed faces through GetGlyphOutlines and check curve counts, winding, scale and
 * advance. Others build a contour by hand with OneContour and pass it to ConvertGlyphOutline, so
 * that exact knots and tangents can be compared. The step counts expected of GlyphSegmentSteps
 * reappear as the segment lengths of the converted curves. The expected metrics depend on the
 * Arial and Times New Roman faces that the platform supplies.
 */
#include "model/GlyphOutlines.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

using plat::GlyphPointKind;
using Curves = std::vector<std::unique_ptr<Bezier>>;

constexpr GlyphPointKind On = GlyphPointKind::OnCurve;
constexpr GlyphPointKind Quad = GlyphPointKind::Quadratic;
constexpr GlyphPointKind Cub = GlyphPointKind::Cubic;

plat::GlyphOutline OneContour(std::vector<plat::GlyphPoint> points)
{
    plat::GlyphOutline outline;
    outline.contours.push_back({std::move(points)});
    return outline;
}

void ExpectPoint(const Point3& p, float x, float y, const char* what)
{
    // The tolerance absorbs float rounding in scaled values such as 200 / 3, while z must be
    // exactly 0 because glyph curves lie flat.
    EXPECT_NEAR(p.x, x, 1e-3) << what;
    EXPECT_NEAR(p.y, y, 1e-3) << what;
    EXPECT_EQ(p.z, 0.0f) << what;
}

// Closed shape curves of corner knots whose segments have fixed lengths.
void ExpectGlyphCurve(const Bezier& curve, const char* what)
{
    EXPECT_TRUE(curve.closed) << what;
    EXPECT_TRUE(curve.spatial) << what;
    // A fatal failure here leaves only this helper, not the calling test, so tests that index
    // particular knots assert the exact count themselves.
    ASSERT_GE(curve.knotCount, 2) << what;
    for (int32_t i = 0; i < curve.knotCount; i++) {
        const PKnot& k = curve.knots[size_t(i)];
        EXPECT_EQ(k.mode, KnotMode::Corner) << what << " knot " << i;
        EXPECT_GE(k.userSegmentLength, 2) << what << " knot " << i;
        // 2 and 19 are the least and greatest step counts in the GlyphSegmentSteps table below.
        EXPECT_LE(k.userSegmentLength, 19) << what << " knot " << i;
        EXPECT_EQ(k.segmentLength, k.userSegmentLength) << what << " knot " << i;
    }
}

} // namespace

TEST(GlyphOutlines, LettersGiveOneClosedCurvePerContourHolesWoundTheOtherWay)
{
    struct Case {
        const char* face;
        uint32_t code;
        size_t curves;
    } cases[] = {
        {nullptr, 'o', 2}, {nullptr, 'l', 1}, {"Arial", 'o', 2}, {"Arial", 'l', 1}, {"Times New Roman", 'B', 3},
    };
    for (const Case& c : cases) {
        // A null face selects the default font and needs its own label, since a std::string must
        // not be built from a null pointer.
        std::string what = std::string(c.face ? c.face : "default") + " " + char(c.code);
        Curves curves;
        float advance = 0;
        ASSERT_TRUE(GetGlyphOutlines(c.code, c.face, 100, 0, &curves, &advance)) << what;
        ASSERT_EQ(curves.size(), c.curves) << what;
        plat::GlyphOutline outline;
        ASSERT_TRUE(plat::GetGlyphOutline(c.code, c.face, 0, &outline));
        // At size 100 the advance is a tenth of the raw outline's, which fits a scale of size /
        // 1000.
        EXPECT_NEAR(advance, outline.advance / 10, 1e-3) << what;
        for (const auto& curve : curves) ExpectGlyphCurve(*curve, what.c_str());
        if (c.code == 'o') {
            // The rim is expected first and the hole second; the size check above guarantees that
            // both exist for 'o'. Opposite signs show that the hole runs the other way round.
            int32_t rim = curves[0]->GetWinding(), hole = curves[1]->GetWinding();
            EXPECT_EQ(std::abs(rim), 8) << what;
            EXPECT_EQ(rim, -hole) << what;
        }
    }
}

TEST(GlyphOutlines, CurvesScaleWithTheSize)
{
    // At size 200 the em is 200 units high: "l" rises to about three quarters of it.
    Curves curves;
    float advance = 0;
    ASSERT_TRUE(GetGlyphOutlines('l', "Arial", 200, 0, &curves, &advance));
    ASSERT_EQ(curves.size(), 1u);
    Point3 low, high;
    curves[0]->GetValueBounds(low, high);
    EXPECT_NEAR(low.y, 0, 0.5);
    // The limits are 0.65 and 0.80 of the 200-unit em.
    EXPECT_GT(high.y, 130);
    EXPECT_LT(high.y, 160);
    // 44.4 is 0.222 of the em times 200.
    EXPECT_NEAR(advance, 44.4, 0.2);

    Curves bold;
    float boldAdvance = 0;
    ASSERT_TRUE(GetGlyphOutlines('l', "Arial", 200, plat::FONT_BOLD, &bold, &boldAdvance));
    EXPECT_GT(boldAdvance, advance);
}

TEST(GlyphOutlines, BlanksSizeZeroAndUnknownCodes)
{
    Curves curves;
    // A leftover curve and a negative advance go in, so the checks prove that the call replaces
    // both, even for a blank that has no contours.
    curves.push_back(std::make_unique<Bezier>());
    float advance = -1;
    ASSERT_TRUE(GetGlyphOutlines(' ', "Arial", 100, 0, &curves, &advance));
    EXPECT_TRUE(curves.empty());
    EXPECT_GT(advance, 0);

    // Size zero counts as success with nothing to draw, unlike the unknown code below, which
    // returns false.
    ASSERT_TRUE(GetGlyphOutlines('o', "Arial", 0, 0, &curves, &advance));
    EXPECT_TRUE(curves.empty());
    EXPECT_EQ(advance, 0);

    // The advance is 0 after the previous call, so it is set to 5 to show that a failing call also
    // resets it.
    advance = 5;
    EXPECT_FALSE(GetGlyphOutlines(0x10FFFD, "Arial", 100, 0, &curves, &advance));
    EXPECT_TRUE(curves.empty());
    EXPECT_EQ(advance, 0);
}

TEST(GlyphOutlines, SegmentStepsFollowTheTurningAngle)
{
    auto direction = [](double degrees) {
        return Point3{float(std::cos(degrees * M_PI / 180)), float(std::sin(degrees * M_PI / 180)), 0};
    };
    // The table fits one step plus one for each started ten degrees, with a minimum of two: 45
    // gives 1 + 5 = 6, 95 gives 1 + 10 = 11 and 180 gives 1 + 18 = 19.
    struct Case {
        double turn;  // degrees from the start direction (+x) to the end direction
        int32_t steps;
    } cases[] = {{0, 2}, {5, 2}, {15, 3}, {45, 6}, {90, 10}, {95, 11}, {135, 15}, {175, 19}, {180, 19}};
    for (const Case& c : cases) {
        // The in tangent at the end points back against the direction of travel.
        Point3 a = direction(0) * 30.0f, b = -direction(c.turn) * 20.0f;
        EXPECT_EQ(GlyphSegmentSteps(a, b), c.steps) << c.turn;
    }
    // Tangents too short to give a direction yield a fixed 6 steps; measured as an angle, this
    // straight pair would give 2. One zero tangent is enough for the fallback.
    EXPECT_EQ(GlyphSegmentSteps({0.001f, 0, 0}, {-0.001f, 0, 0}), 6);
    EXPECT_EQ(GlyphSegmentSteps({}, {1, 0, 0}), 6);
}

TEST(GlyphOutlines, StraightContourClosesWithAStraightTwoStepSegment)
{
    // A square with a repeated point, ending on a copy of its start.
    Curves curves;
    ConvertGlyphOutline(OneContour({{0, 0, On}, {100, 0, On}, {100, 0, On}, {100, 100, On}, {0, 100, On}, {0, 0, On}}),
                        0.5f, &curves);
    ASSERT_EQ(curves.size(), 1u);
    const Bezier& square = *curves[0];
    ExpectGlyphCurve(square, "square");
    // Six points leave four knots, because the repeated point and the closing copy of the start
    // add none.
    ASSERT_EQ(square.knotCount, 4);
    const float corners[4][2] = {{0, 0}, {50, 0}, {50, 50}, {0, 50}};
    for (int i = 0; i < 4; i++) {
        const PKnot& k = square.knots[size_t(i)];
        const float* next = corners[(i + 1) % 4];
        // Adding 3 modulo 4 steps back one corner without a negative index. Tangents are offsets
        // from their knot, half an edge long: corner 0 has out (25, 0) and in (0, 25).
        const float* previous = corners[(i + 3) % 4];
        ExpectPoint(k.value, corners[i][0], corners[i][1], "corner");
        ExpectPoint(k.outTangent, (next[0] - corners[i][0]) / 2, (next[1] - corners[i][1]) / 2, "out");
        ExpectPoint(k.inTangent, (previous[0] - corners[i][0]) / 2, (previous[1] - corners[i][1]) / 2, "in");
        EXPECT_EQ(k.userSegmentLength, 2);
        EXPECT_FALSE(k.selected);
    }
}

TEST(GlyphOutlines, QuadraticRunsMeetAtMidpointsAndCloseOnTheFirstKnot)
{
    // Three quadratic controls in a row, the last curve ending on the start.
    Curves curves;
    ConvertGlyphOutline(OneContour({{0, 0, On}, {100, 0, Quad}, {100, 100, Quad}, {0, 100, Quad}, {0, 0, On}}), 1.0f,
                        &curves);
    ASSERT_EQ(curves.size(), 1u);
    const Bezier& curve = *curves[0];
    ExpectGlyphCurve(curve, "quadratic");
    // Each pair of neighbouring controls implies an on-curve point halfway, as (100, 0) and (100,
    // 100) give (100, 50). The closing point adds no knot but supplies the in tangent of knot 0.
    ASSERT_EQ(curve.knotCount, 3);
    ExpectPoint(curve.knots[0].value, 0, 0, "start");
    ExpectPoint(curve.knots[1].value, 100, 50, "first midpoint");
    ExpectPoint(curve.knots[2].value, 50, 100, "second midpoint");
    // Cubic controls two thirds of the way to the quadratic control.
    ExpectPoint(curve.knots[0].outTangent, 200.0f / 3, 0, "out 0");
    // The control (100, 0) lies 50 below the knot (100, 50), and two thirds of that offset is -100
    // / 3.
    ExpectPoint(curve.knots[1].inTangent, 0, -100.0f / 3, "in 1");
    ExpectPoint(curve.knots[2].outTangent, -100.0f / 3, 0, "out 2");
    ExpectPoint(curve.knots[0].inTangent, 0, 200.0f / 3, "in 0");
    for (int i = 0; i < 3; i++) EXPECT_TRUE(curve.knots[size_t(i)].selected) << i;
    // The last segment turns a quarter circle back to the start.
    EXPECT_EQ(curve.knots[2].userSegmentLength, 10);
    // A segment's length is kept on the knot where it starts, so knot 0 is measured by its own out
    // tangent and the in tangent of knot 1.
    EXPECT_EQ(curve.knots[0].userSegmentLength, GlyphSegmentSteps({200.0f / 3, 0, 0}, {0, -100.0f / 3, 0}));
}

TEST(GlyphOutlines, CubicSegmentsTakeTheirControlsAsTangents)
{
    Curves curves;
    ConvertGlyphOutline(OneContour({{0, 0, On}, {0, 55, Cub}, {45, 100, Cub}, {100, 100, On}, {100, 0, On}}), 1.0f,
                        &curves);
    ASSERT_EQ(curves.size(), 1u);
    const Bezier& curve = *curves[0];
    ExpectGlyphCurve(curve, "cubic");
    ASSERT_EQ(curve.knotCount, 3);
    ExpectPoint(curve.knots[0].outTangent, 0, 55, "out 0");
    // Cubic controls are used whole, without the two-thirds factor: (45, 100) minus the knot (100,
    // 100) is (-55, 0).
    ExpectPoint(curve.knots[1].inTangent, -55, 0, "in 1");
    EXPECT_EQ(curve.knots[0].userSegmentLength, 10);
    // A cubic run without its end stops the contour where it breaks.
    curves.clear();
    // One cubic control is followed directly by an on-curve point, so the later points are dropped
    // too, leaving the knots (0, 0) and (100, 0), just enough for a curve.
    ConvertGlyphOutline(OneContour({{0, 0, On}, {100, 0, On}, {100, 50, Cub}, {100, 100, On}, {0, 100, On}}), 1.0f,
                        &curves);
    ASSERT_EQ(curves.size(), 1u);
    EXPECT_EQ(curves[0]->knotCount, 2);
    // Contours of fewer than two knots are left out.
    curves.clear();
    // The two equal points merge into a single knot.
    ConvertGlyphOutline(OneContour({{5, 5, On}, {5, 5, On}}), 1.0f, &curves);
    EXPECT_TRUE(curves.empty());
}
