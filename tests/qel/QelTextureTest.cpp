// The ray tracer's textures: the uv test pattern, image textures with their
// blend modes and alpha, the layered texture, the panorama's mapping and
// spans, and what each shows without an image. Images are project textures
// read through their own bilinear and cube-map lookups.
#include "qel/QelTexture.h"

#include "model/Bitmap.h"

#include "QelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <memory>

namespace {

// Builds small images in memory with known texels, gives them to each kind of texture and compares
// the colours looked up with values worked out from those texels. Texture fills an image from a
// function of the pixel position, Uniform makes an image where the place sampled cannot matter,
// and At carries a u and v in a shade record. Textures are handed plain pointers, so each test
// keeps the owning pointer alive while it uses the texture. For panorama and sphere the expected
// colour comes from the image's own lookup, so those tests check how directions map to u and v,
// not the filtering.
struct Pixel {
    uint8_t r, g, b, a;
};

// A width × height project texture whose pixel (x, y) is pixel(x, y); bits
// 24 drops alpha.
std::unique_ptr<TextureObject> Texture(int32_t width, int32_t height, int32_t bits,
                                       const std::function<Pixel(int32_t, int32_t)>& pixel)
{
    auto image = std::make_unique<TBBitmap24>(width, height, nullptr, bits);
    const int step = bits / 8;
    for (int32_t y = 0; y < height; y++)
        for (int32_t x = 0; x < width; x++) {
            const Pixel c = pixel(x, y);
            // Bytes lie in the order blue, green, red and, at 32 bits, alpha. Each row is found
            // through Row(y), so nothing here depends on how rows are padded.
            uint8_t* p = image->Row(y) + step * x;
            p[0] = c.b;
            p[1] = c.g;
            p[2] = c.r;
            if (step == 4) p[3] = c.a;
        }
    return std::make_unique<TextureObject>("t", std::move(image));
}

// Four equal texels give the same colour at any u and v, however the lookup filters or wraps. At
// the default 24 bits c.a is dropped.
std::unique_ptr<TextureObject> Uniform(Pixel c, int32_t bits = 24)
{
    return Texture(2, 2, bits, [c](int32_t, int32_t) { return c; });
}

QelShadeRecord At(float u, float v)
{
    QelShadeRecord sr(nullptr, 0);
    sr.u = u;
    sr.v = v;
    return sr;
}


TEST(QelTexture, TestPatternShadesCellsAndDrawsGridLines)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case {
        float u, v;
        QelRGB expected;
    };
    // Coordinates are scaled by 256 and floored: 0.0625 gives 16, a grid line, while 1.3 gives
    // 332, whose low eight bits are 76, the same as for 0.3.
    const Case cases[] = {
        {0.3f, 0.6f, {0.3988f, 0.5494f, 1.0f}},
        {0.99f, 0.99f, {0.875f, 0.875f, 1.0f}},
        {0.51f, 0.51f, {0.5044f, 0.5044f, 1.0f}},
        {0.5f, 0.5f, {}},  // 128 is a multiple of 16: a grid line
        {0.03f, 0.03f, {0.125f, 0.125f, 1.0f}},
        {0.0f, 0.3f, {}},       // on a grid line: black
        {0.3f, 0.0625f, {}},
        {-0.3f, 0.6f, {0.6002f, 0.5494f, 1.0f}},  // floor(-76.8) = -77, low bits 179
        {1.3f, 0.6f, {0.3988f, 0.5494f, 1.0f}},   // repeats with period 1
        {1e30f, 0.6f, {}},  // huge and undefined coordinates: a grid line, no overflow
        {nan, 0.6f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.u << ", " << c.v);
        ExpectRGB(UvTestPattern(c.u, c.v), c.expected.r, c.expected.g, c.expected.b);
        // The default texture must show the same pattern when it takes u and v from the record.
        ExpectRGB(QelDefaultTexture().GetColour(At(c.u, c.v)), c.expected.r, c.expected.g, c.expected.b);
    }
}

