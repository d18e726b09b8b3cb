// The tracers and backgrounds, and a small world traced against colours
// worked out by hand.
#include "qel/QelLight.h"
#include "qel/QelMaterialKinds.h"
#include "qel/QelShape.h"
#include "qel/QelTexture.h"
#include "qel/QelTracer.h"
#include "qel/QelWorld.h"

#include "foundation/ProgramSwitches.h"

#include "QelTestMaterials.h"
#include "QelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>

namespace {

QelSphere* Sphere(const Point3& centre, float radius, QelMaterial* material)
{
    auto* sphere = new QelSphere;
    sphere->centre = centre;
    sphere->radius = radius;
    sphere->material = material;
    return sphere;
}

}  // namespace

TEST(QelTracer, RaysBeyondTheDepthLimitAndMissesGiveTheRecordOfNothingHit)
{
    QelWorld world;
    ConstantMaterial red({1, 0, 0});
    world.objects.push_back(Sphere({0, 0, 0}, 1, &red));
    world.background->colour = {0, 0, 1};
    world.rayDepth = 3;
    world.BuildForFrame();
    const QelRay atSphere{{0, 0, 5}, {0, 0, -1}};
    QelRGB colour{9, 9, 9};
    float distance = 0;
    QelTraceRecord record;
    record.threadIndex = 5;
    record.material = &red;
    record.normal = {1, 0, 0};
    record.lightMask = 3;
    record.reflective = true;

    // Depth 3 is traced; depth 4 is black without a search.
    world.tracer->TraceRayRecord(colour, atSphere, distance, 3, record);
    ExpectRGB(colour, 1, 0, 0);
    EXPECT_FLOAT_EQ(distance, 4.0f);
    EXPECT_EQ(record.material, &red);
    const int64_t searches = world.RayCount();
    world.tracer->TraceRayRecord(colour, atSphere, distance, 4, record);
    world.tracer->TraceRayDepth(colour, atSphere, 4, 0);
    EXPECT_EQ(world.RayCount(), searches);
    ExpectRGB(colour, 0, 0, 0);
    EXPECT_EQ(distance, kQelNoHit);
    EXPECT_EQ(record.material, nullptr);
    ExpectPoint(record.normal, {0, 0, -1});
    EXPECT_EQ(record.threadIndex, 5);
    EXPECT_EQ(record.lightMask, 0u);
    EXPECT_FALSE(record.reflective);

    // A primary ray that misses: the background, no distance, the reset record.
    record.material = &red;
    world.tracer->TraceRayRecord(colour, {{0, 0, 5}, {0, 0, 1}}, distance, 0, record);
    ExpectRGB(colour, 0, 0, 1);
    EXPECT_EQ(distance, kQelNoHit);
    EXPECT_EQ(record.material, nullptr);
    ExpectPoint(record.normal, {0, 0, -1});
    EXPECT_EQ(world.RayCount(), searches + 1);
}

TEST(QelTracer, TheCountersTracerBitChoosesAreaLighting)
{
    const DebugCounters saved = theDebugCounters;
    ConstantMaterial grey({0.8f, 0.8f, 0.8f});
    struct Case {
        int counter;
        float expected;
    } cases[] = {{0, 0.8f}, {1, 0.4f}, {2, 0.8f}, {3, 0.4f}};
    for (const Case& c : cases) {
        theDebugCounters.c = c.counter;
        QelWorld world;
        world.objects.push_back(Sphere({0, 0, 0}, 1, &grey));
        world.BuildForFrame();
        EXPECT_EQ(dynamic_cast<QelAreaLighting*>(world.tracer.get()) != nullptr, (c.counter & 1) != 0);
        QelRGB colour;
        world.tracer->TraceRay(colour, {{0, 0, 5}, {0, 0, -1}}, 0);
        ExpectRGB(colour, c.expected, c.expected, c.expected);
    }
    theDebugCounters = saved;
}

