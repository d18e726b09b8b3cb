// The quads of one smoothing step, written straight into the arrays, with
// their edges numbered as the face builder numbers them: a new edge for each
// pair of points when first met, its lower point first. A quad's edges join
// its face point to edge points (spokes, one per face and old edge) and edge
// points to vertex points (halves, one per old edge and end), so each is
// found in its slot instead of a search. Face points come before edge points
// and those before vertex points, so a spoke starts at its face point and a
// half at its edge point.
#include "mesh/SubdivisionPasses.h"

#include "foundation/Messages.h"
#include "foundation/Parallel.h"

#include <algorithm>
#include <atomic>
#include <vector>

namespace subdivision {

// Whether corner k of face f (n corners from base) makes a quad, and from what.
bool Passes::QuadAt(int base, int n, int k, QuadCorner& q) const
{
    q.prevEdge = cornerEdge[base + (k > 0 ? k - 1 : n - 1)];
    q.edge = cornerEdge[base + k];
    q.corner = cornerPoint[base + k];
    q.info = cornerInfo[base + k];
    if (q.prevEdge == 0 || q.edge == 0 || !ValidPoint(q.corner)) return false;
    q.a = edgePoint[q.prevEdge];
    q.b = vertexPoint[q.corner];
    q.c = edgePoint[q.edge];
    return q.a >= 0 && q.b >= 0 && q.c >= 0;
}

// The edges each face makes, in the order it makes them: per quad the
// spoke to the previous edge's point, the two halves, the spoke to the
// next edge's point. visit(slot or -1 for a spoke, old edge, place,
// made now) for every edge a quad uses; owns(old edge, slot) tells a
// half this face makes from one made before it; quad(index, corner, the
// corner's QuadCorner, its four edges) for each quad. The count made.
template <class Owns, class Visit, class Quad>
int Passes::FaceEdges(int f, const Owns& owns, const Visit& visit, const Quad& quad) const
{
    const int n = faces[f].edgeCount, base = cornerStart[f];
    // This face's spokes (by old edge) and halves (by slot) so far, and their places.
    int32_t spokeEdges[longestFace], spokePlaces[longestFace], halfSlots[2 * longestFace], halfPlaces[2 * longestFace];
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
        if (!QuadAt(base, n, k, q)) continue;
        const int e0 = spoke(q.prevEdge);
        const int e1 = half(q.prevEdge, HalfSlot(q.prevEdge, (q.info >> 2) & 3));
        const int e2 = half(q.edge, HalfSlot(q.edge, q.info & 3));
        const int e3 = spoke(q.edge);
        quad(index++, k, q, e0, e1, e2, e3);
    }
    return made;
}

// Whether the first face at an old edge asks for one of its halves.
bool Passes::FirstFaceAsks(int oldEdge, int slot) const
{
    const int g = edgeFaces[oldEdge].first;
    const int n = faces[g].edgeCount, base = cornerStart[g];
    if (n <= 0 || facePoint[g] < 0) return false;
    QuadCorner q;
    for (int k = 0; k < n; k++) {
        if (cornerEdge[base + k] != oldEdge && cornerEdge[base + (k > 0 ? k - 1 : n - 1)] != oldEdge) continue;
        if (!QuadAt(base, n, k, q)) continue;
        const int end = cornerEdge[base + k] == oldEdge ? q.info & 3 : (q.info >> 2) & 3;
        if (HalfSlot(oldEdge, end) == slot) return true;
    }
    return false;
}

// Whether face f (n corners from base) makes a quad at every corner from
// two different ends of each edge.
bool Passes::FullFace(int base, int n) const
{
    int endBefore = (cornerInfo[base] >> 2) & 3; // the end of the last edge at corner 0
    for (int k = n - 1; k >= 0; k--) {
        const int info = cornerInfo[base + k], end = info & 3, prevEnd = (info >> 2) & 3;
        // (endBefore: the end of this corner's edge at the next corner.)
        if (end > 1 || prevEnd > 1 || end == endBefore || !IsOldPoint(cornerPoint[base + k])) return false;
        endBefore = prevEnd;
    }
    return true;
}

