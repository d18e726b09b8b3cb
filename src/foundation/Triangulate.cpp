#include "foundation/Triangulate.h"

#include "foundation/Messages.h"
#include "foundation/Trace.h"

#include <algorithm>
#include <cstring>

bool ShowTessellation = false;
Installed<TessellationViewer> theTessellationViewer;

namespace {

// Twice the signed area of a, b, c: positive when c lies left of a→b. Floats
// multiply exactly in double, so the sign is reliable for nearby points.
double Orient(const TriangulationPoint& a, const TriangulationPoint& b, double u, double v)
{
    return (double(b.u) - a.u) * (v - a.v) - (double(b.v) - a.v) * (u - a.u);
}

double Orient(const TriangulationPoint& a, const TriangulationPoint& b, const TriangulationPoint& c)
{
    return Orient(a, b, c.u, c.v);
}

// Cosine of the angle at corner c between the directions to a and b; false when
// a side has no length.
bool CornerCosine(const TriangulationPoint& c, const TriangulationPoint& a, const TriangulationPoint& b,
                  double& cosine)
{
    const double ax = double(a.u) - c.u, ay = double(a.v) - c.v;
    const double bx = double(b.u) - c.u, by = double(b.v) - c.v;
    const double la = ax * ax + ay * ay, lb = bx * bx + by * by;
    if (la == 0.0 || lb == 0.0) return false;
    cosine = (ax * bx + ay * by) / std::sqrt(la * lb);
    return true;
}

// Edge flips can in principle cycle on nearly cocircular points in floating
// point; no real insertion comes near this many.
constexpr int kMaxFlipsPerInsertion = 4 * TriangulationPool::kHalfEdgeCapacity;

} // namespace

TriangulationPool::TriangulationPool()
{
    std::memset(static_cast<void*>(points), 0, sizeof points);
    std::memset(static_cast<void*>(halfEdges), 0, sizeof halfEdges);
    std::memset(static_cast<void*>(triangles), 0, sizeof triangles);
    for (int i = 0; i < kPointCapacity; i++) points[i].number = i;
}

void TriangulationPool::SetupBoundingBox(float umin, float vmin, float umax, float vmax)
{
    points[0].u = umin, points[0].v = vmin;
    points[1].u = umin, points[1].v = vmax;
    points[2].u = umax, points[2].v = vmax;
    points[3].u = umax, points[3].v = vmin;
    for (int i = 0; i < 4; i++) points[i].constrained = 0;
    pointCount = 4;

    // Triangles 0-1-2 and 0-2-3, sharing the diagonal 2→0 / 0→2.
    const int corners[2][3] = {{0, 1, 2}, {0, 2, 3}};
    for (int t = 0; t < 2; t++) {
        for (int k = 0; k < 3; k++) {
            TriangulationHalfEdge& h = halfEdges[3 * t + k];
            h = {3 * t + (k + 1) % 3, -1, corners[t][k], t, 0, 0};
            triangles[t].edges[k] = 3 * t + k;
        }
        triangles[t].visited = triangles[t].inside = 0;
    }
    halfEdges[2].twin = 3;
    halfEdges[3].twin = 2;
    halfEdgeCount = 6;
    triangleCount = 2;
}

int TriangulationPool::PointInTriangleTest(int t, float u, float v) const
{
    int onEdges;
    return LocatePoint(t, u, v, onEdges);
}

int TriangulationPool::LocatePoint(int t, float u, float v, int& onEdges) const
{
    int bits = 0;
    onEdges = 0;
    for (int k = 0; k < 3; k++) {
        const TriangulationHalfEdge& h = halfEdges[triangles[t].edges[k]];
        const TriangulationPoint& a = points[h.origin];
        const TriangulationPoint& b = points[halfEdges[h.next].origin];
        // Inside lies to the right of each edge (clockwise winding). Both
        // triangles of an edge measure from its lower-numbered end, so they agree
        // on points near it.
        const double side = a.number < b.number ? Orient(a, b, u, v) : -Orient(b, a, u, v);
        if (side > 0.0) bits |= 1 << k;
        if (side == 0.0) onEdges |= 1 << k;
    }
    return bits;
}

