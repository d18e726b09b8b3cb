// The scene editor's element tools: click, sweep and rubber-band selection,
// the Move, Rotate and Scale drags with their commit, cancel and click
// cases, and the element and key dialogs as undo steps. Drags are driven by
// mouse messages queued on the graphics window before the drag loop takes
// them; the Front pane shows 10 pixels a unit with the origin in its middle
// (a target's marker spans 100 pixels), and a move in the world system goes
// one unit a pixel.
#include "edit/scene/SceneEditorFixture.h"
#include "support/GeometryAssertions.h"

#include "anim/scene/UndoScene.h"
#include "anim/skeleton/IKChain.h"
#include "app/FrameWindow.h"
#include "edit/scene/SceneEditorServices.h"
#include "edit/scene/SceneMoveTools.h"
#include "edit/scene/SceneRotateScale.h"

#include <cmath>
#include <utility>

namespace {

// Frames and values of a point curve's keys.
std::vector<std::pair<int32_t, Point3>> Keys(const Controller* c)
{
    // A missing controller, track or curve gives an empty list. Scale keys read the same way, with
    // the scale in the value's x.
    std::vector<std::pair<int32_t, Point3>> out;
    const Bezier* curve = c && c->track ? c->track->pointCurve.get() : nullptr;
    for (int32_t i = 0; curve && i < curve->knotCount; i++)
        out.emplace_back(curve->knots[i].frame, curve->knots[i].value);
    return out;
}

// A dialog that moves its element and confirms, or cancels.
class MovingElementDialogs : public ElementDialogs {
public:
    int32_t Run(const char*, Element* element) override
    {
        // Counted before the answer is chosen, so a cancelled dialog counts as shown too.
        calls++;
        if (!confirm) return 0;
        // The move is relative: each confirmed run adds one unit to x.
        element->SetPositionValue(element->position + Point3{1, 0, 0});
        if (folder) element->SetFolder(folder);
        return 1;
    }
    bool confirm = true;
    // Null leaves the element's folder as it is.
    const char* folder = nullptr;
    int calls = 0;
};

// A key dialog that moves the key at the frame and confirms, or cancels.
class MovingKeyDialogs : public ControllerKeyDialogs {
public:
    int32_t Run(const char*, Element*, Scene*, Controller* controller, int32_t frame) override
    {
        if (!confirm) return 0;
        // Writes at the frame it is handed, so a key already there is changed and no second one
        // appears beside it.
        controller->SetPointKey(frame, {7, 7, 7});
        return 1;
    }
    bool confirm = true;
};

// Shared set-up for the tool tests: a front view of known scale, snapping off, and helpers that
// add targets and play whole drags. The globals it changes are put back afterwards, because other
// tests in the same program read them too.
class SceneToolsTest : public SceneEditorTest {
protected:
    void SetUp() override
    {
        SceneEditorTest::SetUp();
        // The values are listed in the order of the struct's fields; reordering the fields means
        // reordering them here.
        saved2 = {GridSnap, GridSpacing, AngleSnapping};
        GridSnap = false;
        GridSpacing = 1.0f;
        AngleSnapping = AngleSnapSettings{};
        ShowCamera = true;  // element markers show (and pick) only then
        pane->shading = 2;  // markers pick by their faces
        pane->SetViewType(VIEW_FRONT);
        // 80 units at 10 pixels each make 800 pixels, which puts the origin at x 400.
        pane->SetViewSize(80.0f);
        pane->SetCenter({0, 0, 0});
        pane->SetEye({0, 0, 500});
        // Follows the view settings above, because the matrices are worked out from them and
        // picking relies on the result.
        pane->UpdateMatrices();
        scene->SetFrameCount(30);
        if (!scene->undoList) scene->undoList = std::make_unique<UndoList>();
    }
    void TearDown() override
    {
        GridSnap = saved2.grid;
        GridSpacing = saved2.spacing;
        AngleSnapping = saved2.angles;
        // A test's dialogs are local objects that are gone by now, so their addresses must not
        // stay installed.
        theElementDialogs.Install(nullptr);
        theControllerKeyDialogs.Install(nullptr);
        SceneEditorTest::TearDown();
    }

