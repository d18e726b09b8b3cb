// Material slots: binding by name, slot ranges, pass masks and texture names.
#include "support/MeshFixtures.h"

#include <algorithm>
#include <vector>

namespace {

using MeshMaterials = MeshTest;

// The cube starts with one slot holding the default material, and the two new slots take both the
// material and its name.
TEST_F(MeshMaterials, SlotCountGrowsWithTheMaterialAndItsName)
{
    auto mesh = MakeCube();
    Material wood("wood");
    mesh->SetMaterial(&defaultMaterial);
    // SetMaterialCount returns the count from before the call, here 1.
    EXPECT_EQ(mesh->SetMaterialCount(3, &wood), 1);
    EXPECT_EQ(mesh->materialCount, 3);
    for (int slot : {1, 2}) {
        EXPECT_EQ(mesh->GetMaterialN(slot), &wood);
        EXPECT_STREQ(mesh->GetMaterialNameN(slot), "wood");
    }
    // Slots 1 and 2 share the name and the lowest one is found. Upper and lower case differ, so
    // "Wood" gives -1.
    EXPECT_EQ(mesh->FindMaterialSlot("wood"), 1);
    EXPECT_EQ(mesh->FindMaterialSlot("Wood"), -1);
    EXPECT_EQ(mesh->GetMaterialN(3), nullptr);
    EXPECT_EQ(Problems(*mesh), 0);
}

// ReserveMaterials takes the index of a slot that must exist, not a count: 2 leads to three slots
// and 5 to six.
TEST_F(MeshMaterials, ReserveAfterShrinkMakesFreshDefaultSlots)
{
    SimpleSolid mesh;
    Material wood("wood");
    mesh.SetMaterialCount(3, &wood);
    EXPECT_EQ(mesh.GetMaterialN(0), &wood);
    // Shrinking returns the old count, 3, and lowers only the count; the arrays keep their room.
    EXPECT_EQ(mesh.SetMaterialCount(1, &wood), 3);
    EXPECT_EQ(mesh.materialCapacity, 3);
    // The slot must exist afterwards even though the arrays have room.
    EXPECT_TRUE(mesh.ReserveMaterials(2));
    EXPECT_EQ(mesh.materialCount, 3);
    for (int slot : {1, 2}) {
        // These two slots held wood before the shrink. They must come back as defaults and not
        // show what was left in the arrays.
        EXPECT_EQ(mesh.GetMaterialN(slot), &defaultMaterial);
        EXPECT_STREQ(mesh.GetMaterialNameN(slot), " -- default --");
    }
    EXPECT_TRUE(mesh.ReserveMaterials(5));
    EXPECT_EQ(mesh.materialCount, 6);
    EXPECT_EQ(mesh.materialCapacity, 6);
    EXPECT_EQ(mesh.GetMaterialN(5), &defaultMaterial);
}

// A slot number too high is kept in the face and read as slot 0, while a negative one is already
// stored as 0.
TEST_F(MeshMaterials, OutOfRangeFaceSlotsReadAsSlotZero)
{
    // A reader may open faces before it binds their slots: the value is kept.
    SimpleSolid read;
    for (int i = 0; i < 4; i++) read.AddPoint({float(i % 2), float(i / 2), 0});
    AddFace(read, {0, 2, 3, 1}, 5);
    AddFace(read, {0, 2, 3}, -3);
    EXPECT_EQ(read.faces[0].material, 5);
    EXPECT_EQ(read.faces[1].material, 0);
    // Only the answer is 0; the face still holds 5, so the slot can be bound later.
    EXPECT_EQ(read.GetFaceMaterial(0), 0);
    EXPECT_EQ(read.SelectFacesByMaterial(&defaultMaterial), 0); // no slots yet
    // Makes slots 0 and 1, both with the default material. Slot 5 is still missing, so face 0 goes
    // on reading as slot 0.
    read.ReserveMaterials(1);
    EXPECT_EQ(read.GetFaceMaterial(0), 0);
    // Both faces match, face 0 through its stray number. Before the slots existed there was no
    // material to match.
    EXPECT_EQ(read.SelectFacesByMaterial(&defaultMaterial), 2);
    // Setting is stricter than opening a face: a slot that does not exist is refused with -1.
    EXPECT_EQ(read.SetFaceMaterial(0, 5), -1);
    // Compaction keeps slot 0 for the stray face and leaves every face in range.
    EXPECT_EQ(read.SetFaceMaterial(1, 1), 0);
    // The result is the number of slots left. Slot 1 is used by face 1 and slot 0 is kept, so
    // nothing goes away, but the stray 5 is rewritten to 0.
    EXPECT_EQ(read.RemoveUnusedMaterials(), 2);
    EXPECT_EQ(read.faces[0].material, 0);
    EXPECT_EQ(read.faces[1].material, 1);
    EXPECT_EQ(Problems(read), 0);
}

TEST_F(MeshMaterials, NullMaterialIsReportedAndReplacedByTheDefault)
{
    auto mesh = MakeCube();
    EXPECT_TRUE(mesh->SetMaterialN(0, nullptr)); // slot 0 is created first
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "SimpleSolid::SetMaterialN: NULL material");
    EXPECT_EQ(mesh->GetMaterialN(0), &defaultMaterial);
    // Only slot 0 is made on demand; slot 1 does not exist here, so the call fails.
    EXPECT_FALSE(mesh->SetMaterialN(1, &defaultMaterial));
    EXPECT_FALSE(mesh->SetMaterialNameN(-1, "x"));
    EXPECT_TRUE(mesh->SetMaterialNameN(0, nullptr));
    EXPECT_STREQ(mesh->GetMaterialNameN(0), "");

