// The named object's reference, instances, bounds, drawing, painting and its
// edit record.
#include "anim/skeleton/NamedObjectCom.h"

#include "anim/skeleton/Bone.h"
#include "anim/skeleton/Figure.h"
#include "dialogs/DialogLauncher.h"
#include "anim/skeleton/UndoEditNamedCom.h"
#include "mesh/SimpleSolid.h"
#include "model/ComponentDrawOptions.h"
#include "model/GroupCom.h"
#include "foundation/LayerTable.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/SubDivisionCom.h"
#include "model/UndoList.h"
#include "support/ComponentFixtures.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

namespace {

class NamedObjectComTest : public ComponentTest {
protected:
    void TearDown() override
    {
        SetDialogResponder({});
        ComponentTest::TearDown();
    }
};

// Adds a shape whose mesh reaches half units from origin along each axis, so the default spans -1
// to 1 around it. The returned pointer is for callers that go on to move the shape, as into a
// group.
TestShape* AddShape(Object& object, const char* name, const Point3& origin, float half = 1.0f)
{
    auto* shape = new TestShape(SHAPE_SPHERE, half);
    shape->SetName(name);
    Placement at;
    at.origin = origin;
    shape->SetBase(at);
    object.AddComponent(shape);
    return shape;
}

std::vector<std::string> InstanceNames(const NamedObjectCom& named)
{
    std::vector<std::string> out;
    for (const auto& i : named.instances) out.push_back(i->name);
    return out;
}

// A bone of the figure, under its root.
Bone* AddBone(Figure& figure, const char* name)
{
    auto* bone = new Bone(name);
    figure.RegisterBone(bone);
    figure.root->AddChild(bone);
    return bone;
}

// A named object on a figure whose instance is one point at the origin,
// weighted by two bones.
struct PaintFixture {
    Object object{"dot"};
    Figure figure{"figure"};
    NamedObjectCom* named = new NamedObjectCom;
    Bone* first;
    Bone* second;

    PaintFixture()
    {
        auto* point = new TestShape(SHAPE_MESH, 1.0f);
        point->SetName("point");
        point->mesh = std::make_unique<SimpleSolid>();
        point->mesh->AddPoint({0, 0, 0});
        point->rebuild = 0;
        object.AddComponent(point);
        first = AddBone(figure, "first");
        second = AddBone(figure, "second");
        named->SetName("skin");
        named->objectName = "dot";
        named->object = &object;
        named->figure = &figure;
        first->AddComponent(named);
        // The order of these calls fixes the numbers that stand for the bones in pointBones: first
        // is 0, second is 1.
        named->AddWeightedByBone(first);
        named->AddWeightedByBone(second);
        // UpdateFromObject makes the instance, so it has to come before instances[0] is read, and
        // it needs the object pointer set above.
        named->UpdateFromObject();
        named->instances[0]->ComputeBoneWeights(named);
    }
    InstanceMesh& Instance() { return *named->instances.at(0); }
    // Each point has four weight slots, with the matching bone numbers in pointBones. The mesh has
    // one point, so k from 0 to 3 picks a slot of that point.
    float Weight(int k) { return Instance().pointWeights[size_t(k)]; }
    int32_t BoneAt(int k) { return Instance().pointBones[size_t(k)]; }
};

} // namespace

