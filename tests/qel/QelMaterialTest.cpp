// The ray tracer's material kinds on worlds built in code: the light loop
// with its mask bits and shadows, the emitter's facing, the transparent
// surface at total internal reflection, the dielectric's filter colours,
// what the area-lighting tracer shows of each kind, and the bump and normal
// maps.
#include "qel/QelMaterialKinds.h"

#include "draw/Material.h"
#include "qel/QelLight.h"
#include "qel/QelShape.h"
#include "qel/QelTexture.h"
#include "qel/QelTracer.h"
#include "qel/QelTranslate.h"
#include "qel/QelWorld.h"

#include "QelTestMaterials.h"
#include "QelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <thread>
#include <vector>

namespace {

constexpr float kInvPi = 0.318309886f;

QelPointLight* PointLight(const Point3& position, bool shadows = false, float ls = 1.0f)
{
    auto* light = new QelPointLight;
    light->position = position;
    light->shadows = shadows;
    light->ls = ls;
    return light;
}

QelSphere* MaterialSphere(const Point3& centre, float radius, QelMaterial* material)
{
    auto* sphere = new QelSphere;
    sphere->centre = centre;
    sphere->radius = radius;
    sphere->SetInverseArea();
    sphere->material = material;
    return sphere;
}

QelPlane* MaterialZPlane(float z, QelMaterial* material)
{
    auto* plane = new QelPlane;
    plane->point = {0, 0, z};
    plane->normal = {0, 0, 1};
    plane->material = material;
    return plane;
}

// A shade record at p with normal n, hit by a ray travelling along d.
QelShadeRecord HitAt(QelWorld& world, const Point3& p, const Point3& n, const Point3& d, int thread = 0)
{
    QelShadeRecord sr(&world, thread);
    sr.hit = true;
    sr.hitPoint = p;
    sr.normal = n;
    sr.ray = {p - d, d};
    return sr;
}

QelMatte* Matte(float ka, float kd, const QelRGB& cd)
{
    auto* m = new QelMatte;
    m->ambientBRDF->kd = ka;
    m->diffuseBRDF->kd = kd;
    m->SetColour(cd.r, cd.g, cd.b);
    return m;
}

}  // namespace

// Forty lights around a point on the plane z = 0: those behind it, and one
// whose shadow ray is blocked, add nothing and set no bit; one that casts no
// shadows lights through the blocker; bits wrap after 32 lights. The matte
// kinds and a translated program material share the loop.
TEST(QelMaterials, TheLightLoopSkipsLightsBehindOrInShadowAndSetsMaskBitsModulo32)
{
    auto check = [](const char* name, QelMaterial* material, float ambient, float diffuse) {
        SCOPED_TRACE(name);
        QelWorld world;
        world.materials.push_back(material);
        ConstantMaterial grey({0.5f, 0.5f, 0.5f});
        world.objects.push_back(MaterialSphere({-5, 0, 5}, 1, &grey));  // between the point and (-10, 0, 10)
        for (int j = 0; j < 40; j++) world.lights.push_back(PointLight({0, 0, -10}, true));
        delete world.lights[2];
        world.lights[2] = PointLight({0, 0, 10}, true);       // overhead, n·wi = 1
        delete world.lights[33];
        world.lights[33] = PointLight({10, 0, 10}, true);     // bit 1, n·wi = 0.7071
        delete world.lights[39];
        world.lights[39] = PointLight({0, 10, 10}, false);    // bit 7
        delete world.lights[5];
        world.lights[5] = PointLight({-10, 0, 10}, true);     // blocked
        delete world.lights[6];
        world.lights[6] = PointLight({-10, 0, 10}, false);    // blocker ignored
        world.BuildForFrame();
        QelShadeRecord sr = HitAt(world, {0, 0, 0}, {0, 0, 1}, {0, 0, -1});
        sr.lightMask = 0xFFFFFFFFu;
        const QelRGB c = material->Shade(sr);
        EXPECT_EQ(sr.lightMask, (1u << 2) | (1u << 1) | (1u << 7) | (1u << 6));
        const float expected = ambient + diffuse * kInvPi * (1.0f + 3.0f * 0.70710678f);
        ExpectRGB(c, expected, expected, expected);
    };
    // Matte: ka 0.1, kd 0.5, white.
    check("matte", Matte(0.1f, 0.5f, kQelWhite), 0.1f, 0.5f);
    // Textured matte: 0.3 of the white diffuse colour and 0.7 of a black
    // texture.
    struct BlackTexture : QelTexture {
        QelRGB GetColour(const QelShadeRecord&) const override { return kQelBlack; }
    } black;
    auto* textured = new QelMatteTex;
    textured->ambientBRDF->kd = 0.1f;
    textured->ambientBRDF->cd = kQelWhite;
    textured->diffuseBRDF->kd = 0.5f;
    textured->diffuseBRDF->cd = kQelWhite;
    textured->diffuseTextureBRDF->kd = 0.5f;
    textured->diffuseTextureBRDF->texture = &black;
    check("textured matte", textured, 0.1f, 0.5f * 0.3f);
    // A default program material made white, without highlights.
    QelWorld scratch;
    Material program("white");
    program.front->diffuseColor = {255, 255, 255, 255};
    program.front->specularFactor = 0.0f;
    QelMaterial* kx = TranslateMaterial(program, scratch);
    scratch.materials.clear();
    check("program material", kx, 0.3f, 0.7f);
}

