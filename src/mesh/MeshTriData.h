// A mesh as welded, indexed triangles: each vertex carries exactly one
// position, normal, binormal and texture coordinate. Read by the ray tracer,
// the triangle-based exporters and scripts ("shape.GetTriangleData()").
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class Material;
class SimpleSolid;

struct TriData {
    int32_t triangleCount = 0;
    int32_t vertexCount = 0;
    int32_t materialCount = 0;           // material slots of the source mesh
    std::vector<int32_t> indices;        // 3 per triangle
    std::vector<float> positions;        // 3 per vertex
    std::vector<float> normals;          // 3 per vertex
    std::vector<float> binormals;        // 3 per vertex; empty when the mesh has none
    std::vector<float> texCoords;        // 2 per vertex
    std::vector<int32_t> triangleMaterials;  // the slot of each triangle
    std::vector<Material*> materials;    // the mesh's slot pointers, not owned

    // From the mesh, or all empty without one.
    explicit TriData(const SimpleSolid* mesh = nullptr);
    static std::unique_ptr<TriData> Create(const SimpleSolid* mesh);
};
