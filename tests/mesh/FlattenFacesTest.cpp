// Flattening regions of selected faces onto planes.
#include "support/TopologyFixtures.h"

#include <cmath>

namespace {

using FlattenFaces = MeshTest;

// A strip of three quads along x, bent up at its middle points.
std::unique_ptr<SimpleSolid> BentStrip()
{
    auto strip = MakeGrid(3, 1);
    strip->points[1].z = strip->points[5].z = 1.0f;
    strip->points[2].z = 0.5f;
    strip->SelectAllFaces();
    return strip;
}

TEST_F(FlattenFaces, AlongZEveryPointTakesTheCentresHeight)
{
    auto strip = BentStrip();
    EXPECT_EQ(strip->FlattenSelected(Float4x4{}, 2), 1);
    for (int i = 0; i < strip->pointCount; i++) {
        EXPECT_FLOAT_EQ(strip->points[i].z, 2.5f / 8) << i;
        EXPECT_EQ(strip->points[i].x, float(i % 4));
    }
    EXPECT_EQ(strip->ClearMarks(), 0);
    EXPECT_EQ(Problems(*strip), 0);
}

TEST_F(FlattenFaces, AxisIsTakenThroughThePlacement)
{
    auto strip = BentStrip();
    for (int i = 0; i < strip->pointCount; i++) std::swap(strip->points[i].y, strip->points[i].z);
    Float4x4 placement; // the mesh's y is the world's z
    placement.RotateAboutAxis('X', float(M_PI / 2));
    placement.At(3, 0) = 7.0f;
    EXPECT_EQ(strip->FlattenSelected(placement, 2), 1);
    for (int i = 0; i < strip->pointCount; i++) EXPECT_NEAR(strip->points[i].y, 2.5f / 8, 1e-6f) << i;
}

TEST_F(FlattenFaces, SingularPlacementLeavesTheMeshAlone)
{
    auto strip = BentStrip();
    Float4x4 flat;
    flat.At(2, 2) = 0.0f;
    EXPECT_EQ(strip->FlattenSelected(flat, 2), 0);
    EXPECT_EQ(strip->points[1].z, 1.0f);
    // The region's own normal needs no placement.
    EXPECT_EQ(strip->FlattenSelected(flat, 3), 1);
}

TEST_F(FlattenFaces, RegionsApartGetPlanesOfTheirOwnAndNormalAxisFollowsTheFaces)
{
    auto strip = MakeGrid(3, 1);
    strip->points[0].z = strip->points[4].z = 1.0f; // left quad tilted
    strip->SelectFace(0);
    strip->SelectFace(2);
    EXPECT_EQ(strip->FlattenSelected(Float4x4{}, 3), 2);
    // The tilted quad is already flat: its plane keeps it.
    EXPECT_FLOAT_EQ(strip->points[0].z, 1.0f);
    EXPECT_FLOAT_EQ(strip->points[1].z, 0.0f);
    EXPECT_EQ(strip->FlattenSelected(Float4x4{}, 0), 2);
    EXPECT_FLOAT_EQ(strip->points[0].x, 0.5f);
    EXPECT_FLOAT_EQ(strip->points[3].x, 2.5f);
    SimpleSolid none;
    EXPECT_EQ(none.FlattenSelected(Float4x4{}, 2), 0);
}

} // namespace
