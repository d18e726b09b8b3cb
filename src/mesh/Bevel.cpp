// Bevel: each bevel edge becomes a quad whose long sides slide away from it
// along the neighbouring edges, and each selected corner point is cut off by a
// small face. The new points are made at once in their final topology; the
// operation deletes what they replace before the drag starts, so the mesh is
// consistent throughout the drag.
#include "foundation/Messages.h"
#include "foundation/OperationProgress.h"
#include "mesh/DragOperation.h"
#include "mesh/MeshDragShapes.h"
#include "mesh/MeshEdgeIndex.h"
#include "mesh/MeshEditMap.h"
#include "mesh/SimpleSolid.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace bevel {

// A new point made around an old point: on an edge it slides along (face -1)
// or inside a face (edge 0).
struct AroundEntry {
    int32_t point;
    int32_t edge;
    int32_t face;
};

struct InnerPoint {
    int32_t oldPoint;
    int32_t newPoint;
};

// The patch of a corner takes at most this many material slots from its
// neighbours; anything lower wins.
constexpr int kNoMaterial = 999;

// The passes of one bevel over one record. Each reads the mesh being
// bevelled (`old`, never written) and what the passes before it wrote, and
// writes the fields listed under its own name and its part of the clone
// (`mesh`). They run in the order listed.
class Passes {
public:
    Passes(const SimpleSolid& old, SimpleSolid& mesh, MeshEditMap& record)
        : old(old), mesh(mesh), record(record), edgeIndex(old)
    {
    }

    const SimpleSolid& old;
    SimpleSolid& mesh;
    MeshEditMap& record;
    const MeshEdgeIndex edgeIndex;

    // ReadEdgeFaces: the first two faces at each edge and how many use it.
    std::vector<int32_t> face1, face2, uses;
    void ReadEdgeFaces() { old.BuildEdgeFaceTable(face1, face2, uses); }

    // SelectBorderEdges: the border edges of selected faces become the
    // clone's edge selection.
    void SelectBorderEdges();

    // ChooseBevelEdges: the material and flags each edge with faces lends
    // its bevel quad or a corner patch; which edges are bevelled (marked in
    // the clone, with their ends).
    std::vector<int32_t> edgeMaterial;
    std::vector<uint32_t> edgeFlags;
    std::vector<uint8_t> bevelEdge;
    bool anyBevel = false;
    void ChooseBevelEdges();

    // MarkCorners: the selected points cut off by a patch (marked in the clone).
    bool anyCorner = false;
    void MarkCorners();

    // RefuseCrowdedEdges: true (and the notice shown) when a bevel edge
    // touches an edge of more than two faces.
    bool RefuseCrowdedEdges() const;

    // NoteBevelled: the points bevelled, before points on loose edges are spared.
    std::vector<uint8_t> bevelled;
    void NoteBevelled();

    // AddEdgePoints: a new point near every bevelled end of every other edge
    // with faces (edgePoint, by 2 * edge + end), listed around its old point.
    int oldPoints = 0;
    int movedBefore = 0;
    std::vector<int32_t> edgePoint, otherSide;
    std::vector<std::vector<AroundEntry>> around;
    void AddEdgePoints();

    // LinkMirrorEdgePoints: in a mirrored mesh, the points on an edge and on
    // its mirror edge become twins.
    void LinkMirrorEdgePoints();

    // SpareLooseEdgePoints: points on edges without faces stay (unmarked);
    // the face edges at them go (marked).
    void SpareLooseEdgePoints();

    // ReplaceFaces: every face with a corner at a bevelled point is marked
    // and made again through the new points; inner points where two bevel
    // edges meet; the bevel quads' corners on both sides (edgePoint,
    // otherSide). False when the user stopped it.
    std::vector<InnerPoint> inner;
    std::vector<int32_t> newFaces;
    bool ReplaceFaces();

    // PairInnerPoints: in a mirrored mesh, the inner points pair up with
    // those at the counterparts; true when two faces bevelled on both sides
    // of a corner they alone share make that impossible.
    bool PairInnerPoints();

    // AddBevelQuads: a selected quad along every bevel edge.
    void AddBevelQuads();

    // AddCornerPatches: a selected face through the new points around an old
    // point, in the order of the faces around it.
    void AddCornerPatches();

