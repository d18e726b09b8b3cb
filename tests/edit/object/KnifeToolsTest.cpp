// The Point Edit mode's Topographical Knife, Cut Faces and Add Edge tools,
// driven through the editor with mouse messages queued on the graphics
// window before the drag loop takes them.
#include "edit/base/EditorPaneFixture.h"

#include "app/MouseDrag.h"
#include "foundation/CommandIds.h"
#include "foundation/ProgramSwitches.h"
#include "draw/DrawerRoles.h"
#include "draw/pick/Pick3DGDI.h"
#include "edit/object/AddEdgeTool.h"
#include "edit/object/CutFacesTool.h"
#include "edit/object/Edit3D.h"
#include "edit/object/Edit3DState.h"
#include "model/EditingSettings.h"
#include "edit/base/HoverItem.h"
#include "edit/object/KnifeTools.h"
#include "model/UndoEditMesh.h"
#include "edit/base/ViewPane.h"
#include "mesh/MeshDraw.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/SubDivisionCom.h"
#include "model/UndoList.h"
#include "platform/Constants.h"
#include "platform/Input.h"
#include "support/ComponentFixtures.h"
#include "support/MeshFixtures.h"
#include "support/RecordingDrawer.h"
#include "support/TopologyFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

int EdgeClass(const SimpleSolid& mesh, int a, int b)
{
    const int e = mesh.FindSignedEdge(a, b);
    if (e == 0) return -1;
    return int((mesh.edges[e < 0 ? -e : e].flags & EDGE_KIND) >> EDGE_KIND_SHIFT);
}

// The object editor in Point Edit mode on an 800 x 600 front pane, 10
// pixels a unit, the origin in the middle.
class KnifeTools : public EditorPaneTest {
protected:
    void SetUp() override
    {
        EditorPaneTest::SetUp();
        savedRightAngles = RightAngles;
        savedMask = ComponentSelectMask();
        RightAngles = false;
        SetComponentSelectMask(3);
        editor->mode = MODE_POINT_EDIT;
        // Mesh points and edges are drawn, and so picked, in Point Edit mode.
        savedDisplay = theObjectEditorDisplay;
        theObjectEditorDisplay.pointEdit = true;
        ApplyObjectEditorDisplay();
        savedFacing = Facing;
        savedDrawFlags = theMeshDrawFlags;
        Facing.selectBackFacing = Facing.selectFrontFacing = 1;
        theMeshDrawFlags.pointsShown = true;
    }
    void TearDown() override
    {
        editor->state.knife.Reset();
        editor->hover->Clear();
        RightAngles = savedRightAngles;
        SetComponentSelectMask(savedMask);
        theObjectEditorDisplay = savedDisplay;
        ApplyObjectEditorDisplay();
        Facing = savedFacing;
        theMeshDrawFlags = savedDrawFlags;
        EditorPaneTest::TearDown();
    }
    template <class Com = MeshCom>
    Com* AddMesh(std::unique_ptr<SimpleSolid> mesh, float scale = 1.0f)
    {
        auto* c = new Com();
        c->SetName("mesh");
        if (scale != 1.0f)
            for (int i = 0; i < mesh->pointCount; i++) mesh->points[i] = mesh->points[i] * scale;
        if (mesh->materialCount == 0) mesh->SetMaterialCount(1, &material);
        c->mesh = std::move(mesh);
        object.AddComponent(c);
        c->Select();
        return c;
    }
    using EditorPaneTest::Pixel;
    // The pixel of a point of the component's mesh (y up).
    std::pair<int, int> Pixel(ComRec* c, int point) const
    {
        Point3 p;
        c->mesh->GetPoint(point, p);
        Float4x4 m;
        c->GetGlobalTransform(m);
        return EditorPaneTest::Pixel(m.TransformPoint(p));
    }
    void Hover(SimpleSolid* mesh, int kind, int index)
    {
        editor->hover->identity.SetMeshElement(kind, mesh, index);
        editor->hover->highlighted = true;
    }
    // A knife click with the hover on the element.
    void Click(SimpleSolid* mesh, int kind, int index, int button = 1, int x = 400, int y = 300)
    {
        if (mesh) Hover(mesh, kind, index);
        else editor->hover->Clear();
        EXPECT_TRUE(editor->KnifeClick(pane, x, y, button, true));
    }
    // Undo, Redo, Undo and Redo the last `steps` steps, checking the mesh
    // after each pass.
    void CheckUndoRedo(MeshCom* c, int steps)
    {
        for (int i = 0; i < steps; i++) editor->UndoRedoCommand(false);
        EXPECT_EQ(c->mesh->CheckConsistency(), 0) << "after Undo";
        for (int i = 0; i < steps; i++) editor->UndoRedoCommand(true);
        EXPECT_EQ(c->mesh->CheckConsistency(), 0) << "after Redo";
    }

    bool savedRightAngles = false;
    int savedMask = 0;
    ObjectEditorDisplay savedDisplay;
    FacingOptions savedFacing;
    MeshDrawFlags savedDrawFlags;
};

