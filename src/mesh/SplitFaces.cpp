// The face-splitting engine shared by connect, cut, subdivide and the knife.
#include "mesh/SplitFaces.h"

#include "foundation/OperationProgress.h"

#include "mesh/MeshEdgeIndex.h"
#include "mesh/SimpleSolid.h"

#include <cstdlib>
#include <memory>
#include <vector>

namespace {

// What a rebuilt face keeps of the old face's flags.
constexpr uint32_t kKeptFaceFlags = FACE_SHOW_BACK | FACE_HAS_TEXCOORDS;
// What the two halves of a split edge keep of it.
constexpr uint32_t kHalfEdgeFlags = EDGE_HIDDEN | EDGE_ROUND_LEVEL | EDGE_CREASED;

enum EntryKind { CORNER = 0, SPECIAL = 1, INSERTED = 2 };

// One corner of a face being rebuilt.
struct Entry {
    int point = -1;
    int texCoord = 0;
    int kind = CORNER;
    float fraction = 0.0f; // of an inserted point, along the face's direction
};

// The edge joining a and b (no sign), 0 when none; by the lookup lists when
// the mesh has them.
int LookupEdge(const SimpleSolid& mesh, int a, int b)
{
    if (a < 0 || b < 0 || a >= mesh.pointCount || b >= mesh.pointCount || a == b) return 0;
    if (!mesh.HasEdgeLookup()) return mesh.FindEdge(a, b);
    const int lo = std::min(a, b), hi = std::max(a, b);
    for (int e = mesh.edgeLookupHeads[lo]; e > 0; e = mesh.edgeLookupNext[e])
        if (mesh.edges[e].p == lo && mesh.edges[e].q == hi) return e;
    return 0;
}

// Entries from index from to index to, both included, walking on cyclically;
// from == to gives the whole cycle.
void CyclicPiece(const std::vector<Entry>& entries, int from, int to, std::vector<Entry>& out)
{
    const int n = static_cast<int>(entries.size());
    const int steps = from == to ? n : (to - from + n) % n + 1;
    out.clear();
    for (int s = 0; s < steps; s++) out.push_back(entries[(from + s) % n]);
}

} // namespace

