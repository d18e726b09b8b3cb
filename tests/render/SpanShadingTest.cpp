#include "draw/Draw3D.h"
#include "draw/Material.h"
#include "model/Bitmap.h"
#include "model/LightParameters.h"
#include "render/MaterialShader.h"
#include "render/Scanline.h"
#include "render/SpanShading.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace {

// Every pixel of the span gets the colour sum c, specular sum s and alpha a.
void FixedSample(const MaterialShader& shader, ShadeSample& sample)
{
    for (int i = 0; i < 3; i++) {
        sample.colour[i] = shader.diffuseColour[i];
        sample.specularSum[i] = shader.specularColour[i];
    }
    sample.alpha = shader.alpha;
}

struct SpanFixture {
    SpanFixture(float r, float g, float b, float specular, float alpha) : shader(material, material, engine)
    {
        engine.Environment(nullptr, nullptr, 0, 0, 9, 9);
        shader.diffuseColour[0] = r, shader.diffuseColour[1] = g, shader.diffuseColour[2] = b;
        for (float& c : shader.specularColour) c = specular;
        shader.alpha = alpha;
        shader.shade = FixedSample;
        span.shader = &shader;
        span.inverseW.a = 1.0f;
    }
    // Row of 8 pixels of the word old, shaded from x0 to x1 without lights.
    std::vector<uint32_t> Shade(uint32_t old, int x0, int x1)
    {
        std::vector<uint32_t> row(8, old);
        ShadeSpanLit(span, engine, row.data(), x0, 0, x1);
        return row;
    }

    Scanline engine;
    MaterialProperties material;
    MaterialShader shader;
    ShadeSpan span;
};

} // namespace

// The pixel write: opaque overwrites with alpha 255, half alpha blends over
// the old pixel and adds the specular sum in full, sums saturate.
TEST(SpanShading, PixelsAreWrittenByAlpha)
{
    struct Case {
        float r, g, b, specular, alpha;
        uint32_t old, expected;  // 0xAARRGGBB: the bytes blue, green, red, alpha
    };
    const Case cases[] = {
        {0.2f, 0.4f, 0.6f, 0.0f, 1.0f, 0xFFFFFFFF, 0xFF336699},
        {0.0f, 0.0f, 0.0f, 0.1f, 0.5f, 0xFFFFFFFF, 0xFF999999},  // 127.5 + 25.5
        {1.5f, -0.5f, 0.5f, 0.0f, 1.0f, 0x00000000, 0xFFFF007F},
        {0.0f, 0.0f, 0.0f, 0.0f, -1.0f, 0x80FFFFFF, 0x80FFFFFF},  // below 0: nothing of it
        {1.0f, 1.0f, 1.0f, 0.0f, 0.25f, 0x00000000, 0x3F3F3F3F},
    };
    for (const Case& c : cases) {
        SpanFixture f(c.r, c.g, c.b, c.specular, c.alpha);
        const std::vector<uint32_t> row = f.Shade(c.old, 2, 5);
        for (int x = 0; x < 8; x++)
            EXPECT_EQ(row[x], x >= 2 && x <= 5 ? c.expected : c.old) << std::hex << c.expected << " at " << x;
    }
    SpanFixture f(1, 1, 1, 0, 1);
    EXPECT_EQ(f.Shade(0x12345678, 5, 4), std::vector<uint32_t>(8, 0x12345678)) << "x0 > x1 writes nothing";
}

// Depth: (-z - near) x 255 / (far - near), 0 at the near distance and 255
// beyond the far one; z is the eye z form over the 1/w form.
TEST(SpanShading, DepthSpansWriteGreys)
{
    Scanline engine;
    engine.depthNear = 100.0f, engine.depthFar = 355.0f;
    engine.depthScale = 255.0f / 255.0f;
    ShadeSpan span;
    span.inverseW = {0.5f, 0.0f};
    span.depth = {-50.0f, -25.0f};  // z = -100 - 50 x
    std::vector<uint32_t> row(8, 0xDEADBEEF);
    WriteDepthSpan(span, engine, row.data(), 0, 0, 6);
    const uint32_t expected[8] = {0, 50, 100, 150, 200, 250, 255, 0xDEADBEEF};
    for (int x = 0; x < 8; x++) EXPECT_EQ(row[x], expected[x] == 0xDEADBEEF ? expected[x] : expected[x] * 0x01010101u) << x;
    WriteDepthSpan(span, engine, row.data(), 7, 0, 6);
    EXPECT_EQ(row[7], 0xDEADBEEFu);
}

namespace {

// A quad tilted about y in front of an orthographic view, rendered with a
// depth image: eye z = -300 - 0.5 x at eye x.
struct TiltedQuad {
    TiltedQuad() : image(40, 30, nullptr, 32), depth(40, 30, nullptr, 32)
    {
        engine.SetTarget(&image);
        engine.depthImage = &depth;
        engine.depthNear = 200.0f, engine.depthFar = 500.0f;
        engine.Environment(nullptr, nullptr, 0, 0, 39, 29);
        engine.SetOrtho(-20, 20, -15, 15, 1, 1000);
        engine.SetFrontMaterial(nullptr);
        engine.normal[2] = 1.0f;
        const float corners[4][2] = {{-15, -10}, {-15, 10}, {15, 10}, {15, -10}};
        engine.Begin(DRAW_QUADS);
        for (const auto& c : corners) engine.Vertex(c[0], c[1], -300.0f - 0.5f * c[0]);
        engine.End();
        engine.RenderFrame();
        engine.EndFrame();
    }
    Scanline engine;
    TBBitmap24 image, depth;
};

} // namespace

// The depth image of a render through the depth spans is the grey of the
// surface's eye distance at each pixel centre (within one level), 255
// where no surface is.
TEST(SpanShading, ARendersDepthImageFollowsTheSurface)
{
    TiltedQuad quad;
    int covered = 0;
    for (int y = 0; y < 30; y++)
        for (int x = 0; x < 40; x++) {
            const uint8_t* p = quad.depth.Row(y) + 4 * x;
            const float eyeX = float(x) + 0.5f - 20.0f, eyeY = float(y) + 0.5f - 15.0f;
            if (std::fabs(eyeX) > 14.5f || std::fabs(eyeY) > 9.5f) {
                if (std::fabs(eyeX) > 15.5f || std::fabs(eyeY) > 10.5f) EXPECT_EQ(p[0], 255) << x << "," << y;
                continue;
            }
            covered++;
            const float grey = (300.0f + 0.5f * eyeX - 200.0f) * 255.0f / 300.0f;
            EXPECT_NEAR(float(p[0]), grey, 1.0f) << x << "," << y;
            EXPECT_EQ(p[0], p[3]);
        }
    EXPECT_EQ(covered, 30 * 20);
}
