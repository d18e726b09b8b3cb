// The object editor's commands sent as command events: copy and paste, the
// component commands, the mesh commands of Point Edit mode and the morph
// targets.
#include "app/ShellFixture.h"

#include "app/MenuBars.h"
#include "app/StatusWindow.h"
#include "app/WinEvent.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/ObjectCommandDialogs.h"
#include "edit/object/Edit3D.h"
#include "foundation/CommandIds.h"
#include "model/Project.h"
#include "edit/object/Edit3DState.h"
#include "model/EditingSettings.h"
#include "mesh/CleanupSelection.h"
#include "mesh/SimpleSolid.h"
#include "draw/Material.h"
#include "model/MeshCom.h"
#include "model/ModifierCom.h"
#include "model/MorphTarget.h"
#include "model/Object.h"
#include "platform/Dialog.h"
#include "platform/headless/HeadlessBackend.h"
#include "support/ComponentFixtures.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <string>
#include <vector>

namespace {

class Edit3DCommands : public ShellTest {
protected:
    void SetUp() override
    {
        ShellTest::SetUp();
        savedMask = ComponentSelectMask();
        // The views redraw into a recording drawer.
        theDrawers.openGLDrawing = true;
        theDrawers.screenDrawer = &screen;
        Build(1000, 800);
        theFrame->SetEditMode(EDIT_OBJECT, true);
        editor = static_cast<Edit3D*>(theGraphicsWindow->currentEditor);
        ASSERT_NE(editor, nullptr);
        Edit(&object);
    }
    void TearDown() override
    {
        SetDialogResponder({});
        Edit(nullptr);
        editor->clipboard.reset();
        SetComponentSelectMask(savedMask);
        ShellTest::TearDown();
    }
    void Edit(Object* target)
    {
        if (target) target->undoEnabled = false;
        editor->object = target;
        editor->state.object = target;
    }
    void SetMode(int32_t mode) { editor->mode = editor->state.mode = mode; }
    int32_t Send(int32_t id)
    {
        WinEvent event;
        event.kind = WE_COMMAND;
        event.code = id;
        return editor->HandleCommand(&event, editor->GetViewPane(0));
    }
    MeshCom* AddMesh(Object& into, const char* name, std::unique_ptr<SimpleSolid> mesh, const Point3& at = {})
    {
        auto* c = new MeshCom();
        c->SetName(name);
        c->mesh = std::move(mesh);
        if (c->mesh->materialCount == 0) c->mesh->SetMaterialCount(1, &material);
        c->base.origin = at;
        into.AddComponent(c);
        c->Select();
        return c;
    }
    std::vector<ComRec*> Components(const Object& o) const
    {
        std::vector<ComRec*> list;
        for (ComRec* c = o.FirstComponent(); c; c = c->NextComponent()) list.push_back(c);
        return list;
    }
    std::string NewestStep(const Object& o) const
    {
        UndoObj* current = o.undoList ? o.undoList->current : nullptr;
        if (!current || !current->IsCheckpoint()) return "(open)";
        const std::string& name = static_cast<UndoCheckpoint*>(current)->name;
        return name.empty() ? "(none)" : name;
    }
    std::string StatusLeft() const { return theFrame->GetStatusWindow()->leftText; }

