// Posing figure elements in the scene editor: the Rotate Joints drag keys or
// writes joint angles through the element's joint controllers. The Front pane
// shows 10 pixels a unit with the origin at pixel (400, 300); the walker's
// bones stand along +Y, 10 units each ("upper" from the origin, "lower" above
// it). Drags are mouse messages queued before the drag loop takes them.
#include "edit/SceneEditorFixture.h"
#include "support/GeometryAssertions.h"


#include "anim/scene/JointAngle.h"
#include "anim/tracks/Controller.h"
#include "anim/tracks/TrackVariable.h"

#include <cmath>
#include <utility>

namespace {

// Sets up a walker with unlimited joints in a front view with snapping off, and offers helpers
// that queue a drag and read back its result: bone tips in world units, joint controllers and the
// keys they hold.
class ScenePoseTest : public SceneEditorTest {
protected:
    void SetUp() override
    {
        SceneEditorTest::SetUp();
        savedAngles = AngleSnapping;
        savedGrid = GridSnap;
        // Snapping would move the dragged tip off the target pixel, so both kinds start off; a
        // test that wants it turns it on itself.
        GridSnap = false;
        AngleSnapping = AngleSnapSettings{};
        pane->SetViewType(VIEW_FRONT);
        pane->SetViewSize(80.0f);
        pane->SetCenter({0, 0, 0});
        pane->SetEye({0, 0, 500});
        pane->UpdateMatrices();
        scene->SetFrameCount(30);
        if (!scene->undoList) scene->undoList = std::make_unique<UndoList>();
        element = AddWalker();
        ASSERT_NE(element, nullptr);
        ASSERT_TRUE(element->instance);
        upper = element->instance->FindBone("upper");
        lower = element->instance->FindBone("lower");
        ASSERT_TRUE(upper && lower);
        // Free joints: the fixture's limits are 0 to 0.
        for (Figure* f : {element->figure, element->instance.get()})
            for (const char* name : {"upper", "lower"})
                for (JointDOF* j : {&f->FindBone(name)->dofX, &f->FindBone(name)->dofY, &f->FindBone(name)->dofZ})
                    j->unlimited = true;
        FastSelect = true;
    }
    void TearDown() override
    {
        AngleSnapping = savedAngles;
        GridSnap = savedGrid;
        SceneEditorTest::TearDown();
    }

    Point3 Tip(Bone* b)
    {
        Point3 p;
        element->GetBoneTipWorldPosition(&p, b);
        return p;
    }
    // Rounds to whole pixels, so a target is only exact to about 0.05 units; (10, 0, 0) lands on
    // (500, 300).
    std::pair<int, int> Pixel(const Point3& p) const
    {
        float out[3] = {};
        pane->WorldToScreen(p, out);
        return {static_cast<int>(std::lround(out[0])), static_cast<int>(std::lround(out[1]))};
    }
    void Post(uint32_t message, int x, int y)
    {
        // Pane coordinates count y upward and the message's count it downward, hence the flip:
        // with a height of 600, y = 300 is sent as 299.
        plat::PostMessage(graphics->GetHwnd(), message, plat::MouseKeyFlags() | plat::MK_LBUTTON,
                          plat::MakeLParam(x, frame->graphicsHeight - 1 - y));
    }
    // Presses on the bone's tip and drags it to the pixel in four steps,
    // released there (or outside the pane).
    int32_t DragJoint(Bone* b, std::pair<int, int> to, bool releaseOutside = false)
    {
        // The drag starts where the tip is now. From (400, 400) to (500, 300) the moves go to
        // (425, 375), (450, 350), (475, 325) and (500, 300).
        const auto [x, y] = Pixel(Tip(b));
        for (int step = 1; step <= 4; step++)
            Post(plat::WM_MOUSEMOVE, x + (to.first - x) * step / 4, y + (to.second - y) * step / 4);
        if (releaseOutside) Post(plat::WM_MOUSEMOVE, pane->right + 20, y);
        Post(plat::WM_LBUTTONUP, releaseOutside ? pane->right + 20 : to.first, releaseOutside ? y : to.second);
        editor->hover->Clear();
        // The drag takes its bone from the hover record, which is filled by hand here because no
        // pointer movement picked one.
        editor->hover->identity.MakeBone(PICK_BONE, b, 0);
        return editor->StartRotateJoint(pane, x, y, 1, true);
    }
    Controller* Joint(Bone* b, char axis) { return element->FindJointController(b, axis); }
    // Adds up the keys at frame f over the X, Y and Z controllers of both bones. Axes without a
    // controller or a track count as none, and at most 64 keys of each track are looked at.
    int KeysAt(int32_t f)
    {
        int n = 0;
        for (Bone* b : {upper, lower})
            for (char a : {'X', 'Y', 'Z'})
                if (Controller* c = Joint(b, a); c && c->track) {
                    int32_t frames[64];
                    float values[64];
                    const int32_t count = c->track->GetFloatKeys(0, 64, frames, values);
                    for (int32_t i = 0; i < count; i++) n += frames[i] == f;
                }
        return n;
    }

    AngleSnapSettings savedAngles;
    bool savedGrid = false;
    EFigure* element = nullptr;
    Bone* upper = nullptr;
    Bone* lower = nullptr;
};

}  // namespace

