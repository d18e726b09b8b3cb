// The point and float curve: automatic and edited tangents, knot operations,
// closing, evaluation and key copying.
#include "CurveTestSupport.h"

#include "support/Headless.h"

#include <cmath>

namespace {

TEST(PointCurveTangents, KeyedChannelsShareByTheSpans)
{
    Bezier curve;
    KeyFloats(curve, {{0, 2.0f}, {10, 5.0f}, {40, 20.0f}});
    // The end values 2 and 20 give t = 18 / 3 = 6. The spans are 10 and 30 frames out of 40, so
    // the incoming side gets -6 * 10 / 40 = -1.5 and the outgoing side 6 * 30 / 40 = 4.5.
    const float t = (20.0f - 2.0f) * 0.333333f;
    EXPECT_NEAR(curve.knots[1].inTangent.x, -t * 10.0f / 40.0f, 1e-5f);
    EXPECT_NEAR(curve.knots[1].outTangent.x, t * 30.0f / 40.0f, 1e-5f);
    // The first key mirrors its neighbour through itself.
    EXPECT_EQ(curve.knots[0].inTangent, -curve.knots[0].outTangent);
    EXPECT_EQ(curve.knots[2].inTangent, -curve.knots[2].outTangent);
}

TEST(PointCurveTangents, SpatialScaleAndDistanceRule)
{
    struct Case {
        const char* name;
        Point3 middle;
        // Both expected scales equal half of m / |N - P|, with m the distance to the nearer
        // neighbour: 0.5 * 10 / 20 = 0.25 for the even case and 0.5 * 1 / 10 = 0.05 for the close
        // one. The tangent of a key near its neighbour therefore shrinks with that distance.
        float expectedScale;
    } cases[] = {
        {"evenly spaced", {10, 0, 0}, 0.25f},
        {"close to its neighbour", {1, 0, 0}, 0.05f}, // m = 1, |N - P| = 10
    };
    for (const Case& c : cases) {
        Bezier curve;
        curve.spatial = true;
        curve.AddKnot({0, 0, 0});
        curve.AddKnot(c.middle);
        // The last knot depends on the case: 20 keeps the middle knot at 10 evenly spaced, while
        // 10 leaves the knot at 1 nine units from it.
        curve.AddKnot(c.middle.x > 5 ? Point3{20, 0, 0} : Point3{10, 0, 0});
        curve.RefreshKnot(1);
        const Point3 span = curve.knots[2].value - curve.knots[0].value;
        ExpectNear(curve.knots[1].outTangent, span * c.expectedScale, 1e-5f);
        ExpectNear(curve.knots[1].inTangent, -span * c.expectedScale, 1e-5f);
    }
}

TEST(PointCurveTangents, LimitFlattenAndCornerKeys)
{
    Bezier curve;
    KeyFloats(curve, {{0, 0.0f}, {10, 5.0f}, {20, 3.0f}, {30, 1.0f}});
    for (int i = 0; i < 4; i++) curve.knots[i].SetMode(&curve, KnotMode::Limit, false);
    curve.RefreshKnot(1);
    EXPECT_EQ(curve.knots[1].outTangent.x, 0.0f) << "a peak gets a flat tangent";
    EXPECT_EQ(curve.knots[0].outTangent, Point3{});
    EXPECT_EQ(curve.knots[3].inTangent, Point3{});
    // Knot 2 holds 3 between 5 and 1, so x keeps falling through it and must keep a slope. Its y
    // and z are the same at each key and count as extremes, which shows that the limit works per
    // component.
    EXPECT_NE(curve.knots[2].outTangent.x, 0.0f) << "y and z are extremes, x is not";

    Bezier flat;
    flat.flatten = true;
    // The middle key, 0.3, lies between 0 and 5 and is no peak. Its tangent becomes zero because
    // the curve flattens a key this close in value to its neighbour.
    KeyFloats(flat, {{0, 0.0f}, {10, 0.3f}, {20, 5.0f}});
    EXPECT_EQ(flat.knots[1].outTangent.x, 0.0f);

    // Corner keys point one third of the way to each neighbour.
    curve.knots[2].SetMode(&curve, KnotMode::Corner, false);
    // Tangents are offsets from the knot's own value. From 3 the previous key lies at +2 and the
    // next at -2, so the two sides come out as about 0.667 and -0.667, each independent of the
    // other side.
    EXPECT_NEAR(curve.knots[2].inTangent.x, 2.0f * 0.333333f, 1e-5f);
    EXPECT_NEAR(curve.knots[2].outTangent.x, -2.0f * 0.333333f, 1e-5f);
}

TEST(PointCurveTangents, AngleDifferencesWrapByOneTurn)
{
    // The plain difference of the first pair is -340 and is used as it is, though it exceeds half
    // a turn. That of the second is -700, which is replaced by 20, the same direction two turns
    // on. A third of the result becomes the tangent.
    struct Case {
        float first, second, expectedOut;
    } cases[] = {
        {170.0f, -170.0f, -340.0f * 0.333333f},
        {350.0f, -350.0f, 20.0f * 0.333333f},
    };
    for (const Case& c : cases) {
        Bezier curve;
        curve.angle = true;
        KeyFloats(curve, {{0, c.first}, {10, c.second}});
        curve.knots[0].SetMode(&curve, KnotMode::Corner, false);
        EXPECT_NEAR(curve.knots[0].outTangent.x, c.expectedOut, 1e-4f) << c.first;
        // Only the curve's flag is set by this test, yet the knot has to carry it as well.
        EXPECT_TRUE(curve.knots[0].angle);
    }
}

// Keys on one frame (spans of 0 on both sides) share the tangent equally
// instead of dividing by zero; so do mirrored tangents.
TEST(PointCurveTangents, EmptySpansShareEqually)
{
    Bezier curve;
    curve.AddKnot({0, 0, 0});
    curve.AddKnot({3, 0, 0});
    curve.AddKnot({9, 0, 0});
    // A segment length counts table entries with both ends included, so a length of 1 means a span
    // of 0 frames.
    curve.SetKnotUserLength(0, 1);
    curve.SetKnotUserLength(1, 1);
    curve.UpdateKnotTangents(1);
    // The ends differ by 9, so t is 3 and each side gets half of it, -1.5 and 1.5. Sharing by the
    // spans would need 0 / 0 here.
    const Point3 t = Point3{9, 0, 0} * 0.333333f;
    ExpectNear(curve.knots[1].inTangent, -t * 0.5f);
    ExpectNear(curve.knots[1].outTangent, t * 0.5f);

    // With no spans to compare, the mirrored side takes the same length with the opposite sign, so
    // 4 gives -4.
    ASSERT_TRUE(curve.SetOutTangent(1, {4, 0, 0}, true));
    EXPECT_EQ(curve.knots[1].inTangent, (Point3{-4, 0, 0}));
    ASSERT_TRUE(curve.SetInTangent(1, {-2, 0, 0}, true));
    EXPECT_EQ(curve.knots[1].outTangent, (Point3{2, 0, 0}));
}

TEST(PointCurveTangents, MirroredEdits)
{
    Bezier curve;
    KeyFloats(curve, {{0, 0.0f}, {10, 5.0f}, {40, 20.0f}});
    // Mirroring scales by the ratio of the spans, 10 frames before the key and 30 after. An
    // outgoing 3 makes the incoming side -3 * 10 / 30 = -1, and an incoming -2 makes the outgoing
    // side 2 * 30 / 10 = 6.
    ASSERT_TRUE(curve.SetOutTangent(1, {3, 0, 0}, true));
    ExpectNear(curve.knots[1].inTangent, {-1, 0, 0});
    ASSERT_TRUE(curve.SetInTangent(1, {-2, 0, 0}, true));
    ExpectNear(curve.knots[1].outTangent, {6, 0, 0});
    // A Corner key keeps its sides apart: the incoming tangent stays at -2 from the edit before,
    // even though mirroring is asked for.
    curve.knots[1].mode = KnotMode::Corner;
    ASSERT_TRUE(curve.SetOutTangent(1, {7, 0, 0}, true));
    ExpectNear(curve.knots[1].inTangent, {-2, 0, 0});
    // Indices just past the last knot and below zero are refused with false.
    EXPECT_FALSE(curve.SetOutTangent(3, {1, 1, 1}, false));
    EXPECT_FALSE(curve.SetInTangent(-1, {1, 1, 1}, false));
}

// A slot freed by DeleteKnot still holds the deleted knot; appending there
// must start from a default knot.
TEST(PointCurveKnots, AppendingIntoAFreedSlot)
{
    Bezier curve;
    curve.AddKnot({0, 0, 0});
    curve.AddKnot({10, 0, 0});
    curve.AddKnot({20, 0, 0});
    PKnot& gone = curve.knots[2];
    gone.mode = KnotMode::Corner;
    gone.userSegmentLength = 24;
    gone.selected = gone.segmentSelected = gone.generated = true;
    gone.graphSelectionMask = 5;
    curve.DeleteKnot(2);
    curve.AddKnot({30, 0, 0});
    // The slot is looked up again through the curve instead of through the earlier reference,
    // because adding a knot may move the array's storage.
    const PKnot& k = curve.knots[2];
    EXPECT_EQ(k.mode, KnotMode::Smooth);
    EXPECT_EQ(k.userSegmentLength, 0);
    EXPECT_FALSE(k.selected || k.segmentSelected || k.generated);
    EXPECT_EQ(k.graphSelectionMask, 0u);
    EXPECT_EQ(k.segmentLength, 1);
    EXPECT_EQ(k.value, (Point3{30, 0, 0}));
}

TEST(PointCurveKnots, InsertResetsTheSlotUnlessTheSwitchIsOff)
{
    for (bool resetting : {true, false}) {
        Bezier curve;
        curve.AddKnot({0, 0, 0});
        curve.AddKnot({10, 0, 0});
        curve.AddKnot({20, 0, 0});
        curve.knots[1].SetMode(&curve, KnotMode::Corner, false);
        curve.SetKnotUserLength(1, 24);
        // The switch is static and so shared by all curves. It goes back to true right after the
        // insertion, ahead of the first ASSERT, so that a failure cannot leave it off for later
        // tests.
        Bezier::insertSwitch = resetting;
        curve.InsertKnot(1, {5, 0, 0}, 0);
        Bezier::insertSwitch = true;
        ASSERT_EQ(curve.knotCount, 4);
        const PKnot& k = curve.knots[1];
        EXPECT_EQ(k.value, (Point3{5, 0, 0}));
        EXPECT_EQ(k.mode, KnotMode::Smooth);
        // Slot 1 held a knot with a user length of 24 before the insertion. With the switch off
        // that length stays behind in the new knot, while the mode is Smooth either way.
        EXPECT_EQ(k.userSegmentLength, resetting ? 0 : 24);
        // The former knot 1 moves up to slot 2 with its mode and user length, and the mark for the
        // last knot stays with the knot at the end.
        EXPECT_EQ(curve.knots[2].mode, KnotMode::Corner);
        EXPECT_EQ(curve.knots[2].userSegmentLength, 24);
        EXPECT_TRUE(curve.knots[3].last);
        EXPECT_FALSE(curve.knots[1].last || curve.knots[2].last);
    }
}

TEST(PointCurveKnots, SplitSegmentAtItsMiddle)
{
    Bezier curve;
    curve.spatial = true;
    curve.AddKnot({0, 0, 0});
    curve.AddKnot({10, 4, 0});
    curve.RefreshKnot(0);
    PKnot* made = curve.knots[0].SplitSegment(&curve);
    ASSERT_NE(made, nullptr);
    ASSERT_EQ(curve.knotCount, 3);
    EXPECT_EQ(made, &curve.knots[1]);
    // With only two keys the curve is symmetrical about its middle, so the new knot lands on the
    // average of (0, 0, 0) and (10, 4, 0).
    ExpectNear(made->value, {5, 2, 0});
    EXPECT_EQ(curve.knots[2].value, (Point3{10, 4, 0}));
    EXPECT_EQ(curve.knots[2].SplitSegment(&curve), nullptr) << "the end of an open curve starts no segment";
}

TEST(PointCurveClosing, ClosingSegmentLength)
{
    struct Case {
        KnotMode first;
        int expected;
    } cases[] = {{KnotMode::Corner, 2}, {KnotMode::Smooth, 10}};
    // Knots 1 and 2 are Corner in both cases, so the first knot alone decides the closing segment
    // from knot 2 back to knot 0. With Corner at both ends two table entries are enough; a Smooth
    // end asks for 10.
    for (const Case& c : cases) {
        Bezier curve;
        for (Point3 p : {Point3{0, 0, 0}, Point3{10, 0, 0}, Point3{10, 10, 0}}) curve.AddKnot(p);
        for (int i = 1; i < 3; i++) curve.knots[i].mode = KnotMode::Corner;
        curve.knots[0].mode = c.first;
        curve.SetClosed(true);
        EXPECT_EQ(curve.knots[2].segmentLength, c.expected);
        EXPECT_EQ(curve.knots[2].frameTable.back(), curve.knots[0].value);
        // Opening the curve again must take the closing segment back: the last knot returns to a
        // single table entry and no arc length.
        curve.SetClosed(false);
        EXPECT_EQ(curve.knots[2].segmentLength, 1);
        EXPECT_EQ(curve.knots[2].arcLength, 0.0f);
    }
}

TEST(PointCurveValues, FramesBeforeAndAfterTheKeys)
{
    Bezier curve;
    // A curve without keys gives the zero point, whatever the frame.
    EXPECT_EQ(curve.GetValueAtFrame(3), Point3{});
    KeyFloats(curve, {{5, 1.0f}, {16, 7.0f}});
    // Frames outside the keys hold the nearest end value: 1 before frame 5 and 7 from frame 16 on.
    EXPECT_EQ(curve.GetValueAtFrame(0).x, 1.0f);
    EXPECT_EQ(curve.GetValueAtFrame(16).x, 7.0f);
    EXPECT_EQ(curve.GetValueAtFrame(500).x, 7.0f);
    const float middle = curve.GetValueAtFrame(10).x;
    EXPECT_GT(middle, 1.0f);
    EXPECT_LT(middle, 7.0f);
    Point3 low, high;
    curve.GetValueBounds(low, high);
    EXPECT_EQ(low.x, 1.0f);
    EXPECT_EQ(high.x, 7.0f);

    // Deleting the first key keeps the others' frames.
    curve.DeleteKnot(0);
    // The start frame follows the key that is now first, from 5 to 16, instead of the remaining
    // key sliding back to 5.
    EXPECT_EQ(curve.startFrame, 16);
    EXPECT_EQ(curve.knots[0].value.x, 7.0f);
}

TEST(PointCurveValues, TransformMovesValuesAndTurnsTangents)
{
    Bezier curve;
    curve.AddKnot({1, 0, 0});
    curve.AddKnot({2, 0, 0});
    curve.SetOutTangent(0, {1, 0, 0}, false);
    Float4x4 m;
    // The diagonal scales by 2 and element 13 moves y by 5. The value (1, 0, 0) becomes (2, 5, 0),
    // while the tangent (1, 0, 0) becomes (2, 0, 0), since a direction must not take the
    // translation.
    m.m[0] = 2, m.m[5] = 2, m.m[10] = 2, m.m[13] = 5;
    curve.Transform(m);
    EXPECT_EQ(curve.knots[0].value, (Point3{2, 5, 0}));
    EXPECT_EQ(curve.knots[0].outTangent, (Point3{2, 0, 0}));
    EXPECT_EQ(curve.knots[1].frameTable[0], curve.knots[1].value) << "tables rebuilt";
}

class PointCurveKeys : public HeadlessTest {};

TEST_F(PointCurveKeys, CopyAndPaste)
{
    Bezier curve;
    KeyFloats(curve, {{0, 1.0f}, {10, 2.0f}, {20, 3.0f}, {30, 4.0f}});
    curve.knots[1].mode = KnotMode::Corner;
    curve.knots[2].generated = true;
    // No key lies within 11 to 19, and the answer is then a null pointer, not an empty curve.
    EXPECT_EQ(curve.CopyKeys(11, 19), nullptr);

    std::unique_ptr<Bezier> copy = curve.CopyKeys(5, 35);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->knotCount, 2) << "generated keys stay behind";
    // The copy starts at the beginning of the asked range, not at its first key, and its frames
    // count from there: the key at 30 becomes 30 - 5 = 25. Pasting at 40 thus keeps the lead of 5
    // frames.
    EXPECT_EQ(copy->startFrame, 5);
    EXPECT_EQ(copy->knots[0].mode, KnotMode::Corner);
    EXPECT_EQ(copy->knots[1].frame, 25);
    EXPECT_EQ(copy->knots[1].value.x, 4.0f);

