#include "anim/skeleton/Bone.h"

#include "anim/scene/JointAngle.h"
#include "anim/tracks/TrackVariable.h"

#include "draw/TrackBall.h"
#include "draw/ViewProjection.h"
#include "mesh/SimpleSolid.h"
#include "model/EditingSettings.h"
#include "support/ComponentFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

Point3 Row(const Float4x4& m, int r) { return {m.At(r, 0), m.At(r, 1), m.At(r, 2)}; }

void ExpectNear(const Point3& a, const Point3& b, const char* what)
{
    EXPECT_NEAR(a.x, b.x, 1e-4) << what;
    EXPECT_NEAR(a.y, b.y, 1e-4) << what;
    EXPECT_NEAR(a.z, b.z, 1e-4) << what;
}

// A root "root" with a chain of children, each of length 10, owned here.
struct Chain {
    std::vector<std::unique_ptr<Bone>> bones;

    explicit Chain(int children)
    {
        bones.push_back(std::make_unique<Bone>("root"));
        bones[0]->MakeRoot();
        for (int i = 1; i <= children; i++) {
            bones.push_back(std::make_unique<Bone>(("b" + std::to_string(i)).c_str()));
            bones[size_t(i - 1)]->AddChild(bones[size_t(i)].get());
        }
        Bone::UpdateMatrices(Root(), Float4x4{});
    }
    Bone* Root() { return bones[0].get(); }
    Bone* operator[](int i) { return bones[size_t(i)].get(); }
};

std::string ColorName(const Bone& b)
{
    for (int i = 0; i < 8; i++)
        if (b.color[0] == kBoneColorTable[i][0] && b.color[1] == kBoneColorTable[i][1] &&
            b.color[2] == kBoneColorTable[i][2])
            return std::to_string(i);
    return "none";
}

}  // namespace

TEST(Bone, ANewBoneHasTheDocumentedDefaults)
{
    Bone b("arm");
    EXPECT_STREQ(b.GetClassName(), "Bone");
    EXPECT_STREQ(b.GetKindName(), "bone");
    EXPECT_EQ(b.length, 10.0f);
    EXPECT_EQ(b.diameter, 1.0f);
    EXPECT_EQ(b.orientation, Quaternion{});
    EXPECT_EQ(b.GetJointDOF('X'), nullptr);
    EXPECT_EQ(b.GetJointDOF('Q'), nullptr);
    EXPECT_EQ(b.influence.baseInner, 1.5f);
    EXPECT_EQ(b.influence.baseOuter, 4.0f);
    EXPECT_EQ(b.influence.endOffset, 0.75f);
    EXPECT_EQ(b.pickedAxis, ' ');
    EXPECT_EQ(b.color[3], 255);
    EXPECT_EQ(b.boneShape, nullptr);  // made when first drawn
    ASSERT_NE(b.BoneShape(), nullptr);
    ASSERT_NE(b.JointShape(), nullptr);
    ASSERT_NE(b.Ball(), nullptr);
    EXPECT_EQ(b.trackBall->owner, &b);
    EXPECT_EQ(b.trackBall->pickPass, 13);
    EXPECT_FALSE(b.trackBall->outerUnpickable);
    EXPECT_TRUE(b.trackBall->innerUnpickable);
    for (const TrackBallHandle& h : b.trackBall->handles) EXPECT_FALSE(h.visible);
}

TEST(Bone, TheInfluenceFollowsTheLengthUntilItIsSet)
{
    Bone b;
    b.SetLength(20);
    EXPECT_FLOAT_EQ(b.influence.baseInner, 3.0f);
    EXPECT_FLOAT_EQ(b.influence.endOuter, 8.0f);
    EXPECT_EQ(b.BoneShape()->points[0].y, 20.0f - 2.0f);  // the marker's tip

    EXPECT_FALSE(b.SetInfluence({0, 0.0f, 1.0f, 0.25f, 1.0f, 2.0f, 0.75f}));  // inner radius 0
    EXPECT_FALSE(b.SetInfluence({0, 2.0f, 1.0f, 0.25f, 1.0f, 2.0f, 0.75f}));  // outer below inner
    EXPECT_EQ(b.influence.edited, 0);
    ASSERT_TRUE(b.SetInfluence({0, 1.0f, 2.0f, 0.2f, 1.5f, 2.5f, 0.8f}));
    EXPECT_EQ(b.influence.edited, 1);
    b.SetLength(40);
    EXPECT_EQ(b.influence.baseInner, 1.0f);
    EXPECT_EQ(b.influence.endOuter, 2.5f);

    Bone c;
    c.MarkInfluenceEdited();
    EXPECT_TRUE(c.needsReskin);
    c.needsReskin = false;
    c.MarkInfluenceEdited();  // already edited: nothing to reskin
    EXPECT_FALSE(c.needsReskin);
}

