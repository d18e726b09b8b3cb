/*
 * Checks that the undo records for morph targets and materials restore the model and also
 * everything that refers to it by name. Morph edits are made on a small object with a mesh and two
 * targets, then replayed through its undo list with recording off. A listener in place of a scene
 * shows whether references follow, and a counting target shows who frees a removed one. The
 * material tests call Undo and Redo on single records without a list, and compare the notices and
 * clay changes that a recording service collects.
 */
#include "model/UndoMaterial.h"
#include "model/UndoMorphTarget.h"

#include "mesh/SimpleSolid.h"
#include "draw/Material.h"
#include "model/MeshCom.h"
#include "model/MorphTargetReferences.h"
#include "model/Object.h"
#include "model/Project.h"

#include "support/ComponentFixtures.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

using MorphUndo = ComponentTest;
using MaterialUndo = ComponentTest;

// A target that counts its destruction.
class CountedTarget : public MorphTarget {
public:
    // The counter belongs to the test and must outlive the target, since the destructor writes to
    // it.
    CountedTarget(const char* name, int* destroyed) : MorphTarget(name), destroyed(destroyed) {}
    ~CountedTarget() override { ++*destroyed; }
    int* destroyed;
};

// Stands in for a scene element that animates a target by name.
class SceneReference : public MorphTargetListener {
public:
    // Registers itself for its whole lifetime. The destructor takes it out again, so the listener
    // list is not left with a dangling pointer.
    explicit SceneReference(const char* name) : target(name) { AddMorphTargetListener(this); }
    ~SceneReference() override { RemoveMorphTargetListener(this); }

    void MorphTargetRenamed(Project*, Object*, const char* oldName, const char* newName) override
    {
        // Undo sends the same call with the names the other way round, so "grin" turns back into
        // "smile" by this one comparison.
        if (target == oldName) target = newName;
    }
    void MorphTargetRemoved(Project*, Object*, const char* name) override
    {
        if (target != name) return;
        // The name is set aside before it is cleared. An empty target means the scene animates
        // nothing, and the copy lets a later restore recognise its own target.
        setAside = target;
        target.clear();
    }
    void MorphTargetRestored(Project*, Object*, const char* name) override
    {
        // A restored target this scene never used is ignored. The name stays set aside, so undo
        // and redo can alternate.
        if (setAside == name) target = setAside;
    }

    std::string target, setAside;
};

struct Fixture {
    Object object;
    MeshCom* mesh = nullptr;
    MorphTarget* target = nullptr;

    Fixture()
    {
        mesh = new MeshCom;
        // release() gives up the cube, and the component takes it over.
        mesh->SetMesh(MakeCube().release());
        object.AddComponent(mesh);
        object.AddMorphTarget(new MorphTarget("first"));
        target = new MorphTarget("smile");
        object.AddMorphTarget(target);
        object.SetCurrentMorphTarget(target);
        // The point is moved while "smile" is current, so the shift of (0, 3, 0) belongs to that
        // target. Clearing the current target afterwards brings the base shape back.
        mesh->mesh->points[4] += Point3{0, 3, 0};
        object.SetCurrentMorphTarget(nullptr);
        // Switched on last, so that building the object leaves no records in the list.
        object.undoEnabled = true;
    }
    // As the editor's undo command runs it: recording is off while it replays.
    void Undo() { Replay([&] { object.undoList->Undo(nullptr); }); }
    void Redo() { Replay([&] { object.undoList->Redo(nullptr); }); }
    template <class F>
    void Replay(F f)
    {
        object.undoEnabled = false;
        f();
        object.undoEnabled = true;
    }
};

TEST_F(MorphUndo, RenameUndoTakesComponentsAndScenesBack)
{
    Fixture f;
    SceneReference scene("smile");
    f.object.undoList->Begin("edit morph target");
    // The record is made while the target is still called "smile", and is given only the new name.
    // Created after the rename, it could no longer read the old one.
    f.object.undoList->Add(std::make_unique<UndoMorphTarget>(&f.object, f.target, "grin", MORPH_RENAME));
    RenameMorphTargetReferences(nullptr, &f.object, "smile", "grin");
    ASSERT_TRUE(f.object.RenameMorphTarget("smile", "grin"));
    f.object.undoList->End();
    EXPECT_EQ(scene.target, "grin");
    // After End, current is the closing checkpoint, so the record is the one before it. Its size
    // is 44 plus both names: 44 + 5 + 4 = 53.
    EXPECT_EQ(static_cast<UndoMorphTarget*>(f.object.undoList->current->previous)->size,
              44 + int32_t(std::string("smile").size() + std::string("grin").size()));

    f.Undo();
    EXPECT_STREQ(f.target->GetName(), "smile");
    EXPECT_NE(f.mesh->FindMorphOffsets("smile"), nullptr);
    EXPECT_EQ(f.mesh->FindMorphOffsets("grin"), nullptr);
    EXPECT_EQ(scene.target, "smile");
    // No target was current before the rename. Undo selects the one it renamed.
    EXPECT_EQ(f.object.GetCurrentMorphTarget(), f.target);

    f.Redo();
    EXPECT_STREQ(f.target->GetName(), "grin");
    EXPECT_NE(f.mesh->FindMorphOffsets("grin"), nullptr);
    EXPECT_EQ(scene.target, "grin");
    f.object.SelectMorphTargetQuietly(nullptr);
}

