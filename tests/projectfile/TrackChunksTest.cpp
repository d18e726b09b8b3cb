// Key and track chunks: hand-written tracks read into channels, curves written
// and read back, keys the writer leaves out, and damaged tracks.
#include "ProjectFileTestSupport.h"

#include "anim/tracks/Controller.h"
#include "anim/tracks/TrackVariable.h"
#include "projectfile/ChunkHelpers.h"
#include "projectfile/TrackChunks.h"
#include "support/Headless.h"

#include <gtest/gtest.h>

#include <cctype>
#include <cmath>
#include <cstring>
#include <functional>
#include <memory>
#include <random>
#include <algorithm>
#include <sstream>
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

// Everything a read leaves in a channel, bit for bit: the track's length and
// flag bytes, the curve, and every field and table entry of every knot.
std::string ChannelState(TrackVariable& t)
{
    std::ostringstream out;
    auto bits = [&](float v) {
        uint32_t u = 0;
        std::memcpy(&u, &v, sizeof u);
        out << std::hex << u << std::dec << ' ';
    };
    auto point = [&](const Point3& p) { bits(p.x), bits(p.y), bits(p.z); };
    auto turn = [&](const Quaternion& q) { bits(q.x), bits(q.y), bits(q.z), bits(q.w); };
    out << t.channelType << ' ' << t.length << ' ' << t.changed << t.needsRecompute << " flags";
    for (uint8_t f : t.frameFlags) out << ' ' << int(f);
    const BezierBase* c = t.curve;
    out << "\ncurve " << c->knotCount << ' ' << c->capacity << ' ' << c->startFrame << ' ' << c->recomputeHolds
        << c->recomputePending << c->closed << c->flatten << ' ';
    bits(c->weightSum), bits(c->totalArcLength);
    if (t.rotationCurve) t.rotationCurve->FillTables();
    for (int32_t i = 0; i < c->knotCount; i++) {
        const KnotBase& k = *c->GetKnot(i);
        out << "\nknot " << k.frame << ' ' << k.segmentLength << ' ' << k.userSegmentLength << ' ' << int(k.mode)
            << ' ' << k.last << k.selected << k.spatial << k.generated << ' ';
        bits(k.weight), bits(k.arcLength);
        if (t.pointCurve) {
            const PKnot& p = t.pointCurve->knots[size_t(i)];
            for (const Point3* v : {&p.value, &p.outTangent, &p.inTangent, &p.direction, &p.nextInTangent, &p.endPoint,
                                    &p.upVector, &p.stepValue})
                point(*v);
            out << p.angle << " table";
            for (const Point3& v : p.frameTable) point(v);
        } else if (t.rotationCurve) {
            const QKnot& q = t.rotationCurve->knots[size_t(i)];
            for (const Quaternion* v : {&q.value, &q.outControl, &q.inControl, &q.stepValue}) turn(*v);
            out << " table";
            for (const Quaternion& v : q.frameTable) turn(v);
        } else {
            const BKnot& b = t.boolCurve->knots[size_t(i)];
            out << b.value << " table";
            for (int32_t v : b.frameTable) out << ' ' << v;
        }
    }
    return out.str();
}

// A channel of the type with keys at random frames (in random order), modes,
// step values and edited tangents, as the editors leave them.
std::unique_ptr<TrackVariable> RandomChannel(std::mt19937& random, int32_t type, bool joint)
{
    auto t = joint ? std::make_unique<TrackVarBone>() : std::make_unique<TrackVariable>(CK_CURVE, type);
    auto number = [&](int range) { return float(int(random() % (2000 * range)) - 1000 * range) / 997.0f; };
    const int keys = 1 + int(random() % 40);
    for (int k = 0; k < keys; k++) {
        const int32_t f = int32_t(random() % 300);
        const Point3 p{number(50), number(5), number(500)};
        switch (type) {
        case CT_BOOL: t->SetBoolKey(f, int32_t(random() % 2)); break;
        case CT_ROTATION: {
            const Quaternion q{number(1), number(1), number(1), number(1)};
            const float n = std::sqrt(q.Dot(q)) + 1e-3f;
            t->SetRotationKey(f, {q.x / n, q.y / n, q.z / n, q.w / n});
            break;
        }
        case CT_POINT3: t->SetPointKey(f, p, random() % 4 != 0); break;
        default: t->SetKey(f, p.x, random() % 4 != 0); break;
        }
        const KnotMode mode = KnotMode(random() % 4);
        if (type != CT_BOOL) t->SetKnotMode(f, mode, random() % 2 == 0);
        if (mode == KnotMode::Step && type == CT_ROTATION) t->SetRotationStepValue(f, {0, 0.6f, 0, 0.8f});
        if (mode == KnotMode::Step && type != CT_ROTATION) t->SetPointStepValue(f, p * 0.5f);
        if (random() % 3 == 0 && (type == CT_FLOAT || type == CT_POINT3)) t->SetPointOutTangent(f, p * 0.1f);
    }
    t->Recompute();
    return t;
}

