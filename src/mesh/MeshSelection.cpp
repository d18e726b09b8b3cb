// Selection, highlight and scratch marks of single points, edges and faces,
// with their mirror counterparts, and the element queries operations use to
// walk the mesh. Every selection or highlight change marks the matching
// display of the draw caches; mark changes mark nothing.
#include "mesh/SimpleSolid.h"

#include "mesh/MeshEdgeIndex.h"

#include <cstdlib>

namespace {

// Returns the state before the change, from which callers work out whether anything changed.
// Setting a clear bit returns false, which differs from on = true and counts as 1; setting it
// again returns true and counts as 0. The cast brings the inverted mask back to the width of the
// flags.
template <class Flags, class Bit>
bool SetBit(Flags& flags, Bit bit, bool on)
{
    const bool was = (flags & bit) != 0;
    if (on)
        flags |= bit;
    else
        flags &= static_cast<Flags>(~bit);
    return was;
}

} // namespace

// ---- Points ----

int SimpleSolid::SelectPointFlag(int n, bool on)
{
    // Changes this one point only: no counterpart and no display mark. Callers add up the returned
    // 0 or 1 and mark the point display themselves. An invalid index counts as no change, so edge
    // end points can be passed in unchecked.
    if (!ValidPoint(n)) return 0;
    return SetBit(pointFlags[n], SP_SELECTED, on) != on ? 1 : 0;
}

int SimpleSolid::SelectPoint(int n)
{
    if (!ValidPoint(n)) return 0;
    int count = SelectPointFlag(n, true);
    // An axis point is its own counterpart, so the lookup is skipped for it. GetMirrorPoint gives
    // -1 without a mirror table, which the test on m filters out. The result is therefore 0, 1 or
    // 2.
    if (mirrored && !(pointFlags[n] & SP_MIRROR_AXIS)) {
        const int m = GetMirrorPoint(n);
        if (m >= 0 && m != n) count += SelectPointFlag(m, true);
    }
    if (count) MarkPointDisplay();
    return count;
}

int SimpleSolid::DeselectPoint(int n)
{
    if (!ValidPoint(n)) return 0;
    int count = SelectPointFlag(n, false);
    // The counterpart is cleared even if n itself was already unselected, so the two halves end up
    // alike.
    if (mirrored && !(pointFlags[n] & SP_MIRROR_AXIS)) {
        const int m = GetMirrorPoint(n);
        if (m >= 0 && m != n) count += SelectPointFlag(m, false);
    }
    if (count) MarkPointDisplay();
    return count;
}

int SimpleSolid::SelectAllPoints()
{
    int count = 0;
    // Every point is visited, so counterparts need no lookup and each change is counted once.
    for (int i = 0; i < pointCount; i++) count += SelectPointFlag(i, true);
    if (count) MarkPointDisplay();
    return count;
}

int SimpleSolid::DeselectAllPoints()
{
    int count = 0;
    for (int i = 0; i < pointCount; i++) count += SelectPointFlag(i, false);
    if (count) MarkPointDisplay();
    return count;
}

int SimpleSolid::InvertPointSelection()
{
    // Each point flips on its own, without regard to its counterpart, so a pair in differing
    // states stays differing. Every point changes, which is why the point count is the result.
    for (int i = 0; i < pointCount; i++) pointFlags[i] ^= SP_SELECTED;
    if (pointCount) MarkPointDisplay();
    return pointCount;
}

bool SimpleSolid::IsPointSelected(int n) const { return ValidPoint(n) && (pointFlags[n] & SP_SELECTED); }

int SimpleSolid::CountSelectedPoints() const
{
    int count = 0;
    for (int i = 0; i < pointCount; i++) count += (pointFlags[i] & SP_SELECTED) ? 1 : 0;
    return count;
}

int SimpleSolid::GetSelectedPoints(int32_t* indices, Point3* positions, int max) const
{
    int written = 0;
    // Stops once max entries are written, so the result is the number delivered and not the size
    // of the selection; CountSelectedPoints gives that. Either array may be null, but max still
    // limits the count.
    for (int i = 0; i < pointCount && written < max; i++) {
        if (!(pointFlags[i] & SP_SELECTED)) continue;
        if (indices) indices[written] = i;
        if (positions) positions[written] = points[i];
        written++;
    }
    return written;
}