TEST(Bone, JointAnglesKeepToTheirLimitsOrWrapBy720)
{
    struct Case {
        bool unlimited;
        float in, out;
    } cases[] = {
        {false, 60, 45}, {false, -50, -30}, {false, 10, 10},  {true, 725, 5},      {true, -725, -5},
        {true, 360, 360}, {true, 400, -320}, {true, -1000, -280}, {true, -360, -360},
    };
    for (const Case& c : cases) {
        Bone b;
        JointDOF r;
        r.enabled = true;
        r.unlimited = c.unlimited;
        r.minAngle = -30;
        r.maxAngle = 45;
        b.SetJointDOFY(r);
        b.SetJointAngle('Y', c.in);
        EXPECT_FLOAT_EQ(b.dofY.angle, c.out) << c.unlimited << " " << c.in;
    }
    // Unlimited records store no limits; an unknown letter sets X.
    Bone b;
    JointDOF r;
    r.unlimited = true;
    r.minAngle = -10;
    r.maxAngle = 10;
    b.SetJointDOFX(r);
    EXPECT_EQ(b.dofX.minAngle, 0.0f);
    EXPECT_EQ(b.dofX.maxAngle, 0.0f);
    b.SetJointAngle('?', 30);
    EXPECT_EQ(b.dofX.angle, 30.0f);
}

TEST(Bone, EnablingAndLockingAxes)
{
    Bone b;
    JointDOF r;
    r.enabled = true;
    r.minAngle = -5;
    r.maxAngle = 5;
    r.angle = 3;
    b.SetJointDOFZ(r);
    JointDOF* z = b.EnableJointDOF('Z');
    EXPECT_EQ(z, &b.dofZ);
    EXPECT_EQ(z->angle, 3.0f);  // already enabled: unchanged

    b.dofX.angle = 7;
    b.dofX.locked = true;
    JointDOF* x = b.EnableJointDOF('q');  // any other letter is X
    EXPECT_EQ(x, &b.dofX);
    EXPECT_TRUE(x->enabled);
    EXPECT_EQ(x->angle, 0.0f);
    EXPECT_FALSE(x->locked);

    b.dofZ.locked = true;
    EXPECT_EQ(b.GetJointDOF('Z'), &b.dofZ);
    EXPECT_EQ(b.GetUnlockedJointDOF('Z'), nullptr);
    EXPECT_EQ(b.GetUnlockedJointDOF('X'), &b.dofX);

    b.dofZ.defaultAngle = 2;
    Bone::ResetJointAngles(&b, true);
    EXPECT_EQ(b.dofZ.angle, 2.0f);
    Bone::ResetJointAngles(&b, false);
    EXPECT_EQ(b.dofZ.angle, 0.0f);
}

TEST(Bone, AZeroOrientationStoresTheIdentity)
{
    Bone b;
    b.SetOrientation({0, 0, 2, 0});
    EXPECT_EQ(b.orientation, (Quaternion{0, 0, 1, 0}));
    b.SetOrientation({0, 0, 0, 0});
    EXPECT_EQ(b.orientation, Quaternion{});
    b.SetOrientation({NAN, 0, 0, 1});
    EXPECT_EQ(b.orientation, Quaternion{});

    // The subtree's frames stay finite.
    Chain chain(2);
    chain[1]->SetOrientation({0, 0, 0, 0});
    Bone::UpdateMatrices(chain.Root(), Float4x4{});
    Point3 tip;
    Bone::GetTipPosition(&tip, chain[2]);
    ExpectNear(tip, {0, 20, 0}, "tip");
}

