// Drawing knots and segments, their labels and the rotation axis trace,
// checked through the calls a recording drawer receives.
#include "CurveTestSupport.h"

#include "anim/curves/BezierQ.h"
#include "draw/TextLabel.h"
#include "draw/DrawerRoles.h"
#include "draw/EditKxDisplay.h"
#include "draw/ComponentDrawContext.h"
#include "support/RecordingDrawer.h"

#include <cmath>

namespace {

// The colours hold red in the lowest byte: 0x0000FF is red, and 0x00FFFF is red plus green, thus
// yellow.
constexpr uint32_t kWhite = 0xFFFFFF, kBlack = 0, kGreen = 0x00FF00, kRed = 0x0000FF, kYellow = 0x00FFFF;
constexpr uint32_t kHighlight = 0x0084FF, kLabelGreen = 0x80FF80;

// Reads the first three arguments of a recorded call as a point, converted to float so that it can
// be compared with the positions stored in the knots.
Point3 At(const DrawCall& c) { return {float(c.args[0]), float(c.args[1]), float(c.args[2])}; }

// The shared curve is an open path with a right angle: two straight segments of length 10 that
// meet at knot 1. Knot 2 is the end and starts no segment.
class CurveDraw : public ::testing::Test {
protected:
    void SetUp() override { BuildOutline(curve, {{0, 0, 0}, {10, 0, 0}, {10, 10, 0}}, KnotMode::Corner, false); }
    // Both objects are globals that tests switch options on. Resetting them here also covers a
    // test that a failed ASSERT ends early, so no option carries over to the next test.
    void TearDown() override
    {
        EditKxDisplay = EditKxDisplayState{};
        theComponentDrawContext = ComponentDrawContext{};
    }
    // Clears the recorder first, so the call lists describe a single draw and can be indexed from
    // zero.
    void DrawKnot(int i, bool ownerSelected = true, bool highlightAll = false, bool pointStyle = false,
                  bool flagEnd = false)
    {
        drawer.ClearCalls();
        curve.knots[i].Draw(&drawer, ownerSelected, true, highlightAll, pointStyle, flagEnd, &curve);
    }
    // Lists the colours in the order they were set. For a knot's draw, entry 0 belongs to the
    // segment and entry 1 to the symbol.
    std::vector<uint32_t> Colours() const
    {
        std::vector<uint32_t> colours;
        for (const DrawCall& c : drawer.Calls("SetColourRGB")) colours.push_back(uint32_t(c.args[0]));
        return colours;
    }
    // Reads everything since the last ClearCalls, so a test that draws labels twice has to clear
    // in between.
    std::vector<std::string> Texts() const
    {
        std::vector<std::string> texts;
        for (const DrawCall& c : drawer.Calls("DrawText")) texts.push_back(c.text);
        return texts;
    }

