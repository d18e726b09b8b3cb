// The Edit menu's selection commands on one mesh: connected, grow, by
// material, face edges and the conversions between element kinds.
//
// The connected selections are defined as passes repeated until a pass changes
// nothing; they are computed here as one walk over adjacency lists, which
// reaches the same selection in time linear in the mesh.
#include "mesh/SimpleSolid.h"

#include "mesh/MeshEdgeIndex.h"

#include <cstdlib>
#include <optional>

namespace {

// Items grouped by a key: the entries of key k are items[start[k] .. start[k+1]).
struct Buckets {
    // Has keys + 1 entries, so the last key also has an end bound; a key without items has
    // start[k] equal to start[k + 1].
    std::vector<int32_t> start;
    std::vector<int32_t> items;

    // A counting sort that calls forEach twice, first to count and then to place, so both calls
    // must yield the same pairs and every key must lie in 0 .. keys - 1. With 3 keys and the pairs
    // (0,a), (2,b), (0,c), start goes from 0,2,0,1 to 0,2,2,3 and items becomes a,c,b.
    template <class ForEachPair>
    Buckets(int keys, ForEachPair forEach)
    {
        start.assign(keys + 1, 0);
        // Counting one place to the right lets the running sum below turn the counts into start
        // offsets in place.
        forEach([&](int key, int) { start[key + 1]++; });
        for (int k = 0; k < keys; k++) start[k + 1] += start[k];
        items.assign(start[keys], 0);
        // Write cursors, one per key; start itself must stay unchanged because ForEach reads its
        // bounds from it.
        std::vector<int32_t> fill(start.begin(), start.end() - 1);
        forEach([&](int key, int item) { items[fill[key]++] = item; });
    }
    template <class Visit>
    void ForEach(int key, Visit visit) const
    {
        for (int i = start[key]; i < start[key + 1]; i++) visit(items[i]);
    }
};

} // namespace

// Returns how many points were newly selected; those selected beforehand seed the walk but are not
// counted.
int SimpleSolid::SelectConnectedPoints()
{
    // Points joined through edges to a selected point all become selected.
    Buckets neighbours(pointCount, [this](auto add) {
        // Edge numbers begin at 1, since 0 in a face corner means no edge. Edges with an invalid
        // end are left out because the points serve as bucket keys.
        for (int e = 1; e < edgeCount; e++) {
            const int p = edges[e].p, q = edges[e].q;
            if (!ValidPoint(p) || !ValidPoint(q)) continue;
            add(p, q);
            add(q, p);
        }
    });
    std::vector<int32_t> queue;
    for (int i = 0; i < pointCount; i++)
        if (pointFlags[i] & SP_SELECTED) queue.push_back(i);
    int count = 0;
    while (!queue.empty()) {
        const int p = queue.back();
        queue.pop_back();
        neighbours.ForEach(p, [&](int q) {
            if (pointFlags[q] & SP_SELECTED) return;
            // Set before the push, so a point enters the queue at most once and cycles of edges
            // end.
            pointFlags[q] |= SP_SELECTED;
            count++;
            queue.push_back(q);
        });
    }
    if (count) MarkPointDisplay();
    return count;
}

