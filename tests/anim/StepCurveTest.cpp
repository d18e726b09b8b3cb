// The step curve of boolean channels.
#include "anim/curves/BezierB.h"

#include <gtest/gtest.h>

namespace {

std::vector<int> ValuesOver(const BezierB& curve, int first, int last)
{
    std::vector<int> values;
    // Both ends count, so the result has last - first + 1 entries.
    for (int f = first; f <= last; f++) values.push_back(curve.GetValueAtFrame(f));
    return values;
}

TEST(StepCurve, ValuesHoldUntilTheNextKey)
{
    BezierB curve;
    // A curve without keys reads 1, so a channel nobody has keyed is on.
    EXPECT_EQ(ValuesOver(curve, 0, 3), (std::vector<int>{1, 1, 1, 1}));
    curve.SetKey(5, 0);
    // A lone key also holds backwards: frames 0 to 4 read the 0 of the key at 5.
    EXPECT_EQ(ValuesOver(curve, 0, 7), (std::vector<int>(8, 0)));

    BezierB blink;
    blink.SetKey(0, 1);
    blink.SetKey(10, 0);
    EXPECT_EQ(ValuesOver(blink, 8, 12), (std::vector<int>{1, 1, 0, 0, 0}));
    blink.SetKey(4, 0);
    // The key at 4 went in between 0 and 10, and a segment counts both of its end frames: 4 - 0 +
    // 1 = 5 here, and 10 - 4 + 1 = 7 for the next.
    EXPECT_EQ(blink.knots[0].segmentLength, 5);
    EXPECT_EQ(blink.knots[1].segmentLength, 7);
    EXPECT_EQ(blink.knots[1].mode, KnotMode::Step);
    EXPECT_EQ(blink.knots[2].frame, 10);
    EXPECT_EQ(ValuesOver(blink, 2, 5), (std::vector<int>{1, 1, 0, 0}));
}

TEST(StepCurve, DeletingKeys)
{
    struct Case {
        int deleted;
        int startFrame;
        std::vector<int> frames;
    } cases[] = {{0, 10, {10, 20}}, {1, 0, {0, 20}}, {2, 0, {0, 10}}};
    for (const Case& c : cases) {
        BezierB curve;
        curve.SetKey(0, 1);
        curve.SetKey(10, 0);
        curve.SetKey(20, 1);
        curve.DeleteKnot(c.deleted);
        // startFrame follows the first remaining key, so it moves to 10 only when key 0 goes.
        EXPECT_EQ(curve.startFrame, c.startFrame);
        EXPECT_EQ((std::vector<int>{curve.knots[0].frame, curve.knots[1].frame}), c.frames) << c.deleted;
    }

    BezierB single;
    single.SetKey(6, 0);
    single.DeleteKnot(0);
    EXPECT_EQ(single.knotCount, 0);
    EXPECT_TRUE(single.knots.empty());
    EXPECT_EQ(single.startFrame, 0);
    // With its last key gone the curve reads 1 again, not the 0 it held.
    EXPECT_EQ(single.GetValueAtFrame(6), 1);
    // Knot 0 no longer exists, so the edit is refused and reported by false.
    EXPECT_FALSE(single.SetKnotValue(0, 1));
}

TEST(StepCurve, CopyKeyRangeKeepsValuesAndModes)
{
    BezierB curve;
    curve.SetKey(5, 1);
    curve.SetKey(12, 0);
    curve.SetKey(18, 1);
    curve.SetKey(25, 0);
    curve.knots[2].mode = KnotMode::Corner;
    std::unique_ptr<BezierB> copy = curve.CopyKeyRange(10, 20);
    ASSERT_NE(copy, nullptr);
    ASSERT_EQ(copy->knotCount, 2);
    // Copied frames count from the start of the range: 12 - 10 = 2 and 18 - 10 = 8.
    EXPECT_EQ(copy->knots[0].frame, 2);
    EXPECT_EQ(copy->knots[1].frame, 8);
    EXPECT_EQ(copy->knots[0].value, 0);
    EXPECT_EQ(copy->knots[1].value, 1);
    EXPECT_EQ(copy->knots[0].mode, KnotMode::Step);
    EXPECT_EQ(copy->knots[1].mode, KnotMode::Corner);
    // No key lies from 13 to 17, and an empty range gives null rather than an empty curve.
    EXPECT_EQ(curve.CopyKeyRange(13, 17), nullptr);

    curve.PasteKeys(*copy, 30, 100); // keys at 32 and 38
    // The four old keys keep indices 0 to 3, so the pasted pair takes 4 and 5.
    EXPECT_EQ(curve.FindKnotAtFrame(32), 4);
    EXPECT_EQ(curve.knots[5].mode, KnotMode::Corner);
    EXPECT_EQ(ValuesOver(curve, 31, 38), (std::vector<int>{0, 0, 0, 0, 0, 0, 0, 1}));
}

} // namespace
