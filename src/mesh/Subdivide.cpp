// One smoothing step: every n-sided face becomes n quads around a face point,
// with semi-sharp edges (rounding levels) and a tension blend towards a plain
// linear split.
#include "mesh/SimpleSolid.h"
#include "mesh/SubdivisionSteps.h"

#include "foundation/Messages.h"
#include "foundation/Parallel.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <functional>
#include <new>
#include <optional>
#include <type_traits>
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

int RoundLevel(uint32_t flags) { return static_cast<int>((flags & EDGE_ROUND_LEVEL) >> EDGE_ROUND_LEVEL_SHIFT); }

void SetRoundLevel(SSEdge& edge, int level)
{
    level = std::clamp(level, 0, 7);
    edge.flags = (edge.flags & ~EDGE_ROUND_LEVEL) | (static_cast<uint32_t>(level) << EDGE_ROUND_LEVEL_SHIFT);
}

// Faces of more corners are left to the loop that writes one face after
// another (see Subdivide); parts of faces for the loops over them.
constexpr int longestFace = 64;
constexpr int64_t facesPerPart = 8192;
// A step of fewer faces runs its loops on the calling thread alone: there
// each loop is too short for the other threads to gain what waking them
// and sharing the tables between caches costs.
constexpr int kFacesForThreads = 65536;

