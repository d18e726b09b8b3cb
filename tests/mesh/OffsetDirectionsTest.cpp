// Mitre and extrusion directions.
#include "mesh/OffsetDirections.h"

#include <gtest/gtest.h>

#include <cmath>

namespace {

void ExpectNear(const Point3& a, const Point3& b, float tolerance = 1e-5f)
{
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}

TEST(OffsetDirections, MiterLengthensTowardTheCap)
{
    ExpectNear(MiterDirection({1, 0, 0}, {0, 1, 0}), {1, 1, 0});
    EXPECT_NEAR(MiterDirection({2, 0, 0}, {0, 0, 5}).Length(), std::sqrt(2.0f), 1e-5f);
    const float a = 170.0f * 3.14159265f / 180.0f;
    EXPECT_NEAR(MiterDirection({1, 0, 0}, {std::cos(a), std::sin(a), 0}).Length(), 6.826f, 1e-4f);
    // Opposite normals: the sum has no direction, the cap holds, no non-number.
    const Point3 opposite = MiterDirection({0, 0, 1}, {0, 0, -1});
    EXPECT_TRUE(std::isfinite(opposite.x) && std::isfinite(opposite.y) && std::isfinite(opposite.z));
    ExpectNear(MiterDirection({0, 0, 1}, {0, 0, 1}), {0, 0, 1});
}

TEST(OffsetDirections, ExtrusionFromFaceNormals)
{
    const Point3 n{0, 0, 2};
    const Point3 corner[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};
    ExpectNear(ExtrusionDirection(n, 1, corner), {0, 0, 1});
    ExpectNear(ExtrusionDirection(n, 33, corner), {0, 0, 1});
    ExpectNear(ExtrusionDirection(n, 2, corner), {1, 1, 0});
    // Three distinct normals: one unit out from each face.
    ExpectNear(ExtrusionDirection(n, 3, corner), {1, 1, 1});
    // A near-duplicate counts once.
    const Point3 twice[] = {{1, 0, 0}, {0.99f, 0.1f, 0}, {0, 1, 0}};
    ExpectNear(ExtrusionDirection(n, 3, twice), {1, 1, 0});
    // Four distinct normals: their normalised sum.
    const Point3 four[] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}, {0.6f, 0.8f, 0}};
    Point3 sum{1.6f, 1.8f, 1};
    sum.Normalize();
    ExpectNear(ExtrusionDirection(n, 4, four), sum);
}

TEST(OffsetDirections, ThreeNormalsThatMeetInNoPoint)
{
    // Three normals in one plane: the planes share a line. Their sum has a
    // direction here, and none when they are spread evenly.
    const Point3 fan[] = {{1, 0, 0}, {0.6f, 0.8f, 0}, {-0.6f, 0.8f, 0}};
    Point3 sum{1, 1.6f, 0};
    sum.Normalize();
    ExpectNear(ExtrusionDirection({0, 0, 1}, 3, fan), sum);
    const float c = 0.5f, s = std::sqrt(3.0f) / 2;
    const Point3 even[] = {{1, 0, 0}, {-c, s, 0}, {-c, -s, 0}};
    ExpectNear(ExtrusionDirection({0, 0, 3}, 3, even), {0, 0, 1});
}

} // namespace
