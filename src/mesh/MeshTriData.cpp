// Triangle lists: welding face corners into shared vertices and fanning
// polygons into triangles; splitting points by texture coordinate.
#include "mesh/MeshTriData.h"

#include "mesh/SimpleSolid.h"

namespace {

// What a welded vertex is made of.
struct WeldVertex {
    // Turns a mesh's faces, which index points, normals, texture coordinates and binormals
    // separately for each corner, into flat arrays where one index picks a whole vertex. The build
    // welds corners in face order into a corner list, expands the welded vertices into attribute
    // arrays, then walks the faces again to fan them; both walks must visit the same corners in
    // the same order. TriData is a holder filled by that one call. The splitting routine stands
    // apart and edits the mesh itself, moving corners that disagree in texture coordinate onto
    // copies of their point.
    int32_t point;
    int32_t normal;
    int32_t texCoord;
    int32_t binormal;
    int32_t nextOfPoint;  // the next older vertex of the same point, -1 at the end
};

// Not -1, so a corner without a run does not weld with one whose pool entry is -1, though both end
// up with the default attribute.
constexpr int32_t kNoRun = -3;

} // namespace

// Overwrites every output array, so used ones may be passed in. The result is 1 on every path, and
// outFlag may be null.
int SimpleSolid::BuildTriData(int32_t& outTriangleCount, int32_t& outVertexCount, int32_t& outMaterialCount,
                              std::vector<int32_t>& outIndices, std::vector<float>& outPositions,
                              std::vector<float>& outNormals, std::vector<float>& outBinormals,
                              std::vector<float>& outTexCoords, std::vector<int32_t>& outTriangleMaterials,
                              std::vector<Material*>& outMaterials, int32_t* outFlag) const
{
    // Count corners and triangles.
    int32_t cornerTotal = 0, triangleTotal = 0;
    for (int f = 0; f < faceCount; f++) {
        const int n = faces[f].edgeCount;
        if (n < 1) continue;
        cornerTotal += n;
        // A polygon of n corners fans into n - 2 triangles, so a quad gives 2; faces of one or two
        // corners add corners but no triangle.
        if (n >= 3) triangleTotal += n - 2;
    }
    const bool hasBinormals = binormalCount >= 1;

    // The entry of a corner run, or kNoRun when the face has none (or it lies
    // outside the index pool).
    auto runEntry = [&](int32_t base, int k, int n) -> int32_t {
        // The whole run has to fit, so a face never takes some corners from the pool and goes
        // without for the rest.
        if (base < 0 || base + n > indexCount) return kNoRun;
        return indexPool[base + k];
    };

    // Weld: corners agreeing in point, normal, texture coordinate and (when
    // the mesh has them) binormal share one vertex. Corners whose edge is bad
    // gather under one extra chain at index pointCount.
    std::vector<int32_t> newestOfPoint(size_t(pointCount) + 1, -1);
    std::vector<WeldVertex> vertices;
    // Welding leaves at most one vertex per corner, so this room is enough for the whole loop.
    vertices.reserve(size_t(cornerTotal));
    std::vector<int32_t> corners;
    corners.reserve(size_t(cornerTotal));
    for (int f = 0; f < faceCount; f++) {
        const SSFace& face = faces[f];
        const int n = face.edgeCount;
        for (int k = 0; k < n; k++) {
            int32_t point = -1;
            if (face.faceBase >= 0 && face.faceBase + k < indexCount) {
                int start = 0, end = 0;
                if (GetSignedEdgePoints(indexPool[face.faceBase + k], start, end)) point = start;
            }
            // Point numbers outside the mesh become -1 here, which is why the position lookup
            // further down tests only the sign.
            if (point < 0 || point >= pointCount) point = -1;
            const int32_t normal = runEntry(face.normalBase, k, n);
            const int32_t texCoord = runEntry(face.texCoordBase, k, n);
            const int32_t binormal = hasBinormals ? runEntry(FaceBinormals(f).base, k, n) : kNoRun;
            int32_t& head = newestOfPoint[point < 0 ? size_t(pointCount) : size_t(point)];
            int32_t found = -1;
            for (int32_t v = head; v >= 0; v = vertices[v].nextOfPoint) {
                const WeldVertex& w = vertices[v];
                // The point is not compared, as a chain holds vertices of one point only. Corners
                // with point, normal and texture coordinate (5, 2, 7), (5, 2, 7) and (5, 2, 8)
                // give two vertices: the second corner reuses the first's, the third adds one.
                if (w.normal == normal && w.texCoord == texCoord && (!hasBinormals || w.binormal == binormal)) {
                    found = v;
                    break;
                }
            }
            if (found < 0) {
                found = int32_t(vertices.size());
                // The new vertex takes the old head as its next before it becomes the head itself.
                vertices.push_back({point, normal, texCoord, binormal, head});
                head = found;
            }
            corners.push_back(found);
        }
    }

    // Vertex attributes; indices out of range give the defaults.
    const int32_t vertexTotal = int32_t(vertices.size());
    outTriangleCount = triangleTotal;
    outVertexCount = vertexTotal;
    outMaterialCount = materialCount;
    outPositions.assign(size_t(vertexTotal) * 3, 0.0f);
    outNormals.assign(size_t(vertexTotal) * 3, 0.0f);
    outBinormals.assign(hasBinormals ? size_t(vertexTotal) * 3 : 0, 0.0f);
    outTexCoords.assign(size_t(vertexTotal) * 2, 0.0f);
    for (int32_t v = 0; v < vertexTotal; v++) {
        const WeldVertex& w = vertices[v];
        const Point3 position = w.point >= 0 ? points[w.point] : Point3{};
        const Point3 normal = w.normal >= 0 && w.normal < normalCount ? normals[w.normal] : Point3{0, 1, 0};
        const Point2 uv = w.texCoord >= 0 && w.texCoord < texCoordCount ? texCoords[w.texCoord] : Point2{};
        for (int i = 0; i < 3; i++) {
            outPositions[3 * v + i] = position[i];
            outNormals[3 * v + i] = normal[i];
        }
        if (hasBinormals) {
            const Point3 b = w.binormal >= 0 && w.binormal < binormalCount ? binormals[w.binormal] : Point3{0, 1, 0};
            for (int i = 0; i < 3; i++) outBinormals[3 * v + i] = b[i];
        }
        outTexCoords[2 * v] = uv.x;
        outTexCoords[2 * v + 1] = uv.y;
    }

    // Fan each face from its first corner; the fan reverses the corner order.
    outIndices.clear();
    outIndices.reserve(size_t(triangleTotal) * 3);
    outTriangleMaterials.clear();
    outTriangleMaterials.reserve(size_t(triangleTotal));
    size_t c = 0;
    for (int f = 0; f < faceCount; f++) {
        const int n = faces[f].edgeCount;
        if (n < 1) continue;
        for (int i = 1; i + 1 < n; i++) {
            // A quad with corners 0 1 2 3 gives the triangles 0 2 1 and 0 3 2.
            outIndices.push_back(corners[c]);
            outIndices.push_back(corners[c + i + 1]);
            outIndices.push_back(corners[c + i]);
            outTriangleMaterials.push_back(faces[f].material);
        }
        // Steps over the corners of faces too small for a triangle as well, to stay in line with
        // the corner list.
        c += size_t(n);
    }

    outMaterials.assign(size_t(materialCount), nullptr);
    for (int i = 0; i < materialCount; i++) outMaterials[i] = materials ? materials[i] : nullptr;
    if (outFlag) *outFlag = triangleDataFlag ? 1 : 0;
    return 1;
}