    Bezier curve;
    RecordingDrawer drawer;
};

// A straight Corner segment has a table of two entries, so it takes one move and one line. Colour
// calls are left out of the compared names.
TEST_F(CurveDraw, SegmentThenSymbol)
{
    const PKnot& k = curve.knots[0];
    DrawKnot(0);
    EXPECT_EQ(drawer.Names({"SetColourRGB"}), (std::vector<std::string>{"MoveToV", "LineToV", "DrawMarker3D"}));
    EXPECT_EQ(At(drawer.Calls("MoveToV")[0]), k.frameTable[0]);
    EXPECT_EQ(At(drawer.Calls("LineToV")[0]), k.frameTable[1]);
    EXPECT_EQ(At(drawer.Calls("DrawMarker3D")[0]), k.value);

    // Before its first table build a knot draws only its symbol; so does the
    // last knot of an open curve, whose table holds one entry.
    PKnot fresh;
    drawer.ClearCalls();
    // The curve pointer may be null here, since a knot without a table has no segment to draw.
    fresh.Draw(&drawer, true, true, false, false, false, nullptr);
    EXPECT_EQ(drawer.Names({"SetColourRGB"}), (std::vector<std::string>{"DrawMarker3D"}));
    DrawKnot(2);
    EXPECT_EQ(drawer.Count("LineToV"), 0);
    EXPECT_EQ(drawer.Count("DrawMarker3D"), 1);
}

// For the segment, highlighting wins over selection, and selection shows green only if the owner
// is selected or the option is on; otherwise the owner decides between white and black. For the
// symbol, highlighting wins over the green of a selected knot, and an unselected end turns red
// when flagged.
TEST_F(CurveDraw, Colours)
{
    struct Case {
        const char* name;
        bool ownerSelected, segmentSelected, segmentHighlighted, highlightAll, option720, selected, highlighted,
            flagEnd;
        // Knot 2 draws no segment, yet its segment colour is still set, so the symbol colour stays
        // at index 1 for it too.
        int knot;
        uint32_t segment, symbol;
    } cases[] = {
        {"plain, owner selected", true, false, false, false, false, false, false, false, 0, kWhite, kWhite},
        {"plain, owner not selected", false, false, false, false, false, false, false, false, 0, kBlack, kWhite},
        {"selected segment", true, true, false, false, false, false, false, false, 0, kGreen, kWhite},
        {"selected segment of an unselected path", false, true, false, false, false, false, false, false, 0, kBlack,
         kWhite},
        {"... with option 720", false, true, false, false, true, false, false, false, 0, kGreen, kWhite},
        {"hovered segment", true, true, true, false, false, false, false, false, 0, kHighlight, kWhite},
        {"highlight all", false, false, false, true, false, true, false, false, 0, kHighlight, kHighlight},
        {"selected knot", true, false, false, false, false, true, false, false, 1, kWhite, kGreen},
        {"hovered knot", true, false, false, false, false, true, true, false, 1, kWhite, kHighlight},
        {"flagged end", true, false, false, false, false, false, false, true, 2, kWhite, kRed},
        {"end not flagged", true, false, false, false, false, false, false, false, 2, kWhite, kWhite},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        PKnot& k = curve.knots[c.knot];
        k.segmentSelected = c.segmentSelected;
        k.segmentHighlighted = c.segmentHighlighted;
        k.selected = c.selected;
        k.highlighted = c.highlighted;
        EditKxDisplay.showSelectedSegments = c.option720;
        DrawKnot(c.knot, c.ownerSelected, c.highlightAll, false, c.flagEnd);
        // Stops before the indexing below if fewer than two colours were recorded.
        ASSERT_GE(Colours().size(), 2u);
        EXPECT_EQ(Colours()[0], c.segment);
        EXPECT_EQ(Colours()[1], c.symbol);
        // The cases share one curve, so the flags must be cleared or they would leak into the next
        // case.
        k.selected = k.highlighted = k.segmentSelected = k.segmentHighlighted = false;
    }
}

TEST_F(CurveDraw, HandlesOfSelectedKnotsAndTheStepJump)
{
    PKnot& k = curve.knots[1];
    k.selected = true;
    DrawKnot(1);
    // Tangents are offsets from the knot's value, so the handle ends are found by adding them.
    const Point3 h1 = k.value + k.outTangent, h2 = k.value + k.inTangent;
    std::vector<DrawCall> marks = drawer.Calls("DrawMarker3D");
    // The order is the knot's symbol, the out handle, then the in handle.
    ASSERT_EQ(marks.size(), 3u);
    EXPECT_EQ(At(marks[1]), h1);
    EXPECT_EQ(At(marks[2]), h2);
    std::vector<DrawCall> lines = drawer.Calls("LineToV");
    // The segment's lines come first, so the handle lines are taken from the end of the list.
    EXPECT_EQ(At(lines[lines.size() - 2]), h1);
    EXPECT_EQ(At(lines.back()), h2);

    // A Step knot: a line from its step value to its value, then its segment;
    // its in handle hangs from the step value, which gets a symbol too.
    k.mode = KnotMode::Step;
    curve.SetKnotStepValue(1, {10, -4, 0});
    DrawKnot(1);
    EXPECT_EQ(At(drawer.Calls("MoveToV")[0]), k.stepValue);
    EXPECT_EQ(At(drawer.Calls("LineToV")[0]), k.frameTable[0]);
    // One line is the jump and two are handles, which leaves segmentLength - 1 for the segment:
    // segmentLength counts table entries, not the lines between them.
    EXPECT_EQ(drawer.Count("LineToV"), k.segmentLength + 2);
    marks = drawer.Calls("DrawMarker3D");
    ASSERT_EQ(marks.size(), 4u);
    EXPECT_EQ(At(marks[2]), k.stepValue + k.inTangent);
    EXPECT_EQ(At(marks[3]), k.stepValue);

    // While points are edited the knot is a point, without handles.
    theComponentDrawContext.pointEdit = true;
    // The knot is still selected, which would normally give it a green symbol and two handles.
    DrawKnot(1, true, false, true);
    EXPECT_EQ(drawer.Count("DrawMarker3D"), 1);
    EXPECT_EQ(Colours().back(), kWhite) << "point style shows selected points white";
    theComponentDrawContext.pointEdit = false;
    // Suppressing knots removes the symbol as well as the handles, even for a selected knot.
    theComponentDrawContext.suppressKnots = true;
    DrawKnot(1);
    EXPECT_EQ(drawer.Count("DrawMarker3D"), 0);
}

TEST_F(CurveDraw, FrameTicksOnSelectedSegments)
{
    Bezier path;
    BuildOutline(path, {{0, 0, 0}, {30, 0, 0}}, KnotMode::Smooth, false);
    PKnot& k = path.knots[0];
    k.segmentSelected = true;
    EditKxDisplay.showFrames = true;
    drawer.ClearCalls();
    k.Draw(&drawer, true, false, false, false, false, &path);
    EXPECT_EQ(Colours(), (std::vector<uint32_t>{kGreen, kYellow}));
    const std::vector<DrawCall> moves = drawer.Calls("MoveToV");
    // The first move starts the segment, then each table entry has a tick with its own move. Entry
    // 0 is thus at index 1, and index 3 belongs to entry 2.
    ASSERT_EQ(int(moves.size()), 1 + k.segmentLength);
    // Along x the ticks run along z, 2.5 either side.
    ExpectNear(At(moves[3]), k.frameTable[2] - Point3{0, 0, 2.5f});
}

// Larger lengths show fewer decimals: none for 1234.25, one for 12.5 and four for 0.5. A length
// too small for four decimals, such as 0.00004, becomes "0.0" rather than a row of zeros.
TEST_F(CurveDraw, LengthLabels)
{
    struct Case {
        float length;
        const char* text;
    } cases[] = {{1234.25f, "1234"}, {12.5f, "12.5"}, {0.5f, "0.5000"}, {0.00004f, "0.0"}};
    for (const Case& c : cases) {
        Bezier edge;
        BuildOutline(edge, {{0, 0, 0}, {c.length, 0, 0}}, KnotMode::Corner, false);
        drawer.ClearCalls();
        edge.knots[0].DrawSegmentLength(nullptr, &drawer, Float4x4{});
        EXPECT_EQ(Texts(), (std::vector<std::string>{c.text}));
        EXPECT_EQ(Colours(), (std::vector<uint32_t>{kLabelGreen}));
    }

    // A longer segment shows its stored arc length, stale or not.
    Bezier path;
    BuildOutline(path, {{0, 0, 0}, {30, 0, 0}}, KnotMode::Smooth, false);
    // The segment spans 30 units, so a label of 7.25 can only come from the stored field.
    // Highlighting also changes the label's colour from its usual green.
    path.knots[0].arcLength = 7.25f;
    path.knots[0].segmentHighlighted = true;
    drawer.ClearCalls();
    path.knots[0].DrawSegmentLength(nullptr, &drawer, Float4x4{});
    EXPECT_EQ(Texts(), (std::vector<std::string>{"7.25"}));
    EXPECT_EQ(Colours(), (std::vector<uint32_t>{kHighlight}));
}

// The angle lies between the directions from the corner to its two neighbours, so a straight path
// reads 180 and one that folds back reads 0. In the first case the directions are (-10, 0, 0) and
// (0, 10, 0); their dot product is 0, hence 90 degrees.
TEST_F(CurveDraw, AngleAndCoordinateLabels)
{
    struct Case {
        Point3 previous, next;
        const char* text;
    } cases[] = {
        {{0, 0, 0}, {10, 10, 0}, "90 Deg"},
        {{20, 0, 0}, {30, 0, 0}, "0.0 Deg"},
        {{0, 0, 0}, {20, 0, 0}, "180 Deg"},
    };
    for (const Case& c : cases) {
        Bezier corner;
        BuildOutline(corner, {c.previous, {10, 0, 0}, c.next}, KnotMode::Corner, false);
        drawer.ClearCalls();
        corner.knots[1].DrawCornerAngle(nullptr, &drawer, Float4x4{}, &corner.knots[0], &corner.knots[2]);
        EXPECT_EQ(Texts(), (std::vector<std::string>{c.text}));
    }

    Float4x4 shift;
    // Element 12 is the x translation. The label shows the transformed position, so knot 2 at (10,
    // 10, 0) reads as (11, 10, 0).
    shift.m[12] = 1.0f;
    drawer.ClearCalls();
    curve.knots[2].DrawCoordinates(nullptr, &drawer, shift);
    EXPECT_EQ(Texts(), (std::vector<std::string>{FormatPoint3Text(Point3{11, 10, 0})}));
}

TEST_F(CurveDraw, LabelPassFollowsTheToggles)
{
    // Selects everything, so that the empty result below is due to the toggles being off and not
    // to a missing selection.
    for (int i = 0; i < 3; i++) curve.SelectKnot(i), curve.SelectSegment(i);
    curve.DrawLabels(nullptr, &drawer, Float4x4{});
    EXPECT_TRUE(Texts().empty());
    EditKxDisplay.showLengthLabels = true;
    curve.DrawLabels(nullptr, &drawer, Float4x4{});
    // Two segments (the last knot starts none) and the corner between them.
    EXPECT_EQ(Texts(), (std::vector<std::string>{"10", "10", "90 Deg"}));
    // Without this the three length labels would still be in the recorder and be counted with the
    // coordinates.
    drawer.ClearCalls();
    EditKxDisplay.showLengthLabels = false;
    EditKxDisplay.showCoordinateLabels = true;
    curve.DrawLabels(nullptr, &drawer, Float4x4{});
    // Coordinates belong to knots, not segments, so the last knot gets a label as well.
    EXPECT_EQ(Texts().size(), 3u);
}

// The rotation turns a quarter circle about z in four frames. The trace follows the tip of the
// chosen axis, drawn 100 units from the origin, so for X it runs from (100, 0, 0) to (0, 100, 0)
// relative to that origin.
TEST_F(CurveDraw, RotationAxisTrace)
{
    BezierQ rotation;
    Quaternion a, b, now;
    a.SetAxisAngle({0, 0, 1}, 0.0f);
    b.SetAxisAngle({0, 0, 1}, 1.5707963f);
    now.SetAxisAngle({0, 0, 1}, 0.5f);
    rotation.SetKey(0, a);
    rotation.SetKey(4, b);
    const Point3 origin = {-225, 1, 0};

    // A letter that names no axis draws nothing at all.
    rotation.DrawAxisTrace(&drawer, origin, 'Q', now);
    EXPECT_TRUE(drawer.calls.empty());

    rotation.DrawAxisTrace(&drawer, origin, 'X', now);
    std::vector<uint32_t> colours;
    for (const DrawCall& c : drawer.Calls("SetColourAlt")) colours.push_back(uint32_t(c.args[0]));
    EXPECT_EQ(colours, (std::vector<uint32_t>{0xFFFFFF, 0x00FF00, 0x0000FF, 0xB2B2B2, 0x00C000, 0x0000C0, 0xFF8040}));
    // Key 0: 4 frames of trace with a marker each, then the two controls.
    EXPECT_EQ(drawer.Count("DrawMarker3DAlt"), 4 + 2 + 2);
    const std::vector<DrawCall> lines = drawer.Calls("LineToV");
    ExpectNear(At(lines[0]), origin + Point3{100, 0, 0});
    // The tolerance allows for the rounded quarter-turn constant and for float errors, which the
    // length of 100 magnifies.
    ExpectNear(At(lines[4]), origin + Point3{0, 100, 0}, 1e-3f);
    // The last line shows the current rotation passed in, not a key: 0.5 radians puts the tip near
    // (87.8, 47.9, 0) from the origin.
    ExpectNear(At(lines.back()), origin + Point3{100 * std::cos(0.5f), 100 * std::sin(0.5f), 0}, 1e-3f);
}

} // namespace
