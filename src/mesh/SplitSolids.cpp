// Splitting a mesh into its connected parts; selected edges cut.
#include "mesh/SimpleSolid.h"

#include <cstdlib>
#include <vector>

// Moves the connected parts of a mesh out into meshes of their own, with selected edges acting as
// borders between parts. SplitSolids repeatedly takes the first face not yet moved, lets
// FloodFillFaces spread from it over shared edges, and has ExtractMarkedFaces copy what was
// reached. FACE_MARK carries the result from one to the other, and the fill also reads it as
// "already visited", so marks must be cleared before each round. The part that completes the face
// count stays in this mesh, and the faces that left are deleted only after the loop.
int SimpleSolid::FloodFillFaces(int start, const std::vector<int32_t>& first, const std::vector<int32_t>& second,
                                const std::vector<int32_t>& uses)
{
    if (!ValidFace(start)) return 0;
    std::vector<int32_t> queue{start};
    faces[start].flags |= FACE_MARK;
    for (size_t i = 0; i < queue.size(); i++) {
        const int f = queue[i];
        for (int k = 0; k < faces[f].edgeCount; k++) {
            const int e = EdgeIndex(FaceEdgeAt(f, k));
            // Nothing is crossed at an edge that is selected, or that has fewer than two uses and
            // so no face beyond it.
            if (e == 0 || (edges[e].flags & EDGE_SELECTED) || uses[e] < 2) continue;
            const int other = first[e] == f ? second[e] : first[e];
            if (!ValidFace(other) || (faces[other].flags & FACE_MARK)) continue;
            // Marked when queued rather than when taken, so a face reached over several edges
            // enters the queue once and the queue's size is the number of newly marked faces.
            faces[other].flags |= FACE_MARK;
            queue.push_back(other);
        }
    }
    return static_cast<int>(queue.size());
}

std::unique_ptr<SimpleSolid> SimpleSolid::ExtractMarkedFaces()
{
    std::vector<char> slotUsed(std::max(materialCount, 1), 0);
    bool any = false;
    for (int f = 0; f < faceCount; f++) {
        if (!(faces[f].flags & FACE_MARK)) continue;
        any = true;
        slotUsed[FaceSlot(f)] = 1;
        for (int k = 0; k < faces[f].edgeCount; k++) {
            const int e = EdgeIndex(FaceEdgeAt(f, k));
            if (e == 0) continue;
            edges[e].flags |= EDGE_MARK;
            // Point and edge marks are added to those already set, so leftovers from an earlier
            // part would be copied too; the caller clears them first.
            SetPointMark(edges[e].p, true);
            SetPointMark(edges[e].q, true);
        }
    }
    if (!any) return nullptr;

    auto out = std::make_unique<SimpleSolid>();
    std::vector<int32_t> slotMap(slotUsed.size(), 0);
    for (int slot = 0; slot < materialCount; slot++) {
        if (!slotUsed[slot]) continue;
        slotMap[slot] = out->AddMaterial(materials[slot]);
        // The slot keeps the name it is bound by.
        if (materialNames[slot]) out->materialNames[slotMap[slot]] = materialNames[slot];
    }
    std::vector<int32_t> pointMap(pointCount, -1);
    for (int p = 0; p < pointCount; p++)
        if (pointFlags[p] & SP_MARK) pointMap[p] = out->AddPoint(points[p]);
    for (int e = 1; e < edgeCount; e++)
        if (edges[e].flags & EDGE_MARK) out->FindOrAddEdge(pointMap[edges[e].p], pointMap[edges[e].q]);

    std::vector<int32_t> texCoordMap(texCoordCount, -1);
    for (int f = 0; f < faceCount; f++) {
        const SSFace& face = faces[f];
        if (!(face.flags & FACE_MARK)) continue;
        // Normals are not copied: the new mesh computes its own.
        const bool withTexCoords = (face.flags & FACE_HAS_TEXCOORDS) && GetFaceCornerTexCoord(f, 0) >= 0;
        uint32_t flags = face.flags & ~(FACE_HAS_NORMALS | FACE_HAS_BINORMALS | FACE_HAS_FACE_NORMAL |
                                        FACE_HAS_FACE_BINORMAL);
        if (!withTexCoords) flags &= ~FACE_HAS_TEXCOORDS;
        out->OpenFace(slotMap[FaceSlot(f)], flags);
        for (int k = 0; k < face.edgeCount; k++) {
            const int p = GetFacePoint(f, k);
            if (!ValidPoint(p)) continue;
            if (withTexCoords) {
                const int t = GetFaceCornerTexCoord(f, k);
                // A texture coordinate is copied at its first use, and later corners share that
                // copy.
                if (t >= 0 && t < texCoordCount && texCoordMap[t] < 0) texCoordMap[t] = out->AddTexCoord(texCoords[t]);
                theFaceBuilder.currentTexCoord = t >= 0 && t < texCoordCount ? texCoordMap[t] : 0;
            }
            out->VertexN(pointMap[p]);
        }
        out->CloseFace();
    }
    return out;
}

int SimpleSolid::SplitSolids(std::vector<std::unique_ptr<SimpleSolid>>& out)
{
    BuildEdgeLookup();
    std::vector<int32_t> first, second, uses;
    // One table serves every round, because extraction changes only marks here and face and edge
    // numbers hold until the deletions at the end.
    BuildEdgeFaceTable(first, second, uses);
    std::vector<char> done(faceCount, 0);
    ClearMarks();

    int made = 0, total = 0, next = 0;
    while (true) {
        while (next < faceCount && done[next]) next++;
        if (next >= faceCount) break;
        ClearMarks();
        FloodFillFaces(next, first, second, uses);
        // A part and its mirror image stay together.
        const int mirror = GetMirrorFace(next);
        if (mirror >= 0 && !(faces[mirror].flags & FACE_MARK)) FloodFillFaces(mirror, first, second, uses);
        // Counted once each, so a part holding its own mirror image cannot
        // overshoot the face count.
        int count = 0;
        for (int f = 0; f < faceCount; f++) count += (faces[f].flags & FACE_MARK) ? 1 : 0;
        total += count;
        // With two separate cubes of 6 faces each, the first round totals 6 and is extracted, the
        // second reaches 12 and stops, so the result is 1. A mesh in one piece stops at once and
        // gives 0.
        if (total >= faceCount) break;

        for (int f = 0; f < faceCount; f++)
            if (faces[f].flags & FACE_MARK) done[f] = 1;
        auto part = ExtractMarkedFaces();
        if (!part) break;
        // The copied face flags still include FACE_MARK.
        part->ClearMarks();
        part->ComputeNormals();
        out.push_back(std::move(part));
        made++;
    }

    // Points of the parts that left go with them.
    ClearMarks();
    // Every point starts out marked and the staying faces unmark theirs, so a point shared with a
    // part that left is kept, while a point on no face is deleted.
    for (int p = 0; p < pointCount; p++) pointFlags[p] |= SP_MARK;
    for (int f = 0; f < faceCount; f++) {
        if (done[f]) {
            faces[f].flags |= FACE_MARK;
            continue;
        }
        for (int k = 0; k < faces[f].edgeCount; k++) SetPointMark(GetFacePoint(f, k), false);
    }
    DeletePoints(true, false, 0);
    DeleteFaces(true, false, 0);
    ClearMarks();
    DeselectAllPoints();
    DeselectAllEdges();
    DeselectAllFaces();
    return made;
}
