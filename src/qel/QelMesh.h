// Triangle meshes: all scene geometry reaches the ray tracer as one
// QelTriangleMesh per scene mesh, in world space. The mesh is never hit
// itself: the grid asks it for its parts, one small QelTriangle per triangle
// that reads the mesh's shared arrays, and files those into its cells.
//
// The shading values of a hit (normal, tangent, u, v) are the corners' values
// blended with the hit's barycentric weights. A triangle whose corner indices
// lie outside the mesh's points is left out of the parts; a material index
// outside 0 .. M − 1 uses material 0, and a mesh without materials gives
// hits without one.
#pragma once

#include "qel/QelShape.h"

#include <cstdint>
#include <vector>

class QelTriangleMesh : public QelShape {
public:
    // Copies every array it is given (points, normals, indices and material
    // indices required; tangents, uvs and materials may be null); then the
    // widened bounding box and shadowEpsilon. T and V of at least 1.
    QelTriangleMesh(int triangleCount, int vertexCount, int materialCount, const int32_t* triangles,
                    const Point3* points, const Point3* normals, const Point3* tangents, const void* unused,
                    const Point2* uvs, const int32_t* triangleMaterials, QelMaterial* const* materials);
    ~QelTriangleMesh() override;

    // The box of the points widened by 0.001 on every side.
    void GetBoundingBox(Point3& minimum, Point3& maximum) const override;
    bool Hit(const QelRay&, float&, QelShadeRecord&) const override { return false; }
    bool ShadowHit(const QelRay&, float&) const override { return false; }
    bool HasParts() const override { return true; }
    // One QelTriangle per triangle, handed to the compound's AddObject.
    void AddPartsTo(QelShape* compound) override;
    void SetNoShadow(bool on) override { noShadow = on; }
    // How many triangles AddPartsTo handed over (those with valid corners).
    int PartCount() const { return partCount; }
    // The material of a triangle's index: entry 0 for an index outside
    // 0 .. M − 1, null without materials.
    QelMaterial* MaterialAt(int32_t materialIndex) const;

    Point3 boundsMin, boundsMax;
    int triangleCount = 0;
    int vertexCount = 0;
    int materialCount = 0;
    std::vector<int32_t> triangles;          // 3 × T corner indices
    std::vector<int32_t> triangleMaterials;  // T material indices
    std::vector<Point3> points, normals;     // V each
    std::vector<Point3> tangents;            // V, or empty
    std::vector<Point2> uvs;                 // V, or empty
    std::vector<QelMaterial*> materials;     // M, not owned: the world's
    // Shadow hits closer than this are ignored: 0.001 × the box's largest
    // extent (the x extent counted as at least 0.01).
    float shadowEpsilon = 0.0f;
    bool noShadow = false;

private:
    int partCount = 0;
};

class QelTriangle : public QelShape {
public:
    QelTriangle(const QelTriangleMesh* mesh, const int32_t* indices, int32_t materialIndex, int32_t index);

    // The corners' box widened by 0.001.
    void GetBoundingBox(Point3& minimum, Point3& maximum) const override;
    // Hits beyond 0.001 along the ray; writes the blended normal (unit
    // length), tangent ((0, 1, 0) without tangents), u, v and the material.
    bool Hit(const QelRay& ray, float& t, QelShadeRecord& sr) const override;
    // Hits beyond the mesh's shadowEpsilon; none when the mesh casts no
    // shadow.
    bool ShadowHit(const QelRay& ray, float& t) const override;
    QelMaterial* GetMaterial() const override;
    // Level 3 and above: "QelTriangle %08x".
    void PrintShapeTree(int indent, int level) const override;

    const QelTriangleMesh* mesh;
    const int32_t* indices;  // the triangle's three entries of the mesh's triangles
    int32_t materialIndex;
    int32_t index;

private:
    // The first corner and the edges to the other two, kept with the
    // triangle: a ray through a large mesh then reads one record per test
    // instead of the record, its indices and three points scattered over
    // memory. The mesh's points never change once its parts are made.
    Point3 corner0, edge1, edge2;

    // Steps 1 to 5 of the hit: the distance and the weights of corners 1 and 2.
    bool Intersect(const QelRay& ray, float limit, float& t, float& beta, float& gamma) const;
};
