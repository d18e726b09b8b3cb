// The figure editor's drags: moving, turning and scaling the objects bones
// own and the IK handles, and turning a bone, driven by mouse messages queued
// on the graphics window before the drag loop takes them.
#include "edit/figure/FigureEditorFixture.h"
#include "support/GeometryAssertions.h"

#include "anim/skeleton/NamedObjectCom.h"
#include "edit/figure/FigureObjectTools.h"
#include "edit/figure/FigureRotateBone.h"
#include "foundation/KeyState.h"
#include "model/CubeCom.h"
#include "model/Object.h"
#include "model/UndoComRec.h"

#include <cmath>
#include <cstring>

namespace {

// Compares the bytes, not the values: 0 and -0 differ here although == calls them equal. The tests
// use it where a drag given up must put the saved value back, which a move there and back with
// rounding would not do. It holds only while the types have no padding bytes.
bool SameBits(const Quaternion& a, const Quaternion& b) { return std::memcmp(&a, &b, sizeof a) == 0; }
bool SameBits(const Point3& a, const Point3& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// Two bones whose frames differ by a quarter turn, so a vector in a bone's own frame and the same
// vector in the figure give different results.
class FigureDragTest : public FigureEditorTest {
protected:
    void SetUp() override
    {
        // The base fixture goes first, since the lines below use its bones and editor.
        FigureEditorTest::SetUp();
        // upper points up; lower is turned a quarter about Z, so it points to -X.
        lower->SetOrientation(TurnZ(90.0f));
        // WorldOrigin reads the bones' matrices, which have to follow the new orientation before a
        // test measures anything.
        editor->RecomputeFigure();
    }
    // A component's origin in the figure.
    Point3 WorldOrigin(Bone* owner, ComRec* c) const { return owner->matrix.TransformPoint(c->base.origin); }
};

}  // namespace

// ---- Move ------------------------------------------------------------------------------------

TEST_F(FigureDragTest, MoveFollowsTheCoordinateSystemAndIsOneStep)
{
    // One object on each bone: the drag is one and the same, but the bones' frames turn it into
    // different displacements.
    CylinderCom* a = AddCylinder(upper, "a");
    CylinderCom* b = AddCylinder(lower, "b");
    editor->SelectTool(FIGURE_TOOL_MOVE, 1);

    // The displacements are in the figure's coordinates. The bone lower is turned 90 degrees about
    // Z, so four units along its own X, (4, 0, 0), come out as (0, 4, 0); upper is not turned and
    // keeps (4, 0, 0).
    struct Case {
        int32_t system;
        Point3 worldA, worldB;
    } cases[] = {
        {COORDINATES_OBJECT, {4, 0, 0}, {0, 4, 0}},  // each along its own bone's X
        {COORDINATES_WORLD, {4, 0, 0}, {4, 0, 0}},   // both by the same world vector
    };
    for (const Case& c : cases) {
        CoordinateSystem = c.system;
        // Taken before the drag in each case, for both the displacement and the check that Undo
        // leads back here.
        const Point3 startA = WorldOrigin(upper, a), startB = WorldOrigin(lower, b);
        // Object and world systems move one unit a pixel.
        Script(400, 300, 4, 0);
        editor->StartMoveObjects(pane, 400, 300, 1, true);
        editor->RecomputeFigure();
        EXPECT_TRUE(Near(WorldOrigin(upper, a) - startA, c.worldA)) << c.system;
        EXPECT_TRUE(Near(WorldOrigin(lower, b) - startB, c.worldB)) << c.system;
        // The whole move has to end up in the component's own origin, with no extra matrix left
        // over from the drag.
        EXPECT_EQ(a->extraMatrix, nullptr);
        EXPECT_EQ(NewestStep(), "move object");
        // One record for each moved object, both in the same step, which is why the single Undo
        // below brings both back.
        EXPECT_EQ(NewestRecords(),
                  (std::vector<std::string>{"Shape Properties", "Shape Properties"}));
        Command(CMD_EDIT_UNDO);
        editor->RecomputeFigure();
        EXPECT_TRUE(Near(WorldOrigin(upper, a), startA));
        EXPECT_TRUE(Near(WorldOrigin(lower, b), startB));
        // Undo deselects, and the drag acts on what is selected, so the next case needs both
        // objects selected again.
        a->selected = b->selected = 1;
    }
}

TEST_F(FigureDragTest, MoveReleasedOutsideLeavesEverythingAsItWas)
{
    CylinderCom* a = AddCylinder(upper, "a");
    auto* chain = new IKChain("arm");
    chain->SetBones(figure, upper, lower, false);
    figure->AddIKChain(chain);
    figure->PrepareIKChains();
    // With the object and the chain's handle both selected, one drag has to carry, and here give
    // up, two kinds of things.
    chain->selected = true;
    editor->SelectTool(FIGURE_TOOL_MOVE, 1);
    const Point3 origin = a->base.origin, goal = chain->handleOffset;
    const int steps = StepCount();
    // The last argument makes the button come up outside the view, which gives the drag up after
    // it has already moved things by (30, 20).
    Script(400, 300, 30, 20, true);
    editor->StartMoveObjects(pane, 400, 300, 1, true);
    EXPECT_TRUE(SameBits(a->base.origin, origin));
    EXPECT_TRUE(SameBits(chain->handleOffset, goal));
    EXPECT_EQ(a->extraMatrix, nullptr);
    // A drag given up must not leave an empty step for Undo.
    EXPECT_EQ(StepCount(), steps);

    // Inside, the handle moves with the objects in one step.
    Script(400, 300, 5, 0);
    editor->StartMoveObjects(pane, 400, 300, 1, true);
    // At one unit a pixel, five pixels to the right add 5 to X and nothing to the other
    // coordinates.
    EXPECT_TRUE(Near(chain->handleOffset, goal + Point3{5, 0, 0}));
    EXPECT_EQ(NewestStep(), "move object");
    Command(CMD_EDIT_UNDO);
    EXPECT_TRUE(Near(chain->handleOffset, goal));
}

TEST_F(FigureDragTest, TheCtrlSweepOfSelectAddsEveryBoneItCrosses)
{
    // upper runs from the origin up to (0, 10), lower from there to (-10, 10).
    Bone* side = AddBone(figure->root, "side");
    // Turned the other way from lower, it points to +X, away from the sweep, so its selection can
    // change only if the sweep touches bones it does not cross.
    side->SetOrientation(TurnZ(-90.0f));
    editor->RecomputeFigure();
    editor->SelectTool(FIGURE_TOOL_SELECT, 1);
    figure->DeselectAll();
    // Already selected before the press: a press that replaced the selection instead of adding to
    // it would lose this bone.
    side->SetSelected(true, false, false);

    // The middles of the two bones, well away from the joint they share, so each end of the path
    // hits one bone clearly.
    const auto [ux, uy] = Pixel({0.0f, 5.0f, 0.0f});
    const auto [lx, ly] = Pixel({-5.0f, 10.0f, 0.0f});
    theKeyState.ctrl = true;
    Path({{ux, uy}, {(ux + lx) / 2, (uy + ly) / 2}, {lx, ly}});
    editor->StartSelect(pane, ux, uy, 1, true);
    EXPECT_TRUE(upper->selected && lower->selected);
    EXPECT_TRUE(side->selected);  // the press added too

    // The middle button takes away what it crosses.
    for (int step = 0; step <= 4; step++) Post(plat::WM_MOUSEMOVE, ux + (lx - ux) * step / 4, uy + (ly - uy) * step / 4);
    // The release matches button 2, which the next call passes as the pressed one.
    Post(plat::WM_MBUTTONUP, lx, ly);
    editor->StartSelect(pane, ux, uy, 2, true);
    // The key state is global, so Ctrl is let go before the test ends.
    theKeyState.ctrl = false;
    EXPECT_FALSE(upper->selected || lower->selected);
    EXPECT_TRUE(side->selected);
}

TEST_F(FigureDragTest, AClickSelectsOnlyWithFastSelect)
{
    CylinderCom* a = AddCylinder(upper, "a");
    // Radius 3 and length 10 from the bone's base make the object thick enough to be hit beside
    // the bone: the click at (2.5, 5) is inside the radius, 2.5 units off the bone's axis.
    a->diameter = a->topDiameter = 6.0f;
    a->SetLength(10.0f);
    a->base.origin = {0, 0, 0};
    a->RebuildIfNeeded();
    editor->RecomputeFigure();
    editor->SelectTool(FIGURE_TOOL_MOVE, 1);
    const auto [x, y] = Pixel({2.5f, 5.0f, 0.0f});

    FastSelect = false;
    figure->DeselectAll();
    Post(plat::WM_MBUTTONUP, x, y);
    EXPECT_EQ(editor->StartMoveObjects(pane, x, y, 2, true), 1);
    // Removes whatever the call left in the queue; a leftover release would otherwise be taken by
    // the first click below.
    DrainQueue();
    EXPECT_FALSE(a->selected);  // the middle button does nothing

    FastSelect = true;
    struct Case {
        int button;
        // The object's selection before and after the click. The middle button starts from a
        // selected object because it takes away, the other two from an unselected one because they
        // add.
        bool before, after;
    } cases[] = {{1, false, true}, {2, true, false}, {3, false, true}};
    for (const Case& c : cases) {
        a->selected = c.before;
        Post(plat::WM_LBUTTONUP, x, y);
        editor->StartMoveObjects(pane, x, y, c.button, true);
        EXPECT_EQ(a->selected != 0, c.after) << c.button;
    }
    // Clicks change only the selection, so none of them may add an undo step.
    EXPECT_EQ(StepCount(), 0);
}

// ---- Rotate and Scale ------------------------------------------------------------------------

TEST_F(FigureDragTest, RotateTurnsSixtyDegreesForAHundredPixels)
{
    CylinderCom* a = AddCylinder(upper, "a");
    editor->SelectTool(FIGURE_TOOL_ROTATE, 1);
    const Quaternion start = a->base.orientation;
    Script(400, 300, 100, 0);
    editor->StartRotateObjects(pane, 400, 300, 1, true);
    // That is 0.6 degrees a pixel. DegreesBetween gives the size of the turn, so its sense is not
    // checked here.
    EXPECT_NEAR(DegreesBetween(start, a->base.orientation), 60.0f, 0.05f);
    EXPECT_EQ(NewestStep(), "rotate object");
    Command(CMD_EDIT_UNDO);
    // Near compares points, so only x, y and z are passed; for a unit quaternion they fix w up to
    // its sign.
    EXPECT_TRUE(Near({a->base.orientation.x, a->base.orientation.y, a->base.orientation.z}, {start.x, start.y, start.z}));

    Script(400, 300, 100, 0, true);
    editor->StartRotateObjects(pane, 400, 300, 1, true);
    EXPECT_TRUE(SameBits(a->base.orientation, start));
}

TEST_F(FigureDragTest, ScaleScalesNamedObjectsAndKeepsHandlesAboveTheirBound)
{
    auto* source = new Object("ball");
    ASSERT_TRUE(project.AddObject(source));
    NamedObjectCom* named = PlaceObject(upper, source);
    named->selected = 1;
    // Selected or not, a plain shape is no named object: its scale has to stay 1 in every case.
    CylinderCom* tube = AddCylinder(upper, "tube");
    auto* chain = new IKChain("arm");
    chain->SetBones(figure, upper, lower, false);
    figure->AddIKChain(chain);
    chain->selected = true;
    editor->SelectTool(FIGURE_TOOL_SCALE, 1);
    // The factor is exp((dx + dy) / (2/3 of the pane's width)), so the drags are written in terms
    // of the width. Two thirds of it to the right give about e = 2.72, half of it left and half
    // down give exp(-1.5) = 0.22, and 40 right with 40 down cancel to 1.
    const int32_t width = pane->Width();

    struct Case {
        int x, y, dx, dy;
        // A handle of 0 means that the handle takes the same factor as the object; otherwise it is
        // the scale expected of the handle alone.
        float factor, handle;
    } cases[] = {
        {100, 300, width * 2 / 3, 0, std::exp(static_cast<float>(width * 2 / 3) / (width * 0.6666667f)), 0.0f},
        {700, 500, -width / 2, -width / 2, std::exp(-1.5f), kMinimumHandleScale},  // the handle stops at its bound
        {400, 300, 40, -40, 1.0f, 1.0f},
    };
    for (const Case& c : cases) {
        named->selected = 1;
        chain->selected = true;  // Undo deselects everything
        Script(c.x, c.y, c.dx, c.dy);
        editor->StartScaleObjects(pane, c.x, c.y, 1, true);
        EXPECT_NEAR(named->GetScale(), c.factor, 1e-4f) << c.dx;
        EXPECT_FLOAT_EQ(tube->GetScale(), 1.0f);
        const float handle = c.handle > 0.0f ? c.handle : c.factor;
        EXPECT_NEAR(chain->handleScale, handle, 1e-4f) << c.dx;
        char text[64];
        // The status line shows the factor of the drag, not the handle's bounded scale: the second
        // case reads 0.22 there even though the handle stopped earlier.
        std::snprintf(text, sizeof text, "Scale factor %5.2f", static_cast<double>(c.factor));
        EXPECT_EQ(frame->GetStatusWindow()->leftText, text);
        EXPECT_EQ(NewestStep(), "scale figure components");
        Command(CMD_EDIT_UNDO);
        EXPECT_FLOAT_EQ(named->GetScale(), 1.0f);
        EXPECT_FLOAT_EQ(chain->handleScale, 1.0f);
    }
    Script(400, 300, 100, 0, true);
    editor->StartScaleObjects(pane, 400, 300, 1, true);
    EXPECT_FLOAT_EQ(named->GetScale(), 1.0f);
    EXPECT_FLOAT_EQ(chain->handleScale, 1.0f);
    // Both distances count: (-width - width) / (2/3 width) = -3.
    EXPECT_FLOAT_EQ(FigureScaleFactor(-width, -width, width), std::exp(-3.0f));
}

// ---- Rotate Bone -----------------------------------------------------------------------------

TEST_F(FigureDragTest, RotateBoneWithoutARingTurnsHalfADegreeAPixelHorizontally)
{
    editor->SelectTool(FIGURE_TOOL_ROTATE_BONE_PLAIN, 1);
    upper->SetSelected(true, false, false);
    const auto [x, y] = Pixel({0, 5, 0});
    struct Case {
        int dx, dy;
        // The size of the turn without its sense: 10 pixels give 5 degrees, -60 give 30, and the
        // 40 vertical pixels of the second case give none.
        float degrees;
    } cases[] = {{10, 0, 5.0f}, {0, 40, 0.0f}, {-60, 30, 30.0f}};
    for (const Case& c : cases) {
        // Read again for each case, because nothing is undone in between and the turns add up.
        const Quaternion start = upper->orientation;
        // The middle button turns about the screen's X axis.
        Post(plat::WM_MOUSEMOVE, x + c.dx / 2, y + c.dy / 2 + 3);
        Post(plat::WM_MOUSEMOVE, x + c.dx, y + c.dy);
        Post(plat::WM_MBUTTONUP, x + c.dx, y + c.dy);
        editor->StartRotateBone(pane, x, y, 2, true, false, false);
        EXPECT_NEAR(DegreesBetween(start, upper->orientation), c.degrees, 0.01f) << c.dx << " " << c.dy;
        // Expected for the vertical drag too, which turns the bone by 0 degrees: a drag that ends
        // inside counts as a step whatever its result.
        EXPECT_EQ(NewestStep(), "rotate bone");
        EXPECT_EQ(NewestRecords(), std::vector<std::string>{"Bone Orientation"});
    }
}

TEST_F(FigureDragTest, EveryStepIsComputedFromTheStart)
{
    editor->SelectTool(FIGURE_TOOL_ROTATE_BONE_PLAIN, 1);
    upper->SetSelected(true, false, false);
    const Quaternion start = upper->orientation;
    const auto [x, y] = Pixel({0, 5, 0});
    // The cursor wanders between -100 and 152 pixels across and -40 and 50 up. If each step were
    // added to the one before, 200 roundings would pile up.
    for (int i = 1; i <= 200; i++) Post(plat::WM_MOUSEMOVE, x + (i % 37) * 7 - 100, y + (i % 11) * 9 - 40);
    // The path ends on the press point, where the total drag is zero and the start orientation is
    // due again.
    Path({{x + 5, y}, {x, y}});
    editor->StartRotateBone(pane, x, y, 2, true, false, false);
    for (float v : {upper->orientation.x - start.x, upper->orientation.y - start.y, upper->orientation.z - start.z,
                    upper->orientation.w - start.w})
        EXPECT_NEAR(v, 0.0f, 1e-6f);
    // Back at the press point it is still one step with its orientation record.
    EXPECT_EQ(NewestStep(), "rotate bone");
    EXPECT_EQ(NewestRecords(), std::vector<std::string>{"Bone Orientation"});
}

TEST_F(FigureDragTest, ReleaseOutsideOrAClickPutsTheBoneBackAndOnlySelects)
{
    editor->SelectTool(FIGURE_TOOL_ROTATE_BONE_PLAIN, 1);
    // The click in the second half selects only while this is on.
    FastSelect = true;
    const Quaternion start = upper->orientation;
    const float length = upper->length;
    const auto [x, y] = Pixel({0, 5, 0});
    figure->DeselectAll();
    Script(x, y, 60, 0, true);
    editor->StartRotateBone(pane, x, y, 1, true, false, false);
    EXPECT_TRUE(SameBits(upper->orientation, start));
    EXPECT_EQ(upper->length, length);
    EXPECT_EQ(StepCount(), 0);

    figure->DeselectAll();
    // A release with no movement before it makes this a click, not a drag.
    Post(plat::WM_LBUTTONUP, x, y);
    editor->StartRotateBone(pane, x, y, 1, true, false, false);
    EXPECT_TRUE(SameBits(upper->orientation, start));
    EXPECT_TRUE(upper->selected);
    EXPECT_EQ(StepCount(), 0);
}

TEST_F(FigureDragTest, TheLeftButtonAimsTheBoneAtTheCursorFromAnyStart)
{
    editor->SelectTool(FIGURE_TOOL_ROTATE_BONE_PLAIN, 1);
    CoordinateSystem = COORDINATES_SCREEN;
    // The starts include bones pointing almost down (170) and down to one side (-135), so the aim
    // cannot depend on a small turn.
    for (float startDegrees : {0.0f, 60.0f, 90.0f, 170.0f, -135.0f}) {
        upper->SetOrientation(TurnZ(startDegrees));
        editor->RecomputeFigure();
        upper->SetSelected(true, false, false);
        const Point3 mid = (Base(upper) + Tip(upper)) * 0.5f;
        const auto [x, y] = Pixel(mid);
        const auto [bx, by] = Pixel(Base(upper));
        // The path ends 120 pixels above the base in the base's own column, so the bone must end
        // up pointing straight up.
        Path({{x + 10, y + 10}, {bx, by + 120}});
        editor->StartRotateBone(pane, x, y, 1, true, false, false);
        editor->RecomputeFigure();
        // The tip lies on the line from the base straight up through the cursor.
        const auto [tx, ty] = Pixel(Tip(upper));
        // One pixel is allowed because positions are rounded to whole pixels.
        EXPECT_LE(std::abs(tx - bx), 1) << startDegrees;
        // Needed beside the column check, which a bone pointing straight down would pass as well.
        EXPECT_GT(ty, by) << startDegrees;
    }
}

TEST_F(FigureDragTest, ARingDragTurnsAlongTheRingsScreenDirectionOnly)
{
    upper->SetSelected(true, false, false);
    struct Case {
        int dx, dy;
        // Half a degree for each vertical pixel: 20 give 10, -16 give 8, and the horizontal 30 and
        // 12 add nothing.
        float degrees;
    } cases[] = {{0, 20, 10.0f}, {30, 0, 0.0f}, {12, -16, 8.0f}};
    for (const Case& c : cases) {
        const Quaternion start = upper->orientation;
        // The callback is driven directly, without the message queue, so its angle can be read
        // between Drag and FinishRotation. Setup and the axis come before Begin, and Press before
        // Drag, which measures from the press point.
        ArrowRotateBoneFigCB cb;
        cb.Setup(editor, pane, figure, figure, upper, 1, 'X', false);
        cb.useParentFrame = true;
        cb.figureDocument = figure;
        cb.SetRotationAxis(1, {0, 1, 0}, {});
        cb.Begin(1);
        cb.Press(400, 300);
        cb.Drag(400 + c.dx, 300 + c.dy);
        EXPECT_NEAR(std::fabs(cb.angleDegrees), std::fabs(c.degrees), 1e-4f);
        EXPECT_NEAR(DegreesBetween(start, upper->orientation), std::fabs(c.degrees), 0.01f);
        // Finished this way the turn is not kept, so every case starts from the same orientation.
        cb.FinishRotation(nullptr, false);
        EXPECT_TRUE(SameBits(upper->orientation, start));
    }
}

TEST_F(FigureDragTest, LengthsSnapToTheGridAndABoneIntoTheScreenKeepsItsLength)
{
    GridSnap = true;
    struct Case {
        float spacing, value, snapped;
    } cases[] = {{0.5f, 2.24f, 2.0f}, {0.5f, 2.25f, 2.5f}, {1.0f, 2.49f, 2.0f}, {1.0f, 2.5f, 3.0f}, {1.0f, -1.6f, -2.0f}};
    // The value goes to the nearest multiple of the spacing, halves upward: 2.24 / 0.5 = 4.48
    // gives 4 steps or 2.0, while 2.25 / 0.5 = 4.5 gives 5 steps or 2.5.
    for (const Case& c : cases) {
        GridSpacing = c.spacing;
        EXPECT_FLOAT_EQ(ArrowRotateBoneKxCB::SnapLength(c.value), c.snapped) << c.value;
    }
    GridSnap = false;
    EXPECT_FLOAT_EQ(ArrowRotateBoneKxCB::SnapLength(2.24f), 2.24f);

    // The length follows the cursor at the base's depth...
    GridSnap = true;
    GridSpacing = 0.5f;
    ArrowRotateBoneFigCB along;
    along.Setup(editor, pane, figure, figure, upper, 0, 'Z', true);
    along.useParentFrame = true;
    along.figureDocument = figure;
    along.Begin(1);
    // Begin decides whether the length follows the cursor; without that the checks below would
    // mean nothing, so the test stops here.
    ASSERT_TRUE(along.adjustLength);
    const auto [bx, by] = Pixel(Base(upper));
    along.Press(bx, by + 100);
    // The view shows about 10 pixels a unit, so 22 pixels above the base are about 2.2 units and
    // snap to 2.0; one pixel more, about 2.3, passes the halfway mark 2.25 and snaps to 2.5.
    along.Drag(bx, by + 22);
    EXPECT_FLOAT_EQ(upper->length, 2.0f);
    along.Drag(bx, by + 23);
    EXPECT_FLOAT_EQ(upper->length, 2.5f);
    along.FinishRotation(nullptr, false);
    EXPECT_FLOAT_EQ(upper->length, 10.0f);

    // ... but not for a bone pointing straight into the screen.
    Quaternion intoScreen;
    // A quarter turn back about X takes the bone's direction from +Y to -Z, away from the viewer.
    intoScreen.SetAxisAngle({1, 0, 0}, -3.14159265f / 2);
    upper->SetOrientation(intoScreen);
    editor->RecomputeFigure();
    ArrowRotateBoneFigCB into;
    into.Setup(editor, pane, figure, figure, upper, 0, 'Z', true);
    into.figureDocument = figure;
    into.Begin(1);
    // The same request to adjust the length as above, but on screen this bone shrinks to a point,
    // so cursor distance says nothing about its length.
    EXPECT_FALSE(into.adjustLength);
    into.Press(bx, by);
    into.Drag(bx + 40, by + 40);
    EXPECT_FLOAT_EQ(upper->length, 10.0f);
    into.FinishRotation(nullptr, false);
}

TEST_F(FigureDragTest, AShiftClickOnASelectedBoneTogglesItsTrackBall)
{
    editor->SelectTool(FIGURE_TOOL_ROTATE_BONE_PLAIN, 1);
    upper->SetSelected(true, false, false);
    const auto [x, y] = Pixel({0, 5, 0});
    theKeyState.shift = true;
    const bool before = upper->inactive;
    // No release is queued: the call must deal with the click and return 1 without waiting for a
    // drag to end.
    EXPECT_EQ(editor->StartRotateBone(pane, x, y, 1, true, false, false), 1);
    EXPECT_NE(upper->inactive, before);
    EXPECT_EQ(StepCount(), 0);
    theKeyState.shift = false;
}