// The quads of a face come after those of the faces before it, and so do
// the edges a face makes: its spokes, and the halves it meets first. A half
// is met first by the first face at its old edge if that face asks for it,
// else by the second; every other case (a face whose edges do not join up, a
// third face at an edge, a long face) is left to WriteQuadsInOrder.
void Passes::PlanQuads()
{
    const int edgeSlotCount = std::max(edgeCount, 0);
    // (A mesh small enough for one part takes the loop at once.)
    quadsInParts = ParallelParts(faceCount, facesPerPart) > 1;
    const size_t faceSlots = quadsInParts ? size_t(faceCount) + 1 : 0;
    const size_t halfSlots = quadsInParts ? 2 * static_cast<size_t>(edgeSlotCount) : 0;
    quadStart.assign(faceSlots, 0);
    edgeStart.assign(faceSlots, 0);
    secondMakes.assign(halfSlots, 0);
    halfPlace.assign(halfSlots, -1);
    leaveToLoop = !quadsInParts;
    missingFacePoints = 0;
    // Where every face, edge and point has its new point and no face meets
    // an edge twice, a face whose every corner makes a quad from two
    // different ends of each of its edges makes a spoke per corner and the
    // halves of the edges it is first at, in corner order; those faces are
    // told at once, without asking the first face at an edge what it makes.
    // If a face turns out otherwise, every face is told the long way.
    mayBeFull = !edgeTwiceInFace && everyFacePoint && edgePoints == std::max(edgeCount - 1, 0) &&
                vertexPoints == pointCount;
    auto plan = [&](bool fast) {
        ParallelFor(
            quadsInParts ? faceCount : 0, [&](int64_t begin, int64_t end) { PlanFaces(begin, end, fast); },
            facesPerPart);
    };
    plan(mayBeFull);
    if (mayBeFull && notFull) {
        std::fill(halfPlace.begin(), halfPlace.end(), -1);
        leaveToLoop = !quadsInParts;
        missingFacePoints = 0;
        plan(false);
    }
    everyFaceFull = mayBeFull && !notFull;
}

