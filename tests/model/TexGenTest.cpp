// The frame and matrices of a texture-coordinate generator.
#include "model/TexGen.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

bool IsIdentity(const Float4x4& m)
{
    for (int i = 0; i < 16; i++)
        if (m.m[i] != Float4x4{}.m[i]) return false;
    return true;
}

TEST(TexGen, ResetGivesIdentityMatricesAndSwitchesOff)
{
    TexGen g;
    g.mode = TEXGEN_CYLINDRICAL;
    g.enabled = true;
    g.scaleU = 5.0f;
    EXPECT_TRUE(g.Reset());
    EXPECT_TRUE(IsIdentity(g.placement));
    EXPECT_TRUE(IsIdentity(g.frame));
    EXPECT_TRUE(IsIdentity(g.inverse));
    EXPECT_EQ(g.mode, TEXGEN_PLANAR);
    EXPECT_FALSE(g.enabled);
}

TEST(TexGen, InverseMapsWorldToGeneratorSpace)
{
    TexGen g;
    g.Reset();
    g.scaleU = 2.0f;
    g.scaleV = 4.0f;
    g.centre = Point3{1, 2, 3};
    ASSERT_TRUE(g.UpdateMatrices());
    const Point3 p = g.inverse.TransformPoint(Point3{2, 4, 3});
    EXPECT_NEAR(p.x, 0.5f, 1e-6);
    EXPECT_NEAR(p.y, 0.5f, 1e-6);
    EXPECT_NEAR(p.z, 0.0f, 1e-6);
    // The frame leaves the scales out.
    EXPECT_EQ(g.frame.TransformPoint(Point3{1, 1, 0}), (Point3{2, 3, 3}));

    // Looking along +x: the generator's first axis is world -z.
    g.Reset();
    g.forward = Point3{1, 0, 0};
    ASSERT_TRUE(g.UpdateMatrices());
    const Point3 q = g.inverse.TransformPoint(Point3{0, 0, -1});
    EXPECT_NEAR(q.x, 1.0f, 1e-6);
    EXPECT_NEAR(q.y, 0.0f, 1e-6);

    // Up along the projection direction leaves no frame.
    g.up = Point3{2, 0, 0};
    EXPECT_FALSE(g.UpdateMatrices());
    EXPECT_TRUE(IsIdentity(g.inverse));
}

} // namespace