    mesh->SetMaterial(nullptr);
    // SetMaterial reports the null as well, with exactly one more message, and then takes the
    // default together with its name.
    EXPECT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(mesh->GetMaterialN(0), &defaultMaterial);
    EXPECT_STREQ(mesh->GetMaterialNameN(0), " -- default --");
    EXPECT_GT(mesh->normalCount, 0); // SetMaterial recomputes normals
}

// SetMaterial replaces the whole slot list, so a face left on slot 1 would point past its end.
TEST_F(MeshMaterials, SetMaterialGivesEveryFaceSlotZero)
{
    auto mesh = MakeGrid(2, 2);
    Material a("a"), b("b");
    b.bump = true;
    mesh->AddMaterial(&a);
    mesh->AddMaterial(&b);
    EXPECT_EQ(mesh->needsBinormals, 1);
    mesh->SetFaceMaterial(3, 1);
    mesh->SetMaterial(&a);
    EXPECT_EQ(mesh->materialCount, 1);
    // The bump material was the one that asked for binormals; once its slot is gone the flag must
    // fall back to 0.
    EXPECT_EQ(mesh->needsBinormals, 0);
    for (int f = 0; f < mesh->faceCount; f++) EXPECT_EQ(mesh->faces[f].material, 0);
    EXPECT_STREQ(mesh->GetMaterialNameN(0), "a");
    // An unnamed material leaves its slot without a name.
    Material unnamed;
    // With no name to copy, the slot's name pointer is null, so callers must test it before
    // comparing.
    const int slot = mesh->AddMaterial(&unnamed);
    EXPECT_EQ(mesh->GetMaterialNameN(slot), nullptr);
    EXPECT_EQ(Problems(*mesh), 0);
}

// A name is looked up in the owner's list first and in the global list only if it is not found
// there. "shiny" is in both lists, "rough" only in the global one and "gone" in neither.
TEST_F(MeshMaterials, ResolveMaterialsLooksInTheOwnerThenTheProject)
{
    Material* global = nullptr;
    Material* owner = nullptr;
    auto* globalShiny = new Material("shiny");
    auto* globalRough = new Material("rough");
    auto* ownerShiny = new Material("shiny");
    ownerShiny->bump = true;
    AddMaterialToList(global, globalShiny);
    AddMaterialToList(global, globalRough);
    AddMaterialToList(owner, ownerShiny);
    Material image("picture");

    SimpleSolid mesh;
    mesh.SetMaterialCount(5, nullptr);
    mesh.SetMaterialNameN(0, "shiny");
    mesh.SetMaterialNameN(1, "rough");
    mesh.SetMaterialNameN(2, "gone");
    // A slot with this name keeps the material it has; looked up like the others, it would end as
    // the default, since neither list holds it.
    mesh.SetMaterialNameN(3, "*** Image ***");
    mesh.SetMaterialN(3, &image);
    mesh.materialNames[4].reset(); // unnamed: skipped
    // Written straight into the arrays to get a slot with a material but no name.
    mesh.materials[4] = &image;
    mesh.ResolveMaterials(global, owner);
    EXPECT_EQ(mesh.GetMaterialN(0), ownerShiny);
    EXPECT_EQ(mesh.GetMaterialN(1), globalRough);
    EXPECT_EQ(mesh.GetMaterialN(2), &defaultMaterial);
    EXPECT_EQ(mesh.GetMaterialN(3), &image);
    EXPECT_EQ(mesh.GetMaterialN(4), &image);
    // Slot 0 now holds the owner's "shiny", which has bump set, so resolving must also renew this
    // flag.
    EXPECT_EQ(mesh.needsBinormals, 1);

    Material replacement("rough");
    // Replacing changes the material of slots with its name, and renaming changes only the name.
    // Resetting does the reverse: the default material comes in but "matte" stays.
    EXPECT_EQ(mesh.ReplaceMaterialByName(&replacement), 1);
    EXPECT_EQ(mesh.GetMaterialN(1), &replacement);
    EXPECT_EQ(mesh.RenameMaterialSlots("shiny", "matte"), 1);
    EXPECT_EQ(mesh.FindMaterialSlot("matte"), 0);
    EXPECT_EQ(mesh.ResetMaterialByName("matte"), 1);
    EXPECT_EQ(mesh.GetMaterialN(0), &defaultMaterial);
    EXPECT_STREQ(mesh.GetMaterialNameN(0), "matte");
    FreeMaterialList(global);
    FreeMaterialList(owner);
}

