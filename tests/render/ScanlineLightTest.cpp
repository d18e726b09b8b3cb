#include "draw/Draw3D.h"
#include "model/Bitmap.h"
#include "model/LightParameters.h"
#include "draw/Material.h"
#include "render/MaterialShader.h"
#include "render/Scanline.h"
#include "render/OccluderSet.h"
#include "render/ScanlineLight.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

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

namespace {

// An engine whose frame holds one big triangle in the plane z = 50 that
// covers x < 0 (seen from below), for shadow rays from the plane z = 0.
struct ShadowScene {
    explicit ShadowScene(bool antialias = false)
    {
        engine.Environment(nullptr, nullptr, 0, 0, 19, 19);
        if (antialias) engine.SetAntialias(true);
        const float a[3] = {0, -1000, 50}, b[3] = {0, 1000, 50}, c[3] = {-2000, 0, 50};
        auto* t = new (engine.FrameAllocAligned(sizeof(ShadowTriangle), alignof(ShadowTriangle))) ShadowTriangle;
        t->Setup(a, b, c, 0.0f, 1, false);
        engine.occluders->Add(t);
    }
    ~ShadowScene() { engine.EndFrame(); }

    // A light above the origin, ray-traced, prepared for the frame.
    ScanlineLight& Light(int kind, bool soft, int first = 3, int full = 12)
    {
        light.kind = kind;
        light.intensity = 1.0f;
        light.position[2] = 100.0f;
        light.falloffEnd = 1000.0f, light.falloffEnd2 = 1e6f;
        const float up[3] = {0, 0, 1};
        light.SetDirection(up);
        light.castsShadows = light.rayTraced = true;
        light.soft = soft;
        light.softRadius = 20.0f;
        light.firstSamples = first, light.fullSamples = full;
        light.shadowLevel = 0.25f;
        light.PrepareFrame(engine);
        return light;
    }
    // The shadow operation at pixel (x, y) over the plane point (px, py, 0);
    // the rays it cast.
    std::pair<float, float> Shadow(int x, int y, float px, float py, uint64_t* rays = nullptr)
    {
        ShadeSample s;
        s.engine = &engine;
        s.flags = 0x400;
        s.x = x, s.y = y;
        s.pattern = (x & 3) + 4 * (y & 3);
        s.position[0] = px, s.position[1] = py;
        const uint64_t before = engine.shadowRays;
        const auto result = light.shadow(light, s);
        if (rays) *rays = engine.shadowRays - before;
        return result;
    }

    Scanline engine;
    ScanlineLight light;
};

} // namespace

// The sample tables: the first Halton disk points, every point inside its
// disk or ball.
TEST(ScanlineLights, SampleTablesHoldTheirPoints)
{
    const float* disk = HaltonDiskTable();
    const float expected[4][2] = {{0.0f, -0.16667f}, {-0.25f, 0.16667f}, {0.25f, -0.38889f}, {-0.375f, -0.05556f}};
    for (int i = 0; i < 4; i++) {
        EXPECT_NEAR(disk[3 * i], expected[i][0], 1e-4f) << i;
        EXPECT_NEAR(disk[3 * i + 1], expected[i][1], 1e-4f) << i;
    }
    auto within = [](const float* p, int count, float radius) {
        for (int i = 0; i < count; i++, p += 3)
            if (p[0] * p[0] + p[1] * p[1] + p[2] * p[2] > radius * radius * 1.0001f) return false;
        return true;
    };
    EXPECT_TRUE(within(disk, kHaltonCount, 0.5f));
    EXPECT_TRUE(within(HaltonBallTable(), kHaltonCount, 0.5f));
    EXPECT_TRUE(within(RandomBallTable(), kRandomBallCount, 1.0f));
    EXPECT_NE(HaltonBallTable()[2], 0.0f);
}

