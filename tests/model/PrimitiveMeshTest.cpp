/*
 * Checks the functions that build sphere, cube and cylinder meshes, from total counts down to the
 * data of each face corner. Table rows pair divisions, including ones outside the permitted range,
 * with the counts that must result, and the finished mesh then goes through shared geometric
 * checks. Those checks follow the corner indices of each face to points, normals and texture
 * coordinates, so they do not depend on the order in which a builder emits faces. Faces must run
 * clockwise seen from outside, and a closed solid must use each edge once in each direction.
 */
#include "model/PrimitiveMeshes.h"

#include "support/MeshFixtures.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>
#include <numbers>
#include <string>
#include <utility>
#include <vector>

namespace {

using Primitives = MeshTest;

// A corner holds a point index, not a position, because neighbouring faces share points.
Point3 CornerPoint(const SimpleSolid& mesh, int face, int corner)
{
    Point3 p;
    mesh.GetPoint(mesh.GetFacePoint(face, corner), p);
    return p;
}

// Faces whose corners do not run clockwise seen from outside: the Newell normal
// (counterclockwise positive) must point toward the centre of the convex solid.
int CountOutwardWound(const SimpleSolid& mesh, const Point3& centre)
{
    // Counts the faces that break the rule, so 0 is the passing result.
    int wrong = 0;
    for (int f = 0; f < mesh.faceCount; f++) {
        const int n = mesh.GetFaceEdgeCount(f);
        // Both are running sums and rely on a default Point3 being zero.
        Point3 normal, centroid;
        for (int k = 0; k < n; k++) {
            const Point3 a = CornerPoint(mesh, f, k), b = CornerPoint(mesh, f, (k + 1) % n);
            // One Newell term per edge. For the corners (0,0,1), (0,1,1), (1,0,1), clockwise seen
            // from +z, the z terms are 0, -1 and 0, so the normal is (0, 0, -1) and points back
            // toward a centre at the origin.
            normal += Point3{(a.y - b.y) * (a.z + b.z), (a.z - b.z) * (a.x + b.x), (a.x - b.x) * (a.y + b.y)};
            centroid += a / static_cast<float>(n);
        }
        // The centroid lies outward from the centre, so a correct face gives a negative product. A
        // face without area has a zero normal and is counted as wrong too.
        if (Dot(normal, centroid - centre) >= 0.0f) wrong++;
    }
    return wrong;
}

// Edges not shared by exactly two faces once in each direction.
int CountOpenEdges(const SimpleSolid& mesh)
{
    std::map<int, std::pair<int, int>> uses; // edge -> forward, backward
    for (int f = 0; f < mesh.faceCount; f++)
        for (int k = 0; k < mesh.GetFaceEdgeCount(f); k++) {
            // The sign gives the direction in which the face walks the edge. Two neighbours with
            // matching winding store 5 and -5, which gives (1, 1); if one of them were flipped,
            // the result would be (2, 0) or (0, 2).
            const int e = mesh.indexPool[mesh.faces[f].faceBase + k]; // signed
            (e > 0 ? uses[e].first : uses[-e].second)++;
        }
    int open = 0;
    // Edge numbers start at 1 because 0 cannot carry a sign. An edge that no face uses reads as
    // (0, 0) and counts as open.
    for (int e = 1; e < mesh.edgeCount; e++)
        if (uses[e] != std::make_pair(1, 1)) open++;
    return open;
}

// Every corner of a sphere: the normal is the point's direction and the
// texture coordinate its spherical mapping (any u at a pole, 0 or 1 on the
// +x meridian); no face wraps around the seam.
void ExpectSphereCorners(const SimpleSolid& mesh, float radius)
{
    const double pi = std::numbers::pi;
    for (int f = 0; f < mesh.faceCount; f++) {
        // The starting values lie outside 0..1, so the first corner that is not a pole replaces
        // both.
        float uMin = 2.0f, uMax = -1.0f;
        for (int k = 0; k < mesh.GetFaceEdgeCount(f); k++) {
            const Point3 p = CornerPoint(mesh, f, k);
            ASSERT_NEAR(p.Length(), radius, 1e-4f * radius);
            const Point3 dir = p / radius;
            Point3 normal;
            ASSERT_TRUE(mesh.GetNormal(mesh.GetFaceCornerNormal(f, k), normal));
            EXPECT_NEAR(Distance(normal, dir), 0.0f, 2e-4f) << "face " << f << " corner " << k;
            Point2 uv;
            ASSERT_TRUE(mesh.GetTexCoord(mesh.GetFaceCornerTexCoord(f, k), uv));
            // The vertical coordinate runs from 0 at the bottom pole through 0.5 at the equator to
            // 1 at the top. Rounding can push dir.y just past 1, where asin would return NaN,
            // hence the clamp.
            EXPECT_NEAR(uv.y, std::asin(std::clamp(dir.y, -1.0f, 1.0f)) / pi + 0.5, 1e-4) << "face " << f;
            // All meridians meet at a pole, so the angle is undefined there, and the corner must
            // not widen the range of u either.
            if (std::fabs(dir.y) > 0.9999f) continue;
            // u is 0.5 at -x, 0.75 at +z and 0.25 at -z.
            const double u = std::atan2(dir.z, -dir.x) / (2 * pi) + 0.5;
            // On this meridian atan2 gives plus or minus pi depending on the sign of a zero z, so
            // the formula cannot choose between 0 and 1; both are accepted here.
            if (dir.z == 0.0f && dir.x > 0.0f)
                EXPECT_TRUE(uv.x == 0.0f || uv.x == 1.0f) << "face " << f;
            else
                EXPECT_NEAR(uv.x, u, 1e-4) << "face " << f;
            uMin = std::min(uMin, uv.x);
            uMax = std::max(uMax, uv.x);
        }
        // This settles which of the two values is right for a face. With 12 meridians, a face next
        // to the seam has corners at 11/12 and 1; storing 0 instead of 1 would make the range
        // 11/12 and fail.
        EXPECT_LT(uMax - uMin, 0.5f) << "face " << f << " wraps around the seam";
    }
}

int CountFacesWithCorners(const SimpleSolid& mesh, int corners)
{
    int count = 0;
    for (int f = 0; f < mesh.faceCount; f++)
        if (mesh.GetFaceEdgeCount(f) == corners) count++;
    return count;
}

TEST_F(Primitives, LongLatSphereCountsAndClamps)
{
    struct Case {
        int longitude, latitude;
        int points, normals, faces, triangles;
    };
    // With L meridians and B bands there are L * (B - 1) + 2 points, (L + 1) * (B + 1) normals, L
    // * B faces and 2 * L triangles at the poles. For 32 x 16 that is 32 * 15 + 2 = 482, 33 * 17 =
    // 561, 512 and 64. The last row is built as 3 x 2: 5 points, 12 normals and 6 triangles.
    const Case cases[] = {
        {12, 8, 86, 117, 96, 24},
        {40, 20, 482, 561, 512, 64},   // clamped to 32 x 16
        {0, 8, 23, 36, 24, 6},         // longitude 0 builds 3 meridians
        {12, 1, 14, 39, 24, 24},       // one band builds two: triangles only
        {-5, -5, 5, 12, 6, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.longitude) + " x " + std::to_string(c.latitude));
        auto mesh = MakeLongLatMesh(c.longitude, c.latitude, nullptr, 5.0f);
        EXPECT_EQ(mesh->pointCount, c.points);
        EXPECT_EQ(mesh->normalCount, c.normals);
        EXPECT_EQ(mesh->texCoordCount, c.normals);
        EXPECT_EQ(mesh->faceCount, c.faces);
        EXPECT_EQ(CountFacesWithCorners(*mesh, 3), c.triangles);
        EXPECT_EQ(CountFacesWithCorners(*mesh, 4), c.faces - c.triangles);
        for (int f = 0; f < mesh->faceCount; f++)
            EXPECT_EQ(mesh->GetFaceFlags(f), FACE_HAS_NORMALS | FACE_HAS_TEXCOORDS);
        EXPECT_EQ(Problems(*mesh), 0);
        EXPECT_EQ(CountOutwardWound(*mesh, {}), 0);
        EXPECT_EQ(CountOpenEdges(*mesh), 0);
        ExpectSphereCorners(*mesh, 5.0f);
    }
}

