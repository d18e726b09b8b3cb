// What the object editor gives back and shows: mesh commands that change
// nothing record nothing, Undo and Redo mark the object modified, the caption
// keeps the morph target, Point Edit draws and picks in wire whatever the
// pane's style, hover lights up what the click takes, and the face tools'
// selection clicks, Shift variant and status texts.
#include "edit/base/EditorPaneFixture.h"

#include "app/StatusWindow.h"
#include "edit/base/HoverItem.h"
#include "foundation/CommandIds.h"
#include "support/DragFixtures.h"
#include "support/MeshFixtures.h"

#include <string>
#include <vector>

namespace {

class ObjectEditorState : public EditorPaneTest {
protected:
    void SetUp() override
    {
        EditorPaneTest::SetUp();
        frame->statusShown = true;
    }
    void ClearObject()
    {
        while (object.FirstComponent()) object.DeleteComponent(object.FirstComponent());
        object.undoList->Clear();
        object.modified = false;
    }
    std::string Title()
    {
        StatusWindow* status = frame->GetStatusWindow();
        return status ? status->title : std::string();
    }
    std::string StatusLeft() const { return frame->GetStatusWindow()->leftText; }
    // The drag of a face tool from (x, y) by (dx, dy).
    void DragTool(int32_t tool, int x, int y, int dx, int dy)
    {
        Script(x, y, dx, dy);
        EXPECT_EQ(editor->StartFaceOperation(pane, x, y, 1, true, tool), 1);
    }
};

// Meshes on which the operations find work that changes nothing, or little.
std::vector<MeshFixture> DegenerateFixtures()
{
    auto withMaterial = [](std::unique_ptr<SimpleSolid> (*make)()) {
        return [make] {
            auto mesh = make();
            mesh->SetMaterial(theMeshMaterialDefaults.defaultMaterial);
            return mesh;
        };
    };
    return {
        {"bow tie",  // two triangles sharing one point
         withMaterial(+[]() -> std::unique_ptr<SimpleSolid> {
             auto m = std::make_unique<SimpleSolid>();
             for (Point3 p : {Point3{0, 0, 0}, Point3{-2, -1, 0}, Point3{-2, 1, 0}, Point3{2, 1, 0}, Point3{2, -1, 0}})
                 m->AddPoint(p);
             AddFace(*m, {0, 1, 2});
             AddFace(*m, {0, 3, 4});
             return m;
         })},
        {"fin",  // one triangle with its back as a second face
         withMaterial(+[]() -> std::unique_ptr<SimpleSolid> {
             auto m = std::make_unique<SimpleSolid>();
             for (Point3 p : {Point3{0, 0, 0}, Point3{2, 0, 0}, Point3{0, 2, 0}}) m->AddPoint(p);
             AddFace(*m, {0, 1, 2});
             AddFace(*m, {0, 2, 1});
             return m;
         })},
        {"repeated corner",  // a quad through one point twice
         withMaterial(+[]() -> std::unique_ptr<SimpleSolid> {
             auto m = std::make_unique<SimpleSolid>();
             for (Point3 p : {Point3{0, 0, 0}, Point3{2, 0, 0}, Point3{2, 2, 0}}) m->AddPoint(p);
             AddFace(*m, {0, 1, 2, 2});
             return m;
         })},
        {"zero area",  // a triangle on a line, beside a proper one
         withMaterial(+[]() -> std::unique_ptr<SimpleSolid> {
             auto m = std::make_unique<SimpleSolid>();
             for (Point3 p : {Point3{0, 0, 0}, Point3{1, 0, 0}, Point3{2, 0, 0}, Point3{1, 2, 0}}) m->AddPoint(p);
             AddFace(*m, {0, 1, 2});
             AddFace(*m, {0, 2, 3});
             return m;
         })},
    };
}

} // namespace

