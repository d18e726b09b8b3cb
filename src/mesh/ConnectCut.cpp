// The edit commands on the face-splitting engine: connect edges, cut edges,
// cut one edge and subdivide faces.
#include "mesh/SplitFaces.h"

#include "mesh/SimpleSolid.h"

#include <cstdlib>
#include <vector>

// An edge is marked only if it is selected and one of its faces has at least two selected edges,
// because a connection across a face needs a midpoint at both ends. A selected edge that is alone
// in its faces stays whole.
int SimpleSolid::ConnectSelectedEdges(const Float4x4&, int)
{
    BuildEdgeLookup();
    ClearMarks();
    for (int f = 0; f < faceCount; f++) {
        int selected = 0;
        for (int k = 0; k < faces[f].edgeCount; k++) selected += IsEdgeSelected(GetFaceEdge(f, k)) ? 1 : 0;
        if (selected < 2) continue;
        for (int k = 0; k < faces[f].edgeCount; k++) {
            const int e = GetFaceEdge(f, k);
            if (IsEdgeSelected(e)) SetEdgeMark(e, true);
        }
    }
    const std::vector<float> fractions(std::max(edgeCount, 0), 0.5f);
    // The marks now carry the choice of edges, so the selection can be dropped before the split.
    DeselectAllPoints();
    DeselectAllEdges();
    DeselectAllFaces();
    return SplitFaces(fractions, SPLIT_CONNECT, -1, -1, 0, nullptr, false, nullptr);
}

// Turns the edge selection into marks, clears the whole selection and splits with one fraction per
// edge. The selected faces are noted first, since the deselection would lose them.
int SimpleSolid::CutEdges(const std::vector<float>* fractions, std::vector<int32_t>* newPoints, bool reselectFaces,
                          float defaultFraction)
{
    BuildEdgeLookup();
    ClearMarks();
    MarkSelectedEdges();
    std::vector<uint8_t> wasSelected(faceCount, 0);
    for (int f = 0; f < faceCount; f++) wasSelected[f] = (faces[f].flags & FACE_SELECTED) ? 1 : 0;
    DeselectAllPoints();
    DeselectAllEdges();
    DeselectAllFaces();

    // Edges past the end of a shorter fractions list keep defaultFraction.
    std::vector<float> used(std::max(edgeCount, 0), defaultFraction);
    if (fractions)
        for (size_t e = 0; e < used.size() && e < fractions->size(); e++) used[e] = (*fractions)[e];
    std::vector<int32_t> faceMap;
    const int result = SplitFaces(used, SPLIT_CUT, -1, -1, 0, newPoints, false, &faceMap);
    // faceMap is indexed by the face number before the split and gives the number after it; a
    // negative entry has no face to select.
    if (reselectFaces)
        for (size_t f = 0; f < wasSelected.size() && f < faceMap.size(); f++)
            if (wasSelected[f] && faceMap[f] >= 0) SelectFace(faceMap[f]);
    return result;
}

int SimpleSolid::CutSelectedEdges(const Float4x4&, int) { return CutEdges(nullptr, nullptr, false, 0.5f); }

bool SimpleSolid::CutEdge(int edge, int* newPoint, float fraction)
{
    if (edge < 1 || edge >= edgeCount) return false;
    ClearMarks();
    std::vector<float> fractions(edgeCount, fraction);
    SetEdgeMark(edge, true);
    // An edge that is its own mirror is marked once and keeps the given fraction. For a separate
    // counterpart running the other way, 0.25 here becomes 0.75 there.
    const int mirror = mirrored ? GetMirrorEdge(edge) : 0;
    if (mirror > 0 && mirror != edge) {
        SetEdgeMark(mirror, true);
        // Measured from the counterpart of this edge's first point, so both
        // new points mirror each other.
        if (edges[mirror].p != GetMirrorPoint(edges[edge].p)) fractions[mirror] = 1.0f - fraction;
    }
    std::vector<int32_t> newPoints;
    const int result = SplitFaces(fractions, SPLIT_CUT, -1, -1, 0, &newPoints, false, nullptr);
    // The list is indexed by the edge's number before the split; the caller gets -1 when it has no
    // entry for this edge.
    if (newPoint) *newPoint = edge < static_cast<int>(newPoints.size()) ? newPoints[edge] : -1;
    return result > 0;
}

// Needs the selected faces and their edges marked before the split. Points and edges are
// deselected, but the face selection is not cleared here, unlike in the connect and cut commands.
int SimpleSolid::SubdivideSelectedFaces(const Float4x4&, int)
{
    BuildEdgeLookup();
    const std::vector<float> fractions(std::max(edgeCount, 0), 0.5f);
    ClearEdgeMarks();
    ClearFaceMarks();
    for (int f = 0; f < faceCount; f++)
        if (faces[f].flags & FACE_SELECTED) SetFaceMark(f, true);
    MarkEdgesOfSelectedFaces();
    DeselectAllPoints();
    DeselectAllEdges();
    const int result = SplitFaces(fractions, SPLIT_SUBDIVIDE, -1, -1, 0, nullptr, false, nullptr);
    ClearMarks();
    return result;
}
