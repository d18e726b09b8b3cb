// The joint axis keyer: limits that keep every shifted key inside the
// joint's range, wrapping of unlimited axes, Animate keys and what a cancel
// puts back, and the axes it never touches.
#include "edit/figure/JointAxisKeyer.h"

#include "anim/scene/FigureElement.h"
#include "anim/scene/Scene.h"
#include "anim/skeleton/Bone.h"
#include "anim/skeleton/Figure.h"
#include "anim/tracks/Controller.h"
#include "anim/tracks/TrackVariable.h"
#include "model/UndoList.h"

#include <gtest/gtest.h>

#include <map>
#include <memory>

namespace {

// Each test drives a JointAxisKeyer against the Z axis of one bone, "arm", in a scene built from
// scratch. Limit and MakeController put the axis into a known state, and Keys reads the channel
// back as a plain map, so a whole edit can be compared with one EXPECT_EQ.
class JointAxisKeyerTest : public ::testing::Test {
protected:
    void SetUp() override { Fresh(); }
    void TearDown() override { scene.reset(); }
    // A new scene with one element of a new figure of one bone.
    void Fresh()
    {
        // The old scene has to go before the figure is replaced below, because its element was
        // built on that figure's raw pointer.
        scene.reset();
        scene = std::make_unique<Scene>(nullptr, "scene01");
        figure = std::make_unique<Figure>("figure01");
        arm = new Bone("arm");
        figure->RegisterBone(arm);
        figure->root->AddChild(arm);
        element = new EFigure(figure.get());
        element->SetName("walker");
        scene->AddElement(element);
    }
    // Replaces the bone's whole Z record, so a flag such as locked must be set after this call.
    // The angle is also written straight to dofZ, which fixes the starting angle whatever
    // SetJointDOFZ does with it.
    void Limit(float low, float high, float angle)
    {
        JointDOF z;
        z.enabled = true;
        z.minAngle = low;
        z.maxAngle = high;
        z.angle = angle;
        arm->SetJointDOFZ(z);
        arm->dofZ.angle = angle;
    }
    // An empty map still makes a controller, one with no keys, which the "animate no keys" row
    // relies on.
    Controller* MakeController(std::map<int32_t, float> keys)
    {
        const std::string name = EFigure::MakeJointChannelName("arm", 'Z');
        Controller* c = element->NewChannelController(name.c_str(), true, arm, 'Z');
        for (auto [f, v] : keys) c->track->SetKey(f, v, true);
        return c;
    }
    // Returns an empty map both when there is no controller and when there is one without keys. A
    // test that must tell the two apart has to ask FindJointController as well.
    std::map<int32_t, float> Keys()
    {
        Controller* c = element->FindJointController(arm, 'Z');
        std::map<int32_t, float> out;
        if (!c || !c->track) return out;
        const int32_t n = c->track->CountKeys();
        // One spare slot keeps data() pointing at real storage even when the track has no keys.
        std::vector<int32_t> frames(size_t(n) + 1);
        std::vector<float> values(size_t(n) + 1);
        const int32_t got = c->track->GetFloatKeys(0, 1 << 30, frames.data(), values.data());
        for (int32_t i = 0; i < got; i++) out[frames[size_t(i)]] = values[size_t(i)];
        return out;
    }

    // Declared before scene so that it is destroyed after it, as members are destroyed in reverse
    // order and the scene's element refers to the figure.
    std::unique_ptr<Figure> figure;
    std::unique_ptr<Scene> scene;
    Bone* arm = nullptr;
    EFigure* element = nullptr;
};

using KeyMap = std::map<int32_t, float>;

}  // namespace

