#include "draw/Draw3D.h"
#include "draw/Material.h"
#include "model/Bitmap.h"
#include "model/LightParameters.h"
#include "render/MaterialShader.h"
#include "render/Scanline.h"
#include "render/ScanlineLight.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <thread>
#include <vector>

// Two Newton steps from the bit-level guess: the relative error stays below
// 5e-6 over the whole normal range (the guess is within 3.5 %, each step
// squares the error and multiplies it by 1.5).
TEST(ScanlineBase, FastInverseSqrtOverTheWholeRange)
{
    auto check = [](float x) {
        const double exact = 1.0 / std::sqrt(double(x));
        EXPECT_NEAR(FastInverseSqrt(x) / exact, 1.0, 5e-6) << x;
    };
    for (float x : {1e-30f, 1e-20f, 1e-6f, 0.25f, 1.0f, 2.0f, 3.0f, 12345.0f, 1e20f, 1e30f}) check(x);
    std::mt19937 random(94);
    std::uniform_real_distribution<double> exponent(-30.0, 30.0);
    for (int i = 0; i < 20000; i++) check(float(std::pow(10.0, exponent(random))));
}

// On a 200-pixel window the supersampling raster is 0..807 across; the
// first three rows of the frame's projection grow by 4 and by 808 / 800,
// once a frame; switching off keeps the scaling until the next frame.
TEST(ScanlineBase, SetAntialiasScalesTheWindowAndProjectionOnceAFrame)
{
    Scanline engine;
    float projection[16];
    for (int i = 0; i < 16; i++) projection[i] = float(i + 1);
    engine.Environment(nullptr, projection, 0, 0, 199, 149);
    engine.SetAntialias(true);
    engine.SetAntialias(true);
    EXPECT_EQ(engine.windowX0, 0);
    EXPECT_EQ(engine.windowX1, 807);
    EXPECT_EQ(engine.windowY1, 4 * 149 + 3 + 8);
    const float factor = 4.0f * (808.0f / 800.0f);
    for (int i = 0; i < 16; i++) {
        const bool scaled = i % 4 != 3;
        EXPECT_NEAR(engine.frameProjection[i], projection[i] * (scaled ? factor : 1.0f), 1e-4f) << i;
    }
    engine.SetAntialias(false);
    EXPECT_FALSE(engine.antialias);
    EXPECT_EQ(engine.windowX1, 807);
    EXPECT_NEAR(engine.frameProjection[0], factor, 1e-5f);
    engine.EndFrame();
    engine.Environment(nullptr, projection, 0, 0, 199, 149);
    EXPECT_EQ(engine.windowX1, 199);
    EXPECT_EQ(engine.frameProjection[0], 1.0f);
}

// Each record takes its size rounded up to 4 plus 4 for the stored size; a
// request that fills a whole buffer takes a fresh block; EndFrame frees
// every block (the leak checker would see one left behind).
TEST(ScanlineBase, FrameAllocCarvesBlocksAndEndFrameFreesThem)
{
    Scanline engine;
    engine.Environment(nullptr, nullptr, 0, 0, 9, 9);
    auto* first = static_cast<uint8_t*>(engine.FrameAlloc(0));
    ASSERT_NE(first, nullptr);
    ASSERT_NE(engine.FrameBlocks(), nullptr);
    EXPECT_EQ(engine.FrameBlocks()->freeBytes, FrameBlock::kBufferSize - 4);
    auto* second = static_cast<uint8_t*>(engine.FrameAlloc(5));
    EXPECT_EQ(second, first + 4);
    EXPECT_EQ(engine.FrameBlocks()->freeBytes, FrameBlock::kBufferSize - 4 - 12);
    void* whole = engine.FrameAlloc(FrameBlock::kLargestRequest);
    ASSERT_NE(whole, nullptr);
    ASSERT_NE(engine.FrameBlocks()->next, nullptr);
    EXPECT_EQ(engine.FrameBlocks()->freeBytes, 0);
    // Small records still fit the first block, first fit along the chain.
    EXPECT_EQ(engine.FrameAlloc(8), static_cast<void*>(second + 12));
    // Records holding pointers get their alignment.
    EXPECT_EQ(reinterpret_cast<uintptr_t>(engine.FrameAllocAligned(20, 8)) % 8, 0u);
    engine.EndFrame();
    EXPECT_EQ(engine.FrameBlocks(), nullptr);
}

#ifdef NDEBUG
// In the program a request no block can hold is refused, never carved.
TEST(ScanlineBase, FrameAllocRefusesARequestLargerThanABlock)
{
    Scanline engine;
    EXPECT_EQ(engine.FrameAlloc(FrameBlock::kLargestRequest + 1), nullptr);
    EXPECT_EQ(engine.FrameAlloc(-1), nullptr);
}
#else
TEST(ScanlineBaseDeathTest, FrameAllocStopsOnARequestLargerThanABlock)
{
    Scanline engine;
    EXPECT_DEATH(engine.FrameAlloc(FrameBlock::kLargestRequest + 1), "");
}
#endif

