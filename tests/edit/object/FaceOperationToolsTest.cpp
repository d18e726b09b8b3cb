// The object editor's face operation tools (extrude, peak, bevel, bump, inset,
// shell, slide, extrude edges), driven by mouse messages queued on the
// graphics window before the drag loop takes them.
#include "edit/base/EditorPaneFixture.h"

#include "app/MouseDrag.h"
#include "foundation/ProgramSwitches.h"
#include "app/StatusWindow.h"
#include "draw/DrawerRoles.h"
#include "draw/pick/Pick3DGDI.h"
#include "edit/object/Edit3D.h"
#include "edit/object/Edit3DState.h"
#include "model/EditingSettings.h"
#include "edit/object/FaceOperationTools.h"
#include "edit/base/ViewPane.h"
#include "mesh/MeshDraw.h"
#include "mesh/MeshEditMap.h"
#include "model/ComponentDrawOptions.h"
#include "mesh/SimpleSolid.h"
#include "draw/Material.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/SubDivisionCom.h"
#include "platform/Input.h"
#include "support/DragFixtures.h"
#include "support/MeshFixtures.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <string>

namespace {

class FaceOperationTools : public EditorPaneTest {
protected:
    // The tool's drag from the pixel (x, y) by (dx, dy).
    void DragTool(int32_t tool, int x, int y, int dx, int dy, bool releaseOutside = false)
    {
        Script(x, y, dx, dy, releaseOutside);
        EXPECT_EQ(editor->StartFaceOperation(pane, x, y, 1, true, tool), 1);
    }
};

TEST_F(FaceOperationTools, ExtrudingACubesTopFaceIsOneStepThatUndoesAndRedoes)
{
    MeshCom* cube = AddMesh(MakeCube());
    cube->mesh->SelectFace(4);
    DragTool(ToolExtrudeFaces, 400, 300, 0, 20);  // 20 pixels up: 2 units
    EXPECT_EQ(cube->mesh->pointCount, 12);
    EXPECT_EQ(cube->mesh->faceCount, 10);
    EXPECT_EQ(cube->mesh->CheckConsistency(), 0);
    EXPECT_EQ(NewestStep(), "extrude faces");
    EXPECT_EQ(StatusRight(), "Length: 2");
    // The cap went up by the amount.
    float top = -1e9f;
    for (int p = 0; p < cube->mesh->pointCount; p++) {
        Point3 at;
        if (cube->mesh->GetPoint(p, at)) top = std::fmax(top, at.y);
    }
    EXPECT_NEAR(top, 3.0f, 1e-4f);

    ASSERT_TRUE(object.undoList->Undo(nullptr));
    EXPECT_EQ(cube->mesh->pointCount, 8);
    EXPECT_EQ(cube->mesh->faceCount, 6);
    ASSERT_TRUE(object.undoList->Redo(nullptr));
    EXPECT_EQ(cube->mesh->pointCount, 12);
    EXPECT_EQ(cube->mesh->faceCount, 10);
    EXPECT_EQ(cube->mesh->CheckConsistency(), 0);
}

TEST_F(FaceOperationTools, PointerTravelBecomesASnappedAmount)
{
    PointSSEditor3DCB cb;
    cb.unitsPerPixel = 0.01f;
    cb.x0 = 100;
    cb.y0 = 100;
    struct Case {
        int dx, dy;
        bool snap;
        float amount;
    } cases[] = {
        {10, -10, false, 0.0f},   // right and down cancel out
        {20, 5, false, 0.25f},    // right and up add up
        {74, 0, true, 0.5f},      // 0.74 to the nearer step
        {-75, 0, true, -1.0f},    // halves away from zero
        {74, 0, false, 0.74f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.dx << "," << c.dy);
        GridSnap = c.snap;
        GridSpacing = 0.5f;
        EXPECT_NEAR(cb.AmountAt(100 + c.dx, 100 + c.dy), c.amount, 1e-6f);
    }
}

TEST_F(FaceOperationTools, ReadOutFormatsByMagnitude)
{
    struct Case {
        float value;
        const char* text;
    } cases[] = {
        {0.0003f, "0"}, {-0.0004f, "0"}, {0.5f, "0.5000"}, {12.25f, "12.25"}, {-3.0f, "-3"},
        {std::numeric_limits<float>::quiet_NaN(), "0"}, {std::numeric_limits<float>::infinity(), "0"},
    };
    for (const Case& c : cases) EXPECT_EQ(FormatFaceOperationAmount(c.value), c.text) << c.value;
}

TEST_F(FaceOperationTools, UnitsPerPixelFollowTheViewAndTheRow)
{
    PointSSEditor3DCB cb;
    cb.Setup(editor, pane, &object, nullptr, &SimpleSolid::ExtrudeFaces, true, true, 1.0f, false);
    EXPECT_NEAR(cb.unitsPerPixel, 80.0f / 800.0f, 1e-7f);  // one view width per pane width
    cb.Setup(editor, pane, &object, nullptr, &SimpleSolid::Bevel, false, false, 10.0f, false);
    EXPECT_NEAR(cb.unitsPerPixel, 10.0f / 800.0f, 1e-7f);
}

// What ends without a step: a release outside, and a zero amount in the tools
// that need one. The extrude family keeps even a zero drag.
TEST_F(FaceOperationTools, DragsThatEndWithoutAStepPutTheMeshBack)
{
    struct Case {
        const char* name;
        int32_t tool;
        int dx, dy;
        bool outside;
        const char* step;
    } cases[] = {
        {"extrude released outside", ToolExtrudeFaces, 0, 20, true, "(none)"},
        {"extrude edges back at zero", ToolExtrudeEdges, 10, -10, false, "(none)"},
        {"extrude at zero still records", ToolExtrudeFaces, 10, -10, false, "extrude faces"},
        {"inset at zero still records", ToolInset, 10, -10, false, "inset faces"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        object.DeleteComponent(object.FirstComponent());
        object.undoList->Clear();
        MeshCom* grid = AddMesh(MakeGrid(2, 2));
        grid->mesh->SelectFace(0);
        grid->mesh->SelectEdge(1, true);
        auto before = grid->mesh->Clone();
        DragTool(c.tool, 400, 300, c.dx, c.dy, c.outside);
        EXPECT_EQ(NewestStep(), c.step);
        if (std::string(c.step) == "(none)") {
            EXPECT_EQ(DescribeMeshDifference(*before, *grid->mesh), "");
        }
        EXPECT_EQ(grid->mesh->CheckConsistency(), 0);
    }
}

// Every tool on every fixture, as a mesh and as a subdivision cage: a drag
// released outside the view leaves the mesh exactly as it was (flags and
// selection included); a kept drag is consistent, Undo gives back exactly the
// mesh before and Redo exactly the committed one.
TEST_F(FaceOperationTools, EveryToolGivesTheMeshBackExactlyOnCancelUndoAndRedo)
{
    const int32_t tools[] = {ToolExtrudeFaces, ToolExtrudeFacesConnected, ToolPeakFaces, ToolBevel,
                             ToolBump, ToolInset, ToolExtrudeEdges, ToolShell};
    for (const MeshFixture& fixture : AllMeshFixtures()) {
        for (int32_t tool : tools) {
            for (bool subdivision : {false, true}) {
                for (bool cancel : {true, false}) {
                    SCOPED_TRACE(fixture.name + " tool " + std::to_string(tool) + (subdivision ? " cage" : "") +
                                 (cancel ? " cancelled" : " kept"));
                    while (object.FirstComponent()) object.DeleteComponent(object.FirstComponent());
                    object.undoList->Clear();
                    MeshCom* com = AddMesh(fixture.make(), subdivision);
                    com->mesh->SelectFace(0);
                    com->mesh->SelectEdge(1, true);
                    com->mesh->SelectPoint(0);
                    // The shell picks the component under the pointer: a corner of face 0.
                    Point3 corner;
                    com->mesh->GetPoint(com->mesh->GetFacePoint(0, 0), corner);
                    const auto [x, y] = Pixel(corner * 0.98f);
                    const auto before = com->mesh->Clone();
                    DragTool(tool, x, y, 3, 2, cancel);
                    EXPECT_EQ(com->mesh->CheckConsistency(), 0);
                    if (cancel) {
                        EXPECT_EQ(NewestStep(), "(none)");
                        EXPECT_EQ(DescribeMeshDifference(*before, *com->mesh), "");
                        continue;
                    }
                    if (NewestStep() == "(none)") {
                        EXPECT_EQ(DescribeMeshDifference(*before, *com->mesh), "");
                        continue;
                    }
                    const auto committed = com->mesh->Clone();
                    ASSERT_TRUE(object.undoList->Undo(nullptr));
                    EXPECT_EQ(DescribeMeshDifference(*before, *com->mesh), "");
                    ASSERT_TRUE(object.undoList->Redo(nullptr));
                    EXPECT_EQ(DescribeMeshDifference(*committed, *com->mesh), "");
                    EXPECT_EQ(com->mesh->CheckConsistency(), 0);
                }
            }
        }
    }
}

// An operation that succeeds without a point to move still left its component
// on the working mesh: the commit hands that mesh over and records the
// source, and Undo brings the source back.
TEST_F(FaceOperationTools, ARecordWithoutMovedPointsIsCommittedToo)
{
    MeshCom* grid = AddMesh(MakeGrid(1, 1));
    SimpleSolid* source = grid->mesh.get();
    auto addPointOnly = [](SimpleSolid& mesh, MeshEditMap& record) {
        StoreDragClone(mesh, record).AddPoint({5, 5, 0});
        return true;
    };
    PointSSEditor3DCB cb;
    cb.Setup(editor, pane, &object, nullptr, addPointOnly, false, false, 1.0f, false);
    cb.Begin(1);
    cb.Press(400, 300);
    cb.Drag(410, 300);
    ASSERT_EQ(cb.RecordCount(), 1);
    EXPECT_NE(grid->mesh.get(), source);
    editor->BeginUndo("test");
    cb.Commit(editor->GetUndoList());
    editor->EndUndo();
    cb.ReleaseBuffers();
    EXPECT_EQ(grid->mesh->pointCount, 5);  // the working mesh is the component's now
    EXPECT_EQ(grid->mesh->CheckConsistency(), 0);
    ASSERT_TRUE(object.undoList->Undo(nullptr));
    EXPECT_EQ(grid->mesh->pointCount, 4);
}

TEST_F(FaceOperationTools, CtrlClickSelectsInsteadOfOperating)
{
    MeshCom* cube = AddMesh(MakeCube());
    theKeyState.ctrl = true;
    // The press is a selection click (its Ctrl sweep ends at the release).
    Post(plat::WM_LBUTTONUP, 400, 300);
    EXPECT_EQ(editor->StartFaceOperation(pane, 400, 300, 1, true, ToolExtrudeFaces), 1);
    EXPECT_EQ(cube->mesh->faceCount, 6);
    EXPECT_EQ(NewestStep(), "(none)");
}

TEST_F(FaceOperationTools, ShellRefusesMirroredMeshesAndNeedsAnAmount)
{
    MeshCom* mirrored = AddMesh(MakeMirroredMesh());
    auto before = mirrored->mesh->Clone();
    const auto [x, y] = Pixel({0.5f, 0.5f, 0});
    EXPECT_EQ(editor->StartShell(pane, x, y, 1, true), 1);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().text, "The shell tool doesn't work on mirrored shapes");
    EXPECT_EQ(DescribeMeshDifference(*before, *mirrored->mesh), "");

    object.DeleteComponent(mirrored);
    MeshCom* grid = AddMesh(MakeGrid(2, 2));
    const auto [gx, gy] = Pixel({0.5f, 0.5f, 0});
    DragTool(ToolShell, gx, gy, 10, -10);  // ends at zero: put back
    EXPECT_EQ(NewestStep(), "(none)");
    EXPECT_EQ(grid->mesh->pointCount, 9);
    DragTool(ToolShell, gx, gy, 0, 20);
    EXPECT_EQ(NewestStep(), "shell");
    EXPECT_GT(grid->mesh->pointCount, 9);
    EXPECT_EQ(grid->mesh->CheckConsistency(), 0);
}

TEST_F(FaceOperationTools, InsetWithShiftSetsTheFlagAndAFixedScale)
{
    theKeyState.shift = true;
    plat::SetKeyHeld(plat::VK_SHIFT, true);
    MeshCom* grid = AddMesh(MakeGrid(1, 1));
    grid->mesh->SelectFace(0);
    // 2 units per view width of 800 pixels, whatever the view's size.
    pane->SetViewSize(20.0f);
    pane->UpdateMatrices();
    DragTool(ToolInset, 400, 300, 40, 0);
    EXPECT_EQ(NewestStep(), "inset faces");
    EXPECT_EQ(grid->mesh->pointCount, 8);
    EXPECT_EQ(grid->mesh->CheckConsistency(), 0);
}

} // namespace