TEST_F(MorphUndo, DeleteUndoBringsTargetOffsetsAndScenesBack)
{
    Fixture f;
    SceneReference scene("smile");
    // Read while no target is current, so this is the base position without the shift.
    const Point3 base4 = f.mesh->mesh->points[4];
    f.object.undoList->Begin("delete morph target");
    MorphTargetRemoved(nullptr, &f.object, "smile");
    f.object.RemoveMorphTarget(f.target);
    // By now the target is out of the object, and the record keeps the pointer. That is why Undo
    // can bring back the very same target and not a copy.
    f.object.undoList->Add(std::make_unique<UndoMorphTarget>(&f.object, f.target, nullptr, MORPH_DELETE));
    f.object.SetCurrentMorphTarget(nullptr);
    f.object.undoList->End();
    EXPECT_EQ(f.mesh->FindMorphOffsets("smile"), nullptr);
    EXPECT_EQ(scene.target, "");

    f.Undo();
    EXPECT_EQ(f.object.FindMorphTarget("smile"), f.target);
    // Back in second place, behind "first".
    EXPECT_EQ(f.target->number, 2);
    EXPECT_EQ(f.object.GetCurrentMorphTarget(), f.target);
    EXPECT_EQ(f.mesh->mesh->points[4], (base4 + Point3{0, 3, 0}));  // the shape came back too
    EXPECT_EQ(scene.target, "smile");

    f.Redo();
    EXPECT_EQ(f.object.FindMorphTarget("smile"), nullptr);
    EXPECT_EQ(f.object.GetCurrentMorphTarget(), nullptr);
    EXPECT_EQ(f.mesh->mesh->points[4], base4);
    EXPECT_EQ(scene.target, "");
    // The list now owns the removed target: destroying it frees the target.
}

TEST_F(MorphUndo, AddRecordOwnsTheTargetOnlyWhileUndone)
{
    // Declared outside both blocks, so it can still be read after each fixture is gone.
    int destroyed = 0;
    {
        Fixture f;
        auto* added = new CountedTarget("new", &destroyed);
        f.object.undoList->Begin("new morph target");
        f.object.AddMorphTarget(added);
        f.object.SetCurrentMorphTarget(added);
        f.object.undoList->Add(std::make_unique<UndoMorphTarget>(&f.object, added, nullptr, MORPH_ADD));
        f.object.undoList->End();
        f.Undo();
        EXPECT_EQ(f.object.FindMorphTarget("new"), nullptr);
        EXPECT_EQ(f.object.GetCurrentMorphTarget(), nullptr);
        // "first" and "smile" remain.
        EXPECT_EQ(f.object.morphTargetCount, 2);
        f.object.undoList->Clear();  // the undone add goes with its record
        EXPECT_EQ(destroyed, 1);
    }
    // Still one: the object did not free the target a second time when the fixture ended.
    EXPECT_EQ(destroyed, 1);
    {
        Fixture f;
        auto* added = new CountedTarget("new", &destroyed);
        f.object.AddMorphTarget(added);
        // Declared after the fixture, so it is destroyed first. Its add was not undone, so it must
        // leave the target to the object. Without names the size is the bare 44.
        UndoMorphTarget record(&f.object, added, nullptr, MORPH_ADD);
        EXPECT_EQ(record.size, 44);
    }
    EXPECT_EQ(destroyed, 2);  // once, by the object
}

TEST_F(MorphUndo, SetMorphTargetWithoutPreviousClearsOnUndo)
{
    Fixture f;
    f.object.undoList->Begin("change morph target");
    // No record is added by hand here: with undoEnabled on, the call records its own step.
    f.object.SetCurrentMorphTarget(f.target);
    f.object.undoList->End();
    EXPECT_EQ(f.object.GetCurrentMorphTarget(), f.target);
    f.Undo();
    EXPECT_EQ(f.object.GetCurrentMorphTarget(), nullptr);
    // With no target current, the mesh holds no saved copy any more.
    EXPECT_FALSE(f.mesh->savedMesh);
    f.Redo();
    EXPECT_EQ(f.object.GetCurrentMorphTarget(), f.target);
    EXPECT_EQ(f.object.undoList->current->next, nullptr);  // the replay recorded nothing
    f.object.SelectMorphTargetQuietly(nullptr);
}

// ---- Materials ----

std::vector<int32_t> notices;
std::vector<std::string> clays;
struct RecordingMaterialServices : MaterialUndoServices {
    void NotifyMaterialPane(int32_t parameter) override { notices.push_back(parameter); }
    // Stores name and red value, such as "clay:10", which is enough to tell the edited clay from
    // the one before. A null clay is stored as "none".
    void SetModelingClay(Project*, Material* clay) override
    {
        clays.push_back(clay ? clay->name + ":" + std::to_string(clay->front->diffuseColor.r) : "none");
    }
} recordingServices;

