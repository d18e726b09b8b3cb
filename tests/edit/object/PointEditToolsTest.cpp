// The Point Edit mode's tools: the point snapshot and its groups, element
// picking and selection, and the move, rotate and scale drags, driven by
// mouse messages queued on the graphics window before the drag loop runs.
#include "edit/base/EditorPaneFixture.h"

#include "app/MouseDrag.h"
#include "foundation/ProgramSwitches.h"
#include "app/StatusWindow.h"
#include "draw/DrawerRoles.h"
#include "draw/pick/Pick3DGDI.h"
#include "edit/object/Edit3D.h"
#include "edit/object/Edit3DState.h"
#include "model/EditingSettings.h"
#include "edit/object/PointEditHelpers.h"
#include "edit/object/PointRotateTool.h"
#include "edit/object/PointScaleTool.h"
#include "edit/base/ViewPane.h"
#include "mesh/SimpleSolid.h"
#include "draw/Material.h"
#include "model/MeshCom.h"
#include "model/UndoEditMesh.h"
#include "model/Object.h"
#include "platform/Constants.h"
#include "platform/Input.h"
#include "support/ComponentFixtures.h"
#include "support/MeshFixtures.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace {

::testing::AssertionResult Near(const Point3& a, const Point3& b, float tolerance = 1e-4f)
{
    if ((a - b).Length() <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

Point3 At(const SimpleSolid& mesh, int n)
{
    Point3 p;
    mesh.GetPoint(n, p);
    return p;
}

// The object editor in Point Edit mode on one front pane, `scale` pixels a
// unit with the origin in the middle.
class PointEditTools : public EditorPaneTest {
protected:
    void SetUp() override
    {
        EditorPaneTest::SetUp();
        savedKinds = ElementKinds;
        ElementKinds = ElementKindSwitches{};
        savedFacing = Facing;
        Facing.selectBackFacing = Facing.selectFrontFacing = 1;
        editor->SetMode(MODE_POINT_EDIT, 0);
        Resize(400, 400, 50.0f);
    }
    void TearDown() override
    {
        ElementKinds = savedKinds;
        Facing = savedFacing;
        EditorPaneTest::TearDown();
    }
    void Resize(int w, int h, float pixelsPerUnit)
    {
        scale = pixelsPerUnit;
        frame->graphicsHeight = h;
        graphics->SetRect(0, 0, w, h);
        pane = graphics->currentPane;
        ASSERT_NE(pane, nullptr);
        pane->SetViewType(VIEW_FRONT);
        pane->SetViewSize(w / scale);
        pane->SetCenter({0, 0, 0});
        pane->SetEye({0, 0, 500});
        pane->shading = 0;
        pane->UpdateMatrices();
    }
    MeshCom* AddMesh(std::unique_ptr<SimpleSolid> mesh, const char* name = "mesh")
    {
        auto* component = new MeshCom();
        component->SetName(name);
        component->mesh = std::move(mesh);
        if (component->mesh->materialCount == 0) component->mesh->SetMaterialCount(1, &material);
        component->mesh->ComputeNormals();
        object.AddComponent(component);
        component->Select();
        return component;
    }
    std::pair<int, int> Pixel(const Point3& p) const
    {
        return {static_cast<int>(std::lround(pane->left + (pane->right - pane->left) / 2 + p.x * scale)),
                static_cast<int>(std::lround(pane->bottom + (pane->top - pane->bottom) / 2 + p.y * scale))};
    }
    void Post(uint32_t message, int x, int y, int button = 1)
    {
        const uint32_t held = button == 2 ? plat::MK_MBUTTON : button == 3 ? plat::MK_RBUTTON : plat::MK_LBUTTON;
        plat::PostMessage(graphics->GetHwnd(), message, plat::MouseKeyFlags() | held,
                          plat::MakeLParam(x, frame->graphicsHeight - 1 - y));
    }
    // Moves in four steps by (dx, dy) from the press, released at the end.
    void Script(int x, int y, int dx, int dy, int button = 1, bool releaseOutside = false)
    {
        for (int step = 1; step <= 4; step++) Post(plat::WM_MOUSEMOVE, x + dx * step / 4, y + dy * step / 4, button);
        const uint32_t up = button == 2 ? plat::WM_MBUTTONUP : button == 3 ? plat::WM_RBUTTONUP : plat::WM_LBUTTONUP;
        if (releaseOutside) {
            Post(plat::WM_MOUSEMOVE, pane->right + 20, y, button);
            Post(up, pane->right + 20, y, button);
        } else {
            Post(up, x + dx, y + dy, button);
        }
    }
    void ClearObject()
    {
        while (ComRec* first = object.FirstComponent()) object.DeleteComponent(first);
        if (object.undoList) object.undoList->Clear();
    }

    float scale = 50.0f;
    ElementKindSwitches savedKinds;
    FacingOptions savedFacing;
};

// ---- The snapshot and its groups ----

TEST_F(PointEditTools, GroupsArePiecesJoinedBySelectedEdgesPlusOneGroupOfLoosePoints)
{
    struct Case {
        const char* name;
        std::vector<int> faces, points;
        bool onePerEntry;
        std::vector<int> groupSizes;  // in order
    } cases[] = {
        // Cube faces 0 (back) and 1 (front) share no edge.
        {"two opposite cube faces", {0, 1}, {}, false, {4, 4}},
        {"the same, one group per mesh", {0, 1}, {}, true, {8}},
        {"a face plus three loose points", {}, {}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearObject();
        if (std::string(c.name).find("loose") == std::string::npos) {
            MeshCom* cube = AddMesh(MakeCube());
            for (int f : c.faces) cube->mesh->SelectFace(f);
            PointEditSelection selection(&object);
            EXPECT_EQ(selection.selectedCount, 8);
            selection.Regroup(c.onePerEntry);
            std::vector<int> sizes;
            for (const PointGroup& g : selection.groups) sizes.push_back(g.count);
            EXPECT_EQ(sizes, c.groupSizes);
        } else {
            // A 4 x 1 grid: face 0 selected, points 3, 4 and 9 loose (3 is a
            // corner of face 0's neighbour, not joined by a selected edge).
            MeshCom* grid = AddMesh(MakeGrid(4, 1));
            grid->mesh->SelectFace(0);
            for (int p : {3, 4, 9}) grid->mesh->SelectPoint(p);
            PointEditSelection selection(&object);
            selection.Regroup(false);
            ASSERT_EQ(selection.groupTotal, 2);
            EXPECT_EQ(selection.groups[0].count, 4);
            EXPECT_EQ(selection.groups[1].count, 3);
            // The loose group's centre is the mean of its points and its
            // normal the default (no selected face starts at its points).
            EXPECT_TRUE(Near(selection.groups[1].centre, (Point3{3, 0, 0} + Point3{4, 0, 0} + Point3{4, 1, 0}) * (1.0f / 3)));
            EXPECT_TRUE(Near(selection.groups[1].normal, {0, 0, 1}));
            EXPECT_TRUE(Near(selection.groups[0].centre, {0.5f, 0.5f, 0}));
            // The per-point arrays follow the group order.
            for (int i = 0; i < 7; i++)
                EXPECT_TRUE(Near(selection.entries[0].savedPosition[size_t(i)],
                                 At(*grid->mesh, selection.entries[0].pointIndex[size_t(i)])));
        }
    }
    // An object with nothing selected: an empty snapshot that records nothing.
    ClearObject();
    AddMesh(MakeCube());
    PointEditSelection empty(&object);
    EXPECT_EQ(empty.selectedCount, 0);
    empty.Regroup(false);
    EXPECT_EQ(empty.groupTotal, 0);
    UndoObj* before = object.undoList->current;
    empty.CommitWithUndo(object.undoList.get());
    EXPECT_EQ(object.undoList->current, before);
}

// ---- Scale ----

// 50 pixels right and 50 up in a 400-pixel pane: factor e, each selected
// face about its own centre; one step, and Undo brings back the positions
// and the selection.
TEST_F(PointEditTools, UniformScaleScalesEachPieceAboutItsOwnCentre)
{
    MeshCom* cube = AddMesh(MakeCube());
    cube->mesh->SelectFace(0);
    cube->mesh->SelectFace(1);
    const float e = std::exp(1.0f);
    Script(200, 200, 50, 50);
    ASSERT_EQ(editor->StartScalePoints(pane, 200, 200, 1, true, true), 1);
    EXPECT_EQ(NewestStep(), "scale points");
    EXPECT_EQ(LastStepRecords(object), std::vector<std::string>{"Edit Mesh"});
    for (int n = 0; n < 8; n++) {
        const Point3 p = At(*cube->mesh, n);
        EXPECT_NEAR(std::fabs(p.x), e, 1e-4) << n;
        EXPECT_NEAR(std::fabs(p.y), e, 1e-4) << n;
        EXPECT_NEAR(std::fabs(p.z), 1.0f, 1e-5) << n << ": each face keeps its own plane";
    }
    EXPECT_EQ(frame->GetStatusWindow()->rightText, "Scale factor: 2.718");
    editor->UndoRedoCommand(false);
    for (int n = 0; n < 8; n++) {
        const Point3 p = At(*cube->mesh, n);
        EXPECT_TRUE(Near({std::fabs(p.x), std::fabs(p.y), std::fabs(p.z)}, {1, 1, 1})) << n;
    }
    EXPECT_EQ(Selected(*cube->mesh, 'f'), (std::vector<int>{0, 1}));
    editor->UndoRedoCommand(true);
    EXPECT_NEAR(std::fabs(At(*cube->mesh, 0).x), e, 1e-4);
    EXPECT_EQ(cube->mesh->CheckConsistency(), 0);
}

TEST_F(PointEditTools, ScaleFactorsAreClampedAndSnapped)
{
    struct Case {
        float exponent;
        bool snap;
        float factor;
    } cases[] = {
        {1.0f, false, std::exp(1.0f)}, {-1.0f, false, std::exp(-1.0f)}, {5.0f, false, 20.0f},
        {-5.0f, false, 0.05f},         {1.0f, true, 2.7f},              {-5.0f, true, 0.1f},
    };
    for (const Case& c : cases) {
        GridSnap = c.snap;
        EXPECT_NEAR(PointScaleFactor(c.exponent), c.factor, 1e-5) << c.exponent << (c.snap ? " snapped" : "");
    }
}

// A Non-Uniform drag with only X enabled stretches along the screen's
// horizontal; released outside nothing changes and nothing is recorded.
TEST_F(PointEditTools, NonUniformScaleFollowsTheEnabledAxesAndCancelsOutside)
{
    const auto axes = std::make_tuple(AxisEnabledX, AxisEnabledY, AxisEnabledZ);
    AxisEnabledX = true;
    AxisEnabledY = false;
    MeshCom* grid = AddMesh(MakeGrid(2, 1));
    grid->mesh->SelectFace(0);
    Script(200, 200, 50, 50);
    ASSERT_EQ(editor->StartScalePoints(pane, 200, 200, 1, true, false), 1);
    // Face 0 spans x 0..1, y 0..1: scaled along x about x = 0.5 by
    // exp(50 x 4 / 400); the vertical travel counts for nothing.
    const float e = std::exp(0.5f);
    EXPECT_TRUE(Near(At(*grid->mesh, 0), {0.5f - e / 2, 0, 0}));
    EXPECT_TRUE(Near(At(*grid->mesh, 4), {0.5f + e / 2, 1, 0}));
    EXPECT_EQ(frame->GetStatusWindow()->rightText, "Scale factors: (1.649, 1, 1)");

    editor->UndoRedoCommand(false);
    UndoObj* newest = object.undoList->current;
    Script(200, 200, 50, 0, 1, true);
    const Point3 before = At(*grid->mesh, 0);
    editor->StartScalePoints(pane, 200, 200, 1, true, false);
    EXPECT_TRUE(Near(At(*grid->mesh, 0), before));
    EXPECT_EQ(object.undoList->current, newest);
    std::tie(AxisEnabledX, AxisEnabledY, AxisEnabledZ) = axes;
}

// ---- Move ----

TEST_F(PointEditTools, MoveDragsTheSelectionAsOneStep)
{
    MeshCom* grid = AddMesh(MakeGrid(2, 1));
    grid->mesh->SelectFace(1);  // points 1, 2, 4, 5
    Script(200, 200, 25, -50);  // half a unit right, one down
    ASSERT_EQ(editor->StartMovePoints(pane, 200, 200, 1, true), 1);
    EXPECT_EQ(NewestStep(), "move points");
    EXPECT_TRUE(Near(At(*grid->mesh, 2), {2.5f, -1, 0}));
    EXPECT_TRUE(Near(At(*grid->mesh, 4), {1.5f, 0, 0}));
    EXPECT_TRUE(Near(At(*grid->mesh, 0), {0, 0, 0})) << "unselected points stay";
    editor->UndoRedoCommand(false);
    EXPECT_TRUE(Near(At(*grid->mesh, 2), {2, 0, 0}));

    // One point: its position is on the status line.
    grid->mesh->DeselectAllFaces();
    grid->mesh->DeselectAllPoints();
    grid->mesh->SelectPoint(0);
    Script(200, 200, 50, 0);
    editor->StartMovePoints(pane, 200, 200, 1, true);
    EXPECT_TRUE(Near(At(*grid->mesh, 0), {1, 0, 0}));
    EXPECT_EQ(frame->GetStatusWindow()->rightText, "Position: (1, 0, 0)");
}

// In a mirrored mesh the twin of a moved point follows mirrored and a point
// on the mirror axis keeps x = 0; dragging a twin moves the modelled point
// the mirrored way.
TEST_F(PointEditTools, MoveKeepsMirrorTwinsAndAxisPoints)
{
    MeshCom* mirrored = AddMesh(MakeMirroredMesh());
    SimpleSolid& mesh = *mirrored->mesh;
    mesh.SelectPoint(4);  // M1 (1, 1, 0), twin T1 is point 5
    mesh.SelectPoint(3);  // A1 (0, 1, 0), on the axis
    Script(200, 200, 25, 10);
    ASSERT_EQ(editor->StartMovePoints(pane, 200, 200, 1, true), 1);
    EXPECT_TRUE(Near(At(mesh, 4), {1.5f, 1.2f, 0}));
    EXPECT_TRUE(Near(At(mesh, 5), {-1.5f, 1.2f, 0}));
    EXPECT_TRUE(Near(At(mesh, 3), {0, 1.2f, 0}));
    EXPECT_EQ(mirrored->mesh->CheckConsistency(), 0);

    // Pressed on the twin (FastSelect picks it): the twins lead.
    FastSelect = true;
    SimpleSolid& now = *mirrored->mesh;
    const auto [tx, ty] = Pixel(At(now, 5));
    Script(tx, ty, -25, 0);
    ASSERT_EQ(editor->StartMovePoints(pane, tx, ty, 1, true), 1);
    EXPECT_TRUE(Near(At(*mirrored->mesh, 5), {-2.0f, 1.2f, 0}));
    EXPECT_TRUE(Near(At(*mirrored->mesh, 4), {2.0f, 1.2f, 0}));
}

// A move's undo step keeps only the moved points (the twins that followed
// included), not a copy of the mesh; Undo and Redo put them back with the
// normals around them made again, exactly as before and after.
TEST_F(PointEditTools, MoveUndoKeepsOnlyTheMovedPointsAndRestoresTheShading)
{
    MeshCom* mirrored = AddMesh(MakeMirroredMesh());
    mirrored->Build();
    auto original = mirrored->mesh->Clone();
    mirrored->mesh->SelectPoint(4);  // twin 5 follows
    Script(200, 200, 0, 40);
    ASSERT_EQ(editor->StartMovePoints(pane, 200, 200, 1, true), 1);
    auto* record = dynamic_cast<UndoMovePoints*>(object.undoList->current->previous);
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->points, (std::vector<int32_t>{4, 5}));
    mirrored->RebuildIfNeeded();
    auto moved = mirrored->mesh->Clone();
    moved->ComputeNormals();

    auto expectShading = [](const SimpleSolid& got, const SimpleSolid& want) {
        ASSERT_EQ(got.faceCount, want.faceCount);
        for (int p = 0; p < want.pointCount; p++) EXPECT_TRUE(Near(At(got, p), At(want, p))) << "point " << p;
        for (int f = 0; f < want.faceCount; f++)
            for (int k = 0; k < want.faces[f].edgeCount; k++)
                EXPECT_TRUE(Near(got.normals[got.indexPool[got.faces[f].normalBase + k]],
                                 want.normals[want.indexPool[want.faces[f].normalBase + k]]))
                    << "face " << f << " corner " << k;
    };
    editor->UndoRedoCommand(false);
    EXPECT_EQ(mirrored->rebuild, 0) << "nothing left to remake";
    expectShading(*mirrored->mesh, *original);
    editor->UndoRedoCommand(true);
    expectShading(*mirrored->mesh, *moved);
    EXPECT_EQ(mirrored->mesh->CheckConsistency(), 0);
}

// ---- Rotate ----

// "rotate x 90" turns a selected face about an x axis through its own centre.
TEST_F(PointEditTools, RotateByAngleTurnsEachPieceAboutItsCentre)
{
    MeshCom* cube = AddMesh(MakeCube());
    cube->mesh->SelectFace(1);  // front, z = 1
    cube->mesh->SelectFace(0);  // back, z = -1
    editor->BeginUndo("rotate x 90");
    editor->RotateSelectedPoints(pane, {1, 0, 0}, 90.0f);
    editor->EndUndo();
    EXPECT_EQ(NewestStep(), "rotate x 90");
    for (int n = 0; n < 8; n++) {
        const Point3 p = At(*cube->mesh, n);
        EXPECT_NEAR(std::fabs(p.x), 1.0f, 1e-5) << n;
        EXPECT_NEAR(p.y, 0.0f, 1e-5) << n << ": each face turned upright about its own centre";
        EXPECT_NEAR(std::fabs(std::fabs(p.z) - 1.0f), 1.0f, 1e-5) << n;
    }
    editor->UndoRedoCommand(false);
    EXPECT_NEAR(std::fabs(At(*cube->mesh, 0).y), 1.0f, 1e-5);
}

// A drag of R pixels (300 in a small pane) is one full turn; the middle
// button turns about the piece's face normal. On a turned component with
// object coordinates the normal is the component's own, so a face spins in
// its own plane.
TEST_F(PointEditTools, RotateDragTurnsAboutTheFaceNormalInTheComponentsFrame)
{
    MeshCom* cube = AddMesh(MakeCube());
    cube->base.orientation.SetAxisAngle({0, 1, 0}, 3.14159265f / 2);
    cube->mesh->SelectFace(1);  // local +z
    CoordinateSystem = COORDINATES_OBJECT;
    // 75 pixels at 2 pi / 300 a pixel, twice as fast about the normal: a half turn.
    Script(200, 200, 75, 0, 2);
    ASSERT_EQ(editor->StartRotatePoints(pane, 200, 200, 2, true), 1);
    EXPECT_EQ(NewestStep(), "rotate");
    int moved = 0;
    for (int n = 0; n < 8; n++) {
        const Point3 p = At(*cube->mesh, n);
        if (p.z > 0) {
            EXPECT_NEAR(p.z, 1.0f, 1e-4) << n << ": the face stays in its plane";
            EXPECT_NEAR(std::fabs(p.x), 1.0f, 1e-4) << n;
            EXPECT_NEAR(std::fabs(p.y), 1.0f, 1e-4) << n;
        }
    }
    // Corner (1, 1, 1) went to (-1, -1, 1).
    for (int n = 0; n < 8; n++) {
        Point3 before;
        MakeCube()->GetPoint(n, before);
        if (before.z > 0 && Near(At(*cube->mesh, n), {-before.x, -before.y, 1})) moved++;
    }
    EXPECT_EQ(moved, 4);
}

TEST_F(PointEditTools, RotateDragOfRPixelsIsAFullTurnAndOutsideCancels)
{
    MeshCom* grid = AddMesh(MakeGrid(1, 1));
    grid->mesh->SelectFace(0);
    Script(200, 200, 0, 75);  // a quarter turn about the screen x axis
    ASSERT_EQ(editor->StartRotatePoints(pane, 200, 200, 1, true), 1);
    // The quad (centre 0.5, 0.5, 0) turned upright: y = 0.5 for every corner.
    for (int n = 0; n < 4; n++) EXPECT_NEAR(At(*grid->mesh, n).y, 0.5f, 1e-4) << n;
    editor->UndoRedoCommand(false);
    Script(200, 200, 0, 75, 1, true);
    editor->StartRotatePoints(pane, 200, 200, 1, true);
    EXPECT_TRUE(Near(At(*grid->mesh, 3), {1, 1, 0}));
}

// ---- Picking and selection ----

TEST_F(PointEditTools, ClickSelectsThePointEdgeOrFaceUnderThePointer)
{
    MeshCom* grid = AddMesh(MakeGrid(2, 2));
    SimpleSolid* mesh = grid->mesh.get();
    const int bottomEdge = mesh->FindEdge(0, 1);
    struct Case {
        const char* name;
        Point3 at;
        int button;
        std::vector<int> points, edges, faces;  // selected afterwards
    } cases[] = {
        {"a point", {1, 1, 0}, 1, {4}, {}, {}},
        {"an edge replaces it", {0.5f, 0, 0}, 1, {0, 1}, {bottomEdge}, {}},
        {"a face is added with button 3", {0.5f, 0.5f, 0}, 3, {0, 1}, {bottomEdge}, {0}},
        {"button 2 removes the face", {0.5f, 0.5f, 0}, 2, {0, 1}, {bottomEdge}, {}},
        {"button 3 on empty space changes nothing", {3, 3, 0}, 3, {0, 1}, {bottomEdge}, {}},
        {"button 1 on empty space clears everything", {3, 3, 0}, 1, {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [x, y] = Pixel(c.at);
        ASSERT_EQ(editor->ClickSelectPoints(pane, x, y, c.button, true), 1);
        EXPECT_EQ(Selected(*mesh, 'p'), c.points);
        EXPECT_EQ(Selected(*mesh, 'e'), c.edges);
        EXPECT_EQ(Selected(*mesh, 'f'), c.faces);
    }
}

TEST_F(PointEditTools, RubberBandSelectsTheEnabledKindsAndCtrlSweepsAdd)
{
    MeshCom* grid = AddMesh(MakeGrid(2, 2));
    SimpleSolid* mesh = grid->mesh.get();
    // Points only: a band around face 0 takes its corners and nothing else.
    SetComponentSelectMask(1);
    const auto [x0, y0] = Pixel({-0.2f, -0.2f, 0});
    const auto [x1, y1] = Pixel({1.2f, 1.2f, 0});
    Script(x0, y0, x1 - x0, y1 - y0);
    ASSERT_EQ(editor->DragSelectPointsRect(pane, x0, y0, 1, true), 1);
    EXPECT_EQ(Selected(*mesh, 'p'), (std::vector<int>{0, 1, 3, 4}));
    EXPECT_TRUE(Selected(*mesh, 'f').empty());
    // Faces too, with button 3: face 0 is added. The band takes the faces of
    // the side the back-face switch names, and the grid looks at the eye.
    SetComponentSelectMask(5);
    Facing.selectBackFacing = 0;
    Script(x0, y0, x1 - x0, y1 - y0, 3);
    editor->DragSelectPointsRect(pane, x0, y0, 3, true);
    EXPECT_EQ(Selected(*mesh, 'f'), (std::vector<int>{0}));
    // Button 2 deselects what the band encloses; released outside nothing changes.
    const auto [bx, by] = Pixel({-0.2f, -0.2f, 0});
    const auto [ex, ey] = Pixel({0.2f, 0.2f, 0});
    Script(bx, by, ex - bx, ey - by, 2);
    editor->DragSelectPointsRect(pane, bx, by, 2, true);
    EXPECT_EQ(Selected(*mesh, 'p'), (std::vector<int>{1, 3, 4}));
    Script(x0, y0, x1 - x0, y1 - y0, 1, true);
    editor->DragSelectPointsRect(pane, x0, y0, 1, true);
    EXPECT_EQ(Selected(*mesh, 'p'), (std::vector<int>{1, 3, 4}));

    // Ctrl with button 1: the pressed point alone, then every point crossed.
    SetComponentSelectMask(1);
    theKeyState.ctrl = true;
    const auto [px, py] = Pixel({0, 2, 0});
    const auto [qx, qy] = Pixel({2, 2, 0});
    Script(px, py, qx - px, qy - py);
    ASSERT_EQ(editor->ClickSelectPoints(pane, px, py, 1, true), 1);
    theKeyState.ctrl = false;
    EXPECT_EQ(Selected(*mesh, 'p'), (std::vector<int>{6, 7, 8}));
}

// The press goes to the tool of Point Edit mode.
TEST_F(PointEditTools, MouseDownDispatchesThePointEditTools)
{
    MeshCom* grid = AddMesh(MakeGrid(1, 1));
    grid->mesh->SelectPoint(0);
    editor->SelectTool(ToolMove, 0);
    ASSERT_EQ(editor->mode, MODE_POINT_EDIT);
    Script(200, 200, 50, 0);
    editor->MouseDown(pane, 200, 200, 1, true);
    EXPECT_TRUE(Near(At(*grid->mesh, 0), {1, 0, 0}));
    EXPECT_EQ(NewestStep(), "move points");
}

// Every drag tool on every fixture mesh leaves a consistent mesh after the
// commit, Undo and Redo.
TEST_F(PointEditTools, EveryToolLeavesEveryFixtureConsistent)
{
    for (const MeshFixture& fixture : AllMeshFixtures()) {
        for (int which = 0; which < 3; which++) {
            SCOPED_TRACE(fixture.name + " tool " + std::to_string(which));
            ClearObject();
            MeshCom* component = AddMesh(fixture.make());
            component->mesh->SelectFace(0);
            Script(200, 200, 30, 20);
            if (which == 0) editor->StartMovePoints(pane, 200, 200, 1, true);
            else if (which == 1) editor->StartRotatePoints(pane, 200, 200, 1, true);
            else editor->StartScalePoints(pane, 200, 200, 1, true, true);
            EXPECT_EQ(component->mesh->CheckConsistency(), 0);
            editor->UndoRedoCommand(false);
            EXPECT_EQ(component->mesh->CheckConsistency(), 0);
            editor->UndoRedoCommand(true);
            EXPECT_EQ(component->mesh->CheckConsistency(), 0);
        }
    }
}

} // namespace