// The working tables of one step, as large as the mesh. Entries start unset,
// or at fill: a table whose every entry is written is not zeroed first. (They
// come from the C library, not the block store: kept there beside the meshes
// of a deep rebuild they would push the meshes' own blocks out.)
template <class T>
MeshBlock<T> Table(int64_t count)
{
    static_assert(std::is_trivially_copyable_v<T>);
    void* table = std::malloc(sizeof(T) * static_cast<size_t>(std::max<int64_t>(count, 1)));
    if (!table) throw std::bad_alloc();
    return MeshBlock<T>(static_cast<T*>(table));
}
// A table whose entries start as all zero bytes (cleared by the C library,
// which knows memory it has just taken from the system to be clear).
template <class T>
MeshBlock<T> ZeroTable(int64_t count)
{
    static_assert(std::is_trivially_copyable_v<T>);
    void* table = std::calloc(static_cast<size_t>(std::max<int64_t>(count, 1)), sizeof(T));
    if (!table) throw std::bad_alloc();
    return MeshBlock<T>(static_cast<T*>(table));
}
template <class T>
MeshBlock<T> Table(int64_t count, T fill)
{
    MeshBlock<T> table = Table<T>(count);
    std::fill(table.get(), table.get() + std::max<int64_t>(count, 0), fill);
    return table;
}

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
    auto out = std::make_unique<SimpleSolid>();
    std::optional<ParallelAlone> alone;
    if (faceCount < kFacesForThreads) alone.emplace();
    if (step) {
        *step = SubdivisionStep{};
        step->tension = tension;
        step->oldPointCount = pointCount;
    }

    // Same slots, same numbering.
    if (materialCount > 0) {
        out->ReserveMaterials(materialCount - 1);
        for (int slot = 0; slot < materialCount; slot++) {
            out->materials[slot] = materials[slot];
            out->materialNames[slot] = materialNames[slot];
        }
    }
    out->needsBinormals = needsBinormals;

    // Old texture coordinates keep their indices.
    for (int i = 0; i < texCoordCount; i++) out->AddTexCoord(texCoords[i]);

    // ValidPoint, with the count in hand for the loops below (their stores
    // could otherwise be taken to change it).
    auto isOldPoint = [oldPoints = uint32_t(std::max(pointCount, 0))](int n) { return uint32_t(n) < oldPoints; };

    // Each face's corners in one run: where a face's corners start, and for
    // each corner its edge (an edge number, 0 for none) and point (-1 for
    // none), read once with every index checked.
    // (The corners of faces with texture coordinates are counted in the same
    // pass: the face records are large, and each pass over them costs.)
    std::vector<int32_t> cornerStart(faceCount + 1, 0);
    int texturedCorners = 0;
    for (int f = 0; f < faceCount; f++) {
        const int n = std::max(faces[f].edgeCount, 0);
        cornerStart[f + 1] = cornerStart[f] + n;
        if (faces[f].flags & FACE_HAS_TEXCOORDS) texturedCorners += n;
    }
    MeshBlock<int32_t> cornerEdge = Table<int32_t>(cornerStart[faceCount]), cornerPoint = Table<int32_t>(cornerStart[faceCount]);
    // Also per corner, so that writing the quads reads no old edge again:
    // which end of its edge and of the edge before it the corner is (0 the
    // first point, 1 the second, 3 neither), and its edge's hiding and
    // rounding level, which the edge's halves inherit.
    MeshBlock<uint8_t> cornerInfo = Table<uint8_t>(cornerStart[faceCount]);
    // The faces at each edge, as BuildEdgeFaceTable gives them: the first
    // two faces that use it and how many corners do, a face whose corners
    // run out of the pool counting for none. One pass over the corners
    // costs less than that table's locked adds on several threads; on one
    // thread it is the pass that reads the corners.
    const int edgeSlots = std::max(edgeCount, 0);
    // (In one record: the passes below read them together.)
    struct EdgeFaces {
        int32_t first, second, uses;
    };
    MeshBlock<EdgeFaces> edgeFaces = Table<EdgeFaces>(edgeSlots, EdgeFaces{-1, -1, 0});
    // Whether some face meets one edge at two of its corners (a face of one
    // corner meets its edge from both sides), or runs out of the pool: the
    // quad loop below then looks for a face's spokes among those it made.
    bool edgeTwiceInFace = false;
    auto countFace = [&](int f, const int32_t* cornerEdges, int n) {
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
    };
    const bool cornersInOrder = ParallelParts(faceCount, facesPerPart) <= 1;

    ParallelFor(
        faceCount,
        [&](int64_t begin, int64_t end) {
            // (The arrays and counts in hand: the stores below could otherwise
            // be taken to change them.)
            const int32_t* const pool = indexPool.get();
            const SSEdge* const oldEdges = edges.get();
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
        },
        facesPerPart);
    if (!cornersInOrder)
        for (int f = 0; f < faceCount; f++) countFace(f, cornerEdge.get() + cornerStart[f], cornerStart[f + 1] - cornerStart[f]);

    // Every array is sized once: one point per face, edge and vertex, one quad
    // per corner, and per quad four edges at most and its pool runs.
    const int corners = cornerStart[faceCount];
    out->ReserveCapacity(faceCount + std::max(edgeCount, 0) + pointCount, 2 * edgeCount + corners + 1, corners,
                         4 * (corners + texturedCorners));

    // The box of the new points as adding them one by one gives it. Where
    // they are made in their order and keep their places (one thread, no
    // tension), it grows as they are made; else it is taken at the end.
    struct Box {
        Point3 low, high;
        bool any = false;
        void Add(const Point3& p)
        {
            if (!any) {
                low = high = p;
                any = true;
                return;
            }
            low = {std::min(low.x, p.x), std::min(low.y, p.y), std::min(low.z, p.z)};
            high = {std::max(high.x, p.x), std::max(high.y, p.y), std::max(high.z, p.z)};
        }
    } box;

    // New points are written straight into the arrays sized above, in the
    // order they are made.
    auto addPoint = [&out, &box, heads = out->edgeLookupHeads.get()](const Point3& point) {
        const int n = out->pointCount++;
        out->points[n] = point;
        out->pointFlags[n] = 0;
        if (heads) heads[n] = 0;
        box.Add(point);
        return n;
    };

    // Face points, and the texture coordinates of the edge midpoints and the centre.
    MeshBlock<int32_t> facePoint = Table<int32_t>(faceCount, -1);
    // (Only faces with texture coordinates read these.)
    const bool textured = texturedCorners > 0;
    std::vector<int32_t> centreTexCoord(textured ? faceCount : 0, -1);
    std::vector<int32_t> cornerMidTexCoord(textured ? corners : 0, -1);
    // Per edge, per direction (0 forward, 1 backward) the midpoint coordinate.
    std::vector<int32_t> edgeMidTexCoord(textured ? 2 * static_cast<size_t>(std::max(edgeCount, 0)) : 0, -1);
    // Where nothing is noted or textured and every face has a corner at a
    // point, face f's point is point f, each made on its own: large meshes
    // make them on several threads. Should a face have none, they are made
    // again in order below.
    // The mean of a face's corner points that valid keeps; false when none.
    auto faceCentre = [&](int f, auto valid, Point3& centre) {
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
    };
    bool facePointsInParts = false;
    if (!step && !textured && ParallelParts(faceCount, facesPerPart) > 1) {
        std::atomic<bool> everyFace{true};
        ParallelFor(
            faceCount,
            [&](int64_t begin, int64_t end) {
                Point3* const made = out->points.get();
                uint8_t* const madeFlags = out->pointFlags.get();
                int32_t* const heads = out->edgeLookupHeads.get();
                for (int f = int(begin); f < int(end); f++) {
                    if (!faceCentre(f, isOldPoint, made[f])) {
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
    for (int f = 0; f < (facePointsInParts ? 0 : faceCount); f++) {
        const int n = cornerStart[f + 1] - cornerStart[f];
        const int32_t* cornerPoints = cornerPoint.get() + cornerStart[f];
        Point3 middle;
        if (!faceCentre(f, [&](int p) { return ValidPoint(p); }, middle)) continue;
        facePoint[f] = addPoint(middle);
        if (step) {
            for (int k = 0; k < n; k++)
                if (ValidPoint(cornerPoints[k])) step->faceCorners.push_back(cornerPoints[k]);
            step->faceStart.push_back(static_cast<int32_t>(step->faceCorners.size()));
        }

        if (!textured || !(faces[f].flags & FACE_HAS_TEXCOORDS) || GetFaceCornerTexCoord(f, 0) < 0) continue;
        Point2 centre;
        for (int k = 0; k < n; k++) {
            Point2 a, b;
            GetTexCoord(GetFaceCornerTexCoord(f, k), a);
            GetTexCoord(GetFaceCornerTexCoord(f, (k + 1) % n), b);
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

    // Edge points, in edge order after the face points; an edge of more than
    // two faces gets none. New points are written straight into the mesh.
    MeshBlock<int32_t> edgePoint = Table<int32_t>(edgeCount);
    const int edgePoints = NumberInOrder(
        std::max(edgeCount, 0), out->pointCount,
        [&](int e) { return e >= 1 && edgeFaces[e].uses <= 2 && isOldPoint(edges[e].p) && isOldPoint(edges[e].q); },
        edgePoint.get());
    Point3* pointsOut = out->points.get();
    auto place = [pointsOut, flagsOut = out->pointFlags.get(), heads = out->edgeLookupHeads.get()](int n,
                                                                                                   const Point3& at) {
        pointsOut[n] = at;
        flagsOut[n] = 0;
        if (heads) heads[n] = 0;
    };
    // Each edge's and each point's new position depends on that edge or point
    // alone, so large meshes make them on several threads; noting the step
    // (rare) goes in order on this thread.
    // A vertex point sums over its point's edges in edge order: each edge
    // adds itself to the sums of its two ends as it makes its own point, the
    // same sums in the same order, without a table of each point's edges and
    // without reading each edge and its faces again from both ends. The step
    // notes each point's edges instead, from that table (below).
    // Several threads take the edges in contiguous parts. A point's sums are
    // kept by the first part that meets it; a later part that meets it too
    // notes the edge, and those notes are added afterwards, part after part,
    // so every sum still runs in edge order.
    const bool sumsByEdge = !step;
    const int edgeSlotTotal = std::max(edgeCount, 0);
    const int64_t edgeParts = step ? 1 : std::min<int64_t>(ParallelParts(edgeSlotTotal, 32768), 250);
    const bool boxAsMade =
        sumsByEdge && !facePointsInParts && edgeParts <= 1 && ParallelParts(pointCount, 32768) <= 1 && tension == 0.0f;
    // Per point its sums and counts in 32 bytes, two to a cache line: the
    // rarer counts (edges without faces, sharp edges, edges of more than two
    // faces) go in a second table, read only for a point whose ring says it
    // has an entry there.
    struct Ring {
        Point3 edgeSum, faceSum; // the midpoints of its edges that have faces, and their face points
        uint32_t edges;          // its edges; the top bit: an entry in the rare table
        int32_t faces;           // face points met
    };
    struct RareRing {
        int32_t unused, sharp; // its edges without faces, its sharp edges
        int32_t sharpEdges[2]; // the first two sharp ones
        bool irregular;        // at an edge of more than two faces
    };
    constexpr uint32_t hasRare = 0x80000000u;
    // (Every sum and count starts at zero; a rare entry is cleared when first taken.)
    MeshBlock<Ring> rings = ZeroTable<Ring>(sumsByEdge ? pointCount : 0);
    MeshBlock<RareRing> rareRings = Table<RareRing>(sumsByEdge ? pointCount : 0);
    // Where every face has its point, face f's is point f.
    const bool everyFacePoint = out->pointCount == faceCount;
    // The midpoint of an edge and the face points met at it, each read once;
    // the count met.
    auto edgeTerms = [&](const SSEdge& edge, const EdgeFaces& at, Point3& mid, Point3* F) {
        mid = (points[edge.p] + points[edge.q]) * 0.5f;
        int met = 0;
        for (int face : {at.first, at.second}) {
            if (face < 0) continue;
            const int made = everyFacePoint ? face : facePoint[face];
            if (made >= 0) F[met++] = pointsOut[made];
        }
        return met;
    };
    auto addToRing = [&](int v, int e, const SSEdge& edge, const EdgeFaces& at, const Point3& mid, const Point3* F,
                         int met) {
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
    };
    auto partBound = [&](int64_t part) { return int(int64_t(edgeSlotTotal) * part / edgeParts); };
    // The first part to meet each point, when there are several.
    MeshBlock<uint8_t> firstPart = Table<uint8_t>(edgeParts > 1 ? pointCount : 0, uint8_t(0xff));
    if (edgeParts > 1) {
        ParallelFor(
            edgeParts,
            [&](int64_t begin, int64_t end) {
                for (int64_t part = begin; part < end; part++) {
                    for (int e = std::max(partBound(part), 1), last = partBound(part + 1); e < last; e++) {
                        const SSEdge edge = edges[e];
                        if (!isOldPoint(edge.p) || !isOldPoint(edge.q)) continue;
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
    // Per part after the first, the ends (2 * edge + 0 for p, 1 for q) whose
    // points an earlier part keeps.
    std::vector<std::vector<int32_t>> laterEnds(static_cast<size_t>(edgeParts));
    auto edgeLoop = [&](int64_t part, int begin, int end) {
        std::vector<int32_t>& later = laterEnds[size_t(part)];
        for (int e = std::max(begin, 1); e < end; e++) {
            const SSEdge edge = edges[e];
            if (!isOldPoint(edge.p) || !isOldPoint(edge.q)) continue;
            const EdgeFaces at = edgeFaces[e];
            Point3 mid, F[2];
            const int met = edgeTerms(edge, at, mid, F);
            if (sumsByEdge) {
                if (edgeParts > 1 && firstPart[edge.p] != part) later.push_back(2 * e);
                else addToRing(edge.p, e, edge, at, mid, F, met);
                if (edgeParts > 1 && firstPart[edge.q] != part) later.push_back(2 * e + 1);
                else addToRing(edge.q, e, edge, at, mid, F, met);
            }
            if (at.uses > 2) continue;
            // (Both faces met: the second face is there, and so both face points.)
            const bool smooth = at.uses == 2 && RoundLevel(edge.flags) == 0 && met == 2;
            const Point3 made = smooth ? (points[edge.p] + points[edge.q] + F[0] + F[1]) * 0.25f : mid;
            place(edgePoint[e], made);
            if (boxAsMade) box.Add(made);
            if (step) {
                step->edgeRules.push_back(
                    {edge.p, edge.q, smooth ? facePoint[at.first] : -1, smooth ? facePoint[at.second] : -1});
            }
        }
    };
    if (edgeParts <= 1) {
        edgeLoop(0, 0, edgeSlotTotal);
    } else {
        ParallelFor(
            edgeParts,
            [&](int64_t begin, int64_t end) {
                for (int64_t part = begin; part < end; part++) edgeLoop(part, partBound(part), partBound(part + 1));
            },
            1);
        for (const std::vector<int32_t>& later : laterEnds) {
            for (const int32_t end : later) {
                const int e = end >> 1;
                const SSEdge edge = edges[e];
                const EdgeFaces at = edgeFaces[e];
                Point3 mid, F[2];
                const int met = edgeTerms(edge, at, mid, F);
                addToRing(end & 1 ? edge.q : edge.p, e, edge, at, mid, F, met);
            }
        }
    }

    // Vertex points, after the edge points, in point order; tension blends
    // them towards the old points.
    const float keep = 1.0f - tension;
    auto blend = [&](const Point3& W, int v) { return tension != 0.0f ? W * keep + points[v] * tension : W; };
    MeshBlock<int32_t> vertexPoint = Table<int32_t>(pointCount);
    int vertexPoints = 0;
    if (sumsByEdge) {
        const int firstVertexPoint = out->pointCount + edgePoints;
        // Whether point v has a vertex point, and where: the smooth rule
        // over the edges that have faces and the face points met, the crease
        // rule along two sharp edges, and the corner rule (more than two sharp
        // edges) keeping the point where it is.
        auto vertexAt = [&](int v, Point3* at) {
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
                W = (pointsOut[edgePoint[rare.sharpEdges[0]]] + pointsOut[edgePoint[rare.sharpEdges[1]]] + V * 2.0f) *
                    0.25f;
            }
            *at = W;
            return true;
        };
        if (ParallelParts(pointCount, 32768) <= 1) {
            for (int v = 0; v < pointCount; v++) {
                Point3 W;
                vertexPoint[v] = -1;
                if (!vertexAt(v, &W)) continue;
                vertexPoint[v] = firstVertexPoint + vertexPoints++;
                place(vertexPoint[v], blend(W, v));
                if (boxAsMade) box.Add(W);
            }
        } else {
            vertexPoints = NumberInOrder(
                pointCount, firstVertexPoint, [&](int v) { return vertexAt(v, nullptr); }, vertexPoint.get());
            ParallelFor(pointCount, [&](int64_t begin, int64_t end) {
                for (int v = int(begin); v < int(end); v++) {
                    Point3 W;
                    if (vertexPoint[v] >= 0 && vertexAt(v, &W)) place(vertexPoint[v], blend(W, v));
                }
            });
        }
    } else {
        // (Noting the step.) The edges at each point.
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
                // numbered below, their point numbers take the edges' place.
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
                if (vertexPoint[v] >= 0) place(vertexPoint[v], blend(vertexPosition[v], v));
        });
    }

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
        // The box of [begin, end), grown from its first point; whether a
        // coordinate there is not a number.
        struct PartBox {
            Point3 low, high;
            bool unordered = false;
        };
        auto boxOf = [pointsOut](int begin, int end, PartBox& box) {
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
    out->InvalidateGeometry();
    if (step) {
        for (SubdivisionStep::VertexRule& rule : step->vertexRules) {
            if (rule.kind != SubdivisionStep::CREASE) continue;
            rule.a = edgePoint[rule.a];
            rule.b = edgePoint[rule.b];
        }
    }

    // The quads are written straight into the arrays, with their edges
    // numbered as the face builder numbers them: a new edge for each pair of
    // points when first met, its lower point first. A quad's edges join its
    // face point to edge points (spokes, one per face and old edge) and edge
    // points to vertex points (halves, one per old edge and end), so each is
    // found in its slot instead of a search. Face points come before edge
    // points and those before vertex points, so a spoke starts at its face
    // point and a half at its edge point.
    int quadTexCoords[4] = {0, 0, 0, 0};
    int lastQuad[4] = {0, 0, 0, 0};
    bool madeQuad = false;

    // Large meshes write their quads on several threads, numbered as the loop
    // below numbers them. The quads of a face come after those of the faces
    // before it, and so do the edges a face makes: its spokes, and the halves
    // it meets first. A half is met first by the first face at its old edge
    // if that face asks for it, else by the second; every other case (a face
    // whose edges do not join up, a third face at an edge, a long face) is
    // left to that loop.
    const int edgeSlotCount = std::max(edgeCount, 0);
    // Whether corner k of face f (n corners from base) makes a quad, and from what.
    struct QuadCorner {
        int prevEdge, edge, corner, info, a, b, c;
    };
    auto quadAt = [&](int base, int n, int k, QuadCorner& q) {
        q.prevEdge = cornerEdge[base + (k > 0 ? k - 1 : n - 1)];
        q.edge = cornerEdge[base + k];
        q.corner = cornerPoint[base + k];
        q.info = cornerInfo[base + k];
        if (q.prevEdge == 0 || q.edge == 0 || !ValidPoint(q.corner)) return false;
        q.a = edgePoint[q.prevEdge];
        q.b = vertexPoint[q.corner];
        q.c = edgePoint[q.edge];
        return q.a >= 0 && q.b >= 0 && q.c >= 0;
    };
    // The half slot (2 * old edge + end) of the old edge at a corner, -1 when
    // the corner is neither end (the end as cornerInfo gives it).
    auto halfSlot = [](int oldEdge, int end) { return end > 1 ? -1 : 2 * oldEdge + end; };
    // (A mesh small enough for one part takes the loop at once.)
    const bool quadsInParts = ParallelParts(faceCount, facesPerPart) > 1;
    const size_t faceSlots = quadsInParts ? size_t(faceCount) + 1 : 0;
    const size_t halfSlots = quadsInParts ? 2 * static_cast<size_t>(edgeSlotCount) : 0;
    std::vector<int32_t> quadStart(faceSlots, 0), edgeStart(faceSlots, 0);
    // Per half slot: made by the second face at its edge; its place among the
    // edges its face makes.
    std::vector<uint8_t> secondMakes(halfSlots, 0);
    std::vector<int32_t> halfPlace(halfSlots, -1);

    // The edges each face makes, in the order it makes them: per quad the
    // spoke to the previous edge's point, the two halves, the spoke to the
    // next edge's point. visit(slot or -1 for a spoke, old edge, place,
    // made now) for every edge a quad uses; owns(old edge, slot) tells a
    // half this face makes from one made before it.
    auto faceEdges = [&](int f, const auto& owns, const auto& visit, const auto& quad) {
        const int n = faces[f].edgeCount, base = cornerStart[f];
        // This face's spokes (by old edge) and halves (by slot) so far, and their places.
        int32_t spokeEdges[longestFace], spokePlaces[longestFace], halfSlots[2 * longestFace],
            halfPlaces[2 * longestFace];
        int spokeCount = 0, halfCount = 0, made = 0;
        auto spoke = [&](int oldEdge) {
            for (int i = 0; i < spokeCount; i++)
                if (spokeEdges[i] == oldEdge) return visit(-1, oldEdge, spokePlaces[i], false);
            spokeEdges[spokeCount] = oldEdge;
            spokePlaces[spokeCount++] = made;
            return visit(-1, oldEdge, made++, true);
        };
        auto half = [&](int oldEdge, int slot) {
            if (!owns(oldEdge, slot)) return visit(slot, oldEdge, -1, false);
            for (int i = 0; i < halfCount; i++)
                if (halfSlots[i] == slot) return visit(slot, oldEdge, halfPlaces[i], false);
            halfSlots[halfCount] = slot;
            halfPlaces[halfCount++] = made;
            return visit(slot, oldEdge, made++, true);
        };
        QuadCorner q;
        int index = 0;
        for (int k = 0; k < n; k++) {
            if (!quadAt(base, n, k, q)) continue;
            const int e0 = spoke(q.prevEdge);
            const int e1 = half(q.prevEdge, halfSlot(q.prevEdge, (q.info >> 2) & 3));
            const int e2 = half(q.edge, halfSlot(q.edge, q.info & 3));
            const int e3 = spoke(q.edge);
            quad(index++, k, q, e0, e1, e2, e3);
        }
        return made;
    };
    // Whether the first face at an old edge asks for one of its halves.
    auto firstFaceAsks = [&](int oldEdge, int slot) {
        const int g = edgeFaces[oldEdge].first;
        const int n = faces[g].edgeCount, base = cornerStart[g];
        if (n <= 0 || facePoint[g] < 0) return false;
        QuadCorner q;
        for (int k = 0; k < n; k++) {
            if (cornerEdge[base + k] != oldEdge && cornerEdge[base + (k > 0 ? k - 1 : n - 1)] != oldEdge) continue;
            if (!quadAt(base, n, k, q)) continue;
            const int end = cornerEdge[base + k] == oldEdge ? q.info & 3 : (q.info >> 2) & 3;
            if (halfSlot(oldEdge, end) == slot) return true;
        }
        return false;
    };

    std::atomic<bool> leaveToLoop{!quadsInParts};
    std::atomic<int> missingFacePoints{0};
    // Where every face, edge and point has its new point and no face meets
    // an edge twice, a face whose every corner makes a quad from two
    // different ends of each of its edges makes a spoke per corner and the
    // halves of the edges it is first at, in corner order; those faces are
    // told at once, without asking the first face at an edge what it makes.
    // If a face turns out otherwise, every face is told the long way.
    const int edgePointsMade = edgePoints, vertexPointsMade = vertexPoints;
    const bool mayBeFull = !edgeTwiceInFace && everyFacePoint && edgePointsMade == std::max(edgeCount - 1, 0) &&
                           vertexPointsMade == pointCount;
    // Whether face f (n corners from base) makes a quad at every corner from
    // two different ends of each edge.
    auto fullFace = [&](int base, int n) {
        int endBefore = (cornerInfo[base] >> 2) & 3; // the end of the last edge at corner 0
        for (int k = n - 1; k >= 0; k--) {
            const int info = cornerInfo[base + k], end = info & 3, prevEnd = (info >> 2) & 3;
            // (endBefore: the end of this corner's edge at the next corner.)
            if (end > 1 || prevEnd > 1 || end == endBefore || !isOldPoint(cornerPoint[base + k])) return false;
            endBefore = prevEnd;
        }
        return true;
    };
    std::atomic<bool> notFull{false};
    auto planQuads = [&](bool fast) {
        ParallelFor(
            quadsInParts ? faceCount : 0,
            [&](int64_t begin, int64_t end) {
                int missing = 0;
                bool irregular = false;
                for (int f = int(begin); f < int(end) && !irregular; f++) {
                    const int n = faces[f].edgeCount;
                    if (n <= 0) continue;
                    if (facePoint[f] < 0) {
                        missing++;
                        continue;
                    }
                    if (n > longestFace) {
                        irregular = true;
                        break;
                    }
                    if (fast) {
                        const int base = cornerStart[f];
                        if (!fullFace(base, n)) {
                            notFull = true;
                            return;
                        }
                        // The spoke to the last edge's point first, then per
                        // corner the halves it owns and the spoke to its edge's
                        // point (the last corner's made first).
                        int made = 1;
                        for (int k = 0; k < n; k++) {
                            const int info = cornerInfo[base + k];
                            const int prevEdge = cornerEdge[base + (k > 0 ? k - 1 : n - 1)], edge = cornerEdge[base + k];
                            if (edgeFaces[prevEdge].first == f) halfPlace[2 * prevEdge + ((info >> 2) & 3)] = made++;
                            if (edgeFaces[edge].first == f) halfPlace[2 * edge + (info & 3)] = made++;
                            if (k < n - 1) made++;
                        }
                        edgeStart[f + 1] = made;
                        quadStart[f + 1] = n;
                        continue;
                    }
                    int quads = 0;
                    edgeStart[f + 1] = faceEdges(
                        f,
                        [&](int oldEdge, int slot) {
                            if (slot < 0 || (edgeFaces[oldEdge].first != f && edgeFaces[oldEdge].second != f))
                                irregular = true;
                            return irregular || edgeFaces[oldEdge].first == f || !firstFaceAsks(oldEdge, slot);
                        },
                        [&](int slot, int oldEdge, int place, bool madeNow) {
                            if (madeNow && slot >= 0 && !irregular) {
                                halfPlace[slot] = place;
                                if (edgeFaces[oldEdge].first != f) secondMakes[slot] = 1;
                            }
                            return 0;
                        },
                        [&](int, int, const QuadCorner&, int, int, int, int) { quads++; });
                    quadStart[f + 1] = quads;
                }
                if (missing) missingFacePoints += missing;
                if (irregular) leaveToLoop = true;
            },
            facesPerPart);
    };
    planQuads(mayBeFull);
    if (mayBeFull && notFull) {
        std::fill(halfPlace.begin(), halfPlace.end(), -1);
        leaveToLoop = !quadsInParts;
        missingFacePoints = 0;
        planQuads(false);
    }
    const bool everyFaceFull = mayBeFull && !notFull;

    if (!leaveToLoop) {
        // Where each face's quads, pool runs and edges start.
        std::vector<int32_t> poolStart(faceCount + 1, 0);
        edgeStart[0] = 1;
        for (int f = 0; f < faceCount; f++) {
            const int quads = quadStart[f + 1];
            const bool withTexCoords = (faces[f].flags & FACE_HAS_TEXCOORDS) && centreTexCoord[f] >= 0;
            poolStart[f + 1] = poolStart[f] + quads * (withTexCoords ? 8 : 4);
            quadStart[f + 1] += quadStart[f];
            edgeStart[f + 1] += edgeStart[f];
        }

        // The new number of a half: its face's first edge plus its place.
        auto halfNumber = [&](int slot, int oldEdge) {
            const int owner = secondMakes[slot] ? edgeFaces[oldEdge].second : edgeFaces[oldEdge].first;
            return edgeStart[owner] + halfPlace[slot];
        };
        auto halfFlags = [&](int oldEdge) {
            const uint32_t old = edges[oldEdge].flags;
            SSEdge half;
            if (old & EDGE_HIDDEN) half.flags |= EDGE_HIDDEN;
            if (RoundLevel(old) > 0) SetRoundLevel(half, RoundLevel(old) - 1);
            return half.flags;
        };
        SSFace* facesOut = out->faces.get();
        SSEdge* edgesOut = out->edges.get();
        int32_t* poolOut = out->indexPool.get();
        int32_t* nextOut = out->edgeLookupNext.get();
        int32_t* headsOut = out->edgeLookupHeads.get();
        auto texCoordsOf = [&](int f, int k, int n, int* to) {
            to[0] = std::max(centreTexCoord[f], 0);
            to[1] = std::max(cornerMidTexCoord[cornerStart[f] + (k > 0 ? k - 1 : n - 1)], 0);
            to[2] = std::max(GetFaceCornerTexCoord(f, k), 0);
            to[3] = std::max(cornerMidTexCoord[cornerStart[f] + k], 0);
        };
        ParallelFor(
            faceCount,
            [&](int64_t begin, int64_t end) {
                for (int f = int(begin); f < int(end); f++) {
                    if (faces[f].edgeCount <= 0 || facePoint[f] < 0) continue;
                    const int n = faces[f].edgeCount, centre = facePoint[f], firstEdge = edgeStart[f];
                    const uint32_t flags = faces[f].flags & (FACE_SHOW_BACK | FACE_HAS_TEXCOORDS);
                    const bool withTexCoords = (flags & FACE_HAS_TEXCOORDS) && centreTexCoord[f] >= 0;
                    const uint32_t quadFlags = withTexCoords ? flags : flags & ~FACE_HAS_TEXCOORDS;
                    const int material = std::max(faces[f].material, 0), runs = withTexCoords ? 8 : 4;
                    // The record of one of the face's quads, its run at at.
                    auto quadRecord = [&](int at) {
                        SSFace record;
                        record.flags = quadFlags;
                        record.material = material;
                        record.edgeCount = 4;
                        record.faceBase = at;
                        if (withTexCoords) record.texCoordBase = at + 4;
                        return record;
                    };
                    int lastSpoke = 0;
                    if (everyFaceFull) {
                        // Straight from the corners, as told above: a spoke per
                        // corner, the halves of the edges this face is first at.
                        const int base = cornerStart[f];
                        int made = 0;
                        auto spoke = [&](int oldEdge) {
                            const int e = firstEdge + made++;
                            edgesOut[e] = SSEdge{centre, edgePoint[oldEdge], EDGE_HIDDEN};
                            nextOut[e] = lastSpoke;
                            lastSpoke = e;
                            return e;
                        };
                        auto half = [&](int oldEdge, int end) {
                            const int slot = 2 * oldEdge + end;
                            if (edgeFaces[oldEdge].first != f) return edgeStart[edgeFaces[oldEdge].first] + halfPlace[slot];
                            const int e = firstEdge + made++;
                            const int point = end ? edges[oldEdge].q : edges[oldEdge].p;
                            edgesOut[e] = SSEdge{edgePoint[oldEdge], vertexPoint[point], halfFlags(oldEdge)};
                            return e;
                        };
                        const int firstSpoke = spoke(cornerEdge[base + n - 1]);
                        int spokeBefore = firstSpoke;
                        for (int k = 0; k < n; k++) {
                            const int info = cornerInfo[base + k];
                            const int prevEdge = cornerEdge[base + (k > 0 ? k - 1 : n - 1)], edge = cornerEdge[base + k];
                            const int a = edgePoint[prevEdge], b = vertexPoint[cornerPoint[base + k]], c = edgePoint[edge];
                            const int e1 = half(prevEdge, (info >> 2) & 3);
                            const int e2 = half(edge, info & 3);
                            const int e3 = k < n - 1 ? spoke(edge) : firstSpoke;
                            const int at = poolStart[f] + k * runs;
                            facesOut[quadStart[f] + k] = quadRecord(at);
                            int32_t* pool = poolOut + at;
                            pool[0] = spokeBefore;
                            pool[1] = a < b ? e1 : -e1;
                            pool[2] = b < c ? e2 : -e2;
                            pool[3] = -e3;
                            if (withTexCoords) texCoordsOf(f, k, n, pool + 4);
                            spokeBefore = e3;
                        }
                        headsOut[centre] = lastSpoke;
                        continue;
                    }
                    faceEdges(
                        f, [&](int oldEdge, int slot) { return edgeFaces[oldEdge].first == f || secondMakes[slot]; },
                        [&](int slot, int oldEdge, int place, bool madeNow) {
                            if (slot >= 0 && place < 0) return halfNumber(slot, oldEdge);
                            const int e = firstEdge + place;
                            if (!madeNow) return e;
                            if (slot < 0) {
                                // A spoke: from the face point, below every edge point.
                                edgesOut[e] = SSEdge{centre, edgePoint[oldEdge], EDGE_HIDDEN};
                                nextOut[e] = lastSpoke;
                                lastSpoke = e;
                            } else {
                                // A half: from the edge point, below every vertex point.
                                const int end = (slot & 1) ? edges[oldEdge].q : edges[oldEdge].p;
                                edgesOut[e] = SSEdge{edgePoint[oldEdge], vertexPoint[end], halfFlags(oldEdge)};
                            }
                            return e;
                        },
                        [&](int index, int k, const QuadCorner& q, int e0, int e1, int e2, int e3) {
                            const int made = quadStart[f] + index, at = poolStart[f] + index * runs;
                            facesOut[made] = quadRecord(at);
                            int32_t* pool = poolOut + at;
                            pool[0] = e0;
                            pool[1] = q.a < q.b ? e1 : -e1;
                            pool[2] = q.b < q.c ? e2 : -e2;
                            pool[3] = -e3;
                            if (withTexCoords) texCoordsOf(f, k, n, pool + 4);
                        });
                    if (lastSpoke) headsOut[centre] = lastSpoke;
                }
            },
            facesPerPart);

        // The halves of each old edge chain from its point, the later first.
        ParallelFor(
            edgeSlotCount,
            [&](int64_t begin, int64_t end) {
                for (int oldEdge = int(begin); oldEdge < int(end); oldEdge++) {
                    int made[2], count = 0;
                    for (int slot : {2 * oldEdge, 2 * oldEdge + 1})
                        if (halfPlace[slot] >= 0) made[count++] = halfNumber(slot, oldEdge);
                    if (count == 0) continue;
                    if (count == 2 && made[0] > made[1]) std::swap(made[0], made[1]);
                    nextOut[made[0]] = 0;
                    if (count == 2) nextOut[made[1]] = made[0];
                    headsOut[edgePoint[oldEdge]] = made[count - 1];
                }
            },
            facesPerPart);

        for (int i = missingFacePoints; i > 0; i--) ShowMessage("Missing newFacePoint");
        out->faceCount = quadStart[faceCount];
        out->faceBinormals.clear(); // the faces are new, without binormals or mirror links
        out->faceMirrors.clear();
        out->indexCount = poolStart[faceCount];
        if (edgeStart[faceCount] > 1) {
            out->edges[0] = SSEdge{};
            out->edgeCount = edgeStart[faceCount];
        }
        // The last quad, for the face builder below.
        for (int f = faceCount - 1; f >= 0 && !madeQuad; f--) {
            const int n = faces[f].edgeCount;
            if (quadStart[f + 1] == quadStart[f]) continue;
            QuadCorner q;
            for (int k = n - 1; k >= 0; k--) {
                if (!quadAt(cornerStart[f], n, k, q)) continue;
                const int quad[4] = {facePoint[f], q.a, q.b, q.c};
                std::copy(quad, quad + 4, lastQuad);
                if ((faces[f].flags & FACE_HAS_TEXCOORDS) && centreTexCoord[f] >= 0) texCoordsOf(f, k, n, quadTexCoords);
                madeQuad = true;
                break;
            }
        }
    }

    // One face after another, when the parts above could not write them.
    if (leaveToLoop) {
        // Per old edge its halves at the ends p and q, 0 until made.
        struct OldEdgeSlots {
            int32_t half[2];
        };
        MeshBlock<OldEdgeSlots> slots = ZeroTable<OldEdgeSlots>(edgeCount);
        // A face's spokes are found among its own; a face of more corners
        // than longestFace finds them by old edge here (made when first needed).
        struct SpokeSlot {
            int32_t face, spoke;
        };
        MeshBlock<SpokeSlot> longFaceSpokes;
        // The arrays and counts in hand; the mesh's own are set from them
        // around a search (which may add an edge) and at the end.
        SSEdge* edgesOut = out->edges.get();
        int32_t* nextOut = out->edgeLookupNext.get();
        int32_t* headsOut = out->edgeLookupHeads.get();
        SSFace* facesOut = out->faces.get();
        int32_t* poolOut = out->indexPool.get();
        // (Held wider than the entries written, which are then known not to change them.)
        int64_t edgesMade = out->edgeCount, facesMade = out->faceCount, poolUsed = out->indexCount;
        int64_t edgeRoom = out->edgeCapacity, poolRoom = out->indexCapacity;
        auto growEdges = [&] {
            out->edgeCount = int(edgesMade);
            out->GrowEdges();
            edgesOut = out->edges.get();
            nextOut = out->edgeLookupNext.get();
            edgeRoom = out->edgeCapacity;
        };
        // The slot before the first edge, taken back below if no edge is made.
        const bool noEdges = edgesMade == 0;
        if (noEdges) {
            while (edgeRoom < 1) growEdges();
            edgesOut[0] = SSEdge{};
            edgesMade = 1;
        }
        auto newEdge = [&](int lo, int hi, uint32_t flags) {
            if (edgesMade + 1 > edgeRoom) growEdges();
            const int e = int(edgesMade++);
            SSEdge& made = edgesOut[e];
            made.p = lo;
            made.q = hi;
            made.flags = flags;
            nextOut[e] = headsOut[lo];
            headsOut[lo] = e;
            return e;
        };
        // The half of an old edge from its edge point to the vertex point of
        // its end at a corner (as a positive number: edge points come before
        // vertex points); info is the corner's for that old edge, whose
        // hiding and rounding the half takes: sharp edges hand one level
        // less to their halves.
        auto halfEdge = [&](int oldEdge, int end, int edgePt, int vertexPt, int info) {
            if (end > 1) {
                // A face whose edges do not join up: search.
                out->edgeCount = int(edgesMade);
                const int e = out->FindOrAddEdge(edgePt, vertexPt);
                edgesMade = out->edgeCount;
                edgesOut = out->edges.get();
                nextOut = out->edgeLookupNext.get();
                edgeRoom = out->edgeCapacity;
                SSEdge& half = edgesOut[e];
                if (info & 0x10) half.flags |= EDGE_HIDDEN;
                if (info >> 5) SetRoundLevel(half, (info >> 5) - 1);
                return e;
            }
            int32_t& half = slots[oldEdge].half[end];
            if (half == 0) {
                const uint32_t flags = (info & 0x10 ? EDGE_HIDDEN : 0) |
                                       (info >> 5 ? uint32_t((info >> 5) - 1) << EDGE_ROUND_LEVEL_SHIFT : 0);
                half = newEdge(edgePt, vertexPt, flags);
            }
            return half;
        };
        // Where every old edge and point has its new point, their numbers
        // follow from the old ones without a look in the tables.
        const int firstEdgePoint = out->pointCount - vertexPoints - edgePoints;
        const int firstVertexPoint = out->pointCount - vertexPoints;
        const bool everyEdgePoint = edgePoints == std::max(edgeCount - 1, 0);
        const bool everyVertexPoint = vertexPoints == pointCount;
        auto edgePointOf = [&](int e) { return everyEdgePoint ? firstEdgePoint + e - 1 : int(edgePoint[e]); };
        auto vertexPointOf = [&](int v) { return everyVertexPoint ? firstVertexPoint + v : int(vertexPoint[v]); };
        int lastFace = -1, lastCorner = 0;
        for (int f = 0; f < faceCount; f++) {
            const int n = faces[f].edgeCount;
            if (n <= 0) continue;
            const int centre = facePoint[f];
            if (centre < 0) {
                ShowMessage("Missing newFacePoint");
                continue;
            }
            const uint32_t flags = faces[f].flags & (FACE_SHOW_BACK | FACE_HAS_TEXCOORDS);
            const bool withTexCoords = (flags & FACE_HAS_TEXCOORDS) && centreTexCoord[f] >= 0;
            const uint32_t quadFlags = withTexCoords ? flags : flags & ~FACE_HAS_TEXCOORDS;
            const int runs = withTexCoords ? 8 : 4;
            const int base = cornerStart[f];
            SSFace face;
            face.flags = quadFlags;
            face.material = std::max(faces[f].material, 0);
            face.edgeCount = 4;
            // The spoke to an old edge's point, one per face and old edge
            // (inner edges are hidden).
            int32_t spokeEdges[longestFace], spokes[longestFace];
            int spokeCount = 0;
            if (n > longestFace && !longFaceSpokes)
                longFaceSpokes = Table<SpokeSlot>(edgeCount, SpokeSlot{-1, 0});
            auto spokeEdge = [&](int oldEdge, int point) {
                if (n > longestFace) {
                    SpokeSlot& slot = longFaceSpokes[oldEdge];
                    if (slot.face != f) {
                        slot.face = f;
                        slot.spoke = newEdge(centre, point, EDGE_HIDDEN);
                    }
                    return int(slot.spoke);
                }
                for (int i = 0; i < spokeCount; i++)
                    if (spokeEdges[i] == oldEdge) return int(spokes[i]);
                spokeEdges[spokeCount] = oldEdge;
                return int(spokes[spokeCount++] = newEdge(centre, point, EDGE_HIDDEN));
            };
            // Where no face meets an edge twice, the spoke a quad starts
            // with is the one the quad before it ended with, and the last
            // quad ends with the one the first started with.
            int lastSpoke = 0, firstSpoke = 0;
            for (int k = 0, prev = n - 1; k < n; prev = k++) {
                const int prevEdge = cornerEdge[base + prev];
                const int edge = cornerEdge[base + k];
                const int corner = cornerPoint[base + k];
                const int spokeBefore = lastSpoke;
                lastSpoke = 0;
                if (prevEdge == 0 || edge == 0 || !isOldPoint(corner)) continue;
                const int a = edgePointOf(prevEdge), b = vertexPointOf(corner), c = edgePointOf(edge);
                if (a < 0 || b < 0 || c < 0) continue;

                // Edges in the order the builder meets them: centre-a, a-b, b-c, c-centre.
                const int info = cornerInfo[base + k], prevInfo = cornerInfo[base + prev];
                // (The spokes run out of and into the face point, the first
                // half towards the vertex point and the second away from it.)
                const int e0 = edgeTwiceInFace ? spokeEdge(prevEdge, a)
                               : spokeBefore   ? spokeBefore
                                               : newEdge(centre, a, EDGE_HIDDEN);
                if (k == 0) firstSpoke = e0;
                const int e1 = halfEdge(prevEdge, (info >> 2) & 3, a, b, prevInfo);
                const int e2 = -halfEdge(edge, info & 3, c, b, info);
                const int spokeAfter = edgeTwiceInFace              ? spokeEdge(edge, c)
                                       : k == n - 1 && firstSpoke ? firstSpoke
                                                                  : newEdge(centre, c, EDGE_HIDDEN);
                lastSpoke = spokeAfter;
                const int e3 = -spokeAfter;

                if (poolUsed + runs > poolRoom) {
                    out->indexCount = int(poolUsed);
                    out->ReserveCapacity(0, 0, 0, int(poolUsed + poolUsed / 2 + runs));
                    poolOut = out->indexPool.get();
                    poolRoom = out->indexCapacity;
                }
                int32_t* pool = poolOut + poolUsed;
                // The whole record in one store.
                SSFace record = face;
                record.faceBase = int(poolUsed);
                if (withTexCoords) record.texCoordBase = int(poolUsed) + 4;
                facesOut[facesMade++] = record;
                pool[0] = e0;
                pool[1] = e1;
                pool[2] = e2;
                pool[3] = e3;
                if (withTexCoords) {
                    pool[4] = std::max(centreTexCoord[f], 0);
                    pool[5] = std::max(cornerMidTexCoord[base + prev], 0);
                    pool[6] = std::max(GetFaceCornerTexCoord(f, k), 0);
                    pool[7] = std::max(cornerMidTexCoord[base + k], 0);
                }
                poolUsed += runs;
                lastFace = f;
                lastCorner = k;
            }
        }
        out->edgeCount = noEdges && edgesMade == 1 ? 0 : int(edgesMade);
        out->faceCount = int(facesMade);
        out->faceBinormals.clear(); // the faces are new, without binormals or mirror links
        out->faceMirrors.clear();
        out->indexCount = int(poolUsed);
        // The last quad, for the face builder below.
        if (lastFace >= 0) {
            const int f = lastFace, k = lastCorner, n = faces[f].edgeCount, base = cornerStart[f];
            const int prev = k > 0 ? k - 1 : n - 1;
            const int quad[4] = {facePoint[f], edgePoint[cornerEdge[base + prev]], vertexPoint[cornerPoint[base + k]],
                                 edgePoint[cornerEdge[base + k]]};
            std::copy(quad, quad + 4, lastQuad);
            if ((faces[f].flags & FACE_HAS_TEXCOORDS) && centreTexCoord[f] >= 0) {
                quadTexCoords[0] = std::max(centreTexCoord[f], 0);
                quadTexCoords[1] = std::max(cornerMidTexCoord[base + prev], 0);
                quadTexCoords[2] = std::max(GetFaceCornerTexCoord(f, k), 0);
                quadTexCoords[3] = std::max(cornerMidTexCoord[base + k], 0);
            }
            madeQuad = true;
        }
    }
    // The shared face builder is left as closing the last quad leaves it.
    if (madeQuad) {
        SSFaceBuilder& builder = theFaceBuilder;
        builder.mesh = out.get();
        builder.faceIndex = out->faceCount;
        builder.ReserveCorners(4);
        builder.cornerCount = 4;
        builder.currentNormal = builder.currentBinormal = 0;
        builder.currentTexCoord = quadTexCoords[3];
        for (int i = 0; i < 4; i++) {
            builder.cornerPoints[i] = lastQuad[i];
            builder.cornerNormals[i] = builder.cornerBinormals[i] = 0;
            builder.cornerTexCoords[i] = quadTexCoords[i];
        }
    }
    return out;
}

// The sums are taken in Subdivide's order, so the points come out the same
// to the last bit.
void SubdivisionStep::MakePoints(const Point3* oldPoints, Point3* newPoints) const
{
    // Face points.
    const size_t faces = faceStart.size() - 1;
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
        edgePoints[j] = rule.f1 >= 0 ? (P + Q + newPoints[rule.f1] + newPoints[rule.f2]) * 0.25f : (P + Q) * 0.5f;
    }

    // Vertex points.
    Point3* vertexPoints = edgePoints + edgeCount;
    const float keep = 1.0f - tension;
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
            W = ((R / fn) * 2.0f + S / static_cast<float>(faceTo - faceFrom) + V * (fn - 3.0f)) / fn;
        } else if (rule.kind == CREASE) {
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

std::unique_ptr<SimpleSolid> SubdivisionSteps::Build(const SimpleSolid& cage, int levels, float tension)
{
    steps.assign(static_cast<size_t>(std::max(levels, 0)), SubdivisionStep{});
    if (steps.empty()) return nullptr;
    std::unique_ptr<SimpleSolid> made = cage.Subdivide(tension, &steps[0]);
    for (size_t level = 1; level < steps.size(); level++) made = made->Subdivide(tension, &steps[level]);
    return made;
}

bool SubdivisionSteps::UpdatePoints(const SimpleSolid& cage, SimpleSolid& subdivided)
{
    if (steps.empty() || cage.pointCount != steps.front().oldPointCount ||
        subdivided.pointCount != steps.back().NewPointCount())
        return false;
    const Point3* from = cage.points.get();
    for (size_t level = 0; level < steps.size(); level++) {
        Point3* to = subdivided.points.get();
        if (level + 1 < steps.size()) {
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