TEST(Bone, ChildrenCycleThroughTheColoursSkippingTheParents)
{
    const struct {
        int parentColour;  // -1: black, as the root is
        const char* expected;
    } cases[] = {
        {-1, "0 1 2 3 4 5 6 0 1"},
        {0, "1 2 3 4 5 6 7 1 2"},
    };
    for (const auto& c : cases) {
        Bone parent;
        if (c.parentColour >= 0)
            for (int k = 0; k < 3; k++) parent.color[k] = kBoneColorTable[c.parentColour][k];
        std::vector<std::unique_ptr<Bone>> children;
        for (int i = 0; i < 9; i++) {
            children.push_back(std::make_unique<Bone>());
            parent.AddChild(children.back().get());
        }
        std::string got;
        for (auto& child : children) got += (got.empty() ? "" : " ") + ColorName(*child);
        EXPECT_EQ(got, c.expected);
        EXPECT_EQ(children[0]->parent, &parent);
        EXPECT_EQ(children[0]->color[3], 255);
    }
}

TEST(Bone, HierarchyAndWalkers)
{
    Chain chain(3);  // root - b1 - b2 - b3
    Bone side("side");
    chain[1]->AddChild(&side);  // b1 has b2 and side
    EXPECT_TRUE(chain.Root()->IsAncestorOf(chain[3]));
    EXPECT_FALSE(chain[3]->IsAncestorOf(chain[3]));
    EXPECT_TRUE(chain[3]->IsDescendantOf(chain[1]));
    EXPECT_FALSE(side.IsDescendantOf(chain[2]));

    EXPECT_EQ(Bone::CountBones(chain.Root()), 5);
    EXPECT_EQ(chain.Root()->CountTree(), 5);
    EXPECT_EQ(Bone::CountBones(nullptr), 0);
    EXPECT_EQ(Bone::FindFirstSelected(chain.Root()), nullptr);
    side.SetSelected(true, false, false);
    chain[3]->SetSelected(true, false, false);
    EXPECT_EQ(Bone::CountSelected(chain.Root()), 2);
    EXPECT_EQ(Bone::FindFirstSelected(chain.Root()), chain[3]);  // children before the next sibling
    std::vector<Bone*> all, picked;
    EXPECT_EQ(Bone::CollectBones(all, chain.Root(), false), 5);
    EXPECT_EQ(all, (std::vector<Bone*>{chain.Root(), chain[1], chain[2], chain[3], &side}));
    EXPECT_EQ(Bone::CollectBones(picked, chain.Root(), true), 2);

    EXPECT_EQ(chain.Root()->HideSelected(), 2);
    EXPECT_EQ(Bone::CountHidden(chain.Root()), 2);
    EXPECT_EQ(chain.Root()->UnhideAll(), 2);
    EXPECT_EQ(Bone::CountHidden(chain.Root()), 0);

    // ForEachBone covers a bone and its descendants, not its siblings.
    EXPECT_EQ(chain[2]->ForEachBone([](Bone*, void*, void*) { return 1; }, nullptr, nullptr), 2);

    // Sizes from a parallel tree.
    Chain other(3);
    other[2]->SetLength(25);
    other[3]->SetDiameter(3);
    chain.Root()->CopySizesFrom(other.Root());
    EXPECT_EQ(chain[2]->length, 25.0f);
    EXPECT_EQ(chain[3]->diameter, 3.0f);
}

TEST(Bone, JointChannelsListEveryEnabledAxisBoneBeforeChildren)
{
    Chain chain(2);  // root - b1 - b2
    Bone side("side");
    chain[1]->AddChild(&side);  // b1 has b2 and side
    chain[1]->EnableJointDOF('Z');
    chain[1]->EnableJointDOF('X');
    chain[2]->EnableJointDOF('Y');
    chain[2]->dofY.defaultAngle = 15;
    side.EnableJointDOF('X');

    JointAngle* tail = nullptr;
    JointAngle* head = chain.Root()->AppendJointAngles(nullptr, &tail);
    std::vector<std::string> rows;
    for (JointAngle* j = head; j; j = j->next) {
        rows.push_back(j->row.label);
        ASSERT_TRUE(j->track);
        EXPECT_EQ(j->track->name, j->row.label);
        EXPECT_EQ(j->track->GetBone(), j->bone);
        EXPECT_EQ(j->track->axis, j->axisLetter);
    }
    ASSERT_NE(head, nullptr);
    JointAngle* last = head;
    while (last->next) last = last->next;
    EXPECT_EQ(last, tail);
    const std::string b1 = chain[1]->GetName(), b2 = chain[2]->GetName();
    EXPECT_EQ(rows, (std::vector<std::string>{b1 + "-X", b1 + "-Z", b2 + "-Y", "side-X"}));
    EXPECT_EQ(head->next->next->defaultAngle, 15.0f);

    // A second walk goes on at the end of the same list.
    JointAngle* same = side.AppendJointAngles(head, &tail);
    EXPECT_EQ(same, head);
    EXPECT_EQ(tail->row.label, "side-X");
    EXPECT_NE(tail, head->next->next->next);
    DeleteJointAngles(head);
}