// ---- Knife ----

// The cube's front face is 4, 7, 6, 5: 4 and 6 are opposite corners, 4 and
// 7 neighbours.
TEST_F(KnifeTools, KnifeCutsAcrossAQuadButNotAlongItsSide)
{
    MeshCom* c = AddMesh(MakeCube());
    SimpleSolid* mesh = c->mesh.get();
    const int faces = mesh->faceCount, edges = mesh->edgeCount;
    Click(mesh, PICK_POINT, 4);
    KnifeState& knife = editor->state.knife;
    ASSERT_TRUE(knife.active);
    EXPECT_EQ(knife.startPoint, 4);

    PickIdentity pick;
    pick.SetMeshElement(PICK_POINT, mesh, 7);
    EXPECT_FALSE(knife.CanCutTo(pane, pick, 1, 1, false)) << "a neighbouring corner";
    pick.SetMeshElement(PICK_POINT, mesh, 4);
    EXPECT_FALSE(knife.CanCutTo(pane, pick, 1, 1, false)) << "the start itself";
    Click(mesh, PICK_POINT, 7);
    EXPECT_EQ(mesh->faceCount, faces);
    EXPECT_EQ(knife.startPoint, 4) << "a refused step keeps the start";

    Click(mesh, PICK_POINT, 6);
    EXPECT_EQ(c->mesh.get(), mesh);
    EXPECT_EQ(mesh->faceCount, faces + 1);
    EXPECT_EQ(mesh->edgeCount, edges + 1);
    EXPECT_NE(mesh->FindEdge(4, 6), 0);
    EXPECT_EQ(knife.startPoint, 6);
    EXPECT_EQ(knife.lastNewEdge, std::abs(mesh->FindSignedEdge(4, 6)));
    EXPECT_EQ(NewestStep(), "topo cut");
    EXPECT_EQ(LastStepRecords(object), std::vector<std::string>{"Edit Mesh"});
    EXPECT_EQ(mesh->CheckConsistency(), 0);

    editor->UndoRedoCommand(false);
    EXPECT_EQ(c->mesh->faceCount, faces);
    editor->UndoRedoCommand(true);
    EXPECT_EQ(c->mesh->faceCount, faces + 1);
}

// The pointer hovers over a mesh element only where the knife may go next,
// and a click there cuts.
TEST_F(KnifeTools, KnifeHoversOnlyWhereItMayCut)
{
    MeshCom* c = AddMesh(MakeGrid(1, 1), 5.0f);
    editor->tool = ToolTopoKnife;
    editor->state.hoverMeshNormal = editor->state.hoverMeshFast = true;
    editor->state.hoverComponentNormal = editor->state.hoverComponentFast = false;
    editor->state.hoverElementMask = 3;
    const auto [x0, y0] = Pixel(c, 0);
    editor->MouseMove(pane, x0, y0, 0);
    ASSERT_TRUE(editor->hover->highlighted);
    EXPECT_EQ(editor->hover->identity.kind, PICK_POINT);
    EXPECT_EQ(editor->hover->identity.index, 0);
    editor->MouseDown(pane, x0, y0, 1, true);
    ASSERT_TRUE(editor->state.knife.active);

    const auto [x1, y1] = Pixel(c, 1);
    editor->MouseMove(pane, x1, y1, 0);
    EXPECT_FALSE(editor->hover->highlighted) << "the neighbouring corner";
    const auto [x3, y3] = Pixel(c, 3);
    editor->MouseMove(pane, x3, y3, 0);
    ASSERT_TRUE(editor->hover->highlighted);
    EXPECT_EQ(editor->hover->identity.index, 3);
    EXPECT_TRUE(editor->state.knife.targetValid);
    ExpectNearPoint(editor->state.knife.rubberEnd, {5, 5, 0});
    editor->MouseDown(pane, x3, y3, 1, true);
    EXPECT_EQ(c->mesh->faceCount, 2);
    EXPECT_NE(c->mesh->FindEdge(0, 3), 0);
}

// Points that share no face: only a Ctrl step joins them, with a free edge;
// a Ctrl click in empty space adds a point at the start's depth.
TEST_F(KnifeTools, KnifeCtrlStepsJoinAnythingWithAFreeEdge)
{
    MeshCom* c = AddMesh(MakeGrid(3, 1), 5.0f);
    SimpleSolid* mesh = c->mesh.get();
    // Point 0 (0,0) and point 3 (15,0) share no face.
    Click(mesh, PICK_POINT, 0);
    PickIdentity far;
    far.SetMeshElement(PICK_POINT, mesh, 3);
    EXPECT_FALSE(editor->state.knife.CanCutTo(pane, far, 1, 1, false));
    EXPECT_TRUE(editor->state.knife.CanCutTo(pane, far, 1, 1, true));

    theKeyState.ctrl = true;
    const auto [x3, y3] = Pixel(c, 3);
    Click(nullptr, 0, 0, 1, x3, y3);
    EXPECT_NE(mesh->FindEdge(0, 3), 0) << "picked under the pointer and joined";
    EXPECT_EQ(editor->state.knife.startPoint, 3);

    const int points = mesh->pointCount;
    Click(nullptr, 0, 0, 1, x3 + 50, y3 + 30);
    theKeyState.ctrl = false;
    ASSERT_EQ(mesh->pointCount, points + 1);
    Point3 added;
    mesh->GetPoint(points, added);
    ExpectNearPoint(added, {20, 3, 0}, 1e-3f);
    EXPECT_NE(mesh->FindEdge(3, points), 0);
    EXPECT_EQ(editor->state.knife.startPoint, points);
    EXPECT_EQ(mesh->CheckConsistency(), 0);
    CheckUndoRedo(c, 2);
}

