// Face normals, edge kinds, smoothed corner normals and binormals, the facing
// pass, and the mesh-changed update that ties them together.
#include "mesh/SimpleSolid.h"

#include "foundation/Messages.h"
#include "foundation/Parallel.h"
#include "mesh/MeshArrays.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <exception>
#include <functional>
#include <thread>

namespace {

constexpr float kBestStart = 999999.875f; // any first candidate wins
constexpr int64_t kParallelFaces = 32768;  // faces worth a thread of their own

// The corner triple whose two edges are closest to perpendicular; -1 when the
// face has fewer than three corners.
int BestCornerTriple(const Point3* corners, int n, Point3* normal)
{
    float best = kBestStart;
    int bestK = -1;
    for (int k = 0; k + 2 < n; k++) {
        Point3 u = corners[k] - corners[k + 1];
        Point3 v = corners[k + 2] - corners[k + 1];
        u.Normalize();
        v.Normalize();
        const float d = std::fabs(Dot(u, v));
        if (d < best) {
            best = d;
            bestK = k;
            if (normal) *normal = Cross(u, v);
        }
    }
    return bestK;
}

} // namespace

// Fills corners with the face's corner positions; false for a bad face or a
// corner that names no point.
static bool FaceCornerPositions(const SimpleSolid& mesh, int face, std::vector<Point3>& corners)
{
    if (face < 0 || face >= mesh.faceCount) return false;
    const SSFace& f = mesh.faces[face];
    const int n = f.edgeCount;
    if (n < 0) return false;
    corners.resize(n);
    // Read straight from the arrays: this runs for every face of every
    // normals pass, where a checked call per corner dominates.
    for (int k = 0; k < n; k++) {
        const int at = f.faceBase + k;
        const int e = at >= 0 && at < mesh.indexCount ? mesh.indexPool[at] : 0;
        const int index = std::abs(e);
        if (index < 1 || index >= mesh.edgeCount) return false;
        const int p = e > 0 ? mesh.edges[index].p : mesh.edges[index].q;
        if (p < 0 || p >= mesh.pointCount) return false;
        corners[k] = mesh.points[p];
    }
    return true;
}

// The normal of a face of three corners or more that all name points: the
// cross product of the corner triple closest to a right angle. False for
// any other face. corners is working room.
static bool FaceNormalOf(const SimpleSolid& mesh, int face, std::vector<Point3>& corners, Point3* normal)
{
    if (face < 0 || face >= mesh.faceCount || mesh.faces[face].edgeCount < 3) return false;
    if (!FaceCornerPositions(mesh, face, corners)) return false;
    BestCornerTriple(corners.data(), static_cast<int>(corners.size()), normal);
    normal->Normalize();
    return true;
}

void SimpleSolid::ComputeFaceNormal(int face)
{
    thread_local std::vector<Point3> corners;
    Point3 normal;
    if (!FaceNormalOf(*this, face, corners, &normal)) return;
    SSFace& f = faces[face];
    // Recomputing overwrites the face's own slot, so repeated redraws do not
    // pile up normals.
    if ((f.flags & FACE_HAS_FACE_NORMAL) && f.normalIndex >= 0 && f.normalIndex < normalCount) {
        normals[f.normalIndex] = normal;
    } else {
        f.normalIndex = AddNormal(normal);
        f.flags |= FACE_HAS_FACE_NORMAL;
    }
}

void SimpleSolid::ComputeFaceNormals()
{
    // A slot two faces claim goes to the first; the other gets a slot of its
    // own. Slots made during the pass belong to the faces they were made for.
    const int existing = normalCount;
    std::vector<char> claimed(existing, 0);
    for (int f = 0; f < faceCount; f++) {
        SSFace& face = faces[f];
        if ((face.flags & FACE_HAS_FACE_NORMAL) && face.normalIndex >= 0 && face.normalIndex < normalCount) {
            if (face.normalIndex >= existing || claimed[face.normalIndex])
                face.flags &= ~FACE_HAS_FACE_NORMAL;
            else
                claimed[face.normalIndex] = 1;
        }
        ComputeFaceNormal(f);
    }
}

bool SimpleSolid::GetFaceNormal(int face, Point3& out)
{
    out = Point3{1.0f, 0.0f, 0.0f};
    if (!ValidFace(face)) return false;
    ComputeFaceNormal(face);
    return StoredFaceNormal(face, out);
}

bool SimpleSolid::StoredFaceNormal(int face, Point3& out) const
{
    if (face < 0 || face >= faceCount) return false;
    const SSFace& f = faces[face];
    if (!(f.flags & FACE_HAS_FACE_NORMAL) || f.normalIndex < 0 || f.normalIndex >= normalCount) return false;
    out = normals[f.normalIndex];
    return true;
}

int SimpleSolid::GetFaceNormalIndex(int face) const { return ValidFace(face) ? faces[face].normalIndex : 0; }

void SimpleSolid::ComputeFaceBinormal(int face)
{
    if (!ValidFace(face)) return;
    thread_local std::vector<Point3> corners;
    Point3 binormal{0.0f, 1.0f, 0.0f};
    const SSFace& f = faces[face];
    const bool hasRun = (f.flags & FACE_HAS_TEXCOORDS) && f.texCoordBase >= 0 && f.texCoordBase + f.edgeCount <= indexCount;
    if (hasRun && f.edgeCount >= 3 && FaceCornerPositions(*this, face, corners)) {
        const int k = BestCornerTriple(corners.data(), f.edgeCount, nullptr);
        float u[3];
        for (int i = 0; i < 3; i++) {
            Point2 uv;
            GetTexCoord(indexPool[f.texCoordBase + k + i], uv);
            u[i] = uv.x;
        }
        // Order the triple by u; ties keep the earlier corner lower.
        int order[3] = {0, 1, 2};
        for (int i = 1; i < 3; i++)
            for (int j = i; j > 0 && u[order[j]] < u[order[j - 1]]; j--) std::swap(order[j], order[j - 1]);
        const int lo = order[0], mid = order[1], hi = order[2];
        const float t = u[hi] == u[lo] ? 0.5f : (u[mid] - u[lo]) / (u[hi] - u[lo]);
        const Point3& pLo = corners[k + lo];
        const Point3& pMid = corners[k + mid];
        const Point3& pHi = corners[k + hi];
        const Point3 x = pLo + (pHi - pLo) * t; // where u equals u_mid on the lo-hi side
        const bool even = (lo == 0 && mid == 1) || (lo == 1 && mid == 2) || (lo == 2 && mid == 0);
        binormal = even ? pMid - x : x - pMid;
        binormal.Normalize();
    }
    SSFace& out = faces[face];
    const int index = FaceBinormals(face).index;
    if ((out.flags & FACE_HAS_FACE_BINORMAL) && index >= 0 && index < binormalCount) {
        binormals[index] = binormal;
    } else {
        const int added = AddBinormal(binormal);
        FaceBinormalsToWrite(face).index = added;
        faces[face].flags |= FACE_HAS_FACE_BINORMAL;
    }
}