TEST_F(Primitives, LongLatSphereMaterialSlot)
{
    // A null material still fills slot 0, with the default material.
    auto plain = MakeLongLatMesh(12, 8, nullptr, 1.0f);
    ASSERT_EQ(plain->materialCount, 1);
    EXPECT_EQ(plain->GetMaterialN(0), &defaultMaterial);

    Material red("red");
    auto own = MakeLongLatMesh(12, 8, &red, 1.0f);
    ASSERT_EQ(own->materialCount, 1);
    EXPECT_EQ(own->GetMaterialN(0), &red);
    // Face 95 is the last of the 12 * 8 = 96.
    EXPECT_EQ(own->GetFaceMaterial(95), 0);
}

TEST_F(Primitives, GeodesicSphereCountsAndSeam)
{
    struct Case {
        int level;
        int points, faces, texCoords;
    };
    // Level n splits each of the 8 octants into n * n triangles: 8 * n * n faces on 4 * n * n + 2
    // points. Texture coordinates number 15 + 14 * (n - 1) + 4 * (n - 1) * (n - 2), so level 3 has
    // 15 + 28 + 8 = 51. Levels of 0 and below keep the 6 points and 15 coordinates of level 1 but
    // have no faces.
    const Case cases[] = {
        {0, 6, 0, 15}, {-3, 6, 0, 15}, {1, 6, 8, 15}, {2, 18, 32, 29}, {3, 38, 72, 51},
        {40, 4098, 8192, 15 + 14 * 31 + 4 * 31 * 30},  // clamped to 32
    };
    for (const Case& c : cases) {
        SCOPED_TRACE("level " + std::to_string(c.level));
        auto mesh = MakeGeodesicMesh(c.level, nullptr, 2.0f);
        EXPECT_EQ(mesh->pointCount, c.points);
        EXPECT_EQ(mesh->normalCount, c.points);
        EXPECT_EQ(mesh->faceCount, c.faces);
        EXPECT_EQ(mesh->texCoordCount, c.texCoords);
        EXPECT_EQ(CountFacesWithCorners(*mesh, 3), c.faces);
        EXPECT_EQ(mesh->materialCount, 0);
        EXPECT_EQ(Problems(*mesh), 0);
        EXPECT_EQ(CountOutwardWound(*mesh, {}), 0);
        // Without faces, any edge in the mesh would count as open.
        if (c.faces > 0) {
            EXPECT_EQ(CountOpenEdges(*mesh), 0);
        }
        ExpectSphereCorners(*mesh, 2.0f);
    }
}

