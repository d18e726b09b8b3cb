// Adjacency around a point: the fan of faces, shared edges and per-point edge
// lists.
#include "mesh/SimpleSolid.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// The two edges (numbers, no sign) of a face at corner point P: the one that
// starts there and the one that ends there. False when P is not a corner.
bool EdgesAtPoint(const SimpleSolid& mesh, int face, int point, int& starting, int& ending)
{
    const int k = mesh.FindCornerOfPoint(face, point);
    if (k < 0) return false;
    const int n = mesh.GetFaceEdgeCount(face);
    starting = mesh.GetFaceEdge(face, k);
    ending = mesh.GetFaceEdge(face, (k + n - 1) % n);
    return starting > 0 && ending > 0;
}

} // namespace

int SimpleSolid::GetPointFan(int point, const std::vector<int32_t>& first, const std::vector<int32_t>& second,
                             const std::vector<int32_t>& uses, int startFace, int32_t* faceList,
                             int32_t* edgeList, int max) const
{
    int startEdge = 0, backEdge = 0;
    if (!faceList || !edgeList || max <= 0 || !EdgesAtPoint(*this, startFace, point, startEdge, backEdge)) return 0;
    const int tableSize = static_cast<int>(std::min({first.size(), second.size(), uses.size()}));

    // Walks from face f across edge e until the walk closes (returns 1), meets an
    // open edge (0) or fails (-1), appending each face and the edge left by.
    int count = 0;
    auto walk = [&](int f, int e, bool appendStart) {
        if (appendStart) {
            if (count >= max) return -1;
            faceList[count] = f;
            edgeList[count] = e;
            count++;
        }
        for (;;) {
            if (e <= 0 || e >= tableSize || first[e] < 0) return -1;
            if (uses[e] != 2 || second[e] < 0) return 0;
            const int g = first[e] == f ? second[e] : first[e];
            if (g == startFace) return 1;
            int starting = 0, ending = 0;
            if (!EdgesAtPoint(*this, g, point, starting, ending)) return -1;
            // Leave by the face's other edge at P, whichever way it runs.
            const int next = starting == e ? ending : starting;
            if (count >= max) return -1;
            faceList[count] = g;
            edgeList[count] = next;
            count++;
            f = g;
            e = next;
        }
    };

    const int forward = walk(startFace, startEdge, true);
    if (forward < 0) return 0;
    if (forward == 1) return count;

    // Open: turn the list round, mark the open side and walk the other way.
    std::reverse(faceList, faceList + count);
    std::reverse(edgeList, edgeList + count);
    if (count + 1 > max) return 0;
    for (int i = count; i > 0; i--) faceList[i] = faceList[i - 1];
    faceList[0] = -1;
    // The edges now read first open edge, ..., the edge into the start face; the
    // start face (now last) leaves by its other edge.
    edgeList[count] = backEdge;
    count++;
    const int backward = walk(startFace, backEdge, false);
    return backward == 0 ? count : 0;
}

bool SimpleSolid::FacesShareEdgeAtPoint(int a, int b, int point) const
{
    if (!ValidFace(a) || !ValidFace(b)) return false;
    for (int k = 0; k < faces[a].edgeCount; k++) {
        const int e = EdgeIndex(FaceEdgeAt(a, k));
        if (e == 0 || (edges[e].p != point && edges[e].q != point)) continue;
        if (FindCornerOfEdge(b, e) >= 0) return true;
    }
    return false;
}

void SimpleSolid::BuildPointEdgeLists(std::vector<int32_t>& entries, std::vector<int32_t>& links) const
{
    const int edgeSlots = std::max(edgeCount, 0);
    const size_t size = static_cast<size_t>(pointCount) + 2 * static_cast<size_t>(edgeSlots);
    entries.assign(size, 0);
    links.assign(size, -1);
    int next = pointCount;
    auto add = [&](int p, int signedEdge) {
        if (!ValidPoint(p)) return;
        if (entries[p] == 0) {
            entries[p] = signedEdge;
            return;
        }
        // Linked right after the head.
        entries[next] = signedEdge;
        links[next] = links[p];
        links[p] = next;
        next++;
    };
    for (int e = 1; e < edgeSlots; e++) {
        add(edges[e].p, e);
        add(edges[e].q, -e);
    }
}
