// Key and track chunks: hand-written tracks read into channels, curves written
// and read back, keys the writer leaves out, and damaged tracks.
#include "ProjectFileTestSupport.h"

#include "anim/tracks/Controller.h"
#include "anim/tracks/TrackVariable.h"
#include "projectfile/ChunkHelpers.h"
#include "projectfile/TrackChunks.h"
#include "support/Headless.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace {

class TrackChunksTest : public HeadlessTest {};

// Reads "track" text with the scanner on its "{"; the channel and whether
// the read succeeded.
struct TrackRead {
    std::unique_ptr<TrackVariable> track;
    bool read = false;
    int32_t errors = 0;
};

TrackRead ReadTrackText(const std::string& text, bool joint = false)
{
    TestRead reading(text);
    TrackRead result;
    result.read = ReadTrackChunk(&result.track, joint);
    result.errors = reading.Errors();
    return result;
}

const PKnot& PointKnot(const TrackVariable& t, int32_t i) { return t.pointCurve->knots[static_cast<size_t>(i)]; }

std::string WriteText(const std::function<void()>& write)
{
    TestWrite writing;
    write();
    EndLine();
    return writing.Text();
}

std::string WrittenTrack(const TrackVariable& t, const Controller* controller = nullptr)
{
    return WriteText([&] {
        switch (t.channelType) {
        case CT_BOOL: WriteBooleanTrack(*t.boolCurve, controller); break;
        case CT_ROTATION: WriteRotationTrack(*t.rotationCurve, controller); break;
        case CT_POINT3: WritePointTrack(*t.pointCurve, controller); break;
        default: WriteFloatTrack(*t.pointCurve, controller); break;
        }
    });
}

TEST_F(TrackChunksTest, KeyChunksMakeKeysOfTheirKindAndMode)
{
    struct Case {
        const char* text;
        int32_t type;
        int32_t frame;
        float value;
        KnotMode mode;
    };
    const Case cases[] = {
        {"{ floatkey { 0 1 } }", CT_FLOAT, 0, 1, KnotMode::Smooth},
        {"{ floatkey { 3 1 \"X\" } }", CT_FLOAT, 3, 1, KnotMode::Smooth},
        {"{ floatkey { 3 1 \"s\" } }", CT_FLOAT, 3, 1, KnotMode::Smooth},
        {"{ floatkey { 3 1 \"\" } }", CT_FLOAT, 3, 1, KnotMode::Smooth},
        {"{ floatkey { 3 -1 \"Limit\" } }", CT_FLOAT, 3, -1, KnotMode::Limit},
        {"{ floatkey { 3 1 \"C\" } }", CT_FLOAT, 3, 1, KnotMode::Corner},
        {"{ booleankey { 12 0 \"C\" } }", CT_BOOL, 12, 0, KnotMode::Step},
        {"{ booleankey { 12 0 } }", CT_BOOL, 12, 0, KnotMode::Step},
        {"{ pointkey { 4 (1 2 3) \"L\" } }", CT_POINT3, 4, 1, KnotMode::Limit},
        {"{ qkey { 2 (0 0 0 1) \"T\" } }", CT_ROTATION, 2, 0, KnotMode::Step},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        TrackRead r = ReadTrackText(c.text);
        ASSERT_TRUE(r.read);
        ASSERT_NE(r.track, nullptr);
        EXPECT_EQ(r.track->channelType, c.type);
        EXPECT_EQ(r.track->GetControllerKind(), CK_CURVE);
        ASSERT_EQ(r.track->curve->knotCount, 1);
        const KnotBase* k = r.track->curve->GetKnot(0);
        EXPECT_EQ(k->frame, c.frame);
        EXPECT_EQ(k->mode, c.mode);
        if (c.type == CT_BOOL) {
            EXPECT_EQ(r.track->boolCurve->knots[0].value, int32_t(c.value));
        }
        if (c.type == CT_FLOAT || c.type == CT_POINT3) {
            EXPECT_EQ(PointKnot(*r.track, 0).value.x, c.value);
        }
        EXPECT_EQ(r.track->length, c.frame + 1);  // lengthened to reach the key
        EXPECT_TRUE(r.track->IsKeyFrame(c.frame));
    }
    // Float keys of a joint channel make a joint-angle track.
    TrackRead joint = ReadTrackText("{ floatkey { 0 1 } }", true);
    ASSERT_NE(joint.track, nullptr);
    EXPECT_NE(dynamic_cast<TrackVarBone*>(joint.track.get()), nullptr);
}

