// Texture coordinates projected from a generator in each of its modes.
#include "mesh/TexGen.h"
#include "support/MeshFixtures.h"

#include <cmath>

namespace {

using TexCoordProjection = MeshTest;

// The mode and scales are set after Reset and before UpdateMatrices, so the matrices are worked
// out from the requested values and not from the reset ones.
TexGen Generator(int mode, float scaleU = 1.0f, float scaleV = 1.0f)
{
    TexGen g;
    g.Reset();
    g.mode = mode;
    g.scaleU = scaleU;
    g.scaleV = scaleV;
    g.UpdateMatrices();
    return g;
}

// A failed lookup is recorded but does not end the test: ASSERT_TRUE cannot be used in a function
// that returns a value, so the caller goes on with whatever uv holds.
Point2 CornerUV(const SimpleSolid& mesh, int face, int corner)
{
    Point2 uv;
    EXPECT_TRUE(mesh.GetTexCoord(mesh.GetFaceCornerTexCoord(face, corner), uv));
    return uv;
}

// Takes the first face, in face order, that both uses the point and has a coordinate run. Where
// faces give one point different coordinates, as at a seam, the answer is therefore that of the
// lowest such face.
Point2 PointUV(const SimpleSolid& mesh, int point)
{
    for (int f = 0; f < mesh.faceCount; f++) {
        const int k = mesh.FindCornerOfPoint(f, point);
        if (k >= 0 && (mesh.faces[f].flags & FACE_HAS_TEXCOORDS)) return CornerUV(mesh, f, k);
    }
    ADD_FAILURE() << "point " << point << " has no coordinate";
    return {};
}

// An open ring of eight quads round the y axis, radius 1, y from -0.5 to 0.5.
std::unique_ptr<SimpleSolid> MakeRing()
{
    auto mesh = std::make_unique<SimpleSolid>();
    for (int i = 0; i < 8; i++) {
        // Column i stands at i * 45 degrees, turning from +z towards +x, with point 2i at the
        // bottom and 2i + 1 at the top.
        const double a = i * 3.14159265358979 / 4;
        mesh->AddPoint({float(std::sin(a)), -0.5f, float(std::cos(a))});
        mesh->AddPoint({float(std::sin(a)), 0.5f, float(std::cos(a))});
    }
    for (int i = 0; i < 8; i++) {
        // The wrap closes the ring: face 7 is 14, 0, 1, 15.
        const int j = (i + 1) % 8;
        AddFace(*mesh, {2 * i, 2 * j, 2 * j + 1, 2 * i + 1});
    }
    return mesh;
}

TEST_F(TexCoordProjection, PlanarSharesOneCoordinatePerPointAndScales)
{
    auto grid = MakeGrid(2, 1); // x 0..2, y 0..1
    ASSERT_TRUE(grid->ProjectTexCoords(Generator(0, 2.0f, 4.0f), true));
    // The two quads have eight corners but only six points, so the corners on their common edge
    // must share coordinates.
    EXPECT_EQ(grid->texCoordCount, 6);
    for (int p = 0; p < 6; p++) {
        const Point3& at = grid->points[p];
        const Point2 uv = PointUV(*grid, p);
        EXPECT_FLOAT_EQ(uv.x, at.x / 2 + 0.5f) << p;
        EXPECT_FLOAT_EQ(uv.y, at.y / 4 + 0.5f) << p;
    }
    EXPECT_FLOAT_EQ(PointUV(*grid, 1).x, 1.0f); // a = 1 unscaled
    EXPECT_EQ(Problems(*grid), 0);

    // Only the selected faces are treated; the others get no run.
    auto selected = MakeGrid(2, 1);
    selected->SelectFace(1);
    ASSERT_TRUE(selected->ProjectTexCoords(Generator(0), false));
    EXPECT_FALSE(selected->faces[0].flags & FACE_HAS_TEXCOORDS);
    EXPECT_TRUE(selected->faces[1].flags & FACE_HAS_TEXCOORDS);
    // Four corners of the one selected quad; the points used only by the other face add nothing.
    EXPECT_EQ(selected->texCoordCount, 4);
    EXPECT_EQ(Problems(*selected), 0);
}

TEST_F(TexCoordProjection, MirrorTwinsTakeTheirPartnersCoordinates)
{
    auto mesh = MakeMirroredMesh(); // 1 (1,0,0) and its twin 2 (-1,0,0)
    ASSERT_TRUE(mesh->ProjectTexCoords(Generator(0), true));
    // Projected by itself, x = -1 would give -0.5. The value 1.5 is point 1's own 1 + 0.5, which
    // shows that the twin took it over.
    EXPECT_EQ(PointUV(*mesh, 2).x, 1.5f);
    EXPECT_EQ(PointUV(*mesh, 2).x, PointUV(*mesh, 1).x);
    EXPECT_EQ(PointUV(*mesh, 7).y, PointUV(*mesh, 6).y);
    EXPECT_EQ(Problems(*mesh), 0);
}

TEST_F(TexCoordProjection, SeamFacesGetShiftedCopies)
{
    for (int mode : {1, 2}) {
        SCOPED_TRACE(mode);
        auto ring = MakeRing();
        ring->ProjectTexCoords(Generator(mode), true);
        int shifted = 0;
        for (int f = 0; f < ring->faceCount; f++) {
            float low = 9, high = -9;
            for (int k = 0; k < 4; k++) {
                const Point2 uv = CornerUV(*ring, f, k);
                low = std::min(low, uv.x);
                high = std::max(high, uv.x);
                shifted += uv.x > 1.0f;
            }
            // A quad covers an eighth of the turn. On the seam face, u is 1.0 at 180 degrees and
            // would be 0.125 at 225, a span of 0.875; moved up to 1.125, the span is 0.125 again.
            EXPECT_LE(high - low, 0.5f) << f;
        }
        // The face from 180 to 225 degrees has two corners moved up by one.
        EXPECT_EQ(shifted, 2);
        // Point 0 lies on the +z axis: u = 0.5, v from its height.
        const Point2 uv = PointUV(*ring, 0);
        EXPECT_FLOAT_EQ(uv.x, 0.5f);
        // Mode 2 takes v straight from the height, -0.5 + 0.5 = 0. Mode 1 uses the angle of
        // elevation seen from the centre: the point is sqrt(1.25) away, which gives about 0.352.
        const float v = mode == 2 ? 0.0f : float(std::asin(-0.5 / std::sqrt(1.25)) / 3.14159265358979 + 0.5);
        EXPECT_NEAR(uv.y, v, 1e-6);
        EXPECT_EQ(Problems(*ring), 0);
    }
}

TEST_F(TexCoordProjection, NormalModesWorkPerCorner)
{
    auto cube = MakeCube();
    // Modes 3 and 4 project from the corner normals, so these have to exist first.
    cube->ComputeNormals();
    ASSERT_TRUE(cube->ProjectTexCoords(Generator(3), true));
    EXPECT_EQ(cube->texCoordCount, 24); // one per corner
    const Point2 front = CornerUV(*cube, 1, 0); // normal (0, 0, 1)
    EXPECT_FLOAT_EQ(front.x, 0.5f);
    EXPECT_FLOAT_EQ(front.y, 0.5f);
    EXPECT_FLOAT_EQ(CornerUV(*cube, 4, 0).y, 1.0f); // top, asin(1) / pi + 0.5

    // Cylindrical from normals: v kept within 0.01..0.99, also straight up.
    ASSERT_TRUE(cube->ProjectTexCoords(Generator(4, 1.0f, 2.0f), true));
    EXPECT_FLOAT_EQ(CornerUV(*cube, 1, 0).y, 0.5f);
    EXPECT_FLOAT_EQ(CornerUV(*cube, 4, 0).y, 0.99f);
    EXPECT_FLOAT_EQ(CornerUV(*cube, 5, 0).y, 0.01f);
    EXPECT_EQ(Problems(*cube), 0);
}

TEST_F(TexCoordProjection, FlatGeneratorGivesZeros)
{
    auto grid = MakeGrid(2, 1);
    // A zero scale makes the call return false, yet the faces still get coordinates: CornerUV
    // fails if a corner has none, so the loop checks both their presence and their zero value.
    EXPECT_FALSE(grid->ProjectTexCoords(Generator(0, 0.0f, 1.0f), true));
    for (int f = 0; f < grid->faceCount; f++)
        for (int k = 0; k < 4; k++) EXPECT_EQ(CornerUV(*grid, f, k), Point2{});
    EXPECT_EQ(Problems(*grid), 0);
}

} // namespace
