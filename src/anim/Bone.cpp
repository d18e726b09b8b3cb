/*
 * Weighs a point against a bone lying along +Y: 1 on the bone, 0 at influenceRadius, negative
 * beyond it.
 */
#include "anim/Bone.h"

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
