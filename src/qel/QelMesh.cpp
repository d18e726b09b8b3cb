/*
 * Copies a mesh's arrays once, splits the mesh into one small shape per triangle, and tests rays
 * against those shapes. The constructor settles the counts, the box and the shadow distance before
 * AddPartsTo makes the triangles. Each triangle keeps pointers to the mesh and into its index
 * array, so the mesh must outlive its triangles and its arrays must not be resized after that. Hit
 * and ShadowHit share one intersection routine and differ in the nearest distance they accept;
 * only Hit goes on to blend the corner values for shading.
 */
#include "qel/QelMesh.h"

#include "foundation/Trace.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <limits>
#include <string>

namespace {

constexpr float kMeshMargin = 0.001f;
constexpr float kTriangleHitLimit = 0.001f;
constexpr float kShadowEpsilonFactor = 0.001f;
// The x extent counts as at least this for shadowEpsilon.
constexpr float kShadowMinimumExtent = 0.01f;
// PrintShapeTree lists triangles from this level on.
constexpr int kTriangleListLevel = 3;

// A null array or a count of 0 becomes an empty vector, and Hit tests for that with empty() before
// it reads normals, tangents or uvs.
template <class T>
std::vector<T> CopyOf(const T* values, int count)
{
    if (!values || count <= 0) return {};
    return std::vector<T>(values, values + count);
}

}  // namespace

// --- Mesh -------------------------------------------------------------------------

QelTriangleMesh::QelTriangleMesh(int triangleCount, int vertexCount, int materialCount, const int32_t* triangleIndices,
                                 const Point3* meshPoints, const Point3* meshNormals, const Point3* meshTangents,
                                 const void*, const Point2* meshUvs, const int32_t* materialIndices,
                                 QelMaterial* const* meshMaterials)
    : triangleCount(std::max(triangleCount, 0)),
      vertexCount(std::max(vertexCount, 0)),
      materialCount(meshMaterials ? std::max(materialCount, 0) : 0),
      triangles(CopyOf(triangleIndices, 3 * this->triangleCount)),
      triangleMaterials(CopyOf(materialIndices, this->triangleCount)),
      points(CopyOf(meshPoints, this->vertexCount)),
      normals(CopyOf(meshNormals, this->vertexCount)),
      tangents(CopyOf(meshTangents, this->vertexCount)),
      uvs(CopyOf(meshUvs, this->vertexCount)),
      materials(CopyOf(meshMaterials, this->materialCount))
{
    // Arrays the caller did not give read as missing, never out of bounds.
    if (triangles.size() != size_t(3) * size_t(this->triangleCount)) this->triangleCount = 0;
    // Triangles without given material indices get index 0. When the count was just set to 0, this
    // empties the list as well.
    triangleMaterials.resize(size_t(this->triangleCount), 0);
    GetBoundingBox(boundsMin, boundsMax);
    const Point3 extent = boundsMax - boundsMin;
    // The extent includes the margins, so points spanning 10 along the largest axis give 0.001 ×
    // 10.002, about 0.01.
    shadowEpsilon = kShadowEpsilonFactor * std::max({std::max(extent.x, kShadowMinimumExtent), extent.y, extent.z});
}

QelTriangleMesh::~QelTriangleMesh() = default;

void QelTriangleMesh::GetBoundingBox(Point3& minimum, Point3& maximum) const
{
    // Over the finite points only, so that shadowEpsilon stays a number; the
    // triangles with a point that is not finite have boxes that are not
    // finite, and the grid leaves them out.
    bool found = false;
    for (const Point3& p : points) {
        if (!QelIsFinite(p)) continue;
        // The first finite point seeds both corners, as the caller's values may be anything on
        // entry.
        if (!found) minimum = maximum = p;
        found = true;
        minimum = {std::min(minimum.x, p.x), std::min(minimum.y, p.y), std::min(minimum.z, p.z)};
        maximum = {std::max(maximum.x, p.x), std::max(maximum.y, p.y), std::max(maximum.z, p.z)};
    }
    // Without a finite point the box is the margin around the origin, from -0.001 to 0.001 on each
    // axis.
    if (!found) minimum = maximum = {};
    const Point3 margin{kMeshMargin, kMeshMargin, kMeshMargin};
    minimum = minimum - margin;
    maximum = maximum + margin;
}

// A skipped triangle leaves a gap in the numbering: if the second of three is invalid, the parts
// carry indices 0 and 2 and partCount is 2.
void QelTriangleMesh::AddPartsTo(QelShape* compound)
{
    partCount = 0;
    if (!compound) return;
    for (int i = 0; i < triangleCount; i++) {
        const int32_t* corners = &triangles[size_t(3) * size_t(i)];
        bool valid = true;
        for (int k = 0; k < 3; k++) valid = valid && corners[k] >= 0 && corners[k] < vertexCount;
        // Must come before the triangle is made, because its constructor reads the points without
        // a range check.
        if (!valid) continue;
        compound->AddObject(new QelTriangle(this, corners, triangleMaterials[size_t(i)], i));
        partCount++;
    }
}

QelMaterial* QelTriangleMesh::MaterialAt(int32_t materialIndex) const
{
    if (materials.empty()) return nullptr;
    if (materialIndex < 0 || size_t(materialIndex) >= materials.size()) return materials[0];
    return materials[size_t(materialIndex)];
}

// --- Triangle ----------------------------------------------------------------------

