// The passes of one smoothing step (SimpleSolid::Subdivide) over one record.
// The passes run in the order the record lists them; each reads the given
// mesh and what the passes before it wrote, and writes the fields listed
// under its own name and its part of the new mesh. (Subdivide.cpp makes the
// points, SubdivideQuads.cpp the quads.)
#pragma once

#include "mesh/SimpleSolid.h"
#include "mesh/SubdivisionSteps.h"

#include <algorithm>
#include <atomic>
#include <cstdlib>
#include <memory>
#include <new>
#include <type_traits>
#include <vector>

namespace subdivision {

inline int RoundLevel(uint32_t flags) { return static_cast<int>((flags & EDGE_ROUND_LEVEL) >> EDGE_ROUND_LEVEL_SHIFT); }

inline void SetRoundLevel(SSEdge& edge, int level)
{
    level = std::clamp(level, 0, 7);
    edge.flags = (edge.flags & ~EDGE_ROUND_LEVEL) | (static_cast<uint32_t>(level) << EDGE_ROUND_LEVEL_SHIFT);
}

// Faces of more corners are left to the loop that writes one face after
// another (WriteQuadsInOrder); parts of faces for the loops over them.
constexpr int longestFace = 64;
constexpr int64_t facesPerPart = 8192;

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

// The faces at an edge, as BuildEdgeFaceTable gives them: the first two
// faces that use it and how many corners do, a face whose corners run out
// of the pool counting for none. (In one record: the passes read them together.)
struct EdgeFaces {
    int32_t first, second, uses;
};

// The box of the new points as adding them one by one gives it.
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
};

// Per point its sums and counts in 32 bytes, two to a cache line: the rarer
// counts (edges without faces, sharp edges, edges of more than two faces) go
// in a second table, read only for a point whose ring says it has an entry there.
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

// Whether a corner makes a quad, and from what: the edges before and at
// it, its point and its cornerInfo, and the quad's edge point (a), vertex
// point (b) and next edge point (c).
struct QuadCorner {
    int prevEdge, edge, corner, info, a, b, c;
};

struct Passes {
    Passes(const SimpleSolid& cage, float tension, SubdivisionStep* step);

    // ---- Given (read by every pass, never written) ----
    const SimpleSolid& in;
    const SSFace* const faces;
    const SSEdge* const edges;
    const Point3* const points;
    const int faceCount, edgeCount, pointCount, indexCount;
    const float tension, keep; // keep: 1 - tension
    SubdivisionStep* const step; // noted when given
    // The new mesh: each pass writes its part.
    std::unique_ptr<SimpleSolid> out;

    bool ValidPoint(int n) const { return n >= 0 && n < pointCount; }
    // ValidPoint, for the loops (the count in hand as unsigned).
    bool IsOldPoint(int n) const { return uint32_t(n) < uint32_t(std::max(pointCount, 0)); }
    // The signed edge at corner k of face f, 0 outside the pool.
    int FaceEdgeAt(int f, int k) const
    {
        const int at = faces[f].faceBase + k;
        return at >= 0 && at < indexCount ? in.indexPool[at] : 0;
    }

    // ---- CopySlots: the material slots and old texture coordinates into out ----
    void CopySlots();

    // ---- ReadCorners (reads the faces, the pool and the edges) ----
    // Each face's corners in one run: where a face's corners start, and for
    // each corner its edge (an edge number, 0 for none) and point (-1 for
    // none), read once with every index checked.
    std::vector<int32_t> cornerStart;
    int texturedCorners = 0; // corners of faces with texture coordinates
    MeshBlock<int32_t> cornerEdge, cornerPoint;
    // Also per corner, so that writing the quads reads no old edge again:
    // which end of its edge and of the edge before it the corner is (0 the
    // first point, 1 the second, 3 neither), and its edge's hiding and
    // rounding level, which the edge's halves inherit.
    MeshBlock<uint8_t> cornerInfo;
    // Per edge slot (0 .. edgeCount - 1).
    MeshBlock<EdgeFaces> edgeFaces;
    // Whether some face meets one edge at two of its corners (a face of one
    // corner meets its edge from both sides), or runs out of the pool: the
    // quad loop then looks for a face's spokes among those it made.
    bool edgeTwiceInFace = false;
    bool cornersInOrder = false; // the corners were read in one part
    void ReadCorners();
    void ReadFaceCorners(int64_t begin, int64_t end);
    void CountFace(int f, const int32_t* cornerEdges, int n);
    // Sizes every array of out once.
    void ReserveResult();

    // ---- MakeFacePoints (reads the corners; writes out's first points and texture coordinates) ----
    Box box;
    MeshBlock<int32_t> facePoint; // per face its point, -1 for none
    bool textured = false;        // some face has texture coordinates
    // (Only faces with texture coordinates read these.) Per face its centre's
    // coordinate, per corner the midpoint's of its edge, per edge and
    // direction (0 forward, 1 backward) the midpoint's.
    std::vector<int32_t> centreTexCoord, cornerMidTexCoord, edgeMidTexCoord;
    bool facePointsInParts = false; // face f's point is point f, made on several threads
    bool everyFacePoint = false;    // every face has its point, face f's point f
    void MakeFacePoints();
    void FacePointsInParts();
    void FacePointsInOrder();
    void FaceTexCoords(int f, int n);
    int AddPoint(const Point3& point);
    template <class Valid>
    bool FaceCentre(int f, const Valid& valid, Point3& centre) const;

