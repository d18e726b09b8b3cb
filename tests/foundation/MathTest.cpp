/*
 * Unit tests that pin down the conventions and edge cases of the point, plane, line, matrix and
 * quaternion math. Each case feeds hand-computed inputs to a routine and compares the result
 * either exactly, where a value must be left untouched or set to a fixed fallback, or through the
 * tolerance helpers, where rounding is expected. The conventions depend on each other: vectors are
 * rows, translation sits in elements 12 to 14, and quaternion products compose right to left while
 * matrix products compose left to right. The angle snapping tests also write the global
 * AngleSnapping, which their fixture saves and restores.
 */
#include "foundation/Math3D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

namespace {

// As a float this is not exactly pi, so sines and cosines of its fractions miss 0 and 1 slightly.
// Results built from it are therefore compared with a tolerance.
constexpr float kPi = 3.14159265358979f;

// The tolerance is absolute and applies to each component separately. A NaN component fails,
// because no comparison with NaN holds.
void ExpectNear(const Point3& a, const Point3& b, float eps = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

// Sensitive to sign: q and −q fail here although they turn vectors alike. Use it where the sign
// itself matters, otherwise ExpectSameRotation.
void ExpectNear(const Quaternion& a, const Quaternion& b, float eps = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
    EXPECT_NEAR(a.w, b.w, eps);
}

// The same rotation: q and −q both count.
void ExpectSameRotation(const Quaternion& a, const Quaternion& b, float eps = 1e-5f)
{
    // A negative dot product means the two lie on opposite sides, so b is negated first. For a =
    // (0, 0, 0, 1) and b = (0, 0, 0, −1) the dot is −1 and the comparison is made with (0, 0, 0,
    // 1).
    const Quaternion nb = a.Dot(b) < 0 ? Quaternion{-b.x, -b.y, -b.z, -b.w} : b;
    ExpectNear(a, nb, eps);
}

// Passing 0 as eps demands equal elements, while still accepting −0 for 0.
void ExpectNear(const Float4x4& a, const Float4x4& b, float eps = 1e-5f)
{
    for (int i = 0; i < 16; i++) EXPECT_NEAR(a.m[i], b.m[i], eps) << "element " << i;
}

// Relies on a default-constructed Float4x4 being the identity. The offset goes into the fourth row
// because points are row vectors multiplied from the left.
Float4x4 Translation(float x, float y, float z)
{
    Float4x4 m;
    m.m[12] = x, m.m[13] = y, m.m[14] = z;
    return m;
}

} // namespace

// ---------------------------------------------------------------- points

TEST(MathPoint3, NormalizeRefusesTinyVectorsAndLeavesThemAlone)
{
    // The loop variable is a copy because Normalize works in place. A length of 1e-11 already
    // counts as too short, so the cutoff is not just a test for exact zero.
    for (Point3 p : {Point3{0, 0, 0}, Point3{1e-11f, 0, 0}}) {
        const Point3 before = p;
        EXPECT_FALSE(p.Normalize());
        EXPECT_EQ(p, before);
    }
    // The length is 5, giving 3/5 and 4/5.
    Point3 p{3, 0, 4};
    EXPECT_TRUE(p.Normalize());
    ExpectNear(p, {0.6f, 0, 0.8f}, 1e-7f);
}

TEST(MathPoint3, NotEqualTreatsNaNAsDifferent)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    EXPECT_FALSE((Point3{1, 2, 3}).NotEqual({1, 2, 3}));
    EXPECT_TRUE((Point3{1, 2, 3}).NotEqual({1, 2, 4}));
    // NaN compares unequal even to itself, so NotEqual must be true here. A test written as "less
    // or greater" would wrongly call the points equal.
    EXPECT_TRUE((Point3{nan, 2, 3}).NotEqual({nan, 2, 3}));
}

TEST(MathPoint3, KeepDominantAxisBreaksTies)
{
    // Axes are compared by magnitude and the winner keeps its sign. On a tie x wins over y, and y
    // over z.
    struct Case {
        Point3 in, out;
    } cases[] = {
        {{3, -2, 1}, {3, 0, 0}}, {{1, 5, -2}, {0, 5, 0}}, {{1, 0, -7}, {0, 0, -7}},
        {{2, -2, 2}, {2, 0, 0}},  // all tied: x
        {{2, 1, -3}, {0, 0, -3}}, // |x| >= |y| but z larger
        {{1, 2, -2}, {0, 2, 0}},  // y and z tied: y
    };
    for (const Case& c : cases) {
        Point3 p = c.in;
        p.KeepDominantAxis();
        EXPECT_EQ(p, c.out) << c.in.x << "," << c.in.y << "," << c.in.z;
    }
}

