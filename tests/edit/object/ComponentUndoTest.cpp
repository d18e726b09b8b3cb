/*
 * Checks what the undo records of components report as their size, what their Undo and Redo
 * restore, and who owns a component or mesh while it is out of its object. Records are built by
 * hand or picked from an undo list and then called directly, which does not move the list's
 * current position; the group round trips at the end go through the object's list instead, where
 * Begin and End bundle changes into one step. An UndoEditComRec reads the before state when
 * constructed and the after state in CaptureAfter, so the edit has to fall between the two. Raw
 * pointers are compared where the same mesh or component must come back and not an equal copy.
 */
#include "model/UndoComList.h"
#include "model/UndoComRec.h"
#include "model/UndoEditMeshProperties.h"
#include "model/UndoSetMaterial.h"

#include "mesh/SimpleSolid.h"
#include "model/GroupCom.h"
#include "model/MeshCom.h"
#include "model/ModifierCom.h"
#include "model/Object.h"
#include "model/Project.h"
#include "mesh/TexGen.h"

#include "support/ComponentFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using ComponentUndo = ComponentTest;

// A shape that reports its destruction.
class CountedShape : public TestShape {
public:
    explicit CountedShape(int* destroyed) : destroyed(destroyed) {}
    // Counts through a pointer the shape does not own, so the counter has to outlive every shape
    // that was given it.
    ~CountedShape() override { ++*destroyed; }
    int* destroyed;
};

// A triangle of three points with the default material in slot 0.
std::unique_ptr<SimpleSolid> MakeTriangle()
{
    auto mesh = std::make_unique<SimpleSolid>();
    mesh->AddPoint({0, 0, 0});
    mesh->AddPoint({1, 0, 0});
    mesh->AddPoint({0, 1, 0});
    AddFace(*mesh, {0, 1, 2});
    mesh->ReserveMaterials(0);
    // Fills the normals, whose count is one of the terms of the byte estimate.
    mesh->ComputeNormals();
    return mesh;
}

TEST_F(ComponentUndo, MeshByteEstimate)
{
    auto mesh = MakeTriangle();
    // 176 + 13 per point + 12 per edge slot + 40 per face + 4 per pool entry
    // + 12 per normal + 12 per binormal + 8 per texture coordinate + 636 per slot.
    const int32_t expected = 176 + 13 * mesh->pointCount + 12 * mesh->edgeCount + 40 * mesh->faceCount +
                             4 * mesh->indexCount + 12 * mesh->normalCount + 12 * mesh->binormalCount +
                             8 * mesh->texCoordCount + 636 * mesh->materialCount;
    EXPECT_EQ(EstimateMeshBytes(mesh.get()), expected);
    // Three sides make 4 because slot 0 of the edge table holds no edge; the estimate counts
    // slots, so the triangle's edges cost 12 * 4 = 48 bytes.
    EXPECT_EQ(mesh->edgeCount, 4);
    EXPECT_EQ(mesh->materialCount, 1);

    // A mirrored mesh adds 4 bytes per point for its mirror table.
    auto mirrored = MakeMirroredMesh();
    // The clone loses only its mirror table, so the difference of the two estimates is that table
    // alone.
    auto plain = mirrored->Clone();
    plain->mirrorPoints.reset();
    EXPECT_EQ(EstimateMeshBytes(mirrored.get()) - EstimateMeshBytes(plain.get()), 4 * mirrored->pointCount);
    EXPECT_EQ(EstimateMeshBytes(nullptr), 0);
}