void TriangulationPool::EdgeOppositeVertices(int e, int& p2, int& p3) const
{
    const TriangulationHalfEdge& h = halfEdges[e];
    p2 = halfEdges[halfEdges[h.next].next].origin;
    p3 = h.twin < 0 ? -1 : halfEdges[halfEdges[halfEdges[h.twin].next].next].origin;
}

bool TriangulationPool::SegmentsCross(int p1, int p2, int p3, int p4) const
{
    const double d1 = Orient(points[p3], points[p4], points[p1]);
    const double d2 = Orient(points[p3], points[p4], points[p2]);
    const double d3 = Orient(points[p1], points[p2], points[p3]);
    const double d4 = Orient(points[p1], points[p2], points[p4]);
    return ((d1 > 0.0 && d2 < 0.0) || (d1 < 0.0 && d2 > 0.0)) && ((d3 > 0.0 && d4 < 0.0) || (d3 < 0.0 && d4 > 0.0));
}

int TriangulationPool::FindHalfEdge(int a, int b) const
{
    for (int h = 0; h < halfEdgeCount; h++)
        if (halfEdges[h].origin == a && halfEdges[halfEdges[h].next].origin == b) return h;
    return -1;
}

bool TriangulationPool::FlipEdge(int e)
{
    TriangulationHalfEdge& he = halfEdges[e];
    if (he.constraint || he.twin < 0) return false;
    const int t = he.twin;
    const int p0 = he.origin, p1 = halfEdges[t].origin;
    int p2, p3;
    EdgeOppositeVertices(e, p2, p3);
    if (!SegmentsCross(p2, p3, p0, p1)) return false; // not convex

    // Before: T = e (P0→P1), en (P1→P2), enn (P2→P0); U = t (P1→P0), tn (P0→P3),
    // tnn (P3→P1). After: T = e (P2→P3), tnn, en; U = t (P3→P2), enn, tn.
    const int triT = he.triangle, triU = halfEdges[t].triangle;
    const int en = he.next, enn = halfEdges[en].next;
    const int tn = halfEdges[t].next, tnn = halfEdges[tn].next;
    he.origin = p2;
    halfEdges[t].origin = p3;
    he.next = tnn;
    halfEdges[tnn].next = en;
    halfEdges[en].next = e;
    halfEdges[tnn].triangle = triT;
    halfEdges[t].next = enn;
    halfEdges[enn].next = tn;
    halfEdges[tn].next = t;
    halfEdges[enn].triangle = triU;
    triangles[triT].edges[0] = e, triangles[triT].edges[1] = tnn, triangles[triT].edges[2] = en;
    triangles[triU].edges[0] = t, triangles[triU].edges[1] = enn, triangles[triU].edges[2] = tn;
    he.crossed = halfEdges[t].crossed = 0;
    return true;
}

void TriangulationPool::LegalizeEdge(int first)
{
    // Each flip hands on the two edges of the far side of the quadrilateral; a
    // flip removes one pending edge and adds two, so the work list stays small.
    int pending[1024];
    const int capacity = 1024;
    int count = 0, flips = 0;
    pending[count++] = first;
    while (count > 0) {
        const int e = pending[--count];
        const TriangulationHalfEdge& h = halfEdges[e];
        if (h.twin < 0) continue;
        int p2, p3;
        EdgeOppositeVertices(e, p2, p3);
        const TriangulationPoint& a = points[h.origin];
        const TriangulationPoint& b = points[halfEdges[h.twin].origin];
        double c2, c3;
        if (!CornerCosine(points[p2], a, b, c2) || !CornerCosine(points[p3], a, b, c3)) continue;
        // The opposite angles sum to more than 180 degrees: P3 lies inside the
        // circumcircle of the edge's triangle.
        if (c2 + c3 >= 0.0) continue;
        const int t = h.twin;
        const int tn = halfEdges[t].next, tnn = halfEdges[tn].next;
        if (!FlipEdge(e)) continue;
        if (++flips > kMaxFlipsPerInsertion || count + 2 > capacity) {
            DebugPrint("Triangulation: edge flips stopped early\n");
            return;
        }
        pending[count++] = tnn;
        pending[count++] = tn;
    }
}

