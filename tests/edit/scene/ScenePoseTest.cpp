// Posing figure elements in the scene editor: the Rotate Joints drag keys or
// writes joint angles through the element's joint controllers. The Front pane
// shows 10 pixels a unit with the origin at pixel (400, 300); the walker's
// bones stand along +Y, 10 units each ("upper" from the origin, "lower" above
// it). Drags are mouse messages queued before the drag loop takes them.
#include "edit/scene/SceneEditorFixture.h"
#include "support/GeometryAssertions.h"

#include "edit/sequence/PoseRotateBone.h"

#include "anim/scene/JointAngle.h"
#include "anim/scene/Sequence.h"
#include "anim/skeleton/IKChain.h"
#include "anim/tracks/Controller.h"
#include "anim/tracks/TrackVariable.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace {

// Runs joint drags and bone turns through queued mouse input, then checks joint angles, keys, bone
// tips and the newest undo step. SetUp caches two bones of the element's instance; DragJoint
// queues the moves and the release before it starts the drag, since that call returns only when
// the drag has ended. Tip and KeysAt then read the outcome from the same element, so a test that
// swaps the element must find the bones again. The plain tests beside the fixture cover the angle
// maths and the key handling without an editor, and one test drives the sequence callback by hand.
class ScenePoseTest : public SceneEditorTest {
protected:
    void SetUp() override
    {
        SceneEditorTest::SetUp();
        // Saved before the first assertion: a fatal failure in SetUp skips the test body, but
        // TearDown still runs and needs a real value to put back.
        savedAngles = AngleSnapping;
        AngleSnapping = AngleSnapSettings{};
        LookFront();
        scene->SetFrameCount(30);
        if (!scene->undoList) scene->undoList = std::make_unique<UndoList>();
        element = AddWalker();
        ASSERT_NE(element, nullptr);
        ASSERT_TRUE(element->instance);
        // These are the bones of the element's own instance, not of the shared figure, because the
        // instance holds the pose the scene shows.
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
        SceneEditorTest::TearDown();
    }

    Point3 Tip(Bone* b)
    {
        Point3 p;
        element->GetBoneTipWorldPosition(&p, b);
        return p;
    }
    // Presses on the bone's tip and drags it to the pixel in four steps,
    // released there (or outside the pane).
    int32_t DragJoint(Bone* b, std::pair<int, int> to, bool releaseOutside = false)
    {
        const auto [x, y] = Pixel(Tip(b));
        // Multiplying before dividing makes the last step land exactly on the target in whole
        // pixels: from x 400 to 500 the moves go to 425, 450, 475 and 500.
        for (int step = 1; step <= 4; step++)
            Post(plat::WM_MOUSEMOVE, x + (to.first - x) * step / 4, y + (to.second - y) * step / 4);
        // The cursor leaves the pane before the button comes up, which the drag takes as a cancel.
        if (releaseOutside) Post(plat::WM_MOUSEMOVE, pane->right + 20, y);
        Post(plat::WM_LBUTTONUP, releaseOutside ? pane->right + 20 : to.first, releaseOutside ? y : to.second);
        // The drag takes its bone from the hover record, so filling that in by hand replaces
        // moving the mouse over the joint first.
        editor->hover->Clear();
        editor->hover->identity.MakeBone(PICK_BONE, b, 0);
        return editor->StartRotateJoint(pane, x, y, 1, true);
    }
    Controller* Joint(Bone* b, char axis) { return element->FindJointController(b, axis); }
    // Counts the keys exactly at the frame over the six joint controllers of both bones. An axis
    // without a controller or a track adds nothing, so zero also covers controllers that do not
    // exist.
    int KeysAt(int32_t f)
    {
        int n = 0;
        for (Bone* b : {upper, lower})
            for (char a : {'X', 'Y', 'Z'})
                if (Controller* c = Joint(b, a); c && c->track) {
                    int32_t frames[64];
                    float values[64];
                    // The two numbers are a frame range, not the size of the arrays. The scene has
                    // 30 frames, so one key a frame fits in 64 slots.
                    const int32_t count = c->track->GetFloatKeys(0, 64, frames, values);
                    for (int32_t i = 0; i < count; i++) n += frames[i] == f;
                }
        return n;
    }

