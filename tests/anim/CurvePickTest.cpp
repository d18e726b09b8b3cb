// Picking knots, segments and tangent handles by drawing them in a picking
// pass, and selecting knots in a screen rectangle.
#include "CurveTestSupport.h"
#include "PickingTestDrawer.h"

#include "draw/DrawerRoles.h"
#include "draw/EditKxDisplay.h"
#include "draw/ViewProjection.h"

namespace {

// An orthographic pane whose pixels are world x and y.
class CurvePick : public ::testing::Test {
protected:
    // The outline is open with three knots, so knot 0 is at pixel (100, 100), knot 1 at (200, 100)
    // and knot 2 at (200, 200). Segment 0 runs along y = 100 and segment 1 along x = 200; the
    // pointer positions in the tests are measured from these.
    void SetUp() override
    {
        // The copy has to be taken before the slots below are replaced, since TearDown writes it
        // back whole.
        saved = theDrawers;
        theDrawers.screenDrawer = &screen;
        theDrawers.pickingDrawer = &picker;
        SetDrawerRole(ROLE_SCREEN);
        BuildOutline(curve, {{100, 100, 0}, {200, 100, 0}, {200, 200, 0}}, KnotMode::Corner, false);
    }
    void TearDown() override
    {
        theDrawers = saved;
        EditKxDisplay = EditKxDisplayState{};
    }
    void ExpectStateRestored(int32_t drawStyle)
    {
        EXPECT_EQ(theDrawers.current, &screen);
        EXPECT_EQ(theDrawers.role, ROLE_SCREEN);
        EXPECT_EQ(theDrawers.pickMode, 0);
        EXPECT_EQ(EditKxDisplay.drawStyle, drawStyle);
        EXPECT_TRUE(screen.calls.empty()) << "the pass draws on the picking drawer only";
    }
    // The handle starts at -1 and the pick's own result is dropped, so a 0 from here means that
    // the pick wrote 0 for a miss; an output left alone would show as -1.
    int32_t PickHandle(int x, int y)
    {
        int32_t handle = -1;
        curve.PickTangentHandle(&pane, identity.m, x, y, handle);
        return handle;
    }