TEST_F(Primitives, GeodesicPoleCoordinateIsTheMiddleOfEachQuarter)
{
    auto mesh = MakeGeodesicMesh(2, nullptr, 1.0f);
    // Point 0 is the top pole, a single point that needs a separate texture coordinate for each
    // octant around it. The values are collected in face order, so the comparison also fixes the
    // order of the octants: 0.875 is the middle of 0.75..1, 0.125 the middle of 0..0.25, and so
    // on.
    std::vector<float> poleU;
    for (int f = 0; f < mesh->faceCount; f++)
        for (int k = 0; k < 3; k++)
            if (mesh->GetFacePoint(f, k) == 0) {
                Point2 uv;
                mesh->GetTexCoord(mesh->GetFaceCornerTexCoord(f, k), uv);
                EXPECT_EQ(uv.y, 1.0f);
                poleU.push_back(uv.x);
            }
    // Only the first row of each top octant touches the pole.
    EXPECT_EQ(poleU, (std::vector<float>{0.875f, 0.125f, 0.375f, 0.625f}));
}

TEST_F(Primitives, DefaultCube)
{
    auto mesh = MakeCubeMesh(CubeShape{}, nullptr);
    // The points run with z fastest and x slowest. Index 5 is 4 + 1, so x and z are high and y is
    // low: (5, -5, 5).
    const std::vector<Point3> expected = {{-5, -5, -5}, {-5, -5, 5}, {-5, 5, -5}, {-5, 5, 5},
                                          {5, -5, -5},  {5, -5, 5},  {5, 5, -5},  {5, 5, 5}};
    ASSERT_EQ(mesh->pointCount, 8);
    for (int i = 0; i < 8; i++) EXPECT_EQ(mesh->points[i], expected[i]) << i;
    EXPECT_EQ(mesh->texCoordCount, 8);
    EXPECT_EQ(mesh->faceCount, 6);
    EXPECT_EQ(CountFacesWithCorners(*mesh, 4), 6);
    EXPECT_EQ(mesh->materialCount, 0);
}