TEST(Bone, SelectionCountsChangesAndClearsThePickState)
{
    Chain chain(2);
    Bone* b = chain[1];
    TestShape shape;
    b->AddComponent(&shape);
    EXPECT_EQ(b->SetSelected(true, false, true), 1);
    EXPECT_EQ(b->SetSelected(true, false, true), 0);
    EXPECT_FALSE(shape.IsSelected());  // components only when recursive
    EXPECT_EQ(b->SetSelected(true, true, true), 2);  // the child and the component
    EXPECT_TRUE(shape.IsSelected());
    EXPECT_EQ(chain[2]->SetSelected(false, false, false), 1);
    b->RemoveComponent(&shape);
    b->pickedAxis = 'Y';
    b->ikHighlighted = true;
    EXPECT_EQ(b->SetSelected(false, false, false), 1);
    EXPECT_EQ(b->pickedAxis, ' ');
    EXPECT_FALSE(b->ikHighlighted);
    b->ikHighlighted = true;  // not selected: the highlight alone is a change
    EXPECT_EQ(b->SetSelected(false, false, false), 1);
    EXPECT_FALSE(b->ikHighlighted);
    EXPECT_EQ(b->SetSelected(false, false, false), 0);
    EXPECT_EQ(chain.Root()->SetSelected(true, true, false), 3);

    EXPECT_TRUE(b->SetHighlighted(true));
    EXPECT_FALSE(b->SetHighlighted(true));
    EXPECT_TRUE(b->SetTrackBallPartFlag(5, true));
    EXPECT_FALSE(b->SetTrackBallPartFlag(5, true));
}

TEST(Bone, CloneCopiesTheRecordButNotTheStateOrTheTree)
{
    Chain chain(2);
    Bone* b = chain[1];
    b->SetLength(14);
    b->SetDiameter(2);
    b->SetOrientation({0, 1, 0, 1});
    b->EnableJointDOF('Z')->angle = 33;
    b->SetInfluence({0, 1, 2, 0.1f, 3, 4, 0.9f});
    b->SetFolder("arms");
    b->SetSelected(true, false, false);
    std::unique_ptr<Bone> copy(b->Clone());
    EXPECT_EQ(copy->name, b->name);
    EXPECT_EQ(copy->length, 14.0f);
    EXPECT_EQ(copy->diameter, 2.0f);
    EXPECT_EQ(copy->orientation, b->orientation);
    EXPECT_TRUE(copy->dofZ.enabled);
    EXPECT_EQ(copy->dofZ.angle, 33.0f);
    EXPECT_EQ(copy->influence.edited, 1);
    EXPECT_EQ(copy->influence.endOffset, 0.9f);
    EXPECT_EQ(copy->folder, "arms");
    EXPECT_EQ(copy->selected, 0);
    EXPECT_EQ(copy->color[0], 0);  // black, not the red it had
    EXPECT_EQ(copy->firstChild, nullptr);
    EXPECT_EQ(copy->parent, nullptr);

    std::unique_ptr<Bone> root(chain.Root()->Clone());
    EXPECT_TRUE(root->isRoot);
}

// ---- Transforms ----

TEST(BoneTransforms, RestPoseBasesAndTips)
{
    Chain chain(2);
    ExpectNear(chain[1]->basePosition, {0, 0, 0}, "child base");
    ExpectNear(chain[2]->basePosition, {0, 10, 0}, "grandchild base");
    Point3 p;
    ExpectNear(*Bone::GetTipPosition(&p, chain[1]), {0, 10, 0}, "child tip");
    ExpectNear(*Bone::GetBasePosition(&p, chain[2]), {0, 10, 0}, "grandchild base, posed");
    ExpectNear(*Bone::GetTipPosition(&p, chain.Root()), {0, 10, 0}, "the root's tip along its Y axis");

    // A turned root turns the children about the origin.
    chain.Root()->SetOrientation({0, 0, std::sin(float(M_PI) / 4), std::cos(float(M_PI) / 4)});  // 90 about Z
    Bone::UpdateMatrices(chain.Root(), Float4x4{});
    ExpectNear(chain[2]->basePosition, {-10, 0, 0}, "turned grandchild");
    Quaternion q = chain[2]->GetFigureOrientation();
    EXPECT_NEAR(std::fabs(q.z), std::sin(M_PI / 4), 1e-5);
    EXPECT_EQ(chain.Root()->GetParentFigureOrientation(), Quaternion{});
}

