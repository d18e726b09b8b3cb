// The rotation curve: control construction and evaluation by repeated slerp.
#include "CurveTestSupport.h"

#include "anim/curves/BezierQ.h"

#include <cmath>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// The axis is normalized here, so callers can pass one of another length, but not zero.
Quaternion Turn(Point3 axis, float radians)
{
    Quaternion q;
    q.SetAxisAngle(axis.Normalized(), radians);
    return q;
}

Quaternion Slerp(const Quaternion& a, const Quaternion& b, float u)
{
    Quaternion out;
    Quaternion::Slerp(out, a, b, u);
    return out;
}

// kA and kB turn about the same axis, 1.2 radians apart, which makes the values between them easy
// to follow. kC turns about another axis, so arcs to it leave that plane and expose a wrong order
// of slerps.
const Quaternion kA = Turn({0, 0, 1}, 0.3f);
const Quaternion kB = Turn({0, 0, 1}, 1.5f);
const Quaternion kC = Turn({1, 0, 0}, 0.8f);

TEST(RotationCurveValues, TableOfCases)
{
    struct Key {
        int frame;
        Quaternion value;
    };
    struct Case {
        const char* name;
        std::vector<Key> keys;
        int frame;
        Quaternion expected;
    } cases[] = {
        {"empty curve", {}, 5, Quaternion{}},
        {"before the start", {{10, kA}, {20, kB}}, 3, kA},
        {"on the first key", {{10, kA}, {20, kB}}, 10, kA},
        {"halfway", {{10, kA}, {20, kB}}, 15, Slerp(kA, kB, 0.5f)},
        {"a quarter of the way", {{0, kA}, {8, kB}}, 2, Slerp(kA, kB, 0.25f)},
        {"on the last key", {{10, kA}, {20, kB}}, 20, kB},
        {"past the end", {{10, kA}, {20, kB}}, 400, kB},
        {"a single key", {{7, kC}}, 0, kC},
        {"three keys, on the middle one", {{0, kA}, {10, kB}, {40, kC}}, 10, kB},
    };
    // Between two Smooth keys the expected value is a plain slerp by the share of the span: frame
    // 15 between 10 and 20 gives 0.5, and frame 2 between 0 and 8 gives 0.25.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        BezierQ curve;
        for (const Key& k : c.keys) curve.SetKey(k.frame, k.value);
        ExpectNear(curve.GetValueAtFrame(c.frame), c.expected);
    }
}

// A segment's table is the spherical Bezier of its four controls by repeated
// slerp, bit for bit, ending on the next key (or its step value); the arcs
// between the controls are measured once per segment.
TEST(RotationCurveValues, TableIsTheRepeatedSlerpExactly)
{
    // The negated components describe the same rotation as kB. Having both signs as neighbouring
    // keys makes the last segment start with a negative dot product, where the sign handling of
    // the slerp matters.
    const Quaternion opposite{-kB.x, -kB.y, -kB.z, -kB.w};
    for (KnotMode mode : {KnotMode::Smooth, KnotMode::Corner, KnotMode::Step}) {
        SCOPED_TRACE(int(mode));
        BezierQ curve;
        curve.SetKey(0, kA);
        curve.SetKey(9, kC);
        curve.SetKey(20, opposite);
        curve.SetKey(27, kB);
        curve.knots[2].mode = mode;
        curve.knots[2].stepValue = kC;
        // The mode and step value were written straight into the knot, so the controls have to be
        // computed anew first. Recompute then builds the tables from those controls; the other
        // order would leave tables of old controls.
        for (int32_t i = 0; i < curve.knotCount; i++) curve.UpdateKnotTangents(i);
        curve.Recompute();
        for (int32_t k = 0; k + 1 < curve.knotCount; k++) {
            const QKnot& from = curve.knots[size_t(k)];
            const QKnot& to = curve.knots[size_t(k + 1)];
            // A segment that arrives at a Step key ends on the step value, whereas the segment
            // leaving that key starts from its ordinary value.
            const Quaternion end = to.mode == KnotMode::Step ? to.stepValue : to.value;
            const int32_t count = from.segmentLength;
            ASSERT_EQ(from.frameTable.size(), size_t(count));
            for (int32_t i = 0; i < count; i++) {
                // u runs from 0 to 1 with both ends included, so a table of 10 entries advances by
                // 1/9.
                const float u = float(i) / float(count - 1);
                const Quaternion r1 = Slerp(from.value, from.outControl, u), r2 = Slerp(from.outControl, to.inControl, u),
                                 r3 = Slerp(to.inControl, end, u);
                // Three slerps along the control arcs are reduced to two and then to one, in this
                // order. The last entry is the end value itself, since a slerp at u = 1 could
                // differ from it in the last bits and break the exact comparison.
                const Quaternion expected = i == count - 1 ? end : Slerp(Slerp(r1, r2, u), Slerp(r2, r3, u), u);
                const Quaternion& got = from.frameTable[size_t(i)];
                EXPECT_TRUE(got.x == expected.x && got.y == expected.y && got.z == expected.z && got.w == expected.w)
                    << "segment " << k << " entry " << i;
            }
        }
    }
}

