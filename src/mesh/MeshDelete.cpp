// Deleting points, edges and faces. Each deletion removes what can no longer
// exist without the chosen elements, renumbers the survivors densely in their
// old order and rewrites every reference. The index pool is not compacted: the
// runs of deleted faces stay in it, referenced by no face.
#include "mesh/SimpleSolid.h"

#include <cstdlib>
#include <vector>

namespace {

// Old number -> new number, -1 for a deleted element. An empty map keeps
// every element of its kind.
struct DeletePlan {
    std::vector<int32_t> pointMap;
    std::vector<int32_t> edgeMap;
    std::vector<int32_t> faceMap;
    // A count is a result only when its map was filled. Face deletion leaves pointsKept and
    // edgesKept at 0 with empty maps, which means untouched, not that nothing is left.
    int pointsKept = 0;
    int edgesKept = 0; // real edges, without slot 0
    int facesKept = 0;
};

// Numbers the elements not flagged in gone upwards from first and returns how many there are. With
// gone {1,0,1,0} and first 1 the map becomes -1, 1, -1, 2 and the result is 2.
int NumberSurvivors(const std::vector<char>& gone, std::vector<int32_t>& map, int first)
{
    map.assign(gone.size(), -1);
    int next = first;
    for (size_t i = 0; i < gone.size(); i++)
        if (!gone[i]) map[i] = next++;
    return next - first;
}

} // namespace

// Moves the survivors down, rewrites references and sets the new counts.
static void ApplyDeletePlan(SimpleSolid& mesh, const DeletePlan& plan, bool pointsDeleted, bool edgesDeleted)
{
    const int oldPoints = mesh.pointCount, oldEdges = mesh.edgeCount, oldFaces = mesh.faceCount;

    if (pointsDeleted) {
        for (int i = 0; i < oldPoints; i++) {
            const int to = plan.pointMap[i];
            if (to < 0) continue;
            // A new number is never above the old one, so walking upwards overwrites only slots
            // that were already read. The edge and face loops below rely on the same order.
            mesh.points[to] = mesh.points[i];
            mesh.pointFlags[to] = mesh.pointFlags[i];
            if (mesh.mirrorPoints) {
                const int m = mesh.mirrorPoints[i];
                mesh.mirrorPoints[to] = m >= 0 && m < oldPoints ? plan.pointMap[m] : -1;
            }
        }
        mesh.pointCount = plan.pointsKept;
    }

    if (pointsDeleted || edgesDeleted) {
        for (int e = 1; e < oldEdges; e++) {
            const int to = plan.edgeMap[e];
            if (to < 0) continue;
            SSEdge edge = mesh.edges[e];
            if (pointsDeleted) {
                // DeletePoints drops an edge as soon as one end is gone, so a surviving edge finds
                // no -1 here.
                edge.p = plan.pointMap[edge.p];
                edge.q = plan.pointMap[edge.q];
            }
            mesh.edges[to] = edge;
        }
        // edgesKept leaves out slot 0, so three kept edges give a count of 4. When point deletion
        // leaves no edge, the placeholder goes as well and the count is 0.
        if (pointsDeleted && plan.edgesKept == 0)
            mesh.edgeCount = 0;
        else if (oldEdges > 0)
            mesh.edgeCount = plan.edgesKept + 1;
    }

    for (int f = 0; f < oldFaces; f++) {
        const int to = plan.faceMap[f];
        if (to < 0) continue;
        SSFace face = mesh.faces[f];
        if (pointsDeleted || edgesDeleted) {
            for (int k = 0; k < face.edgeCount; k++) {
                const int at = face.faceBase + k;
                if (at < 0 || at >= mesh.indexCount) continue;
                // Survivors' pool entries are renumbered in place and keep their sign: with edge 7
                // becoming 4, -7 turns into -4. Two surviving faces must not share an entry, or it
                // would be mapped twice.
                int32_t& signedEdge = mesh.indexPool[at];
                const int e = std::abs(signedEdge);
                if (e >= 1 && e < oldEdges) signedEdge = signedEdge > 0 ? plan.edgeMap[e] : -plan.edgeMap[e];
            }
        }
        mesh.faces[to] = face;
        const int mirror = mesh.FaceMirror(f);
        mesh.MoveFaceSideEntries(f, to);
        if (mirror >= 0) mesh.SetFaceMirror(to, mirror < oldFaces ? plan.faceMap[mirror] : -1);
    }
    mesh.faceCount = plan.facesKept;
    mesh.TrimFaceSideEntries();

    mesh.RemoveUnusedNormals();
    mesh.RemoveUnusedTexCoords();
    mesh.RemoveUnusedMaterials();
}

// Faces survive unless chosen or using an edge that goes.
static void PlanFaces(const SimpleSolid& mesh, DeletePlan& plan, const std::vector<char>& chosenFaces)
{
    std::vector<char> gone(mesh.faceCount, 0);
    for (int f = 0; f < mesh.faceCount; f++) {
        if (!chosenFaces.empty() && chosenFaces[f]) {
            gone[f] = 1;
            continue;
        }
        if (plan.edgeMap.empty()) continue;
        const SSFace& face = mesh.faces[f];
        for (int k = 0; k < face.edgeCount && !gone[f]; k++) {
            const int at = face.faceBase + k;
            if (at < 0 || at >= mesh.indexCount) continue;
            const int e = std::abs(mesh.indexPool[at]);
            if (e >= 1 && e < mesh.edgeCount && plan.edgeMap[e] < 0) gone[f] = 1;
        }
    }
    plan.facesKept = NumberSurvivors(gone, plan.faceMap, 0);
}