    // ---- MakeEdgePoints (reads the corners' edge faces and the face points) ----
    MeshBlock<int32_t> edgePoint; // per edge its point, -1 for none
    int edgePoints = 0;           // how many
    Point3* pointsOut = nullptr;  // out's arrays, in hand
    uint8_t* flagsOut = nullptr;
    int32_t* headsOut = nullptr;
    // Each edge adds itself to the rings of its two ends (not when noting
    // the step, which takes each point's edges from a table instead).
    bool sumsByEdge = false;
    int edgeSlotTotal = 0;
    int64_t edgeParts = 1;  // contiguous parts of the edges
    bool boxAsMade = false; // the box grows as the points are made
    MeshBlock<Ring> rings;
    MeshBlock<RareRing> rareRings;
    MeshBlock<uint8_t> firstPart; // per point the first part to meet it, when several
    // Per part after the first, the ends (2 * edge + 0 for p, 1 for q) whose
    // points an earlier part keeps.
    std::vector<std::vector<int32_t>> laterEnds;
    void MakeEdgePoints();
    void NoteFirstParts();
    void EdgeLoop(int64_t part, int begin, int end);
    int PartBound(int64_t part) const { return int(int64_t(edgeSlotTotal) * part / edgeParts); }
    void Place(int n, const Point3& at) const;
    int EdgeTerms(const SSEdge& edge, const EdgeFaces& at, Point3& mid, Point3* F) const;
    void AddToRing(int v, int e, const SSEdge& edge, const EdgeFaces& at, const Point3& mid, const Point3* F, int met);

    // ---- MakeVertexPoints (reads the rings or the old edges, and the edge points) ----
    MeshBlock<int32_t> vertexPoint; // per old point its vertex point, -1 for none
    int vertexPoints = 0;           // how many
    void MakeVertexPoints();
    bool VertexAt(int v, Point3* at) const;
    void VertexPointsForStep();
    Point3 Blend(const Point3& W, int v) const { return tension != 0.0f ? W * keep + points[v] * tension : W; }

    // ---- FinishPoints: the tension on the edge points, the count, the bounds and the step's crease rules ----
    void FinishPoints();
    void TakeBounds();

    // ---- PlanQuads (reads the corners and every new point's number) ----
    // Large meshes write their quads on several threads, numbered as the loop
    // of WriteQuadsInOrder numbers them: per face where its quads and the
    // edges it makes start (counts until summed), per half slot (2 * old edge
    // + end) whether the second face at its edge makes it and its place among
    // the edges its face makes.
    bool quadsInParts = false;
    std::vector<int32_t> quadStart, edgeStart;
    std::vector<uint8_t> secondMakes;
    std::vector<int32_t> halfPlace;
    std::atomic<bool> leaveToLoop{true}; // WriteQuadsInOrder writes them
    std::atomic<int> missingFacePoints{0};
    bool mayBeFull = false;
    std::atomic<bool> notFull{false};
    bool everyFaceFull = false; // every face told the short way
    void PlanQuads();
    void PlanFaces(int64_t begin, int64_t end, bool fast);
    bool QuadAt(int base, int n, int k, QuadCorner& q) const;
    // The half slot (2 * old edge + end) of the old edge at a corner, -1 when
    // the corner is neither end (the end as cornerInfo gives it).
    static int HalfSlot(int oldEdge, int end) { return end > 1 ? -1 : 2 * oldEdge + end; }
    template <class Owns, class Visit, class Quad>
    int FaceEdges(int f, const Owns& owns, const Visit& visit, const Quad& quad) const;
    bool FirstFaceAsks(int oldEdge, int slot) const;
    bool FullFace(int base, int n) const;

    // ---- WriteQuadsInParts (when PlanQuads told every face) ----
    std::vector<int32_t> poolStart; // per face where its pool runs start
    SSFace* facesOut = nullptr;
    SSEdge* edgesOut = nullptr;
    int32_t* poolOut = nullptr;
    int32_t* nextOut = nullptr;
    void WriteQuadsInParts();
    void WriteFaceQuads(int f);
    void WriteFullFace(int f, int firstEdge, int runs, const SSFace& style, int& lastSpoke);
    void ChainHalves(int64_t begin, int64_t end);
    int HalfNumber(int slot, int oldEdge) const;
    uint32_t HalfFlags(int oldEdge) const;
    void TexCoordsOf(int f, int k, int n, int* to) const;

    // ---- WriteQuadsInOrder (otherwise: one face after another) ----
    void WriteQuadsInOrder();

    // ---- The last quad made, for the shared face builder (LeaveFaceBuilder) ----
    int quadTexCoords[4] = {0, 0, 0, 0};
    int lastQuad[4] = {0, 0, 0, 0};
    bool madeQuad = false;
    void LeaveFaceBuilder();
};

} // namespace subdivision