// The sizes are fixed parts plus the bytes of whatever the record stores, such as names or a mesh.
// None of the records is undone here, so the object goes on owning the group and the member.
TEST_F(ComponentUndo, RecordSizes)
{
    Object object;
    TestShape shape;
    shape.materialName = "stone";  // 5 bytes
    shape.mesh = MakeTriangle();
    const SimpleSolid& mesh = *shape.mesh;
    auto group = new GroupCom;
    auto member = new TestShape;
    object.AddComponent(group);
    object.AddComponent(member);
    TexGen generator;

    struct Case {
        std::string name;
        std::unique_ptr<UndoObj> record;
        int32_t size;
    };
    // The order matters: the first and the last entry are cast to their concrete record types
    // further down.
    std::vector<Case> cases;
    // The name "stone" is counted twice, for before and after, although no after state exists yet:
    // 148 + 5 + 5 = 158.
    cases.push_back({"Edit ComRec", std::make_unique<UndoEditComRec>(&shape), 148 + 5 + 5});
    cases.push_back({"Edit GroupCom", std::make_unique<UndoEditGroupCom>(&shape), 148});
    cases.push_back({"Shape Properties", std::make_unique<UndoSetComProperties>(&shape), 140});
    cases.push_back(
        {"Edit SimpleSolid", std::make_unique<UndoEditSimpleSolid>(&shape, &mesh), 28 + EstimateMeshBytes(&mesh)});
    cases.push_back({"Edit EditTexGen", std::make_unique<UndoEditTexGen>(&shape, &generator, nullptr), 28});
    // Both names count with their own lengths, 5 for "stone" and 6 for "marble", which gives 43.
    cases.push_back({"SetMaterial", std::make_unique<UndoSetMaterial>(&shape, "stone", "marble"), 32 + 5 + 6});
    cases.push_back({"Add Com", std::make_unique<UndoAddCom>(&object, member), 28});
    cases.push_back({"AddComToGroup", std::make_unique<UndoAddComToGroup>(&object, group, member), 32});
    cases.push_back({"RemoveComFromGroup", std::make_unique<UndoRemoveComFromGroup>(&object, group, member), 32});
    ModifierCom modifier;
    cases.push_back(
        {"BindUnbindModifier", std::make_unique<UndoBindUnbindModifier>(&object, member, &modifier, 1), 36});
    // One snapshot takes 4 bytes per point and edge slot and 8 per face. For the triangle that is
    // 4 * (3 + 4 + 2 * 1) = 36, so the record starts at 196 + 36 = 232.
    const int32_t snapshot = 4 * (mesh.pointCount + mesh.edgeCount + 2 * mesh.faceCount);
    cases.push_back({"Edit Mesh Properties", std::make_unique<UndoEditMeshProperties>(&shape), 196 + snapshot});
    for (const Case& c : cases) {
        EXPECT_STREQ(c.record->GetName(), c.name.c_str());
        EXPECT_EQ(c.record->size, c.size) << c.name;
        EXPECT_FALSE(c.record->IsCheckpoint());
    }

    // Capturing the after state adds nothing, except the mesh properties,
    // which add their after snapshot.
    auto& comRec = static_cast<UndoEditComRec&>(*cases[0].record);
    comRec.CaptureAfter(&shape);
    EXPECT_EQ(comRec.size, 158);
    auto& properties = static_cast<UndoEditMeshProperties&>(*cases.back().record);
    properties.CaptureAfter(&shape);
    // The after state costs 40 bytes more plus a second snapshot: 232 + 40 + 36 = 308 for the
    // triangle.
    EXPECT_EQ(properties.size, 196 + snapshot + 40 + snapshot);

    // A deletion record reports 28 too.
    UndoDeleteCom deleted(&object, member);
    EXPECT_EQ(deleted.size, 28);
    // The record is destroyed before the object. If it still counted the member as removed, it
    // would destroy a component that the object destroys as well.
    deleted.removed = 0;  // the object keeps the member
}

TEST_F(ComponentUndo, CommonStateComesBackWithItsMaterial)
{
    Project project;
    Object object;
    Material* marble = new Material("marble");
    Material* ownMarble = new Material("marble");
    // Two materials share the name "marble", one in the project and one in the object, so that a
    // lookup by name has to choose between them.
    AddMaterialToList(project.globalMaterials, marble);
    AddMaterialToList(object.container.materials, ownMarble);
    auto* shape = new TestShape;
    object.AddComponent(shape);
    shape->materialName = "stone";
    shape->layer = 2;

    // A move without a material change: both names are dropped and undo
    // leaves the material alone.
    UndoEditComRec moved(shape);
    shape->base.origin = {1, 2, 3};
    moved.CaptureAfter(shape);
    EXPECT_FALSE(moved.materialNameBefore.has_value());
    EXPECT_FALSE(moved.materialNameAfter.has_value());
    // The size keeps the share of both names even after they have been dropped.
    EXPECT_EQ(moved.size, 148 + 5 + 5);
    // Written straight into the field after the capture, so an undo that touched the material
    // would overwrite "other" and show itself.
    shape->materialName = "other";
    moved.Undo(&project);
    EXPECT_EQ(shape->base.origin, (Point3{}));
    EXPECT_EQ(shape->materialName, "other");
    EXPECT_TRUE(shape->selected);

    // A material change: redo takes the object's own material of that name.
    shape->materialName = "stone";
    UndoEditComRec renamed(shape);
    // Has to come after the record is built: "stone" is then the name before and "marble" the name
    // captured after, and because they differ both are kept.
    shape->SetMaterialName("marble");
    renamed.CaptureAfter(shape);
    renamed.Undo(&project);
    EXPECT_EQ(shape->materialName, "stone");
    renamed.Redo(&project);
    EXPECT_EQ(shape->materialName, "marble");
    // Compares pointers, since the name alone would not tell the object's material from the
    // project's.
    EXPECT_EQ(shape->material, ownMarble);

    // A saved layer outside 0..7 is restored clamped.
    UndoEditComRec layers(shape);
    // The saved values are overwritten directly to get out-of-range layers into the record: 9
    // comes back as 7, and -1 as 0.
    layers.layerBefore = 9;
    layers.layerAfter = -1;
    layers.Undo(&project);
    EXPECT_EQ(shape->layer, 7);
    layers.Redo(&project);
    EXPECT_EQ(shape->layer, 0);
}