// values[i] += values[i - 1] for i from 1 to count, in order: the running
// sums from values[0] on, summed in parts of the range at once (each part's
// total first, then each part from the totals before it).
static void RunningSums(int32_t* values, int64_t count)
{
    if (count <= 0) return;
    const int64_t parts = ParallelParts(count, 262144);
    auto bound = [&](int64_t part) { return 1 + count * part / parts; };
    std::vector<int64_t> before(size_t(parts) + 1, 0);
    if (parts > 1) {
        ParallelFor(
            parts,
            [&](int64_t from, int64_t to) {
                for (int64_t part = from; part < to; part++) {
                    int64_t sum = 0;
                    for (int64_t i = bound(part); i < bound(part + 1); i++) sum += values[i];
                    before[size_t(part) + 1] = sum;
                }
            },
            1);
    }
    before[0] = values[0];
    for (int64_t part = 0; part + 1 < parts; part++) before[size_t(part) + 1] += before[size_t(part)];
    ParallelFor(
        parts,
        [&](int64_t from, int64_t to) {
            for (int64_t part = from; part < to; part++) {
                int32_t running = int32_t(before[size_t(part)]);
                for (int64_t i = bound(part); i < bound(part + 1); i++) {
                    running += values[i];
                    values[i] = running;
                }
            }
        },
        1);
}

// The end of a whole fresh face normal pass (no face had a normal and the
// normal array is empty with room for one per face), which made each face's
// normal where its own index stands: the faces that have one are given the
// next slot in face order, as the pass face by face gives them. Mostly every
// face has its normal, each then already in its own slot (allMade).
static void NumberFreshFaceNormals(SimpleSolid& mesh, bool allMade)
{
    if (allMade) {
        mesh.normalCount = mesh.faceCount;
        return;
    }
    int count = 0;
    for (int f = 0; f < mesh.faceCount; f++) {
        if (!(mesh.faces[f].flags & FACE_HAS_FACE_NORMAL)) continue;
        mesh.normals[count] = mesh.normals[f]; // count <= f: never a slot still to be read
        mesh.faces[f].normalIndex = count++;
    }
    mesh.normalCount = count;
}

std::vector<Point3> SimpleSolid::ComputeFaceCentroids() const
{
    std::vector<Point3> centroids(faceCount + 1);
    for (int f = 0; f < faceCount; f++) {
        Point3 sum;
        int count = 0;
        for (int k = 0; k < faces[f].edgeCount; k++) {
            const int p = GetFacePoint(f, k);
            if (!ValidPoint(p)) continue;
            sum += points[p];
            count++;
        }
        if (count > 0) centroids[f] = sum / static_cast<float>(count);
    }
    return centroids;
}

// An edge's first and second face are the two smallest faces that use it,
// whatever order the faces are looked at in: parts of the face range on
// several threads merge each face into its edges' pair (both faces in one
// word, changed only whole; no face ~0) and count the uses. pairs and uses
// hold an entry per edge slot, set to ~0 and 0 before.
static void GatherEdgeFaces(const SimpleSolid& mesh, uint64_t* pairs, int32_t* uses)
{
    constexpr uint32_t kNone = UINT32_MAX;
    ParallelFor(mesh.faceCount, [&](int64_t begin, int64_t end) {
        for (int f = int(begin); f < int(end); f++) {
            const SSFace& face = mesh.faces[f];
            if (face.faceBase < 0 || face.faceBase + face.edgeCount > mesh.indexCount) continue;
            for (int k = 0; k < face.edgeCount; k++) {
                const int index = std::abs(mesh.indexPool[face.faceBase + k]);
                if (index < 1 || index >= mesh.edgeCount) continue;
                std::atomic_ref<int32_t>(uses[index]).fetch_add(1, std::memory_order_relaxed);
                std::atomic_ref<uint64_t> pair(pairs[index]);
                uint64_t now = pair.load(std::memory_order_relaxed);
                for (;;) {
                    const uint32_t a = uint32_t(now), b = uint32_t(now >> 32), g = uint32_t(f);
                    uint64_t next = now;
                    if (a == kNone || g < a) next = uint64_t(g) | (uint64_t(a) << 32);
                    else if (g != a && (b == kNone || g < b)) next = uint64_t(a) | (uint64_t(g) << 32);
                    if (next == now || pair.compare_exchange_weak(now, next, std::memory_order_relaxed)) break;
                }
            }
        }
    });
}

// The face of a pair's half, -1 for none.
static int32_t PairFace(uint32_t half) { return half == UINT32_MAX ? -1 : int32_t(half); }

void SimpleSolid::BuildEdgeFaceTable(std::vector<int32_t>& first, std::vector<int32_t>& second,
                                     std::vector<int32_t>& uses) const
{
    const int slots = std::max(edgeCount, 0);
    MeshBlock<uint64_t> pairs = AllocateBlock<uint64_t>(slots);
    ParallelFor(slots, [&](int64_t begin, int64_t end) { std::fill(&pairs[begin], &pairs[end], ~uint64_t(0)); });
    uses.assign(slots, 0);
    GatherEdgeFaces(*this, pairs.get(), uses.data());
    first.resize(slots);
    second.resize(slots);
    ParallelFor(slots, [&](int64_t begin, int64_t end) {
        for (int64_t e = begin; e < end; e++) {
            first[e] = PairFace(uint32_t(pairs[e]));
            second[e] = PairFace(uint32_t(pairs[e] >> 32));
        }
    });
}

