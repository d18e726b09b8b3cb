// The object editor's builder commands (Lathe, Extrude, Fill, Mirror Image
// and the 3D fill) sent as command events with the dialogs answered by a
// responder: the component each makes, its one named undo step, Undo and
// Redo, and the notices for a wrong selection.
#include "app/ShellFixture.h"

#include "app/StatusWindow.h"
#include "app/WinEvent.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/MeshOperationDialogs.h"
#include "edit/object/Edit3D.h"
#include "edit/object/Edit3DState.h"
#include "foundation/CommandIds.h"
#include "mesh/SimpleSolid.h"
#include "model/GroupCom.h"
#include "draw/Material.h"
#include "model/MeshCom.h"
#include "model/MorphTarget.h"
#include "model/Object.h"
#include "model/PathCom.h"
#include "model/TextCom.h"
#include "support/ComponentFixtures.h"
#include "support/MeshFixtures.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <string>
#include <vector>

namespace {

// Runs the object editor's builder commands inside a real shell. A test attaches an object with
// Edit, adds selected components to it, sets the dialog answers and calls Send; it then reads the
// outcome from the component chain, the selection, the newest undo step and the notice boxes. The
// editor holds only a raw pointer to the object, so a test that destroys an object and goes on to
// another detaches it first.
class BuilderCommands : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        theDrawers.openGLDrawing = true;
        theDrawers.screenDrawer = &screen;
        Build(1000, 800);
        theFrame->SetEditMode(EDIT_OBJECT, true);
        // The cast is unchecked and relies on the switch to EDIT_OBJECT just above having made the
        // current editor an Edit3D.
        editor = static_cast<Edit3D*>(theGraphicsWindow->currentEditor);
        ASSERT_NE(editor, nullptr);
    }
    void TearDown() override
    {
        // Both the responder and the attached object belong to the finished test, so they are
        // cleared before the shell itself is taken down.
        SetDialogResponder({});
        Edit(nullptr);
        ShellTest::TearDown();
    }
    // The object is stored in the editor and in its state, and the two must agree. Undo is off on
    // attach; the tests add their components after this call and still expect NewestStep to give
    // "(none)" when a command builds nothing.
    void Edit(Object* target)
    {
        if (target) target->undoEnabled = false;
        editor->object = target;
        editor->state.object = target;
    }
    // Hands the command event straight to the editor with its first view pane, so no menu or key
    // handling takes part.
    int32_t Send(int32_t id)
    {
        WinEvent event;
        event.kind = WE_COMMAND;
        event.code = id;
        return editor->HandleCommand(&event, editor->GetViewPane(0));
    }
    // Keeps the chain's order, which the tests depend on: a kept source is expected at the front
    // and the new component at the back.
    static std::vector<ComRec*> Components(const Object& o)
    {
        std::vector<ComRec*> list;
        for (ComRec* c = o.FirstComponent(); c; c = c->NextComponent()) list.push_back(c);
        return list;
    }
    // Uses the same order as Components, so the two lists can be compared directly when everything
    // is selected.
    static std::vector<ComRec*> Selected(const Object& o)
    {
        std::vector<ComRec*> list;
        for (ComRec* c = o.FirstComponent(); c; c = c->NextComponent())
            if (c->IsSelected()) list.push_back(c);
        return list;
    }
    // Gives "(none)" when there is no list, when nothing is current, when the current record is
    // not a checkpoint and when the checkpoint has no name. The IsCheckpoint test must come before
    // the cast, since only a checkpoint carries a name.
    static std::string NewestStep(const Object& o)
    {
        UndoObj* current = o.undoList ? o.undoList->current : nullptr;
        if (!current || !current->IsCheckpoint()) return "(none)";
        const std::string& name = static_cast<UndoCheckpoint*>(current)->name;
        return name.empty() ? "(none)" : name;
    }
    // Answers the builder dialogs with the values set by the case.
    void Answer(std::function<void(BaseDialog*)> set)
    {
        // The setter is captured by value because the responder is called long after Answer has
        // returned. Each setter casts the subject down to its own dialog class without a check, so
        // it must match the dialog that the command opens.
        SetDialogResponder([set](const char*, void* subject) {
            set(static_cast<BaseDialog*>(subject));
            return int(DIALOG_OK);
        });
    }

    Edit3D* editor = nullptr;
    // Installed by address in SetUp, so it lives in the fixture to last through the whole test.
    RecordingDrawer screen;
};

