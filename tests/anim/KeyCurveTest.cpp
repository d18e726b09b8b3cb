// The frame model and key setting shared by the three key curves.
#include "app/AppState.h"
#include "CurveTestSupport.h"

#include "anim/curves/BezierB.h"
#include "anim/curves/BezierQ.h"
#include "app/FrameWindow.h"
#include "support/Headless.h"

#include <string>

namespace {

// Adapts one curve class to the shared tests: its name in notices, a distinct value for each
// index, a comparison and a read at a frame. StepKeys and RotationKeys offer the same members, so
// a further curve kind needs just another such struct and an entry in CurveKinds.
struct PointKeys {
    using Curve = Bezier;
    static constexpr const char* name = "Bezier";
    static Point3 Value(int i) { return {float(i) * 3.0f, 1.0f, -2.0f}; }
    static bool Same(const Point3& a, const Point3& b) { return a == b; }
    static Point3 At(const Bezier& c, int frame) { return c.GetValueAtFrame(frame); }
};

struct StepKeys {
    using Curve = BezierB;
    static constexpr const char* name = "BezierB";
    // The offset keeps index 0 away from 0, so a key's value differs from a zeroed one.
    static int32_t Value(int i) { return i + 7; }
    static bool Same(int32_t a, int32_t b) { return a == b; }
    static int32_t At(const BezierB& c, int frame) { return c.GetValueAtFrame(frame); }
};

struct RotationKeys {
    using Curve = BezierQ;
    static constexpr const char* name = "BezierQ";
    static Quaternion Value(int i)
    {
        Quaternion q;
        // Counting from i + 1 gives index 0 a real turn, so it can be told from no rotation.
        q.SetAxisAngle({0.0f, 0.0f, 1.0f}, 0.2f * float(i + 1));
        return q;
    }
    // Exact equality, so a curve must hand back a key's quaternion bit for bit, without
    // normalizing it again.
    static bool Same(const Quaternion& a, const Quaternion& b) { return a == b; }
    static Quaternion At(const BezierQ& c, int frame) { return c.GetValueAtFrame(frame); }
};

// Fixture for the tests that run once per curve kind. Its base depends on the template parameter,
// so test bodies have to reach members through this->.
template <typename Keys>
class KeyCurve : public HeadlessTest {
protected:
    using Curve = typename Keys::Curve;

    // Takes the index of a value and not the value itself, so the same call works for points,
    // integers and rotations.
    void Key(int frame, int valueIndex) { curve.SetKey(frame, Keys::Value(valueIndex), true); }
    // Segment lengths count both end frames: keys at 0 and 10 give 11. The last knot of an open
    // curve has length 1.
    std::vector<int> Lengths() const
    {
        std::vector<int> lengths;
        for (int i = 0; i < curve.knotCount; i++) lengths.push_back(curve.knots[i].segmentLength);
        return lengths;
    }
    std::vector<int> Frames() const
    {
        std::vector<int> frames;
        for (int i = 0; i < curve.knotCount; i++) frames.push_back(curve.knots[i].frame);
        return frames;
    }
    // Notices begin with the curve's class name, so the expected text differs for each kind.
    std::string Notice(const char* text) const { return std::string(Keys::name) + ": " + text; }