TEST(MathPoint3, SnapToGridRoundsHalvesAwayFromZero)
{
    // With step 2 the quotients are 0.5, −0.5 and 1.5, which round to 1, −1 and 2 and give 2, −2
    // and 4. Rounding halves to even would give 0, 0 and 4.
    Point3 p{1, -1, 3};
    p.SnapToGrid(2);
    EXPECT_EQ(p, (Point3{2, -2, 4}));
    p = {0.74f, -0.75f, 0.2f};
    p.SnapToGrid(0.5f);
    EXPECT_EQ(p, (Point3{0.5f, -1.0f, 0.0f}));
    p = {1.3f, -2.7f, 0.1f};
    // A step this small counts as no grid at all: the point must come back bit for bit, hence the
    // exact comparison.
    p.SnapToGrid(1e-7f);
    EXPECT_EQ(p, (Point3{1.3f, -2.7f, 0.1f}));
}

TEST(MathPoint3, RotateAboutAxisIsCounterclockwiseFromTheTip)
{
    Point3 p{1, 0, 0};
    // Angles are in radians. A quarter turn about z takes x to y, and about x it takes y to z.
    p.RotateAboutAxis({0, 0, 1}, kPi / 2);
    ExpectNear(p, {0, 1, 0});
    p = {0, 1, 0};
    p.RotateAboutAxis({1, 0, 0}, kPi / 2);
    ExpectNear(p, {0, 0, 1});
    // The component along the axis stays.
    p = {1, 1, 1};
    p.RotateAboutAxis({0, 1, 0}, 1.0f);
    EXPECT_NEAR(p.y, 1.0f, 1e-6f);
    EXPECT_NEAR(p.Length(), std::sqrt(3.0f), 1e-6f);
}

// ---------------------------------------------------------------- angle snapping

class MathSnapAngle : public ::testing::Test {
protected:
    // The tests overwrite the global settings, so they are saved before each one and put back
    // afterwards. GoogleTest runs TearDown even when an assertion in the test body fails, so later
    // tests are unaffected.
    void SetUp() override { saved = AngleSnapping; }
    void TearDown() override { AngleSnapping = saved; }
    AngleSnapSettings saved;
};

TEST_F(MathSnapAngle, FollowsTheSwitchesAndTheStep)
{
    // With step 5, 7.4 / 5 = 1.48 rounds to 1 and gives 5, while 7.5 and −7.5 are halves and go
    // away from zero to 10 and −10. The right switch replaces the step by 90: −47 / 90 = −0.52
    // gives −90, and −44 gives 0. With snap off, or with a step of 0, the angle passes through
    // unchanged.
    struct Case {
        bool snap, right;
        float step, in, out;
    } cases[] = {
        {true, false, 5, 7.4f, 5},   {true, true, 5, 7.4f, 0},    {true, true, 5, -47, -90},
        {true, true, 5, -44, 0},     {true, false, 5, 7.5f, 10},  {true, false, 5, -7.5f, -10},
        {false, false, 5, 7.4f, 7.4f}, {false, true, 5, -47, -47}, {true, false, 0, 7.4f, 7.4f},
    };
    for (const Case& c : cases) {
        AngleSnapping = {c.snap, c.right, c.step};
        EXPECT_FLOAT_EQ(SnapAngle(c.in), c.out) << c.in << " snap " << c.snap << " right " << c.right;
    }
}

TEST_F(MathSnapAngle, SnapAnglesRoundsEachZXYAngleAndKeepsTheSide)
{
    AngleSnapping = {false, true, 10}; // neither switch is consulted
    Quaternion q;
    // With step 10 these become 30, −40 and 60. Had the right-angle switch been obeyed they would
    // be 0, 0 and 90, so the values also show that it is ignored.
    q.FromAnglesZXY(31, -44, 58);
    const Quaternion before = q;
    q.SnapAngles();
    float ax, ay, az;
    q.ToAnglesZXY(ax, ay, az);
    EXPECT_NEAR(ax, 30, 1e-3f);
    EXPECT_NEAR(ay, -40, 1e-3f);
    EXPECT_NEAR(az, 60, 1e-3f);
    // Rebuilding a quaternion from angles can yield either sign. A positive dot product shows that
    // the result kept the sign side of the input.
    EXPECT_GT(q.Dot(before), 0);

    // Starting from −q the snapped result stays on the −q side.
    Quaternion neg{-before.x, -before.y, -before.z, -before.w};
    neg.SnapAngles();
    ExpectNear(neg, {-q.x, -q.y, -q.z, -q.w});

    // A step of 0 must skip the conversion to angles and back altogether, since that would leave
    // rounding errors and fail the exact comparison.
    AngleSnapping.angleStep = 0;
    Quaternion unchanged = before;
    unchanged.SnapAngles();
    EXPECT_EQ(unchanged, before);
}