// A Ctrl step whose free edge completes a short loop of open edges closes it
// with a face, in the same undo step.
TEST_F(KnifeTools, KnifeCtrlStepClosesTheLoopItCompletes)
{
    MeshCom* c = AddMesh(MakeGrid(1, 1), 5.0f);
    SimpleSolid* mesh = c->mesh.get();
    Click(mesh, PICK_POINT, 1);
    theKeyState.ctrl = true;
    const auto [x, y] = Pixel(Point3{10, 2.5f, 0});
    Click(nullptr, 0, 0, 1, x, y);
    ASSERT_EQ(mesh->pointCount, 5);
    EXPECT_EQ(mesh->faceCount, 1) << "a lone free edge closes nothing";
    const auto [x3, y3] = Pixel(c, 3);
    Click(nullptr, 0, 0, 1, x3, y3);
    theKeyState.ctrl = false;
    EXPECT_EQ(mesh->faceCount, 2);
    EXPECT_GE(mesh->FindCornerOfPoint(1, 4), 0);
    EXPECT_EQ(mesh->CheckConsistency(), 0);
    EXPECT_EQ(LastStepRecords(object), std::vector<std::string>{"Edit Mesh"});
    editor->UndoRedoCommand(false);
    EXPECT_EQ(c->mesh->faceCount, 1);
    EXPECT_NE(c->mesh->FindEdge(1, 4), 0);
    editor->UndoRedoCommand(true);
    EXPECT_EQ(c->mesh->faceCount, 2);
}

// In a mirrored mesh the loop is closed on both sides, and the two faces are
// each other's mirror faces.
TEST_F(KnifeTools, KnifeCtrlStepClosesAMirroredLoopAndItsImage)
{
    MeshCom* c = AddMesh(MakeMirroredMesh(), 5.0f);
    SimpleSolid* mesh = c->mesh.get();
    const int faces = mesh->faceCount;
    Click(mesh, PICK_POINT, 1);
    theKeyState.ctrl = true;
    const auto [x, y] = Pixel(Point3{10, 2.5f, 0});
    Click(nullptr, 0, 0, 1, x, y);
    ASSERT_EQ(mesh->pointCount, 10) << "the new point 8 and its twin 9";
    const auto [x4, y4] = Pixel(c, 4);
    Click(nullptr, 0, 0, 1, x4, y4);
    theKeyState.ctrl = false;
    ASSERT_EQ(mesh->faceCount, faces + 2);
    const int face = FindFaceWithCorners(*mesh, {1, 4, 8}), image = FindFaceWithCorners(*mesh, {2, 5, 9});
    ASSERT_GE(face, 0);
    ASSERT_GE(image, 0);
    EXPECT_EQ(mesh->GetMirrorFace(face), image);
    EXPECT_EQ(mesh->GetMirrorFace(image), face);
    EXPECT_EQ(mesh->CheckConsistency(), 0);
    EXPECT_EQ(LastStepRecords(object), std::vector<std::string>{"Edit Mesh"});
    editor->UndoRedoCommand(false);
    EXPECT_EQ(c->mesh->faceCount, faces);
    editor->UndoRedoCommand(true);
    EXPECT_EQ(c->mesh->faceCount, faces + 2);
    EXPECT_EQ(c->mesh->CheckConsistency(), 0);
}

// With the default face side (front only) the pointer finds the points and
// edges of a mesh whose facing was never computed for the view (just made or
// converted): the pick brings the facing up to date first.
TEST_F(KnifeTools, KnifeHoverFindsAFreshMeshWithTheFrontSideOnly)
{
    Facing.selectFrontFacing = 1;
    Facing.selectBackFacing = 0;
    Facing.ignoreFacing = 0;
    MeshCom* c = AddMesh(MakeCube(), 5.0f);
    c->mesh->ComputeNormals();
    editor->tool = ToolTopoKnife;
    editor->state.hoverMeshNormal = editor->state.hoverMeshFast = true;
    editor->state.hoverComponentNormal = editor->state.hoverComponentFast = false;
    editor->state.hoverElementMask = 3;
    const auto [x, y] = Pixel(c, 6); // a corner: a point and three edges meet there
    editor->MouseMove(pane, x, y, 0);
    ASSERT_TRUE(editor->hover->highlighted);
    EXPECT_EQ(editor->hover->identity.mesh, c->mesh.get());
}

