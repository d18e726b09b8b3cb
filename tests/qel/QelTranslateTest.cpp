// Program materials as the ray tracer shades them: the class each becomes,
// the values read from its attributes and their limits, the textured and
// blended BRDFs of its channels, and the reflection of the Kx materials.
#include "qel/QelTranslate.h"

#include "draw/Material.h"
#include "foundation/Attribute.h"
#include "model/Bitmap.h"
#include "model/TextureObject.h"
#include "qel/QelLight.h"
#include "qel/QelShape.h"
#include "qel/QelTexture.h"
#include "qel/QelTracer.h"
#include "qel/QelWorld.h"

#include "QelTestMaterials.h"
#include "QelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <typeinfo>

namespace {

// A 2 × 2 project texture of one colour and alpha at 24 or 32 bits.
std::unique_ptr<TextureObject> FlatTexture(uint8_t r, uint8_t g, uint8_t b, uint8_t a, int32_t bits)
{
    // The bitmap holds the bytes of each pixel in the order blue, green, red, then alpha at 32
    // bits. At 24 bits the alpha argument is dropped, so the same call can make a texture with or
    // without an alpha channel.
    auto image = std::make_unique<TBBitmap24>(2, 2, nullptr, bits);
    // Bytes per pixel: 3 at 24 bits, 4 at 32. It is both the stride within a row and the test for
    // whether there is an alpha byte to write.
    const int step = bits / 8;
    for (int32_t y = 0; y < 2; y++)
        for (int32_t x = 0; x < 2; x++) {
            // The address starts from Row(y) for each row, so the helper depends neither on row
            // padding nor on the order in which rows lie in memory.
            uint8_t* p = image->Row(y) + step * x;
            p[0] = b;
            p[1] = g;
            p[2] = r;
            if (step == 4) p[3] = a;
        }
    // The texture object takes over the bitmap, and the caller owns the texture object. Channels
    // receive a bare pointer to it, so the caller must keep it alive until the translated material
    // has been used.
    return std::make_unique<TextureObject>("t", std::move(image));
}

// Adds a float attribute to the material. The type matters as well as the name: the "integer IOR"
// case shows that the same name with an integer value is not read.
void SetFloat(Material& m, const char* name, float value)
{
    auto* a = new Attribute(name);
    a->SetFloat(value);
    m.attributes->Add(a);
}

// Adds a string attribute, used for "class" and "specular", which choose the material class and
// the kind of reflection. The value is passed on exactly as written, including its case.
void SetString(Material& m, const char* name, const char* value)
{
    auto* a = new Attribute(name);
    a->SetString(value);
    m.attributes->Add(a);
}

// Sets up a channel of the front side. The values go in unchecked, so a test can pass a null
// texture or a percent outside 0 to 100 and see what the translation makes of it. The defaults
// give a full-strength texture whose alpha is not used.
void UseChannel(Material& m, int channel, TextureObject* texture, int32_t percent = 100, int32_t alphaMode = ALPHA_NONE)
{
    TextureChannel& c = m.front->channels[channel];
    c.inUse = true;
    c.texture = texture;
    c.percent = percent;
    c.alphaMode = alphaMode;
}

// Views a material as T, with null if it is not one. A derived class passes as well, so cases that
// must rule out a derived class compare typeid instead.
template <class T>
T* As(QelMaterial* m)
{
    return dynamic_cast<T*>(m);
}

}  // namespace

