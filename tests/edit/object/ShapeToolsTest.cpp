// The object editor's shape-adding tools (Add Sphere, Cube, Cylinder, Warp
// Modifier, Add Primitive Mesh, Add N-gon), driven by mouse messages queued
// on the graphics window before the drag loop takes them.
#include "edit/base/EditorPaneFixture.h"

#include "anim/curves/Bezier.h"
#include "app/StatusWindow.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/PickListDialogs.h"
#include "draw/DrawerRoles.h"
#include "draw/pick/Pick3DGDI.h"
#include "edit/object/Edit3D.h"
#include "edit/object/Edit3DState.h"
#include "model/EditingSettings.h"
#include "edit/object/PrimitiveTools.h"
#include "edit/object/PlugInShapeTool.h"
#include "edit/script/ScriptEdit.h"
#include "model/ParametericPlugInCom.h"
#include "model/PlugInShapes.h"
#include "edit/object/ShapeTools.h"
#include "edit/base/ViewPane.h"
#include "mesh/SimpleSolid.h"
#include "model/CubeCom.h"
#include "model/CylinderCom.h"
#include "foundation/LayerTable.h"
#include "draw/Material.h"
#include "model/MeshCom.h"
#include "model/Modifier.h"
#include "model/ModifierCom.h"
#include "model/MorphTarget.h"
#include "model/Object.h"
#include "model/PathCom.h"
#include "model/SphereCom.h"
#include "platform/Constants.h"
#include "platform/Input.h"
#include "support/ComponentFixtures.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <tuple>
#include <vector>