// The link is not symmetric in the ends: two edges meeting only at their second points are not
// linked directly. With 1 = A-B, 2 = C-B and 3 = B-D, starting from 1 the walk finds 3 by its
// first point B, and only then 2, as an edge ending at 3's first point. Without edge 3, edge 2
// stays unselected.
int SimpleSolid::SelectConnectedEdges()
{
    // Has to precede the walk, which reads edgeLookupHeads and edgeLookupNext directly.
    BuildEdgeLookup();
    // Two edges are linked when the first point of one is an end point of the
    // other: the lookup chains hold the edges by their first point.
    auto valid = [this](int e) { return ValidPoint(edges[e].p) && ValidPoint(edges[e].q); };
    Buckets byEndPoint(pointCount, [&](auto add) {
        for (int e = 1; e < edgeCount; e++) {
            if (!valid(e)) continue;
            add(edges[e].p, e);
            if (edges[e].q != edges[e].p) add(edges[e].q, e);
        }
    });
    std::vector<int32_t> queue;
    for (int e = 1; e < edgeCount; e++)
        if ((edges[e].flags & EDGE_SELECTED) && valid(e)) queue.push_back(e);
    int count = 0;
    // Only edges with two valid points are queued, which keeps the lookups by end point below in
    // range.
    auto reach = [&](int f) {
        if ((edges[f].flags & EDGE_SELECTED) || !valid(f)) return;
        edges[f].flags |= EDGE_SELECTED;
        count++;
        queue.push_back(f);
    };
    while (!queue.empty()) {
        const int e = queue.back();
        queue.pop_back();
        // First the edges that start at either end of e, then those with any end at e's first
        // point: the two directions of the link.
        for (int p : {edges[e].p, edges[e].q})
            for (int f = edgeLookupHeads[p]; f > 0; f = edgeLookupNext[f]) reach(f);
        byEndPoint.ForEach(edges[e].p, reach);
    }
    // Runs over all selected edges, not just the new ones, so edges selected before the call get
    // their points selected too.
    int points = 0;
    for (int e = 1; e < edgeCount; e++)
        if (edges[e].flags & EDGE_SELECTED) points += SelectPointFlag(edges[e].p, true) + SelectPointFlag(edges[e].q, true);
    if (count) MarkEdgeDisplay();
    if (points) MarkPointDisplay();
    return count + points;
}

// Faces connect through a shared point; a shared edge is not required.
int SimpleSolid::SelectConnectedFaces()
{
    // SP_MARK means here that a point's faces have already been visited, so a mark left from
    // earlier work would stop the walk at that point.
    ClearPointTempMarks();
    Buckets facesOfPoint(pointCount, [this](auto add) {
        for (int f = 0; f < faceCount; f++)
            for (int k = 0; k < faces[f].edgeCount; k++) {
                const int p = GetFacePoint(f, k);
                if (ValidPoint(p)) add(p, f);
            }
    });
    std::vector<int32_t> queue;
    for (int f = 0; f < faceCount; f++)
        if (faces[f].flags & FACE_SELECTED) queue.push_back(f);
    int count = 0;
    while (!queue.empty()) {
        const int f = queue.back();
        queue.pop_back();
        for (int k = 0; k < faces[f].edgeCount; k++) {
            const int p = GetFacePoint(f, k);
            if (!ValidPoint(p) || (pointFlags[p] & SP_MARK)) continue;
            // Walking a point's faces once is enough, as they are all selected afterwards; this
            // keeps the walk linear even where many faces meet.
            pointFlags[p] |= SP_MARK;
            facesOfPoint.ForEach(p, [&](int g) {
                if (faces[g].flags & FACE_SELECTED) return;
                faces[g].flags |= FACE_SELECTED;
                count++;
                queue.push_back(g);
            });
        }
    }
    if (count) MarkFaceDisplay();
    return count;
}

// Grows by one ring per call. The points are marked before the loop and newly selected faces add
// no marks: in a strip of quads 0-1-2-3 with 0 selected, only 1 is added.
int SimpleSolid::GrowFaceSelection()
{
    ClearPointTempMarks();
    MarkPointsOfSelectedFaces();
    int count = 0;
    for (int f = 0; f < faceCount; f++) {
        if (faces[f].flags & FACE_SELECTED) continue;
        for (int k = 0; k < faces[f].edgeCount; k++) {
            if (IsPointMarked(GetFacePoint(f, k))) {
                faces[f].flags |= FACE_SELECTED;
                count++;
                break;
            }
        }
    }
    if (count) MarkFaceDisplay();
    return count;
}

