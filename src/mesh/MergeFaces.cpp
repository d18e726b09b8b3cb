// Merging each region of selected faces into one face along its outline.
#include "mesh/SimpleSolid.h"

#include "foundation/Messages.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// Replaces connected groups of selected faces by one face each. It counts the faces on each edge,
// sorts the edges into interior and outline, floods each region across its interior edges, chains
// the outline edges into a loop of points and builds a new face on that loop. Old faces and inner
// edges only get marks during the scan; the deletes at the end act on those marks, so face and
// edge numbers hold until then. The edge classes rest on the selection at the start and stay valid
// when a region is given up.
enum EdgeClass : int8_t { kUntouched = 0, kOutline = 1, kInterior = 2 };

} // namespace

// Returns the number of new faces, 0 when nothing was merged. A selected face without selected
// neighbours is a region of its own, rebuilt and counted too, so two separate faces give 2.
int SimpleSolid::MergeSelectedFaces(const Float4x4& /*placement*/, int keepMirrorAxis)
{
    int selectedFaces = 0;
    for (int f = 0; f < faceCount; f++) selectedFaces += (faces[f].flags & FACE_SELECTED) ? 1 : 0;
    if (selectedFaces < 2) return 0;

    std::vector<int32_t> first, second, uses;
    BuildEdgeFaceTable(first, second, uses);
    bool selectedHasOpenEdge = false;
    for (int f = 0; f < faceCount; f++) {
        if (!(faces[f].flags & FACE_SELECTED)) continue;
        for (int k = 0; k < faces[f].edgeCount; k++) {
            const int e = EdgeIndex(FaceEdgeAt(f, k));
            if (e == 0) continue;
            // The edge table names two faces per edge, too few to describe such an edge. The test
            // comes before marks and selection are touched, so a refusal leaves the mesh as it
            // was.
            if (uses[e] > 2) {
                ShowMessage("Cannot merge faces because at least one selected face has an edge with more than 2 faces "
                            "connected to it.");
                return 0;
            }
            if (uses[e] == 1) selectedHasOpenEdge = true;
        }
    }
    if (selectedFaces == faceCount && !selectedHasOpenEdge) {
        ShowMessage("Cannot merge faces in a closed volume when all faces are selected.");
        return 0;
    }

    ClearMarks();
    DeselectAllPoints();
    DeselectAllEdges();

    // Interior edges join two selected faces; outline edges bound the regions.
    auto selected = [this](int f) { return f >= 0 && (faces[f].flags & FACE_SELECTED) != 0; };
    std::vector<int8_t> edgeClass(std::max(edgeCount, 0), kUntouched);
    for (int e = 1; e < edgeCount; e++) {
        if (uses[e] == 2 && second[e] >= 0) {
            // A kept axis edge counts as outline although both its faces are selected, so the
            // flood stops there and each half gets its own face.
            const bool keep = keepMirrorAxis && mirrored && IsAxisEdge(e);
            if (selected(first[e]) && selected(second[e]) && !keep)
                edgeClass[e] = kInterior;
            else if (selected(first[e]) || selected(second[e]))
                edgeClass[e] = kOutline;
        } else if (uses[e] == 1 && selected(first[e])) {
            edgeClass[e] = kOutline;
        }
    }

    const int oldFaces = faceCount;
    std::vector<int32_t> newFaces, failedFaces, queue, outline, interior, chain;
    // One texture coordinate per point: where outline faces disagree at a point, the face visited
    // last wins.
    std::vector<int32_t> pointTexCoord(pointCount, -1);
    for (int start = 0; start < oldFaces; start++) {
        if (!(faces[start].flags & FACE_SELECTED) || (faces[start].flags & FACE_MARK)) continue;

        // The region, breadth first through interior edges.
        queue.assign(1, start);
        outline.clear();
        interior.clear();
        faces[start].flags |= FACE_MARK;
        const int material = faces[start].material;
        uint32_t flags = FACE_SHOW_BACK | FACE_HAS_TEXCOORDS;
        for (size_t i = 0; i < queue.size(); i++) {
            const int f = queue[i];
            // The new face keeps a flag only if every face of the region has it; one face without
            // texture coordinates leaves the merged face without them.
            flags &= faces[f].flags;
            bool onOutline = false;
            for (int k = 0; k < faces[f].edgeCount; k++) {
                const int e = EdgeIndex(FaceEdgeAt(f, k));
                if (e == 0) continue;
                if (edgeClass[e] == kOutline) {
                    outline.push_back(e);
                    onOutline = true;
                } else if (edgeClass[e] == kInterior && !(edges[e].flags & EDGE_MARK)) {
                    // An interior edge is met from both of its faces; the mark keeps it from being
                    // listed twice and later selects it for deletion.
                    interior.push_back(e);
                    edges[e].flags |= EDGE_MARK;
                    const int other = first[e] == f ? second[e] : first[e];
                    if (selected(other) && !(faces[other].flags & FACE_MARK)) {
                        faces[other].flags |= FACE_MARK;
                        queue.push_back(other);
                    }
                }
            }
            if (onOutline && (faces[f].flags & FACE_HAS_TEXCOORDS))
                for (int k = 0; k < faces[f].edgeCount; k++) {
                    const int p = GetFacePoint(f, k);
                    if (ValidPoint(p)) pointTexCoord[p] = GetFaceCornerTexCoord(f, k);
                }
        }

        // Chain the outline into one loop; anything else is a hole, a second
        // outline or an outline passing a point twice.
        chain.clear();
        bool simple = !outline.empty();
        if (simple) {
            std::vector<char> used(outline.size(), 0);
            const int head = outline[0];
            used[0] = 1;
            chain.push_back(edges[head].p);
            int at = edges[head].q;
            for (size_t taken = 1; taken < outline.size() && simple; taken++) {
                // Reaching a listed point while edges remain means a second loop or a pinched one.
                // A ring of 8 quads around a gap has 12 outer and 4 inner edges: the walk is back
                // at its first point after 12 (or 4) of the 16 and fails here.
                if (std::find(chain.begin(), chain.end(), at) != chain.end()) {
                    simple = false;
                    break;
                }
                chain.push_back(at);
                size_t next = outline.size();
                for (size_t j = 0; j < outline.size() && next == outline.size(); j++)
                    if (!used[j] && (edges[outline[j]].p == at || edges[outline[j]].q == at)) next = j;
                if (next == outline.size()) {
                    simple = false;
                    break;
                }
                used[next] = 1;
                const SSEdge& edge = edges[outline[next]];
                at = edge.p == at ? edge.q : edge.p;
            }
            simple = simple && at == chain[0] && chain.size() >= 3;
        }

        if (!simple) {
            ShowMessage("Faces can't have holes");
            // Unmarked, the region escapes the deletes; deselected, it is not tried again by the
            // restarted scan. The selection comes back after the loop. Regions already merged keep
            // their marks and are skipped.
            for (int f : queue) {
                faces[f].flags &= ~(FACE_MARK | FACE_SELECTED);
                failedFaces.push_back(f);
            }
            for (int e : interior) edges[e].flags &= ~EDGE_MARK;
            // Start the scan again from the first face.
            start = -1;
            continue;
        }

        const int face = OpenFace(material, flags);
        for (int p : chain) {
            if (flags & FACE_HAS_TEXCOORDS) theFaceBuilder.currentTexCoord = std::max(pointTexCoord[p], 0);
            VertexN(p);
        }
        CloseFace();
        faces[face].flags |= FACE_SELECTED;
        newFaces.push_back(face);
    }

    for (int f : failedFaces) faces[f].flags |= FACE_SELECTED;
    MarkFaceDisplay();
    if (newFaces.empty()) {
        ClearMarks();
        return 0;
    }
    if (mirrored) PairMirrorFaces(newFaces.data(), static_cast<int>(newFaces.size()));

    // Points left touching only the removed inner edges go with them.
    std::vector<int8_t> touch(pointCount, 0); // bit 1 inner edge, bit 2 any other edge
    for (int e = 1; e < edgeCount; e++) {
        const int8_t bit = (edges[e].flags & EDGE_MARK) ? 1 : 2;
        for (int p : {edges[e].p, edges[e].q})
            if (ValidPoint(p)) touch[p] |= bit;
    }
    // Four quads around a centre point: the centre touches only inner edges (1) and goes, while
    // the mid-side points also touch outline edges (3) and stay as corners.
    for (int p = 0; p < pointCount; p++)
        if (touch[p] == 1) pointFlags[p] |= SP_MARK;
    InvalidateGeometry();
    // Faces go first, then edges, then points, so that nothing is removed while an element due for
    // removal still refers to it.
    DeleteFaces(true, false, 0);
    DeleteEdges(true, false, 0);
    DeletePoints(true, false, 0);
    ClearMarks();
    return static_cast<int>(newFaces.size());
}