TriData::TriData(const SimpleSolid* mesh)
{
    if (!mesh) return;
    mesh->BuildTriData(triangleCount, vertexCount, materialCount, indices, positions, normals, binormals, texCoords,
                       triangleMaterials, materials);
}

std::unique_ptr<TriData> TriData::Create(const SimpleSolid* mesh)
{
    return std::make_unique<TriData>(mesh);
}

// The first corner seen at a point keeps it; corners with another texture coordinate move to a
// copy, one per distinct value. Corners using 4, 7, 4, 7 at one point keep it, split, keep it and
// reuse the copy, so one point is added. Returns the number of copies.
int SimpleSolid::SplitTexturedPoints()
{
    // Must differ from -1, which marks a point no corner has used yet, and from any real index.
    // Having no texture coordinate thus counts as a value of its own and can cause a split too.
    constexpr int32_t kNoTexCoord = -9;
    struct Copy {
        int32_t point;
        int32_t texCoord;
        int32_t next;
    };
    BuildEdgeLookup();
    std::vector<int32_t> firstUse(size_t(pointCount), -1);
    std::vector<int32_t> firstCopy(size_t(pointCount), -1);
    std::vector<Copy> copies;
    copies.reserve(100);
    const int originalPoints = pointCount;
    for (int f = 0; f < faceCount; f++) {
        for (int k = 0; k < faces[f].edgeCount; k++) {
            const int p = GetFacePoint(f, k);
            // The tables cover just the points present at the start, so a corner already on a
            // newer point is passed over instead of indexing past their end.
            if (p < 0 || p >= originalPoints) continue;
            const SSFace& face = faces[f];
            int32_t t = kNoTexCoord;
            if ((face.flags & FACE_HAS_TEXCOORDS) && face.texCoordBase >= 0 &&
                face.texCoordBase + face.edgeCount <= indexCount && indexPool[face.texCoordBase + k] >= 0)
                t = indexPool[face.texCoordBase + k];
            if (firstUse[p] == -1) {
                firstUse[p] = t;
                continue;
            }
            if (firstUse[p] == t) continue;
            int32_t last = -1, match = -1;
            for (int32_t c = firstCopy[p]; c >= 0; c = copies[c].next) {
                if (copies[c].texCoord == t) {
                    match = c;
                    break;
                }
                last = c;
            }
            if (match < 0) {
                // Taken by value, so the argument does not refer into points while AddPoint works
                // on the mesh.
                const Point3 position = points[p];
                match = int32_t(copies.size());
                copies.push_back({AddPoint(position), t, -1});
                // The search ran to the end of the chain, so last is its tail, or -1 when the
                // point has no copy yet.
                if (last < 0)
                    firstCopy[p] = match;
                else
                    copies[last].next = match;
            }
            SetFacePoint(f, k, copies[match].point);
        }
    }
    return int(copies.size());
}