// Adds to the selection and returns all matching faces, including those already selected. With 5
// matches of which 2 were selected, it returns 5 while changed is 3; changed only decides whether
// the display is marked.
int SimpleSolid::SelectFacesByMaterial(const Material* material)
{
    int count = 0, changed = 0;
    for (int f = 0; f < faceCount; f++) {
        // The count is tested first so that an empty material table is never indexed.
        if (materialCount == 0 || materials[FaceSlot(f)] != material) continue;
        count++;
        if (!(faces[f].flags & FACE_SELECTED)) changed++;
        faces[f].flags |= FACE_SELECTED;
    }
    if (changed) MarkFaceDisplay();
    return count;
}

int SimpleSolid::SelectFaceEdges()
{
    int count = 0, points = 0;
    for (int f = 0; f < faceCount; f++) {
        if (!(faces[f].flags & FACE_SELECTED)) continue;
        for (int k = 0; k < faces[f].edgeCount; k++) {
            const int e = EdgeIndex(FaceEdgeAt(f, k));
            // An edge shared by two selected faces is counted once, since the first face sets its
            // flag.
            if (e == 0 || (edges[e].flags & EDGE_SELECTED)) continue;
            edges[e].flags |= EDGE_SELECTED;
            count++;
            points += SelectPointFlag(edges[e].p, true) + SelectPointFlag(edges[e].q, true);
        }
    }
    if (count) MarkEdgeDisplay();
    if (points) MarkPointDisplay();
    return count;
}

// Points already selected stay so. The edges and faces are deselected last because both loops read
// their flags to find the points.
int SimpleSolid::ConvertSelectionToPoints()
{
    int points = 0;
    for (int f = 0; f < faceCount; f++) {
        if (!(faces[f].flags & FACE_SELECTED)) continue;
        for (int k = 0; k < faces[f].edgeCount; k++) {
            const int e = EdgeIndex(FaceEdgeAt(f, k));
            if (e) points += SelectPointFlag(edges[e].p, true) + SelectPointFlag(edges[e].q, true);
        }
    }
    for (int e = 1; e < edgeCount; e++)
        if (edges[e].flags & EDGE_SELECTED) points += SelectPointFlag(edges[e].p, true) + SelectPointFlag(edges[e].q, true);
    if (points) MarkPointDisplay();
    return points + DeselectAllEdges() + DeselectAllFaces();
}

// Works in two stages: marks collect the wanted edges while the selection is still being read,
// then the selection is changed from the marks.
int SimpleSolid::ConvertSelectionToEdges()
{
    ClearPointTempMarks();
    ClearEdgeMarks();
    int changes = 0;
    // Points left selected after this are the lone points.
    for (int e = 1; e < edgeCount; e++)
        if (edges[e].flags & EDGE_SELECTED) changes += DeselectPoint(edges[e].p) + DeselectPoint(edges[e].q);
    // Takes the unselected edges at lone points. With edge A-B and point C selected, B-C is marked
    // for C, but A-D is not, because A was deselected above as an end of A-B.
    for (int e = 1; e < edgeCount; e++) {
        if (!(edges[e].flags & EDGE_SELECTED) && (IsPointSelected(edges[e].p) || IsPointSelected(edges[e].q)))
            edges[e].flags |= EDGE_MARK;
    }
    int facesSelected = 0;
    for (int f = 0; f < faceCount; f++) {
        if (!(faces[f].flags & FACE_SELECTED)) continue;
        facesSelected++;
        for (int k = 0; k < faces[f].edgeCount; k++) SetEdgeMark(FaceEdgeAt(f, k), true);
    }
    // Built once for the whole loop, and only when mirroring is on; otherwise the calls below
    // receive a null pointer.
    std::optional<MeshEdgeIndex> index;
    if (mirrored && mirrorPoints) index.emplace(*this);
    for (int e = 1; e < edgeCount; e++) {
        if (!(edges[e].flags & EDGE_MARK)) continue;
        changes += ChangeEdgeSelection(e, true, false, index ? &*index : nullptr);
        SetPointMark(edges[e].p, true);
        SetPointMark(edges[e].q, true);
    }
    // The point selection is rebuilt from the marks, so a lone point that no marked edge reaches
    // ends up deselected.
    for (int i = 0; i < pointCount; i++)
        changes += (pointFlags[i] & SP_MARK) ? SelectPoint(i) : DeselectPoint(i);
    DeselectAllFaces();
    ClearEdgeMarks();
    ClearPointTempMarks();
    // The faces are counted on their own, as the result of DeselectAllFaces is not used.
    return facesSelected + changes;
}

