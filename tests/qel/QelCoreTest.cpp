// The ray tracer's colour and its records: the colour arithmetic with its
// edge (division by 0), the defaults every query starts from, and the light
// mask that wraps after 32 lights.
#include "qel/QelCore.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// Exact comparisons on the small value types that the ray tracer passes around. The colour tests
// use numbers that binary floating point holds exactly, so no tolerance is needed, and each
// operation runs on a copy so that the source colour keeps its values. The record tests read
// freshly built objects, and the mask test adds lights one after another to a single record.
TEST(QelCore, ColourArithmetic)
{
    QelRGB c(0.5f, 2.0f, -1.0f);
    EXPECT_EQ(QelRGB(c).Add({1.0f, 1.0f, 1.0f}), (QelRGB{1.5f, 3.0f, 0.0f}));
    EXPECT_EQ(QelRGB(c).Scale(2.0f), (QelRGB{1.0f, 4.0f, -2.0f}));
    EXPECT_EQ(2.0f * c, QelRGB(c).Scale(2.0f));
    EXPECT_EQ(QelRGB(c).Modulate({2.0f, 0.5f, 3.0f}), (QelRGB{1.0f, 1.0f, -3.0f}));
    EXPECT_EQ(QelRGB(c).Divide(4.0f), (QelRGB{0.125f, 0.5f, -0.25f}));
    EXPECT_EQ(QelRGB().Set(0.25f), (QelRGB{0.25f, 0.25f, 0.25f}));
    EXPECT_EQ(QelRGB(), kQelBlack);

    // Each component follows floating-point rules separately, so the infinity takes the sign of
    // what was divided.
    const QelRGB infinite = QelRGB(1.0f, 2.0f, -3.0f).Divide(0.0f);
    EXPECT_TRUE(std::isinf(infinite.r) && infinite.r > 0.0f);
    EXPECT_TRUE(std::isinf(infinite.g) && infinite.g > 0.0f);
    EXPECT_TRUE(std::isinf(infinite.b) && infinite.b < 0.0f);

    // Green is 0 against -0, which compare equal, so only signbit can tell which operand was
    // returned.
    const QelRGB a(1.0f, 0.0f, 5.0f), b(2.0f, -0.0f, 4.0f);
    EXPECT_EQ(QelRGB::Min(a, b), (QelRGB{1.0f, 0.0f, 4.0f}));
    EXPECT_EQ(QelRGB::Max(a, b), (QelRGB{2.0f, 0.0f, 5.0f}));
    // Equal components (0 and −0) come from b.
    EXPECT_TRUE(std::signbit(QelRGB::Min(a, b).g));
    EXPECT_TRUE(std::signbit(QelRGB::Max(a, b).g));
}

TEST(QelCore, RecordsStartFromTheirDefaults)
{
    const QelShadeRecord sr(nullptr, 7);
    EXPECT_FALSE(sr.hit);
    EXPECT_EQ(sr.material, nullptr);
    EXPECT_EQ(sr.normal, (Point3{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(sr.tangent, (Point3{0.0f, 1.0f, 0.0f}));
    EXPECT_EQ(sr.ray.direction, (Point3{0.0f, 0.0f, 1.0f}));
    EXPECT_EQ(sr.threadIndex, 7);
    EXPECT_EQ(sr.lightMask, 0u);
    EXPECT_EQ(sr.shapeColour, kQelBlack);

    const QelTraceRecord trace;
    // The opposite of the shade record's default normal, which points along +z.
    EXPECT_EQ(trace.normal, (Point3{0.0f, 0.0f, -1.0f}));
    EXPECT_EQ(trace.material, nullptr);
    EXPECT_EQ(trace.lightMask, 0u);
}

TEST(QelCore, LightMaskBitsWrapAfterThirtyTwoLights)
{
    QelShadeRecord sr(nullptr, 0);
    sr.AddLitLight(0);
    // 33 mod 32 is 1, so this sets bit 1. Later 64 falls on bit 0, already set, and only light 31
    // adds a new bit, the top one.
    sr.AddLitLight(33);
    EXPECT_EQ(sr.lightMask, 0b11u);
    sr.AddLitLight(31);
    sr.AddLitLight(64);
    EXPECT_EQ(sr.lightMask, 0x80000003u);
}

}  // namespace