    Edit3D* editor = nullptr;
    RecordingDrawer screen;
    Material material{"plain"};
    Object object{"parts"};
    int32_t savedMask = 7;
};

// ---- Copy and paste ----

TEST_F(Edit3DCommands, PastingTwiceIntoTheSourceObjectOffsetsTheSecondCopyOnly)
{
    AddMesh(object, "box", MakeCube(), {1, 2, 3});
    Send(CMD_EDIT_COPY);
    ASSERT_NE(editor->clipboard, nullptr);
    EXPECT_TRUE(editor->clipboard->HasContents());

    Send(CMD_EDIT_PASTE);
    EXPECT_EQ(NewestStep(object), "paste");
    Send(CMD_EDIT_PASTE);
    const std::vector<ComRec*> parts = Components(object);
    ASSERT_EQ(parts.size(), 3u);
    EXPECT_EQ(parts[1]->base.origin, (Point3{1, 2, 3})) << "the first copy lies over the original";
    EXPECT_EQ(parts[2]->base.origin, (Point3{11, 12, 3})) << "the second is 10 further in x and y";
    EXPECT_FALSE(parts[0]->IsSelected());
    EXPECT_FALSE(parts[1]->IsSelected());
    EXPECT_TRUE(parts[2]->IsSelected()) << "only the newest clones stay selected";
    EXPECT_TRUE(object.modified);

    // Undo takes the paste back; Redo brings the same clone again.
    object.undoList->Undo(nullptr);
    EXPECT_EQ(Components(object).size(), 2u);
    object.undoList->Redo(nullptr);
    EXPECT_EQ(Components(object).size(), 3u);

    // Into another object the clones keep their places.
    Object other{"other"};
    Edit(&other);
    Send(CMD_EDIT_PASTE);
    ASSERT_EQ(Components(other).size(), 1u);
    EXPECT_EQ(Components(other)[0]->base.origin, (Point3{1, 2, 3}));
    Edit(nullptr);
}

TEST_F(Edit3DCommands, CopyWithNothingSelectedKeepsTheClipboardAndCutDeletes)
{
    MeshCom* box = AddMesh(object, "box", MakeCube());
    Send(CMD_EDIT_COPY);
    object.DeselectAll();
    ComRec* held = editor->clipboard->components;
    Send(CMD_EDIT_COPY);
    EXPECT_EQ(editor->clipboard->components, held) << "nothing selected: the clipboard is unchanged";

    box->Select();
    Send(CMD_EDIT_CUT);
    EXPECT_TRUE(Components(object).empty());
    EXPECT_EQ(NewestStep(object), "delete");
    object.undoList->Undo(nullptr);
    EXPECT_EQ(Components(object).size(), 1u);
}

// The materials the copied object uses travel with the clipboard, and a
// paste into an object that lacks them adds them as part of its step.
TEST_F(Edit3DCommands, PasteBringsTheUsedMaterialsAlong)
{
    auto own = std::make_unique<Material>("red");
    object.AddMaterial(std::move(own));
    MeshCom* box = AddMesh(object, "box", MakeCube());
    box->SetMaterialName("red");
    object.ResolveMaterials(nullptr);
    Send(CMD_EDIT_COPY);

    Object other{"other"};
    Project project;
    project.currentObject = &other;  // the undo records act on the edited object
    Edit(&other);
    Send(CMD_EDIT_PASTE);
    ASSERT_NE(other.FindMaterial("red"), nullptr);
    EXPECT_EQ(Components(other)[0]->materialName, "red");
    other.undoList->Undo(&project);
    EXPECT_EQ(other.FindMaterial("red"), nullptr) << "Undo takes the added material away too";
    EXPECT_TRUE(Components(other).empty());
    Edit(nullptr);
}

// ---- Whole-component commands ----

TEST_F(Edit3DCommands, ComponentCommandsRecordOneNamedStep)
{
    struct Case {
        int32_t id;
        const char* step;
        std::function<void(const MeshCom&)> check;
    } cases[] = {
        {CMD_ROTATE_X90, "rotate x 90",
         [](const MeshCom& c) {
             EXPECT_TRUE(PlacementNear(c.base, {Turn({1, 0, 0}, 90), {5, 0, 0}}));
         }},
        {CMD_ROTATE_Z90, "rotate z 90",
         [](const MeshCom& c) {
             EXPECT_TRUE(PlacementNear(c.base, {Turn({0, 0, 1}, 90), {5, 0, 0}}));
         }},
        {CMD_SCALE_DOUBLE, "scale 2.0",
         [](const MeshCom& c) { EXPECT_NEAR(c.mesh->points[0].x * c.mesh->points[0].x, 4.0f, 1e-4); }},
        {CMD_LOCATE_STAND_ON_ORIGIN, "stand on origin",
         [](const MeshCom& c) { EXPECT_NEAR(c.base.origin.x, 0.0f, 1e-4); }},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.step);
        Object fresh{"fresh"};
        Edit(&fresh);
        MeshCom* box = AddMesh(fresh, "box", MakeCube(), {5, 0, 0});
        Send(k.id);
        EXPECT_EQ(NewestStep(fresh), k.step);
        k.check(*box);
        fresh.undoList->Undo(nullptr);
        EXPECT_TRUE(PlacementNear(box->base, {Quaternion{}, {5, 0, 0}}));
        EXPECT_NEAR(std::fabs(box->mesh->points[0].x), 1.0f, 1e-4);
        Edit(nullptr);
    }
}