    // DeleteReplaced: what the bevel replaced goes, the moved points renumbered.
    void DeleteReplaced();

private:
    bool TwoFaces(int e) const { return uses[e] == 2 && face2[e] >= 0; }
    // In a mirrored mesh a face or point counts as selected with its
    // counterpart, so that both sides are bevelled alike.
    bool FaceSelected(int f) const { return f >= 0 && IsDragFaceSelected(old, f); }
    bool PointSelected(int i) const;
    int EndOf(int signedEdge, int point) const { return old.edges[std::abs(signedEdge)].p == point ? 0 : 1; }
    // The points that stand for corner k of face f in its replacement:
    // first, and second where the corner is cut in two.
    void ReplaceCorner(int f, int k, int& first, int& second);
    void AddCornerPatch(int k, int fanLength);
    // Working lists of ReplaceFaces and AddCornerPatches, kept between faces.
    std::vector<int32_t> corners, fanFaces, fanEdges, patch;
};

void Passes::SelectBorderEdges()
{
    for (int e = 1; e < old.edgeCount; e++) {
        uint32_t& flags = mesh.edges[e].flags;
        if (TwoFaces(e)) {
            const bool s1 = FaceSelected(face1[e]), s2 = FaceSelected(face2[e]);
            if (s1 && s2)
                flags &= ~EDGE_SELECTED;
            else if (s1 || s2)
                flags |= EDGE_SELECTED;
        } else if (uses[e] != 1) {
            flags &= ~EDGE_SELECTED;
        }
    }
}

// Each bevel edge takes the material and flags of its face with the lower
// slot (the second face's on a tie). Every edge with faces gets one, so that
// corner patches can take it from the edges they cross.
void Passes::ChooseBevelEdges()
{
    const int edgeCount = old.edgeCount;
    edgeMaterial.assign(std::max(edgeCount, 0), kNoMaterial);
    edgeFlags.assign(std::max(edgeCount, 0), 0);
    for (int e = 1; e < edgeCount; e++) {
        if (face1[e] < 0) continue;
        int f = face1[e];
        if (face2[e] >= 0 && old.faces[face2[e]].material <= old.faces[f].material) f = face2[e];
        edgeMaterial[e] = old.faces[f].material;
        edgeFlags[e] = old.faces[f].flags;
    }
    const std::vector<uint8_t> edgeSelected = MirrorClosedEdgeSelection(mesh, edgeIndex);
    bevelEdge.assign(std::max(edgeCount, 0), 0);
    for (int e = 1; e < edgeCount; e++) {
        if (!edgeSelected[e] || !TwoFaces(e)) continue;
        bevelEdge[e] = 1;
        anyBevel = true;
        mesh.edges[e].flags |= EDGE_MARK;
        mesh.pointFlags[old.edges[e].p] |= SP_MARK;
        mesh.pointFlags[old.edges[e].q] |= SP_MARK;
    }
}

bool Passes::PointSelected(int i) const
{
    const int m = old.GetMirrorPoint(i);
    return (old.pointFlags[i] & SP_SELECTED) ||
           (old.mirrored && old.ValidPoint(m) && (old.pointFlags[m] & SP_SELECTED));
}

// Corner points: selected points that are not already bevelled, not on an
// edge without exactly two faces and not a corner of a selected face.
void Passes::MarkCorners()
{
    std::vector<uint8_t> excluded(old.pointCount, 0);
    for (int i = 0; i < old.pointCount; i++) excluded[i] = (mesh.pointFlags[i] & SP_MARK) != 0;
    for (int e = 1; e < old.edgeCount; e++)
        if (!TwoFaces(e)) excluded[old.edges[e].p] = excluded[old.edges[e].q] = 1;
    for (int f = 0; f < old.faceCount; f++) {
        if (!FaceSelected(f)) continue;
        for (int k = 0; k < old.faces[f].edgeCount; k++) {
            const int p = old.GetFacePoint(f, k);
            if (old.ValidPoint(p)) excluded[p] = 1;
        }
    }
    for (int i = 0; i < old.pointCount; i++) {
        if (PointSelected(i) && !excluded[i]) {
            mesh.pointFlags[i] |= SP_MARK;
            anyCorner = true;
        }
    }
}

// Edges with more than two faces next to a bevel edge cannot be bevelled.
bool Passes::RefuseCrowdedEdges() const
{
    std::vector<uint8_t> nearCrowded(old.pointCount, 0);
    bool anyCrowded = false;
    for (int e = 1; e < old.edgeCount; e++) {
        if (uses[e] <= 2) continue;
        nearCrowded[old.edges[e].p] = nearCrowded[old.edges[e].q] = 1;
        anyCrowded = true;
    }
    if (!anyCrowded) return false;
    for (int e = 1; e < old.edgeCount; e++) {
        if (bevelEdge[e] && (nearCrowded[old.edges[e].p] || nearCrowded[old.edges[e].q])) {
            ShowMessage2("Cannot bevel edges with more than two faces (violet edges)", "or edges adjacent to them");
            return true;
        }
    }
    return false;
}

