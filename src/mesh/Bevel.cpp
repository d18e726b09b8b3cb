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

namespace {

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

} // namespace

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
    // 1. Common start. Nothing selected, nothing to bevel: no clone is made.
    bool anySelected = false;
    for (int i = 0; i < pointCount && !anySelected; i++) anySelected = (pointFlags[i] & SP_SELECTED) != 0;
    for (int e = 1; e < edgeCount && !anySelected; e++) anySelected = (edges[e].flags & EDGE_SELECTED) != 0;
    for (int f = 0; f < faceCount && !anySelected; f++) anySelected = IsFaceSelected(f);
    if (!anySelected) return false;
    // The edge selection and the marks below are worked out in the clone;
    // this mesh is only read, so Cancel and Undo find it as it was.
    SimpleSolid& mesh = StoreDragClone(*this, record);
    std::vector<int32_t> face1, face2, uses;
    BuildEdgeFaceTable(face1, face2, uses);
    auto twoFaces = [&](int e) { return uses[e] == 2 && face2[e] >= 0; };
    // In a mirrored mesh a face, edge or point counts as selected with its
    // counterpart, so that both sides are bevelled alike.
    auto faceSelected = [this](int f) { return f >= 0 && IsDragFaceSelected(*this, f); };

    // 2. The border edges of selected faces become the edge selection.
    for (int e = 1; e < edgeCount; e++) {
        uint32_t& flags = mesh.edges[e].flags;
        if (twoFaces(e)) {
            const bool s1 = faceSelected(face1[e]), s2 = faceSelected(face2[e]);
            if (s1 && s2)
                flags &= ~EDGE_SELECTED;
            else if (s1 || s2)
                flags |= EDGE_SELECTED;
        } else if (uses[e] != 1) {
            flags &= ~EDGE_SELECTED;
        }
    }

    // 3. Bevel edges, each with the material and flags of its face with the
    // lower slot (the second face's on a tie). Every edge with faces gets one,
    // so that corner patches can take it from the edges they cross.
    std::vector<int32_t> edgeMaterial(std::max(edgeCount, 0), kNoMaterial);
    std::vector<uint32_t> edgeFlags(std::max(edgeCount, 0), 0);
    for (int e = 1; e < edgeCount; e++) {
        if (face1[e] < 0) continue;
        int f = face1[e];
        if (face2[e] >= 0 && faces[face2[e]].material <= faces[f].material) f = face2[e];
        edgeMaterial[e] = faces[f].material;
        edgeFlags[e] = faces[f].flags;
    }
    const MeshEdgeIndex edgeIndex(*this);
    const std::vector<uint8_t> edgeSelected = MirrorClosedEdgeSelection(mesh, edgeIndex);
    std::vector<uint8_t> bevelEdge(std::max(edgeCount, 0), 0);
    bool anyBevel = false;
    for (int e = 1; e < edgeCount; e++) {
        if (!edgeSelected[e] || !twoFaces(e)) continue;
        bevelEdge[e] = 1;
        anyBevel = true;
        mesh.edges[e].flags |= EDGE_MARK;
        mesh.pointFlags[edges[e].p] |= SP_MARK;
        mesh.pointFlags[edges[e].q] |= SP_MARK;
    }

    // 4. Corner points: selected points that are not already bevelled, not on
    // an edge without exactly two faces and not a corner of a selected face.
    std::vector<uint8_t> excluded(pointCount, 0);
    for (int i = 0; i < pointCount; i++) excluded[i] = (mesh.pointFlags[i] & SP_MARK) != 0;
    for (int e = 1; e < edgeCount; e++)
        if (!twoFaces(e)) excluded[edges[e].p] = excluded[edges[e].q] = 1;
    for (int f = 0; f < faceCount; f++) {
        if (!faceSelected(f)) continue;
        for (int k = 0; k < faces[f].edgeCount; k++) {
            const int p = GetFacePoint(f, k);
            if (ValidPoint(p)) excluded[p] = 1;
        }
    }
    auto pointSelected = [this](int i) {
        const int m = GetMirrorPoint(i);
        return (pointFlags[i] & SP_SELECTED) || (mirrored && ValidPoint(m) && (pointFlags[m] & SP_SELECTED));
    };
    bool anyCorner = false;
    for (int i = 0; i < pointCount; i++) {
        if (pointSelected(i) && !excluded[i]) {
            mesh.pointFlags[i] |= SP_MARK;
            anyCorner = true;
        }
    }

    // 5. Nothing to bevel.
    if (!anyBevel && !anyCorner) return DropDragClone(record);

    // 6. Edges with more than two faces next to a bevel edge cannot be bevelled.
    std::vector<uint8_t> nearCrowded(pointCount, 0);
    bool anyCrowded = false;
    for (int e = 1; e < edgeCount; e++) {
        if (uses[e] <= 2) continue;
        nearCrowded[edges[e].p] = nearCrowded[edges[e].q] = 1;
        anyCrowded = true;
    }
    if (anyCrowded) {
        for (int e = 1; e < edgeCount; e++) {
            if (bevelEdge[e] && (nearCrowded[edges[e].p] || nearCrowded[edges[e].q])) {
                ShowMessage2("Cannot bevel edges with more than two faces (violet edges)", "or edges adjacent to them");
                return DropDragClone(record);
            }
        }
    }

    // Which points are bevelled, before points on loose edges are spared.
    std::vector<uint8_t> bevelled(pointCount, 0);
    for (int i = 0; i < pointCount; i++) bevelled[i] = (mesh.pointFlags[i] & SP_MARK) != 0;

    // 7. A new point near every bevelled end of every other edge with faces.
    const int oldPoints = pointCount;
    std::vector<int32_t> edgePoint(2 * static_cast<size_t>(std::max(edgeCount, 0)), -1);
    std::vector<int32_t> otherSide(edgePoint.size(), -1);
    std::vector<std::vector<AroundEntry>> around(pointCount);
    const int movedBefore = record.movedCount;
    for (int e = 1; e < edgeCount; e++) {
        if (bevelEdge[e] || uses[e] == 0) continue;
        for (int end = 0; end < 2; end++) {
            const int at = end == 0 ? edges[e].p : edges[e].q;
            const int other = end == 0 ? edges[e].q : edges[e].p;
            if (!bevelled[at] || edgePoint[2 * e + end] >= 0) continue;
            const Point3 base = points[at];
            const Point3 position = base * 0.9f + points[other] * 0.1f;
            const int n = mesh.AddPoint(position);
            edgePoint[2 * e + end] = n;
            record.AddMovedPoint(n, base, position - base);
            around[at].push_back({n, e, -1});
        }
    }

    // 8. Mirrored mesh: the points on an edge and on its mirror edge are twins.
    if (mirrored && mirrorPoints) {
        for (int e = 1; e < edgeCount; e++) {
            if (bevelEdge[e] || uses[e] == 0) continue;
            const int p = edges[e].p, q = edges[e].q;
            const int mirrorEdge = FindMirrorEdge(*this, edgeIndex, e);
            if (mirrorEdge <= 0) continue;
            for (int end = 0; end < 2; end++) {
                const int at = end == 0 ? p : q, other = end == 0 ? q : p;
                if (edgePoint[2 * e + end] < 0) continue;
                const int mirrorEnd = edges[mirrorEdge].p == mirrorPoints[at] ? 0 : 1;
                mesh.LinkEdgePointTwins(at, other, edgePoint[2 * e + end], edgePoint[2 * mirrorEdge + mirrorEnd]);
            }
        }
    }

    // 9. A point on an edge without faces is never deleted: its faces are
    // bevelled as usual, only the face edges at it go.
    for (int e = 1; e < edgeCount; e++) {
        if (uses[e] != 0) continue;
        mesh.pointFlags[edges[e].p] &= static_cast<uint8_t>(~SP_MARK);
        mesh.pointFlags[edges[e].q] &= static_cast<uint8_t>(~SP_MARK);
    }
    for (int e = 1; e < edgeCount; e++) {
        if (uses[e] == 0) continue;
        const int p = edges[e].p, q = edges[e].q;
        if ((bevelled[p] && !(mesh.pointFlags[p] & SP_MARK)) || (bevelled[q] && !(mesh.pointFlags[q] & SP_MARK)))
            mesh.edges[e].flags |= EDGE_MARK;
    }

    // 10. Replacement faces: every corner at a bevelled point moves or is cut.
    auto endOf = [this](int signedEdge, int point) { return edges[std::abs(signedEdge)].p == point ? 0 : 1; };
    std::vector<InnerPoint> inner;
    std::vector<int32_t> newFaces;
    std::vector<int32_t> corners;
    for (int f = 0; f < faceCount; f++) {
        // Stopped by the user: the clone goes and the mesh stays as it was.
        if (!ProgressTick()) return DropDragClone(record);
        const int n = faces[f].edgeCount;
        if (n < 1 || faces[f].faceBase < 0 || faces[f].faceBase + n > indexCount) continue;
        corners.clear();
        bool replaced = false;
        for (int k = 0; k < n; k++) {
            const int eIn = FaceEdgeAt(f, (k + n - 1) % n), eOut = FaceEdgeAt(f, k);
            const int in = EdgeIndex(eIn), out = EdgeIndex(eOut);
            const int point = GetFacePoint(f, k);
            if (in == 0 || out == 0 || !ValidPoint(point)) {
                corners.push_back(point);
                continue;
            }
            const bool bevelIn = bevelEdge[in], bevelOut = bevelEdge[out];
            int first = -1, second = -1;
            if (!bevelIn && !bevelOut) {
                if (!bevelled[point]) {
                    first = point;
                } else {
                    first = edgePoint[2 * in + endOf(eIn, point)];
                    second = edgePoint[2 * out + endOf(eOut, point)];
                }
            } else if (bevelOut && !bevelIn) {
                first = edgePoint[2 * in + endOf(eIn, point)];
            } else if (bevelIn && !bevelOut) {
                first = edgePoint[2 * out + endOf(eOut, point)];
            } else {
                const Point3 at = points[point];
                const Point3 prev = points[GetFacePoint(f, (k + n - 1) % n)];
                const Point3 next = points[GetFacePoint(f, (k + 1) % n)];
                const Point3 position = at * 0.8f + prev * 0.1f + next * 0.1f;
                first = mesh.AddPoint(position);
                record.AddMovedPoint(first, at, position - at);
                inner.push_back({point, first});
                around[point].push_back({first, 0, f});
            }
            // The bevel quads take their corners from the faces on both sides.
            if (bevelIn) (face1[in] == f ? edgePoint : otherSide)[2 * in + endOf(eIn, point)] = first;
            if (bevelOut) (face1[out] == f ? edgePoint : otherSide)[2 * out + endOf(eOut, point)] = first;
            if (first != point || second >= 0) replaced = true;
            corners.push_back(first);
            if (second >= 0) corners.push_back(second);
        }
        if (!replaced) continue;
        mesh.faces[f].flags |= FACE_MARK;
        mesh.OpenFace(faces[f].material, faces[f].flags & FACE_SHOW_BACK);
        for (int c : corners) mesh.VertexN(c);
        newFaces.push_back(mesh.CloseFace());
    }

    // 11. Mirrored mesh: inner points pair up with those at the counterparts.
    bool sharedCorner = false;
    if (mirrored && mesh.mirrorPoints) {
        std::vector<int32_t> innerCount(oldPoints, 0);
        for (size_t i = 0; i < inner.size(); i++) {
            const int k = inner[i].oldPoint, n = inner[i].newPoint;
            if (++innerCount[k] > 1) sharedCorner = true;
            if (pointFlags[k] & SP_MIRROR_AXIS) {
                mesh.SetOnMirrorAxis(n);
                continue;
            }
            for (size_t j = i + 1; j < inner.size(); j++) {
                if (inner[j].oldPoint != mirrorPoints[k]) continue;
                if (pointFlags[k] & SP_MIRROR_TWIN)
                    mesh.SetMirrorPair(inner[j].newPoint, n);
                else
                    mesh.SetMirrorPair(n, inner[j].newPoint);
                break;
            }
        }
    }

    // 12. Only what the bevel makes ends up selected.
    mesh.DeselectAllPoints();
    mesh.DeselectAllEdges();
    mesh.DeselectAllFaces();

    // 13. Two faces bevelled on both sides of a corner they alone share cannot
    // be mirrored.
    if (sharedCorner) return AbandonDrag(record, "Mirrored meshes can't bevel faces with only one common point");

    // 14. Bevel quads.
    for (int e = 1; e < edgeCount; e++) {
        if (!bevelEdge[e]) continue;
        const int c[4] = {edgePoint[2 * e], edgePoint[2 * e + 1], otherSide[2 * e + 1], otherSide[2 * e]};
        if (std::any_of(c, c + 4, [](int p) { return p < 0; })) continue;
        mesh.OpenFace(edgeMaterial[e], edgeFlags[e] & FACE_SHOW_BACK);
        for (int p : c) mesh.VertexN(p);
        const int quad = mesh.CloseFace();
        mesh.SelectFace(quad);
        newFaces.push_back(quad);
    }

    // 15. Corner patches through the new points around a point, in the order
    // of the faces around it.
    std::vector<int32_t> edgesAt(oldPoints, 0);
    for (int e = 1; e < edgeCount; e++) {
        edgesAt[edges[e].p]++;
        edgesAt[edges[e].q]++;
    }
    std::vector<int32_t> fanFaces, fanEdges, patch;
    for (int k = 0; k < oldPoints; k++) {
        const std::vector<AroundEntry>& list = around[k];
        const int count = static_cast<int>(list.size());
        if (count < 3) continue;
        const AroundEntry& newest = list.back();
        const int start = newest.edge > 0 ? face1[newest.edge] : newest.face;
        // A fan crosses each edge at the point once, plus the open side.
        const int max = edgesAt[k] + 2;
        fanFaces.assign(max, -1);
        fanEdges.assign(max, 0);
        const int steps = std::min(GetPointFan(k, face1, face2, uses, start, fanFaces.data(), fanEdges.data(), max),
                                   2 * count);
        patch.clear();
        int material = kNoMaterial;
        uint32_t flags = 0;
        for (int s = 0; s < steps; s++) {
            const int g = fanFaces[s], h = fanEdges[s];
            for (const AroundEntry& entry : list) {
                if (g >= 0 && entry.face == g) {
                    patch.push_back(entry.point);
                    material = std::min(material, faces[g].material);
                    flags |= faces[g].flags;
                }
            }
            for (const AroundEntry& entry : list) {
                if (h > 0 && entry.edge == h) {
                    patch.push_back(entry.point);
                    material = std::min(material, edgeMaterial[h]);
                }
            }
        }
        if (patch.size() <= 2) continue;
        mesh.OpenFace(material, flags & FACE_SHOW_BACK);
        for (int p : patch) mesh.VertexN(p);
        const int face = mesh.CloseFace();
        mesh.SelectFace(face);
        newFaces.push_back(face);
    }

    // 16. Mirror pairs of the new faces.
    mesh.PairMirrorFaces(newFaces.data(), static_cast<int>(newFaces.size()));

    // 17. Delete what the bevel replaced, renumbering the moved points. Done
    // before orienting: the old faces beside their replacements would make the
    // orientation pass turn the new faces against the rest of a surface.
    std::vector<int32_t> renumber(mesh.pointCount, -1);
    for (int i = 0, next = 0; i < mesh.pointCount; i++)
        if (!(mesh.pointFlags[i] & SP_MARK)) renumber[i] = next++;
    mesh.DeletePoints(true, false, 0);
    mesh.DeleteEdges(true, false, 0);
    mesh.DeleteFaces(true, false, 0);
    record.RemapPoints(renumber);

    // 18. Normals, with the new faces turned to agree with their neighbours.
    mesh.ComputeNormals(false);
    mesh.FixNormals();
    mesh.ComputeNormals(false);
    mesh.CheckConsistency();

    // 19. Something to move.
    return record.movedCount > movedBefore;
}