    Target* AddTarget(const char* name, const Point3& at, Element* parent = nullptr)
    {
        // Handed to the scene by AddElement below; the tests do not delete it.
        auto* t = new Target();
        t->SetName(name);
        t->SetPositionValue(at);
        scene->AddElement(t);
        if (parent) t->SetParent(parent);
        scene->EvaluateAtFrame(scene->currentFrame);
        // Gives the new element its track row, which the selection tests read through itemRow.
        scene->RebuildTrackRows();
        return t;
    }
    int StepCount() const { return StepCountOf(scene->undoList.get()); }
    // Selects the element alone.
    void SelectOnly(Element* e)
    {
        scene->ClearSelection(false);
        e->SetSelectedTree(true, false, true);
    }
    // A drag of the tool from the origin's pixel.
    void DragTool(int32_t tool, int dx, int dy, bool releaseOutside = false, int button = 1)
    {
        editor->SelectTool(tool, 1);
        // The moves and the release must be waiting before the drag call, which does not return
        // until it has taken the release.
        Script(400, 300, dx, dy, releaseOutside);
        if (tool == SCENE_TOOL_MOVE) editor->DragMoveElements(pane, 400, 300, button, true);
        else if (tool == SCENE_TOOL_ROTATE) editor->DragRotateElements(pane, 400, 300, button, true);
        else editor->DragScaleElements(pane, 400, 300, button, true);
    }

    struct Saved2 {
        bool grid;
        float spacing;
        AngleSnapSettings angles;
    } saved2{};
};

}  // namespace

// ---- Move ----------------------------------------------------------------------------------

TEST_F(SceneToolsTest, MoveWithAnimateOffShiftsEveryKeyAndIsOneUndoableStep)
{
    Target* t = AddTarget("t", {0, 0, 0});
    for (int32_t f : {0, 10, 20}) t->SetPositionKeyed(f, {static_cast<float>(f), 0, 0});
    // Puts the current value back at the origin after keying, so the drag starts from a known
    // position.
    t->SetPositionValue({0, 0, 0});
    SelectOnly(t);
    const auto before = Keys(t->FindController("position"));
    ASSERT_EQ(before.size(), 3u);

    DragTool(SCENE_TOOL_MOVE, 40, 0);
    const auto after = Keys(t->FindController("position"));
    ASSERT_EQ(after.size(), 3u);
    // The keys at x 0, 10 and 20 go to 40, 50 and 60 and their frames stay.
    for (size_t i = 0; i < 3; i++) {
        EXPECT_EQ(after[i].first, before[i].first);
        EXPECT_TRUE(Near(after[i].second, before[i].second + Point3{40, 0, 0}));
    }
    EXPECT_EQ(NewestStep(scene), "move");
    EXPECT_TRUE(scene->modified);
    // The status line names the element and reads its world position.
    EXPECT_EQ(frame->status()->leftText, "target: t");
    EXPECT_EQ(frame->status()->rightText, "Position: (40, 0, 0)");

    Command(CMD_EDIT_UNDO);
    // Read afresh from the element, since an undo may change which controller it has.
    const auto undone = Keys(t->FindController("position"));
    for (size_t i = 0; i < 3; i++) EXPECT_TRUE(Near(undone[i].second, before[i].second));
}