void Passes::NoteBevelled()
{
    bevelled.assign(old.pointCount, 0);
    for (int i = 0; i < old.pointCount; i++) bevelled[i] = (mesh.pointFlags[i] & SP_MARK) != 0;
}

void Passes::AddEdgePoints()
{
    oldPoints = old.pointCount;
    edgePoint.assign(2 * static_cast<size_t>(std::max(old.edgeCount, 0)), -1);
    otherSide.assign(edgePoint.size(), -1);
    around.resize(old.pointCount);
    movedBefore = record.movedCount;
    for (int e = 1; e < old.edgeCount; e++) {
        if (bevelEdge[e] || uses[e] == 0) continue;
        for (int end = 0; end < 2; end++) {
            const int at = end == 0 ? old.edges[e].p : old.edges[e].q;
            const int other = end == 0 ? old.edges[e].q : old.edges[e].p;
            if (!bevelled[at] || edgePoint[2 * e + end] >= 0) continue;
            const Point3 base = old.points[at];
            const Point3 position = base * 0.9f + old.points[other] * 0.1f;
            const int n = mesh.AddPoint(position);
            edgePoint[2 * e + end] = n;
            record.AddMovedPoint(n, base, position - base);
            around[at].push_back({n, e, -1});
        }
    }
}

void Passes::LinkMirrorEdgePoints()
{
    if (!old.mirrored || !old.mirrorPoints) return;
    for (int e = 1; e < old.edgeCount; e++) {
        if (bevelEdge[e] || uses[e] == 0) continue;
        const int p = old.edges[e].p, q = old.edges[e].q;
        const int mirrorEdge = FindMirrorEdge(old, edgeIndex, e);
        if (mirrorEdge <= 0) continue;
        for (int end = 0; end < 2; end++) {
            const int at = end == 0 ? p : q, other = end == 0 ? q : p;
            if (edgePoint[2 * e + end] < 0) continue;
            const int mirrorEnd = old.edges[mirrorEdge].p == old.mirrorPoints[at] ? 0 : 1;
            mesh.LinkEdgePointTwins(at, other, edgePoint[2 * e + end], edgePoint[2 * mirrorEdge + mirrorEnd]);
        }
    }
}

// A point on an edge without faces is never deleted: its faces are bevelled
// as usual, only the face edges at it go.
void Passes::SpareLooseEdgePoints()
{
    for (int e = 1; e < old.edgeCount; e++) {
        if (uses[e] != 0) continue;
        mesh.pointFlags[old.edges[e].p] &= static_cast<uint8_t>(~SP_MARK);
        mesh.pointFlags[old.edges[e].q] &= static_cast<uint8_t>(~SP_MARK);
    }
    for (int e = 1; e < old.edgeCount; e++) {
        if (uses[e] == 0) continue;
        const int p = old.edges[e].p, q = old.edges[e].q;
        if ((bevelled[p] && !(mesh.pointFlags[p] & SP_MARK)) || (bevelled[q] && !(mesh.pointFlags[q] & SP_MARK)))
            mesh.edges[e].flags |= EDGE_MARK;
    }
}

void Passes::ReplaceCorner(int f, int k, int& first, int& second)
{
    const int n = old.faces[f].edgeCount;
    const int eIn = old.FaceEdgeAt(f, (k + n - 1) % n), eOut = old.FaceEdgeAt(f, k);
    const int in = old.EdgeIndex(eIn), out = old.EdgeIndex(eOut);
    const int point = old.GetFacePoint(f, k);
    first = point;
    second = -1;
    if (in == 0 || out == 0 || !old.ValidPoint(point)) return;
    const bool bevelIn = bevelEdge[in], bevelOut = bevelEdge[out];
    first = -1;
    if (!bevelIn && !bevelOut) {
        if (!bevelled[point]) {
            first = point;
        } else {
            first = edgePoint[2 * in + EndOf(eIn, point)];
            second = edgePoint[2 * out + EndOf(eOut, point)];
        }
    } else if (bevelOut && !bevelIn) {
        first = edgePoint[2 * in + EndOf(eIn, point)];
    } else if (bevelIn && !bevelOut) {
        first = edgePoint[2 * out + EndOf(eOut, point)];
    } else {
        const Point3 at = old.points[point];
        const Point3 prev = old.points[old.GetFacePoint(f, (k + n - 1) % n)];
        const Point3 next = old.points[old.GetFacePoint(f, (k + 1) % n)];
        const Point3 position = at * 0.8f + prev * 0.1f + next * 0.1f;
        first = mesh.AddPoint(position);
        record.AddMovedPoint(first, at, position - at);
        inner.push_back({point, first});
        around[point].push_back({first, 0, f});
    }
    // The bevel quads take their corners from the faces on both sides.
    if (bevelIn) (face1[in] == f ? edgePoint : otherSide)[2 * in + EndOf(eIn, point)] = first;
    if (bevelOut) (face1[out] == f ? edgePoint : otherSide)[2 * out + EndOf(eOut, point)] = first;
}