// ---------------------------------------------------------------- clip codes, planes, lines

TEST(MathClip, OutcodeBits)
{
    // Bits 1 and 2 stand for x < −w and x > w, 4 and 8 for the same tests on y, 16 and 32 on z. So
    // (−2, 3, 0, 1) gives 1 + 8 = 9. A value exactly on the limit, such as z = −1 with w = 1, is
    // inside.
    struct Case {
        float p[4];
        int code;
    } cases[] = {
        {{2, 0, 0, 1}, 2},          {{-2, 3, 0, 1}, 9},   {{0, -3, 5, 2}, 4 | 32},
        {{0.5f, 0.5f, -1, 1}, 0},   {{0, 0, -1.5f, 1}, 16},
        {{0, 0, 0, -1}, 1 | 2 | 4 | 8 | 16 | 32}, // w <= 0: both bits of an axis
    };
    for (const Case& c : cases) EXPECT_EQ(ComputeClipOutcode(c.p), c.code) << c.p[0] << "," << c.p[1];
    // The overload taking four separate floats must agree with the array form.
    EXPECT_EQ(ComputeClipOutcode(-2, 3, 0, 1), 9);
}

TEST(MathPlane, FromThreePoints)
{
    Plane p;
    // The normal points to the side from which the three points run counterclockwise, and a·x +
    // b·y + c·z + d is 0 on the plane. For the clockwise triple at z = 2 the normal is (0, 0, −1),
    // so d = 2.
    EXPECT_TRUE(p.FromThreePoints({0, 0, 0}, {1, 0, 0}, {0, 1, 0}));
    EXPECT_EQ(p, (Plane{0, 0, 1, 0}));
    EXPECT_TRUE(p.FromThreePoints({0, 0, 2}, {0, 3, 2}, {4, 0, 2})); // clockwise from +z
    EXPECT_EQ(p, (Plane{0, 0, -1, 2}));
    // Collinear points span no plane: the call returns false and still overwrites p with the fixed
    // plane (1, 0, 0, 0).
    EXPECT_FALSE(p.FromThreePoints({0, 0, 0}, {1, 1, 1}, {2, 2, 2}));
    EXPECT_EQ(p, (Plane{1, 0, 0, 0}));
}

TEST(MathPlane, IntersectThreePlanesMeetingPoint)
{
    Plane a, b, c;
    a.FromThreePoints({1, 0, 0}, {1, 1, 0}, {1, 0, 1}); // x = 1
    b.FromThreePoints({0, 2, 0}, {0, 2, 1}, {1, 2, 0}); // y = 2
    // d is −(0.6 + 2.4) = −3. The plane has no y term, so y comes from plane b alone.
    c = {0.6f, 0, 0.8f, -0.6f * 1 - 0.8f * 3};           // through (1, *, 3)
    Point3 p;
    EXPECT_TRUE(p.IntersectThreePlanes(c, a, b)); // pivot order must not matter
    ExpectNear(p, {1, 2, 3});
}

TEST(MathPlane, IntersectThreePlanesRefusesPlanesWithoutOnePoint)
{
    const Plane x0{1, 0, 0, 0}, x1{1, 0, 0, -1}, y0{0, 1, 0, 0}, z0{0, 0, 1, 0};
    const Plane diag{0.70710678f, 0.70710678f, 0, 0}; // contains the z axis, like x0 and y0
    const Plane zero{0, 0, 0, 0};
    // Together with x0 and z0 this gives a determinant of about 1e-8 in size. The planes would
    // meet only near y = 5e8, too ill-conditioned to accept.
    const Plane tilted{1, 1e-8f, 0, -5};               // nearly parallel to x0
    struct Case {
        Plane a, b, c;
    } cases[] = {{x0, x1, y0}, {x0, y0, diag}, {x0, y0, zero}, {tilted, x0, z0}, {y0, x0, x0}};
    for (const Case& c : cases) {
        // Recognisable values show that a refused call leaves the point untouched.
        Point3 p{7, 8, 9};
        EXPECT_FALSE(p.IntersectThreePlanes(c.a, c.b, c.c));
        EXPECT_EQ(p, (Point3{7, 8, 9}));
    }
}