int TriangulationPool::InsertTriangulationPoint(float u, float v)
{
    if (pointCount >= kPointLimit || halfEdgeCount >= kHalfEdgeLimit || triangleCount >= kTriangleLimit) return -1;
    int t = 0, onEdges = 0;
    while (t < triangleCount && LocatePoint(t, u, v, onEdges) != 0) t++;
    if (t == triangleCount) return -1;

    // A point on a corner joins as that corner: a second point in the same place
    // could only make triangles without area.
    for (int k = 0; k < 3; k++) {
        const int corner = halfEdges[triangles[t].edges[k]].origin;
        const bool onBothEdges = (onEdges & (1 << k)) && (onEdges & (1 << ((k + 2) % 3)));
        if ((points[corner].u == u && points[corner].v == v) || onBothEdges) {
            if (corner < 4) return -1; // only when the rectangle is too thin to hold the point
            SkipPoint(u, v);
            return corner;
        }
    }
    const int edge = onEdges == 0 ? -1 : triangles[t].edges[onEdges & 1 ? 0 : onEdges & 2 ? 1 : 2];
    if (edge >= 0 && halfEdges[edge].twin < 0) return -1; // on the rectangle: too thin to hold it
    const int p = pointCount++;
    points[p] = {u, v, 0, p};
    if (edge < 0)
        SplitTriangle(t, p);
    else
        SplitEdge(edge, p);
    return p;
}

void TriangulationPool::SplitTriangle(int t, int p)
{
    // A, B, C becomes A-B-P (the old record), B-C-P and C-A-P.
    const int e0 = triangles[t].edges[0], e1 = triangles[t].edges[1], e2 = triangles[t].edges[2];
    const int a = halfEdges[e0].origin, b = halfEdges[e1].origin, c = halfEdges[e2].origin;
    const int n = halfEdgeCount, t1 = triangleCount, t2 = triangleCount + 1;
    halfEdgeCount += 6;
    triangleCount += 2;
    // n+0 B→P, n+1 P→A (in t); n+2 C→P, n+3 P→B (in t1); n+4 A→P, n+5 P→C (in t2).
    halfEdges[n + 0] = {n + 1, n + 3, b, t, 0, 0};
    halfEdges[n + 1] = {e0, n + 4, p, t, 0, 0};
    halfEdges[n + 2] = {n + 3, n + 5, c, t1, 0, 0};
    halfEdges[n + 3] = {e1, n + 0, p, t1, 0, 0};
    halfEdges[n + 4] = {n + 5, n + 1, a, t2, 0, 0};
    halfEdges[n + 5] = {e2, n + 2, p, t2, 0, 0};
    halfEdges[e0].next = n + 0;
    halfEdges[e1].next = n + 2, halfEdges[e1].triangle = t1;
    halfEdges[e2].next = n + 4, halfEdges[e2].triangle = t2;
    triangles[t] = {{e0, n + 0, n + 1}, 0, 0};
    triangles[t1] = {{e1, n + 2, n + 3}, 0, 0};
    triangles[t2] = {{e2, n + 4, n + 5}, 0, 0};

    LegalizeEdge(e0);
    LegalizeEdge(e1);
    LegalizeEdge(e2);
}