// BuildEdgeFaceTable then ClassifyEdges, in tables of the block store set
// from parts of the range at once: on a large mesh, zeroing plain vectors
// of that size is a long pass on one thread, and their pages are faulted in
// by it.
static void ClassifyEdgesByFaces(SimpleSolid& mesh)
{
    const int slots = std::max(mesh.edgeCount, 0);
    MeshBlock<uint64_t> pairs = AllocateBlock<uint64_t>(slots);
    MeshBlock<int32_t> uses = AllocateBlock<int32_t>(slots);
    ParallelFor(slots, [&](int64_t begin, int64_t end) {
        std::fill(&pairs[begin], &pairs[end], ~uint64_t(0));
        std::fill(&uses[begin], &uses[end], 0);
    });
    GatherEdgeFaces(mesh, pairs.get(), uses.get());
    const double c = std::cos(mesh.smoothingAngle * 3.14159265358979 / 180.0);
    ParallelFor(slots, [&](int64_t begin, int64_t end) {
        for (int e = std::max(int(begin), 1); e < int(end); e++) {
            const uint32_t kind = mesh.EdgeKindOf(e, uses[e], PairFace(uint32_t(pairs[e])), PairFace(uint32_t(pairs[e] >> 32)), c);
            mesh.edges[e].flags = (mesh.edges[e].flags & ~EDGE_KIND) | (kind << EDGE_KIND_SHIFT);
        }
    });
}

std::vector<PointFaceRecord> SimpleSolid::BuildPointFaceLists() const
{
    std::vector<PointFaceRecord> records;
    records.reserve(static_cast<size_t>(pointCount) + 3 * static_cast<size_t>(faceCount));
    records.resize(pointCount);
    for (int f = 0; f < faceCount; f++) {
        for (int k = 0; k < faces[f].edgeCount; k++) {
            const int p = GetFacePoint(f, k);
            if (!ValidPoint(p)) continue;
            PointFaceRecord& head = records[p];
            if (head.face < 0) {
                head.face = f;
                continue;
            }
            // Linked right after the head: the list reads head, newest, ..., oldest.
            records.push_back(PointFaceRecord{f, head.next, 0});
            records[p].next = static_cast<int32_t>(records.size()) - 1;
        }
    }
    return records;
}

uint32_t SimpleSolid::EdgeKindOf(int e, int uses, int first, int second, double cosLimit) const
{
    if (uses == 1) return EDGE_KIND_BORDER;
    if (uses == 0) return EDGE_KIND_UNUSED;
    if (uses != 2) return EDGE_KIND_SHARED;
    Point3 n1, n2;
    // A face without a normal (fewer than three corners) shades hard against its neighbour.
    if (!StoredFaceNormal(first, n1) || !StoredFaceNormal(second, n2)) return EDGE_KIND_HARD;
    const double dot = double(n1.x) * n2.x + double(n1.y) * n2.y + double(n1.z) * n2.z;
    return cosLimit > dot || (edges[e].flags & EDGE_CREASED) ? EDGE_KIND_HARD : EDGE_KIND_SMOOTH;
}

void SimpleSolid::ClassifyEdges(const std::vector<int32_t>& first, const std::vector<int32_t>& second,
                                const std::vector<int32_t>& uses)
{
    const double c = std::cos(smoothingAngle * 3.14159265358979 / 180.0);
    const int last = std::min(edgeCount, static_cast<int>(uses.size()));
    ParallelFor(last, [&](int64_t begin, int64_t end) {
        for (int e = std::max(int(begin), 1); e < int(end); e++) {
            const uint32_t kind = EdgeKindOf(e, uses[e], first[e], second[e], c);
            edges[e].flags = (edges[e].flags & ~EDGE_KIND) | (kind << EDGE_KIND_SHIFT);
        }
    });
}

namespace {

// A corner's signed edge and its two ends (edge 0 and ends -2 where the
// corner names no edge).
struct CornerEdge {
    int32_t edge, start, end;
};

// The faces at one point, the edges each comes in and goes out by, and
// the groups the smooth edges between them make.
struct FanEnd {
    int32_t edge, out, face;  // out: 0 the face comes in by the edge, 1 goes out
    bool operator<(const FanEnd& o) const
    {
        return edge != o.edge ? edge < o.edge : out != o.out ? out < o.out : face < o.face;
    }
};
struct Fan {
    std::vector<int32_t> faces, incoming, outgoing, corner, group, parent;
    std::vector<FanEnd> ends;
};
// Fans up to this size try every pair of their faces.
constexpr int kPairwiseFan = 64;

// The first face of the set face j is in (the sets joined so far).
int FanRoot(Fan& w, int j)
{
    while (w.parent[j] != j) j = w.parent[j] = w.parent[w.parent[j]];
    return j;
}

// The passes of SimpleSolid::SmoothCornerVectors over one record: they run in
// the order the record lists them, each reading the mesh and what the passes
// before it wrote, and writing the fields listed under its own name.
//
// The faces at each point are kept in one flat run per point (corners in face
// order), read back in the order of the linked point-face lists: the oldest
// first, then from the newest down. Flat runs keep large meshes in cache
// where the linked records scatter.
//
// A corner is read with every check from the face's run in the pool
// (CornerOf). The passes that read corners all come before any run is made
// in the pool (which may move it): a table of every corner would be faulted
// in afresh on every large pass, and cost more than the reads it spares.
//
// Large scratch tables come from the mesh block allocator, which can hand
// back blocks a previous pass freed instead of faulting in fresh pages;
// every entry is written before it is read.
struct CornerVectorPasses {
    CornerVectorPasses(SimpleSolid& mesh, bool binormals);

    // ---- Given: the mesh (its arrays and counts under their own names), and which vectors ----
    SimpleSolid& mesh;
    MeshBlock<SSFace>& faces;
    MeshBlock<SSEdge>& edges;
    MeshBlock<int32_t>& indexPool;
    MeshBlock<Point3>& points;
    MeshBlock<Point3>& normals;
    std::vector<SSFaceBinormals>& faceBinormals;
    int32_t &faceCount, &edgeCount, &pointCount, &indexCount;
    int32_t &normalCount, &normalCapacity, &binormalCount, &binormalCapacity;
    const bool binormals;       // the binormals, else the normals
    const uint32_t runFlag;     // the face flag of a run of them
    const int32_t cornerLimit;  // the pool the corners are read from
    bool ValidPoint(int p) const { return p >= 0 && p < pointCount; }
    CornerEdge CornerOf(const SSFace& face, int k) const;

