// BRDFs and BTDFs against hand-computed values and against the physics their
// formulas promise: reciprocity of the glossy lobe, the Fresnel reflectance
// seen from both sides of a boundary, Snell's law for both transmitters, the
// sampled directions' distributions (fixed seeds, tolerant bounds), and the
// report of the operations no material calls.
#include "qel/QelBRDF.h"

#include "qel/QelTexture.h"

#include "foundation/Trace.h"

#include "QelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

namespace {

// The tests build a shade record by hand, set the fields of one BRDF or BTDF and compare what it
// returns with numbers worked out beside it. The normal and the incoming ray travel in the record,
// while wo and wi are separate arguments, so a test has to keep the ray direction and wo opposite
// where both matter. Sampling tests call SetSamples and then fix the sample stream before they
// draw. SampleF results are multiplied by the cosine to the normal where a test wants the plain
// reflectance back.
const Point3 kUp{0.0f, 0.0f, 1.0f};

// The ray direction runs towards the surface, so the viewer's wo is its negative; the default
// looks straight down on kUp. The Fresnel and transmitter tests choose the side of the boundary by
// it: against the normal is from outside, along the normal is from inside.
QelShadeRecord Record(const Point3& normal, const Point3& rayDirection = {0.0f, 0.0f, -1.0f})
{
    QelShadeRecord sr(nullptr, 0);
    sr.normal = normal;
    sr.ray.direction = rayDirection;
    return sr;
}

// Lets a direction be written as simple ratios: (1, 2, 2) has length 3 and becomes (1/3, 2/3,
// 2/3). A zero vector has no direction, so callers must keep at least one component away from 0.
Point3 Unit(float x, float y, float z) { return Point3{x, y, z}.Normalized(); }



// A texture that shows the direction it is handed as the normal.
class NormalTexture : public QelTexture {
public:
    // The components are passed on unclamped, so a direction with a negative x comes back as a
    // negative red. The environment test needs that sign to tell the mirror direction from wo.
    QelRGB GetColour(const QelShadeRecord& sr) const override { return {sr.normal.x, sr.normal.y, sr.normal.z}; }
};

TEST(QelBRDF, LambertianReflectsKdOverPiOfItsColour)
{
    struct Case {
        float kd;
        QelRGB cd, f, rho;
    };
    // F is kd × cd / π and Rho is kd × cd. In the second case 0.7 / π = 0.2228 in red, half of it,
    // 0.1114, in green, and Rho gives 0.7 and 0.35.
    const Case cases[] = {
        {0.5f, {1.0f, 1.0f, 1.0f}, {0.15915f, 0.15915f, 0.15915f}, {0.5f, 0.5f, 0.5f}},
        {0.7f, {1.0f, 0.5f, 0.0f}, {0.2228f, 0.1114f, 0.0f}, {0.7f, 0.35f, 0.0f}},
    };
    for (const Case& c : cases) {
        QelLambertian brdf;
        brdf.kd = c.kd;
        brdf.cd = c.cd;
        const QelShadeRecord sr = Record(kUp);
        // The oblique wi shows that the value does not follow the direction: a stray cosine factor
        // would lower it.
        ExpectRGB(brdf.F(sr, kUp, Unit(1, 2, 3)), c.f.r, c.f.g, c.f.b);
        ExpectRGB(brdf.Rho(sr, kUp), c.rho.r, c.rho.g, c.rho.b);
    }
}

TEST(QelBRDF, TexturedLambertiansTakeTheTextureAlphaOrBlend)
{
    QelShadeRecord sr = Record(kUp);
    sr.u = 0.3f;
    sr.v = 0.6f;
    QelDefaultTexture pattern;  // (0.3988, 0.5494, 1) here; alpha (1, 1, 0)
    const QelRGB t = pattern.GetColour(sr);
    // The factor kd / π, about 0.191, that F puts on whatever colour the texture supplies.
    const float k = 0.6f * 0.318309886f;

    QelLambertianTex textured;
    textured.kd = 0.6f;
    textured.texture = &pattern;
    ExpectRGB(textured.F(sr, kUp, kUp), t.r * k, t.g * k, t.b * k);

    // Takes the texture's alpha (1, 1, 0) as its colour, so blue drops to 0 although the pattern's
    // blue is 1. F still carries kd, Rho does not: with it, red would be 0.6 rather than 1.
    QelLambertianTexAlpha alpha;
    alpha.kd = 0.6f;
    alpha.texture = &pattern;
    ExpectRGB(alpha.F(sr, kUp, kUp), k, k, 0.0f);
    ExpectRGB(alpha.Rho(sr, kUp), 1.0f, 1.0f, 0.0f);  // kd is not applied

    QelLambertianTexBlend blend;
    blend.kd = 0.6f;
    blend.texture = &pattern;
    blend.blendColour = {0.0f, 0.0f, 1.0f};
    blend.textureWeight = 0.25f;
    blend.colourWeight = 0.75f;
    // Both parts are weighted before kd is applied. With the pattern's blue at 1 the blue sum is
    // 0.25 + 0.75, giving 0.6; red has no blend colour and keeps a quarter of the texture only.
    ExpectRGB(blend.Rho(sr, kUp), 0.6f * 0.25f * t.r, 0.6f * 0.25f * t.g, 0.6f * (0.25f * t.b + 0.75f));

    QelLambertianTexBlendAlpha blendAlpha;
    blendAlpha.kd = 0.6f;
    blendAlpha.texture = &pattern;
    blendAlpha.blendColour = {0.0f, 0.0f, 1.0f};
    blendAlpha.textureWeight = 0.25f;
    blendAlpha.colourWeight = 0.75f;
    // Same weights, but on the alpha: blue gets nothing from the texture and 0.6 × 0.75 = 0.45
    // from the blend colour, while red and green get 0.6 × 0.25 = 0.15.
    ExpectRGB(blendAlpha.Rho(sr, kUp), 0.6f * 0.25f, 0.6f * 0.25f, 0.6f * 0.75f);
}

TEST(QelBRDF, LambertianSamplingIsCosineWeightedAndGivesBackRho)
{
    QelLambertian brdf;
    brdf.kd = 0.7f;
    brdf.cd = {1.0f, 0.5f, 0.25f};
    brdf.SetSamples(16);
    QelSetSampleStream(0, 0);
    // A tilted normal, so that directions drawn about the z axis instead of about n would fail the
    // checks below. It has no y component, which makes y a direction along the surface.
    const Point3 n = Unit(0.6f, 0.0f, 0.8f);
    const QelShadeRecord sr = Record(n);
    const int draws = 100000;
    double rho[3] = {}, height = 0.0, across = 0.0;
    for (int i = 0; i < draws; i++) {
        Point3 wi;
        const QelRGB f = brdf.SampleF(sr, n, wi);
        const float c = Dot(n, wi);
        ASSERT_GT(c, 0.0f);
        ASSERT_NEAR(wi.Length(), 1.0f, 1e-5);
        // No division by a density here: the value from SampleF already contains it, so the plain
        // mean of f × cosine has to come out as Rho.
        rho[0] += f.r * c;
        rho[1] += f.g * c;
        rho[2] += f.b * c;
        height += c;
        across += wi.y;
    }
    const QelRGB expected = brdf.Rho(sr, n);
    EXPECT_NEAR(rho[0] / draws / expected.r, 1.0, 0.01);
    EXPECT_NEAR(rho[1] / draws / expected.g, 1.0, 0.01);
    EXPECT_NEAR(rho[2] / draws / expected.b, 1.0, 0.01);
    // Under a cosine-weighted density the mean cosine is the integral of 2c² from 0 to 1, which is
    // 2/3. Directions spread evenly over the hemisphere would give 1/2.
    EXPECT_NEAR(height / draws / (2.0 / 3.0), 1.0, 0.01);
    // The draws are symmetric about n, so their y parts cancel. The bound is absolute because a
    // ratio to an expected 0 cannot be formed.
    EXPECT_NEAR(across / draws, 0.0, 0.01);
}

TEST(QelBRDF, GlossyLobePeaksAtTheMirrorDirectionAndIsReciprocal)
{
    QelGlossySpecular brdf;
    brdf.ks = 0.8f;
    brdf.exponent = 32.0f;
    brdf.cs = {1.0f, 0.5f, 0.25f};
    const QelShadeRecord sr = Record(kUp);
    // With both directions on the normal the lobe's cosine is 1, and what is left is ks × cs / π:
    // 0.2546 in red. The exponent of 32 adds no factor of its own at the peak.
    ExpectRGB(brdf.F(sr, kUp, kUp), 0.8f * 0.31830987f, 0.4f * 0.31830987f, 0.2f * 0.31830987f, 1e-6f);
    // wo at 45 degrees: its mirror r, and wi beyond r's far side.
    const Point3 wo = Unit(1.0f, 0.0f, 1.0f);
    // The mirror of wo is (-0.707, 0, 0.707), and this wi is its exact opposite, with a cosine of
    // -1. Raised to an even power that would turn positive, so a cosine below 0 has to give black
    // before the power is taken.
    EXPECT_EQ(brdf.F(sr, wo, Unit(1.0f, 0.0f, -1.0f)), kQelBlack);
    EXPECT_EQ(brdf.F(sr, wo, wo), kQelBlack);  // at right angles to r
    // Slightly off the mirror direction the cosine is about 0.9975, and its 32nd power is still
    // about 0.92.
    EXPECT_GT(brdf.F(sr, wo, Unit(-1.0f, 0.1f, 1.0f)).r, 0.0f);

    std::mt19937 random(5);
    std::uniform_real_distribution<float> any(-1.0f, 1.0f);
    // A wide lobe, so that more of the random pairs have a value well above 0. With 32 many
    // comparisons would be between numbers too small to tell apart.
    brdf.exponent = 3.0f;
    for (int i = 0; i < 200; i++) {
        // The absolute value plus 0.01 keeps both directions above the surface and the vector away
        // from zero length.
        const Point3 a = Unit(any(random), any(random), std::fabs(any(random)) + 0.01f);
        const Point3 b = Unit(any(random), any(random), std::fabs(any(random)) + 0.01f);
        const QelRGB ab = brdf.F(sr, a, b), ba = brdf.F(sr, b, a);
        // The fixed part of the tolerance covers pairs whose value is 0 or nearly so, the relative
        // part the rounding of larger ones.
        ASSERT_NEAR(ab.r, ba.r, 1e-5f + 1e-4f * ab.r) << i;
    }
}

TEST(QelBRDF, GlossySamplesFollowTheLobeAndStayAboveTheSurface)
{
    QelGlossySpecular brdf;
    brdf.ks = 0.5f;
    brdf.cs = {1.0f, 1.0f, 1.0f};
    // The second argument is the power the samples are spread by. For a density of (e + 1) × cosᵉ
    // the mean cosine is (e + 1) / (e + 2), hence 11/12 for 10.
    brdf.SetSamples(16, 10.0f);
    QelSetSampleStream(0, 0);
    const QelShadeRecord sr = Record(kUp);
    // Straight down the normal: cos-power 10 has a mean cosine of 11/12.
    double mean = 0.0;
    for (int i = 0; i < 10000; i++) {
        Point3 wi;
        const QelRGB f = brdf.SampleF(sr, kUp, wi);
        ASSERT_NEAR(wi.Length(), 1.0f, 1e-5);
        ASSERT_NEAR(f.r * Dot(kUp, wi), 0.5f, 1e-5f);  // estimate = ks × colour
        mean += Dot(kUp, wi);
    }
    EXPECT_NEAR(mean / 10000.0 / (11.0 / 12.0), 1.0, 0.01);

    // A wide lobe about a grazing mirror direction: half its samples would
    // fall below the surface; they are mirrored about the lobe axis instead.
    brdf.SetSamples(16, 1.0f);
    const Point3 wo = Unit(1.0f, 0.0f, 0.05f);
    // The axis is (-1, 0, 0.05) normalised, under 3 degrees above the surface. Mirroring a sample
    // s about it gives 2(axis · s)axis - s: the cosine to the axis is unchanged, and the height
    // turns positive when s was below the surface. Both checks in the loop follow from this.
    const Point3 axis = QelMirror(wo, kUp);
    for (int i = 0; i < 5000; i++) {
        Point3 wi;
        brdf.SampleF(sr, wo, wi);
        ASSERT_GE(Dot(kUp, wi), 0.0f) << i;
        ASSERT_GE(Dot(axis, wi), -1e-6f) << i;  // still within the lobe's half
        float pdf;
        Point3 again;
        // The variant that also reports a density draws a direction of its own, so the rule is
        // checked on it separately. The density may be 0 at the edge of the lobe.
        brdf.SampleFPdf(sr, wo, again, pdf);
        ASSERT_GE(Dot(kUp, again), 0.0f) << i;
        ASSERT_GE(pdf, 0.0f);
    }
}

TEST(QelBRDF, GlossyBlendMixesTextureAndColour)
{
    QelShadeRecord sr = Record(kUp);
    sr.u = 0.3f;
    sr.v = 0.6f;
    QelDefaultTexture pattern;
    const QelRGB t = pattern.GetColour(sr);
    QelGlossySpecularBlend blend;
    blend.texture = &pattern;
    blend.cs = {1.0f, 0.0f, 0.5f};
    blend.textureWeight = 0.25f;
    blend.colourWeight = 0.75f;
    // Only the mixed colour is asked for, without ks or the lobe. Blue is 0.25 × 1 + 0.75 × 0.5 =
    // 0.625.
    ExpectRGB(blend.GetColour(sr), 0.25f * t.r + 0.75f, 0.25f * t.g, 0.25f * t.b + 0.375f, 1e-6f);
    QelGlossySpecularTex textured;
    textured.texture = &pattern;
    EXPECT_EQ(textured.GetColour(sr), t);
}

TEST(QelBRDF, FresnelReflectanceFromBothSidesOfTheBoundary)
{
    QelFresnelReflector reflector;
    QelFresnelTransmitter transmitter;
    struct Case {
        float inner, outer;
        Point3 rayDirection;
        float expected;
    };
    // At normal incidence the reflectance is ((inner - outer) / (inner + outer))²: (0.5 / 2.5)² =
    // 0.04 and (0.33 / 2.33)² = 0.0201. In the fourth case Snell's law asks for a sine of 0.8 ×
    // 1.5 = 1.2, which no angle has, so everything is reflected.
    const Case cases[] = {
        {1.5f, 1.0f, {0.0f, 0.0f, -1.0f}, 0.04f},    // normal incidence from outside
        {1.5f, 1.0f, {0.0f, 0.0f, 1.0f}, 0.04f},     // and from inside
        {1.33f, 1.0f, {0.0f, 0.0f, -1.0f}, 0.0201f},
        {1.5f, 1.0f, Unit(0.8f, 0.0f, 0.6f), 1.0f},  // from inside past the critical angle
        {1.0f, 1.33f, {1.0f, 0.0f, 0.0f}, 1.0f},     // grazing into the lower index: no 0 / 0
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.inner);
        reflector.innerIndex = transmitter.innerIndex = c.inner;
        reflector.outerIndex = transmitter.outerIndex = c.outer;
        const QelShadeRecord sr = Record(kUp, c.rayDirection);
        EXPECT_NEAR(reflector.Fresnel(sr), c.expected, 1e-4f);
        EXPECT_NEAR(transmitter.Fresnel(sr), c.expected, 1e-4f);
    }
    // The reflectance of a boundary is the same for the two directions of
    // one refracted path: from outside at 50 degrees and from inside at the
    // refracted angle. A ratio the wrong way up breaks it.
    reflector.innerIndex = 1.5f;
    reflector.outerIndex = 1.0f;
    const float sinOutside = std::sin(50.0f * 3.14159265f / 180.0f);
    const float sinInside = sinOutside / 1.5f;
    const QelShadeRecord outside = Record(kUp, {sinOutside, 0.0f, -std::sqrt(1 - sinOutside * sinOutside)});
    const QelShadeRecord inside = Record(kUp, {sinInside, 0.0f, std::sqrt(1 - sinInside * sinInside)});
    EXPECT_NEAR(reflector.Fresnel(outside), reflector.Fresnel(inside), 1e-5f);
    // Keeps the equality above from being met by two trivial values. At 50 degrees the reflectance
    // is about 0.058, clearly more than the 0.04 of normal incidence.
    EXPECT_GT(reflector.Fresnel(outside), 0.05f);
}

