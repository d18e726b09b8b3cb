// Flattening: each region of selected faces (joined through edges whose two
// faces are both selected) is projected onto one plane through its centre.
#include "mesh/SimpleSolid.h"

#include <cstdlib>
#include <deque>
#include <vector>

int SimpleSolid::FlattenSelected(const Float4x4& placement, int axis)
{
    bool anySelected = false;
    for (int f = 0; f < faceCount && !anySelected; f++) anySelected = (faces[f].flags & FACE_SELECTED) != 0;
    if (!anySelected) return 0;

    // A world axis seen in the mesh's own space. A placement without an inverse
    // squashes space flat: no axis can be mapped back, so nothing moves.
    Point3 axisNormal;
    if (axis >= 0 && axis <= 2) {
        Float4x4 inverse;
        bool ok = false;
        placement.Inverse(inverse, &ok);
        if (!ok) return 0;
        Point3 unit;
        unit[axis] = 1.0f;
        axisNormal = inverse.TransformPoint(unit) - inverse.TransformPoint(Point3{});
    }

    std::vector<int32_t> first, second, uses;
    BuildEdgeFaceTable(first, second, uses);
    ClearFaceMarks();

    int regions = 0;
    std::vector<int32_t> region, regionPoints;
    for (int start = 0; start < faceCount; start++) {
        if (!(faces[start].flags & FACE_SELECTED) || (faces[start].flags & FACE_MARK)) continue;

        // Grow the region breadth first.
        region.clear();
        faces[start].flags |= FACE_MARK;
        region.push_back(start);
        for (size_t i = 0; i < region.size(); i++) {
            const int f = region[i];
            for (int k = 0; k < faces[f].edgeCount; k++) {
                const int e = EdgeIndex(FaceEdgeAt(f, k));
                if (e == 0 || uses[e] != 2 || second[e] < 0) continue;
                const int other = first[e] == f ? second[e] : first[e];
                if ((faces[other].flags & FACE_SELECTED) && !(faces[other].flags & FACE_MARK)) {
                    faces[other].flags |= FACE_MARK;
                    region.push_back(other);
                }
            }
        }

        // Its points, each once, and their centre.
        ClearPointTempMarks();
        regionPoints.clear();
        Point3 centre;
        for (int f : region) {
            for (int k = 0; k < faces[f].edgeCount; k++) {
                const int p = GetFacePoint(f, k);
                if (!ValidPoint(p) || (pointFlags[p] & SP_MARK)) continue;
                pointFlags[p] |= SP_MARK;
                regionPoints.push_back(p);
                centre += points[p];
            }
        }
        if (regionPoints.empty()) continue;
        centre /= static_cast<float>(regionPoints.size());

        Point3 n = axisNormal;
        if (axis == 3) {
            n = Point3{};
            for (int f : region) {
                Point3 normal;
                if (GetFaceNormal(f, normal)) n += normal;
            }
        }
        const double lengthSquared = double(n.x) * n.x + double(n.y) * n.y + double(n.z) * n.z;
        if (lengthSquared > 1e-20) n.Normalize();

        const float d = Dot(n, centre);
        for (int p : regionPoints) points[p] += n * (d - Dot(n, points[p]));
        regions++;
    }
    ClearPointTempMarks();
    ClearFaceMarks();
    InvalidateGeometry();
    return regions;
}
