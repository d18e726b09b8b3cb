/*
 * Checks how per-point morph offsets are computed, applied and copied, and how mesh components and
 * their object keep morph targets in step. The record tests work on MorphTargetOffsets alone. The
 * component tests open an edit, move points of the live mesh, then end the edit, which turns the
 * difference from the saved mesh into offsets and brings the base shape back. The object tests go
 * through Object, where targets are matched to component records by name, so adding, removing or
 * renaming on one side has to reach the other.
 */
#include "model/MorphTarget.h"

#include "model/UndoMorphTarget.h"
#include "mesh/MeshDrawArrays.h"
#include "mesh/SimpleSolid.h"
#include "model/GroupCom.h"
#include "model/MeshCom.h"
#include "model/Object.h"

#include "support/ComponentFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace {

using MorphTargets = ComponentTest;

// Returns a raw pointer that callers hand over to an Object; the component in turn takes the
// released cube mesh.
MeshCom* NewCubeMesh(const char* name = nullptr)
{
    auto* c = new MeshCom;
    c->SetMesh(MakeCube().release());
    if (name) c->SetName(name);
    return c;
}

// Joins name and number as in "a#1", so that one vector comparison checks both the list order and
// the numbering.
std::vector<std::string> TargetNames(const Object& object)
{
    std::vector<std::string> out;
    for (MorphTarget* t = object.FirstMorphTarget(); t; t = t->NextTarget())
        out.push_back(std::string(t->GetName()) + "#" + std::to_string(t->number));
    return out;
}

// The step is capacity + capacity / 2 + 8: from 0 that gives 8, from 8 it gives 8 + 4 + 8 = 20.
// Reserve's argument is room wanted beyond the current count, which is why Reserve(1) grows a full
// record of 8 but not one with free slots.
TEST_F(MorphTargets, ReserveGrowsByHalfPlusEight)
{
    MorphTargetOffsets r("m");
    r.Reserve(1);
    EXPECT_EQ(r.capacity, 8);
    for (int i = 0; i < 8; i++) r.Append(i, {1, 0, 0});
    EXPECT_EQ(r.capacity, 8);
    r.Reserve(1);
    EXPECT_EQ(r.capacity, 20);
    EXPECT_EQ(r.count, 8);
    EXPECT_EQ(r.pointIndices[7], 7);
    EXPECT_EQ(r.pointIndices[8], 0);  // new slots are zeroed

    MorphTargetOffsets big("b");
    big.Reserve(100);  // more than the growth step asks
    // From an empty record the step would give just 8, so the 100 asked for wins.
    EXPECT_EQ(big.capacity, 100);
    big.Reserve(100);  // still room
    EXPECT_EQ(big.capacity, 100);
}

// Points are compared index by index, and a record is kept just for those that differ, holding
// edited minus base.
TEST_F(MorphTargets, ComputeFromMeshes)
{
    auto base = MakeCube();
    auto edited = base->Clone();
    MorphTargetOffsets r("m");
    EXPECT_EQ(r.ComputeFromMeshes(base.get(), edited.get()), 0);

    edited->points[3] += Point3{0, 2, 0};
    ASSERT_EQ(r.ComputeFromMeshes(base.get(), edited.get()), 1);
    EXPECT_EQ(r.pointIndices[0], 3);
    EXPECT_EQ(r.offsets[0], (Point3{0, 2, 0}));

    // Extra points of the edited mesh have nothing to differ from; a NaN is
    // a change.
    edited->AddPoint({50, 50, 50});
    edited->points[5].z = std::numeric_limits<float>::quiet_NaN();
    // Points 3 and 5 make 2. The result of the earlier call is replaced, otherwise point 3 would
    // be counted twice and the total would be 3.
    EXPECT_EQ(r.ComputeFromMeshes(base.get(), edited.get()), 2);
    EXPECT_EQ(r.pointIndices[1], 5);
    // The shorter edited mesh ends it just as well.
    EXPECT_EQ(r.ComputeFromMeshes(edited.get(), base.get()), 2);
}