TEST_F(TrackChunksTest, FloatKeysWithoutTangentsTakeTheAutomaticOnes)
{
    TrackRead r = ReadTrackText("{ floatkey { 0 1 } floatkey { 10 5 } floatkey { 20 2 } }");
    ASSERT_TRUE(r.read);
    TrackVariable made(CK_CURVE, CT_FLOAT);
    for (auto [f, v] : {std::pair{0, 1.0f}, {10, 5.0f}, {20, 2.0f}}) made.SetKey(f, v, true);
    made.Recompute();
    ASSERT_EQ(r.track->pointCurve->knotCount, 3);
    for (int32_t i = 0; i < 3; i++) {
        EXPECT_NEAR(PointKnot(*r.track, i).outTangent.x, PointKnot(made, i).outTangent.x, 1e-5) << i;
        EXPECT_NEAR(PointKnot(*r.track, i).inTangent.x, PointKnot(made, i).inTangent.x, 1e-5) << i;
    }
    EXPECT_NEAR(r.track->GetFloatValue(5), made.GetFloatValue(5), 1e-5);
}

TEST_F(TrackChunksTest, AStepKeyKeepsItsStepValueOnLinesOfItsOwn)
{
    TrackRead r = ReadTrackText("{ floatkey { 5 2 0 0 \"T\" step { 3 } } }");
    ASSERT_TRUE(r.read);
    const PKnot& k = PointKnot(*r.track, 0);
    EXPECT_EQ(k.mode, KnotMode::Step);
    EXPECT_EQ(k.value.x, 2.0f);
    EXPECT_EQ(k.stepValue.x, 3.0f);
    EXPECT_EQ(WrittenTrack(*r.track), "track {\r\n  floatkey { 5 2 0 0 \"T\"\r\n    step { 3 }\r\n  }\r\n}\r\n");
}

TEST_F(TrackChunksTest, WrittenTracksReadBackToTheSameText)
{
    TrackVariable floats(CK_CURVE, CT_FLOAT), points(CK_CURVE, CT_POINT3), turns(CK_CURVE, CT_ROTATION),
        flags(CK_CURVE, CT_BOOL);
    floats.SetKey(0, 1.5f, true);
    floats.SetKey(12, -4.0f, true);
    floats.SetKnotMode(12, KnotMode::Step, true);
    floats.SetFloatStepValue(12, 7.0f);
    floats.SetKey(30, 0.25f, true);
    floats.SetFloatOutTangent(30, 2.0f);
    points.SetPointKey(0, {1, 2, 3}, true);
    points.SetPointKey(8, {-1, 0.5f, 9}, true);
    points.SetKnotMode(8, KnotMode::Step, true);
    points.SetPointStepValue(8, {4, 5, 6});
    turns.SetRotationKey(0, {0, 0, 0, 1});
    turns.SetRotationKey(15, {0, 0.6f, 0, 0.8f});
    turns.SetKnotMode(15, KnotMode::Step, true);
    turns.SetRotationStepValue(15, {0.6f, 0, 0, 0.8f});
    flags.SetBoolKey(0, 1);
    flags.SetBoolKey(40, 0);
    for (TrackVariable* t : {&floats, &points, &turns, &flags}) {
        t->Recompute();
        const std::string written = WrittenTrack(*t);
        SCOPED_TRACE(written);
        TrackRead r = ReadTrackText(written.substr(written.find('{')));
        ASSERT_TRUE(r.read);
        ASSERT_NE(r.track, nullptr);
        EXPECT_EQ(r.track->channelType, t->channelType);
        EXPECT_EQ(WrittenTrack(*r.track), written);
    }
    EXPECT_NE(WrittenTrack(floats).find("floatkey { 12 -4 "), std::string::npos);
    EXPECT_NE(WrittenTrack(flags).find("booleankey { 40 0 \"T\" }"), std::string::npos);
}

