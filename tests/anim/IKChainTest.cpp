/*
 * Exercises the inverse kinematics chain and its three solvers on small straight skeletons, along
 * with the random generator that the annealing search draws from. ChainFixture stacks bones up +Y
 * and spans them with one chain; a test then sets a target, locks or a solver kind, calls Reset
 * where the setup changed, and runs Solve. The returned error is compared with the distance from
 * Tip() to the target, because a solver must leave on the bones the pose it reports. The generator
 * is shared global state, so tests that depend on its draws seed it just before Solve.
 */
#include "anim/skeleton/IKChain.h"

#include "anim/skeleton/Figure.h"
#include "foundation/Random15.h"
#include "support/ComponentFixtures.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace {

class IKChainTest : public ComponentTest {};

// A figure with a chain of bones of length 10 from the root up +Y, each with
// the given axes enabled (limits -lim..lim, or unlimited when lim is 0), and
// an IK chain over all of them.
struct ChainFixture {
    Figure figure;
    std::vector<Bone*> bones;
    // Not deleted here: the constructor hands it to the figure through AddIKChain.
    IKChain* chain = new IKChain("arm");

    // The count must be at least 1, since the chain is set from the first and last bone. The
    // figure's own root carries b0 but is not part of the chain.
    ChainFixture(int count, const char* axes, float limit)
    {
        Bone* parent = figure.root;
        for (int i = 0; i < count; i++) {
            auto* b = new Bone(("b" + std::to_string(i)).c_str());
            figure.RegisterBone(b);
            parent->AddChild(b);
            for (const char* a = axes; *a; a++) {
                JointDOF* dof = b->EnableJointDOF(*a);
                // A limit of 0 stores an empty range, so this flag is what lets the axis turn at
                // all.
                dof->unlimited = limit == 0.0f;
                dof->minAngle = -limit;
                dof->maxAngle = limit;
            }
            bones.push_back(b);
            parent = b;
        }
        chain->SetBones(&figure, bones.front(), bones.back(), false);
        figure.AddIKChain(chain);
        // Builds the joint list from the axes enabled above. A test that changes the locks has to
        // call it again.
        chain->Reset();
    }
    Point3 Tip()
    {
        Point3 p;
        Bone::GetTipPosition(&p, bones.back());
        return p;
    }
    // Checks each enabled axis against the inclusive range; the text names the solver at fault
    // when a check fails.
    void ExpectWithinLimits(float limit, const char* what)
    {
        for (Bone* b : bones)
            for (const JointDOF* d : {&b->dofX, &b->dofY, &b->dofZ}) {
                if (!d->enabled) continue;
                EXPECT_GE(d->angle, -limit) << what;
                EXPECT_LE(d->angle, limit) << what;
            }
    }
};

// Writes each joint as bone name, axis and goal number, so b2X1 is the X axis of b2 working for
// goal 1. It stops at jointCount because the array has a spare entry.
std::string JointList(const IKChain& c)
{
    std::string s;
    for (int32_t i = 0; i < c.jointCount; i++)
        s += c.joints[size_t(i)].bone->name + c.joints[size_t(i)].axis + std::to_string(c.joints[size_t(i)].goal) + " ";
    return s;
}

}  // namespace

TEST_F(IKChainTest, DegreesOfFreedomAndTheJointList)
{
    ChainFixture f(3, "X", 90);
    EXPECT_EQ(f.chain->CountDOF(), 3);
    // The list runs from the end bone back to the start.
    EXPECT_EQ(JointList(*f.chain), "b2X0 b1X0 b0X0 ");
    f.chain->lockPosition = true;
    f.chain->lockOrientation = true;
    // Three axes times two goals. The count follows the locks at once, before Reset rebuilds the
    // list.
    EXPECT_EQ(f.chain->CountDOF(), 6);
    f.chain->Reset();
    EXPECT_EQ(JointList(*f.chain), "b2X0 b2X1 b1X0 b1X1 b0X0 b0X1 ");
    EXPECT_EQ(f.chain->joints.size(), 7u);  // one spare
    f.chain->lockPosition = false;  // the direction alone
    EXPECT_EQ(f.chain->CountDOF(), 3);

    IKChain loose;
    EXPECT_EQ(loose.CountDOF(), 0);  // no end bone
}