    DrawerGlobals saved;
    RecordingDrawer screen;
    PickingTestDrawer picker;
    ViewProjection pane;
    Float4x4 identity;
    Bezier curve;
};

TEST_F(CurvePick, KnotsUnderThePointer)
{
    // A style other than the default 0 tells restoring the old value apart from resetting it.
    EditKxDisplay.drawStyle = 2;
    int32_t index = 77;
    // (203, 97) is 3 pixels off knot 1 on both axes and hits, while (205, 205) further down is 5
    // pixels off knot 2 and misses.
    ASSERT_TRUE(curve.PickKnot(&pane, identity.m, 203, 97, index));
    EXPECT_EQ(index, 1);
    ExpectStateRestored(2);
    EXPECT_EQ(picker.Count("DrawMarker3D"), 3);

    index = 77;
    EXPECT_FALSE(curve.PickKnot(&pane, identity.m, 150, 150, index));
    // A miss leaves the caller's index as it was, unlike PickTangentHandle, which writes 0.
    EXPECT_EQ(index, 77);
    EXPECT_FALSE(curve.PickKnot(&pane, identity.m, 205, 205, index)) << "4 pixels around the pointer only";

    // The curve's matrix goes before the view.
    Float4x4 shifted;
    shifted.m[12] = 50;
    ASSERT_TRUE(curve.PickKnot(&pane, shifted.m, 150, 100, index));
    EXPECT_EQ(index, 0);
}

TEST_F(CurvePick, SegmentsUnderThePointer)
{
    int32_t index = -1;
    ASSERT_TRUE(curve.PickSegment(&pane, identity.m, 150, 103, index));
    EXPECT_EQ(index, 0);
    ASSERT_TRUE(curve.PickSegment(&pane, identity.m, 197, 160, index));
    EXPECT_EQ(index, 1);
    EXPECT_FALSE(curve.PickSegment(&pane, identity.m, 150, 150, index));
    ExpectStateRestored(0);
}

TEST_F(CurvePick, HandlesOfSelectedKnots)
{
    EXPECT_EQ(PickHandle(200, 133), 0) << "an unselected knot shows no handles";
    curve.knots[1].selected = true;
    // Out tangent (0, 100/3, 0), in tangent (-100/3, 0, 0).
    EXPECT_EQ(PickHandle(200, 133), 1);
    // The in handle is drawn at the knot plus its tangent, (200 - 33.3, 100), which is about
    // (166.7, 100).
    EXPECT_EQ(PickHandle(167, 101), 2);
    EXPECT_EQ(PickHandle(200, 100), 0) << "the knot itself is no handle";

    // A Step key's in-tangent line and step value both name handle 3.
    curve.knots[1].mode = KnotMode::Step;
    curve.SetKnotStepValue(1, {260, 100, 0});
    // x = 245 is 15 pixels short of the step value at 260, out of its reach, so this hit comes
    // from the line.
    EXPECT_EQ(PickHandle(245, 100), 3);
    EXPECT_EQ(PickHandle(260, 101), 3);
    ExpectStateRestored(0);
}

TEST_F(CurvePick, NearerOfTwoHandlesWins)
{
    curve.knots[1].selected = true;
    // Both handles land on pixel (200, 150) and differ in z alone. The one with the larger z is
    // nearer: out at -5 and in at 5 give handle 2, the in handle.
    struct Case {
        float outZ, inZ;
        int32_t expected;
    } cases[] = {{-5, 5, 2}, {5, -5, 1}};
    for (const Case& c : cases) {
        curve.knots[1].outTangent = {0, 50, c.outZ};
        curve.knots[1].inTangent = {0, 50, c.inZ};
        EXPECT_EQ(PickHandle(200, 150), c.expected) << c.outZ;
    }
}

TEST_F(CurvePick, RectangleSelection)
{
    const int32_t right[4] = {150, 50, 250, 250};
    const int32_t all[4] = {0, 0, 300, 300};
    // The result counts knots whose selection changes. Knots 1 and 2 give 2, a repeat gives 0, and
    // the full rectangle then adds just knot 0.
    EXPECT_EQ(curve.SelectKnotsInRect(&pane, identity.m, right, false), 2);
    EXPECT_EQ(curve.SelectKnotsInRect(&pane, identity.m, right, false), 0);
    EXPECT_EQ(curve.SelectKnotsInRect(&pane, identity.m, all, false), 1);
    curve.knots[0].segmentSelected = true;
    // With the last argument true the knots inside are deselected, so three selected knots give 3
    // and a repeat gives 0. Segment selection is cleared along with them.
    EXPECT_EQ(curve.SelectKnotsInRect(&pane, identity.m, all, true), 3);
    EXPECT_FALSE(curve.knots[0].segmentSelected);
    EXPECT_EQ(curve.SelectKnotsInRect(&pane, identity.m, all, true), 0);
    const int32_t edges[4] = {100, 100, 200, 200}; // x1 and y1 are outside
    EXPECT_EQ(curve.SelectKnotsInRect(&pane, identity.m, edges, false), 1);
}

TEST_F(CurvePick, RectangleSelectionInPerspective)
{
    pane.perspective = true;
    pane.nearDistance = 10;
    pane.projectionScale = 200; // at z = -100, x and y keep their size
    const int32_t all[4] = {0, 0, 300, 300};
    Float4x4 behind, ahead;
    // Element 14 is the z translation. The knots have z = 0, so 50 puts them behind an eye that
    // looks along -z, and -100 puts them past the near distance of 10.
    behind.m[14] = 50;
    ahead.m[14] = -100;
    EXPECT_EQ(curve.SelectKnotsInRect(&pane, behind.m, all, false), 0);
    EXPECT_EQ(curve.SelectKnotsInRect(&pane, ahead.m, all, false), 3);
}

} // namespace