TEST_F(Edit3DCommands, HideShowAndTheWrongSelectionNotices)
{
    MeshCom* a = AddMesh(object, "a", MakeCube());
    MeshCom* b = AddMesh(object, "b", MakeCube());
    b->Deselect();
    Send(CMD_EDIT_HIDE);
    EXPECT_TRUE(a->hidden);
    EXPECT_FALSE(b->hidden);
    Send(CMD_EDIT_SHOW_ALL);
    EXPECT_FALSE(a->hidden);

    // Stop Mirroring: none selected, then a mesh that is not mirrored.
    object.DeselectAll();
    Send(CMD_MIRRORS_STOP);
    a->Select();
    Send(CMD_MIRRORS_STOP);
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_EQ(Boxes()[0].text, "You must select a single mirrored mesh or subdivision to stop mirroring.");
    EXPECT_EQ(Boxes()[1].text, "shape \"a\" is not mirrored");
}

// Smooth Object and Effect Modifier replace their source by a new mesh
// component as one step, which Undo takes back.
TEST_F(Edit3DCommands, SmoothAndEffectModifierReplaceTheSource)
{
    MeshCom* cube = AddMesh(object, "cube", MakeCube(), {2, 0, 0});
    SetDialogResponder([](const char*, void*) { return int(DIALOG_OK); });
    Send(CMD_BUILD_SMOOTH_OBJECT);
    EXPECT_EQ(NewestStep(object), "smooth object");
    std::vector<ComRec*> parts = Components(object);
    ASSERT_EQ(parts.size(), 1u);
    ASSERT_NE(parts[0], cube);
    EXPECT_EQ(parts[0]->mesh->faceCount, 24) << "each quad becomes four";
    EXPECT_EQ(parts[0]->base.origin, (Point3{2, 0, 0}));
    EXPECT_TRUE(parts[0]->IsSelected());
    EXPECT_EQ(parts[0]->mesh->CheckConsistency(), 0);
    object.undoList->Undo(nullptr);
    EXPECT_EQ(Components(object), std::vector<ComRec*>{cube});

    auto* cage = new ModifierCom;
    object.AddComponent(cage);
    ASSERT_TRUE(cage->Bind(&object, cube));
    object.DeselectAll();
    cage->Select();
    Send(CMD_MODIFIER_EFFECT);
    EXPECT_EQ(NewestStep(object), "effect modifier");
    parts = Components(object);
    ASSERT_EQ(parts.size(), 1u);
    EXPECT_EQ(parts[0]->kind, SHAPE_MESH);
    EXPECT_NE(parts[0], static_cast<ComRec*>(cube));
    object.undoList->Undo(nullptr);
    EXPECT_EQ(Components(object), std::vector<ComRec*>{cage});
    EXPECT_EQ(cage->boundComponent, cube) << "Undo binds the shape again";

    // Nothing bound: only the notice.
    cage->Unbind();
    AppendToItemChain(object.container.components.first, static_cast<NamedItem*>(cube));
    object.DeselectAll();
    cage->Select();
    Send(CMD_MODIFIER_EFFECT);
    EXPECT_EQ(Boxes().back().text, "No object bound to modifier");
}

// ---- Mesh commands ----

// 3 edges and 5 points that no face uses, beside one triangle.
std::unique_ptr<SimpleSolid> OrphanFixture(int extraPoints = 0)
{
    auto mesh = std::make_unique<SimpleSolid>();
    for (int i = 0; i < 3 + 5 + 6 + extraPoints; i++) mesh->AddPoint({float(i), float(i % 3), 0});
    AddFace(*mesh, {0, 1, 2});
    // Three loose edges over six points; five more loose points.
    mesh->FindOrAddEdge(8, 9);
    mesh->FindOrAddEdge(10, 11);
    mesh->FindOrAddEdge(12, 13);
    return mesh;
}