// Undo and Redo exchange the mesh of the shape with the one in the record. Neither is copied or
// destroyed on the way, which is why the raw pointers taken here stay valid throughout.
TEST_F(ComponentUndo, MeshReplacementSwapsTheSameMeshes)
{
    TestShape shape;
    shape.mesh = MakeTriangle();
    UndoEditSimpleSolid record(&shape, shape.mesh.get());
    // The record already holds its own copy of the mesh, so this edit reaches only the mesh of the
    // shape.
    shape.mesh->SetPoint(0, {5, 5, 5});
    SimpleSolid* edited = shape.mesh.get();

    record.Undo(nullptr);
    SimpleSolid* restored = shape.mesh.get();
    EXPECT_NE(restored, edited);
    Point3 p;
    restored->GetPoint(0, p);
    EXPECT_EQ(p, (Point3{}));
    // The edited mesh has moved into the record, ready for Redo to hand it back.
    EXPECT_EQ(record.meshAfter.get(), edited);

    record.Redo(nullptr);
    EXPECT_EQ(shape.mesh.get(), edited);
    record.Undo(nullptr);
    EXPECT_EQ(shape.mesh.get(), restored);
}

TEST_F(ComponentUndo, AddedAndDeletedComponentsAreOwnedWhileOut)
{
    // Declared outside the block because the shapes still count into it while the object is being
    // destroyed at the block's end.
    int destroyed = 0;
    {
        Object object;
        // Recording is on only around the two adds, so each leaves its record in the list and the
        // later direct calls add none.
        object.undoEnabled = true;
        object.AddComponent(new CountedShape(&destroyed));
        object.AddComponent(new CountedShape(&destroyed));
        object.undoEnabled = false;
        ComRec* second = object.FirstComponent()->NextComponent();
        EXPECT_STREQ(second->GetName(), "testshape02");

        // Undoing the second add takes it out; the record owns it then.
        UndoObj* addSecond = object.undoList->current;
        ASSERT_STREQ(addSecond->GetName(), "Add Com");
        addSecond->Undo(nullptr);
        EXPECT_EQ(object.FirstComponent()->next, nullptr);
        EXPECT_FALSE(object.container.components.Contains(second));
        addSecond->Redo(nullptr);
        EXPECT_TRUE(object.container.components.Contains(second));
        EXPECT_TRUE(second->selected);
        // Called on the record and not on the list, so the list still has it as current and does
        // not see it as a step to redo.
        addSecond->Undo(nullptr);
        object.undoList->DiscardRedo();  // drops nothing: the record is current
        // Destroys both add records, but only the undone one owns its component. The first
        // component is still in the object and survives, so the count is 1 and not 2.
        object.undoList->Clear();
        EXPECT_EQ(destroyed, 1) << "the record destroyed the component it held";

        // A recorded deletion keeps the component until its record goes.
        object.undoEnabled = true;
        ComRec* first = object.FirstComponent();
        object.DeleteComponent(first);
        object.undoEnabled = false;
        EXPECT_EQ(object.FirstComponent(), nullptr);
        EXPECT_EQ(destroyed, 1);
        // Hands the component back to the object, so the deletion record no longer has anything to
        // destroy.
        object.undoList->current->Undo(nullptr);
        EXPECT_EQ(object.FirstComponent(), first);
        EXPECT_TRUE(first->selected);
    }
    // One shape went with its add record and the other with the object. A count of 3 would mean
    // that the deletion record had destroyed the restored component too.
    EXPECT_EQ(destroyed, 2);
}