    // ---- CountCorners: per face where its corners start; the room the runs made here need, and whether any face keeps a run from before ----
    MeshBlock<int32_t> cornerFirst;
    int needed = 0;
    bool kept = false;
    void CountCorners();

    // ---- CountFans: per point where its run of faces starts (counts until summed); fresh face normals ----
    MeshBlock<int32_t> fanStart;
    void CountFans(bool freshFaceNormals);

    // ---- PlaceFans: each point's faces in face order ----
    MeshBlock<int32_t> fanFaces;
    void PlaceFans();

    // ---- GroupFans: per point its number of vectors (firstVector[p + 1]) and whether a face was left out; per fan entry its group and corner ----
    MeshBlock<int32_t> firstVector;
    MeshBlock<uint8_t> oopsAt;
    MeshBlock<int32_t> fanGroup, fanCorner;
    void GroupFans();
    int GroupFan(int p, Fan& w, bool* oops) const;
    int GatherFan(int p, Fan& w, bool* oops) const;
    void JoinFan(Fan& w, int count) const;
    bool Smooth(int e) const
    {
        return ((edges[std::abs(e)].flags & EDGE_KIND) >> EDGE_KIND_SHIFT) == EDGE_KIND_SMOOTH;
    }

    // ---- GiveOutRuns: every face's run (filled with its face vector) ----
    bool overlapping = false; // kept runs overlap: the points go one after the other
    void GiveOutRuns();
    int32_t& RunOf(int f) { return binormals ? faceBinormals[size_t(f)].base : faces[f].normalBase; }
    int FaceVector(int f) const;

    // ---- NumberVectors: where each point's vectors go, and room for them ----
    int vectorsAfter = 0;
    void NumberVectors();

    // ---- MakeVectors: the vectors, and the corners that name them ----
    MeshBlock<uint8_t> runMade; // per face: some corner of its run was given a vector
    void MakeVectors();

