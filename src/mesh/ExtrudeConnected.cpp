// Extruding each connected region of selected faces as one piece.
#include "mesh/DragOperation.h"
#include "mesh/MeshEditMap.h"
#include "mesh/OffsetDirections.h"
#include "mesh/SimpleSolid.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

// Builds the extrusion in a clone held by the record: this mesh is only read, and its point, face
// and edge indices are used unchanged in the clone. Each point of a selected face first gets one
// direction, then one new point per cluster of selected faces around it. The last loop raises a
// wall wherever an edge has exactly one selected face and a cap over each face. Two quads sharing
// an edge thus give six walls and two caps. Without a selected face it returns false before any
// clone is made.
bool SimpleSolid::ExtrudeConnectedFaces(MeshEditMap& record) const
{
    std::vector<uint8_t> selected(faceCount, 0);
    bool any = false;
    for (int f = 0; f < faceCount; f++) any |= (selected[f] = IsDragFaceSelected(*this, f) ? 1 : 0) != 0;
    if (!any) return false;
    SimpleSolid& mesh = StoreDragClone(*this, record);

    // Face normals of the selected faces, gathered per point.
    std::vector<int32_t> selFaceCount(pointCount, 0);
    std::vector<std::vector<Point3>> pointNormals(pointCount);
    std::vector<Point3> normalSums(pointCount);
    for (int f = 0; f < faceCount; f++) {
        if (!selected[f]) continue;
        Point3 n;
        // A face without a usable normal adds a zero vector but still counts in selFaceCount, so
        // count and normal list stay the same length.
        if (!mesh.GetFaceNormal(f, n)) n = Point3{};
        for (int k = 0; k < faces[f].edgeCount; k++) {
            const int p = GetFacePoint(f, k);
            if (!ValidPoint(p)) continue;
            selFaceCount[p]++;
            pointNormals[p].push_back(n);
            normalSums[p] += n;
        }
    }
    std::vector<Point3> directions(pointCount);
    for (int p = 0; p < pointCount; p++)
        if (selFaceCount[p] > 0)
            directions[p] = ExtrusionDirection(normalSums[p], selFaceCount[p], pointNormals[p].data());

    // Selected faces per edge; twice the edges per point, so that each of the
    // two faces at an interior edge can take one away.
    std::vector<int32_t> selEdgeCount(edgeCount > 0 ? edgeCount : 1, 0);
    for (int f = 0; f < faceCount; f++)
        if (selected[f])
            for (int k = 0; k < faces[f].edgeCount; k++) {
                // Face edges are signed by the direction the face runs along them, so the sign is
                // dropped for counting. Index 0 is no edge.
                const int e = std::abs(GetFaceEdge(f, k));
                if (e > 0 && e < edgeCount) selEdgeCount[e]++;
            }
    std::vector<int32_t> degree2(pointCount, 0);
    for (int e = 1; e < edgeCount; e++) {
        if (ValidPoint(edges[e].p)) degree2[edges[e].p] += 2;
        if (ValidPoint(edges[e].q)) degree2[edges[e].q] += 2;
    }
    std::vector<PointFaceRecord> lists = BuildPointFaceLists();
    // Each chain starts at the entry numbered like its point and follows next until it is
    // negative. From here on spare holds the new point of that face at that point, -1 while
    // unassigned.
    for (PointFaceRecord& entry : lists) entry.spare = -1;

    // Clusters: the selected faces around a point that hang together through
    // edges at the point share one new point.
    std::vector<int32_t> newIndex(pointCount, -1);
    bool touching = false;
    for (int p = 0; p < pointCount; p++) {
        if (selFaceCount[p] == 0) continue;
        int clusters = 0, last = -1;
        for (int i = p; i >= 0; i = lists[i].next) {
            if (lists[i].face < 0 || !selected[lists[i].face] || lists[i].spare >= 0) continue;
            // All clusters of a point start from the same position and direction; only their
            // indices keep them apart.
            const int fresh = AddDragPoint(mesh, record, points[p], directions[p], kExtrudeStartOffset);
            lists[i].spare = fresh;
            clusters++;
            last = fresh;
            // Passes repeat until none adds a face, because a face late in the chain may be the
            // link to one passed over earlier.
            for (bool grew = true; grew;) {
                grew = false;
                for (int j = p; j >= 0; j = lists[j].next) {
                    if (lists[j].face < 0 || !selected[lists[j].face] || lists[j].spare >= 0) continue;
                    for (int m = p; m >= 0; m = lists[m].next)
                        if (lists[m].spare == fresh && FacesShareEdgeAtPoint(lists[m].face, lists[j].face, p)) {
                            lists[j].spare = fresh;
                            grew = true;
                            break;
                        }
                }
            }
        }
        // Two selected faces meeting only at this corner make two clusters; newIndex then stays -1
        // and each face finds its point through spare.
        if (clusters == 1)
            newIndex[p] = last;
        else
            touching = true;
    }
    if (mirrored && touching)
        return AbandonDrag(record, "Mirrored meshes can't extrude connected faces with only one common point");

    if (mirrored && mirrorPoints) {
        for (int p = 0; p < pointCount; p++) {
            if (newIndex[p] < 0) continue;
            const uint8_t flags = pointFlags[p];
            if (flags & SP_MIRROR_AXIS) {
                mesh.SetOnMirrorAxis(newIndex[p]);
            } else if (!(flags & SP_MIRROR_TWIN)) {
                // The pair is set from the modelled side only, and only if the counterpart got a
                // new point too.
                const int twin = mirrorPoints[p];
                if (ValidPoint(twin) && newIndex[twin] >= 0) mesh.SetMirrorPair(newIndex[p], newIndex[twin]);
            }
        }
    }

    // Walls on the region borders, caps over the faces; what ends up inside
    // the extrusion is marked.
    std::vector<int32_t> newFaces, corners, fresh;
    for (int f = 0; f < faceCount; f++) {
        if (!selected[f]) continue;
        mesh.SetFaceMark(f, true);
        const int n = faces[f].edgeCount;
        const int material = faces[f].material;
        corners.assign(n, -1);
        fresh.assign(n, -1);
        for (int k = 0; k < n; k++) {
            const int p = corners[k] = GetFacePoint(f, k);
            if (!ValidPoint(p)) continue;
            fresh[k] = newIndex[p];
            // Runs only for a point with several clusters, where the entry of this very face names
            // the right one.
            for (int i = p; fresh[k] < 0 && i >= 0; i = lists[i].next)
                if (lists[i].face == f) fresh[k] = lists[i].spare;
        }
        if (n < 1 || std::find(fresh.begin(), fresh.end(), -1) != fresh.end()) continue;

        for (int k = 0; k < n; k++) {
            const int next = (k + 1) % n;
            const int e = std::abs(GetFaceEdge(f, k));
            if (e <= 0 || e >= edgeCount) continue;
            if (selEdgeCount[e] == 1) {
                mesh.OpenFace(material, 0);
                // The wall runs along the old edge as the face did and along the new edge against
                // the cap, so neighbouring faces stay consistently oriented.
                for (int point : {corners[k], corners[next], fresh[next], fresh[k]}) mesh.VertexN(point);
                newFaces.push_back(mesh.CloseFace());
                continue;
            }
            mesh.SetEdgeMark(e, true);
            // A point with four edges starts at 8 and reaches 0 only when all four are interior
            // and both faces of each have passed; one border edge keeps it unmarked.
            for (int end : {edges[e].p, edges[e].q})
                if (ValidPoint(end) && --degree2[end] == 0) mesh.SetPointMark(end, true);
        }
        mesh.OpenFace(material, 0);
        for (int k = 0; k < n; k++) mesh.VertexN(fresh[k]);
        const int cap = mesh.CloseFace();
        mesh.SelectFace(cap);
        newFaces.push_back(cap);
    }
    // Waits until the loop is done, since a face's mirror image may be built later than the face
    // itself.
    if (mirrored) mesh.PairMirrorFaces(newFaces.data(), static_cast<int>(newFaces.size()));
    return true;
}
