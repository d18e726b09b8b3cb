// Moving the selected faces into another mesh.
#include "mesh/SimpleSolid.h"

#include "draw/Material.h"

#include <cstdlib>
#include <vector>

// The work runs in three passes: selected faces are copied to target, rounding levels follow them,
// then the originals are deleted here. The three maps translate this mesh's numbers into target's
// and are filled at first use, so a point shared by several selected faces is added once. Returns
// the number of faces copied, and 0 leaves the geometry as it was.
int SimpleSolid::DetachFaces(SimpleSolid& target, const Float4x4& m)
{
    // With target equal to this mesh, the loop would append to the arrays it is reading and then
    // delete from them.
    if (&target == this) return 0;
    ClearEdgeMarks();
    std::vector<int32_t> pointMap(pointCount, -1), slotMap(std::max(materialCount, 1), -1),
        texCoordMap(texCoordCount, -1);
    int detached = 0;

    for (int f = 0; f < faceCount; f++) {
        const SSFace& face = faces[f];
        if (!(face.flags & FACE_SELECTED)) continue;
        detached++;
        // An out-of-range material falls back to slot 0, which slotMap holds even when
        // materialCount is 0.
        const int slot = face.material >= 0 && face.material < materialCount ? face.material : 0;
        if (slotMap[slot] < 0) slotMap[slot] = target.AddMaterial(GetMaterialN(slot));

        const bool withTexCoords = (face.flags & FACE_HAS_TEXCOORDS) && GetFaceCornerTexCoord(f, 0) >= 0;
        target.OpenFace(slotMap[slot], face.flags & (FACE_SHOW_BACK | (withTexCoords ? FACE_HAS_TEXCOORDS : 0)));
        for (int k = 0; k < face.edgeCount; k++) {
            const int p = GetFacePoint(f, k);
            if (!ValidPoint(p)) continue;
            if (pointMap[p] < 0) pointMap[p] = target.AddPoint(m.TransformPoint(points[p]));
            if (withTexCoords) {
                const int t = GetFaceCornerTexCoord(f, k);
                if (t >= 0 && t < texCoordCount && texCoordMap[t] < 0) texCoordMap[t] = target.AddTexCoord(texCoords[t]);
                theFaceBuilder.currentTexCoord = t >= 0 && t < texCoordCount ? texCoordMap[t] : 0;
            }
            target.VertexN(pointMap[p]);
            // EDGE_MARK is borrowed to collect the rounded edges, so an edge shared by two
            // selected faces is handled once below.
            const int e = EdgeIndex(FaceEdgeAt(f, k));
            if (e != 0 && (edges[e].flags & EDGE_ROUND_LEVEL)) edges[e].flags |= EDGE_MARK;
        }
        target.CloseFace();
    }
    if (detached == 0) return 0;

    // Rounding levels go with the edges.
    for (int e = 1; e < edgeCount; e++) {
        if (!(edges[e].flags & EDGE_MARK)) continue;
        const int a = pointMap[edges[e].p], b = pointMap[edges[e].q];
        if (a < 0 || b < 0) continue;
        const int copy = std::abs(target.FindOrAddEdge(a, b));
        if (copy == 0) continue;
        // Just the level bits are replaced; the other flags of target's edge stay.
        target.edges[copy].flags = (target.edges[copy].flags & ~EDGE_ROUND_LEVEL) | (edges[e].flags & EDGE_ROUND_LEVEL);
    }
    ClearEdgeMarks();

    // Points used only by selected faces go with everything using them; the
    // selected faces left (those with shared points) go after.
    ClearPointTempMarks();
    std::vector<char> keep(pointCount, 0);
    for (int f = 0; f < faceCount; f++) {
        if (faces[f].flags & FACE_SELECTED) continue;
        for (int k = 0; k < faces[f].edgeCount; k++) {
            const int p = GetFacePoint(f, k);
            if (ValidPoint(p)) keep[p] = 1;
        }
    }
    // A point on the border between a selected and an unselected face has a copy in target and
    // keep set, so it stays in both meshes.
    for (int p = 0; p < pointCount; p++)
        if (pointMap[p] >= 0 && !keep[p]) pointFlags[p] |= SP_MARK;
    DeletePoints(true, false, 0);
    DeleteFaces(false, false, 0);
    InvalidateGeometry();
    return detached;
}