// Every mesh command over the ordinary and the degenerate fixtures: a step is
// recorded exactly when the model changed; Undo gives the mesh back bit for
// bit, Redo the committed one; a command that changed nothing leaves the
// object unmodified.
TEST_F(ObjectEditorState, MeshCommandsRecordAStepOnlyForAChangeAndUndoExactly)
{
    editor->SetMode(MODE_POINT_EDIT, 1);
    const struct {
        int32_t id;
        const char* name;
    } commands[] = {
        {CMD_EDIT_CUT, "delete"},
        {CMD_EDIT_FLIP_NORMALS, "flip normals"},
        {CMD_EDIT_FIX_NORMALS, "fix normals"},
        {CMD_EDIT_FILL_HOLES, "fill holes"},
        {CMD_EDIT_MERGE_FACES, "merge faces"},
        {CMD_EDIT_CONNECT_EDGES, "connect edges"},
        {CMD_EDIT_CUT_EDGES, "cut edges"},
        {CMD_EDIT_SUBDIVIDE_FACES, "subdivide faces"},
        {CMD_EDIT_LOOP_CUT, "loop cut"},
        {CMD_EDIT_SPIN_QUADS, "spin quads"},
        {CMD_EDIT_INTERSECT_EDGES_2D, "intersect edges"},
    };
    std::vector<MeshFixture> fixtures = AllMeshFixtures();
    for (MeshFixture& f : DegenerateFixtures()) fixtures.push_back(f);
    for (const MeshFixture& fixture : fixtures) {
        for (const auto& command : commands) {
            SCOPED_TRACE(fixture.name + ": " + command.name);
            ClearObject();
            MeshCom* com = AddMesh(fixture.make());
            for (int f = 0; f < com->mesh->faceCount; f++) com->mesh->SelectFace(f);
            com->mesh->SelectEdge(1, true);
            com->mesh->SelectPoint(0);
            object.modified = false;
            const auto before = com->mesh->Clone();
            editor->HandleMeshCommand(command.id, pane);
            if (NewestStep() == "(none)") {
                EXPECT_TRUE(com->mesh->SameModelAs(*before));
                EXPECT_FALSE(object.modified);
                continue;
            }
            EXPECT_FALSE(com->mesh->SameModelAs(*before)) << "a step with nothing changed";
            EXPECT_TRUE(object.modified);
            const auto committed = com->mesh->Clone();
            ASSERT_TRUE(object.undoList->Undo(nullptr));
            EXPECT_EQ(DescribeMeshDifference(*before, *com->mesh), "");
            ASSERT_TRUE(object.undoList->Redo(nullptr));
            EXPECT_EQ(DescribeMeshDifference(*committed, *com->mesh), "");
        }
    }
}

// The reported case: Merge Faces on a bow tie merges nothing, so it leaves no
// step and no star.
TEST_F(ObjectEditorState, MergeFacesOnABowTieChangesNothing)
{
    editor->SetMode(MODE_POINT_EDIT, 1);
    MeshCom* com = AddMesh(DegenerateFixtures()[0].make());
    com->mesh->SelectFace(0);
    com->mesh->SelectFace(1);
    object.modified = false;
    editor->HandleMeshCommand(CMD_EDIT_MERGE_FACES, pane);
    EXPECT_EQ(NewestStep(), "(none)");
    EXPECT_FALSE(object.modified);
    EXPECT_EQ(com->mesh->faceCount, 2);
}

TEST_F(ObjectEditorState, UndoAndRedoMarkTheObjectModifiedAndShowTheStar)
{
    editor->SetMode(MODE_POINT_EDIT, 1);
    MeshCom* cube = AddMesh(MakeCube());
    cube->mesh->SelectFace(4);
    DragTool(ToolExtrudeFaces, 400, 300, 0, 20);
    ASSERT_EQ(NewestStep(), "extrude faces");
    for (bool redo : {false, true}) {
        SCOPED_TRACE(redo ? "redo" : "undo");
        object.modified = false;  // as after a save
        editor->UpdateCaption();
        ASSERT_NE(Title().back(), '*');
        editor->UndoRedoCommand(redo);
        EXPECT_TRUE(object.modified);
        EXPECT_EQ(Title().back(), '*') << Title();
    }
}

