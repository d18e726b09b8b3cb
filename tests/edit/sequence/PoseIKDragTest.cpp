// IK drags in the scene editor: the Front pane shows 10 pixels a unit with
// the origin at pixel (400, 300); bones stand along +Y. Drags are mouse
// messages queued before the drag loop takes them.
#include "edit/scene/SceneEditorFixture.h"
#include "support/GeometryAssertions.h"

#include "edit/sequence/PoseIKDrag.h"

#include "anim/skeleton/IKChain.h"
#include "anim/tracks/Controller.h"
#include "anim/tracks/TrackVariable.h"
#include "platform/MessageQueue.h"

#include <cmath>
#include <utility>

namespace {

class PoseIKDragTest : public SceneEditorTest {
protected:
    void SetUp() override
    {
        SceneEditorTest::SetUp();
        UseFrontPane();
        scene->SetFrameCount(30);
        FastSelect = true;
    }

    // A figure of bones standing on each other along +Y, each 10 long and
    // free about X, Y and Z, placed in the scene as the only figure element.
    Figure* AddChainFigure(const char* name, std::initializer_list<const char*> bones, float firstLength = 10.0f)
    {
        auto* figure = new Figure(name);
        if (!project.AddFigure(figure)) return nullptr;
        Bone* parent = figure->root;
        for (const char* b : bones) {
            auto* bone = new Bone(b);
            figure->RegisterBone(bone);
            parent->AddChild(bone);
            bone->SetLength(parent == figure->root ? firstLength : 10.0f);
            for (JointDOF* j : {&bone->dofX, &bone->dofY, &bone->dofZ}) j->enabled = j->unlimited = true;
            parent = bone;
        }
        Bone::UpdateMatrices(figure->root, Float4x4{});
        return figure;
    }
    EFigure* Place(const char* figureName)
    {
        auto* figure = static_cast<Figure*>(project.figures.Find(figureName));
        figure->PrepareIKChains();
        element = scene->AddFigureElement(figure);
        editor->SetScene(scene);
        scene->EvaluateAtFrame(scene->GetCurrentFrame());
        // What the frame still has to do (laying the panes out) is done
        // before the view is set: a drag's loop would do it first.
        plat::Message waiting;
        while (plat::PeekMessage(waiting, nullptr, 0, 0, plat::PM_REMOVE)) plat::DispatchMessage(waiting);
        UseFrontPane();
        return element;
    }
    Bone* InstanceBone(const char* name) { return element->instance->FindBone(name); }
    Point3 Tip(Bone* b)
    {
        Point3 p;
        element->GetBoneTipWorldPosition(&p, b);
        return p;
    }
    // Presses at the world point and drags to the other in four steps,
    // released there or outside the pane.
    int32_t Drag(const Point3& from, const Point3& to, bool releaseOutside = false)
    {
        const auto [x, y] = Pixel(from);
        const auto [tx, ty] = Pixel(to);
        for (int step = 1; step <= 4; step++)
            Post(plat::WM_MOUSEMOVE, x + (tx - x) * step / 4, y + (ty - y) * step / 4);
        if (releaseOutside) Post(plat::WM_MOUSEMOVE, pane->right + 20, ty);
        Post(plat::WM_LBUTTONUP, releaseOutside ? pane->right + 20 : tx, ty);
        return editor->StartIKDrag(pane, x, y, 1, true);
    }
    int KeysAt(int32_t f)
    {
        int n = 0;
        for (Controller* c = element->controllers; c; c = static_cast<Controller*>(c->next))
            if (c->isBoneJoint && c->track && c->track->IsKeyFrame(f)) n++;
        return n;
    }

    EFigure* element = nullptr;
};

}  // namespace

