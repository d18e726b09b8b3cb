// Shell: an open surface gets a thickness. Every face gets a reversed copy on
// new points that move against the normals, and every border edge a rim quad
// that closes the gap between the surface and its copy.
#include "mesh/DragOperation.h"
#include "mesh/MeshDragShapes.h"
#include "mesh/MeshEditMap.h"
#include "mesh/OffsetDirections.h"
#include "mesh/SimpleSolid.h"

#include <algorithm>
#include <vector>

bool SimpleSolid::Shell(MeshEditMap& record) const
{
    // The tool is not offered on mirrored meshes; the new points and faces
    // would have no counterparts.
    if (mirrored) return false;

    // 1. Common start; this mesh is only read.
    std::vector<int32_t> face1, face2, uses;
    BuildEdgeFaceTable(face1, face2, uses);

    // 2. Points on faces; an edge with more than two faces refuses the shell.
    std::vector<uint8_t> onFace(std::max(pointCount, 0), 0);
    int borderEdges = 0;
    for (int e = 1; e < edgeCount; e++) {
        if (uses[e] > 2) return false;
        if (uses[e] == 0) continue;
        onFace[edges[e].p] = 1;
        onFace[edges[e].q] = 1;
        if (uses[e] == 1) borderEdges++;
    }
    // 3. A closed surface has no inside to grow into.
    if (borderEdges == 0) return false;

    // 4. The clone; the thickness never goes below 0.
    SimpleSolid& mesh = StoreDragClone(*this, record);
    record.lowerLimit = 0.0f;

    // 5. The normals of the faces around each point.
    const int oldPoints = pointCount, oldFaces = faceCount;
    std::vector<std::vector<Point3>> around(oldPoints);
    std::vector<Point3> sums(oldPoints);
    for (int f = 0; f < oldFaces; f++) {
        Point3 n;
        mesh.GetFaceNormal(f, n);
        for (int k = 0; k < faces[f].edgeCount; k++) {
            const int p = GetFacePoint(f, k);
            if (!ValidPoint(p)) continue;
            around[p].push_back(n);
            sums[p] += n;
        }
    }

    // 6-7. A new point one unit outside each point on a face, moving inward.
    std::vector<int32_t> newIndex(oldPoints, -1);
    for (int p = 0; p < oldPoints; p++) {
        if (!onFace[p] || around[p].empty()) continue;
        const Point3 d = ExtrusionDirection(sums[p], static_cast<int>(around[p].size()), around[p].data());
        newIndex[p] = AddDragPoint(mesh, record, points[p], d * -1.0f, kShellStartOffset);
    }

    // 8. Inner faces: each face reversed on the new points.
    std::vector<int32_t> corners, texCoords;
    for (int f = 0; f < oldFaces; f++) {
        const int n = faces[f].edgeCount;
        const uint32_t flags = faces[f].flags & (FACE_SHOW_BACK | FACE_HAS_TEXCOORDS);
        corners.clear();
        texCoords.clear();
        for (int k = n - 1; k >= 0; k--) {
            const int p = GetFacePoint(f, k);
            corners.push_back(ValidPoint(p) ? newIndex[p] : -1);
            texCoords.push_back(std::max(GetFaceCornerTexCoord(f, k), 0));
        }
        if (n < 1 || std::find(corners.begin(), corners.end(), -1) != corners.end()) continue;
        mesh.OpenFace(faces[f].material, flags);
        for (int k = 0; k < n; k++) {
            theFaceBuilder.currentTexCoord = texCoords[k];
            mesh.VertexN(corners[k]);
        }
        mesh.CloseFace();
    }

    // 9. Rim quads across the border edges.
    for (int e = 1; e < edgeCount; e++) {
        if (uses[e] != 1) continue;
        const int f = face1[e];
        const int n = faces[f].edgeCount;
        const int k = FindCornerOfEdge(f, e);
        if (k < 0) continue;
        const bool backward = FaceEdgeAt(f, k) < 0;
        const int a = backward ? edges[e].q : edges[e].p;
        const int b = backward ? edges[e].p : edges[e].q;
        if (newIndex[a] < 0 || newIndex[b] < 0) continue;
        const uint32_t flags = faces[f].flags & (FACE_SHOW_BACK | FACE_HAS_TEXCOORDS);
        const int ta = std::max(GetFaceCornerTexCoord(f, k), 0);
        const int tb = std::max(GetFaceCornerTexCoord(f, (k + 1) % n), 0);
        mesh.OpenFace(faces[f].material, flags);
        const int quad[4] = {a, newIndex[a], newIndex[b], b};
        const int quadTexCoords[4] = {ta, ta, tb, tb};
        for (int c = 0; c < 4; c++) {
            theFaceBuilder.currentTexCoord = quadTexCoords[c];
            mesh.VertexN(quad[c]);
        }
        mesh.CloseFace();
    }

    // 10. Nothing is marked, so nothing is deleted at commit.
    return true;
}
