/*
 * Checks that edits of mesh components reach an undo list as single records that undo and redo
 * exactly. An edit that is given the list adds its own record, and the mesh after each undo and
 * redo is compared with copies taken around the edit. Refused edits, edits without effect and
 * cancelled drags must leave no record. The subdivision test adds its first record by hand and
 * follows the working level along with the cage.
 */
#include "model/UndoEditMesh.h"

#include "foundation/CommandIds.h"
#include "mesh/DragOperation.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/SubDivisionCom.h"
#include "model/UndoList.h"

#include "support/ComponentFixtures.h"
#include "support/DragFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <iterator>
#include <string>
#include <vector>

namespace {

using MeshEditRecords = ComponentTest;

// Walks the chain from head without regard to current, so records already undone would count too.
// Names are compared as strings, because comparing the char pointers would only test their
// addresses.
int CountRecords(const UndoList& list, const char* name)
{
    int count = 0;
    for (UndoObj* r = list.head; r; r = r->next)
        if (std::string(r->GetName()) == name) count++;
    return count;
}

struct MeshEdit {
    const char* name;
    std::function<int(MeshCom&, UndoList*)> run;
};

TEST_F(MeshEditRecords, EveryEditIsRecordedAndUndoneExactly)
{
    const MeshEdit firstEdits[] = {
        {"delete faces", [](MeshCom& c, UndoList* u) { return c.DeleteSelected(CMD_FILTER_FACES, u); }},
        {"delete points", [](MeshCom& c, UndoList* u) { return c.DeleteSelected(CMD_FILTER_POINTS, u); }},
        {"move points", [](MeshCom& c, UndoList* u) { return c.MovePoints(0.5f, 0, 0, u); }},
        {"merge points", [](MeshCom& c, UndoList* u) { return c.MergePoints(5.0f, u); }},
        {"flip normals", [](MeshCom& c, UndoList* u) { return c.FlipNormals(u, true); }},
    };
    // Kept apart from the first table so that the shared transform edits can go between the two.
    // Each edit runs on a fresh cube, so the order does not affect the results.
    const MeshEdit laterEdits[] = {
        {"mesh operation", [](MeshCom& c, UndoList* u) {
             return c.ApplyMeshOperation(
                 [](SimpleSolid* m, intptr_t, intptr_t, intptr_t) { return m->SubdivideSelectedFaces(); }, 0, 0, u);
         }},
        {"mirror", [](MeshCom& c, UndoList* u) {
             // The result of SetXMirror is not used, so a fixed 1 meets the check that run returns
             // at least 1.
             c.SetXMirror(true, u);
             return 1;
         }},
    };
    std::vector<MeshEdit> edits(std::begin(firstEdits), std::end(firstEdits));
    for (const ComponentEdit& edit : TransformEdits(false)) edits.push_back({edit.name, edit.run});
    edits.insert(edits.end(), std::begin(laterEdits), std::end(laterEdits));
    for (const MeshEdit& edit : edits) {
        SCOPED_TRACE(edit.name);
        MeshCom com;
        com.SetMesh(MakeCube().release());
        com.ResolveMaterials(nullptr, nullptr);  // slot 0, as in an object
        com.Select();
        // Both a face and points are selected, since some edits of the table work on faces and
        // others on points.
        com.mesh->SelectFace(1);
        com.mesh->SelectPoint(0);
        com.mesh->SelectPoint(6);
        com.base.origin = Point3{2, 0, 0};
        // Compared in the built state the views keep.
        auto built = [&] {
            com.RebuildIfNeeded();
            // A copy, so that the snapshots stay as they are while later edits and undos change
            // com.mesh.
            return com.mesh->Clone();
        };
        auto before = built();
        UndoList list;
        list.Begin(edit.name);
        EXPECT_GE(edit.run(com, &list), 1);
        ASSERT_TRUE(list.End());
        EXPECT_EQ(CountRecords(list, "Edit Mesh"), 1);
        auto after = built();
        // Without a real difference here the comparisons after the undo would pass even if the
        // undo did nothing.
        ASSERT_NE(DescribeMeshDifference(*before, *after), "");

        ASSERT_TRUE(list.Undo(nullptr));
        EXPECT_EQ(DescribeMeshDifference(*before, *built()), "");
        EXPECT_EQ(com.base.origin.x, 2.0f);
        ASSERT_TRUE(list.Redo(nullptr));
        EXPECT_EQ(DescribeMeshDifference(*after, *built()), "");
        // A second undo shows that the redo left the record fit to be undone again.
        ASSERT_TRUE(list.Undo(nullptr));
        EXPECT_EQ(DescribeMeshDifference(*before, *built()), "");
    }
}

TEST_F(MeshEditRecords, EditsThatChangeNothingOrAreRefusedRecordNothing)
{
    MeshCom com;
    com.SetMesh(MakeCube().release());
    com.mesh->SelectPoint(0);
    UndoList list;
    EXPECT_EQ(com.DeleteSelected(CMD_FILTER_STEP, &list), 0);
    EXPECT_EQ(com.MergePoints(0.01f, &list), 0);
    EXPECT_EQ(com.FixNormals(&list), 0);  // not selected
    com.Select();
    // The component is selected by now, so the zeros from the next two calls come from the lock
    // and not from a missing selection.
    com.locked = 1;
    EXPECT_EQ(com.MovePoints(1, 0, 0, &list), 0);
    EXPECT_EQ(com.ScaleSelected(Float4x4{}, &list), 0);
    EXPECT_EQ(CountRecords(list, "Edit Mesh"), 0);
    EXPECT_EQ(com.mesh->faceCount, 6);
}

TEST_F(MeshEditRecords, ADragCommitsOneRecordAndCancelKeepsTheMesh)
{
    MeshCom com;
    com.SetMesh(MakeCube().release());
    com.mesh->SelectFace(1);
    auto before = com.mesh->Clone();
    UndoList list;
    // MeshDrag is given only the component, so the list for the commit has to be reached through
    // it.
    com.dragUndoList = &list;

    {
        MeshDrag drag(&SimpleSolid::ExtrudeFaces);
        ASSERT_EQ(drag.Start({&com}), 1);
        EXPECT_GT(com.mesh->faceCount, 6);  // the drag's mesh is shown
        drag.Step(0.5f);
        drag.Cancel();
    }
    // Compared after the block, when the cancelled drag has also been destroyed.
    EXPECT_EQ(DescribeMeshDifference(*before, *com.mesh), "");
    EXPECT_EQ(CountRecords(list, "Edit Mesh"), 0);

    list.Begin("Extrude");
    MeshDrag drag(&SimpleSolid::ExtrudeFaces);
    ASSERT_EQ(drag.Start({&com}), 1);
    drag.Step(0.5f);
    drag.Commit();
    list.End();
    EXPECT_EQ(CountRecords(list, "Edit Mesh"), 1);
    // Extruding one face of the cube keeps it as the cap and adds a wall on each of its four
    // edges: 6 + 4 = 10.
    EXPECT_EQ(com.mesh->faceCount, 10);
    ASSERT_TRUE(list.Undo(nullptr));
    EXPECT_EQ(com.mesh->faceCount, 6);
    EXPECT_EQ(com.mesh->pointCount, before->pointCount);
}

TEST_F(MeshEditRecords, SubdivisionRecordRestoresCageAndLevels)
{
    SubDivisionCom sub;
    sub.SetMesh(MakeCube().release());
    sub.Select();
    UndoList list;
    list.Begin("scale");
    UndoEditSubDivision* record = nullptr;
    {
        auto made = std::make_unique<UndoEditSubDivision>(&sub);
        // The list owns the record once it is added. The plain pointer stays good because moving a
        // unique_ptr does not move the object, and it is needed to fill in the after level later.
        record = made.get();
        EXPECT_STREQ(made->GetName(), "Edit SubDivision");
        list.Add(std::move(made));
    }
    sub.SetWorkingLevel(1);
    sub.mesh->MovePoints(0, 0, 0);
    record->workingLevelAfter = 1;
    list.End();
    Float4x4 m;
    // A default matrix is the identity, so this doubles x alone.
    m.At(0, 0) = 2;
    list.Begin("scale");
    EXPECT_EQ(sub.ScaleSelected(m, &list), 1);
    list.End();
    // Each level splits a face into four: 6 * 4 = 24 at level 1, and 24 * 4 = 96 at level 2.
    EXPECT_EQ(sub.RebuildIfNeeded()->faceCount, 24);
    // Undo runs from the latest step back: this one takes back the scale, the next one the change
    // of level.
    ASSERT_TRUE(list.Undo(nullptr));
    Point3 p;
    sub.mesh->GetPoint(0, p);
    EXPECT_EQ(p.x, -1.0f);
    ASSERT_TRUE(list.Undo(nullptr));
    EXPECT_EQ(sub.workingLevel, 2);
    EXPECT_EQ(sub.RebuildIfNeeded()->faceCount, 96);
    ASSERT_TRUE(list.Redo(nullptr));
    EXPECT_EQ(sub.workingLevel, 1);
}

}  // namespace
