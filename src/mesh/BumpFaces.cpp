// Bump faces: the selected region rises (or sinks) with a soft shoulder. Every
// edge leading away from the region is split at its midpoint and the faces
// around the region are cut through the midpoints; then the points of the
// selected faces move along their averaged corner normals.
#include "mesh/DragOperation.h"
#include "mesh/MeshDragShapes.h"
#include "mesh/MeshEditMap.h"
#include "mesh/SimpleSolid.h"
#include "mesh/SplitFaces.h"

#include <algorithm>
#include <vector>

bool SimpleSolid::BumpFaces(MeshEditMap& record) const
{
    // 1. Common start: the region is worked out aside, this mesh is only read.
    std::vector<uint8_t> inRegion(std::max(pointCount, 0), 0);

    // 2. The corner points of the selected faces, and how often selected faces
    // use each edge. A face counts with its mirror face, so both sides rise.
    std::vector<int32_t> selectedUse(std::max(edgeCount, 0), 0);
    for (int f = 0; f < faceCount; f++) {
        if (!IsDragFaceSelected(*this, f)) continue;
        for (int k = 0; k < faces[f].edgeCount; k++) {
            const int p = GetFacePoint(f, k);
            if (ValidPoint(p)) inRegion[p] = 1;
            const int e = EdgeIndex(FaceEdgeAt(f, k));
            if (e > 0) selectedUse[e]++;
        }
    }

    // 3. Edges leading away from the region, and chords of unselected faces
    // between two of its points.
    std::vector<int32_t> leading;
    for (int e = 1; e < edgeCount; e++) {
        const bool p = inRegion[edges[e].p] != 0, q = inRegion[edges[e].q] != 0;
        if (p != q || (p && q && selectedUse[e] == 0)) leading.push_back(e);
    }

    // 4. Nothing leads away: the region is the whole of its piece.
    if (leading.empty()) return false;

    // 5. The clone starts with no point or edge selected; the edges leading
    // away are marked for the split.
    SimpleSolid& mesh = StoreDragClone(*this, record);
    mesh.DeselectAllPoints();
    mesh.DeselectAllEdges();
    for (const int e : leading) mesh.edges[e].flags |= EDGE_MARK;

    // 6. The shoulder: every marked edge split at its middle, the faces around
    // cut through the new points. The engine recomputes the normals.
    const std::vector<float> ratio(std::max(edgeCount, 0), 0.5f);
    const int result = mesh.SplitFaces(ratio, SPLIT_CONNECT, -1, -1, 0, nullptr, false, nullptr);

    // 7-8. Each point of the selected faces moves along the mean of its corner
    // normals there, not made unit again: less far where faces meet at an angle.
    std::vector<Point3> normalSum(mesh.pointCount);
    std::vector<int32_t> useCount(mesh.pointCount, 0);
    for (int f = 0; f < mesh.faceCount; f++) {
        if (!IsDragFaceSelected(mesh, f)) continue;
        for (int k = 0; k < mesh.faces[f].edgeCount; k++) {
            const int p = mesh.GetFacePoint(f, k);
            Point3 normal;
            if (!mesh.ValidPoint(p) || !mesh.GetNormal(mesh.GetFaceCornerNormal(f, k), normal)) continue;
            normalSum[p] += normal;
            useCount[p]++;
        }
    }
    std::vector<Point3> direction(mesh.pointCount);
    for (int p = 0; p < mesh.pointCount; p++)
        if (useCount[p] > 0) direction[p] = normalSum[p] / float(useCount[p]);
    // A twin moves as the mirror image of its modelled point, to the last bit,
    // and an axis point stays on the axis.
    if (mesh.mirrored && mesh.mirrorPoints) {
        for (int p = 0; p < mesh.pointCount; p++) {
            const int m = mesh.mirrorPoints[p];
            if ((mesh.pointFlags[p] & SP_MIRROR_TWIN) && mesh.ValidPoint(m) && useCount[p] > 0 && useCount[m] > 0)
                direction[p] = MirrorImage(direction[m]);
            if (mesh.pointFlags[p] & SP_MIRROR_AXIS) direction[p].x = 0.0f;
        }
    }
    for (int p = 0; p < mesh.pointCount; p++)
        if (useCount[p] > 0) record.AddMovedPoint(p, mesh.points[p], direction[p]);

    // 9. The engine selected its new points and edges; only the faces stay selected.
    mesh.DeselectAllPoints();
    mesh.DeselectAllEdges();

    // 10.
    return result != 0;
}