// Keys in the writer's plain form are parsed straight from the bytes; the
// channels they make must be those the token reader makes of the same keys,
// to the last bit, whether a whole track is plain, none of it or every few
// keys.
TEST_F(TrackChunksTest, PlainKeysReadAsTheTokenReaderReadsThem)
{
    std::mt19937 random(11);
    for (int round = 0; round < 160; round++) {
        const int32_t type = round % 4;
        const bool joint = round % 8 == 1;
        std::unique_ptr<TrackVariable> made = RandomChannel(random, type, joint);
        const std::string written = WrittenTrack(*made);
        const std::string plain = written.substr(written.find('{'));
        SCOPED_TRACE(plain);
        TrackRead tokens = ReadTrackText(CommentedKeys(plain, 1), joint);
        ASSERT_TRUE(tokens.read);
        ASSERT_NE(tokens.track, nullptr);
        const std::string expected = ChannelState(*tokens.track);
        for (int every : {2, 3, 1000}) {
            TrackRead r = ReadTrackText(every == 1000 ? plain : CommentedKeys(plain, every), joint);
            ASSERT_TRUE(r.read);
            ASSERT_NE(r.track, nullptr);
            EXPECT_EQ(ChannelState(*r.track), expected) << every;
        }
        EXPECT_EQ(WrittenTrack(*tokens.track), written);
    }
}

// The same for the joint angles of a sequence, whose keys go through the
// joint-angle setters, also when a second track chunk adds to the channel.
TEST_F(TrackChunksTest, PlainJointAngleKeysReadAsTheTokenReaderReadsThem)
{
    std::mt19937 random(5);
    auto read = [](const std::string& first, const std::string& second, std::unique_ptr<TrackVarBone>* track) {
        for (const std::string* text : {&first, &second}) {
            TestRead reading(*text);
            ASSERT_TRUE(ReadJointAngleTrack(track));
            ASSERT_EQ(reading.Errors(), 0);
        }
    };
    for (int round = 0; round < 40; round++) {
        std::string texts[2];
        for (std::string& text : texts) {
            const std::string written = WrittenTrack(*RandomChannel(random, CT_FLOAT, true));
            text = written.substr(written.find('{'));
        }
        SCOPED_TRACE(texts[0] + texts[1]);
        std::unique_ptr<TrackVarBone> tokens, plain, mixed;
        read(CommentedKeys(texts[0], 1), CommentedKeys(texts[1], 1), &tokens);
        read(texts[0], texts[1], &plain);
        read(CommentedKeys(texts[0], 3), texts[1], &mixed);
        ASSERT_TRUE(tokens && plain && mixed);
        const std::string expected = ChannelState(*tokens);
        EXPECT_EQ(ChannelState(*plain), expected);
        EXPECT_EQ(ChannelState(*mixed), expected);
    }
}

// The key chunks of a written track, each whole (a step key's step line with
// it), in the order written.
std::vector<std::string> KeyChunksOf(const std::string& written)
{
    std::vector<std::string> keys;
    std::istringstream lines(written);
    std::string line;
    std::getline(lines, line);  // "track {"
    while (std::getline(lines, line)) {
        if (line.rfind("  ", 0) != 0) continue;  // the track's closing brace
        // A step key's own closing brace and step line go with it.
        if (std::isalpha(static_cast<unsigned char>(line[2]))) keys.emplace_back();
        keys.back() += line + "\n";
    }
    return keys;
}

std::string TrackOf(const std::vector<std::string>& keys)
{
    std::string text = "{\n";
    for (const std::string& k : keys) text += k;
    return text + "}\n";
}

int32_t FrameOfChunk(const std::string& key) { return std::stoi(key.substr(key.find('{') + 1)); }

// The same chunk at another frame.
std::string AtFrame(const std::string& key, int32_t frame)
{
    const size_t open = key.find('{') + 2, end = key.find(' ', open);
    return key.substr(0, open) + std::to_string(frame) + key.substr(end);
}