int SimpleSolid::GetMarkedPoints(int32_t* indices, Point3* positions, int max) const
{
    int written = 0;
    for (int i = 0; i < pointCount && written < max; i++) {
        if (!(pointFlags[i] & SP_MARK)) continue;
        if (indices) indices[written] = i;
        if (positions) positions[written] = points[i];
        written++;
    }
    return written;
}

int SimpleSolid::GetMarkedPointNormals(int32_t* indices, Point3* normalsOut, int max)
{
    std::vector<Point3> vectors;
    std::vector<int32_t> counts;
    // Normals are averaged for the whole mesh even if few points are marked, and the result is
    // indexed by point number, not by output position. The method is not const, unlike
    // GetMarkedPoints.
    AveragePointNormals(vectors, counts);
    int written = 0;
    for (int i = 0; i < pointCount && written < max; i++) {
        if (!(pointFlags[i] & SP_MARK)) continue;
        if (indices) indices[written] = i;
        if (normalsOut) normalsOut[written] = vectors[i];
        written++;
    }
    return written;
}

bool SimpleSolid::SetPointHighlight(int n, bool on)
{
    if (!ValidPoint(n)) return false;
    const bool changed = SetBit(pointFlags[n], SP_HIGHLIGHT, on) != on;
    if (changed) MarkPointDisplay();
    return changed;
}

int SimpleSolid::ClearPointHighlights()
{
    int count = 0;
    for (int i = 0; i < pointCount; i++) count += SetBit(pointFlags[i], SP_HIGHLIGHT, false) ? 1 : 0;
    if (count) MarkPointDisplay();
    return count;
}

int SimpleSolid::MarkPoint(int n)
{
    if (!ValidPoint(n)) return 0;
    // Inverts the old state, so 1 means newly marked. SetPointMark differs: it returns the old
    // state itself.
    return SetBit(pointFlags[n], SP_MARK, true) ? 0 : 1;
}

// False means either that the mark was clear or that the index is invalid; the result does not
// tell them apart.
bool SimpleSolid::SetPointMark(int n, bool on) { return ValidPoint(n) && SetBit(pointFlags[n], SP_MARK, on); }

bool SimpleSolid::IsPointMarked(int n) const { return ValidPoint(n) && (pointFlags[n] & SP_MARK); }

int SimpleSolid::ClearPointTempMarks()
{
    int count = 0;
    for (int i = 0; i < pointCount; i++) count += SetBit(pointFlags[i], SP_MARK, false) ? 1 : 0;
    return count;
}

int SimpleSolid::MarkPointsOfSelectedEdges()
{
    int count = 0;
    for (int e = 1; e < edgeCount; e++) {
        if (!(edges[e].flags & EDGE_SELECTED)) continue;
        // Counts edges, not points. Marks are added to those already present, so call
        // ClearPointTempMarks first when only these points are wanted.
        count++;
        SetPointMark(edges[e].p, true);
        SetPointMark(edges[e].q, true);
    }
    return count;
}

int SimpleSolid::MarkPointsOfSelectedFaces()
{
    int count = 0;
    for (int f = 0; f < faceCount; f++) {
        if (!(faces[f].flags & FACE_SELECTED)) continue;
        count++;
        // Corners shared by several selected faces are simply marked again; the result counts
        // faces, so this does not distort it.
        for (int k = 0; k < faces[f].edgeCount; k++) SetPointMark(GetFacePoint(f, k), true);
    }
    return count;
}

bool SimpleSolid::IsMirrorTwin(int n) const { return ValidPoint(n) && (pointFlags[n] & SP_MIRROR_TWIN); }

bool SimpleSolid::IsOnMirrorAxis(int n) const { return ValidPoint(n) && (pointFlags[n] & SP_MIRROR_AXIS); }

// SP_MIRROR_X is the mask covering a point's mirror kind. No bit set under it means a point of the
// modelled side, or of a mesh whose points were never paired.
bool SimpleSolid::IsUnmirroredPoint(int n) const { return ValidPoint(n) && !(pointFlags[n] & SP_MIRROR_X); }

// The stored entry is returned as it is, and -1 stands for no table or an invalid point. Callers
// must test for a negative result before using it as an index.
int SimpleSolid::GetMirrorPoint(int n) const { return mirrorPoints && ValidPoint(n) ? mirrorPoints[n] : -1; }

