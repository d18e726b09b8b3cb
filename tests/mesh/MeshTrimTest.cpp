// Trimming spare room and dropping unreferenced normals, texture coordinates
// and material slots.
#include "support/MeshFixtures.h"

namespace {

using MeshTrim = MeshTest;

TEST_F(MeshTrim, ShrinkToFitLeavesExactCapacitiesAndNoLookupLists)
{
    auto mesh = MakeGrid(3, 2);
    mesh->AddNormal({0, 0, 1});
    mesh->AddTexCoord({0, 0});
    mesh->SetMaterialCount(4, &defaultMaterial);
    // Lowering the count from 4 to 2 keeps the 4 slots allocated, which ShrinkToFit then leaves
    // alone.
    mesh->SetMaterialCount(2, &defaultMaterial);
    // Without spare room to begin with, the equalities below would prove nothing.
    ASSERT_GT(mesh->pointCapacity, mesh->pointCount);
    mesh->ShrinkToFit();
    EXPECT_EQ(mesh->pointCapacity, mesh->pointCount);
    EXPECT_EQ(mesh->edgeCapacity, mesh->edgeCount);
    EXPECT_EQ(mesh->faceCapacity, mesh->faceCount);
    EXPECT_EQ(mesh->indexCapacity, mesh->indexCount);
    EXPECT_EQ(mesh->normalCapacity, 1);
    EXPECT_EQ(mesh->texCoordCapacity, 1);
    EXPECT_EQ(mesh->binormals, nullptr);
    EXPECT_EQ(mesh->materialCapacity, 4); // slots are left as they are
    EXPECT_FALSE(mesh->HasEdgeLookup());
    // Building goes on, scanning for edges.
    const int p = mesh->AddPoint({9, 9, 0});
    // The grid has faces 0 to 5, so the new one is 6.
    EXPECT_EQ(AddFace(*mesh, {0, 1, p}), 6);
    // The existing edge 4 is found without the lookup lists; the minus sign says it is stored
    // running from 0 to 1.
    EXPECT_EQ(mesh->FindOrAddEdge(1, 0), -4);
    EXPECT_EQ(Problems(*mesh), 0);
}

TEST_F(MeshTrim, UnusedNormalsAndTexCoordsAreDroppedAndRenumbered)
{
    SimpleSolid mesh;
    for (int i = 0; i < 3; i++) {
        // Raising the middle point to y = 1 keeps the three corners off a single line.
        mesh.AddPoint({float(i), float(i == 1), 0});
        mesh.AddNormal({float(i), 0, 0});
        mesh.AddTexCoord({float(i), 0});
    }
    mesh.AddTexCoord({7, 7});
    mesh.OpenFace(0, FACE_HAS_NORMALS | FACE_HAS_TEXCOORDS);
    for (int i = 0; i < 3; i++) {
        // VertexN takes the normal and texture coordinate from these builder fields, so they are
        // set before each corner. The corners use normals 2, 0, 2 and texture coordinates 3, 0, 0.
        theFaceBuilder.currentNormal = i == 1 ? 0 : 2;
        theFaceBuilder.currentTexCoord = i == 0 ? 3 : 0;
        mesh.VertexN(i);
    }
    mesh.CloseFace();
    // Normal 1 is unused. Normal 2 slides down to index 1, and the corners that named it must
    // follow.
    EXPECT_EQ(mesh.RemoveUnusedNormals(), 1);
    EXPECT_EQ(mesh.normalCount, 2);
    EXPECT_EQ(mesh.GetFaceCornerNormal(0, 0), 1);
    EXPECT_EQ(mesh.GetFaceCornerNormal(0, 1), 0);
    EXPECT_EQ(mesh.normals[1], (Point3{2, 0, 0}));
    EXPECT_EQ(mesh.RemoveUnusedNormals(), 0);

    // Coordinates 1 and 2 go, so 3 becomes 1.
    EXPECT_EQ(mesh.RemoveUnusedTexCoords(), 2);
    EXPECT_EQ(mesh.texCoordCount, 2);
    EXPECT_EQ(mesh.GetFaceCornerTexCoord(0, 0), 1);
    EXPECT_EQ(mesh.texCoords[1], (Point2{7, 7}));
    EXPECT_EQ(Problems(mesh), 0);

    SimpleSolid bare;
    EXPECT_EQ(bare.RemoveUnusedTexCoords(), 0);
}

TEST_F(MeshTrim, UnusedMaterialSlotsAreDropped)
{
    Material a("a"), b("b"), c("c");
    auto mesh = MakeGrid(2, 1);
    mesh->AddMaterial(&a);
    mesh->AddMaterial(&b);
    mesh->AddMaterial(&c);
    mesh->SetFaceMaterial(0, 2);
    mesh->SetFaceMaterial(1, 2);
    // Here the result is the number of slots left, whereas the normal and texture coordinate
    // versions return how many were removed. Slot 2 becomes slot 0, and both faces are renumbered
    // with it.
    EXPECT_EQ(mesh->RemoveUnusedMaterials(), 1);
    EXPECT_EQ(mesh->materialCapacity, 1);
    EXPECT_EQ(mesh->GetMaterialN(0), &c);
    EXPECT_STREQ(mesh->GetMaterialNameN(0), "c");
    EXPECT_EQ(mesh->faces[0].material, 0);
    EXPECT_EQ(mesh->faces[1].material, 0);

    // Without faces the mesh keeps one default slot.
    SimpleSolid empty;
    empty.AddMaterial(&a);
    empty.AddMaterial(&b);
    empty.AddMaterial(&c);
    // Three unused slots shrink to one holding the default material, not to none.
    EXPECT_EQ(empty.RemoveUnusedMaterials(), 1);
    EXPECT_EQ(empty.GetMaterialN(0), &defaultMaterial);
    EXPECT_STREQ(empty.GetMaterialNameN(0), " -- default --");

    // All used: nothing changes.
    mesh->AddMaterial(&a);
    // Slot 0 holds c and slot 1 now holds a, with one face on each.
    mesh->SetFaceMaterial(1, 1);
    EXPECT_EQ(mesh->RemoveUnusedMaterials(), 2);
    EXPECT_EQ(mesh->GetMaterialN(1), &a);
    EXPECT_EQ(Problems(*mesh), 0);
}

} // namespace