TEST_F(Primitives, CubeCountsTexCoordsAndClamps)
{
    struct Case {
        CubeShape shape;
        int points, faces;
    };
    // Only lattice points on the surface exist. Divisions 2, 1, 3 give 3 * 2 * 4 = 24 points, none
    // of them inside, and 2 * (2 + 3 + 6) = 22 faces. Divisions 3, 3, 3 give 64 points less 2 * 2
    // * 2 inner ones = 56.
    const Case cases[] = {
        {{{10, 20, 30}, {2, 1, 3}}, 24, 22},
        {{{1, 1, 1}, {3, 3, 3}}, 56, 54},
        {{{4, 4, 4}, {0, -2, 1}}, 8, 6},           // divisions read as 0 build as 1
        {{{4, 4, 4}, {1, 1, 150}}, 404, 402},      // and 150 as 100
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.shape.divisions[0]) + "x" + std::to_string(c.shape.divisions[1]) + "x" +
                     std::to_string(c.shape.divisions[2]));
        auto mesh = MakeCubeMesh(c.shape, nullptr);
        EXPECT_EQ(mesh->pointCount, c.points);
        EXPECT_EQ(mesh->texCoordCount, c.points);
        EXPECT_EQ(mesh->faceCount, c.faces);
        EXPECT_EQ(Problems(*mesh), 0);
        EXPECT_EQ(CountOutwardWound(*mesh, {}), 0);
        EXPECT_EQ(CountOpenEdges(*mesh), 0);
        for (int e = 1; e < mesh->edgeCount; e++) EXPECT_EQ(mesh->edges[e].flags & EDGE_KIND, 0u) << e;
        // Planar along z: each corner's coordinate is its x, y scaled into 0..1.
        const float* size = c.shape.size;
        for (int f = 0; f < mesh->faceCount; f++) {
            EXPECT_TRUE(mesh->GetFaceFlags(f) & FACE_HAS_TEXCOORDS);
            for (int k = 0; k < 4; k++) {
                const Point3 p = CornerPoint(*mesh, f, k);
                Point2 uv;
                ASSERT_TRUE(mesh->GetTexCoord(mesh->GetFaceCornerTexCoord(f, k), uv));
                // z plays no part, so a corner at x = -5 on a cube 10 wide gets u = -5 / 10 + 0.5
                // = 0 at any depth.
                EXPECT_NEAR(uv.x, p.x / size[0] + 0.5f, 1e-5f);
                EXPECT_NEAR(uv.y, p.y / size[1] + 0.5f, 1e-5f);
            }
        }
    }
}

TEST_F(Primitives, CubeTexCoordOfAnInnerLatticePoint)
{
    // The lattice has x at -5, 0, 5, y at -10, 10 and z at -15, -5, 5, 15. The point sought lies
    // inside an edge of the bottom face, not at a corner of the cube.
    auto mesh = MakeCubeMesh({{10, 20, 30}, {2, 1, 3}}, nullptr);
    int found = -1;
    for (int i = 0; i < mesh->pointCount; i++)
        if (mesh->points[i] == Point3{0, -10, -5}) found = i;
    ASSERT_GE(found, 0);
    Point2 uv;
    // A cube's texture coordinates run parallel to its points, so the point index serves for both.
    // Here u = 0 / 10 + 0.5 and v = -10 / 20 + 0.5.
    ASSERT_TRUE(mesh->GetTexCoord(found, uv));
    EXPECT_EQ(uv, (Point2{0.5f, 0.0f}));
}

