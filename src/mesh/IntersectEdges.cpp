// Splitting selected loose edges where they cross one another.
#include "foundation/Messages.h"
#include "mesh/CleanupSelection.h"
#include "foundation/OperationProgress.h"
#include "mesh/SimpleSolid.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// Edges closer than this at their nearest points cross.
constexpr double kCrossingDistance = 0.01;
// A crossing this near an end of an edge does not split that edge.
constexpr double kEndTolerance = 0.1;
// New points of a mirrored mesh closer than this to their mirror image pair up.
constexpr float kMirrorTolerance = 1e-4f;

struct Vec {
    double x = 0, y = 0, z = 0;
    Vec operator+(const Vec& o) const { return {x + o.x, y + o.y, z + o.z}; }
    Vec operator-(const Vec& o) const { return {x - o.x, y - o.y, z - o.z}; }
    Vec operator*(double s) const { return {x * s, y * s, z * s}; }
    double Dot(const Vec& o) const { return x * o.x + y * o.y + z * o.z; }
};

Vec ToVec(const Point3& p) { return {p.x, p.y, p.z}; }

struct SplitEntry {
    Point3 position;
    double s = 0; // distance from the edge's start
    int point = -1;
};

// One candidate edge.
struct EdgeCrossingRecord {
    Vec start, end, direction;
    double length = 0;
    int edge = 0;
    std::vector<SplitEntry> splits;
};

// A crossing that splits at least one of its two edges.
struct Crossing {
    int i = 0, j = 0;
    double s = 0, t = 0;
    bool splitsI = false, splitsJ = false;
    Point3 position;
    int point = -1;
};

bool NearEnd(double s, double length) { return std::fabs(s) <= kEndTolerance || std::fabs(s - length) <= kEndTolerance; }

// Pairs the crossing points of a mirrored mesh with their mirror images and
// puts points near the plane on it; false when some point has no partner.
bool PairMirroredCrossings(std::vector<Crossing>& crossings, std::vector<int>& partner)
{
    const int n = static_cast<int>(crossings.size());
    partner.assign(n, -1);
    for (int a = 0; a < n; a++) {
        Point3& pa = crossings[a].position;
        if (std::fabs(pa.x) <= kMirrorTolerance) {
            pa.x = 0.0f;
            partner[a] = a;
        }
    }
    for (int a = 0; a < n; a++) {
        if (partner[a] >= 0 || crossings[a].position.x < 0.0f) continue;
        const Point3& pa = crossings[a].position;
        for (int b = 0; b < n; b++) {
            if (partner[b] >= 0 || b == a) continue;
            const Point3& pb = crossings[b].position;
            if (std::fabs(pb.x + pa.x) <= kMirrorTolerance && std::fabs(pb.y - pa.y) <= kMirrorTolerance &&
                std::fabs(pb.z - pa.z) <= kMirrorTolerance) {
                partner[a] = b;
                partner[b] = a;
                crossings[b].position = Point3{-pa.x, pa.y, pa.z};
                break;
            }
        }
        if (partner[a] < 0) return false;
    }
    return std::all_of(partner.begin(), partner.end(), [](int p) { return p >= 0; });
}

} // namespace