// A pass mask is the OR of the masks of the mesh's slots, with the marked-face materials joined in
// while a face is highlighted.
TEST_F(MeshMaterials, DrawPassesJoinSlotAndMarkedFaceMasks)
{
    auto mesh = MakeGrid(2, 1);
    Material a("a"), b("b"), selected(" -- selected faces --"), active(" -- active faces --");
    a.passMaskA = 0x1;
    a.passMaskB = 0x10;
    b.passMaskA = 0x4;
    b.passMaskB = 0x40;
    selected.passMaskA = 0x100;
    active.passMaskA = 0x200;
    theMeshMaterialDefaults.selectedFaces = &selected;
    theMeshMaterialDefaults.activeFaces = &active;
    mesh->AddMaterial(&a);
    mesh->AddMaterial(&b);
    // 0x1 | 0x4 = 0x5 from the first masks; the true argument asks for the second ones, 0x10 |
    // 0x40 = 0x50.
    EXPECT_EQ(mesh->GetDrawPasses(false), 0x5u);
    EXPECT_EQ(mesh->GetDrawPasses(true), 0x50u);
    EXPECT_EQ(mesh->drawPassesB, 0x50u);
    mesh->SetFaceHighlight(1, true);
    // One highlighted face brings in both marked-face materials: 0x5 | 0x100 | 0x200 = 0x305.
    EXPECT_EQ(mesh->GetDrawPasses(false), 0x305u);
    EXPECT_EQ(mesh->drawPassesA, 0x305u);
    EXPECT_EQ(mesh->faceStateChanged, 0);
    mesh->SetFaceHighlight(1, false);
    // The extra bits must go again, so the mask is built anew and not only added to.
    EXPECT_EQ(mesh->GetDrawPasses(false), 0x5u);
}

TEST_F(MeshMaterials, DiffuseTextureNamesAreReplacedOrCleared)
{
    Material front("front"), sided("sided");
    sided.SetBackSurface(true);
    front.front->channels[CHANNEL_DIFFUSE].SetTextureName("bricks");
    front.front->channels[CHANNEL_AMBIENT].SetTextureName("bricks");
    sided.front->channels[CHANNEL_DIFFUSE].SetTextureName("bricks");
    sided.back->channels[CHANNEL_DIFFUSE].SetTextureName("bricks");
    SimpleSolid mesh;
    mesh.AddMaterial(&front);
    mesh.AddMaterial(&sided);
    // One diffuse channel of front and two of sided, whose back surface counts too, make 3. The
    // ambient channel has the same name but is left alone.
    EXPECT_EQ(mesh.ReplaceDiffuseTextureName("bricks", "stones"), 3);
    EXPECT_EQ(front.front->channels[CHANNEL_DIFFUSE].textureName, "stones");
    EXPECT_EQ(front.front->channels[CHANNEL_AMBIENT].textureName, "bricks");
    EXPECT_EQ(sided.back->channels[CHANNEL_DIFFUSE].textureName, "stones");
    EXPECT_EQ(mesh.ReplaceDiffuseTextureName("stones", ""), 3);
    EXPECT_FALSE(sided.front->channels[CHANNEL_DIFFUSE].inUse);
    EXPECT_EQ(sided.front->channels[CHANNEL_DIFFUSE].textureName, "");
}

TEST_F(MeshMaterials, TexturesOfEverySlotAreMarkedUsedOnce)
{
    // Texture records stand in as addresses; the service keeps the used marks.
    static std::vector<const TextureObject*> usedMarks;
    // The lambda below captures nothing, so the marks live in a static vector. It outlasts the
    // test and must be emptied in case the test is run again.
    usedMarks.clear();
    char records[3];
    // Three separate bytes give three different addresses. They may only be compared, never read
    // as textures.
    auto texture = [&records](int i) { return reinterpret_cast<TextureObject*>(&records[i]); };
    const MaterialServices saved = theMaterialServices;
    theMaterialServices.markTextureUsed = [](TextureObject* t) {
        if (std::find(usedMarks.begin(), usedMarks.end(), t) != usedMarks.end()) return false;
        usedMarks.push_back(t);
        return true;
    };
    Material a("a"), b("b");
    b.SetBackSurface(true);
    a.front->channels[CHANNEL_DIFFUSE].texture = texture(0);
    a.front->channels[CHANNEL_BUMPMAP].texture = texture(1);
    b.front->channels[CHANNEL_DIFFUSE].texture = texture(0);
    b.back->channels[CHANNEL_SPECULAR].texture = texture(2);
    SimpleSolid mesh;
    mesh.AddMaterial(&a);
    mesh.AddMaterial(&b);
    // Four channels name textures 0, 1, 0 and 2, and only a first mark counts, which gives 3. The
    // second call finds all of them marked.
    EXPECT_EQ(mesh.MarkTexturesUsed(), 3);
    EXPECT_EQ(mesh.MarkTexturesUsed(), 0);
    theMaterialServices = saved;
}

} // namespace