void TriangulationPool::SplitEdge(int eAB, int p)
{
    // T = A, B, C and U = B, A, D around the edge A-B that holds P become
    // A-P-C (T), P-B-C, B-P-D (U) and P-A-D. The edge keeps its constraint flag
    // in both halves. Takes six half-edges and two triangles, like a split of
    // one triangle. A-B is not on the rectangle, so it has a twin.
    const int tBA = halfEdges[eAB].twin;
    const int triT = halfEdges[eAB].triangle, triU = halfEdges[tBA].triangle;
    const int eBC = halfEdges[eAB].next, eCA = halfEdges[eBC].next;
    const int tAD = halfEdges[tBA].next, tDB = halfEdges[tAD].next;
    const int c = halfEdges[eCA].origin, d = halfEdges[tDB].origin;
    const uint8_t constraint = halfEdges[eAB].constraint;
    const int n = halfEdgeCount, t1 = triangleCount, u1 = triangleCount + 1;
    halfEdgeCount += 6;
    triangleCount += 2;
    // n+0 P→C (T), n+1 P→B and n+2 C→P (t1), n+3 P→D (U), n+4 P→A and n+5 D→P (u1).
    halfEdges[n + 0] = {eCA, n + 2, p, triT, 0, 0};
    halfEdges[n + 1] = {eBC, tBA, p, t1, 0, constraint};
    halfEdges[n + 2] = {n + 1, n + 0, c, t1, 0, 0};
    halfEdges[n + 3] = {tDB, n + 5, p, triU, 0, 0};
    halfEdges[n + 4] = {tAD, eAB, p, u1, 0, constraint};
    halfEdges[n + 5] = {n + 4, n + 3, d, u1, 0, 0};
    halfEdges[eAB].next = n + 0, halfEdges[eAB].twin = n + 4;
    halfEdges[eBC].next = n + 2, halfEdges[eBC].triangle = t1;
    halfEdges[tBA].next = n + 3, halfEdges[tBA].twin = n + 1;
    halfEdges[tAD].next = n + 5, halfEdges[tAD].triangle = u1;
    triangles[triT] = {{eAB, n + 0, eCA}, 0, 0};
    triangles[t1] = {{n + 1, eBC, n + 2}, 0, 0};
    triangles[triU] = {{tBA, n + 3, tDB}, 0, 0};
    triangles[u1] = {{n + 4, tAD, n + 5}, 0, 0};

    LegalizeEdge(eCA);
    LegalizeEdge(eBC);
    LegalizeEdge(tDB);
    LegalizeEdge(tAD);
}

bool TriangulationPool::SkipPoint(float u, float v)
{
    if (pointCount >= kPointLimit) return false;
    const int p = pointCount++;
    points[p] = {u, v, 0, p};
    return true;
}

bool TriangulationPool::InsertConstraintEdge(int a, int b)
{
    if (a < 0 || b < 0 || a >= pointCount || b >= pointCount || a == b) return false;
    points[a].constrained = points[b].constrained = 1;

    int crossed[kMaxCrossedEdges];
    int crossedCount = 0;
    bool reachedB = false, walked = false;
    auto clearCrossed = [&] {
        for (int i = 0; i < crossedCount; i++) {
            halfEdges[crossed[i]].crossed = 0;
            if (halfEdges[crossed[i]].twin >= 0) halfEdges[halfEdges[crossed[i]].twin].crossed = 0;
        }
    };
    auto markConstraint = [&](int h) {
        halfEdges[h].constraint = 1;
        if (halfEdges[h].twin >= 0) halfEdges[halfEdges[h].twin].constraint = 1;
    };

    for (int t = 0; t < triangleCount && !walked; t++) {
        int h = -1;
        for (int k = 0; k < 3; k++)
            if (halfEdges[triangles[t].edges[k]].origin == a) h = triangles[t].edges[k];
        if (h < 0) continue;
        const int hn = halfEdges[h].next, hnn = halfEdges[hn].next;
        // Already an edge of the triangulation.
        if (halfEdges[hn].origin == b) {
            markConstraint(h);
            return true;
        }
        if (halfEdges[hnn].origin == b) {
            markConstraint(hnn);
            return true;
        }
        if (!SegmentsCross(a, b, halfEdges[hn].origin, halfEdges[hnn].origin)) continue;

        // Walk from a towards b, recording every edge the segment crosses.
        walked = true;
        triangles[t].visited = 1;
        int x = hn;
        for (;;) {
            if (crossedCount == kMaxCrossedEdges) break;
            crossed[crossedCount++] = x;
            const int tw = halfEdges[x].twin;
            halfEdges[x].crossed = 1;
            if (tw < 0) break;
            halfEdges[tw].crossed = 1;
            triangles[halfEdges[tw].triangle].visited = 1;
            const int e1 = halfEdges[tw].next, e2 = halfEdges[e1].next;
            const int third = halfEdges[e2].origin;
            if (third == b) {
                reachedB = true;
                break;
            }
            if (SegmentsCross(a, b, halfEdges[e1].origin, third))
                x = e1;
            else if (SegmentsCross(a, b, third, halfEdges[tw].origin))
                x = e2;
            else
                break; // the segment runs through a point
        }
    }
    if (!reachedB) {
        clearCrossed();
        return false;
    }

    // Flip the crossed edges away. A flip whose new diagonal still crosses a-b
    // keeps that diagonal on the list; an edge in a concave quadrilateral waits
    // for a later pass.
    bool removed[kMaxCrossedEdges] = {};
    int remaining = crossedCount;
    for (int pass = 0; remaining > 0 && pass < 64 * kMaxCrossedEdges; pass++) {
        bool flipped = false;
        for (int i = 0; i < crossedCount; i++) {
            if (removed[i]) continue;
            const int e = crossed[i];
            int p2, p3;
            EdgeOppositeVertices(e, p2, p3);
            if (!FlipEdge(e)) continue;
            flipped = true;
            if (SegmentsCross(a, b, p2, p3)) {
                halfEdges[e].crossed = halfEdges[halfEdges[e].twin].crossed = 1;
            } else {
                removed[i] = true;
                remaining--;
            }
        }
        if (!flipped) break;
    }
    clearCrossed();
    if (remaining > 0) return false;

    int h = FindHalfEdge(a, b);
    if (h < 0) h = FindHalfEdge(b, a);
    if (h < 0) return false;
    markConstraint(h);
    return true;
}

