/*
 * Checks the grid, dimension label, arrow and origin line code by its numbers, without a window.
 * The pure functions are called with fixed values, while the drawing functions write into a
 * RecordingDrawer whose list of calls is then counted or read back. A grid passes through a
 * GridSpec: ComputeGridSpec fills it from an OverlayPane, and DrawGridLines and DrawGridLabels
 * draw from it. Where one recorder serves two drawings, ClearCalls has to come between them, since
 * calls add up.
 */
#include "draw/ViewLabels.h"
#include "draw/ViewOverlays.h"

#include "draw/Material.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

TEST(GridSpacing, FollowsThePaneScale)
{
    // Each pair puts 12 to 20 spacings across the scale: 200 / 10 is 20, 300 / 25 is 12. The
    // tolerance of 1e-9 asks for double precision, as 0.1 rounded to float is already 1.5e-9 off.
    const struct {
        double scale, spacing;
    } cases[] = {{200, 10},  {300, 25},  {600, 50}, {1000, 50}, {20, 1},
                 {10, 0.5},  {5, 0.25},  {2, 0.1},  {0.3, 0.025}};
    for (const auto& c : cases) EXPECT_NEAR(AutomaticGridSpacing(c.scale), c.spacing, 1e-9) << c.scale;
}

TEST(GridSpacing, GridSpecOfAFrontView)
{
    OverlayPane pane;
    pane.scale = 0.0f;
    GridSpec grid;
    grid.enabled = true;
    ComputeGridSpec(&grid, pane, 10.0f);
    EXPECT_FALSE(grid.enabled);
    pane.scale = NAN;
    ComputeGridSpec(&grid, pane, 10.0f);
    EXPECT_FALSE(grid.enabled);

    // A front view 200 wide around the origin: lines every 10, one extra each side.
    pane.scale = 200.0f;
    pane.viewType = 0;
    pane.edgeMidpoints[0] = {-100, 0, 0};
    pane.edgeMidpoints[1] = {100, 0, 0};
    pane.edgeMidpoints[2] = {0, -75, 0};
    pane.edgeMidpoints[3] = {0, 75, 0};
    // The grid comes in disabled from the calls above, so this call must turn it on itself. With 0
    // as the last argument the spacing follows the scale: 200 gives 10.
    ComputeGridSpec(&grid, pane, 0.0f);
    ASSERT_TRUE(grid.enabled);
    EXPECT_EQ(grid.letters[0], 'X');
    EXPECT_EQ(grid.letters[1], 'Y');
    // The left edge at -100 is line -10, and one more makes -11. Below, -75 lies between lines -7
    // and -8, so -8 is already the extra one.
    EXPECT_EQ(grid.firstLow, -11);
    EXPECT_EQ(grid.firstHigh, 11);
    EXPECT_EQ(grid.secondLow, -8);
    EXPECT_EQ(grid.secondHigh, 8);
    // Line numbers times the spacing: -11 * 10 and -8 * 10. Both families start from this corner.
    EXPECT_EQ(grid.start, (Point3{-110, -80, 0}));
    EXPECT_EQ(grid.firstEnd, (Point3{-110, 80, 0}));
    EXPECT_EQ(grid.secondEnd, (Point3{110, -80, 0}));

    // Both families are drawn, the axes in the lighter colour.
    RecordingDrawer drawer;
    DrawGridLines(grid, &drawer);
    // One LineToV per line, both ends included: -11 to 11 is 23 lines, -8 to 8 is 17.
    EXPECT_EQ(drawer.Count("LineToV"), 23 + 17);
}

TEST(GridSpacing, LabelDensity)
{
    // The result n labels every nth line: at 10 pixels apart every fifth, so 50 pixels between
    // labels. Lines too close together give 0.
    EXPECT_EQ(GridLabelStep(30, true), 2);
    EXPECT_EQ(GridLabelStep(10, true), 5);
    EXPECT_EQ(GridLabelStep(6, true), 0);
    EXPECT_EQ(GridLabelStep(45, true), 1);
    EXPECT_EQ(GridLabelStep(20, false), 2);
    EXPECT_EQ(GridLabelStep(4, false), 0);
}

TEST(DimensionLabels, NumberFormat)
{
    EXPECT_EQ(FormatDimensionValue(0.00003), "0.0");
    // A tiny negative value must not keep its minus sign.
    EXPECT_EQ(FormatDimensionValue(-0.00005), "0.0");
    EXPECT_EQ(FormatDimensionValue(0.5), "0.5000");
    EXPECT_EQ(FormatDimensionValue(12.5), "12.5");
    EXPECT_EQ(FormatDimensionValue(2500), "2500");
    // 1e300 has 301 digits before the point; the text is cut at 63 characters.
    EXPECT_EQ(FormatDimensionValue(1e300).size(), 63u);
}