bool Passes::ReplaceFaces()
{
    for (int f = 0; f < old.faceCount; f++) {
        // Stopped by the user: the clone goes and the mesh stays as it was.
        if (!ProgressTick()) return false;
        const int n = old.faces[f].edgeCount;
        if (n < 1 || old.faces[f].faceBase < 0 || old.faces[f].faceBase + n > old.indexCount) continue;
        corners.clear();
        bool replaced = false;
        for (int k = 0; k < n; k++) {
            int first, second;
            ReplaceCorner(f, k, first, second);
            if (first != old.GetFacePoint(f, k) || second >= 0) replaced = true;
            corners.push_back(first);
            if (second >= 0) corners.push_back(second);
        }
        if (!replaced) continue;
        mesh.faces[f].flags |= FACE_MARK;
        mesh.OpenFace(old.faces[f].material, old.faces[f].flags & FACE_SHOW_BACK);
        for (int c : corners) mesh.VertexN(c);
        newFaces.push_back(mesh.CloseFace());
    }
    return true;
}

bool Passes::PairInnerPoints()
{
    bool sharedCorner = false;
    if (!old.mirrored || !mesh.mirrorPoints) return false;
    std::vector<int32_t> innerCount(oldPoints, 0);
    for (size_t i = 0; i < inner.size(); i++) {
        const int k = inner[i].oldPoint, n = inner[i].newPoint;
        if (++innerCount[k] > 1) sharedCorner = true;
        if (old.pointFlags[k] & SP_MIRROR_AXIS) {
            mesh.SetOnMirrorAxis(n);
            continue;
        }
        for (size_t j = i + 1; j < inner.size(); j++) {
            if (inner[j].oldPoint != old.mirrorPoints[k]) continue;
            if (old.pointFlags[k] & SP_MIRROR_TWIN)
                mesh.SetMirrorPair(inner[j].newPoint, n);
            else
                mesh.SetMirrorPair(n, inner[j].newPoint);
            break;
        }
    }
    return sharedCorner;
}

void Passes::AddBevelQuads()
{
    for (int e = 1; e < old.edgeCount; e++) {
        if (!bevelEdge[e]) continue;
        const int c[4] = {edgePoint[2 * e], edgePoint[2 * e + 1], otherSide[2 * e + 1], otherSide[2 * e]};
        if (std::any_of(c, c + 4, [](int p) { return p < 0; })) continue;
        mesh.OpenFace(edgeMaterial[e], edgeFlags[e] & FACE_SHOW_BACK);
        for (int p : c) mesh.VertexN(p);
        const int quad = mesh.CloseFace();
        mesh.SelectFace(quad);
        newFaces.push_back(quad);
    }
}

void Passes::AddCornerPatches()
{
    std::vector<int32_t> edgesAt(oldPoints, 0);
    for (int e = 1; e < old.edgeCount; e++) {
        edgesAt[old.edges[e].p]++;
        edgesAt[old.edges[e].q]++;
    }
    for (int k = 0; k < oldPoints; k++) {
        // A fan crosses each edge at the point once, plus the open side.
        if (around[k].size() >= 3) AddCornerPatch(k, edgesAt[k] + 2);
    }
}

