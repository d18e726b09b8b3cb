// The ray tracer's lights: falloff, the spot cone, shadow limits, the
// ambient occluder, area lights and their per-thread slots.
#include "qel/QelLight.h"
#include "qel/QelShape.h"
#include "qel/QelWorld.h"

#include "QelTestMaterials.h"
#include "QelTestSupport.h"

#include <gtest/gtest.h>

#include <cmath>
#include <thread>
#include <vector>

namespace {

// The normal faces +y, so lights placed above the point are on its lit side. The thread number
// chooses which per-thread state the lights use; single-threaded tests leave it at 0.
QelShadeRecord At(QelWorld& world, const Point3& p, int thread = 0)
{
    QelShadeRecord sr(&world, thread);
    sr.hitPoint = p;
    sr.normal = {0, 1, 0};
    return sr;
}

// The inverse area is set once the radius is known, so keep that order. The result is a raw
// pointer that the tests hand to a world's object or light shape list and don't delete themselves.
QelSphere* Sphere(const Point3& centre, float radius)
{
    auto* sphere = new QelSphere;
    sphere->centre = centre;
    sphere->radius = radius;
    sphere->SetInverseArea();
    return sphere;
}

// A light shape whose sample is fixed: for putting the sample where a test
// needs it.
class FixedSample : public QelShape {
public:
    // Both hit tests return false, so this shape can never block a ray or shadow its own light.
    // The constant pdf of 0.25 gives the area light tests a value to recognise.
    FixedSample(const Point3& p, const Point3& n) : point(p), normal(n) {}
    bool Hit(const QelRay&, float&, QelShadeRecord&) const override { return false; }
    bool ShadowHit(const QelRay&, float&) const override { return false; }
    Point3 SamplePoint(const QelShadeRecord&) const override { return point; }
    Point3 GetNormal(const Point3&) const override { return normal; }
    float Pdf(const QelShadeRecord&) const override { return 0.25f; }
    Point3 point, normal;
};

}  // namespace

TEST(QelLights, PointFalloffAndSpotConeFollowDistanceAndAngle)
{
    QelWorld world;
    QelPointLight point;
    point.SetFalloff(500.0f, 5000.0f);
    struct Case {
        // The falloff is linear between the two distances: at 2750, (5000 − 2750) / (5000 − 500) =
        // 0.5. Closer than 500 the light keeps full strength, and from 5000 on it is 0.
        float distance, strength;
    } falloff[] = {{400, 1.0f}, {2750, 0.5f}, {5000, 0.0f}, {5001, 0.0f}};
    for (const Case& c : falloff) {
        QelShadeRecord sr = At(world, {0, 0, c.distance});
        ExpectRGB(point.L(sr), c.strength, c.strength, c.strength, 1e-5f);
    }

    QelSpotLight spot;  // at the origin, pointing down
    spot.SetAngles(float(kQelPi / 6), float(2 * kQelPi / 9));
    // The cone's edge blends linearly in the cosine, not in the angle. The half-strength angle is
    // therefore about 35.3 degrees; the plain mean of 30 and 40 degrees would give about 0.53 and
    // miss the tolerance.
    const double halfway = std::acos((std::cos(kQelPi / 6) + std::cos(2 * kQelPi / 9)) / 2);
    struct Angle {
        double radians;
        float strength;
    } angles[] = {{0.0, 1.0f}, {kQelPi / 6 - 1e-4, 1.0f}, {halfway, 0.5f}, {2 * kQelPi / 9, 0.0f}, {1.0, 0.0f}};
    for (const Angle& a : angles) {
        // The point stays 10 units from the light and swings away from straight down by the given
        // angle, so only the cone can change the result.
        QelShadeRecord sr = At(world, {float(10 * std::sin(a.radians)), float(-10 * std::cos(a.radians)), 0});
        ExpectRGB(spot.L(sr), a.strength, a.strength, a.strength, 1e-4f);
    }
}

