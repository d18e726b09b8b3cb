// Selecting malformed edges and orphaned elements.
#include "mesh/CleanupSelection.h"

#include "mesh/SimpleSolid.h"

#include <cstdio>

// The count is a separate pass because the early return must come before any deselection; the edge
// marks are cleared in either case.
int SimpleSolid::SelectMalformedEdges()
{
    std::vector<int32_t> first, second, uses;
    BuildEdgeFaceTable(first, second, uses);
    ClearEdgeMarks();
    int count = 0;
    for (int e = 1; e < edgeCount; e++)
        if (uses[e] > 2) count++;
    if (count == 0) return 0;

    DeselectAllPoints();
    DeselectAllEdges();
    DeselectAllFaces();
    for (int e = 1; e < edgeCount; e++)
        if (uses[e] > 2) edges[e].flags |= EDGE_SELECTED;
    MarkEdgeDisplay();
    return count;
}

// Packs both counts into one int, edges in the upper 16 bits and points in the lower: 3 edges and
// 5 points give 196613, which OrphansStatusText(int) takes apart again.
int SimpleSolid::SelectOrphans()
{
    int32_t edges = 0, points = 0;
    SelectOrphans(edges, points);
    // Counted without sign so that a huge count wraps instead of overflowing.
    return static_cast<int>(uint32_t(edges) * 65536u + uint32_t(points));
}

// Returns the plain sum, unlike the packed result of the other overload. The parameter edges hides
// the member array of that name, so the body reaches an edge only through its index.
int SimpleSolid::SelectOrphans(int32_t& edges, int32_t& points)
{
    std::vector<int32_t> first, second, uses;
    BuildEdgeFaceTable(first, second, uses);
    ClearEdgeMarks();
    DeselectAllPoints();
    DeselectAllEdges();
    DeselectAllFaces();

    edges = points = 0;
    for (int e = 1; e < edgeCount; e++) {
        if (uses[e] != 0) continue;
        SelectEdge(e, false);
        edges++;
    }
    // A point counts as used only through a face corner, so the ends of a loose edge can be
    // orphans too: one loose edge with two free ends gives 1 edge and 2 points.
    std::vector<uint8_t> onFace(pointCount, 0);
    for (int f = 0; f < faceCount; f++)
        for (int k = 0; k < faces[f].edgeCount; k++) {
            const int p = GetFacePoint(f, k);
            if (ValidPoint(p)) onFace[p] = 1;
        }
    for (int p = 0; p < pointCount; p++) {
        if (onFace[p]) continue;
        SelectPoint(p);
        points++;
    }
    return edges + points;
}

int SimpleSolid::SelectMalformedEdgesCB(SimpleSolid* mesh, intptr_t, intptr_t, intptr_t)
{
    return mesh ? mesh->SelectMalformedEdges() : 0;
}

int SimpleSolid::SelectOrphansCB(SimpleSolid* mesh, intptr_t, intptr_t, intptr_t)
{
    return mesh ? mesh->SelectOrphans() : 0;
}

std::string MalformedEdgesStatusText(int count)
{
    if (count <= 0) return "No malformed edges found.";
    char text[96];
    std::snprintf(text, sizeof text, "%d malformed edges (used by more than 2 faces).", count);
    return text;
}

std::string OrphansStatusText(int64_t edges, int64_t points)
{
    if (edges == 0 && points == 0) return "No orphans found.";
    char text[128];
    std::snprintf(text, sizeof text, "%lld edges and %lld points not used in any face.", (long long)edges,
                  (long long)points);
    return text;
}

std::string OrphansStatusText(int result)
{
    if (result == 0) return "No orphans found.";
    char text[96];
    // The unsigned shift keeps the upper half positive: 40000 edges make the packed int negative,
    // yet they still read back as 40000.
    std::snprintf(text, sizeof text, "%d edges and %d points not used in any face.", int(uint32_t(result) >> 16), result & 0xffff);
    return text;
}