TEST_F(PoseIKDragTest, ABoneWithoutAChainIsSolvedFromTheRootByATemporaryChainThatGoesAfterwards)
{
    AddChainFigure("arm", {"upper", "lower"});
    ASSERT_NE(Place("arm"), nullptr);
    Bone* lower = InstanceBone("lower");
    ASSERT_EQ(lower->ikChain, nullptr);
    scene->SetCurrentFrame(5);
    scene->EvaluateAtFrame(5);
    const Point3 startTip = Tip(lower);

    // The middle of "lower" dragged 10 right and 10 down: its tip follows.
    ASSERT_EQ(Drag({0, 15, 0}, {10, 5, 0}), 1);
    EXPECT_TRUE(Near(Tip(lower), Point3{10, 10, 0}, 0.5f)) << Tip(lower).x << " " << Tip(lower).y;
    EXPECT_EQ(lower->ikChain, nullptr);
    EXPECT_GT(KeysAt(5), 0);
    EXPECT_EQ(NewestStep(scene), "IK edit");

    Command(CMD_EDIT_UNDO);
    scene->EvaluateAtFrame(5);
    EXPECT_EQ(KeysAt(5), 0);
    EXPECT_TRUE(Near(Tip(lower), startTip, 1e-3f));
}

TEST_F(PoseIKDragTest, AReleaseOutsidePutsBackAnglesAndKeysAndTheValueOfAKeyThatWasThere)
{
    AddChainFigure("arm", {"upper", "lower"});
    ASSERT_NE(Place("arm"), nullptr);
    Bone* upper = InstanceBone("upper");
    Bone* lower = InstanceBone("lower");
    scene->SetCurrentFrame(5);
    // A key of upper's Z at the frame, 7 degrees.
    Controller* z = element->FindJointController(upper, 'Z');
    ASSERT_TRUE(z && z->track);
    z->track->SetKey(5, 7.0f, true);
    scene->EvaluateAtFrame(5);
    const Point3 startTip = Tip(lower);
    const float angles[3] = {upper->dofX.angle, upper->dofY.angle, upper->dofZ.angle};
    const std::string before = NewestStep(scene);

    ASSERT_EQ(Drag(startTip + Point3{0, -5, 0}, {10, 5, 0}, true), 1);
    EXPECT_EQ(KeysAt(5), 1);
    EXPECT_FLOAT_EQ(z->track->GetFloatValue(5), 7.0f);
    EXPECT_FLOAT_EQ(upper->dofX.angle, angles[0]);
    EXPECT_FLOAT_EQ(upper->dofY.angle, angles[1]);
    EXPECT_FLOAT_EQ(upper->dofZ.angle, angles[2]);
    scene->EvaluateAtFrame(5);
    EXPECT_TRUE(Near(Tip(lower), startTip, 1e-3f));
    EXPECT_EQ(NewestStep(scene), before);
    EXPECT_EQ(lower->ikChain, nullptr);
}

TEST_F(PoseIKDragTest, DraggingThePelvisMovesTheElementWhileTheFeetHoldTheirGoals)
{
    // pelvis (5 long) with a "leg" of two bones ending in a position chain.
    Figure* figure = AddChainFigure("body", {"pelvis", "thigh", "shin"}, 5.0f);
    ASSERT_NE(figure, nullptr);
    auto* chain = new IKChain("leg");
    chain->SetBones(figure, figure->FindBone("thigh"), figure->FindBone("shin"), false);
    chain->lockPosition = true;
    figure->AddIKChain(chain);
    ASSERT_NE(Place("body"), nullptr);
    editor->animate = true;
    Bone* shin = InstanceBone("shin");
    IKChain* leg = element->instance->FindIKChain("leg");
    ASSERT_TRUE(shin && leg);
    // The foot's goal off the straight line, so the leg stands bent.
    const auto setGoal = [&](const Point3& goal) {
        leg->goalPosition = goal;
        if (Controller* c = element->FindController("ikpos.leg"); c && c->track) c->track->SetPointKey(0, goal, true);
        scene->EvaluateAtFrame(0);
    };
    setGoal({3, 24, 0});
    const Point3 foot = Tip(shin);
    setGoal(foot);
    ASSERT_TRUE(Near(Tip(shin), foot, 0.2f));
    const Point3 start = element->position;

    // The pelvis dragged 3 up: the element follows, the leg bends.
    ASSERT_EQ(Drag({0, 2.5f, 0}, {0, 5.5f, 0}), 1);
    EXPECT_TRUE(Near(element->position - start, Point3{0, 3, 0}, 0.15f))
        << element->position.x << " " << element->position.y;
    Controller* position = element->FindController("position");
    ASSERT_TRUE(position && position->track);
    EXPECT_TRUE(position->track->IsKeyFrame(0));
    EXPECT_TRUE(Near(Tip(shin), foot, 0.3f)) << Tip(shin).x << " " << Tip(shin).y << " " << Tip(shin).z;
    EXPECT_EQ(NewestStep(scene), "IK edit");

    Command(CMD_EDIT_UNDO);
    scene->EvaluateAtFrame(0);
    EXPECT_TRUE(Near(element->position, start, 1e-4f));
}

