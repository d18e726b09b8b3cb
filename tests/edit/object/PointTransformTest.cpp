// The point hook of moves and its grid snap.
#include "mesh/PointTransform.h"

#include <gtest/gtest.h>

// Checks that PointSnap::Transform rounds x, y and z separately to the nearest multiple of the
// step, and that a plain PointTransform returns its input unchanged.
TEST(PointSnap, RoundsEachCoordinateHalvesAwayFromZero)
{
    // At step 10, -14.9 is -1.49 steps and goes to -10, while 15 is exactly 1.5 steps and goes to
    // 20. Steps of 0 and 0.0000005 leave the point as it is.
    const struct {
        float step;
        Point3 in, out;
    } cases[] = {
        {1.0f, {0.5f, -0.5f, 2.4f}, {1, -1, 2}},
        {1.0f, {1.49f, -1.51f, 0}, {1, -2, 0}},
        {0.25f, {0.125f, -0.125f, 0.3f}, {0.25f, -0.25f, 0.25f}},
        {10.0f, {-14.9f, 15, 44.99f}, {-10, 20, 40}},
        {0.0f, {0.3f, -0.7f, 1.234f}, {0.3f, -0.7f, 1.234f}},
        {0.0000005f, {0.3f, -0.7f, 1.234f}, {0.3f, -0.7f, 1.234f}},
    };
    for (const auto& c : cases) {
        PointSnap snap(c.step);
        const Point3 p = snap.Transform(c.in);
        EXPECT_FLOAT_EQ(p.x, c.out.x) << c.step;
        EXPECT_FLOAT_EQ(p.y, c.out.y) << c.step;
        EXPECT_FLOAT_EQ(p.z, c.out.z) << c.step;
    }
    PointTransform identity;
    EXPECT_EQ(identity.Transform({0.3f, -0.7f, 1.234f}), (Point3{0.3f, -0.7f, 1.234f}));
}