TEST(QelBRDF, TransmittersRefractBySnellsLawEnteringAndLeaving)
{
    QelPerfectTransmitter perfect;
    perfect.SetIndex(1.5f);
    // Left at its default indices, which have to be 1.5 inside and 1 outside for both transmitters
    // to share one expected sine.
    QelFresnelTransmitter fresnel;
    struct Case {
        const char* name;
        float sinIncident;
        bool leaving;
    };
    // Entering, the sine shrinks to 0.6 / 1.5 = 0.4. Leaving, it grows to 0.5 × 1.5 = 0.75; the
    // incident sine has to stay below 1 / 1.5 = 0.667, or no refracted ray exists.
    const Case cases[] = {{"entering", 0.6f, false}, {"leaving", 0.5f, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const float cosIncident = std::sqrt(1.0f - c.sinIncident * c.sinIncident);
        // wo towards the viewer, on the side the light comes from.
        const Point3 wo{-c.sinIncident, 0.0f, c.leaving ? -cosIncident : cosIncident};
        const QelShadeRecord sr = Record(kUp, -wo);
        const float sinExpected = c.leaving ? c.sinIncident * 1.5f : c.sinIncident / 1.5f;
        EXPECT_FALSE(perfect.Tir(sr));
        EXPECT_FALSE(fresnel.Tir(sr));
        Point3 wt;
        // The list type is spelled out because the two addresses have different types, from which
        // none could be deduced.
        for (const QelBTDF* btdf : std::initializer_list<const QelBTDF*>{&perfect, &fresnel}) {
            const QelRGB value = btdf->SampleF(sr, wo, wt);
            EXPECT_NEAR(wt.Length(), 1.0f, 1e-5f);
            EXPECT_NEAR(wt.x, sinExpected, 1e-5f);  // on along the surface
            EXPECT_EQ(wt.z > 0.0f, c.leaving);      // through to the far side
            EXPECT_GT(value.r, 0.0f);
        }
    }
    // Past the critical angle from inside, and never from outside.
    const Point3 steep = Unit(0.8f, 0.0f, 0.6f);
    // A sine of 0.8 is above the critical 0.667. The same line travelled the other way enters the
    // denser side, where the sine only shrinks.
    EXPECT_TRUE(perfect.Tir(Record(kUp, steep)));
    EXPECT_TRUE(fresnel.Tir(Record(kUp, steep)));
    EXPECT_FALSE(perfect.Tir(Record(kUp, -steep)));
    EXPECT_FALSE(fresnel.Tir(Record(kUp, -steep)));
}

TEST(QelBRDF, TransmittersAtNormalIncidenceGoStraightThrough)
{
    QelPerfectTransmitter perfect;
    perfect.kt = 0.9f;
    perfect.SetIndex(1.5f);
    const QelShadeRecord sr = Record(kUp, -kUp);
    Point3 wt;
    ExpectRGB(perfect.SampleF(sr, kUp, wt), 0.4f, 0.4f, 0.4f);  // kt ρ², ρ = 1 / 1.5
    ExpectPoint(wt, -kUp);
    QelFresnelTransmitter fresnel;
    // What is not reflected, 1 - 0.04 = 0.96, scaled by the squared index ratio 1 / 2.25: about
    // 0.427.
    ExpectRGB(fresnel.SampleF(sr, kUp, wt), 0.96f / 2.25f, 0.96f / 2.25f, 0.96f / 2.25f);
    ExpectPoint(wt, -kUp);
}

TEST(QelBRDF, MirrorsReflectAboutTheNormal)
{
    const QelShadeRecord sr = Record(kUp);
    const Point3 wo = Unit(1.0f, 2.0f, 2.0f);
    Point3 wi;
    QelPerfectSpecular mirror;
    mirror.kr = 0.5f;
    mirror.cr = {1.0f, 0.5f, 0.0f};
    const QelRGB value = mirror.SampleF(sr, wo, wi);
    ExpectPoint(wi, {-wo.x, -wo.y, wo.z});
    // SampleF divides by the cosine that the caller will multiply in. Here the cosine is 2/3, so
    // red is 0.75 before the product and kr × cr = 0.5 after it.
    ExpectRGB(value * Dot(kUp, wi), 0.5f, 0.25f, 0.0f);

    QelFresnelReflector fresnel;
    const QelShadeRecord straight = Record(kUp, -kUp);
    const QelRGB reflected = fresnel.SampleF(straight, kUp, wi);
    ExpectRGB(reflected * Dot(kUp, wi), 0.04f, 0.04f, 0.04f);
    ExpectPoint(wi, kUp);
}

TEST(QelBRDF, EnvironmentReflectionLooksUpTheMirrorDirection)
{
    NormalTexture texture;
    QelEnvironmentReflectionTex brdf;
    brdf.kr = 0.5f;
    brdf.texture = &texture;
    const QelShadeRecord sr = Record(kUp);
    const QelRGB c = brdf.Rho(sr, Unit(1.0f, 0.0f, 1.0f));
    // The texture is handed the mirror direction (-0.707, 0, 0.707) in place of the surface
    // normal, and kr halves the answer. A lookup by wo or by the real normal would not give the
    // negative red.
    ExpectRGB(c, -0.5f * 0.70710677f, 0.0f, 0.5f * 0.70710677f);
    brdf.texture = nullptr;
    EXPECT_EQ(brdf.Rho(sr, kUp), kQelBlack);
}

// The operations no material calls are reported through the trace and a
// count, and answer their colours; the program goes on.
TEST(QelBRDF, UnsupportedOperationsAreReportedAndAnswerTheirColours)
{
    QelGlossySpecular glossy;
    QelFresnelReflector reflector;
    reflector.kr = 0.5f;
    reflector.exponent = 2.0f;
    QelEnvironmentReflectionTex environment;
    const QelShadeRecord sr = Record(kUp);
    const Point3 wo = Unit(1.0f, 0.0f, 1.0f);
    struct Case {
        const char* name;
        std::function<QelRGB()> call;
        QelRGB expected;
    };
    // Rho and the environment's F answer a fixed red or green whatever the fields hold. The
    // reflector's F still computes: for the mirror pair the lobe is 1² and kr = 0.5 remains, for
    // the other pair it is black. The last case is reported because SetSamples was not called on
    // the glossy lobe.
    const Case cases[] = {
        {"glossy Rho", [&] { return glossy.Rho(sr, wo); }, {1.0f, 0.0f, 0.0f}},
        {"Fresnel Rho", [&] { return reflector.Rho(sr, wo); }, {1.0f, 0.0f, 0.0f}},
        {"Fresnel F, mirror pair", [&] { return reflector.F(sr, wo, Unit(-1.0f, 0.0f, 1.0f)); }, {0.5f, 0.5f, 0.5f}},
        {"Fresnel F, no pair", [&] { return reflector.F(sr, wo, Unit(1.0f, 0.0f, -1.0f)); }, {}},
        {"environment F", [&] { return environment.F(sr, wo, wo); }, {0.0f, 1.0f, 0.0f}},
        {"glossy SampleF without samples", [&] { Point3 wi; return glossy.SampleF(sr, wo, wi); }, {}},
    };
    // The flags are global to the program, so they are saved here and put back after the loop.
    // Console output has to be on for the messages to reach the captured stderr.
    const int32_t flags = TraceFlags;
    TraceFlags = TRACE_CONSOLE;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t before = QelAssertionCount();
        testing::internal::CaptureStderr();
        const QelRGB value = c.call();
        const std::string trace = testing::internal::GetCapturedStderr();
        ExpectRGB(value, c.expected.r, c.expected.g, c.expected.b, 1e-5f);
        // Counted from the value before the call, since the earlier cases have raised the counter
        // too. One call must give exactly one report.
        EXPECT_EQ(QelAssertionCount(), before + 1);
        EXPECT_NE(trace.find("Assertion failed: "), std::string::npos) << trace;
        EXPECT_NE(trace.find("file QelBRDF.cpp, line "), std::string::npos) << trace;
    }
    TraceFlags = flags;
}

}  // namespace