    // ---- StandIns: the flags of the runs made, and a stand-in for corners without a vector ----
    void StandIns();
};

CornerVectorPasses::CornerVectorPasses(SimpleSolid& mesh, bool binormals)
    : mesh(mesh), faces(mesh.faces), edges(mesh.edges), indexPool(mesh.indexPool), points(mesh.points),
      normals(mesh.normals), faceBinormals(mesh.faceBinormals), faceCount(mesh.faceCount), edgeCount(mesh.edgeCount),
      pointCount(mesh.pointCount), indexCount(mesh.indexCount), normalCount(mesh.normalCount),
      normalCapacity(mesh.normalCapacity), binormalCount(mesh.binormalCount), binormalCapacity(mesh.binormalCapacity),
      binormals(binormals), runFlag(binormals ? FACE_HAS_BINORMALS : FACE_HAS_NORMALS), cornerLimit(mesh.indexCount)
{
}

CornerEdge CornerVectorPasses::CornerOf(const SSFace& face, int k) const
{
    const int at = face.faceBase + k;
    const int e = at >= 0 && at < cornerLimit ? indexPool[at] : 0;
    const int index = std::abs(e);
    if (index < 1 || index >= edgeCount) return CornerEdge{0, -2, -2};
    const SSEdge& edge = edges[index];
    return e > 0 ? CornerEdge{e, edge.p, edge.q} : CornerEdge{e, edge.q, edge.p};
}

// Each part of the faces counts from 0, then the parts after the first add
// what the parts before them counted.
void CornerVectorPasses::CountCorners()
{
    cornerFirst = AllocateBlock<int32_t>(faceCount + 1);
    cornerFirst[0] = 0;
    const int64_t parts = ParallelParts(faceCount, 65536);
    auto bound = [&](int64_t part) { return int(int64_t(faceCount) * part / parts); };
    std::vector<int32_t> partCorners(size_t(parts), 0), partNeeded(size_t(parts), 0);
    std::vector<uint8_t> partKept(size_t(parts), 0);
    ParallelFor(
        parts,
        [&](int64_t from, int64_t to) {
            for (int64_t part = from; part < to; part++) {
                int32_t corners = 0, partNeed = 0;
                bool partKeeps = false;
                for (int f = bound(part); f < bound(part + 1); f++) {
                    const SSFace& face = faces[f];
                    const int n = std::max(face.edgeCount, 0);
                    cornerFirst[f + 1] = corners += n;
                    const int32_t base = binormals ? mesh.FaceBinormals(f).base : face.normalBase;
                    partKeeps = partKeeps || base >= 0;
                    if (base < 0 || base + face.edgeCount > indexCount) partNeed += n;
                }
                partCorners[size_t(part)] = corners;
                partNeeded[size_t(part)] = partNeed;
                partKept[size_t(part)] = partKeeps;
            }
        },
        1);
    std::vector<int32_t> partStart(size_t(parts), 0);
    for (int64_t part = 0; part < parts; part++) {
        if (part > 0) partStart[size_t(part)] = partStart[size_t(part) - 1] + partCorners[size_t(part) - 1];
        needed += partNeeded[size_t(part)];
        kept = kept || partKept[size_t(part)];
}
ParallelFor(
    parts,
    [&](int64_t from, int64_t to) {
        for (int64_t part = std::max<int64_t>(from, 1); part < to; part++)
            for (int f = bound(part); f < bound(part + 1); f++) cornerFirst[f + 1] += partStart[size_t(part)];
    },
    1);
}

// One pass over the faces counts each point's faces (a face at a point
// twice, twice) and, for a fresh normal pass, makes each face's normal
// from the corners it has just looked up.
void CornerVectorPasses::CountFans(bool freshFaceNormals)
{
    fanStart = FilledBlock<int32_t>(pointCount + 1, 0);
    std::atomic<bool> allFaceNormals{true};
    ParallelFor(faceCount, [&](int64_t begin, int64_t end) {
        std::vector<Point3> corners;
        std::vector<int32_t> starts;
        bool all = true;
        for (int f = int(begin); f < int(end); f++) {
            const SSFace& face = faces[f];
            starts.resize(size_t(std::max(face.edgeCount, 0)));
            // Whether every corner names an edge and a point: the faces of
            // three corners or more that do have a normal.
            bool whole = face.edgeCount >= 3;
            for (int k = 0; k < face.edgeCount; k++) {
                const int p = starts[size_t(k)] = CornerOf(face, k).start;
                if (ValidPoint(p))
                    std::atomic_ref<int32_t>(fanStart[size_t(p) + 1]).fetch_add(1, std::memory_order_relaxed);
                else
                    whole = false;
            }
            if (!freshFaceNormals) continue;
            if (!whole) {
                all = false;
                continue;
            }
            corners.resize(size_t(face.edgeCount));
            for (int k = 0; k < face.edgeCount; k++) corners[size_t(k)] = points[starts[size_t(k)]];
            Point3 normal;
            BestCornerTriple(corners.data(), face.edgeCount, &normal);
            normal.Normalize();
            normals[f] = normal;
            faces[f].normalIndex = f;
            faces[f].flags |= FACE_HAS_FACE_NORMAL;
        }
        if (!all) allFaceNormals = false;
    });
    if (freshFaceNormals) NumberFreshFaceNormals(mesh, allFaceNormals);
}

// Each point's faces in face order: counted above and placed from parts of
// the faces at once, then each point's run sorted, which gives the order a
// pass face by face gives.
void CornerVectorPasses::PlaceFans()
{
    RunningSums(fanStart.get(), pointCount);
    fanFaces = AllocateBlock<int32_t>(fanStart[pointCount]);
    // Each point's next free place in its run, from the run's start on.
    MeshBlock<int32_t> fill = AllocateBlock<int32_t>(pointCount);
    ParallelFor(pointCount, [&](int64_t begin, int64_t end) {
        std::copy(fanStart.get() + begin, fanStart.get() + end, fill.get() + begin);
    });
    ParallelFor(faceCount, [&](int64_t begin, int64_t end) {
        for (int f = int(begin); f < int(end); f++) {
            const SSFace& face = faces[f];
            for (int k = 0; k < face.edgeCount; k++) {
                const int p = CornerOf(face, k).start;
                if (!ValidPoint(p)) continue;
                fanFaces[std::atomic_ref<int32_t>(fill[size_t(p)]).fetch_add(1, std::memory_order_relaxed)] = f;
            }
        }
    });
    ParallelFor(pointCount, [&](int64_t begin, int64_t end) {
        for (int64_t p = begin; p < end; p++) {
            int32_t* first = fanFaces.get() + fanStart[size_t(p)];
            int32_t* last = fanFaces.get() + fanStart[size_t(p) + 1];
            if (last - first > 16) {
                std::sort(first, last);
                continue;
            }
            for (int32_t* i = first + 1; i < last; i++)
                for (int32_t* j = i; j > first && j[-1] > j[0]; j--) std::swap(j[-1], j[0]);
        }
    });
}

// Groups the fan of point p; the number of groups, and whether a face of
// the fan lacks an edge in or out at p (it is left out of every group).
int CornerVectorPasses::GroupFan(int p, Fan& w, bool* oops) const
{
    const int count = GatherFan(p, w, oops);
    if (count == 0) return 0;
    JoinFan(w, count);
    int groups = 0;
    for (int i = 0; i < count; i++) {
        if (w.group[i] == -2) continue;
        const int r = FanRoot(w, i);
        w.group[i] = r == i ? groups++ : w.group[r];
    }
    return groups;
}

// The faces of p's fan, each with the edges it comes in and goes out by at
// p and its corner there; their count.
int CornerVectorPasses::GatherFan(int p, Fan& w, bool* oops) const
{
    w.faces.clear();
    *oops = false;
    const int from = fanStart[p], to = fanStart[p + 1];
    if (from == to) return 0;
    w.faces.push_back(fanFaces[from]);
    for (int r = to - 1; r > from; r--) w.faces.push_back(fanFaces[r]);
    const int count = static_cast<int>(w.faces.size());
    w.incoming.assign(count, 0);
    w.outgoing.assign(count, 0);
    w.corner.assign(count, -1);
    w.group.assign(count, -1);
    w.parent.resize(size_t(count));
    for (int j = 0; j < count; j++) {
        const SSFace& face = faces[w.faces[j]];
        for (int k = 0; k < face.edgeCount; k++) {
            const CornerEdge c = CornerOf(face, k);
            if (c.edge == 0) continue;
            if (c.end == p && w.incoming[j] == 0) w.incoming[j] = c.edge;
            if (c.start == p && w.outgoing[j] == 0) {
                w.outgoing[j] = c.edge;
                w.corner[j] = k;
            }
            if (w.incoming[j] != 0 && w.outgoing[j] != 0) break; // the first of each found
        }
        if (w.incoming[j] == 0 || w.outgoing[j] == 0) {
            *oops = true;
            w.group[j] = -2; // left out; its corner keeps the face vector
        }
    }
    return count;
}

// Faces chained by a smooth edge they share at p are in one group: the
// groups are the chains' connected sets, numbered in the order of their
// first faces. Each set is found by joining every chained pair under the
// smaller face (the chain is the same seen from either).
void CornerVectorPasses::JoinFan(Fan& w, int count) const
{
    auto join = [&](int j, int k) {
        const int a = FanRoot(w, j), b = FanRoot(w, k);
        if (a != b) w.parent[std::max(a, b)] = std::min(a, b);
    };
    for (int j = 0; j < count; j++) w.parent[j] = j;
    if (count <= kPairwiseFan) {
        for (int j = 0; j < count; j++) {
            if (w.group[j] == -2) continue;
            for (int k = j + 1; k < count; k++) {
                if (w.group[k] == -2) continue;
                const bool chained =
                    (std::abs(w.incoming[k]) == std::abs(w.outgoing[j]) && Smooth(w.incoming[k])) ||
                    (std::abs(w.outgoing[k]) == std::abs(w.incoming[j]) && Smooth(w.outgoing[k]));
                if (chained) join(j, k);
            }
        }
    } else {
        // A point of very many faces: the pairs are found through their
        // edges instead of by trying every pair, which took minutes at
        // 10^5 faces. Two faces are chained when one comes in by the
        // smooth edge the other goes out by; the sets are the same, and
        // with them the groups, since each is numbered by its first face.
        w.ends.clear();
        for (int j = 0; j < count; j++) {
            if (w.group[j] == -2) continue;
            if (Smooth(w.incoming[j])) w.ends.push_back({std::abs(w.incoming[j]), 0, j});
            if (Smooth(w.outgoing[j])) w.ends.push_back({std::abs(w.outgoing[j]), 1, j});
        }
        std::sort(w.ends.begin(), w.ends.end());
        for (size_t from = 0; from < w.ends.size();) {
            size_t mid = from, to = from;
            while (to < w.ends.size() && w.ends[to].edge == w.ends[from].edge) to++;
            while (mid < to && w.ends[mid].out == 0) mid++;
            // Every face coming in by the edge is chained to every other
            // face going out by it: joining each to the first (or second)
            // of the other side joins them all.
            for (size_t i = from; i < mid; i++)
                for (size_t o = mid; o < to && o < mid + 2; o++)
                    if (w.ends[o].face != w.ends[i].face) {
                        join(w.ends[i].face, w.ends[o].face);
                        break;
                    }
            for (size_t o = mid; o < to; o++)
                for (size_t i = from; i < mid && i < from + 2; i++)
                    if (w.ends[i].face != w.ends[o].face) {
                        join(w.ends[o].face, w.ends[i].face);
                        break;
                    }
            from = to;
        }
    }
}

// First the groups are found, so that each point's vectors have their place
// in point order before any is made; each fan entry's group and corner are
// kept in the fan's order (its first face, then from its last down). Then
// the runs are given out, and each point's vectors are made in them, the
// points of a part of the range at a time. (Every point sets its own entries
// of these.)
void CornerVectorPasses::GroupFans()
{
    firstVector = AllocateBlock<int32_t>(pointCount + 1);
    oopsAt = AllocateBlock<uint8_t>(pointCount);
    fanGroup = AllocateBlock<int32_t>(fanStart[pointCount]);
    fanCorner = AllocateBlock<int32_t>(fanStart[pointCount]);
    ParallelFor(
        pointCount,
        [&](int64_t begin, int64_t end) {
            Fan w;
            for (int p = int(begin); p < int(end); p++) {
                bool oops = false;
                firstVector[size_t(p) + 1] = GroupFan(p, w, &oops);
                oopsAt[size_t(p)] = oops;
                // (An empty fan leaves the working lists as the last point had them.)
                const size_t count = w.faces.size();
                std::copy(w.group.begin(), w.group.begin() + count, fanGroup.get() + fanStart[p]);
                std::copy(w.corner.begin(), w.corner.begin() + count, fanCorner.get() + fanStart[p]);
            }
        },
        8192);
}

// The face's own vector, -1 when it has none.
int CornerVectorPasses::FaceVector(int f) const
{
    const SSFace& face = faces[f];
    if (binormals) {
        const int index = mesh.FaceBinormals(f).index;
        return (face.flags & FACE_HAS_FACE_BINORMAL) && index >= 0 && index < binormalCount ? index : -1;
    }
    return (face.flags & FACE_HAS_FACE_NORMAL) && face.normalIndex >= 0 && face.normalIndex < normalCount
               ? face.normalIndex
               : -1;
}

void CornerVectorPasses::GiveOutRuns()
{
    // Every face has its binormal entry before the runs are given out (and
    // written from several threads).
    if (binormals && faceCount > 0) mesh.FaceBinormalsToWrite(faceCount - 1);
    // Room for every missing run at once: grown run by run, the pool would be
    // copied again and again on a large mesh.
    if (needed > 0) mesh.ReserveCapacity(0, 0, 0, indexCount + needed + 1);
    // Runs kept from before can overlap, in a damaged mesh: then the points
    // are smoothed one after the other, so the corners written last win as
    // they always did. Runs made here lie one after the other in new room.
    // (A kept run is one in range when its face comes: the pool grows as runs
    // are made, so a run past its end at first may be in range later.)
    std::vector<uint8_t> covered(kept ? static_cast<size_t>(indexCount) + static_cast<size_t>(needed) + 1 : 0, 0);
    if (!kept) {
        // Every run is made here, one after the other in face order, each
        // placed and filled from parts of the faces at once.
        const int32_t runsFrom = indexCount;
        indexCount += cornerFirst[size_t(faceCount)];
        ParallelFor(faceCount, [&](int64_t begin, int64_t end) {
            for (int f = int(begin); f < int(end); f++) {
                SSFace& face = faces[f];
                const int32_t base = RunOf(f) = runsFrom + cornerFirst[size_t(f)];
                std::fill(indexPool.get() + base, indexPool.get() + base + std::max(face.edgeCount, 0),
                          binormals ? 0 : FaceVector(f));
                face.flags &= ~runFlag;
            }
        });
    }
    for (int f = 0; f < faceCount && kept; f++) {
        SSFace& face = faces[f];
        int32_t& base = RunOf(f);
        const int n = std::max(face.edgeCount, 0);
        if (base < 0 || base + face.edgeCount > indexCount) {
            base = indexCount; // the room is reserved above
            indexCount += n;
        }
        const int vector = binormals ? 0 : FaceVector(f);
        std::fill(indexPool.get() + base, indexPool.get() + base + n, vector);
        if (kept)
            for (int k = 0; k < n; k++) {
                overlapping = overlapping || covered[size_t(base + k)];
                covered[size_t(base + k)] = 1;
            }
        face.flags &= ~runFlag;
    }
    covered = std::vector<uint8_t>();
    cornerFirst.reset();
}

void CornerVectorPasses::NumberVectors()
{
    const int vectorsBefore = binormals ? binormalCount : normalCount;
    firstVector[0] = vectorsBefore;
    RunningSums(firstVector.get(), pointCount);
    // One message for each point with a face left out, in point order.
    for (const uint8_t* at = oopsAt.get(); pointCount > 0;) {
        const size_t left = size_t(pointCount) - size_t(at - oopsAt.get());
        at = static_cast<const uint8_t*>(std::memchr(at, 1, left));
        if (!at) break;
        ShowMessage("OOPS!!!");
        at++;
    }
    vectorsAfter = firstVector[size_t(pointCount)];
    if (binormals && vectorsAfter > binormalCapacity) {
        Regrow(mesh.binormals, binormalCount, vectorsAfter);
        binormalCapacity = vectorsAfter;
    } else if (!binormals && vectorsAfter > normalCapacity) {
        Regrow(normals, normalCount, vectorsAfter);
        normalCapacity = vectorsAfter;
    }
}

void CornerVectorPasses::MakeVectors()
{
    auto forPoints = [&](const std::function<void(int64_t, int64_t)>& body) {
        if (overlapping)
            body(0, pointCount);
        else
            ParallelFor(pointCount, body, 8192);
    };
    Point3* const out = binormals ? mesh.binormals.get() : normals.get();
    runMade = FilledBlock<uint8_t>(faceCount, 0);
    forPoints([&](int64_t begin, int64_t end) {
        // One pass over a point's fan sums every group at once (each in the
        // fan's order, as a pass a group would): a point shared by thousands
        // of faces in as many groups then costs its fan, not fan x groups.
        struct Sum {
            double x = 0, y = 0, z = 0;
            bool members = false;
        };
        std::vector<Sum> sums;
        for (int p = int(begin); p < int(end); p++) {
            const int from = fanStart[p], to = fanStart[p + 1];
            const int32_t* group = fanGroup.get() + from;
            const int32_t* corner = fanCorner.get() + from;
            auto faceAt = [&](int j) { return j == 0 ? fanFaces[from] : fanFaces[to - j]; };
            const int groups = firstVector[size_t(p) + 1] - firstVector[size_t(p)];
            const int count = to - from;
            sums.assign(size_t(std::max(groups, 0)), Sum{});
            for (int j = 0; j < count; j++) {
                const int g = group[j];
                if (g < 0 || g >= groups) continue;
                Sum& sum = sums[size_t(g)];
                sum.members = true;
                const int v = FaceVector(faceAt(j));
                if (v < 0) continue;
                const Point3& vec = out[v];
                sum.x += vec.x;
                sum.y += vec.y;
                sum.z += vec.z;
            }
            // Every sum is taken before any vector is written: a group's
            // vector may take the slot a face vector of a later group had.
            for (int g = 0; g < groups; g++) {
                const Sum& sum = sums[size_t(g)];
                const double length2 = sum.x * sum.x + sum.y * sum.y + sum.z * sum.z;
                Point3 result{1.0f, 0.0f, 0.0f};
                if (sum.members && length2 > 0.0) {
                    const double scale = 1.0 / std::sqrt(length2);
                    result = Point3{float(sum.x * scale), float(sum.y * scale), float(sum.z * scale)};
                }
                out[firstVector[size_t(p)] + g] = result;
            }
            for (int j = 0; j < count; j++) {
                const int g = group[j];
                if (g < 0 || g >= groups) continue;
                const int f = faceAt(j);
                indexPool[RunOf(f) + corner[j]] = firstVector[size_t(p)] + g;
                std::atomic_ref<uint8_t>(runMade[size_t(f)]).store(1, std::memory_order_relaxed);
            }
        }
    });
    if (binormals)
        binormalCount = vectorsAfter;
    else
        normalCount = vectorsAfter;
}

// Corners that kept a missing face vector get a stand-in, so every run that
// is flagged names real entries.
void CornerVectorPasses::StandIns()
{
    const int vectorCount = binormals ? binormalCount : normalCount;
    std::atomic<bool> missing{false};
    ParallelFor(faceCount, [&](int64_t begin, int64_t end) {
        bool any = false;
        for (int f = int(begin); f < int(end); f++) {
            if (!std::atomic_ref<uint8_t>(runMade[size_t(f)]).load(std::memory_order_relaxed)) continue;
            SSFace& face = faces[f];
            face.flags |= runFlag;
            const int32_t* run = indexPool.get() + RunOf(f);
            for (int k = 0; k < face.edgeCount; k++) any = any || run[k] < 0 || run[k] >= vectorCount;
        }
        if (any) missing = true;
    });
    int standIn = -1;
    for (int f = 0; f < faceCount && missing; f++) {
        SSFace& face = faces[f];
        if (!(face.flags & runFlag)) continue;
        const int base = RunOf(f);
        for (int k = 0; k < face.edgeCount; k++) {
            int32_t& index = indexPool[base + k];
            if (index >= 0 && index < vectorCount) continue;
            if (standIn < 0) standIn = binormals ? mesh.AddBinormal(Point3{1, 0, 0}) : mesh.AddNormal(Point3{1, 0, 0});
            index = standIn;
        }
    }
}

} // namespace