// One shader per material record and frame; null materials select the
// default record (front) and the front material (back); the shaders' flags
// reach the engine's.
TEST(ScanlineBase, MaterialSelectionAndShadersOfAFrame)
{
    Scanline engine;
    engine.Environment(nullptr, nullptr, 0, 0, 9, 9);
    engine.textures = true;
    MaterialProperties red, bumpy;
    red.diffuseColor = {255, 0, 0, 255};
    bumpy.SetTextureName(CHANNEL_BUMPMAP, "bumps");
    MaterialShader* shader = engine.GetMaterialShader(&red);
    EXPECT_EQ(engine.GetMaterialShader(&red), shader);
    EXPECT_EQ(shader->next, nullptr) << "built once";
    EXPECT_FLOAT_EQ(shader->diffuseColour[0], 1.0f);

    engine.SetFrontMaterial(nullptr);
    EXPECT_EQ(engine.frontMaterial, engine.defaultMaterial.get());
    engine.SetFrontMaterial(&red);
    EXPECT_EQ(engine.frontShader, shader);
    EXPECT_EQ(engine.frontColour, 0xFF0000FFu);
    engine.SetBackMaterial(nullptr);
    EXPECT_EQ(engine.backMaterial, &red);
    EXPECT_EQ(engine.backShader, shader);
    EXPECT_FALSE(engine.bumpMapping);
    engine.SetBackMaterial(&bumpy);
    EXPECT_TRUE(engine.bumpMapping);
    EXPECT_FALSE(engine.normalMapping);
    EXPECT_EQ(engine.textureChannelMask, 1 << CHANNEL_BUMPMAP);

    engine.EndFrame();
    EXPECT_EQ(engine.shaders, nullptr);
    EXPECT_EQ(engine.frontShader, nullptr);
    engine.Environment(nullptr, nullptr, 0, 0, 9, 9);
    MaterialShader* again = engine.GetMaterialShader(&red);
    EXPECT_EQ(again->material, &red);
    EXPECT_EQ(engine.shaders, again);
    EXPECT_EQ(again->next, nullptr) << "a frame starts without shaders";
}

// The background bytes come back at every frame, whatever the renderer
// wrote in the last one.
TEST(ScanlineBase, EveryFrameStartsWithTheDefaultBackground)
{
    Scanline engine;
    const uint8_t expected[4] = {0x66, 0x66, 0x99, 0xFF};
    for (int frame = 0; frame < 2; frame++) {
        engine.Environment(nullptr, nullptr, 0, 0, 9, 9);
        for (int i = 0; i < 4; i++) EXPECT_EQ(engine.background[i], expected[i]) << frame << " " << i;
        engine.background[0] = engine.background[3] = 0;
        engine.EndFrame();
    }
}

namespace {

// A lit, shadowed frame of two quads rendered by one engine: a ground
// square that receives shadows and a smaller one above it that casts them,
// under a ray-traced point light.
std::vector<uint8_t> RenderShadowedQuads(Scanline& engine)
{
    TBBitmap24 image(32, 32, nullptr, 32);
    engine.SetTarget(&image);
    engine.Environment(nullptr, nullptr, 0, 0, 31, 31);
    engine.SetOrtho(-10, 10, -10, 10, -100, 100);
    engine.shadows = true;
    LightParameters light;
    light.kind = LIGHT_LOCAL;
    light.direction = {0, 0, -1};
    light.castShadow = light.rayTracedShadow = true;
    light.percentShadow = 100;
    light.outerRadius = 1000.0f;
    engine.AddLight(30, 0, 50, &light);
    engine.SetFrontMaterial(nullptr);
    engine.normal[2] = 1.0f;
    auto quad = [&](float half, float z) {
        const float corners[4][2] = {{-half, -half}, {-half, half}, {half, half}, {half, -half}};
        engine.Begin(DRAW_QUADS);
        for (const auto& c : corners) engine.Vertex(c[0], c[1], z);
        engine.End();
    };
    engine.primitiveFlags[0] = true;
    quad(10, 0);
    engine.primitiveFlags[0] = false;
    engine.primitiveFlags[1] = true;
    quad(3, 10);
    engine.RenderFrame();
    engine.EndFrame();
    engine.SetTarget(nullptr);
    return image.pixels;
}

} // namespace

// Two engines render at once on two threads (the first lights of the
// process made on both), each with its own arena, cursor and occluders:
// both pictures equal the one rendered alone.
TEST(ScanlineBase, TwoEnginesRenderAtOnceOnTwoThreads)
{
    std::vector<uint8_t> pictures[2];
    std::thread render([&] {
        Scanline engine;
        pictures[0] = RenderShadowedQuads(engine);
    });
    {
        Scanline engine;
        pictures[1] = RenderShadowedQuads(engine);
    }
    render.join();
    Scanline alone;
    const std::vector<uint8_t> expected = RenderShadowedQuads(alone);
    EXPECT_EQ(pictures[0], expected);
    EXPECT_EQ(pictures[1], expected);
}

// The render shows the blocker's shadow where the light puts it: on the
// ground left of the blocker (light at x = 30, blocker at height 10 of 50)
// only the ambient light is left; beside it and right of it the ground is
// lit. Red bytes of the 32 x 32 picture over 20 units.
TEST(ScanlineBase, ARenderShowsRayTracedShadows)
{
    Scanline engine;
    const std::vector<uint8_t> picture = RenderShadowedQuads(engine);
    auto red = [&](float x, float y) {
        const int px = int((x + 10.0f) * 1.6f), py = int((y + 10.0f) * 1.6f);
        return int(picture[(size_t(py) * 32 + size_t(px)) * 4 + 2]);
    };
    // 224 / 255 x 0.3 x (0.2 scene + 0.3 light ambient) = 0.132.
    EXPECT_NEAR(red(-7, 0), 33, 2) << "in the shadow";
    EXPECT_GT(red(-7, 7), 150) << "beside the shadow";
    EXPECT_GT(red(7, 0), 150) << "right of the blocker";
    EXPECT_NEAR(red(-7, 7), red(7, 7), 20);
}