// Runs a table of cases. Each setup changes a default material, the loop translates it in a new
// world, and check looks at the class and values that came out. To cover another rule, add a row;
// the loop needs no change.
TEST(QelTranslate, EachMaterialBecomesTheClassAndValuesOfItsSurfaceAndAttributes)
{
    // Both textures are shared by the cases through reference captures, so they must be declared
    // before the table and outlive the loop. Their channels all differ, which lets a check tell
    // red, green, blue and alpha apart.
    auto rgb24 = FlatTexture(200, 100, 50, 255, 24);
    auto rgba32 = FlatTexture(200, 100, 50, 64, 32);
    // The name serves three purposes: it is the trace text on failure, the name of the source
    // material, and the name the translated material must carry.
    struct Case {
        const char* name;
        std::function<void(Material&)> setup;
        std::function<void(QelMaterial*)> check;
    };
    const Case cases[] = {
        {"plain", [](Material&) {},
         [](QelMaterial* m) {
             // typeid demands the base class itself. A cast would also accept the advanced
             // material, and the point here is that a material without special features stays on
             // the simple one.
             EXPECT_EQ(typeid(*m), typeid(QelKxBaseMaterial));
             auto* kx = As<QelKxBaseMaterial>(m);
             EXPECT_EQ(typeid(*kx->kxDiffuseBRDF), typeid(QelLambertian));
             EXPECT_FLOAT_EQ(kx->kxAmbientBRDF->kd, 0.3f);
             EXPECT_FLOAT_EQ(kx->kxSpecularBRDF->ks, 0.2f);
             EXPECT_FLOAT_EQ(kx->kxSpecularBRDF->exponent, 32.0f);
             // The default diffuse colour is 224 in each channel, which becomes 224 / 255, about
             // 0.878. The other values in this case are the defaults that later cases change one
             // at a time.
             ExpectRGB(kx->kxDiffuseBRDF->cd, 224 / 255.0f, 224 / 255.0f, 224 / 255.0f);
             EXPECT_FALSE(m->transparent || m->reflective);
             EXPECT_EQ(m->name, "plain");
         }},
        {"class Transparent is not a class", [](Material& m) { SetString(m, "class", "Transparent"); },
         [](QelMaterial* m) { EXPECT_EQ(typeid(*m), typeid(QelKxBaseMaterial)); }},
        {"IOR below the range", [](Material& m) {
             SetString(m, "class", "transparent");
             // 0.5 lies below the lower limit, so the index becomes 1. The next case passes 7 and
             // gets the upper limit, 3.
             SetFloat(m, "IOR", 0.5f);
         },
         [](QelMaterial* m) {
             auto* t = As<QelTransparent>(m);
             ASSERT_NE(t, nullptr);
             EXPECT_EQ(typeid(*m), typeid(QelTransparent));
             EXPECT_FLOAT_EQ(t->transmitter->index, 1.0f);
             // The opacity is split between mirror and transmitter: the default alpha 255 gives kr
             // 1 and kt 0. The class still counts as transparent, because that comes from the
             // class attribute and not from the alpha.
             EXPECT_FLOAT_EQ(t->mirrorBRDF->kr, 1.0f);  // alpha 1
             EXPECT_FLOAT_EQ(t->transmitter->kt, 0.0f);
             EXPECT_TRUE(m->transparent);
         }},
        {"IOR above the range", [](Material& m) {
             SetString(m, "class", "dielectric");
             SetFloat(m, "IOR", 7.0f);
         },
         [](QelMaterial* m) {
             auto* d = As<QelDielectric>(m);
             ASSERT_NE(d, nullptr);
             EXPECT_FLOAT_EQ(d->fresnelReflector->innerIndex, 3.0f);
             // Reflector and transmitter each hold their own copy of the inner index, so both must
             // receive the limited value; checking one would not reveal a mismatch in the other.
             EXPECT_FLOAT_EQ(d->fresnelTransmitter->innerIndex, 3.0f);
             EXPECT_FLOAT_EQ(d->fresnelTransmitter->outerIndex, 1.0f);
             EXPECT_FLOAT_EQ(d->unitDistance, 10.0f);
             EXPECT_FALSE(d->cfInWhite);
             EXPECT_TRUE(d->cfOutWhite);
         }},
        {"no IOR", [](Material& m) { SetString(m, "class", "dielectric"); },
         [](QelMaterial* m) { EXPECT_FLOAT_EQ(As<QelDielectric>(m)->fresnelReflector->innerIndex, 1.3f); }},
        {"integer IOR", [](Material& m) {
             SetString(m, "class", "transparent");
             auto* a = new Attribute("IOR");
             // 2 is within the range, so a limit cannot explain the result. The value 1.3 is the
             // default, which shows that an integer attribute counts as absent.
             a->SetInt(2);
             m.attributes->Add(a);
         },
         [](QelMaterial* m) { EXPECT_FLOAT_EQ(As<QelTransparent>(m)->transmitter->index, 1.3f); }},
        {"UnitDistance 0", [](Material& m) {
             SetString(m, "class", "dielectric");
             // Zero would have no finite inverse. The distance is held to 0.001, so the inverse
             // comes out near 1000; the wider tolerance allows for float rounding at that size.
             SetFloat(m, "UnitDistance", 0.0f);
         },
         [](QelMaterial* m) {
             EXPECT_FLOAT_EQ(As<QelDielectric>(m)->unitDistance, 0.001f);
             EXPECT_NEAR(As<QelDielectric>(m)->inverseUnitDistance, 1000.0f, 1e-2f);
         }},
        {"alpha 254", [](Material& m) { m.front->diffuseColor.a = 254; },
         [](QelMaterial* m) {
             auto* a = As<QelKxAdvancedMaterial>(m);
             ASSERT_NE(a, nullptr);
             EXPECT_TRUE(a->hasTransparency && m->transparent);
             EXPECT_EQ(typeid(*a->transparencyBRDF), typeid(QelLambertian));
             ExpectRGB(a->transparencyBRDF->cd, 254 / 255.0f, 254 / 255.0f, 254 / 255.0f, 1e-6f);
             EXPECT_FLOAT_EQ(a->transparencyBRDF->kd, 1.0f);
         }},
        {"percent 100", [&](Material& m) { UseChannel(m, CHANNEL_DIFFUSE, rgb24.get(), 100); },
         [](QelMaterial* m) {
             auto* kx = As<QelKxBaseMaterial>(m);
             EXPECT_EQ(typeid(*m), typeid(QelKxBaseMaterial));
             EXPECT_EQ(typeid(*kx->kxDiffuseBRDF), typeid(QelLambertianTex));
             // The ambient channel follows the diffuse one under the lock.
             EXPECT_EQ(typeid(*kx->kxAmbientBRDF), typeid(QelLambertianTex));
             // Following the diffuse channel changes where the ambient colour comes from, not how
             // strong it is: the factor remains the ambient default of 0.3.
             EXPECT_FLOAT_EQ(kx->kxAmbientBRDF->kd, 0.3f);
         }},
        {"percent 0", [&](Material& m) { UseChannel(m, CHANNEL_DIFFUSE, rgb24.get(), 0); },
         [](QelMaterial* m) {
             auto* blend = dynamic_cast<QelLambertianTexBlend*>(As<QelKxBaseMaterial>(m)->kxDiffuseBRDF.get());
             ASSERT_NE(blend, nullptr);
             EXPECT_EQ(blend->textureWeight, 0.0f);
             EXPECT_EQ(blend->colourWeight, 1.0f);
         }},
        {"percent -40", [&](Material& m) { UseChannel(m, CHANNEL_SPECULAR, rgb24.get(), -40); },
         [](QelMaterial* m) {
             auto* blend = dynamic_cast<QelGlossySpecularBlend*>(As<QelKxBaseMaterial>(m)->kxSpecularBRDF.get());
             ASSERT_NE(blend, nullptr);
             EXPECT_EQ(blend->textureWeight, 0.0f);
             EXPECT_EQ(blend->colourWeight, 1.0f);
         }},
        {"channel in use without a texture", [](Material& m) { UseChannel(m, CHANNEL_BUMPMAP, nullptr); },
         [](QelMaterial* m) { EXPECT_EQ(typeid(*m), typeid(QelKxBaseMaterial)); }},
        {"locked layered diffuse", [&](Material& m) { UseChannel(m, CHANNEL_DIFFUSE, rgba32.get(), 100, ALPHA_LAYER); },
         [](QelMaterial* m) {
             auto* kx = As<QelKxBaseMaterial>(m);
             EXPECT_EQ(typeid(*m), typeid(QelKxBaseMaterial));
             // Under the lock both BRDFs must read the texture through the layer variant, which
             // brings the alpha into play. If just the diffuse one did, the ambient part would
             // show the texture without its layering.
             for (QelLambertian* brdf : {kx->kxAmbientBRDF.get(), kx->kxDiffuseBRDF.get()}) {
                 auto* textured = dynamic_cast<QelLambertianTex*>(brdf);
                 ASSERT_NE(textured, nullptr);
                 EXPECT_NE(dynamic_cast<const QelImageTextureLayer*>(textured->texture), nullptr);
             }
         }},
        {"unlocked layered diffuse", [&](Material& m) {
             // With the lock off the ambient part keeps its own colour and stays untextured, while
             // the diffuse part is layered as before. The three ambient values differ, so swapped
             // channels would fail the check.
             m.front->lockAmbientToDiffuse = false;
             m.front->ambientColor = {10, 20, 30, 255};
             UseChannel(m, CHANNEL_DIFFUSE, rgba32.get(), 100, ALPHA_LAYER);
         },
         [](QelMaterial* m) {
             auto* kx = As<QelKxBaseMaterial>(m);
             EXPECT_EQ(typeid(*kx->kxAmbientBRDF), typeid(QelLambertian));
             ExpectRGB(kx->kxAmbientBRDF->cd, 10 / 255.0f, 20 / 255.0f, 30 / 255.0f, 1e-6f);
             auto* diffuse = dynamic_cast<QelLambertianTex*>(kx->kxDiffuseBRDF.get());
             EXPECT_NE(dynamic_cast<const QelImageTextureLayer*>(diffuse->texture), nullptr);
         }},
        {"alpha final on 24 bits", [&](Material& m) { UseChannel(m, CHANNEL_DIFFUSE, rgb24.get(), 100, ALPHA_FINAL); },
         [](QelMaterial* m) { EXPECT_EQ(typeid(*m), typeid(QelKxBaseMaterial)); }},
        {"alpha final on 32 bits", [&](Material& m) {
             UseChannel(m, CHANNEL_DIFFUSE, rgba32.get(), 100, ALPHA_FINAL);
             // A second source of transparency competes with the diffuse alpha. The check compares
             // the image pointer with rgba32, so the diffuse texture's alpha must win over the
             // transparency channel.
             UseChannel(m, CHANNEL_TRANSPARENCY, rgb24.get(), 100);
         },
         [&](QelMaterial* m) {
             auto* a = As<QelKxAdvancedMaterial>(m);
             ASSERT_NE(a, nullptr);
             EXPECT_TRUE(a->hasTransparency);
             auto* alpha = dynamic_cast<QelLambertianTexAlpha*>(a->transparencyBRDF.get());
             ASSERT_NE(alpha, nullptr);
             auto* image = dynamic_cast<const QelImageTexture*>(alpha->texture);
             ASSERT_NE(image, nullptr);
             EXPECT_EQ(image->image, rgba32.get());
             // No world is needed here: the reflectance lookup is given a texture position, and
             // the texture is uniform. The alpha 64 must come back as a grey of 64 / 255, about
             // 0.251, and not as the red, green or blue of the image.
             QelShadeRecord sr(nullptr, 0);
             sr.u = sr.v = 0.5f;
             ExpectRGB(alpha->Rho(sr, {0, 0, 1}), 64 / 255.0f, 64 / 255.0f, 64 / 255.0f, 2e-3f);
         }},
        {"bump 6 on a Kx material", [&](Material& m) { UseChannel(m, CHANNEL_BUMPMAP, rgb24.get(), 6); },
         [](QelMaterial* m) {
             auto* a = As<QelKxAdvancedMaterial>(m);
             ASSERT_NE(a, nullptr);
             EXPECT_TRUE(a->hasBump);
             EXPECT_NEAR(a->bumpStrength, 0.6667f, 1e-4f);
             EXPECT_FLOAT_EQ(a->bumpHolder->kd, 1.0f);
         }},
        {"bump -10 on a Kx material", [&](Material& m) { UseChannel(m, CHANNEL_BUMPMAP, rgb24.get(), -10); },
         [](QelMaterial* m) { EXPECT_FLOAT_EQ(As<QelKxAdvancedMaterial>(m)->bumpStrength, -1.0f); }},
        {"bump 6 on a glossy reflector", [&](Material& m) {
             SetString(m, "class", "glossyreflector");
             UseChannel(m, CHANNEL_BUMPMAP, rgb24.get(), 6);
         },
         [](QelMaterial* m) { EXPECT_NEAR(As<QelGlossyReflector>(m)->bumpStrength, 0.6667f, 1e-4f); }},
        {"bump 6 on transparent", [&](Material& m) {
             SetString(m, "class", "transparent");
             UseChannel(m, CHANNEL_BUMPMAP, rgb24.get(), 6);
         },
         [](QelMaterial* m) {
             auto* t = As<QelTransparentBTex>(m);
             ASSERT_NE(t, nullptr);
             EXPECT_TRUE(t->hasBump);
             EXPECT_NEAR(t->bumpStrength, 0.2f, 1e-5f);
         }},
        {"bump 40 on a dielectric", [&](Material& m) {
             SetString(m, "class", "dielectric");
             UseChannel(m, CHANNEL_BUMPMAP, rgb24.get(), 40);
         },
         [](QelMaterial* m) { EXPECT_FLOAT_EQ(As<QelDielectricBTex>(m)->bumpStrength, 1.0f); }},
        {"normal map", [&](Material& m) {
             m.front->flipU = true;
             // 150 percent is held to a strength of 1. The flip set on the front side must reach
             // the translated material too, since the check reads it there.
             UseChannel(m, CHANNEL_NORMALMAP, rgb24.get(), 150);
         },
         [](QelMaterial* m) {
             auto* a = As<QelKxAdvancedMaterial>(m);
             EXPECT_TRUE(a->hasNormalMap && a->flipU);
             EXPECT_FLOAT_EQ(a->normalMapStrength, 1.0f);
         }},
        {"environment", [&](Material& m) { UseChannel(m, CHANNEL_ENVIRONMENT, rgb24.get(), 40); },
         [](QelMaterial* m) {
             auto* a = As<QelKxAdvancedMaterial>(m);
             EXPECT_TRUE(a->hasEnvironment);
             EXPECT_FLOAT_EQ(a->environmentAmount, 0.4f);
             auto* env = dynamic_cast<QelEnvironmentReflectionTex*>(a->environmentBRDF.get());
             ASSERT_NE(env, nullptr);
             // The environment image is looked up through a spherical texture rather than the
             // ordinary image texture. The 40 percent becomes the amount 0.4 on the material.
             EXPECT_NE(dynamic_cast<const QelSphericalTexture*>(env->texture), nullptr);
         }},
        {"brilliance", [](Material& m) { m.front->brilliance = 50.0f; },
         [](QelMaterial* m) {
             auto* a = As<QelKxAdvancedMaterial>(m);
             EXPECT_TRUE(a->hasBrilliance);
             EXPECT_FLOAT_EQ(a->brilliance, 32.0f);
         }},
        {"mirror with Kr 0", [](Material& m) {
             SetString(m, "specular", "reflection");
             SetFloat(m, "Kr", 0.0f);
         },
         [](QelMaterial* m) {
             auto* a = As<QelKxAdvancedMaterial>(m);
             EXPECT_NE(dynamic_cast<QelPerfectSpecular*>(a->reflectionBRDF.get()), nullptr);
             // Kr 0 still builds the mirror BRDF and still marks the material reflective; just
             // hasReflection is off. That flag must therefore decide about tracing, as the ray
             // count in the next test confirms.
             EXPECT_FALSE(a->hasReflection);
             EXPECT_TRUE(m->reflective);
         }},
        {"mirror with Kr 2", [](Material& m) {
             SetString(m, "specular", "reflection");
             SetFloat(m, "Kr", 2.0f);
         },
         [](QelMaterial* m) {
             auto* a = As<QelKxAdvancedMaterial>(m);
             EXPECT_TRUE(a->hasReflection);
             EXPECT_FLOAT_EQ(a->kr, 1.0f);
         }},
        {"glossy Kx reflection takes Ks", [](Material& m) { SetString(m, "specular", "glossy"); },
         [](QelMaterial* m) {
             auto* a = As<QelKxAdvancedMaterial>(m);
             auto* lobe = dynamic_cast<QelGlossySpecular*>(a->reflectionBRDF.get());
             ASSERT_NE(lobe, nullptr);
             // No Kr is given here, so the amount comes from the specular factor, whose default is
             // 0.2 as in the plain case. The lobe itself has ks 1, so the amount stands in one
             // place, kr, and is not applied twice.
             EXPECT_FLOAT_EQ(a->kr, 0.2f);
             EXPECT_FLOAT_EQ(lobe->ks, 1.0f);
             EXPECT_TRUE(lobe->sampler);
             // Unlike the perfect mirror above, a glossy reflection does not set the material's
             // reflective flag.
             EXPECT_FALSE(m->reflective);
         }},
        {"glossy reflector with Kr 2", [&](Material& m) {
             SetString(m, "class", "glossyreflector");
             SetFloat(m, "Kr", 2.0f);
             UseChannel(m, CHANNEL_DIFFUSE, rgb24.get(), 50);
         },
         [](QelMaterial* m) {
             auto* g = As<QelGlossyReflector>(m);
             ASSERT_NE(g, nullptr);
             EXPECT_FLOAT_EQ(g->kr, 1.0f);
             EXPECT_FLOAT_EQ(g->reflectionLobe->ks, 1.0f);
             // The lobe needs a sampler to spread its rays, so one must already be attached when
             // translation returns. The 50 percent texture below also shows that the diffuse
             // channel of this class is blended in equal parts.
             EXPECT_TRUE(g->reflectionLobe->sampler);
             auto* blend = dynamic_cast<QelLambertianTexBlend*>(g->diffuseBRDF.get());
             ASSERT_NE(blend, nullptr);
             EXPECT_FLOAT_EQ(blend->textureWeight, 0.5f);
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new world for each case makes the size and index checks below exact: the one entry
        // must be the material just translated.
        QelWorld world;
        Material material(c.name);
        // Setup must come before the translation, which reads the attributes and channels at that
        // moment.
        c.setup(material);
        QelMaterial* m = TranslateMaterial(material, world);
        ASSERT_NE(m, nullptr);
        ASSERT_EQ(world.materials.size(), 1u);
        EXPECT_EQ(world.materials[0], m);
        EXPECT_EQ(m->name, c.name);
        // A failed ASSERT inside check leaves the lambda but not the test, so the remaining cases
        // still run. The two ASSERTs above stand in the test body and end it.
        c.check(m);
    }
}

namespace {

// A Kx material on the plane z = 0 under one light overhead, shaded once
// for a ray straight down; the world's ray count says how many rays the
// shading traced.
struct ShadedOnce {
    QelRGB colour;
    int64_t rays = 0;
};

// Translates the material and shades a hand-made hit with it. The world holds no shapes, so a
// traced mirror ray must miss and return the background. That makes the background colour a marker
// for whether a reflection was traced.
ShadedOnce ShadeUnderOneLight(Material& material, const QelRGB& background)
{
    QelWorld world;
    world.background->colour = background;
    auto* light = new QelPointLight;
    light->position = {0, 0, 10};
    world.lights.push_back(light);
    // The build comes after the light and background are set and before the shading, because it
    // makes the ambient light and the tracer that shading uses.
    world.BuildForFrame();
    QelMaterial* m = TranslateMaterial(material, world);
    QelShadeRecord sr(&world, 0);
    sr.hit = true;
    sr.hitPoint = {0, 0, 0};
    sr.normal = {0, 0, 1};
    // The ray comes straight down onto a surface facing straight up, so the mirror direction is
    // straight back up and the angle to both viewer and light is 0, with cosine 1.
    sr.ray = {{0, 0, 1}, {0, 0, -1}};
    // The counter runs for the whole life of the world, so the difference around Shade gives the
    // rays of this one call.
    const int64_t before = world.RayCount();
    ShadedOnce out;
    out.colour = m->Shade(sr);
    out.rays = world.RayCount() - before;
    return out;
}

}  // namespace

// "specular" = "reflection": Kr 0 traces no reflection ray and the surface
// shades as without a mirror; Kr 2 is held to 1, so all that shows is the
// mirrored background and the highlight, the surface's own colour gone.
TEST(QelTranslate, AMirrorsAmountDecidesWhetherItTracesAndHowMuchOfTheSurfaceShows)
{
    Material plain("plain");
    // A specular factor of 0 removes the highlight, leaving the ambient and diffuse parts as the
    // reference.
    plain.front->specularFactor = 0.0f;
    const ShadedOnce reference = ShadeUnderOneLight(plain, {0, 0, 0});
    // Guards the comparison below: two black results would be equal as well and prove nothing.
    ASSERT_GT(reference.colour.r, 0.1f);

    Material none("none");
    none.front->specularFactor = 0.0f;
    auto* reflection = new Attribute("specular");
    reflection->SetString("reflection");
    none.attributes->Add(reflection);
    auto* kr = new Attribute("Kr");
    kr->SetFloat(0.0f);
    none.attributes->Add(kr);
    // The background is coloured here but was black for the reference. Equal results therefore
    // show that nothing of the background reached the surface, not merely that no ray was counted.
    const ShadedOnce withoutRay = ShadeUnderOneLight(none, {0.5f, 0.25f, 1.0f});
    EXPECT_EQ(withoutRay.rays, 0);
    EXPECT_EQ(withoutRay.colour, reference.colour);

    // The attribute already in the material is changed in place, and the next translation reads
    // the new value. At the limit of 1 the surface's own share is 1 - 1 = 0.
    kr->SetFloat(2.0f);
    // The mirror takes its colour from the specular colour. White leaves the background's
    // proportions alone: 0.9 × (0.5, 0.25, 1) gives (0.45, 0.225, 0.9).
    none.front->specularColor = {255, 255, 255, 255};
    const ShadedOnce mirror = ShadeUnderOneLight(none, {0.5f, 0.25f, 1.0f});
    EXPECT_EQ(mirror.rays, 1);
    // fr × L × cos with the mirror's kr 0.9 and colour white; S is 0 (Ks 0).
    ExpectRGB(mirror.colour, 0.45f, 0.225f, 0.9f, 1e-5f);
}

// One requested sample (or fewer, from settings or a file) still prepares
// the glossy samplers: glossy reflections shade to finite colours without
// an internal error (and AddressSanitizer watches the tables).
TEST(QelTranslate, GlossySamplersOfFewOrNoRequestedSamplesStillShade)
{
    for (int samples : {1, 2, 3, 0, -5}) {
        for (const char* which : {"class", "specular"}) {
            SCOPED_TRACE(std::to_string(samples) + " " + which);
            QelWorld world;
            world.samplesPerPixel = samples;
            world.background->colour = {0.5f, 0.5f, 0.5f};
            world.BuildForFrame();
            Material material("glossy");
            auto* a = new Attribute(which);
            // The first letter tells the two attribute names apart, since each needs its own value
            // to select a glossy reflection.
            a->SetString(which[0] == 'c' ? "glossyreflector" : "glossy");
            material.attributes->Add(a);
            QelMaterial* m = TranslateMaterial(material, world);
            // The count is read after the translation, so the comparison at the end covers the
            // shading calls.
            const int64_t reports = QelAssertionCount();
            for (int i = 0; i < 20; i++) {
                // The thread index runs through the range from 0 and wraps round, so shading is
                // tried with several indices while each stays below kQelMaxThreads.
                QelShadeRecord sr(&world, i % kQelMaxThreads);
                sr.hit = true;
                sr.normal = {0, 0, 1};
                sr.ray = {{0.2f, 0, 1}, {-0.2f, 0, -1}};
                // The slanted direction has a length of about 1.02 and must be brought to 1, as
                // the other tests pass unit directions from the start.
                sr.ray.direction.Normalize();
                const QelRGB c = m->Shade(sr);
                ASSERT_TRUE(std::isfinite(c.r) && std::isfinite(c.g) && std::isfinite(c.b));
            }
            EXPECT_EQ(QelAssertionCount(), reports);
        }
    }
}

// The advanced Kx shading in its order, worked out by hand for a half
// transparent mirror with brilliance 2, an emissive term and a highlight,
// lit at 45 degrees over a uniform background: the light's diffuse term uses
// cos², transparency blends in the background and scales the highlight,
// and the mirror blend scales the highlight once more by kr.
TEST(QelTranslate, TheAdvancedShadingBlendsTransparencyThenReflection)
{
    Material material("glass mirror");
    MaterialProperties& f = *material.front;
    // White with alpha 128 gives a = 128 / 255, about 0.502. White colours throughout mean that
    // the hand calculation needs just the factors.
    f.diffuseColor = {255, 255, 255, 128};
    f.specularColor = {255, 255, 255, 255};
    // The emission is red alone, 0.5 × 1, so the expected red differs from green and blue by more
    // than the background.
    f.emissiveColor = {255, 0, 0, 255};
    f.emissiveFactor = 0.5f;
    f.specularFactor = 0.4f;
    f.phongSize = 1.0f;
    f.brilliance = 2.0f;
    auto* reflection = new Attribute("specular");
    reflection->SetString("reflection");
    material.attributes->Add(reflection);
    auto* kr = new Attribute("Kr");
    kr->SetFloat(0.5f);
    material.attributes->Add(kr);

    QelWorld world;
    const QelRGB bg{0.2f, 0.4f, 0.6f};
    world.background->colour = bg;
    auto* light = new QelPointLight;
    // Seen from the origin the light stands at 45 degrees to the normal, so the cosine is 0.7071
    // and its square 0.5.
    light->position = {10, 0, 10};
    world.lights.push_back(light);
    world.BuildForFrame();
    QelMaterial* m = TranslateMaterial(material, world);
    ASSERT_NE(dynamic_cast<QelKxAdvancedMaterial*>(m), nullptr);
    QelShadeRecord sr(&world, 0);
    sr.hit = true;
    sr.normal = {0, 0, 1};
    sr.ray = {{0, 0, 1}, {0, 0, -1}};
    const QelRGB shaded = m->Shade(sr);

    const float pi = 3.14159265f, c = 0.70710678f, a = 128 / 255.0f;
    // The diffuse term 0.7 / π × cos², about 0.111. One cosine is the usual one of the incoming
    // light; the second comes from brilliance 2.
    const float D = 0.7f / pi * c * c;
    // The light's mirror direction is 45 degrees from the viewer, so r·wi is also 0.7071. With
    // exponent 1 the highlight is 0.4 × 0.5 / π, about 0.0637.
    const float S = 0.4f * c / pi * c;  // ks (r·wi)^1 / π × cos
    // Red in numbers: L = 0.3 + 0.5 + 0.1114 = 0.9114; blended with the background, 0.4575 +
    // 0.0996 = 0.5571. The mirror part is 0.18 and the scaled highlight 0.032, so the result is
    // 0.5571 × 0.5 + 0.212 × 0.5, about 0.3845. Swapping the two blends would change this value.
    auto expected = [&](float emitted, float background) {
        float L = 0.3f + emitted + D;
        L = L * a + background * (1 - a);
        const float s = S * a;
        const float R = 0.9f * background;
        return L * 0.5f + (R + s) * 0.5f;
    };
    ExpectRGB(shaded, expected(0.5f, bg.r), expected(0, bg.g), expected(0, bg.b), 1e-5f);
    // Shading itself sets these flags in the record, which the test left alone, so they report
    // what the material did at this hit.
    EXPECT_TRUE(sr.transparent && sr.reflective);
    EXPECT_EQ(sr.lightMask, 1u);
}