void SimpleSolid::SmoothCornerVectors(bool binormals, const std::function<void()>& faceVectors, bool freshFaceNormals)
{
    CornerVectorPasses passes(*this, binormals);
    passes.CountCorners();
    passes.CountFans(freshFaceNormals);
    // The fans read only the corners; the face vectors are made meanwhile
    // (what that throws is thrown again here).
    std::exception_ptr failed;
    struct Joined { // however this pass leaves
        std::thread thread;
        ~Joined()
        {
            if (thread.joinable()) thread.join();
        }
    } alongside;
    if (faceVectors) {
        auto run = [&] {
            try {
                faceVectors();
            } catch (...) {
                failed = std::current_exception();
            }
        };
        // A small mesh is not worth a thread.
        if (ParallelParts(faceCount, kParallelFaces) > 1) {
            try {
                alongside.thread = std::thread(run);
            } catch (...) {
                run(); // no thread to be had
            }
        } else {
            run();
        }
    }
    passes.PlaceFans();
    if (alongside.thread.joinable()) alongside.thread.join();
    if (failed) std::rethrow_exception(failed);
    // The edge-face table serves the edge kinds alone: it goes before the
    // vectors are made, which on a large mesh need room of their own.
    ClassifyEdgesByFaces(*this);
    passes.GroupFans();
    passes.GiveOutRuns();
    passes.NumberVectors();
    passes.MakeVectors();
    passes.StandIns();
}
void SimpleSolid::ComputeNormals(bool forceBinormals)
{
    normalCount = 0;
    binormalCount = 0;
    // At most one normal per face, one per corner and one stand-in: sized at
    // once rather than grown normal by normal. The trim at the end gives back
    // what is not used (pages never written cost nothing meanwhile).
    // (The flags the pass sets are cleared on the way.)
    std::atomic<int64_t> corners{0};
    ParallelFor(faceCount, [&](int64_t begin, int64_t end) {
        int64_t part = 0;
        for (int f = int(begin); f < int(end); f++) {
            part += std::max(faces[f].edgeCount, 0);
            faces[f].flags &= ~(FACE_HAS_NORMALS | FACE_HAS_FACE_NORMAL | FACE_HAS_BINORMALS | FACE_HAS_FACE_BINORMAL);
        }
        corners += part;
    });
    const int64_t wanted = int64_t(faceCount) + corners + 1;
    const int normalsWanted = wanted < INT32_MAX / 2 ? int(wanted) : 0;
    if (normalsWanted > normalCapacity) {
        normals = AllocateBlock<Point3>(normalsWanted); // nothing to keep: the count is 0
        normalCapacity = normalsWanted;
    }
    if (normalCapacity >= faceCount) SmoothCornerVectors(false, nullptr, true);
    else SmoothCornerVectors(false, [this] { ComputeFaceNormals(); });
    if (forceBinormals || needsBinormals) {
        for (int f = 0; f < faceCount; f++) ComputeFaceBinormal(f);
        SmoothCornerVectors(true);
    }
    ShrinkToFit();
    CheckConsistency();
    InvalidateGeometry();
}

