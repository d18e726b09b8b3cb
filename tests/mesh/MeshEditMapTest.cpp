// The moved-point record of mesh drags: clamping and scaling of amounts,
// texture maps that follow their points, and renumbering after deletions.
#include "mesh/MeshEditMap.h"
#include "support/MeshFixtures.h"

namespace {

using MeshEditMapTest = MeshTest;

// A value passed to Apply is multiplied by the scale, held between the two limits and kept as the
// amount; each recorded point is then placed at its base position plus direction times amount.
// Here the scale is 1, so only the limits change the value.
TEST_F(MeshEditMapTest, DefaultsAndClampingToTheSinglePrecisionLimits)
{
    MeshEditMap record;
    EXPECT_EQ(record.mesh, nullptr);
    // A float near 100000 moves in steps of 1/128, and 0.8984375 is 115/128, so the limits are
    // exact and can be compared with EXPECT_EQ.
    EXPECT_EQ(record.lowerLimit, -99999.8984375f);
    EXPECT_EQ(record.upperLimit, 99999.8984375f);
    EXPECT_EQ(record.scale, 1.0f);
    EXPECT_EQ(record.amount, 0.0f);
    EXPECT_EQ(record.hook, nullptr);

    record.mesh = MakeGrid(1, 1);
    record.AddMovedPoint(3, Point3{0, 0, 0}, Point3{1, 0, 0});
    // The base given here, not the place the grid gave point 0, is where the move starts from.
    // Entries need not be in index order.
    record.AddMovedPoint(0, Point3{1, 2, 3}, Point3{0, 0, -1});
    record.Apply(200000.0f);
    EXPECT_EQ(record.amount, 99999.8984375f);
    EXPECT_EQ(record.mesh->points[3], (Point3{99999.8984375f, 0, 0}));
    EXPECT_EQ(record.mesh->points[0], (Point3{1, 2, 3 - 99999.8984375f}));
    // A second Apply starts again from the base positions and does not add to the first. Point 3
    // therefore ends at 0 - 99999.8984375 and not back at 0.
    record.Apply(-1e30f);
    EXPECT_EQ(record.amount, -99999.8984375f);
    EXPECT_EQ(record.mesh->points[3].x, -99999.8984375f);
    EXPECT_EQ(Problems(*record.mesh), 0);
}

// If the limits came first, 4 with a scale of 2 would still give 8, but a scaled value could then
// leave the permitted range.
TEST_F(MeshEditMapTest, ScaleAppliesBeforeTheLimits)
{
    MeshEditMap record;
    record.mesh = MakeGrid(1, 1);
    record.scale = 2.0f;
    record.lowerLimit = 0.0f;
    const Point3 base{0.5f, 0.5f, 0};
    record.AddMovedPoint(1, base, Point3{0, 0, 1});
    record.AddMovedPoint(2, base, Point3{1, 1, 0});

    // -3 * 2 = -6, which the lower limit raises to 0; with amount 0 both points land exactly on
    // their base.
    record.Apply(-3.0f);
    EXPECT_EQ(record.amount, 0.0f);
    EXPECT_EQ(record.mesh->points[1], base);
    EXPECT_EQ(record.mesh->points[2], base);

    // Cleared by hand so that the 1 checked below can only come from the next Apply.
    record.mesh->smoothCacheStale = 0;
    record.Apply(4.0f);
    EXPECT_EQ(record.amount, 8.0f);
    EXPECT_EQ(record.mesh->points[1], (Point3{0.5f, 0.5f, 8}));
    // The direction is used at its full length, not made a unit vector: {1, 1, 0} times 8 moves
    // the point by 8 on both axes.
    EXPECT_EQ(record.mesh->points[2], (Point3{8.5f, 8.5f, 0}));
    EXPECT_EQ(record.mesh->smoothCacheStale, 1); // the draw caches follow the move
}

TEST_F(MeshEditMapTest, BadIndicesAreSkippedAndAMissingMeshIsHarmless)
{
    MeshEditMap empty;
    empty.AddMovedPoint(0, Point3{}, Point3{1, 0, 0});
    empty.Apply(5.0f);
    // The amount is worked out and stored even when there is no mesh to move.
    EXPECT_EQ(empty.amount, 5.0f);

    MeshEditMap record;
    record.mesh = MakeGrid(1, 1);
    const int uv = record.mesh->AddTexCoord(Point2{7, 7});
    record.AddMovedPoint(-1, Point3{}, Point3{1, 0, 0});
    // The grid has points 0 to 3, so 4 is the first index past the end.
    record.AddMovedPoint(4, Point3{}, Point3{1, 0, 0});
    // A good entry after two bad ones: it must still move, so a bad index may not end the pass.
    record.AddMovedPoint(0, Point3{}, Point3{1, 0, 0});
    record.AddTextureMap(9, uv, {1, 0, 0, 0}, {0, 1, 0, 0});   // no such point: skipped
    record.AddTextureMap(0, uv + 1, {1, 0, 0, 0}, {0, 1, 0, 0}); // no such coordinate
    record.Apply(2.0f);
    EXPECT_EQ(record.mesh->points[0], (Point3{2, 0, 0}));
    EXPECT_EQ(record.mesh->pointCount, 4);
    EXPECT_EQ(record.mesh->texCoords[uv], (Point2{7, 7}));
}

// Each row of four gives one coordinate: the first three numbers are multiplied by x, y and z, and
// the fourth is added.
TEST_F(MeshEditMapTest, TextureMapsReadTheMovedPosition)
{
    MeshEditMap record;
    record.mesh = MakeGrid(1, 1);
    const int uv = record.mesh->AddTexCoord(Point2{});
    record.AddMovedPoint(3, Point3{1, 1, 0}, Point3{0, 0, 1});
    record.AddTextureMap(3, uv, {1, 0, 0, 0}, {0, 0, 1, 0.5f});
    record.Apply(2.0f);
    // The point ends at (1, 1, 2), so u = 1 and v = 2 + 0.5 = 2.5. Read before the move, z would
    // be 0 and v only 0.5.
    EXPECT_EQ(record.mesh->texCoords[uv], (Point2{1, 2.5f}));
}

TEST_F(MeshEditMapTest, GroupsGrowTogetherAndResetKeepsTheMesh)
{
    MeshEditMap record;
    record.mesh = MakeGrid(1, 1);
    SimpleSolid* mesh = record.mesh.get();
    // The indices repeat, point 0 coming at i = 0, 4 and 8; repeated points are not merged, so
    // nine entries result.
    for (int i = 0; i < 9; i++) record.AddMovedPoint(i % 4, Point3{float(i), 0, 0}, Point3{});
    EXPECT_EQ(record.movedCount, 9);
    // Room starts at 8, and the ninth entry makes it grow by half plus 8, to 20. Entries already
    // stored must survive the move to larger arrays.
    EXPECT_EQ(record.movedCapacity, 8 * 3 / 2 + 8);
    EXPECT_EQ(record.basePositions[8], (Point3{8, 0, 0}));
    record.AddTextureMap(0, 0, {}, {});
    EXPECT_EQ(record.mapCapacity, 8);

    record.scale = 3.0f;
    record.upperLimit = 1.0f;
    record.modeFlag = 1;
    record.Apply(1.0f);
    record.Reset();
    EXPECT_EQ(record.movedCount, 0);
    EXPECT_EQ(record.movedCapacity, 0);
    EXPECT_EQ(record.mapCount, 0);
    EXPECT_EQ(record.movedPoints, nullptr);
    EXPECT_EQ(record.amount, 0.0f);
    EXPECT_EQ(record.scale, 1.0f);
    EXPECT_EQ(record.upperLimit, 99999.8984375f);
    // Reset empties the lists and brings back the default scale and limits, but the mesh and
    // modeFlag stay as the caller set them.
    EXPECT_EQ(record.mesh.get(), mesh);
    EXPECT_EQ(record.modeFlag, 1);
}

// The map of a deletion of one point: old index -> new index.
std::vector<int32_t> MapWithout(int count, int removed)
{
    std::vector<int32_t> map(count);
    // With count 6 and removed 2 the map is 0, 1, -1, 2, 3, 4: points behind the gap move down by
    // one and the removed one is marked -1.
    for (int i = 0; i < count; i++) map[i] = i < removed ? i : i == removed ? -1 : i - 1;
    return map;
}

// RemapPoints comes after the deletion and needs the map of that same deletion. Without it the
// record would go on naming old numbers, and Apply would move whichever points hold them now.
TEST_F(MeshEditMapTest, RemapDropsRemovedPointsSoNoOtherPointMoves)
{
    MeshEditMap record;
    record.mesh = MakeGrid(2, 1); // points 0..5
    const Point3 up{0, 0, 1};
    record.AddMovedPoint(2, record.mesh->points[2], up);
    record.AddMovedPoint(5, record.mesh->points[5], up);
    record.AddTextureMap(2, 0, {0, 0, 1, 0}, {});
    record.AddTextureMap(5, 0, {0, 0, 1, 0}, {});

    const auto map = MapWithout(6, 2);
    ASSERT_EQ(record.mesh->DeletePoints(false, true, 2), 1);
    const int uv = record.mesh->AddTexCoord(Point2{}); // unused coordinates went with the deletion
    ASSERT_EQ(uv, 0);
    // One moved point and one texture map are dropped, yet the result is 1: only moved points are
    // counted and reported.
    EXPECT_EQ(record.RemapPoints(map), 1);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Error - deleting mapped point!");
    EXPECT_EQ(Boxes()[0].caption, "Initializion message...");

    ASSERT_EQ(record.movedCount, 1);
    // Old point 5 is now 4. Its base position goes with it unchanged, since renumbering moves
    // nothing.
    EXPECT_EQ(record.movedPoints[0], 4);
    EXPECT_EQ(record.basePositions[0], (Point3{2, 1, 0}));
    ASSERT_EQ(record.mapCount, 1);
    EXPECT_EQ(record.mapPoints[0], 4);

    const Point3 neighbour = record.mesh->points[2]; // took the removed point's number
    record.Apply(3.0f);
    EXPECT_EQ(record.mesh->points[2], neighbour);
    EXPECT_EQ(record.mesh->points[4], (Point3{2, 1, 3}));
    // The surviving texture map reads z of point 4, which Apply has just raised to 3.
    EXPECT_EQ(record.mesh->texCoords[uv].x, 3.0f);
    EXPECT_EQ(Problems(*record.mesh), 0);

    // Every moved point removed: one message each, nothing left to move.
    MeshEditMap both;
    // The same point recorded twice counts twice, so two messages join the earlier one and make
    // three. No mesh is needed for renumbering.
    both.AddMovedPoint(0, Point3{}, up);
    both.AddMovedPoint(0, Point3{}, up);
    both.AddMovedPoint(7, Point3{}, up); // beyond the map: kept as it is
    EXPECT_EQ(both.RemapPoints(MapWithout(3, 0)), 2);
    EXPECT_EQ(Boxes().size(), 3u);
    ASSERT_EQ(both.movedCount, 1);
    EXPECT_EQ(both.movedPoints[0], 7);
}

} // namespace
