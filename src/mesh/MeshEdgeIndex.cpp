/*
 * Groups a mesh's edges by the point in their p field with a counting sort, so that Find scans one
 * point's edges instead of the whole array. The index holds a reference to the mesh and stores
 * edge numbers, so the mesh must outlive it, and edges added later are not found.
 */
#include "mesh/MeshEdgeIndex.h"

#include "mesh/SimpleSolid.h"

#include <algorithm>

MeshEdgeIndex::MeshEdgeIndex(const SimpleSolid& m) : mesh(m)
{
    const int points = std::max(mesh.pointCount, 0);
    start.assign(points + 1, 0);
    // Counting sort by lower point keeps each point's edges in ascending order.
    for (int e = 1; e < mesh.edgeCount; e++) {
        int p = mesh.edges[e].p;
        if (p >= 0 && p < points) start[p + 1]++;
    }
    // Edge counts of 2, 0 and 1 for points 0 to 2 turn start into 0, 2, 2, 3.
    for (int i = 0; i < points; i++) start[i + 1] += start[i];
    sorted.assign(start[points], 0);
    std::vector<int32_t> fill(start.begin(), start.end() - 1);
    for (int e = 1; e < mesh.edgeCount; e++) {
        int p = mesh.edges[e].p;
        if (p >= 0 && p < points) sorted[fill[p]++] = e;
    }
}

int MeshEdgeIndex::Find(int a, int b) const
{
    const int lo = std::min(a, b), hi = std::max(a, b);
    if (lo < 0 || hi >= static_cast<int>(start.size()) - 1) return 0;
    for (int i = start[lo]; i < start[lo + 1]; i++) {
        const SSEdge& edge = mesh.edges[sorted[i]];
        if (edge.q == hi) return sorted[i];
    }
    return 0;
}