// A curve recomputed with its tables deferred (as a project read leaves its
// rotation channels) gives the values of one built at once, frame for frame,
// also through a copy taken before anything was read and from two threads
// reading at once; an edit afterwards builds the tables as usual.
TEST(RotationCurveValues, DeferredTablesGiveTheSameValues)
{
    auto build = [](BezierQ& curve) {
        curve.SetKey(0, kA);
        curve.SetKey(9, kC);
        curve.SetKey(20, kB);
        curve.SetKey(27, kA);
        curve.knots[1].mode = KnotMode::Step;
        curve.knots[1].stepValue = kB;
        for (int32_t i = 0; i < curve.knotCount; i++) curve.UpdateKnotTangents(i);
        curve.Recompute();
    };
    BezierQ whole, deferred;
    build(whole);
    // The flag is on only while the curve is built, so what it postponed is still pending when it
    // is cleared. The copy is taken at that point, before a value has been read, and has to bring
    // the pending state along.
    deferred.deferTables = true;
    build(deferred);
    deferred.deferTables = false;
    const BezierQ copy(deferred);
    auto same = [&](const BezierQ& curve, int32_t frame) {
        const Quaternion a = whole.GetValueAtFrame(frame), b = curve.GetValueAtFrame(frame);
        return a.x == b.x && a.y == b.y && a.z == b.z && a.w == b.w;
    };
    // Each thread writes its results to its own vector, so the curves are the only data both of
    // them touch.
    std::vector<char> first(31), second(31);
    std::thread other([&] {
        for (int32_t f = 0; f <= 30; f++) second[size_t(f)] = same(copy, f);
    });
    // This loop runs while the other thread reads the same copy, so both may ask for a table that
    // is not built yet. The results in second are looked at only after the join.
    for (int32_t f = 0; f <= 30; f++) first[size_t(f)] = same(copy, f);
    other.join();
    for (int32_t f = 0; f <= 30; f++) {
        EXPECT_TRUE(same(deferred, f)) << "frame " << f;
        EXPECT_TRUE(first[size_t(f)] && second[size_t(f)]) << "copy, frame " << f;
    }
    // The same edit goes into both curves, so that the curve built at once remains the reference
    // for the deferred one.
    deferred.SetKey(15, kC);
    whole.SetKey(15, kC);
    for (int32_t f = 0; f <= 30; f++) EXPECT_TRUE(same(deferred, f)) << "after an edit, frame " << f;
}

// Two Smooth keys turn at a constant rate along the great arc between them.
TEST(RotationCurveControls, TwoSmoothKeys)
{
    BezierQ curve;
    curve.SetKey(0, kA);
    curve.SetKey(12, kC);
    // Controls at one third and two thirds of one arc make the spherical Bezier move evenly, so
    // each of the 12 frames advances by 1/12 of the arc.
    ExpectNear(curve.knots[0].outControl, Slerp(kA, kC, 1.0f / 3.0f));
    ExpectNear(curve.knots[1].inControl, Slerp(kC, kA, 1.0f / 3.0f));
    for (int f = 0; f <= 12; f++) ExpectNear(curve.GetValueAtFrame(f), Slerp(kA, kC, float(f) / 12.0f));
}

TEST(RotationCurveControls, SmoothKeyLeansByTheSpans)
{
    BezierQ curve;
    curve.SetKey(0, kA);
    curve.SetKey(10, kB);
    curve.SetKey(40, kC);
    // A factor of -1/3 continues the arc from kA beyond kB, so g averages two directions that both
    // lead away from kB towards the next key. The spans of 10 and 30 frames then give the factors
    // -2 * 10 / 40 = -0.5 and 2 * 30 / 40 = 1.5.
    const Quaternion g = Slerp(Slerp(kB, kA, -1.0f / 3.0f), Slerp(kB, kC, 1.0f / 3.0f), 0.5f);
    ExpectNear(curve.knots[1].inControl, Slerp(kB, g, -0.5f));
    ExpectNear(curve.knots[1].outControl, Slerp(kB, g, 1.5f));
}

TEST(RotationCurveControls, CornerAndStepKeysFollowEachNeighbour)
{
    BezierQ curve;
    curve.SetKey(0, kA);
    curve.SetKey(10, kB);
    curve.SetKey(40, kC);
    curve.knots[1].SetMode(&curve, KnotMode::Corner, false);
    ExpectNear(curve.knots[1].inControl, Slerp(kB, kA, 1.0f / 3.0f));
    ExpectNear(curve.knots[1].outControl, Slerp(kB, kC, 1.0f / 3.0f));

    // A Step key: the arriving side turns around its step value.
    const Quaternion stepTo = Turn({0, 1, 0}, 0.5f);
    curve.knots[1].SetMode(&curve, KnotMode::Step, false);
    curve.SetKnotStepValue(1, stepTo);
    // The step value enters the incoming control and the table of the segment before, so the knot
    // is refreshed after setting it.
    curve.RefreshKnot(1);
    ExpectNear(curve.knots[1].inControl, Slerp(stepTo, kA, 1.0f / 3.0f));
    ExpectNear(curve.knots[1].outControl, Slerp(kB, kC, 1.0f / 3.0f));
    ExpectNear(curve.knots[0].frameTable.back(), stepTo);
    // One frame before the key the curve is already near the step value; the wide tolerance makes
    // this a rough check. On frame 10 itself it jumps to the key's ordinary value.
    ExpectNear(curve.GetValueAtFrame(9), Slerp(kA, stepTo, 0.95f), 0.05f);
    EXPECT_EQ(curve.GetValueAtFrame(10), kB);
}