QelTriangle::QelTriangle(const QelTriangleMesh* mesh, const int32_t* indices, int32_t materialIndex, int32_t index)
    : mesh(mesh), indices(indices), materialIndex(materialIndex), index(index)
{
    corner0 = mesh->points[size_t(indices[0])];
    edge1 = mesh->points[size_t(indices[1])] - corner0;
    edge2 = mesh->points[size_t(indices[2])] - corner0;
}

void QelTriangle::GetBoundingBox(Point3& minimum, Point3& maximum) const
{
    const Point3& a = mesh->points[size_t(indices[0])];
    const Point3& b = mesh->points[size_t(indices[1])];
    const Point3& c = mesh->points[size_t(indices[2])];
    // Set outright, because std::min and std::max may drop a NaN coordinate depending on the
    // argument order and return a box that looks finite.
    if (!QelIsFinite(a) || !QelIsFinite(b) || !QelIsFinite(c)) {
        const float nan = std::numeric_limits<float>::quiet_NaN();
        minimum = maximum = {nan, nan, nan};
        return;
    }
    const Point3 margin{kMeshMargin, kMeshMargin, kMeshMargin};
    minimum = Point3{std::min({a.x, b.x, c.x}), std::min({a.y, b.y, c.y}), std::min({a.z, b.z, c.z})} - margin;
    maximum = Point3{std::max({a.x, b.x, c.x}), std::max({a.y, b.y, c.y}), std::max({a.z, b.z, c.z})} + margin;
}

// Solves origin + t d = corner0 + beta edge1 + gamma edge2 with cross products. For corners
// (0,0,0), (1,0,0), (0,1,0) and a ray from (0.25, 0.25, 1) along (0, 0, -1), det is 1, beta and
// gamma are 0.25 and t is 1. On a miss t is left untouched, but beta and gamma may have been
// written.
bool QelTriangle::Intersect(const QelRay& ray, float limit, float& t, float& beta, float& gamma) const
{
    const Point3& p0 = corner0;
    const Point3& e1 = edge1;
    const Point3& e2 = edge2;
    const Point3 p = Cross(ray.direction, e2);
    const float det = Dot(p, e1);
    // Zero means the ray runs parallel to the plane or the triangle has no area. The sign is not
    // tested, so both faces can be hit.
    if (det == 0.0f) return false;
    const float inv = static_cast<float>(1.0 / double(det));
    const Point3 s = ray.origin - p0;
    beta = Dot(s, p) * inv;
    if (beta < 0.0f || beta > 1.0f) return false;
    const Point3 q = Cross(s, e1);
    gamma = Dot(ray.direction, q) * inv;
    // With beta at least 0, the sum test also keeps gamma from exceeding 1.
    if (gamma < 0.0f || beta + gamma > 1.0f) return false;
    const float root = Dot(e2, q) * inv;
    // Written as a negation so that a NaN distance counts as a miss.
    if (!(root >= limit)) return false;
    t = root;
    return true;
}

bool QelTriangle::Hit(const QelRay& ray, float& t, QelShadeRecord& sr) const
{
    float root, beta, gamma;
    if (!Intersect(ray, kTriangleHitLimit, root, beta, gamma)) return false;
    t = root;
    // The three weights sum to 1: beta 0.25 and gamma 0.5 leave 0.25 for the first corner.
    const float w0 = 1.0f - beta - gamma;
    const size_t i0 = size_t(indices[0]), i1 = size_t(indices[1]), i2 = size_t(indices[2]);
    if (mesh->normals.empty()) {
        const Point3& p0 = mesh->points[i0];
        sr.normal = Cross(mesh->points[i1] - p0, mesh->points[i2] - p0);
    } else {
        sr.normal = mesh->normals[i0] * w0 + mesh->normals[i1] * beta + mesh->normals[i2] * gamma;
    }
    // Blending shortens unit vectors: halfway between (1,0,0) and (0,1,0) the length is about
    // 0.707. The face normal from the cross product has a length that grows with the area.
    sr.normal.Normalize();
    if (mesh->tangents.empty()) {
        sr.tangent = {0.0f, 1.0f, 0.0f};
    } else {
        sr.tangent = mesh->tangents[i0] * w0 + mesh->tangents[i1] * beta + mesh->tangents[i2] * gamma;
        sr.tangent.Normalize();
    }
    sr.material = mesh->MaterialAt(materialIndex);
    if (mesh->uvs.empty()) {
        sr.u = sr.v = 0.0f;
    } else {
        const Point2& a = mesh->uvs[i0];
        const Point2& b = mesh->uvs[i1];
        const Point2& c = mesh->uvs[i2];
        sr.u = w0 * a.x + beta * b.x + gamma * c.x;
        sr.v = w0 * a.y + beta * b.y + gamma * c.y;
    }
    return true;
}

bool QelTriangle::ShadowHit(const QelRay& ray, float& t) const
{
    if (mesh->noShadow) return false;
    float beta, gamma;
    return Intersect(ray, mesh->shadowEpsilon, t, beta, gamma);
}

QelMaterial* QelTriangle::GetMaterial() const { return mesh->MaterialAt(materialIndex); }

void QelTriangle::PrintShapeTree(int indent, int level) const
{
    if (level < kTriangleListLevel) return;
    // Four spaces per indent step, with a negative indent taken as 0. The number printed is the
    // low 32 bits of the address.
    const std::string spaces(size_t(indent > 0 ? indent : 0) * 4, ' ');
    DebugPrint("%sQelTriangle %08x\n", spaces.c_str(), static_cast<unsigned>(reinterpret_cast<uintptr_t>(this)));
}
