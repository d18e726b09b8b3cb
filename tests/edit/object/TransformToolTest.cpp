// The object editor's Move, Rotate, Scale and pivot tools, driven by mouse
// messages queued on the graphics window before the drag loop takes them.
#include "edit/base/EditorPaneFixture.h"

#include "app/MouseDrag.h"
#include "app/StatusWindow.h"
#include "draw/DrawerRoles.h"
#include "draw/pick/Pick3DGDI.h"
#include "edit/base/DragCallback.h"
#include "edit/object/Edit3D.h"
#include "edit/object/Edit3DState.h"
#include "model/EditingSettings.h"
#include "edit/object/MoveTool.h"
#include "edit/object/PivotTools.h"
#include "edit/object/RotateTool.h"
#include "edit/object/ScaleTool.h"
#include "edit/base/ViewPane.h"
#include "mesh/SimpleSolid.h"
#include "model/ComponentDrawOptions.h"
#include "model/CubeCom.h"
#include "draw/Material.h"
#include "model/MeshCom.h"
#include "model/ModifierCom.h"
#include "model/Object.h"
#include "model/ParametericPlugInCom.h"
#include "platform/Constants.h"
#include "platform/Input.h"
#include "model/Parameter.h"
#include "support/ComponentFixtures.h"
#include "support/RecordingDrawer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