// Keys on one frame leave no span on either side: the controls share equally.
TEST(RotationCurveControls, EmptySpans)
{
    const Quaternion in0 = BezierQ::ComputeInControl(kA, kB, kC, 0.0f, 0.0f);
    const Quaternion out0 = BezierQ::ComputeOutControl(kA, kB, kC, 0.0f, 0.0f);
    // Spans of 0 must act like two equal spans, where each side gets 5 / 10. Dividing 0 by 0 would
    // give a NaN, which the last check would catch.
    ExpectNear(in0, BezierQ::ComputeInControl(kA, kB, kC, 5.0f, 5.0f), 1e-6f);
    ExpectNear(out0, BezierQ::ComputeOutControl(kA, kB, kC, 5.0f, 5.0f), 1e-6f);
    EXPECT_TRUE(std::isfinite(in0.w) && std::isfinite(out0.w));
}

// Both controls at once are the two computed apart, bit for bit, whatever
// the shape parameters (continuity parts the arcs they share).
TEST(RotationCurveControls, BothAtOnceAreEachApart)
{
    const Quaternion opposite{-kB.x, -kB.y, -kB.z, -kB.w};
    const struct {
        // The rows cover uneven, equal and empty spans, each shape parameter, two equal keys with
        // no arc between them, and a neighbour with the opposite sign.
        Quaternion p, q, n;
        float la, lb, bias, continuity, tension;
    } cases[] = {
        {kA, kB, kC, 9, 30, 0, 0, 0},   {kA, kB, kC, 0, 0, 0, 0, 0},      {kC, kA, kB, 4, 1, 0.3f, 0, 0},
        {kA, kB, kC, 2, 7, 0, 0.4f, 0}, {kA, kB, kC, 5, 5, -0.2f, -0.7f, 0.5f}, {kA, kB, kB, 3, 3, 0, 0, 0},
        {opposite, kB, kC, 1, 2, 0, 0, 0},
    };
    for (const auto& c : cases) {
        Quaternion in, out;
        BezierQ::ComputeControls(c.p, c.q, c.n, c.la, c.lb, &in, &out, c.bias, c.continuity, c.tension);
        const Quaternion apartIn = BezierQ::ComputeInControl(c.p, c.q, c.n, c.la, c.lb, c.bias, c.continuity, c.tension);
        const Quaternion apartOut =
            BezierQ::ComputeOutControl(c.p, c.q, c.n, c.la, c.lb, c.bias, c.continuity, c.tension);
        // Comparing the bytes is stricter than ==, which takes 0 and -0 as equal.
        EXPECT_EQ(std::memcmp(&in, &apartIn, sizeof in), 0) << c.la << " " << c.continuity;
        EXPECT_EQ(std::memcmp(&out, &apartOut, sizeof out), 0) << c.la << " " << c.continuity;
    }
}

TEST(RotationCurveKeys, InsertAppendCopyAndPaste)
{
    BezierQ curve;
    curve.SetKey(0, kA);
    curve.SetKey(20, kB);
    curve.knots[0].mode = KnotMode::Corner;
    curve.knots[1].generated = true;
    // Frame 5 falls between the two keys, so the new key takes slot 1 and the generated last key
    // moves to slot 2. The new one must not inherit the mode or the end mark of its neighbours.
    curve.SetKey(5, kC);
    EXPECT_EQ(curve.knots[1].mode, KnotMode::Smooth);
    EXPECT_TRUE(curve.knots[2].last);
    EXPECT_FALSE(curve.knots[1].last);

    // Both ends of the range belong to it, so the keys at 0, 5 and 20 are copied.
    std::unique_ptr<BezierQ> copy = curve.CopyKeys(0, 20);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->knotCount, 3) << "generated keys are copied too";
    EXPECT_EQ(copy->knots[0].mode, KnotMode::Corner);
    EXPECT_EQ(curve.CopyKeys(6, 19), nullptr);

    BezierQ target;
    // The copied keys would land on 100, 105 and 120. The range ends at 110, which leaves out the
    // last one, and the empty target takes its start frame from the first pasted key.
    target.PasteKeys(*copy, 100, 110);
    ASSERT_EQ(target.knotCount, 2);
    EXPECT_EQ(target.startFrame, 100);
    EXPECT_EQ(target.knots[1].frame, 105);
    ExpectNear(target.GetValueAtFrame(105), kC);
}

} // namespace