// The click table's cases that do nothing or end the cut, and Shift's dissolve.
TEST_F(KnifeTools, KnifeClicksCancelIgnoreAndDissolve)
{
    MeshCom* c = AddMesh(MakeGrid(2, 1), 5.0f);
    SimpleSolid* mesh = c->mesh.get();
    const int faces = mesh->faceCount;
    Click(mesh, PICK_POINT, 0, 2);
    EXPECT_FALSE(editor->state.knife.active) << "the middle button";
    theKeyState.shift = theKeyState.ctrl = true;
    Click(mesh, PICK_POINT, 0);
    EXPECT_FALSE(editor->state.knife.active) << "Shift and Ctrl";
    theKeyState.shift = theKeyState.ctrl = false;
    Click(nullptr, 0, 0);
    EXPECT_FALSE(editor->state.knife.active) << "off the mesh";

    Click(mesh, PICK_POINT, 0);
    ASSERT_TRUE(editor->state.knife.active);
    Click(mesh, PICK_POINT, 4, 2);
    EXPECT_TRUE(editor->state.knife.active) << "the middle button leaves the cut";
    Click(nullptr, 0, 0, 3);
    EXPECT_FALSE(editor->state.knife.active) << "a right click ends it";

    // The middle edge between the two quads: points 1 (5,0) and 4 (5,5).
    Click(mesh, PICK_POINT, 0);
    mesh->SelectPoint(2);
    theKeyState.shift = true;
    Click(mesh, PICK_EDGE, std::abs(mesh->FindSignedEdge(1, 4)));
    theKeyState.shift = false;
    EXPECT_FALSE(editor->state.knife.active);
    EXPECT_EQ(c->mesh->faceCount, faces - 1);
    EXPECT_EQ(c->mesh->CountSelectedPoints(), 0);
    EXPECT_EQ(NewestStep(), "dissolve edge");
    EXPECT_EQ(c->mesh->CheckConsistency(), 0);
}

// A right-button drag on a point, with no cut going, moves that point alone
// and leaves the knife the tool, with nothing selected.
TEST_F(KnifeTools, KnifeRightDragMovesTheHoveredPoint)
{
    MeshCom* c = AddMesh(MakeGrid(2, 1), 5.0f);
    editor->state.mode = MODE_POINT_EDIT;
    editor->SelectTool(ToolTopoKnife, true);
    c->mesh->SelectPoint(0);
    const auto [x, y] = Pixel(c, 4);
    Script(x, y, 20, 0);
    Click(c->mesh.get(), PICK_POINT, 4, 3, x, y);
    ExpectNearPoint(c->mesh->points[4], Point3{7, 5, 0}, 1e-3f);
    ExpectNearPoint(c->mesh->points[0], Point3{0, 0, 0}, 1e-3f);
    EXPECT_EQ(editor->tool, ToolTopoKnife);
    EXPECT_EQ(c->mesh->CountSelectedPoints(), 0);
    EXPECT_FALSE(editor->state.knife.active);
    EXPECT_EQ(NewestStep(), "move points");
    editor->UndoRedoCommand(false);
    ExpectNearPoint(c->mesh->points[4], Point3{5, 5, 0}, 1e-3f);
}

// Every fixture: a cut from an edge's middle across face 0, and from a
// corner to the opposite one; each step undone and redone.
TEST_F(KnifeTools, KnifeOnEveryFixtureLeavesAConsistentMesh)
{
    for (const MeshFixture& fixture : AllMeshFixtures()) {
        SCOPED_TRACE(fixture.name);
        object.undoList->Clear();
        MeshCom* c = AddMesh(fixture.make(), 5.0f);
        SimpleSolid* mesh = c->mesh.get();
        ASSERT_GE(mesh->GetFaceEdgeCount(0), 4);
        const int c0 = mesh->GetFacePoint(0, 0), c1 = mesh->GetFacePoint(0, 1),
                  c3 = mesh->GetFacePoint(0, 3);
        const int faces = mesh->faceCount;

        // From the middle of edge c0-c1 to c3.
        Point3 a, b;
        mesh->GetPoint(c0, a);
        mesh->GetPoint(c1, b);
        const auto [mx, my] = Pixel((a + b) * 0.5f);
        Hover(mesh, PICK_EDGE, std::abs(mesh->FindSignedEdge(c0, c1)));
        ASSERT_TRUE(editor->KnifeClick(pane, mx, my, 1, true));
        ASSERT_TRUE(editor->state.knife.active);
        const int split = editor->state.knife.startPoint;
        EXPECT_EQ(split, mesh->pointCount - (mesh->mirrored ? 2 : 1));
        Click(mesh, PICK_POINT, c3);
        EXPECT_NE(mesh->FindEdge(split, c3), 0);
        EXPECT_GT(mesh->faceCount, faces);
        EXPECT_EQ(mesh->CheckConsistency(), 0);
        CheckUndoRedo(c, 2);

        // Corner to opposite corner of the other piece.
        editor->state.knife.Reset();
        mesh = c->mesh.get();
        Click(mesh, PICK_POINT, c1);
        Click(mesh, PICK_POINT, c3);
        EXPECT_EQ(mesh->CheckConsistency(), 0);
        CheckUndoRedo(c, 2);
        editor->state.knife.Reset();
        object.DeleteComponent(c);
    }
}

