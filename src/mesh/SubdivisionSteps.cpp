// The recipes of the points of a subdivision noted step by step, and the
// points made again from them.
#include "mesh/SubdivisionSteps.h"

#include <algorithm>
#include <vector>

// The sums are taken in Subdivide's order, so the points come out the same
// to the last bit.
void SubdivisionStep::MakePoints(const Point3* oldPoints, Point3* newPoints) const
{
    // Face points.
    const size_t faces = faceStart.size() - 1;
    // faceStart holds one entry more than there are faces, so entries i and i + 1 bound face i's
    // corners. The division needs each face to have at least one.
    for (size_t i = 0; i < faces; i++) {
        Point3 sum;
        const int32_t from = faceStart[i], to = faceStart[i + 1];
        for (int32_t k = from; k < to; k++) sum += oldPoints[faceCorners[k]];
        newPoints[i] = sum / static_cast<float>(to - from);
    }

    // Edge points, before tension: the crease rule reads them so.
    Point3* edgePoints = newPoints + faces;
    const size_t edgeCount = edgeRules.size();
    for (size_t j = 0; j < edgeCount; j++) {
        const EdgeRule& rule = edgeRules[j];
        const Point3 &P = oldPoints[rule.p], &Q = oldPoints[rule.q];
        // A negative f1 marks an edge placed from its ends alone. Otherwise f1 and f2 pick face
        // points at the front of newPoints, which is why the face loop runs first: ends 0 and 4
        // with face points 1 and 3 give 8 * 0.25 = 2.
        edgePoints[j] = rule.f1 >= 0 ? (P + Q + newPoints[rule.f1] + newPoints[rule.f2]) * 0.25f : (P + Q) * 0.5f;
    }

    // Vertex points.
    Point3* vertexPoints = edgePoints + edgeCount;
    const float keep = 1.0f - tension;
    // Counts smooth points only: the ring tables have no entries for the other kinds, so k can't
    // index them.
    size_t ring = 0;
    for (size_t k = 0; k < vertexRules.size(); k++) {
        const VertexRule& rule = vertexRules[k];
        const Point3 V = oldPoints[rule.point];
        Point3 W = V;
        if (rule.kind == SMOOTH) {
            Point3 R, S;
            const int32_t from = ringStart[ring], to = ringStart[ring + 1];
            for (int32_t i = from; i < to; i++) R += (oldPoints[ringEnds[2 * i]] + oldPoints[ringEnds[2 * i + 1]]) * 0.5f;
            const int32_t faceFrom = ringFaceStart[ring], faceTo = ringFaceStart[ring + 1];
            for (int32_t i = faceFrom; i < faceTo; i++) S += newPoints[ringFaces[i]];
            ring++;
            const float fn = static_cast<float>(to - from);
            // With four edges, a mean midpoint of 1, a mean face point of 2 and V = 4, this gives
            // (2 + 2 + 4) / 4 = 2. With three edges V drops out.
            W = ((R / fn) * 2.0f + S / static_cast<float>(faceTo - faceFrom) + V * (fn - 3.0f)) / fn;
        } else if (rule.kind == CREASE) {
            // Any kind other than SMOOTH and CREASE keeps W = V, so the point stays put.
            W = (newPoints[rule.a] + newPoints[rule.b] + V * 2.0f) * 0.25f;
        }
        vertexPoints[k] = tension != 0.0f ? W * keep + V * tension : W;
    }

    // Tension blends the edge points towards the midpoints.
    if (tension != 0.0f) {
        for (size_t j = 0; j < edgeCount; j++) {
            const Point3 mid = (oldPoints[edgeRules[j].p] + oldPoints[edgeRules[j].q]) * 0.5f;
            edgePoints[j] = edgePoints[j] * keep + mid * tension;
        }
    }
}

// Sizing steps first keeps the pointers handed to Subdivide valid. With no levels the old steps
// are dropped and the result is null.
std::unique_ptr<SimpleSolid> SubdivisionSteps::Build(const SimpleSolid& cage, int levels, float tension)
{
    steps.assign(static_cast<size_t>(std::max(levels, 0)), SubdivisionStep{});
    if (steps.empty()) return nullptr;
    std::unique_ptr<SimpleSolid> made = cage.Subdivide(tension, &steps[0]);
    for (size_t level = 1; level < steps.size(); level++) made = made->Subdivide(tension, &steps[level]);
    return made;
}

// Replays the noted steps on moved cage points. Only point counts are compared, so the caller must
// pass a cage with the same faces and edges; on a mismatch nothing is written.
bool SubdivisionSteps::UpdatePoints(const SimpleSolid& cage, SimpleSolid& subdivided)
{
    if (steps.empty() || cage.pointCount != steps.front().oldPointCount ||
        subdivided.pointCount != steps.back().NewPointCount())
        return false;
    const Point3* from = cage.points.get();
    for (size_t level = 0; level < steps.size(); level++) {
        Point3* to = subdivided.points.get();
        if (level + 1 < steps.size()) {
            // Two buffers take turns so that a level never resizes the one it reads. With three
            // levels, level 0 fills between[0], level 1 fills between[1] from it, and level 2
            // writes straight into subdivided.
            std::vector<Point3>& buffer = between[level % 2];
            buffer.resize(static_cast<size_t>(steps[level].NewPointCount()));
            to = buffer.data();
        }
        steps[level].MakePoints(from, to);
        from = to;
    }

    // The bounds as adding the points one by one gives them.
    if (subdivided.pointCount > 0) {
        subdivided.boundsMin = subdivided.boundsMax = subdivided.points[0];
        for (int i = 1; i < subdivided.pointCount; i++) {
            for (int k = 0; k < 3; k++) {
                subdivided.boundsMin[k] = std::min(subdivided.boundsMin[k], subdivided.points[i][k]);
                subdivided.boundsMax[k] = std::max(subdivided.boundsMax[k], subdivided.points[i][k]);
            }
        }
    }
    subdivided.InvalidateGeometry();
    return true;
}
