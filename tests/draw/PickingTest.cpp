/*
 * Tests the choice of the current drawer by role and the recording, merging, filtering and
 * choosing of pick hits. The fixture installs its own drawer in the global theDrawers and starts a
 * pass there; the tests then feed hits in by hand, so nothing has to be drawn. AddPickHit builds
 * the list in the drawer, and ChooseBestPickHit and FilterPickHits, which take no drawer, work on
 * that same list. The role must be set before BeginPick, and theDrawers restored after each test,
 * because the drawers live only as long as the test.
 */
#include "draw/DrawerRoles.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

namespace {

// A picking drawer made current for each test, with a pass started at (10, 10).
class Picking : public ::testing::Test {
protected:
    void SetUp() override
    {
        saved = theDrawers;
        theDrawers.pickingDrawer = &drawer;
        SetDrawerRole(ROLE_PICKING);
        BeginPick(9, 10, 10, 64, {9, 9, 11, 11});
    }
    void TearDown() override { theDrawers = saved; }

    // Records a hit of (object, index) at a pixel with a depth.
    void Hit(void* object, int index, int px, int py, float depth, int second = 0)
    {
        // The current record describes the item being drawn, and AddPickHit takes the hit's
        // identity from it. Clearing it first keeps fields of the previous call out of this hit.
        PickHit& r = drawer.CurrentPick();
        r.Clear();
        r.object = object;
        r.indexWord = index;
        r.secondWord = second;
        drawer.SetPickRecording(true);
        drawer.AddPickHit({float(px), float(py), depth}, px, py);
        drawer.SetPickRecording(false);
    }
    PickHit* Hits() { return drawer.GetPickHits(); }

    RecordingDrawer drawer;
    DrawerGlobals saved;
    // Only the addresses matter: they serve as distinct item identities.
    int a = 0, b = 0, c = 0, e = 0;
};

} // namespace

TEST_F(Picking, BeginPickWidensAnEmptyRectangleToOnePixel)
{
    BeginPick(3, 5, 5, 64, {5, 5, 5, 5});
    const DrawRect& r = drawer.GetClipRect();
    EXPECT_EQ(r.left, 5);
    EXPECT_EQ(r.bottom, 5);
    EXPECT_EQ(r.right, 6);
    EXPECT_EQ(r.top, 6);
    EXPECT_EQ(theDrawers.pickMode, 3);

    // The corners are not swapped to give 2..8 by 4..9; the rectangle shrinks to the single pixel
    // at its smaller corner, (2, 4).
    BeginPick(3, 5, 5, 64, {8, 9, 2, 4});  // reversed
    EXPECT_EQ(drawer.GetClipRect().left, 2);
    EXPECT_EQ(drawer.GetClipRect().right, 3);
    EXPECT_EQ(drawer.GetClipRect().bottom, 4);
    EXPECT_EQ(drawer.GetClipRect().top, 5);
}

TEST_F(Picking, BeginPickResetsThePassAndOnlyGrowsTheList)
{
    drawer.SetPickMergePixels(true);
    drawer.SetPickCompareSecond(true);
    // Leaves a hit, a current object and recording switched on, so that each reset checked below
    // has something to undo.
    Hit(&a, 1, 10, 10, 1.0f);
    drawer.CurrentPick().object = &a;
    drawer.SetPickRecording(true);
    BeginPick(9, 10, 10, 16, {9, 9, 11, 11});
    const PickState& s = drawer.GetPickState();
    EXPECT_EQ(s.hitCount, 0);
    EXPECT_FALSE(s.recording || s.compareSecond || s.mergePixels);
    EXPECT_EQ(s.current.object, nullptr);
    // Asking for 16 keeps the 64 entries from SetUp.
    EXPECT_EQ(s.hits.size(), 64u);
    BeginPick(9, 10, 10, 100, {9, 9, 11, 11});
    EXPECT_EQ(s.hits.size(), 100u);
    EXPECT_EQ(s.hitLimit, 100);
}

TEST_F(Picking, HitsAreRecordedOnlyWhileRecording)
{
    drawer.CurrentPick().object = &a;
    drawer.AddPickHit({0, 0, 1}, 10, 10);
    EXPECT_EQ(drawer.GetPickHitCount(), 0);
}