TEST_F(Primitives, CylinderCountsCapsAndFlags)
{
    struct Case {
        std::string name;
        CylinderShape shape;
        int points, normals, texCoords, quads, caps;
        uint32_t flags;
    };
    auto shape = [](std::function<void(CylinderShape&)> change) {
        CylinderShape s;
        change(s);
        return s;
    };
    // With L around and B along there are L * (B + 1) points, (L + 1) * (B + 1) texture
    // coordinates, L * B quads and one normal per column plus one per cap. 150 around is built as
    // 100: 900 points, 909 coordinates, 800 quads, 102 normals. A cone keeps the full ring of
    // points at its tip but loses that cap and its normal. Opening an end sets the lowest flag bit
    // on each face; the missing cap of a cone does not.
    const Case cases[] = {
        {"default", {}, 108, 14, 117, 96, 2, 0x06},
        {"cone", shape([](CylinderShape& s) { s.topDiameter = 0; }), 108, 13, 117, 96, 1, 0x06},
        {"start open", shape([](CylinderShape& s) { s.capStart = 0; }), 108, 13, 117, 96, 1, 0x07},
        {"both open", shape([](CylinderShape& s) { s.capStart = s.capEnd = 0; }), 108, 12, 117, 96, 0, 0x07},
        {"150 around", shape([](CylinderShape& s) { s.longitudeDivisions = 150; }), 900, 102, 909, 800, 2, 0x06},
        {"0 along", shape([](CylinderShape& s) { s.latitudeDivisions = 0; }), 24, 14, 26, 12, 2, 0x06},
        {"2 around", shape([](CylinderShape& s) { s.longitudeDivisions = 2; }), 27, 5, 36, 24, 2, 0x06},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = MakeCylinderMesh(c.shape, nullptr);
        // Repeats the builder's limits, because a cap has as many corners as the ring has points.
        // A row with 4 around would make caps and quads indistinguishable in the two counts below.
        const int around = std::clamp(c.shape.longitudeDivisions, 3, 100);
        EXPECT_EQ(mesh->pointCount, c.points);
        EXPECT_EQ(mesh->normalCount, c.normals);
        EXPECT_EQ(mesh->texCoordCount, c.texCoords);
        EXPECT_EQ(mesh->faceCount, c.quads + c.caps);
        EXPECT_EQ(CountFacesWithCorners(*mesh, 4), c.quads);
        EXPECT_EQ(CountFacesWithCorners(*mesh, around), c.caps);
        for (int f = 0; f < mesh->faceCount; f++) EXPECT_EQ(mesh->GetFaceFlags(f), c.flags) << f;
        ASSERT_EQ(mesh->materialCount, 1);
        EXPECT_EQ(mesh->GetMaterialN(0), &defaultMaterial);
        EXPECT_EQ(Problems(*mesh), 0);
        // The base lies at y = 0, so the middle of the solid is half the length up the axis.
        EXPECT_EQ(CountOutwardWound(*mesh, {0, c.shape.length / 2, 0}), 0);
        // With a cap missing, the rim edges there belong to one face only, so the mesh is open by
        // design.
        if (c.caps == 2) {
            EXPECT_EQ(CountOpenEdges(*mesh), 0);
        }
    }
}

TEST_F(Primitives, CylinderNormalsAndTexCoords)
{
    // A truncated cone both ways round: the side normals lean the same way as
    // the slope, the cap normals point along the axis.
    for (float top : {0.5f, 3.0f}) {
        SCOPED_TRACE(top);
        CylinderShape s;
        s.diameter = 2.0f;
        s.topDiameter = top;
        s.length = 4.0f;
        auto mesh = MakeCylinderMesh(s, nullptr);
        for (int f = 0; f < mesh->faceCount; f++) {
            const int n = mesh->GetFaceEdgeCount(f);
            for (int k = 0; k < n; k++) {
                const Point3 p = CornerPoint(*mesh, f, k);
                Point3 normal;
                ASSERT_TRUE(mesh->GetNormal(mesh->GetFaceCornerNormal(f, k), normal));
                Point2 uv;
                ASSERT_TRUE(mesh->GetTexCoord(mesh->GetFaceCornerTexCoord(f, k), uv));
                EXPECT_NEAR(uv.y, p.y / 4.0f, 1e-5f);
                // The shape keeps the default 12 around, so 12 corners mean a cap. The top cap
                // lies at y = 4 and the bottom one at y = 0.
                if (n == 12) {
                    EXPECT_EQ(normal, (Point3{0, p.y > 0 ? 1.0f : -1.0f, 0}));
                    continue;
                }
                // Neither end is a point in this test, so the radius is never zero.
                const Point3 radial = Point3{p.x, 0, p.z} / std::sqrt(p.x * p.x + p.z * p.z);
                EXPECT_NEAR(normal.Length(), 1.0f, 1e-5f);
                // For top = 0.5 the radius shrinks by 0.75 over a length of 4, a slope of 0.1875,
                // so the product is 1 / sqrt(1 + 0.1875 * 0.1875), about 0.983. The other shape is
                // less steep.
                EXPECT_GT(Dot(normal, radial), 0.97f);
                // A side that narrows upward faces slightly up, and one that widens faces slightly
                // down.
                EXPECT_EQ(normal.y > 0, top < 2.0f);
                // u follows the angle from +x toward -z; the seam column has u = 1.
                double u = std::atan2(-p.z, p.x) / (2 * std::numbers::pi);
                // atan2 returns negative values for the second half of the turn; adding 1 moves
                // them into 0.5..1.
                if (u < 0) u += 1;
                // The first and last columns share the same points at angle 0, so the position
                // alone cannot tell u = 0 from u = 1.
                if (uv.x == 1.0f && u < 1e-5) u = 1.0;
                EXPECT_NEAR(uv.x, u, 1e-5);
            }
        }
    }
}

} // namespace
