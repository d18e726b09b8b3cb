// Merging selected points that lie close together, and moving the selected
// points by an offset.
#include "mesh/SimpleSolid.h"

#include "mesh/MeshArrays.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <unordered_map>
#include <vector>

int SimpleSolid::MergePoints(float distance)
{
    const float limit = distance * distance;
    std::vector<int32_t> newIndex(pointCount, -1);
    std::vector<Point3> sum(pointCount);
    std::vector<int32_t> count(pointCount, 0);
    int next = 0, merged = 0;

    // Earlier selected points by cells as wide as the distance, so a partner
    // can only be in the 27 cells around a point; each cell lists its points
    // in ascending order.
    const float reachDistance = std::fabs(distance);
    const double cell = reachDistance > 0.0f ? double(reachDistance) : 1.0;
    auto cellOf = [cell, reachDistance](float v) {
        const double c = reachDistance > 0.0f ? std::floor(double(v) / cell) : double(v);
        return static_cast<int64_t>(std::clamp(c, -1e15, 1e15));
    };
    struct CellKey {
        int64_t x, y, z;
        bool operator==(const CellKey&) const = default;
    };
    struct CellHash {
        size_t operator()(const CellKey& k) const
        {
            const uint64_t h = uint64_t(k.x) * 73856093u ^ uint64_t(k.y) * 19349663u ^ uint64_t(k.z) * 83492791u;
            return std::hash<uint64_t>()(h);
        }
    };
    std::unordered_map<CellKey, std::vector<int32_t>, CellHash> cells;
    const int reach = reachDistance > 0.0f ? 1 : 0;

    for (int i = 0; i < pointCount; i++) {
        if (!(pointFlags[i] & SP_SELECTED)) {
            newIndex[i] = next++;
            continue;
        }
        const CellKey home{cellOf(points[i].x), cellOf(points[i].y), cellOf(points[i].z)};
        // The partner is the lowest earlier selected point within reach.
        int partner = -1;
        for (int dx = -reach; dx <= reach; dx++)
            for (int dy = -reach; dy <= reach; dy++)
                for (int dz = -reach; dz <= reach; dz++) {
                    const auto found = cells.find(CellKey{home.x + dx, home.y + dy, home.z + dz});
                    if (found == cells.end()) continue;
                    for (int j : found->second) {
                        if (partner >= 0 && j > partner) break;
                        if (mirrored && (pointFlags[j] & SP_MIRROR_X) != (pointFlags[i] & SP_MIRROR_X)) continue;
                        if ((points[j] - points[i]).LengthSquared() <= limit) {
                            partner = j;
                            break;
                        }
                    }
                }
        cells[home].push_back(i);
        if (partner < 0) {
            newIndex[i] = next++;
            sum[i] = points[i];
            count[i] = 1;
            continue;
        }
        newIndex[i] = newIndex[partner];
        sum[partner] += points[i];
        count[partner]++;
        sum[i] = sum[partner];
        count[i] = count[partner];
        merged++;
    }
    if (merged == 0) return 0;

    // Points: each new point ends with the position and flags of the highest
    // old point mapped to it.
    for (int i = 0; i < pointCount; i++)
        if (count[i] > 1) points[i] = sum[i] / static_cast<float>(count[i]);
    const int oldPoints = pointCount;
    std::vector<int32_t> newMirror;
    if (mirrorPoints) newMirror.assign(next, -1);
    for (int i = 0; i < oldPoints; i++) {
        const int to = newIndex[i];
        points[to] = points[i];
        pointFlags[to] = pointFlags[i];
        if (mirrorPoints) {
            const int m = mirrorPoints[i];
            newMirror[to] = m >= 0 && m < oldPoints ? newIndex[m] : -1;
        }
    }
    pointCount = next;
    if (mirrorPoints) {
        // Pairs are renumbered with their points. A pair whose halves do not
        // point at each other any more (only one side merged) is dropped.
        for (int i = 0; i < pointCount; i++) {
            const int m = newMirror[i];
            mirrorPoints[i] = m >= 0 && m < pointCount && newMirror[m] == i ? m : -1;
        }
    }

    // Edges: rebuilt between the new points; an edge whose ends became one
    // point collapses.
    const int oldEdges = edgeCount;
    std::vector<SSEdge> oldEdgeList(edges.get(), edges.get() + std::max(oldEdges, 0));
    std::vector<int32_t> newEdge(std::max(oldEdges, 0), 0);
    edgeCount = 0;
    BuildEdgeLookup();
    for (int e = 1; e < oldEdges; e++) {
        const SSEdge& old = oldEdgeList[e];
        if (old.p < 0 || old.p >= oldPoints || old.q < 0 || old.q >= oldPoints) continue;
        const int a = newIndex[old.p], b = newIndex[old.q];
        if (a == b) continue;
        newEdge[e] = FindOrAddEdge(a, b);
        SSEdge& edge = edges[std::abs(newEdge[e])];
        edge.flags = (edge.flags & ~(EDGE_ROUND_LEVEL | EDGE_CREASED)) | (old.flags & (EDGE_ROUND_LEVEL | EDGE_CREASED));
    }

    // Faces: corners whose edge collapsed go, with their per-corner entries;
    // faces left with fewer than three corners go.
    std::vector<int32_t> faceMap(faceCount, -1);
    int keptFaces = 0;
    for (int f = 0; f < faceCount; f++) {
        SSFace face = faces[f];
        const bool normalRun = (face.flags & FACE_HAS_NORMALS) && face.normalBase >= 0;
        const int32_t binormalBase = FaceBinormals(f).base;
        const bool binormalRun = (face.flags & FACE_HAS_BINORMALS) && binormalBase >= 0;
        const bool texCoordRun = (face.flags & FACE_HAS_TEXCOORDS) && face.texCoordBase >= 0;
        int kept = 0;
        for (int k = 0; k < face.edgeCount; k++) {
            const int signedEdge = indexPool[face.faceBase + k];
            const int e = std::abs(signedEdge);
            const int mapped = e >= 1 && e < oldEdges ? newEdge[e] : 0;
            if (mapped == 0) continue;
            indexPool[face.faceBase + kept] = signedEdge > 0 ? mapped : -mapped;
            if (normalRun) indexPool[face.normalBase + kept] = indexPool[face.normalBase + k];
            if (binormalRun) indexPool[binormalBase + kept] = indexPool[binormalBase + k];
            if (texCoordRun) indexPool[face.texCoordBase + kept] = indexPool[face.texCoordBase + k];
            kept++;
        }
        face.edgeCount = kept;
        if (kept < 3) continue;
        faceMap[f] = keptFaces;
        MoveFaceSideEntries(f, keptFaces);
        faces[keptFaces++] = face;
    }
    for (int f = 0; f < keptFaces && size_t(f) < faceMirrors.size(); f++) {
        const int mirror = faceMirrors[size_t(f)];
        faceMirrors[size_t(f)] = mirror >= 0 && mirror < static_cast<int>(faceMap.size()) ? faceMap[mirror] : -1;
    }
    faceCount = keptFaces;
    TrimFaceSideEntries();

    CheckConsistency();
    ShrinkToFit();
    InvalidateGeometry();
    MarkPointDisplay();
    MarkEdgeDisplay();
    MarkFaceDisplay();
    return merged;
}

int SimpleSolid::MovePoints(float dx, float dy, float dz)
{
    int moved = 0;
    for (int i = 0; i < pointCount; i++) {
        if (!(pointFlags[i] & SP_SELECTED)) continue;
        Point3 offset{dx, dy, dz};
        if (mirrored && (pointFlags[i] & SP_MIRROR_TWIN)) offset.x = -dx;
        if (mirrored && (pointFlags[i] & SP_MIRROR_AXIS)) offset.x = 0.0f;
        points[i] += offset;
        moved++;
    }
    InvalidateGeometry();
    return moved;
}