void TriangulationPool::FloodFillTriangles(int start, bool inside)
{
    if (triangles[start].visited) return;
    int count = 0;
    stack[count++] = start;
    triangles[start].visited = 1;
    triangles[start].inside = inside;
    while (count > 0) {
        const int t = stack[--count];
        for (int k = 0; k < 3; k++) {
            const TriangulationHalfEdge& h = halfEdges[triangles[t].edges[k]];
            if (h.constraint || h.twin < 0) continue;
            const int n = halfEdges[h.twin].triangle;
            if (triangles[n].visited) continue;
            triangles[n].visited = 1;
            triangles[n].inside = inside;
            stack[count++] = n;
        }
    }
}

void TriangulationPool::ClassifyTriangles()
{
    for (int t = 0; t < triangleCount; t++) triangles[t].visited = triangles[t].inside = 0;

    int start = -1;
    for (int t = 0; t < triangleCount && start < 0; t++)
        for (int k = 0; k < 3; k++)
            if (halfEdges[triangles[t].edges[k]].origin == 0) start = t;
    if (start >= 0)
        FloodFillTriangles(start, false);
    else
        ShowMessage("Oops! can' find a triangle containing point 0");

    // Every further region lies across one constraint from one already filled,
    // so regions alternate outside, inside, outside (holes) and so on.
    for (bool changed = true; changed;) {
        changed = false;
        for (int t = 0; t < triangleCount && !changed; t++) {
            if (triangles[t].visited) continue;
            for (int k = 0; k < 3; k++) {
                const TriangulationHalfEdge& h = halfEdges[triangles[t].edges[k]];
                if (h.twin < 0) continue;
                const TriangulationTriangle& n = triangles[halfEdges[h.twin].triangle];
                if (!n.visited) continue;
                FloodFillTriangles(t, !n.inside);
                changed = true;
                break;
            }
        }
    }
}