// A start edge whose split fails (here a hover left on an edge the mesh no
// longer has) ends the cut: no start point is made up, nothing is recorded.
TEST_F(KnifeTools, KnifeFailedStartSplitEndsTheCut)
{
    MeshCom* c = AddMesh(MakeGrid(1, 1), 5.0f);
    SimpleSolid* mesh = c->mesh.get();
    const int points = mesh->pointCount;
    const size_t shown = Boxes().size();
    Click(mesh, PICK_EDGE, mesh->edgeCount + 3);
    KnifeState& knife = editor->state.knife;
    EXPECT_FALSE(knife.active);
    EXPECT_EQ(knife.startPoint, -1);
    EXPECT_EQ(knife.startKind, 0);
    EXPECT_EQ(mesh->pointCount, points);
    ASSERT_EQ(Boxes().size(), shown + 1);
    EXPECT_EQ(Boxes().back().text, "Error: edge cut failed.");
    EXPECT_EQ(NewestStep(), "(none)") << "nothing recorded";
    // The next click starts afresh.
    Click(mesh, PICK_POINT, 0);
    EXPECT_TRUE(knife.active);
    EXPECT_EQ(knife.startPoint, 0);
}

// Undo swaps the knife's mesh out of the object, and a new step frees it
// with the redo tail: the next click must not reach that mesh.
TEST_F(KnifeTools, KnifeLetsGoOfAMeshThatUndoSwappedOut)
{
    MeshCom* c = AddMesh(MakeGrid(2, 2), 5.0f);
    Click(c->mesh.get(), PICK_POINT, 0);
    Click(c->mesh.get(), PICK_POINT, 4);
    ASSERT_TRUE(editor->state.knife.active);
    editor->UndoRedoCommand(false);
    // A new step drops the redo tail and the mesh the knife was cutting.
    editor->BeginUndo("other");
    editor->AddUndoRecord(std::make_unique<UndoEditMesh>(c));
    editor->EndUndo();
    const int points = c->mesh->pointCount;
    theKeyState.ctrl = true;
    Click(nullptr, 0, 0, 1, 600, 500);
    theKeyState.ctrl = false;
    EXPECT_FALSE(editor->state.knife.active);
    EXPECT_EQ(c->mesh->pointCount, points);

    // The Undo command itself also resets the knife.
    Click(c->mesh.get(), PICK_POINT, 0);
    ASSERT_TRUE(editor->state.knife.active);
    WinEvent undo;
    undo.kind = WE_COMMAND;
    undo.code = CMD_EDIT_UNDO;
    editor->HandleCommand(&undo, pane);
    EXPECT_FALSE(editor->state.knife.active);
}

// ---- Add Edge ----

// A unit quad made 5 units wide: points 0 (0,0), 1 (5,0), 2 (0,5), 3 (5,5).
TEST_F(KnifeTools, AddEdgeNeedsRealTravelAndSplitsAFaceWhenSnapped)
{
    MeshCom* c = AddMesh(MakeGrid(1, 1), 5.0f);
    editor->tool = ToolAddEdge;
    const auto [x, y] = Pixel(c, 0);
    struct Case {
        const char* name;
        int dx, dy;
        int points, faces;
        int edgeTo;    // the far end of the new edge, -1 for none
        int edgeClass;
        const char* step;
    } cases[] = {
        {"3 right 1 up is not a move", 3, 1, 4, 1, -1, 0, "(none)"},
        {"3 right 2 up adds a free point", 3, 2, 5, 1, 4, kAddEdgeFreeClass, "add edge/point"},
        {"onto the opposite corner splits the face", 50, 50, 4, 2, 3, kAddEdgeSplitClass, "add edge/point"},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        object.undoList->Clear();
        const int edges = c->mesh->edgeCount;
        Hover(c->mesh.get(), PICK_POINT, 0);
        Script(x, y, k.dx, k.dy);
        editor->MouseDown(pane, x, y, 1, true);
        SimpleSolid* mesh = c->mesh.get();
        EXPECT_EQ(mesh->pointCount, k.points);
        EXPECT_EQ(mesh->faceCount, k.faces);
        EXPECT_EQ(NewestStep(), k.step);
        EXPECT_EQ(mesh->CheckConsistency(), 0);
        if (k.edgeTo < 0) {
            EXPECT_EQ(mesh->edgeCount, edges);
            continue;
        }
        EXPECT_EQ(EdgeClass(*mesh, 0, k.edgeTo), k.edgeClass);
        if (k.points == 5) {
            Point3 p;
            mesh->GetPoint(4, p);
            ExpectNearPoint(p, {0.3f, 0.2f, 0}, 1e-4f);
        }
        editor->UndoRedoCommand(false);
        EXPECT_EQ(c->mesh->pointCount, 4);
        EXPECT_EQ(c->mesh->faceCount, 1);
        EXPECT_EQ(c->mesh->FindEdge(0, k.edgeTo), 0);
        editor->UndoRedoCommand(true);
        EXPECT_EQ(c->mesh->faceCount, k.faces);
        editor->UndoRedoCommand(false);
    }
    // Released over a point already joined to the start: nothing.
    object.undoList->Clear();
    const auto [x1, y1] = Pixel(c, 1);
    Hover(c->mesh.get(), PICK_POINT, 0);
    Script(x, y, x1 - x, y1 - y);
    editor->MouseDown(pane, x, y, 1, true);
    EXPECT_EQ(c->mesh->pointCount, 4);
    EXPECT_EQ(NewestStep(), "(none)");
}