// Keys in falling or mixed order, keys of one frame among them, make the
// channel the same keys in rising order make (those of one frame in the order
// read, the last setting what it gives), to the last bit.
TEST_F(TrackChunksTest, KeysInAnyOrderReadAsTheSameKeysInRisingOrder)
{
    std::mt19937 random(23);
    for (int round = 0; round < 120; round++) {
        const int32_t type = round % 4;
        const bool joint = round % 8 == 1;
        const std::vector<std::string> rising = KeyChunksOf(WrittenTrack(*RandomChannel(random, type, joint)));
        std::vector<std::string> falling(rising.rbegin(), rising.rend());
        std::vector<std::string> mixed = rising;
        std::shuffle(mixed.begin(), mixed.end(), random);
        // Another key's chunk at the frame of a key read before it.
        for (int d = 0; d < 3 && mixed.size() > 1; d++) {
            const size_t to = random() % mixed.size(), from = random() % mixed.size();
            mixed.insert(mixed.begin() + long(to + 1 + random() % (mixed.size() - to)),
                         AtFrame(mixed[from], FrameOfChunk(mixed[to])));
        }
        std::vector<std::string> mixedRising = mixed;
        std::stable_sort(mixedRising.begin(), mixedRising.end(),
                         [](const std::string& a, const std::string& b) { return FrameOfChunk(a) < FrameOfChunk(b); });
        const std::pair<const std::vector<std::string>*, const std::vector<std::string>*> orders[] = {
            {&falling, &rising}, {&mixed, &mixedRising}};
        for (const auto& [order, expectedOrder] : orders) {
            SCOPED_TRACE(TrackOf(*order));
            TrackRead expected = ReadTrackText(TrackOf(*expectedOrder), joint);
            TrackRead r = ReadTrackText(TrackOf(*order), joint);
            ASSERT_TRUE(r.read && expected.read);
            EXPECT_EQ(ChannelState(*r.track), ChannelState(*expected.track));
        }
    }
}

// Which keys lie too far from their neighbour is settled in the order read:
// 0 and 12000 come when 6000 is the only key; 7000 and 3000 are near keys.
TEST_F(TrackChunksTest, KeysTooFarFromTheKeysReadBeforeThemAreToldAndLeftOut)
{
    const size_t boxes = Boxes().size();
    TrackRead r = ReadTrackText("{ floatkey { 6000 1 } floatkey { 0 2 } floatkey { 12000 3 } floatkey { 3000 4 } "
                                "floatkey { 7000 5 } }");
    ASSERT_TRUE(r.read);
    std::vector<std::pair<int32_t, float>> keys;
    for (int32_t i = 0; i < r.track->curve->knotCount; i++)
        keys.emplace_back(r.track->curve->GetKnotFrame(i), PointKnot(*r.track, i).value.x);
    EXPECT_EQ(keys, (std::vector<std::pair<int32_t, float>>{{3000, 4.0f}, {6000, 1.0f}, {7000, 5.0f}}));
    ASSERT_EQ(Boxes().size(), boxes + 2);
    EXPECT_EQ(Boxes().back().text, "Bezier: Key too far from its neighbour ignored");
}

// 10^5 keys in falling order go in in time that grows with their number (one
// at a time, each went in front of all the others), as the rising ones do.
TEST_F(TrackChunksTest, ManyKeysInFallingOrderReadAsInRisingOrder)
{
    constexpr int kKeys = 100000;
    std::vector<std::string> rising;
    for (int f = 0; f < kKeys; f++)
        rising.push_back("  floatkey { " + std::to_string(f) + " " + std::to_string(f % 97) + " " +
                         (f % 5 == 0 ? "\"C\"" : "\"S\"") + " }\n");
    const std::vector<std::string> falling(rising.rbegin(), rising.rend());
    TrackRead r = ReadTrackText(TrackOf(falling));
    TrackRead expected = ReadTrackText(TrackOf(rising));
    ASSERT_TRUE(r.read && expected.read);
    ASSERT_EQ(r.track->curve->knotCount, kKeys);
    EXPECT_EQ(ChannelState(*r.track), ChannelState(*expected.track));
}

// Where a key in a run of plain ones is refused, the report names the line
// the token reader names.
TEST_F(TrackChunksTest, ARefusedKeyAmongPlainOnesIsReportedOnItsLine)
{
    const std::string text = "{\n floatkey { 0 1 \"S\" }\n floatkey { 1000000 2 \"S\" }\n floatkey { 9 3 \"S\" }\n}";
    auto firstLine = [](const std::string& text) {
        TestRead reading(text);
        std::unique_ptr<TrackVariable> track;
        EXPECT_FALSE(ReadTrackChunk(&track, false));
        return ProjectReader.errorListing.substr(0, ProjectReader.errorListing.find('\n'));
    };
    const std::string plain = firstLine(text);
    EXPECT_EQ(plain, "*** Error reading .vqm file on line 4 ***");
    EXPECT_EQ(plain, firstLine(CommentedKeys(text, 1)));
}

}  // namespace
