// The knife: cutting faces along a plane drawn in a view.
#include "foundation/ProgramSwitches.h"
#include "mesh/MeshEdgeIndex.h"
#include "mesh/SimpleSolid.h"
#include "mesh/SplitFaces.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

namespace {

// How near the plane a point lies on it, as a share of the mesh's extent
// from the origin (at least 1) in placed space.
constexpr float kOnPlaneShare = 1e-5f;

} // namespace

int SimpleSolid::KnifeCut(const Float4x4& placement, int pointA, int pointB, bool selectedOnly, const Plane& cut,
                          const Plane& end1, const Plane& end2)
{
    // 1. A clean start.
    DeselectAllPoints();
    DeselectAllEdges();
    BuildEdgeLookup();
    ClearMarks();

    // 2. The side of the cutting plane of every point, in placed space. A
    // point within a small distance of the plane (grid snapping puts them
    // there exactly, the placement within rounding) lies on it: the cut
    // passes through the point itself rather than a new point on top of it.
    std::vector<Point3> placed(pointCount);
    std::vector<float> side(pointCount);
    float extent = 1.0f;
    for (int i = 0; i < pointCount; i++) {
        placed[i] = placement.TransformPoint(points[i]);
        side[i] = cut.Distance(placed[i]);
        if (side[i] >= 0.0f) pointFlags[i] |= SP_MARK;
        extent = std::max({extent, std::fabs(placed[i].x), std::fabs(placed[i].y), std::fabs(placed[i].z)});
    }
    const float tolerance = kOnPlaneShare * extent * std::sqrt(cut.a * cut.a + cut.b * cut.b + cut.c * cut.c);
    std::vector<uint8_t> onPlane(pointCount, 0);
    for (int i = 0; i < pointCount; i++) onPlane[i] = std::fabs(side[i]) <= tolerance;

    // 3. The edges the knife may cut.
    std::vector<uint8_t> candidate(std::max(edgeCount, 0), 0);
    if (selectedOnly) {
        for (int f = 0; f < faceCount; f++) {
            if (!(faces[f].flags & FACE_SELECTED)) continue;
            for (int k = 0; k < faces[f].edgeCount; k++) {
                const int e = GetFaceEdge(f, k);
                if (e > 0 && e < edgeCount) candidate[e] = 1;
            }
        }
    } else {
        for (int e = 1; e < edgeCount; e++) {
            const uint32_t flags = edges[e].flags;
            candidate[e] = Facing.ignoreFacing || ((flags & EDGE_ON_BACK_FACE) && Facing.selectBackFacing) ||
                           ((flags & EDGE_ON_FRONT_FACE) && Facing.selectFrontFacing);
        }
    }

    // 4. Edges whose ends lie on both sides, except those at the end points.
    auto isEnd = [this, pointA, pointB](int point) {
        if (point == pointA || point == pointB) return true;
        const int m = mirrored ? GetMirrorPoint(point) : -1;
        return m >= 0 && (m == pointA || m == pointB);
    };
    std::vector<float> fractions(std::max(edgeCount, 0), 0.5f);
    for (int e = 1; e < edgeCount; e++) {
        if (!candidate[e]) continue;
        const int p = edges[e].p, q = edges[e].q;
        if (!ValidPoint(p) || !ValidPoint(q)) continue;
        if (((pointFlags[p] ^ pointFlags[q]) & SP_MARK) == 0 || isEnd(p) || isEnd(q)) continue;
        if (onPlane[p] || onPlane[q]) continue;
        edges[e].flags |= EDGE_MARK;
        fractions[e] = side[p] / (side[p] - side[q]);
    }

    // 5. A face already split between A and B keeps that edge as it is. The
    // edge is only looked for: one added here would be left over wherever A
    // and B share no face.
    const int excluded = pointA >= 0 && pointB >= 0 ? FindEdge(pointA, pointB) : 0;

    // 6. Cut points beyond either end plane do not count.
    for (int e = 1; e < edgeCount; e++) {
        if (!(edges[e].flags & EDGE_MARK)) continue;
        const Point3& p = points[edges[e].p];
        const Point3 at = placement.TransformPoint(p + (points[edges[e].q] - p) * fractions[e]);
        if (end1.Distance(at) < 0.0f || end2.Distance(at) < 0.0f) edges[e].flags &= ~EDGE_MARK;
    }

    // 7. A mirrored mesh is cut the same on both sides: each edge on the
    // modelled side passes its cut to its mirror edge; a cut only the mirror
    // side got is passed back to the modelled edge, so no new point lacks its
    // mirror image.
    if (mirrored && mirrorPoints) {
        const MeshEdgeIndex index(*this);
        std::vector<uint8_t> wasMarked(std::max(edgeCount, 0), 0);
        for (int e = 1; e < edgeCount; e++) wasMarked[e] = (edges[e].flags & EDGE_MARK) ? 1 : 0;
        for (int e = 1; e < edgeCount; e++) {
            const int mp = GetMirrorPoint(edges[e].p), mq = GetMirrorPoint(edges[e].q);
            const int m = mp >= 0 && mq >= 0 ? index.Find(mp, mq) : 0;
            if (m <= e) continue; // no mirror, its own mirror, or seen from the other edge
            // The modelled edge of the pair lies further along +x.
            const float xe = points[edges[e].p].x + points[edges[e].q].x;
            const float xm = points[edges[m].p].x + points[edges[m].q].x;
            const int modelled = xe >= xm ? e : m, twin = modelled == e ? m : e;
            if (!wasMarked[modelled] && !wasMarked[twin]) continue;
            const int from = wasMarked[modelled] ? modelled : twin, to = from == modelled ? twin : modelled;
            edges[to].flags |= EDGE_MARK;
            const bool sameWay = edges[to].p == GetMirrorPoint(edges[from].p);
            fractions[to] = sameWay ? fractions[from] : 1.0f - fractions[from];
        }
    }

    // The points on the plane that the cut passes through: those between the
    // end planes at an edge the knife may cut (and, in a mirrored mesh, their
    // mirror points, so both sides are cut alike). No edge at them is cut.
    std::vector<uint8_t> through(pointCount, 0);
    bool anyThrough = false;
    for (int e = 1; e < edgeCount; e++) {
        if (!candidate[e]) continue;
        for (const int p : {edges[e].p, edges[e].q}) {
            if (!ValidPoint(p) || !onPlane[p] || through[p]) continue;
            if (end1.Distance(placed[p]) < 0.0f || end2.Distance(placed[p]) < 0.0f) continue;
            through[p] = 1;
            anyThrough = true;
        }
    }
    if (anyThrough && mirrored && mirrorPoints) {
        for (int i = 0; i < pointCount; i++)
            if (through[i] && ValidPoint(mirrorPoints[i])) through[mirrorPoints[i]] = 1;
        for (int e = 1; e < edgeCount; e++)
            if (through[edges[e].p] || through[edges[e].q]) edges[e].flags &= ~EDGE_MARK;
    }

    // 8. Selected faces are cut; with selectedOnly the others only take the points.
    const int result = SplitFaces(fractions, SPLIT_CONNECT, pointA, pointB, excluded, nullptr, selectedOnly, nullptr,
                                  anyThrough ? &through : nullptr);

    // 9. No marks and no selected faces stay behind.
    ClearMarks();
    DeselectAllFaces();
    return result;
}