TEST_F(Picking, TwoHitsOfOneItemAtOnePixelMergeKeepingTheNearerPoint)
{
    Hit(&a, 4, 12, 10, 3.0f);
    Hit(&a, 4, 12, 10, 7.0f);
    // A greater depth is nearer: 7 replaces 3, and 5 then only raises the count.
    Hit(&a, 4, 12, 10, 5.0f);
    ASSERT_EQ(drawer.GetPickHitCount(), 1);
    EXPECT_EQ(Hits()[0].hitCount, 3);
    EXPECT_FLOAT_EQ(Hits()[0].hitDepth, 7.0f);
    EXPECT_FLOAT_EQ(Hits()[0].distance, 2.0f);
    // A new hit's flags start clear whatever the current record says.
    drawer.CurrentPick().priority = 1;
    drawer.SetPickRecording(true);
    // Same item at another pixel, so a second entry; (13, 14) lies 3 and 4 from the pick point,
    // hence distance 5.
    drawer.AddPickHit({0, 0, 0}, 13, 14);
    EXPECT_EQ(Hits()[1].priority, 0);
    EXPECT_FLOAT_EQ(Hits()[1].distance, 5.0f);
}

TEST_F(Picking, MergePixelsAndCompareSecondDecideWhatIsOneHit)
{
    drawer.SetPickMergePixels(true);
    for (int i = 0; i < 10; i++) {
        drawer.CurrentPick().object = &a;
        drawer.SetPickRecording(true);
        drawer.AddPickHit({0, 0, 1}, 10 + i, 13);
    }
    ASSERT_EQ(drawer.GetPickHitCount(), 1);
    EXPECT_EQ(Hits()[0].hitCount, 10);
    // All depths are equal, so the first hit's pixel stays although the last was at (19, 13).
    EXPECT_EQ(Hits()[0].pixelX, 10);
    EXPECT_FLOAT_EQ(Hits()[0].distance, 3.0f);

    // Two splines of one path with the same index: one hit unless the
    // second word is compared.
    BeginPick(9, 10, 10, 64, {9, 9, 11, 11});
    Hit(&b, 2, 10, 10, 1.0f, 0);
    Hit(&b, 2, 10, 10, 1.0f, 1);
    EXPECT_EQ(drawer.GetPickHitCount(), 1);
    BeginPick(9, 10, 10, 64, {9, 9, 11, 11});
    // Must follow BeginPick, which clears this switch.
    drawer.SetPickCompareSecond(true);
    Hit(&b, 2, 10, 10, 1.0f, 0);
    Hit(&b, 2, 10, 10, 1.0f, 1);
    EXPECT_EQ(drawer.GetPickHitCount(), 2);
}

TEST_F(Picking, AFullListDropsNewHitsButStillCountsOldOnes)
{
    // BeginPick never shrinks the list, so a limit of 2 alone would leave SetUp's 64 entries.
    drawer.ReserveHits(2);
    BeginPick(9, 10, 10, 2, {9, 9, 11, 11});
    Hit(&a, 1, 10, 10, 1.0f);
    Hit(&b, 1, 10, 10, 1.0f);
    Hit(&c, 1, 10, 10, 1.0f);
    Hit(&a, 1, 10, 10, 1.0f);
    ASSERT_EQ(drawer.GetPickHitCount(), 2);
    EXPECT_EQ(Hits()[0].hitCount, 2);
    EXPECT_EQ(Hits()[1].object, &b);
}

TEST_F(Picking, PriorityHitsWinAndEndTheScan)
{
    Hit(&a, 0, 10, 10, 1.0f);  // P
    Hit(&b, 0, 10, 10, 2.0f);  // Q
    Hit(&c, 0, 10, 10, 3.0f);  // R
    Hit(&e, 0, 10, 10, 9.0f);  // S, deeper
    // Set on the stored entries, since a new hit starts with clear flags. S also has priority and
    // is deeper, but the scan stops at Q.
    Hits()[1].priority = 1;
    Hits()[3].priority = 1;
    PickHit* best = ChooseBestPickHit(1, 0.0f);
    ASSERT_NE(best, nullptr);
    EXPECT_EQ(best->object, &b);
}

