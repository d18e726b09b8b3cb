// One smoothing step: every n-sided face becomes n quads around a face point,
// with semi-sharp edges (rounding levels) and a tension blend towards a plain
// linear split. The passes that make the new points; SubdivideQuads.cpp
// writes the quads.
#include "mesh/SubdivisionPasses.h"

#include "foundation/Messages.h"
#include "foundation/Parallel.h"

#include <algorithm>
#include <atomic>
#include <optional>
#include <vector>

namespace {

// The edge a signed pool entry names, 0 for none (as SimpleSolid::EdgeIndex,
// here where it runs once per corner; taken unsigned, as the smallest int has
// no negation).
int EdgeNumber(int signedEdge, int edgeCount)
{
    const uint32_t size = signedEdge < 0 ? 0u - uint32_t(signedEdge) : uint32_t(signedEdge);
    return size >= 1 && size < uint32_t(std::max(edgeCount, 0)) ? int(size) : 0;
}

// A step of fewer faces runs its loops on the calling thread alone: there
// each loop is too short for the other threads to gain what waking them
// and sharing the tables between caches costs.
constexpr int kFacesForThreads = 65536;

// Numbers the items of [0, count) that keep picks, in order from first:
// number[i], or -1 for an item not kept; the count kept. Large counts are
// cut into fixed pieces numbered on several threads.
template <class Keep>
int NumberInOrder(int count, int first, const Keep& keep, int32_t* number)
{
    constexpr int piece = 16384;
    const int pieces = (count + piece - 1) / piece;
    // (On one thread the pieces would only read every item twice.)
    if (pieces <= 1 || ParallelParts(pieces, 1) <= 1) {
        int next = first;
        for (int i = 0; i < count; i++) number[i] = keep(i) ? next++ : -1;
        return next - first;
    }
    std::vector<int32_t> pieceStart(static_cast<size_t>(pieces) + 1, 0);
    ParallelFor(
        pieces,
        [&](int64_t begin, int64_t end) {
            for (int64_t c = begin; c < end; c++) {
                int kept = 0;
                for (int i = int(c) * piece, last = std::min(count, int(c + 1) * piece); i < last; i++)
                    if (keep(i)) kept++;
                pieceStart[c + 1] = kept;
            }
        },
        1);
    for (int c = 0; c < pieces; c++) pieceStart[c + 1] += pieceStart[c];
    ParallelFor(
        pieces,
        [&](int64_t begin, int64_t end) {
            for (int64_t c = begin; c < end; c++) {
                int next = first + pieceStart[c];
                for (int i = int(c) * piece, last = std::min(count, int(c + 1) * piece); i < last; i++)
                    number[i] = keep(i) ? next++ : -1;
            }
        },
        1);
    return pieceStart[pieces];
}

} // namespace

// A subdivided quad holds some 200 bytes (the face, two edges, a point, its
// corners and normals), and the step before it a quarter as many faces: about
// 2 GB at the limit, 8 million faces, far beyond what the views draw at an
// interactive rate. Beyond it a build would only end in running out of memory.
int64_t theSubdivisionFaceBudget = int64_t(8) << 20;

int64_t SimpleSolid::SubdividedFaceCount(int steps) const
{
    if (steps < 1) return faceCount;
    int64_t faces = 0;
    for (int f = 0; f < faceCount; f++) faces += std::max(this->faces[f].edgeCount, 0);
    for (int step = 1; step < steps; step++) {
        if (faces > INT64_MAX / 4) return INT64_MAX;
        faces *= 4;
    }
    return faces;
}

int SimpleSolid::StepsWithinFaceBudget(int steps) const
{
    int allowed = 0;
    while (allowed < steps && SubdividedFaceCount(allowed + 1) <= theSubdivisionFaceBudget) allowed++;
    return allowed;
}

std::unique_ptr<SimpleSolid> SimpleSolid::Subdivide(float tension) const { return Subdivide(tension, nullptr); }