    AngleSnapSettings savedAngles;
    // The bone pointers below lead into this element's instance and go stale together with it.
    EFigure* element = nullptr;
    Bone* upper = nullptr;
    Bone* lower = nullptr;
};

}  // namespace

TEST_F(ScenePoseTest, AnAnimatedDragKeysTheBoneAndItsChildrenAsOneUndoableStep)
{
    editor->animate = true;
    // Away from frame 0, a key found at frame 5 can only come from the drag.
    scene->SetCurrentFrame(5);
    const Point3 lowerTip = Tip(lower);
    // The tip of "upper" swung to the right of its base: a quarter turn.
    ASSERT_EQ(DragJoint(upper, Pixel({10, 0, 0})), 1);

    // A tolerance of 0.3 units is three pixels, room for a cursor that moves in whole pixels.
    EXPECT_TRUE(Near(Tip(upper), Point3{10, 0, 0}, 0.3f)) << Tip(upper).x << " " << Tip(upper).y;
    EXPECT_FLOAT_EQ(upper->length, 10.0f);
    EXPECT_FLOAT_EQ(lower->length, 10.0f);
    // The child turned back: it still points up from the moved joint.
    const Point3 d = Tip(lower) - Tip(upper);
    EXPECT_TRUE(Near(d, Point3{0, 10, 0}, 0.3f)) << d.x << " " << d.y << " " << d.z;
    EXPECT_GT(KeysAt(5), 0);
    bool lowerKeyed = false;
    // Which axes the child needs for turning back is left open; one controller on any of the three
    // is enough.
    for (char a : {'X', 'Y', 'Z'}) lowerKeyed = lowerKeyed || Joint(lower, a);
    EXPECT_TRUE(lowerKeyed);
    EXPECT_EQ(NewestStep(scene), "rotate joint");

    Command(CMD_EDIT_UNDO);
    EXPECT_EQ(KeysAt(5), 0);
    // Undo takes the keys back; evaluating the frame brings the bones to that state before the tip
    // is read.
    scene->EvaluateAtFrame(5);
    EXPECT_TRUE(Near(Tip(lower), lowerTip, 1e-3f));
}

TEST_F(ScenePoseTest, AReleaseOutsideTheViewPutsEveryAngleBackAndAddsNothing)
{
    editor->animate = true;
    const Point3 tip = Tip(upper);
    const std::string before = NewestStep(scene);
    // Noted per axis, since the walker may already own some controllers and a cancel must leave
    // those in place.
    const bool had[3] = {Joint(upper, 'X') != nullptr, Joint(upper, 'Y') != nullptr, Joint(upper, 'Z') != nullptr};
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
    // Scale 2 makes the 10 unit bone 20 long in the world, and half a radian about Z tips it to
    // the left: about (-9.59, 17.55, 0) from its base.
    ASSERT_TRUE(Near(Tip(upper) - base, Point3{-std::sin(0.5f), std::cos(0.5f), 0} * 20.0f, 1e-3f));
    // Far beyond the bone's reach: only the direction counts.
    ASSERT_EQ(DragJoint(upper, Pixel(base + Point3{30, 5, 0})), 1);
    Point3 want = Point3{30, 5, 0};
    want.Normalize();
    const Point3 got = Tip(upper) - base;
    EXPECT_NEAR(got.Length(), 20.0f, 0.05f);
    // Dividing by the length of 20 leaves a direction to compare with the cursor's, about (0.986,
    // 0.164, 0).
    EXPECT_TRUE(Near(got * (1.0f / 20.0f), want, 0.03f)) << got.x << " " << got.y << " " << got.z;
}

