/*
 * Runs the property dialogs of mesh, subdivision and path components without a user. A responder
 * stands in for the dialog: it writes straight into the component and returns a button, after
 * which EditProperties has to accept, correct or put back what it finds. The tests then count undo
 * records by name and step back and forth to see that both states are complete.
 */
#include "anim/curves/Bezier.h"
#include "dialogs/DialogLauncher.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/PathCom.h"
#include "model/SubDivisionCom.h"
#include "model/UndoList.h"

#include "support/ComponentFixtures.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Plays the user of the property dialogs: records each template, edits the
// subject as the dialog would and presses the button.
class PropertyDialogs : public ComponentTest {
protected:
    void TearDown() override
    {
        // The responder holds a pointer to this fixture, so it has to go before the fixture does.
        SetDialogResponder({});
        ComponentTest::TearDown();
    }
    void AnswerDialog(int button, std::function<void(void*)> edit)
    {
        // The button and the edit are captured by copy and stay in force for later dialogs until
        // another answer is set. The names shown pile up over the test, so back() is the latest
        // one.
        SetDialogResponder([this, button, edit](const char* name, void* subject) {
            shown.push_back(name);
            edit(subject);
            return button;
        });
    }
    // Each property edit as the editor runs it: one named step.
    static int Edit(UndoList& undo, const std::function<int(UndoList*)>& edit)
    {
        // The result is EditProperties' own answer, 1 for OK and 0 for Cancel, and says nothing
        // about whether a record was made.
        undo.Begin("properties");
        const int result = edit(&undo);
        undo.End();
        return result;
    }
    static int Records(const UndoList& list, const char* name)
    {
        int count = 0;
        // Walks the chain from its head and not from the current position, so the count does not
        // depend on what has been undone.
        for (UndoObj* r = list.head; r; r = r->next)
            if (std::string(r->GetName()) == name) count++;
        return count;
    }

    std::vector<std::string> shown;
};

} // namespace

TEST_F(PropertyDialogs, MeshDialogIsRecordedOnOkAndPutBackOnCancel)
{
    MeshCom com;
    com.SetMesh(MakeCube().release());
    UndoList undo;

    AnswerDialog(DIALOG_CANCEL, [](void* s) {
        auto* c = static_cast<MeshCom*>(s);
        c->smoothAngle = 10.0f;
        c->base.origin = {1, 2, 3};
    });
    // The responder has already changed the component by the time Cancel is returned, so both the
    // angle and the origin must be restored from what was saved before.
    EXPECT_EQ(Edit(undo, [&](UndoList* u) { return com.EditProperties(u); }), 0);
    EXPECT_EQ(com.smoothAngle, 45.0f);
    EXPECT_EQ(com.base.origin.x, 0.0f);
    EXPECT_EQ(Records(undo, "Edit Mesh"), 0);

    // The angle is clamped on its way into the mesh.
    AnswerDialog(DIALOG_OK, [](void* s) {
        auto* c = static_cast<MeshCom*>(s);
        c->smoothAngle = 200.0f;
        c->base.origin = {1, 2, 3};
    });
    EXPECT_EQ(Edit(undo, [&](UndoList* u) { return com.EditProperties(u); }), 1);
    EXPECT_EQ(shown, (std::vector<std::string>{"EditMesh", "EditMesh"}));
    // 200 is held to 180, and the component and its mesh each keep the angle, so both have to get
    // the corrected value.
    EXPECT_EQ(com.smoothAngle, 180.0f);
    EXPECT_EQ(com.mesh->smoothingAngle, 180.0f);
    ASSERT_EQ(Records(undo, "Edit Mesh"), 1);

    ASSERT_TRUE(undo.Undo(nullptr));
    EXPECT_EQ(com.smoothAngle, 45.0f);
    EXPECT_EQ(com.base.origin.y, 0.0f);
    EXPECT_EQ(com.mesh->faceCount, 6);
    ASSERT_TRUE(undo.Redo(nullptr));
    // Redo brings back the corrected 180, not the 200 that was typed in.
    EXPECT_EQ(com.smoothAngle, 180.0f);
    EXPECT_EQ(com.base.origin.y, 2.0f);

    // Confirming without a change leaves no step behind.
    AnswerDialog(DIALOG_OK, [](void*) {});
    // Still 1, since the button was OK; the single record counted below is the one from the
    // earlier edit.
    EXPECT_EQ(Edit(undo, [&](UndoList* u) { return com.EditProperties(u); }), 1);
    EXPECT_EQ(Records(undo, "Edit Mesh"), 1);
}