TEST(BoneTransforms, OneAngleInBothPosingOrders)
{
    Chain chain(1);
    Bone* b = chain[1];
    Float4x4 before, joint, pose;
    Bone::BuildMatrix(b, &before, false);

    b->EnableJointDOF('X')->angle = 90;
    Bone::BuildMatrix(b, &joint, false);
    b->GetPoseFrame(&pose);
    ExpectNear(Row(joint, 1), Row(before, 2), "X, joint order");
    ExpectNear(Row(pose, 1), Row(before, 2), "X, listed order");

    b->dofX = JointDOF{};
    b->EnableJointDOF('Y')->angle = 90;
    Bone::BuildMatrix(b, &joint, false);
    b->GetPoseFrame(&pose);
    ExpectNear(Row(joint, 0), Row(before, 2) * -1.0f, "Y, joint order");
    ExpectNear(Row(pose, 0), Row(before, 2), "Y, listed order");

    // A disabled axis takes no part.
    b->dofY.enabled = false;
    Bone::BuildMatrix(b, &joint, false);
    ExpectNear(Row(joint, 0), Row(before, 0), "disabled");
}

TEST(BoneTransforms, UpToAxisStopsBeforeThatAxis)
{
    Chain chain(1);
    Bone* b = chain[1];
    b->EnableJointDOF('X')->angle = 30;
    b->EnableJointDOF('Y')->angle = 40;
    b->EnableJointDOF('Z')->angle = 50;
    Float4x4 expected[4];  // before X, after X, after X and Z, complete
    for (int k = 1; k < 4; k++) expected[k] = expected[k - 1];
    const auto turn = [](Float4x4& m, char axis, float degrees) {
        m.RotateAboutAxis(axis, degrees * float(M_PI) / 180.0f);
    };
    for (int k = 1; k < 4; k++) turn(expected[k], 'X', 30);
    for (int k = 2; k < 4; k++) turn(expected[k], 'Z', 50);
    turn(expected[3], 'Y', -40);
    const char axes[4] = {'X', 'Z', 'Y', ' '};
    for (int k = 0; k < 4; k++) {
        Float4x4 m;
        Bone::BuildMatrix(b, &m, false, axes[k]);
        for (int i = 0; i < 16; i++) EXPECT_NEAR(m.m[i], expected[k].m[i], 1e-5) << axes[k] << i;
    }
    // The orientation reads the same frame.
    Quaternion q;
    Bone::GetJointOrientation(&q, b, ' ');
    Float4x4 fromQ;
    q.ToMatrix(fromQ);
    for (int i = 0; i < 12; i++) EXPECT_NEAR(fromQ.m[i], expected[3].m[i], 1e-5) << i;
    // With toTip the frame moves along its own Y.
    Float4x4 tip;
    Bone::BuildMatrix(b, &tip, true);
    ExpectNear(Row(tip, 3), Row(expected[3], 1) * 10.0f, "tip");
}

TEST(BoneTransforms, BoundsOfBonesPosedInListedOrder)
{
    Chain chain(2);
    float box[6] = {9, 9, 9, 9, 9, 9};
    EXPECT_FALSE(Bone::GetBounds(chain.Root(), box, nullptr, 0, true));
    for (float v : box) EXPECT_EQ(v, 0.0f);

    EXPECT_TRUE(Bone::GetBounds(chain.Root(), box, nullptr, 0, false));
    const float all[6] = {0, 0, 0, 0, 20, 0};
    for (int i = 0; i < 6; i++) EXPECT_NEAR(box[i], all[i], 1e-4) << i;

    chain[2]->SetSelected(true, false, false);
    chain[2]->EnableJointDOF('Z')->angle = 90;  // the grandchild points along -X
    EXPECT_TRUE(Bone::GetBounds(chain.Root(), box, nullptr, 0, true));
    const float selected[6] = {-10, 10, 0, 0, 10, 0};
    for (int i = 0; i < 6; i++) EXPECT_NEAR(box[i], selected[i], 1e-4) << i;
}