namespace {

// The slide hook measures the mesh's edges on the screen where the component
// sits: on a component turned a quarter about z, a drag to the right slides
// the middle point along the edge that shows to the right, local -y.
TEST_F(FaceOperationTools, SlideFollowsTheEdgeThatShowsUnderThePointer)
{
    editor->SetMode(MODE_POINT_EDIT, 0);
    // Points are drawn, and so picked, on faces of either side.
    const FacingOptions savedFacing = Facing;
    const MeshDrawFlags savedFlags = theMeshDrawFlags;
    Facing.selectBackFacing = Facing.selectFrontFacing = 1;
    theMeshDrawFlags.pointsShown = true;
    struct Case {
        const char* name;
        Point3 origin;
        bool turned;
        Point3 towards;  // the local direction the middle point slides
    } cases[] = {
        {"in place", {0, 0, 0}, false, {1, 0, 0}},
        {"moved", {20, 0, 0}, false, {1, 0, 0}},
        {"turned", {0, 0, 0}, true, {0, -1, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        while (object.FirstComponent()) object.DeleteComponent(object.FirstComponent());
        object.undoList->Clear();
        MeshCom* grid = AddMesh(MakeGrid(2, 2));
        grid->base.origin = c.origin;
        if (c.turned) grid->base.orientation = Quaternion{0, 0, std::sqrt(0.5f), std::sqrt(0.5f)};
        const Point3 middle = grid->GetWorldMatrix().TransformPoint({1, 1, 0});
        const auto [x, y] = Pixel(middle);
        Script(x, y, 40, 0);
        EXPECT_EQ(editor->StartSlide(pane, x, y, 1, true), 1);
        EXPECT_EQ(NewestStep(), "slide points");
        Point3 at;
        ASSERT_TRUE(grid->mesh->GetPoint(4, at));
        const Point3 moved = at - Point3{1, 1, 0};
        EXPECT_GT(Dot(moved, c.towards), 0.05f) << moved.x << ", " << moved.y;
        EXPECT_NEAR(moved.Length(), Dot(moved, c.towards), 1e-4f);
        EXPECT_EQ(grid->mesh->CheckConsistency(), 0);
    }
    Facing = savedFacing;
    theMeshDrawFlags = savedFlags;
}

} // namespace