// The centre ray of a matte sphere under one point light, through the
// Whitted tracer: ρa × La + kd / π × cd × Li × cos θ worked out by hand.
TEST(QelMaterials, AMatteSphereUnderAPointLightShadesAsWorkedOutByHand)
{
    QelWorld world;
    QelMatte* matte = Matte(0.2f, 0.6f, {1.0f, 0.5f, 0.25f});
    world.materials.push_back(matte);
    world.objects.push_back(MaterialSphere({0, 0, 0}, 1, matte));
    auto* light = PointLight({3, 0, 4}, true, 2.0f);
    light->colour = {1.0f, 1.0f, 0.5f};
    world.lights.push_back(light);
    world.ambientScale = 0.5f;
    world.BuildForFrame();
    QelRGB colour;
    float distance;
    QelTraceRecord record;
    world.tracer->TraceRayRecord(colour, {{0, 0, 5}, {0, 0, -1}}, distance, 0, record);
    // Hit (0, 0, 1), normal (0, 0, 1), wi = (3, 0, 3) / |(3, 0, 3)|.
    const float cosine = 3.0f / std::sqrt(18.0f);
    auto expected = [&](float cd, float li) { return 0.2f * cd * 0.5f + 0.6f * kInvPi * cd * li * 2.0f * cosine; };
    ExpectRGB(colour, expected(1.0f, 1.0f), expected(0.5f, 1.0f), expected(0.25f, 0.5f), 1e-5f);
    EXPECT_EQ(record.lightMask, 1u);
    EXPECT_FALSE(record.reflective);
}

// Emitters light only the side their normal faces, for both tracers.
TEST(QelMaterials, EmissiveGeometrySeenFromBehindIsBlack)
{
    QelWorld world;
    QelEmissive emitter;
    emitter.ls = 3.0f;
    emitter.ce = {1.0f, 0.5f, 0.0f};
    QelShadeRecord front = HitAt(world, {0, 0, 0}, {0, 0, 1}, {0, 0, -1});
    QelShadeRecord back = HitAt(world, {0, 0, 0}, {0, 0, 1}, {0, 0, 1});
    ExpectRGB(emitter.Shade(front), 3.0f, 1.5f, 0.0f);
    ExpectRGB(emitter.AreaLightShade(front), 3.0f, 1.5f, 0.0f);
    ExpectRGB(emitter.Shade(back), 0, 0, 0);
    ExpectRGB(emitter.AreaLightShade(back), 0, 0, 0);
    ExpectRGB(emitter.GetEmittedRadiance(back), 3.0f, 1.5f, 0.0f);
}