std::unique_ptr<SimpleSolid> SimpleSolid::Subdivide(float tension, SubdivisionStep* step) const
{
    std::optional<ParallelAlone> alone;
    if (faceCount < kFacesForThreads) alone.emplace();
    if (step) {
        *step = SubdivisionStep{};
        step->tension = tension;
        step->oldPointCount = pointCount;
    }
    subdivision::Passes passes(*this, tension, step);
    passes.CopySlots();
    passes.ReadCorners();
    passes.ReserveResult();
    passes.MakeFacePoints();
    passes.MakeEdgePoints();
    passes.MakeVertexPoints();
    passes.FinishPoints();
    passes.PlanQuads();
    if (!passes.leaveToLoop) passes.WriteQuadsInParts();
    else passes.WriteQuadsInOrder();
    passes.LeaveFaceBuilder();
    return std::move(passes.out);
}

namespace subdivision {

Passes::Passes(const SimpleSolid& cage, float tension, SubdivisionStep* step)
    : in(cage), faces(cage.faces.get()), edges(cage.edges.get()), points(cage.points.get()),
      faceCount(cage.faceCount), edgeCount(cage.edgeCount), pointCount(cage.pointCount), indexCount(cage.indexCount),
      tension(tension), keep(1.0f - tension), step(step), out(std::make_unique<SimpleSolid>())
{
}

void Passes::CopySlots()
{
    // Same slots, same numbering.
    if (in.materialCount > 0) {
        out->ReserveMaterials(in.materialCount - 1);
        for (int slot = 0; slot < in.materialCount; slot++) {
            out->materials[slot] = in.materials[slot];
            out->materialNames[slot] = in.materialNames[slot];
        }
    }
    out->needsBinormals = in.needsBinormals;

    // Old texture coordinates keep their indices.
    for (int i = 0; i < in.texCoordCount; i++) out->AddTexCoord(in.texCoords[i]);
}

void Passes::ReadCorners()
{
    // (The corners of faces with texture coordinates are counted in the same
    // pass: the face records are large, and each pass over them costs.)
    cornerStart.assign(faceCount + 1, 0);
    for (int f = 0; f < faceCount; f++) {
        const int n = std::max(faces[f].edgeCount, 0);
        cornerStart[f + 1] = cornerStart[f] + n;
        if (faces[f].flags & FACE_HAS_TEXCOORDS) texturedCorners += n;
    }
    cornerEdge = Table<int32_t>(cornerStart[faceCount]);
    cornerPoint = Table<int32_t>(cornerStart[faceCount]);
    cornerInfo = Table<uint8_t>(cornerStart[faceCount]);
    // One pass over the corners costs less than BuildEdgeFaceTable's locked
    // adds on several threads; on one thread it is the pass that reads the
    // corners.
    edgeFaces = Table<EdgeFaces>(std::max(edgeCount, 0), EdgeFaces{-1, -1, 0});
    cornersInOrder = ParallelParts(faceCount, facesPerPart) <= 1;
    ParallelFor(
        faceCount, [&](int64_t begin, int64_t end) { ReadFaceCorners(begin, end); }, facesPerPart);
    if (!cornersInOrder)
        for (int f = 0; f < faceCount; f++) CountFace(f, cornerEdge.get() + cornerStart[f], cornerStart[f + 1] - cornerStart[f]);
}

void Passes::CountFace(int f, const int32_t* cornerEdges, int n)
{
    if (faces[f].faceBase < 0 || faces[f].faceBase + faces[f].edgeCount > indexCount) {
        edgeTwiceInFace = true;
        return;
    }
    if (n == 1) edgeTwiceInFace = true;
    for (int k = 0; k < n; k++) {
        const int e = cornerEdges[k];
        if (e == 0) continue;
        EdgeFaces& at = edgeFaces[e];
        at.uses++;
        if (at.first < 0) at.first = f;
        else if (at.first == f || at.second == f) edgeTwiceInFace = true;
        else if (at.second < 0) at.second = f;
    }
}

void Passes::ReadFaceCorners(int64_t begin, int64_t end)
{
    // (The arrays and counts in hand: the stores below could otherwise
    // be taken to change them.)
    const int32_t* const pool = in.indexPool.get();
    const SSEdge* const oldEdges = edges;
    const int poolSize = indexCount, edgeTotal = edgeCount;
    for (int f = int(begin); f < int(end); f++) {
        const int base = faces[f].faceBase, n = cornerStart[f + 1] - cornerStart[f];
        int32_t* cornerEdges = cornerEdge.get() + cornerStart[f];
        int32_t* cornerPoints = cornerPoint.get() + cornerStart[f];
        uint8_t* infos = cornerInfo.get() + cornerStart[f];
        if (n <= 0) continue;
        // Each corner reads its own edge once; the edge before it is
        // the one read a step earlier (for the first corner, the last).
        // (A face whose corners run out of the pool counts for no edge.)
        const bool inPool = base >= 0 && base + faces[f].edgeCount <= poolSize;
        auto signedEdgeAt = [&](int k) {
            const int at = base + k;
            return inPool || (at >= 0 && at < poolSize) ? pool[at] : 0;
        };
        // On one thread the faces at each edge are counted here, as
        // each corner reads its edge.
        const bool counted = cornersInOrder && inPool;
        if (cornersInOrder && (!inPool || n == 1)) edgeTwiceInFace = true;
        auto endAt = [](const SSEdge& edge, int e, int corner) {
            return e == 0 ? 3 : corner == edge.p ? 0 : corner == edge.q ? 1 : 3;
        };
        const int lastSigned = signedEdgeAt(n - 1), last = EdgeNumber(lastSigned, edgeTotal);
        const SSEdge lastEdge = last == 0 ? SSEdge{} : oldEdges[last];
        int prev = last;
        SSEdge prevEdge = lastEdge;
        for (int k = 0; k < n; k++) {
            const int signedEdge = k == n - 1 ? lastSigned : signedEdgeAt(k);
            const int e = k == n - 1 ? last : EdgeNumber(signedEdge, edgeTotal);
            const SSEdge edge = k == n - 1 ? lastEdge : e == 0 ? SSEdge{} : oldEdges[e];
            const int corner = e == 0 ? -1 : signedEdge > 0 ? edge.p : edge.q;
            cornerEdges[k] = e;
            cornerPoints[k] = corner;
            infos[k] = uint8_t(endAt(edge, e, corner) | endAt(prevEdge, prev, corner) << 2 |
                               (edge.flags & EDGE_HIDDEN ? 0x10 : 0) | RoundLevel(edge.flags) << 5);
            if (counted && e != 0) {
                EdgeFaces& at = edgeFaces[e];
                at.uses++;
                if (at.first < 0) at.first = f;
                else if (at.first == f || at.second == f) edgeTwiceInFace = true;
                else if (at.second < 0) at.second = f;
            }
            prev = e;
            prevEdge = edge;
        }
    }
}

void Passes::ReserveResult()
{
    // Every array is sized once: one point per face, edge and vertex, one quad
    // per corner, and per quad four edges at most and its pool runs.
    const int corners = cornerStart[faceCount];
    out->ReserveCapacity(faceCount + std::max(edgeCount, 0) + pointCount, 2 * edgeCount + corners + 1, corners,
                         4 * (corners + texturedCorners));
}

// New points are written straight into the arrays ReserveResult sized, in the
// order they are made. (The box: where they are made in their order and
// keep their places, one thread and no tension, it grows as they are
// made; else it is taken at the end.)
int Passes::AddPoint(const Point3& point)
{
    int32_t* const heads = out->edgeLookupHeads.get();
    const int n = out->pointCount++;
    out->points[n] = point;
    out->pointFlags[n] = 0;
    if (heads) heads[n] = 0;
    box.Add(point);
    return n;
}

// The mean of a face's corner points that valid keeps; false when none.
template <class Valid>
bool Passes::FaceCentre(int f, const Valid& valid, Point3& centre) const
{
    const int32_t* cornerPoints = cornerPoint.get() + cornerStart[f];
    Point3 sum;
    int count = 0;
    for (int k = 0, n = cornerStart[f + 1] - cornerStart[f]; k < n; k++) {
        const int p = cornerPoints[k];
        if (!valid(p)) continue;
        sum += points[p];
        count++;
    }
    if (count == 0) return false;
    centre = sum / static_cast<float>(count);
    return true;
}

void Passes::MakeFacePoints()
{
    facePoint = Table<int32_t>(faceCount, -1);
    textured = texturedCorners > 0;
    centreTexCoord.assign(textured ? faceCount : 0, -1);
    cornerMidTexCoord.assign(textured ? cornerStart[faceCount] : 0, -1);
    edgeMidTexCoord.assign(textured ? 2 * static_cast<size_t>(std::max(edgeCount, 0)) : 0, -1);
    // Where nothing is noted or textured and every face has a corner at a
    // point, face f's point is point f, each made on its own: large meshes
    // make them on several threads. Should a face have none, they are made
    // again in order.
    if (!step && !textured && ParallelParts(faceCount, facesPerPart) > 1) FacePointsInParts();
    if (!facePointsInParts) FacePointsInOrder();
    everyFacePoint = out->pointCount == faceCount;
}

void Passes::FacePointsInParts()
{
    std::atomic<bool> everyFace{true};
    ParallelFor(
        faceCount,
        [&](int64_t begin, int64_t end) {
            Point3* const made = out->points.get();
            uint8_t* const madeFlags = out->pointFlags.get();
            int32_t* const heads = out->edgeLookupHeads.get();
            for (int f = int(begin); f < int(end); f++) {
                if (!FaceCentre(f, [this](int p) { return IsOldPoint(p); }, made[f])) {
                    everyFace = false;
                    return;
                }
                madeFlags[f] = 0;
                if (heads) heads[f] = 0;
                facePoint[f] = f;
            }
        },
        facesPerPart);
    facePointsInParts = everyFace;
    if (facePointsInParts) out->pointCount = faceCount;
}

void Passes::FacePointsInOrder()
{
    for (int f = 0; f < faceCount; f++) {
        const int n = cornerStart[f + 1] - cornerStart[f];
        const int32_t* cornerPoints = cornerPoint.get() + cornerStart[f];
        Point3 middle;
        if (!FaceCentre(f, [&](int p) { return ValidPoint(p); }, middle)) continue;
        facePoint[f] = AddPoint(middle);
        if (step) {
            for (int k = 0; k < n; k++)
                if (ValidPoint(cornerPoints[k])) step->faceCorners.push_back(cornerPoints[k]);
            step->faceStart.push_back(static_cast<int32_t>(step->faceCorners.size()));
        }
        if (!textured || !(faces[f].flags & FACE_HAS_TEXCOORDS) || in.GetFaceCornerTexCoord(f, 0) < 0) continue;
        FaceTexCoords(f, n);
    }
}

// The texture coordinates of face f's edge midpoints and its centre.
void Passes::FaceTexCoords(int f, int n)
{
    Point2 centre;
    for (int k = 0; k < n; k++) {
        Point2 a, b;
        in.GetTexCoord(in.GetFaceCornerTexCoord(f, k), a);
        in.GetTexCoord(in.GetFaceCornerTexCoord(f, (k + 1) % n), b);
        centre += a;
        const Point2 mid = (a + b) * 0.5f;
        const int signedEdge = FaceEdgeAt(f, k);
        const int e = cornerEdge[cornerStart[f] + k];
        const int dir = signedEdge > 0 ? 0 : 1;
        int index = -1;
        if (e != 0) {
            const int other = edgeMidTexCoord[2 * e + (1 - dir)];
            if (other >= 0 && out->texCoords[other].x == mid.x && out->texCoords[other].y == mid.y) index = other;
        }
        if (index < 0) index = out->AddTexCoord(mid);
        if (e != 0) edgeMidTexCoord[2 * e + dir] = index;
        cornerMidTexCoord[cornerStart[f] + k] = index;
    }
    centreTexCoord[f] = out->AddTexCoord(centre * (1.0f / static_cast<float>(n)));
}

void Passes::Place(int n, const Point3& at) const
{
    pointsOut[n] = at;
    flagsOut[n] = 0;
    if (headsOut) headsOut[n] = 0;
}

// The midpoint of an edge and the face points met at it, each read once;
// the count met.
int Passes::EdgeTerms(const SSEdge& edge, const EdgeFaces& at, Point3& mid, Point3* F) const
{
    mid = (points[edge.p] + points[edge.q]) * 0.5f;
    int met = 0;
    for (int face : {at.first, at.second}) {
        if (face < 0) continue;
        const int made = everyFacePoint ? face : facePoint[face];
        if (made >= 0) F[met++] = pointsOut[made];
    }
    return met;
}

void Passes::AddToRing(int v, int e, const SSEdge& edge, const EdgeFaces& at, const Point3& mid, const Point3* F,
                       int met)
{
    const bool sharp = RoundLevel(edge.flags) > 0 || at.uses < 2;
    Ring& ring = rings[v];
    if (sharp || at.uses > 2) {
        RareRing& rare = rareRings[v];
        if (!(ring.edges & hasRare)) {
            rare = RareRing{0, 0, {0, 0}, false};
            ring.edges |= hasRare;
        }
        if (at.uses > 2) rare.irregular = true;
        if (sharp) {
            if (rare.sharp < 2) rare.sharpEdges[rare.sharp] = e;
            rare.sharp++;
        }
        if (at.uses == 0) {
            rare.unused++;
            ring.edges++;
            return;
        }
    }
    ring.edges++;
    ring.edgeSum += mid;
    for (int i = 0; i < met; i++) ring.faceSum += F[i];
    ring.faces += met;
}

// Edge points, in edge order after the face points; an edge of more than
// two faces gets none. New points are written straight into the mesh.
void Passes::MakeEdgePoints()
{
    edgePoint = Table<int32_t>(edgeCount);
    edgePoints = NumberInOrder(
        std::max(edgeCount, 0), out->pointCount,
        [&](int e) { return e >= 1 && edgeFaces[e].uses <= 2 && IsOldPoint(edges[e].p) && IsOldPoint(edges[e].q); },
        edgePoint.get());
    pointsOut = out->points.get();
    flagsOut = out->pointFlags.get();
    headsOut = out->edgeLookupHeads.get();
    // Each edge's and each point's new position depends on that edge or point
    // alone, so large meshes make them on several threads; noting the step
    // (rare) goes in order on this thread.
    // A vertex point sums over its point's edges in edge order: each edge
    // adds itself to the sums of its two ends as it makes its own point, the
    // same sums in the same order, without a table of each point's edges and
    // without reading each edge and its faces again from both ends. The step
    // notes each point's edges instead, from that table (VertexPointsForStep).
    // Several threads take the edges in contiguous parts. A point's sums are
    // kept by the first part that meets it; a later part that meets it too
    // notes the edge, and those notes are added afterwards, part after part,
    // so every sum still runs in edge order.
    sumsByEdge = !step;
    edgeSlotTotal = std::max(edgeCount, 0);
    edgeParts = step ? 1 : std::min<int64_t>(ParallelParts(edgeSlotTotal, 32768), 250);
    boxAsMade =
        sumsByEdge && !facePointsInParts && edgeParts <= 1 && ParallelParts(pointCount, 32768) <= 1 && tension == 0.0f;
    // (Every sum and count starts at zero; a rare entry is cleared when first taken.)
    rings = ZeroTable<Ring>(sumsByEdge ? pointCount : 0);
    rareRings = Table<RareRing>(sumsByEdge ? pointCount : 0);
    firstPart = Table<uint8_t>(edgeParts > 1 ? pointCount : 0, uint8_t(0xff));
    if (edgeParts > 1) NoteFirstParts();
    laterEnds.assign(static_cast<size_t>(edgeParts), {});
    if (edgeParts <= 1) {
        EdgeLoop(0, 0, edgeSlotTotal);
        return;
    }
    ParallelFor(
        edgeParts,
        [&](int64_t begin, int64_t end) {
            for (int64_t part = begin; part < end; part++) EdgeLoop(part, PartBound(part), PartBound(part + 1));
        },
        1);
    for (const std::vector<int32_t>& later : laterEnds) {
        for (const int32_t end : later) {
            const int e = end >> 1;
            const SSEdge edge = edges[e];
            const EdgeFaces at = edgeFaces[e];
            Point3 mid, F[2];
            const int met = EdgeTerms(edge, at, mid, F);
            AddToRing(end & 1 ? edge.q : edge.p, e, edge, at, mid, F, met);
        }
    }
}

// The first part to meet each point.
void Passes::NoteFirstParts()
{
    ParallelFor(
        edgeParts,
        [&](int64_t begin, int64_t end) {
            for (int64_t part = begin; part < end; part++) {
                for (int e = std::max(PartBound(part), 1), last = PartBound(part + 1); e < last; e++) {
                    const SSEdge edge = edges[e];
                    if (!IsOldPoint(edge.p) || !IsOldPoint(edge.q)) continue;
                    for (int v : {edge.p, edge.q}) {
                        std::atomic_ref<uint8_t> first(firstPart[v]);
                        uint8_t seen = first.load(std::memory_order_relaxed);
                        while (seen > part && !first.compare_exchange_weak(seen, uint8_t(part), std::memory_order_relaxed)) {
                        }
                    }
                }
            }
        },
        1);
}

void Passes::EdgeLoop(int64_t part, int begin, int end)
{
    std::vector<int32_t>& later = laterEnds[size_t(part)];
    for (int e = std::max(begin, 1); e < end; e++) {
        const SSEdge edge = edges[e];
        if (!IsOldPoint(edge.p) || !IsOldPoint(edge.q)) continue;
        const EdgeFaces at = edgeFaces[e];
        Point3 mid, F[2];
        const int met = EdgeTerms(edge, at, mid, F);
        if (sumsByEdge) {
            if (edgeParts > 1 && firstPart[edge.p] != part) later.push_back(2 * e);
            else AddToRing(edge.p, e, edge, at, mid, F, met);
            if (edgeParts > 1 && firstPart[edge.q] != part) later.push_back(2 * e + 1);
            else AddToRing(edge.q, e, edge, at, mid, F, met);
        }
        if (at.uses > 2) continue;
        // (Both faces met: the second face is there, and so both face points.)
        const bool smooth = at.uses == 2 && RoundLevel(edge.flags) == 0 && met == 2;
        const Point3 made = smooth ? (points[edge.p] + points[edge.q] + F[0] + F[1]) * 0.25f : mid;
        Place(edgePoint[e], made);
        if (boxAsMade) box.Add(made);
        if (step) {
            step->edgeRules.push_back(
                {edge.p, edge.q, smooth ? facePoint[at.first] : -1, smooth ? facePoint[at.second] : -1});
        }
    }
}

// Whether point v has a vertex point, and where: the smooth rule over the
// edges that have faces and the face points met, the crease rule along two
// sharp edges, and the corner rule (more than two sharp edges) keeping the
// point where it is.
bool Passes::VertexAt(int v, Point3* at) const
{
    const Ring& ring = rings[v];
    int n = int(ring.edges & ~hasRare);
    const RareRing rare = ring.edges & hasRare ? rareRings[v] : RareRing{0, 0, {0, 0}, false};
    if (rare.irregular || n < 2) return false;
    if (rare.sharp <= 1) {
        n -= rare.unused;
        if (n <= 0 || ring.faces == 0) return false;
    }
    if (!at) return true;
    const Point3 V = points[v];
    Point3 W = V;
    if (rare.sharp <= 1) {
        const float fn = static_cast<float>(n);
        W = ((ring.edgeSum / fn) * 2.0f + ring.faceSum / static_cast<float>(ring.faces) + V * (fn - 3.0f)) / fn;
    } else if (rare.sharp == 2) {
        W = (pointsOut[edgePoint[rare.sharpEdges[0]]] + pointsOut[edgePoint[rare.sharpEdges[1]]] + V * 2.0f) * 0.25f;
    }
    *at = W;
    return true;
}

// Vertex points, after the edge points, in point order; tension blends
// them towards the old points.
void Passes::MakeVertexPoints()
{
    vertexPoint = Table<int32_t>(pointCount);
    if (!sumsByEdge) {
        VertexPointsForStep();
        return;
    }
    const int firstVertexPoint = out->pointCount + edgePoints;
    if (ParallelParts(pointCount, 32768) <= 1) {
        for (int v = 0; v < pointCount; v++) {
            Point3 W;
            vertexPoint[v] = -1;
            if (!VertexAt(v, &W)) continue;
            vertexPoint[v] = firstVertexPoint + vertexPoints++;
            Place(vertexPoint[v], Blend(W, v));
            if (boxAsMade) box.Add(W);
        }
        return;
    }
    vertexPoints = NumberInOrder(
        pointCount, firstVertexPoint, [&](int v) { return VertexAt(v, nullptr); }, vertexPoint.get());
    ParallelFor(pointCount, [&](int64_t begin, int64_t end) {
        for (int v = int(begin); v < int(end); v++) {
            Point3 W;
            if (vertexPoint[v] >= 0 && VertexAt(v, &W)) Place(vertexPoint[v], Blend(W, v));
        }
    });
}

// The vertex points while noting the step, from a table of the edges at
// each point.
void Passes::VertexPointsForStep()
{
    std::vector<int32_t> pointEdgeStart(pointCount + 1, 0);
    for (int e = 1; e < edgeCount; e++) {
        if (!ValidPoint(edges[e].p) || !ValidPoint(edges[e].q)) continue;
        pointEdgeStart[edges[e].p + 1]++;
        pointEdgeStart[edges[e].q + 1]++;
    }
    for (int i = 0; i < pointCount; i++) pointEdgeStart[i + 1] += pointEdgeStart[i];
    MeshBlock<int32_t> pointEdges = Table<int32_t>(pointEdgeStart[pointCount]);
    {
        std::vector<int32_t> fill(pointEdgeStart.begin(), pointEdgeStart.end() - 1);
        for (int e = 1; e < edgeCount; e++) {
            if (!ValidPoint(edges[e].p) || !ValidPoint(edges[e].q)) continue;
            pointEdges[fill[edges[e].p]++] = e;
            pointEdges[fill[edges[e].q]++] = e;
        }
    }
    // Vertex points.
    std::vector<char> hasVertex(pointCount, 0);
    MeshBlock<Point3> vertexPosition = Table<Point3>(pointCount);
    auto isSharp = [&](int e) { return RoundLevel(edges[e].flags) > 0 || edgeFaces[e].uses < 2; };
    // (2 in hasVertex: a crease whose edge points are missing, told below.)
    for (int v = 0; v < pointCount; v++) {
        const int from = pointEdgeStart[v], to = pointEdgeStart[v + 1];
        int n = to - from, sharp = 0, sharpEdges[2] = {0, 0};
        bool irregular = false;
        for (int i = from; i < to; i++) {
            const int e = pointEdges[i];
            if (edgeFaces[e].uses > 2) irregular = true;
            if (isSharp(e)) {
                if (sharp < 2) sharpEdges[sharp] = e;
                sharp++;
            }
        }
        if (irregular || n < 2) continue;
        const Point3 V = points[v];
        Point3 W = V;
        if (sharp <= 1) {
            // Smooth rule. Only faces that exist count: at a non-manifold point
            // an edge may have a single face, so the face points are averaged
            // over the ones met rather than assumed to be met twice each.
            Point3 R, S;
            int faceTerms = 0;
            for (int i = from; i < to; i++) {
                const int e = pointEdges[i];
                if (edgeFaces[e].uses == 0) {
                    n--;
                    continue;
                }
                R += (points[edges[e].p] + points[edges[e].q]) * 0.5f;
                if (step) step->ringEnds.insert(step->ringEnds.end(), {edges[e].p, edges[e].q});
                for (int face : {edgeFaces[e].first, edgeFaces[e].second}) {
                    if (face < 0 || facePoint[face] < 0) continue;
                    S += out->points[facePoint[face]];
                    faceTerms++;
                    if (step) step->ringFaces.push_back(facePoint[face]);
                }
            }
            if (n <= 0 || faceTerms == 0) {
                if (step) {
                    step->ringEnds.resize(2 * static_cast<size_t>(step->ringStart.back()));
                    step->ringFaces.resize(static_cast<size_t>(step->ringFaceStart.back()));
                }
                continue;
            }
            const float fn = static_cast<float>(n);
            W = ((R / fn) * 2.0f + S / static_cast<float>(faceTerms) + V * (fn - 3.0f)) / fn;
            if (step) {
                step->vertexRules.push_back({v, SubdivisionStep::SMOOTH, 0, 0});
                step->ringStart.push_back(static_cast<int32_t>(step->ringEnds.size() / 2));
                step->ringFaceStart.push_back(static_cast<int32_t>(step->ringFaces.size()));
            }
        } else if (sharp == 2) {
            // Crease rule: along the two sharp edges.
            bool crease = false;
            if (edgeFaces[sharpEdges[0]].uses > 2 || edgeFaces[sharpEdges[1]].uses > 2) {
                hasVertex[v] = 2;
            } else {
                W = (pointsOut[edgePoint[sharpEdges[0]]] + pointsOut[edgePoint[sharpEdges[1]]] + V * 2.0f) * 0.25f;
                crease = true;
            }
            // The rule names the two sharp edges; once the edge points are
            // numbered (FinishPoints), their point numbers take the edges' place.
            if (step) {
                step->vertexRules.push_back(
                    {v, crease ? SubdivisionStep::CREASE : SubdivisionStep::KEEP, sharpEdges[0], sharpEdges[1]});
            }
        } else if (step) {
            step->vertexRules.push_back({v, SubdivisionStep::KEEP, 0, 0});
        }
        // Corner rule: more than two sharp edges keep the point where it is.
        if (hasVertex[v] == 0) hasVertex[v] = 1;
        vertexPosition[v] = W;
    }
    for (int v = 0; v < pointCount; v++) {
        if (hasVertex[v] != 2) continue;
        ShowMessage("Oops!  Can't find point(s)");
        hasVertex[v] = 1;
    }
    vertexPoints = NumberInOrder(
        pointCount, out->pointCount + edgePoints, [&](int v) { return hasVertex[v] != 0; }, vertexPoint.get());
    ParallelFor(pointCount, [&](int64_t begin, int64_t end) {
        for (int v = int(begin); v < int(end); v++)
            if (vertexPoint[v] >= 0) Place(vertexPoint[v], Blend(vertexPosition[v], v));
    });
}

void Passes::FinishPoints()
{
    // Tension blends the edge points towards the midpoints (after the vertex
    // points, whose crease rule reads them unblended); face points stay.
    if (tension != 0.0f) {
        for (int e = 1; e < edgeCount; e++) {
            if (edgePoint[e] < 0) continue;
            const Point3 mid = (points[edges[e].p] + points[edges[e].q]) * 0.5f;
            Point3& at = pointsOut[edgePoint[e]];
            at = at * keep + mid * tension;
        }
    }
    out->pointCount += edgePoints + vertexPoints;
    if (boxAsMade) {
        if (box.any) {
            out->boundsMin = box.low;
            out->boundsMax = box.high;
        }
    } else if (out->pointCount > 0) {
        TakeBounds();
    }
    out->InvalidateGeometry();
    if (step) {
        for (SubdivisionStep::VertexRule& rule : step->vertexRules) {
            if (rule.kind != SubdivisionStep::CREASE) continue;
            rule.a = edgePoint[rule.a];
            rule.b = edgePoint[rule.b];
        }
    }
}

// The box of the new points as adding them one by one gives it, taken from
// the points made.
void Passes::TakeBounds()
{
    // The box of [begin, end), grown from its first point; whether a
    // coordinate there is not a number.
    struct PartBox {
        Point3 low, high;
        bool unordered = false;
    };
    auto boxOf = [pointsOut = pointsOut](int begin, int end, PartBox& box) {
        Point3 low = pointsOut[begin], high = pointsOut[begin];
        bool unordered = false;
        for (int i = begin; i < end; i++) {
            const Point3 p = pointsOut[i];
            low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
            unordered |= p.x != p.x || p.y != p.y || p.z != p.z;
        }
        box = PartBox{low, high, unordered};
    };
    // Without a point that is not a number, the boxes of parts taken in
    // order make the same box as one pass (each keeps the first of equal
    // values, as that pass does); with one, the pass is made.
    const int count = out->pointCount;
    const int64_t parts = ParallelParts(count, 32768);
    std::vector<PartBox> boxes(static_cast<size_t>(parts));
    auto bound = [&](int64_t part) { return int(int64_t(count) * part / parts); };
    if (parts > 1)
        ParallelFor(
            parts,
            [&](int64_t begin, int64_t end) {
                for (int64_t part = begin; part < end; part++) boxOf(bound(part), bound(part + 1), boxes[part]);
            },
            1);
    bool unordered = parts <= 1;
    for (const PartBox& box : boxes) unordered |= box.unordered;
    if (unordered) {
        boxes.assign(1, PartBox{});
        boxOf(0, count, boxes[0]);
    }
    Point3 low = boxes[0].low, high = boxes[0].high;
    for (const PartBox& box : boxes) {
        low = {std::min(low.x, box.low.x), std::min(low.y, box.low.y), std::min(low.z, box.low.z)};
        high = {std::max(high.x, box.high.x), std::max(high.y, box.high.y), std::max(high.z, box.high.z)};
    }
    out->boundsMin = low;
    out->boundsMax = high;
}

} // namespace subdivision
