// Mitre and extrusion directions of the interactive face operations.
#include "mesh/OffsetDirections.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

constexpr float kMaxMiter = 6.826f;
constexpr float kSameNormal = 0.95f;
constexpr int kMostNormals = 32;

} // namespace

Point3 MiterDirection(Point3 a, Point3 b)
{
    a.Normalize();
    b.Normalize();
    Point3 s = a + b;
    s.Normalize();
    // Opposite normals give a half angle of 90 degrees: the cap takes over.
    const float half = std::max((Dot(a, b) + 1.0f) / 2.0f, 0.0f);
    return s * std::min(1.0f / std::sqrt(half), kMaxMiter);
}

Point3 ExtrusionDirection(Point3 pointNormal, int count, const Point3* faceNormals)
{
    pointNormal.Normalize();
    if (count <= 1 || count > kMostNormals || !faceNormals) return pointNormal;
    if (count == 2) return MiterDirection(faceNormals[0], faceNormals[1]);

    std::vector<Point3> distinct;
    Point3 sum;
    for (int i = 0; i < count; i++) {
        const Point3& n = faceNormals[i];
        const bool seen = std::any_of(distinct.begin(), distinct.end(),
                                      [&](const Point3& d) { return Dot(n, d) >= kSameNormal; });
        if (seen) continue;
        distinct.push_back(n);
        sum += n;
    }
    if (distinct.size() == 2) return MiterDirection(distinct[0], distinct[1]);
    if (distinct.size() == 3) {
        // x · nᵢ = 1 for each: the planes one unit out along the normals.
        Point3 x;
        const Plane p1{distinct[0].x, distinct[0].y, distinct[0].z, -1.0f};
        const Plane p2{distinct[1].x, distinct[1].y, distinct[1].z, -1.0f};
        const Plane p3{distinct[2].x, distinct[2].y, distinct[2].z, -1.0f};
        // Planes that nearly share a line meet far out: the point would be
        // thrown many units for a drag of one. Past the mitre's cap the
        // normalised sum takes over, as for planes that do not meet at all.
        if (x.IntersectThreePlanes(p1, p2, p3) && x.LengthSquared() <= kMaxMiter * kMaxMiter) return x;
    }
    return sum.Normalize() ? sum : pointNormal;
}
