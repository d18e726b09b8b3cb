// Comparisons shared by the ray tracer's tests.
#pragma once

#include "qel/QelCore.h"

#include <gtest/gtest.h>

// Compares colours and points one component at a time with non-fatal checks, so a failing channel
// does not hide the others; colours allow 1e-4 by default, points 1e-5.
inline void ExpectRGB(const QelRGB& c, float r, float g, float b, float tolerance = 1e-4f)
{
    EXPECT_NEAR(c.r, r, tolerance);
    EXPECT_NEAR(c.g, g, tolerance);
    EXPECT_NEAR(c.b, b, tolerance);
}

inline void ExpectPoint(const Point3& p, const Point3& q, float tolerance = 1e-5f)
{
    EXPECT_NEAR(p.x, q.x, tolerance);
    EXPECT_NEAR(p.y, q.y, tolerance);
    EXPECT_NEAR(p.z, q.z, tolerance);
}
