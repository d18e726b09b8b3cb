// Moving points by a matrix, and bounding boxes.
#include "mesh/SimpleSolid.h"

#include "mesh/PointTransform.h"

#include <algorithm>

namespace {

// S·M·S with S the mirror x -> -x: the matrix seen from the other side of the
// plane x = 0, so that a twin moves as the mirror image of its partner.
Float4x4 MirroredMatrix(const Float4x4& matrix)
{
    Float4x4 out = matrix;
    for (int i = 0; i < 4; i++) {
        // At i = 0 the corner element is negated twice and so keeps its sign; only the rest of row
        // 0 and column 0 change.
        out.At(0, i) = -out.At(0, i);
        out.At(i, 0) = -out.At(i, 0);
    }
    return out;
}

// The box holds the three minimums, then the three maximums. The first point overwrites whatever
// was there, so a zeroed box does not pull the origin in.
void Extend(float box[6], const Point3& p, bool first)
{
    for (int k = 0; k < 3; k++) {
        box[k] = first ? p[k] : std::min(box[k], p[k]);
        box[k + 3] = first ? p[k] : std::max(box[k + 3], p[k]);
    }
}

} // namespace

// Returns how many points were moved. The stored bounds are left as they were.
int SimpleSolid::TransformPoints(const Float4x4& matrix, bool all, PointTransform* hook)
{
    const bool mirror = mirrored && mirrorPoints;
    const Float4x4 twinMatrix = MirroredMatrix(matrix);
    int moved = 0;
    for (int i = 0; i < pointCount; i++) {
        if (!all && !(pointFlags[i] & SP_SELECTED)) continue;
        const bool twin = mirror && (pointFlags[i] & SP_MIRROR_TWIN);
        Point3 p = (twin ? twinMatrix : matrix).TransformPoint(points[i]);
        if (hook) p = hook->Transform(p);
        // Done after the matrix and the hook, so neither can carry an axis point off the plane x =
        // 0.
        if (mirror && (pointFlags[i] & SP_MIRROR_AXIS)) p.x = 0.0f;
        points[i] = p;
        moved++;
    }
    return moved;
}

void SimpleSolid::TransformBounds(const Float4x4& matrix)
{
    const Point3 a = matrix.TransformPoint(boundsMin);
    const Point3 b = matrix.TransformPoint(boundsMax);
    // A mirroring scale swaps the corners.
    for (int k = 0; k < 3; k++) {
        // With x scaled by -1, a range of 2 to 5 gives a = -2 and b = -5, stored as -5 to -2.
        boundsMin[k] = std::min(a[k], b[k]);
        boundsMax[k] = std::max(a[k], b[k]);
    }
}

void SimpleSolid::ComputeBounds()
{
    // A mesh without points keeps this zero box.
    boundsMin = boundsMax = Point3{};
    float box[6] = {};
    for (int i = 0; i < pointCount; i++) Extend(box, points[i], i == 0);
    if (pointCount > 0) {
        boundsMin = Point3{box[0], box[1], box[2]};
        boundsMax = Point3{box[3], box[4], box[5]};
    }
}

// With selectedOnly, SP_MARK is scratch: earlier marks are lost and the new ones stay set on
// return. A false result leaves the box all zero.
bool SimpleSolid::BoundsUnderMatrix(float box[6], const Float4x4& matrix, bool selectedOnly)
{
    std::fill(box, box + 6, 0.0f);
    if (pointCount <= 0) return false;
    if (selectedOnly) {
        // Every old mark must be cleared before edges and faces add theirs, since an edge may mark
        // a point of any index.
        for (int i = 0; i < pointCount; i++) {
            pointFlags[i] &= static_cast<uint8_t>(~SP_MARK);
            if (pointFlags[i] & SP_SELECTED) pointFlags[i] |= SP_MARK;
        }
        auto markEdge = [this](int e) {
            e = EdgeIndex(e);
            // Index 0 stands for no edge, which is why the edge loop starts at 1.
            if (e == 0) return;
            if (ValidPoint(edges[e].p)) pointFlags[edges[e].p] |= SP_MARK;
            if (ValidPoint(edges[e].q)) pointFlags[edges[e].q] |= SP_MARK;
        };
        for (int e = 1; e < edgeCount; e++)
            if (edges[e].flags & EDGE_SELECTED) markEdge(e);
        for (int f = 0; f < faceCount; f++)
            if (faces[f].flags & FACE_SELECTED)
                for (int k = 0; k < faces[f].edgeCount; k++) markEdge(FaceEdgeAt(f, k));
    }
    bool any = false;
    for (int i = 0; i < pointCount; i++) {
        if (selectedOnly && !(pointFlags[i] & SP_MARK)) continue;
        // Tests any rather than i == 0, as the first points may have been skipped.
        Extend(box, matrix.TransformPoint(points[i]), !any);
        any = true;
    }
    return any;
}