TEST(MathLine, ClosestPointsOfTwoLines)
{
    // The x axis and a line parallel to y through (2, 0, 3).
    const LineSegment l1{{-1, 0, 0}, {1, 0, 0}, {1, 0, 0}};
    const LineSegment l2{{2, 5, 3}, {2, 6, 3}, {0, 1, 0}};
    float t1, t2, d;
    EXPECT_TRUE(l1.ClosestPointsOfTwoLines(l2, t1, t2, d));
    // The parameters are distances along the direction from the first point, and are not limited
    // to the segment: −1 + 3 reaches x = 2, and 5 − 5 reaches y = 0. The remaining gap is 3 along
    // z.
    EXPECT_FLOAT_EQ(t1, 3);
    EXPECT_FLOAT_EQ(t2, -5);
    EXPECT_FLOAT_EQ(d, 3);

    // Its direction is opposite to that of l1, which counts as parallel. The decision comes from
    // the third member, since the two end points here differ along z. All three outputs are then
    // set to 1e36.
    const LineSegment l3{{0, 1, 0}, {0, 1, 2}, {-1, 0, 0}};
    EXPECT_FALSE(l1.ClosestPointsOfTwoLines(l3, t1, t2, d));
    EXPECT_EQ(t1, 1e36f);
    EXPECT_EQ(t2, 1e36f);
    EXPECT_EQ(d, 1e36f);
}

TEST(MathLine, LinearGradientTakesTheCornerValues)
{
    struct Case {
        Point3 p[3];
        float v[3];
    } cases[] = {
        {{{0, 0, 0}, {1, 0, 0}, {0, 1, 0}}, {0, 1, 2}},
        {{{1, 2, 3}, {4, -1, 2}, {0, 5, -3}}, {7, -2, 3}},
        {{{1, 2, 3}, {4, -1, 2}, {0, 5, -3}}, {2, 2, 5}}, // two equal values
        {{{0, 0, 0}, {10, 0, 0}, {1, 0.1f, 0}}, {1, 5, 3}}, // long thin triangle
    };
    for (const Case& c : cases) {
        // The result packs the gradient in a, b, c and the offset in d, so the value at p is
        // Dot(gradient, p) + d. The first case gives (1, 2, 0, 0): 0 at the origin, 1 at (1, 0, 0)
        // and 2 at (0, 1, 0).
        const Plane g = LinearGradientOverTriangle(c.p[0], c.p[1], c.p[2], c.v[0], c.v[1], c.v[2]);
        const Point3 grad{g.a, g.b, g.c};
        for (int i = 0; i < 3; i++) EXPECT_NEAR(Dot(grad, c.p[i]) + g.d, c.v[i], 1e-3f) << "corner " << i;
        // The gradient lies in the triangle's plane.
        const Point3 n = Cross(c.p[1] - c.p[0], c.p[2] - c.p[0]);
        // The tolerance is scaled by both lengths, so it limits the cosine of the angle and works
        // alike for small and large triangles.
        EXPECT_NEAR(Dot(grad, n), 0, 1e-3f * grad.Length() * n.Length());
    }
    // Equal corner values give an exactly zero gradient, with the common value left in d.
    const Plane flat = LinearGradientOverTriangle({0, 0, 0}, {1, 0, 0}, {0, 1, 0}, 4, 4, 4);
    EXPECT_EQ(flat, (Plane{0, 0, 0, 4}));
}

// ---------------------------------------------------------------- matrices

TEST(MathFloat4x4, RowVectorsAndProductOrder)
{
    Float4x4 rot;
    rot.RotateAboutAxis('Z', kPi / 2);
    const Float4x4 move = Translation(5, 0, 0);
    // A·B applies A first: turn (1,0,0) to (0,1,0), then move.
    ExpectNear(Float4x4::Multiply(rot, move).TransformPoint({1, 0, 0}), {5, 1, 0});
    // The other order moves (1, 0, 0) to (6, 0, 0) first and then turns it to (0, 6, 0).
    ExpectNear(Float4x4::Multiply(move, rot).TransformPoint({1, 0, 0}), {0, 6, 0});
    // Directions ignore the translation row.
    EXPECT_EQ(move.TransformVector({1, 2, 3}), (Point3{1, 2, 3}));

    // The result may be one of the operands.
    Float4x4 m = rot;
    // Writing straight into m would corrupt the left operand while its rows are still being read.
    Float4x4::Multiply(m, m, move);
    ExpectNear(m, Float4x4::Multiply(rot, move));

    Float4x4 t;
    move.Transpose(t);
    // At takes the row first: the offset stored at (3, 0) moves to (0, 3).
    EXPECT_EQ(t.At(0, 3), 5);
    EXPECT_EQ(t.At(3, 0), 0);
}

