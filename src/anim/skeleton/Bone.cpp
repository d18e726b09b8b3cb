#include "anim/skeleton/Bone.h"

#include <algorithm>
#include <cmath>

float Bone::GetInfluence(const Bone* bone, const Point3& p)
{
    if (!bone || !(bone->influenceRadius > 0.0f)) return 0.0f;
    const float along = std::clamp(p.y, 0.0f, bone->length);
    const float dy = p.y - along;
    const float distance = std::sqrt(p.x * p.x + dy * dy + p.z * p.z);
    return 1.0f - distance / bone->influenceRadius;
}

void Bone::BuildMatrix(const Bone* bone, Float4x4& out, bool toTip)
{
    out.SetIdentity();
    if (!bone) return;
    if (!bone->root && bone->parent) BuildMatrix(bone->parent, out, true);
    out.RotateByQuaternion(bone->orientation);
    if (!bone->root) {
        constexpr float kRadians = 3.14159265358979f / 180.0f;
        if (bone->jointEnabled[0]) out.RotateAboutAxis('X', bone->jointAngle[0] * kRadians);
        if (bone->jointEnabled[2]) out.RotateAboutAxis('Z', bone->jointAngle[2] * kRadians);
        if (bone->jointEnabled[1]) out.RotateAboutAxis('Y', -bone->jointAngle[1] * kRadians);
    }
    if (toTip) {
        Float4x4 tip;
        tip.At(3, 1) = bone->length;
        out = Float4x4::Multiply(tip, out);
    }
}
