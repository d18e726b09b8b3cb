#include "draw/Material.h"
#include "model/Bitmap.h"
#include "model/TextureObject.h"
#include "render/MaterialShader.h"
#include "render/Scanline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>

namespace {

// A 4 x 4 texture of one colour (bytes red, green, blue, alpha).
std::unique_ptr<TextureObject> UniformTexture(uint8_t r, uint8_t g, uint8_t b, uint8_t a = 255)
{
    auto image = std::make_unique<TBBitmap24>(4, 4, nullptr, 32);
    for (int y = 0; y < 4; y++)
        for (int x = 0; x < 4; x++) {
            uint8_t* p = image->Row(y) + 4 * x;
            p[0] = b, p[1] = g, p[2] = r, p[3] = a;
        }
    return std::make_unique<TextureObject>("uniform", std::move(image));
}

// Red ambient, green diffuse, blue specular and white emissive colours,
// every factor 0.5, nothing inherited, the ambient colour its own.
MaterialProperties& Primaries(MaterialProperties& m)
{
    m.ambientColor = {255, 0, 0, 255};
    m.diffuseColor = {0, 255, 0, 255};
    m.specularColor = {0, 0, 255, 255};
    m.emissiveColor = {255, 255, 255, 255};
    m.ambientFactor = m.diffuseFactor = m.specularFactor = m.emissiveFactor = 0.5f;
    for (bool& inherited : m.inherit) inherited = false;
    m.lockAmbientToDiffuse = false;
    return m;
}

void Use(MaterialProperties& m, int channel, TextureObject* texture, int percent = -1)
{
    m.SetTextureName(channel, "uniform");
    m.channels[channel].texture = texture;
    if (percent >= 0) m.channels[channel].percent = percent;
}

// A sample facing the viewer 10 units away, tangent along x.
ShadeSample Facing(ScanlineBase& engine)
{
    ShadeSample s;
    s.engine = &engine;
    s.position[2] = -10.0f;
    s.u = s.v = 0.5f;
    return s;
}

void ExpectVector(const float* got, float x, float y, float z, const char* what)
{
    const float k = 1.0f / std::sqrt(x * x + y * y + z * z);
    EXPECT_NEAR(got[0], x * k, 2e-4f) << what;
    EXPECT_NEAR(got[1], y * k, 2e-4f) << what;
    EXPECT_NEAR(got[2], z * k, 2e-4f) << what;
}

class MaterialShaderTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        engine.Environment(nullptr, nullptr, 0, 0, 9, 9);
        engine.textures = true;
    }
    void TearDown() override { engine.EndFrame(); }

    Scanline engine;
    // (0.2, 0.4, 0.6) at half alpha.
    std::unique_ptr<TextureObject> texture = UniformTexture(51, 102, 153, 128);
};

} // namespace

// The specular cut-off is where the power falls below 1/512.
TEST_F(MaterialShaderTest, ShininessGivesTheSpecularCutoff)
{
    MaterialProperties m;
    m.phongSize = 10.0f;
    m.inherit[INHERIT_PHONG_SIZE] = false;
    EXPECT_NEAR(MaterialShader(m, m, engine).specularCutoff, 0.5359f, 1e-4f);
    m.phongSize = 20.0f;
    EXPECT_NEAR(MaterialShader(m, m, engine).specularCutoff, 0.7320f, 1e-4f);
}

// The operation follows the channels in use and their amounts; without
// the engine's texture flag every material is plain.
TEST_F(MaterialShaderTest, TheShadingOperationFollowsTheChannels)
{
    struct Case {
        int channel, percent;
        MaterialShader::ShadeOperation expected;
    };
    const Case cases[] = {
        {CHANNEL_DIFFUSE, 100, ShadeDiffuseTexture},     {CHANNEL_DIFFUSE, 60, ShadeDiffuseTextureBlend},
        {CHANNEL_BUMPMAP, 30, ShadeTextured},            {CHANNEL_BUMPMAP, 60, ShadeTexturedBlend},
        {CHANNEL_SPECULAR, 100, ShadeTextured},          {CHANNEL_SPECULAR, 99, ShadeTexturedBlend},
        {CHANNEL_ENVIRONMENT, 100, ShadeTexturedReflection},
    };
    for (const Case& c : cases) {
        MaterialProperties m;
        Use(m, c.channel, texture.get(), c.percent);
        const MaterialShader shader(m, m, engine);
        EXPECT_EQ(shader.shade, c.expected) << c.channel << " at " << c.percent;
        EXPECT_EQ(shader.channelMask, 1 << c.channel);
        engine.textures = false;
        EXPECT_EQ(MaterialShader(m, m, engine).shade, ShadePlain);
        EXPECT_EQ(MaterialShader(m, m, engine).channelMask, 0);
        engine.textures = true;
    }
    MaterialProperties plain;
    EXPECT_EQ(MaterialShader(plain, plain, engine).shade, ShadePlain);
}

