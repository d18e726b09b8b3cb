// Assertions on points and rotations that name both values when they fail.
#pragma once

#include "foundation/Math3D.h"

#include <gtest/gtest.h>

#include <cmath>

// Whether two points lie within the tolerance of each other.
inline ::testing::AssertionResult Near(const Point3& a, const Point3& b, float tolerance = 1e-3f)
{
    if ((a - b).Length() <= tolerance) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.x << ", " << a.y << ", " << a.z << ") vs (" << b.x << ", "
                                         << b.y << ", " << b.z << ")";
}

// The angle between two orientations in degrees, 0 to 180.
inline float DegreesBetween(const Quaternion& a, const Quaternion& b)
{
    const float d = std::fabs(a.Dot(b)) / std::sqrt(a.Dot(a) * b.Dot(b));
    return 2.0f * std::acos(std::fmin(1.0f, d)) * 180.0f / 3.14159265f;
}