TEST(QelLights, ShadowRaysAreBlockedOnlyBeforeTheLight)
{
    struct Case {
        // With radius 1, the sphere at 5 is met after 4 units, before the light at 10. The one at
        // 15 is met after 14, behind the light, and must not shadow.
        float sphereY;
        bool shadowed;
    } cases[] = {{5, true}, {15, false}};
    for (const Case& c : cases) {
        QelWorld world;
        world.objects.push_back(Sphere({0, c.sphereY, 0}, 1));
        QelPointLight light;
        light.position = {0, 10, 0};
        QelShadeRecord sr = At(world, {0, 0, 0});
        const QelRay ray{sr.hitPoint, light.GetDirection(sr)};
        EXPECT_EQ(light.InShadow(ray, sr), c.shadowed) << c.sphereY;
        QelSpotLight spot;
        spot.position = light.position;
        // The spot light stands where the point light does, so the same ray leads to it and the
        // same answer is expected.
        EXPECT_EQ(spot.InShadow(ray, sr), c.shadowed) << c.sphereY;
        // A directional light has no distance limit.
        QelInfiniteLight sun;
        sun.direction = {0, 1, 0};
        // True in both cases: even the sphere met after 14 units blocks the sun.
        EXPECT_TRUE(sun.InShadow(ray, sr));
    }
}

TEST(QelLights, AmbientOccluderDimsBlockedPointsToItsMinimum)
{
    for (bool enclosed : {true, false}) {
        QelWorld world;
        // The point is at the centre of this sphere, so sample rays in all directions are blocked,
        // whichever one is drawn.
        if (enclosed) world.objects.push_back(Sphere({0, 0, 0}, 10));
        QelAmbientOccluder occluder;
        occluder.colour = {1.0f, 0.5f, 0.25f};
        occluder.ls = 2.0f;
        auto sampler = std::make_unique<QelJitteredSampler>();
        // The count must be set before the samples are generated, and the samples must exist
        // before they are mapped to the hemisphere.
        sampler->numSamples = 16;
        sampler->GenerateSamples();
        sampler->SetupShuffledIndices();
        sampler->MapToHemisphere(1.0f);
        occluder.SetSampler(std::move(sampler));
        for (int i = 0; i < 32; i++) {
            QelShadeRecord sr = At(world, {0, 0, 0});
            // A blocked point keeps 0.2 of the light, the occluder's default minimum. With ls 2
            // and this colour, that is (0.4, 0.2, 0.1) instead of (2, 1, 0.5).
            const float f = enclosed ? 0.2f : 1.0f;
            ExpectRGB(occluder.L(sr), 2.0f * f, 1.0f * f, 0.5f * f, 1e-6f);
        }
    }
}

// A shaded point at a light's position has no direction to the light: it
// gets no light from it, and the shading stays a number.
TEST(QelLights, APointOnTheLightGetsNoLightAndNoNaN)
{
    QelWorld world;
    world.ambientLight = std::make_unique<QelAmbientLight>();
    const Point3 where{1, 2, 3};
    auto* point = new QelPointLight;
    point->position = where;
    point->shadows = true;
    auto* spot = new QelSpotLight;
    spot->position = where;
    spot->SetAngles(0.5f, 0.7f);
    // Its sample at the point itself.
    FixedSample onThePoint(where, {0, -1, 0});
    auto* areaSpot = new QelAreaSpotLight;
    areaSpot->shape = &onThePoint;
    areaSpot->position = where;
    areaSpot->SetAngles(0.5f, 0.7f);
    world.lights = {point, spot, areaSpot};
    LitCheckerMaterial material({1, 1, 1}, {1, 1, 1}, 0.25f);
    QelShadeRecord sr = At(world, where);
    const QelRGB shaded = material.Shade(sr);
    // With nothing from the three lights, what remains is the ambient part: 0.25 of white. A NaN
    // from any light would carry into this sum.
    ExpectRGB(shaded, 0.25f, 0.25f, 0.25f, 1e-6f);
    for (QelLight* light : world.lights) {
        // The direction is asked for before the radiance, the order shading uses, because an area
        // light picks its sample at this call.
        ExpectPoint(light->GetDirection(sr), {0, 0, 0});
        ExpectRGB(light->L(sr), 0, 0, 0);
    }
    EXPECT_EQ(areaSpot->G(sr), 0.0f);
    // The pdf is 1 here, not the shape's 0.25, so dividing the zero radiance by it stays finite.
    EXPECT_EQ(areaSpot->Pdf(sr), 1.0f);
}