// What every deletion does last, whether or not it deleted anything.
static void FinishDelete(SimpleSolid& mesh, bool deleted)
{
    mesh.edgeLookupHeads.reset();
    mesh.edgeLookupNext.reset();
    mesh.InvalidateGeometry();
    if (deleted) {
        mesh.MarkPointDisplay();
        mesh.MarkEdgeDisplay();
        mesh.MarkFaceDisplay();
    }
    mesh.CheckConsistency();
}

// Picks the one point, or the marked or selected ones, and takes along the edges ending at them
// and the faces using those edges. Returns the number of points picked; a single point out of
// range picks nothing and gives 0.
int SimpleSolid::DeletePoints(bool useMarks, bool single, int point)
{
    std::vector<char> gone(pointCount, 0);
    int chosen = 0;
    for (int i = 0; i < pointCount; i++) {
        const bool pick = single ? i == point : (pointFlags[i] & (useMarks ? SP_MARK : SP_SELECTED)) != 0;
        if (pick) {
            gone[i] = 1;
            chosen++;
        }
    }
    if (chosen == 0) {
        FinishDelete(*this, false);
        return 0;
    }

    DeletePlan plan;
    plan.pointsKept = NumberSurvivors(gone, plan.pointMap, 0);
    std::vector<char> edgeGone(std::max(edgeCount, 0), 0);
    for (int e = 1; e < edgeCount; e++) {
        const SSEdge& edge = edges[e];
        // The ends are tested for range first because gone is indexed by them. An edge with an
        // invalid end is removed too.
        edgeGone[e] = !ValidPoint(edge.p) || !ValidPoint(edge.q) || gone[edge.p] || gone[edge.q];
    }
    if (edgeCount > 0) edgeGone[0] = 1; // the placeholder is not numbered
    plan.edgesKept = NumberSurvivors(edgeGone, plan.edgeMap, 1);
    // Slot 0 was flagged only to keep it out of the count; it maps to itself, not to -1.
    if (edgeCount > 0) plan.edgeMap[0] = 0;
    // PlanFaces looks only at edges: a face on a deleted point goes because its edges at that
    // point go.
    PlanFaces(*this, plan, {});
    ApplyDeletePlan(*this, plan, true, false);
    FinishDelete(*this, true);
    return chosen;
}

int SimpleSolid::DeleteEdges(bool useMarks, bool single, int edge, std::vector<int32_t>* faceMap)
{
    std::vector<char> gone(std::max(edgeCount, 0), 0);
    int chosen = 0;
    const int singleEdge = std::abs(edge);
    for (int e = 1; e < edgeCount; e++) {
        const bool pick = single ? e == singleEdge : (edges[e].flags & (useMarks ? EDGE_MARK : EDGE_SELECTED)) != 0;
        if (pick) {
            gone[e] = 1;
            chosen++;
        }
    }
    DeletePlan plan;
    if (chosen > 0) {
        gone[0] = 1;
        plan.edgesKept = NumberSurvivors(gone, plan.edgeMap, 1);
        plan.edgeMap[0] = 0;
        PlanFaces(*this, plan, {});
        ApplyDeletePlan(*this, plan, false, true);
    } else {
        // With an empty edge map and nothing chosen every face maps to itself, so the caller still
        // gets a full faceMap.
        PlanFaces(*this, plan, {});
    }
    if (faceMap) *faceMap = plan.faceMap;
    FinishDelete(*this, chosen > 0);
    return chosen;
}

// Edges and points stay even when no face uses them any more. faceMap, if given, receives the new
// number of each old face, -1 for a deleted one.
int SimpleSolid::DeleteFaces(bool useMarks, bool single, int face, std::vector<int32_t>* faceMap)
{
    std::vector<char> chosenFaces(faceCount, 0);
    int chosen = 0;
    for (int f = 0; f < faceCount; f++) {
        const bool pick = single ? f == face : (faces[f].flags & (useMarks ? FACE_MARK : FACE_SELECTED)) != 0;
        if (pick) {
            chosenFaces[f] = 1;
            chosen++;
        }
    }
    DeletePlan plan;
    PlanFaces(*this, plan, chosenFaces);
    if (chosen > 0) ApplyDeletePlan(*this, plan, false, false);
    if (faceMap) *faceMap = plan.faceMap;
    FinishDelete(*this, chosen > 0);
    return chosen;
}

int SimpleSolid::DeleteEdgeBetween(int a, int b)
{
    // The edge marks pass the target to DeleteEdges, so earlier marks are lost, even when no edge
    // joins a and b. The result is the signed number the edge had before the deletion, or 0.
    const int signedEdge = FindSignedEdge(a, b);
    const int target = std::abs(signedEdge);
    for (int e = 1; e < edgeCount; e++) {
        if (e == target)
            edges[e].flags |= EDGE_MARK;
        else
            edges[e].flags &= ~EDGE_MARK;
    }
    if (signedEdge == 0) return 0;
    DeleteEdges(true, false, 0, nullptr);
    return signedEdge;
}