TEST_F(NamedObjectComTest, TheReferenceResolvesFollowsRenamesAndReportsWhenMissing)
{
    Project project;
    auto* ship = new Object("ship");
    project.objects.Insert(ship);
    NamedObjectCom named;
    named.SetName("hull");
    named.objectName = "ship";
    named.ResolveObjectReferences(&project);
    EXPECT_EQ(named.object, ship);

    project.objects.Rename(ship, "boat");
    // The object is renamed in the project first, then the reference is told; it changes only if
    // its stored name equals the old one, as the call with "other" shows.
    named.RenameObjectReference(&project, "ship", "boat");
    EXPECT_EQ(named.objectName, "boat");
    EXPECT_EQ(named.object, ship);
    named.RenameObjectReference(&project, "other", "x");
    EXPECT_EQ(named.objectName, "boat");

    bool ask = true;
    // With ask set, a reference that is found also raises a message box. No Cancel is given here,
    // so ask stays on for the missing-object question below.
    EXPECT_EQ(named.CountObjectReferences(ship, &ask), 1);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].text, "Referenced Object \"boat\"\nin NamedObject \"hull\"");
    EXPECT_EQ(named.CountMissingObjects(&ask), 0);

    named.objectName = "sunk";
    named.ResolveObjectReferences(&project);
    EXPECT_EQ(named.object, nullptr);
    // The answer 2 clears ask. The next count still returns 1 but shows no box, so the box total
    // stays at 2.
    Answer(2);  // Cancel: no more questions
    EXPECT_EQ(named.CountMissingObjects(&ask), 1);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[1].caption, "If you want to...");
    EXPECT_EQ(Boxes()[1].text, "Missing Object \"sunk\"\nin NamedObject \"hull\"");
    EXPECT_FALSE(ask);
    EXPECT_EQ(named.CountMissingObjects(&ask), 1);
    EXPECT_EQ(Boxes().size(), 2u);

    // A missing object draws and bounds as nothing.
    float box[6];
    EXPECT_FALSE(named.GetBoundsUnderMatrix(box, nullptr, false, false, false));
    EXPECT_FALSE(named.UpdateFromObject());
}

TEST_F(NamedObjectComTest, InstancesRunInReverseOrderAndAreRebuiltOnlyWhenDue)
{
    Object object("parts");
    AddShape(object, "a", {0, 0, 0});
    AddShape(object, "b", {10, 0, 0});
    auto* group = new GroupCom;
    group->SetName("g");
    object.AddComponent(group);
    object.MoveComponentIntoGroup(AddShape(object, "c", {0, 20, 0}), group);
    NamedObjectCom named;
    named.object = &object;

    ASSERT_TRUE(named.UpdateFromObject());
    EXPECT_EQ(InstanceNames(named), (std::vector<std::string>{"c", "b", "a"}));
    EXPECT_FALSE(named.UpdateFromObject());

    // A new scale forces a rebuild that reuses the records by name.
    InstanceMesh* kept = named.instances[1].get();
    named.SetScale(2.0f);
    ASSERT_TRUE(named.UpdateFromObject());
    EXPECT_EQ(named.instances[1].get(), kept);
    EXPECT_FLOAT_EQ(kept->instanceMatrix.At(0, 0), 2.0f);

    // The object's counter no longer matches the one noted at the last update, which makes one
    // rebuild due; the following call finds them equal again and returns false.
    ++object.changeCounter;
    EXPECT_TRUE(named.UpdateFromObject());
    EXPECT_FALSE(named.UpdateFromObject());

    // Bounds: each instance's mesh where its component sits.
    float box[6];
    // The scale of 2 set above does not enter this box: b at x = 10 and c at y = 20, each reaching
    // 1 unit further, give the maxima 11 and 21.
    ASSERT_TRUE(named.GetBoundsUnderMatrix(box, nullptr, false, false, false));
    const float expected[6] = {-1, -1, -1, 11, 21, 1};
    for (int a = 0; a < 6; ++a) EXPECT_NEAR(box[a], expected[a], 1e-4) << a;
    named.boundsDirty = 1;
    ASSERT_TRUE(named.GetMeshBounds(box));
    EXPECT_NEAR(box[4], 21.0f, 1e-4);

    std::unique_ptr<SimpleSolid> combined = named.BuildCombinedMesh();
    EXPECT_EQ(combined->pointCount, 24);
}

