// Mitre and extrusion directions, and the operations that move points along
// them.
#include "mesh/MeshEditMap.h"
#include "mesh/OffsetDirections.h"
#include "support/MeshFixtures.h"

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

TEST(OffsetDirections, ThreeNearlyDependentNormalsFallBackOnTheirSum)
{
    // Three normals all but at right angles to y: their planes meet some 100
    // units out along y. The point goes along their sum instead.
    Point3 tilted{0.7071f, 0.004f, 0.7071f};
    tilted.Normalize();
    const Point3 normals[] = {{0, 0, 1}, {1, 0, 0}, tilted};
    Point3 sum = normals[0] + normals[1] + normals[2];
    sum.Normalize();
    ExpectNear(ExtrusionDirection({0, 0, 1}, 3, normals), sum);
    // Planes that meet well within the mitre's cap still meet there.
    const float a = 0.35f;
    const Point3 steep[] = {{std::cos(a), 0, std::sin(a)}, {-std::cos(a), 0, std::sin(a)}, {0, std::cos(a), std::sin(a)}};
    const Point3 x = ExtrusionDirection({0, 0, 1}, 3, steep);
    for (const Point3& n : steep) EXPECT_NEAR(Dot(x, n), 1.0f, 1e-4f);
}

using OffsetOperations = MeshTest;

TEST_F(OffsetOperations, NearlyDependentFacePlanesDoNotThrowTheirPoint)
{
    // Three faces at the origin whose planes all hold the y axis, one corner
    // moved 0.02 off it: a floor, a 45-degree chamfer and a wall. Their
    // planes, one unit out, meet about 29 units away along y.
    auto make = [] {
        auto mesh = std::make_unique<SimpleSolid>();
        for (const Point3& p : {Point3{0, 0, 0}, Point3{0, 1, 0}, Point3{-1, 1, 0}, Point3{-1, 0, 0},
                                Point3{0, -1, 0.02f}, Point3{1, 0, -1}, Point3{0, 0, 1}, Point3{0, -1, 1}})
            mesh->AddPoint(p);
        AddFace(*mesh, {0, 1, 2, 3});
        AddFace(*mesh, {1, 0, 4, 5});
        AddFace(*mesh, {4, 0, 6, 7});
        mesh->SelectAllFaces();
        return mesh;
    };
    const std::pair<const char*, bool (SimpleSolid::*)(MeshEditMap&) const> operations[] = {
        {"shell", &SimpleSolid::Shell},
        {"extrude connected", &SimpleSolid::ExtrudeConnectedFaces},
    };
    for (const auto& [name, operation] : operations) {
        auto mesh = make();
        MeshEditMap record;
        ASSERT_TRUE(((*mesh).*operation)(record)) << name;
        int origin = 0;
        for (int i = 0; i < record.movedCount; i++) {
            if (record.basePositions[i] != Point3{}) continue;
            origin++;
            EXPECT_LE(record.directions[i].Length(), 1.001f) << name;
        }
        EXPECT_EQ(origin, 1) << name;
    }
}

} // namespace
