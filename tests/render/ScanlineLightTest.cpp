#include "draw/Draw3D.h"
#include "model/Bitmap.h"
#include "model/LightParameters.h"
#include "draw/Material.h"
#include "render/MaterialShader.h"
#include "render/Scanline.h"
#include "render/ScanlineLight.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

// A white, fully diffuse sample facing +z at the eye-space origin.
ShadeSample WhiteSample()
{
    ShadeSample s;
    for (int i = 0; i < 3; i++) s.ambient[i] = s.diffuse[i] = 1.0f;
    return s;
}

// A shader that adds no specular light.
MaterialShader NoSpecular(const ScanlineBase& engine)
{
    MaterialShader m(*engine.defaultMaterial, *engine.defaultMaterial, engine);
    m.specularCutoff = 2.0f;
    return m;
}

} // namespace

TEST(ScanlineLights, FastInverseSqrtIsCloseToTheExactValue)
{
    for (float x : {1e-6f, 0.01f, 0.25f, 1.0f, 2.0f, 4.0f, 12345.0f, 1e8f})
        EXPECT_NEAR(FastInverseSqrt(x) * std::sqrt(x), 1.0f, 1e-5f) << x;
}

// What AddLight makes of the light's parameters with an identity
// model-view moved by (1, 2, 3): infinite lights keep their direction (the
// way towards the light), point and spot lights reverse it.
TEST(ScanlineLights, AddLightTurnsParametersIntoAnEyeSpaceLight)
{
    Scanline engine;
    const float mv[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1};
    engine.Environment(mv, nullptr, 0, 0, 9, 9);
    engine.lightLevel = 0.5f;
    struct Case {
        int kind;
        int percentShadow;
        float directionY;  // of the light made, from the parameters' (0, -1, 0)
        float shadowLevel;
        int lightFlags;
    };
    for (const Case& c : {Case{LIGHT_INFINITE, 70, -1.0f, 0.3f, 0}, Case{LIGHT_LOCAL, 100, 1.0f, 0.0f, 1},
                          Case{LIGHT_SPOT, 20, 1.0f, 0.8f, 1}}) {
        engine.EndFrame();
        engine.lightFlags = 0;
        LightParameters p;
        p.kind = c.kind;
        p.percentShadow = c.percentShadow;
        p.intensity = 0.8f;
        engine.AddLight(10, 20, 30, &p);
        ASSERT_NE(engine.lights, nullptr);
        const ScanlineLight& light = *engine.lights;
        EXPECT_EQ(light.kind, c.kind);
        EXPECT_NEAR(light.direction[1], c.directionY, 1e-6f);
        EXPECT_NEAR(light.direction[0], 0.0f, 1e-6f);
        EXPECT_FLOAT_EQ(light.position[0], 11.0f);
        EXPECT_FLOAT_EQ(light.position[2], 33.0f);
        EXPECT_FLOAT_EQ(light.intensity, 0.4f);
        EXPECT_NEAR(light.shadowLevel, c.shadowLevel, 1e-6f);
        EXPECT_EQ(engine.lightFlags, c.lightFlags);
        // The axes across a direction along y.
        EXPECT_FLOAT_EQ(light.upAxis[0], 1.0f);
        EXPECT_FLOAT_EQ(light.sideAxis[2], 1.0f);
    }
    engine.EndFrame();
    EXPECT_EQ(engine.lights, nullptr);
}

// A point light 10 to 20 units wide and a spot: the light a white surface
// facing it gets (0.3 ambient + 1 diffuse at full strength) at distances
// and spot factors, through the distance falloff and the smootherstep.
TEST(ScanlineLights, PointAndSpotLightsFallOff)
{
    Scanline engine;
    engine.Environment(nullptr, nullptr, 0, 0, 9, 9);
    const MaterialShader shader = NoSpecular(engine);
    struct Case {
        int kind;
        float distance;
        float spotFactor;  // at the surface, for spots
        float expected;
    };
    for (const Case& c : {Case{1, 5.0f, 0, 1.3f}, Case{1, 15.0f, 0, 0.65f}, Case{1, 19.0f, 0, 0.13f},
                          Case{1, 21.0f, 0, 0.0f}, Case{2, 5.0f, 0.5f, 0.65f}, Case{2, 5.0f, 1.5f, 1.3f},
                          Case{2, 5.0f, -0.5f, 0.0f}, Case{2, 15.0f, 0.5f, 0.325f}}) {
        ScanlineLight light;
        light.kind = c.kind;
        light.intensity = 1.0f;
        light.position[2] = c.distance;  // straight in front of the surface
        light.falloffStart = 10.0f, light.falloffEnd = 20.0f;
        light.falloffStart2 = 100.0f, light.falloffEnd2 = 400.0f;
        // The spot's axis points from the surface to the light: V . axis = 1.
        const float axis[3] = {0, 0, 1};
        light.SetDirection(axis);
        light.spotScale = 0.0f, light.spotOffset = c.spotFactor;
        light.PrepareFrame(engine);
        ShadeSample s = WhiteSample();
        light.shade(light, s, shader);
        EXPECT_NEAR(s.colour[0], c.expected, 1e-3f) << c.kind << " at " << c.distance;
        EXPECT_FLOAT_EQ(s.specularSum[0], 0.0f);
    }
}