// An instance of a subdivision component is smoothed with the component's
// level, but never into more faces than the budget allows.
TEST_F(NamedObjectComTest, SubdividedInstancesKeepToTheFaceBudget)
{
    Object object("smooth");
    auto* cage = new SubDivisionCom;
    cage->SetName("cage");
    // SetMesh takes a plain pointer, so the unique_ptr gives up the cube with release; otherwise
    // the cube would be freed at the end of this statement.
    cage->SetMesh(MakeCube().release());
    cage->SetWorkingLevel(4);
    object.AddComponent(cage);
    NamedObjectCom named;
    named.object = &object;
    ASSERT_TRUE(named.UpdateFromObject());
    ASSERT_EQ(named.instances.size(), 1u);

    const int64_t savedBudget = theSubdivisionFaceBudget;
    // Each step turns a face into four, so the cube's 6 faces become 24, then 96, then 384. A
    // budget of 96 stops the four steps asked for after the second.
    theSubdivisionFaceBudget = 6 * 4 * 4;
    named.UpdateSubdivisions();
    ASSERT_NE(named.instances[0]->subdividedMesh, nullptr);
    EXPECT_EQ(named.instances[0]->subdividedMesh->faceCount, 96);  // two steps, not four

    theSubdivisionFaceBudget = 5;  // not one step: left unsubdivided
    // The smoothed mesh of the previous call is dropped, so a null pointer below proves that this
    // call built none.
    named.instances[0]->subdividedMesh.reset();
    named.UpdateSubdivisions();
    EXPECT_EQ(named.instances[0]->subdividedMesh, nullptr);
    theSubdivisionFaceBudget = savedBudget;
}

TEST_F(NamedObjectComTest, DrawingHonoursTheFigureLayersAndDrawsTheInstances)
{
    Object object("parts");
    AddShape(object, "a", {0, 0, 0});
    Figure figure;
    NamedObjectCom named;
    named.object = &object;
    named.figure = &figure;
    named.UpdateFromObject();
    RecordingDrawer d;

    named.Draw(&d, 1, 0);
    EXPECT_GT(d.calls.size(), 0u);
    EXPECT_EQ(d.Count("PushMatrix"), d.Count("PopMatrix"));
    const size_t drawn = d.calls.size();

    figure.GetLayerTable()->SetVisible(named.GetLayer(), false);
    d.ClearCalls();
    named.Draw(&d, 1, 0);
    EXPECT_TRUE(d.calls.empty());
    figure.GetLayerTable()->SetVisible(named.GetLayer(), true);

    // An instance on a hidden layer of the object is left out.
    object.GetLayerTable()->SetVisible(0, false);
    d.ClearCalls();
    named.Draw(&d, 1, 0);
    // A layer hidden in the figure stopped every call; one hidden in the object only leaves out
    // its instances, so fewer calls are asked for, not none.
    EXPECT_LT(d.calls.size(), drawn);

    NamedObjectCom loose;  // no figure, so no layer table
    loose.object = &object;
    d.ClearCalls();
    loose.Draw(&d, 1, 0);
    EXPECT_TRUE(d.calls.empty());
    EXPECT_FALSE(theComponentDrawOptions.drawAsSelected);
}

TEST_F(NamedObjectComTest, PaintingMovesWeightTowardsTheDisplayedBone)
{
    PaintFixture f;
    EXPECT_FLOAT_EQ(f.Weight(0), 1.0f);
    EXPECT_EQ(f.BoneAt(0), 0);

    f.named->SetWeightDisplayBone(true, f.second);
    ASSERT_EQ(f.named->displayBone, 1);
    std::vector<PaintData> paint = f.named->GetPaintData();
    ASSERT_EQ(paint.size(), 1u);
    ASSERT_NE(paint[0].displayValues, nullptr);

    paint[0].displayValues[0] = 0.5f;  // half on a point fully on the first bone
    // The paint value of 0.5 moves half of the first bone's weight to the second. Equal weights
    // may land in either slot, so the check adds up the bone numbers, 0 + 1. The value goes back
    // to 0 once applied, so the same stroke does not count twice.
    f.named->ApplyPaintedWeights();
    EXPECT_FLOAT_EQ(f.Weight(0), 0.5f);
    EXPECT_FLOAT_EQ(f.Weight(1), 0.5f);
    EXPECT_EQ(f.BoneAt(0) + f.BoneAt(1), 1);
    EXPECT_EQ(paint[0].displayValues[0], 0.0f);

    paint[0].displayValues[0] = 1.0f;  // full: the painted bone alone
    f.named->ApplyPaintedWeights();
    EXPECT_EQ(f.BoneAt(0), 1);
    EXPECT_FLOAT_EQ(f.Weight(0), 1.0f);
    EXPECT_FLOAT_EQ(f.Weight(1), 0.0f);

    // Colours mix the bones' colours by weight.
    f.second->color[0] = 200;
    f.second->color[1] = 0;
    f.second->color[2] = 0;
    f.named->SetWeightDisplayBone(false, nullptr);
    f.Instance().BuildWeightColours(f.named);
    // The point is fully on the second bone, so its colour comes through unmixed: red 200 is C8 in
    // the lowest byte, and the top byte is full alpha.
    EXPECT_EQ(f.Instance().colours.at(0), 0xFF0000C8u);
}