void Passes::AddCornerPatch(int k, int fanLength)
{
    const std::vector<AroundEntry>& list = around[k];
    const int count = static_cast<int>(list.size());
    const AroundEntry& newest = list.back();
    const int start = newest.edge > 0 ? face1[newest.edge] : newest.face;
    fanFaces.assign(fanLength, -1);
    fanEdges.assign(fanLength, 0);
    const int steps =
        std::min(old.GetPointFan(k, face1, face2, uses, start, fanFaces.data(), fanEdges.data(), fanLength), 2 * count);
    patch.clear();
    int material = kNoMaterial;
    uint32_t flags = 0;
    for (int s = 0; s < steps; s++) {
        const int g = fanFaces[s], h = fanEdges[s];
        for (const AroundEntry& entry : list) {
            if (g >= 0 && entry.face == g) {
                patch.push_back(entry.point);
                material = std::min(material, old.faces[g].material);
                flags |= old.faces[g].flags;
            }
        }
        for (const AroundEntry& entry : list) {
            if (h > 0 && entry.edge == h) {
                patch.push_back(entry.point);
                material = std::min(material, edgeMaterial[h]);
            }
        }
    }
    if (patch.size() <= 2) return;
    mesh.OpenFace(material, flags & FACE_SHOW_BACK);
    for (int p : patch) mesh.VertexN(p);
    const int face = mesh.CloseFace();
    mesh.SelectFace(face);
    newFaces.push_back(face);
}

// Done before orienting: the old faces beside their replacements would make
// the orientation pass turn the new faces against the rest of a surface.
void Passes::DeleteReplaced()
{
    std::vector<int32_t> renumber(mesh.pointCount, -1);
    for (int i = 0, next = 0; i < mesh.pointCount; i++)
        if (!(mesh.pointFlags[i] & SP_MARK)) renumber[i] = next++;
    mesh.DeletePoints(true, false, 0);
    mesh.DeleteEdges(true, false, 0);
    mesh.DeleteFaces(true, false, 0);
    record.RemapPoints(renumber);
}

} // namespace bevel

void SimpleSolid::LinkEdgePointTwins(int a, int b, int na, int nb)
{
    if (!mirrorPoints || !ValidPoint(a) || !ValidPoint(b) || !ValidPoint(na)) return;
    const bool aAxis = (pointFlags[a] & SP_MIRROR_AXIS) != 0;
    const bool bAxis = (pointFlags[b] & SP_MIRROR_AXIS) != 0;
    if (aAxis && bAxis) {
        SetOnMirrorAxis(na);
        return;
    }
    if (!ValidPoint(nb)) return;
    bool naModelled;
    if (aAxis)
        naModelled = (pointFlags[b] & SP_MIRROR_X) == 0;
    else
        naModelled = !mirrored || (pointFlags[a] & SP_MIRROR_X) == 0;
    if (naModelled)
        SetMirrorPair(na, nb);
    else
        SetMirrorPair(nb, na);
}


bool SimpleSolid::Bevel(MeshEditMap& record) const
{
    // Nothing selected, nothing to bevel: no clone is made.
    bool anySelected = false;
    for (int i = 0; i < pointCount && !anySelected; i++) anySelected = (pointFlags[i] & SP_SELECTED) != 0;
    for (int e = 1; e < edgeCount && !anySelected; e++) anySelected = (edges[e].flags & EDGE_SELECTED) != 0;
    for (int f = 0; f < faceCount && !anySelected; f++) anySelected = IsFaceSelected(f);
    if (!anySelected) return false;
    // The edge selection and the marks are worked out in the clone; this
    // mesh is only read, so Cancel and Undo find it as it was.
    bevel::Passes passes(*this, StoreDragClone(*this, record), record);
    SimpleSolid& mesh = passes.mesh;
    passes.ReadEdgeFaces();
    passes.SelectBorderEdges();
    passes.ChooseBevelEdges();
    passes.MarkCorners();
    if (!passes.anyBevel && !passes.anyCorner) return DropDragClone(record);
    if (passes.RefuseCrowdedEdges()) return DropDragClone(record);
    passes.NoteBevelled();
    passes.AddEdgePoints();
    passes.LinkMirrorEdgePoints();
    passes.SpareLooseEdgePoints();
    if (!passes.ReplaceFaces()) return DropDragClone(record);
    const bool sharedCorner = passes.PairInnerPoints();
    // Only what the bevel makes ends up selected.
    mesh.DeselectAllPoints();
    mesh.DeselectAllEdges();
    mesh.DeselectAllFaces();
    if (sharedCorner) return AbandonDrag(record, "Mirrored meshes can't bevel faces with only one common point");
    passes.AddBevelQuads();
    passes.AddCornerPatches();
    mesh.PairMirrorFaces(passes.newFaces.data(), static_cast<int>(passes.newFaces.size()));
    passes.DeleteReplaced();
    // Normals, with the new faces turned to agree with their neighbours.
    mesh.ComputeNormals(false);
    mesh.FixNormals();
    mesh.ComputeNormals(false);
    mesh.CheckConsistency();
    // Something to move.
    return record.movedCount > passes.movedBefore;
}