// Each channel in turn on the primaries material with the texture (0.2,
// 0.4, 0.6): the sample the formulas give.
TEST_F(MaterialShaderTest, EachChannelShadesAsItsFormulaSays)
{
    const float t[3] = {0.2f, 0.4f, 0.6f};
    for (int channel = 0; channel < kTextureChannelCount; channel++) {
        MaterialProperties m;
        Use(Primaries(m), channel, texture.get());
        const MaterialShader shader(m, m, engine);
        ShadeSample s = Facing(engine);
        shader.shade(shader, s);
        float ambient[3] = {1, 0, 0}, diffuse[3] = {0, 1, 0}, specular[3] = {0, 0, 1}, emissive[3] = {1, 1, 1};
        float extra[3] = {0, 0, 0};
        float* replaced[4] = {ambient, diffuse, specular, emissive};
        if (channel < 4)
            for (int i = 0; i < 3; i++) replaced[channel][i] = t[i];
        if (channel == CHANNEL_ENVIRONMENT)
            for (int i = 0; i < 3; i++) extra[i] = t[i];
        for (int i = 0; i < 3; i++) {
            EXPECT_NEAR(s.ambient[i], ambient[i] * 0.5f, 2e-3f) << channel << " " << i;
            EXPECT_NEAR(s.diffuse[i], diffuse[i] * 0.5f, 2e-3f) << channel << " " << i;
            EXPECT_NEAR(s.specular[i], specular[i] * 0.5f, 2e-3f) << channel << " " << i;
            EXPECT_NEAR(s.colour[i], emissive[i] * 0.5f + ambient[i] * 0.5f * 0.2f + extra[i], 2e-3f)
                << channel << " " << i;
            EXPECT_EQ(s.specularSum[i], 0.0f);
        }
        // Transparency: the average of the texture over (a, a, a).
        EXPECT_NEAR(s.alpha, channel == CHANNEL_TRANSPARENCY ? 0.4f : 1.0f, 2e-3f) << channel;
        // With N = z and T = x, the third axis B = N x T = y.
        if (channel == CHANNEL_BUMPMAP)
            ExpectVector(s.normal, 2 * t[2] - 1, 2 * t[1] - 1, t[0], "bump");  // (2b-1) T + (2g-1) B + r N
        else if (channel == CHANNEL_NORMALMAP)
            ExpectVector(s.normal, 2 * t[1] - 1, -(2 * t[0] - 1), t[2], "normal map");  // g T - (2r-1) B + b N
        else
            ExpectVector(s.normal, 0, 0, 1, "unchanged");
    }
}

// Amounts below full blend the texture with the material's own value; the
// bump channel's amount 60 doubles its tangent terms.
TEST_F(MaterialShaderTest, AmountsBlendTextureAndMaterial)
{
    MaterialProperties m;
    Use(Primaries(m), CHANNEL_DIFFUSE, texture.get(), 60);
    MaterialShader shader(m, m, engine);
    ShadeSample s = Facing(engine);
    shader.shade(shader, s);
    EXPECT_NEAR(s.diffuse[0], (0.6f * 0.2f + 0.4f * 0.0f) * 0.5f, 2e-3f);
    EXPECT_NEAR(s.diffuse[1], (0.6f * 0.4f + 0.4f * 1.0f) * 0.5f, 2e-3f);
    EXPECT_NEAR(s.alpha, 1.0f, 1e-6f) << "alpha mode 0 keeps the material's";

    MaterialProperties bumpy;
    Use(Primaries(bumpy), CHANNEL_BUMPMAP, texture.get(), 60);
    MaterialShader bumps(bumpy, bumpy, engine);
    s = Facing(engine);
    bumps.shade(bumps, s);
    ExpectVector(s.normal, 2 * (2 * 0.6f - 1), 2 * (2 * 0.4f - 1), 0.2f, "doubled bump");

    MaterialProperties faded;
    Use(Primaries(faded), CHANNEL_TRANSPARENCY, texture.get(), 50);
    MaterialShader fade(faded, faded, engine);
    s = Facing(engine);
    fade.shade(fade, s);
    EXPECT_NEAR(s.alpha, 0.5f * 0.4f + 0.5f * 1.0f, 2e-3f);
}