TEST_F(TrackChunksTest, KeysOfSequenceRangesAndGeneratedKeysAreLeftOut)
{
    Controller floats("mouth", nullptr, CT_FLOAT, nullptr, nullptr, nullptr);
    for (int32_t f : {0, 10, 20, 30}) floats.track->SetKey(f, float(f), true);
    floats.track->pointCurve->knots[3].generated = true;
    floats.AddSequenceRange(8, 12);
    const std::string text = WrittenTrack(*floats.track, &floats);
    EXPECT_NE(text.find("floatkey { 0 "), std::string::npos);
    EXPECT_NE(text.find("floatkey { 20 "), std::string::npos);
    EXPECT_EQ(text.find("floatkey { 10 "), std::string::npos) << text;  // inside 8..12
    EXPECT_EQ(text.find("floatkey { 30 "), std::string::npos) << text;  // generated
    // Without the controller only the generated key is left out.
    EXPECT_NE(WrittenTrack(*floats.track).find("floatkey { 10 "), std::string::npos);

    Controller points("position", nullptr, CT_POINT3, nullptr, nullptr, nullptr);
    points.SetPointKey(0, {1, 1, 1});
    points.SetPointKey(10, {2, 2, 2});
    points.AddSequenceRange(10, 10);
    const std::string pointText = WrittenTrack(*points.track, &points);
    EXPECT_NE(pointText.find("pointkey { 0 "), std::string::npos);
    EXPECT_EQ(pointText.find("pointkey { 10 "), std::string::npos) << pointText;
}

TEST_F(TrackChunksTest, TracksWithoutKeysOrWithForeignKeysReadCleanly)
{
    TrackRead empty = ReadTrackText("{ }");
    EXPECT_TRUE(empty.read);
    EXPECT_EQ(empty.track, nullptr);

    TrackRead unknown = ReadTrackText("{ futurekey { 1 2 } }");
    EXPECT_TRUE(unknown.read);
    EXPECT_EQ(unknown.track, nullptr);

    // A writer never mixes kinds; a boolean or rotation key in a float
    // channel has no curve to go to and is left out.
    TrackRead mixed = ReadTrackText("{ floatkey { 0 1 } booleankey { 5 1 } qkey { 6 (0 0 0 1) } pointkey { 8 (1 2 3) } }");
    ASSERT_TRUE(mixed.read);
    EXPECT_EQ(mixed.track->channelType, CT_FLOAT);
    EXPECT_EQ(mixed.track->pointCurve->knotCount, 2);  // float and point keys share the curve
    EXPECT_EQ(mixed.track->rotationCurve, nullptr);
    EXPECT_EQ(mixed.track->boolCurve, nullptr);
}

TEST_F(TrackChunksTest, JointAngleTracksTakeFloatKeysOnly)
{
    TestRead reading("{ floatkey { 0 10 } qkey { 3 (0 0 0 1) } floatkey { 6 -20 \"L\" } }");
    std::unique_ptr<TrackVarBone> track;
    ASSERT_TRUE(ReadJointAngleTrack(&track));
    ASSERT_NE(track, nullptr);
    ASSERT_EQ(track->pointCurve->knotCount, 2);
    EXPECT_EQ(track->pointCurve->knots[1].mode, KnotMode::Limit);
    EXPECT_TRUE(track->pointCurve->angle);

    // A second chunk adds its keys to the same channel.
    TestRead again("{ floatkey { 9 5 } }");
    TrackVarBone* same = track.get();
    ASSERT_TRUE(ReadJointAngleTrack(&track));
    EXPECT_EQ(track.get(), same);
    EXPECT_EQ(track->pointCurve->knotCount, 3);
    EXPECT_EQ(track->length, 10);
}

TEST_F(TrackChunksTest, DamagedTracksFailWithAReport)
{
    for (const char* text : {"floatkey { 0 1 } }", "{ floatkey { } }", "{ floatkey { 0 } }", "{ pointkey { 0 1 } }",
                             "{ pointkey { 0 } }", "{ qkey { 0 (1 2) } }", "{ floatkey { 0 1 \"S\" step } }",
                             "{ floatkey { 0 1 }", "{ floatkey { 1000000 1 } }", "{ booleankey { 1 (1) } }"}) {
        SCOPED_TRACE(text);
        TrackRead r = ReadTrackText(text);
        EXPECT_FALSE(r.read);
        EXPECT_GT(r.errors, 0);
    }
    // The last frame a key may have.
    TrackRead last = ReadTrackText("{ booleankey { 999999 1 } }");
    EXPECT_TRUE(last.read);
    EXPECT_EQ(last.track->length, 1000000);
}

}  // namespace