TEST(MathFloat4x4, RotateAboutAxisLetters)
{
    // Upper and lower case 'x' act alike, and an unknown letter such as 'q' leaves the matrix as
    // it was.
    struct Case {
        char axis;
        Point3 in, out;
    } cases[] = {
        {'X', {0, 1, 0}, {0, 0, 1}}, {'x', {0, 1, 0}, {0, 0, 1}}, {'Z', {1, 0, 0}, {0, 1, 0}},
        {'Y', {1, 0, 0}, {0, 0, 1}}, // the opposite sense to the right-hand rule
        {'q', {1, 2, 3}, {1, 2, 3}},
    };
    for (const Case& c : cases) {
        Float4x4 m;
        m.RotateAboutAxis(c.axis, kPi / 2);
        ExpectNear(m.TransformVector(c.in), c.out);
    }
    // Only the first three columns change: the translation row stays.
    Float4x4 m = Translation(1, 2, 3);
    m.RotateAboutAxis('X', 0.3f);
    m.RotateAboutAxis('Y', 0.3f);
    m.RotateAboutAxis('Z', 0.3f);
    EXPECT_EQ(m.m[12], 1);
    EXPECT_EQ(m.m[13], 2);
    EXPECT_EQ(m.m[14], 3);
}

TEST(MathFloat4x4, InvertGivesTheInverse)
{
    Quaternion q;
    q.SetAxisAngle({1, 2, 3}, 0.7f);
    Float4x4 m;
    m.RotateByQuaternion(q);
    // The scale makes the upper block more than a rotation and the entry in the fourth column
    // rules out an affine shortcut, so transposing or inverting only a 3×3 block would fail.
    m.m[0] *= 2.0f;
    m.m[12] = 4, m.m[13] = -1, m.m[14] = 0.5f;
    m.m[3] = 0.25f; // not affine either
    Float4x4 inv;
    ASSERT_TRUE(inv.Invert(m));
    ExpectNear(Float4x4::Multiply(m, inv), Float4x4{});
    ExpectNear(Float4x4::Multiply(inv, m), Float4x4{});

    // Pivoting is needed: zero on the diagonal.
    Float4x4 swap;
    // This is the identity with its first two rows exchanged. It is its own inverse, so the
    // in-place result is compared with the input.
    swap.m[0] = 0, swap.m[1] = 1, swap.m[4] = 1, swap.m[5] = 0;
    Float4x4 s = swap;
    ASSERT_TRUE(s.Invert(s)); // in place
    ExpectNear(s, swap);
}

TEST(MathFloat4x4, SingularMatricesAreReportedAndGiveTheIdentity)
{
    // Two ways to be singular: a zero second row, and a third row equal to the first.
    Float4x4 zeroRow = Translation(1, 2, 3);
    zeroRow.m[4] = zeroRow.m[5] = zeroRow.m[6] = zeroRow.m[7] = 0;
    Float4x4 sameRows = Translation(1, 2, 3);
    for (int c = 0; c < 4; c++) sameRows.m[8 + c] = sameRows.m[c];

    for (const Float4x4& m : {zeroRow, sameRows}) {
        Float4x4 out = Translation(9, 9, 9);
        EXPECT_FALSE(out.Invert(m));
        EXPECT_EQ(out.m[12], 0); // the identity, not a half-finished matrix
        ExpectNear(out, Float4x4{}, 0);

        // The flag starts at the opposite of the expected value, so the call has to write it.
        // Inverse reads this object and writes its argument, whereas Invert does the reverse.
        bool ok = true;
        Float4x4 viaInverse = Translation(9, 9, 9);
        m.Inverse(viaInverse, &ok);
        EXPECT_FALSE(ok);
        ExpectNear(viaInverse, Float4x4{}, 0);
    }
    bool ok = false;
    Float4x4 out;
    Translation(1, 2, 3).Inverse(out, &ok);
    EXPECT_TRUE(ok);
    ExpectNear(out, Translation(-1, -2, -3));
}

TEST(MathFloat4x4, RotateByQuaternionAppliesTheQuaternionFirst)
{
    Quaternion q;
    q.SetAxisAngle({0, 0, 1}, kPi / 2);
    Float4x4 m = Translation(5, 0, 0);
    // The turn is placed in front of the existing matrix: (1, 0, 0) turns to (0, 1, 0) and then
    // moves to (5, 1, 0).
    m.RotateByQuaternion(q);
    ExpectNear(m.TransformPoint({1, 0, 0}), {5, 1, 0});
}

// ---------------------------------------------------------------- quaternions