    Curve curve;
};

using CurveKinds = ::testing::Types<PointKeys, StepKeys, RotationKeys>;
TYPED_TEST_SUITE(KeyCurve, CurveKinds);

TYPED_TEST(KeyCurve, KeysPlaceSegmentsAndSplitThem)
{
    this->Key(0, 0);
    this->Key(10, 1);
    this->Key(20, 2);
    // Neighbouring segments share the frame of the key between them, which is why two gaps of 10
    // give 11 and 11.
    EXPECT_EQ(this->Lengths(), (std::vector<int>{11, 11, 1}));
    for (int i = 0; i < 3; i++)
        EXPECT_EQ(this->curve.knots[i].frameTable.size(), size_t(this->curve.knots[i].segmentLength));
    EXPECT_TRUE(TypeParam::Same(TypeParam::At(this->curve, 10), TypeParam::Value(1)));
    // Past the last key the curve holds that key's value.
    EXPECT_TRUE(TypeParam::Same(TypeParam::At(this->curve, 99), TypeParam::Value(2)));

    this->Key(15, 3);
    // The segment from 10 to 20 is split at 15 into 10..15 and 15..20, 6 frames each, and the knot
    // at 20 moves up to index 3.
    EXPECT_EQ(this->Lengths(), (std::vector<int>{11, 6, 6, 1}));
    EXPECT_EQ(this->Frames(), (std::vector<int>{0, 10, 15, 20}));
    EXPECT_EQ(this->curve.FindKnotAtFrame(20), 3);

    this->Key(25, 4);
    // Adding at the end stretches the old last knot from 1 to 6, and the new knot takes over the
    // length of 1.
    EXPECT_EQ(this->Lengths(), (std::vector<int>{11, 6, 6, 6, 1}));

    // Replacing a key keeps every frame.
    this->Key(15, 5);
    EXPECT_EQ(this->Frames(), (std::vector<int>{0, 10, 15, 20, 25}));
    EXPECT_TRUE(TypeParam::Same(this->curve.knots[2].value, TypeParam::Value(5)));
    EXPECT_TRUE(this->Boxes().empty());
}

TYPED_TEST(KeyCurve, NegativeFrameShowsTheNoticeAndChangesNothing)
{
    this->Key(0, 0);
    this->Key(10, 1);
    this->Key(-1, 2);
    // The boxes are indexed next, so a missing one has to end the test here.
    ASSERT_EQ(this->Boxes().size(), 1u);
    EXPECT_EQ(this->Boxes()[0].text, this->Notice("Negative key ignored"));
    EXPECT_EQ(this->Boxes()[0].caption, "Initializion message...");
    EXPECT_EQ(this->curve.knotCount, 2);
    EXPECT_EQ(this->curve.startFrame, 0);
    EXPECT_EQ(this->Lengths(), (std::vector<int>{11, 1}));

    // Once the frame window exists it owns the notice.
    plat::RegisterClass("Kestrix", plat::DefWindowProc);
    FrameWindow frame(plat::CreateWindow("Kestrix", "Kestrix", nullptr, plat::Rect{0, 0, 800, 600}, true));
    // The notice looks at this global: with a frame window set, the box gets that window as owner
    // and a different caption.
    theFrame = &frame;
    this->Key(-7, 2);
    ASSERT_EQ(this->Boxes().size(), 2u);
    EXPECT_EQ(this->Boxes()[1].text, this->Notice("Negative key ignored"));
    EXPECT_EQ(this->Boxes()[1].caption, "Just so you'd know...");
    EXPECT_EQ(this->Boxes()[1].owner, frame.GetHwnd());
    EXPECT_EQ(this->curve.knotCount, 2);
    // frame is a local, so the global has to let go of it before it is destroyed.
    theFrame = nullptr;
}

TYPED_TEST(KeyCurve, KeyBeforeTheStartBecomesTheStart)
{
    this->Key(10, 0);
    this->Key(30, 1);
    this->Key(4, 2);
    EXPECT_EQ(this->curve.startFrame, 4);
    // The start moves back to 4 while the older keys keep their absolute frames.
    EXPECT_EQ(this->Frames(), (std::vector<int>{4, 10, 30}));
    // Frame 0 lies before the start and reads the first key's value.
    EXPECT_TRUE(TypeParam::Same(TypeParam::At(this->curve, 0), TypeParam::Value(2)));
}

// A segment holds at most 5000 entries, so a key more than 4998 frames from
// its neighbour can't be placed; it is refused rather than put elsewhere.
TYPED_TEST(KeyCurve, KeysTooFarFromTheirNeighbourAreRefused)
{
    this->Key(5000, 0);
    // 4998 frames apart, the widest gap allowed.
    this->Key(9998, 1);
    EXPECT_TRUE(this->Boxes().empty()) << "4999 entries still fit";
    const std::vector<int> frames = this->Frames();

    // 4999 frames from the last key, one too many. The next call tries the same distance on the
    // other side of the first key.
    this->Key(9998 + 4999, 2); // past the end
    this->Key(5000 - 4999, 3);  // before the start
    ASSERT_EQ(this->Boxes().size(), 2u);
    for (const auto& box : this->Boxes()) EXPECT_EQ(box.text, this->Notice("Key too far from its neighbour ignored"));
    EXPECT_EQ(this->Frames(), frames);
    EXPECT_EQ(this->curve.startFrame, 5000);

    // One frame closer than the refused key, and it is accepted at frame 2.
    this->Key(5000 - 4998, 3);
    EXPECT_EQ(this->Frames(), (std::vector<int>{2, 5000, 9998}));

    // Deleting the middle key would join 4999 + 4999 - 1 frames.
    EXPECT_FALSE(this->curve.DeleteKeyAtFrame(5000));
    EXPECT_EQ(this->Boxes().back().text, this->Notice("Key not deleted: the joined segment would be too long"));
    EXPECT_EQ(this->Frames(), (std::vector<int>{2, 5000, 9998}));
    this->curve.DeleteFrames(3, 5000); // would take the key at 5000 the same way
    EXPECT_EQ(this->Frames(), (std::vector<int>{2, 5000, 9998}));
    // Two refused keys, one refused key deletion and one refused frame deletion make four notices;
    // a refused edit leaves every key where it was.
    EXPECT_EQ(this->Boxes().size(), 4u);

    // Through the last key nothing is joined.
    EXPECT_EQ(this->curve.DeleteKeysInRange(5000, 9998), 2);
    EXPECT_EQ(this->Frames(), (std::vector<int>{2}));
    EXPECT_EQ(this->Boxes().size(), 4u);
}

TYPED_TEST(KeyCurve, DeletingKeysAndFrames)
{
    this->Key(0, 0);
    this->Key(10, 1);
    this->Key(20, 2);
    this->Key(30, 3);
    // The range lies strictly between the keys at 10 and 20, so there is nothing to delete.
    EXPECT_EQ(this->curve.DeleteKeysInRange(11, 19), 0);

    // Inserting at a key moves it and every later key.
    this->curve.InsertFrames(10, 5);
    EXPECT_EQ(this->Frames(), (std::vector<int>{0, 15, 25, 35}));
    // Both ends are included, so 30 frames go and the key at 35 moves to 5.
    this->curve.DeleteFrames(1, 30); // takes the keys at 15 and 25
    EXPECT_EQ(this->Frames(), (std::vector<int>{0, 5}));
    EXPECT_EQ(this->Lengths(), (std::vector<int>{6, 1}));

    EXPECT_EQ(this->curve.DeleteKeysInRange(0, 100), 2);
    EXPECT_EQ(this->curve.knotCount, 0);
    EXPECT_EQ(this->curve.startFrame, 0);
    // Deleting the last key also gives the arrays back.
    EXPECT_EQ(this->curve.capacity, 0);
}

TYPED_TEST(KeyCurve, FrameLookups)
{
    this->Key(5, 0);
    this->Key(15, 1);
    EXPECT_EQ(this->curve.GetKnotFrame(0), 5);
    // Index 2 is one past the two knots and still answers, with the last key's frame; index 3 and
    // index -1 give -1.
    EXPECT_EQ(this->curve.GetKnotFrame(2), 15);
    EXPECT_EQ(this->curve.GetKnotFrame(3), -1);
    EXPECT_EQ(this->curve.GetKnotFrame(-1), -1);
    KnotBase *knot = nullptr, *next = nullptr;
    int32_t offset = -1;
    // Frame 9 is 4 frames into the segment that starts at 5.
    ASSERT_TRUE(this->curve.FindSegmentAtFrame(9, knot, offset, next));
    EXPECT_EQ(knot, this->curve.GetKnot(0));
    EXPECT_EQ(offset, 4);
    EXPECT_EQ(next, this->curve.GetKnot(1));
    EXPECT_FALSE(this->curve.FindSegmentAtFrame(4, knot, offset, next));
    // The last key starts no segment, so a lookup at its own frame fails, just like one before the
    // start.
    EXPECT_FALSE(this->curve.FindSegmentAtFrame(15, knot, offset, next));

    EXPECT_TRUE(this->curve.SetKnotHighlight(1, true));
    // The return value tells whether the state changed, so setting the same highlight twice gives
    // false, as does an index without a segment.
    EXPECT_FALSE(this->curve.SetKnotHighlight(1, true));
    EXPECT_FALSE(this->curve.SetSegmentHighlight(2, true));
}

TYPED_TEST(KeyCurve, CopyKeepsKnotsAndTables)
{
    this->Key(3, 0);
    this->Key(9, 1);
    this->curve.knots[0].highlighted = true;
    this->curve.knots[1].selected = true;
    const typename TypeParam::Curve copy(this->curve);
    // The copy has room for exactly its two knots.
    EXPECT_EQ(copy.capacity, 2);
    EXPECT_EQ(copy.startFrame, 3);
    EXPECT_TRUE(copy.knots[1].selected);
    EXPECT_FALSE(copy.knots[0].highlighted) << "hover highlights are not copied";
    // Frames 3 to 9, both included.
    EXPECT_EQ(copy.knots[0].frameTable.size(), 7u);
    EXPECT_TRUE(TypeParam::Same(TypeParam::At(copy, 6), TypeParam::At(this->curve, 6)));
}

// The arrays grow 0, 4, 10, 19, 32; the point curve grows one knot earlier.
TEST(KnotArrays, GrowByHalfPlusFour)
{
    std::vector<int> pointSeen{0}, stepSeen{0}, rotationSeen{0};
    Bezier point;
    BezierB step;
    BezierQ rotation;
    std::vector<int> pointAt, stepAt;
    for (int i = 0; i < 25; i++) {
        point.AddKnot({float(i), 0.0f, 0.0f});
        step.AddKnot(1);
        rotation.AddKnot(Quaternion{});
        // Records each new capacity along with the number of knots that brought it about.
        if (point.capacity != pointSeen.back()) pointSeen.push_back(point.capacity), pointAt.push_back(i + 1);
        if (step.capacity != stepSeen.back()) stepSeen.push_back(step.capacity), stepAt.push_back(i + 1);
        if (rotation.capacity != rotationSeen.back()) rotationSeen.push_back(rotation.capacity);
    }
    // Each step adds half the old capacity, rounded down, and 4: 4 + 2 + 4 = 10, 10 + 5 + 4 = 19,
    // 19 + 9 + 4 = 32.
    const std::vector<int> expected{0, 4, 10, 19, 32};
    EXPECT_EQ(pointSeen, expected);
    EXPECT_EQ(stepSeen, expected);
    EXPECT_EQ(rotationSeen, expected);
    // The point curve grows as soon as the count reaches the capacity, at 4, 10 and 19; the step
    // curve waits until a knot no longer fits, at 5, 11 and 20.
    EXPECT_EQ(pointAt, (std::vector<int>{1, 4, 10, 19}));
    EXPECT_EQ(stepAt, (std::vector<int>{1, 5, 11, 20}));
}

TEST(KeyCurveClosed, TwoKnotsHaveNoClosingSegmentThreeRunBackToTheStart)
{
    Bezier curve;
    curve.AddKnot({0.0f, 0.0f, 0.0f});
    curve.AddKnot({10.0f, 0.0f, 0.0f});
    curve.SetClosed(true);
    EXPECT_EQ(curve.knots[1].segmentLength, 1);
    EXPECT_EQ(curve.knots[1].frameTable.size(), 1u);

    curve.AddKnot({10.0f, 10.0f, 0.0f});
    const PKnot& last = curve.knots[2];
    // With a third knot, the last one starts a segment back to the first instead of having length
    // 1.
    EXPECT_EQ(last.segmentLength, 10);
    const int end = last.frame + last.segmentLength - 1;
    // Entry 4 of 0 to 9, near the middle of the way from y = 10 down to 0. The bounds are loose
    // because the speed along the segment is not fixed by this test.
    const Point3 halfway = curve.GetValueAtFrame(last.frame + 4);
    EXPECT_GT(halfway.y, 0.5f);
    EXPECT_LT(halfway.y, 9.5f);
    ExpectNear(curve.GetValueAtFrame(end), curve.knots[0].value);
    // Past its end a closed curve stays at the start position; it does not run round again.
    ExpectNear(curve.GetValueAtFrame(end + 50), curve.knots[0].value);
}

TEST(KnotUserLengths, BoundsAndTheLastKnotOfAnOpenCurve)
{
    Bezier curve;
    curve.AddKnot({0.0f, 0.0f, 0.0f});
    curve.AddKnot({10.0f, 0.0f, 0.0f});
    curve.AddKnot({20.0f, 0.0f, 0.0f});
    // A reference into the knot array, good only while no knot is added or removed.
    PKnot& first = curve.knots[0];
    first.SetUserSegmentLength(&curve, 5000);
    // 5000 is refused and the user length stays 0, which means automatic. SetSegmentLength below
    // does take 5000, so the two bounds differ by one.
    EXPECT_EQ(first.userSegmentLength, 0);
    first.SetSegmentLength(5000);
    EXPECT_EQ(first.segmentLength, 5000);
    EXPECT_TRUE(first.frameTable.empty()) << "a new length frees the table";

    curve.SetKnotUserLength(0, 4999);
    EXPECT_EQ(curve.knots[0].segmentLength, 4999);
    curve.SetKnotUserLength(2, 30);
    EXPECT_EQ(curve.knots[2].userSegmentLength, 30);
    EXPECT_EQ(curve.knots[2].segmentLength, 1) << "the last knot starts no segment";
    curve.SetKnotUserLength(0, 0);
    EXPECT_EQ(curve.knots[0].segmentLength, 10) << "back to the automatic length";
}

} // namespace