TEST_F(MorphTargets, ApplyToMeshWeightsAndSkipsOutsideIndices)
{
    auto mesh = MakeCube();
    const Point3 p0 = mesh->points[0];
    MorphTargetOffsets r("m");
    r.Append(0, {2, 4, 6});
    r.Append(999, {1, 1, 1});  // not a point of the mesh
    r.Append(-1, {1, 1, 1});

    // Half of {2, 4, 6} is {1, 2, 3}. The return value counts the records, so the two with indices
    // outside the mesh are included although they move nothing.
    EXPECT_EQ(r.ApplyToMesh(mesh.get(), 0.5f), 3);
    EXPECT_EQ(mesh->points[0], (p0 + Point3{1, 2, 3}));

    // Weight 0 moves nothing but still drops the drawn arrays.
    ASSERT_NE(mesh->GetSmoothDrawCache(), nullptr);
    // Cleared by hand after the cache has been built, so that the 1 expected below can come just
    // from ApplyToMesh.
    mesh->smoothCacheStale = 0;
    const Point3 p1 = mesh->points[0];
    r.ApplyToMesh(mesh.get(), 0.0f);
    EXPECT_EQ(mesh->points[0], p1);
    EXPECT_TRUE(mesh->smoothCache == nullptr);
    EXPECT_EQ(mesh->smoothCacheStale, 1);
}

TEST_F(MorphTargets, CloneAndCopyFrom)
{
    MorphTargetOffsets r("m");
    r.Append(2, {1, 2, 3});
    r.Append(4, {4, 5, 6});
    auto copy = r.Clone();
    EXPECT_STREQ(copy->GetName(), "m");
    ASSERT_EQ(copy->count, 2);
    EXPECT_EQ(copy->pointIndices[1], 4);
    EXPECT_EQ(copy->offsets[1], (Point3{4, 5, 6}));

    MorphTargetOffsets other("o");
    EXPECT_EQ(other.CopyFrom(&r), 2);
    EXPECT_EQ(other.offsets[0], (Point3{1, 2, 3}));
    // Copying from null empties the record and gives up its storage, hence capacity 0 rather than
    // the earlier size.
    EXPECT_EQ(other.CopyFrom(nullptr), 0);
    EXPECT_EQ(other.capacity, 0);
    other.Append(7, {1, 1, 1});  // an emptied record fills again
    EXPECT_EQ(other.count, 1);
}

// ---- The mesh component ----

TEST_F(MorphTargets, MeshEditsBecomeOffsetsAndTheBaseComesBack)
{
    Object object;
    MeshCom* c = NewCubeMesh();
    object.AddComponent(c);
    const Point3 p2 = c->mesh->points[2];
    // The target goes straight to the component calls and is never added to the object, so a local
    // is enough.
    MorphTarget target("smile");

    // Opens the edit: savedMesh now holds the base while c->mesh is the shape to be changed.
    ASSERT_EQ(c->AddMorphTarget(&object, &target), 1);
    ASSERT_TRUE(c->savedMesh);
    c->mesh->points[2] += Point3{0, 0, 3};
    // Ending compares the live mesh with savedMesh, stores the difference under the target's name
    // and puts the base back. One point was moved, so one offset is expected, at index 2.
    ASSERT_EQ(c->EndEditMorphTarget(&object, &target), 1);
    EXPECT_FALSE(c->savedMesh);
    EXPECT_EQ(c->mesh->points[2], p2);
    MorphTargetOffsets* r = c->FindMorphOffsets("smile");
    ASSERT_NE(r, nullptr);
    ASSERT_EQ(r->count, 1);
    EXPECT_EQ(r->pointIndices[0], 2);

    // Editing again shows the target.
    c->AddMorphTarget(&object, &target);
    // Reopening applies the stored offset to the base, so the mesh shows p2 + {0, 0, 3} without
    // any new edit.
    EXPECT_EQ(c->mesh->points[2], (p2 + Point3{0, 0, 3}));
    c->EndEditMorphTarget(&object, &target);

    // Ending with no edit under way leaves the mesh alone.
    SimpleSolid* mesh = c->mesh.get();
    // The mesh pointer is compared too, since with no savedMesh a restore would replace the mesh
    // with nothing.
    EXPECT_EQ(c->EndEditMorphTarget(&object, &target), 0);
    EXPECT_EQ(c->mesh.get(), mesh);
}