TEST_F(ScenePoseTest, ARootBoneOrNoBoneStartsNoDrag)
{
    editor->hover->Clear();
    editor->hover->identity.MakeBone(PICK_BONE, element->instance->root, 0);
    // Nothing is queued here, so these calls must refuse before entering a drag loop. The root
    // bone is refused although the hover record names it.
    EXPECT_EQ(editor->StartRotateJoint(pane, 400, 300, 1, true), 0);
    editor->hover->Clear();
    EXPECT_EQ(editor->StartRotateJoint(pane, 20, 20, 1, true), 0);
    EXPECT_EQ(editor->StartRotateJoint(pane, 400, 300, 1, false), 0);
}

TEST_F(ScenePoseTest, WithRightAnglesEveryAngleSetIsAMultipleOfNinety)
{
    AngleSnapping.angleSnap = true;
    AngleSnapping.rightAngles = true;
    // The cursor asks for about 49 degrees from upright, so quarter turns in the result come from
    // the snapping and not from a lucky target.
    ASSERT_EQ(DragJoint(upper, Pixel({7, 6, 0})), 1);
    for (Bone* b : {upper, lower})
        for (const JointDOF* j : {&b->dofX, &b->dofY, &b->dofZ})
            EXPECT_NEAR(std::fmod(std::fabs(j->angle), 90.0f), 0.0f, 1e-3f) << b->GetName() << " " << j->angle;
}

// ---- Bone rotation --------------------------------------------------------------------------

TEST(PoseRotationMath, ARotationAboutAnAxisMapsToJointAnglesAndTheLimitSearchFindsTheEdge)
{
    float a[3];
    MapRotationToAngles({1, 0, 0}, 30.0f, Quaternion{}, a);
    EXPECT_NEAR(a[0], 30.0f, 1e-3f);
    EXPECT_NEAR(a[1], 0.0f, 1e-3f);
    EXPECT_NEAR(a[2], 0.0f, 1e-3f);
    Quaternion start;
    // The start is already turned 20 degrees about Z, so 15 more about the same axis must read as
    // 35, not as 15.
    start.FromAnglesXZY(0, 0, 20);
    MapRotationToAngles({0, 0, 1}, 15.0f, start, a);
    EXPECT_NEAR(a[2], 35.0f, 1e-3f);

    // The test function says whether a turn of d degrees is allowed, and the sign of the last
    // argument gives the direction. The answer is the edge of the allowed range, 0 if nothing
    // passes and a full turn if everything does.
    EXPECT_NEAR(SearchTurnLimit([](float d) { return d <= 17.3f; }, 1.0f), 17.3f, 0.002f);
    EXPECT_NEAR(SearchTurnLimit([](float d) { return d >= -3.25f; }, -1.0f), -3.25f, 0.002f);
    EXPECT_EQ(SearchTurnLimit([](float) { return false; }, 1.0f), 0.0f);
    EXPECT_EQ(SearchTurnLimit([](float) { return true; }, -1.0f), -360.0f);
    // Past a first failure every candidate passes: the search still ends.
    int calls = 0;
    // The first candidate alone is judged against 5 degrees; every later one passes, so a search
    // waiting for a second failure would run on.
    SearchTurnLimit([&](float d) { return ++calls > 1 || d < 5.0f; }, 1.0f);
    EXPECT_LT(calls, 100);
}