TEST(QelBackgrounds, ImageInsideItsFieldOfViewAndPlainColourOutside)
{
    QelImageTexture image;  // no image: the test pattern at (u, v)
    QelImageBackground background(&image);
    background.colour = {0.3f, 0.6f, 0.9f};
    struct Case {
        Point3 direction;
        bool image;
        float u, v;
    } cases[] = {
        {{0, 0, -1}, true, 0.5f, 0.5f},
        {{0, 0, 1}, false, 0, 0},
        {{0.1f, 0.2f, -1}, true, 0.5f + 0.1f * 1.7320508f * 0.5f, 0.5f + 0.2f * 1.7320508f * 0.5f},
        {{0.9f, 0, -1}, false, 0, 0},
    };
    for (const Case& c : cases) {
        QelRGB colour;
        background.GetColour(colour, {{}, c.direction}, 0);
        if (c.image) ExpectRGB(colour, UvTestPattern(c.u, c.v).r, UvTestPattern(c.u, c.v).g, UvTestPattern(c.u, c.v).b);
        else ExpectRGB(colour, 0.3f, 0.6f, 0.9f);
    }
    // The edges of the image belong to it: with a field of view whose cot
    // is exactly 1, directions at 45 degrees give u or v of exactly 0 or 1.
    background.cotHalf = 1.0f;
    struct Edge {
        Point3 direction;
        float u, v;
    } edges[] = {{{1, 0, -1}, 1, 0.5f}, {{-1, 0, -1}, 0, 0.5f}, {{0, 1, -1}, 0.5f, 1}, {{0, -1, -1}, 0.5f, 0}};
    for (const Edge& e : edges) {
        QelRGB colour;
        background.GetColour(colour, {{}, e.direction}, 0);
        const QelRGB expected = UvTestPattern(e.u, e.v);
        ExpectRGB(colour, expected.r, expected.g, expected.b);
    }
}

// A mirror sphere over a lit checker plane under one point light, traced
// with QelWhitted; the expected colours follow from the geometry by hand.
TEST(QelTracer, MirrorSphereOverACheckerMatchesColoursWorkedOutByHand)
{
    const DebugCounters saved = theDebugCounters;
    theDebugCounters = {};
    QelWorld world;
    const QelRGB a{0.9f, 0.1f, 0.1f}, b{0.1f, 0.1f, 0.9f};
    const float ka = 0.25f, kr = 0.8f;
    auto* checker = new LitCheckerMaterial(a, b, ka);
    auto* mirror = new MirrorMaterial(kr);
    world.materials = {checker, mirror};
    auto* plane = new QelPlane;
    plane->normal = {0, 1, 0};
    plane->material = checker;
    world.objects = {plane, Sphere({0, 1, 0}, 1, mirror)};
    auto* light = new QelPointLight;
    light->position = {0, 10, 0};
    light->shadows = true;
    world.lights.push_back(light);
    world.background->colour = {0.05f, 0.05f, 0.05f};
    world.BuildForFrame();
    ASSERT_NE(dynamic_cast<QelWhitted*>(world.tracer.get()), nullptr);

    const auto trace = [&](const Point3& origin, Point3 direction) {
        direction.Normalize();
        QelRGB colour;
        float distance;
        QelTraceRecord record;
        world.tracer->TraceRayRecord(colour, {origin, direction}, distance, 0, record);
        return colour;
    };
    // 1. Straight down onto (3.5, 0, 0.5): floor sum 3, odd, colour b; the
    // light is unblocked at cos θ = 10 / √112.5.
    const double lit1 = ka + 10.0 / std::sqrt(112.5);
    ExpectRGB(trace({3.5f, 5, 0.5f}, {0, -1, 0}), float(b.r * lit1), float(b.g * lit1), float(b.b * lit1), 1e-5f);
    // 2. Low over the plane onto (0.9, 0, 0.3), past the sphere's foot: colour
    // a, and the shadow ray crosses the sphere at y = 1 (0.81² + 0.27² < 1):
    // ambient only.
    ExpectRGB(trace({10.9f, 1, 0.3f}, {-10, -1, 0}), a.r * ka, a.g * ka, a.b * ka, 1e-5f);
    // 3. Level at the sphere's lower half: hit at (−√0.75, 0.5, 0), normal
    // (−√0.75, −0.5, 0), mirrored to (−0.5, −√0.75, 0), meeting the plane at
    // x = −√0.75 − 0.5 / √3 (floor −2, even: colour a), lit at
    // cos θ = 10 / √(x² + 100).
    const double x = -std::sqrt(0.75) - 0.5 / std::sqrt(3.0);
    const double lit3 = kr * (ka + 10.0 / std::sqrt(x * x + 100.0));
    ExpectRGB(trace({-5, 0.5f, 0}, {1, 0, 0}), float(a.r * lit3), float(a.g * lit3), float(a.b * lit3), 1e-5f);
    theDebugCounters = saved;
}