TEST(MathQuaternion, MatrixConvention)
{
    // Starting from a translation shows that ToMatrix overwrites the fourth row too. The zero
    // quaternion has no length to divide by and must give the identity.
    Float4x4 m = Translation(1, 1, 1);
    Quaternion{0, 0, 0, 0}.ToMatrix(m);
    ExpectNear(m, Float4x4{}, 0);
    Quaternion{0, 0, 0, 2}.ToMatrix(m);
    ExpectNear(m, Float4x4{}, 0);

    // +90 degrees about Z takes x to y; the unnormalised form turns the same way.
    const float h = std::sqrt(0.5f);
    Quaternion{0, 0, 3 * h, 3 * h}.ToMatrix(m);
    ExpectNear(m.TransformVector({1, 0, 0}), {0, 1, 0});
    Point3 v{1, 0, 0};
    Quaternion{0, 0, h, h}.RotateVector(v);
    ExpectNear(v, {0, 1, 0});

    Point3 ax, ay, az;
    // Each output is the image of a local axis. For a quaternion too close to zero the call
    // returns false but still fills in the unrotated axes.
    EXPECT_TRUE((Quaternion{0, 0, h, h}).ToAxes(ax, ay, az));
    ExpectNear(ax, {0, 1, 0});
    ExpectNear(ay, {-1, 0, 0});
    ExpectNear(az, {0, 0, 1});
    EXPECT_FALSE((Quaternion{0, 0, 1e-7f, 0}).ToAxes(ax, ay, az));
    EXPECT_EQ(ax, (Point3{1, 0, 0}));
    EXPECT_EQ(ay, (Point3{0, 1, 0}));
    EXPECT_EQ(az, (Point3{0, 0, 1}));
}

TEST(MathQuaternion, FromMatrixInvertsToMatrixInEveryBranch)
{
    // Small turns take the trace branch; half turns about each axis the others.
    struct Case {
        Point3 axis;
        float angle;
    } cases[] = {{{1, 2, 3}, 0.5f}, {{1, 0, 0.01f}, 3.1f}, {{0.01f, 1, 0}, 3.1f}, {{0, 0.01f, 1}, 3.1f},
                 {{1, 1, 1}, kPi}};
    // The trace is 1 + 2·cos(angle): about 2.76 for 0.5 radians but −0.998 for 3.1, where the
    // largest diagonal element decides. The last case has three equal diagonal elements. Near a
    // half turn w is almost 0, so the sign may come back flipped and only the rotation is
    // compared.
    for (const Case& c : cases) {
        Quaternion q;
        q.SetAxisAngle(c.axis, c.angle);
        Float4x4 m;
        q.ToMatrix(m);
        Quaternion back;
        EXPECT_TRUE(back.FromMatrix(m));
        ExpectSameRotation(back, q);
    }
}

TEST(MathQuaternion, MultiplyAppliesTheRightOperandFirst)
{
    Quaternion a, b, ab;
    a.SetAxisAngle({0, 0, 1}, kPi / 2);
    b.SetAxisAngle({1, 0, 0}, kPi / 2);
    // The first argument receives the product a·b.
    a.Multiply(ab, b);
    // b takes y to z, then a leaves z alone; a alone would take y to −x.
    Point3 v{0, 1, 0};
    ab.RotateVector(v);
    ExpectNear(v, {0, 0, 1});

    // Matches the matrix product Mb·Ma.
    Float4x4 ma, mb, mab;
    a.ToMatrix(ma);
    b.ToMatrix(mb);
    ab.ToMatrix(mab);
    ExpectNear(mab, Float4x4::Multiply(mb, ma));

    a.Multiply(a, a); // out may alias this
    Quaternion half;
    half.SetAxisAngle({0, 0, 1}, kPi);
    ExpectSameRotation(a, half);
    // Inverse negates w rather than x, y and z. For a unit quaternion that is the usual conjugate
    // times −1, hence the same rotation, and the length is not divided out.
    EXPECT_EQ((Quaternion{1, 2, 3, 4}).Inverse(), (Quaternion{1, 2, 3, -4}));
}

TEST(MathQuaternion, SetAxisAngleReplacesTheValue)
{
    // Starts from unrelated values so that anything left over or accumulated would show. The axis
    // of length 2 must be normalised, giving sin(90°) = 1 in z and w near 0.
    Quaternion q{0.3f, -0.2f, 0.5f, 0.1f};
    q.SetAxisAngle({0, 0, 2}, kPi);
    ExpectNear(q, {0, 0, 1, 0}, 1e-6f);
    // The angle passed here is the half angle, so kPi / 4 makes a quarter turn.
    q.FromAxisSinCos({1, 0, 0}, kPi / 4); // the rotation by 90 degrees
    Point3 v{0, 1, 0};
    q.RotateVector(v);
    ExpectNear(v, {0, 0, 1});
}