TEST(SequenceAxisKeyer, KeepsKeysInTheLimitsWrapsFreeAxesAndPutsEverythingBackOnCancel)
{
    struct Case {
        const char* name;
        bool animate, free, locked;
        float minAngle, maxAngle, start;
        std::vector<std::pair<int32_t, float>> keys;
        float set;
        float kept;                                        // the angle SetAngle answers
        std::vector<std::pair<int32_t, float>> afterSet;  // keys after it
    };
    // Without animate the whole curve shifts by one amount that the limits cut down. In the first
    // row 50 asks for +40 from 10, but the key at 30 has only 15 left below 45, so the angle
    // becomes 25 and the keys 25 and 45. In the third row -10 is asked for, but the key at 40
    // needs -30 to reach 10, so the angle goes from 30 to 0. A span of 50 cannot fit limits 20
    // apart, so that row stays put.
    const Case cases[] = {
        {"shift held by the highest key", false, false, false, -45, 45, 10, {{0, 10}, {20, 30}}, 50, 25,
         {{0, 25}, {20, 45}}},
        {"shift held by the lowest key", false, false, false, -45, 45, 10, {{0, 10}, {20, 30}}, -80, -45,
         {{0, -45}, {20, -25}}},
        {"keys beyond narrowed limits may only come back", false, false, false, -10, 10, 30, {{0, 30}, {20, 40}}, 20,
         0, {{0, 0}, {20, 10}}},
        {"keys wider than the limits hold still", false, false, false, -10, 10, 5, {{0, -20}, {20, 30}}, 50, 5,
         {{0, -20}, {20, 30}}},
        {"free axis wraps", false, true, false, 0, 0, 0, {}, 370, 10, {}},
        {"animate keys the frame only", true, false, false, -90, 90, 0, {{0, 0}, {20, 0}}, 40, 40,
         {{0, 0}, {5, 40}, {20, 0}}},
        {"a locked axis never changes", true, false, true, -90, 90, 7, {{0, 7}}, 40, 40, {{0, 7}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Declared before the joint and its track, which both keep its address, so it is destroyed
        // after them.
        Bone bone("b");
        bone.dofX.enabled = true;
        bone.dofX.locked = c.locked;
        bone.dofX.unlimited = c.free;
        bone.dofX.minAngle = c.minAngle;
        bone.dofX.maxAngle = c.maxAngle;
        bone.dofX.angle = c.start;
        JointAngle joint("b", &bone, 'X');
        joint.track = std::make_unique<TrackVarBone>(&bone, 'X');
        for (auto [f, v] : c.keys) joint.track->SetKey(f, v, true);
        auto keys = [&] {
            std::vector<std::pair<int32_t, float>> out;
            int32_t frames[16];
            float values[16];
            const int32_t n = joint.track->GetFloatKeys(0, 100, frames, values);
            for (int32_t i = 0; i < n; i++) out.emplace_back(frames[i], values[i]);
            return out;
        };
        SequenceAxisKeyer k;
        // The last argument is the current frame, 5, where the animate row expects its new key.
        k.Begin(&bone, &joint, 'X', c.animate, 30, 5);
        EXPECT_EQ(k.enabled, !c.locked);
        EXPECT_NEAR(k.SetAngle(c.set), c.kept, 1e-3f);
        // A locked axis still answers the angle it was asked for, 40, while the bone stays at 7.
        EXPECT_EQ(bone.dofX.angle, c.locked ? c.start : c.kept);
        const auto after = keys();
        ASSERT_EQ(after.size(), c.afterSet.size());
        for (size_t i = 0; i < after.size(); i++) {
            EXPECT_EQ(after[i].first, c.afterSet[i].first);
            EXPECT_NEAR(after[i].second, c.afterSet[i].second, 1e-3f);
        }
        k.Restore();
        // Compared exactly, not within a tolerance: restoring has to bring back the saved values
        // themselves.
        EXPECT_EQ(bone.dofX.angle, c.start);
        const auto restored = keys();
        ASSERT_EQ(restored.size(), c.keys.size());
        for (size_t i = 0; i < restored.size(); i++) EXPECT_EQ(restored[i], c.keys[i]);
    }
}

TEST_F(ScenePoseTest, ASingleAxisDragWithRightAnglesTurnsInQuarterTurnsAsOneStep)
{
    AngleSnapping.angleSnap = true;
    AngleSnapping.rightAngles = true;
    // A bone turn works on the selected bone, where the joint drag above goes by the hover record.
    upper->selected = true;
    const auto [x, y] = Pixel({0, 5, 0});
    // Object X on the left button: half a degree a pixel, 200 pixels.
    for (int step = 1; step <= 4; step++) Post(plat::WM_MOUSEMOVE, x + 50 * step, y);
    Post(plat::WM_LBUTTONUP, x + 200, y);
    // The 200 pixels ask for 100 degrees, which the right angle setting brings to 90.
    ASSERT_EQ(editor->StartRotateBone(pane, x, y, 1, true), 1);
    EXPECT_NEAR(std::fmod(std::fabs(upper->dofX.angle), 90.0f), 0.0f, 1e-3f) << upper->dofX.angle;
    EXPECT_NEAR(std::fabs(upper->dofX.angle), 90.0f, 1e-3f);
    EXPECT_EQ(NewestStep(scene), "rotate bone");
    Command(CMD_EDIT_UNDO);
    scene->EvaluateAtFrame(0);
    EXPECT_NEAR(upper->dofX.angle, 0.0f, 1e-3f);
}

TEST_F(ScenePoseTest, AClickOrAReleaseOutsideAsksNothingAndChangesNothing)
{
    upper->selected = true;
    editor->animate = true;
    const auto [x, y] = Pixel({0, 5, 0});
    // A release with no move before it makes a plain click.
    Post(plat::WM_LBUTTONUP, x, y);
    ASSERT_EQ(editor->StartRotateBone(pane, x, y, 1, true), 1);
    // These moves would turn the bone by 40 degrees if the drag did not end outside the pane.
    for (int step = 1; step <= 4; step++) Post(plat::WM_MOUSEMOVE, x + 20 * step, y);
    Post(plat::WM_MOUSEMOVE, pane->right + 20, y);
    Post(plat::WM_LBUTTONUP, pane->right + 20, y);
    ASSERT_EQ(editor->StartRotateBone(pane, x, y, 1, true), 1);
    EXPECT_EQ(upper->dofX.angle, 0.0f);
    EXPECT_EQ(KeysAt(0), 0);
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ScenePoseTest, AKeptTurnAsksAboutAPlacedSequenceAndConvertsItWithinTheOneStep)
{
    auto* sequence = static_cast<Sequence*>(project.NewSequence());
    ASSERT_NE(sequence, nullptr);
    sequence->SetFrameCount(20);
    sequence->SetFigure(element->figure);
    JointAngle* joint = sequence->FindJointAngle("upper", 'X');
    ASSERT_NE(joint, nullptr);
    if (!joint->track) joint->track = std::make_unique<TrackVarBone>(joint->bone, 'X');
    joint->track->SetKey(0, 0.0f, true);
    // The keys rise from 0 to 20 degrees, so the placed sequence already bends the bone at frame 5
    // and the turn has to add to that.
    joint->track->SetKey(19, 20.0f, true);
    element->ApplySequenceReference(element->AddSequenceReference(sequence, 0), true);
    scene->SetCurrentFrame(5);
    upper->selected = true;
    editor->animate = true;
    const auto [x, y] = Pixel({0, 5, 0});
    // The init captures copy x and y because a C++17 lambda cannot capture structured bindings.
    // Each call drags 40 pixels, a turn of 20 degrees.
    auto turn = [&, x = x, y = y] {
        for (int step = 1; step <= 4; step++) Post(plat::WM_MOUSEMOVE, x + 10 * step, y);
        Post(plat::WM_LBUTTONUP, x + 40, y);
        return editor->StartRotateBone(pane, x, y, 1, true);
    };

    const float before = upper->dofX.angle;
    // The answer is queued first, since the box opens and closes inside the drag call.
    Answer(plat::IDCANCEL);
    ASSERT_EQ(turn(), 1);
    ASSERT_EQ(Boxes().size(), 1u);
    EXPECT_EQ(Boxes()[0].caption, "If you want to...");
    EXPECT_FALSE(element->sequenceReferences.empty());
    EXPECT_NEAR(upper->dofX.angle, before, 1e-3f);

    Answer(plat::IDOK);
    ASSERT_EQ(turn(), 1);
    // The box list keeps growing, so two means one more question for the second turn.
    ASSERT_EQ(Boxes().size(), 2u);
    EXPECT_TRUE(element->sequenceReferences.empty());
    // Converting the sequence keeps its pose at this frame, and the 20 degrees go on top.
    EXPECT_NEAR(upper->dofX.angle, before + 20.0f, 1e-2f);
    EXPECT_EQ(NewestStep(scene), "rotate bone");
}

TEST_F(ScenePoseTest, TheGoalsOfChainsBelowTheTurnedBoneFollowInTheSameStep)
{
    Figure* figure = AddReachingFigure("reacher");
    ASSERT_NE(figure, nullptr);
    // The axes are freed on the figure before an element is made from it, so setting the instance
    // separately, as SetUp does, is not needed.
    for (const char* name : {"arm", "hand"}) {
        Bone* b = figure->FindBone(name);
        b->dofX.enabled = b->dofX.unlimited = true;
    }
    scene->DeleteElement(element);
    element = scene->AddFigureElement(figure);
    editor->SetScene(scene);
    ASSERT_TRUE(element && element->instance);
    scene->EvaluateAtFrame(0);
    upper = element->instance->FindBone("arm");
    lower = element->instance->FindBone("hand");
    // Without a chain below the arm there would be no goal to follow, and the checks below would
    // prove nothing.
    ASSERT_TRUE(upper && lower && !upper->CollectIKChains().empty());
    upper->selected = true;
    const auto [x, y] = Pixel({0, 5, 0});
    for (int step = 1; step <= 4; step++) Post(plat::WM_MOUSEMOVE, x + 15 * step, y);
    Post(plat::WM_LBUTTONUP, x + 60, y);
    ASSERT_EQ(editor->StartRotateBone(pane, x, y, 1, true), 1);
    EXPECT_NEAR(upper->dofX.angle, 30.0f, 1e-3f);
    Controller* goal = element->FindController("ikpos.reach");
    ASSERT_NE(goal, nullptr);
    // The goal's key must lie at the tip the hand has after the 30 degree turn, or the chain would
    // pull the arm back.
    EXPECT_TRUE(Near(goal->track->GetPointValue(0), Tip(lower), 1e-2f));
    EXPECT_EQ(NewestStep(scene), "rotate bone");
}

TEST_F(ScenePoseTest, ASequenceTurnKeysTheFrameAndACancelTakesBackExactlyWhatItDid)
{
    auto* sequence = static_cast<Sequence*>(project.NewSequence());
    ASSERT_NE(sequence, nullptr);
    sequence->SetFrameCount(20);
    Figure* figure = element->figure;
    sequence->SetFigure(figure);
    sequence->currentFrame = 4;
    // A sequence poses the figure itself, so the bone comes from there and not from the element's
    // instance.
    Bone* bone = figure->FindBone("upper");
    bone->dofX.unlimited = false;
    bone->dofX.minAngle = -10.0f;
    bone->dofX.maxAngle = 10.0f;
    JointAngle* joint = sequence->FindJointAngle("upper", 'X');
    ASSERT_NE(joint, nullptr);
    if (!joint->track) joint->track = std::make_unique<TrackVarBone>(bone, 'X');
    // A key beyond the narrowed limits comes back as it was.
    joint->track->SetKey(10, 25.0f, true);
    bone->dofX.angle = 0.0f;
    auto KeyedAt = [&](int32_t f) {
        int32_t frames[8];
        float values[8];
        const int32_t n = joint->track->GetFloatKeys(0, 20, frames, values);
        return std::find(frames, frames + n, f) != frames + n;
    };

    // The cancelled pass goes first: it has to leave the track and the angle as they were, and the
    // kept pass then starts from the same state.
    for (bool commit : {false, true}) {
        SCOPED_TRACE(commit ? "kept" : "cancelled");
        ArrowRotateBoneSeqCB cb;
        cb.Setup(nullptr, pane, sequence, figure, bone, 2, 'X', true);
        cb.showAxis = true;
        cb.Begin(1);
        // Setting the angle directly stands in for mouse moves. The limit of 10 cuts the 30
        // degrees down.
        cb.angleDegrees = 30.0f;
        cb.ApplyRotation();
        EXPECT_FLOAT_EQ(bone->dofX.angle, 10.0f);
        EXPECT_TRUE(KeyedAt(4));
        UndoList list;
        cb.FinishRotation(commit ? &list : nullptr, commit);
        EXPECT_EQ(KeyedAt(4), commit);
        EXPECT_FLOAT_EQ(joint->track->GetFloatValue(10), 25.0f);
        EXPECT_FLOAT_EQ(bone->dofX.angle, commit ? 10.0f : 0.0f);
        // Checkpoints only mark the steps in the list, so they are left out of the count of real
        // changes.
        int records = 0;
        for (UndoObj* u = list.head; u; u = u->next) records += !u->IsCheckpoint();
        EXPECT_EQ(records, commit ? 1 : 0);
    }
}

// With the IK tool a double click on a chain's goal handle (at the end bone's
// tip) opens the chain's scene dialog; a cancelled dialog leaves no undo step.
// The double click comes as a person makes it: its first press and release
// start and end an IK drag on the handle (moving nothing) before it.
TEST_F(ScenePoseTest, AnIKToolDoubleClickOnAChainsGoalOpensItsDialog)
{
    Figure* figure = AddReachingFigure("reacher");
    ASSERT_NE(figure, nullptr);
    scene->DeleteElement(element);
    element = scene->AddFigureElement(figure);
    editor->SetScene(scene);
    ASSERT_TRUE(element && element->instance);
    scene->EvaluateAtFrame(0);
    Bone* hand = element->instance->FindBone("hand");
    ASSERT_NE(hand, nullptr);
    editor->SelectTool(SCENE_TOOL_INVERSE_KINEMATICS, 1);
    Point3 to;
    element->GetBoneTipWorldPosition(&to, hand);
    const auto [x, y] = Pixel(to);
    const size_t shownBefore = plat::Headless().shownDialogs.size();
    const std::string stepBefore = NewestStep(scene);
    // The cancel is queued before the dialog opens, as the dialog takes its answer while it runs.
    plat::Headless().QueueDialogActions({plat::DialogAction::PressButton(plat::IDCANCEL)});
    // The toolkit's messages queue behind the press while its drag runs.
    Post(plat::WM_LBUTTONUP, x, y, 0);
    Post(plat::WM_LBUTTONDBLCLK, x, y);
    Post(plat::WM_LBUTTONUP, x, y, 0);
    // The first press goes in directly. Its drag ends at the first queued release and must leave
    // the double click in the queue.
    editor->MouseDown(pane, x, y, 1, true);
    ASSERT_EQ(plat::Headless().shownDialogs.size(), shownBefore);
    // Dispatching what is left delivers the double click, and that opens the dialog.
    plat::Message message;
    while (plat::PeekMessage(message, nullptr, 0, 0, plat::PM_REMOVE)) plat::DispatchMessage(message);
    const auto& shown = plat::Headless().shownDialogs;
    ASSERT_EQ(shown.size(), shownBefore + 1);
    EXPECT_EQ(shown.back().templateName, "EditIKChainScene");
    EXPECT_EQ(NewestStep(scene), stepBefore);
}