int SimpleSolid::IntersectEdges2D()
{
    // 1. Candidates: selected edges on no face.
    std::vector<EdgeCrossingRecord> records;
    for (int e = 1; e < edgeCount; e++) {
        const uint32_t flags = edges[e].flags;
        if (!(flags & EDGE_SELECTED) || ((flags & EDGE_KIND) >> EDGE_KIND_SHIFT) != EDGE_KIND_UNUSED) continue;
        EdgeCrossingRecord r;
        r.start = ToVec(points[edges[e].p]);
        r.end = ToVec(points[edges[e].q]);
        const Vec d = r.end - r.start;
        r.length = std::sqrt(d.Dot(d));
        if (r.length == 0.0) continue; // a point, not a line
        r.direction = d * (1.0 / r.length);
        r.edge = e;
        records.push_back(r);
    }

    // 2. Nearest points of every pair of candidates.
    int found = 0;
    std::vector<Crossing> crossings;
    const int count = static_cast<int>(records.size());
    for (int i = 0; i < count; i++) {
        // Stopped by the user before anything changed: the mesh stays as it is.
        if (!ProgressTick()) return 0;
        for (int j = i + 1; j < count; j++) {
            const EdgeCrossingRecord &ri = records[i], &rj = records[j];
            const Vec w = ri.start - rj.start;
            const double b = ri.direction.Dot(rj.direction), c = rj.direction.Dot(rj.direction);
            const double a = ri.direction.Dot(ri.direction), dd = ri.direction.Dot(w), e = rj.direction.Dot(w);
            const double den = a * c - b * b;
            if (den == 0.0) continue;
            const double s = (b * e - c * dd) / den, t = (a * e - b * dd) / den;
            if (!(s >= 0.0 && s <= ri.length && t >= 0.0 && t <= rj.length)) continue;
            const Vec xi = ri.start + ri.direction * s, xj = rj.start + rj.direction * t;
            const Vec gap = xi - xj;
            if (gap.Dot(gap) > kCrossingDistance * kCrossingDistance) continue;
            found++;
            Crossing x;
            x.i = i;
            x.j = j;
            x.s = s;
            x.t = t;
            x.splitsI = !NearEnd(s, ri.length);
            x.splitsJ = !NearEnd(t, rj.length);
            if (!x.splitsI && !x.splitsJ) continue;
            const Vec mid = (xi + xj) * 0.5;
            x.position = Point3{float(mid.x), float(mid.y), float(mid.z)};
            crossings.push_back(x);
        }
    }

    // A mirrored mesh needs every new point matched on the other side.
    std::vector<int> partner;
    if (mirrored && mirrorPoints && !PairMirroredCrossings(crossings, partner)) {
        ShowMessage("The edges can't be intersected: a crossing has no mirror image on the other side.");
        return 0;
    }

    for (Crossing& x : crossings) {
        x.point = AddPoint(x.position);
        if (x.splitsI) records[x.i].splits.push_back(SplitEntry{x.position, x.s, x.point});
        if (x.splitsJ) records[x.j].splits.push_back(SplitEntry{x.position, x.t, x.point});
    }
    if (!partner.empty()) {
        for (int a = 0; a < static_cast<int>(crossings.size()); a++) {
            const int b = partner[a];
            if (b == a)
                SetOnMirrorAxis(crossings[a].point);
            else if (crossings[a].position.x > 0.0f)
                SetMirrorPair(crossings[a].point, crossings[b].point);
        }
    }

    // 3. Only the results stay selected.
    DeselectAllPoints();
    DeselectAllEdges();
    DeselectAllFaces();
    ClearEdgeMarks();

    // 4. Chain each split edge through its crossing points, start to end.
    for (EdgeCrossingRecord& r : records) {
        if (r.splits.empty()) continue;
        const int e = r.edge;
        const int p = edges[e].p, q = edges[e].q;
        edges[e].flags |= EDGE_MARK;
        for (const SplitEntry& entry : r.splits) SelectPoint(entry.point);
        std::stable_sort(r.splits.begin(), r.splits.end(),
                         [](const SplitEntry& a, const SplitEntry& b) { return a.s < b.s; });
        r.splits.push_back(SplitEntry{points[q], r.length, q});
        int previous = p;
        for (const SplitEntry& entry : r.splits) {
            const int piece = std::abs(FindOrAddEdge(previous, entry.point));
            if (piece == 0) continue;
            SelectEdge(piece, true);
            edges[piece].flags = (edges[piece].flags & ~EDGE_KIND) | (EDGE_KIND_UNUSED << EDGE_KIND_SHIFT);
            previous = entry.point;
        }
    }

    // 5. The split edges go.
    DeleteEdges(true, false, 0);
    InvalidateGeometry();
    return found;
}

int SimpleSolid::IntersectEdges2DCB(SimpleSolid* mesh, intptr_t, intptr_t, intptr_t)
{
    return mesh ? mesh->IntersectEdges2D() : 0;
}
