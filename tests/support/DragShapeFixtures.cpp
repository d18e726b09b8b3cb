#include "support/DragShapeFixtures.h"

#include "support/MeshFixtures.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

DragRun::DragRun(std::unique_ptr<SimpleSolid> mesh, MeshDragOperation operation) : current(std::move(mesh))
{
    started = ((*current).*operation)(record);
    if (!started) record.mesh.reset();
}

std::unique_ptr<SimpleSolid> DragRun::Commit()
{
    std::unique_ptr<SimpleSolid> mesh = std::move(record.mesh);
    mesh->DeleteFaces(true, false, 0);
    mesh->DeleteEdges(true, false, 0);
    mesh->DeletePoints(true, false, 0);
    mesh->ComputeNormals(false);
    return mesh;
}

std::unique_ptr<SimpleSolid> DragRun::Cancel()
{
    record.mesh.reset();
    return std::move(current);
}

namespace {

std::string Describe(const char* what, int index)
{
    char text[96];
    std::snprintf(text, sizeof text, "%s %d differs", what, index);
    return text;
}

} // namespace

std::string MeshDifference(const SimpleSolid& a, const SimpleSolid& b, uint32_t ignoredEdgeFlags)
{
    if (a.pointCount != b.pointCount) return "point count differs";
    if (a.edgeCount != b.edgeCount) return "edge count differs";
    if (a.faceCount != b.faceCount) return "face count differs";
    if (a.indexCount != b.indexCount) return "index count differs";
    if (a.normalCount != b.normalCount) return "normal count differs";
    if (a.binormalCount != b.binormalCount) return "binormal count differs";
    if (a.texCoordCount != b.texCoordCount) return "texture coordinate count differs";
    if (a.materialCount != b.materialCount) return "material count differs";
    if (a.mirrored != b.mirrored || (a.mirrorPoints == nullptr) != (b.mirrorPoints == nullptr))
        return "mirroring differs";
    if (a.smoothingAngle != b.smoothingAngle) return "smoothing angle differs";
    for (int i = 0; i < a.pointCount; i++) {
        if (a.points[i].NotEqual(b.points[i])) return Describe("point", i);
        if ((a.pointFlags[i] ^ b.pointFlags[i]) & ~SP_MARK) return Describe("point flags of", i);
        if (a.mirrorPoints && a.mirrorPoints[i] != b.mirrorPoints[i]) return Describe("mirror point of", i);
    }
    const uint32_t edgeMask = ~(EDGE_MARK | ignoredEdgeFlags);
    for (int e = 1; e < a.edgeCount; e++) {
        const SSEdge &x = a.edges[e], &y = b.edges[e];
        if (x.p != y.p || x.q != y.q || ((x.flags ^ y.flags) & edgeMask)) return Describe("edge", e);
    }
    for (int f = 0; f < a.faceCount; f++) {
        SSFace x = a.faces[f], y = b.faces[f];
        x.flags &= ~FACE_MARK;
        y.flags &= ~FACE_MARK;
        if (std::memcmp(&x, &y, sizeof x) != 0) return Describe("face", f);
    }
    for (int i = 0; i < a.indexCount; i++)
        if (a.indexPool[i] != b.indexPool[i]) return Describe("index pool entry", i);
    for (int i = 0; i < a.normalCount; i++)
        if (a.normals[i].NotEqual(b.normals[i])) return Describe("normal", i);
    for (int i = 0; i < a.binormalCount; i++)
        if (a.binormals[i].NotEqual(b.binormals[i])) return Describe("binormal", i);
    for (int i = 0; i < a.texCoordCount; i++)
        if (a.texCoords[i].x != b.texCoords[i].x || a.texCoords[i].y != b.texCoords[i].y)
            return Describe("texture coordinate", i);
    for (int i = 0; i < a.materialCount; i++) {
        if (a.materials[i] != b.materials[i]) return Describe("material", i);
        const char *x = a.GetMaterialNameN(i), *y = b.GetMaterialNameN(i);
        if ((x == nullptr) != (y == nullptr) || (x && std::strcmp(x, y) != 0)) return Describe("material name", i);
    }
    return "";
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

int FindPointAt(const SimpleSolid& mesh, const Point3& p)
{
    for (int i = 0; i < mesh.pointCount; i++)
        if ((mesh.points[i] - p).Length() < 1e-4f) return i;
    return -1;
}

std::unique_ptr<SimpleSolid> MakeOpenBox()
{
    auto mesh = MakeCube();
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
        const int j = (i + 1) % n;
        AddFace(*mesh, {2 * i, 2 * j, 2 * j + 1, 2 * i + 1}); // facing out
    }
    return mesh;
}