void SimpleSolid::SetMirrorPair(int a, int b)
{
    // The order of the arguments matters: a becomes the modelled point and b its twin. The old
    // kind is cleared first, so a former axis point does not keep its axis flag. The table is
    // linked both ways, so either point finds the other.
    if (!mirrorPoints || !ValidPoint(a) || !ValidPoint(b)) return;
    pointFlags[a] &= static_cast<uint8_t>(~SP_MIRROR_X);
    pointFlags[b] = static_cast<uint8_t>((pointFlags[b] & ~SP_MIRROR_X) | SP_MIRROR_TWIN);
    mirrorPoints[a] = b;
    mirrorPoints[b] = a;
}

bool SimpleSolid::SetOnMirrorAxis(int n)
{
    if (!ValidPoint(n)) return false;
    const bool was = (pointFlags[n] & SP_MIRROR_AXIS) != 0;
    // The flag is set even without a mirror table. With one, the point is entered as its own
    // counterpart, which lets edges that touch the axis find their mirror edge through the same
    // lookup as others.
    pointFlags[n] = static_cast<uint8_t>((pointFlags[n] & ~SP_MIRROR_X) | SP_MIRROR_AXIS);
    if (mirrorPoints) mirrorPoints[n] = n;
    return was;
}

// ---- Edges ----

int SimpleSolid::MirrorEdgeOf(int e, const MeshEdgeIndex* index) const
{
    // Returns 0 for no counterpart. The result can be e itself, for instance when both ends lie on
    // the axis, so callers compare before counting it as a second edge.
    if (!mirrored || !mirrorPoints || EdgeIndex(e) == 0) return 0;
    const SSEdge& edge = edges[EdgeIndex(e)];
    const int a = GetMirrorPoint(edge.p), b = GetMirrorPoint(edge.q);
    if (a < 0 || b < 0) return 0;
    // Bulk callers pass an index to avoid a separate search per edge; a null index falls back to
    // FindEdge.
    return index ? index->Find(a, b) : FindEdge(a, b);
}

int SimpleSolid::ChangeEdgeSelection(int e, bool on, bool withPoints, const MeshEdgeIndex* index)
{
    const int first = EdgeIndex(e);
    if (first == 0) return 0;
    int edgeChanges = 0, pointChanges = 0;
    const int mirror = MirrorEdgeOf(first, index);
    // A slot of 0 is skipped in the loop. An edge that mirrors onto itself therefore takes only
    // one slot and is handled once.
    const int both[2] = {first, mirror != first ? mirror : 0};
    for (int edge : both) {
        if (edge == 0) continue;
        edgeChanges += SetBit(edges[edge].flags, EDGE_SELECTED, on) != on ? 1 : 0;
        if (withPoints) pointChanges += SelectPointFlag(edges[edge].p, on) + SelectPointFlag(edges[edge].q, on);
    }
    if (edgeChanges) MarkEdgeDisplay();
    if (pointChanges) MarkPointDisplay();
    // Edges and points are added together: selecting an edge and its separate counterpart with
    // points, all of them unselected before, gives 2 + 4 = 6.
    return edgeChanges + pointChanges;
}

int SimpleSolid::SelectEdge(int e, bool withPoints) { return ChangeEdgeSelection(e, true, withPoints, nullptr); }

int SimpleSolid::DeselectEdge(int e)
{
    const int first = EdgeIndex(e);
    if (first == 0) return 0;
    const int mirror = MirrorEdgeOf(first, nullptr);
    // The two edges must lose their flags before the scan below, or they would count as users of
    // their own end points and keep them selected.
    int count = ChangeEdgeSelection(first, false, false, nullptr);
    // End points of the two edges stay selected while another selected edge uses them.
    int ends[4] = {edges[first].p, edges[first].q, mirror ? edges[mirror].p : -1, mirror ? edges[mirror].q : -1};
    bool stillUsed[4] = {false, false, false, false};
    // One pass over the edges checks all four ends at once. With selected edges 2-5 and 5-8 and no
    // mirror, deselecting 2-5 clears point 2, keeps point 5 and returns 1 + 1 = 2.
    for (int other = 1; other < edgeCount; other++) {
        if (!(edges[other].flags & EDGE_SELECTED)) continue;
        for (int i = 0; i < 4; i++)
            if (ends[i] >= 0 && (edges[other].p == ends[i] || edges[other].q == ends[i])) stillUsed[i] = true;
    }
    // When the edge is its own mirror the ends appear twice in the list. The second clearing finds
    // the flag already off and adds 0.
    int points = 0;
    for (int i = 0; i < 4; i++)
        if (ends[i] >= 0 && !stillUsed[i]) points += SelectPointFlag(ends[i], false);
    if (points) MarkPointDisplay();
    return count + points;
}