TEST_F(Picking, ModesChooseByCountDepthOrDistance)
{
    // Repeats merge, giving counts of 12, 3 and 3.
    for (int i = 0; i < 12; i++) Hit(&a, 0, 10, 10, 1.0f);
    for (int i = 0; i < 3; i++) Hit(&b, 0, 10, 10, 2.0f);
    for (int i = 0; i < 3; i++) Hit(&c, 0, 10, 10, 5.0f);
    EXPECT_EQ(ChooseBestPickHit(0, 0.0f)->object, &b);  // fewest, earlier on ties
    EXPECT_EQ(ChooseBestPickHit(1, 0.0f)->object, &c);  // deepest

    BeginPick(9, 10, 10, 64, {0, 0, 20, 20});
    Hit(&a, 0, 13, 14, 9.0f);  // 5 away
    Hit(&b, 0, 11, 10, 1.0f);  // 1 away
    Hit(&c, 0, 10, 11, 0.0f);  // 1 away, later
    EXPECT_EQ(ChooseBestPickHit(2, 0.0f)->object, &b);
    // A deeper hit farther away wins when its depth weighs enough.
    BeginPick(9, 10, 10, 64, {0, 0, 20, 20});
    // The second argument weighs depth against distance: a scores -8 + 5 = -3 at weight 1 but -0.8
    // + 5 = 4.2 at 0.1, against b's distance of 1.
    Hit(&b, 0, 11, 10, 1.0f);
    Hit(&a, 0, 13, 14, 9.0f);
    EXPECT_EQ(ChooseBestPickHit(2, 1.0f)->object, &a);  // 1 > (1 − 9) + 5
    EXPECT_EQ(ChooseBestPickHit(2, 0.1f)->object, &b);  // 1 < −0.8 + 5
}

TEST_F(Picking, SkippedHitsAreNeverChosen)
{
    EXPECT_EQ(ChooseBestPickHit(0, 0.0f), nullptr);
    Hit(&a, 0, 10, 10, 1.0f);
    Hit(&b, 0, 10, 10, 1.0f);
    Hits()[0].skip = 1;
    EXPECT_EQ(ChooseBestPickHit(1, 0.0f)->object, &b);
    Hits()[1].skip = 1;
    EXPECT_EQ(ChooseBestPickHit(1, 0.0f), nullptr);
}

TEST_F(Picking, FilterKeepsHandleAndTrackBallParts)
{
    EXPECT_EQ(FilterPickHits(), 0);
    Hit(&a, 1, 10, 10, 1.0f);
    Hit(&a, 4, 10, 10, 1.0f);
    Hit(&a, 9, 10, 10, 1.0f);
    Hit(&a, 7, 10, 10, 1.0f);
    // The kept hits move to the front in their old order, and their number is returned.
    EXPECT_EQ(FilterPickHits(), 2);
    EXPECT_EQ(Hits()[0].indexWord, 4);
    EXPECT_EQ(Hits()[1].indexWord, 7);
}

TEST(DrawerRoles, RoleChoosesTheCurrentDrawer)
{
    DrawerGlobals saved = theDrawers;
    RecordingDrawer screen, picking, gdi;
    SetScreenDrawer(&screen);
    theDrawers.pickingDrawer = &picking;
    theDrawers.gdiDrawer = &gdi;
    EXPECT_TRUE(theDrawers.openGLDrawing);
    EXPECT_EQ(SetDrawerRole(ROLE_PICKING), ROLE_SCREEN);
    EXPECT_EQ(theDrawers.current, &picking);
    EXPECT_EQ(SetDrawerRole(ROLE_GDI), ROLE_PICKING);
    EXPECT_EQ(theDrawers.current, &gdi);
    // An unknown role leaves the current drawer alone but is still remembered, as the next call
    // returns 7.
    EXPECT_EQ(SetDrawerRole(7), ROLE_GDI);
    EXPECT_EQ(theDrawers.current, &gdi);
    EXPECT_EQ(SetDrawerRole(ROLE_SCREEN), 7);
    EXPECT_EQ(theDrawers.current, &screen);

    theDrawers.globalDrawFlag = true;
    // The draw flag gives 1 and textures add 2, hence 3 below.
    EXPECT_EQ(screen.GetGlobalDrawFlags(), 1);
    theDrawers.showTextures = true;
    EXPECT_EQ(screen.GetGlobalDrawFlags(), 3);
    theDrawers = saved;
}