::testing::AssertionResult Near(const Point3& a, const Point3& b, float tolerance = 1e-3f)
{
    // The distance is the straight-line length of the difference, not a check per axis, and a
    // distance equal to the tolerance still passes. The failure text prints both points, so a
    // failed EXPECT_TRUE shows where each one lies.
    if ((a - b).Length() <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

// The angle of a rotation in degrees, 0 to 180.
float TurnDegrees(const Quaternion& q)
{
    // Dividing by the quaternion's length lets one that is not quite unit length still give the
    // right angle. The absolute value treats q and -q as the same rotation, which keeps the result
    // at or below 180 degrees. The cap at 1 stops rounding from pushing acos outside its domain,
    // where it would return NaN for a turn close to zero.
    const float w = std::fmin(1.0f, std::fabs(q.w) / std::sqrt(q.Dot(q)));
    return 2.0f * std::acos(w) * 180.0f / 3.14159265f;
}

// The object editor on a front pane of w x h pixels, 10 pixels a unit, the
// origin in the middle, editing an object of test boxes.
class TransformTools : public EditorPaneTest {
protected:
    // AngleSnapping is a global, so the flag is saved here and put back in TearDown. With it off,
    // the rotate tests can expect unrounded angles such as 22.5 degrees; the one test of snapping
    // turns it on itself.
    void SetUp() override
    {
        EditorPaneTest::SetUp();
        savedAngleSnap = AngleSnapping.angleSnap;
        AngleSnapping.angleSnap = false;
        Resize(800, 600);
    }
    // PivotDragActive is cleared here too because a failing ASSERT can leave a test between Begin
    // and Finish of a pivot drag, and the flag would then still be set for the next test.
    void TearDown() override
    {
        AngleSnapping.angleSnap = savedAngleSnap;
        PivotDragActive = false;
        EditorPaneTest::TearDown();
    }
    // Lays out the front pane so that a view w / 10 units wide fills w pixels, 80 units for 800.
    // The pane is fetched after SetRect, and the matrices are updated last, once type, size,
    // centre and eye are all set. graphicsHeight has to match h because Post flips y with it. The
    // ASSERT leaves just this function, not the test that called it.
    void Resize(int w, int h)
    {
        frame->graphicsHeight = h;
        graphics->SetRect(0, 0, w, h);
        pane = graphics->currentPane;
        ASSERT_NE(pane, nullptr);
        pane->SetViewType(VIEW_FRONT);
        pane->SetViewSize(w / 10.0f);
        pane->SetCenter({0, 0, 0});
        pane->SetEye({0, 0, 500});
        pane->UpdateMatrices();
    }
    // Adds a cube whose half is the distance from its centre to a face: 0.5 at y = 9 spans 8.5 to
    // 9.5. The mesh has to be rebuilt before its material count can be read, and a material is
    // supplied if the mesh came without one. Boxes start selected unless the caller says
    // otherwise, and the selection decides what most of the tools act on.
    TestShape* AddBox(const char* name, const Point3& at, float half = 1.0f, bool selected = true)
    {
        auto* box = new TestShape(SHAPE_CUBE, half);
        box->SetName(name);
        box->base.origin = at;
        box->RebuildIfNeeded();
        if (box->mesh->materialCount == 0) box->mesh->SetMaterialCount(1, &material);
        object.AddComponent(box);
        if (selected) box->Select();
        else box->Deselect();
        return box;
    }
    // A mesh box: a kind that scales itself, also non-uniformly.
    MeshCom* AddMeshBox(const char* name)
    {
        // The local TestShape serves to generate the cube mesh, which is then moved into the
        // MeshCom, so the shape may go out of scope at the end of the call. It has to be rebuilt
        // first, or there would be no cube to move.
        TestShape shape(SHAPE_CUBE, 1.0f);
        shape.RebuildIfNeeded();
        auto* box = new MeshCom();
        box->SetName(name);
        box->mesh = std::move(shape.mesh);
        if (box->mesh->materialCount == 0) box->mesh->SetMaterialCount(1, &material);
        object.AddComponent(box);
        box->Select();
        return box;
    }
    // The pixel of a world point on the pane (y up).
    std::pair<int, int> Pixel(const Point3& p) const
    {
        // Counts 10 pixels a unit from the middle of the pane, matching the scale set in Resize.
        // On an 800 x 600 pane with its corner at 0, the point (0.3, 0, 0) becomes pixel (403,
        // 300). lround takes the nearest pixel, where a plain cast would cut towards zero.
        return {static_cast<int>(std::lround(pane->left + (pane->right - pane->left) / 2 + p.x * 10.0f)),
                static_cast<int>(std::lround(pane->bottom + (pane->top - pane->bottom) / 2 + p.y * 10.0f))};
    }
    void Post(uint32_t message, int x, int y)
    {
        // Tests count y upwards while the message counts it from the top row, so on a 600 pixel
        // window y = 300 is sent as 299. The key flags are read when the message is queued, not
        // when the loop takes it, so a key such as Shift has to be set before Script is called.
        // The left button is added by hand since no real button is down.
        plat::PostMessage(graphics->GetHwnd(), message, plat::MouseKeyFlags() | plat::MK_LBUTTON,
                          plat::MakeLParam(x, frame->graphicsHeight - 1 - y));
    }
    // Moves in four steps by (dx, dy) from the press, released at the end.
    void Script(int x, int y, int dx, int dy, bool releaseOutside = false)
    {
        // The division comes after the multiplication, so the last step is exactly (dx, dy)
        // however the earlier ones round: a dx of 14 goes through 3, 7, 10 and 14. Everything is
        // queued before the tool starts; the drag loop then runs through it and ends at the button
        // release.
        for (int step = 1; step <= 4; step++) Post(plat::WM_MOUSEMOVE, x + dx * step / 4, y + dy * step / 4);
        // The pointer first makes its ordinary steps inside the pane and then leaves by 20 pixels
        // on the right, so a cancelled drag has already had something to preview and must undo it.
        if (releaseOutside) Post(plat::WM_MOUSEMOVE, pane->right + 20, y);
        const int ex = releaseOutside ? pane->right + 20 : x + dx;
        Post(plat::WM_LBUTTONUP, ex, y + (releaseOutside ? 0 : dy));
    }
    void HoldShift(bool held)
    {
        // Shift is kept in two places, the editor's own key state and the platform's, and both are
        // set so that code reading either one agrees. Tests let go of it straight after the tool
        // returns, before they check or undo anything.
        theKeyState.shift = held;
        plat::SetKeyHeld(plat::VK_SHIFT, held);
    }

    bool savedAngleSnap = false;
};

// ---- Move ----

TEST_F(TransformTools, MoveSnapsThePositionOrTheStepToTheGrid)
{
    // The grid step here is one unit. Without Shift the position is rounded: 0.3 + 1.4 = 1.7 goes
    // to 2. With Shift 56 pixels count as 14, and the travel is rounded instead: 1.4 becomes 1, so
    // the box ends at 1.3 and keeps its offset from the grid.
    TestShape* box = AddBox("box", {0.3f, 0, 0});
    GridSnap = true;
    struct Case {
        const char* name;
        bool shift;      // held through the press and the drag
        int dx;          // pixels; Shift moves a quarter as far per pixel
        bool outside;
        float x;         // where the box ends
        const char* step;
    } cases[] = {
        {"1.4 from 0.3 lands on the grid at 2", false, 14, false, 2.0f, "move"},
        {"with Shift 1.4 is one whole step, to 1.3", true, 56, false, 1.3f, "move"},
        {"half a step from the origin rounds away from zero", false, 2, false, 1.0f, "move"},
        {"released outside nothing moves", false, 14, true, 0.3f, "(none)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The start is chosen by the case's name: one containing "origin" starts at 0.5, the
        // others at 0.3, so rewording a name can change the data. From 0.5, 2 pixels lead to 0.7,
        // which lands on 1. The undo check below uses the same test on the name.
        box->base.origin = {std::string(c.name).find("origin") != std::string::npos ? 0.5f : 0.3f, 0, 0};
        object.undoList->Clear();
        HoldShift(c.shift);
        const auto [x, y] = Pixel(box->base.origin);
        Script(x, y, c.dx, c.dx == 2 ? 2 : 0, c.outside);
        // The result is 1 for the drag released outside as well: it tells that the press was
        // taken, not that anything moved. Whether something moved is read from the position and
        // the newest undo step.
        EXPECT_EQ(editor->StartMoveComponents(pane, x, y, 1, true), 1);
        HoldShift(false);
        EXPECT_NEAR(box->base.origin.x, c.x, 1e-4);
        EXPECT_EQ(NewestStep(), c.step);
        if (std::string(c.step) == "move") {
            EXPECT_EQ(LastStepRecords(object), std::vector<std::string>{"Shape Properties"});
            editor->UndoRedoCommand(false);
            EXPECT_NEAR(box->base.origin.x, std::string(c.name).find("origin") != std::string::npos ? 0.5f : 0.3f,
                        1e-4);
        }
    }
    EXPECT_EQ(editor->StartMoveComponents(pane, 400, 300, 1, false), 0) << "a release starts nothing";
    EXPECT_EQ(editor->StartMoveComponents(pane, 400, 300, 2, true), 0) << "the middle button without FastSelect";
}

// Ctrl (without Shift) makes the press a selection click; a click without
// travel moves and records nothing.
TEST_F(TransformTools, MoveClicksSelectOrDoNothing)
{
    TestShape* a = AddBox("a", {-20, 0, 0});
    TestShape* b = AddBox("b", {20, 0, 0}, 1.0f, false);
    // Just a button release is queued, with no travel. Box a starts selected and b does not, so
    // the click has to change both: b gains the selection and a loses it.
    theKeyState.ctrl = true;
    const auto [bx, by] = Pixel(b->base.origin);
    Post(plat::WM_LBUTTONUP, bx, by);
    EXPECT_EQ(editor->StartMoveComponents(pane, bx, by, 1, true), 1);
    theKeyState.ctrl = false;
    EXPECT_TRUE(b->IsSelected());
    EXPECT_FALSE(a->IsSelected());
    EXPECT_TRUE(Near(b->base.origin, {20, 0, 0}));

    // Ctrl is up again and b is selected, so this press could start a move. One pixel each way is
    // 0.1 of a unit, but such a small travel still counts as a click, and neither the position nor
    // the undo list may change.
    Post(plat::WM_MOUSEMOVE, bx + 1, by + 1);
    Post(plat::WM_LBUTTONUP, bx + 1, by + 1);
    EXPECT_EQ(editor->StartMoveComponents(pane, bx, by, 1, true), 1);
    EXPECT_TRUE(Near(b->base.origin, {20, 0, 0}));
    EXPECT_EQ(NewestStep(), "(none)");
}

// The guide pulls the dragged target's box onto itself; the other selected
// components keep their own offsets, and everything comes back on Undo.
TEST_F(TransformTools, MoveAlignsTheTargetWhereverItIsCollected)
{
    CadAnnotations = true;
    // The guide is the horizontal line y = 10. The press lands on target, which was added after
    // first, so the tool must align the component under the pointer and not simply the first one
    // in the selection.
    editor->state.alignTool.axis = 'y';
    editor->state.alignTool.position = {0, 10, 0};
    TestShape* first = AddBox("first", {-20, 0, 0});
    TestShape* target = AddBox("target", {20, 8, 0}, 0.5f);
    TestShape* loose = AddBox("loose", {0, -20, 0}, 1.0f, false);

    // Pressed on the target: up by 1 puts its box at 8.5..9.5, and its top
    // is 0.5 from the guide.
    const auto [x, y] = Pixel(target->base.origin);
    Script(x, y, 0, 10);
    ASSERT_EQ(editor->StartMoveComponents(pane, x, y, 1, true), 1);
    EXPECT_TRUE(Near(target->base.origin, {20, 9.5f, 0}));
    EXPECT_TRUE(Near(first->base.origin, {-20, 1, 0})) << "the first collected keeps its own offset";
    EXPECT_TRUE(editor->state.alignTool.snapped);
    // One undo step holds a record for each of the two moved boxes, so a single Undo brings both
    // back. The unselected box has no record.
    EXPECT_EQ(LastStepRecords(object), (std::vector<std::string>{"Shape Properties", "Shape Properties"}));
    editor->UndoRedoCommand(false);
    EXPECT_TRUE(Near(target->base.origin, {20, 8, 0}));
    EXPECT_TRUE(Near(first->base.origin, {-20, 0, 0}));

    // A target that is not dragged is never written.
    first->Select();
    target->Select();
    ArrowMove3DCB cb;
    cb.Attach(editor, pane, loose);
    Script(400, 300, 0, 10);
    ASSERT_TRUE(RunPaneDrag(&cb, pane, 400, 300, 1));
    cb.Apply(nullptr, false);
    EXPECT_TRUE(Near(loose->base.origin, {0, -20, 0}));
    EXPECT_TRUE(Near(target->base.origin, {20, 8, 0}));
}

TEST(AlignGuide, NearestEdgeOrCentreWithinTheLimit)
{
    // The candidates are the box's two edges and its centre, and delta is the shift that brings
    // the nearest one onto the guide. For the box 8.5 to 9.5 and a guide at 10 the distances are
    // 1.5, 1 and 0.5, so the top edge wins with 0.5. For -1 to 1 and a guide at -0.5 the low edge
    // and the centre are both 0.5 away, and the centre is taken, hence -0.5. In the Left view a
    // guide at z = -3 reads as 3, right on the centre of 2 to 4.
    struct Case {
        const char* name;
        int32_t viewType;
        char axis;
        float lo, hi;    // the box along the screen axis the mode names
        float guide;
        float limit;
        bool snaps;
        float delta;
    } cases[] = {
        {"top edge is nearest", VIEW_FRONT, 'y', 8.5f, 9.5f, 10.0f, 1.0f, true, 0.5f},
        {"exactly the limit still snaps", VIEW_FRONT, 'y', 5.0f, 9.0f, 10.0f, 1.0f, true, 1.0f},
        {"beyond the limit", VIEW_FRONT, 'y', 5.0f, 8.0f, 10.0f, 1.0f, false, 0.0f},
        {"centre on a tie with the low edge", VIEW_FRONT, 'x', -1.0f, 1.0f, -0.5f, 1.0f, true, -0.5f},
        {"Left view reads z negated", VIEW_LEFT, 'z', 2.0f, 4.0f, -3.0f, 1.0f, true, 0.0f},
        {"seen end on", VIEW_FRONT, 'z', 0.0f, 1.0f, 0.5f, 1.0f, false, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int32_t mode = AlignGuideMode(c.viewType, c.axis);
        // Mode 1 measures up the screen, and the other modes here use the sideways slot. The box
        // holds its three minima followed by its three maxima, so the high end sits three places
        // after the low one.
        const int screen = mode == 1 ? 1 : 0;
        float box[6] = {0, 0, 0, 0, 0, 0};
        box[screen] = c.lo;
        box[3 + screen] = c.hi;
        Point3 guide;
        // The guide is a world point, so its value goes into the component that the axis letter
        // names, unlike the box, which is filled in screen terms.
        guide[c.axis == 'y' ? 1 : c.axis == 'z' ? 2 : 0] = c.guide;
        int axis = -1;
        float delta = 0.0f;
        EXPECT_EQ(AlignBoxToGuide(box, c.viewType, c.axis, guide, mode, c.limit, &axis, &delta), c.snaps);
        if (c.snaps) {
            EXPECT_NEAR(delta, c.delta, 1e-5);
        }
    }
}

// ---- Rotate ----

TEST_F(TransformTools, RotateTurnsAboutThePivotByTravel)
{
    // With the pivot 10 units to the side, a turn has to move the base as well as rotate it. On
    // 800 x 600 a full turn takes 300 pixels, so 75 give 90 degrees; with Shift it takes 1200, and
    // the same 75 give 22.5.
    TestShape* box = AddBox("box", {0, 0, 0});
    box->pivot.origin = {10, 0, 0};
    struct Case {
        const char* name;
        int width, height, dx;
        bool shift, outside;
        float degrees;
        Point3 origin;
    } cases[] = {
        {"75 pixels of an 800 x 600 pane: a quarter turn", 800, 600, 75, false, false, 90.0f, {10, 0, 10}},
        {"with Shift four times finer", 800, 600, 75, true, false, 22.5f, {}},
        {"150 pixels: a half turn about the pivot", 800, 600, 150, false, false, 180.0f, {20, 0, 0}},
        {"a 1000 x 900 pane turns once per 450", 1000, 900, 225, false, false, 180.0f, {20, 0, 0}},
        {"released outside", 800, 600, 75, false, true, 0.0f, {0, 0, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Resize(c.width, c.height);
        // Every case starts from the same placement with an empty undo list, so the angle read
        // afterwards is this drag's alone and NewestStep cannot report a step from the case
        // before.
        box->base = Placement{};
        object.undoList->Clear();
        HoldShift(c.shift);
        const int x = c.width / 2 - 100, y = c.height / 2 + 100;
        Script(x, y, c.dx, 0, c.outside);
        ASSERT_EQ(editor->StartRotateComponents(pane, x, y, 1, true), 1);
        HoldShift(false);
        EXPECT_NEAR(TurnDegrees(box->base.orientation), c.degrees, 0.05);
        if (c.degrees == 90.0f || c.degrees == 180.0f) {
            // Whatever the axis in the screen plane or across it, the pivot
            // point stays put.
            Point3 pivotBefore{10, 0, 0}, pivotAfter;
            // The pivot is stored relative to the base, so its world position is the base origin
            // plus the rotated pivot offset, and that must still be (10, 0, 0). After a half turn
            // the offset points to -10, so the base origin has to be at 20.
            box->base.orientation.RotatedVector(pivotAfter, box->pivot.origin);
            EXPECT_TRUE(Near(box->base.origin + pivotAfter, pivotBefore, 1e-3f));
            if (c.degrees == 180.0f) {
                EXPECT_NEAR(box->base.origin.x, 20.0f, 1e-3);
            }
        }
        EXPECT_EQ(NewestStep(), c.outside ? "(none)" : "rotate");
        if (!c.outside) {
            editor->UndoRedoCommand(false);
            EXPECT_TRUE(PlacementNear(box->base, Placement{}));
        }
    }
}

// Snapped turns land on whole steps of the snap angle from a snapped start.
TEST_F(TransformTools, RotateSnapsTheAnglesToTheStep)
{
    TestShape* box = AddBox("box", {0, 0, 0});
    // The test drives the callback by hand, without queued messages, so the orientation can be
    // read in the middle of the drag. At 1.2 degrees a pixel, 2.4 is nearer to 0 than to 5, 3.6 is
    // nearer to 5, and 25 pixels make exactly 30.
    AngleSnapping.angleSnap = true;
    AngleSnapping.angleStep = 5.0f;
    struct Case {
        int dx;  // 300 pixels a turn: 2 are 2.4 degrees, 3 are 3.6
        float degrees;
    } cases[] = {{2, 0.0f}, {3, 5.0f}, {25, 30.0f}};
    for (const Case& c : cases) {
        box->base = Placement{};
        ArrowRotate3DCB cb;
        cb.Setup(editor, pane, &object, nullptr, nullptr);
        cb.Begin(1);
        cb.Press(400, 300);
        cb.Drag(400 + c.dx, 300);
        EXPECT_NEAR(TurnDegrees(box->base.orientation), c.degrees, 0.05) << c.dx << " pixels";
        cb.Apply(nullptr, false);
    }
    // TearDown restores just the on/off flag, so the step angle changed here has to be reset by
    // the test itself.
    AngleSnapping = AngleSnapSettings{};
}

// With FastSelect the press picks: an unselected component under the press
// becomes the selection and moves alone.
TEST_F(TransformTools, FastSelectDragsThePickedComponent)
{
    // The selection begins on held while the press is over picked, so a tool that kept the old
    // selection would move the wrong box. The 30 pixels of travel are 3 units, from 20 to 23.
    FastSelect = true;
    TestShape* held = AddBox("held", {-20, 0, 0});
    TestShape* picked = AddBox("picked", {20, 0, 0}, 1.0f, false);
    const auto [x, y] = Pixel(picked->base.origin);
    Script(x, y, 30, 0);
    ASSERT_EQ(editor->StartMoveComponents(pane, x, y, 1, true), 1);
    EXPECT_TRUE(picked->IsSelected());
    EXPECT_FALSE(held->IsSelected());
    EXPECT_TRUE(Near(picked->base.origin, {23, 0, 0}));
    EXPECT_TRUE(Near(held->base.origin, {-20, 0, 0}));
}

TEST(RotateRate, PixelsPerTurnAndTheTurn)
{
    // The figures fit half the pane's height with a floor of 300, then four times that with Shift:
    // a height of 300 would give 150 and is raised to 300, 900 gives 450, and 1200 with Shift
    // gives 600 * 4 = 2400.
    EXPECT_EQ(PixelsPerTurn(800, 600, false), 300);
    EXPECT_EQ(PixelsPerTurn(400, 300, false), 300);
    EXPECT_EQ(PixelsPerTurn(1000, 900, false), 450);
    EXPECT_EQ(PixelsPerTurn(1600, 1200, true), 2400);
    // Zero travel has no direction from which to form an axis, so the function has to return the
    // identity and not a quaternion built from a zero-length vector.
    const Quaternion none = TurnAboutTravel({0, 0, 0}, 0.1f);
    EXPECT_EQ(none, Quaternion{}) << "no travel, no turn";
}

// ---- Scale ----

TEST(ScaleFactor, ExponentialClampedSnappedAndShown)
{
    // The factor is e to the exponent, with the exponent held between -3 and 3: -4 gives e^-3 =
    // 0.0498 and 4 gives e^3 = 20.09. Snapping rounds to tenths, so e^0.5 = 1.6487 becomes 1.6.
    // For -3 the nearest tenth would be 0, which would flatten the component, so 0.1 is the least
    // a snapped factor gets.
    struct Case {
        float exponent;
        bool snap;
        float factor;
        const char* shown;
    } cases[] = {
        {1.0f, false, 2.71828f, "2.718"},
        {-4.0f, false, 0.049787f, "0.0498"},
        {4.0f, false, 20.0855f, "20.09"},
        {0.5f, true, 1.6f, "1.6"},
        {-3.0f, true, 0.1f, "0.1000"},
    };
    for (const Case& c : cases) {
        const float f = ScaleFactorOf(c.exponent, c.snap, 1.0f);
        EXPECT_NEAR(f, c.factor, 1e-4) << c.exponent;
        EXPECT_EQ(FormatScaleFactor(f), c.shown) << c.exponent;
    }
    // NaN and very small factors are shown as a plain 0; 0.0003 is not written out even though it
    // would fit in four decimals.
    EXPECT_EQ(FormatScaleFactor(NAN), "0");
    EXPECT_EQ(FormatScaleFactor(0.0003f), "0");
}

// The exponent is (dx + dy) / 100: 50 and 50 make 1, shown as 2.718, while -300 and -100 make -4,
// which is held at -3 and shown as 0.0498. The loop runs the callback without committing, to show
// that a drag alone leaves the size as it was; the second part goes through the editor, which
// commits.
TEST_F(TransformTools, UniformScaleShowsTheFactorAndCommitsOneStep)
{
    auto* cube = new CubeCom();
    cube->SetName("cube");
    object.AddComponent(cube);
    cube->Select();
    const float size = cube->size[0];

    struct Case {
        int dx, dy;
        const char* shown;
    } cases[] = {{50, 50, "Scale factor: 2.718"}, {-300, -100, "Scale factor: 0.0498"}};
    for (const Case& c : cases) {
        ArrowScale3DCB cb;
        cb.Setup(editor, pane, &object, nullptr, nullptr);
        cb.uniform = cb.scaleX = cb.scaleY = cb.scaleZ = true;
        Script(400, 300, c.dx, c.dy);
        ASSERT_TRUE(RunPaneDrag(&cb, pane, 400, 300, 1));
        EXPECT_EQ(StatusRight(), c.shown);
        EXPECT_EQ(cube->extraMatrix, nullptr) << "the preview is gone once the loop ends";
        EXPECT_FLOAT_EQ(cube->size[0], size) << "nothing changes before the commit";
    }

    Script(400, 300, 50, 50);
    ASSERT_EQ(editor->StartScaleComponents(pane, 400, 300, 1, true, true), 1);
    EXPECT_NEAR(cube->size[0], size * 2.71828f, 1e-2);
    EXPECT_EQ(NewestStep(), "scale");
    // The factor stays in the status window after the bare drag loop, as the cases above read it
    // there, but the complete tool clears it once the scale is committed.
    EXPECT_EQ(StatusRight(), "");
    editor->UndoRedoCommand(false);
    EXPECT_FLOAT_EQ(cube->size[0], size);
}

// The left button scales x and y and the right button z, each subject to its axis toggle; the
// middle button leaves all three flags off, so the factors stay 1. The drag is purely sideways:
// 100 pixels give e^0.5 = 1.6487, and with no vertical travel y stays at e^0 = 1 even when it is
// enabled. For the right button the same sideways travel drives z.
TEST_F(TransformTools, NonUniformScaleFollowsTheButtonAndTheAxisToggles)
{
    AddBox("box", {0, 0, 0});
    struct Case {
        int button;
        Point3 factors;
    } cases[] = {{1, {1.6487f, 1, 1}}, {3, {1, 1, 1.6487f}}, {2, {1, 1, 1}}};
    for (const Case& c : cases) {
        ArrowScale3DCB cb;
        cb.Setup(editor, pane, &object, nullptr, nullptr);
        cb.scaleX = c.button == 1 && AxisEnabledX;
        cb.scaleY = c.button == 1 && AxisEnabledY;
        cb.scaleZ = c.button == 3 && AxisEnabledZ;
        cb.Begin(c.button);
        cb.Press(300, 300);
        cb.Drag(400, 300);
        EXPECT_TRUE(Near({cb.scaleFactors[0], cb.scaleFactors[1], cb.scaleFactors[2]}, c.factors, 1e-3f))
            << "button " << c.button;
        cb.Finish();
    }
}

// A modifier previews through its diameter and length, an ordinary
// component through its extra matrix; the loop's end puts both back.
TEST_F(TransformTools, ScalePreviewsModifiersAndOrdinaryComponents)
{
    auto* cage = new ModifierCom;
    object.AddComponent(cage);
    cage->Select();
    TestShape* box = AddBox("box", {0, 0, 0});
    const float diameter = cage->diameter, length = cage->length;

    ArrowScale3DCB cb;
    cb.Setup(editor, pane, &object, nullptr, nullptr);
    cb.uniform = true;
    cb.Begin(1);
    cb.Press(400, 300);
    cb.Drag(400 + 35, 300 + 34);  // e^0.69 = 1.994
    // The factor is taken from the callback, so these checks compare each preview with the factor
    // in use and not with a rounded constant. The box sits at the origin, so its matrix takes (1,
    // 1, 1) straight to (f, f, f).
    const float f = cb.scaleFactors[0];
    EXPECT_NEAR(cage->diameter, diameter * f, 1e-3);
    EXPECT_NEAR(cage->length, length * f, 1e-3);
    ASSERT_NE(box->extraMatrix, nullptr);
    EXPECT_TRUE(Near(box->extraMatrix->TransformPoint({1, 1, 1}), {f, f, f}));
    cb.Finish();
    EXPECT_FLOAT_EQ(cage->diameter, diameter);
    EXPECT_FLOAT_EQ(cage->length, length);
    EXPECT_EQ(box->extraMatrix, nullptr);
}

// A plug-in shape whose uniform scaling moves its base about the pivot, as a
// scaled shape does.
class MovingPlugIn : public ParametericPlugInCom {
public:
    MovingPlugIn() : ParametericPlugInCom("moving")
    {
        FloatParameter radius("radius");
        radius.value = 5.0f;
        radius.minimum = 1.0f;
        radius.maximum = 100.0f;
        AddParameter(radius);
    }
    // Multiplies whatever values it finds, so calling it twice compounds the scaling; that is what
    // lets the test below notice a drag that does not restore the start values first. The radius
    // is written directly, past its 1 to 100 range. Entry (0, 0) of the matrix can stand for the
    // whole factor because the scaling is uniform.
    int ScaleSelected(const Float4x4& matrix, UndoList*) override
    {
        base.origin = matrix.TransformPoint(base.origin);
        auto* radius = static_cast<FloatParameter*>(GetParameter(0));
        radius->value *= matrix.At(0, 0);
        return 1;
    }
};

// Each step starts again from the start values: the shape does not drift
// step by step, and the loop's end puts it back.
TEST_F(TransformTools, ScaleDragRewritesPlugInShapesFromTheStart)
{
    auto* plugIn = new MovingPlugIn();
    plugIn->base.origin = {4, 0, 0};
    object.AddComponent(plugIn);
    plugIn->Select();
    auto* radius = static_cast<FloatParameter*>(plugIn->GetParameter(0));

    ArrowScale3DCB cb;
    cb.Setup(editor, pane, &object, nullptr, nullptr);
    cb.uniform = true;
    cb.Begin(1);
    cb.Press(400, 300);
    // The four steps have exponents 0.2, 0.5, 0.8 and 1. Restarting from the origin at 4 gives 4 *
    // e = 10.87, while compounding them would give 4 * e^2.5, about 48.7, so a drift is far
    // outside the tolerance.
    for (int travel : {10, 25, 40, 50}) cb.Drag(400 + travel, 300 + travel);
    const float factor = cb.scaleFactors[0];
    EXPECT_NEAR(factor, 2.71828f, 1e-3);
    EXPECT_NEAR(plugIn->base.origin.x, 4.0f * factor, 1e-3) << "scaled once from the start, not four times";
    EXPECT_NEAR(radius->value, 5.0f * factor, 1e-3);

    // A start value outside the range is clamped when rewritten.
    radius->minimum = 6.0f;
    cb.Finish();
    EXPECT_TRUE(Near(plugIn->base.origin, {4, 0, 0}));
    EXPECT_FLOAT_EQ(radius->value, 6.0f);
}

// ---- Pivot tools ----

TEST_F(TransformTools, RotatePivotTurnsOnlyThePivot)
{
    // Half of 500 is 250, below the floor of 300 pixels a turn, so 150 pixels are still a half
    // turn. With Shift a turn takes 1200 pixels and the same travel gives 45 degrees.
    Resize(800, 500);
    TestShape* box = AddBox("box", {0, 0, 0});
    struct Case {
        const char* name;
        bool shift, outside;
        float degrees;
    } cases[] = {
        {"150 pixels in 800 x 500: a half turn", false, false, 180.0f},
        {"with Shift", true, false, 45.0f},
        {"released outside", false, true, 0.0f},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        box->pivot = Placement{};
        object.undoList->Clear();
        HoldShift(c.shift);
        Script(300, 250, 150, 0, c.outside);
        ASSERT_EQ(editor->StartRotatePivot(pane, 300, 250, 1, true), 1);
        HoldShift(false);
        // The flag has to be down after a cancelled drag as well as a committed one, so it is
        // checked before the cases part ways.
        EXPECT_FALSE(PivotDragActive);
        EXPECT_NEAR(TurnDegrees(box->pivot.orientation), c.degrees, 0.05);
        EXPECT_TRUE(PlacementNear(box->base, Placement{})) << "the shape stays";
        EXPECT_EQ(NewestStep(), c.outside ? "(none)" : "rotate pivot");
        if (!c.outside) {
            editor->UndoRedoCommand(false);
            EXPECT_TRUE(PlacementNear(box->pivot, Placement{}));
        }
    }
}

// The first half drives the callback directly to look at the preview in the middle of the drag;
// the second half makes the same 20 by 10 pixel travel, 2 by 1 units, through the editor, which
// commits it. During the drag the offset lives in the extra matrix while the pivot keeps its
// value, and Finish drops the matrix and the flag that Begin raised.
TEST_F(TransformTools, MovePivotPreviewsThenMovesThePivotOnly)
{
    TestShape* box = AddBox("box", {0, 0, 0});
    AxisMove3DCB cb;
    cb.editor = editor;
    cb.view = pane;
    cb.object = &object;
    cb.Begin(1);
    EXPECT_TRUE(PivotDragActive);
    cb.Press(400, 300);
    cb.Drag(420, 310);
    ASSERT_NE(box->extraMatrix, nullptr);
    EXPECT_TRUE(Near(box->extraMatrix->TransformPoint({0, 0, 0}), {2, 1, 0})) << "the axes follow the pointer";
    EXPECT_TRUE(Near(box->pivot.origin, {0, 0, 0})) << "nothing changes before the commit";
    cb.Finish();
    EXPECT_EQ(box->extraMatrix, nullptr);
    EXPECT_FALSE(PivotDragActive);

    Script(400, 300, 20, 10);
    ASSERT_EQ(editor->StartMovePivot(pane, 400, 300, 1, true), 1);
    EXPECT_TRUE(Near(box->pivot.origin, {2, 1, 0}));
    EXPECT_TRUE(Near(box->base.origin, {0, 0, 0}));
    EXPECT_EQ(NewestStep(), "move pivot");
    editor->UndoRedoCommand(false);
    EXPECT_TRUE(Near(box->pivot.origin, {0, 0, 0}));
}

// The press goes to the tool of the mode.
TEST_F(TransformTools, PressRunsTheTransformToolOfTheMode)
{
    // A mesh box is used because one of the cases is the non-uniform scale, which this kind can
    // carry out itself.
    MeshCom* box = AddMeshBox("box");
    struct Case {
        int32_t mode, tool;
        const char* step;
    } cases[] = {
        {MODE_EDIT, ToolMove, "move"},        {MODE_EDIT, ToolRotate, "rotate"},
        {MODE_EDIT, ToolScale, "scale"},      {MODE_EDIT, ToolNonUniformScale, "non-uniform scale"},
        {MODE_AXIS, ToolMove, "move pivot"}, {MODE_AXIS, ToolRotate, "rotate pivot"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.step);
        editor->mode = c.mode;
        editor->tool = c.tool;
        object.undoList->Clear();
        // The press is 20 pixels left of and below the centre, 2 units from a box that reaches 1
        // unit, so the tool has to work on the selection and not on what lies under the pointer.
        Script(380, 280, 30, 20);
        editor->MouseDown(pane, 380, 280, 1, true);
        EXPECT_EQ(NewestStep(), c.step);
        // Undo is not used between cases; the base and pivot are written back directly, so a moved
        // or turned box does not carry over into the next tool.
        box->base = Placement{};
        box->pivot = Placement{};
    }
    editor->mode = MODE_EDIT;
    editor->tool = ToolSelect;
}

} // namespace