TEST_F(SceneToolsTest, MoveReleasedOutsideRestoresPositionAndKeysExactlyAndRecordsNothing)
{
    Target* t = AddTarget("t", {1, 2, 0});
    for (int32_t f : {0, 10, 20}) t->SetPositionKeyed(f, {0.1f * f, 2, 0});
    t->SetPositionValue({1, 2, 0});
    // Has no position controller, so the animate pass must make one for it and take it away again.
    Target* plain = AddTarget("plain", {-3, 0, 0});
    t->SetSelectedTree(true, false, true);
    plain->SetSelectedTree(true, false, true);
    const auto keys = Keys(t->FindController("position"));
    const int steps = StepCount();
    scene->SetCurrentFrame(5);
    // Read after the frame change: at frame 5 the position lies between two keys and differs from
    // the value set above.
    const Point3 at = t->position;
    // Both modes share one state, so anything the first cancel left behind would show in the
    // second pass as well.
    for (bool animate : {false, true}) {
        SceneAnimateSetting = animate;
        DragTool(SCENE_TOOL_MOVE, 30, 20, true);
        EXPECT_EQ(t->position, at) << animate;
        EXPECT_EQ(plain->position, (Point3{-3, 0, 0})) << animate;
        // Exact equality is meant: a cancel brings back the saved keys, with no rounding left from
        // moving there and back.
        EXPECT_EQ(Keys(t->FindController("position")), keys) << animate;
        // The controller a keyed drag made goes again.
        EXPECT_EQ(plain->FindController("position"), nullptr) << animate;
        EXPECT_EQ(StepCount(), steps) << animate;
    }
}

TEST_F(SceneToolsTest, MoveWithAnimateOnKeysTheFrameAndMakesTheController)
{
    Target* t = AddTarget("t", {1, 0, 0});
    SelectOnly(t);
    SceneAnimateSetting = true;
    scene->SetCurrentFrame(10);
    DragTool(SCENE_TOOL_MOVE, 0, 30);
    Controller* c = t->FindController("position");
    ASSERT_NE(c, nullptr);
    const auto keys = Keys(c);
    // Making the controller away from frame 0 also keys the old position at frame 0; otherwise the
    // element would have lost its starting place.
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].first, 0);
    EXPECT_TRUE(Near(keys[0].second, {1, 0, 0}));
    EXPECT_EQ(keys[1].first, 10);
    EXPECT_TRUE(Near(keys[1].second, {1, 0, -30}));  // the left button moves over the ground
    EXPECT_TRUE(c->selected);
    EXPECT_EQ(NewestStep(scene), "move");
    Command(CMD_EDIT_UNDO);
    // The step covers the making of the controller as well as its keys.
    EXPECT_EQ(t->FindController("position"), nullptr);
    EXPECT_TRUE(Near(t->position, {1, 0, 0}));
}

TEST_F(SceneToolsTest, AChildOfATurnedParentFollowsTheCursorInTheWorld)
{
    Target* parent = AddTarget("parent", {0, 0, 0});
    Quaternion quarter;
    // The parent's quarter turn points its X axis along the world's Y, so a world move of (40, 0,
    // 0) has to become (0, -40, 0) in the child's local coordinates.
    quarter.SetAxisAngle({0, 0, 1}, 3.14159265f / 2.0f);
    parent->SetOrientationValue(quarter);
    Target* child = AddTarget("child", {2, 0, 0}, parent);
    SelectOnly(child);
    const Point3 start = child->GetWorldPosition();
    DragTool(SCENE_TOOL_MOVE, 40, 0);
    // The world position is read after evaluating, so that it reflects the child's new local
    // position.
    scene->EvaluateAtFrame(scene->currentFrame);
    EXPECT_TRUE(Near(child->GetWorldPosition() - start, {40, 0, 0}));
}

TEST_F(SceneToolsTest, GridSnappingPutsEachLocalCoordinateOnTheGrid)
{
    GridSnap = true;
    GridSpacing = 0.25f;
    // x goes from -3.7 to 0.3 and snaps to 0.25. y is not dragged but snaps too: -0.375 lies
    // halfway between two grid values and goes to -0.5.
    Target* t = AddTarget("t", {-3.7f, -0.375f, 0});
    SelectOnly(t);
    DragTool(SCENE_TOOL_MOVE, 4, 0);  // x to 0.3, y stays -0.375
    EXPECT_TRUE(Near(t->position, {0.25f, -0.5f, 0}, 1e-5f));
}