    Bezier target;
    KeyFloats(target, {{0, 0.0f}, {100, 0.0f}});
    target.PasteKeys(*copy, 40, 80); // keys at 45 and 65
    ASSERT_EQ(target.knotCount, 4);
    EXPECT_EQ(target.knots[1].frame, 45);
    EXPECT_EQ(target.knots[1].mode, KnotMode::Corner);
    EXPECT_EQ(target.knots[2].frame, 65);
    EXPECT_EQ(target.knots[3].frame, 100);
    // Now the range ends at 50, so the copied key meant for 65 is left out and the one for 45
    // lands on the key already there. The count stays at 4.
    target.PasteKeys(*copy, 40, 50);
    EXPECT_EQ(target.knotCount, 4);
    EXPECT_TRUE(Boxes().empty());
}

TEST(PointCurveSelection, KnotsAndSegments)
{
    Bezier curve;
    curve.AddKnot({0, 0, 0});
    curve.AddKnot({1, 0, 0});
    // Selecting and deselecting report whether something changed, so a repeated call gives false.
    EXPECT_TRUE(curve.SelectKnot(1));
    EXPECT_FALSE(curve.SelectKnot(1));
    EXPECT_TRUE(curve.SelectSegment(0));
    EXPECT_FALSE(curve.SelectSegment(1)) << "the last knot of an open curve starts no segment";
    // The result is 1 although a segment was selected too; the segment's mark is cleared by the
    // same call.
    EXPECT_EQ(curve.DeselectAllKnots(), 1u);
    EXPECT_FALSE(curve.knots[0].segmentSelected);
    EXPECT_FALSE(curve.DeselectSegment(0));
}

} // namespace
