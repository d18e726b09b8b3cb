#include "mesh/CheckerFloor.h"

#include "draw/Material.h"
#include "mesh/SimpleSolid.h"

#include <gtest/gtest.h>

TEST(CheckerFloor, AlternatesMaterials)
{
    Material a("a"), b("b");
    auto floor = MakeCheckerFloor(&a, &b);
    ASSERT_EQ(floor->pointCount, 21 * 21);
    ASSERT_EQ(floor->faceCount, 400);
    EXPECT_EQ(floor->materialCount, 2);
    EXPECT_EQ(floor->faces[0].material, 0);
    EXPECT_EQ(floor->faces[1].material, 1);
    EXPECT_EQ(floor->faces[20].material, 1);  // the next row starts shifted
    EXPECT_FLOAT_EQ(floor->points[0].x, -500.0f);
    EXPECT_FLOAT_EQ(floor->points[0].y, 0.0f);
    // Every face looks up, toward the lights above the floor.
    for (int f = 0; f < floor->faceCount; f++) {
        Point3 n;
        ASSERT_TRUE(floor->GetFaceNormal(f, n));
        EXPECT_GT(n.y, 0.99f) << "face " << f;
    }
}