namespace {

::testing::AssertionResult Near(const Point3& a, const Point3& b, float tolerance = 1e-3f)
{
    if ((a - b).Length() <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

int CountComponents(const Object& object)
{
    int n = 0;
    for (ComRec* c = object.FirstComponent(); c; c = c->NextComponent()) n++;
    return n;
}

ComRec* LastComponent(const Object& object)
{
    ComRec* last = nullptr;
    for (ComRec* c = object.FirstComponent(); c; c = c->NextComponent()) last = c;
    return last;
}

// The object editor on an 800 x 600 front pane, 10 pixels a unit, the world
// origin in the middle.
class ShapeTools : public EditorPaneTest {
protected:
    void SetUp() override
    {
        EditorPaneTest::SetUp();
        SetDialogResponder(nullptr);
    }
    void TearDown() override
    {
        SetDialogResponder(nullptr);
        EditorPaneTest::TearDown();
    }
    void SetView(int32_t type, const Point3& eye)
    {
        pane->SetViewType(type);
        pane->SetViewSize(80.0f);
        pane->SetCenter({0, 0, 0});
        pane->SetEye(eye);
        pane->UpdateMatrices();
    }
    // The pixel of a front-view world point (y up).
    std::pair<int, int> Pixel(float wx, float wy) const
    {
        return {static_cast<int>(std::lround(pane->left + pane->Width() / 2 + wx * 10.0f)),
                static_cast<int>(std::lround(pane->bottom + pane->Height() / 2 + wy * 10.0f))};
    }
    void Post(uint32_t message, int x, int y, int button)
    {
        const uintptr_t held = button == 3 ? plat::MK_RBUTTON : plat::MK_LBUTTON;
        plat::PostMessage(graphics->GetHwnd(), message, plat::MouseKeyFlags() | held,
                          plat::MakeLParam(x, frame->graphicsHeight - 1 - y));
    }
    // The pointer's way from the press, then the release at its last point
    // (or past the pane's right edge).
    void Script(int x, int y, const std::vector<std::pair<int, int>>& steps, bool releaseOutside = false,
                int button = 1)
    {
        int ex = x, ey = y;
        for (auto [dx, dy] : steps) {
            ex = x + dx;
            ey = y + dy;
            Post(plat::WM_MOUSEMOVE, ex, ey, button);
        }
        if (releaseOutside) {
            ex = pane->right + 20;
            Post(plat::WM_MOUSEMOVE, ex, ey, button);
        }
        Post(button == 3 ? plat::WM_RBUTTONUP : plat::WM_LBUTTONUP, ex, ey, button);
    }
    // Four even steps to (dx, dy).
    void Straight(int x, int y, int dx, int dy, bool releaseOutside = false, int button = 1)
    {
        std::vector<std::pair<int, int>> steps;
        for (int s = 1; s <= 4; s++) steps.push_back({dx * s / 4, dy * s / 4});
        Script(x, y, steps, releaseOutside, button);
    }
    std::string StatusLeft() const { return frame->GetStatusWindow()->leftText; }
    // The component's built mesh is sound.
    void ExpectConsistent(ComRec* c)
    {
        SimpleSolid* mesh = c->RebuildIfNeeded();
        if (!mesh) mesh = c->mesh.get();
        ASSERT_NE(mesh, nullptr) << c->GetName();
        EXPECT_GT(mesh->pointCount, 0) << c->GetName();
        EXPECT_EQ(mesh->CheckConsistency(), 0) << c->GetName();
    }
    // Undo takes the newest component out and Redo brings it back sound;
    // the step records only its add.
    void ExpectUndoRedo(ComRec* made, const char* step)
    {
        EXPECT_EQ(NewestStep(), step);
        EXPECT_EQ(LastStepRecords(object), std::vector<std::string>{"Add Com"});
        EXPECT_FALSE(object.undoEnabled) << "the step is closed";
        const int count = CountComponents(object);
        editor->UndoRedoCommand(false);
        EXPECT_EQ(CountComponents(object), count - 1);
        editor->UndoRedoCommand(true);
        ASSERT_EQ(CountComponents(object), count);
        EXPECT_EQ(LastComponent(object), made);
        // A path has no mesh of its own.
        if (made->kind != SHAPE_PATH) ExpectConsistent(made);
    }
};

// ---- Drag-to-size shapes ----

TEST_F(ShapeTools, DraggedSizesFollowThePointerByKind)
{
    int32_t picked = 0;
    SetDialogResponder([&](const char* name, void* subject) {
        if (std::string(name) != "GetModifier") return int(DIALOG_CANCEL);
        picked = static_cast<GetModifierDialog*>(subject)->kindId;
        static_cast<GetModifierDialog*>(subject)->kindId = FindModifierKind("twist");
        return int(DIALOG_OK);
    });
    struct Case {
        const char* name;
        int32_t kind;
        float dx, dy;  // world units from the press at (3, 2)
        Point3 origin;
        Point3 sizes;  // sphere: diameter; cube: x, y, z; cylinder and modifier: diameter, length
        const char* status;
        const char* step;
    } cases[] = {
        {"sphere 5 to the right", SHAPE_SPHERE, 5, 0, {3, 2, 0}, {10, 0, 0}, "diameter: ( 10.00)", "add sphere"},
        {"cube 3 right and 2 up", SHAPE_CUBE, 3, 2, {3, 2, 0}, {6, 4, 6}, "size: (  6.00,   4.00,   6.00)",
         "add solid"},
        {"cube straight up", SHAPE_CUBE, 0, 2, {3, 2, 0}, {0, 4, 0}, "size: (  0.00,   4.00,   0.00)", "add solid"},
        {"cylinder 2 right and 5 down", SHAPE_CYLINDER, 2, -5, {3, -3, 0}, {4, 5, 0},
         "length: (  5.00), diameter: (  4.00)", "add cylinder"},
        {"cylinder straight up", SHAPE_CYLINDER, 0, 5, {3, 2, 0}, {0, 5, 0}, "length: (  5.00), diameter: (  0.00)",
         "add cylinder"},
        {"modifier 2 right and 5 down", SHAPE_MODIFIER, 2, -5, {3, -3, 0}, {4, 5, 0},
         "length: (  5.00), diameter: (  4.00)", "add modifier"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto [x, y] = Pixel(3, 2);
        Straight(x, y, static_cast<int>(c.dx * 10), static_cast<int>(c.dy * 10));
        ASSERT_EQ(editor->StartAddShape(pane, x, y, 1, true, c.kind), 1);
        ComRec* made = LastComponent(object);
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->kind, c.kind);
        EXPECT_TRUE(made->IsSelected());
        EXPECT_TRUE(Near(made->base.origin, c.origin));
        EXPECT_EQ(StatusLeft(), made->GetName());
        EXPECT_EQ(StatusRight(), "");
        switch (c.kind) {
        case SHAPE_SPHERE: EXPECT_NEAR(static_cast<SphereCom*>(made)->diameter, c.sizes.x, 1e-3); break;
        case SHAPE_CUBE: {
            const float* size = static_cast<CubeCom*>(made)->size;
            EXPECT_TRUE(Near({size[0], size[1], size[2]}, c.sizes));
            break;
        }
        case SHAPE_CYLINDER: {
            auto* cylinder = static_cast<CylinderCom*>(made);
            EXPECT_NEAR(cylinder->diameter, c.sizes.x, 1e-3);
            EXPECT_NEAR(cylinder->topDiameter, c.sizes.x, 1e-3);
            EXPECT_NEAR(cylinder->length, c.sizes.y, 1e-3);
            break;
        }
        case SHAPE_MODIFIER: {
            auto* modifier = static_cast<ModifierCom*>(made);
            EXPECT_NEAR(modifier->diameter, c.sizes.x, 1e-3);
            EXPECT_NEAR(modifier->length, c.sizes.y, 1e-3);
            EXPECT_EQ(picked, 1) << "the picker opens on the bend";
            ASSERT_NE(modifier->modifier, nullptr);
            EXPECT_STREQ(modifier->modifier->GetTypeName(), "twist");
            EXPECT_NEAR(modifier->modifier->length, c.sizes.y, 1e-3) << "sized to the cage";
            break;
        }
        }
        ExpectUndoRedo(made, c.step);
    }
}

// The live read-out is the kind's, number right-aligned in six characters;
// the status line keeps it during the drag.
TEST_F(ShapeTools, StatusShowsTheSizeWhileDragging)
{
    AddSphere3DCB cb;
    cb.Setup(editor, pane, &object, SHAPE_SPHERE);
    const auto [x, y] = Pixel(0, 0);
    Straight(x, y, 50, 0);
    ASSERT_TRUE(RunPaneDrag(&cb, pane, x, y, 1));
    EXPECT_EQ(StatusRight(), "diameter: ( 10.00)");
    EXPECT_EQ(StatusLeft(), std::string("sphere: ") + cb.newComponent->GetName());
    const char* name = nullptr;
    EXPECT_EQ(cb.GetUndoName(&name), cb.newComponent);
    EXPECT_STREQ(name, "add sphere");
    EXPECT_EQ(NewestStep(), "(none)") << "the callback records nothing";
    object.DeleteComponent(cb.newComponent);
}

// Released outside, or before the pointer passed the threshold, nothing stays
// and nothing is recorded; the middle button starts nothing.
TEST_F(ShapeTools, NothingIsAddedWithoutAKeptDrag)
{
    const auto [x, y] = Pixel(0, 0);
    for (int kind : {SHAPE_SPHERE, SHAPE_CYLINDER, SHAPE_MODIFIER}) {
        SCOPED_TRACE(kind);
        Straight(x, y, 30, -30, true);
        EXPECT_EQ(editor->StartAddShape(pane, x, y, 1, true, kind), 1);
        EXPECT_EQ(CountComponents(object), 0);
        Script(x, y, {{1, 1}, {2, 1}});
        EXPECT_EQ(editor->StartAddShape(pane, x, y, 1, true, kind), 1);
        EXPECT_EQ(CountComponents(object), 0);
        EXPECT_EQ(NewestStep(), "(none)");
    }
    EXPECT_EQ(editor->StartAddShape(pane, x, y, 2, true, SHAPE_SPHERE), 0);
    EXPECT_EQ(editor->StartAddShape(pane, x, y, 1, false, SHAPE_SPHERE), 0);
}

// A cylinder or modifier dragged below the press point and back above it
// stands on the press point again, however the moves were sampled.
TEST_F(ShapeTools, CylinderComesBackUpToItsPressPoint)
{
    const auto [x, y] = Pixel(0, 0);
    for (int kind : {SHAPE_CYLINDER, SHAPE_MODIFIER}) {
        SCOPED_TRACE(kind);
        // Down 5, then one jump to 3 above.
        Script(x, y, {{10, -20}, {20, -50}, {20, 30}});
        ASSERT_EQ(editor->StartAddShape(pane, x, y, 1, true, kind), 1);
        ComRec* made = LastComponent(object);
        EXPECT_TRUE(Near(made->base.origin, {0, 0, 0}));
        const float length =
            kind == SHAPE_CYLINDER ? static_cast<CylinderCom*>(made)->length : static_cast<ModifierCom*>(made)->length;
        EXPECT_NEAR(length, 3.0f, 1e-3);
    }
}

TEST(ShapeSizeSnap, NearestStepNeverBelowOne)
{
    struct Case {
        float size, step, snapped;
    } cases[] = {{0.6f, 1, 1}, {1.4f, 1, 1}, {1.5f, 1, 2}, {0.0f, 0.5f, 0.5f}, {2.26f, 0.5f, 2.5f},
                 {0.3f, 0.0000001f, 0.3f}};
    for (const Case& c : cases) EXPECT_FLOAT_EQ(SnapSizeToGrid(c.size, c.step), c.snapped) << c.size << " " << c.step;
}

// With the grid on, the press between grid lines gives an origin on the grid
// and sizes in whole steps.
TEST_F(ShapeTools, GridSnapPlacesAndSizes)
{
    GridSnap = true;
    const auto [x, y] = Pixel(2.3f, 1.6f);
    Straight(x, y, 14, 0);
    ASSERT_EQ(editor->StartAddShape(pane, x, y, 1, true, SHAPE_SPHERE), 1);
    auto* sphere = static_cast<SphereCom*>(LastComponent(object));
    EXPECT_TRUE(Near(sphere->base.origin, {2, 2, 0}));
    // The pointer at (3.7, 1.6) is 1.75 from (2, 2): twice that snaps to 3.
    EXPECT_NEAR(sphere->diameter, 3.0f, 1e-4);

    // A primitive's origin snaps too, but not its scale: the pointer 1.4
    // from the snapped origin scales the tetrahedron's unit points by 1.4.
    const auto [px, py] = Pixel(-2.3f, 0.4f);
    Straight(px, py, 17, -4);
    ASSERT_EQ(editor->StartAddPrimitive(pane, px, py, 1, 9), 1);
    auto* tetrahedron = static_cast<MeshCom*>(LastComponent(object));
    EXPECT_TRUE(Near(tetrahedron->base.origin, {-2, 0, 0}));
    EXPECT_NEAR(tetrahedron->mesh->points[0].Length(), 1.4f, 1e-3);
}

// Button 1 leaves the new shape selected alone and goes back to Select;
// button 3 adds it to the selection and keeps the tool. Both take the
// object's default layer.
TEST_F(ShapeTools, ButtonsDecideSelectionAndTool)
{
    auto* old = new CubeCom;
    object.AddComponent(old);
    old->Select();
    object.GetLayerTable()->defaultLayer = 3;
    editor->mode = MODE_EDIT;
    editor->SelectTool(ToolAddSphere, true);
    const auto [x, y] = Pixel(20, 10);
    Straight(x, y, 20, 0, false, 3);
    editor->MouseDown(pane, x, y, 3, true);
    ComRec* first = LastComponent(object);
    ASSERT_NE(first, old);
    EXPECT_TRUE(old->IsSelected());
    EXPECT_TRUE(first->IsSelected());
    EXPECT_EQ(first->layer, 3);
    EXPECT_EQ(editor->tool, ToolAddSphere);

    Straight(x, y, 20, 0);
    editor->MouseDown(pane, x, y, 1, true);
    ComRec* second = LastComponent(object);
    EXPECT_TRUE(second->IsSelected());
    EXPECT_FALSE(old->IsSelected());
    EXPECT_FALSE(first->IsSelected());
    EXPECT_EQ(editor->tool, ToolSelect);
    EXPECT_NE(object.GetLayerTable()->usedMask & (1 << 3), 0) << "the used layers know the new one";
}

// A cancelled picker still keeps the modifier, with a bend.
TEST_F(ShapeTools, CancelledModifierPickGivesABend)
{
    SetDialogResponder([](const char*, void*) { return int(DIALOG_CANCEL); });
    const auto [x, y] = Pixel(0, 0);
    Straight(x, y, 20, 50);
    ASSERT_EQ(editor->StartAddShape(pane, x, y, 1, true, SHAPE_MODIFIER), 1);
    auto* modifier = static_cast<ModifierCom*>(LastComponent(object));
    ASSERT_NE(modifier, nullptr);
    EXPECT_STREQ(modifier->modifier->GetTypeName(), "bend");
    EXPECT_EQ(NewestStep(), "add modifier");
}

// ---- Primitives and n-gons ----

TEST_F(ShapeTools, PrimitiveClickKeepsUnitSizeAndDragScales)
{
    const auto [x, y] = Pixel(4, -2);
    // A click: the cube's corners at plus and minus 1 around the click.
    Post(plat::WM_LBUTTONUP, x, y, 1);
    ASSERT_EQ(editor->StartAddPrimitive(pane, x, y, 1, 10), 1);
    auto* cube = static_cast<MeshCom*>(LastComponent(object));
    ASSERT_EQ(cube->kind, SHAPE_MESH);
    EXPECT_TRUE(Near(cube->base.origin, {4, -2, 0}));
    ASSERT_EQ(cube->mesh->pointCount, 8);
    for (int i = 0; i < 8; i++) {
        const Point3& p = cube->mesh->points[i];
        EXPECT_FLOAT_EQ(std::fabs(p.x), 1.0f);
        EXPECT_FLOAT_EQ(std::fabs(p.y), 1.0f);
        EXPECT_FLOAT_EQ(std::fabs(p.z), 1.0f);
    }
    ExpectUndoRedo(cube, "add primitive");

    // Dragged 3 units away: corners at plus and minus 3; dragged back over
    // the press point: every point at the origin.
    Straight(x, y, 0, 30);
    ASSERT_EQ(editor->StartAddPrimitive(pane, x, y, 1, 10), 1);
    MeshCom* big = static_cast<MeshCom*>(LastComponent(object));
    EXPECT_FLOAT_EQ(std::fabs(big->mesh->points[0].x), 3.0f);
    ExpectUndoRedo(big, "add primitive");
    Script(x, y, {{20, 0}, {0, 0}});
    ASSERT_EQ(editor->StartAddPrimitive(pane, x, y, 1, 10), 1);
    MeshCom* flat = static_cast<MeshCom*>(LastComponent(object));
    for (int i = 0; i < flat->mesh->pointCount; i++) EXPECT_TRUE(Near(flat->mesh->points[i], {0, 0, 0}));

    // Outside the view nothing stays; an unknown kind and the middle button
    // add nothing.
    const int count = CountComponents(object);
    Straight(x, y, 20, 0, true);
    EXPECT_EQ(editor->StartAddPrimitive(pane, x, y, 1, 10), 1);
    EXPECT_EQ(CountComponents(object), count);
    EXPECT_EQ(StatusLeft(), "");
    EXPECT_EQ(editor->StartAddPrimitive(pane, x, y, 1, 18), 0);
    EXPECT_EQ(editor->StartAddPrimitive(pane, x, y, 2, 10), 0);
    EXPECT_EQ(CountComponents(object), count);
}

// Every built-in polyhedron and each drag-sized kind leaves a sound mesh
// after commit, Undo and Redo.
TEST_F(ShapeTools, EveryShapeIsConsistentThroughUndo)
{
    SetDialogResponder([](const char*, void*) { return int(DIALOG_CANCEL); });
    const auto [x, y] = Pixel(-5, 5);
    for (int kind = 9; kind <= 17; kind++) {
        SCOPED_TRACE(kind);
        Straight(x, y, 15, 10);
        ASSERT_EQ(editor->StartAddPrimitive(pane, x, y, 1, kind), 1);
        ComRec* made = LastComponent(object);
        ExpectConsistent(made);
        ExpectUndoRedo(made, "add primitive");
    }
    for (int kind : {SHAPE_SPHERE, SHAPE_CUBE, SHAPE_CYLINDER}) {
        SCOPED_TRACE(kind);
        Straight(x, y, 15, -10);
        ASSERT_EQ(editor->StartAddShape(pane, x, y, 1, true, kind), 1);
        ComRec* made = LastComponent(object);
        ExpectConsistent(made);
    }
}

// The primitive and n-gon steps are closed through the editor: the document
// stops recording, so what follows lands in no stray step.
TEST_F(ShapeTools, PrimitiveStepsAreClosed)
{
    const auto [x, y] = Pixel(0, 0);
    for (bool ngon : {false, true}) {
        SCOPED_TRACE(ngon ? "n-gon" : "primitive");
        Straight(x, y, 20, 0);
        ASSERT_EQ(ngon ? editor->StartAddNGon(pane, x, y, 1, true, 5) : editor->StartAddPrimitive(pane, x, y, 1, 12), 1);
        EXPECT_FALSE(object.undoEnabled);
        EXPECT_FALSE(object.undoList->open);
        EXPECT_EQ(NewestStep(), ngon ? "add n-gon" : "add primitive");
        // A model edit outside any step records nothing.
        auto* loose = new CubeCom;
        object.AddComponent(loose);
        EXPECT_EQ(LastStepRecords(object), std::vector<std::string>{"Add Com"});
        editor->UndoRedoCommand(false);
        EXPECT_EQ(LastComponent(object), loose) << "Undo takes out the shape, not the later add";
        object.DeleteComponent(loose);
    }
}

TEST_F(ShapeTools, NGonCornersFaceUpInTheView)
{
    struct Case {
        const char* name;
        int32_t view;
        Point3 eye;
        int sides;
    } cases[] = {
        {"triangle, front", VIEW_FRONT, {0, 0, 500}, 3},
        {"triangle, top", VIEW_TOP, {0, 500, 0}, 3},
        {"triangle, left", VIEW_LEFT, {-500, 0, 0}, 3},
        {"square, front", VIEW_FRONT, {0, 0, 500}, 4},
        {"hexagon, top", VIEW_TOP, {0, 500, 0}, 6},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SetView(c.view, c.eye);
        Float4x4 f;
        pane->GetInverseRotation(f);
        const Point3 right{f.m[0], f.m[1], f.m[2]}, up{f.m[4], f.m[5], f.m[6]};
        const int x = pane->Width() / 2, y = pane->Height() / 2;
        Post(plat::WM_LBUTTONUP, x, y, 1);
        ASSERT_EQ(editor->StartAddNGon(pane, x, y, 1, true, c.sides), 1);
        auto* path = static_cast<PathCom*>(LastComponent(object));
        ASSERT_EQ(path->kind, SHAPE_PATH);
        EXPECT_FALSE(path->Extendable);
        Bezier* spline = path->GetSpline(0);
        ASSERT_EQ(spline->knotCount, c.sides);
        EXPECT_TRUE(spline->closed);
        std::vector<Point3> knots(c.sides);
        for (int k = 0; k < c.sides; k++) {
            spline->GetKnotValue(knots[k], k);
            EXPECT_NEAR(knots[k].Length(), 1.0f, 1e-5) << "radius 1";
        }
        if (c.sides % 2) {
            EXPECT_TRUE(Near(knots.back(), up, 1e-5)) << "the last knot is the one straight up";
        } else {
            // Top and bottom edges level in the view.
            float highest = -2.0f;
            for (const Point3& p : knots) highest = std::fmax(highest, Dot(p, up));
            int onTop = 0;
            for (const Point3& p : knots) onTop += std::fabs(Dot(p, up) - highest) < 1e-5f;
            EXPECT_EQ(onTop, 2);
        }
        for (const Point3& p : knots)
            EXPECT_TRUE(Near(p, up * Dot(p, up) + right * Dot(p, right), 1e-5f)) << "in the view's plane";
        ExpectUndoRedo(path, "add n-gon");
    }
}

// The n-gon's drag scales positions and tangents together.
TEST_F(ShapeTools, NGonDragScalesKnotsAndTangents)
{
    const auto [x, y] = Pixel(1, 1);
    Straight(x, y, 0, 40);
    ASSERT_EQ(editor->StartAddNGon(pane, x, y, 3, true, 3), 1);
    auto* path = static_cast<PathCom*>(LastComponent(object));
    EXPECT_TRUE(Near(path->base.origin, {1, 1, 0}));
    Bezier* spline = path->GetSpline(0);
    Point3 top, out;
    spline->GetKnotValue(top, 2);
    EXPECT_TRUE(Near(top, {0, 4, 0}));
    PathCom unit;
    unit.GetSpline(0)->SetClosed(true);
    // The same polygon at radius 1, for the tangents' scale.
    for (int i = 2; i >= 0; i--) {
        const double a = i * 2.0 * 3.14159265358979 / 3;
        unit.SetKnotCorner(0, unit.GetSpline(0)->AddKnot({float(-std::sin(a)), float(std::cos(a)), 0}));
    }
    unit.RecomputeSplines(0);
    Point3 unitOut;
    unit.GetSpline(0)->GetKnotVector(unitOut, 2, 1);
    spline->GetKnotVector(out, 2, 1);
    EXPECT_TRUE(Near(out, unitOut * 4.0f, 1e-3f));
    EXPECT_EQ(editor->StartAddNGon(pane, x, y, 2, true, 3), 0);
    EXPECT_EQ(editor->StartAddNGon(pane, x, y, 1, false, 3), 0);
}

// A primitive added while a morph target is edited goes into the base shape;
// the same target is current again afterwards.
TEST_F(ShapeTools, PrimitiveAddsOutsideTheMorphTarget)
{
    auto* base = new MeshCom;
    base->SetMesh(MakeCube().release());
    object.AddComponent(base);
    MorphTarget* target = object.NewMorphTarget().release();
    ASSERT_TRUE(object.AddMorphTarget(target));
    object.SetCurrentMorphTarget(target);
    editor->state.editingMorphTarget = true;
    const auto [x, y] = Pixel(0, 0);
    Post(plat::WM_LBUTTONUP, x, y, 1);
    ASSERT_EQ(editor->StartAddPrimitive(pane, x, y, 1, 9), 1);
    EXPECT_EQ(object.GetCurrentMorphTarget(), target);
    EXPECT_TRUE(editor->state.editingMorphTarget);
    EXPECT_EQ(NewestStep(), "add primitive");
    EXPECT_EQ(LastStepRecords(object), std::vector<std::string>{"Add Com"});
}

// ---- Plug-in shapes ----

// One installed mesh plug-in, "Grid", whose script builds a flat square of
// `span` units: a float "size" (10, 1 to 25, "scale"), a float "depth"
// without the property and an int "cells".
class GridPlugIn : public ScriptEditService, public PlugInShapeBuilder {
public:
    bool MeshPlugInTemplate(int32_t index, PlugInShapeTemplate* out) override
    {
        if (index != 0) return false;
        out->name = "Grid";
        out->parameters.clear();
        FloatParameter size("size");
        size.minimum = 1;
        size.maximum = 25;
        size.value = size.initialValue = 10;
        size.flags |= PARAMETER_SCALE;
        out->parameters.push_back(size.Clone());
        FloatParameter depth("depth");
        depth.minimum = 0;
        depth.maximum = 100;
        depth.value = depth.initialValue = 2;
        out->parameters.push_back(depth.Clone());
        IntParameter cells("cells");
        cells.minimum = 1;
        cells.maximum = 64;
        cells.value = cells.initialValue = 4;
        out->parameters.push_back(cells.Clone());
        return true;
    }
    bool HasScript(const char*) override { return true; }
    PlugInRun RunScript(ParametericPlugInCom*, std::unique_ptr<MeshCom>) override
    {
        PlugInRun run;
        run.found = true;
        run.mesh = MakeGrid(1, 1);
        for (int p = 0; p < run.mesh->pointCount; p++) run.mesh->points[p] = run.mesh->points[p] * span;
        return run;
    }
    float span = 10.0f;
};

class PlugInShapeTool : public ShapeTools {
protected:
    void SetUp() override
    {
        ShapeTools::SetUp();
        SetScriptEditService(&plugIns);
        savedBuilder = thePlugInShapeBuilder.Install(&plugIns);
        editor->state.plugInIndex = 0;
    }
    void TearDown() override
    {
        thePlugInShapeBuilder.Install(savedBuilder);
        SetScriptEditService(nullptr);
        ShapeTools::TearDown();
    }
    float Value(ComRec* shape, const char* name)
    {
        auto* p = dynamic_cast<FloatParameter*>(static_cast<ParametericPlugInCom*>(shape)->FindParameter(name));
        return p ? p->value : -1.0f;
    }
    GridPlugIn plugIns;
    PlugInShapeBuilder* savedBuilder = nullptr;
};

// "scale" parameters follow the drag's distance over the shape's size right
// after it was added (at least 1); the others keep their values.
TEST_F(PlugInShapeTool, TheDragSizesTheScaleParameters)
{
    const auto [x, y] = Pixel(0, 0);
    // 10 units of mesh, a drag of 20: twice the initial 10, held to 25.
    Straight(x, y, 200, 0);
    ASSERT_EQ(editor->StartAddPlugInShape(pane, x, y, 1), 1);
    ComRec* shape = LastComponent(object);
    ASSERT_EQ(shape->kind, SHAPE_PLUGIN);
    EXPECT_STREQ(shape->GetKindName(), "Grid");
    EXPECT_FLOAT_EQ(Value(shape, "size"), 20);
    EXPECT_FLOAT_EQ(Value(shape, "depth"), 2);
    EXPECT_EQ(NewestStep(), std::string("add plugin '") + shape->GetName() + "'");
    EXPECT_TRUE(shape->selected);
    ExpectUndoRedo(shape, NewestStep().c_str());
    Straight(x, y, 300, 0);
    ASSERT_EQ(editor->StartAddPlugInShape(pane, x, y, 1), 1);
    EXPECT_FLOAT_EQ(Value(LastComponent(object), "size"), 25) << "held to its maximum";

    // A shape under one unit counts as one: 1.5 units of drag give 1.5 times
    // the values, half a unit half of them.
    plugIns.span = 0.5f;
    Straight(x, y, 15, 0);
    ASSERT_EQ(editor->StartAddPlugInShape(pane, x, y, 1), 1);
    EXPECT_NEAR(Value(LastComponent(object), "size"), 15, 1e-4);
    Straight(x, y, 0, 5);
    ASSERT_EQ(editor->StartAddPlugInShape(pane, x, y, 1), 1);
    EXPECT_NEAR(Value(LastComponent(object), "size"), 5, 1e-4);
}

// The middle button adds and sizes too, and every button leaves the new
// shape the only one selected; a click or a release outside adds nothing.
TEST_F(PlugInShapeTool, ButtonsClicksAndReleasesOutside)
{
    auto* other = new CubeCom();
    object.AddComponent(other);
    other->Select();
    const auto [x, y] = Pixel(0, 0);
    for (int button : {2, 3}) {
        const int count = CountComponents(object);
        Straight(x, y, 100, 0, false, button == 2 ? 1 : 3);
        ASSERT_EQ(editor->StartAddPlugInShape(pane, x, y, button), 1) << button;
        ASSERT_EQ(CountComponents(object), count + 1) << button;
        ComRec* shape = LastComponent(object);
        EXPECT_FLOAT_EQ(Value(shape, "size"), 10) << button;
        for (ComRec* c = object.FirstComponent(); c; c = c->NextComponent())
            EXPECT_EQ(c->selected != 0, c == shape) << button << " " << c->GetName();
    }
    const int count = CountComponents(object);
    Post(plat::WM_LBUTTONUP, x, y, 1);
    EXPECT_EQ(editor->StartAddPlugInShape(pane, x, y, 1), 1);
    EXPECT_EQ(CountComponents(object), count) << "a click adds nothing";
    Straight(x, y, 100, 0, true);
    EXPECT_EQ(editor->StartAddPlugInShape(pane, x, y, 1), 1);
    EXPECT_EQ(CountComponents(object), count) << "a release outside adds nothing";
    EXPECT_EQ(StatusLeft(), "");
    EXPECT_EQ(editor->StartAddPlugInShape(pane, x, y, 4), 0);

    // No script at the button's index: told, nothing added.
    editor->state.plugInIndex = 3;
    EXPECT_EQ(editor->StartAddPlugInShape(pane, x, y, 1), 0);
    ASSERT_FALSE(Boxes().empty());
    EXPECT_EQ(Boxes().back().text, "Unable to locate script...");
    EXPECT_EQ(CountComponents(object), count);
}

// The morph target being edited is current again after every release, also
// one outside the view, so later point edits do not reach the base mesh.
TEST_F(PlugInShapeTool, TheMorphTargetComesBackWhateverTheRelease)
{
    auto* base = new MeshCom;
    base->SetMesh(MakeCube().release());
    object.AddComponent(base);
    MorphTarget* target = object.NewMorphTarget().release();
    ASSERT_TRUE(object.AddMorphTarget(target));
    object.SetCurrentMorphTarget(target);
    editor->state.editingMorphTarget = true;
    const auto [x, y] = Pixel(0, 0);
    for (bool outside : {false, true}) {
        Straight(x, y, 100, 0, outside);
        ASSERT_EQ(editor->StartAddPlugInShape(pane, x, y, 1), 1);
        EXPECT_EQ(object.GetCurrentMorphTarget(), target) << outside;
        EXPECT_TRUE(editor->state.editingMorphTarget) << outside;
    }
}

} // namespace
