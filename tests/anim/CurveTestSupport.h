// Comparisons and small curve builders shared by the curve tests.
#pragma once

#include "anim/curves/Bezier.h"
#include "foundation/Math3D.h"

#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

inline void ExpectNear(const Point3& a, const Point3& b, float eps = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
}

inline void ExpectNear(const Quaternion& a, const Quaternion& b, float eps = 1e-4f)
{
    EXPECT_NEAR(a.x, b.x, eps);
    EXPECT_NEAR(a.y, b.y, eps);
    EXPECT_NEAR(a.z, b.z, eps);
    EXPECT_NEAR(a.w, b.w, eps);
}

// A float channel keyed at the frames with values 0, 1, 2, ... unless given.
inline void KeyFloats(Bezier& curve, std::initializer_list<std::pair<int, float>> keys)
{
    for (const auto& [frame, value] : keys) curve.SetKey(frame, {value, 0.0f, 0.0f}, true);
}

// A spatial outline through the points, every knot of the given mode.
inline void BuildOutline(Bezier& curve, std::initializer_list<Point3> points, KnotMode mode, bool closed)
{
    curve.spatial = true;
    for (const Point3& p : points) curve.AddKnot(p);
    for (int i = 0; i < curve.knotCount; i++) curve.knots[i].mode = mode;
    curve.SetClosed(closed);
    for (int i = 0; i < curve.knotCount; i++) curve.UpdateKnotTangents(i);
    curve.Recompute();
}

// The frames of a curve's keys, in order (none for a null curve).
inline std::vector<int32_t> KeyFrames(const BezierBase* curve)
{
    std::vector<int32_t> frames;
    for (int32_t i = 0; curve && i < curve->knotCount; i++) frames.push_back(curve->GetKnotFrame(i));
    return frames;
}