// A plain shape records the old and new material name, while a mesh component records the
// properties of its mesh, because its material names sit in the mesh's slots.
TEST_F(ComponentUndo, MaterialRecordsGoBeforeTheChange)
{
    Material brick("brick");
    TestShape shape;
    UndoList undo;
    shape.SetMaterial(&brick, &undo, false);
    EXPECT_EQ(shape.materialName, "brick");
    auto* record = dynamic_cast<UndoSetMaterial*>(undo.current);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->oldName, " -- default --");
    EXPECT_EQ(record->newName, "brick");
    record->Undo(nullptr);
    EXPECT_EQ(shape.materialName, " -- default --");
    EXPECT_EQ(record->undone, 1);

    // Mesh components keep their mesh's properties instead.
    MeshCom meshCom;
    // The unique_ptr gives up the mesh with release(), so from here on the mesh component is
    // responsible for it.
    meshCom.SetMesh(MakeTriangle().release());
    meshCom.SetMaterial(&brick, &undo, false);
    auto* properties = dynamic_cast<UndoEditMeshProperties*>(undo.current);
    ASSERT_NE(properties, nullptr);
    // The after snapshot is already there when SetMaterial returns; the caller does not have to
    // capture it.
    ASSERT_NE(properties->propertiesAfter, nullptr);
    EXPECT_EQ(properties->propertiesAfter->materialNames[0], "brick");
    properties->Undo(nullptr);
    EXPECT_STREQ(meshCom.mesh->GetMaterialNameN(0), " -- default --");
}

TEST_F(ComponentUndo, BaseAndPivotOfMovesAndRotations)
{
    TestShape shape;
    shape.Select();
    // Settles the rebuild of the new shape first, so that the flag checked below comes from the
    // later steps and not from construction.
    shape.RebuildIfNeeded();
    UndoList undo;
    shape.RotateIfSelected(Turn({0, 1, 0}, 30), &undo, nullptr);
    shape.MoveSelected({4, 0, 0}, &undo, nullptr, nullptr);
    const Placement after = shape.base;
    // Newest first: the current record is the move and the one before it the rotation. The list's
    // position stays put, so Redo below addresses the same two records in the opposite order.
    undo.current->Undo(nullptr);
    undo.current->previous->Undo(nullptr);
    // Compared exactly, without a tolerance: the placement has to come back as it was, with no
    // rounding left from turning and moving back.
    EXPECT_EQ(shape.base, Placement{});
    EXPECT_EQ(shape.rebuild, 1);
    undo.current->previous->Redo(nullptr);
    undo.current->Redo(nullptr);
    EXPECT_EQ(shape.base, after);
}

// The list starts as shape, modifier, other. Binding takes the shape out, and undoing that gives
// modifier, other, shape, so the shape does not return to its former first place.
TEST_F(ComponentUndo, UndoingABindPutsTheComponentBackLast)
{
    Object object;
    auto* modifier = new ModifierCom;
    auto* shape = new TestShape;
    auto* other = new TestShape;
    object.AddComponent(shape);
    object.AddComponent(modifier);
    object.AddComponent(other);

    modifier->Bind(&object, shape);
    // Built by hand once the bind is done; building it changes nothing, and the checks below still
    // see the bound state.
    UndoBindUnbindModifier record(&object, shape, modifier, 1);
    EXPECT_EQ(modifier->boundComponent, shape);
    EXPECT_EQ(object.FirstComponent(), modifier);

    record.Undo(nullptr);
    EXPECT_EQ(modifier->boundComponent, nullptr);
    EXPECT_EQ(other->next, shape) << "back at the end of the list";
    EXPECT_EQ(shape->next, nullptr);
    EXPECT_TRUE(shape->selected);
    EXPECT_TRUE(modifier->selected);
    EXPECT_EQ(record.undone, 1);

    record.Redo(nullptr);
    EXPECT_EQ(modifier->boundComponent, shape);
    // Redo has taken the shape out of the list again, which leaves the other component last.
    EXPECT_EQ(other->next, nullptr);
    EXPECT_EQ(record.undone, 0);
    // The object destroys every component of its tree, the bound one too.
    modifier->boundComponent = nullptr;
}

// A member of a turned, offset group keeps its place in the object through
// adding it to the group, undoing and redoing that, and ungrouping. Entering
// and leaving a group must therefore use the placement compositions that
// ungrouping uses: the pair that enters with EnterGroupPlacement and leaves
// with LeaveGroupPlacement moves the component instead.
class GroupRoundTrip : public ComponentTest {
protected:
    void SetUp() override
    {
        ComponentTest::SetUp();
        group = new GroupCom;
        // The group is both turned and offset, and about another axis than the shape. With no
        // rotation the different ways of composing the placements could agree and the tests would
        // not tell them apart.
        group->base = {Turn({1, 2, 3}, 50), {4, -2, 7}};
        shape = new TestShape;
        shape->base = {Turn({0, 1, 0}, 25), {1, 2, 3}};
        object.AddComponent(group);
        object.AddComponent(shape);
        // Taken while the shape still lies directly in the object, so this is the place that each
        // round trip has to give back.
        inObject = shape->base;
    }