TEST_F(SceneToolsTest, MovingAFigureElementCarriesItsIKGoalKeysAndACancelRestoresThem)
{
    Figure* figure = AddReachingFigure("walker");
    ASSERT_NE(figure, nullptr);
    EFigure* e = scene->AddFigureElement(figure);
    ASSERT_NE(e, nullptr);
    editor->SetScene(scene);
    ASSERT_TRUE(e->instance);
    Controller* goal = e->FindController("ikpos.reach");
    // A goal without keys may have no controller yet, so one is made to hold the two keys below.
    if (!goal) goal = e->NewChannelController("ikpos.reach", false, nullptr, 0);
    ASSERT_NE(goal, nullptr);
    goal->SetPointKey(0, {1, 1, 1});
    goal->SetPointKey(20, {2, 2, 2});
    SelectOnly(e);
    const auto keys = Keys(goal);

    // The cancel comes first and must leave the goal's keys exactly as they were, which makes them
    // the base for the real move.
    DragTool(SCENE_TOOL_MOVE, 30, 0, true);
    EXPECT_EQ(Keys(goal), keys);
    const int steps = StepCount();
    DragTool(SCENE_TOOL_MOVE, 30, 0);
    const auto moved = Keys(goal);
    ASSERT_EQ(moved.size(), 2u);
    // The goals must travel the same 30 units as the element, or the limb would stay reaching for
    // the old place.
    EXPECT_TRUE(Near(moved[0].second, keys[0].second + Point3{30, 0, 0}));
    EXPECT_TRUE(Near(moved[1].second, keys[1].second + Point3{30, 0, 0}));
    // The element and its goal keys share one step, so a single undo brings both back.
    EXPECT_EQ(StepCount(), steps + 1);
    Command(CMD_EDIT_UNDO);
    const auto undone = Keys(goal);
    EXPECT_TRUE(Near(undone[1].second, keys[1].second));
}

TEST_F(SceneToolsTest, ACameraAxisHandleMovesTheCameraAlongThatAxisOnlyAndLightsDuringTheDrag)
{
    Camera* camera = FirstCamera();
    ASSERT_NE(camera, nullptr);
    camera->SetPositionValue({0, 0, 0});
    camera->SetOrientationValue(Quaternion{});
    scene->EvaluateAtFrame(scene->currentFrame);
    SelectOnly(camera);
    PickIdentity handle;
    handle.MakeElement(PICK_ELEMENT_PART, camera, 7);  // the X handle

    // The callback is driven by hand, without a drag loop, so the state between pressing and
    // committing can be checked.
    ArrowMoveSceneCB cb;
    cb.Setup(editor, pane, scene, camera);
    cb.pick = &handle;
    cb.Begin(1);
    cb.Press(400, 300);
    // 40 pixels at 10 a unit are 4 units: a handle keeps under the cursor, unlike the free move
    // with its one unit a pixel.
    cb.Drag(440, 330);  // up as well as right: only X counts, following the cursor
    EXPECT_TRUE(camera->GetOption(7));
    EXPECT_TRUE(Near(camera->position, {4, 0, 0}));
    // Finish switches the handle's light off and puts the camera back at its start. Complete then
    // applies the move for good.
    cb.Finish();
    EXPECT_FALSE(camera->GetOption(7));
    EXPECT_TRUE(Near(camera->position, {0, 0, 0}));
    cb.Complete(nullptr, true);
    EXPECT_TRUE(Near(camera->position, {4, 0, 0}));

    // The axis along the line of sight does not move.
    handle.MakeElement(PICK_ELEMENT_PART, camera, 9);
    ArrowMoveSceneCB along;
    along.Setup(editor, pane, scene, camera);
    along.pick = &handle;
    along.Begin(1);
    along.Press(400, 300);
    along.Drag(440, 330);
    // Still the 4 units of the first drag: the eye looks along Z, so this handle has no direction
    // on the screen to follow.
    EXPECT_TRUE(Near(camera->position, {4, 0, 0}));
    along.Finish();
}

