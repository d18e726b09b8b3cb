// Per-frame tables and geometry of single knots.
#include "CurveTestSupport.h"

#include "anim/curves/BezierB.h"
#include "anim/curves/BezierQ.h"

namespace {

// Sets only the value and the two tangents; mode, angle, spatial and the flags keep their defaults
// until a test changes them. Tangents are offsets from the value, so a curve's inner control
// points are value + outTangent of one knot and value + inTangent of the next.
PKnot PointKnot(Point3 value, Point3 out, Point3 in)
{
    PKnot k;
    k.value = value;
    k.outTangent = out;
    k.inTangent = in;
    return k;
}

TEST(PKnotTable, EndsAndStepArrival)
{
    PKnot a = PointKnot({0, 0, 0}, {1, 1, 0}, {0, 0, 0});
    PKnot b = PointKnot({6, 0, 0}, {0, 0, 0}, {-1, 1, 0});

    a.BuildFrameTable(1, nullptr);
    ASSERT_EQ(a.frameTable.size(), 1u);
    EXPECT_EQ(a.frameTable[0], a.value);

    a.BuildFrameTable(2, &b);
    ASSERT_EQ(a.frameTable.size(), 2u);
    EXPECT_EQ(a.frameTable[0], a.value);
    EXPECT_EQ(a.frameTable[1], b.value);

    // A Step knot next: the segment arrives at its step value.
    b.mode = KnotMode::Step;
    b.stepValue = {6, 4, 0};
    // Seven entries split the segment into six equal parameter steps, so entry 3 lies at 3/6 =
    // 0.5. The step value takes the place of b's value as the curve's end, and b's in tangent is
    // measured from it.
    a.BuildFrameTable(7, &b);
    EXPECT_EQ(a.frameTable.back(), b.stepValue);
    EXPECT_EQ(a.endPoint, b.stepValue);
    Point3 p[4] = {a.value, a.value + a.outTangent, b.stepValue + b.inTangent, b.stepValue};
    ExpectNear(a.frameTable[3], BezierPoint(p, 0.5f));
    ExpectNear(a.direction, Point3{0.70710678f, 0.70710678f, 0.0f});
}

TEST(PKnotTable, UniformSpeedOnSpatialSegments)
{
    // Tangents bunched at the start: parameter steps are uneven in length.
    PKnot a = PointKnot({0, 0, 0}, {1, 0, 0}, {0, 0, 0});
    PKnot b = PointKnot({30, 0, 0}, {0, 0, 0}, {-29, 0, 0});
    a.spatial = true;
    a.BuildFrameTable(11, &b);
    // Eleven entries make ten steps over 30 units, 3 each. By plain parameter steps the first
    // would cover only 0.3 and the last about 7.9, as the control points lie at 0, 1, 1 and 30.
    for (int i = 1; i < 11; i++) EXPECT_NEAR(a.frameTable[i].x - a.frameTable[i - 1].x, 3.0f, 0.1f) << i;

    // A segment of no length fills every entry with its start.
    PKnot c = PointKnot({2, 3, 4}, {0, 0, 0}, {0, 0, 0});
    PKnot d = c;
    c.spatial = true;
    c.BuildFrameTable(5, &d);
    for (const Point3& e : c.frameTable) EXPECT_EQ(e, c.value);
}

// A segment's arc length is the sum of its 32 chords, each the distance of
// two samples, added in order: bit for bit, for segments long and short,
// bent and flat.
TEST(PKnotTable, ArcLengthIsTheSumOfThirtyTwoChords)
{
    const PKnot cases[][2] = {
        {PointKnot({0, 0, 0}, {1, 1, 0}, {0, 0, 0}), PointKnot({6, 0, 0}, {0, 0, 0}, {-1, 1, 0})},
        {PointKnot({-5.837f, 96, -99.82f}, {-3.33f, 1, 0.028f}, {3.3f, -1, -0.02f}),
         PointKnot({14.11f, 90, -98.99f}, {0, 0, 0}, {3.29f, -1, 0.469f})},
        {PointKnot({1e-4f, 0, 0}, {0, 0, 0}, {0, 0, 0}), PointKnot({1e-4f, 0, 0}, {0, 0, 0}, {0, 0, 0})},
        {PointKnot({40, 0, 0}, {-1.53f, 0, 0}, {1.53f, 0, 0}), PointKnot({-39.8f, 0, 0}, {0, 0, 0}, {2.5f, 0, 0})},
        {PointKnot({3e5f, -2e4f, 7}, {1e3f, 5, -8e2f}, {0, 0, 0}), PointKnot({-3e5f, 2e4f, 1}, {0, 0, 0}, {9e2f, 4, 3})},
    };
    for (const auto& c : cases) {
        PKnot k = c[0];
        const Point3 p[4] = {k.value, k.value + k.outTangent, c[1].value + c[1].inTangent, c[1].value};
        float sum = 0.0f;
        for (int i = 1; i <= 32; i++) sum += Distance(BezierPoint(p, float(i) / 32), BezierPoint(p, float(i - 1) / 32));
        EXPECT_EQ(k.GetArcLength(&c[1]), sum);
        EXPECT_EQ(k.arcLength, sum);
    }
}

TEST(PKnotTable, AngleChannelsCrossTheSeam)
{
    PKnot a = PointKnot({350, 0, 0}, {10, 0, 0}, {0, 0, 0});
    PKnot b = PointKnot({-350, 0, 0}, {0, 0, 0}, {-10, 0, 0});
    a.angle = true;
    // The short way round: -350 is taken as 370, which puts the control points at 350, 360, 360
    // and 370. Entry 2 (t = 0.2) comes to about 354.96; entry 8 comes to about 365.04, past the
    // seam, and is stored less 720 as -354.96.
    a.BuildFrameTable(11, &b);
    // From 350 up through 360 to 370, stored as -350.
    for (const Point3& e : a.frameTable) EXPECT_TRUE(e.x >= 349.99f || e.x <= -349.99f) << e.x;
    EXPECT_NEAR(a.frameTable[2].x, 354.0f, 1.0f);
    EXPECT_NEAR(a.frameTable[8].x, -354.0f, 1.0f);
    EXPECT_EQ(a.frameTable.back().x, -350.0f);
}

TEST(PKnotCopy, SkipsHoverAndDirectionCopiesTable)
{
    PKnot a = PointKnot({0, 0, 0}, {1, 0, 0}, {0, 0, 0});
    PKnot b = PointKnot({3, 0, 0}, {0, 0, 0}, {-1, 0, 0});
    a.BuildFrameTable(4, &b);
    a.highlighted = a.segmentHighlighted = true;
    a.generated = true;
    PKnot c;
    c = a;
    EXPECT_EQ(c.frameTable, a.frameTable);
    EXPECT_TRUE(c.generated);
    EXPECT_FALSE(c.highlighted);
    EXPECT_FALSE(c.segmentHighlighted);
    EXPECT_EQ(c.direction, Point3{}) << "the direction comes only from a table build";

    a.FreeFrameTable();
    c = a;
    EXPECT_FALSE(c.HasTable());
}

TEST(PKnotBounds, SelectedKnotWithoutItsSegment)
{
    PKnot a = PointKnot({0, 0, 0}, {0, 3, 0}, {0, 0, 0});
    PKnot b = PointKnot({10, 0, 0}, {0, 0, 0}, {0, 3, 0});
    a.BuildFrameTable(10, &b);
    Float4x4 shift;
    shift.m[12] = 5.0f;
    float box[6];
    // The last argument limits the box to what is selected, so with nothing selected there is no
    // box.
    EXPECT_FALSE(a.GetBounds(box, &shift, true));
    a.selected = true;
    ASSERT_TRUE(a.GetBounds(box, &shift, true));
    // Minimum and maximum x are equal: the box holds the knot's point alone, shifted by 5.
    EXPECT_EQ(box[0], 5.0f);
    EXPECT_EQ(box[3], 5.0f);
    EXPECT_EQ(box[4], 0.0f);
    a.segmentSelected = true;
    ASSERT_TRUE(a.GetBounds(box, nullptr, true));
    EXPECT_EQ(box[3], 10.0f);
    // The curve bulges to y = 2.25 at its middle, though both knots lie at y = 0; a box of the
    // knots alone would miss it.
    EXPECT_GT(box[4], 1.5f);
}

TEST(PKnotTransform, PointsMoveDirectionsTurn)
{
    PKnot a = PointKnot({1, 0, 0}, {2, 0, 0}, {0, 1, 0});
    Float4x4 m;
    m.m[0] = 0, m.m[1] = 1, m.m[4] = -1, m.m[5] = 0; // a quarter turn about Z
    m.m[12] = 10;
    a.Transform(m);
    // The point turns from (1, 0, 0) to (0, 1, 0), then gains the shift of 10 in x. The tangents
    // and the up vector turn without the shift.
    EXPECT_EQ(a.value, (Point3{10, 1, 0}));
    EXPECT_EQ(a.outTangent, (Point3{0, 2, 0}));
    EXPECT_EQ(a.inTangent, (Point3{-1, 0, 0}));
    EXPECT_EQ(a.upVector, (Point3{0, 0, 1}));
}

TEST(StepAndRotationKnots, Tables)
{
    BKnot on, off;
    on.value = 1;
    off.value = 0;
    off.mode = KnotMode::Step; // boolean knots have no step value to arrive at
    // A boolean knot holds its value up to the last entry, which takes the next knot's value.
    on.BuildFrameTable(4, &off);
    EXPECT_EQ(on.frameTable, (std::vector<int32_t>{1, 1, 1, 0}));

    QKnot q;
    q.BuildFrameTable(1, nullptr);
    EXPECT_EQ(q.GetFrameValue(-1), Quaternion{});
    EXPECT_EQ(q.GetFrameValue(1), Quaternion{});
    q.value = {0, 0, 0.6f, 0.8f};
    q.BuildFrameTable(1, nullptr);
    EXPECT_EQ(q.GetFrameValue(0), q.value);
}

} // namespace
