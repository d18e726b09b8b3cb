// IKChain: a run of bones of a figure, from startBone down to endBone, whose
// joint angles are solved so that the end bone's tip reaches a target point
// (and optionally turns toward a goal orientation). The figure owns its
// chains through its IK-name tree and lists them in the order added.
//
// Three solvers change the current angles of the chain's joint axes: a
// Jacobian pseudo-inverse iteration, a Jacobian-transpose gradient iteration
// and a randomised annealing search (drawing from theRandom15).
#pragma once

#include "foundation/Math3D.h"
#include "foundation/NamedItem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Bone;
class EFigure;
class Figure;
class Scene;
class UndoList;
class SimpleSolid;
class Track;
struct JointDOF;

enum IKSolverKind : int32_t {
    IK_SOLVER_JACOBIAN_INVERSE = 0,
    IK_SOLVER_JACOBIAN_TRANSPOSE = 1,
    IK_SOLVER_MONTE_CARLO = 2,
};

// One degree of freedom of a chain: a bone's axis serving the position goal
// (0) or the direction goal (1).
struct IKJoint {
    Bone* bone = nullptr;
    JointDOF* dof = nullptr;
    Track* track = nullptr;
    float startAngle = 0.0f;
    float angle = 0.0f;
    char axis = 'X';
    int32_t goal = 0;
    bool flag = false;
};

class IKChain;
using IKSolver = float (*)(IKChain* chain);

// Per joint i: the angle moves by (J[i] · direction) × gain × weights[i]
// radians (in degrees), is brought into [-360, 360] by 720 and, unless the
// axis is unlimited, clamped to its limits; angles[i] is the new angle and
// deltas[i] the change. The joint's and its axis record's angles follow.
void ApplyAngleIncrements(std::vector<IKJoint>& joints, const Point3& direction, const Point3* columns, int count,
                          float gain, const float* weights, float* deltas, float* angles);

class IKChain : public NamedItem {
public:
    explicit IKChain(const char* name = nullptr);
    ~IKChain() override;

    // The name and the four channel names built from it.
    const char* SetName(const char* text) override;
    NamedItem* GetSubItems() override { return nullptr; }

    // A copy for another figure, its bones found there by name (null when
    // absent), with its goal flags; not temporary.
    IKChain* CloneInto(Figure* other) const;
    // Invalidates, then stores; no check that start is above end.
    void SetBones(Figure* inFigure, Bone* start, Bone* end, bool isTemporary);
    // Drops the joint list and the handle mesh.
    void Invalidate();
    // The bones from endBone up through the parents to startBone (to the root
    // when startBone is not met).
    std::vector<Bone*> WalkBones() const;
    // The degrees of freedom: each enabled axis once, or twice with both
    // goals locked.
    int32_t CountDOF() const;
    // Fills joints: per bone the enabled axes X, Y, Z for the position goal
    // (unless only the direction is locked), then again for the direction.
    void BuildJointList();
    void Reset();
    // The kind and its solver together: 0 jacobianinverse, 1 jacobiantranspose,
    // any other value montecarlo.
    void SetSolverKind(int32_t kind);
    // The tip (scaled) and the end bone's posed orientation; the error: the
    // tip's distance to target, or 10 × the orientation error when the first
    // joint serves the direction goal. Sets resultCost (an unlimited axis
    // adds no limit penalty).
    float Evaluate(Point3* tip, Quaternion* orientation);
    float Solve() { return solver(this); }
    // Each returns the final error; callers build the joint list and set
    // target (and the goal orientations) first.
    static float SolveJacobianInverse(IKChain* chain);
    static float SolveJacobianTranspose(IKChain* chain);
    // An unlimited axis is searched 180 degrees either side of its angle.
    static float SolveMonteCarlo(IKChain* chain);
    // Every joint's bone marked as part of a highlighted chain, and selected
    // alone with alsoSelect.
    void SetJointsHighlighted(bool on, bool alsoSelect);
    void SetJointsHovered(bool on);
    // Keys each position-goal joint's current angle at the scene's frame on
    // the element's joint channel of its axis (locked axes and axes without
    // a channel are skipped), one "Edit Controller" record per key on the
    // list when one is given. The number of keys.
    int32_t KeyJointAngles(Scene* scene, EFigure* element, UndoList* undo);

    Figure* figure = nullptr;
    Bone* startBone = nullptr;
    Bone* endBone = nullptr;
    int32_t solverKind = IK_SOLVER_JACOBIAN_TRANSPOSE;
    IKSolver solver = &IKChain::SolveJacobianTranspose;
    float scaleFactor = 1.0f;
    bool rotateChildren = false;
    bool temporary = false;
    std::vector<IKJoint> joints;  // jointCount used, one spare
    int32_t jointCount = 0;
    Point3 goalPosition;
    Quaternion goalOrientation;
    bool lockPosition = false;
    bool lockOrientation = false;
    std::string positionChannel, directionChannel, activeChannel, directionActiveChannel;
    Quaternion referenceOrientation;
    Point3 target{10, 0, 0};
    bool active = false;
    Point3 resultTip;
    Quaternion resultOrientation;
    float resultError = 0.0f;
    float resultCost = 0.0f;
    int32_t iterations = 0;
    bool usedFallback = false;
    Point3 handleOffset{10, 0, 0};
    std::unique_ptr<SimpleSolid> handleMesh;
    float handleScale = 1.0f;
    float handleMeshSize = -1.0f;
    int32_t hoveredPart = 0;
    bool selected = false;
};