TEST(DimensionLabels, Placement)
{
    int at = 0;
    // 40 pixels wide with a 30-pixel text: outside, on the side with more room.
    EXPECT_EQ(PlaceDimensionLabel(0, 400, 300, 340, 30, &at), 0);
    // There are 300 pixels free on the left and 60 on the right, so the text goes left, ending 29
    // pixels short of 300.
    EXPECT_EQ(at, 300 - 30 - 29);
    EXPECT_EQ(PlaceDimensionLabel(0, 400, 60, 100, 30, &at), 4);
    EXPECT_EQ(at, 129);
    // Wide enough and centred.
    EXPECT_EQ(PlaceDimensionLabel(0, 400, 100, 300, 30, &at), 2);
    // The middle is 200, less half the text's 30 pixels.
    EXPECT_EQ(at, 185);
    // Running past the right edge: against it, inside.
    EXPECT_EQ(PlaceDimensionLabel(0, 400, 300, 500, 30, &at), 1);
    // Centred on 400 the text would span 385 to 415, past the edge at 400.
    EXPECT_EQ(at, 400 - 30 - 29);
    // Running past the left edge: against it, inside.
    EXPECT_EQ(PlaceDimensionLabel(0, 400, -200, 150, 30, &at), 3);
    EXPECT_EQ(at, 29);
}

TEST(DimensionLabels, ArrowsPointAwayFromTheirTails)
{
    RecordingDrawer drawer;
    DrawDimensionArrow(&drawer, 0, 10, 50, 10);
    auto v = drawer.Calls("Vertex");
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[0].args, (std::vector<double>{50, 10, 0}));
    // The head's base lies 11.75 pixels back from the tip and 4.25 to the side: 50 - 11.75 and 10
    // + 4.25.
    EXPECT_EQ(v[1].args, (std::vector<double>{38.25, 14.25, 0}));
    EXPECT_EQ(drawer.Calls("LineTo2D").back().args, (std::vector<double>{0, 10}));
    drawer.ClearCalls();
    DrawDimensionArrow(&drawer, 5, 100, 5, 20);
    v = drawer.Calls("Vertex");
    ASSERT_EQ(v.size(), 3u);
    EXPECT_EQ(v[1].args, (std::vector<double>{9.25, 31.75, 0}));
}

TEST(ViewOverlays, OriginLinesOnlyWhenTheOriginIsInView)
{
    RecordingDrawer drawer;
    OverlayPane pane;
    pane.rect = {0, 0, 200, 100};
    pane.viewportScale = 100.0f;
    pane.viewportOffset = {100.0f, 50.0f};
    DrawOriginLines(&drawer, pane);
    EXPECT_EQ(drawer.Count("LineTo2D"), 2);
    drawer.ClearCalls();
    // Both coordinates now lie outside the 200 by 100 pane, so neither line may appear.
    pane.viewportOffset = {-500.0f, 500.0f};
    DrawOriginLines(&drawer, pane);
    EXPECT_EQ(drawer.Count("LineTo2D"), 0);
}

namespace {
// Text seven pixels a character, as a narrow screen font measures it.
class MeasuringDrawer : public RecordingDrawer {
public:
    int GetTextExtent(const char* text) override { return 7 * static_cast<int>(std::strlen(text)); }
};
} // namespace

TEST(GridSpacing, BottomLabelsNeverRunIntoEachOther)
{
    OverlayPane pane;
    pane.rect = DrawRect{0, 0, 800, 600};
    pane.viewportOffset = {400, 300};
    GridSpec grid;
    grid.enabled = grid.labels = true;
    grid.firstLow = -40;
    // At 10 pixels apart, 40 lines either side of 400 just fill the 800 pixel pane; at 25 they run
    // past both edges.
    grid.firstHigh = 40;
    grid.firstAxis = 0;
    grid.secondStep = {0, 0, 0};
    // Lines 10 and 25 pixels apart: the density rule alone would label every
    // fifth and every second line, 50 pixels apart, under labels like
    // "-400.0000" that are 63 pixels wide.
    for (const float spacing : {10.0f, 25.0f}) {
        grid.firstSpacing = spacing;
        grid.firstStep = {spacing, 0, 0};
        MeasuringDrawer drawer;
        DrawGridLabels(grid, &drawer, pane);
        // Each label's left edge and text along the bottom.
        std::vector<std::pair<double, std::string>> labels;
        double x = 0, y = 0;
        for (const DrawCall& call : drawer.calls) {
            // DrawText carries no position, so the last MoveTo2D supplies it; the height picks out
            // the bottom row.
            if (call.name == "MoveTo2D" && call.args.size() >= 2) x = call.args[0], y = call.args[1];
            if (call.name == "DrawText" && y == pane.rect.bottom + 3) labels.emplace_back(x, call.text);
        }
        // With fewer than two labels the loop below would compare nothing and pass.
        ASSERT_GE(labels.size(), 3u) << spacing;
        // Under a 63 pixel label the next one must start at least seven lines on at 10 pixels, or
        // three at 25.
        for (size_t i = 1; i < labels.size(); i++)
            EXPECT_GT(labels[i].first, labels[i - 1].first + 7.0 * labels[i - 1].second.size())
                << spacing << ": " << labels[i - 1].second << " and " << labels[i].second;
    }
}