TEST_F(PoseIKDragTest, TheGoalMovesInTheViewPlaneAlongDepthWithTheRightButtonAndAlongOneAxisForParts)
{
    const Point3 p{1, 2, 3};
    const Point3 plane = MoveGoalByScreen(pane, p, 10, -20, 1);
    EXPECT_NEAR(plane.z, 3.0f, 1e-4f);
    EXPECT_NEAR(std::fabs(plane.x - 1.0f), 1.0f, 1e-3f);
    EXPECT_NEAR(std::fabs(plane.y - 2.0f), 2.0f, 1e-3f);
    const Point3 depth = MoveGoalByScreen(pane, p, 10, -20, 3);
    EXPECT_NEAR(depth.x, 1.0f, 1e-4f);
    EXPECT_NEAR(depth.y, 2.0f, 1e-4f);
    EXPECT_GT(std::fabs(depth.z - 3.0f), 0.5f);

    const struct {
        int32_t part;
        Point3 kept;
    } cases[] = {{0, {1, 2, 3}}, {3, {1, 2, 3}}, {5, {1, 0, 0}}, {6, {0, 2, 0}}, {7, {0, 0, 3}}};
    for (const auto& c : cases) EXPECT_TRUE(Near(KeepHandleAxis({1, 2, 3}, c.part), c.kept, 0)) << c.part;
}

TEST_F(PoseIKDragTest, DraggingAChainsGoalHandleKeysTheGoalWhereTheTipEndsInTheSameStep)
{
    Figure* figure = AddChainFigure("arm", {"upper", "lower"});
    ASSERT_NE(figure, nullptr);
    auto* chain = new IKChain("reach");
    chain->SetBones(figure, figure->FindBone("upper"), figure->FindBone("lower"), false);
    chain->lockPosition = true;
    figure->AddIKChain(chain);
    FigureDisplay.showIKControls = true;
    ASSERT_NE(Place("arm"), nullptr);
    Bone* lower = InstanceBone("lower");
    IKChain* reach = element->instance->FindIKChain("reach");
    ASSERT_TRUE(lower && reach);
    reach->goalPosition = Tip(lower);
    scene->EvaluateAtFrame(0);
    const Point3 start = Tip(lower);

    // The goal's marker sits at the tip: dragged 8 right and 6 down.
    ASSERT_EQ(Drag(start, start + Point3{8, -6, 0}), 1);
    EXPECT_EQ(NewestStep(scene), "IK edit");
    Controller* goal = element->FindController("ikpos.reach");
    ASSERT_TRUE(goal && goal->track);
    EXPECT_TRUE(Near(goal->track->GetPointValue(0), Tip(lower), 1e-2f));
    EXPECT_TRUE(Near(Tip(lower), start + Point3{8, -6, 0}, 0.5f)) << Tip(lower).x << " " << Tip(lower).y;
    EXPECT_FALSE(reach->active);

    Command(CMD_EDIT_UNDO);
    scene->EvaluateAtFrame(0);
    EXPECT_TRUE(Near(Tip(lower), start, 1e-2f));
}