TEST_F(Edit3DCommands, SelectOrphansReportsEdgesAndPointsApart)
{
    SetMode(MODE_POINT_EDIT);
    MeshCom* c = AddMesh(object, "loose", OrphanFixture());
    Send(CMD_SELECT_ORPHANS);
    // The six ends of the loose edges are orphans too.
    EXPECT_EQ(StatusLeft(), "3 edges and 11 points not used in any face.");
    EXPECT_EQ(c->mesh->CountSelectedEdges(), 3);

    // Large counts: 65,536 orphan points must not turn into an edge.
    Object big{"big"};
    Edit(&big);
    AddMesh(big, "many", OrphanFixture(65536 - 11));
    Send(CMD_SELECT_ORPHANS);
    EXPECT_EQ(StatusLeft(), "3 edges and 65536 points not used in any face.");
    Edit(nullptr);

    EXPECT_EQ(OrphansStatusText(int64_t(40000), int64_t(70000)), "40000 edges and 70000 points not used in any face.");
    EXPECT_EQ(OrphansStatusText(int64_t(0), int64_t(0)), "No orphans found.");
}

TEST_F(Edit3DCommands, SelectOrphansFillsTheMessageFromTheFixture)
{
    // The fixture of the message: 3 orphan edges and 5 orphan points, each
    // edge between points that faces use.
    SetMode(MODE_POINT_EDIT);
    auto mesh = MakeGrid(2, 1);  // 6 points, 2 faces
    for (int i = 0; i < 5; i++) mesh->AddPoint({float(i), 5, 0});
    mesh->FindOrAddEdge(0, 2);
    mesh->FindOrAddEdge(3, 5);
    mesh->FindOrAddEdge(0, 5);
    AddMesh(object, "grid", std::move(mesh));
    Send(CMD_SELECT_ORPHANS);
    EXPECT_EQ(StatusLeft(), "3 edges and 5 points not used in any face.");
}