    // The placement of the shape in the object, with that of its group included, for comparison
    // with inObject while the shape is a member.
    Placement Global() const
    {
        Placement p;
        shape->GetGlobalPlacement(p);
        return p;
    }

    // Owns the group and the shape, so the plain pointers below are valid as long as the object
    // has them in its tree.
    Object object;
    GroupCom* group = nullptr;
    TestShape* shape = nullptr;
    Placement inObject;
};

TEST_F(GroupRoundTrip, AddUndoRedoUngroupKeepsThePlace)
{
    // Grouping keeps the place: the group's placement is taken off first.
    object.undoEnabled = true;
    // Begin and End make one step of the grouping, so a single Undo has to bring back both the
    // parent and the placement.
    object.undoList->Begin("group");
    shape->RemovePlacement(group->GetBase());
    object.MoveComponentIntoGroup(shape, group);
    object.undoList->End();
    object.undoEnabled = false;
    ASSERT_EQ(shape->GetParentGroup(), group);
    const Placement asMember = shape->base;
    EXPECT_TRUE(PlacementNear(Global(), inObject));

    // The shape is out of the group afterwards, so its base alone must equal the old place, within
    // a tolerance for the rounding of the compositions.
    ASSERT_TRUE(object.undoList->Undo(nullptr));
    EXPECT_EQ(shape->GetParentGroup(), nullptr);
    EXPECT_TRUE(PlacementNear(shape->base, inObject));

    ASSERT_TRUE(object.undoList->Redo(nullptr));
    EXPECT_EQ(shape->GetParentGroup(), group);
    EXPECT_TRUE(PlacementNear(shape->base, asMember));
    EXPECT_TRUE(PlacementNear(Global(), inObject));

    group->Select();
    // The return value counts the groups taken apart, here the one selected. The group was first
    // in the list, and its former member now stands there.
    EXPECT_EQ(object.UngroupSelected(), 1);
    EXPECT_EQ(shape->GetParentGroup(), nullptr);
    EXPECT_TRUE(PlacementNear(shape->base, inObject));
    EXPECT_EQ(object.FirstComponent(), shape);
}

TEST_F(GroupRoundTrip, UndoingAnUngroupPutsTheMemberBack)
{
    // Grouped before recording starts, so the list holds only the ungrouping, and its Undo must
    // rebuild a membership that it never saw being made.
    shape->RemovePlacement(group->GetBase());
    object.MoveComponentIntoGroup(shape, group);
    const Placement asMember = shape->base;

    object.undoEnabled = true;
    object.undoList->Begin("ungroup");
    group->Select();
    EXPECT_EQ(object.UngroupSelected(), 1);
    object.undoList->End();
    object.undoEnabled = false;
    EXPECT_TRUE(PlacementNear(shape->base, inObject));
    EXPECT_EQ(object.FirstComponent(), shape);

    ASSERT_TRUE(object.undoList->Undo(nullptr));
    // The group itself is back at its old place at the front, with the shape inside it and not
    // beside it.
    EXPECT_EQ(object.FirstComponent(), group);
    EXPECT_EQ(shape->GetParentGroup(), group);
    EXPECT_TRUE(PlacementNear(shape->base, asMember));
    ASSERT_TRUE(object.undoList->Redo(nullptr));
    EXPECT_EQ(shape->GetParentGroup(), nullptr);
    EXPECT_TRUE(PlacementNear(shape->base, inObject));
}

// Each pair undoes itself: Enter with Leave, and Remove with Apply. Mixing the pairs does not, and
// that is what would happen if a record left the group in another way than ungrouping does.
TEST_F(GroupRoundTrip, EnterAndLeaveAreInverseButNotUngrouping)
{
    const Placement g = group->GetBase();
    TestShape probe;
    probe.base = inObject;
    probe.EnterGroupPlacement(g);
    probe.LeaveGroupPlacement(g);
    EXPECT_TRUE(PlacementNear(probe.base, inObject));
    probe.RemovePlacement(g);
    probe.ApplyPlacement(g);
    EXPECT_TRUE(PlacementNear(probe.base, inObject));

    // Leaving with LeaveGroupPlacement puts a member elsewhere than ungrouping.
    probe.RemovePlacement(g);
    TestShape left;
    left.base = probe.base;
    // Starts from the placement a member gets through RemovePlacement, for which ApplyPlacement
    // would lead back to inObject.
    left.LeaveGroupPlacement(g);
    EXPECT_FALSE(PlacementNear(left.base, inObject));
}

} // namespace