TEST_F(NamedObjectComTest, PosedBonesCarryTheSkinAndTheRecordRestoresTheSettings)
{
    PaintFixture f;
    f.named->SetSkinningMode(SKINNING_PAINTED);
    f.named->Skin(f.first);

    // Everything on the second bone, which turns a quarter about z.
    WeightTable* table = f.named->FindWeightTable("point");
    ASSERT_NE(table, nullptr);
    table->bones = {1, 0, 0, 0};
    table->weights = {1, 0, 0, 0};
    f.second->EnableJointDOF('Z')->angle = 90;
    Placement moved;
    moved.origin = {1, 0, 0};  // the point sits one unit along x in the owner's frame
    f.named->SetBase(moved);
    f.named->instanceDirty = 1;
    f.named->UpdateFromObject();
    // The order matters: UpdateFromObject places the instance for the new base, UpdatePoseMatrices
    // works from the posed bones, and Deform applies the result to the points.
    f.named->UpdatePoseMatrices(&f.figure, f.first);
    f.Instance().Deform(f.named);
    ASSERT_NE(f.Instance().skinnedMesh, nullptr);
    Point3 p;
    f.Instance().skinnedMesh->GetPoint(0, p);
    // The mesh's origin is (1, 0, 0) of the owner's frame; the bone turns it
    // to (0, 1, 0), which is (-1, 1, 0) of the instance.
    EXPECT_NEAR(p.x, -1.0f, 1e-4);
    EXPECT_NEAR(p.y, 1.0f, 1e-4);

    // The edit record: scale, weighted-by list and painted weights.
    UndoList undo;
    // The record notes the settings before the edit when it is built and those after it in
    // CaptureAfter, so the two must surround the changes. Built any later, it would leave undo
    // nothing older to return to.
    auto record = std::make_unique<UndoEditNamedCom>(&f.figure, f.first, f.named);
    // The last 20 + 32 bytes are the one weight table, as CopyWeightTables counts it; 32 is four
    // float weights and four 32-bit bone numbers.
    EXPECT_EQ(record->size, 200 + 8 + 20 + 32);
    f.named->SetScale(3.0f);
    f.named->RemoveWeightsOf(f.second);
    record->CaptureAfter(f.named);
    undo.Begin("Edit");
    undo.Add(std::move(record));
    undo.End();
    EXPECT_EQ(f.named->WeightedByCount(), 1);
    undo.Undo(nullptr);
    EXPECT_FLOAT_EQ(f.named->GetScale(), 1.0f);
    ASSERT_EQ(f.named->WeightedByCount(), 2);
    EXPECT_TRUE(f.named->IsWeightedByBone(f.second));
    ASSERT_NE(f.named->FindWeightTable("point"), nullptr);
    // Removing the second bone took its number out of the table, so undo has to bring back the
    // list and the table together for number 1 to mean the second bone again.
    EXPECT_EQ(f.named->FindWeightTable("point")->bones[0], 1);
    undo.Redo(nullptr);
    EXPECT_FLOAT_EQ(f.named->GetScale(), 3.0f);
    EXPECT_EQ(f.named->WeightedByCount(), 1);
}