// Every mesh edit of Point Edit mode on each fixture: a consistent mesh after
// the command, its Undo and its Redo, and at most one step of the command's
// name.
TEST_F(Edit3DCommands, MeshCommandsKeepEveryFixtureConsistentAsOneStep)
{
    SetDialogResponder([](const char* name, void* subject) {
        // "EditInteger" serves the merge distance and the number of sides.
        auto* dialog = static_cast<BaseDialog*>(subject);
        if (auto* distance = dynamic_cast<FloatDialog*>(dialog)) distance->value = 5.0f;
        if (std::string(name) == "Edit_X_Y_Z") static_cast<EditXYZDialog*>(dialog)->value.y = 0.5f;
        if (std::string(name) == "EditFlatten") static_cast<EditFlattenDialog*>(dialog)->axis = 2;
        return int(DIALOG_OK);
    });
    // The selection made first: 'F' faces 0 and 1 with their edges and
    // points, 'A' every edge, 'S' only an edge between faces 0 and 1, 'X' two
    // crossing loose edges added (outside the mirrored mesh) and selected;
    // 'R' as 'F' with face 0 turned against its neighbours, 'B' as 'F' with a
    // corner of face 0 lifted out of its plane (a command that finds nothing
    // to change records no step).
    struct Command {
        int32_t id;
        const char* step;
        int32_t mask;  // the component-select kinds in force
        char select = 'F';
    } commands[] = {
        {CMD_EDIT_DELETE, "delete points", 4},
        {CMD_EDIT_DELETE, "delete points", 1},
        {CMD_EDIT_FLIP_NORMALS, "flip normals", 4},
        {CMD_EDIT_FIX_NORMALS, "fix normals", 4, 'R'},
        {CMD_EDIT_MERGE_POINTS, "merge points", 1},
        {CMD_EDIT_MOVE_POINTS, "move points", 1},
        {CMD_EDIT_FILL_HOLES, "fill holes", 2, 'A'},
        {CMD_EDIT_DETACH_FACES, "detach faces", 4},
        {CMD_EDIT_FLATTEN, "flatten faces", 4, 'B'},
        {CMD_EDIT_MERGE_FACES, "merge faces", 4},
        {CMD_EDIT_CONNECT_EDGES, "connect edges", 2},
        {CMD_EDIT_CUT_EDGES, "cut edges", 2},
        {CMD_EDIT_SUBDIVIDE_FACES, "subdivide faces", 4},
        {CMD_EDIT_LOOP_CUT, "loop cut", 2},
        {CMD_EDIT_SPIN_QUADS, "spin quads", 2, 'S'},
        {CMD_EDIT_INTERSECT_EDGES_2D, "intersect edges (2D)", 2, 'X'},
        {CMD_EDIT_BRIDGE, "bridge faces", 4},
        // The selections record nothing.
        {CMD_EDIT_SELECT_ALL, "(none)", 7},
        {CMD_SELECT_INVERT, "(none)", 7},
        {CMD_SELECT_CONNECTED, "(none)", 7},
        {CMD_SELECT_GROW_FACES, "(none)", 4},
        {CMD_SELECT_FACE_EDGES, "(none)", 4},
        {CMD_SELECT_QUAD_LOOP, "(none)", 2},
        {CMD_SELECT_QUAD_RING, "(none)", 2},
        {CMD_SELECT_MALFORMED_EDGES, "(none)", 2},
        {CMD_SELECT_ORPHANS, "(none)", 7},
        {CMD_SELECT_VERTICES, "(none)", 4},
        {CMD_SELECT_EDGES, "(none)", 1},
        {CMD_SELECT_FACES, "(none)", 2},
    };
    SetMode(MODE_POINT_EDIT);
    std::set<std::string> recorded;
    for (const MeshFixture& fixture : AllMeshFixtures()) {
        for (const Command& command : commands) {
            SCOPED_TRACE(fixture.name + " " + command.step + " mask " + std::to_string(command.mask));
            Object o{"o"};
            Edit(&o);
            MeshCom* c = AddMesh(o, "m", fixture.make());
            SimpleSolid& m = *c->mesh;
            if (command.select == 'F' || command.select == 'R' || command.select == 'B') {
                if (command.select == 'R') {
                    m.SelectFace(0);
                    m.FlipFaces(true);
                } else if (command.select == 'B') {
                    Point3 corner;
                    m.GetPoint(m.GetFacePoint(0, 0), corner);
                    m.SetPoint(m.GetFacePoint(0, 0), corner + Point3{0.1f, 0.2f, 0.3f});
                }
                m.SelectFace(0);
                if (m.faceCount > 1) m.SelectFace(1);
                m.MarkEdgesOfSelectedFaces();
                for (int e = 1; e < m.edgeCount; e++)
                    if (m.edges[e].flags & EDGE_MARK) m.SelectEdge(e, true);
                m.ClearEdgeMarks();
            } else if (command.select == 'A') {
                m.SelectAllEdges();
            } else if (command.select == 'S') {
                std::vector<int32_t> first, second, uses;
                m.BuildEdgeFaceTable(first, second, uses);
                for (int e = 1; e < m.edgeCount; e++)
                    if (std::min(first[e], second[e]) == 0 && std::max(first[e], second[e]) == 1) {
                        m.SelectEdge(e, true);
                        break;
                    }
            } else if (command.select == 'X' && !m.mirrored) {
                const int a = m.AddPoint({5, 0, 0}), b = m.AddPoint({7, 2, 0});
                const int p = m.AddPoint({5, 2, 0}), q = m.AddPoint({7, 0, 0});
                m.SelectEdge(m.FindOrAddEdge(a, b), true);
                m.SelectEdge(m.FindOrAddEdge(p, q), true);
                m.ComputeNormals();  // classifies the new edges as loose
            }
            SetComponentSelectMask(command.mask);
            const int pointsBefore = m.pointCount, facesBefore = m.faceCount;

            Send(command.id);
            EXPECT_EQ(c->mesh->CheckConsistency(), 0);
            const std::string step = NewestStep(o);
            EXPECT_TRUE(step == command.step || step == "(none)") << step;
            if (step == command.step && step != "(none)") {
                recorded.insert(step);
                o.undoList->Undo(nullptr);
                EXPECT_EQ(c->mesh->CheckConsistency(), 0) << "after Undo";
                EXPECT_EQ(c->mesh->pointCount, pointsBefore);
                EXPECT_EQ(c->mesh->faceCount, facesBefore);
                o.undoList->Redo(nullptr);
                EXPECT_EQ(c->mesh->CheckConsistency(), 0) << "after Redo";
            }
            Edit(nullptr);
        }
    }
    // Every edit changed at least one of the fixtures.
    for (const Command& command : commands) {
        if (std::string(command.step) == "(none)") continue;
        EXPECT_TRUE(recorded.count(command.step)) << command.step;
    }
}