// A read sets a curve's keys as one run, in which the curve keeps its last
// key's place instead of walking every key for each new one. Whatever the
// order of the keys (rising, each inside the last segment, falling, mixed
// with repeats and keys too far away), the run ends with the curve that
// setting the same keys and modes one by one gives.
TYPED_TEST(KeyCurve, ARunOfKeysEndsAsTheSameKeysSetOneByOne)
{
    using Curve = typename TypeParam::Curve;
    // Each row is set in the order given. In the last row 4999 to 9998 are all more than 4998
    // frames from 0 and are refused one after another, so the run has to keep its place through
    // failures before 2 goes in.
    const std::vector<std::vector<int>> orders = {
        {0, 5, 12, 40, 41, 90},
        {3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 30, 31},
        {50, 45, 40, 20, 10, 0},
        {10, 8000, 4000, 4000, 20, 7, 9000, 25, 25, 4010, 2},
        {0, 4999, 5000, 9997, 9998, 2},
    };
    const KnotMode modes[] = {KnotMode::Smooth, KnotMode::Corner, KnotMode::Step, KnotMode::Limit};
    // Builds a curve with recomputing held back, so the frame tables are made once at the end from
    // the full set of keys. The run is opened and closed inside that hold, and both variants go
    // through the same calls apart from it.
    auto build = [&](Curve& curve, const std::vector<int>& frames, bool run) {
        curve.HoldRecompute();
        if (run) curve.BeginKeyRun();
        for (size_t i = 0; i < frames.size(); i++) {
            curve.SetKey(frames[i], TypeParam::Value(int(i)), i % 2 == 0);
            // A refused key leaves no knot at its frame, so the lookup may come back null.
            // Changing the mode between keys checks that the run's remembered place survives it.
            if (KnotBase* k = curve.GetKnot(curve.FindKnotAtFrame(frames[i])))
                k->SetMode(&curve, modes[i % 4], i % 3 == 0);
        }
        if (run) curve.EndKeyRun();
        curve.ReleaseRecompute();
        curve.Recompute();
    };
    for (const auto& frames : orders) {
        SCOPED_TRACE(::testing::PrintToString(frames));
        Curve alone, inRun;
        build(alone, frames, false);
        build(inRun, frames, true);
        // The loop below indexes both knot arrays by one count, so a mismatch must stop the test.
        ASSERT_EQ(inRun.knotCount, alone.knotCount);
        EXPECT_EQ(inRun.startFrame, alone.startFrame);
        EXPECT_EQ(KeyFrames(&inRun), KeyFrames(&alone));
        for (int i = 0; i < alone.knotCount; i++) {
            const KnotBase& a = alone.knots[size_t(i)];
            const KnotBase& r = inRun.knots[size_t(i)];
            EXPECT_EQ(r.segmentLength, a.segmentLength) << i;
            EXPECT_EQ(r.userSegmentLength, a.userSegmentLength) << i;
            EXPECT_EQ(r.mode, a.mode) << i;
            EXPECT_EQ(r.last, a.last) << i;
        }
        // Samples every seventh frame and goes past 9998, the largest frame in the lists, so the
        // values held after the last key are compared too.
        for (int f = 0; f < 10010; f += 7)
            EXPECT_TRUE(TypeParam::Same(TypeParam::At(inRun, f), TypeParam::At(alone, f))) << f;
    }
}
