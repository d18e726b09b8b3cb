// The figure editor's skeleton building: the joint drag of Rotate Joints with
// the records that hold the dragged bone's children, Add Bones, Bone Length
// and the bone-influence operation of the weight tools.
#include "edit/figure/FigureEditorFixture.h"

#include "anim/skeleton/NamedObjectCom.h"
#include "app/Settings.h"
#include "dialogs/FigureDialogs.h"
#include "edit/figure/FigureBoneTools.h"
#include "edit/figure/FigureRotateJoint.h"
#include "model/CubeCom.h"
#include "model/Object.h"

#include <cmath>
#include <cstring>
#include <vector>

namespace {

::testing::AssertionResult Near(const Point3& a, const Point3& b, float tolerance)
{
    // The bound is inclusive. Returning an AssertionResult instead of a bool makes a failing
    // EXPECT_TRUE print both points.
    if ((a - b).Length() <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

// The angle between two orientations in degrees.
float DegreesBetween(const Quaternion& a, const Quaternion& b)
{
    // A quaternion and its negative are the same rotation, hence the absolute value. Dividing by
    // both lengths allows for inputs that are not quite unit, and fmin keeps a quotient rounded
    // above 1 from turning the arc cosine into NaN.
    const float d = std::fabs(a.Dot(b)) / std::sqrt(a.Dot(a) * b.Dot(b));
    // The dot product is the cosine of half the angle between the orientations, so the arc cosine
    // is doubled: a quarter turn gives 0.7071, then 45, then 90 degrees.
    return 2.0f * std::acos(std::fmin(1.0f, d)) * 180.0f / 3.14159265f;
}

// Stricter than comparing values: 0 and -0 differ here, which suits checks that a state was put
// back and not computed again.
bool SameBits(const Quaternion& a, const Quaternion& b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// A bone's rest state, compared exactly or within a tolerance.
struct BoneState {
    Quaternion orientation;
    float length = 0.0f;
    static BoneState Of(const Bone* b) { return {b->orientation, b->length}; }
    // Used where a cancelled drag must give back the very state it started from. Within serves
    // where the state was worked out again and may carry rounding.
    bool Same(const BoneState& o) const { return SameBits(orientation, o.orientation) && length == o.length; }
    bool Within(const BoneState& o, float e) const
    {
        // Compares component by component, so a quaternion whose sign flipped counts as different
        // although it stands for the same rotation.
        return std::fabs(orientation.x - o.orientation.x) <= e && std::fabs(orientation.y - o.orientation.y) <= e &&
               std::fabs(orientation.z - o.orientation.z) <= e && std::fabs(orientation.w - o.orientation.w) <= e &&
               std::fabs(length - o.length) <= e;
    }
};

// The chain root - A - B - C: A ("upper") up from the origin, B ("lower")
// from A's tip to the left, C from B's tip down and a little toward the
// viewer, so no two bones of the chain are parallel.
class FigureJointToolsTest : public FigureEditorTest {
protected:
    // The orientations are set first and the figure recomputed last, so the positions and figure
    // orientations the tests read already belong to the bent chain. The figure then has four
    // bones: root, upper, lower and c.
    void SetUp() override
    {
        FigureEditorTest::SetUp();
        lower->SetOrientation(TurnZ(90.0f));
        c = AddBone(lower, "c", 6.0f);
        Quaternion q;
        q.SetAxisAngle(Point3{1, 0, 0}, 0.4f);
        c->SetOrientation(q);
        editor->RecomputeFigure();
    }
    std::vector<BoneState> Chain() const { return {BoneState::Of(upper), BoneState::Of(lower), BoneState::Of(c)}; }
    Bone* c = nullptr;
};

}  // namespace

// ---- Rotate Joints ---------------------------------------------------------------------------

TEST_F(FigureJointToolsTest, TheDraggedTipFollowsTheCursorWhileTheChildTipStaysAndNothingDrifts)
{
    // Taken before the drag, these are the references for what must hold still: the child's tip,
    // and the grandchild's offset and orientation in the figure.
    const Point3 lowerTip = Tip(lower), cOffset = Tip(c) - Tip(lower);
    const Quaternion cFigure = c->GetFigureOrientation();
    const std::vector<BoneState> start = Chain();
    ArrowRotateJointFigCB cb;
    cb.Setup(editor, pane, figure, upper, 1, true, true, true, false);
    cb.Begin(1);
    // Pressing exactly on the tip leaves no gap between cursor and tip, so the loop below can
    // compare the two directly.
    const auto [tx, ty] = Pixel(Tip(upper));
    cb.Press(tx, ty);

    // A long wandering drag that passes the point (tx + 40, ty - 20) early
    // and comes back to it at the end.
    std::vector<std::pair<int, int>> path{{tx + 40, ty - 20}};
    // The offsets jump about within -80..79 across and -90..29 up and down, for example (-43, -37)
    // for i = 1. Neighbouring events lie far apart, so errors that add up from event to event
    // would have a chance to show.
    for (int i = 1; i <= 80; i++) path.push_back({tx + (i * 37) % 160 - 80, ty + (i * 53) % 120 - 90});
    path.push_back({tx + 40, ty - 20});
    std::vector<BoneState> there;
    for (size_t i = 0; i < path.size(); i++) {
        const auto [x, y] = path[i];
        cb.Drag(x, y);
        const auto [ax, ay] = Pixel(Tip(upper));
        // One pixel of slack in total, because the projected tip is compared in whole pixels.
        ASSERT_LE(std::abs(ax - x) + std::abs(ay - y), 1) << i;
        ASSERT_TRUE(Near(Base(lower), Tip(upper), 1e-4f)) << i;
        // The child's base travels with the dragged tip while its own tip stays, so the child has
        // to change both direction and length at every event.
        ASSERT_TRUE(Near(Tip(lower), lowerTip, 1e-4f)) << i;
        ASSERT_LT(DegreesBetween(c->GetFigureOrientation(), cFigure), 0.01f) << i;
        ASSERT_TRUE(Near(Tip(c) - Tip(lower), cOffset, 1e-4f)) << i;
        // The chain as it stands after the first event, kept to compare with the last event, which
        // goes to the same pixel.
        if (i == 0) there = Chain();
    }
    const std::vector<BoneState> back = Chain();
    // Of the 82 events the first and the last share a cursor position. Agreement to 1e-6 shows
    // that the pose depends on where the cursor is and not on the way it took.
    for (int b = 0; b < 3; b++) EXPECT_TRUE(back[b].Within(there[b], 1e-6f)) << b;
    // Guards against passing for nothing: a drag that moved no bone would satisfy the comparison
    // above as well.
    EXPECT_FALSE(back[0].Within(start[0], 1e-3f));

    // Finishing without an undo list and with false cancels the drag. The restored chain must
    // match bit for bit, and the records holding the children must be gone.
    cb.Finish(nullptr, false);
    const std::vector<BoneState> restored = Chain();
    for (int b = 0; b < 3; b++) EXPECT_TRUE(restored[b].Same(start[b])) << b;
    EXPECT_EQ(cb.childCount, 0);
}

TEST(JointTurn, TurnsOntoTheTargetAndNeverTakesTheArcCosineOfMoreThanOne)
{
    // Unit vectors whose dot product with themselves comes out above 1 in
    // float for some of the angles swept.
    int sweptPastOne = 0;
    // Sweeps more than four full turns in steps of 0.0137 radians. The factor 7.3 gives Normalize
    // real rounding to do, which is what pushes some squared lengths just past 1.
    for (int i = 1; i < 2000; i++) {
        Point3 s{std::sin(i * 0.0137f) * 7.3f, std::cos(i * 0.0137f) * 7.3f, 0.0f};
        s.Normalize();
        if (Dot(s, s) > 1.0f) sweptPastOne++;
        const Quaternion q = JointTurn(s, s, Quaternion{});
        // Turning a vector onto itself must give exactly w = 1. An arc cosine of a value above 1
        // would be NaN, which equals nothing and fails here.
        ASSERT_EQ(q.w, 1.0f) << i;
    }
    // Proves that the sweep really met the case it is meant for; otherwise the loop could pass
    // without testing it.
    EXPECT_GT(sweptPastOne, 0);

    Quaternion frame;
    frame.SetAxisAngle(Point3{1, 1, 0}, 0.7f);
    // A quarter turn, an obtuse turn (dot product -0.48, about 119 degrees) and no turn at all,
    // each worked out in a tilted frame.
    struct Case {
        Point3 s, t;
    } cases[] = {{{1, 0, 0}, {0, 1, 0}}, {{0, 0.6f, 0.8f}, {0.8f, 0, -0.6f}}, {{0, 0, 1}, {0, 0, 1}}};
    for (const Case& c : cases) {
        // Applied inside the frame, the turn takes s onto t.
        const Quaternion q = JointTurn(c.s, c.t, frame);
        // The turn is expressed in the frame's own axes, so it is wrapped between the frame and
        // its inverse before being applied to s, which is given in outer axes.
        Quaternion whole, inFrame;
        frame.Multiply(inFrame, q);
        inFrame.Multiply(whole, frame.Inverse());
        Point3 turned = c.s;
        whole.RotateVector(turned);
        EXPECT_TRUE(Near(turned, c.t, 1e-5f));
    }
}

// Script queues the motion and the release beforehand, and StartRotateJoint consumes them, so the
// drag is over and recorded when the call returns. The bone is selected first because a click on
// an unselected one would only select it.
TEST_F(FigureJointToolsTest, ACommittedDragIsOneStepThatUndoesTheWholeChain)
{
    editor->SelectTool(FIGURE_TOOL_ROTATE_JOINTS, 1);
    upper->SetSelected(true, false, false);
    const std::vector<BoneState> start = Chain();
    const auto [x, y] = Pixel({0, 8, 0});
    Script(x, y, 30, -25);
    EXPECT_EQ(editor->StartRotateJoint(pane, x, y, 1, true), 1);
    EXPECT_EQ(StepCount(), 1);
    EXPECT_EQ(NewestStep(), "rotate joint");
    // The dragged bone and its child each change orientation and length; the
    // grandchild only its orientation.
    EXPECT_EQ(NewestRecords(),
              (std::vector<std::string>{"Bone Orientation", "Bone Length", "Bone Orientation", "Bone Length",
                                        "Bone Orientation"}));
    // The moved pose is kept before the undo, so that the redo is checked against the pose the
    // drag produced and not merely against some change.
    const std::vector<BoneState> moved = Chain();
    Command(CMD_EDIT_UNDO);
    for (int b = 0; b < 3; b++) EXPECT_TRUE(Chain()[b].Within(start[b], 1e-6f)) << b;
    Command(CMD_EDIT_REDO);
    for (int b = 0; b < 3; b++) EXPECT_TRUE(Chain()[b].Within(moved[b], 1e-6f)) << b;
}

TEST_F(FigureJointToolsTest, ReleaseOutsideOrAFirstClickLeavesEveryBoneAsItWas)
{
    editor->SelectTool(FIGURE_TOOL_ROTATE_JOINTS, 1);
    const std::vector<BoneState> start = Chain();
    const auto [x, y] = Pixel({0, 8, 0});

    // FastSelect off: the first click on an unselected bone only selects it.
    EXPECT_EQ(editor->StartRotateJoint(pane, x, y, 1, true), 1);
    EXPECT_TRUE(upper->selected);

    // The last argument releases the button outside the pane. The bone is selected by now, so this
    // press does start a drag, which then has to be cancelled.
    Script(x, y, 40, -30, true);
    editor->StartRotateJoint(pane, x, y, 1, true);
    for (int b = 0; b < 3; b++) EXPECT_TRUE(Chain()[b].Same(start[b])) << b;
    // Neither the click that selected the bone nor the cancelled drag may leave an undo step.
    EXPECT_EQ(StepCount(), 0);

    // A press on nothing deselects and answers 0.
    EXPECT_EQ(editor->StartRotateJoint(pane, 700, 500, 1, true), 0);
    EXPECT_FALSE(upper->selected);

    // With FastSelect the same press on the unselected bone drags it and
    // selects it.
    FastSelect = true;
    // The press on nothing has just deselected the bone, so this really exercises a drag that
    // begins on an unselected one.
    Script(x, y, 40, -30);
    editor->StartRotateJoint(pane, x, y, 1, true);
    EXPECT_TRUE(upper->selected);
    EXPECT_FALSE(Chain()[0].Within(start[0], 1e-3f));
    EXPECT_EQ(NewestStep(), "rotate joint");
}

// Unlike a child further down the chain, which is stretched to hold its tip, a bone directly under
// the dragged root keeps its base and its orientation in the figure: its own rotation only cancels
// the root's.
TEST_F(FigureJointToolsTest, AChildOfTheDraggedRootIsOnlyCompensated)
{
    const Quaternion figureOrientation = upper->GetFigureOrientation();
    const Point3 base = Base(upper);
    ArrowRotateJointFigCB cb;
    cb.Setup(editor, pane, figure, figure->root, 1, true, true, true, false);
    cb.Begin(1);
    const auto [tx, ty] = Pixel(Tip(figure->root));
    cb.Press(tx, ty);
    for (int step = 1; step <= 5; step++) {
        cb.Drag(tx + 9 * step, ty - 4 * step);
        EXPECT_LT(DegreesBetween(upper->GetFigureOrientation(), figureOrientation), 0.01f) << step;
        EXPECT_TRUE(Near(Base(upper), base, 1e-5f)) << step;
    }
    // The root must really have turned; with a still root the checks in the loop would hold
    // trivially.
    EXPECT_GT(DegreesBetween(figure->root->orientation, Quaternion{}), 1.0f);
    cb.Finish(nullptr, false);
}

TEST_F(FigureJointToolsTest, TheRightButtonMovesTheTipAlongTheViewDirectionInScreenMode)
{
    struct Case {
        bool zEnabled;
        int dx, dy;
        Point3 tipMove;
    } cases[] = {
        {true, 20, 0, {0, 0, -2}},  // 20 pixels right: two units into the screen
        {true, 0, 30, {0, 0, 0}},   // vertical motion does nothing
        {false, 20, 0, {0, 0, 0}},  // nor anything without the Z axis
    };
    for (const Case& k : cases) {
        AxisEnabledZ = k.zEnabled;
        // Measured anew for each case. The cancel at the end of the loop body puts the bone back,
        // so no case builds on the move of another.
        const Point3 tip = Tip(upper);
        ArrowRotateJointFigCB cb;
        cb.Setup(editor, pane, figure, upper, 0, true, true, true, false);
        // The 3 stands for the right button; the other joint drags begin with 1, the left one.
        cb.Begin(3);
        const auto [tx, ty] = Pixel(tip);
        cb.Press(tx, ty);
        cb.Drag(tx + k.dx, ty + k.dy);
        EXPECT_TRUE(Near(Tip(upper) - tip, k.tipMove, 1e-3f)) << k.zEnabled << " " << k.dx;
        cb.Finish(nullptr, false);
    }
}

TEST_F(FigureJointToolsTest, BonesBehindTheEyeAreNeverDraggedFromUnsetWindowCoordinates)
{
    // c points at the viewer and passes the eye of a perspective view.
    c->SetOrientation(Quaternion{});
    // The parent is straightened so that the quarter turn given to c below points it straight at
    // the viewer.
    lower->SetOrientation(TurnZ(0.0f));
    Quaternion towardViewer;
    towardViewer.SetAxisAngle(Point3{1, 0, 0}, 1.5707963f);
    c->SetOrientation(towardViewer);
    c->SetLength(40.0f);
    editor->RecomputeFigure();
    pane->SetViewType(VIEW_PERSPECTIVE);
    pane->SetCenter({0, 15, 0});
    pane->SetEye({0, 15, 30});
    pane->UpdateMatrices();
    // The premise of the test: c's base is in front of the eye at z = 30 and its tip behind it, so
    // the tip has no usable window position.
    ASSERT_GT(Tip(c).z, 30.0f);
    ASSERT_FALSE(JointDragCanProject(pane, Base(c), Tip(c)));

    ArrowScaleBoneFigCB scale;
    // The two tools refuse differently. Bone Length fails in Setup, while the joint drag is set up
    // and begun, reports that it could not project, and then ignores the press and the motion.
    EXPECT_FALSE(scale.Setup(editor, pane, figure, c));

    ArrowRotateJointFigCB cb;
    cb.Setup(editor, pane, figure, c, 1, true, true, true, false);
    cb.Begin(1);
    EXPECT_FALSE(cb.Projected());
    const BoneState start = BoneState::Of(c);
    cb.Press(400, 300);
    cb.Drag(450, 350);
    EXPECT_TRUE(BoneState::Of(c).Same(start));
    cb.Finish(nullptr, false);
}

// ---- Add Bones -----------------------------------------------------------------------------------

TEST_F(FigureJointToolsTest, AddBonesDragsOutANamedChildAlongItsParentAsOneStep)
{
    editor->SelectTool(FIGURE_TOOL_ADD_BONES, 1);
    upper->SetSelected(true, false, false);
    // Asked for before the drag to learn which name the new bone will get. Asking reserves
    // nothing: the tool still arrives at the same name.
    const std::string name = figure->NewBoneName();
    const int bones = figure->CountBones();
    const auto [x, y] = Pixel({0, 5, 0});
    // The new bone is 1 long, 10 pixels on screen: three times that along
    // its direction (up) makes it 4.
    Script(x, y, 0, 30);
    EXPECT_EQ(editor->StartAddBone(pane, x, y, 1, true, true), 1);
    Bone* added = figure->FindBone(name.c_str());
    ASSERT_NE(added, nullptr);
    EXPECT_EQ(name, "bone01");
    EXPECT_EQ(added->parent, upper);
    EXPECT_FLOAT_EQ(added->length, 4.0f);
    // The orientation is relative to the parent, so the identity means that the new bone runs
    // along it.
    EXPECT_TRUE(SameBits(added->orientation, Quaternion{}));
    EXPECT_EQ(NewestStep(), "add bone");
    EXPECT_EQ(NewestRecords(), std::vector<std::string>{"Add Bone"});

    Command(CMD_EDIT_UNDO);
    EXPECT_EQ(figure->FindBone(name.c_str()), nullptr);
    EXPECT_EQ(figure->CountBones(), bones);
    Command(CMD_EDIT_REDO);
    // The same Bone object returns, not a copy, so pointers to it taken before the undo are good
    // again after the redo.
    EXPECT_EQ(figure->FindBone(name.c_str()), added);
    EXPECT_EQ(added->parent, upper);
}

TEST_F(FigureJointToolsTest, ACancelledAddLeavesNamesAndColoursAndAnEdgeOnBoneAddsNothing)
{
    editor->SelectTool(FIGURE_TOOL_ADD_BONES, 1);
    upper->SetSelected(true, false, false);
    std::vector<Bone*> before;
    Bone::CollectBones(before, figure->root, false);
    std::vector<std::string> names;
    std::vector<uint32_t> colours;
    for (Bone* b : before) {
        names.push_back(b->name);
        uint32_t rgba;
        // The four colour bytes are packed into one integer only to store them; they are compared
        // as bytes below.
        std::memcpy(&rgba, b->color, 4);
        colours.push_back(rgba);
    }
    const auto [x, y] = Pixel({0, 5, 0});
    Script(x, y, 0, 30, true);
    editor->StartAddBone(pane, x, y, 1, true, true);
    std::vector<Bone*> after;
    Bone::CollectBones(after, figure->root, false);
    // Compares the bones themselves and their order. It has to stop the test on failure, since the
    // loop below pairs bones with the saved names by index.
    ASSERT_EQ(after, before);
    for (size_t i = 0; i < after.size(); i++) {
        EXPECT_EQ(after[i]->name, names[i]);
        EXPECT_EQ(std::memcmp(after[i]->color, &colours[i], 4), 0) << after[i]->name;
    }
    EXPECT_EQ(StepCount(), 0);

    // Seen from above, a bone along the parent (up) points into the screen.
    pane->SetViewType(VIEW_TOP);
    pane->UpdateMatrices();
    ArrowAddBoneFigCB cb;
    // Setup puts the new bone into the figure before it can refuse, so the checks that follow make
    // sure the count and the parent's list of children are as before.
    EXPECT_FALSE(cb.Setup(editor, pane, figure, upper, nullptr, 400, 300, true, false));
    EXPECT_EQ(figure->CountBones(), static_cast<int>(before.size()));
    EXPECT_EQ(upper->firstChild, lower);
    EXPECT_EQ(lower->next, nullptr);
}

TEST_F(FigureJointToolsTest, WithFastSelectTheNewBoneLiesAcrossTheScreenAndTurnsToTheCursor)
{
    FastSelect = true;
    upper->SetSelected(true, false, false);
    ArrowAddBoneFigCB cb;
    ASSERT_TRUE(cb.Setup(editor, pane, figure, upper, nullptr, 400, 300, true, true));
    Bone* added = cb.bone;
    // One unit to the right on screen, whereas without FastSelect the new bone continues its
    // parent's direction.
    EXPECT_TRUE(Near(Tip(added) - Base(added), {1, 0, 0}, 1e-5f));
    cb.Begin(1);
    const auto [bx, by] = Pixel(Base(added));
    // Ten pixels make one unit in this view, so the press lands exactly on the tip of the new
    // bone.
    cb.Press(bx + 10, by);
    // Straight up from the base, 50 pixels: five units.
    cb.Drag(bx, by + 50);
    EXPECT_TRUE(Near(Tip(added) - Base(added), {0, 5, 0}, 1e-3f));
    // Snapping to right angles turns a slanted aim onto the nearest axis.
    AngleSnapping.rightAngles = true;
    // The aim is 50 pixels left and 10 up, about 11 degrees off the horizontal, so the nearest
    // axis is -x.
    cb.Drag(bx - 50, by + 10);
    AngleSnapping.rightAngles = false;
    Point3 d = Tip(added) - Base(added);
    d.Normalize();
    EXPECT_TRUE(Near(d, {-1, 0, 0}, 1e-4f));
    cb.Finish(nullptr, false);
    // Cancelling takes the new bone out again and leaves root, upper, lower and c.
    EXPECT_EQ(figure->CountBones(), 4);
}

TEST_F(FigureJointToolsTest, ShiftReAimsThePickedBoneAsManipulateBone)
{
    editor->SelectTool(FIGURE_TOOL_ADD_BONES, 1);
    lower->SetSelected(true, false, false);
    const float length = lower->length;
    const Point3 base = Base(lower);
    // A point on lower, which runs left from upper's tip at (0, 10, 0). The drag of 45 pixels each
    // way takes the cursor to about (-0.5, 14.5), almost straight above the bone's base.
    const auto [x, y] = Pixel({-5, 10, 0});
    // The key is set both in the platform layer and in the application's own key state, and both
    // are cleared after the drag so that later tests don't see Shift held.
    plat::SetKeyHeld(plat::VK_SHIFT, true);
    theKeyState.shift = true;
    Script(x, y, 45, 45);
    editor->StartAddBone(pane, x, y, 1, true, false);
    plat::SetKeyHeld(plat::VK_SHIFT, false);
    theKeyState.shift = false;
    EXPECT_EQ(NewestStep(), "manipulate bone");
    EXPECT_EQ(NewestRecords(), std::vector<std::string>{"Bone Orientation"});
    // Only the direction may change: length and base stay, and no bone is added although the Add
    // Bones tool is active.
    EXPECT_EQ(lower->length, length);
    EXPECT_TRUE(Near(Base(lower), base, 1e-5f));
    EXPECT_GT(DegreesBetween(lower->orientation, TurnZ(90.0f)), 30.0f);
    EXPECT_EQ(figure->CountBones(), 4);
}

TEST(BoneToolNumbers, LengthsSnapAndNeverGoBelowOne)
{
    // These tests have no fixture to restore globals, so the grid settings are saved here and put
    // back after the loop.
    const bool snap = GridSnap;
    const float spacing = GridSpacing;
    struct Case {
        bool snap;
        float spacing, candidate, length;
    } cases[] = {
        {true, 2.0f, 0.3f, 2.0f}, {true, 2.0f, 2.0f, 2.0f}, {true, 2.0f, 2.9f, 2.0f},  {true, 2.0f, 3.0f, 4.0f},
        {true, 2.0f, 5.2f, 6.0f}, {true, 0.5f, 0.7f, 1.0f}, {true, 0.5f, 1.3f, 1.5f},  {false, 2.0f, 0.25f, 1.0f},
        {false, 2.0f, 2.9f, 2.9f}, {true, 0.0f, 2.9f, 2.9f},
    };
    // Lengths go to the nearest multiple of the spacing, halves upward: 3.0 at spacing 2 gives 4.
    // The result is at least one spacing (0.3 gives 2) and at least 1 (0.7 at spacing 0.5 would be
    // 0.5 and becomes 1). A spacing of 0 leaves the length unsnapped.
    for (const Case& c : cases) {
        GridSnap = c.snap;
        GridSpacing = c.spacing;
        EXPECT_FLOAT_EQ(SnapBoneLength(c.candidate), c.length) << c.snap << " " << c.spacing << " " << c.candidate;
    }
    GridSnap = snap;
    GridSpacing = spacing;

    struct Text {
        float value;
        const char* text;
    } texts[] = {{0.5f, "0.5000"}, {12.5f, "12.5"}, {12345.0f, "12345"}, {0.00001f, "0.0"}, {-0.25f, "-0.2500"},
                 {-90.0f, "-90"}};
    // In these rows magnitudes below 1 get four decimals, whole numbers get none, and a value too
    // small for four decimals reads 0.0.
    for (const Text& t : texts) EXPECT_EQ(BoneReadoutNumber(t.value), t.text) << t.value;
}

TEST(BoneToolNumbers, NewBonesTakeTheJointDefaultsAndDiameterSetInTheirDialog)
{
    const AppSettings saved = theSettings;
    // The dialog shows the settings and writes them back on OK.
    SetDialogResponder([](const char* name, void* subject) {
        if (std::string(name) != "EditBoneDefault") return 2;
        auto* d = static_cast<BoneDialog*>(subject);
        // The limits flag is set to false in the settings below and must appear as unlimited in
        // the dialog. A mismatch makes the responder answer 2, which fails the check on the
        // dialog's result.
        const bool shownAsSet = d->dof[1].enabled && d->dof[1].unlimited && d->diameter == theSettings.boneDiameter;
        d->dof[0] = {-30, 10, 45, 0, false, true, false};  // limited
        d->dof[1] = {0, 0, 0, 0, true, true, false};       // free
        // The default angle 10 lies below the minimum 20, so the axis must come out disabled on
        // the new bone.
        d->dof[2] = {20, 10, 45, 0, false, true, false};   // default outside the limits: off
        d->diameter = 2.5f;
        return shownAsSet ? 1 : 2;
    });
    theSettings.jointDefaults[1] = {true, false, -90, 0, 90};
    EXPECT_EQ(RunBoneDefaultDialog(nullptr), 1);
    SetDialogResponder(nullptr);
    Bone bone("b");
    // Must run before the saved settings are put back, because it reads the values the dialog has
    // just written.
    ApplyNewBoneDefaults(&bone);
    theSettings = saved;
    EXPECT_TRUE(bone.dofX.enabled);
    EXPECT_FALSE(bone.dofX.unlimited);
    EXPECT_EQ(bone.dofX.minAngle, -30.0f);
    EXPECT_EQ(bone.dofX.defaultAngle, 10.0f);
    EXPECT_EQ(bone.dofX.maxAngle, 45.0f);
    EXPECT_TRUE(bone.dofY.enabled);
    EXPECT_TRUE(bone.dofY.unlimited);
    EXPECT_FALSE(bone.dofZ.enabled);
    EXPECT_FLOAT_EQ(bone.diameter, 2.5f);
}

// ---- Bone Length ---------------------------------------------------------------------------------

TEST_F(FigureJointToolsTest, BoneLengthDoublesABoneDraggedByItsOwnScreenLength)
{
    editor->SelectTool(FIGURE_TOOL_BONE_LENGTH, 1);
    // Slim markers, so the root's and the next bone's leave the short bone's
    // middle to it.
    for (Bone* b : {figure->root, upper, lower, c}) b->SetDiameter(0.2f);
    // Three units are 30 pixels on screen, so the 30 pixel drag further down equals the bone's own
    // length and adds that length once more: 3 + 3 = 6.
    upper->SetLength(3.0f);
    editor->RecomputeFigure();
    const auto [x, y] = Pixel({0, 1.5f, 0});
    // The first click on an unselected bone only selects it.
    editor->StartScaleBone(pane, x, y, 1, true);
    EXPECT_TRUE(upper->selected);
    EXPECT_FLOAT_EQ(upper->length, 3.0f);
    EXPECT_EQ(StepCount(), 0);

    Script(x, y, 0, 30);
    editor->StartScaleBone(pane, x, y, 1, true);
    EXPECT_FLOAT_EQ(upper->length, 6.0f);
    EXPECT_EQ(NewestStep(), "bone length");
    // A single record: unlike a joint drag, a length change does not adjust the children.
    EXPECT_EQ(NewestRecords(), std::vector<std::string>{"Bone Length"});
    Command(CMD_EDIT_UNDO);
    EXPECT_FLOAT_EQ(upper->length, 3.0f);
}

// ---- Bone influence --------------------------------------------------------------------------------

TEST_F(FigureJointToolsTest, AllowBoneInfluenceIsOneStepAndKeepsTheCapsuleFromThenOn)
{
    auto* source = new Object("ball");
    ASSERT_TRUE(project.AddObject(source));
    source->AddComponent(new CubeCom());
    NamedObjectCom* named = PlaceObject(upper, source);
    // Counted after the object is placed, so that only steps made by the influence operation are
    // compared.
    const int steps = StepCount();
    const BoneInfluence capsule = lower->influence;
    ASSERT_EQ(capsule.edited, 0);

    editor->AllowBoneInfluence(named, lower, SKINNING_INFLUENCE, "allow bone influence");
    EXPECT_EQ(named->skinningMode, SKINNING_INFLUENCE);
    EXPECT_TRUE(named->IsWeightedByBone(lower));
    EXPECT_EQ(lower->influence.edited, 1);
    EXPECT_EQ(StepCount(), steps + 1);
    EXPECT_EQ(NewestStep(), "allow bone influence");
    // The bone's record and the named object's record share one step, so a single undo takes back
    // the edited flag, the mode and the weighting together.
    EXPECT_EQ(NewestRecords(), (std::vector<std::string>{"Edit Bone", "Edit NamedCom"}));
    // With the edited flag set, a new bone length must leave the capsule's radii as they were.
    lower->SetLength(25.0f);
    EXPECT_EQ(lower->influence.baseOuter, capsule.baseOuter);
    EXPECT_EQ(lower->influence.endInner, capsule.endInner);

    Command(CMD_EDIT_UNDO);
    EXPECT_EQ(named->skinningMode, SKINNING_NONE);
    EXPECT_FALSE(named->IsWeightedByBone(lower));
    EXPECT_EQ(lower->influence.edited, 0);

    // While recording is suspended the change still happens and the records
    // are let go (the leak checker sees them otherwise).
    const int recorded = StepCount();
    // A counter rather than a flag, so each increment needs its matching decrement.
    figure->undoSuspended++;
    editor->AllowBoneInfluence(named, lower, SKINNING_PAINTED, "allow bone influence");
    figure->undoSuspended--;
    EXPECT_EQ(named->skinningMode, SKINNING_PAINTED);
    EXPECT_TRUE(named->IsWeightedByBone(lower));
    EXPECT_EQ(StepCount(), recorded);
}