TEST(QelTexture, ImageTextureBlendsWithItsColour)
{
    auto image = Uniform({200, 100, 50, 255});
    const float r = 200 / 255.0f, g = 100 / 255.0f, b = 50 / 255.0f;
    QelImageTexture texture;
    texture.image = image.get();
    texture.colour = {0.5f, 0.5f, 0.5f};
    struct Case {
        int32_t mode;
        QelRGB expected;
    };
    // Decal ignores the texture's colour, darken multiplies by it and lighten adds it. Mode 7 is
    // expected to give the image's colour unchanged, as decal does.
    const Case cases[] = {
        {QEL_BLEND_DECAL, {r, g, b}},
        {QEL_BLEND_DARKEN, {r * 0.5f, g * 0.5f, b * 0.5f}},
        {QEL_BLEND_LIGHTEN, {r + 0.5f, g + 0.5f, b + 0.5f}},  // may exceed 1
        {7, {r, g, b}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        texture.blendMode = c.mode;
        ExpectRGB(texture.GetColour(At(0.3f, 0.7f)), c.expected.r, c.expected.g, c.expected.b);
        ExpectRGB(texture.GetColourAt(0.8f, 0.1f), c.expected.r, c.expected.g, c.expected.b);
    }
    // 200 / 255 + 0.5 is about 1.28, so a clamp inside the texture would show up here.
    texture.blendMode = QEL_BLEND_LIGHTEN;
    EXPECT_GT(texture.GetColourAt(0.1f, 0.1f).r, 1.0f);
}

TEST(QelTexture, ImageAlphaIsTheAlphaAtThirtyTwoBitsAndTheGreyAverageAtTwentyFour)
{
    auto rgb = Uniform({200, 100, 50, 0}, 24);
    auto rgba = Uniform({200, 100, 50, 64}, 32);
    QelImageTexture texture;
    texture.image = rgb.get();
    // About 0.457. The alpha of 0 given to the 24-bit image is lost, so the answer has to come
    // from the colour channels.
    const float grey = (200 + 100 + 50) / 255.0f * 0.33333334f;
    ExpectRGB(texture.GetAlpha(At(0.4f, 0.4f)), grey, grey, grey);
    texture.image = rgba.get();
    ExpectRGB(texture.GetAlpha(At(0.4f, 0.4f)), 64 / 255.0f, 64 / 255.0f, 64 / 255.0f);
}

TEST(QelTexture, LayeredTextureShowsItsColourWhereTheImageIsClear)
{
    // Left half clear, right half opaque.
    auto image = Texture(4, 4, 32, [](int32_t x, int32_t) {
        return x < 2 ? Pixel{255, 255, 255, 0} : Pixel{200, 100, 50, 255};
    });
    QelImageTextureLayer layer;
    layer.image = image.get();
    layer.colour = {0.2f, 0.4f, 0.6f};
    layer.blendMode = QEL_BLEND_DARKEN;
    // Texel centres: columns 0 and 3 at u = 1/8 and 7/8.
    ExpectRGB(layer.GetColour(At(0.125f, 0.5f)), 0.2f, 0.4f, 0.6f);
    // u = 7/8 of four columns is 3.5, the centre of column 3, so no clear texel is mixed in.
    // Darken then gives red 0.784 · 0.2, about 0.157. Rows are all alike, so v does not matter.
    ExpectRGB(layer.GetColour(At(0.875f, 0.5f)), 200 / 255.0f * 0.2f, 100 / 255.0f * 0.4f, 50 / 255.0f * 0.6f);
}

TEST(QelTexture, PanoramaMapsLongitudeAndLatitudeOntoItsSpans)
{
    // Red grows with u, green with v: every place of the image differs.
    auto image = Texture(64, 32, 24, [](int32_t x, int32_t y) {
        // The largest values are 63 · 4 = 252 and 31 · 8 = 248, so neither channel wraps round in
        // its byte.
        return Pixel{uint8_t(x * 4), uint8_t(y * 8), 0, 255};
    });
    QelPanoramaTexture panorama;
    panorama.image = image.get();
    // The spans are the least and greatest longitude, then latitude, in degrees; the colour is
    // what directions outside them show.
    panorama.SetSpans(-180.0f, 180.0f, -90.0f, 90.0f, {0.0f, 0.0f, 1.0f});
    // Expects the direction d to land on (u, v). One column changes red by 4 / 255, about 0.016,
    // so a tolerance of 1e-3 still notices a shift of a tenth of a texel.
    auto expectAt = [&](const Point3& d, float u, float v) {
        const TextureColour s = panorama.SampleImage(u, v);
        ExpectRGB(panorama.GetColourByDirection(d), s.red, s.green, s.blue, 1e-3f);
    };
    expectAt({0.0f, 0.0f, -1.0f}, 0.5f, 0.5f);  // straight ahead: the image centre
    // Longitude is 0 along -z and 90 degrees along +x: (90 + 180) / 360 = 0.75. Latitude 45, two
    // cases below, gives (45 + 90) / 180 = 0.75.
    expectAt({1.0f, 0.0f, 0.0f}, 0.75f, 0.5f);
    expectAt({-1.0f, 0.0f, 0.0f}, 0.25f, 0.5f);
    expectAt({0.0f, 0.70710677f, -0.70710677f}, 0.5f, 0.75f);

    // Spans of 180 and 60 degrees: the zenith lies outside.
    panorama.SetSpans(-90.0f, 90.0f, -30.0f, 30.0f, {0.0f, 0.0f, 1.0f});
    ExpectRGB(panorama.GetColourByDirection({0.0f, 1.0f, 0.0f}), 0.0f, 0.0f, 1.0f);
    ExpectRGB(panorama.GetColourByDirection({0.0f, 0.0f, 1.0f}), 0.0f, 0.0f, 1.0f);  // behind
    expectAt({0.0f, 0.0f, -1.0f}, 0.5f, 0.5f);
    // (90 + 90) / 180 = 1: the limit itself counts as inside, or the blue outside colour would
    // come back.
    expectAt({1.0f, 0.0f, 0.0f}, 1.0f, 0.5f);  // the right edge of the span
}

TEST(QelTexture, MissingImagesFallBackWithoutFailing)
{
    const QelShadeRecord sr = At(0.3f, 0.6f);
    const QelRGB pattern = UvTestPattern(0.3f, 0.6f);
    QelImageTexture image;
    QelImageTextureLayer layer;
    QelSphericalTexture spherical;
    QelCubeMapTexture cube;
    QelPanoramaTexture panorama;
    // The outside colour set here is also what the panorama gives by direction when it has no
    // image.
    panorama.SetSpans(-180.0f, 180.0f, -90.0f, 90.0f, {0.1f, 0.2f, 0.3f});
    // Exact comparison is right here, because the fallback has to be the very value UvTestPattern
    // gives for the same u and v.
    EXPECT_EQ(image.GetColour(sr), pattern);
    EXPECT_EQ(image.GetAlpha(sr), pattern);
    EXPECT_EQ(image.GetColourAt(0.3f, 0.6f), pattern);
    EXPECT_EQ(layer.GetColour(sr), pattern);
    EXPECT_EQ(spherical.GetColour(sr), pattern);
    EXPECT_EQ(cube.GetColour(sr), pattern);
    // A lookup by direction falls back to a plain colour instead of the pattern: red for the cube
    // map.
    EXPECT_EQ(cube.GetColourByDirection({0.0f, 0.0f, -1.0f}), (QelRGB{1.0f, 0.0f, 0.0f}));
    EXPECT_EQ(panorama.GetColour(sr), pattern);
    EXPECT_EQ(panorama.GetColourByDirection({0.0f, 0.0f, -1.0f}), (QelRGB{0.1f, 0.2f, 0.3f}));
}

TEST(QelTexture, DirectionalAndSphericalTexturesHaveNoAlphaOfTheirOwn)
{
    auto image = Uniform({10, 20, 30, 255});
    QelSphericalTexture spherical;
    QelCubeMapTexture cube;
    QelPanoramaTexture panorama;
    spherical.image = cube.image = panorama.image = image.get();
    const QelShadeRecord sr = At(0.5f, 0.5f);
    // The list's type is spelled out because pointers to three different classes give the compiler
    // no common element type to deduce. The expected value is a constant unrelated to the image's
    // 10, 20, 30.
    for (const QelTexture* t : std::initializer_list<const QelTexture*>{&spherical, &cube, &panorama})
        EXPECT_EQ(t->GetAlpha(sr), (QelRGB{1.0f, 1.0f, 0.0f}));
}

TEST(QelTexture, SphericalTextureLooksUpTheNormalsLongitudeAndLatitude)
{
    auto image = Texture(64, 32, 24, [](int32_t x, int32_t y) {
        return Pixel{uint8_t(x * 4), uint8_t(y * 8), 0, 255};
    });
    QelSphericalTexture spherical;
    spherical.image = image.get();
    struct Case {
        Point3 normal;
        float u, v;
    };
    // The normal's z is turned round before the lookup; lengths do not matter.
    const Case cases[] = {
        {{0.0f, 0.0f, -2.0f}, 0.5f, 0.5f},
        {{1.0f, 0.0f, 0.0f}, 0.75f, 0.5f},
        {{0.0f, 3.0f, -3.0f}, 0.5f, 0.75f},
        {{0.0f, -0.70710677f, -0.70710677f}, 0.5f, 0.25f},
    };
    // In the third case y and the turned z are equal, so the latitude is 45 degrees and v = (45 +
    // 90) / 180 = 0.75; the fourth has -45 and v = 0.25.
    for (const Case& c : cases) {
        // u and v are not set on the record: the normal alone has to decide the place in the
        // image.
        QelShadeRecord sr(nullptr, 0);
        sr.normal = c.normal;
        const TextureColour s = image->SampleBilinear(c.u, c.v);
        SCOPED_TRACE(testing::Message() << c.u << ", " << c.v);
        ExpectRGB(spherical.GetColour(sr), s.red, s.green, s.blue, 2e-3f);
    }
}

}  // namespace