// The quads and edges of faces [begin, end); fast: each face the short way
// (notFull set, and the part left, at the first face that is not full).
void Passes::PlanFaces(int64_t begin, int64_t end, bool fast)
{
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
            if (!FullFace(base, n)) {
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
        edgeStart[f + 1] = FaceEdges(
            f,
            [&](int oldEdge, int slot) {
                if (slot < 0 || (edgeFaces[oldEdge].first != f && edgeFaces[oldEdge].second != f)) irregular = true;
                return irregular || edgeFaces[oldEdge].first == f || !FirstFaceAsks(oldEdge, slot);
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
}

// The new number of a half: its face's first edge plus its place.
int Passes::HalfNumber(int slot, int oldEdge) const
{
    const int owner = secondMakes[slot] ? edgeFaces[oldEdge].second : edgeFaces[oldEdge].first;
    return edgeStart[owner] + halfPlace[slot];
}

// The flags of an old edge's halves: its hiding, and one rounding level less.
uint32_t Passes::HalfFlags(int oldEdge) const
{
    const uint32_t old = edges[oldEdge].flags;
    SSEdge half;
    if (old & EDGE_HIDDEN) half.flags |= EDGE_HIDDEN;
    if (RoundLevel(old) > 0) SetRoundLevel(half, RoundLevel(old) - 1);
    return half.flags;
}

// The texture coordinates of the quad at corner k of face f (n corners).
void Passes::TexCoordsOf(int f, int k, int n, int* to) const
{
    to[0] = std::max(centreTexCoord[f], 0);
    to[1] = std::max(cornerMidTexCoord[cornerStart[f] + (k > 0 ? k - 1 : n - 1)], 0);
    to[2] = std::max(in.GetFaceCornerTexCoord(f, k), 0);
    to[3] = std::max(cornerMidTexCoord[cornerStart[f] + k], 0);
}

// The record of a quad whose pool runs start at at, from its face's style
// (flags and material).
static SSFace QuadRecord(const SSFace& style, int at, bool withTexCoords)
{
    SSFace record;
    record.flags = style.flags;
    record.material = style.material;
    record.edgeCount = 4;
    record.faceBase = at;
    if (withTexCoords) record.texCoordBase = at + 4;
    return record;
}

void Passes::WriteQuadsInParts()
{
    // Where each face's quads, pool runs and edges start.
    poolStart.assign(faceCount + 1, 0);
    edgeStart[0] = 1;
    for (int f = 0; f < faceCount; f++) {
        const int quads = quadStart[f + 1];
        const bool withTexCoords = (faces[f].flags & FACE_HAS_TEXCOORDS) && centreTexCoord[f] >= 0;
        poolStart[f + 1] = poolStart[f] + quads * (withTexCoords ? 8 : 4);
        quadStart[f + 1] += quadStart[f];
        edgeStart[f + 1] += edgeStart[f];
    }
    facesOut = out->faces.get();
    edgesOut = out->edges.get();
    poolOut = out->indexPool.get();
    nextOut = out->edgeLookupNext.get();
    headsOut = out->edgeLookupHeads.get();
    ParallelFor(
        faceCount,
        [&](int64_t begin, int64_t end) {
            for (int f = int(begin); f < int(end); f++) WriteFaceQuads(f);
        },
        facesPerPart);
    ParallelFor(
        std::max(edgeCount, 0), [&](int64_t begin, int64_t end) { ChainHalves(begin, end); }, facesPerPart);

    for (int i = missingFacePoints; i > 0; i--) ShowMessage("Missing newFacePoint");
    out->faceCount = quadStart[faceCount];
    out->faceBinormals.clear(); // the faces are new, without binormals or mirror links
    out->faceMirrors.clear();
    out->indexCount = poolStart[faceCount];
    if (edgeStart[faceCount] > 1) {
        out->edges[0] = SSEdge{};
        out->edgeCount = edgeStart[faceCount];
    }
    // The last quad, for the face builder.
    for (int f = faceCount - 1; f >= 0 && !madeQuad; f--) {
        const int n = faces[f].edgeCount;
        if (quadStart[f + 1] == quadStart[f]) continue;
        QuadCorner q;
        for (int k = n - 1; k >= 0; k--) {
            if (!QuadAt(cornerStart[f], n, k, q)) continue;
            const int quad[4] = {facePoint[f], q.a, q.b, q.c};
            std::copy(quad, quad + 4, lastQuad);
            if ((faces[f].flags & FACE_HAS_TEXCOORDS) && centreTexCoord[f] >= 0) TexCoordsOf(f, k, n, quadTexCoords);
            madeQuad = true;
            break;
        }
    }
}

// The quads of face f and the edges it makes, where PlanQuads placed them.
void Passes::WriteFaceQuads(int f)
{
    if (faces[f].edgeCount <= 0 || facePoint[f] < 0) return;
    const int n = faces[f].edgeCount, centre = facePoint[f], firstEdge = edgeStart[f];
    const uint32_t flags = faces[f].flags & (FACE_SHOW_BACK | FACE_HAS_TEXCOORDS);
    const bool withTexCoords = (flags & FACE_HAS_TEXCOORDS) && centreTexCoord[f] >= 0;
    SSFace style;
    style.flags = withTexCoords ? flags : flags & ~FACE_HAS_TEXCOORDS;
    style.material = std::max(faces[f].material, 0);
    const int runs = withTexCoords ? 8 : 4;
    int lastSpoke = 0;
    if (everyFaceFull) {
        WriteFullFace(f, firstEdge, runs, style, lastSpoke);
        headsOut[centre] = lastSpoke;
        return;
    }
    FaceEdges(
        f, [&](int oldEdge, int slot) { return edgeFaces[oldEdge].first == f || secondMakes[slot]; },
        [&](int slot, int oldEdge, int place, bool madeNow) {
            if (slot >= 0 && place < 0) return HalfNumber(slot, oldEdge);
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
                edgesOut[e] = SSEdge{edgePoint[oldEdge], vertexPoint[end], HalfFlags(oldEdge)};
            }
            return e;
        },
        [&](int index, int k, const QuadCorner& q, int e0, int e1, int e2, int e3) {
            const int made = quadStart[f] + index, at = poolStart[f] + index * runs;
            facesOut[made] = QuadRecord(style, at, withTexCoords);
            int32_t* pool = poolOut + at;
            pool[0] = e0;
            pool[1] = q.a < q.b ? e1 : -e1;
            pool[2] = q.b < q.c ? e2 : -e2;
            pool[3] = -e3;
            if (withTexCoords) TexCoordsOf(f, k, n, pool + 4);
        });
    if (lastSpoke) headsOut[centre] = lastSpoke;
}

// A face told the short way, straight from the corners: a spoke per corner,
// the halves of the edges this face is first at.
void Passes::WriteFullFace(int f, int firstEdge, int runs, const SSFace& style, int& lastSpoke)
{
    const int n = faces[f].edgeCount, centre = facePoint[f], base = cornerStart[f];
    const bool withTexCoords = runs == 8;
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
        edgesOut[e] = SSEdge{edgePoint[oldEdge], vertexPoint[point], HalfFlags(oldEdge)};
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
        facesOut[quadStart[f] + k] = QuadRecord(style, at, withTexCoords);
        int32_t* pool = poolOut + at;
        pool[0] = spokeBefore;
        pool[1] = a < b ? e1 : -e1;
        pool[2] = b < c ? e2 : -e2;
        pool[3] = -e3;
        if (withTexCoords) TexCoordsOf(f, k, n, pool + 4);
        spokeBefore = e3;
    }
}

// The halves of each old edge in [begin, end) chain from its point, the later first.
void Passes::ChainHalves(int64_t begin, int64_t end)
{
    for (int oldEdge = int(begin); oldEdge < int(end); oldEdge++) {
        int made[2], count = 0;
        for (int slot : {2 * oldEdge, 2 * oldEdge + 1})
            if (halfPlace[slot] >= 0) made[count++] = HalfNumber(slot, oldEdge);
        if (count == 0) continue;
        if (count == 2 && made[0] > made[1]) std::swap(made[0], made[1]);
        nextOut[made[0]] = 0;
        if (count == 2) nextOut[made[1]] = made[0];
        headsOut[edgePoint[oldEdge]] = made[count - 1];
    }
}

namespace {

// Writing the quads one face after another: out's arrays and counts in hand
// (the mesh's own are set from them around a search, which may add an edge,
// and at the end), and the edges made so far by old edge.
struct QuadsInOrder {
    explicit QuadsInOrder(Passes& passes);
    void WriteFace(int f);
    void Finish();

    Passes& w;
    SimpleSolid* const out;
    // Per old edge its halves at the ends p and q, 0 until made.
    struct OldEdgeSlots {
        int32_t half[2];
    };
    MeshBlock<OldEdgeSlots> slots;
    // A face's spokes are found among its own; a face of more corners
    // than longestFace finds them by old edge here (made when first needed).
    struct SpokeSlot {
        int32_t face, spoke;
    };
    MeshBlock<SpokeSlot> longFaceSpokes;
    SSEdge* edgesOut;
    int32_t* nextOut;
    int32_t* headsOut;
    SSFace* facesOut;
    int32_t* poolOut;
    // (Held wider than the entries written, which are then known not to change them.)
    int64_t edgesMade, facesMade, poolUsed;
    int64_t edgeRoom, poolRoom;
    bool noEdges; // the slot before the first edge taken here, taken back if no edge is made
    // Where every old edge and point has its new point, their numbers
    // follow from the old ones without a look in the tables.
    int firstEdgePoint, firstVertexPoint;
    bool everyEdgePoint, everyVertexPoint;
    int lastFace = -1, lastCorner = 0;

    void GrowEdges();
    int NewEdge(int lo, int hi, uint32_t flags);
    int HalfEdge(int oldEdge, int end, int edgePt, int vertexPt, int info);
    int EdgePointOf(int e) const { return everyEdgePoint ? firstEdgePoint + e - 1 : int(w.edgePoint[e]); }
    int VertexPointOf(int v) const { return everyVertexPoint ? firstVertexPoint + v : int(w.vertexPoint[v]); }
};

QuadsInOrder::QuadsInOrder(Passes& passes)
    : w(passes), out(passes.out.get()), slots(ZeroTable<OldEdgeSlots>(passes.edgeCount)),
      edgesOut(out->edges.get()), nextOut(out->edgeLookupNext.get()), headsOut(out->edgeLookupHeads.get()),
      facesOut(out->faces.get()), poolOut(out->indexPool.get()), edgesMade(out->edgeCount),
      facesMade(out->faceCount), poolUsed(out->indexCount), edgeRoom(out->edgeCapacity),
      poolRoom(out->indexCapacity), noEdges(edgesMade == 0),
      firstEdgePoint(out->pointCount - passes.vertexPoints - passes.edgePoints),
      firstVertexPoint(out->pointCount - passes.vertexPoints),
      everyEdgePoint(passes.edgePoints == std::max(passes.edgeCount - 1, 0)),
      everyVertexPoint(passes.vertexPoints == passes.pointCount)
{
    if (noEdges) {
        while (edgeRoom < 1) GrowEdges();
        edgesOut[0] = SSEdge{};
        edgesMade = 1;
    }
}

// Half as much room again, as adding an edge to the mesh makes.
void QuadsInOrder::GrowEdges()
{
    out->edgeCount = int(edgesMade);
    out->ReserveCapacity(0, (out->edgeCapacity + out->edgeCapacity / 2 + 8) & ~7, 0, 0);
    edgesOut = out->edges.get();
    nextOut = out->edgeLookupNext.get();
    edgeRoom = out->edgeCapacity;
}

int QuadsInOrder::NewEdge(int lo, int hi, uint32_t flags)
{
    if (edgesMade + 1 > edgeRoom) GrowEdges();
    const int e = int(edgesMade++);
    SSEdge& made = edgesOut[e];
    made.p = lo;
    made.q = hi;
    made.flags = flags;
    nextOut[e] = headsOut[lo];
    headsOut[lo] = e;
    return e;
}

// The half of an old edge from its edge point to the vertex point of its
// end at a corner (as a positive number: edge points come before vertex
// points); info is the corner's for that old edge, whose hiding and
// rounding the half takes: sharp edges hand one level less to their halves.
int QuadsInOrder::HalfEdge(int oldEdge, int end, int edgePt, int vertexPt, int info)
{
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
        const uint32_t flags =
            (info & 0x10 ? EDGE_HIDDEN : 0) | (info >> 5 ? uint32_t((info >> 5) - 1) << EDGE_ROUND_LEVEL_SHIFT : 0);
        half = NewEdge(edgePt, vertexPt, flags);
    }
    return half;
}

void QuadsInOrder::WriteFace(int f)
{
    // (The given arrays in hand.)
    const SSFace* const faces = w.faces;
    const int32_t* const cornerEdge = w.cornerEdge.get();
    const int32_t* const cornerPoint = w.cornerPoint.get();
    const uint8_t* const cornerInfo = w.cornerInfo.get();
    const int32_t* const centreTexCoord = w.centreTexCoord.data();
    const int32_t* const cornerMidTexCoord = w.cornerMidTexCoord.data();
    const int n = faces[f].edgeCount;
    if (n <= 0) return;
    const int centre = w.facePoint[f];
    if (centre < 0) {
        ShowMessage("Missing newFacePoint");
        return;
    }
    const uint32_t flags = faces[f].flags & (FACE_SHOW_BACK | FACE_HAS_TEXCOORDS);
    const bool withTexCoords = (flags & FACE_HAS_TEXCOORDS) && centreTexCoord[f] >= 0;
    const uint32_t quadFlags = withTexCoords ? flags : flags & ~FACE_HAS_TEXCOORDS;
    const int runs = withTexCoords ? 8 : 4;
    const int base = w.cornerStart[f];
    SSFace face;
    face.flags = quadFlags;
    face.material = std::max(faces[f].material, 0);
    face.edgeCount = 4;
    // The spoke to an old edge's point, one per face and old edge
    // (inner edges are hidden).
    int32_t spokeEdges[longestFace], spokes[longestFace];
    int spokeCount = 0;
    if (n > longestFace && !longFaceSpokes) longFaceSpokes = Table<SpokeSlot>(w.edgeCount, SpokeSlot{-1, 0});
    auto spokeEdge = [&](int oldEdge, int point) {
        if (n > longestFace) {
            SpokeSlot& slot = longFaceSpokes[oldEdge];
            if (slot.face != f) {
                slot.face = f;
                slot.spoke = NewEdge(centre, point, EDGE_HIDDEN);
            }
            return int(slot.spoke);
        }
        for (int i = 0; i < spokeCount; i++)
            if (spokeEdges[i] == oldEdge) return int(spokes[i]);
        spokeEdges[spokeCount] = oldEdge;
        return int(spokes[spokeCount++] = NewEdge(centre, point, EDGE_HIDDEN));
    };
    // Where no face meets an edge twice, the spoke a quad starts
    // with is the one the quad before it ended with, and the last
    // quad ends with the one the first started with.
    const bool edgeTwiceInFace = w.edgeTwiceInFace;
    int lastSpoke = 0, firstSpoke = 0;
    for (int k = 0, prev = n - 1; k < n; prev = k++) {
        const int prevEdge = cornerEdge[base + prev];
        const int edge = cornerEdge[base + k];
        const int corner = cornerPoint[base + k];
        const int spokeBefore = lastSpoke;
        lastSpoke = 0;
        if (prevEdge == 0 || edge == 0 || !w.IsOldPoint(corner)) continue;
        const int a = EdgePointOf(prevEdge), b = VertexPointOf(corner), c = EdgePointOf(edge);
        if (a < 0 || b < 0 || c < 0) continue;

        // Edges in the order the builder meets them: centre-a, a-b, b-c, c-centre.
        const int info = cornerInfo[base + k], prevInfo = cornerInfo[base + prev];
        // (The spokes run out of and into the face point, the first
        // half towards the vertex point and the second away from it.)
        const int e0 = edgeTwiceInFace ? spokeEdge(prevEdge, a)
                       : spokeBefore   ? spokeBefore
                                       : NewEdge(centre, a, EDGE_HIDDEN);
        if (k == 0) firstSpoke = e0;
        const int e1 = HalfEdge(prevEdge, (info >> 2) & 3, a, b, prevInfo);
        const int e2 = -HalfEdge(edge, info & 3, c, b, info);
        const int spokeAfter = edgeTwiceInFace              ? spokeEdge(edge, c)
                               : k == n - 1 && firstSpoke ? firstSpoke
                                                          : NewEdge(centre, c, EDGE_HIDDEN);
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
            pool[6] = std::max(w.in.GetFaceCornerTexCoord(f, k), 0);
            pool[7] = std::max(cornerMidTexCoord[base + k], 0);
        }
        poolUsed += runs;
        lastFace = f;
        lastCorner = k;
    }
}