void SimpleSolid::ComputeFacing(const Float4x4& matrix, bool perspective)
{
    // Hover runs this at every pointer step: on a large mesh the screen
    // positions take the block the step before freed, which the block store
    // keeps while the pointer moves and gives back once it rests, rather than
    // fresh zeroed pages each time or a buffer held for good.
    MeshBlock<Point2> screen = AllocateBlock<Point2>(pointCount);
    for (int i = 0; i < pointCount; i++) {
        const Point3& p = points[i];
        const float* m = matrix.m;
        float x = p.x * m[0] + p.y * m[4] + p.z * m[8] + m[12];
        float y = p.x * m[1] + p.y * m[5] + p.z * m[9] + m[13];
        if (perspective) {
            const float w = p.x * m[3] + p.y * m[7] + p.z * m[11] + m[15];
            if (w != 0.0f) {
                x /= w;
                y /= w;
            }
        }
        screen[i] = Point2{x, y};
    }

    for (int i = 0; i < pointCount; i++)
        pointFlags[i] &= static_cast<uint8_t>(~(SP_MARK | SP_ON_BACK_FACE | SP_ON_FRONT_FACE));
    for (int e = 0; e < edgeCount; e++) edges[e].flags &= ~(EDGE_ON_BACK_FACE | EDGE_ON_FRONT_FACE);

    for (int f = 0; f < faceCount; f++) {
        SSFace& face = faces[f];
        bool back = true; // fewer than three corners counts as degenerate
        if (face.edgeCount >= 3) {
            const int p0 = GetFacePoint(f, 0), p1 = GetFacePoint(f, 1), p2 = GetFacePoint(f, 2);
            if (ValidPoint(p0) && ValidPoint(p1) && ValidPoint(p2)) {
                const Point2 &a = screen[p0], &b = screen[p1], &c = screen[p2];
                back = (b.y - a.y) * (c.x - a.x) - (b.x - a.x) * (c.y - a.y) >= 0.0f;
            }
        }
        if (back)
            face.flags |= FACE_BACK_FACING;
        else
            face.flags &= ~FACE_BACK_FACING;
        const uint8_t pointSide = back ? SP_ON_BACK_FACE : SP_ON_FRONT_FACE;
        const uint32_t edgeSide = back ? EDGE_ON_BACK_FACE : EDGE_ON_FRONT_FACE;
        for (int k = 0; k < face.edgeCount; k++) {
            const int e = EdgeIndex(FaceEdgeAt(f, k));
            if (e == 0) continue;
            edges[e].flags |= edgeSide;
            const int p = GetFacePoint(f, k);
            if (ValidPoint(p)) pointFlags[p] |= pointSide;
        }
    }

    for (int i = 0; i < pointCount; i++)
        if (!(pointFlags[i] & (SP_ON_BACK_FACE | SP_ON_FRONT_FACE))) pointFlags[i] |= SP_ON_BACK_FACE | SP_ON_FRONT_FACE;
    for (int e = 1; e < edgeCount; e++)
        if (!(edges[e].flags & (EDGE_ON_BACK_FACE | EDGE_ON_FRONT_FACE)))
            edges[e].flags |= EDGE_ON_BACK_FACE | EDGE_ON_FRONT_FACE;
}