TEST(BoneTransforms, TrackBallDragDirectionsOnScreen)
{
    Chain chain(1);
    Bone* b = chain[1];
    ViewProjection view;  // from the front, 1/50 of the world per clip unit
    view.projection.At(0, 0) = view.projection.At(1, 1) = view.projection.At(2, 2) = 1.0f / 50.0f;
    view.halfWidth = view.halfHeight = 100.0f;
    view.centerX = view.centerY = 100.0f;
    Point3 d;
    // The Y ring lies in the XZ plane: seen from the front each segment runs
    // across the screen.
    for (int index : {1, 10, 30}) {
        b->GetTrackBallRotation(&d, &view, 5, index);
        EXPECT_NEAR(d.Length(), 1.0f, 1e-5) << index;
        EXPECT_NEAR(std::fabs(d.x), 1.0f, 1e-5) << index;
    }
    // The Z ring faces the viewer: its segments turn round the screen.
    b->GetTrackBallRotation(&d, &view, 6, 1);
    EXPECT_NEAR(d.Length(), 1.0f, 1e-5);
    EXPECT_GT(std::fabs(d.y), 0.99f);
    // No segment, or clipped: (1, 0, 0).
    b->GetTrackBallRotation(&d, &view, 5, 99);
    ExpectNear(d, {1, 0, 0}, "no segment");
    view.projection.At(0, 0) = 1.0f;  // the ring leaves the clip volume
    b->GetTrackBallRotation(&d, &view, 5, 10);
    ExpectNear(d, {1, 0, 0}, "clipped");
}

TEST(BoneTransforms, SetupTrackBallOffersTheRingsTheSettingsAllow)
{
    const int32_t savedSystem = CoordinateSystem;
    const bool savedX = AxisEnabledX, savedY = AxisEnabledY, savedZ = AxisEnabledZ;
    Chain chain(1);
    Bone* b = chain[1];
    TrackBall& ball = *b->Ball();
    const auto rings = [&ball]() {
        std::string s;
        for (const TrackBallRing& r : ball.rings) s += r.enabled && !r.notPickable ? "1" : "0";
        return s + (ball.outerUnpickable ? "-" : "+");
    };
    b->EnableJointDOF('X');
    b->EnableJointDOF('Y')->locked = true;
    b->EnableJointDOF('Z');

    CoordinateSystem = COORDINATES_OBJECT;
    AxisEnabledX = AxisEnabledY = AxisEnabledZ = true;
    Bone::SetupTrackBall(b, nullptr, 0);
    EXPECT_EQ(rings(), "101-");
    AxisEnabledZ = false;
    Bone::SetupTrackBall(b, nullptr, 0);
    EXPECT_EQ(rings(), "100-");

    Bone::SetupTrackBall(b, nullptr, 1);  // reset
    EXPECT_EQ(rings(), "111+");

    CoordinateSystem = COORDINATES_WORLD;
    AxisEnabledZ = true;
    Bone::SetupTrackBall(b, nullptr, 0);  // two unlocked axes: the toggles
    EXPECT_EQ(rings(), "111+");
    b->dofX.locked = true;  // one unlocked axis, Z, unturned: the world's Z ring
    Bone::SetupTrackBall(b, nullptr, 0);
    EXPECT_EQ(rings(), "001-");

    CoordinateSystem = COORDINATES_SCREEN;  // seen along -Z: the rings across the view
    ViewProjection view;
    Bone::SetupTrackBall(b, &view, 0);
    EXPECT_EQ(rings(), "110+");
    b->dofZ.locked = true;  // nothing unlocked
    Bone::SetupTrackBall(b, &view, 0);
    EXPECT_EQ(rings(), "000-");

    CoordinateSystem = savedSystem;
    AxisEnabledX = savedX, AxisEnabledY = savedY, AxisEnabledZ = savedZ;
}

// ---- Skinning weights ----

