// Helpers shared by bevel, bump faces, shell and extrude edges.
#include "mesh/MeshDragShapes.h"

#include "mesh/MeshEdgeIndex.h"
#include "mesh/SimpleSolid.h"

#include <algorithm>

int FindMirrorEdge(const SimpleSolid& mesh, const MeshEdgeIndex& index, int e)
{
    // Slot 0 is a placeholder and also the answer for no mirror edge. Points without a counterpart
    // end the search the same way.
    if (!mesh.mirrored || !mesh.mirrorPoints || e <= 0 || e >= mesh.edgeCount) return 0;
    const int a = mesh.GetMirrorPoint(mesh.edges[e].p), b = mesh.GetMirrorPoint(mesh.edges[e].q);
    if (a < 0 || b < 0) return 0;
    return index.Find(a, b);
}

std::vector<uint8_t> MirrorClosedEdgeSelection(const SimpleSolid& mesh, const MeshEdgeIndex& index)
{
    std::vector<uint8_t> selected(std::max(mesh.edgeCount, 0), 0);
    for (int e = 1; e < mesh.edgeCount; e++) {
        // Reads the edge flags, not selected, so an entry set for a mirror edge does not spread
        // further.
        if (!(mesh.edges[e].flags & EDGE_SELECTED)) continue;
        selected[e] = 1;
        const int mirror = FindMirrorEdge(mesh, index, e);
        if (mirror > 0) selected[mirror] = 1;
    }
    return selected;
}