TEST(MathQuaternion, FromTwoVectorsTurnsFromOntoTo)
{
    // Unit length, since 1 + 4 + 4 = 9. The list covers a general pair, equal vectors, and
    // opposite ones, where the cross product vanishes and an axis has to be chosen.
    const Point3 s = Point3{1, 2, -2} / 3.0f;
    struct Case {
        Point3 from, to;
    } cases[] = {{{1, 0, 0}, {0, 1, 0}}, {s, {0, 0, 1}}, {{0, 0, 1}, {0, 0, 1}}, {s, -s},
                 {{0, 0, 1}, {0, 0, -1}}, {{1, 0, 0}, {-1, 0, 0}}};
    for (const Case& c : cases) {
        Quaternion q;
        q.FromTwoVectors(c.from, c.to);
        Point3 v;
        q.RotatedVector(v, c.from);
        ExpectNear(v, c.to);
        EXPECT_NEAR(q.Dot(q), 1.0f, 1e-5f);
    }
    // Opposite vectors turn about the fallback axis when one is given.
    Quaternion q;
    const Point3 fallback{0, 0, 1};
    q.FromTwoVectors({1, 0, 0}, {-1, 0, 0}, &fallback);
    EXPECT_EQ(q, (Quaternion{0, 0, 1, 0}));
}

TEST(MathQuaternion, FromVectorPairsAlignsTwoFrames)
{
    // Both pairs are perpendicular, so one rotation can map a onto c and b onto d exactly.
    const Point3 a{1, 0, 0}, b{0, 1, 0};
    Point3 c{1, 1, 0}, d{0, 0, 1};
    c.Normalize();
    Quaternion q;
    q.FromVectorPairs(a, b, c, d);
    Point3 ra, rb;
    ExpectNear(q.RotatedVector(ra, a), c);
    ExpectNear(q.RotatedVector(rb, b), d);
}

TEST(MathQuaternion, LookAtMapsLocalZOntoTheDirection)
{
    Quaternion q;
    // The direction is target minus eye, (0, 0, −5), and up has length 2; both must be normalised
    // for the axes to come out as units.
    ASSERT_TRUE(q.SetLookAt({1, 1, 1}, {1, 1, -4}, {0, 2, 0}));
    Point3 x, y, z;
    q.ToAxes(x, y, z);
    ExpectNear(z, {0, 0, -1});
    ExpectNear(y, {0, 1, 0});
    ExpectNear(x, {-1, 0, 0}); // up × direction

    ASSERT_TRUE(q.SetLookDirection({1, 0, 1}, {0, 1, 0}));
    q.ToAxes(x, y, z);
    ExpectNear(z, Point3{1, 0, 1} / std::sqrt(2.0f));
    ExpectNear(y, {0, 1, 0});

    // A zero direction and one parallel to up define no frame, so both calls must fail without
    // touching q.
    const Quaternion before = q;
    EXPECT_FALSE(q.SetLookDirection({0, 0, 0}, {0, 1, 0}));
    EXPECT_FALSE(q.SetLookDirection({0, 3, 0}, {0, 1, 0}));
    EXPECT_EQ(q, before);
}

TEST(MathQuaternion, SlerpAndSquad)
{
    Quaternion q0, q1, out;
    q1.SetAxisAngle({0, 1, 0}, kPi / 2);
    EXPECT_TRUE(Quaternion::Slerp(out, q0, q1, 0.5f));
    Quaternion half;
    half.SetAxisAngle({0, 1, 0}, kPi / 4);
    ExpectNear(out, half);
    EXPECT_TRUE(Quaternion::Slerp(out, q0, q1, 1.0f));
    ExpectNear(out, q1);

    // Nearly equal: linear weights, no division by a tiny sine.
    Quaternion near1;
    near1.SetAxisAngle({0, 1, 0}, 1e-3f);
    EXPECT_TRUE(Quaternion::Slerp(out, q0, near1, 0.5f));
    EXPECT_TRUE(std::isfinite(out.x) && std::isfinite(out.w));

    // q and −q: no sign flip; heads for the perpendicular instead.
    const Quaternion q{0.5f, 0.5f, 0.5f, 0.5f}, neg{-0.5f, -0.5f, -0.5f, -0.5f};
    // These are the same rotation with opposite signs, so the arc between them has no unique
    // plane. At t = 1 the result is the perpendicular (−0.5, 0.5, −0.5, 0.5), not neg, and false
    // reports it.
    EXPECT_FALSE(Quaternion::Slerp(out, q, neg, 1.0f));
    ExpectNear(out, {-q.y, q.x, -q.w, q.z});
    EXPECT_NEAR(out.Dot(q), 0.0f, 1e-6f);

    // Squad with the control points on the path of a plain slerp stays on it.
    Quaternion sq, sl;
    // The outer and the inner pair are both q0 and q1 here, so their two slerps coincide and
    // blending them changes nothing.
    EXPECT_TRUE(Quaternion::Squad(sq, q0, q0, q1, q1, 0.3f));
    Quaternion::Slerp(sl, q0, q1, 0.3f);
    ExpectNear(sq, sl);
    EXPECT_FALSE(Quaternion::Squad(sq, q0, q, neg, q1, 0.3f)); // an inner pair opposite
}