// A subdivision surface's cage is edited in the component's own frame and
// recorded, so the point lands under the pointer and Undo takes it away.
TEST_F(KnifeTools, AddEdgeOnAMovedTurnedSubdivisionSurface)
{
    auto* c = AddMesh<SubDivisionCom>(MakeGrid(1, 1), 5.0f);
    c->base.origin = {10, 0, 0};
    c->base.orientation = {0, 0, std::sin(0.25f * 3.14159265f), std::cos(0.25f * 3.14159265f)};  // 90 about z
    editor->tool = ToolAddEdge;
    const auto [x, y] = Pixel(c, 0);
    Hover(c->mesh.get(), PICK_POINT, 0);
    Script(x, y, 30, 0);
    editor->MouseDown(pane, x, y, 1, true);
    ASSERT_EQ(c->mesh->pointCount, 5);
    EXPECT_EQ(NewestStep(), "add edge/point");
    Point3 local;
    c->mesh->GetPoint(4, local);
    Float4x4 m;
    c->GetGlobalTransform(m);
    ExpectNearPoint(m.TransformPoint(local), {13, 0, 0}, 1e-3f);
    editor->UndoRedoCommand(false);
    EXPECT_EQ(c->mesh->pointCount, 4);
    EXPECT_EQ(c->mesh->FindEdge(0, 4), 0);
}

// Shift at the press starts a new component; one Undo removes it.
TEST_F(KnifeTools, AddEdgeWithShiftMakesANewComponent)
{
    editor->tool = ToolAddEdge;
    theKeyState.shift = true;
    plat::SetKeyHeld(plat::VK_SHIFT, true);
    Script(450, 350, 30, 0);
    editor->MouseDown(pane, 450, 350, 1, true);
    theKeyState.shift = false;
    plat::SetKeyHeld(plat::VK_SHIFT, false);
    ComRec* made = object.FirstComponent();
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->kind, SHAPE_MESH);
    EXPECT_EQ(made->mesh->pointCount, 2);
    EXPECT_EQ(EdgeClass(*made->mesh, 0, 1), kAddEdgeFreeClass);
    ExpectNearPoint(made->base.origin, {5, 5, 0}, 1e-3f);
    EXPECT_EQ(NewestStep(), "add edge/point");
    editor->UndoRedoCommand(false);
    EXPECT_EQ(object.FirstComponent(), nullptr);
}

// Every fixture: a free edge out of face 0's first corner, away from the mesh.
TEST_F(KnifeTools, AddEdgeOnEveryFixtureLeavesAConsistentMesh)
{
    editor->tool = ToolAddEdge;
    for (const MeshFixture& fixture : AllMeshFixtures()) {
        SCOPED_TRACE(fixture.name);
        object.undoList->Clear();
        MeshCom* c = AddMesh(fixture.make(), 5.0f);
        // A modelled corner: the axis points of a mirrored mesh take no edge.
        int start = -1;
        for (int k = 0; k < c->mesh->GetFaceEdgeCount(0) && start < 0; k++) {
            const int p = c->mesh->GetFacePoint(0, k);
            if (!c->mesh->IsOnMirrorAxis(p)) start = p;
        }
        ASSERT_GE(start, 0);
        const int points = c->mesh->pointCount;
        const auto [x, y] = Pixel(c, start);
        Hover(c->mesh.get(), PICK_POINT, start);
        Script(x, y, 0, 200);
        editor->MouseDown(pane, x, y, 1, true);
        EXPECT_EQ(c->mesh->pointCount, points + (c->mesh->mirrored ? 2 : 1));
        EXPECT_EQ(c->mesh->CheckConsistency(), 0);
        CheckUndoRedo(c, 1);
        object.DeleteComponent(c);
    }
}

// ---- Cut Faces ----

