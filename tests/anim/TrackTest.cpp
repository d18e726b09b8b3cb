// Channel tracks: values at a frame by kind and type, key setting and the
// lengthening it does, key offsets, the flag bytes and their upward walk, and
// the joint-angle track's axis and bone.
#include "anim/skeleton/Bone.h"
#include "anim/tracks/TrackVariable.h"

#include "support/Headless.h"

#include <gtest/gtest.h>

namespace {

class TrackValues : public HeadlessTest {};

TEST_F(TrackValues, ReadByKindAndTypeWithoutKeys)
{
    struct Case {
        const char* name;
        int32_t kind, type;
        float constant;
        float expectFloat;
        Point3 expectPoint;
        bool expectBool;
    } cases[] = {
        {"float curve reads its open value", CK_CURVE, CT_FLOAT, 0.0f, 2.5f, {}, true},
        {"point curve", CK_CURVE, CT_POINT3, 0.0f, 2.5f, {0, 0, 0}, true},
        {"bool curve reads true", CK_CURVE, CT_BOOL, 0.0f, 2.5f, {}, true},
        {"constant float", CK_CONSTANT, CT_FLOAT, 4.0f, 4.0f, {4, 0, 0}, true},
        {"constant bool reads true whatever its constant", CK_CONSTANT, CT_BOOL, 0.0f, 0.0f, {0, 0, 0}, true},
        {"summary rows read nothing", CK_SUMMARY, CT_FLOAT, 3.0f, 0.0f, {}, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TrackVariable track(c.kind, c.type);
        track.constantValue = c.constant;
        // Set on each track, so a case that expects something else proves its kind does not read
        // the open value.
        track.openValue = 2.5f;
        track.SetLength(20);
        // One frame before the track, its first, a middle one, its last, and one past the end:
        // without keys they must all read alike.
        for (int32_t frame : {-3, 0, 7, 19, 40}) {
            EXPECT_EQ(track.GetFloatValue(frame), c.expectFloat) << frame;
            // A constant read as a point goes into x alone: 4 becomes {4, 0, 0}.
            EXPECT_EQ(track.GetPointValue(frame), c.expectPoint) << frame;
            EXPECT_EQ(track.GetBoolValue(frame), c.expectBool) << frame;
            // None of these tracks holds rotations, so they all give the default quaternion.
            EXPECT_EQ(track.GetRotationValue(frame), Quaternion()) << frame;
        }
    }
    TrackVariable rotation(CK_CURVE, CT_ROTATION);
    EXPECT_EQ(rotation.GetRotationValue(5), Quaternion());
}

TEST_F(TrackValues, FramesOutsideTheTrackReadItsEnds)
{
    TrackVariable track(CK_CURVE, CT_FLOAT);
    track.SetKey(0, 1.0f, true);
    track.SetKey(10, 9.0f, true);
    // Length counts frames from 0, so a key at 10 needs 11.
    ASSERT_EQ(track.length, 11);
    EXPECT_FLOAT_EQ(track.GetFloatValue(-5), 1.0f);
    EXPECT_FLOAT_EQ(track.GetFloatValue(50), 9.0f);

    TrackVariable bools(CK_CURVE, CT_BOOL);
    bools.SetBoolKey(0, 1);
    bools.SetBoolKey(4, 0);
    EXPECT_TRUE(bools.GetBoolValue(-1));
    // Past the end a bool track keeps its last key's 0; it does not fall back to the true of a
    // track without keys.
    EXPECT_FALSE(bools.GetBoolValue(100));

    TrackVariable turns(CK_CURVE, CT_ROTATION);
    // A quarter turn about y: the sine and cosine of half the angle are both 0.7071.
    const Quaternion quarter{0.0f, 0.70710678f, 0.0f, 0.70710678f};
    turns.SetRotationKey(0, Quaternion());
    turns.SetRotationKey(6, quarter);
    const Quaternion end = turns.GetRotationValue(99);
    EXPECT_NEAR(end.y, quarter.y, 1e-5f);
    EXPECT_NEAR(end.w, quarter.w, 1e-5f);
}

TEST_F(TrackValues, TheExpressionFlagReadsThroughTheControllerAndHidesKeys)
{
    TrackVariable track(CK_CURVE, CT_FLOAT);
    track.SetKey(3, 7.0f, true);
    track.RebuildKeyFlags();
    // The flag byte of frame 3 is set first, so the loop below shows that the expression hides it,
    // not that it was missing.
    EXPECT_TRUE(track.IsKeyFrame(3));
    track.expression = true;
    // The expression flag takes precedence over the kind the track was built with.
    EXPECT_EQ(track.GetControllerKind(), CK_EXPRESSION);
    // No controller yet: the expression reads nothing.
    EXPECT_EQ(track.GetFloatValue(3), 0.0f);
    EXPECT_FALSE(track.GetBoolValue(3));
    // Runs one frame past each end, so frames without a byte are asked for too.
    for (int32_t f = -1; f <= track.length; f++) EXPECT_FALSE(track.IsKeyFrame(f)) << f;
}

class TrackKeys : public HeadlessTest {};

TEST_F(TrackKeys, AKeyPastTheEndLengthensTheTrack)
{
    TrackVariable track(CK_CURVE, CT_FLOAT);
    track.SetLength(1);
    // A marked byte that must survive the growth from 1 to 26 frames.
    track.SetFrameFlags(0, 0x01);
    track.changed = false;
    track.SetKey(25, 3.0f, true);
    EXPECT_EQ(track.length, 26);
    ASSERT_EQ(track.frameFlags.size(), 26u);
    EXPECT_EQ(track.frameFlags[0], 0x01);
    // New bytes are zero, even at the keyed frame 25: SetKey adds the key but not its flag, which
    // RebuildKeyFlags writes.
    for (size_t i = 1; i < 26; i++) EXPECT_EQ(track.frameFlags[i], 0) << i;
    EXPECT_TRUE(track.changed);
    EXPECT_TRUE(track.needsRecompute);
    EXPECT_EQ(track.CountKeys(), 1);
}

TEST_F(TrackKeys, OffsetWaitsForRecomputeWhileScaleDoesNot)
{
    auto keyed = [] {
        auto t = std::make_unique<TrackVariable>(CK_CURVE, CT_FLOAT);
        t->SetKey(0, 1.0f, true);
        t->SetKey(10, 3.0f, true);
        // Starts each track from a computed state, so the flag checked later comes from the edit
        // under test.
        t->Recompute();
        return t;
    };
    auto offset = keyed();
    offset->OffsetKeys(2.0f);
    // The offset is already requested but the values still read as before; they show it only after
    // Recompute.
    EXPECT_FLOAT_EQ(offset->GetFloatValue(0), 1.0f);
    EXPECT_FLOAT_EQ(offset->GetFloatValue(10), 3.0f);
    EXPECT_TRUE(offset->needsRecompute);
    offset->Recompute();
    EXPECT_FLOAT_EQ(offset->GetFloatValue(0), 3.0f);
    EXPECT_FLOAT_EQ(offset->GetFloatValue(10), 5.0f);

    auto scaled = keyed();
    scaled->ScaleKeys(2.0f);
    // Scaling is visible at once and leaves nothing to recompute.
    EXPECT_FLOAT_EQ(scaled->GetFloatValue(0), 2.0f);
    EXPECT_FLOAT_EQ(scaled->GetFloatValue(10), 6.0f);
    EXPECT_FALSE(scaled->needsRecompute);

    auto moved = keyed();
    moved->OffsetPointKeys({1.0f, 2.0f, 0.0f});
    // Float keys live in x, so adding {1, 2, 0} to 3 gives {4, 2, 0}. No Recompute is needed for
    // this read.
    EXPECT_EQ(moved->GetPointValue(10), (Point3{4.0f, 2.0f, 0.0f}));

    float low = 0, high = 0;
    scaled->GetKeyValueRange(low, high);
    EXPECT_EQ(low, 2.0f);
    EXPECT_EQ(high, 6.0f);
    int32_t frames[2] = {};
    float values[2] = {};
    EXPECT_EQ(scaled->GetFloatKeys(0, 10, frames, values), 1); // frame 10 is past the limit
    EXPECT_EQ(frames[0], 0);
}

TEST_F(TrackKeys, KeyEditsAtExactlyAFrame)
{
    TrackVariable track(CK_CURVE, CT_FLOAT);
    track.SetKey(0, 1.0f, true);
    track.SetKey(10, 3.0f, true);
    track.ReplaceKeyValue(10, 8.0f, true);
    EXPECT_FLOAT_EQ(track.GetFloatValue(10), 8.0f);
    track.ReplaceKeyValue(5, 100.0f, true); // no key there
    EXPECT_EQ(track.CountKeys(), 2);
    EXPECT_TRUE(track.SetKnotMode(10, KnotMode::Step, false));
    EXPECT_EQ(track.pointCurve->knots[1].mode, KnotMode::Step);
    // An edit needs a key at exactly that frame and reports false otherwise; the nearest key is
    // not taken.
    EXPECT_FALSE(track.SetKnotMode(4, KnotMode::Step, false));
    track.SetFloatStepValue(10, 4.0f);
    // Step values are stored as points, and a float track uses x.
    EXPECT_EQ(track.pointCurve->knots[1].stepValue.x, 4.0f);
    track.DeleteKey(4);
    EXPECT_EQ(track.CountKeys(), 2);
    track.DeleteKey(10);
    EXPECT_EQ(track.CountKeys(), 1);
}

// The point-curve operations on tracks that keep no point curve: nothing
// happens (they once reached through a null curve).
TEST_F(TrackKeys, PointCurveOperationsOnBoolAndRotationTracksDoNothing)
{
    for (int32_t type : {CT_BOOL, CT_ROTATION}) {
        SCOPED_TRACE(type);
        TrackVariable track(CK_CURVE, type);
        if (type == CT_BOOL)
            track.SetBoolKey(2, 0);
        else
            track.SetRotationKey(2, Quaternion());
        track.DeleteKey(2);
        track.ReplaceKeyValue(2, 1.0f, true);
        track.OffsetKeys(1.0f);
        track.OffsetPointKeys({1, 1, 1});
        track.ScaleKeys(2.0f);
        track.SetFloatOutTangent(2, 1.0f);
        // Started at 5, so the zeros below prove both outputs were written and not just left
        // alone.
        float low = 5, high = 5;
        track.GetKeyValueRange(low, high);
        EXPECT_EQ(low, 0.0f);
        EXPECT_EQ(high, 0.0f);
        int32_t frames[4];
        float values[4];
        Point3 points[4];
        EXPECT_EQ(track.GetFloatKeys(0, 10, frames, values), 0);
        EXPECT_EQ(track.GetPointKeys(0, 10, frames, points), 0);
        // The key in the track's own curve is still counted, and DeleteKey above did not remove
        // it.
        EXPECT_EQ(track.CountKeys(), 1);
    }
}

TEST_F(TrackKeys, FrameFlagsLengthenAndIgnoreNegativeFrames)
{
    TrackVariable track(CK_CURVE, CT_FLOAT);
    track.SetLength(4);
    EXPECT_EQ(track.SetFrameFlags(2, 0x06), 0);
    // The return value is the byte before the call. The new flags replace it instead of being
    // added: 0x06 becomes 0x02, as the read further down confirms.
    EXPECT_EQ(track.SetFrameFlags(2, 0x02), 0x06);
    // A negative frame lies before the first byte.
    EXPECT_EQ(track.SetFrameFlags(-1, 0xFF), 0);
    EXPECT_EQ(track.length, 4);
    track.changed = track.clearBackground = false;
    EXPECT_EQ(track.SetFrameFlags(9, 0x08), 0);
    // Writing at frame 9 lengthens the track to 10, keeps the earlier bytes and asks for a full
    // redraw.
    EXPECT_EQ(track.length, 10);
    EXPECT_EQ(track.GetFrameFlags(9), 0x08);
    EXPECT_EQ(track.GetFrameFlags(2), 0x02);
    EXPECT_TRUE(track.changed);
    EXPECT_TRUE(track.clearBackground);

    // Constant rows keep no bytes.
    TrackVariable constant(CK_CONSTANT, CT_FLOAT);
    constant.SetLength(5);
    // Nothing is stored, and the returned 0 stands for a byte that does not exist.
    EXPECT_EQ(constant.SetFrameFlags(1, 0x01), 0);
    EXPECT_FALSE(constant.IsKeyFrame(1));
}

// A row whose kind kept no bytes while its length grew, then keeps them
// again: its bytes follow the new length.
TEST_F(TrackKeys, FlagBytesFollowTheLengthAfterAnExpressionSpell)
{
    Track summary(CK_ELEMENT);
    summary.SetLength(2);
    summary.expression = true;
    summary.SetLength(50);
    summary.expression = false;
    summary.SetLength(60);
    // The bytes must catch up from the 2 frames before the spell; adding just the ten from 50 to
    // 60 would leave them short of the length.
    EXPECT_EQ(summary.frameFlags.size(), 60u);
    EXPECT_EQ(summary.GetFrameFlags(55), 0);
}

TEST_F(TrackKeys, RebuildKeyFlagsCarriesKeysUpward)
{
    Track scene(CK_SUMMARY), element(CK_ELEMENT);
    scene.SetLength(30);
    element.SetLength(30);
    // Only the upward links are set, so keys reach the parents by the channel's walk and not by a
    // search through children.
    element.parent = &scene;
    TrackVariable channel(CK_CURVE, CT_FLOAT);
    channel.parent = &element;
    channel.SetKey(4, 1.0f, true);
    channel.SetKey(12, 2.0f, true);
    channel.pointCurve->knots[1].generated = true;
    channel.pointCurve->knots[1].generatedEnd = true;

    for (bool propagate : {false, true}) {
        SCOPED_TRACE(propagate);
        element.propagateKeys = propagate;
        // The parents are rebuilt before the channel, whose own call then carries its keys into
        // their fresh bytes.
        scene.RebuildKeyFlags();
        element.RebuildKeyFlags();
        channel.RebuildKeyFlags();
        EXPECT_EQ(channel.GetFrameFlags(4), 0x01);
        // The key bit 0x01 plus 0x30 for the two generated marks.
        EXPECT_EQ(channel.GetFrameFlags(12), 0x31);
        EXPECT_EQ(channel.GetFrameFlags(5), 0);
        for (int32_t f = 0; f < 30; f++) {
            const bool key = f == 4 || f == 12;
            EXPECT_EQ(element.IsKeyFrame(f), key) << f;
            // A channel's keys always reach its parent, but they go on to the scene only if the
            // element passes keys on.
            EXPECT_EQ(scene.IsKeyFrame(f), key && propagate) << f;
        }
    }
}

TEST_F(TrackKeys, JointAngleTrackAxisAndBone)
{
    TrackVarBone track;
    EXPECT_EQ(track.kind, CK_JOINT_ANGLE);
    EXPECT_EQ(track.channelType, CT_FLOAT);
    EXPECT_TRUE(track.pointCurve->angle);
    track.SetAxis('Q');
    // SetAxis turns a letter that is no axis into X.
    EXPECT_EQ(track.axis, 'X');
    track.SetAxis('Z');
    EXPECT_EQ(track.axis, 'Z');

    Bone bone("arm");
    bone.dofZ.angle = 30.0f;
    track.SetBone(&bone);
    EXPECT_FALSE(track.unbound);
    // The angle comes from the bone's field for the track's axis, here Z.
    EXPECT_EQ(track.GetBoneAngle(), 30.0f);
    track.selected = true;
    track.changed = false;
    // Losing the bone also drops the selection and marks the row for redrawing, and the angle then
    // reads 0.
    track.SetBone(nullptr);
    EXPECT_TRUE(track.unbound);
    EXPECT_FALSE(track.selected);
    EXPECT_TRUE(track.changed);
    EXPECT_EQ(track.GetBoneAngle(), 0.0f);

    // The second constructor stores what it is given.
    TrackVarBone given(nullptr, 'Q');
    EXPECT_EQ(given.axis, 'Q');
    // No bone was given, yet the track does not count as unbound, unlike after SetBone with null.
    EXPECT_FALSE(given.unbound);

    track.name = "arm-Z";
    track.SetKey(5, 20.0f, true);
    TrackVarBone copy(track);
    EXPECT_EQ(copy.name, "arm-Z");
    EXPECT_EQ(copy.axis, 'Z');
    EXPECT_EQ(copy.GetBone(), nullptr);
    // The angle mark of the curve is carried over along with the keys.
    EXPECT_TRUE(copy.pointCurve->angle);
    EXPECT_EQ(copy.CountKeys(), 1);
    EXPECT_EQ(copy.clickCommand, 1906);
}

} // namespace