// A sphere of radius 30 resting on the plane y = 0, both about 100 units from
// the origin, under one point light. Rays that leave the floor must not find
// the floor again through the float error of their origin: every floor point
// the sphere does not hide from the light is lit (no speckled shadow), and a
// mirror floor shows the background wherever its reflection misses the sphere.
TEST(QelTracer, SurfacesAboutAHundredUnitsOutDoNotShadowOrReflectThemselves)
{
    const Point3 centre{100, 30, -100};
    const double radius = 30;
    const Point3 eye{60, 160, 20}, lamp{150, 220, -60};
    const QelRGB sky{0.2f, 0.4f, 0.6f};
    // Where the segment p + s d (0 < s < limit) comes nearest the sphere's
    // centre, as the distance from the centre; none when it stays outside a
    // margin around the sphere.
    const auto passes = [&](const Point3& p, const Point3& to, double limit) -> std::optional<double> {
        const double dx = to.x - p.x, dy = to.y - p.y, dz = to.z - p.z;
        const double length = std::sqrt(dx * dx + dy * dy + dz * dz);
        const double ux = dx / length, uy = dy / length, uz = dz / length;
        const double cx = centre.x - p.x, cy = centre.y - p.y, cz = centre.z - p.z;
        const double s = std::clamp(cx * ux + cy * uy + cz * uz, 0.0, limit);
        const double ex = cx - s * ux, ey = cy - s * uy, ez = cz - s * uz;
        return std::sqrt(ex * ex + ey * ey + ez * ez);
    };
    for (const bool mirrorFloor : {false, true}) {
        SCOPED_TRACE(mirrorFloor ? "mirror floor" : "matte floor");
        QelWorld world;
        auto* matte = new QelMatte;
        matte->ambientBRDF->kd = 0.1f;
        matte->diffuseBRDF->kd = 0.8f;
        matte->SetColour(1, 1, 1);
        auto* mirror = new QelReflective;
        mirror->highlightBRDF->ks = 0.0f;
        mirror->mirrorBRDF->kr = 0.5f;
        world.materials = {matte, mirror};
        auto* plane = new QelPlane;
        plane->normal = {0, 1, 0};
        plane->material = mirrorFloor ? static_cast<QelMaterial*>(mirror) : matte;
        world.objects = {plane, Sphere(centre, float(radius), matte)};
        auto* light = new QelPointLight;
        light->position = lamp;
        light->shadows = true;
        world.lights.push_back(light);
        world.background->colour = sky;
        world.BuildForFrame();

        int checked = 0, shadowed = 0, wrong = 0;
        for (int i = 0; i <= 120; i++) {
            for (int j = 0; j <= 120; j++) {
                const Point3 target{40.0f + i, 0.0f, -160.0f + j};
                // The primary ray must reach the floor clear of the sphere.
                if (*passes(eye, target, Distance(eye, target)) < radius + 0.5) continue;
                Point3 direction = target - eye;
                direction.Normalize();
                QelRGB colour;
                float distance;
                QelTraceRecord record;
                world.tracer->TraceRayRecord(colour, {eye, direction}, distance, 0, record);
                ASSERT_EQ(record.material, plane->material);
                if (!mirrorFloor) {
                    const double miss = *passes(target, lamp, Distance(target, lamp));
                    if (std::fabs(miss - radius) < 0.5) continue;  // the shadow's edge
                    const bool lit = miss > radius;
                    shadowed += !lit;
                    checked++;
                    wrong += lit != (record.lightMask == 1u);
                } else {
                    const Point3 bounce = target + Point3{direction.x, -direction.y, direction.z} * 1000.0f;
                    if (*passes(target, bounce, 1000.0) < radius + 0.5) continue;
                    checked++;
                    wrong += std::fabs(colour.r - 0.5f * sky.r) > 1e-5f || std::fabs(colour.b - 0.5f * sky.b) > 1e-5f;
                }
            }
        }
        EXPECT_GT(checked, 5000);
        if (!mirrorFloor) {
            EXPECT_GT(shadowed, 200);
        }
        EXPECT_EQ(wrong, 0);
    }
}