class MaterialRecords : public MaterialUndo {
protected:
    void SetUp() override
    {
        MaterialUndo::SetUp();
        notices.clear();
        clays.clear();
        // The services are global, so the recorder is put in for each test and taken out in
        // TearDown.
        theMaterialUndoServices.Install(&recordingServices);
    }
    void TearDown() override
    {
        theMaterialUndoServices.Install(nullptr);
        MaterialUndo::TearDown();
    }
};

TEST_F(MaterialRecords, GlobalAddUndoAndRedo)
{
    Project project;
    auto* glass = new Material("glass");
    AddMaterialToList(project.globalMaterials, glass);
    UndoAddMaterial record(glass, 0, 0, 0);
    EXPECT_EQ(record.size, 672);
    record.Undo(&project);
    EXPECT_EQ(FindMaterialByName(project.globalMaterials, "glass"), nullptr);
    record.Redo(&project);
    EXPECT_NE(FindMaterialByName(project.globalMaterials, "glass"), nullptr);
    // Redo must add a copy. If the list held the record's saved material itself, both would own
    // it.
    EXPECT_NE(FindMaterialByName(project.globalMaterials, "glass"), record.saved.get());
    // 0x10000 marks the global list and the low 16 bits hold the row: Undo reports 0xFFFF for no
    // row, Redo reports row 0.
    EXPECT_EQ(notices, (std::vector<int32_t>{0x1FFFF, 0x10000}));
}

TEST_F(MaterialRecords, LocalDeleteUndoReportsThePositionOrNothing)
{
    Project project;
    Object figure;  // stands in for the current figure's document
    figure.AddMaterial(std::make_unique<Material>("skin"));
    figure.AddMaterial(std::make_unique<Material>("hair"));
    project.currentFigure = &figure;
    // Copied before the removal, because the record needs the material's contents afterwards.
    Material hair(*figure.FindMaterial("hair"));
    figure.RemoveMaterial("hair");

    UndoDeleteMaterial record(&hair, 1, kMaterialOwnerFigure);
    EXPECT_EQ(record.size, 668);
    record.Undo(&project);
    EXPECT_NE(figure.FindMaterial("hair"), nullptr);
    record.Redo(&project);
    EXPECT_EQ(figure.FindMaterial("hair"), nullptr);

    // No owner of that kind: nothing is added.
    UndoDeleteMaterial orphan(&hair, 1, 7);
    orphan.Undo(&project);
    EXPECT_EQ(figure.FindMaterial("hair"), nullptr);
    // Undo reports row 1, Redo reports 0xFFFF for no row without the global mark, and the record
    // with no owner reports -1.
    EXPECT_EQ(notices, (std::vector<int32_t>{1, 0xFFFF, -1}));
    // The figure is declared after the project and is destroyed before it, so the pointer must not
    // be left behind.
    project.currentFigure = nullptr;
}

TEST_F(MaterialRecords, EditOfGlobalClayMovesTheDrawingClay)
{
    Project project;
    Object object;
    auto* clay = new Material("clay");
    AddMaterialToList(project.globalMaterials, clay);
    // The two snapshots enclose the edit. The record works from them, while the listed clay
    // already has the new colour.
    Material before(*clay);
    clay->front->diffuseColor.r = 10;
    Material after(*clay);

    UndoEditMaterial record(&before, &after, false, false, 0, 3);
    EXPECT_EQ(record.size, 144);
    record.Undo(&project);
    EXPECT_EQ(clay->front->diffuseColor.r, before.front->diffuseColor.r);
    record.Redo(&project);
    EXPECT_EQ(clay->front->diffuseColor.r, 10);
    ASSERT_EQ(clays.size(), 2u);
    EXPECT_EQ(clays[1], "clay:10");
    // The global mark 0x10000 plus row 3, the same for both directions.
    EXPECT_EQ(notices, (std::vector<int32_t>{0x10003, 0x10003}));

    // A renamed global material goes back to its old name, and so do the
    // objects' references.
    project.objects.Insert(&object);
    project.objects.first = &object;
    auto* user = new MeshCom;
    // The component refers to the material by name only and already uses the new one, as it would
    // after a rename.
    user->SetMaterialName("mud");
    object.AddComponent(user);
    Material renamedBefore(*clay);
    clay->SetName("mud");
    Material renamedAfter(*clay);
    UndoEditMaterial rename(&renamedBefore, &renamedAfter, true, false, 0, 0);
    rename.Undo(&project);
    EXPECT_NE(FindMaterialByName(project.globalMaterials, "clay"), nullptr);
    EXPECT_EQ(user->materialName, "clay");
    // The object is a local that goes before the project, so it is taken out of the project's list
    // first.
    project.objects.Remove(&object);
    project.objects.first = nullptr;
}

} // namespace