// As the program runs: the camera owns the editors' control, which the view
// draws around the selected camera while Move is the tool. The pointer over
// the X arrows (between 11 and 17 units right of the camera at this scale)
// highlights them, and a drag from there moves the camera along X only.
TEST_F(SceneToolsTest, ACameraHandlePickedInTheViewMovesTheCamera)
{
    InstallSceneEditorServices();
    auto* camera = new Camera();
    scene->AddElement(camera);
    camera->SetPositionValue({0, 0, 0});
    camera->SetOrientationValue(Quaternion{});
    scene->EvaluateAtFrame(scene->currentFrame);
    SelectOnly(camera);
    FastSelect = true;
    editor->SelectTool(SCENE_TOOL_MOVE, 1);
    const auto [x, y] = Pixel({14, 0, 0});

    // The pointer move picks the handle and leaves it in the hover record, where the drag below
    // finds it.
    editor->MouseMove(pane, x, y, 0);
    ASSERT_EQ(editor->hover->identity.kind, PICK_ELEMENT_PART);
    EXPECT_EQ(editor->hover->identity.element, camera);
    EXPECT_EQ(editor->hover->identity.index, 7);
    EXPECT_TRUE(editor->hover->highlighted);

    Script(x, y, 40, 30);  // up as well as right: only X counts
    editor->DragMoveElements(pane, x, y, 1, true);
    EXPECT_TRUE(Near(camera->position, {4, 0, 0}));
    EXPECT_EQ(NewestStep(scene), "move");

    // With Select the handles are neither drawn nor picked.
    editor->SelectTool(SCENE_TOOL_SELECT, 1);
    // The camera has moved 4 units, so the spot that was at 14 on the arrows is now at 18. A miss
    // there is due to the tool and not to the place.
    const auto [x2, y2] = Pixel({18, 0, 0});
    editor->MouseMove(pane, x2, y2, 0);
    EXPECT_NE(editor->hover->identity.kind, PICK_ELEMENT_PART);
}

TEST_F(SceneToolsTest, WithFastSelectOffAMoveWithNothingSelectedChangesNothing)
{
    // Sits right under the pressed pixel, so a drag that picked its own element would move it.
    Target* t = AddTarget("t", {0, 0, 0});
    scene->ClearSelection(false);
    const int steps = StepCount();
    DragTool(SCENE_TOOL_MOVE, 30, 0);
    EXPECT_EQ(t->position, (Point3{0, 0, 0}));
    EXPECT_EQ(StepCount(), steps);
    // The middle button is not Move's.
    EXPECT_EQ(editor->DragMoveElements(pane, 400, 300, 2, true), 0);
}

// ---- Rotate and Scale ----------------------------------------------------------------------

TEST_F(SceneToolsTest, RotateTurnsAboutTheWorldAxisByTheDragRateUnlessTheAxisIsOff)
{
    // Placed off the origin, so that turning about the world's origin instead of its own position
    // would show as a move.
    Target* t = AddTarget("t", {2, 3, 0});
    SelectOnly(t);
    struct Case {
        bool enableX;
        float degrees;
    } cases[] = {{true, 90.0f}, {false, 0.0f}};
    for (const Case& c : cases) {
        // Each case starts unturned; the first one's 90 degrees would otherwise count in the
        // second.
        t->SetOrientationValue(Quaternion{});
        AxisEnabledX = c.enableX;
        // 150 pixels give 90 degrees, a rate of 0.6 a pixel.
        DragTool(SCENE_TOOL_ROTATE, 150, 0);
        EXPECT_NEAR(DegreesBetween(t->orientation, Quaternion{}), c.degrees, 0.05f) << c.enableX;
        EXPECT_EQ(t->position, (Point3{2, 3, 0}));
        if (c.degrees > 0) {
            Point3 y{0, 1, 0};
            t->orientation.RotateVector(y);
            // A quarter turn about X carries Y onto Z; either direction is accepted.
            EXPECT_TRUE(Near(y, {0, 0, 1}) || Near(y, {0, 0, -1}));  // about X
            EXPECT_EQ(NewestStep(scene), "rotate");
        }
    }
}