TEST(MathQuaternion, EulerAnglesRoundTrip)
{
    // The X angle stays within ±90 degrees and the other two within ±180, the range in which
    // ToAnglesZXY returns the same triple. The 89 degree case sits just short of the pole.
    struct Case {
        float ax, ay, az;
    } cases[] = {{30, 40, 50}, {-20, 170, -100}, {89, -30, 10}, {0, 0, 0}, {-60, -179, 179}};
    for (const Case& c : cases) {
        Quaternion q;
        float ax, ay, az;
        q.FromAnglesZXY(c.ax, c.ay, c.az);
        EXPECT_TRUE(q.ToAnglesZXY(ax, ay, az));
        EXPECT_NEAR(ax, c.ax, 1e-3f);
        EXPECT_NEAR(ay, c.ay, 1e-3f);
        EXPECT_NEAR(az, c.az, 1e-3f);

        // XZY keeps the pole on the Z angle, so swap the roles of x and z.
        q.FromAnglesXZY(c.az, c.ay, c.ax);
        EXPECT_TRUE(q.ToAnglesXZY(ax, ay, az));
        EXPECT_NEAR(ax, c.az, 1e-3f);
        EXPECT_NEAR(ay, c.ay, 1e-3f);
        EXPECT_NEAR(az, c.ax, 1e-3f);
    }
}

TEST(MathQuaternion, EulerAnglesMatchTheAxisOrder)
{
    // The blocks Rz·Rx·Ry and Rx·Rz·Ry act on row vectors, so with row vectors
    // they turn by the negated angles in the order Z, X, Y and X, Z, Y.
    auto about = [](Point3 axis, float degrees) {
        Quaternion q;
        q.SetAxisAngle(axis, degrees * kPi / 180);
        return q;
    };
    const Quaternion qx = about({1, 0, 0}, -30), qy = about({0, 1, 0}, -40), qz = about({0, 0, 1}, -50);
    Quaternion zx, zxy, xz, xzy, q;
    // The right operand acts first, so zx turns about Z and then X, and the next product adds Y
    // last.
    qx.Multiply(zx, qz);
    qy.Multiply(zxy, zx);
    q.FromAnglesZXY(30, 40, 50);
    ExpectSameRotation(q, zxy);

    qz.Multiply(xz, qx);
    qy.Multiply(xzy, xz);
    q.FromAnglesXZY(30, 40, 50);
    ExpectSameRotation(q, xzy);
}

TEST(MathQuaternion, EulerPoles)
{
    // (−1, 0, 0, 1) is −90 degrees about X: its matrix element (2, 1) is exactly 1.
    Quaternion q{-1, 0, 0, 1};
    Float4x4 m;
    q.ToMatrix(m);
    ASSERT_EQ(m.At(2, 1), 1.0f);
    float ax, ay, az;
    q.ToAnglesZXY(ax, ay, az);
    EXPECT_FLOAT_EQ(ax, 90);
    EXPECT_EQ(ay, 0);
    EXPECT_FLOAT_EQ(az, float(std::atan2(m.At(0, 2), m.At(0, 0)) * kRadiansToDegrees));

    // At the poles Y is reported as 0 and the other angle carries the combined
    // turn, so that the angles still give the same rotation.
    struct Case {
        // With ZXY at X = 90 the Z angle becomes 10 + 25 = 35, and at −90 it becomes 10 − 25 =
        // −15. With XZY the signs are reversed: X is 25 − 10 = 15 at Z = 90 and 25 + 10 = 35 at
        // −90.
        bool zxy;
        float ax, ay, az;
        float combined; // the X angle (XZY) or Z angle (ZXY) reported
    } cases[] = {
        {true, 90, 25, 10, 35}, {true, -90, 25, 10, -15}, {false, 25, 10, 90, 15}, {false, 25, 10, -90, 35}};
    for (const Case& c : cases) {
        Quaternion back;
        if (c.zxy) {
            q.FromAnglesZXY(c.ax, c.ay, c.az);
            q.ToAnglesZXY(ax, ay, az);
            EXPECT_NEAR(az, c.combined, 1e-3f);
            EXPECT_FLOAT_EQ(ax, c.ax);
            // The reported angles differ from the ones put in, so the rotation is rebuilt from
            // them and compared with q.
            back.FromAnglesZXY(ax, ay, az);
        } else {
            q.FromAnglesXZY(c.ax, c.ay, c.az);
            q.ToAnglesXZY(ax, ay, az);
            EXPECT_NEAR(ax, c.combined, 1e-3f);
            EXPECT_FLOAT_EQ(az, c.az);
            back.FromAnglesXZY(ax, ay, az);
        }
        EXPECT_EQ(ay, 0);
        ExpectSameRotation(back, q, 1e-4f);
    }
}