void QuadsInOrder::Finish()
{
    out->edgeCount = noEdges && edgesMade == 1 ? 0 : int(edgesMade);
    out->faceCount = int(facesMade);
    out->faceBinormals.clear(); // the faces are new, without binormals or mirror links
    out->faceMirrors.clear();
    out->indexCount = int(poolUsed);
    // The last quad, for the face builder.
    if (lastFace < 0) return;
    const int f = lastFace, k = lastCorner, n = w.faces[f].edgeCount, base = w.cornerStart[f];
    const int prev = k > 0 ? k - 1 : n - 1;
    const int quad[4] = {w.facePoint[f], w.edgePoint[w.cornerEdge[base + prev]],
                         w.vertexPoint[w.cornerPoint[base + k]], w.edgePoint[w.cornerEdge[base + k]]};
    std::copy(quad, quad + 4, w.lastQuad);
    if ((w.faces[f].flags & FACE_HAS_TEXCOORDS) && w.centreTexCoord[f] >= 0) w.TexCoordsOf(f, k, n, w.quadTexCoords);
    w.madeQuad = true;
}

} // namespace

// One face after another, when the parts could not write them.
void Passes::WriteQuadsInOrder()
{
    QuadsInOrder writer(*this);
    for (int f = 0; f < faceCount; f++) writer.WriteFace(f);
    writer.Finish();
}

// The shared face builder is left as closing the last quad leaves it.
void Passes::LeaveFaceBuilder()
{
    if (!madeQuad) return;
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

} // namespace subdivision