TEST_F(SceneToolsTest, RotateWithAngleSnappingKeepsEveryAngleOnTheStep)
{
    AngleSnapping.angleSnap = true;
    AngleSnapping.angleStep = 15.0f;
    Target* t = AddTarget("t", {0, 0, 0});
    SelectOnly(t);
    // At 0.6 degrees a pixel, 37 pixels ask for 22.2 degrees, which is off the 15 degree step.
    DragTool(SCENE_TOOL_ROTATE, 37, 23);
    float ax = 0, ay = 0, az = 0;
    t->orientation.ToAnglesZXY(ax, ay, az);
    // remainder measures to the nearest multiple, so an angle just under a step counts as close,
    // where fmod would give nearly 15.
    for (float a : {ax, ay, az}) EXPECT_NEAR(std::remainder(a, 15.0f), 0.0f, 0.01f) << a;
    // Zero is a multiple of 15 too, so this makes sure that the element turned at all.
    EXPECT_GT(DegreesBetween(t->orientation, Quaternion{}), 1.0f);
}

TEST_F(SceneToolsTest, RotateWithAnimateOnMakesTheControllerAndACancelRemovesIt)
{
    Target* t = AddTarget("t", {0, 0, 0});
    SelectOnly(t);
    SceneAnimateSetting = true;
    scene->SetCurrentFrame(6);
    // The cancelled drag goes first, while there is no controller, so a leftover one can only be
    // its doing.
    DragTool(SCENE_TOOL_ROTATE, 60, 0, true);
    EXPECT_EQ(t->FindController("orientation"), nullptr);
    EXPECT_EQ(t->orientation, Quaternion{});
    DragTool(SCENE_TOOL_ROTATE, 60, 0);
    Controller* c = t->FindController("orientation");
    ASSERT_NE(c, nullptr);
    // Orientation keys live in a curve of their own, which the Keys helper does not read.
    ASSERT_TRUE(c->track->rotationCurve);
    EXPECT_EQ(c->track->rotationCurve->knotCount, 2);
}

TEST_F(SceneToolsTest, ScaleFollowsTheDragFactorAndItsClamp)
{
    EXPECT_NEAR(SceneScaleFactor(100, 0), std::exp(1.0f), 1e-4f);
    // The exponent is a hundredth of the pixels and stops at 3, so 400 pixels give e to the 3rd
    // and not to the 4th.
    EXPECT_NEAR(SceneScaleFactor(400, 0), std::exp(3.0f), 1e-3f);
    EXPECT_NEAR(SceneScaleFactor(-100, 0), std::exp(-1.0f), 1e-4f);
    EXPECT_NEAR(SceneScaleFactor(30, -30), std::exp(-0.3f), 1e-4f);  // a tie goes vertical

    Target* t = AddTarget("t", {0, 0, 0});
    t->scale = 2.0f;
    SelectOnly(t);
    DragTool(SCENE_TOOL_SCALE, 100, 0);
    EXPECT_NEAR(t->scale, 2.0f * std::exp(1.0f), 1e-3f);
    EXPECT_EQ(NewestStep(scene), "scale");
    // The status shows the resulting scale, 2 times 2.718, not the factor of the drag alone.
    EXPECT_EQ(frame->status()->rightText, "Scale factor: 5.437");
    Command(CMD_EDIT_UNDO);
    EXPECT_FLOAT_EQ(t->scale, 2.0f);
}

TEST_F(SceneToolsTest, ScaleWithAnimateOffScalesEveryKeyAndACancelBringsThemBack)
{
    Target* t = AddTarget("t", {0, 0, 0});
    t->SetScaleKeyed(0, 1.0f);
    t->SetScaleKeyed(10, 3.0f);
    t->scale = 1.0f;
    SelectOnly(t);
    const auto keys = Keys(t->FindController("scale"));
    ASSERT_EQ(keys.size(), 2u);

    DragTool(SCENE_TOOL_SCALE, 100, 0, true);
    EXPECT_EQ(Keys(t->FindController("scale")), keys);
    EXPECT_EQ(t->scale, 1.0f);

    DragTool(SCENE_TOOL_SCALE, 100, 0);
    const auto scaled = Keys(t->FindController("scale"));
    ASSERT_EQ(scaled.size(), 2u);
    // Keys are multiplied, not shifted: 1 becomes about 2.718 and 3 about 8.155, which keeps their
    // ratio.
    for (size_t i = 0; i < 2; i++) EXPECT_NEAR(scaled[i].second.x, keys[i].second.x * std::exp(1.0f), 1e-3f);
}