int SimpleSolid::SelectEdgePoints(int e)
{
    const int edge = EdgeIndex(e);
    if (edge == 0) return 0;
    // Only the end points change; the edge's own flag and the mirror edge are left alone.
    const int count = SelectPointFlag(edges[edge].p, true) + SelectPointFlag(edges[edge].q, true);
    if (count) MarkPointDisplay();
    return count;
}

int SimpleSolid::SelectEdgeRecord(SSEdge& edge)
{
    // Touches this record and its two points, so the result is 0 to 3. Mirroring is up to the
    // caller, as in SelectEdgeBetween and SelectEdgesInRect.
    const int count = (SetBit(edge.flags, EDGE_SELECTED, true) ? 0 : 1) + SelectPointFlag(edge.p, true) +
                      SelectPointFlag(edge.q, true);
    if (count) {
        MarkEdgeDisplay();
        MarkPointDisplay();
    }
    return count;
}

int SimpleSolid::DeselectEdgeRecord(SSEdge& edge)
{
    // Unlike DeselectEdge, this does not ask whether another selected edge still uses the points.
    // A caller that needs them kept must run SelectPointsOfSelectedEdges afterwards, which is
    // cheaper for many edges than a scan for each.
    const int count = (SetBit(edge.flags, EDGE_SELECTED, false) ? 1 : 0) + SelectPointFlag(edge.p, false) +
                      SelectPointFlag(edge.q, false);
    if (count) {
        MarkEdgeDisplay();
        MarkPointDisplay();
    }
    return count;
}

int SimpleSolid::SelectEdgeBetween(int a, int b)
{
    SSEdge* edge = FindEdgeRecord(a, b);
    if (!edge) return 0;
    int count = SelectEdgeRecord(*edge);
    if (mirrored) {
        SSEdge* mirror = FindMirrorEdgeRecord(a, b);
        // Both pointers refer to the same edge table, so comparing them detects an edge that is
        // its own counterpart.
        if (mirror && mirror != edge) count += SelectEdgeRecord(*mirror);
    }
    return count;
}

int SimpleSolid::SelectAllEdges()
{
    int count = 0;
    // Edge 0 is skipped because 0 means no edge throughout. Point selection stays as it was;
    // SelectPointsOfSelectedEdges can bring it in line.
    for (int e = 1; e < edgeCount; e++) count += SetBit(edges[e].flags, EDGE_SELECTED, true) ? 0 : 1;
    if (count) MarkEdgeDisplay();
    return count;
}

int SimpleSolid::DeselectAllEdges()
{
    int count = 0;
    for (int e = 1; e < edgeCount; e++) count += SetBit(edges[e].flags, EDGE_SELECTED, false) ? 1 : 0;
    if (count) MarkEdgeDisplay();
    return count;
}

int SimpleSolid::InvertEdgeSelection()
{
    int count = 0;
    for (int e = 1; e < edgeCount; e++) {
        edges[e].flags ^= EDGE_SELECTED;
        count++;
        // Points are only ever added here. Edges that become unselected leave their end points
        // selected, and the result is the number of edges plus the number of newly selected
        // points.
        if (edges[e].flags & EDGE_SELECTED) count += SelectPointFlag(edges[e].p, true) + SelectPointFlag(edges[e].q, true);
    }
    if (count) {
        MarkEdgeDisplay();
        MarkPointDisplay();
    }
    return count;
}

int SimpleSolid::SelectPointsOfSelectedEdges()
{
    int count = 0;
    for (int e = 1; e < edgeCount; e++)
        if (edges[e].flags & EDGE_SELECTED) count += SelectPointFlag(edges[e].p, true) + SelectPointFlag(edges[e].q, true);
    if (count) MarkPointDisplay();
    return count;
}