TEST_F(MorphTargets, EndingATargetWithoutDataStillRestoresTheBase)
{
    Object object;
    MeshCom* c = NewCubeMesh();
    object.AddComponent(c);
    MorphTarget target("frown");
    c->AddMorphTarget(&object, &target);
    // The offset record goes while the edit is still open, leaving the end of the edit with
    // nowhere to store the change. The cast is there because the parameter is a non-const char*.
    c->DeleteMorphTarget(&object, const_cast<char*>("frown"));
    c->mesh->points[0] += Point3{1, 1, 1};
    const Point3 base0 = c->savedMesh->points[0];

    c->EndEditMorphTarget(&object, &target);
    // The user is told once, by a message naming the target. The move of point 0 is lost, but the
    // base shape must still return.
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_NE(Boxes()[0].text.find("Can't locate morph target data:"), std::string::npos);
    EXPECT_NE(Boxes()[0].text.find("frown"), std::string::npos);
    EXPECT_EQ(c->mesh->points[0], base0);
}

TEST_F(MorphTargets, AnimationAppliesAndClearsWeightedTargets)
{
    MeshCom c;
    c.SetMesh(MakeCube().release());
    const Point3 p1 = c.mesh->points[1];
    auto* r = new MorphTargetOffsets("lift");
    r->Append(1, {0, 4, 0});
    ASSERT_EQ(c.AddMorphTargetOffsets(r), 1);
    // A name can be held once per component. The component takes over the new record even when it
    // refuses it, so the caller must not delete it or use it afterwards.
    EXPECT_EQ(c.AddMorphTargetOffsets(new MorphTargetOffsets("lift")), 0);  // refused and destroyed

    // Opened before any weight is applied, so that there is an unmorphed shape for
    // ClearMorphTargetOffsets to return to.
    ASSERT_EQ(c.BeginEditMorphTarget(), 1);
    MorphTargetWeight half{"lift", 0.5f};
    // Weight 0.5 on {0, 4, 0} raises point 1 by 2.
    EXPECT_EQ(c.ApplyMorphTarget(nullptr, &half), 1);
    EXPECT_EQ(c.mesh->points[1], (p1 + Point3{0, 2, 0}));
    EXPECT_EQ(c.ClearMorphTargetOffsets(), 1);
    EXPECT_EQ(c.mesh->points[1], p1);
    EXPECT_FALSE(c.morphApplied);
}

TEST_F(MorphTargets, FaceMaterialDuringAMorphEditReachesTheBase)
{
    Object object;
    MeshCom* c = NewCubeMesh();
    c->mesh->ReserveMaterials(0);  // every face on slot 0
    object.AddComponent(c);
    MorphTarget target("t");
    c->AddMorphTarget(&object, &target);
    Material red("red");
    // The face is selected on the live mesh, the one on screen during the edit, not on savedMesh.
    c->mesh->SelectFace(1);
    ASSERT_GT(c->SetSelectedFacesMaterial(&red, nullptr), 0);
    c->EndEditMorphTarget(&object, &target);
    // Ending the edit swaps the base mesh back in, so red shows here only if the assignment was
    // made on the saved mesh as well. Face 0 was not selected and must keep its old material.
    EXPECT_EQ(c->mesh->GetMaterialN(c->mesh->faces[1].material), &red);
    EXPECT_NE(c->mesh->GetMaterialN(c->mesh->faces[0].material), &red);
}

TEST_F(MorphTargets, CloneCopiesTheOffsetRecords)
{
    MeshCom c;
    c.SetMesh(MakeCube().release());
    auto* r = new MorphTargetOffsets("a");
    r->Append(0, {1, 0, 0});
    c.AddMorphTargetOffsets(r);
    std::unique_ptr<MeshCom> copy(c.Clone());
    ASSERT_NE(copy->FindMorphOffsets("a"), nullptr);
    // A different pointer shows that the copy holds records of its own, so changing one
    // component's offsets leaves the other's alone.
    EXPECT_NE(copy->FindMorphOffsets("a"), r);
    EXPECT_EQ(copy->FindMorphOffsets("a")->count, 1);
}