// Inside glass of index 1.5, a ray meeting the surface at 60 degrees is
// reflected whole: the Phong shading plus the reflected radiance, neither
// the mirror's kr nor its colour applied.
TEST(QelMaterials, ATransparentSurfaceAtTotalInternalReflectionAddsTheWholeReflection)
{
    QelWorld world;
    world.background->colour = {0.25f, 0.5f, 0.75f};
    world.BuildForFrame();
    QelTransparent glass;
    glass.SetKa(0.2f);
    glass.SetColour(1, 0, 0);
    glass.mirrorBRDF->cr = {0.5f, 0.5f, 0.5f};
    glass.transmitter->SetIndex(1.5f);
    const float s = std::sin(1.0471976f), c = std::cos(1.0471976f);
    QelShadeRecord sr = HitAt(world, {0, 0, 0}, {0, 0, 1}, {s, 0, c});
    ASSERT_TRUE(glass.transmitter->Tir(sr));
    ExpectRGB(glass.Shade(sr), 0.2f + 0.25f, 0.5f, 0.75f);
    EXPECT_TRUE(sr.transparent);
}

// Dielectric filtering. From inside at normal incidence (index 1.5) the
// transmitted ray leaves into an empty world and brings 0.96 × 1.5² of the
// background (the Fresnel mirror reflects nothing back inside) through a
// white cf_out; a cf_out component below 1 filters it to 0 over the 1e20 of
// a ray that hit nothing. From
// outside, cf_in (0.8, 1, 1) over 20 units at the unit distance 10 filters
// the transmitted light by (0.64, 1, 1).
TEST(QelMaterials, DielectricFiltersLightByDistanceInsideAndOutside)
{
    {
        QelWorld world;
        world.background->colour = {0.5f, 0.5f, 0.5f};
        world.BuildForFrame();
        QelDielectric glass;
        QelShadeRecord sr = HitAt(world, {0, 0, 0}, {0, 0, 1}, {0, 0, 1});
        const QelRGB white = glass.Shade(sr);
        ExpectRGB(white, 0.5f * 2.16f, 0.5f * 2.16f, 0.5f * 2.16f, 1e-4f);
        glass.cfOut = {0.5f, 1.0f, 1.0f};
        glass.cfOutWhite = false;
        sr = HitAt(world, {0, 0, 0}, {0, 0, 1}, {0, 0, 1});
        ExpectRGB(glass.Shade(sr), 0.0f, 0.5f * 2.16f, 0.5f * 2.16f, 1e-4f);
    }
    {
        QelWorld world;
        ConstantMaterial floor({1, 1, 1});
        world.objects.push_back(MaterialZPlane(-20, &floor));
        world.BuildForFrame();
        QelDielectric glass;
        QelShadeRecord sr = HitAt(world, {0, 0, 0}, {0, 0, 1}, {0, 0, -1});
        const QelRGB clear = glass.Shade(sr);
        ASSERT_GT(clear.r, 0.1f);
        glass.cfIn = {0.8f, 1.0f, 1.0f};
        glass.cfInWhite = false;
        sr = HitAt(world, {0, 0, 0}, {0, 0, 1}, {0, 0, -1});
        const QelRGB tinted = glass.Shade(sr);
        EXPECT_NEAR(tinted.r / clear.r, 0.64f, 1e-4f);
        EXPECT_NEAR(tinted.g / clear.g, 1.0f, 1e-6f);
        glass.SetUnitDistance(20.0f);
        sr = HitAt(world, {0, 0, 0}, {0, 0, 1}, {0, 0, -1});
        EXPECT_NEAR(glass.Shade(sr).r / clear.r, 0.8f, 1e-4f);
    }
}