TEST_F(IKChainTest, AnIncrementWrapsBeforeItClamps)
{
    ChainFixture f(1, "X", 45);
    std::vector<IKJoint>& joints = f.chain->joints;
    // A column and direction worth 700 degrees.
    const Point3 column{700.0f / 57.295826f, 0, 0};
    float delta = 0, angle = 0;
    ApplyAngleIncrements(joints, {1, 0, 0}, &column, 1, 1.0f, nullptr, &delta, &angle);
    EXPECT_NEAR(angle, -20.0f, 1e-3);
    EXPECT_NEAR(f.bones[0]->dofX.angle, -20.0f, 1e-3);
    // A tenth of 700 is taken off: -20 - 70 = -90, which clamps to -45. The delta reports the turn
    // really made, -45 - (-20) = -25.
    ApplyAngleIncrements(joints, {-1, 0, 0}, &column, 1, 0.1f, nullptr, &delta, &angle);  // -70: clamped
    EXPECT_EQ(angle, -45.0f);
    EXPECT_NEAR(delta, -25.0f, 1e-3);
}

TEST_F(IKChainTest, EverySolverKeepsTheLimits)
{
    for (int kind : {IK_SOLVER_JACOBIAN_INVERSE, IK_SOLVER_JACOBIAN_TRANSPOSE, IK_SOLVER_MONTE_CARLO}) {
        ChainFixture f(3, "XZ", 45);
        f.chain->SetSolverKind(kind);
        // The distance is about 25.5, less than the 30 units of bone, so the limits and not the
        // reach keep the target from being met.
        f.chain->target = {0, -25, 5};  // behind the root: far outside the limits
        f.chain->Reset();
        const float error = f.chain->Solve();
        EXPECT_TRUE(std::isfinite(error)) << kind;
        f.ExpectWithinLimits(45, std::to_string(kind).c_str());
    }
}

TEST_F(IKChainTest, OneJointChainsAreSolvedByTheAnnealingSearch)
{
    // Indexed by solver kind, so the three kinds must have the values 0 to 2.
    float results[3];
    float angles[3];
    for (int kind : {IK_SOLVER_JACOBIAN_INVERSE, IK_SOLVER_JACOBIAN_TRANSPOSE, IK_SOLVER_MONTE_CARLO}) {
        ChainFixture f(1, "Z", 90);
        f.chain->SetSolverKind(kind);
        f.chain->target = {-7.07f, 7.07f, 0};
        f.chain->Reset();
        // Each pass starts from the same seed, so all three draw the same numbers; the exact
        // comparisons below depend on it.
        theRandom15.Seed(7);
        results[kind] = f.chain->Solve();
        angles[kind] = f.bones[0]->dofZ.angle;
    }
    EXPECT_EQ(results[0], results[2]);
    EXPECT_EQ(results[1], results[2]);
    EXPECT_EQ(angles[0], angles[2]);
    EXPECT_EQ(angles[1], angles[2]);
    // The target is the upright tip (0, 10) turned by 45 degrees about Z. The search is random,
    // hence the 2 degrees of tolerance.
    EXPECT_NEAR(angles[2], 45.0f, 2.0f);  // the tip turned toward the target
}

TEST_F(IKChainTest, TheInverseSolverMeetsAReachableTargetAndFallsBackOtherwise)
{
    ChainFixture f(2, "XZ", 90);
    f.chain->SetSolverKind(IK_SOLVER_JACOBIAN_INVERSE);
    // About 16.6 from the root, within the reach of 20.
    f.chain->target = {5, 15, 5};
    f.chain->Reset();
    const float error = f.chain->Solve();
    EXPECT_LE(error, 0.001f);
    EXPECT_FALSE(f.chain->usedFallback);
    EXPECT_NEAR((f.Tip() - f.chain->target).Length(), 0.0f, 0.0011f);

    ChainFixture far(2, "XZ", 90);
    far.chain->SetSolverKind(IK_SOLVER_JACOBIAN_INVERSE);
    far.chain->target = {0, 40, 0};  // twice the reach
    far.chain->Reset();
    const float farError = far.chain->Solve();
    EXPECT_TRUE(far.chain->usedFallback);
    // The best possible pose points straight at the target: 40 - 20 leaves 20.
    EXPECT_NEAR(farError, 20.0f, 0.5f);
    // The annealing search's best pose is the one left on the bones.
    EXPECT_NEAR((far.Tip() - far.chain->target).Length(), farError, 1e-3);
}