// ---- The object's targets ----

TEST_F(MorphTargets, NewTargetTakesTheFirstFreeName)
{
    Object object;
    object.AddMorphTarget(new MorphTarget("morph01"));
    object.AddMorphTarget(new MorphTarget("morph03"));
    // With morph01 and morph03 taken, the gap at 02 is filled rather than going on to 04. The new
    // target is not yet in the object: its number is 0 and the count below stays 2.
    EXPECT_STREQ(object.NewMorphTarget()->GetName(), "morph02");
    EXPECT_EQ(object.NewMorphTarget()->number, 0);
    // A second target of a taken name is refused.
    MorphTarget twin("morph01");
    EXPECT_FALSE(object.AddMorphTarget(&twin));
    EXPECT_EQ(object.morphTargetCount, 2);
}

TEST_F(MorphTargets, RemovingATargetRenumbersAndClearsComponents)
{
    Object object;
    auto* group = new GroupCom;
    object.AddComponent(group);
    MeshCom* member = NewCubeMesh();
    object.MoveComponentIntoGroup(member, group);
    for (const char* n : {"a", "b", "c"}) {
        object.AddMorphTarget(new MorphTarget(n));
        member->AddMorphTargetOffsets(new MorphTargetOffsets(n));
    }
    // Removing a target unlinks it without destroying it, so the test owns it from here and can
    // still pass it to the second RemoveMorphTarget.
    std::unique_ptr<MorphTarget> b(object.FindMorphTarget("b"));
    // Making b current opens an edit on the group's member. Removing b has to close that edit as
    // well, which the null current target and the empty savedMesh show.
    object.SetCurrentMorphTarget(b.get());
    ASSERT_TRUE(object.RemoveMorphTarget(b.get()));
    // The numbers follow the list without gaps, so c moves from 3 to 2.
    EXPECT_EQ(TargetNames(object), (std::vector<std::string>{"a#1", "c#2"}));
    EXPECT_EQ(object.morphTargetCount, 2);
    EXPECT_EQ(object.GetCurrentMorphTarget(), nullptr);
    EXPECT_FALSE(member->savedMesh);
    EXPECT_EQ(member->FindMorphOffsets("b"), nullptr);  // group members too
    EXPECT_NE(member->FindMorphOffsets("c"), nullptr);
    EXPECT_FALSE(object.RemoveMorphTarget(b.get()));  // no longer the object's
}

TEST_F(MorphTargets, RenameToATakenNameChangesNothing)
{
    Object object;
    MeshCom* c = NewCubeMesh();
    object.AddComponent(c);
    for (const char* n : {"a", "b"}) {
        object.AddMorphTarget(new MorphTarget(n));
        c->AddMorphTargetOffsets(new MorphTargetOffsets(n));
    }
    // The name is checked before anything is changed; otherwise the component's record could be
    // renamed while the object's target was not, and the two would no longer match.
    EXPECT_FALSE(object.RenameMorphTarget("a", "b"));
    EXPECT_NE(object.FindMorphTarget("a"), nullptr);
    EXPECT_NE(c->FindMorphOffsets("a"), nullptr);

    EXPECT_TRUE(object.RenameMorphTarget("a", "z"));
    EXPECT_EQ(object.FindMorphTarget("a"), nullptr);
    // A rename keeps the target's place in the list, so its number is still 1, and the component's
    // record follows to the new name.
    EXPECT_EQ(object.FindMorphTarget("z")->number, 1);
    EXPECT_NE(c->FindMorphOffsets("z"), nullptr);
    EXPECT_EQ(c->FindMorphOffsets("a"), nullptr);
}

TEST_F(MorphTargets, AddingAComponentBringsItsTargets)
{
    Object object;
    object.AddMorphTarget(new MorphTarget("a"));
    MeshCom* c = NewCubeMesh();
    c->AddMorphTargetOffsets(new MorphTargetOffsets("a"));
    c->AddMorphTargetOffsets(new MorphTargetOffsets("new"));
    // The object already has "a", so the component's record joins that target. "new" is unknown to
    // it and becomes a second target at the end.
    object.AddComponent(c);
    EXPECT_EQ(TargetNames(object), (std::vector<std::string>{"a#1", "new#2"}));
}