TEST(BoneInfluenceWeight, TheCapsuleFallsOffLinearly)
{
    Bone b;  // length 10: spheres 1.5 / 4.0 at 2.5 and 7.5
    const struct {
        Point3 p;
        float weight;
    } cases[] = {
        {{0, 5, 0}, 1.0f},  {{2.75f, 5, 0}, 0.5f}, {{4, 5, 0}, 0.0f},    {{0, -1.5f, 0}, 0.0f},
        {{0, 11.5f, 0}, 0.0f}, {{0, 0, 0}, 0.6f}, {{0, -0.25f, 0}, 0.5f}, {{1, 2.5f, 0}, 1.0f},
    };
    for (const auto& c : cases)
        EXPECT_NEAR(b.GetInfluenceWeight(c.p), c.weight, 1e-5) << c.p.x << " " << c.p.y;

    Bone c;
    c.SetLength(20);  // radii 3 and 8 at 5 and 15
    EXPECT_NEAR(c.GetInfluenceWeight({5.5f, 10, 0}), 0.5f, 1e-5);
    EXPECT_NEAR(c.GetInfluenceWeight({0, 1, 0}), 0.8f, 1e-5);
    EXPECT_EQ(c.GetInfluenceWeight({0, 24, 0}), 0.0f);

    // Both centres at one height: t = 0.5 between two different capsules.
    Bone d;
    ASSERT_TRUE(d.SetInfluence({0, 1, 3, 0.5f, 3, 5, 0.5f}));
    EXPECT_NEAR(d.GetInfluenceWeight({3, 5, 0}), 0.5f, 1e-5);  // inner 2, outer 4
}

// ---- Where bones live ----

// Bones come from blocks of many; each is deleted alone, in any order and on
// any thread, and a block goes back when its last bone does and its thread
// has moved on (a thread that ends lets its block go). A bone made in a
// block is a whole bone: its name, records and links its own.
TEST(BoneBlocks, EachBoneIsDeletedAloneAndABlockGoesWithItsLastBone)
{
    const int32_t saved = Bone::SetBonesPerBlock(4);
    const int64_t before = Bone::LiveBoneBlocks();
    std::vector<std::unique_ptr<Bone>> bones;
    for (int i = 0; i < 10; i++) {
        bones.push_back(std::make_unique<Bone>(("b" + std::to_string(i)).c_str()));
        bones.back()->SetLength(float(i + 1));
        if (i > 0) bones[size_t(i - 1)]->AddChild(bones.back().get());
    }
    // Two full blocks and the current one, holding two.
    EXPECT_EQ(Bone::LiveBoneBlocks(), before + 3);
    for (int i = 0; i < 10; i++) {
        EXPECT_EQ(bones[size_t(i)]->name, "b" + std::to_string(i));
        EXPECT_EQ(bones[size_t(i)]->length, float(i + 1));
        EXPECT_EQ(reinterpret_cast<uintptr_t>(bones[size_t(i)].get()) % alignof(std::max_align_t), 0u);
    }

    // The first block's bones, one deleted on another thread: the block goes
    // with the last of them.
    std::thread([&] { bones[1].reset(); }).join();
    for (int i : {3, 0}) bones[size_t(i)].reset();
    EXPECT_EQ(Bone::LiveBoneBlocks(), before + 3);
    bones[2].reset();
    EXPECT_EQ(Bone::LiveBoneBlocks(), before + 2);
    // The current block stays the thread's while its bones go.
    bones[8].reset();
    bones[9].reset();
    EXPECT_EQ(Bone::LiveBoneBlocks(), before + 2);

    // A thread's bones outlive it; its part-used block goes with them.
    std::unique_ptr<Bone> madeElsewhere;
    std::thread([&] { madeElsewhere = std::make_unique<Bone>("elsewhere"); }).join();
    EXPECT_EQ(Bone::LiveBoneBlocks(), before + 3);
    EXPECT_EQ(madeElsewhere->name, "elsewhere");
    madeElsewhere.reset();
    EXPECT_EQ(Bone::LiveBoneBlocks(), before + 2);

    for (int i : {5, 7, 4}) bones[size_t(i)].reset();
    EXPECT_EQ(Bone::LiveBoneBlocks(), before + 2);
    bones[6].reset();
    EXPECT_EQ(Bone::LiveBoneBlocks(), before + 1);
    // Leaving the size lets the current block go, now holding no bone.
    Bone::SetBonesPerBlock(saved);
    EXPECT_EQ(Bone::LiveBoneBlocks(), before);
}