int SimpleSolid::RemoveCornerPoint(int face, int point)
{
    if (!ValidFace(face) || !ValidPoint(point) || faces[face].edgeCount < 4) return -1;
    const SSFace source = faces[face];
    struct Corner {
        int point, normal, binormal, texCoord;
    };
    std::vector<Corner> kept;
    for (int k = 0; k < source.edgeCount; k++) {
        const int p = GetFacePoint(face, k);
        if (p == point || !ValidPoint(p)) continue;
        kept.push_back(Corner{p, std::max(GetFaceCornerNormal(face, k), 0), std::max(GetFaceCornerBinormal(face, k), 0),
                              std::max(GetFaceCornerTexCoord(face, k), 0)});
    }
    const int made = OpenFace(source.material, source.flags);
    for (const Corner& c : kept) {
        theFaceBuilder.currentNormal = c.normal;
        theFaceBuilder.currentBinormal = c.binormal;
        theFaceBuilder.currentTexCoord = c.texCoord;
        VertexN(c.point);
    }
    CloseFace();
    return made;
}

void SimpleSolid::AveragePointNormals(std::vector<Point3>& vectors, std::vector<int32_t>& counts)
{
    vectors.assign(pointCount + 1, Point3{});
    counts.assign(pointCount + 1, 0);
    for (int f = 0; f < faceCount; f++) {
        Point3 normal;
        if (!GetFaceNormal(f, normal)) continue;
        for (int k = 0; k < faces[f].edgeCount; k++) {
            const int p = GetFacePoint(f, k);
            if (!ValidPoint(p)) continue;
            vectors[p] += normal;
            counts[p]++;
        }
    }
    for (int p = 0; p < pointCount; p++)
        if (counts[p] > 0) vectors[p] *= 1.0f / static_cast<float>(counts[p]);
}