TEST_F(NamedObjectComTest, ThePropertyDialogForcesARebuildOnlyOnOk)
{
    PaintFixture f;
    UndoList undo;
    SetDialogResponder([](const char* name, void* subject) {
        EXPECT_STREQ(name, "EditNamedCom");
        static_cast<NamedObjectCom*>(subject)->SetScale(2.0f);
        return int(DIALOG_OK);
    });
    undo.Begin("Properties");
    EXPECT_EQ(f.named->EditProperties(&undo), 1);
    undo.End();
    // No count of changes from 0 up equals -1, so the next update sees a difference and rebuilds.
    EXPECT_EQ(f.named->seenObjectCounter, -1);
    EXPECT_TRUE(f.named->UpdateFromObject());
    undo.Undo(nullptr);
    EXPECT_FLOAT_EQ(f.named->GetScale(), 1.0f);

    SetDialogResponder([](const char*, void*) { return int(DIALOG_CANCEL); });
    UndoList other;
    EXPECT_EQ(f.named->EditProperties(&other), 0);
    // After Cancel no record was added: the list still stands at its head.
    EXPECT_EQ(other.current, other.head);
}

TEST_F(NamedObjectComTest, SharedWeightsComeFromTheFigureComponentOfTheSameName)
{
    PaintFixture f;
    f.named->SetSkinningMode(SKINNING_PAINTED);
    ASSERT_NE(f.named->FindWeightTable("point"), nullptr);
    NamedObjectCom twin;
    twin.SetName("skin");
    twin.figure = &f.figure;
    // The first argument is only a non-null value, not the address of a real object. The tables
    // are looked up in the figure, in its component that shares the name "skin".
    twin.SetSharedWeights(reinterpret_cast<void*>(1), nullptr);
    EXPECT_EQ(twin.GetWeightTables(), &f.named->weightTables);
    EXPECT_NE(twin.FindWeightTable("point"), nullptr);
    int32_t bytes = 0;
    EXPECT_EQ(twin.CopyWeightTables(&bytes).size(), 1u);
    EXPECT_EQ(bytes, 20 + 32);

    // A clone resolves its bones in the figure by name.
    std::unique_ptr<NamedObjectCom> copy(f.named->Clone());
    EXPECT_EQ(copy->weightedByBones, (std::vector<Bone*>{f.first, f.second}));
    EXPECT_EQ(copy->object, &f.object);
}

TEST_F(NamedObjectComTest, MorphNormalsTurnTheNormalsWithTheirPoints)
{
    Object object("box");
    AddShape(object, "cube", {0, 0, 0});
    Figure figure;
    Bone* owner = AddBone(figure, "owner");
    Bone* turner = AddBone(figure, "turner");
    turner->EnableJointDOF('Z')->angle = 90;
    NamedObjectCom named;
    named.object = &object;
    named.figure = &figure;
    named.AddWeightedByBone(turner);
    named.SetSkinningMode(SKINNING_INFLUENCE);  // no table: the instance's own weights (all on bone 0)
    named.UpdateFromObject();
    InstanceMesh& instance = *named.instances.at(0);
    instance.ComputeBoneWeights(&named);
    // Nothing lies in the turner's influence: every point falls back to bone 0, the turner.
    named.UpdatePoseMatrices(&figure, owner);

    for (bool morph : {false, true}) {
        theSkinDisplay.morphNormals = morph;
        // Starts each pass with no skinned mesh, so the normals checked below come from this
        // setting and not from the pass before.
        instance.skinnedMesh.reset();
        instance.Deform(&named);
        ASSERT_NE(instance.skinnedMesh, nullptr);
        const SimpleSolid& base = *instance.baseMesh;
        const SimpleSolid& skinned = *instance.skinnedMesh;
        ASSERT_GT(base.normalCount, 0);
        for (int n = 0; n < base.normalCount; ++n) {
            const Point3 a = base.normals[n], b = skinned.normals[n];
            // A quarter turn about z takes (x, y, z) to (-y, x, z). With the option off, the
            // normals stay as in the base mesh although the points turn.
            const Point3 expected = morph ? Point3{-a.y, a.x, a.z} : a;
            EXPECT_NEAR(b.x, expected.x, 1e-4) << morph << n;
            EXPECT_NEAR(b.y, expected.y, 1e-4) << morph << n;
        }
    }
    theSkinDisplay.morphNormals = false;
}