// An infinite light: its diffuse light follows the cosine to the normal and
// ends at the horizon, its ambient light does not; the highlight sits
// where the normal halves the view and light directions.
TEST(ScanlineLights, AnInfiniteLightFollowsTheCosineAndHighlights)
{
    Scanline engine;
    engine.Environment(nullptr, nullptr, 0, 0, 9, 9);
    const MaterialShader noSpecular = NoSpecular(engine);
    ScanlineLight light;
    light.intensity = 1.0f;
    const float towards[3] = {0.6f, 0.0f, 0.8f};
    light.SetDirection(towards);
    light.PrepareFrame(engine);
    ShadeSample s = WhiteSample();
    light.shade(light, s, noSpecular);
    EXPECT_NEAR(s.colour[0], 0.3f + 0.8f, 1e-5f);
    s = WhiteSample();
    s.normal[0] = -1, s.normal[2] = 0;
    light.shade(light, s, noSpecular);
    EXPECT_NEAR(s.colour[0], 0.3f, 1e-5f);

    MaterialShader shiny(*engine.defaultMaterial, *engine.defaultMaterial, engine);
    s = WhiteSample();
    for (float& c : s.specular) c = 1.0f;
    const float half = 1.0f / std::sqrt(0.6f * 0.6f + 1.8f * 1.8f);
    s.normal[0] = 0.6f * half, s.normal[1] = 0.0f, s.normal[2] = 1.8f * half;
    light.shade(light, s, shiny);
    EXPECT_NEAR(s.specularSum[0], 1.0f, 1e-3f);
}

// A quad rendered in a white material that adds no highlight: with a light
// of its own straight ahead the frame gets no default lights (0.3 x 0.2
// scene ambient + 0.3 x 0.3 light ambient + 0.7 diffuse = 0.85); the same
// quad wound the other way is a back face and is lit on the side it shows.
TEST(ScanlineLights, AFrameWithItsOwnLightAndBackFacesAreLitAsSeen)
{
    MaterialProperties white;
    white.diffuseColor = white.ambientColor = ColorRGBA{255, 255, 255, 255};
    white.specularFactor = 0.0f;
    white.inherit[INHERIT_SPECULAR_FACTOR] = false;
    auto render = [&](bool ownLight, bool back) {
        Scanline engine;
        TBBitmap24 image(8, 8, nullptr, 32);
        engine.SetTarget(&image);
        engine.Environment(nullptr, nullptr, 0, 0, 7, 7);
        engine.SetOrtho(-1, 1, -1, 1, -10, 10);
        if (ownLight) {
            LightParameters p;
            p.direction = {0, 0, 1};
            engine.AddLight(0, 0, 0, &p);
        }
        engine.SetFrontMaterial(&white);
        engine.normal[2] = back ? -1.0f : 1.0f;
        // Clockwise seen from +z: the front.
        const float corners[4][2] = {{-2, -2}, {-2, 2}, {2, 2}, {2, -2}};
        engine.Begin(DRAW_QUADS);
        for (int k = 0; k < 4; k++) {
            const float* c = corners[back ? 3 - k : k];
            engine.Vertex(c[0], c[1], 0);
        }
        engine.End();
        engine.RenderFrame();
        engine.EndFrame();
        return int(image.Row(4)[4 * 4 + 2]);  // red
    };
    EXPECT_EQ(render(true, false), 216);
    EXPECT_EQ(render(true, true), 216);
    // The default lights: 0.06 + 2 x 0.09 + 0.7 x 0.743.
    EXPECT_EQ(render(false, false), 193);
}
