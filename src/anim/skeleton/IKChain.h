// IKChain: a run of bones of a figure, from startBone down to endBone, whose
// joint angles are solved so that the end bone's tip reaches a target point
// (and optionally turns toward a goal orientation). The figure owns its
// chains through its IK-name tree and lists them in the order added.
//
// This holds the chain's record, its joint list and its copies; the solvers
// come with the figure element that runs them.
#pragma once

#include "foundation/Math3D.h"
#include "foundation/NamedItem.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Bone;
class Figure;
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

class IKChain : public NamedItem {
public:
    explicit IKChain(const char* name = nullptr);
    ~IKChain() override;

    // The name and the four channel names built from it.
    const char* SetName(const char* text) override;
    NamedItem* GetSubItems() override { return nullptr; }

    // A copy for another figure, its bones found there by name (null when
    // absent); not temporary.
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
    void SetSolverKind(int32_t kind);
    // Every joint's bone marked as part of a highlighted chain, and selected
    // alone with alsoSelect.
    void SetJointsHighlighted(bool on, bool alsoSelect);
    void SetJointsHovered(bool on);

    Figure* figure = nullptr;
    Bone* startBone = nullptr;
    Bone* endBone = nullptr;
    int32_t solverKind = IK_SOLVER_JACOBIAN_TRANSPOSE;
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
