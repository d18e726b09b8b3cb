/*
 * Checks the defaults, spot falloff factors and copying of a light's parameters. The two spot
 * setters store an angle and refresh falloffA and falloffB, which turn the cosine of an angle off
 * the axis into a brightness as falloffA * cos + falloffB. The tests read those factors straight
 * from the public fields, so they depend on single-precision results.
 */
#include "model/LightParameters.h"

#include <gtest/gtest.h>

#include <cmath>

TEST(LightParameters, ANewLightHasTheDefaultsAndTheFactorsOfA30To40Cone)
{
    LightParameters light;
    EXPECT_EQ(light.direction, (Point3{0, -1, 0}));
    EXPECT_EQ(light.secondVector, (Point3{0, 200, 0}));
    EXPECT_EQ(light.color, (LightColor{1, 1, 1}));
    EXPECT_EQ(light.kind, LIGHT_INFINITE);
    EXPECT_FLOAT_EQ(light.innerRadius, 500.0f);
    EXPECT_FLOAT_EQ(light.outerRadius, 5000.0f);
    EXPECT_EQ(light.percentShadow, 70);
    EXPECT_EQ(light.minSamples, 3);
    EXPECT_EQ(light.maxSamples, 12);
    EXPECT_FALSE(light.castShadow || light.rayTracedShadow || light.soft || light.monteCarlo);
    // Exactly the single-precision results; computing in double and rounding
    // at the end gives 10.0019045 and -7.66190338.
    EXPECT_EQ(light.falloffA, 10.0019054f);
    EXPECT_EQ(light.falloffB, -7.66190386f);
}

TEST(LightParameters, AnInnerAngleNotBelowTheOuterOneUsesOuterMinusAHundredth)
{
    // Both 40 and 50 stand against the default outer angle of 40, so each computes with 39.99 and
    // gives the same factors, while the stored inner angle stays as given.
    for (float inner : {40.0f, 50.0f}) {
        SCOPED_TRACE(inner);
        LightParameters light;
        light.SetSpotInnerAngle(inner);
        EXPECT_FLOAT_EQ(light.spotInnerAngle, inner);  // stored as given
        EXPECT_EQ(light.falloffA, 8914.56738f);
        EXPECT_EQ(light.falloffB, -6828.95508f);
    }
}

TEST(LightParameters, TheFalloffIsOneAtTheInnerAngleAndZeroAtTheOuter)
{
    struct Case {
        float inner, outer;
    } cases[] = {{30, 40}, {10, 60}, {0, 5}, {45, 89}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.inner << "/" << c.outer);
        LightParameters light;
        // In the 0/5 case the outer angle drops below the default inner angle of 30 between the
        // two calls; the factors checked come from the second call.
        light.SetSpotOuterAngle(c.outer);
        light.SetSpotInnerAngle(c.inner);
        auto at = [&](float degrees) {
            return light.falloffA * float(std::cos(degrees * kDegreesToRadians)) + light.falloffB;
        };
        EXPECT_NEAR(at(c.inner), 1.0f, 1e-3f);
        EXPECT_NEAR(at(c.outer), 0.0f, 1e-3f);
        EXPECT_GT(at((c.inner + c.outer) / 2), 0.0f);
        EXPECT_LT(at((c.inner + c.outer) / 2), 1.0f);
    }
}

TEST(LightParameters, AssignCopiesEveryFieldWithAUnitDirection)
{
    LightParameters source;
    source.firstValue = 7;
    // Length 5 on purpose: the copy must hold (0, 0, 1), whereas secondVector keeps its length.
    source.direction = {0, 0, 5};
    source.secondVector = {1, 2, 3};
    source.color = {0.5f, 0.25f, 0};
    source.kind = LIGHT_SPOT;
    source.SetSpotOuterAngle(60);
    source.castShadow = source.soft = true;
    source.softSize = 4;
    source.maxSamples = 40;
    source.lastValue = 9;

    LightParameters copy;
    copy.Assign(source);
    EXPECT_EQ(copy.direction, (Point3{0, 0, 1}));
    EXPECT_EQ(copy.firstValue, 7);
    EXPECT_EQ(copy.lastValue, 9);
    EXPECT_EQ(copy.secondVector, source.secondVector);
    EXPECT_EQ(copy.color, source.color);
    EXPECT_EQ(copy.kind, LIGHT_SPOT);
    EXPECT_EQ(copy.falloffA, source.falloffA);
    EXPECT_EQ(copy.falloffB, source.falloffB);
    EXPECT_TRUE(copy.castShadow && copy.soft);
    EXPECT_EQ(copy.softSize, 4);
    EXPECT_EQ(copy.maxSamples, 40);
}

TEST(LightParameters, TinyConesKeepFiniteFactors)
{
    LightParameters light;
    // In single precision the cosines of 0.01 and 0.005 degrees both round to 1, so dividing by
    // their plain difference would give infinity.
    light.SetSpotOuterAngle(0.01f);
    light.SetSpotInnerAngle(0.005f);
    EXPECT_TRUE(std::isfinite(light.falloffA));
    EXPECT_TRUE(std::isfinite(light.falloffB));
    EXPECT_GT(light.falloffA, 0.0f);
}