int SimpleSolid::SplitFaces(const std::vector<float>& fractions, int mode, int pointA, int pointB, int excludedEdge,
                            std::vector<int32_t>* newPoints, bool perFaceMode, std::vector<int32_t>* faceMap,
                            const std::vector<uint8_t>* cutPoints)
{
    if (!HasEdgeLookup()) BuildEdgeLookup();
    const int oldEdges = std::max(edgeCount, 0);
    const int oldFaces = faceCount;
    const bool mirror = mirrored && mirrorPoints;
    const int excluded = std::abs(excludedEdge);
    auto fractionOf = [&fractions](int e) { return e < static_cast<int>(fractions.size()) ? fractions[e] : 0.5f; };
    auto isMarked = [this, oldEdges](int e) {
        e = std::abs(e);
        return e >= 1 && e < oldEdges && (edges[e].flags & EDGE_MARK);
    };
    auto onCut = [cutPoints](int point) {
        return cutPoints && point >= 0 && point < static_cast<int>(cutPoints->size()) && (*cutPoints)[point];
    };
    auto isSpecial = [this, pointA, pointB, mirror, &onCut](int point) {
        if (onCut(point)) return true;
        if (point < 0 || (pointA < 0 && pointB < 0)) return false;
        if (point == pointA || point == pointB) return true;
        if (!mirror || !ValidPoint(point)) return false;
        const int m = mirrorPoints[point];
        return m >= 0 && (m == pointA || m == pointB);
    };
    // Mirror edges are looked up among the edges as they were.
    std::unique_ptr<MeshEdgeIndex> index;
    if (mirror) index = std::make_unique<MeshEdgeIndex>(*this);

    // 1. A new point on each marked edge.
    std::vector<int32_t> newPoint(oldEdges, -1);
    for (int e = 1; e < oldEdges; e++) {
        if (!(edges[e].flags & EDGE_MARK)) continue;
        const int p = edges[e].p, q = edges[e].q;
        if (!ValidPoint(p) || !ValidPoint(q)) continue;
        const Point3 at = points[p] + (points[q] - points[p]) * fractionOf(e);
        newPoint[e] = AddPoint(at);
        SelectPoint(newPoint[e]);
    }

    // 2. Mirror partners: the new points of an edge and its mirror edge pair
    // up; an edge that is its own mirror gets an axis point.
    if (mirror) {
        for (int e = 1; e < oldEdges; e++) {
            const int n = newPoint[e];
            if (n < 0) continue;
            const int mp = GetMirrorPoint(edges[e].p), mq = GetMirrorPoint(edges[e].q);
            const int m = mp >= 0 && mq >= 0 ? index->Find(mp, mq) : 0;
            if (m == e) {
                SetOnMirrorAxis(n);
                points[n].x = 0.0f;
                continue;
            }
            if (m <= 0 || m < e || newPoint[m] < 0) continue;
            // The point on the positive side is the modelled one; at x = 0
            // the point of the lower edge is.
            if (points[n].x < 0.0f)
                SetMirrorPair(newPoint[m], n);
            else
                SetMirrorPair(n, newPoint[m]);
        }
    }

    // 3. Faces touching a marked edge or holding two special points.
    std::vector<uint8_t> edgeOnFace(oldEdges, 0);
    std::vector<int32_t> rebuild;
    for (int f = 0; f < oldFaces; f++) {
        // Stopped by the user: the caller puts back the mesh it copied.
        if (!ProgressTick()) return 0;
        int markedCount = 0, specialEnds = 0;
        for (int k = 0; k < faces[f].edgeCount; k++) {
            const int e = std::abs(FaceEdgeAt(f, k));
            if (e < 1 || e >= oldEdges) continue;
            edgeOnFace[e] = 1;
            if (isMarked(e) && newPoint[e] >= 0) markedCount++;
            if (e == excluded) continue;
            // An edge that already runs along the cut needs no split.
            const int p = edges[e].p, q = edges[e].q;
            if ((onCut(p) || onCut(q)) && isSpecial(p) && isSpecial(q)) continue;
            specialEnds += (isSpecial(p) ? 1 : 0) + (isSpecial(q) ? 1 : 0);
        }
        if (markedCount >= 1 || specialEnds / 2 > 1) rebuild.push_back(f);
    }

    // 4-5. Rebuild each such face from its entry list.
    std::vector<int32_t> newFaces, replacement(oldFaces, -1), centreOf(oldFaces, -1);
    std::vector<Entry> entries, piece;
    std::vector<int> flagged;
    for (const int f : rebuild) {
        const SSFace face = faces[f]; // a copy: building moves the face array
        faces[f].flags |= FACE_MARK;
        const int n = face.edgeCount;

        bool hasTex = (face.flags & FACE_HAS_TEXCOORDS) != 0;
        for (int k = 0; k < n && hasTex; k++) {
            const int t = GetFaceCornerTexCoord(f, k);
            hasTex = t >= 0 && t < texCoordCount;
        }
        entries.clear();
        for (int k = 0; k < n; k++) {
            const int point = GetFacePoint(f, k);
            if (!ValidPoint(point)) continue;
            entries.push_back(Entry{point, hasTex ? GetFaceCornerTexCoord(f, k) : 0, isSpecial(point) ? SPECIAL : CORNER});
            const int signedEdge = FaceEdgeAt(f, k);
            const int e = std::abs(signedEdge);
            if (isMarked(e) && newPoint[e] >= 0) {
                const float t = fractionOf(e);
                entries.push_back(Entry{newPoint[e], 0, INSERTED, signedEdge > 0 ? t : 1.0f - t});
            }
        }
        const int count = static_cast<int>(entries.size());
        if (hasTex) {
            for (int i = 0; i < count; i++) {
                if (entries[i].kind != INSERTED) continue;
                const Point2 before = texCoords[entries[(i + count - 1) % count].texCoord];
                const Point2 after = texCoords[entries[(i + 1) % count].texCoord];
                const float t = entries[i].fraction;
                entries[i].texCoord = AddTexCoord(before * (1.0f - t) + after * t);
            }
        }

        const uint32_t flags = face.flags & kKeptFaceFlags & (hasTex ? ~0u : ~FACE_HAS_TEXCOORDS);
        auto emit = [this, &face, &newFaces](const std::vector<Entry>& corners, uint32_t faceFlags) {
            const int made = OpenFace(face.material, faceFlags);
            for (const Entry& c : corners) {
                theFaceBuilder.currentTexCoord = c.texCoord;
                VertexN(c.point);
            }
            CloseFace();
            newFaces.push_back(made);
            return made;
        };

        flagged.clear();
        for (int i = 0; i < count; i++)
            if (entries[i].kind != CORNER) flagged.push_back(i);
        const int k = static_cast<int>(flagged.size());

        int faceMode = mode;
        if (mode == SPLIT_CONNECT && perFaceMode && !(face.flags & FACE_SELECTED)) faceMode = SPLIT_SUBDIVIDE;
        const bool splitHere = (faceMode == SPLIT_CONNECT && k >= 2) ||
                               (faceMode == SPLIT_SUBDIVIDE && (face.flags & FACE_SELECTED) && k >= 2);

        if (!splitHere) {
            // Cut, an unselected face, or a single point to insert: the whole
            // outline as one face.
            replacement[f] = emit(entries, flags);
            continue;
        }

        if (faceMode == SPLIT_CONNECT) {
            // One piece from each flagged entry to the next, starting at the last.
            for (int j = 0; j < k; j++) {
                CyclicPiece(entries, flagged[(j + k - 1) % k], flagged[j], piece);
                if (piece.size() >= 3) emit(piece, flags);
            }
            if (k >= 3) {
                piece.clear();
                for (int i : flagged) piece.push_back(entries[i]);
                emit(piece, flags);
            }
            for (int j = 0; j < k; j++) {
                const int a = entries[flagged[j]].point, b = entries[flagged[(j + 1) % k]].point;
                const int e = LookupEdge(*this, a, b);
                if (e) SelectEdgeRecord(edges[e]);
                if (!mirror) continue;
                const int me = LookupEdge(*this, GetMirrorPoint(a), GetMirrorPoint(b));
                if (me && me != e) SelectEdgeRecord(edges[me]);
            }
            continue;
        }

        // Subdivide a selected face: quads around its centre.
        Point3 centre;
        Point2 centreUV;
        int corners = 0;
        for (const Entry& c : entries) {
            if (c.kind == INSERTED) continue;
            centre += points[c.point];
            if (hasTex) centreUV += texCoords[c.texCoord];
            corners++;
        }
        const float share = 1.0f / static_cast<float>(corners);
        Entry middle{AddPoint(centre * share), hasTex ? AddTexCoord(centreUV * share) : 0, CORNER};
        centreOf[f] = middle.point;
        for (int j = 0; j < k; j++) {
            CyclicPiece(entries, flagged[(j + k - 1) % k], flagged[j], piece);
            piece.push_back(middle);
            emit(piece, flags | FACE_SELECTED);
        }
    }

    // 6. Marked edges on no face: split in two.
    int looseSplit = 0;
    if (mode == SPLIT_CONNECT || mode == SPLIT_CUT) {
        for (int e = 1; e < oldEdges; e++) {
            if (!isMarked(e) || edgeOnFace[e] || newPoint[e] < 0) continue;
            const int p = edges[e].p, q = edges[e].q;
            FindOrAddEdge(p, newPoint[e]);
            FindOrAddEdge(newPoint[e], q);
            looseSplit++;
        }
        if (mode == SPLIT_CUT)
            for (int e = 1; e < oldEdges; e++)
                if (newPoint[e] >= 0) SelectPoint(newPoint[e]);
    }
    // The halves carry on what the user set on the edge.
    for (int e = 1; e < oldEdges; e++) {
        const uint32_t kept = edges[e].flags & kHalfEdgeFlags;
        if (newPoint[e] < 0 || kept == 0) continue;
        for (int half : {LookupEdge(*this, edges[e].p, newPoint[e]), LookupEdge(*this, newPoint[e], edges[e].q)})
            if (half) edges[half].flags |= kept;
    }

    // 7. Centre points of a mirrored mesh: partners across the plane, or on it.
    if (mode == SPLIT_SUBDIVIDE && mirror) {
        for (int f = 0; f < oldFaces; f++) {
            const int c = centreOf[f];
            if (c < 0) continue;
            const int m = FaceMirror(f);
            if (m == f) {
                SetOnMirrorAxis(c);
                points[c].x = 0.0f;
                continue;
            }
            if (m < f || m >= oldFaces || centreOf[m] < 0) continue;
            const int cm = centreOf[m];
            if (points[c].x >= points[cm].x)
                SetMirrorPair(c, cm);
            else
                SetMirrorPair(cm, c);
        }
    }

    // 8. Pair the new faces; subdividing leaves only faces selected.
    if (mirror && !newFaces.empty()) PairMirrorFaces(newFaces.data(), static_cast<int>(newFaces.size()));
    InvalidateGeometry();
    if (mode == SPLIT_SUBDIVIDE) {
        DeselectAllPoints();
        DeselectAllEdges();
    }

    // 9. The replaced faces and edges go.
    std::vector<int32_t> afterFaces, afterEdges;
    DeleteFaces(true, false, 0, &afterFaces);
    DeleteEdges(true, false, 0, &afterEdges);
    if (faceMap) {
        faceMap->assign(oldFaces, -1);
        auto lookup = [](const std::vector<int32_t>& map, int i) {
            return i >= 0 && i < static_cast<int>(map.size()) ? map[i] : -1;
        };
        for (int f = 0; f < oldFaces; f++)
            (*faceMap)[f] = lookup(afterEdges, lookup(afterFaces, replacement[f] >= 0 ? replacement[f] : f));
    }
    if (newPoints) *newPoints = newPoint;
    ComputeNormals();
    return static_cast<int>(rebuild.size()) + looseSplit;
}
