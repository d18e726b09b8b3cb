// The widget base, the track ball with its rings and handles, and the camera
// control: what they draw through a recording drawer and what they name on
// the picking drawer.
#include "draw/DrawerRoles.h"
#include "draw/pick/Pick3DGDI.h"
#include "edit/base/CameraControl.h"
#include "draw/TrackBall.h"
#include "edit/base/ViewPane.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <map>

namespace {

// Lines drawn per colour: each MoveTo or LineTo call of the drawer from
// outside, counted under the colour current at the time.
std::map<uint32_t, int> VerticesByColour(const RecordingDrawer& drawer)
{
    std::map<uint32_t, int> counts;
    uint32_t colour = 0;
    for (const DrawCall& c : drawer.calls) {
        if (c.depth != 0) continue;
        if (c.name == "SetColourAlt") colour = uint32_t(c.args[0]);
        if (c.name == "MoveToV" || c.name == "LineToV" || c.name == "MoveTo" || c.name == "LineTo") counts[colour]++;
    }
    return counts;
}

ViewPane PaneOf(int32_t type)
{
    ViewPane pane;
    pane.view.Reset(1, type);
    pane.SetViewType(type);
    return pane;
}

// A picking pass of the given number around a pixel on the picking drawer,
// set up for the pane.
class WidgetPicking : public ::testing::Test {
protected:
    void TearDown() override { theDrawers.pickMode = 0; }

    void StartPass(ViewPane& pane, int pass, float x, float y)
    {
        pane.SetupDrawer(&picker, theViewOptions.picking);
        const int px = int(x), py = int(y);
        picker.StartPickPass(px, py, 64, {px - 2, py - 2, px + 2, py + 2});
        theDrawers.pickMode = pass;
    }
    // The hits of the widget's owner.
    std::vector<PickHit> Hits(void* owner)
    {
        std::vector<PickHit> hits;
        for (int i = 0; i < picker.GetPickHitCount(); i++)
            if (picker.GetPickHits()[i].object == owner) hits.push_back(picker.GetPickHits()[i]);
        return hits;
    }

    Pick3DGDI picker;
};

}  // namespace

TEST(Widget, TheBaseDrawsAPurpleCrossAndHasNoParts)
{
    Widget widget;
    RecordingDrawer drawer;
    widget.DrawAndDrag(&drawer, nullptr);
    EXPECT_EQ(drawer.Names(), (std::vector<std::string>{"SetColourAlt", "MoveTo", "LineTo", "MoveTo", "LineTo",
                                                         "MoveTo", "LineTo"}));
    EXPECT_EQ(drawer.Calls("SetColourAlt")[0].args[0], double(0xC00080));
    EXPECT_EQ(drawer.Calls("LineTo")[2].args, (std::vector<double>{0, 0, 10}));
    for (int part = 0; part < 12; part++) {
        EXPECT_FALSE(widget.GetPartFlag(part));
        EXPECT_FALSE(widget.SetPartFlag(part, true));
    }
}

TEST(TrackBall, AFreshBallDrawsCirclesRingsAndHandlesButNoDiscs)
{
    ViewPane pane = PaneOf(VIEW_ORTHO);  // no axis points at the viewer
    TrackBall ball;
    RecordingDrawer drawer;
    ball.DrawAndDrag(&drawer, &pane);
    std::map<uint32_t, int> counts = VerticesByColour(drawer);
    // Outer and inner circle in grey, 73 points each.
    EXPECT_EQ(counts[0x999999], 2 * 73);
    // Rings X, Y and Z in their colours: only their near halves.
    for (uint32_t ring : {0x00FF00u, 0xFF0000u, 0xFF00FFu}) {
        EXPECT_GT(counts[ring], 30) << std::hex << ring;
        EXPECT_LT(counts[ring], 73) << std::hex << ring;
    }
    // Three handles in grey 0x7F7F7F: per end a line and a six-line head.
    EXPECT_EQ(counts[0x7F7F7F], 3 * 2 * 8);
    EXPECT_EQ(drawer.Count("Begin"), 0);
    EXPECT_EQ(counts[0x00FFFF], 0);
    EXPECT_FALSE(drawer.GetState().depthTest == false);

    // Discs appear once the owner shows them, each on the half of its axis
    // that faces the viewer.
    ball.SetPartVisible(true, 0);
    ball.SetPartVisible(true, 1);
    ball.SetPartVisible(true, 2);
    drawer.ClearCalls();
    ball.DrawAndDrag(&drawer, &pane);
    EXPECT_EQ(drawer.Count("Begin"), 3);
    float distance;
    Point3 n, u;
    pane.GetScreenAxes(distance, n, u);
    for (const DrawCall& c : drawer.Calls("VertexV")) {
        const Point3 corner{float(c.args[0]), float(c.args[1]), float(c.args[2])};
        EXPECT_LT(Dot(corner, n), 0.0f);
    }
}