TEST_F(ObjectEditorState, EveryCaptionUpdateKeepsTheMorphTarget)
{
    auto made = object.NewMorphTarget();
    MorphTarget* smile = made.get();
    smile->SetName("smile");
    ASSERT_TRUE(object.AddMorphTarget(made.release()));
    object.SetCurrentMorphTarget(smile);
    const std::string expected = std::string("Object: ") + object.GetName() + ", Morph Target: smile";
    object.modified = false;
    editor->UpdateCaption();
    EXPECT_EQ(Title(), expected);
    // A change to the object rewrites the caption through the editor.
    editor->SetScreenFlag(true);
    EXPECT_EQ(Title(), expected + "*");
    object.SetCurrentMorphTarget(nullptr);
}

// Point Edit and Axis modes draw and pick in wire; the pane keeps its own
// style and shows it again in Edit mode.
TEST_F(ObjectEditorState, PointEditDrawsEveryPaneInWireAndGivesItsStyleBack)
{
    pane->shading = 2;
    editor->SetMode(MODE_EDIT, 1);
    EXPECT_EQ(editor->EffectiveShading(pane), 2);
    editor->SetMode(MODE_POINT_EDIT, 1);
    EXPECT_EQ(editor->EffectiveShading(pane), 0);
    EXPECT_EQ(pane->shading, 2);
    editor->SetMode(MODE_AXIS, 1);
    EXPECT_EQ(editor->EffectiveShading(pane), 0);
    editor->SetMode(MODE_EDIT, 1);
    EXPECT_EQ(editor->EffectiveShading(pane), 2);

    // A style the user picks for the pane in Point Edit shows there until
    // the mode changes; the next Point Edit starts in wire again.
    editor->SetMode(MODE_POINT_EDIT, 1);
    editor->SetPaneShading(pane, 1);
    EXPECT_EQ(editor->EffectiveShading(pane), 1);
    editor->SetMode(MODE_EDIT, 1);
    EXPECT_EQ(editor->EffectiveShading(pane), 1);
    editor->SetMode(MODE_POINT_EDIT, 1);
    EXPECT_EQ(editor->EffectiveShading(pane), 0);
    pane->shading = 2;

    // In a smooth pane a point of a cube is picked in Point Edit mode.
    editor->SetMode(MODE_POINT_EDIT, 1);
    AddMesh(MakeCube());
    const auto [x, y] = Pixel({1, 1, 1});
    PickIdentity pick;
    ASSERT_TRUE(editor->PickMeshElement(pane, x, y, &pick));
    EXPECT_EQ(pick.kind, PICK_POINT);
}

// A point 12 pixels from the pointer: hover lights it up, and the click at the
// same place selects exactly it.
TEST_F(ObjectEditorState, HoverHighlightsWhatTheClickSelects)
{
    pane->shading = 2;
    pane->SetViewSize(20.0f);  // 40 pixels a unit
    pane->UpdateMatrices();
    editor->SetMode(MODE_POINT_EDIT, 1);
    editor->HandleMeshCommand(CMD_SELECT_VERTICES, pane);  // points only
    editor->SelectTool(ToolSelect, 1);
    MeshCom* grid = AddMesh(MakeGrid(2, 2));
    grid->mesh->DeselectAllFaces();
    const int x = 400 + 40 + 12, y = 300 + 40;  // 12 pixels right of point (1, 1)
    editor->MouseMove(pane, x, y, 0);
    ASSERT_TRUE(editor->hover->highlighted);
    const PickIdentity hovered = editor->hover->identity;
    EXPECT_EQ(hovered.kind, PICK_POINT);
    EXPECT_EQ(hovered.index, 4);

    editor->ClickSelectPoints(pane, x, y, 1, true);
    for (int p = 0; p < grid->mesh->pointCount; p++)
        EXPECT_EQ(grid->mesh->IsPointSelected(p), p == hovered.index) << p;
    EXPECT_FALSE(editor->hover->highlighted);

    // A mode or tool change drops the highlight, on the mesh too.
    for (int change = 0; change < 2; change++) {
        editor->state.lastHoverX = -1;
        editor->MouseMove(pane, x, y, 0);
        ASSERT_TRUE(editor->hover->highlighted);
        if (change == 0) editor->SelectTool(ToolMove, 1);
        else editor->SetMode(MODE_EDIT, 1);
        EXPECT_FALSE(editor->hover->highlighted);
        EXPECT_FALSE(grid->mesh->GetPointFlags(4) & SP_HIGHLIGHT);
        editor->SetMode(MODE_POINT_EDIT, 1);
        editor->SelectTool(ToolSelect, 1);
    }
}