TEST(QelLights, AreaLightFacingAndItsSphereSeenFromBehind)
{
    QelWorld world;
    EmissiveMaterial glow({3, 3, 3});
    // The sample on the far side of a sphere light above the point: its
    // normal points away from the point.
    FixedSample farSide({0, 11, 0}, {0, 1, 0});
    QelAreaLight light;
    light.shape = &farSide;
    light.material = &glow;
    QelShadeRecord sr = At(world, {0, 0, 0});
    // This call draws the sample that the radiance, pdf, geometry factor and shadow test below
    // refer to.
    ExpectPoint(light.GetDirection(sr), {0, 1, 0});
    ExpectRGB(light.L(sr), 0, 0, 0);
    light.ignoreFacing = true;
    ExpectRGB(light.L(sr), 3, 3, 3);
    EXPECT_FLOAT_EQ(light.Pdf(sr), 0.25f);
    // G is the cosine at the light over the squared distance. The normal points away from the
    // point, so the cosine is −1, and the distance is 11. Ignoring the facing doesn't remove the
    // sign.
    EXPECT_FLOAT_EQ(light.G(sr), -1.0f / 121.0f);
    // Blocked only before the sample.
    world.objects.push_back(Sphere({0, 5, 0}, 1));
    EXPECT_TRUE(light.InShadow({sr.hitPoint, {0, 1, 0}}, sr));
    world.ClearObjects();
    world.objects.push_back(Sphere({0, 20, 0}, 1));
    // The sphere is met after 19 units, past the sample at 11, while the earlier one was met after
    // 4.
    EXPECT_FALSE(light.InShadow({sr.hitPoint, {0, 1, 0}}, sr));
}

// Every thread shades from its own slot and its own copy of the light
// shape's sampler: 16 threads at once get what one thread gets alone.
TEST(QelLights, SixteenThreadsThroughOneAreaLightGetWhatOneThreadGets)
{
    QelWorld world;
    // A ray straight up passes 0.5 from this centre and is blocked. One to the bulb's edge at z =
    // −2 passes about 1.5 away and gets through.
    world.objects.push_back(Sphere({0, 5, 0.5f}, 0.7f));  // a partial blocker
    EmissiveMaterial glow({1, 1, 1});
    QelSphere* bulb = Sphere({0, 10, 0}, 2);
    auto sampler = std::make_unique<QelMultiJittered>();
    sampler->numSamples = 16;
    sampler->GenerateSamples();
    sampler->SetupShuffledIndices();
    sampler->MapToSphere();
    bulb->SetSampler(std::move(sampler));
    world.lightShapes.push_back(bulb);
    QelAreaLight light;
    light.shape = bulb;
    light.material = &glow;
    // Samples cover the whole bulb, so without this the ones on its far side would give no light.
    light.ignoreFacing = true;
    constexpr int kDraws = 400;
    constexpr uint32_t kStream = 7;
    const auto shade = [&](int thread) {
        // Restarting the stream lets every run begin with the same draws. Thread 0 needs it too,
        // as it runs once alone and once among the others.
        QelSetSampleStream(thread, kStream);
        std::vector<float> values;
        for (int i = 0; i < kDraws; i++) {
            QelShadeRecord sr = At(world, {0, 0, 0}, thread);
            const Point3 wi = light.GetDirection(sr);
            const bool blocked = light.InShadow({sr.hitPoint, wi}, sr);
            // −1 marks a blocked draw. Adding wi.x makes the comparison notice a different
            // direction even where the light's value is the same.
            values.push_back(blocked ? -1.0f : light.L(sr).r * light.G(sr) / light.Pdf(sr) + wi.x);
        }
        return values;
    };
    const std::vector<float> alone = shade(0);
    // The outer vector has its full size before the threads start, so each writes its own element
    // and nothing is reallocated under them.
    std::vector<std::vector<float>> got(kQelMaxThreads);
    std::vector<std::thread> threads;
    // The thread number is captured by value because the loop goes on changing t while the threads
    // run.
    for (int t = 0; t < kQelMaxThreads; t++) threads.emplace_back([&, t] { got[size_t(t)] = shade(t); });
    for (std::thread& t : threads) t.join();
    // The floats are compared exactly: the same draws must give the same bits, and a sample taken
    // from another thread's slot would show up.
    for (int t = 0; t < kQelMaxThreads; t++) EXPECT_EQ(got[size_t(t)], alone) << "thread " << t;
    // The blocker shadows some samples and not others.
    EXPECT_NE(std::count(alone.begin(), alone.end(), -1.0f), 0);
    // Together with the check above, this makes sure both the blocked and the lit branch took part
    // in the comparison.
    EXPECT_NE(std::count(alone.begin(), alone.end(), -1.0f), kDraws);
}