TEST(TrackBall, RingsFacingTheViewerDrawWholeAndHandlesAlongItDoNot)
{
    ViewPane pane = PaneOf(VIEW_FRONT);
    TrackBall ball;
    ball.SetSize(40);
    RecordingDrawer drawer;
    ball.DrawAndDrag(&drawer, &pane);
    std::map<uint32_t, int> counts = VerticesByColour(drawer);
    EXPECT_EQ(counts[0xFF00FF], 73);         // ring Z faces the viewer
    EXPECT_EQ(counts[0x7F7F7F], 2 * 2 * 8);  // handle 3 points at it
    // A disabled ring is grey whatever its highlight.
    ball.SetPartHighlight(6, true);
    ball.SetPartVisible(false, 5);
    drawer.ClearCalls();
    ball.DrawAndDrag(&drawer, &pane);
    counts = VerticesByColour(drawer);
    EXPECT_EQ(counts[0xFF00FF], 0);
    EXPECT_EQ(counts[0x999999], 2 * 73 + 73);
}

TEST(TrackBall, PartFlagsAndSegments)
{
    TrackBall ball;
    EXPECT_TRUE(ball.SetPartHighlight(10, true));
    EXPECT_FALSE(ball.SetPartHighlight(10, true));
    EXPECT_TRUE(ball.GetPartHighlight(10));
    EXPECT_FALSE(ball.GetPartHighlight(12));
    EXPECT_FALSE(ball.SetPartHighlight(0, true));

    Point3 a, b;
    ball.DrawAndDrag(nullptr, nullptr);
    RecordingDrawer drawer;
    ball.DrawAndDrag(&drawer, nullptr);
    EXPECT_TRUE(ball.GetPartSegment(10, 0, a, b));
    EXPECT_EQ(a, ball.circle[0]);
    EXPECT_EQ(b, ball.circle[1]);
    EXPECT_FALSE(ball.GetPartSegment(10, 73, a, b));
    EXPECT_TRUE(ball.GetPartSegment(8, 5, a, b));
    EXPECT_EQ(b, (Point3{0, 1, 0}));
    EXPECT_FALSE(ball.GetPartSegment(2, 5, a, b));  // a disc: the axes of its plane
    EXPECT_EQ(a, (Point3{1, 0, 0}));
    EXPECT_EQ(b, (Point3{0, 0, 1}));

    // With orientation equal to the reference the axes are the unit axes.
    Quaternion q;
    q.SetAxisAngle({0, 1, 0}, 0.7f);
    ball.SetOrientation(q);
    ball.SetReferenceOrientation(q);
    ball.UpdateAxes();
    EXPECT_NEAR(ball.axes[0].x, 1, 1e-5);
    EXPECT_NEAR(ball.axes[1].y, 1, 1e-5);
    EXPECT_NEAR(ball.axes[2].z, 1, 1e-5);
    // The shared circle table was built once for all these rings.
    EXPECT_EQ(UnitCircleBuildCount(), 1);
}

TEST(TrackBall, IndicesOutsideThePartsAreIgnored)
{
    TrackBall ball;
    const TrackBall before;
    for (int index : {-1, 11, 12, 1000, -1000}) ball.SetPartVisible(false, index);
    for (int index : {-1, 8, 9, 1000, -1000}) ball.SetPartPickable(false, index);
    for (int i = 0; i < 3; i++) {
        EXPECT_EQ(ball.discVisible[i], before.discVisible[i]);
        EXPECT_EQ(ball.rings[i].enabled, before.rings[i].enabled);
        EXPECT_EQ(ball.rings[i].notPickable, before.rings[i].notPickable);
        EXPECT_EQ(ball.handles[i].visible, before.handles[i].visible);
        EXPECT_EQ(ball.handles[i].notPickable, before.handles[i].notPickable);
    }
    EXPECT_TRUE(ball.outerVisible && ball.innerVisible);
    EXPECT_FALSE(ball.outerUnpickable || ball.innerUnpickable);
    // The indices inside still work.
    ball.SetPartVisible(false, 10);
    ball.SetPartPickable(false, 7);
    EXPECT_FALSE(ball.innerVisible);
    EXPECT_TRUE(ball.innerUnpickable);
}

TEST_F(WidgetPicking, APickOnARingPixelNamesThatRing)
{
    ViewPane pane = PaneOf(VIEW_FRONT);
    TrackBall ball;
    ball.SetSize(50);
    ball.owner = &pane;
    ball.pickPass = 14;
    // Ring X is seen edge-on in the Front view: the vertical line x = 0.
    float at[3];
    ASSERT_TRUE(pane.WorldToScreen({0, 0.45f * 50, 0}, at));
    StartPass(pane, 14, at[0], at[1]);
    ball.DrawAndDrag(&picker, &pane);
    std::vector<PickHit> hits = Hits(&pane);
    ASSERT_FALSE(hits.empty());
    for (const PickHit& h : hits) EXPECT_EQ(h.indexWord, 4);
    EXPECT_GT(hits[0].segment, 0);
    EXPECT_LE(hits[0].segment, 72);
    // The record is what it was before the ball drew.
    EXPECT_EQ(picker.CurrentPick().object, nullptr);
    EXPECT_FALSE(picker.GetPickState().recording);

    // Made unpickable, the ring is drawn but names nothing; in another pass
    // the ball names nothing at all.
    ball.SetPartPickable(false, 0);
    StartPass(pane, 14, at[0], at[1]);
    ball.DrawAndDrag(&picker, &pane);
    EXPECT_TRUE(Hits(&pane).empty());
    ball.SetPartPickable(true, 0);
    StartPass(pane, 13, at[0], at[1]);
    ball.DrawAndDrag(&picker, &pane);
    EXPECT_TRUE(Hits(&pane).empty());
}

