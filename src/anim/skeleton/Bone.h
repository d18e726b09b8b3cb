// Bone: one joint of a figure's skeleton. Only what the skinning of named
// objects reads lives here so far: the hierarchy, the rest orientation, the
// joint angles, the colour, the selection, the rest-pose figure matrix and the
// influence volume.
#pragma once

#include "foundation/Math3D.h"

#include <cstdint>
#include <string>

class Bone {
public:
    explicit Bone(const char* boneName = nullptr) : name(boneName ? boneName : "") {}

    // A copy of the rest-pose world matrix.
    Float4x4 GetMatrix() const { return matrix; }
    // The strength of the bone's influence at a point of its rest frame: 1 on
    // the bone's axis (y, from 0 to the length), falling to 0 at the influence
    // radius; 0 or less outside.
    static float GetInfluence(const Bone* bone, const Point3& point);
    void SetSelected(bool on) { selected = on; }
    // The bone's posed matrix in figure space from the root down: the enabled
    // joint angles (about Y negated, then Z, then X), then the orientation,
    // then the parent's frame at the parent's tip; a root bone has only its
    // orientation. With toTip the frame is moved to the bone's tip.
    static void BuildMatrix(const Bone* bone, Float4x4& out, bool toTip);

    std::string name;
    Bone* parent = nullptr;
    bool root = false;
    Quaternion orientation;
    float jointAngle[3] = {0.0f, 0.0f, 0.0f};  // degrees about X, Y, Z
    bool jointEnabled[3] = {false, false, false};
    uint8_t colour[3] = {255, 255, 255};
    bool selected = false;
    float length = 10.0f;
    float influenceRadius = 5.0f;
    Float4x4 matrix;  // rest pose, in the figure
};