// A point light with falloff from 500 to 1000 still reaches a point exactly
// 1000 away (its factor is 0 there, but the light is worked out: its shadow
// ray is cast) and gives nothing at all at 1001, not even ambient light.
TEST(ScanlineLights, APointLightEndsJustBeyondItsFalloffEnd)
{
    ShadowScene scene;
    const MaterialShader shader = NoSpecular(scene.engine);
    ScanlineLight& light = scene.Light(1, false);
    light.falloffStart = 500.0f, light.falloffEnd = 1000.0f;
    light.falloffStart2 = 250000.0f, light.falloffEnd2 = 1000000.0f;
    struct Case {
        float distance;
        uint64_t rays;
        float ambient;  // 0.3 x the falloff factor
    };
    for (const Case& c : {Case{999.0f, 1, 0.3f * 0.002f}, Case{1000.0f, 1, 0.0f}, Case{1001.0f, 0, 0.0f}}) {
        light.position[0] = 30.0f;
        light.position[2] = c.distance;
        ShadeSample s = WhiteSample();
        s.engine = &scene.engine;
        s.flags = 0x400;
        s.position[0] = 30.0f;
        s.normal[2] = -1.0f;  // facing away: the ambient term alone
        const uint64_t before = scene.engine.shadowRays;
        light.shade(light, s, shader);
        EXPECT_NEAR(s.colour[0], c.ambient, 1e-5f) << c.distance;
        s.normal[2] = 1.0f;
        light.shade(light, s, shader);
        EXPECT_EQ(scene.engine.shadowRays - before, c.rays) << c.distance;
    }
}

// Hard ray shadows: a blocked point light with shadow percentage 100 leaves
// the ambient light alone and no highlight; a surface that does not
// receive shadows is lit and keeps its highlight; a soft light without
// supersampling casts one ray a sample.
TEST(ScanlineLights, RayTracedHardShadows)
{
    ShadowScene scene;
    LightParameters p;
    p.kind = LIGHT_LOCAL;
    p.castShadow = p.rayTracedShadow = true;
    p.percentShadow = 100;
    p.soft = true;
    p.outerRadius = 1000.0f;
    scene.engine.AddLight(-10, 0, 100, &p);
    ScanlineLight& light = *scene.engine.lights;
    light.PrepareFrame(scene.engine);
    EXPECT_FALSE(light.soft) << "no supersampling";
    EXPECT_EQ(light.shadow, ShadowRayToPoint);
    MaterialShader shiny(*scene.engine.defaultMaterial, *scene.engine.defaultMaterial, scene.engine);
    auto shade = [&](int flags, float x) {
        ShadeSample s = WhiteSample();
        for (float& c : s.specular) c = 1.0f;
        s.engine = &scene.engine;
        s.flags = flags;
        s.position[0] = x;
        // Facing the light: its highlight is full.
        const float d[3] = {-10 - x, 0, 100}, k = 1.0f / std::sqrt(d[0] * d[0] + 1e4f);
        for (int i = 0; i < 3; i++) s.normal[i] = 0.5f * (d[i] * k + (i == 2 ? 1.0f : 0.0f));
        const float n = 1.0f / std::sqrt(s.normal[0] * s.normal[0] + s.normal[2] * s.normal[2]);
        s.normal[0] *= n, s.normal[2] *= n;
        const uint64_t before = scene.engine.shadowRays;
        light.shade(light, s, shiny);
        EXPECT_LE(scene.engine.shadowRays - before, 1u);
        return s;
    };
    const ShadeSample blocked = shade(0x400, -10), open = shade(0x400, 10), notReceiving = shade(0, -10);
    EXPECT_NEAR(blocked.colour[0], 0.3f, 1e-3f) << "ambient alone";
    EXPECT_EQ(blocked.specularSum[0], 0.0f);
    EXPECT_GT(open.colour[0], 1.0f);
    EXPECT_GT(open.specularSum[0], 0.5f);
    EXPECT_NEAR(notReceiving.colour[0], open.colour[0], 0.05f);
    EXPECT_GT(notReceiving.specularSum[0], 0.5f);
}

// Sample counts from a project file are brought into range before their
// weights are taken: none, more than the fixed pattern holds, or fewer
// full than first samples never give a visibility outside 0..1.
TEST(ScanlineLights, SoftSampleCountsAreBroughtIntoRange)
{
    struct Case {
        int first, full;
        int expectedFirst, expectedFull;
    };
    for (const Case& c : {Case{0, 12, 1, 12}, Case{20, 40, 16, 16}, Case{5, 3, 5, 5}, Case{3, 40, 3, 16}}) {
        ShadowScene scene(true);
        ScanlineLight& light = scene.Light(1, true, c.first, c.full);
        EXPECT_EQ(light.shadow, SoftShadowToArea);
        EXPECT_EQ(light.firstSamples, c.expectedFirst) << c.first << ", " << c.full;
        EXPECT_EQ(light.fullSamples, c.expectedFull) << c.first << ", " << c.full;
        // Lit, shadowed and in the penumbra.
        int most = 0;
        for (float x : {30.0f, -30.0f, 0.5f, -0.5f, 2.0f}) {
            uint64_t rays = 0;
            const auto [visibility, lit] = scene.Shadow(40, 0, x, 0, &rays);
            EXPECT_GE(visibility, 0.0f);
            EXPECT_LE(visibility, 1.0f + 1e-6f) << x;
            EXPECT_GE(lit, 0.0f);
            EXPECT_LE(lit, 1.0f + 1e-6f);
            most = std::max(most, int(rays));
        }
        // A penumbra found by the first rays takes every ray (one first ray
        // cannot disagree with itself).
        if (c.expectedFirst > 1) EXPECT_EQ(most, c.expectedFull) << "the penumbra takes every ray";
        EXPECT_LE(most, c.expectedFull);
    }
}