// Adds a path of corner knots and leaves it selected, ready for a command. The knots stay in the
// path's own space and the position goes into base.origin alone, so a builder that ignored the
// base transform would put its result in the wrong place.
PathCom* AddPath(Object& into, std::initializer_list<Point3> knots, bool closed, const Point3& at = {})
{
    auto* path = new PathCom();
    for (const Point3& p : knots) path->AddKnot(0, p);
    path->splines[0]->SetClosed(closed);
    for (int k = 0; k < path->splines[0]->knotCount; k++) path->SetKnotCorner(0, k);
    // Comes after the knots, the closing and the corners are set, so that the curve is worked out
    // from the finished outline.
    path->RecomputeSplines(-1);
    path->base.origin = at;
    into.AddComponent(path);
    path->Select();
    return path;
}

// A 4 by 4 outline in the XY plane with its first corner at the given position. Four straight
// sides make the expected counts easy to work out: 2 triangles when filled, 4 wall faces for each
// segment when extruded.
PathCom* AddSquare(Object& into, const Point3& at = {})
{
    return AddPath(into, {{0, 0, 0}, {4, 0, 0}, {4, 4, 0}, {0, 4, 0}}, true, at);
}

TextCom* AddText(Object& into, const char16_t* typed)
{
    auto* text = new TextCom();
    into.AddComponent(text);
    text->SetString(typed);
    text->Select();
    return text;
}

// The component takes over the mesh before it joins the object, and it ends up selected like the
// other fixtures.
MeshCom* AddMesh(Object& into, std::unique_ptr<SimpleSolid> mesh)
{
    auto* c = new MeshCom();
    c->mesh = std::move(mesh);
    into.AddComponent(c);
    c->Select();
    return c;
}

// The object-space position of each point of a mesh component.
std::vector<Point3> PlacedPoints(const ComRec& c)
{
    Float4x4 m;
    // Points are stored in the component's own space. Going through the base transform makes the
    // comparison hold whether a builder places its result by the transform or by the points.
    c.GetBaseTransform(m);
    std::vector<Point3> out;
    for (int i = 0; i < c.mesh->pointCount; i++) out.push_back(m.TransformPoint(c.mesh->points[i]));
    return out;
}

} // namespace