// Under the area-lighting tracer the kinds without an area shading are
// black, a glossy reflector shows its Phong shading × (1 − kr) (its lobe sees
// the black background), and the program's materials are black.
TEST(QelMaterials, UnderTheAreaLightingTracerOnlyMatteEmitterAndGlossyShow)
{
    auto lit = [](QelPhong* m) {
        m->SetKa(0.3f);
        m->SetKd(0.6f);
        m->SetKs(0.4f);
        m->highlightBRDF->cs = kQelWhite;
        m->SetColour(1, 1, 1);
        return m;
    };
    auto* glossy = new QelGlossyReflector;
    lit(glossy);
    glossy->reflectionLobe->SetSamples(4, 10.0f);
    glossy->SetReflectionAmount(0.25f);
    Material program("program");
    struct Case {
        const char* name;
        std::function<QelMaterial*(QelWorld&)> make;
        bool black;
    };
    const Case cases[] = {
        {"phong", [&](QelWorld&) { return lit(new QelPhong); }, true},
        {"reflective", [&](QelWorld&) { return lit(new QelReflective); }, true},
        {"transparent", [&](QelWorld&) { return lit(new QelTransparent); }, true},
        {"dielectric", [&](QelWorld&) { return lit(new QelDielectric); }, true},
        {"textured matte", [&](QelWorld&) { return new QelMatteTex; }, true},
        {"program material", [&](QelWorld& w) {
             QelMaterial* m = TranslateMaterial(program, w);
             w.materials.pop_back();
             return m;
         }, true},
        {"glossy", [&](QelWorld&) { return glossy; }, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QelWorld world;
        QelMaterial* m = c.make(world);
        world.materials.push_back(m);
        world.objects.push_back(MaterialSphere({0, 0, 0}, 1, m));
        world.lights.push_back(PointLight({0, 3, 3}));
        world.BuildForFrame();
        world.tracer = std::make_unique<QelAreaLighting>(&world);
        QelRGB colour;
        world.tracer->TraceRay(colour, {{0, 0, 5}, {0, 0, -1}}, 0);
        if (c.black) {
            ExpectRGB(colour, 0, 0, 0);
        } else {
            QelWorld plain;
            QelPhong* phong = lit(new QelPhong);
            plain.materials.push_back(phong);
            plain.objects.push_back(MaterialSphere({0, 0, 0}, 1, phong));
            plain.lights.push_back(PointLight({0, 3, 3}));
            plain.BuildForFrame();
            QelRGB reference;
            plain.tracer->TraceRay(reference, {{0, 0, 5}, {0, 0, -1}}, 0);
            ASSERT_GT(reference.r, 0.1f);
            ExpectRGB(colour, reference.r * 0.75f, reference.g * 0.75f, reference.b * 0.75f, 1e-5f);
        }
    }
}

// Kr from a file may lie outside 0 .. 1; the reflector keeps 1 − kr >= 0.
TEST(QelMaterials, AGlossyReflectorsAmountIsHeldToZeroToOne)
{
    QelGlossyReflector glossy;
    for (const auto& [given, kept] : {std::pair{2.0f, 1.0f}, {-0.5f, 0.0f}, {0.4f, 0.4f}}) {
        glossy.SetReflectionAmount(given);
        EXPECT_FLOAT_EQ(glossy.kr, kept) << given;
    }
}

// A glossy reflector shaded by 16 threads at once, each from its own
// sample stream, gives every thread what it gives alone.
TEST(QelMaterials, GlossyReflectionsDrawTheSameSamplesOnAnyThread)
{
    QelWorld world;
    world.background->colour = {0.2f, 0.4f, 0.6f};
    ConstantMaterial bright({1, 1, 1});
    world.objects.push_back(MaterialSphere({2, 0, 3}, 1.5f, &bright));  // part of the lobe sees it
    world.BuildForFrame();
    QelGlossyReflector glossy;
    glossy.reflectionLobe->exponent = 5.0f;
    glossy.reflectionLobe->cs = kQelWhite;
    glossy.reflectionLobe->SetSamples(16, 5.0f);
    glossy.SetReflectionAmount(0.5f);
    constexpr int kDraws = 64;
    auto run = [&](int thread, std::vector<QelRGB>& out) {
        QelSetSampleStream(thread, 1234u);
        for (int i = 0; i < kDraws; i++) {
            QelShadeRecord sr = HitAt(world, {0, 0, 0}, {0, 0, 1}, {0.3f, 0, -0.95393920f}, thread);
            out.push_back(glossy.Shade(sr));
        }
    };
    std::vector<QelRGB> alone;
    run(0, alone);
    std::vector<std::vector<QelRGB>> each(kQelMaxThreads);
    std::vector<std::thread> threads;
    for (int t = 0; t < kQelMaxThreads; t++) threads.emplace_back(run, t, std::ref(each[t]));
    for (auto& t : threads) t.join();
    bool varied = false;
    for (int i = 1; i < kDraws; i++) varied = varied || !(alone[i] == alone[0]);
    EXPECT_TRUE(varied);
    for (int t = 0; t < kQelMaxThreads; t++) EXPECT_EQ(each[t], alone) << t;
}

// Bump: a mid-grey texture leaves the normal, a texture with green 1 tilts
// it towards n × t by the strength. Normal map: the colour (0.5, 0.5, 1)
// keeps the normal; red 1 turns it towards −(n × t), and flip-u mirrors the
// green component.
TEST(QelMaterials, BumpAndNormalMapsTiltTheNormalInTheTangentFrame)
{
    // A holder whose reflectance is one colour stands in for a uniform texture.
    auto uniform = [](const QelRGB& colour) {
        struct Uniform : QelLambertianTex {
            QelRGB c;
            QelRGB Rho(const QelShadeRecord&, const Point3&) const override { return c; }
        };
        auto u = std::make_unique<Uniform>();
        u->c = colour;
        return u;
    };
    QelWorld world;
    QelShadeRecord sr = HitAt(world, {0, 0, 0}, {0, 0, 1}, {0, 0, -1});
    sr.tangent = {0, 1, 0};
    const Point3 b = Cross(Point3{0, 0, 1}, Point3{0, 1, 0});  // (−1, 0, 0)
    ExpectPoint(ApplyBumpMap(sr, {0, 0, 1}, *uniform({1, 0.5f, 0.5f}), 1.0f), {0, 0, 1}, 1e-4f);
    const Point3 tilted = ApplyBumpMap(sr, {0, 0, 1}, *uniform({1, 1, 0.5f}), 0.5f);
    ExpectPoint(tilted, Point3(b * 0.5f + Point3{0, 0, 1}) * (1.0f / std::sqrt(1.25f)), 1e-4f);
    ExpectPoint(ApplyNormalMap(sr, {0, 0, 1}, *uniform({0.5f, 0.5f, 1}), 1.0f, false), {0, 0, 1}, 1e-4f);
    const float r = 1.0f / std::sqrt(2.0f);
    ExpectPoint(ApplyNormalMap(sr, {0, 0, 1}, *uniform({1, 0.5f, 1}), 1.0f, false), {r, 0, r}, 1e-4f);
    ExpectPoint(ApplyNormalMap(sr, {0, 0, 1}, *uniform({0.5f, 1, 1}), 1.0f, false), {0, r, r}, 1e-4f);
    ExpectPoint(ApplyNormalMap(sr, {0, 0, 1}, *uniform({0.5f, 1, 1}), 1.0f, true), {0, -r, r}, 1e-4f);
    // Half strength: halfway between the normal and the mapped one.
    const Point3 half = ApplyNormalMap(sr, {0, 0, 1}, *uniform({0.5f, 1, 1}), 0.5f, false);
    ExpectPoint(half, Point3{0, 0.5f, 1.0f} * (1.0f / std::sqrt(1.25f)), 1e-4f);
}

// The developer test scenes render with these materials: the glossy scene
// (kind 2 of the maker) and a dielectric sphere give finite colours, and
// the maker makes each kind its class.
TEST(QelMaterials, TheTestSceneMakerMakesEachKind)
{
    QelTexture* none = nullptr;
    struct Case {
        QelTestMaterialKind kind;
        std::function<bool(QelMaterial*)> is;
    };
    const Case cases[] = {
        {QEL_TEST_MATTE, [](QelMaterial* m) { return dynamic_cast<QelMatte*>(m) != nullptr; }},
        {QEL_TEST_PHONG, [](QelMaterial* m) { return typeid(*m) == typeid(QelPhong); }},
        {QEL_TEST_REFLECTIVE, [](QelMaterial* m) { return dynamic_cast<QelReflective*>(m) != nullptr; }},
        {QEL_TEST_GLOSSY, [](QelMaterial* m) { return dynamic_cast<QelGlossyReflector*>(m) != nullptr; }},
        {QEL_TEST_TRANSPARENT, [](QelMaterial* m) { return dynamic_cast<QelTransparent*>(m) != nullptr; }},
        {QEL_TEST_DIELECTRIC, [](QelMaterial* m) { return dynamic_cast<QelDielectric*>(m) != nullptr; }},
        {QEL_TEST_TEXTURED, [](QelMaterial* m) { return dynamic_cast<QelMatteTex*>(m) != nullptr; }},
    };
    EXPECT_EQ(theQelTestMaterialMaker, &QelMakeTestMaterial);
    for (const Case& c : cases) {
        std::unique_ptr<QelMaterial> m(theQelTestMaterialMaker(c.kind, {0.5f, 0.5f, 0.5f}, none));
        EXPECT_TRUE(c.is(m.get())) << c.kind;
    }
}
