/*
 * Keeps the set-up of an IK chain: its bones, its channel names, its solver and the flat joint
 * list the solver works on. SetBones stores the ends and drops old joints; Reset or BuildJointList
 * must then fill the list before joints can be highlighted, hovered or keyed. WalkBones supplies
 * the bones for both the counting and the building, from the end upward. KeyJointAngles finally
 * writes the current angles into a scene element's tracks.
 */
#include "anim/skeleton/IKChain.h"

#include "anim/scene/FigureElement.h"
#include "anim/scene/Scene.h"
#include "anim/scene/UndoScene.h"
#include "anim/skeleton/Bone.h"
#include "anim/skeleton/Figure.h"
#include "mesh/SimpleSolid.h"

#include <memory>

// The base constructor cannot reach this class's override, so the name is set here to build the
// channel names as well.
IKChain::IKChain(const char* name) : NamedItem(nullptr) { SetName(name); }

// Defined here because destroying handleMesh needs the full SimpleSolid type, which the header
// only declares.
IKChain::~IKChain() { Invalidate(); }

const char* IKChain::SetName(const char* text)
{
    // The base stores the name first, since the channels are built from it: "arm" gives ikpos.arm,
    // ikdir.arm, ikact.arm and ikdac.arm.
    const char* result = NamedItem::SetName(text);
    positionChannel = std::string("ikpos.") + name;
    directionChannel = std::string("ikdir.") + name;
    activeChannel = std::string("ikact.") + name;
    directionActiveChannel = std::string("ikdac.") + name;
    return result;
}

IKChain* IKChain::CloneInto(Figure* other) const
{
    auto copy = std::make_unique<IKChain>(GetName());
    Bone* start = other && startBone ? other->FindBone(startBone->GetName()) : nullptr;
    Bone* end = other && endBone ? other->FindBone(endBone->GetName()) : nullptr;
    // The copy starts with an empty joint list, so it needs a Reset before use. The caller owns
    // the returned chain.
    copy->SetBones(other, start, end, false);
    copy->handleOffset = handleOffset;
    copy->handleScale = handleScale;
    copy->rotateChildren = rotateChildren;
    // The goals the chain serves: a scene element's instance keys and moves
    // them as the figure's chain says.
    copy->lockPosition = lockPosition;
    copy->lockOrientation = lockOrientation;
    copy->SetSolverKind(solverKind);
    return copy.release();
}

void IKChain::SetBones(Figure* inFigure, Bone* start, Bone* end, bool isTemporary)
{
    // Old joints point at the previous bones, so they go before the new ends are stored.
    Invalidate();
    figure = inFigure;
    startBone = start;
    endBone = end;
    temporary = isTemporary;
}

void IKChain::Invalidate()
{
    joints.clear();
    jointCount = 0;
    handleMesh.reset();
    handleMeshSize = -1.0f;
}

void IKChain::SetSolverKind(int32_t kind)
{
    solverKind = kind == IK_SOLVER_JACOBIAN_INVERSE || kind == IK_SOLVER_JACOBIAN_TRANSPOSE ? kind
                                                                                          : IK_SOLVER_MONTE_CARLO;
    // Solve calls this pointer, not the kind, so the two are set together; a kind of 7 is stored
    // as 2 and runs Monte Carlo.
    solver = solverKind == IK_SOLVER_JACOBIAN_INVERSE     ? &SolveJacobianInverse
             : solverKind == IK_SOLVER_JACOBIAN_TRANSPOSE ? &SolveJacobianTranspose
                                                          : &SolveMonteCarlo;
}

std::vector<Bone*> IKChain::WalkBones() const
{
    std::vector<Bone*> bones;
    for (Bone* b = endBone; b; b = b->parent) {
        bones.push_back(b);
        if (b == startBone) break;
    }
    return bones;
}

int32_t IKChain::CountDOF() const
{
    if (!endBone) return 0;
    // 2 with both goals locked, otherwise 1, as an unlocked chain still solves for position. Three
    // bones with two enabled axes each give 6, or 12 with both locked.
    const int32_t m = (lockOrientation ? 1 : 0) + (lockPosition || !lockOrientation ? 1 : 0);
    int32_t count = 0;
    for (Bone* b : WalkBones())
        count += m * ((b->dofX.enabled ? 1 : 0) + (b->dofY.enabled ? 1 : 0) + (b->dofZ.enabled ? 1 : 0));
    return count;
}

void IKChain::BuildJointList()
{
    joints.clear();
    for (Bone* b : WalkBones()) {
        if (lockPosition || !lockOrientation) b->AppendIKJoints(joints, 0);
        if (lockOrientation) b->AppendIKJoints(joints, 1);
    }
    jointCount = static_cast<int32_t>(joints.size());
    // Not counted in jointCount, so loops must stop there and not at joints.size().
    joints.emplace_back();  // the spare entry
}

void IKChain::Reset()
{
    Invalidate();
    BuildJointList();
}

void IKChain::SetJointsHighlighted(bool on, bool alsoSelect)
{
    for (int32_t i = 0; i < jointCount; i++) {
        Bone* b = joints[size_t(i)].bone;
        if (!b) continue;
        // A bone appears once per axis and goal, so this test rebuilds its shape only at the first
        // entry. After Invalidate the list is empty, so highlights have to be cleared before that.
        if (b->ikHighlighted != on) {
            b->ikHighlighted = on;
            if (b->boneShape) b->boneShape->InvalidateGeometry();
        }
        if (alsoSelect) b->SetSelected(on, false, true);
    }
}

void IKChain::SetJointsHovered(bool on)
{
    for (int32_t i = 0; i < jointCount; i++)
        if (Bone* b = joints[size_t(i)].bone) b->SetHighlighted(on);
}

int32_t IKChain::KeyJointAngles(Scene* scene, EFigure* element, UndoList* undo)
{
    if (!element) return 0;
    const int32_t frame = scene ? scene->GetCurrentFrame() : 0;
    int32_t count = 0;
    for (int32_t i = 0; i < jointCount && size_t(i) < joints.size(); i++) {
        IKJoint& joint = joints[size_t(i)];
        // With both goals locked each axis is listed twice; taking only the position entries keys
        // it once.
        if (!joint.bone || joint.goal != 0) continue;
        JointDOF* dof = joint.bone->GetUnlockedJointDOF(joint.axis);
        Controller* c = dof ? element->FindJointController(joint.bone, joint.axis) : nullptr;
        if (!c) continue;
        std::unique_ptr<UndoEditController> record;
        // The record is made before the key is set and completed by CaptureAfter once it is in
        // place.
        if (undo) {
            record = std::make_unique<UndoEditController>(scene, element, nullptr, c->fullName.c_str());
            record->bindJointControllers = 1;
            record->boneName = joint.bone->name;
        }
        // A borrowed pointer: the controller keeps owning the track.
        joint.track = c->track.get();
        c->track->SetKey(frame, dof->angle, true);
        count++;
        if (record) {
            record->CaptureAfter();
            undo->Add(std::move(record));
        }
    }
    return count;
}