TEST_F(BuilderCommands, EachBuilderMakesItsComponentAsOneStepThatUndoesAndRedoes)
{
    struct Case {
        // Serves both as the trace label and as the exact name expected on the undo step, so text
        // and mesh sources need their own names, such as "extrude text" and "fill text".
        const char* step;
        int32_t id;
        // Adds the source to the object and returns it selected, as the commands work on the
        // selection.
        std::function<ComRec*(Object&)> source;
        // Null means that no answer is set up for the row, as for the fills. The empty function of
        // "extrude text" is different: it accepts the dialog with the values it opened with.
        std::function<void(BaseDialog*)> dialog;
        // True for lathe and mirror, which add to the object; the extrudes and fills put the new
        // component in the source's place.
        bool keepsSource;
        // Face counts follow from the inputs. The lathe turns 2 samples through 8 sections, giving
        // 16 points and one face per section. The square extrudes to 4 sides by 2 segments plus 2
        // caps, or 10 faces, and from z 3 by a length of 10 it reaches 13. The 2 by 2 grid keeps
        // its 4 faces and gains 8 wall faces, or 12.
        std::function<void(ComRec&)> check;
    } cases[] = {
        {"lathe", CMD_BUILD_LATHE, [](Object& o) { return AddPath(o, {{5, 0, 0}, {5, 10, 0}}, false); },
         [](BaseDialog* d) {
             auto* lathe = static_cast<LatheDialog*>(d);
             lathe->axis = 'Y';
             lathe->startCap = lathe->endCap = 2;
             lathe->sections = 8;
         },
         true,
         [](ComRec& made) {
             ASSERT_EQ(made.kind, SHAPE_MESH);
             EXPECT_EQ(made.mesh->pointCount, 8 * 2) << "n sections of m samples, no cap centres";
             EXPECT_EQ(made.mesh->faceCount, 8);
         }},
        {"extrude", CMD_BUILD_EXTRUDE, [](Object& o) { return AddSquare(o, {1, 2, 3}); },
         [](BaseDialog* d) {
             auto* extrude = static_cast<ExtrudeDialog*>(d);
             extrude->length = 10;
             extrude->segments = 2;
             extrude->options = ExtrudeDialog::kStartCap | ExtrudeDialog::kEndCap | ExtrudeDialog::kUntessellatedCaps;
         },
         false,
         [](ComRec& made) {
             ASSERT_EQ(made.kind, SHAPE_MESH);
             EXPECT_EQ(made.mesh->faceCount, 4 * 2 + 2);
             // The shape stays where the outline was: x and y of 1..5 and
             // 2..6, z from 3 up by the length.
             float box[6] = {1e9f, 1e9f, 1e9f, -1e9f, -1e9f, -1e9f};
             for (const Point3& p : PlacedPoints(made))
                 for (int a = 0; a < 3; a++) box[a] = std::fmin(box[a], p[a]), box[a + 3] = std::fmax(box[a + 3], p[a]);
             EXPECT_NEAR(box[0], 1, 1e-4);
             EXPECT_NEAR(box[3], 5, 1e-4);
             EXPECT_NEAR(box[1], 2, 1e-4);
             EXPECT_NEAR(box[2], 3, 1e-4);
             EXPECT_NEAR(box[5], 13, 1e-4);
         }},
        {"extrude text", CMD_BUILD_EXTRUDE, [](Object& o) { return AddText(o, u"ab"); },
         [](BaseDialog*) {}, false,
         [](ComRec& made) {
             ASSERT_EQ(made.kind, SHAPE_GROUP);
             int members = 0;
             for (ComRec* m = static_cast<GroupCom&>(made).members; m; m = m->NextComponent(), members++)
                 EXPECT_EQ(m->kind, SHAPE_MESH);
             EXPECT_EQ(members, 2) << "one extruded mesh per character";
         }},
        {"extrude mesh", CMD_BUILD_EXTRUDE, [](Object& o) { return AddMesh(o, MakeGrid(2, 2)); },
         [](BaseDialog* d) {
             auto* extrude = static_cast<ExtrudeDialog*>(d);
             extrude->axis = 'Z';
             extrude->length = 3;
             extrude->segments = 1;
         },
         false,
         [](ComRec& made) {
             ASSERT_EQ(made.kind, SHAPE_MESH);
             EXPECT_EQ(made.mesh->faceCount, 4 + 8) << "the grid and a wall along its 8 open edges";
             EXPECT_EQ(made.mesh->CheckConsistency(), 0);
         }},
        {"fill", CMD_BUILD_FILL, [](Object& o) { return AddSquare(o); }, nullptr, false,
         [](ComRec& made) {
             ASSERT_EQ(made.kind, SHAPE_MESH);
             EXPECT_EQ(made.mesh->faceCount, 2);
         }},
        {"fill text", CMD_BUILD_FILL, [](Object& o) { return AddText(o, u"ab"); }, nullptr, false,
         [](ComRec& made) { EXPECT_EQ(made.kind, SHAPE_GROUP); }},
        {"mirror", CMD_BUILD_MIRROR_IMAGE, [](Object& o) { return AddMesh(o, MakeCube()); },
         [](BaseDialog* d) { static_cast<MirrorDialog*>(d)->axis = 'Y'; }, true,
         [](ComRec& made) {
             ASSERT_EQ(made.kind, SHAPE_MESH);
             EXPECT_EQ(made.mesh->CheckConsistency(), 0);
         }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.step);
        Object fresh{"fresh"};
        Edit(&fresh);
        ComRec* source = k.source(fresh);
        // A row without a dialog clears the responder left by the row before. Otherwise "fill"
        // would run with the setter of "extrude mesh" still in place.
        if (k.dialog) Answer(k.dialog);
        else SetDialogResponder({});
        Send(k.id);
        EXPECT_EQ(NewestStep(fresh), k.step);
        const std::vector<ComRec*> after = Components(fresh);
        // Fatal because the checks below use front() and back() and would mean nothing with the
        // wrong number of components.
        ASSERT_EQ(after.size(), k.keepsSource ? 2u : 1u);
        ComRec* made = after.back();
        // With a single component left, this is what proves that the source was replaced and not
        // merely kept.
        ASSERT_NE(made, source);
        EXPECT_EQ(k.keepsSource, after.front() == source);
        // Mirror Image keeps both selected; the others select the new one.
        EXPECT_EQ(Selected(fresh), k.id == CMD_BUILD_MIRROR_IMAGE ? after : std::vector<ComRec*>{made});
        // An ASSERT inside a check returns only from that function, so the undo and redo steps
        // below still run after it fails.
        k.check(*made);
        EXPECT_TRUE(fresh.modified);

        // A single Undo must take back the whole command. The lists hold pointers, so the very
        // same source component has to return, and Redo has to bring back the very same new one,
        // not equal copies.
        ASSERT_TRUE(fresh.undoList->Undo(nullptr));
        EXPECT_EQ(Components(fresh), std::vector<ComRec*>{source});
        ASSERT_TRUE(fresh.undoList->Redo(nullptr));
        EXPECT_EQ(Components(fresh), after);
        // Detached before the row's object goes out of scope.
        Edit(nullptr);
    }
}