bool SimpleSolid::SetEdgeSelected(int e, bool on)
{
    const int edge = EdgeIndex(e);
    if (edge == 0) return false;
    // A direct set for this edge alone: its points and counterpart are not touched, and the result
    // is the previous state, not a change count.
    const bool was = SetBit(edges[edge].flags, EDGE_SELECTED, on);
    MarkEdgeDisplay();
    return was;
}

bool SimpleSolid::IsEdgeSelected(int e) const
{
    const int edge = EdgeIndex(e);
    return edge != 0 && (edges[edge].flags & EDGE_SELECTED);
}

int SimpleSolid::CountSelectedEdges() const
{
    int count = 0;
    for (int e = 1; e < edgeCount; e++) count += (edges[e].flags & EDGE_SELECTED) ? 1 : 0;
    return count;
}

int SimpleSolid::GetSelectedEdges(int32_t* out, int max) const
{
    int count = 0;
    for (int e = 1; e < edgeCount; e++) {
        if (!(edges[e].flags & EDGE_SELECTED)) continue;
        // Counting goes on after the array is full, so the result is the total: with 5 selected
        // and max 2, two are written and 5 is returned. A null array can be used to learn the size
        // first.
        if (out && count < max) out[count] = e;
        count++;
    }
    return count;
}

bool SimpleSolid::SetEdgeHighlight(int e, bool on)
{
    const int edge = EdgeIndex(e);
    if (edge == 0) return false;
    bool changed = SetBit(edges[edge].flags, EDGE_HIGHLIGHT, on) != on;
    // SetBit stands to the left of || on purpose: with changed first, short-circuiting would skip
    // the call and leave the point's highlight unset once the edge had changed.
    for (int p : {edges[edge].p, edges[edge].q})
        if (ValidPoint(p)) changed = (SetBit(pointFlags[p], SP_HIGHLIGHT, on) != on) || changed;
    if (changed) {
        MarkEdgeDisplay();
        MarkPointDisplay();
    }
    return changed;
}

int SimpleSolid::ClearEdgeHighlights()
{
    int count = 0;
    // Highlights that SetEdgeHighlight put on the end points remain; ClearPointHighlights removes
    // those.
    for (int e = 0; e < edgeCount; e++) count += SetBit(edges[e].flags, EDGE_HIGHLIGHT, false) ? 1 : 0;
    if (count) MarkEdgeDisplay();
    return count;
}

bool SimpleSolid::SetEdgeMark(int e, bool on)
{
    const int edge = EdgeIndex(e);
    // Returns the previous mark, and false as well when there is no such edge.
    return edge != 0 && SetBit(edges[edge].flags, EDGE_MARK, on);
}

bool SimpleSolid::IsEdgeMarked(int e) const
{
    const int edge = EdgeIndex(e);
    return edge != 0 && (edges[edge].flags & EDGE_MARK);
}

int SimpleSolid::ClearEdgeMarks()
{
    int count = 0;
    for (int e = 0; e < edgeCount; e++) count += SetBit(edges[e].flags, EDGE_MARK, false) ? 1 : 0;
    return count;
}

int SimpleSolid::MarkSelectedEdges()
{
    int count = 0;
    for (int e = 1; e < edgeCount; e++) {
        if (!(edges[e].flags & EDGE_SELECTED)) continue;
        // Adds to existing marks, and the result counts every selected edge, including those
        // marked before.
        edges[e].flags |= EDGE_MARK;
        count++;
    }
    return count;
}

int SimpleSolid::MarkEdgesOfSelectedFaces()
{
    int count = 0;
    for (int f = 0; f < faceCount; f++) {
        if (!(faces[f].flags & FACE_SELECTED)) continue;
        count++;
        // An edge shared by two selected faces is marked twice without harm, as the result counts
        // faces. SetEdgeMark passes the corner's edge reference through EdgeIndex before use.
        for (int k = 0; k < faces[f].edgeCount; k++) SetEdgeMark(FaceEdgeAt(f, k), true);
    }
    return count;
}

