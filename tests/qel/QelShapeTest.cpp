// The analytic shapes against hand-computed hits and against distances worked
// out independently in double precision for random rays; their sample points
// against the areas their densities promise; the nearest-hit bookkeeping.
#include "qel/QelShape.h"

#include "foundation/Trace.h"

#include "QelTestSupport.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <random>
#include <vector>

namespace {

// Fires rays at spheres, disks, planes and infinite disks and compares distances, normals and
// record fields with values worked out from geometry. Hit gives a distance and fills a shade
// record, while ShadowHit gives a distance alone; both take a ray's length as it comes, so
// distances count in multiples of its direction. QelHitShapes and QelNearestHit run a list of
// shapes and keep the nearest hit. For the sampling checks a sampler is prepared, mapped to the
// shape's own domain and handed over before SamplePoint is called, and Pdf then weights the
// points.
constexpr double kPi = 3.14159265358979;


QelRay Ray(const Point3& origin, const Point3& direction) { return {origin, direction}; }

// Leaves the table unmapped: each caller must still apply the sphere, disk or cone map that its
// shape draws from before handing the sampler over.
std::unique_ptr<QelSampler> PreparedSampler(uint32_t seed)
{
    auto sampler = std::make_unique<QelMultiJittered>();
    sampler->numSamples = 16;
    sampler->seed = seed;
    sampler->GenerateSamples();
    sampler->SetupShuffledIndices();
    sampler->ShuffleSamples();
    return sampler;
}

TEST(QelShape, SphereHitsTheNearestRootBeyondTheTolerance)
{
    QelSphere sphere;
    sphere.radius = 2.0f;
    sphere.centre = {1.0f, 0.0f, 0.0f};
    struct Case {
        const char* name;
        QelRay ray;
        bool hit;
        float t;
        Point3 normal;
    };
    // The first ray meets the sphere at 3 and 7 and takes 3; a direction twice as long halves that
    // to 1.5. A ray starting on the surface has a root at 0, which the tolerance rejects:
    // entering, it goes on to 4, and leaving, it has only -4 left and misses. Normals point
    // outward even when the ray starts inside. The zero direction has no root to solve for and
    // must count as a miss.
    const Case cases[] = {
        {"from outside", Ray({1, 0, -5}, {0, 0, 1}), true, 3.0f, {0, 0, -1}},
        {"longer direction", Ray({1, 0, -5}, {0, 0, 2}), true, 1.5f, {0, 0, -1}},
        {"from the centre", Ray({1, 0, 0}, {0, 0, 1}), true, 2.0f, {0, 0, 1}},
        {"from inside, off centre", Ray({1, 1, 0}, {0, -1, 0}), true, 3.0f, {0, -1, 0}},
        {"entering at its origin", Ray({1, 0, -2}, {0, 0, 1}), true, 4.0f, {0, 0, 1}},
        {"leaving at its origin", Ray({1, 0, 2}, {0, 0, 1}), false, 0.0f, {}},
        {"passing by", Ray({1, 2.5f, -5}, {0, 0, 1}), false, 0.0f, {}},
        {"pointing away", Ray({1, 0, -5}, {0, 0, -1}), false, 0.0f, {}},
        {"no direction", Ray({1, 0, -5}, {0, 0, 0}), false, 0.0f, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QelShadeRecord sr(nullptr, 0);
        // No hit can produce -7, so finding it afterwards proves that a miss left the distance
        // untouched.
        float t = -7.0f, shadowT = -7.0f;
        ASSERT_EQ(sphere.Hit(c.ray, t, sr), c.hit);
        ASSERT_EQ(sphere.ShadowHit(c.ray, shadowT), c.hit);
        if (!c.hit) {
            EXPECT_EQ(t, -7.0f);  // a miss writes nothing
            EXPECT_EQ(sr.normal, (Point3{0, 0, 1}));
            continue;
        }
        EXPECT_NEAR(t, c.t, 1e-5f);
        // Compared exactly: both methods must settle on the very same distance, or a surface could
        // be lit and shadowed by different points.
        EXPECT_EQ(shadowT, t);
        ExpectPoint(sr.normal, c.normal);
        ExpectPoint(sr.localHitPoint, c.ray.At(c.t));
    }
}

TEST(QelShape, SphereTextureCoordinatesRunFromPoleToPole)
{
    QelSphere sphere;
    struct Case {
        const char* name;
        Point3 origin;
        float u, v;
    };
    // v rises from 0 at the south pole to 1 at the north. u is the turn about the y axis from +z
    // as a fraction of a full circle, and it is signed: -x gives -0.25, not 0.75.
    const Case cases[] = {
        {"north pole", {0, 5, 0}, 0.0f, 1.0f},
        {"south pole", {0, -5, 0}, 0.0f, 0.0f},
        {"+z on the equator", {0, 0, 5}, 0.0f, 0.5f},
        {"+x on the equator", {5, 0, 0}, 0.25f, 0.5f},
        {"-x on the equator", {-5, 0, 0}, -0.25f, 0.5f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QelShadeRecord sr(nullptr, 0);
        float t;
        // Each origin is 5 units from the centre, so the direction has unit length and the ray
        // strikes the unit sphere at the named point.
        ASSERT_TRUE(sphere.Hit(Ray(c.origin, -c.origin / 5.0f), t, sr));
        if (c.v != 1.0f && c.v != 0.0f) {
            EXPECT_NEAR(sr.u, c.u, 1e-6f);  // at the poles u has no meaning
        }
        EXPECT_NEAR(sr.v, c.v, 1e-6f);
    }
}

TEST(QelShape, DiskHitsStrictlyInsideItsRim)
{
    QelDisk disk;
    disk.SetRadius(2.0f);
    disk.centre = {0.0f, 1.0f, 0.0f};
    struct Case {
        const char* name;
        QelRay ray;
        bool hit;
        float t;
    };
    // The disk lies in the plane y = 1. The slanting ray goes from (-3, 4) by (1, -1) and reaches
    // the centre at 3. The ray at x = 2 meets the plane at exactly the radius, and since the rim
    // itself is excluded it misses.
    const Case cases[] = {
        {"from above", Ray({0.5f, 4, 0}, {0, -1, 0}), true, 3.0f},
        {"from below", Ray({0.5f, -1, 0}, {0, 1, 0}), true, 2.0f},
        {"slanting", Ray({-3, 4, 0}, {1, -1, 0}), true, 3.0f},
        {"through the rim", Ray({2, 4, 0}, {0, -1, 0}), false, 0.0f},
        {"just inside the rim", Ray({1.999f, 4, 0}, {0, -1, 0}), true, 3.0f},
        {"outside", Ray({3, 4, 0}, {0, -1, 0}), false, 0.0f},
        {"parallel in its plane", Ray({-5, 1, 0}, {1, 0, 0}), false, 0.0f},
        {"parallel above", Ray({-5, 2, 0}, {1, 0, 0}), false, 0.0f},
        {"leaving at its origin", Ray({0, 1, 0}, {0, 1, 0}), false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        QelShadeRecord sr(nullptr, 0);
        float t = -7.0f, shadowT;
        ASSERT_EQ(disk.Hit(c.ray, t, sr), c.hit);
        ASSERT_EQ(disk.ShadowHit(c.ray, shadowT), c.hit);
        if (!c.hit) continue;
        EXPECT_NEAR(t, c.t, 1e-5f);
        EXPECT_EQ(sr.normal, (Point3{0, 1, 0}));  // not turned towards the ray
        ExpectPoint(sr.localHitPoint, c.ray.At(c.t));
    }
}

TEST(QelShape, PlaneNeverAcceptsARayParallelToIt)
{
    QelPlane plane;
    plane.point = {0.0f, 0.0f, 1.0f};
    QelShadeRecord sr(nullptr, 0);
    float t = -7.0f;
    // For these rays the distance formula divides by zero: the first lies in the plane and gives
    // 0/0, the second runs above it and gives an infinite value. Neither may pass as a hit, either
    // directly or through the list search.
    for (const QelRay& ray : {Ray({0, 0, 1}, {1, 0, 0}), Ray({0, 0, 3}, {0, 1, 0}), Ray({0, 0, 3}, {0, 0, 0})}) {
        EXPECT_FALSE(plane.Hit(ray, t, sr));
        EXPECT_FALSE(plane.ShadowHit(ray, t));
        const QelShape* shapes[] = {&plane};
        EXPECT_FALSE(QelHitShapes(shapes, 1, ray, sr));
    }
    EXPECT_EQ(t, -7.0f);
    EXPECT_FALSE(sr.hit);

    ASSERT_TRUE(plane.Hit(Ray({3, 0, 5}, {0, 0.6f, -0.8f}), t, sr));
    // The ray has to drop from z = 5 to z = 1 at 0.8 a unit, which takes 5 units and moves y to 3.
    EXPECT_NEAR(t, 5.0f, 1e-5f);
    ExpectPoint(sr.localHitPoint, {3, 3, 1});
    EXPECT_FALSE(plane.Hit(Ray({3, 0, 5}, {0, 0, 1}), t, sr));  // behind
}

TEST(QelShape, InfiniteDiskIsHitFarAwayWithinItsConeAndCastsNoShadow)
{
    QelInfiniteDisk sky;
    sky.normal = {0.0f, 1.0f, 0.0f};
    sky.cosLimit = 0.9f;
    QelShadeRecord sr(nullptr, 0);
    float t = 0.0f;
    EXPECT_TRUE(sky.Hit(Ray({0, 0, 0}, {0, 1, 0}), t, sr));
    // Far beyond any ordinary shape but still under the no-hit distance, so the sky counts as a
    // hit and loses to whatever stands in front of it.
    EXPECT_EQ(t, 5e19f);
    EXPECT_LT(t, kQelNoHit);
    EXPECT_EQ(sr.material, nullptr);
    EXPECT_EQ(sr.normal, (Point3{0, 0, 1}));
    // The cosine to the normal is about 0.707 here, below the limit of 0.9, so the direction falls
    // outside the cone.
    EXPECT_FALSE(sky.Hit(Ray({0, 0, 0}, Point3{1, 1, 0}.Normalized()), t, sr));
    EXPECT_FALSE(sky.ShadowHit(Ray({0, 0, 0}, {0, 1, 0}), t));
}

// Random rays against random shapes: distances within 1e-4 relative of the
// ones worked out geometrically in double precision.
TEST(QelShape, RandomRaysHitAtTheAnalyticDistances)
{
    std::mt19937 random(96);
    std::uniform_real_distribution<double> coordinate(-10.0, 10.0), unit(-1.0, 1.0), positive(0.5, 3.0);
    auto vector = [&](std::uniform_real_distribution<double>& d) {
        return std::array<double, 3>{d(random), d(random), d(random)};
    };
    auto dot = [](const std::array<double, 3>& a, const std::array<double, 3>& b) {
        return a[0] * b[0] + a[1] * b[1] + a[2] * b[2];
    };
    auto toPoint = [](const std::array<double, 3>& a) { return Point3{float(a[0]), float(a[1]), float(a[2])}; };
    // Random values are rounded to float and then widened again, so the expected distance is
    // computed from exactly the numbers the shape receives.
    auto back = [](const Point3& p) { return std::array<double, 3>{p.x, p.y, p.z}; };
    int hits[3] = {}, cases = 0;
    for (int i = 0; i < 3000; i++) {
        // Aimed near the shape's centre, so that about half the rays hit.
        const auto c = back(toPoint(vector(unit)) * 3.0f);
        const double r = double(float(positive(random)));
        const auto n = back(toPoint(vector(unit)));
        const Point3 origin = toPoint(vector(coordinate));
        const Point3 aim = (toPoint(c) - origin) / Distance(toPoint(c), origin);
        // The jitter of up to 0.4 on each axis makes some rays miss, and the random length checks
        // that distances scale with the direction.
        const QelRay ray = Ray(origin, (aim + toPoint(vector(unit)) * 0.4f) * float(positive(random)));
        const auto o = back(ray.origin), d = back(ray.direction);
        const std::array<double, 3> co{c[0] - o[0], c[1] - o[1], c[2] - o[2]};
        // Directions and normals shorter than 0.1 are dropped, as dividing by their products would
        // magnify rounding.
        if (dot(d, d) < 1e-2 || dot(n, n) < 1e-2) continue;
        cases++;
        const int kind = i % 3;
        double expected = -1.0;
        // Marks cases so close to a rim or to a parallel ray that float rounding could decide them
        // either way; they are built but not compared.
        bool borderline = false;
        std::unique_ptr<QelShape> shape;
        if (kind == 0) {
            auto sphere = std::make_unique<QelSphere>();
            sphere->centre = toPoint(c);
            sphere->radius = float(r);
            // The point of the line nearest the centre, and half the chord.
            const double closest = dot(co, d) / dot(d, d);
            // Squared distance from the centre to the ray's line; the ray can meet the sphere only
            // if this is below the squared radius.
            const double gap = dot(co, co) - closest * closest * dot(d, d);
            const double half = std::sqrt(std::max(0.0, r * r - gap) / dot(d, d));
            borderline = std::fabs(r * r - gap) < 1e-3 * r * r;
            // Takes the nearer root unless it is behind or at the origin, then the farther. With a
            // unit direction aimed at a centre 10 away and radius 2, closest is 10, half is 2 and
            // the answer is 8.
            if (gap < r * r) expected = closest - half > 1e-3 ? closest - half : closest + half;
            if (expected < 1e-3) expected = -1.0;
            shape = std::move(sphere);
        } else if (kind == 1) {
            auto disk = std::make_unique<QelDisk>();
            disk->centre = toPoint(c);
            disk->SetNormal(toPoint(n));
            disk->SetRadius(float(r));
            // Solves for the point where the ray's offset from the centre is at right angles to
            // the normal. The normal appears above and below the line, so its length cancels.
            const double t = dot(co, n) / dot(d, n);
            const std::array<double, 3> p{o[0] + t * d[0] - c[0], o[1] + t * d[1] - c[1], o[2] + t * d[2] - c[2]};
            borderline = std::fabs(dot(p, p) - r * r) < 1e-3 * r * r || std::fabs(dot(d, n)) < 1e-3;
            if (t > 1e-3 && dot(p, p) < r * r) expected = t;
            shape = std::move(disk);
        } else {
            auto plane = std::make_unique<QelPlane>();
            plane->point = toPoint(c);
            // Assigned without normalising, so the plane's own distance must not depend on the
            // length of its normal.
            plane->normal = toPoint(n);
            const double t = dot(co, n) / dot(d, n);
            borderline = std::fabs(dot(d, n)) < 1e-3;
            if (t > 1e-3) expected = t;
            shape = std::move(plane);
        }
        if (borderline) continue;
        QelShadeRecord sr(nullptr, 0);
        float t = 0.0f;
        const bool hit = shape->Hit(ray, t, sr);
        ASSERT_EQ(hit, expected > 0.0) << "case " << i << " kind " << kind;
        if (!hit) continue;
        hits[kind]++;
        ASSERT_NEAR(t, expected, 1e-4 * expected) << "case " << i << " kind " << kind;
    }
    // Guards the test itself: had the filters or the aim thrown out too much, the comparisons
    // above would pass while checking little.
    EXPECT_GT(cases, 2900);
    for (int kind = 0; kind < 3; kind++) EXPECT_GT(hits[kind], 100) << kind;
}

// The sample points lie on the shape, spread so that 1 / Pdf weights them to
// the shape's integrals: the area, and the second moment about the centre.
TEST(QelShape, SamplePointsCoverTheShapeAtTheDensityPdf)
{
    // Restarts thread 0's stream, so the points don't depend on what ran earlier in the same
    // program.
    QelSetSampleStream(0, 0);
    const QelShadeRecord sr(nullptr, 0);
    const float r = 1.5f;
    const int draws = 10000;

    QelSphere sphere;
    sphere.centre = {1.0f, 2.0f, 3.0f};
    sphere.radius = r;
    // Has to follow the radius, which is set as a plain field. For 1.5 the area is about 28.27, so
    // the density should be about 0.0354.
    sphere.SetInverseArea();
    auto sphereSampler = PreparedSampler(3);
    sphereSampler->MapToSphere();
    sphere.SetSampler(std::move(sphereSampler));
    double area = 0.0, moment = 0.0;
    for (int i = 0; i < draws; i++) {
        const Point3 p = sphere.SamplePoint(sr) - sphere.centre;
        ASSERT_NEAR(p.Length(), r, 1e-5f);
        area += 1.0 / sphere.Pdf(sr);
        // The area sum uses the density alone and would pass even if every point sat at one pole.
        // Weighting by y squared catches uneven spread: over the whole sphere the integral is 4 pi
        // r^4 / 3, about 21.2.
        moment += double(p.y) * p.y / sphere.Pdf(sr);
    }
    EXPECT_NEAR(area / draws / (4.0 * kPi * r * r), 1.0, 0.01);
    EXPECT_NEAR(moment / draws / (4.0 * kPi * std::pow(r, 4) / 3.0), 1.0, 0.01);

    QelDisk disk;
    disk.centre = {1.0f, 2.0f, 3.0f};
    // A normal of this length would skew both the points and the plane test if it were used as
    // given, so the check below compares against the unit vector.
    disk.SetNormal({0.0f, 2.0f, 2.0f});  // tilted, not of unit length
    disk.SetRadius(r);
    auto diskSampler = PreparedSampler(4);
    diskSampler->MapToUnitDisk();
    disk.SetSampler(std::move(diskSampler));
    const Point3 n = Point3{0.0f, 1.0f, 1.0f}.Normalized();
    area = moment = 0.0;
    for (int i = 0; i < draws; i++) {
        const Point3 p = disk.SamplePoint(sr) - disk.centre;
        ASSERT_NEAR(Dot(p, n), 0.0f, 1e-5f);
        ASSERT_LE(p.Length(), r + 1e-5f);
        area += 1.0 / disk.Pdf(sr);
        // The integral of squared distance from the centre over a disk is pi r^4 / 2, about 7.95
        // here; points bunched towards the middle would fall short of it.
        moment += double(p.LengthSquared()) / disk.Pdf(sr);
    }
    EXPECT_NEAR(area / draws / (kPi * r * r), 1.0, 0.01);
    EXPECT_NEAR(moment / draws / (kPi * std::pow(r, 4) / 2.0), 1.0, 0.01);

    QelInfiniteDisk sky;
    auto skySampler = PreparedSampler(5);
    skySampler->MapToCone({0.0f, 1.0f, 0.0f}, 0.1f);
    sky.SetSampler(std::move(skySampler));
    // The sky returns directions, not points on a surface. A spread of 0.1 allows a smallest
    // cosine of about 0.995, so each y must exceed 0.99.
    for (int i = 0; i < 100; i++) EXPECT_GT(sky.SamplePoint(sr).y, 0.99f);
}

TEST(QelShape, BoundingBoxesEncloseTheShapes)
{
    QelSphere sphere;
    sphere.centre = {1.0f, 2.0f, 3.0f};
    sphere.radius = 2.0f;
    QelDisk disk;
    disk.centre = {1.0f, 2.0f, 3.0f};
    disk.SetRadius(2.0f);
    QelPlane plane;
    QelInfiniteDisk sky;
    Point3 low, high;
    sphere.GetBoundingBox(low, high);
    // The box is widened by 0.00001 on each side, so a shape touching its face isn't lost to
    // rounding.
    ExpectPoint(low, {-1.00001f, 0.0f - 1e-5f, 1.0f - 1e-5f}, 1e-6f);
    ExpectPoint(high, {3.00001f, 4.00001f, 5.00001f}, 1e-6f);
    disk.GetBoundingBox(low, high);
    // Though flat in y, the disk gets the same upper corner as a sphere of its radius: its box
    // reaches a full radius along each axis.
    ExpectPoint(high, {3.00001f, 4.00001f, 5.00001f}, 1e-6f);
    plane.GetBoundingBox(low, high);
    // A plane has no bounds, so its box is cut off at 1000 in each direction.
    ExpectPoint(low, {-1000, -1000, -1000});
    ExpectPoint(high, {1000, 1000, 1000});
    sky.GetBoundingBox(low, high);
    // The corners still hold the plane's values from the call before, so these zeros must have
    // been written by the sky.
    EXPECT_EQ(low, Point3{});
    EXPECT_EQ(high, Point3{});
}

TEST(QelShape, NearestHitKeepsTheFirstOfEqualDistancesAndLeavesAMissAlone)
{
    QelSphere first, second, farther;
    first.shapeColour = {1.0f, 0.0f, 0.0f};
    second.shapeColour = {0.0f, 1.0f, 0.0f};
    farther.centre = {0.0f, 0.5f, 5.0f};  // its normal on the ray's line is slanted
    farther.shapeColour = {0.0f, 0.0f, 1.0f};
    const QelRay ray = Ray({0, 0, -5}, {0, 0, 1});

    // The first two spheres coincide, so both are hit at 4 and only their order can decide. The
    // farther one is tested last, and its normal must not replace the winner's in the record.
    const QelShape* shapes[] = {&first, &second, &farther};
    QelShadeRecord sr(nullptr, 3);
    ASSERT_TRUE(QelHitShapes(shapes, 3, ray, sr));
    EXPECT_TRUE(sr.hit);
    EXPECT_EQ(sr.shapeColour, first.shapeColour);
    EXPECT_EQ(sr.t, 4.0f);
    EXPECT_EQ(sr.normal, (Point3{0, 0, -1}));  // not the farther sphere's
    ExpectPoint(sr.hitPoint, {0, 0, -1});

    // With the order turned round, the farther sphere is found first and must be replaced, and the
    // tie now goes to the second sphere because it is met before the first.
    const QelShape* reversed[] = {&farther, &second, &first};
    QelShadeRecord other(nullptr, 3);
    ASSERT_TRUE(QelHitShapes(reversed, 3, ray, other));
    EXPECT_EQ(other.shapeColour, second.shapeColour);

    // Nothing in the way: the record keeps its defaults, the distance is 1e20.
    QelShadeRecord missed(nullptr, 3);
    float t;
    EXPECT_EQ(QelNearestHit(shapes, 3, Ray({0, 9, -5}, {0, 0, 1}), t, missed), nullptr);
    EXPECT_EQ(t, kQelNoHit);
    EXPECT_FALSE(missed.hit);
    EXPECT_EQ(missed.material, nullptr);
    EXPECT_EQ(missed.normal, (Point3{0, 0, 1}));
    // The record's distance stays at its default of 0 on a miss, while the separate result
    // receives the no-hit value; callers must look at the hit flag before using the record.
    EXPECT_EQ(missed.t, 0.0f);
}

TEST(QelShape, AddingToAShapeThatIsNoCompoundIsReported)
{
    QelSphere sphere, child;
    // The trace flags are global, so they are saved here and put back before the checks, leaving
    // later tests unaffected.
    const int32_t flags = TraceFlags;
    TraceFlags = TRACE_CONSOLE;
    const int64_t before = QelAssertionCount();
    testing::internal::CaptureStderr();
    sphere.AddObject(&child);
    // Overrides the two hit methods and nothing more, so the print call below reaches the base
    // version.
    struct Bare : QelShape {
        bool Hit(const QelRay&, float&, QelShadeRecord&) const override { return false; }
        bool ShadowHit(const QelRay&, float&) const override { return false; }
    } bare;
    bare.PrintShapeTree(2, 0);
    const std::string trace = testing::internal::GetCapturedStderr();
    TraceFlags = flags;
    // Only AddObject counts as an assertion; the base PrintShapeTree just writes its message, so
    // two calls raise the count by one.
    EXPECT_EQ(QelAssertionCount(), before + 1);
    EXPECT_NE(trace.find("Assertion failed: base function called, file QelShape.cpp"), std::string::npos) << trace;
    // Depth 2 shows up as eight spaces, four for each level.
    EXPECT_NE(trace.find("        *** QelShape::PrintShapeTree() - base function called ***\n"), std::string::npos)
        << trace;
}

}  // namespace