TEST_F(JointAxisKeyerTest, StepsAndCancelsOverATableOfAxes)
{
    // The limited rows work out the room left for a shift. With keys 10 and 50 inside -30 .. 80,
    // the largest rise is 80 - 50 = 30, so asking for 100 from 20 stops at 50; the largest fall is
    // -30 - 10 = -40, which stops at -20. In "no room" the low key needs +10 and the high one -20,
    // so nothing moves.
    struct Row {
        const char* label;
        float low, high, angle;  // high < low: unlimited
        // False shifts the existing keys together; true writes the angle as a key at frame 12 and
        // leaves keys at other frames alone.
        bool animate;
        KeyMap keys;             // the controller's keys before (none: no controller)
        // Separate from keys, since an empty map alone cannot tell "animate new" (no controller)
        // from "animate no keys" (a controller without keys).
        bool controller;
        // What SetAngle must return. Unlimited axes lose whole turns but keep their sign: 400 -
        // 360 = 40, and -725 + 720 = -5 rather than 355.
        float step, wantAngle;
        // Left empty, it skips the key check, as in the two wrap rows.
        KeyMap wantKeys;         // after the step
    } rows[] = {
        // Every key shifts by the same amount and stays within -30 .. 80.
        {"shift up", -30, 80, 20, false, {{0, 10}, {30, 50}}, true, 100, 50, {{0, 40}, {30, 80}}},
        {"shift down", -30, 80, 20, false, {{0, 10}, {30, 50}}, true, -100, -20, {{0, -30}, {30, 10}}},
        // Limits narrowed after keying: no shift keeps the keys inside.
        {"no room", 0, 30, 20, false, {{0, -10}, {30, 50}}, true, 25, 20, {{0, -10}, {30, 50}}},
        {"wrap up", 1, 0, 0, false, {}, false, 400, 40, {}},
        {"wrap down", 1, 0, 0, false, {}, false, -725, -5, {}},
        {"animate new", -90, 90, 0, true, {}, false, 45, 45, {{12, 45}}},
        {"animate keys elsewhere", -90, 90, 0, true, {{0, 5}}, true, 30, 30, {{0, 5}, {12, 30}}},
        {"animate key at frame", -90, 90, 0, true, {{12, 5}}, true, 30, 30, {{12, 30}}},
        {"animate no keys", -90, 90, 0, true, {}, true, 30, 30, {{12, 30}}},
    };
    for (const Row& r : rows) {
        Fresh();
        // Rows with high below low do not apply their angle; the axis starts at 0, which is also
        // what the cancel check expects for them.
        if (r.high < r.low) {
            JointDOF z;
            z.enabled = z.unlimited = true;
            arm->SetJointDOFZ(z);
        } else {
            Limit(r.low, r.high, r.angle);
        }
        if (r.controller) MakeController(r.keys);
        // Taken before Begin, so that it holds the state a cancel has to bring back.
        const KeyMap before = Keys();
        const bool hadController = element->FindJointController(arm, 'Z') != nullptr;

        JointAxisKeyer keyer;
        keyer.Begin(element, arm, 'Z', r.animate, 40, 12);
        ASSERT_TRUE(keyer.Active()) << r.label;
        EXPECT_FLOAT_EQ(keyer.SetAngle(r.step), r.wantAngle) << r.label;
        if (!r.wantKeys.empty()) {
            EXPECT_EQ(Keys(), r.wantKeys) << r.label;
        }

        // False means cancel, and no undo list is needed for it. Keys, angle and the presence of a
        // controller must all return to what they were; in "animate new" the controller made by
        // the edit has to disappear again.
        keyer.Finish(nullptr, false);
        EXPECT_EQ(Keys(), before) << r.label;
        EXPECT_FLOAT_EQ(arm->dofZ.angle, r.high < r.low ? 0.0f : r.angle) << r.label;
        EXPECT_EQ(element->FindJointController(arm, 'Z') != nullptr, hadController) << r.label;
    }
}

TEST_F(JointAxisKeyerTest, ACommitHandsOneRecordThatUndoesTheKeys)
{
    Limit(-90, 90, 0);
    MakeController({{0, 5}});
    UndoList list;
    // The keyer's whole edit runs between Begin and End, so its record falls inside this one named
    // step.
    list.Begin("rotate bone");
    JointAxisKeyer keyer;
    keyer.Begin(element, arm, 'Z', true, 40, 12);
    keyer.SetAngle(30);
    keyer.Finish(&list, true);
    // After a commit the keyer no longer holds the record, as it has been handed to the list.
    EXPECT_EQ(keyer.undoRecord, nullptr);
    list.End();
    EXPECT_EQ(Keys(), (KeyMap{{0, 5}, {12, 30}}));
    list.Undo(nullptr);
    EXPECT_EQ(Keys(), (KeyMap{{0, 5}}));
}

TEST_F(JointAxisKeyerTest, DisabledLockedAndExpressionDrivenAxesNeverChange)
{
    // Disabled: no joint record.
    JointAxisKeyer disabled;
    disabled.Begin(element, arm, 'Z', true, 40, 0);
    EXPECT_FALSE(disabled.Active());
    // Even with animate on, an axis that is refused must not gain an empty controller.
    EXPECT_EQ(element->FindJointController(arm, 'Z'), nullptr);

    Limit(-90, 90, 10);
    arm->dofZ.locked = true;
    JointAxisKeyer locked;
    locked.Begin(element, arm, 'Z', true, 40, 0);
    EXPECT_FALSE(locked.Active());

    // Unlocked again so that the expression is the only thing left to hold the axis back.
    arm->dofZ.locked = false;
    Controller* c = MakeController({{0, 10}});
    c->hasExpression = true;
    JointAxisKeyer driven;
    // This case checks results instead of Active: even a full commit may not add a key at frame 5
    // or move the angle from 10.
    driven.Begin(element, arm, 'Z', true, 40, 5);
    driven.SetAngle(60);
    driven.Finish(nullptr, true);
    EXPECT_EQ(Keys(), (KeyMap{{0, 10}}));
    EXPECT_FLOAT_EQ(arm->dofZ.angle, 10.0f);
}