TEST_F(SceneToolsTest, ScaleWithAnimateOnKeysTheOldValueAtFrameZero)
{
    Target* t = AddTarget("t", {0, 0, 0});
    SelectOnly(t);
    SceneAnimateSetting = true;
    scene->SetCurrentFrame(8);
    DragTool(SCENE_TOOL_SCALE, -100, 0);
    const auto keys = Keys(t->FindController("scale"));
    ASSERT_EQ(keys.size(), 2u);
    EXPECT_EQ(keys[0].first, 0);
    // The scale from before the drag is kept at frame 0, and frame 8 gets the new one, about
    // 0.368.
    EXPECT_FLOAT_EQ(keys[0].second.x, 1.0f);
    EXPECT_EQ(keys[1].first, 8);
    EXPECT_NEAR(keys[1].second.x, std::exp(-1.0f), 1e-4f);
}

// ---- Selection -----------------------------------------------------------------------------

TEST_F(SceneToolsTest, ARubberBandReplacesDeselectsOrAddsByButtonAndLeavesChildrenOutsideAlone)
{
    Target* a = AddTarget("a", {-20, 0, 0});
    Target* b = AddTarget("b", {0, 0, 0});
    Target* c = AddTarget("c", {20, 0, 0});
    Target* child = AddTarget("child", {0, 15, 0}, a);  // above the bands
    scene->EvaluateAtFrame(0);
    editor->SelectTool(SCENE_TOOL_DRAG_SELECT, 1);
    // Drags a band from (x0, 270) to (x1, 330), three units to either side of the origin's height.
    // The button decides the mode, so the held flag and the release message must match it, or the
    // loop would not see its own button come up.
    auto band = [&](int button, int x0, int x1) {
        const uintptr_t flag = button == 1 ? plat::MK_LBUTTON : button == 2 ? plat::MK_MBUTTON : plat::MK_RBUTTON;
        const uint32_t up = button == 1 ? plat::WM_LBUTTONUP : button == 2 ? plat::WM_MBUTTONUP : plat::WM_RBUTTONUP;
        Post(plat::WM_MOUSEMOVE, (x0 + x1) / 2, 330, flag);
        Post(plat::WM_MOUSEMOVE, x1, 330, flag);
        Post(up, x1, 330, flag);
        editor->DragSelectElements(pane, x0, 270, button, true);
    };
    // Selected beforehand and outside the first band, so it shows whether the band replaces the
    // selection.
    c->SetSelectedTree(true, false, true);
    band(1, 180, 420);  // a and b: replaces c
    EXPECT_TRUE(a->selected && b->selected);
    EXPECT_FALSE(c->selected);
    EXPECT_FALSE(child->selected);
    EXPECT_TRUE(a->itemRow->selected);  // the track rows follow
    // x 380 to 420 reaches two units to either side of b and leaves the other markers alone.
    band(2, 380, 420);  // b deselected
    EXPECT_TRUE(a->selected);
    EXPECT_FALSE(b->selected);
    band(3, 580, 620);  // c added
    EXPECT_TRUE(a->selected && c->selected);
    EXPECT_FALSE(child->selected);
}