// A vertical line across each fixture's left part cuts the faces it crosses.
TEST_F(KnifeTools, CutFacesOnEveryFixtureCutsAndUndoes)
{
    editor->tool = ToolCutFaces;
    for (const MeshFixture& fixture : AllMeshFixtures()) {
        SCOPED_TRACE(fixture.name);
        object.undoList->Clear();
        MeshCom* c = AddMesh(fixture.make(), 5.0f);
        float lo = 1e9f, hi = -1e9f, bottom = 1e9f, top = -1e9f;
        for (int i = 0; i < c->mesh->pointCount; i++) {
            lo = std::min(lo, c->mesh->points[i].x);
            hi = std::max(hi, c->mesh->points[i].x);
            bottom = std::min(bottom, c->mesh->points[i].y);
            top = std::max(top, c->mesh->points[i].y);
        }
        const int faces = c->mesh->faceCount;
        const auto [x, y] = Pixel(Point3{lo + 0.37f * (hi - lo), bottom - 3, 0});
        const auto [ex, ey] = Pixel(Point3{lo + 0.37f * (hi - lo), top + 3, 0});
        Script(x, y, ex - x, ey - y);
        editor->MouseDown(pane, x, y, 1, true);
        EXPECT_GT(c->mesh->faceCount, faces);
        EXPECT_EQ(NewestStep(), "cut faces");
        EXPECT_EQ(c->mesh->CheckConsistency(), 0);
        editor->UndoRedoCommand(false);
        EXPECT_EQ(c->mesh->faceCount, faces);
        EXPECT_EQ(c->mesh->CheckConsistency(), 0);
        editor->UndoRedoCommand(true);
        EXPECT_GT(c->mesh->faceCount, faces);
        EXPECT_EQ(c->mesh->CheckConsistency(), 0);
        object.DeleteComponent(c);
    }
}

// Released outside the pane, or with start and end on one spot: no change.
TEST_F(KnifeTools, CutFacesCancelledOrEmptyChangesNothing)
{
    editor->tool = ToolCutFaces;
    MeshCom* c = AddMesh(MakeGrid(2, 1), 5.0f);
    const int faces = c->mesh->faceCount;
    const auto [x, y] = Pixel(Point3{2.5f, -3, 0});
    for (int i = 1; i <= 4; i++) Post(plat::WM_MOUSEMOVE, x, y + 20 * i);
    Post(plat::WM_MOUSEMOVE, 900, y + 80);
    Post(plat::WM_LBUTTONUP, 900, y + 80);
    editor->MouseDown(pane, x, y, 1, true);
    EXPECT_EQ(c->mesh->faceCount, faces);
    EXPECT_EQ(NewestStep(), "(none)");
    for (int i = 0; i < c->mesh->pointCount; i++) EXPECT_FALSE(c->mesh->GetPointFlags(i) & SP_HIGHLIGHT);
}

// While the ends lie on edges, guide points mark where the cut meets them:
// the start's from the first drag event, the end's while the end is on an
// edge (moved along with it, gone while it is not). Both are gone before the
// cut, which splits the two edges at the guides' places.
TEST_F(KnifeTools, CutFacesGuidePointsFollowTheSnappedEnds)
{
    SetComponentSelectMask(2);
    MeshCom* c = AddMesh(MakeGrid(2, 1), 5.0f);
    SimpleSolid* mesh = c->mesh.get();
    for (int f = 0; f < mesh->faceCount; f++) mesh->SelectFace(f);
    const int points = mesh->pointCount, faces = mesh->faceCount;
    // The top edge of the left quad comes before its bottom edge in the
    // edge list: splitting it first renumbers the bottom one.
    const int top = std::abs(mesh->FindSignedEdge(3, 4));
    ASSERT_LT(top, std::abs(mesh->FindSignedEdge(0, 1)));
    const auto [sx, sy] = Pixel(Point3{2.5f, 5, 0});
    PickIdentity pick;
    pick.SetMeshElement(PICK_EDGE, mesh, top);
    PointCutFaces3DCB cb;
    cb.Setup(editor, pane, &object, pick, false);
    cb.StartOnEdge(c, mesh, top, sx, sy);
    ASSERT_TRUE(cb.startOnEdge);
    cb.Begin(1);
    cb.Press(sx, sy);
    const auto guideAt = [&](int index, Point3 expected) {
        ASSERT_LT(index, mesh->pointCount);
        ExpectNearPoint(mesh->points[index], expected, 1e-3f);
        EXPECT_TRUE(mesh->GetPointFlags(index) & SP_HIGHLIGHT);
    };

    // The end on the bottom edge of the same quad: the cut crosses that quad
    // only.
    const auto [ex, ey] = Pixel(Point3{2.5f, 0, 0});
    cb.Drag(ex, ey);
    ASSERT_TRUE(cb.endOnEdge);
    ASSERT_EQ(mesh->pointCount, points + 2);
    guideAt(points, {2.5f, 5, 0});
    guideAt(points + 1, {2.5f, 0, 0});

    const auto [fx, fy] = Pixel(Point3{2.5f, -4, 0});
    cb.Drag(fx, fy);
    EXPECT_FALSE(cb.endOnEdge);
    EXPECT_EQ(mesh->pointCount, points + 1) << "a free end has no guide";
    guideAt(points, {2.5f, 5, 0});

    const auto [gx, gy] = Pixel(Point3{3.5f, 0, 0});
    cb.Drag(gx, gy);
    ASSERT_EQ(mesh->pointCount, points + 2);
    guideAt(points + 1, {3.5f, 0, 0});
    cb.Drag(ex, ey);
    ASSERT_EQ(mesh->pointCount, points + 2);
    guideAt(points + 1, {2.5f, 0, 0});

    cb.Finish();
    cb.CutAndFinish(nullptr, true);
    EXPECT_EQ(mesh->faceCount, faces + 1);
    ASSERT_EQ(mesh->pointCount, points + 2) << "the two split points, no guide left";
    Point3 a, b;
    mesh->GetPoint(points, a);
    mesh->GetPoint(points + 1, b);
    if (a.y > b.y) std::swap(a, b);
    ExpectNearPoint(a, {2.5f, 0, 0}, 1e-3f);
    ExpectNearPoint(b, {2.5f, 5, 0}, 1e-3f);
    EXPECT_NE(mesh->FindEdge(points, points + 1), 0) << "the cut joins them";
    for (int i = 0; i < mesh->pointCount; i++) EXPECT_FALSE(mesh->GetPointFlags(i) & SP_HIGHLIGHT);
    EXPECT_EQ(mesh->CheckConsistency(), 0);
}