TEST_F(IKChainTest, TheTransposeSolverReachesATargetAndStopsAtOnceWhenThere)
{
    ChainFixture f(2, "XZ", 90);
    // Half the 0.001 tolerance away, so the solver has to return before its first step.
    f.chain->target = f.Tip() + Point3{0, 0.0005f, 0};
    EXPECT_LE(f.chain->Solve(), 0.001f);
    EXPECT_EQ(f.chain->iterations, 0);

    // The gradient steps close most of the distance (8.66 at the start) and
    // leave the best pose found.
    f.chain->target = {5, 15, 5};
    const float error = f.chain->Solve();
    EXPECT_LT(error, 1.0f);
    EXPECT_GT(f.chain->iterations, 0);
    EXPECT_NEAR((f.Tip() - f.chain->target).Length(), error, 1e-3);

    // A target on the pivots gives no gradient: no step, nothing undefined.
    ChainFixture g(2, "X", 90);
    // The target is the base of b0, straight below the upright tip. Turning either joint about X
    // first moves the tip sideways, at right angles to that direction, so the gradient is zero.
    g.chain->target = {0, 0, 0};
    const float stuck = g.chain->Solve();
    EXPECT_TRUE(std::isfinite(stuck));
    EXPECT_TRUE(std::isfinite(g.bones[0]->dofX.angle));
}

TEST_F(IKChainTest, UnlimitedAxesAreSearchedAndAddNoPenalty)
{
    ChainFixture f(1, "Z", 0);  // unlimited: limits stored as 0
    ASSERT_TRUE(f.bones[0]->dofZ.unlimited);
    f.chain->SetSolverKind(IK_SOLVER_MONTE_CARLO);
    f.chain->target = {-10, 0, 0};  // a quarter turn away
    f.chain->Reset();
    theRandom15.Seed(3);
    const float error = f.chain->Solve();
    EXPECT_TRUE(std::isfinite(f.chain->resultCost));
    EXPECT_LT(error, 1.0f);
    // The search may settle on a whole turn more or less, so the angle is folded first: -270 + 720
    // = 450, which leaves 90. An error of 1 at radius 10 is about 5.7 degrees, which the tolerance
    // of 6 covers.
    EXPECT_NEAR(std::fmod(f.bones[0]->dofZ.angle + 720.0f, 360.0f), 90.0f, 6.0f);
}

TEST_F(IKChainTest, ADirectionGoalThatIsMetCostsNothing)
{
    ChainFixture f(2, "XZ", 90);
    f.bones[1]->dofX.angle = 30;
    f.chain->lockOrientation = true;
    f.chain->Reset();
    Quaternion q;
    Bone::GetJointOrientation(&q, f.bones[1], ' ');
    // The goal is the orientation the bone already has, so the cost must vanish until the angle
    // moves from 30 to 60 below.
    f.chain->goalOrientation = q;
    f.chain->referenceOrientation = Quaternion{};
    EXPECT_NEAR(f.chain->Evaluate(nullptr, nullptr), 0.0f, 1e-5);
    f.bones[1]->dofX.angle = 60;
    EXPECT_GT(f.chain->Evaluate(nullptr, nullptr), 0.1f);
}

TEST_F(IKChainTest, CloneIntoFindsTheBonesByNameAndKeepsTheSolver)
{
    ChainFixture f(2, "X", 90);
    f.chain->SetSolverKind(IK_SOLVER_JACOBIAN_INVERSE);
    f.chain->handleScale = 3.0f;
    ChainFixture other(2, "X", 90);
    // The clone is not added to the other figure, so the test owns it.
    std::unique_ptr<IKChain> copy(f.chain->CloneInto(&other.figure));
    EXPECT_EQ(copy->name, "arm");
    EXPECT_EQ(copy->startBone, other.bones[0]);
    EXPECT_EQ(copy->endBone, other.bones[1]);
    EXPECT_EQ(copy->solverKind, IK_SOLVER_JACOBIAN_INVERSE);
    // The kind and the member function pointer must agree, as the pointer is stored beside the
    // kind.
    EXPECT_EQ(copy->solver, &IKChain::SolveJacobianInverse);
    EXPECT_EQ(copy->handleScale, 3.0f);
    EXPECT_FALSE(copy->temporary);

    Figure empty;
    std::unique_ptr<IKChain> loose(f.chain->CloneInto(&empty));
    // The empty figure has no b0, so the clone stays unbound and does not keep a pointer into the
    // source figure.
    EXPECT_EQ(loose->startBone, nullptr);
}

TEST(Random15, ValuesStayInFifteenBitsAndRepeatFromASeed)
{
    theRandom15.Seed(42);
    std::vector<int> first;
    int low = Random15::kMax, high = 0;
    for (int i = 0; i < 10000; i++) {
        const int v = theRandom15.Next();
        if (i < 5) first.push_back(v);
        low = std::min(low, v);
        high = std::max(high, v);
    }
    EXPECT_GE(low, 0);
    EXPECT_LE(high, Random15::kMax);
    // Ten thousand draws should come near both ends; a generator with a narrower range would pass
    // the bounds above but fail here.
    EXPECT_GT(high, 30000);
    EXPECT_LT(low, 1000);
    theRandom15.Seed(42);
    for (int v : first) EXPECT_EQ(theRandom15.Next(), v);
}