TEST_F(Edit3DCommands, PointEditCommandsDoNothingInEditMode)
{
    MeshCom* c = AddMesh(object, "box", MakeCube());
    c->mesh->SelectFace(0);
    SetMode(MODE_EDIT);
    for (int32_t id : {235, 239, 250, 252, 258}) {
        SCOPED_TRACE(id);
        EXPECT_EQ(Send(id), 1);
        EXPECT_EQ(c->mesh->faceCount, 6);
        EXPECT_EQ(NewestStep(object), "(none)");
    }
    SetMode(MODE_POINT_EDIT);
    Send(CMD_EDIT_MOVE_POINTS);  // Move Points with no point selected
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().text, "No points selected");
    Send(CMD_EDIT_MERGE_POINTS);
    EXPECT_EQ(StatusLeft(), "No points selected");
}

// With only Edge Select on, points and faces lose their own selection and the
// edges are inverted; the points left selected are the ends of the selected
// edges, which the edge selection carries.
TEST_F(Edit3DCommands, InvertWithOnlyEdgesSelectableInvertsTheEdgesAlone)
{
    SetMode(MODE_POINT_EDIT);
    MeshCom* c = AddMesh(object, "grid", MakeGrid(2, 1));
    SimpleSolid& m = *c->mesh;
    m.SelectFace(0);
    m.SelectPoint(2);
    const int edge = m.FindOrAddEdge(1, 4);  // the middle edge
    for (int e = 1; e < m.edgeCount; e++) m.SetEdgeSelected(e, e != edge);
    SetComponentSelectMask(2);
    Send(CMD_SELECT_INVERT);
    EXPECT_TRUE(Selected(m, 'f').empty());
    EXPECT_EQ(Selected(m, 'e'), std::vector<int>{edge});
    EXPECT_EQ(Selected(m, 'p'), (std::vector<int>{1, 4})) << "only the ends of the selected edge";
}

// ---- The commands' prompts ----