// Selects the faces that have a selected edge or touch a lone point; faces already selected are
// kept.
int SimpleSolid::ConvertSelectionToFaces()
{
    // Dropping the end points of selected edges first keeps them from acting as lone points. For
    // an inner edge of a quad grid this gives the 2 faces beside it instead of the 6 touching its
    // ends.
    int changes = 0;
    for (int e = 1; e < edgeCount; e++)
        if (edges[e].flags & EDGE_SELECTED) changes += DeselectPoint(edges[e].p) + DeselectPoint(edges[e].q);
    for (int f = 0; f < faceCount; f++) {
        if (faces[f].flags & FACE_SELECTED) continue;
        for (int k = 0; k < faces[f].edgeCount; k++) {
            const int e = EdgeIndex(FaceEdgeAt(f, k));
            if (e && ((edges[e].flags & EDGE_SELECTED) || IsPointSelected(edges[e].p) || IsPointSelected(edges[e].q))) {
                changes += SelectFace(f);
                break;
            }
        }
    }
    return changes + DeselectAllPoints() + DeselectAllEdges();
}

// The callbacks share one signature and return 0 for a null mesh, the same value as a command that
// changed nothing.
int SimpleSolid::SelectConnectedPointsCB(SimpleSolid* mesh, intptr_t, intptr_t, intptr_t)
{
    return mesh ? mesh->SelectConnectedPoints() : 0;
}
int SimpleSolid::SelectConnectedEdgesCB(SimpleSolid* mesh, intptr_t, intptr_t, intptr_t)
{
    return mesh ? mesh->SelectConnectedEdges() : 0;
}
int SimpleSolid::SelectConnectedFacesCB(SimpleSolid* mesh, intptr_t, intptr_t, intptr_t)
{
    return mesh ? mesh->SelectConnectedFaces() : 0;
}
int SimpleSolid::GrowFaceSelectionCB(SimpleSolid* mesh, intptr_t, intptr_t, intptr_t)
{
    return mesh ? mesh->GrowFaceSelection() : 0;
}
// The last argument carries the Material pointer as an integer; the other callbacks ignore all
// three.
int SimpleSolid::SelectFacesByMaterialCB(SimpleSolid* mesh, intptr_t, intptr_t, intptr_t material)
{
    return mesh ? mesh->SelectFacesByMaterial(reinterpret_cast<const Material*>(material)) : 0;
}
int SimpleSolid::SelectFaceEdgesCB(SimpleSolid* mesh, intptr_t, intptr_t, intptr_t)
{
    return mesh ? mesh->SelectFaceEdges() : 0;
}
int SimpleSolid::ConvertSelectionToPointsCB(SimpleSolid* mesh, intptr_t, intptr_t, intptr_t)
{
    return mesh ? mesh->ConvertSelectionToPoints() : 0;
}
int SimpleSolid::ConvertSelectionToEdgesCB(SimpleSolid* mesh, intptr_t, intptr_t, intptr_t)
{
    return mesh ? mesh->ConvertSelectionToEdges() : 0;
}
int SimpleSolid::ConvertSelectionToFacesCB(SimpleSolid* mesh, intptr_t, intptr_t, intptr_t)
{
    return mesh ? mesh->ConvertSelectionToFaces() : 0;
}