std::unique_ptr<TriangulationPool> BuildOutlineTriangulation(const Point3* points, const int* contourLengths,
                                                             int contourCount, const Quaternion& orientation,
                                                             const Point3& position)
{
    int total = 0;
    for (int k = 0; k < contourCount; k++) {
        if (contourLengths[k] < 0) return nullptr;
        total += contourLengths[k];
        if (total > TriangulationPool::kMaxInputPoints) {
            DebugPrint("Triangulation: more than %d outline points\n", TriangulationPool::kMaxInputPoints);
            return nullptr;
        }
    }
    if (total == 0) return nullptr;

    // 1. Bounding box, widened by half its extent on every side.
    Point3 lo = points[0], hi = points[0];
    for (int i = 0; i < total; i++)
        for (int c = 0; c < 3; c++) {
            if (!std::isfinite(points[i][c])) return nullptr;
            lo[c] = std::min(lo[c], points[i][c]);
            hi[c] = std::max(hi[c], points[i][c]);
        }
    const Point3 extent = hi - lo;
    lo -= extent * 0.5f;
    hi += extent * 0.5f;

    // 2. The plane across the two larger extents.
    int uAxis = 0, vAxis = 1;
    if (extent.x < extent.y && extent.x < extent.z)
        uAxis = 1, vAxis = 2;
    else if (extent.y < extent.x && extent.y < extent.z)
        uAxis = 0, vAxis = 2;
    if (!(hi[uAxis] - lo[uAxis] > 0.0f) || !(hi[vAxis] - lo[vAxis] > 0.0f)) return nullptr;
    if (!std::isfinite(hi[uAxis] - lo[uAxis]) || !std::isfinite(hi[vAxis] - lo[vAxis])) return nullptr;

    // 3. The rectangle.
    auto pool = std::make_unique<TriangulationPool>();
    pool->SetupBoundingBox(lo[uAxis], lo[vAxis], hi[uAxis], hi[vAxis]);

    // 4. Each contour: its points, each joined to the one before by a
    // constraint, and the last joined back to the first. Consecutive repeats
    // keep their slot but are not inserted.
    const Point3* p = points;
    for (int k = 0; k < contourCount; k++) {
        const int length = contourLengths[k];
        if (length == 0) continue;
        const int first = pool->InsertTriangulationPoint(p[0][uAxis], p[0][vAxis]);
        if (first < 0) return nullptr;
        int previous = first;
        for (int j = 1; j < length; j++) {
            const float u = p[j][uAxis], v = p[j][vAxis];
            if (u == p[j - 1][uAxis] && v == p[j - 1][vAxis]) {
                if (!pool->SkipPoint(u, v)) return nullptr;
                continue;
            }
            const int next = pool->InsertTriangulationPoint(u, v);
            if (next < 0) {
                DebugPrint("Triangulation: point %d could not be inserted\n", int(p - points) + j);
                return nullptr;
            }
            if (!pool->InsertConstraintEdge(previous, next)) {
                DebugPrint("Triangulation: outline edge %d-%d could not be restored\n", previous - 4, next - 4);
                return nullptr;
            }
            previous = next;
        }
        if (previous != first && !pool->InsertConstraintEdge(previous, first)) {
            DebugPrint("Triangulation: outline edge %d-%d could not be restored\n", previous - 4, first - 4);
            return nullptr;
        }
        p += length;
    }

    // 5. Inside and outside.
    pool->ClassifyTriangles();

    // 6. The inspection stop of the debug menu.
    if (ShowTessellation) {
        theTessellationViewer->Show(*pool, orientation, position);
        ShowMessage("Click OK to continue");
    }
    return pool;
}

int TriangulateOutline(const Point3* points, const int* contourLengths, Quaternion orientation,
                       Point3 position, int contourCount, int& triangleCount, std::vector<int32_t>& triangles,
                       int* addedPointCount, Point3** addedPoints)
{
    triangleCount = 0;
    triangles.clear();
    if (addedPointCount) *addedPointCount = 0;
    if (addedPoints) *addedPoints = nullptr;

    const std::unique_ptr<TriangulationPool> pool =
        BuildOutlineTriangulation(points, contourLengths, contourCount, orientation, position);
    if (!pool) return 0;

    for (int t = 0; t < pool->triangleCount; t++) {
        const TriangulationTriangle& tri = pool->triangles[t];
        if (!tri.inside) continue;
        for (int k = 0; k < 3; k++) triangles.push_back(pool->halfEdges[tri.edges[k]].origin - 4);
        triangleCount++;
    }
    return 1;
}