TEST_F(ScenePoseTest, AnAnimatedDragKeysTheBoneAndItsChildrenAsOneUndoableStep)
{
    editor->animate = true;
    scene->SetCurrentFrame(5);
    const Point3 lowerTip = Tip(lower);
    // The tip of "upper" swung to the right of its base: a quarter turn.
    ASSERT_EQ(DragJoint(upper, Pixel({10, 0, 0})), 1);

    EXPECT_TRUE(Near(Tip(upper), Point3{10, 0, 0}, 0.3f)) << Tip(upper).x << " " << Tip(upper).y;
    EXPECT_FLOAT_EQ(upper->length, 10.0f);
    EXPECT_FLOAT_EQ(lower->length, 10.0f);
    // The child turned back: it still points up from the moved joint.
    const Point3 d = Tip(lower) - Tip(upper);
    // The lower bone still points along +Y, so its tip is near (10, 10, 0); had it swung with its
    // parent it would be near (20, 0, 0).
    EXPECT_TRUE(Near(d, Point3{0, 10, 0}, 0.3f)) << d.x << " " << d.y << " " << d.z;
    EXPECT_GT(KeysAt(5), 0);
    bool lowerKeyed = false;
    for (char a : {'X', 'Y', 'Z'}) lowerKeyed = lowerKeyed || Joint(lower, a);
    EXPECT_TRUE(lowerKeyed);
    EXPECT_EQ(NewestStep(scene), "rotate joint");

    // Undoes the drag, taking all its keys at frame 5 away in one step. The scene is then
    // evaluated again so that the bones take the pose of the restored tracks before the tip is
    // read.
    Command(206);
    EXPECT_EQ(KeysAt(5), 0);
    scene->EvaluateAtFrame(5);
    EXPECT_TRUE(Near(Tip(lower), lowerTip, 1e-3f));
}

TEST_F(ScenePoseTest, AReleaseOutsideTheViewPutsEveryAngleBackAndAddsNothing)
{
    editor->animate = true;
    const Point3 tip = Tip(upper);
    const std::string before = NewestStep(scene);
    // Notes which controllers exist beforehand, as only those the drag itself created may
    // disappear with the cancel.
    const bool had[3] = {Joint(upper, 'X') != nullptr, Joint(upper, 'Y') != nullptr, Joint(upper, 'Z') != nullptr};
    // The answer is 1 even though the drag is called off; 0 means that no drag started.
    ASSERT_EQ(DragJoint(upper, Pixel({10, 0, 0}), true), 1);
    EXPECT_TRUE(Near(Tip(upper), tip, 1e-3f));
    EXPECT_EQ(KeysAt(0), 0);
    // Controllers the drag made are gone again.
    for (int i = 0; i < 3; i++) EXPECT_EQ(Joint(upper, "XYZ"[i]) != nullptr, had[i]) << i;
    EXPECT_EQ(NewestStep(scene), before);
}

TEST_F(ScenePoseTest, TheTipFollowsTheCursorOnAScaledTurnedElementAndNeverStretches)
{
    element->scale = 2.0f;
    Quaternion turn;
    turn.SetAxisAngle({0, 0, 1}, 0.5f);
    element->SetOrientationValue(turn);
    element->SetPositionValue({-5, -5, 0});
    scene->EvaluateAtFrame(0);
    upper = element->instance->FindBone("upper");
    const Point3 base = element->LocalToWorld({0, 0, 0});
    // Turning +Y by 0.5 radians about Z gives (-sin 0.5, cos 0.5, 0), and scale 2 makes the
    // 10-unit bone reach 20, so the tip starts about (-9.59, 17.55) from the base.
    ASSERT_TRUE(Near(Tip(upper) - base, Point3{-std::sin(0.5f), std::cos(0.5f), 0} * 20.0f, 1e-3f));
    // Far beyond the bone's reach: only the direction counts.
    ASSERT_EQ(DragJoint(upper, Pixel(base + Point3{30, 5, 0})), 1);
    // The target lies about 30.4 units away, so only its direction, about (0.986, 0.164, 0), can
    // be met; the tip must stay 20 units from the base.
    Point3 want = Point3{30, 5, 0};
    want.Normalize();
    const Point3 got = Tip(upper) - base;
    EXPECT_NEAR(got.Length(), 20.0f, 0.05f);
    EXPECT_TRUE(Near(got * (1.0f / 20.0f), want, 0.03f)) << got.x << " " << got.y << " " << got.z;
}

TEST_F(ScenePoseTest, ARootBoneOrNoBoneStartsNoDrag)
{
    editor->hover->Clear();
    editor->hover->identity.MakeBone(PICK_BONE, element->instance->root, 0);
    EXPECT_EQ(editor->StartRotateJoint(pane, 400, 300, 1, true), 0);
    editor->hover->Clear();
    EXPECT_EQ(editor->StartRotateJoint(pane, 20, 20, 1, true), 0);
    EXPECT_EQ(editor->StartRotateJoint(pane, 400, 300, 1, false), 0);
}

TEST_F(ScenePoseTest, WithRightAnglesEveryAngleSetIsAMultipleOfNinety)
{
    AngleSnapping.angleSnap = true;
    AngleSnapping.rightAngles = true;
    // The target is about 49 degrees from the bone's upright pose, so the angles come out as
    // multiples of 90 only if snapping acts.
    ASSERT_EQ(DragJoint(upper, Pixel({7, 6, 0})), 1);
    for (Bone* b : {upper, lower})
        for (const JointDOF* j : {&b->dofX, &b->dofY, &b->dofZ})
            EXPECT_NEAR(std::fmod(std::fabs(j->angle), 90.0f), 0.0f, 1e-3f) << b->GetName() << " " << j->angle;
}
