/*
 * Runs one drag over one fake component and hands back the resulting mesh, and measures meshes for
 * the tests. A DragShapeRun is used in order: construct, step, then a single commit or cancel,
 * which takes the mesh out of the component. The counting helpers only read the mesh, while
 * DescribeCancelDifference writes to its second argument.
 */
#include "support/DragShapeFixtures.h"

#include "support/MeshFixtures.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <vector>

DragShapeRun::DragShapeRun(std::unique_ptr<SimpleSolid> mesh, MeshDragOperation operation)
    : component(std::move(mesh)), drag(std::move(operation))
{
    // Start gets one component, so any result but 1 leaves started false; a test checks that
    // before it relies on Record.
    started = drag.Start({&component}) == 1;
}

std::unique_ptr<SimpleSolid> DragShapeRun::Commit()
{
    drag.Commit();
    // The mesh is moved out, so component.own is null from here on and Working must not be called
    // again.
    return std::move(component.own);
}

std::unique_ptr<SimpleSolid> DragShapeRun::Cancel()
{
    drag.Cancel();
    return std::move(component.own);
}

std::string DescribeCancelDifference(const SimpleSolid& before, SimpleSolid& after, uint32_t ignoredEdgeFlags)
{
    auto expected = before.Clone();
    expected->ClearMarks();
    after.ClearMarks();
    // The ignored bits of after are overwritten with those of expected, so they cannot differ.
    // With 0x4 ignored, 0x5 against 0x2 becomes 0x1 against 0x2, which is still a difference. The
    // smaller edge count keeps the loop inside both arrays.
    for (int e = 1; e < std::min(expected->edgeCount, after.edgeCount); e++)
        after.edges[e].flags =
            (after.edges[e].flags & ~ignoredEdgeFlags) | (expected->edges[e].flags & ignoredEdgeFlags);
    return DescribeMeshDifference(*expected, after);
}

int CountSelectedFaces(const SimpleSolid& mesh)
{
    int n = 0;
    for (int f = 0; f < mesh.faceCount; f++) n += (mesh.faces[f].flags & FACE_SELECTED) ? 1 : 0;
    return n;
}

int CountSelectedEdges(const SimpleSolid& mesh)
{
    int n = 0;
    for (int e = 1; e < mesh.edgeCount; e++) n += (mesh.edges[e].flags & EDGE_SELECTED) ? 1 : 0;
    return n;
}

int CountSelectedPoints(const SimpleSolid& mesh)
{
    int n = 0;
    for (int i = 0; i < mesh.pointCount; i++) n += (mesh.pointFlags[i] & SP_SELECTED) ? 1 : 0;
    return n;
}

// Tallies the uses of each edge by direction, taken from the sign in the index pool. Uses +5 and
// -5 give 1 and 1 and pass; +5 and +5 give 2 and 0 and count once. Three or more uses count
// whatever their signs, as one direction then holds at least two.
int CountDisagreeingEdges(const SimpleSolid& mesh)
{
    // Per edge the sum of the signs of its uses: two agreeing faces cancel.
    std::vector<int> forward(std::max(mesh.edgeCount, 0), 0), backward(forward.size(), 0);
    for (int f = 0; f < mesh.faceCount; f++) {
        const SSFace& face = mesh.faces[f];
        for (int k = 0; k < face.edgeCount; k++) {
            const int e = mesh.indexPool[face.faceBase + k];
            (e > 0 ? forward : backward)[std::abs(e)]++;
        }
    }
    int n = 0;
    for (size_t e = 1; e < forward.size(); e++) n += (forward[e] > 1 || backward[e] > 1) ? 1 : 0;
    return n;
}

int CountEdgesWithUses(const SimpleSolid& mesh, int n)
{
    std::vector<int32_t> first, second, uses;
    mesh.BuildEdgeFaceTable(first, second, uses);
    int count = 0;
    for (int e = 1; e < mesh.edgeCount; e++) count += uses[e] == n ? 1 : 0;
    return count;
}

int CountAsymmetricPoints(const SimpleSolid& mesh)
{
    if (!mesh.mirrored || !mesh.mirrorPoints) return 0;
    int n = 0;
    for (int i = 0; i < mesh.pointCount; i++) {
        const int m = mesh.mirrorPoints[i];
        // Both comparisons are exact, without a tolerance. A twin whose partner index is out of
        // range is passed over, not counted.
        if (mesh.pointFlags[i] & SP_MIRROR_AXIS)
            n += mesh.points[i].x != 0.0f ? 1 : 0;
        else if ((mesh.pointFlags[i] & SP_MIRROR_TWIN) && m >= 0 && m < mesh.pointCount)
            n += mesh.points[i] != MirrorImage(mesh.points[m]) ? 1 : 0;
    }
    return n;
}

int FindPointAt(const SimpleSolid& mesh, const Point3& p)
{
    // When several points lie this close, the lowest index wins.
    for (int i = 0; i < mesh.pointCount; i++)
        if ((mesh.points[i] - p).Length() < 1e-4f) return i;
    return -1;
}

std::unique_ptr<SimpleSolid> MakeOpenBox()
{
    auto mesh = MakeCube();
    // 4 is the place of the +y face in the order MakeCube adds its faces, so the two must change
    // together.
    mesh->DeleteFaces(false, true, 4);
    return mesh;
}

std::unique_ptr<SimpleSolid> MakeOpenCylinder(int n)
{
    auto mesh = std::make_unique<SimpleSolid>();
    for (int i = 0; i < n; i++) {
        const float angle = 6.2831853f * float(i) / float(n);
        mesh->AddPoint(Point3{std::cos(angle), 0.0f, std::sin(angle)});
        mesh->AddPoint(Point3{std::cos(angle), 1.0f, std::sin(angle)});
    }
    for (int i = 0; i < n; i++) {
        // The last quad wraps to the first pair of points and closes the ring without doubled
        // points: for n = 4, i = 3 gives j = 0 and the corners 6, 0, 1, 7.
        const int j = (i + 1) % n;
        AddFace(*mesh, {2 * i, 2 * j, 2 * j + 1, 2 * i + 1}); // facing out
    }
    return mesh;
}
