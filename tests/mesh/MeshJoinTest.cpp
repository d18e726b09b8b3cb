// Appending a mesh under a matrix, the material of the selected faces, and
// switching mirroring.
#include "support/TopologyFixtures.h"

namespace {

using MeshJoin = MeshTest;

// Appended items follow the target's own: source point i becomes 4 + i and source face f becomes 1
// + f. Material slots are matched by name instead.
TEST_F(MeshJoin, AppendedMeshIsMovedAndReusesSlotsOfTheSameName)
{
    Material red("red"), blue("blue");
    auto target = MakeGrid(1, 1);
    target->SetMaterial(&red);
    auto source = MakeCube();
    source->SetMaterial(&red);
    source->AddMaterial(&blue);
    // One face on a slot the target lacks, and one on a slot that cannot exist.
    source->faces[1].material = 1;
    source->faces[2].material = -3;
    source->faces[3].flags |= FACE_SELECTED;
    source->AddEdge(0, 6); // loose
    const int sharp = source->FindEdge(0, 1);
    source->edges[sharp].flags |= (3u << EDGE_ROUND_LEVEL_SHIFT) | EDGE_CREASED | EDGE_SELECTED;

    Float4x4 m;
    m.At(3, 0) = 10.0f; // move along x
    EXPECT_EQ(target->AppendMesh(*source, m), 1);

    EXPECT_EQ(target->pointCount, 4 + 8);
    EXPECT_EQ(target->faceCount, 1 + 6);
    // The cube corner at x = -1 is moved by 10 to x = 9.
    EXPECT_EQ(target->points[4], (Point3{9, -1, -1}));
    EXPECT_EQ(target->pointFlags[4], 0);
    ASSERT_EQ(target->materialCount, 2);
    EXPECT_STREQ(target->GetMaterialNameN(1), "blue");
    EXPECT_EQ(target->faces[1].material, 0); // "red" found in the target
    EXPECT_EQ(target->faces[2].material, 1);
    EXPECT_EQ(target->faces[3].material, 0); // negative slot
    EXPECT_TRUE(target->faces[4].flags & FACE_SELECTED);
    // Loose edge 0-6 arrives as 4-10 although no face uses it. FindEdge answers 0 when there is no
    // such edge.
    EXPECT_NE(target->FindEdge(4, 10), 0);
    const int copied = target->FindEdge(4, 5);
    EXPECT_EQ(EdgeRoundLevel(*target, 4, 5), 3);
    EXPECT_TRUE(target->edges[copied].flags & EDGE_CREASED);
    // The rounding level and crease are copied but the edge's selection is not, while a face keeps
    // its selection.
    EXPECT_FALSE(target->edges[copied].flags & EDGE_SELECTED);
    EXPECT_EQ(CanonicalCorners(*target, 1), (std::vector<int>{4, 5, 6, 7}));
    EXPECT_EQ(Problems(*target), 0);
}

// Materials are matched by name and not by address: other is a different object that is also
// called "red".
TEST_F(MeshJoin, SelectedFacesTakeTheSlotOfTheMaterialsName)
{
    Material red("red"), other("red"), green("green");
    auto grid = MakeGrid(3, 1);
    grid->SetMaterial(&red);
    EXPECT_EQ(grid->SetSelectedFacesMaterial(&green), 0); // nothing selected
    grid->SelectFace(0);
    grid->SelectFace(2);
    // The result is the number of faces whose slot changed; green had no slot yet and gets slot 1.
    EXPECT_EQ(grid->SetSelectedFacesMaterial(&green), 2);
    EXPECT_EQ(grid->materialCount, 2);
    EXPECT_EQ(grid->faces[0].material, 1);
    EXPECT_EQ(grid->faces[1].material, 0);
    EXPECT_EQ(grid->SetSelectedFacesMaterial(&green), 0); // already there
    // A material of a slot's name takes that slot over.
    EXPECT_EQ(grid->SetSelectedFacesMaterial(&other), 2);
    // Both faces go back to slot 0, and green keeps its slot though no face uses it now. Face 1
    // was not selected, but it shows the new material too because it shares slot 0.
    EXPECT_EQ(grid->materialCount, 2);
    EXPECT_EQ(grid->GetMaterialN(0), &other);
    EXPECT_EQ(grid->faces[2].material, 0);
}

// Switching off discards the pair array for good. Switching on makes a new one with every point
// unpaired; pairs are not found again from the positions.
TEST_F(MeshJoin, MirroringOffDropsPairsAndOnStartsEmpty)
{
    auto mesh = MakeMirroredMesh();
    mesh->SetMirrored(false);
    EXPECT_FALSE(mesh->mirrored);
    EXPECT_FALSE(mesh->mirrorPoints);
    EXPECT_EQ(Problems(*mesh), 0);
    mesh->SetMirrored(true);
    ASSERT_TRUE(mesh->mirrorPoints);
    for (int i = 0; i < mesh->pointCount; i++) {
        EXPECT_EQ(mesh->mirrorPoints[i], -1);
        EXPECT_EQ(mesh->pointFlags[i] & SP_MIRROR_X, 0);
    }
    // Asking for the state the mesh already has must leave the array in place.
    mesh->SetMirrored(true); // no change
    EXPECT_TRUE(mesh->mirrorPoints);
}

} // namespace