// Adaptive soft shadows over a 80 x 40 grid of the plane under a soft
// point light: 3 rays a pixel away from the penumbra, 12 only in column
// blocks near it.
TEST(ScanlineLights, AdaptiveSoftShadowsCastMoreRaysOnlyNearThePenumbra)
{
    ShadowScene scene(true);
    ScanlineLight& light = scene.Light(1, true);
    ASSERT_EQ(light.shadow, SoftShadowToArea);
    // The penumbra: x from -10 to 10 (the light's points lie within 10 of
    // it, the blocker's edge halfway down at x = 0).
    constexpr int kWidth = 80, kHeight = 40;
    std::vector<uint64_t> columnRays(kWidth, 0);
    uint64_t most = 0;
    for (int y = 0; y < kHeight; y++) {
        light.AdvanceRow(scene.engine, y);
        for (int x = 0; x < kWidth; x++) {
            uint64_t rays = 0;
            const float px = float(x) - 40.0f + 0.5f;
            const auto [visibility, lit] = scene.Shadow(x, y, px, float(y), &rays);
            columnRays[x] += rays;
            most = std::max(most, rays);
            if (px < -12.0f) EXPECT_NEAR(visibility, 0.25f, 1e-5f) << x;
            if (px > 12.0f) EXPECT_FLOAT_EQ(visibility, 1.0f) << x;
        }
    }
    EXPECT_EQ(most, 12u);
    for (int x = 0; x < kWidth; x++) {
        const float px = float(x) - 40.0f + 0.5f;
        const double mean = double(columnRays[x]) / kHeight;
        // Column blocks of four reaching no nearer than 4 units to the penumbra.
        if (std::fabs(px) > 16.0f)
            EXPECT_NEAR(mean, 3.0, 0.3) << "column " << x;
        if (mean > 3.3) EXPECT_LT(std::fabs(px), 16.0f) << "column " << x;
    }
}

// A soft infinite light samples a cone; random sampling keeps its cursor per
// column block in the engine.
TEST(ScanlineLights, ConeAndRandomSoftShadows)
{
    {
        ShadowScene scene(true);
        ScanlineLight& light = scene.Light(0, true);
        EXPECT_EQ(light.shadow, SoftShadowAlongCone);
        EXPECT_NEAR(scene.Shadow(0, 0, -30, 0).first, 0.25f, 1e-5f);
        EXPECT_FLOAT_EQ(scene.Shadow(0, 0, 30, 0).first, 1.0f);
    }
    ShadowScene scene(true);
    scene.light.randomSampling = true;
    ScanlineLight& light = scene.Light(1, true, 3, 40);
    scene.engine.PrepareColumnSamples();
    EXPECT_EQ(light.shadow, SoftShadowRandom);
    EXPECT_EQ(light.fullSamples, 40) << "random sampling is not held to the pattern";
    uint64_t rays = 0;
    EXPECT_NEAR(scene.Shadow(8, 0, -30, 0, &rays).first, 0.25f, 1e-5f);
    EXPECT_EQ(rays, 3u);
    EXPECT_EQ(scene.engine.columnSampleStarts[2], 3);
    // In the penumbra some pixel's first rays disagree and it takes 40.
    uint64_t most = 0;
    for (int x = 0; x < 40; x++) {
        const auto [visibility, lit] = scene.Shadow(x, 0, float(x % 5) - 2.0f, 0, &rays);
        most = std::max(most, rays);
        EXPECT_GE(visibility, 0.25f);
        EXPECT_LE(visibility, 1.0f);
        if (rays == 40) {
            EXPECT_GT(visibility, 0.25f);
            EXPECT_LT(visibility, 1.0f);
            EXPECT_GT(lit, 0.0f);
        }
    }
    EXPECT_EQ(most, 40u);
}