// Blend and alpha modes of a channel: replace, multiply ("darken") and add
// ("lighten"), each plain, layered by the texture's alpha, or with the
// texture's alpha as the result's.
TEST_F(MaterialShaderTest, BlendAndAlphaModesOfAChannel)
{
    const float c[3] = {0.5f, 0.5f, 0.5f};
    const float t = 0.2f, a = 128.0f / 255.0f;  // red of the texture and its alpha
    struct Case {
        int32_t blend, alpha;
        float red, resultAlpha;
    };
    const Case cases[] = {
        {BLEND_DECAL, ALPHA_NONE, t, 1.0f},
        {BLEND_DARKEN, ALPHA_NONE, 0.5f * t, 1.0f},
        {BLEND_LIGHTEN, ALPHA_NONE, 0.5f + t, 1.0f},
        {BLEND_DECAL, ALPHA_LAYER, 0.5f + (t - 0.5f) * a, 1.0f},
        {BLEND_DARKEN, ALPHA_LAYER, 0.5f * (1 - a + t * a), 1.0f},
        {BLEND_LIGHTEN, ALPHA_LAYER, 0.5f + t * a, 1.0f},
        {BLEND_DECAL, ALPHA_FINAL, t, a},
    };
    for (const Case& k : cases) {
        TextureChannel channel;
        channel.texture = texture.get();
        channel.blendMode = k.blend;
        channel.alphaMode = k.alpha;
        const ShadeColour out = ApplyTextureChannel(channel, c, 0.5f, 0.5f);
        EXPECT_NEAR(out.r, k.red, 2e-3f) << k.blend << " " << k.alpha;
        EXPECT_NEAR(out.a, k.resultAlpha, 2e-3f) << k.blend << " " << k.alpha;
    }
    // Alpha mode 2 on the diffuse channel: the texture's alpha is the surface's.
    MaterialProperties m;
    Use(Primaries(m), CHANNEL_DIFFUSE, texture.get());
    m.channels[CHANNEL_DIFFUSE].alphaMode = ALPHA_FINAL;
    MaterialShader shader(m, m, engine);
    ShadeSample s = Facing(engine);
    shader.shade(shader, s);
    EXPECT_NEAR(s.alpha, a, 2e-3f);
}

// An environment picture is looked up in the world direction of the
// reflected view: a view turned about y turns the lookup with it.
TEST_F(MaterialShaderTest, TheReflectionIsLookedUpInWorldSpace)
{
    // A latitude-longitude picture: left half black, right half white, so
    // the lookup's u tells the direction's side.
    auto image = std::make_unique<TBBitmap24>(8, 8, nullptr, 32);
    for (int y = 0; y < 8; y++)
        for (int x = 0; x < 8; x++) {
            uint8_t* p = image->Row(y) + 4 * x;
            p[0] = p[1] = p[2] = x < 4 ? 0 : 255;
            p[3] = 255;
        }
    TextureObject halves("halves", std::move(image));
    MaterialProperties m;
    Use(Primaries(m), CHANNEL_ENVIRONMENT, &halves);
    m.emissiveFactor = m.ambientFactor = 0.0f;
    auto reflected = [&](float angle) {
        // The model-view turns the world by angle about y.
        const float c = std::cos(angle), s = std::sin(angle);
        const float mv[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, 0, 0, 0, 1};
        engine.EndFrame();
        engine.Environment(mv, nullptr, 0, 0, 9, 9);
        engine.textures = true;
        MaterialShader shader(m, m, engine);
        ShadeSample sample = Facing(engine);
        shader.shade(shader, sample);
        return sample.colour[0];
    };
    // Straight back at the viewer: world +z (u = 0.5 + atan2(0, -1) / 2 pi,
    // the seam) turned a quarter each way lands in one half or the other.
    const float left = reflected(1.2f), right = reflected(-1.2f);
    EXPECT_NEAR(std::fabs(left - right), 1.0f, 0.02f) << left << " " << right;
}