TEST_F(SceneToolsTest, CtrlDragWithSelectSelectsEveryElementTheCursorCrosses)
{
    Target* a = AddTarget("a", {-20, 0, 0});
    Target* b = AddTarget("b", {0, 0, 0});
    Target* c = AddTarget("c", {20, 0, 0});
    Target* away = AddTarget("away", {0, 20, 0});
    away->SetSelectedTree(true, false, true);
    editor->SelectTool(SCENE_TOOL_SELECT, 1);
    // Set before the call, since Ctrl is what turns the click into a sweep, and cleared right
    // after it so that later selections are plain again.
    theKeyState.ctrl = true;
    // Steps of 10 pixels cannot jump over a marker 100 pixels wide.
    for (int x = 210; x <= 600; x += 10) Post(plat::WM_MOUSEMOVE, x, 300);
    Post(plat::WM_LBUTTONUP, 600, 300);
    editor->ClickSelectElement(pane, 200, 300, 1, true);
    theKeyState.ctrl = false;
    EXPECT_TRUE(a->selected && b->selected && c->selected);
    EXPECT_FALSE(away->selected);  // the first one replaced the selection
    EXPECT_TRUE(c->itemRow->selected);
}

TEST_F(SceneToolsTest, AClickReplacesDeselectsOrAddsAndNamesTheElement)
{
    Target* a = AddTarget("a", {-20, 0, 0});
    Target* b = AddTarget("b", {20, 0, 0});
    // No messages are queued: without Ctrl a click selects at once and waits for no release.
    editor->ClickSelectElement(pane, 200, 300, 1, true);
    EXPECT_TRUE(a->selected);
    EXPECT_EQ(frame->status()->leftText, "target: a");
    // The third button adds to the selection, and the second, used next, takes the element out of
    // it.
    editor->ClickSelectElement(pane, 600, 300, 3, true);
    EXPECT_TRUE(a->selected && b->selected);
    editor->ClickSelectElement(pane, 200, 300, 2, true);
    EXPECT_FALSE(a->selected);
    EXPECT_TRUE(b->selected);
    EXPECT_EQ(editor->ClickSelectElement(pane, 300, 300, 1, false), 0);
}

// ---- Dialogs -------------------------------------------------------------------------------

TEST_F(SceneToolsTest, TheElementDialogIsOneStepWhenConfirmedAndNoneWhenCancelled)
{
    MovingElementDialogs dialogs;
    theElementDialogs.Install(&dialogs);
    Target* t = AddTarget("t", {0, 0, 0});
    Target* other = AddTarget("other", {0, 5, 0});
    // Counted after both targets are in, so the differences below come from the dialog alone.
    const int steps = StepCount();

    dialogs.confirm = false;
    editor->EditElementProperties(t);
    EXPECT_EQ(dialogs.calls, 1);
    EXPECT_EQ(StepCount(), steps);

    dialogs.confirm = true;
    dialogs.folder = "props";
    editor->EditElementProperties(t);
    // The position and the folder change together and still make one step.
    EXPECT_EQ(StepCount(), steps + 1);
    EXPECT_EQ(NewestStep(scene), "edit element");
    EXPECT_TRUE(Near(t->position, {1, 0, 0}));
    // The new folder gives the world its folder row.
    EXPECT_FALSE(scene->root->folderGroups.empty());
    (void)other;
    Command(CMD_EDIT_UNDO);
    EXPECT_TRUE(Near(t->position, {0, 0, 0}));
}



TEST_F(SceneToolsTest, TheKeyDialogIsOneStepWhenConfirmedAndNoneWhenCancelled)
{
    MovingKeyDialogs dialogs;
    theControllerKeyDialogs.Install(&dialogs);
    Target* t = AddTarget("t", {0, 0, 0});
    t->SetPositionKeyed(0, {1, 1, 1});
    // The current frame must be the key's own, as the dialog is opened for the key at the current
    // frame.
    scene->SetCurrentFrame(0);
    Controller* c = t->FindController("position");
    const int steps = StepCount();
    dialogs.confirm = false;
    editor->EditControllerKey(c);
    EXPECT_EQ(StepCount(), steps);
    dialogs.confirm = true;
    editor->EditControllerKey(c);
    EXPECT_EQ(StepCount(), steps + 1);
    EXPECT_EQ(NewestStep(scene), "edit controller");
    Command(CMD_EDIT_UNDO);
    // The controller is looked up again because undo may have replaced the object c points to.
    EXPECT_TRUE(Near(Keys(t->FindController("position"))[0].second, {1, 1, 1}));
}