// The Morph menu as the editor would show it.
std::vector<std::pair<int32_t, bool>> menuCalls;
// Stores each call in order instead of touching a real menu, and reports success for each one.
struct RecordingMenu : MorphMenuChecks {
    bool CheckMorphMenuItem(int32_t id, bool checked) override
    {
        menuCalls.emplace_back(id, checked);
        return true;
    }
} recordingMenu;

TEST_F(MorphTargets, SettingTheCurrentTargetRecordsAndTicksTheMenu)
{
    Object object;
    MeshCom* c = NewCubeMesh();
    object.AddComponent(c);
    auto* a = new MorphTarget("a");
    auto* b = new MorphTarget("b");
    object.AddMorphTarget(a);
    object.AddMorphTarget(b);
    // Switched on after the set-up, right before the change whose undo record is examined.
    object.undoEnabled = true;
    menuCalls.clear();
    theMorphMenuChecks.Install(&recordingMenu);

    object.SetCurrentMorphTarget(b);
    // The exact order matters here: the first item is unticked, then the second, for b, is ticked.
    EXPECT_EQ(menuCalls, (std::vector<std::pair<int32_t, bool>>{{2307, false}, {2308, true}}));
    auto* record = dynamic_cast<UndoSetMorphTarget*>(object.undoList->current);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->previous, nullptr);
    EXPECT_EQ(record->current, b);

    // The same target again stores the edit and shows it again.
    c->mesh->points[0] += Point3{0, 1, 0};
    const Point3 shown = c->mesh->points[0];
    // Choosing the current target again ends the edit, which saves the moved point, and reopens
    // it, which applies the offset. The mesh therefore looks the same, but the offset is now in
    // the record.
    object.SetCurrentMorphTarget(b);
    EXPECT_EQ(c->mesh->points[0], shown);
    EXPECT_EQ(c->FindMorphOffsets("b")->count, 1);

    // The writer's quiet switch to the base shape and back: no record, no menu.
    menuCalls.clear();
    UndoObj* last = object.undoList->current;
    object.SelectMorphTargetQuietly(nullptr);
    // The base comes back by dropping the {0, 1, 0} that was stored above.
    EXPECT_EQ(c->mesh->points[0], (shown - Point3{0, 1, 0}));
    EXPECT_FALSE(c->savedMesh);
    object.SelectMorphTargetQuietly(b);
    EXPECT_EQ(c->mesh->points[0], shown);
    EXPECT_EQ(object.GetCurrentMorphTarget(), b);
    EXPECT_EQ(object.undoList->current, last);
    EXPECT_TRUE(menuCalls.empty());

    // The hook is global, so it is cleared to keep later tests from reporting to this recorder.
    theMorphMenuChecks.Install(nullptr);
    object.undoEnabled = false;
    // Ends the edit still open on b before the object goes away.
    object.SelectMorphTargetQuietly(nullptr);
}

TEST_F(MorphTargets, AMeshMadeDuringAnEditJoinsIt)
{
    Object object;
    auto* shape = new TestShape(SHAPE_CUBE);
    object.AddComponent(shape);
    shape->Select();
    auto* target = new MorphTarget("t");
    object.AddMorphTarget(target);
    // The edit is opened while the object has just a primitive, so the mesh made next has to be
    // brought into it.
    object.SelectMorphTargetQuietly(target);

    EXPECT_EQ(object.ConvertSelectedToMesh(), 1);
    auto* made = dynamic_cast<MeshCom*>(object.FirstComponent());
    ASSERT_NE(made, nullptr);
    // The new mesh has its own saved base and a record for the running target, as if it had been
    // there when the edit began. Without them the move below would have nowhere to go when the
    // edit ends.
    EXPECT_TRUE(made->savedMesh);
    EXPECT_NE(made->FindMorphOffsets("t"), nullptr);
    made->mesh->points[0] += Point3{0, 0, 1};
    object.SelectMorphTargetQuietly(nullptr);
    EXPECT_EQ(made->FindMorphOffsets("t")->count, 1);
}

} // namespace