TEST_F(BuilderCommands, WrongSelectionsGetTheirNotices)
{
    struct Case {
        int32_t id;
        // True leaves the cube selected as the wrong kind of source; false deselects it, so the
        // command finds no selection at all.
        bool selectMesh;
        const char* notice;
    } cases[] = {
        {CMD_BUILD_LATHE, true, "You have selected a mesh.\n\nYou must select a path to lathe."},
        {CMD_BUILD_EXTRUDE, false, "You must select a single path, text or mesh to extrude."},
        {CMD_BUILD_FILL, true, "You have selected a mesh.\n\nYou must select a path or text to fill."},
        {CMD_BUILD_MIRROR_IMAGE, false, "You must select a single mesh to mirror."},
        {CMD_BUILD_FILL_3D, true, "Must select exactly 1 path"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.id);
        Object fresh{"fresh"};
        Edit(&fresh);
        MeshCom* box = AddMesh(fresh, MakeCube());
        if (!k.selectMesh) box->Deselect();
        Send(k.id);
        // Guards the back() below, which needs at least one box. Every row's notice differs from
        // the others, so a box left by an earlier row cannot satisfy the comparison.
        ASSERT_FALSE(Boxes().empty());
        EXPECT_EQ(Boxes().back().text, k.notice);
        // A refused command must leave the object as it was: the same cube, no new component and
        // no undo step.
        EXPECT_EQ(Components(fresh), std::vector<ComRec*>{box});
        EXPECT_EQ(NewestStep(fresh), "(none)");
        Edit(nullptr);
    }

    // A path selected: the 3D fill only reports that it is not available.
    Object fresh{"fresh"};
    Edit(&fresh);
    AddSquare(fresh);
    Send(CMD_BUILD_FILL_3D);
    EXPECT_EQ(Boxes().back().text, "Fill3D not enabled -- Set SUPPORT_TESSELATE3D");
    EXPECT_EQ(Components(fresh).size(), 1u);
}