// While one face side only is selectable (FaceSideFilter), the meshes'
// facing decides what is picked and cut, so a press of the Cut Faces tool
// (which always brings it up to date), of a face tool that picks
// (FastSelect) and the end of a view drag (command 671) bring it up to date
// for the view first.
TEST_F(KnifeTools, FacingFollowsTheViewWhileOneFaceSideIsSelectable)
{
    FastSelect = true;
    MeshCom* c = AddMesh(MakeCube(), 5.0f);
    SimpleSolid* mesh = c->mesh.get();
    mesh->ComputeNormals();
    const int frontFace = 1; // the side at z = +5, towards the front view's eye
    object.TransformMeshesForView(pane);
    const uint32_t seenFromFront = mesh->faces[frontFace].flags & FACE_BACK_FACING;
    const auto press = [&](int32_t tool) {
        editor->tool = tool;
        // A click far from the cube.
        Post(plat::WM_LBUTTONUP, 700, 550);
        editor->MouseDown(pane, 700, 550, 1, true);
    };
    const auto viewDragEnded = [&](int32_t) {
        WinEvent event;
        event.kind = WE_COMMAND;
        event.code = CMD_VIEW_DRAG_ENDED;
        editor->HandleCommand(&event, pane);
    };
    struct Case {
        const char* name;
        uint8_t front, back;
        std::function<void(int32_t)> act;
        int32_t tool;
    };
    const Case cases[] = {
        {"cut faces, front side only", 1, 0, press, ToolCutFaces},
        {"cut faces, back side only", 0, 1, press, ToolCutFaces},
        {"extrude faces, front side only", 1, 0, press, ToolExtrudeFaces},
        {"view drag ended, front side only", 1, 0, viewDragEnded, ToolSelect},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.name);
        // The facing as a back view left it.
        pane->SetViewType(VIEW_BACK);
        pane->SetEye({0, 0, -500});
        pane->UpdateMatrices();
        object.TransformMeshesForView(pane);
        ASSERT_NE(mesh->faces[frontFace].flags & FACE_BACK_FACING, seenFromFront);
        pane->SetViewType(VIEW_FRONT);
        pane->SetEye({0, 0, 500});
        pane->UpdateMatrices();

        Facing.selectFrontFacing = k.front;
        Facing.selectBackFacing = k.back;
        Facing.ignoreFacing = 0;
        k.act(k.tool);
        EXPECT_EQ(mesh->faces[frontFace].flags & FACE_BACK_FACING, seenFromFront);
    }
}

// A user's cut with the default face side (front only) across a mesh whose
// facing was never computed: the faces towards the view are cut.
TEST_F(KnifeTools, CutFacesWithTheFrontSideOnlyCutsAFreshMesh)
{
    editor->tool = ToolCutFaces;
    Facing.selectFrontFacing = 1;
    Facing.selectBackFacing = 0;
    Facing.ignoreFacing = 0;
    MeshCom* c = AddMesh(MakeCube(), 5.0f);
    c->mesh->ComputeNormals();
    const int faces = c->mesh->faceCount;
    const auto [x, y] = Pixel(Point3{-8, 1, 0});
    const auto [ex, ey] = Pixel(Point3{8, 2, 0});
    Script(x, y, ex - x, ey - y);
    editor->MouseDown(pane, x, y, 1, true);
    EXPECT_GT(c->mesh->faceCount, faces);
    EXPECT_EQ(NewestStep(), "cut faces");
    EXPECT_EQ(c->mesh->CheckConsistency(), 0);
}

} // namespace