TEST_F(PropertyDialogs, SubdivisionDialogKeepsLevelsItCannotTake)
{
    SubDivisionCom sub;
    sub.SetMesh(MakeCube().release());
    // Built once at level 2, so there is a finished surface that a later change of level has to
    // replace.
    ASSERT_EQ(sub.RebuildIfNeeded()->faceCount, 96);
    UndoList undo;

    // The fields are written directly, past the setters, so EditProperties itself must check them.
    // With -1 and 0 both refused nothing has changed, and no record is left although the answer is
    // OK.
    AnswerDialog(DIALOG_OK, [](void* s) {
        auto* c = static_cast<SubDivisionCom*>(s);
        c->workingLevel = -1;
        c->renderLevel = 0;
    });
    EXPECT_EQ(Edit(undo, [&](UndoList* u) { return sub.EditProperties(u); }), 1);
    EXPECT_EQ(shown.back(), "EditSubdivision");
    EXPECT_EQ(sub.workingLevel, 2);
    EXPECT_EQ(sub.renderLevel, 3);
    EXPECT_EQ(Records(undo, "Edit SubDivision"), 0);

    AnswerDialog(DIALOG_CANCEL, [](void* s) { static_cast<SubDivisionCom*>(s)->workingLevel = 1; });
    EXPECT_EQ(Edit(undo, [&](UndoList* u) { return sub.EditProperties(u); }), 0);
    EXPECT_EQ(sub.workingLevel, 2);

    AnswerDialog(DIALOG_OK, [](void* s) {
        auto* c = static_cast<SubDivisionCom*>(s);
        c->workingLevel = 1;
        c->renderLevel = 4;
    });
    EXPECT_EQ(Edit(undo, [&](UndoList* u) { return sub.EditProperties(u); }), 1);
    EXPECT_EQ(sub.rebuild, 1);
    // One step from 6 faces gives 24. The render level of 4 plays no part outside rendering.
    EXPECT_EQ(sub.RebuildIfNeeded()->faceCount, 24);
    ASSERT_EQ(Records(undo, "Edit SubDivision"), 1);

    ASSERT_TRUE(undo.Undo(nullptr));
    EXPECT_EQ(sub.workingLevel, 2);
    EXPECT_EQ(sub.renderLevel, 3);
    // Undo must do more than restore the numbers: the 24-face surface is out of date, and only a
    // rebuild at level 2 gives 96 again.
    EXPECT_EQ(sub.RebuildIfNeeded()->faceCount, 96);
    ASSERT_TRUE(undo.Redo(nullptr));
    EXPECT_EQ(sub.renderLevel, 4);
    EXPECT_EQ(sub.RebuildIfNeeded()->faceCount, 24);
}

TEST_F(PropertyDialogs, PathDialogClosesTheFirstSplineWithUndo)
{
    PathCom path;
    // Three knots in spline 0 make an open right angle, so closing it is a visible change.
    for (Point3 p : {Point3{0, 0, 0}, Point3{10, 0, 0}, Point3{10, 10, 0}}) path.AddKnot(0, p);
    path.RecomputeSplines(-1);
    UndoList undo;

    AnswerDialog(DIALOG_CANCEL, [](void*) {});
    EXPECT_EQ(Edit(undo, [&](UndoList* u) { return path.EditProperties(u); }), 0);
    EXPECT_EQ(Records(undo, "Edit PathCom"), 0);

    AnswerDialog(DIALOG_OK, [](void* s) {
        auto* p = static_cast<PathCom*>(s);
        // This alters a spline inside the path and not just a field of the path, so the undo
        // record has to cover the splines' own state too.
        p->splines[0]->SetClosed(true);
        p->Extendable = 0;
    });
    EXPECT_EQ(Edit(undo, [&](UndoList* u) { return path.EditProperties(u); }), 1);
    EXPECT_EQ(shown.back(), "EditPathCom");
    ASSERT_EQ(Records(undo, "Edit PathCom"), 1);
    ASSERT_TRUE(undo.Undo(nullptr));
    EXPECT_FALSE(path.splines[0]->closed);
    EXPECT_EQ(path.Extendable, 1);
    ASSERT_TRUE(undo.Redo(nullptr));
    EXPECT_TRUE(path.splines[0]->closed);
    EXPECT_EQ(path.Extendable, 0);
}