int SimpleSolid::ShowAllEdges()
{
    int count = 0;
    for (int e = 0; e < edgeCount; e++) count += SetBit(edges[e].flags, EDGE_HIDDEN, false) ? 1 : 0;
    if (count) MarkEdgeDisplay();
    return count;
}

// The signed search result carries a direction, which is dropped here. 0 has no sign and stands
// for not found.
int SimpleSolid::FindEdge(int a, int b) const { return std::abs(FindSignedEdge(a, b)); }

SSEdge* SimpleSolid::FindEdgeRecord(int a, int b)
{
    const int e = FindEdge(a, b);
    // The pointer leads into the mesh's own edge table, so it must not be kept across anything
    // that may move or rebuild that table.
    return e ? &edges[e] : nullptr;
}

SSEdge* SimpleSolid::FindMirrorEdgeRecord(int a, int b)
{
    // An axis point is its own counterpart, as its mirror entry says.
    const int ma = GetMirrorPoint(a), mb = GetMirrorPoint(b);
    if (ma < 0 || mb < 0) return nullptr;
    return FindEdgeRecord(ma, mb);
}

int SimpleSolid::GetMirrorEdge(int e) const { return MirrorEdgeOf(e, nullptr); }

bool SimpleSolid::IsCrossAxisEdge(int e) const
{
    const int edge = EdgeIndex(e);
    // True when the ends are each other's counterparts, so the edge spans the two halves. An edge
    // lying along the axis does not qualify, since each of its ends mirrors to itself and not to
    // the other.
    return mirrored && edge != 0 && GetMirrorPoint(edges[edge].q) == edges[edge].p;
}

bool SimpleSolid::GetEdgePoints(int e, int& p, int& q) const
{
    const int edge = EdgeIndex(e);
    // On failure p and q keep the caller's values, so the result must be checked before they are
    // used.
    if (edge == 0) return false;
    p = edges[edge].p;
    q = edges[edge].q;
    return true;
}

bool SimpleSolid::GetEdgeEndPositions(int e, Point3& pp, Point3& pq) const
{
    const int edge = EdgeIndex(e);
    if (edge == 0 || !ValidPoint(edges[edge].p) || !ValidPoint(edges[edge].q)) return false;
    pp = points[edges[edge].p];
    pq = points[edges[edge].q];
    return true;
}

int SimpleSolid::GetEdgesOfPoint(int n, std::vector<int32_t>& out) const
{
    out.clear();
    if (!ValidPoint(n)) return 0;
    // Scans all edges on each call. Code that needs the edges of many points should not call this
    // once per point on a large mesh.
    for (int e = 1; e < edgeCount; e++)
        if (edges[e].p == n || edges[e].q == n) out.push_back(e);
    return static_cast<int>(out.size());
}

int SimpleSolid::GetEdgeFaces(int e, int& f1, int& f2) const
{
    // Both outputs are reset first, so an unused one reads -1. The result counts all faces on the
    // edge and can exceed 2, while f1 and f2 hold only the first two by face number.
    f1 = f2 = -1;
    const int edge = EdgeIndex(e);
    if (edge == 0) return 0;
    int count = 0;
    for (int f = 0; f < faceCount; f++) {
        if (FindCornerOfEdge(f, edge) < 0) continue;
        if (count == 0) f1 = f;
        if (count == 1) f2 = f;
        count++;
    }
    return count;
}

// ---- Faces ----

int SimpleSolid::SelectFace(int f)
{
    if (!ValidFace(f)) return 0;
    int count = SetBit(faces[f].flags, FACE_SELECTED, true) ? 0 : 1;
    const int m = GetMirrorFace(f);
    // The counterpart is set even if f was already selected. GetMirrorFace returns either a valid
    // face or -1, so no further range check is needed.
    if (m >= 0 && m != f) count += SetBit(faces[m].flags, FACE_SELECTED, true) ? 0 : 1;
    if (count) MarkFaceDisplay();
    return count;
}

int SimpleSolid::DeselectFace(int f)
{
    if (!ValidFace(f)) return 0;
    int count = SetBit(faces[f].flags, FACE_SELECTED, false) ? 1 : 0;
    const int m = GetMirrorFace(f);
    if (m >= 0 && m != f) count += SetBit(faces[m].flags, FACE_SELECTED, false) ? 1 : 0;
    if (count) MarkFaceDisplay();
    return count;
}