TEST_F(WidgetPicking, ThePaneOverlayPicksHandlesButNotItsCircles)
{
    ViewPane pane = PaneOf(VIEW_FRONT);
    auto* ball = dynamic_cast<TrackBall*>(pane.overlay.get());
    ASSERT_NE(ball, nullptr);
    EXPECT_EQ(ball->owner, &pane);
    EXPECT_EQ(ball->pickPass, 14);
    // Half the smaller of 0.6 x 400 and 0.8 x 300 pixels, half a unit each.
    EXPECT_NEAR(ball->size, 60.0f, 1e-3f);
    float at[3];
    ASSERT_TRUE(pane.WorldToScreen({ball->size, 0, 0}, at));  // on the outer circle
    StartPass(pane, 14, at[0], at[1] + 10);
    pane.DrawOverlayObject(&picker);
    EXPECT_TRUE(Hits(&pane).empty());
    // The handle along X, beyond the rings.
    ASSERT_TRUE(pane.WorldToScreen({ball->size * 1.15f, 0, 0}, at));
    StartPass(pane, 14, at[0], at[1]);
    pane.DrawOverlayObject(&picker);
    std::vector<PickHit> hits = Hits(&pane);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits[0].indexWord, 7);
}

TEST(CameraControl, ArrowsColoursAndFlags)
{
    CameraControl control;
    EXPECT_TRUE(control.SetPartFlag(8, true));
    EXPECT_FALSE(control.SetPartFlag(8, true));
    control.SetPartFlag(5, true);  // stores nothing
    EXPECT_FALSE(control.GetPartFlag(5));
    control.axisEmphasis[1] = true;  // highlighted wins over emphasised
    control.axisEmphasis[2] = true;
    RecordingDrawer drawer;
    control.DrawAndDrag(&drawer, nullptr);
    const std::vector<DrawCall> colours = drawer.Calls("SetColourAlt");
    ASSERT_EQ(colours.size(), 3u);
    EXPECT_EQ(uint32_t(colours[0].args[0]), 0x00FF00u);
    EXPECT_EQ(uint32_t(colours[1].args[0]), 0x00FFFFu);
    EXPECT_EQ(uint32_t(colours[2].args[0]), 0x0084FFu);
    EXPECT_EQ(drawer.Count("MoveToV"), 18);
    // The forward arrow runs from z = -51 to -71, the backward one from 1 to 21.
    EXPECT_EQ(control.points[24], (Point3{0, 0, -51}));
    EXPECT_EQ(control.points[25], (Point3{0, 0, -71}));
    EXPECT_EQ(control.points[30], (Point3{0, 0, 1}));
    EXPECT_EQ(control.points[31], (Point3{0, 0, 21}));
    // Outside its picking pass the pick record is left alone.
    EXPECT_EQ(drawer.CurrentPick().object, nullptr);
    for (const DrawCall& c : drawer.calls) EXPECT_EQ(c.pickIndex, 0);
}

TEST_F(WidgetPicking, TheCameraControlNamesEachAxisArrow)
{
    ViewPane pane = PaneOf(VIEW_FRONT);
    CameraControl control;
    int camera = 0;
    control.owner = &camera;
    control.pickPass = 15;
    const struct {
        Point3 at;
        int part;
    } cases[] = {{{-20, 0, 0}, 7}, {{25, 0, 0}, 7}, {{0, 20, 0}, 8}, {{0, -25, 0}, 8}};
    for (const auto& c : cases) {
        float at[3];
        ASSERT_TRUE(pane.WorldToScreen(c.at, at));
        StartPass(pane, 15, at[0], at[1]);
        control.DrawAndDrag(&picker, &pane);
        std::vector<PickHit> hits = Hits(&camera);
        ASSERT_FALSE(hits.empty()) << c.part;
        for (const PickHit& h : hits) EXPECT_EQ(h.indexWord, c.part);
    }
    // The Z arrows point at the viewer of the Top view's side: seen from
    // above they lie along the screen's vertical.
    ViewPane top = PaneOf(VIEW_TOP);
    float at[3];
    ASSERT_TRUE(top.WorldToScreen({0, 0, -60}, at));
    StartPass(top, 15, at[0], at[1]);
    control.DrawAndDrag(&picker, &top);
    std::vector<PickHit> hits = Hits(&camera);
    ASSERT_FALSE(hits.empty());
    EXPECT_EQ(hits[0].indexWord, 9);
}