TEST_F(BuilderCommands, ExtrudeAlongAPathWaitsForTheSecondPath)
{
    Object fresh{"fresh"};
    Edit(&fresh);
    PathCom* profile = AddSquare(fresh);
    // Axis 'P' asks for an extrusion along a path. The answer stays in force for both sends below,
    // so only the number of paths in the object differs between them.
    Answer([](BaseDialog* d) {
        auto* extrude = static_cast<ExtrudeDialog*>(d);
        extrude->axis = 'P';
        extrude->options = ExtrudeDialog::kStartCap | ExtrudeDialog::kEndCap;
    });
    Send(CMD_BUILD_EXTRUDE);
    EXPECT_EQ(Boxes().back().text, "There is no other path to extrude along");
    // With the profile as the only path there is nothing to pick, so the editor must not start
    // waiting.
    EXPECT_FALSE(editor->state.pickingExtrudePath);

    // AddPath selects what it adds. The new path is deselected at once so that the profile remains
    // the single selection, which the extrude command requires.
    AddPath(fresh, {{0, 0, 0}, {0, 0, 30}}, false)->Deselect();
    Send(CMD_BUILD_EXTRUDE);
    EXPECT_TRUE(editor->state.pickingExtrudePath);
    // The dialog is gone by the time of the pick, so the chosen caps are expected on the profile
    // itself.
    EXPECT_EQ(profile->extrudeFlags, ExtrudeDialog::kStartCap | ExtrudeDialog::kEndCap);
    EXPECT_EQ(theFrame->GetStatusWindow()->leftText, "Select Extrusion Path:");
    EXPECT_EQ(Components(fresh).size(), 2u) << "nothing is built before the pick";
    // The test makes no second pick, so it ends the waiting state by hand.
    editor->state.pickingExtrudePath = false;
}

// A path turned in its object keeps its filled surface where its outline
// lies, and Cancel of a dialog builds nothing.
TEST_F(BuilderCommands, FillOfATurnedPathStaysInPlaceAndCancelBuildsNothing)
{
    Object fresh{"fresh"};
    Edit(&fresh);
    PathCom* path = AddSquare(fresh, {10, 0, 0});
    // The quarter turn about Z, together with the origin at x = 10, makes a fill that skipped the
    // path's transform land visibly elsewhere.
    path->base.orientation = Turn({0, 0, 1}, 90);
    // Worked out before the command is sent, because the fill takes the path out of the object.
    std::vector<Point3> outline;
    Float4x4 m;
    path->GetBaseTransform(m);
    for (Point3 p : {Point3{0, 0, 0}, Point3{4, 0, 0}, Point3{4, 4, 0}, Point3{0, 4, 0}})
        outline.push_back(m.TransformPoint(p));

    Send(CMD_BUILD_FILL);
    ASSERT_EQ(Components(fresh).size(), 1u);
    const std::vector<Point3> filled = PlacedPoints(*Components(fresh)[0]);
    // Equal counts make the search below a full match: the corners lie 4 apart, far more than the
    // tolerance, so four corners found among four points leave no stray point.
    ASSERT_EQ(filled.size(), outline.size());
    // Searches for each corner instead of comparing by index, as the order of the filled points
    // does not matter here. The tolerance absorbs the rounding of the turn.
    for (size_t i = 0; i < outline.size(); i++) {
        bool found = false;
        for (const Point3& p : filled)
            found = found || (std::fabs(p.x - outline[i].x) < 1e-4f && std::fabs(p.y - outline[i].y) < 1e-4f &&
                              std::fabs(p.z - outline[i].z) < 1e-4f);
        EXPECT_TRUE(found) << "corner " << i << " at " << outline[i].x << ", " << outline[i].y;
    }

    // Cancel: no step, nothing new.
    Object other{"other"};
    Edit(&other);
    AddSquare(other);
    SetDialogResponder([](const char*, void*) { return int(DIALOG_CANCEL); });
    for (int32_t id : {850, 851}) Send(id);
    MeshCom* box = AddMesh(other, MakeCube());
    // AddMesh left the square selected next to the cube. Mirror needs a single mesh, so without
    // this the command could stop at its notice and the cancelled dialog would go untested.
    other.DeselectAll();
    box->Select();
    Send(CMD_BUILD_MIRROR_IMAGE);
    // The two are the square and the cube. This one count covers all three cancelled commands,
    // since a result added by any of them would raise it.
    EXPECT_EQ(Components(other).size(), 2u);
    EXPECT_EQ(NewestStep(other), "(none)");
}