int SimpleSolid::SelectAllFaces()
{
    int count = 0;
    // All faces are covered directly, so mirror links are not consulted.
    for (int f = 0; f < faceCount; f++) count += SetBit(faces[f].flags, FACE_SELECTED, true) ? 0 : 1;
    if (count) MarkFaceDisplay();
    return count;
}

int SimpleSolid::DeselectAllFaces()
{
    int count = 0;
    for (int f = 0; f < faceCount; f++) count += SetBit(faces[f].flags, FACE_SELECTED, false) ? 1 : 0;
    if (count) MarkFaceDisplay();
    return count;
}

int SimpleSolid::InvertFaceSelection()
{
    for (int f = 0; f < faceCount; f++) faces[f].flags ^= FACE_SELECTED;
    if (faceCount) MarkFaceDisplay();
    return faceCount;
}

bool SimpleSolid::SetFaceSelected(int f, bool on)
{
    if (!ValidFace(f)) return false;
    // Acts on this face alone, without its counterpart, and returns the previous state. SelectFace
    // is the mirrored form that returns a count.
    const bool was = SetBit(faces[f].flags, FACE_SELECTED, on);
    MarkFaceDisplay();
    return was;
}

bool SimpleSolid::IsFaceSelected(int f) const { return ValidFace(f) && (faces[f].flags & FACE_SELECTED); }

int SimpleSolid::GetSelectedFaces(int32_t* out, int max) const
{
    int count = 0;
    for (int f = 0; f < faceCount; f++) {
        if (!(faces[f].flags & FACE_SELECTED)) continue;
        // As in GetSelectedEdges, the total is returned even if it exceeds max, so a caller must
        // limit its reading to the smaller of the two.
        if (out && count < max) out[count] = f;
        count++;
    }
    return count;
}

bool SimpleSolid::SetFaceHighlight(int f, bool on)
{
    if (!ValidFace(f)) return false;
    const bool changed = SetBit(faces[f].flags, FACE_HIGHLIGHT, on) != on;
    if (changed) MarkFaceDisplay();
    return changed;
}

bool SimpleSolid::SetFaceMark(int f, bool on) { return ValidFace(f) && SetBit(faces[f].flags, FACE_MARK, on); }

int SimpleSolid::ClearFaceMarks()
{
    int count = 0;
    for (int f = 0; f < faceCount; f++) count += SetBit(faces[f].flags, FACE_MARK, false) ? 1 : 0;
    return count;
}

void SimpleSolid::SetMirrorFacePair(int a, int b)
{
    if (!ValidFace(a)) return;
    // -1 is the one invalid partner accepted: it unlinks a and leaves other faces as they are. Any
    // further invalid b is ignored and keeps the present link.
    if (b == -1) {
        SetFaceMirror(a, -1);
        return;
    }
    if (!ValidFace(b)) return;
    SetFaceMirror(a, b);
    SetFaceMirror(b, a);
}

int SimpleSolid::GetMirrorFace(int f) const
{
    if (!mirrored || !ValidFace(f)) return -1;
    const int m = FaceMirror(f);
    // The stored link is checked against the current faces, so an out-of-range number reads as no
    // counterpart.
    return ValidFace(m) ? m : -1;
}

SSFace* SimpleSolid::GetMirrorFaceRecord(int f)
{
    const int m = GetMirrorFace(f);
    return m >= 0 ? &faces[m] : nullptr;
}

int SimpleSolid::GetFaceMirrorSide(int f) const
{
    if (!mirrored || !ValidFace(f)) return 0;
    bool modelled = false, twins = false;
    for (int k = 0; k < faces[f].edgeCount; k++) {
        const int p = GetFacePoint(f, k);
        if (!ValidPoint(p)) continue;
        // Axis points match neither test, so they do not influence the side. Three modelled points
        // and one axis point give 0; swapping one modelled point for a twin gives 2.
        const uint8_t kind = pointFlags[p] & SP_MIRROR_X;
        if (kind == 0) modelled = true;
        if (kind == SP_MIRROR_TWIN) twins = true;
    }
    if (modelled && !twins) return 0;
    if (twins && !modelled) return 1;
    // Reached by faces that mix both sides and by those with neither kind, such as a face lying
    // wholly on the axis.
    return 2;
}