// With FastSelect on, a plain click in a face tool replaces the selection.
TEST_F(ObjectEditorState, FastSelectClickInAFaceToolReplacesTheSelection)
{
    editor->SetMode(MODE_POINT_EDIT, 1);
    editor->HandleMeshCommand(CMD_SELECT_FACES, pane);  // faces only
    FastSelect = true;
    for (int32_t tool : {ToolBevel, ToolExtrudeFaces, ToolSlide}) {
        SCOPED_TRACE(tool);
        ClearObject();
        MeshCom* grid = AddMesh(MakeGrid(2, 2));
        grid->mesh->DeselectAllFaces();
        grid->mesh->SelectFace(0);
        editor->SelectTool(tool, 1);
        const auto [x, y] = Pixel({1.5f, 1.5f, 0});  // inside face 3
        Post(plat::WM_LBUTTONUP, x, y);
        editor->StartFaceOperation(pane, x, y, 1, true, tool);
        EXPECT_FALSE(grid->mesh->IsFaceSelected(0));
        EXPECT_EQ(grid->mesh->IsFaceSelected(3), tool != ToolSlide);  // slide takes points only
        EXPECT_EQ(NewestStep(), "(none)");
    }
}

// Shift without Ctrl moves separate faces along their normals: no new points.
TEST_F(ObjectEditorState, ExtrudeWithShiftMovesFacesAlongTheirNormals)
{
    editor->SetMode(MODE_POINT_EDIT, 1);
    MeshCom* cube = AddMesh(MakeCube());
    cube->mesh->DeselectAllFaces();
    cube->mesh->SelectFace(4);  // top
    theKeyState.shift = true;
    plat::SetKeyHeld(plat::VK_SHIFT, true);
    DragTool(ToolExtrudeFaces, 400, 300, 0, 20);
    EXPECT_EQ(NewestStep(), "extrude faces");
    EXPECT_EQ(cube->mesh->pointCount, 8);
    EXPECT_EQ(cube->mesh->faceCount, 6);
    Point3 top;
    ASSERT_TRUE(cube->mesh->GetPoint(6, top));
    EXPECT_NEAR(top.y, 3.0f, 1e-4f);
}

// The status line names the kind on a click, as hover does; a face tool
// without a read-out clears the previous tool's.
TEST_F(ObjectEditorState, StatusLineNamesTheKindAndFaceToolsClearTheReadOut)
{
    editor->SetMode(MODE_EDIT, 1);
    MeshCom* cube = AddMesh(MakeCube());
    cube->Deselect();
    editor->ClickSelectComponents(pane, 400, 300, 1, true);
    ASSERT_TRUE(cube->IsSelected());
    EXPECT_EQ(StatusLeft(), std::string(cube->GetKindName()) + ": " + cube->GetName());

    editor->SetMode(MODE_POINT_EDIT, 1);
    cube->mesh->SelectFace(4);
    DragTool(ToolExtrudeFaces, 400, 300, 0, 20);
    EXPECT_EQ(StatusRight(), "Length: 2");
    cube->mesh->DeselectAllFaces();
    cube->mesh->SelectFace(0);
    DragTool(ToolBevel, 400, 300, 0, 5);
    EXPECT_EQ(StatusRight(), "");
}