// Each command that asks for a value runs its real prompt (no responder):
// what the user types reaches the command, which records its one step.
TEST_F(Edit3DCommands, PromptsHandTheTypedValuesToTheirCommands)
{
    using plat::DialogAction;
    SetDialogResponder(nullptr);
    struct Case {
        int32_t id;
        int32_t mode;
        std::vector<DialogAction> script;
        const char* template_;
        const char* step;
    } cases[] = {
        {273, MODE_EDIT, {DialogAction::TypeText(1002, "90"), DialogAction::PressButton(1)}, "Edit_X_Y_Z", "rotate user"},
        {282, MODE_EDIT, {DialogAction::TypeText(1000, "2"), DialogAction::PressButton(1)}, "EditScale", "scale user"},
        {233, MODE_POINT_EDIT, {DialogAction::TypeText(1000, "100"), DialogAction::PressButton(1)}, "EditInteger",
         "merge points"},
        {842, MODE_EDIT, {DialogAction::TypeText(1000, "9"), DialogAction::PressButton(1)}, "EditInteger", "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.id);
        Object o{"o"};
        Edit(&o);
        MeshCom* box = AddMesh(o, "box", MakeCube());
        box->mesh->SelectAllPoints();
        SetMode(c.mode);
        plat::Headless().QueueDialogActions(c.script);
        Send(c.id);
        EXPECT_EQ(plat::Headless().PendingDialogActions(), 0u);
        ASSERT_FALSE(plat::Headless().shownDialogs.empty());
        EXPECT_EQ(plat::Headless().shownDialogs.back().templateName, c.template_);
        EXPECT_EQ(NewestStep(o), c.step);
        switch (c.id) {
        case CMD_ROTATE_CUSTOM: EXPECT_NEAR(std::abs(box->base.orientation.z), std::sqrt(0.5f), 1e-4f); break;
        case CMD_EDIT_MERGE_POINTS: EXPECT_EQ(StatusLeft(), "7 points merged"); break;
        case CMD_PRIMITIVE_NGON: EXPECT_EQ(editor->state.ngonSides, 9); break;
        default: break;
        }
        Edit(&object);
    }
    SetMode(MODE_EDIT);
}

// ---- Morph targets ----

TEST_F(Edit3DCommands, MorphTargetsAreMadeChosenAndDeletedAsSteps)
{
    AddMesh(object, "box", MakeCube());
    SetDialogResponder([](const char*, void* subject) {
        static_cast<EditMorphTargetDialog*>(subject)->newName = "smile";
        return int(DIALOG_OK);
    });
    Send(CMD_MORPH_NEW);
    ASSERT_NE(object.FindMorphTarget("smile"), nullptr);
    EXPECT_EQ(object.GetCurrentMorphTarget(), object.FindMorphTarget("smile"));
    EXPECT_TRUE(editor->state.editingMorphTarget);
    EXPECT_EQ(NewestStep(object), "new morph target");

    // A number that no target has: none is current.
    Send(kMorphMenuTargetBase + 7);
    EXPECT_EQ(object.GetCurrentMorphTarget(), nullptr);
    EXPECT_FALSE(editor->state.editingMorphTarget);
    Send(kMorphMenuTargetBase + 1);
    EXPECT_EQ(object.GetCurrentMorphTarget(), object.FindMorphTarget("smile"));
    EXPECT_EQ(NewestStep(object), "change morph target");

    // Rename with an empty name: a step, no rename.
    SetDialogResponder([](const char*, void* subject) {
        static_cast<EditMorphTargetDialog*>(subject)->newName.clear();
        return int(DIALOG_OK);
    });
    Send(CMD_MORPH_EDIT);
    EXPECT_EQ(NewestStep(object), "edit morph target");
    EXPECT_NE(object.FindMorphTarget("smile"), nullptr);

    Answer(1);
    Send(CMD_MORPH_DELETE);
    EXPECT_EQ(object.FirstMorphTarget(), nullptr);
    EXPECT_EQ(NewestStep(object), "delete morph target");
    object.undoList->Undo(nullptr);
    EXPECT_NE(object.FindMorphTarget("smile"), nullptr) << "Undo brings the target back";

    // Delete without a current target only says so.
    object.SetCurrentMorphTarget(nullptr);
    Send(CMD_MORPH_DELETE);
    EXPECT_EQ(Boxes().back().text, "Set the current Morph Target, then delete it.");
}

// Undoing and redoing an added or deleted target lists the object's targets
// in the Morph menu again.
TEST_F(Edit3DCommands, UndoneMorphTargetStepsRebuildTheMorphMenu)
{
    AddMesh(object, "box", MakeCube());
    SetDialogResponder([](const char*, void* subject) {
        static_cast<EditMorphTargetDialog*>(subject)->newName = "smile";
        return int(DIALOG_OK);
    });
    auto listsSmile = [] {
        plat::Menu* menu = theMenus.morphTargets;
        for (int i = 0; i < plat::GetMenuItemCount(menu); i++)
            if (plat::GetMenuString(menu, static_cast<uint32_t>(i), plat::MF_BYPOSITION).find("smile") != std::string::npos)
                return true;
        return false;
    };
    BuildMenuBars();
    ASSERT_NE(theMenus.morphTargets, nullptr);
    Send(CMD_MORPH_NEW);
    ASSERT_TRUE(listsSmile());
    object.undoList->Undo(nullptr);
    EXPECT_FALSE(listsSmile()) << "the undone add leaves the menu";
    object.undoList->Redo(nullptr);
    EXPECT_TRUE(listsSmile()) << "the redone add is listed again";

    Answer(1);
    Send(CMD_MORPH_DELETE);
    EXPECT_FALSE(listsSmile());
    object.undoList->Undo(nullptr);
    EXPECT_TRUE(listsSmile()) << "the undone delete is listed again";
    DestroyMenuBars();
}

// The object editor's View > User menu is built for the object it edits, as
// the other editors' are: Add and Delete Viewpoint are reachable.
TEST_F(Edit3DCommands, EditingAnObjectBuildsItsUserViewMenu)
{
    BuildMenuBars();
    ASSERT_EQ(theMenus.object.user, nullptr);
    editor->SetObject(&object);
    ASSERT_NE(theMenus.object.user, nullptr);
    std::vector<std::string> texts;
    for (int i = 0; i < plat::GetMenuItemCount(theMenus.object.user); i++)
        texts.push_back(plat::GetMenuString(theMenus.object.user, static_cast<uint32_t>(i), plat::MF_BYPOSITION));
    EXPECT_EQ(texts, (std::vector<std::string>{"&Add Viewpoint ...", "&Delete Viewpoint ..."}));
    DestroyMenuBars();
}

} // namespace
