// Moving points by a matrix, bounding boxes and edge sharpness codes.
#include "mesh/PointTransform.h"
#include "mesh/EdgeSharpness.h"
#include "support/MeshFixtures.h"

#include <climits>

namespace {

using MeshTransforms = MeshTest;

// Float4x4 starts as the identity, and the offsets go into row 3, since points are multiplied as
// row vectors.
Float4x4 Translation(float x, float y, float z)
{
    Float4x4 m;
    m.At(3, 0) = x;
    m.At(3, 1) = y;
    m.At(3, 2) = z;
    return m;
}

std::vector<float> Box(const float b[6]) { return std::vector<float>(b, b + 6); }

// TransformPoints returns how many points it moved. The stored bounds go stale on purpose until
// ComputeBounds runs: the maximum stays (1, 1, 1) although point 6 is already at (2, 3, 4).
TEST_F(MeshTransforms, TransformPointsMovesTheSelectionAndLeavesTheBounds)
{
    auto cube = MakeCube();
    cube->SelectPoint(6);
    cube->SelectPoint(7);
    EXPECT_EQ(cube->TransformPoints(Translation(1, 2, 3), false), 2);
    EXPECT_EQ(cube->points[6], (Point3{2, 3, 4}));
    EXPECT_EQ(cube->points[7], (Point3{0, 3, 4}));
    EXPECT_EQ(cube->points[0], (Point3{-1, -1, -1}));
    EXPECT_EQ(cube->boundsMax, (Point3{1, 1, 1}));
    cube->ComputeBounds();
    EXPECT_EQ(cube->boundsMax, (Point3{2, 3, 4}));
    EXPECT_EQ(cube->boundsMin, (Point3{-1, -1, -1}));

    // Every point, each through the hook; no division by w.
    Float4x4 m = Translation(0.3f, 0.4f, -0.6f);
    // This entry would give point 6 a w of 2 * 5 + 1 = 11. It is not divided by: (2, 3, 4) moves
    // to (2.3, 3.4, 3.4) and snaps to (2, 3, 3).
    m.At(0, 3) = 5.0f;
    PointSnap snap(1.0f);
    EXPECT_EQ(cube->TransformPoints(m, true, &snap), 8);
    EXPECT_EQ(cube->points[0], (Point3{-1, -1, -2}));
    EXPECT_EQ(cube->points[6], (Point3{2, 3, 3}));
}

// A twin is not put through the matrix itself but receives the reflected result of its partner.
// The axis point follows the matrix in y while its x is held at 0, or the two halves would come
// apart.
TEST_F(MeshTransforms, MirrorTwinsMoveAsTheMirrorImage)
{
    auto mesh = MakeMirroredMesh(); // 1 (1,0,0) with twin 2, axis point 0
    mesh->SelectPoint(1);
    mesh->SelectPoint(0);
    Float4x4 m = Translation(0.5f, 1, 0);
    m.RotateAboutAxis('Z', 0.3f);
    // Taken before TransformPoints, which overwrites the position this is computed from.
    const Point3 moved = m.TransformPoint(mesh->points[1]);
    EXPECT_EQ(mesh->TransformPoints(m, false), 3);
    EXPECT_EQ(mesh->points[1], moved);
    EXPECT_EQ(mesh->points[2], (Point3{-moved.x, moved.y, moved.z}));
    EXPECT_EQ(mesh->points[0].x, 0.0f);
    EXPECT_EQ(mesh->points[0].y, m.TransformPoint(Point3{}).y);
    EXPECT_EQ(Problems(*mesh), 0);
}

TEST_F(MeshTransforms, BoundsOfEmptyMeshesAndMirroringScales)
{
    SimpleSolid empty;
    // A stale value is planted so that the zeros below must have been written by ComputeBounds.
    // The box of nines serves the same end: it is zeroed even though the call returns false.
    empty.boundsMax = Point3{1, 2, 3};
    empty.ComputeBounds();
    EXPECT_EQ(empty.boundsMin, Point3{});
    EXPECT_EQ(empty.boundsMax, Point3{});
    float box[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_FALSE(empty.BoundsUnderMatrix(box, Float4x4{}, false));
    EXPECT_EQ(Box(box), std::vector<float>(6, 0.0f));

    auto cube = MakeCube();
    Float4x4 scale;
    // A negative scale swaps the ends of the x range, -1 going to 2 and 1 to -2, so minimum and
    // maximum have to be sorted again. In y the range -1 to 1 moves to 4 to 6.
    scale.At(0, 0) = -2.0f;
    scale.At(3, 1) = 5.0f;
    cube->TransformBounds(scale);
    EXPECT_EQ(cube->boundsMin, (Point3{-2, 4, -1}));
    EXPECT_EQ(cube->boundsMax, (Point3{2, 6, 1}));
}

TEST_F(MeshTransforms, BoundsUnderMatrixOfTheSelection)
{
    auto cube = MakeCube();
    const Float4x4 m = Translation(10, 0, 0);
    float box[6];
    EXPECT_TRUE(cube->BoundsUnderMatrix(box, m, false));
    // The box holds the three minimums first, then the three maximums.
    EXPECT_EQ(Box(box), (std::vector<float>{9, -1, -1, 11, 1, 1}));

    EXPECT_FALSE(cube->BoundsUnderMatrix(box, m, true));
    EXPECT_EQ(Box(box), std::vector<float>(6, 0.0f));

    cube->SetFaceSelected(1, true); // front face, z = 1
    ASSERT_TRUE(cube->BoundsUnderMatrix(box, m, true));
    EXPECT_EQ(Box(box), (std::vector<float>{9, -1, 1, 11, 1, 1}));
    // With the selection option the call leaves temporary marks on the points it measured, here
    // the four of the front face.
    for (int i = 0; i < 8; i++) EXPECT_EQ(cube->IsPointMarked(i), cube->points[i].z > 0) << i;

    // A selected edge and a selected point count too.
    cube->SetFaceSelected(1, false);
    // Edge 0-1 runs along one axis, so the second extent of the box comes from point 2. The
    // maximum z of -1 also shows that the marks left on the front face by the previous call no
    // longer count.
    cube->SetEdgeSelected(cube->FindEdge(0, 1), true);
    cube->pointFlags[2] |= SP_SELECTED;
    ASSERT_TRUE(cube->BoundsUnderMatrix(box, Float4x4{}, true));
    EXPECT_EQ(Box(box), (std::vector<float>{-1, -1, -1, 1, 1, -1}));
}

// The low hex digit picks the property and the next one holds the level. 0x32 is rounding at level
// 3, while 1 is a crease. A level counts only beside a low digit of 2: 0x31 is a plain crease and
// reads back as 1. Rounding at level 0 reads back as 0, and 0xF2 is stored as level 7.
TEST_F(MeshTransforms, EdgePropertyCodes)
{
    struct Case {
        int code;
        int level;
        bool creased;
        int readBack;
    };
    const Case cases[] = {
        {0x32, 3, false, 0x32}, {1, 0, true, 1},  {0x02, 0, false, 0}, {0x72, 7, false, 0x72},
        {0xF2, 7, false, 0x72}, {0, 0, false, 0}, {0x31, 0, true, 1},  {15, 0, false, 0},
    };
    auto cube = MakeCube();
    const uint32_t others = EDGE_SELECTED | EDGE_HIDDEN | (EDGE_KIND_HARD << EDGE_KIND_SHIFT);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // The edge starts creased and at level 5, so a setter that failed to clear the old
        // property would show. The remaining bits must come through untouched.
        cube->edges[3].flags = others | EDGE_CREASED | (5u << EDGE_ROUND_LEVEL_SHIFT);
        ASSERT_TRUE(cube->SetEdgePropertyCode(-3, c.code));
        const uint32_t flags = cube->edges[3].flags;
        EXPECT_EQ(int((flags & EDGE_ROUND_LEVEL) >> EDGE_ROUND_LEVEL_SHIFT), c.level);
        EXPECT_EQ((flags & EDGE_CREASED) != 0, c.creased);
        EXPECT_EQ(flags & ~(EDGE_ROUND_LEVEL | EDGE_CREASED), others);
        int code = -1;
        ASSERT_TRUE(cube->GetEdgePropertyCode(3, code));
        EXPECT_EQ(code, c.readBack);
    }
    int code = 7;
    EXPECT_FALSE(cube->SetEdgePropertyCode(cube->edgeCount, 1));
    EXPECT_FALSE(cube->GetEdgePropertyCode(-cube->edgeCount, code));
    // INT_MIN has no positive counterpart in an int, so dropping its sign would overflow; it has
    // to be rejected like other numbers out of range. A failed read leaves code at 7.
    EXPECT_FALSE(cube->GetEdgePropertyCode(INT_MIN, code));
    EXPECT_EQ(code, 7);
    SimpleSolid empty;
    EXPECT_FALSE(empty.SetEdgePropertyCode(0, 1));
}

TEST_F(MeshTransforms, RoundingLevelsAndKinds)
{
    auto cube = MakeCube();
    int code = 0;
    // Levels are clamped, not masked: 12 becomes 7, where keeping its low three bits would give 4.
    ASSERT_TRUE(cube->SetEdgeRounded(2, 12));
    cube->GetEdgePropertyCode(2, code);
    EXPECT_EQ(code, 0x72);
    ASSERT_TRUE(cube->SetEdgeRounded(2, -1));
    cube->GetEdgePropertyCode(2, code);
    EXPECT_EQ(code, 1);
    ASSERT_TRUE(cube->SetEdgeRounded(2, -5)); // only -1 creases
    cube->GetEdgePropertyCode(2, code);
    EXPECT_EQ(code, 0);
    EXPECT_FALSE(cube->SetEdgeRounded(99, 1));

    const uint32_t others = ~EDGE_ROUND_LEVEL;
    // All bits outside the level are set, so any that SetRoundLevel disturbs would show. The
    // levels run on the same edge, so the final 0 also has to clear the 7 before it.
    SSEdge edge{0, 1, others};
    for (auto [level, stored] : {std::pair{-3, 0}, {5, 5}, {12, 7}, {0, 0}}) {
        SetRoundLevel(edge, level);
        EXPECT_EQ((edge.flags & EDGE_ROUND_LEVEL) >> EDGE_ROUND_LEVEL_SHIFT, uint32_t(stored)) << level;
        EXPECT_EQ(edge.flags & ~EDGE_ROUND_LEVEL, others);
    }

    ASSERT_TRUE(cube->SetEdgeKind(-4, EDGE_KIND_BORDER));
    EXPECT_EQ((cube->edges[4].flags & EDGE_KIND) >> EDGE_KIND_SHIFT, uint32_t(EDGE_KIND_BORDER));
    EXPECT_FALSE(cube->SetEdgeKind(cube->edgeCount, 1));
}

// The result is the number of edges looked at, and code receives their common property. Edges that
// differ give 0, the same code as smooth ones, so 0 alone does not tell the two apart. With
// nothing selected the count is 0 and code is still overwritten.
TEST_F(MeshTransforms, SelectedEdgeProperties)
{
    auto cube = MakeCube();
    int code = -1;
    EXPECT_EQ(cube->GetSelectedEdgeProperties(code, false), 0);
    EXPECT_EQ(code, 0);

    cube->SetEdgeSelected(1, true);
    cube->SetEdgeSelected(2, true);
    EXPECT_EQ(cube->SetSelectedEdgeProperties(0x22, false), 2);
    EXPECT_EQ(cube->GetSelectedEdgeProperties(code, false), 2);
    EXPECT_EQ(code, 0x22);
    // Edge 1 is now creased and edge 2 still has 0x22, so the two disagree.
    cube->SetEdgePropertyCode(1, 1);
    EXPECT_EQ(cube->GetSelectedEdgeProperties(code, false), 2);
    EXPECT_EQ(code, 0);
    // Every edge: edges 3.. are smooth, so they differ too.
    EXPECT_EQ(cube->GetSelectedEdgeProperties(code, true), 12);
    EXPECT_EQ(code, 0);
    EXPECT_EQ(cube->SetSelectedEdgeProperties(1, true), 12);
    EXPECT_EQ(cube->GetSelectedEdgeProperties(code, true), 12);
    EXPECT_EQ(code, 1);
}

} // namespace
