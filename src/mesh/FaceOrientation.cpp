// Turning faces round and making the faces of each connected piece agree.
#include "mesh/SimpleSolid.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Rewrites the n-entry run at base so that entry k takes old entry map(k).
template <class Map>
void PermuteRun(int32_t* pool, int base, int n, Map map)
{
    thread_local std::vector<int32_t> old;
    old.assign(pool + base, pool + base + n);
    for (int k = 0; k < n; k++) pool[base + k] = old[map(k)];
}

bool RunInPool(int base, int n, int indexCount) { return base >= 0 && base + n <= indexCount; }

} // namespace

int SimpleSolid::FlipFaces(bool selectedOnly)
{
    for (int f = 0; f < faceCount; f++) {
        SSFace& face = faces[f];
        const int n = face.edgeCount;
        if (selectedOnly && !(face.flags & FACE_SELECTED)) continue;
        if (n < 1 || !RunInPool(face.faceBase, n, indexCount)) continue;
        // -e1, -e0, -e(n-1), ..., -e2: corner points p2, p1, p0, p(n-1), ..., p3.
        int32_t* pool = indexPool.get();
        PermuteRun(pool, face.faceBase, n, [n](int k) { return ((1 - k) % n + n) % n; });
        for (int k = 0; k < n; k++) pool[face.faceBase + k] = -pool[face.faceBase + k];
        if ((face.flags & FACE_HAS_TEXCOORDS) && RunInPool(face.texCoordBase, n, indexCount))
            PermuteRun(pool, face.texCoordBase, n, [n](int k) { return ((2 - k) % n + n) % n; });
    }
    InvalidateGeometry();
    return faceCount;
}

// Reverses a face completely: corners p0, p(n-1), ..., p1. Texture-coordinate
// and binormal runs keep entry 0 and reverse the rest to stay with their points.
static void ReverseFace(SimpleSolid& mesh, int f)
{
    SSFace& face = mesh.faces[f];
    const int n = face.edgeCount;
    if (n < 1 || !RunInPool(face.faceBase, n, mesh.indexCount)) return;
    int32_t* pool = mesh.indexPool.get();
    PermuteRun(pool, face.faceBase, n, [n](int k) { return n - 1 - k; });
    for (int k = 0; k < n; k++) pool[face.faceBase + k] = -pool[face.faceBase + k];
    auto keepFirst = [n](int k) { return k == 0 ? 0 : n - k; };
    if ((face.flags & FACE_HAS_TEXCOORDS) && RunInPool(face.texCoordBase, n, mesh.indexCount))
        PermuteRun(pool, face.texCoordBase, n, keepFirst);
    const int32_t binormalBase = mesh.FaceBinormals(f).base;
    if ((face.flags & FACE_HAS_BINORMALS) && RunInPool(binormalBase, n, mesh.indexCount))
        PermuteRun(pool, binormalBase, n, keepFirst);
}

int SimpleSolid::OrientFromStack(std::vector<int32_t>& stack, std::vector<uint8_t>& visited,
                                 const std::vector<int32_t>& first, const std::vector<int32_t>& second,
                                 const std::vector<int32_t>& uses)
{
    int flips = 0;
    visited.resize(std::max<size_t>(visited.size(), static_cast<size_t>(faceCount)), 0);
    while (!stack.empty()) {
        const int f = stack.back();
        stack.pop_back();
        if (!ValidFace(f)) continue;
        for (int k = 0; k < faces[f].edgeCount; k++) {
            const int signedEdge = FaceEdgeAt(f, k);
            const int e = EdgeIndex(signedEdge);
            if (e == 0 || e >= static_cast<int>(uses.size()) || uses[e] != 2 || second[e] < 0) continue;
            const int g = first[e] == f ? second[e] : first[e];
            if (!ValidFace(g) || visited[g]) continue;
            const int corner = FindCornerOfEdge(g, e);
            // g agrees when it runs along the edge the other way.
            if (corner >= 0 && FaceEdgeAt(g, corner) == signedEdge) {
                ReverseFace(*this, g);
                flips++;
            }
            visited[g] = 1;
            stack.push_back(g);
        }
    }
    return flips;
}

int SimpleSolid::FixNormals()
{
    std::vector<int32_t> first, second, uses;
    BuildEdgeFaceTable(first, second, uses);
    std::vector<uint8_t> visited(faceCount, 0);
    std::vector<int32_t> stack;
    stack.reserve(12);
    int flips = 0;
    // Each piece is reached first through its lowest-numbered face.
    for (int f = 0; f < faceCount; f++) {
        if (visited[f]) continue;
        visited[f] = 1;
        stack.push_back(f);
        flips += OrientFromStack(stack, visited, first, second, uses);
    }
    InvalidateGeometry();
    return flips;
}
