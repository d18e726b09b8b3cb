#include "mesh/MeshDrawArrays.h"

#include "foundation/ProgramSwitches.h"
#include "draw/DrawerRoles.h"
#include "foundation/Parallel.h"
#include "mesh/MeshArrays.h"
#include "mesh/MeshDraw.h"
#include "mesh/SimpleSolid.h"
#include "draw/Material.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <cmath>
#include <mutex>

MeshArrayMaterials theMeshArrayMaterials;

namespace {

constexpr uint32_t kUncoloured = 0xFF00FF;

constexpr uint32_t kPositionList = 1u << DRAW_LIST_POSITIONS, kNormalList = 1u << DRAW_LIST_NORMALS,
                   kTexCoordList = 1u << DRAW_LIST_TEXCOORDS, kBinormalList = 1u << DRAW_LIST_BINORMALS,
                   kLineList = 1u << DRAW_LIST_LINES, kTriangleList = 1u << DRAW_LIST_TRIANGLES;
constexpr uint32_t kVertexLists = kPositionList | kNormalList | kTexCoordList | kBinormalList;

template <typename T> void FreeList(std::vector<T>& list) { std::vector<T>().swap(list); }

Material* DefaultMaterial()
{
    return theMeshMaterialDefaults.defaultMaterial;
}

// Six times the signed volume under the triangle a b c, seen from the origin.
double SignedVolumeTerm(const Point3& a, const Point3& b, const Point3& c)
{
    return double(a.x) * (double(b.y) * c.z - double(b.z) * c.y) +
           double(a.y) * (double(b.z) * c.x - double(b.x) * c.z) +
           double(a.z) * (double(b.x) * c.y - double(b.y) * c.x);
}

// The sign of the volume the faces enclose, fanned from each face's first
// corner as its triangles are drawn: for a surface already known closed,
// whose points alone moved.
int EnclosedVolumeSign(const SimpleSolid& m)
{
    std::mutex sumLock;
    double volume = 0.0;
    ParallelFor(std::max(m.faceCount, 0), [&](int64_t begin, int64_t end) {
        double part = 0.0;
        for (int f = static_cast<int>(begin); f < end; f++) {
            const int count = m.faces[f].edgeCount;
            const int first = m.GetFacePoint(f, 0);
            for (int k = 1; k + 1 < count; k++) {
                const int p = m.GetFacePoint(f, k), q = m.GetFacePoint(f, k + 1);
                if (first >= 0 && p >= 0 && q >= 0) part += SignedVolumeTerm(m.points[first], m.points[p], m.points[q]);
            }
        }
        std::lock_guard<std::mutex> hold(sumLock);
        volume += part;
    }, 8192);
    return volume > 0.0 ? 1 : volume < 0.0 ? -1 : 0;
}

// +1 or -1 when every edge of the mesh is walked by its faces once in each
// direction (a closed, consistently turned surface), by the sign of the
// volume it encloses; 0 for any other mesh, or one whose faces name an edge
// that does not join their corners.
int ClosedSurfaceSign(const SimpleSolid& m)
{
    const int edgeTotal = m.edgeCount, faceTotal = m.faceCount;
    if (edgeTotal < 2 || faceTotal < 2 || m.pointCount < 3) return 0;
    // Bit 1: walked from p to q, bit 2: from q to p, bit 4: a fault.
    MeshBlock<uint8_t> walked = AllocateBlock<uint8_t>(edgeTotal);
    std::fill_n(walked.get(), edgeTotal, uint8_t(0));
    std::atomic<bool> fault{false};
    std::mutex sumLock;
    double volume = 0.0;
    ParallelFor(faceTotal, [&](int64_t begin, int64_t end) {
        double part = 0.0;
        for (int f = static_cast<int>(begin); f < end && !fault.load(std::memory_order_relaxed); f++) {
            const int count = m.faces[f].edgeCount;
            const int first = m.GetFacePoint(f, 0);
            for (int k = 0; k < count; k++) {
                const int p = m.GetFacePoint(f, k), q = m.GetFacePoint(f, (k + 1) % count);
                const int e = m.GetFaceEdge(f, k);
                uint8_t bit = 4;
                if (p >= 0 && q >= 0 && e >= 1 && e < edgeTotal) {
                    if (m.edges[e].p == p && m.edges[e].q == q) bit = 1;
                    else if (m.edges[e].p == q && m.edges[e].q == p) bit = 2;
                }
                if (bit == 4 || (__atomic_fetch_or(&walked[e], bit, __ATOMIC_RELAXED) & bit)) {
                    fault = true;
                    break;
                }
                // The fan from the first corner, as the triangles are drawn.
                if (k >= 1 && k + 1 < count) part += SignedVolumeTerm(m.points[first], m.points[p], m.points[q]);
            }
        }
        std::lock_guard<std::mutex> hold(sumLock);
        volume += part;
    }, 8192);
    if (fault) return 0;
    for (int e = 1; e < edgeTotal; e++)
        if (walked[e] != 3) return 0;
    return volume > 0.0 ? 1 : volume < 0.0 ? -1 : 0;
}

// Each corner's vertex as the build numbers them: each point's own vertex
// first, copies chained after it (in the order they are made) for corners
// that differ in normal, texture coordinate or binormal.
struct VertexWork {
    int32_t point, normal, texCoord, binormal, next;
};
struct CornerNumbering {
    MeshBlock<int32_t> faceFirstCorner;  // faces + 1 entries
    MeshBlock<int32_t> cornerVertex;     // -1 for a corner on a missing point
    MeshBlock<VertexWork> work;          // the vertices' keys
    int vertices = 0;
};

CornerNumbering NumberCorners(const SimpleSolid& m, bool useFaceNormals)
{
    const bool withTexCoords = m.texCoordCount > 0, withBinormals = m.binormalCount > 0;
    const int points = std::max(m.pointCount, 0);
    const int faceTotal = std::max(m.faceCount, 0);
    CornerNumbering numbering;
    // Every work array is flat, sized once and not initialised beyond what
    // is written: a mesh of a million faces is built again after each change
    // of its geometry, and the blocks come from the kept large blocks rather
    // than fresh pages where the program keeps freed memory.
    MeshBlock<int32_t> faceFirstCorner = AllocateBlock<int32_t>(faceTotal + 1);
    int64_t cornerTotal = 0;
    for (int f = 0; f < faceTotal; f++) {
        faceFirstCorner[f] = static_cast<int32_t>(cornerTotal);
        cornerTotal += std::max(m.faces[f].edgeCount, 0);
    }
    faceFirstCorner[faceTotal] = static_cast<int32_t>(cornerTotal);

    // Each corner's point and the numbers of its normal, texture coordinate
    // and binormal, read through the mesh's checked accessors on several
    // threads; -1 for a corner on a missing point.
    struct CornerKey {
        int32_t point, normal, texCoord, binormal;
    };
    if (cornerTotal + points > INT32_MAX) throw std::bad_alloc();
    const int corners = static_cast<int>(cornerTotal);
    MeshBlock<CornerKey> keys = AllocateBlock<CornerKey>(corners);
    ParallelFor(faceTotal, [&](int64_t begin, int64_t end) {
        for (int f = static_cast<int>(begin); f < end; f++) {
            CornerKey* key = &keys[faceFirstCorner[f]];
            const int count = faceFirstCorner[f + 1] - faceFirstCorner[f];
            const int faceNormal = useFaceNormals ? m.GetFaceNormalIndex(f) : 0;
            for (int k = 0; k < count; k++) {
                const int p = m.GetFacePoint(f, k);
                if (p < 0 || p >= points) {
                    key[k] = CornerKey{-1, 0, 0, 0};
                    continue;
                }
                key[k].point = p;
                key[k].normal = useFaceNormals ? faceNormal : std::max(m.GetFaceCornerNormal(f, k), 0);
                key[k].texCoord = withTexCoords ? std::max(m.GetFaceCornerTexCoord(f, k), 0) : 0;
                key[k].binormal = withBinormals ? std::max(m.GetFaceCornerBinormal(f, k), 0) : 0;
            }
        }
    }, 4096);

    // Each corner makes at most one copy.
    MeshBlock<VertexWork> work = AllocateBlock<VertexWork>(points + corners);
    int vertices = points;
    for (int p = 0; p < points; p++) work[p] = VertexWork{p, 0, 0, 0, -2};
    MeshBlock<int32_t> cornerVertex = AllocateBlock<int32_t>(corners);
    for (int c = 0; c < corners; c++) {
        const CornerKey& key = keys[c];
        const int p = key.point;
        if (p < 0) {
            cornerVertex[c] = -1;
            continue;
        }
        int v = p;
        if (work[p].next == -2) {
            work[p] = VertexWork{p, key.normal, key.texCoord, key.binormal, -1};
        } else {
            int last = p;
            for (v = p; v >= 0; v = work[v].next) {
                if (work[v].normal == key.normal && work[v].texCoord == key.texCoord &&
                    work[v].binormal == key.binormal)
                    break;
                last = v;
            }
            if (v < 0) {
                v = vertices++;
                work[v] = VertexWork{p, key.normal, key.texCoord, key.binormal, -1};
                work[last].next = v;
            }
        }
        cornerVertex[c] = v;
    }
    numbering.faceFirstCorner = std::move(faceFirstCorner);
    numbering.cornerVertex = std::move(cornerVertex);
    numbering.work = std::move(work);
    numbering.vertices = vertices;
    return numbering;
}

} // namespace

// --- Record -------------------------------------------------------------------------

MeshDrawArrays::~MeshDrawArrays() { ForgetDrawArrays(this); }

void MeshDrawArrays::Clear()
{
    ForgetDrawArrays(this);
    vertexVersion = indexVersion = colourVersion = 0;
    closedSurface = 0;
    positions.clear();
    normals.clear();
    texCoords.clear();
    binormals.clear();
    triangleIndices.clear();
    triangleFaces.clear();
    rangeEnds.clear();
    lineIndices.clear();
    lineRunEnds.clear();
    lineRunColours.clear();
    pointIndices.clear();
    lineColours.clear();
    pointColours.clear();
    groupMaterials.clear();
    positionCount = vertexCount = triangleCount = lineCount = pointCount = materialRangeCount = 0;
    mesh = nullptr;
    materialsChanged = false;
    faceDisplayChanged = false;
    edgeDisplayChanged = false;
    pointDisplayChanged = false;
    hasTexCoords = hasBinormals = false;
    faceNormals = false;
    normalLines = false;
    copyPoints.clear();
    vertexNormals.clear();
    faceNormalSlots.clear();
    builtPoints = builtFaces = builtEdges = builtNormals = -1;
    droppedLists = 0;
    pointLineStarts.clear();
    pointLines.clear();
    pointLinesLines = pointLinesPoints = -1;
    viewPointCells.clear();
}

void MeshDrawArrays::MakePointLines(int lineTotal, int pointTotal)
{
    if (!mesh || (pointLinesLines == lineTotal && pointLinesPoints == pointTotal)) return;
    const SimpleSolid& m = *mesh;
    lineTotal = std::max(std::min(lineTotal, m.edgeCount), 0);
    pointTotal = std::max(std::min(pointTotal, m.pointCount), 0);
    auto ends = [&](int e, int32_t& i, int32_t& j) {
        i = m.edges[e].p, j = m.edges[e].q;
        return i >= 0 && j >= 0 && i < pointTotal && j < pointTotal;
    };
    // Counted, then filled in line order, so each point's lines run upwards.
    pointLineStarts.assign(size_t(pointTotal) + 1, 0);
    for (int e = 1; e < lineTotal; e++) {
        int32_t i, j;
        if (!ends(e, i, j)) continue;
        pointLineStarts[size_t(i) + 1]++;
        if (j != i) pointLineStarts[size_t(j) + 1]++;
    }
    for (int p = 0; p < pointTotal; p++) pointLineStarts[size_t(p) + 1] += pointLineStarts[size_t(p)];
    pointLines.assign(size_t(pointLineStarts[size_t(pointTotal)]), 0);
    std::vector<int32_t> next(pointLineStarts.begin(), pointLineStarts.end() - 1);
    for (int e = 1; e < lineTotal; e++) {
        int32_t i, j;
        if (!ends(e, i, j)) continue;
        pointLines[size_t(next[size_t(i)]++)] = e;
        if (j != i) pointLines[size_t(next[size_t(j)]++)] = e;
    }
    pointLinesLines = lineTotal;
    pointLinesPoints = pointTotal;
}

int32_t MeshDrawArrays::GetMemorySize() const
{
    size_t bytes = 4;
    bytes += positions.size() * 12 + normals.size() * 12 + binormals.size() * 12 + texCoords.size() * 8;
    bytes += triangleIndices.size() * 4 + triangleFaces.size() * 4;
    bytes += lineIndices.size() * 4 + lineColours.size() * 4 + lineRunEnds.size() * 4 + lineRunColours.size() * 4;
    bytes += pointIndices.size() * 4 + pointColours.size() * 4;
    bytes += groupMaterials.size() * 4 + rangeEnds.size() * 4;
    // What the hover highlight keeps between its steps.
    bytes += (pointLineStarts.capacity() + pointLines.capacity()) * 4;
    for (const PointCells& view : viewPointCells) bytes += (view.cellStarts.capacity() + view.cellPoints.capacity()) * 4;
    return static_cast<int32_t>(std::min<size_t>(bytes, INT32_MAX));
}

void MeshDrawArrays::SetVertexCount(int n)
{
    n = std::max(n, 0);
    if (n == vertexCount && normals.size() == static_cast<size_t>(n)) return;
    vertexCount = n;
    normals.assign(n, Point3{});
    texCoords.assign(hasTexCoords && !(droppedLists & kTexCoordList) ? n : 0, Point2{});
    binormals.assign(hasBinormals && !(droppedLists & kBinormalList) ? n : 0, Point3{});
}

void MeshDrawArrays::SetTriangleCount(int n)
{
    n = std::max(n, 0);
    triangleCount = n;
    triangleIndices.assign(static_cast<size_t>(n) * 3, 0);
    triangleFaces.clear();
}

void MeshDrawArrays::SetPointCount(int n)
{
    n = std::max(n, 0);
    if (n == pointCount && pointIndices.size() == static_cast<size_t>(n)) return;
    pointCount = n;
    pointIndices.assign(n, 0);
    pointColours.assign(n, kUncoloured);
}

void MeshDrawArrays::SetMaterialCount(int n)
{
    n = std::max(n, 1);
    if (n == materialRangeCount && groupMaterials.size() == static_cast<size_t>(n)) return;
    materialRangeCount = n;
    groupMaterials.assign(n, DefaultMaterial());
    rangeEnds.assign(n, 0);
}

// --- Building -------------------------------------------------------------------------

void MeshDrawArrays::Build(const SimpleSolid& source, bool useFaceNormals)
{
    Clear();
    const SimpleSolid& m = source;
    hasTexCoords = m.texCoordCount > 0;
    hasBinormals = m.binormalCount > 0;
    const int points = std::max(m.pointCount, 0);
    const int faceTotal = std::max(m.faceCount, 0);

    CornerNumbering numbering = NumberCorners(m, useFaceNormals);
    const MeshBlock<int32_t>& faceFirstCorner = numbering.faceFirstCorner;
    const MeshBlock<int32_t>& cornerVertex = numbering.cornerVertex;
    const MeshBlock<VertexWork>& work = numbering.work;
    const int vertices = numbering.vertices;
    // Texture coordinates and binormals are made when a drawer first reads
    // them (RestoreLists): most views read neither.
    droppedLists = (hasTexCoords ? kTexCoordList : 0) | (hasBinormals ? kBinormalList : 0);
    SetVertexCount(vertices);
    SetMaterialCount(m.materialCount + 1);

    // One position per vertex: a copy sits where its point does.
    positionCount = vertexCount;
    positions.resize(vertexCount);
    for (int v = 0; v < vertexCount; v++) positions[v] = m.points[work[v].point];

    // Where each copy and normal came from, so that a mesh whose points alone
    // move (a skin deformed again) is refreshed in place.
    if (keepRefreshMaps) {
        copyPoints.resize(vertexCount - points);
        for (int v = points; v < vertexCount; v++) copyPoints[v - points] = work[v].point;
        vertexNormals.resize(vertexCount);
        for (int v = 0; v < vertexCount; v++) vertexNormals[v] = work[v].normal;
        if (useFaceNormals) {
            faceNormalSlots.resize(faceTotal);
            for (int f = 0; f < faceTotal; f++) faceNormalSlots[f] = m.GetFaceNormalIndex(f);
        }
    }
    builtPoints = points;
    builtFaces = faceTotal;
    builtEdges = m.edgeCount;
    builtNormals = m.normalCount;

    // Vertex data from the mesh's lists (RestoreLists reads them alike).
    for (int v = 0; v < vertexCount; v++) {
        const VertexWork& w = work[v];
        if (w.normal >= 0 && w.normal < m.normalCount) normals[v] = m.normals[w.normal];
    }

    // Triangles: a fan from each face's first corner, each face's run of
    // triangles written on its own (on several threads).
    MeshBlock<int32_t> faceFirstTriangle = AllocateBlock<int32_t>(faceTotal + 1);
    int triangles = 0;
    for (int f = 0; f < faceTotal; f++) {
        faceFirstTriangle[f] = triangles;
        triangles += std::max(m.faces[f].edgeCount - 2, 0);
    }
    faceFirstTriangle[faceTotal] = triangles;
    SetTriangleCount(triangles);
    ParallelFor(faceTotal, [&](int64_t begin, int64_t end) {
        for (int f = static_cast<int>(begin); f < end; f++) {
            const int first = faceFirstCorner[f];
            const int count = faceFirstCorner[f + 1] - first;
            int t = faceFirstTriangle[f];
            for (int k = 2; k < count; k++, t++) {
                const int32_t c0 = cornerVertex[first], c1 = cornerVertex[first + k - 1];
                const int32_t c2 = cornerVertex[first + k];
                // A corner on a missing point is drawn at vertex 0 rather than read out of bounds.
                triangleIndices[t * 3] = std::max(c0, 0);
                triangleIndices[t * 3 + 1] = std::max(c1, 0);
                triangleIndices[t * 3 + 2] = std::max(c2, 0);
            }
        }
    }, 4096);

    // Lines: one per edge, their list made when first drawn (MakeLineLists).
    lineCount = std::max(m.edgeCount, 0);

    mesh = &source;
    faceNormals = useFaceNormals;
    normalLines = false;
    changed = materialsChanged = drawSelectedChanged = faceDisplayChanged = true;
    edgeDisplayChanged = pointDisplayChanged = true;
    vertexVersion = NewDrawArraysVersion();
    indexVersion = NewDrawArraysVersion();
    colourVersion = NewDrawArraysVersion();
    closedSurface = ClosedSurfaceSign(m);
    MeasureBounds(m);
}

void MeshDrawArrays::MeasureBounds(const SimpleSolid& m)
{
    const int points = std::max(m.pointCount, 0);
    boundsMin = boundsMax = points > 0 ? m.points[0] : Point3{};
    for (int p = 1; p < points; p++) {
        const Point3& q = m.points[p];
        boundsMin = Point3{std::min(boundsMin.x, q.x), std::min(boundsMin.y, q.y), std::min(boundsMin.z, q.z)};
        boundsMax = Point3{std::max(boundsMax.x, q.x), std::max(boundsMax.y, q.y), std::max(boundsMax.z, q.z)};
    }
}

bool MeshDrawArrays::RefreshGeometry(const SimpleSolid& m)
{
    if (mesh != &m || normalLines) return false;
    if (!keepRefreshMaps || (droppedLists & (kPositionList | kNormalList))) {
        // The first points to move alone: the build that follows keeps the
        // maps, and the positions and normals it refreshes in place.
        keepRefreshMaps = true;
        return false;
    }
    if (builtPoints != std::max(m.pointCount, 0) || builtEdges != m.edgeCount || builtNormals != m.normalCount ||
        copyPoints.size() != static_cast<size_t>(vertexCount - builtPoints) ||
        vertexNormals.size() != static_cast<size_t>(vertexCount) || builtFaces != std::max(m.faceCount, 0))
        return false;
    // New face-normal slots give the vertices other normals.
    if (faceNormals) {
        if (faceNormalSlots.size() != static_cast<size_t>(std::max(m.faceCount, 0))) return false;
        for (int f = 0; f < m.faceCount; f++)
            if (faceNormalSlots[f] != m.GetFaceNormalIndex(f)) return false;
    }
    // The same reads as the build's, so the arrays come out as a new build's.
    const int points = builtPoints;
    ParallelFor(positionCount, [&](int64_t begin, int64_t end) {
        for (int64_t i = begin; i < end; i++) positions[i] = m.points[i < points ? i : copyPoints[i - points]];
    }, 16384);
    ParallelFor(vertexCount, [&](int64_t begin, int64_t end) {
        for (int64_t v = begin; v < end; v++) {
            const int32_t n = vertexNormals[v];
            normals[v] = n >= 0 && n < m.normalCount ? m.normals[n] : Point3{};
        }
    }, 16384);
    // The drawer's copies of the positions are out of date, and the moved
    // points may have turned the closed surface inside out or moved its bounds
    // across the near plane, which decide whether back faces can be culled.
    vertexVersion = NewDrawArraysVersion();
    // The faces and edges are those of the build, so a closed surface stays
    // closed; only which way it turns needs measuring again.
    if (closedSurface != 0) closedSurface = EnclosedVolumeSign(m);
    MeasureBounds(m);
    return true;
}

void MeshDrawArrays::BuildNormalLines(const SimpleSolid& source)
{
    Clear();
    const SimpleSolid& m = source;
    const Point3 d = m.boundsMax - m.boundsMin;
    const float length = 0.025f * std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z);
    const bool showNormals = Diagnostics.showNormals, showBinormals = Diagnostics.showBinormals;

    std::vector<Point3> pos(2, Point3{});
    std::vector<uint32_t> colours(2, kUncoloured);
    auto addLine = [&](const Point3& a, const Point3& b, uint32_t ca, uint32_t cb) {
        pos.push_back(a), pos.push_back(b);
        colours.push_back(ca), colours.push_back(cb);
    };
    for (int f = 0; f < m.faceCount; f++) {
        const SSFace& face = m.faces[f];
        const bool selected = face.flags & FACE_SELECTED;
        if (showNormals) {
            Point3 centre{};
            int n = 0;
            for (int k = 0; k < face.edgeCount; k++) {
                const int p = m.GetFacePoint(f, k);
                if (!(p >= 0 && p < m.pointCount)) continue;
                centre = centre + m.points[p];
                n++;
            }
            if (n) centre = centre * (1.0f / n);
            Point3 normal{};
            const int ni = m.GetFaceNormalIndex(f);
            if (ni >= 0 && ni < m.normalCount) normal = m.normals[ni];
            addLine(centre, centre + normal * length, selected ? 0xFFFFFFFF : 0xFF004040, 0xFF00FFFF);
        }
        if (showBinormals && (face.flags & FACE_HAS_BINORMALS)) {
            for (int k = 0; k < face.edgeCount; k++) {
                const int p = m.GetFacePoint(f, k);
                const int b = m.GetFaceCornerBinormal(f, k);
                const Point3 at = (p >= 0 && p < m.pointCount) ? m.points[p] : Point3{};
                const Point3 binormal = b >= 0 && b < m.binormalCount ? m.binormals[b] : Point3{};
                addLine(at, at + binormal * length, selected ? 0xFFFFFFFF : 0xFF400040, 0xFFFF00FF);
            }
        }
    }
    positionCount = vertexCount = static_cast<int32_t>(pos.size());
    positions = std::move(pos);
    lineColours = std::move(colours);
    lineCount = positionCount / 2;
    lineIndices.resize(static_cast<size_t>(lineCount) * 2);
    for (int i = 0; i < lineCount * 2; i++) lineIndices[i] = i;
    mesh = &source;
    normalLines = true;
    vertexVersion = NewDrawArraysVersion();
    indexVersion = NewDrawArraysVersion();
    colourVersion = NewDrawArraysVersion();
}

const DrawArrayLists* MeshDrawArrays::Lists()
{
    lists = DrawArrayLists{};
    lists.vertexCount = positionCount;
    lists.positions = positions.empty() ? nullptr : positions.data();
    lists.normals = normals.empty() ? nullptr : normals.data();
    lists.texCoords = hasTexCoords && !texCoords.empty() ? texCoords.data() : nullptr;
    lists.binormals = hasBinormals && !binormals.empty() ? binormals.data() : nullptr;
    lists.pointColours = pointColours.empty() ? nullptr : pointColours.data();
    lists.lineColours = lineColours.empty() ? nullptr : lineColours.data();
    lists.lineRunEnds = lineRunEnds.empty() ? nullptr : lineRunEnds.data();
    lists.lineRunColours = lineRunColours.empty() ? nullptr : lineRunColours.data();
    lists.lineRunCount = static_cast<int32_t>(std::min(lineRunEnds.size(), lineRunColours.size()));
    lists.pointIndices = pointIndices.empty() ? nullptr : pointIndices.data();
    lists.pointIndexCount = static_cast<int32_t>(pointIndices.size());
    lists.lineIndices = lineIndices.empty() ? nullptr : lineIndices.data();
    lists.lineIndexCount = static_cast<int32_t>(droppedLists & kLineList ? size_t(lineCount) * 2 : lineIndices.size());
    lists.triangleIndices = triangleIndices.empty() ? nullptr : triangleIndices.data();
    lists.triangleIndexCount =
        static_cast<int32_t>(droppedLists & kTriangleList ? size_t(triangleCount) * 3 : triangleIndices.size());
    lists.attributeCount = static_cast<int32_t>(droppedLists & kNormalList ? size_t(vertexCount) : normals.size());
    lists.dropped = normalLines ? 0 : droppedLists;
    lists.source = normalLines ? nullptr : this;
    lists.owner = this;
    lists.vertexVersion = vertexVersion;
    lists.indexVersion = indexVersion;
    lists.colourVersion = colourVersion;
    lists.closedSurface = normalLines ? 0 : closedSurface;
    lists.boundsMin = boundsMin;
    lists.boundsMax = boundsMax;
    return &lists;
}

template <typename Visit> void MeshDrawArrays::ForEachTriangleFace(Visit&& visit) const
{
    if (!triangleFaces.empty()) {
        for (int t = 0; t < triangleCount; t++) visit(t, triangleFaces[t]);
        return;
    }
    // In build order: each face's fan follows the one before.
    int t = 0;
    const int faceTotal = mesh ? std::min(mesh->faceCount, builtFaces) : 0;
    for (int f = 0; f < faceTotal && t < triangleCount; f++)
        for (int k = 2; k < mesh->faces[f].edgeCount && t < triangleCount; k++) visit(t++, f);
    while (t < triangleCount) visit(t++, -1);
}

template <typename Visit> void MeshDrawArrays::ForEachTriangleFan(Visit&& visit) const
{
    // A face's triangles stay together and in fan order: sorting moves them
    // by their face's group, keeping their order.
    int last = -2, j = 0;
    ForEachTriangleFace([&](int t, int f) {
        j = f == last ? j + 1 : 0;
        last = f;
        visit(t, f, j);
    });
}

bool MeshDrawArrays::CornerOf(int f, int c, CornerSlots& slots) const
{
    const SimpleSolid& m = *mesh;
    if (f < 0 || f >= m.faceCount || c < 0 || c >= m.faces[f].edgeCount) return false;
    const int p = m.GetFacePoint(f, c);
    if (p < 0 || p >= builtPoints || p >= m.pointCount) return false;
    slots.point = p;
    slots.normal = faceNormals ? m.GetFaceNormalIndex(f) : std::max(m.GetFaceCornerNormal(f, c), 0);
    slots.texCoord = hasTexCoords ? std::max(m.GetFaceCornerTexCoord(f, c), 0) : 0;
    slots.binormal = hasBinormals ? std::max(m.GetFaceCornerBinormal(f, c), 0) : 0;
    return true;
}

void MeshDrawArrays::VertexOfCorner(int t, int k, int f, int j, Point3& position, Point3& normal)
{
    constexpr uint32_t kRead = kPositionList | kNormalList | kTriangleList;
    CornerSlots slots{};
    if ((droppedLists & kRead) && !CornerOf(f, k == 0 ? 0 : j + k, slots))
        RestoreLists(kRead);  // drawn at vertex 0: its data is the arrays' alone
    if (!(droppedLists & kRead)) {
        const int32_t v = triangleIndices[size_t(t) * 3 + k];
        position = v < positionCount && size_t(v) < positions.size() ? positions[size_t(v)] : Point3{};
        normal = v < vertexCount && size_t(v) < normals.size() ? normals[size_t(v)] : Point3{};
        return;
    }
    const SimpleSolid& m = *mesh;
    position = m.points[slots.point];
    normal = slots.normal >= 0 && slots.normal < m.normalCount ? m.normals[slots.normal] : Point3{};
}

void MeshDrawArrays::RestoreLists(uint32_t kinds)
{
    kinds &= droppedLists;
    if (!kinds || !mesh) return;
    const SimpleSolid& m = *mesh;
    if (kinds & kLineList) {
        droppedLists &= ~kLineList;
        MakeLineLists();
    }
    // The vertex lists are made again through the triangles.
    if (kinds & kVertexLists) kinds |= droppedLists & kTriangleList;
    if (kinds & kTriangleList) {
        // The build's numbering again (the mesh is the one built from), the
        // triangles in their current order; a vertex past the arrays (a mesh
        // changed behind the cache's back) is drawn at vertex 0.
        const CornerNumbering numbering = NumberCorners(m, faceNormals);
        triangleIndices.assign(size_t(triangleCount) * 3, 0);
        const int faceTotal = std::min(builtFaces, std::max(m.faceCount, 0));
        auto at = [&](int32_t v) { return v >= 0 && v < vertexCount ? v : 0; };
        ForEachTriangleFan([&](int t, int f, int j) {
            if (f < 0 || f >= faceTotal) return;
            const int first = numbering.faceFirstCorner[f];
            if (j + 2 >= numbering.faceFirstCorner[f + 1] - first) return;
            const int32_t* corner = &numbering.cornerVertex[first];
            triangleIndices[size_t(t) * 3] = at(corner[0]);
            triangleIndices[size_t(t) * 3 + 1] = at(corner[j + 1]);
            triangleIndices[size_t(t) * 3 + 2] = at(corner[j + 2]);
        });
        droppedLists &= ~kTriangleList;
    }
    if (kinds & kVertexLists) {
        // Entry for entry what the build wrote: each point's own vertex as
        // the build leaves it for a point no corner names, then each
        // triangle's corners (every corner of a vertex keys the same data).
        // Copies no triangle names are never drawn and stay zero.
        const bool pos = kinds & kPositionList, nrm = kinds & kNormalList;
        const bool tex = kinds & kTexCoordList, bin = kinds & kBinormalList;
        if (pos) positions.assign(positionCount, Point3{});
        if (nrm) normals.assign(vertexCount, Point3{});
        if (tex) texCoords.assign(vertexCount, Point2{});
        if (bin) binormals.assign(vertexCount, Point3{});
        auto write = [&](int v, const CornerSlots& s) {
            if (pos && v < positionCount) positions[v] = m.points[s.point];
            if (v >= vertexCount) return;
            if (nrm && s.normal >= 0 && s.normal < m.normalCount) normals[v] = m.normals[s.normal];
            if (tex && s.texCoord >= 0 && s.texCoord < m.texCoordCount) texCoords[v] = m.texCoords[s.texCoord];
            if (bin && s.binormal >= 0 && s.binormal < m.binormalCount) binormals[v] = m.binormals[s.binormal];
        };
        const int points = std::min({builtPoints, m.pointCount, vertexCount});
        for (int p = 0; p < points; p++) write(p, CornerSlots{p, 0, 0, 0});
        ForEachTriangleFan([&](int t, int f, int j) {
            for (int k = 0; k < 3; k++) {
                CornerSlots slots{};
                const int32_t v = triangleIndices[size_t(t) * 3 + k];
                if (v >= 0 && CornerOf(f, k == 0 ? 0 : j + k, slots)) write(v, slots);
            }
        });
        droppedLists &= ~kinds;
    }
    Lists();
}

void MeshDrawArrays::ListsCopied(uint32_t kinds)
{
    if (!mesh || normalLines) return;
    uint32_t drop = kinds & (kTexCoordList | kBinormalList | kLineList | kTriangleList);
    // A mesh whose points move alone refreshes its positions and normals in place.
    if (!keepRefreshMaps) drop |= kinds & (kPositionList | kNormalList);
    // Only lists there are can be dropped.
    const uint32_t present = (positions.empty() ? 0 : kPositionList) | (normals.empty() ? 0 : kNormalList) |
                             (texCoords.empty() ? 0 : kTexCoordList) | (binormals.empty() ? 0 : kBinormalList) |
                             (lineIndices.empty() ? 0 : kLineList) | (triangleIndices.empty() ? 0 : kTriangleList);
    drop &= present;
    if (!drop) return;
    if (drop & kPositionList) FreeList(positions);
    if (drop & kNormalList) FreeList(normals);
    if (drop & kTexCoordList) FreeList(texCoords);
    if (drop & kBinormalList) FreeList(binormals);
    if (drop & kLineList) FreeList(lineIndices);
    if (drop & kTriangleList) FreeList(triangleIndices);
    droppedLists |= drop;
    Lists();
}

std::vector<int32_t> MeshDrawArrays::TriangleFaces() const
{
    std::vector<int32_t> faces(triangleCount);
    ForEachTriangleFace([&](int t, int f) { faces[t] = f; });
    return faces;
}

void MeshDrawArrays::MakeLineLists()
{
    if (!mesh || normalLines || !lineIndices.empty() || (droppedLists & kLineList) || lineCount <= 0) return;
    // Each edge joins its points' own vertices (vertex 0 for a missing point).
    const SimpleSolid& m = *mesh;
    const int points = std::max(builtPoints, 0);
    lineIndices.assign(static_cast<size_t>(lineCount) * 2, 0);
    for (int e = 1; e < lineCount && e < m.edgeCount; e++) {
        const int p = m.edges[e].p, q = m.edges[e].q;
        lineIndices[e * 2] = p >= 0 && p < points ? p : 0;
        lineIndices[e * 2 + 1] = q >= 0 && q < points ? q : 0;
    }
}

void MeshDrawArrays::MakePointLists()
{
    if (!mesh || normalLines || !pointIndices.empty()) return;
    const int points = std::max(builtPoints, 0);
    if (points == 0) return;
    SetPointCount(points);
    for (int p = 0; p < points; p++) pointIndices[p] = p;
    ColourPoints();
}

void MeshDrawArrays::ColourPoints()
{
    if (!mesh) return;
    const uint32_t base = theMeshDrawFlags.drawingSubdivided ? kMeshGrey : kMeshBlack;
    for (int p = 0; p < pointCount && p < mesh->pointCount; p++) {
        const uint8_t flags = mesh->pointFlags[p];
        pointColours[p] = (flags & SP_HIGHLIGHT)                        ? kMeshOrange
                          : (flags & SP_SELECTED) && !selectionLeftOut ? kMeshWhite
                                                                       : base;
    }
}

// --- Refreshing ------------------------------------------------------------------------

void MeshDrawArrays::Refresh(bool edgeMode, bool highlightAll)
{
    // Leaving the selection out, or putting it back, regroups the faces and
    // recolours the lines.
    const bool leaveOut = theMeshDrawFlags.selectionApart != 0;
    if (leaveOut != selectionLeftOut) {
        selectionLeftOut = leaveOut;
        changed = faceDisplayChanged = drawSelectedChanged = true;
    }
    if (!changed) return;
    if (!mesh) {
        changed = false;
        return;
    }
    const SimpleSolid& m = *mesh;
    if (materialsChanged || faceDisplayChanged) {
        // Group 2 always exists: faces of a mesh without materials draw there.
        SetMaterialCount(std::max(m.materialCount, 1) + 2);
        groupMaterials[0] = theMeshMaterialDefaults.selectedFaces;
        if (materialRangeCount > 1) groupMaterials[1] = theMeshMaterialDefaults.activeFaces;
        for (int g = 2; g < materialRangeCount; g++) {
            Material* material = g - 2 < m.materialCount ? m.materials[g - 2] : nullptr;
            groupMaterials[g] = material ? material : DefaultMaterial();
        }
        auto groupOf = [&](int f) {
            int group = 2;
            if ((f >= 0 && f < m.faceCount)) {
                const uint32_t flags = m.faces[f].flags;
                if (flags & FACE_HIGHLIGHT) group = 1;
                else if ((flags & FACE_SELECTED) && !theMeshDrawFlags.perMaterialFaces && !selectionLeftOut)
                    group = 0;
                else group = m.faces[f].material + 2;
                if (group < 0 || group >= materialRangeCount) group = 2;
            }
            return std::min(group, materialRangeCount - 1);
        };
        // Stable sort by group: one counting pass, then placement in the
        // current order. Triangles already in group order (one material,
        // nothing selected: the usual large mesh) stay where they are, and
        // in build order need no list of their faces.
        std::vector<int32_t> starts(materialRangeCount + 1, 0);
        bool inOrder = true;
        int last = 0;
        ForEachTriangleFace([&](int, int f) {
            const int group = groupOf(f);
            starts[group + 1]++;
            if (group < last) inOrder = false;
            last = group;
        });
        for (int g = 0; g < materialRangeCount; g++) starts[g + 1] += starts[g];
        for (int g = 0; g < materialRangeCount; g++) rangeEnds[g] = starts[g + 1];
        if (!inOrder) {
            RestoreLists(kTriangleList);
            std::vector<int32_t> indices(triangleIndices.size()), faces(triangleCount);
            ForEachTriangleFace([&](int t, int f) {
                const int to = starts[groupOf(f)]++;
                std::copy_n(&triangleIndices[size_t(t) * 3], 3, &indices[size_t(to) * 3]);
                faces[to] = f;
            });
            triangleIndices.swap(indices);
            triangleFaces.swap(faces);
            indexVersion = NewDrawArraysVersion();
        }
        materialsChanged = faceDisplayChanged = false;
    }
    if (edgeDisplayChanged || drawSelectedChanged || pointDisplayChanged) colourVersion = NewDrawArraysVersion();
    if (edgeDisplayChanged || drawSelectedChanged) {
        // Runs of edges of one colour, in edge order; the first takes in the
        // unused line 0.
        lineRunEnds.clear();
        lineRunColours.clear();
        for (int e = 1; e < lineCount; e++) {
            const uint32_t colour = e >= m.edgeCount ? kUncoloured
                                    : highlightAll   ? kMeshOrange
                                                     : m.GetEdgeDrawColour(e, edgeMode,
                                                                           selectionLeftOut ? EDGE_SELECTED : 0);
            if (lineRunColours.empty()) {
                lineRunColours.push_back(colour);
            } else if (colour != lineRunColours.back()) {
                lineRunEnds.push_back(e * 2);
                lineRunColours.push_back(colour);
            }
        }
        if (!lineRunColours.empty()) lineRunEnds.push_back(lineCount * 2);
    }
    if (pointDisplayChanged || drawSelectedChanged) ColourPoints();
    changed = materialsChanged = drawSelectedChanged = faceDisplayChanged = false;
    edgeDisplayChanged = pointDisplayChanged = false;
}

// --- Drawing ------------------------------------------------------------------------------

void MeshDrawArrays::DrawEditDisplay(Draw3D* drawer, bool edgeMode, bool highlightAll)
{
    if (!drawer) return;
    Refresh(edgeMode, highlightAll);
    if (theMeshDrawFlags.selectionApart) {
        selectionApartDrawn = theMeshDrawFlags.selectionApart;
        apartEdgeMode = edgeMode;
        apartHighlightAll = highlightAll;
    }
    MakeLineLists();
    if (theMeshDrawFlags.pointsShown) MakePointLists();
    const DrawArrayLists* arrays = Lists();
    drawer->DrawMesh(arrays, DRAW_LINES, 2, 2 * lineCount);

    // The faces' fill is pushed back a little so that the edges just drawn,
    // which lie in the same planes, stay in front of it at any slant.
    const bool oldOffset = drawer->SetPolygonOffset(true);
    const MeshArrayMaterials& built = theMeshArrayMaterials;
    if (triangleCount > 0 && !theMeshDrawFlags.perMaterialFaces) {
        const bool seeThrough = theGuiOptions.transparentFaces;
        bool oldBlend = false, oldDepthWrite = true;
        if (seeThrough) {
            oldBlend = drawer->SetBlend(true);
            oldDepthWrite = drawer->SetDepthWrite(false);
        }
        const int selectedEnd = rangeEnds.empty() ? 0 : rangeEnds[0];
        const int activeEnd = rangeEnds.size() > 1 ? rangeEnds[1] : selectedEnd;
        DrawSelectedFill(drawer, arrays, selectedEnd);
        if (activeEnd > selectedEnd) {
            drawer->ApplyMaterial(ActiveFaceMaterial());
            drawer->DrawMesh(arrays, DRAW_TRIANGLES, 3 * selectedEnd, 3 * activeEnd);
        }
        if (seeThrough) {
            drawer->ApplyMaterial(built.whiteTransparent);
            drawer->DrawMesh(arrays, DRAW_TRIANGLES, 3 * activeEnd, 3 * triangleCount);
            drawer->SetBlend(oldBlend);
            drawer->SetDepthWrite(oldDepthWrite);
        }
    }
    if (triangleCount > 0 && theMeshDrawFlags.perMaterialFaces && mesh) {
        // Each material's selected faces in that material.
        std::vector<int32_t> selected;
        // Lists of their own are read from memory.
        RestoreLists(droppedLists);
        for (int g = 2; g < materialRangeCount; g++) {
            selected.clear();
            ForEachTriangleFace([&](int t, int f) {
                if (!(f >= 0 && f < mesh->faceCount)) return;
                const SSFace& face = mesh->faces[f];
                if ((face.flags & FACE_SELECTED) && face.material == g - 2)
                    selected.insert(selected.end(), &triangleIndices[t * 3], &triangleIndices[t * 3] + 3);
            });
            if (selected.empty()) continue;
            DrawArrayLists own = *arrays;
            own.owner = nullptr;  // a list of its own, read from memory
            own.source = nullptr;
            own.dropped = 0;
            own.triangleIndices = selected.data();
            own.triangleIndexCount = static_cast<int32_t>(selected.size());
            drawer->ApplyMaterial(groupMaterials[g]);
            drawer->DrawMesh(&own, DRAW_TRIANGLES, 0, own.triangleIndexCount);
        }
    }
    drawer->SetPolygonOffset(oldOffset);
    if (theMeshDrawFlags.pointsShown) {
        drawer->SetPointSize(theDrawers.markSize);
        // Drawn for keeping, the markers mark the pixels they win, and what
        // follows in the view unmarks those it takes from them: the
        // selection's markers drawn over the kept picture show only there.
        const bool marked = theMeshDrawFlags.MarkersMarked() &&
                            drawer->SetMarkerMarks(Draw3D::MarkerMarks::markWinners);
        drawer->DrawMesh(arrays, DRAW_POINTS, 0, pointCount);
        if (marked) drawer->SetMarkerMarks(Draw3D::MarkerMarks::unmarkWinners);
    }
}

Material* MeshDrawArrays::ActiveFaceMaterial()
{
    return theGuiOptions.transparentFaces ? theMeshArrayMaterials.activeTransparent
                                          : theMeshMaterialDefaults.activeFaces;
}

void MeshDrawArrays::DrawSelectedFill(Draw3D* drawer, const DrawArrayLists* arrays, int selectedEnd)
{
    if (selectedEnd <= 0) return;
    const MeshArrayMaterials& built = theMeshArrayMaterials;
    const bool seeThrough = theGuiOptions.transparentFaces;
    // Back faces of the selection in one colour, front faces in the other.
    drawer->SetCullFace(false);
    drawer->SetTextureUnitMode(0);
    drawer->SetupLighting(2);
    drawer->SetMaterialBoth(nullptr);
    drawer->CullFrontOneSided();
    drawer->ApplyMaterial(seeThrough ? built.blueTransparent : built.unlitBlue);
    if (arrays) drawer->DrawMesh(arrays, DRAW_TRIANGLES, 0, 3 * selectedEnd);
    drawer->SetCullFace(false);
    drawer->ApplyMaterial(seeThrough ? built.yellowTransparent : built.unlitYellow);
    if (arrays) drawer->DrawMesh(arrays, DRAW_TRIANGLES, 0, 3 * selectedEnd);
    drawer->SetCullFace(true);
}

namespace {

// Lists of their own over vertices copied from a draw cache (the highlight
// and the selection drawn apart): each entry of order is a vertex, drawn as
// lines, points or triangles, with its colour; normals only when each vertex
// has one.
DrawArrayLists CopiedLists(const std::vector<Point3>& at, const std::vector<Point3>& normals,
                           const std::vector<uint32_t>& colours, const std::vector<int32_t>& order)
{
    DrawArrayLists own;
    own.vertexCount = static_cast<int32_t>(at.size());
    own.positions = at.data();
    own.normals = normals.size() == at.size() && !at.empty() ? normals.data() : nullptr;
    own.lineColours = own.pointColours = colours.data();
    own.lineIndices = own.pointIndices = own.triangleIndices = order.data();
    own.lineIndexCount = own.pointIndexCount = own.triangleIndexCount = static_cast<int32_t>(order.size());
    return own;
}

} // namespace

void MeshDrawArrays::DrawHighlight(Draw3D* drawer, const MeshElementList& lit)
{
    if (!drawer || !mesh) return;
    // Lists of their own: the copied positions are those the whole display
    // drew, so every fragment lands where it did and at the same depth.
    std::vector<Point3> at, normalsAt;
    std::vector<uint32_t> colours;
    std::vector<int32_t> order;
    auto lists = [&] { return CopiedLists(at, normalsAt, colours, order); };
    // A point's own vertex sits at the point.
    auto take = [&](int32_t point) {
        order.push_back(static_cast<int32_t>(at.size()));
        at.push_back(positions.empty() ? mesh->points[point] : positions[size_t(point)]);
        colours.push_back(kMeshOrange);
    };
    auto clear = [&] {
        at.clear(), normalsAt.clear(), colours.clear(), order.clear();
    };

    for (int32_t e : lit.edges) {
        // The edge's points' own vertices, as its line joins them.
        if (e < 1 || e >= lineCount || e >= mesh->edgeCount) continue;
        const int32_t i = mesh->edges[e].p, j = mesh->edges[e].q;
        if (i < 0 || j < 0 || i >= builtPoints || j >= builtPoints || i >= positionCount || j >= positionCount ||
            i >= mesh->pointCount || j >= mesh->pointCount)
            continue;
        take(i);
        take(j);
    }
    if (!order.empty()) {
        const DrawArrayLists own = lists();
        drawer->DrawMesh(&own, DRAW_LINES, 0, own.lineIndexCount);
    }

    const bool oldOffset = drawer->SetPolygonOffset(true);
    if (!lit.faces.empty() && triangleCount > 0 && !theMeshDrawFlags.perMaterialFaces) {
        clear();
        ForEachTriangleFan([&](int t, int f, int j) {
            if (std::find(lit.faces.begin(), lit.faces.end(), f) == lit.faces.end()) return;
            for (int k = 0; k < 3; k++) {
                Point3 position, normal;
                VertexOfCorner(t, k, f, j, position, normal);
                order.push_back(static_cast<int32_t>(at.size()));
                at.push_back(position);
                normalsAt.push_back(normal);
                colours.push_back(kMeshOrange);
            }
        });
        // The state the selection's fill leaves behind, without drawing it
        // again (drawn apart, the selection is in no group of its own).
        int selectedEnd = rangeEnds.empty() ? 0 : rangeEnds[0];
        if (selectionLeftOut)
            for (int f = 0; f < mesh->faceCount && selectedEnd == 0; f++)
                if ((mesh->faces[f].flags & (FACE_SELECTED | FACE_HIGHLIGHT)) == FACE_SELECTED) selectedEnd = 1;
        DrawSelectedFill(drawer, nullptr, selectedEnd);
        if (!order.empty()) {
            drawer->ApplyMaterial(ActiveFaceMaterial());
            const DrawArrayLists own = lists();
            drawer->DrawMesh(&own, DRAW_TRIANGLES, 0, own.triangleIndexCount);
        }
    }
    drawer->SetPolygonOffset(oldOffset);

    if (theMeshDrawFlags.pointsShown && !lit.points.empty()) {
        clear();
        for (int32_t p : lit.points)
            if (p >= 0 && p < builtPoints && p < positionCount && p < mesh->pointCount) take(p);
        drawer->SetPointSize(theDrawers.markSize);
        const DrawArrayLists own = lists();
        drawer->DrawMesh(&own, DRAW_POINTS, 0, own.pointIndexCount);
    }
}

void MeshDrawArrays::DrawGroup(Draw3D* drawer, bool override, int group)
{
    if (!drawer || group < 0 || group >= materialRangeCount) return;
    Material* material = override && group >= 2 && theMeshDisplayMaterials.clay ? theMeshDisplayMaterials.clay
                                                                                : groupMaterials[group];
    const int from = 3 * (group >= 1 ? rangeEnds[group - 1] : 0);
    const int to = 3 * rangeEnds[group];
    if (to <= from) return;
    DrawTriangles(drawer, material, Lists(), from, to);
}

void MeshDrawArrays::DrawTriangles(Draw3D* drawer, Material* material, const DrawArrayLists* arrays, int from,
                                   int to)
{
    const bool twoSided = material && material->hasBack;
    bool old = false;
    if (twoSided) old = drawer->SetShaderPrograms(false);
    drawer->ApplyMaterial(material);
    drawer->DrawMesh(arrays, DRAW_TRIANGLES, from, to);
    if (twoSided) drawer->SetShaderPrograms(old);
}

void MeshDrawArrays::DrawPass(Draw3D* drawer, bool override, int pass, bool edgeMode, bool highlightAll)
{
    if (!drawer || pass < 0 || pass > 30) return;
    Refresh(edgeMode, highlightAll);
    for (int g = 0; g < materialRangeCount; g++) {
        const Material* material = groupMaterials[g];
        int mask = 1;
        if (material) mask = drawer->IsSoftDrawer() ? material->passMaskB : material->passMaskA;
        if (mask & (1 << pass)) DrawGroup(drawer, override, g);
    }
}

// --- The selection drawn apart -----------------------------------------------------------

void MeshSelectionOverlay::Part::Take(const MeshDrawArrays& cache, int32_t position, uint32_t colour,
                                      bool withNormal)
{
    order.push_back(static_cast<int32_t>(at.size()));
    at.push_back(cache.positions[size_t(position)]);
    colours.push_back(colour);
    if (withNormal)
        normals.push_back(position < cache.vertexCount && size_t(position) < cache.normals.size()
                              ? cache.normals[size_t(position)]
                              : Point3{});
}

void MeshSelectionOverlay::Part::TakeAt(const Point3& position, uint32_t colour)
{
    order.push_back(static_cast<int32_t>(at.size()));
    at.push_back(position);
    colours.push_back(colour);
}

DrawArrayLists MeshSelectionOverlay::Part::Lists() const
{
    // Read from memory: the copied positions are those the whole display
    // drew, so every fragment lands where it did and at the same depth.
    return CopiedLists(at, normals, colours, order);
}

void MeshSelectionOverlay::Reset(bool shadedDisplay)
{
    for (Part* part : {&faces, &lines, &points}) *part = Part{};
    markerViews.clear();
    markerViewsMade.clear();
    source = nullptr;
    lastSelectedPoint = -1;
    shaded = shadedDisplay;
    pointsLeftOut = 0;
    hover = false;
}

void MeshSelectionOverlay::Build(MeshDrawArrays& cache, uint32_t frame)
{
    Reset(false);
    if (!cache.mesh || cache.normalLines || frame == 0 || cache.selectionApartDrawn != frame) return;
    source = &cache;
    // Read below: the positions (points, lines and faces), the normals and
    // the triangles (faces, made again only when some face is selected).
    const SimpleSolid& m = *cache.mesh;
    bool anyFace = false;
    if (cache.triangleCount > 0 && !theMeshDrawFlags.perMaterialFaces)
        for (int f = 0; f < m.faceCount && !anyFace; f++) anyFace = (m.faces[f].flags & FACE_SELECTED) != 0;
    cache.RestoreLists(kPositionList | (anyFace ? kNormalList | kTriangleList : 0u));
    const int pointTotal = std::min({std::max(cache.builtPoints, 0), cache.positionCount, m.pointCount});
    std::vector<uint8_t> touched(size_t(pointTotal), 0);


    // The selection's fill, in the triangles' order. The hover highlight is
    // left to its own overlay, drawn over this one, so that this one stays
    // right while the pointer moves.
    if (anyFace) {
        cache.ForEachTriangleFace([&](int t, int f) {
            if (f < 0 || f >= m.faceCount || !(m.faces[f].flags & FACE_SELECTED)) return;
            for (int k = 0; k < 3; k++) faces.Take(cache, cache.triangleIndices[size_t(t) * 3 + k], 0, true);
        });
    }

    // Lines: those whose colour the selection changes, and every line that
    // shares a point with them, backwards.
    const int lineTotal = std::min(cache.lineCount, m.edgeCount);
    auto colourOf = [&](int e, uint32_t leftOut) {
        return cache.apartHighlightAll ? kMeshOrange
                                       : m.GetEdgeDrawColour(e, cache.apartEdgeMode, leftOut | EDGE_HIGHLIGHT);
    };
    auto ends = [&](int e, int32_t& i, int32_t& j) {
        i = m.edges[e].p, j = m.edges[e].q;
        return i >= 0 && j >= 0 && i < pointTotal && j < pointTotal;
    };
    std::vector<uint8_t> recoloured(size_t(std::max(lineTotal, 0)), 0);
    for (int e = 1; e < lineTotal; e++) {
        int32_t i, j;
        if (!ends(e, i, j) || colourOf(e, 0) == colourOf(e, EDGE_SELECTED)) continue;
        recoloured[size_t(e)] = 1;
        touched[size_t(i)] = touched[size_t(j)] = 1;
    }
    for (int e = lineTotal - 1; e >= 1; e--) {
        int32_t i, j;
        if (!ends(e, i, j) || !(recoloured[size_t(e)] || touched[size_t(i)] || touched[size_t(j)])) continue;
        const uint32_t colour = colourOf(e, 0);
        lines.Take(cache, i, colour, false);
        lines.Take(cache, j, colour, false);
    }

    // The selected points, whose markers the views were drawn without.
    if (cache.pointCount > 0) {
        const int markerTotal = std::min(pointTotal, cache.pointCount);
        for (int p = 0; p < markerTotal; p++)
            if (m.pointFlags[p] & SP_SELECTED) {
                points.Take(cache, p, kMeshWhite, false);
                lastSelectedPoint = p;
            }
    }
}

template <typename Ends, typename Recoloured, typename LineColour, typename Take>
void MeshSelectionOverlay::TakeLines(int lineTotal, int pointTotal, std::vector<uint8_t>& touched, Ends&& ends,
                                     Recoloured&& recoloured, LineColour&& lineColour, Take&& take)
{
    // The recoloured lines, and every line that shares a point with them or
    // with a face taken, backwards, so that where they meet the earliest
    // keeps the pixel, as in the display.
    std::vector<uint8_t> redrawn(size_t(std::max(lineTotal, 0)), 0);
    for (int e = 1; e < lineTotal; e++) {
        int32_t i, j;
        if (!ends(e, i, j) || !recoloured(e)) continue;
        redrawn[size_t(e)] = 1;
        touched[size_t(i)] = touched[size_t(j)] = 1;
    }
    for (int e = 1; e < lineTotal; e++) {
        int32_t i, j;
        if (ends(e, i, j) && (touched[size_t(i)] || touched[size_t(j)])) redrawn[size_t(e)] = 1;
    }
    // At its far end a redrawn line may take the pixel it shares at one
    // depth with the other lines there (the display gives it to the
    // earliest that covers it; a line seen end-on covers none). Where
    // those lines show in more than one colour, every one of them is
    // redrawn, backwards, and so on from their own far ends.
    std::vector<uint8_t> settled(touched), colours(size_t(pointTotal), 0);
    std::vector<uint32_t> colourAt(size_t(pointTotal), 0);
    std::vector<int32_t> farEnds;
    for (bool grown = true; grown;) {
        grown = false;
        farEnds.clear();
        for (int e = 1; e < lineTotal; e++) {
            int32_t i, j;
            if (!redrawn[size_t(e)] || !ends(e, i, j)) continue;
            for (int32_t p : {i, j})
                if (!settled[size_t(p)]) {
                    settled[size_t(p)] = 1;
                    colours[size_t(p)] = 1;  // none seen yet
                    farEnds.push_back(p);
                }
        }
        if (farEnds.empty()) break;
        // 1 no line seen, 2 one colour, 3 more than one.
        for (int e = 1; e < lineTotal; e++) {
            int32_t i, j;
            if (!ends(e, i, j)) continue;
            for (int32_t p : {i, j}) {
                uint8_t& seen = colours[size_t(p)];
                if (seen == 0 || seen == 3) continue;
                const uint32_t colour = lineColour(e);
                if (seen == 1) {
                    seen = 2;
                    colourAt[size_t(p)] = colour;
                } else if (colourAt[size_t(p)] != colour) {
                    seen = 3;
                }
            }
        }
        for (int32_t p : farEnds) {
            if (colours[size_t(p)] == 3) {
                touched[size_t(p)] = 1;
                grown = true;
            }
            colours[size_t(p)] = 0;
        }
        if (!grown) break;
        for (int e = 1; e < lineTotal; e++) {
            int32_t i, j;
            if (ends(e, i, j) && (touched[size_t(i)] || touched[size_t(j)])) redrawn[size_t(e)] = 1;
        }
    }
    for (int e = lineTotal - 1; e >= 1; e--) {
        int32_t i, j;
        if (!ends(e, i, j) || !redrawn[size_t(e)]) continue;
        take(i, j, lineColour(e));
    }
}

template <typename IsFace, typename Recoloured, typename LineColour, typename IsPoint>
void MeshSelectionOverlay::TakeShaded(MeshDrawArrays& cache, bool outline, bool markers, IsFace&& isFace,
                                      Recoloured&& recoloured, LineColour&& lineColour, IsPoint&& isPoint)
{
    const SimpleSolid& m = *cache.mesh;
    const int pointTotal = std::min(std::max(cache.builtPoints, 0), m.pointCount);
    std::vector<uint8_t> touched(size_t(pointTotal), 0);

    // The faces' triangles, each with the position and normal the display
    // drew it with (read from the mesh where the arrays dropped them), taken
    // last to first: over the kept depth the last drawn of equal depth keeps
    // the pixel, in the display the first.
    bool anyFace = false;
    for (int f = 0; f < m.faceCount && !anyFace; f++) anyFace = isFace(f);
    if (anyFace && cache.triangleCount > 0) {
        std::vector<int32_t> taken;
        cache.ForEachTriangleFan([&](int t, int f, int j) {
            if (f < 0 || f >= m.faceCount || !isFace(f)) return;
            for (int k = 0; k < 3; k++) {
                Point3 position, normal;
                cache.VertexOfCorner(t, k, f, j, position, normal);
                faces.at.push_back(position);
                faces.normals.push_back(normal);
                faces.colours.push_back(0);
            }
            taken.push_back(f);
        });
        for (size_t t = taken.size(); t-- > 0;)
            for (int k = 0; k < 3; k++) faces.order.push_back(static_cast<int32_t>(t * 3 + k));
        // The lines at their corners may lose pixels to them at one depth.
        for (int f : taken)
            for (int k = 0; k < m.faces[f].edgeCount; k++) {
                const int p = m.GetFacePoint(f, k);
                if (p >= 0 && p < pointTotal) touched[size_t(p)] = 1;
            }
    }

    if (outline) {
        auto ends = [&](int e, int32_t& i, int32_t& j) {
            i = m.edges[e].p, j = m.edges[e].q;
            return i >= 0 && j >= 0 && i < pointTotal && j < pointTotal && !(m.edges[e].flags & EDGE_HIDDEN);
        };
        TakeLines(m.edgeCount, pointTotal, touched, ends, recoloured, lineColour,
                  [&](int32_t i, int32_t j, uint32_t colour) {
                      lines.TakeAt(m.points[i], colour);
                      lines.TakeAt(m.points[j], colour);
                  });
    }

    // The points whose markers the views were drawn without.
    if (markers) {
        for (int p = 0; p < pointTotal; p++)
            if (isPoint(p)) {
                points.TakeAt(m.points[p], kPointColours[m.pointFlags[p] & 7 & ~pointsLeftOut]);
                lastSelectedPoint = p;
            }
    }
}

void MeshSelectionOverlay::BuildShaded(MeshDrawArrays& cache, uint32_t frame, bool outline, bool markers,
                                       bool hoverLeftOut)
{
    Reset(true);
    if (!cache.mesh || cache.normalLines || frame == 0 || cache.selectionApartShaded != frame) return;
    source = &cache;
    const SimpleSolid& m = *cache.mesh;
    // What the hover highlight shows in the kept picture: the faces under
    // the pointer in their own colour, the lines and markers in orange; or
    // nothing, drawn apart.
    const uint32_t litFaces = hoverLeftOut ? 0u : FACE_HIGHLIGHT;
    const uint32_t unlitEdges = hoverLeftOut ? ~EDGE_HIGHLIGHT : ~0u;
    pointsLeftOut = hoverLeftOut ? SP_HIGHLIGHT : 0;
    TakeShaded(
        cache, outline, markers,
        [&](int f) { return (m.faces[f].flags & (FACE_SELECTED | litFaces)) == FACE_SELECTED; },
        [&](int e) {
            const uint32_t flags = m.edges[e].flags & unlitEdges;
            return OutlineEdgeColour(flags) != OutlineEdgeColour(flags & ~EDGE_SELECTED);
        },
        [&](int e) { return OutlineEdgeColour(m.edges[e].flags & unlitEdges); },
        [&](int p) { return (m.pointFlags[p] & SP_SELECTED) != 0; });
}

void MeshSelectionOverlay::BuildShadedHover(MeshDrawArrays& cache, const MeshElementList& lit, bool outline,
                                            bool markers)
{
    Reset(true);
    hover = true;
    if (!cache.mesh || cache.normalLines) return;
    source = &cache;
    const SimpleSolid& m = *cache.mesh;
    auto listed = [](const std::vector<int32_t>& list, int element) {
        return std::find(list.begin(), list.end(), element) != list.end();
    };
    // Faces are looked up once each; the lists hold one element and its
    // mirror twin at most.
    TakeShaded(
        cache, outline && !(lit.edges.empty() && lit.faces.empty()), markers && !lit.points.empty(),
        [&](int f) { return listed(lit.faces, f); }, [&](int e) { return listed(lit.edges, e); },
        [&](int e) { return OutlineEdgeColour(m.edges[e].flags); }, [&](int p) { return listed(lit.points, p); });
}

void MeshSelectionOverlay::BuildWireHover(MeshDrawArrays& cache, const MeshElementList& lit)
{
    Reset(false);
    hover = true;
    if (!cache.mesh || cache.normalLines) return;
    source = &cache;
    const SimpleSolid& m = *cache.mesh;
    if (lit.edges.empty() && lit.points.empty()) return;
    cache.RestoreLists(kPositionList);
    const int pointTotal = std::min({std::max(cache.builtPoints, 0), cache.positionCount, m.pointCount});
    // The lines in the colours the display gives them now (the points lit
    // with an edge take their lines along).
    if (!lit.edges.empty()) TakeLitWireLines(cache, lit.edges, std::min(cache.lineCount, m.edgeCount), pointTotal);
    if (cache.pointCount > 0) {
        // In the display's order: the lists hold a point and its mirror twin.
        std::vector<int32_t> litPoints(lit.points);
        std::sort(litPoints.begin(), litPoints.end());
        litPoints.erase(std::unique(litPoints.begin(), litPoints.end()), litPoints.end());
        const int markerTotal = std::min(pointTotal, cache.pointCount);
        for (int32_t p : litPoints)
            if (p >= 0 && p < markerTotal) {
                points.Take(cache, p, kMeshOrange, false);
                lastSelectedPoint = p;
            }
    }
}

void MeshSelectionOverlay::TakeLitWireLines(MeshDrawArrays& cache, const std::vector<int32_t>& lit, int lineTotal,
                                            int pointTotal)
{
    const SimpleSolid& m = *cache.mesh;
    cache.MakePointLines(lineTotal, pointTotal);
    lineTotal = cache.pointLinesLines, pointTotal = cache.pointLinesPoints;
    auto ends = [&](int e, int32_t& i, int32_t& j) {
        if (e < 1 || e >= lineTotal) return false;
        i = m.edges[e].p, j = m.edges[e].q;
        return i >= 0 && j >= 0 && i < pointTotal && j < pointTotal;
    };
    auto lineColour = [&](int e) { return m.GetEdgeDrawColour(e, m.drawSelected != 0); };
    // As TakeLines does over every line, here over the lines at the points
    // reached: the lit lines, every line at their ends, and where a redrawn
    // line's far end meets lines of more than one colour, every line there,
    // and so on from their own far ends.
    std::vector<uint8_t> pointState(size_t(pointTotal), 0);  // 1 touched, 2 far end settled
    std::vector<uint8_t> redrawnMark(size_t(std::max(lineTotal, 0)), 0);
    std::vector<int32_t> redrawn, touched;
    auto redraw = [&](int e) {
        if (redrawnMark[size_t(e)]) return;
        redrawnMark[size_t(e)] = 1;
        redrawn.push_back(e);
    };
    auto touch = [&](int32_t p) {
        if (pointState[size_t(p)] == 1) return;
        pointState[size_t(p)] = 1;
        touched.push_back(p);
    };
    for (int e : lit) {
        int32_t i, j;
        if (!ends(e, i, j)) continue;
        redraw(e);
        touch(i);
        touch(j);
    }
    size_t touchedDone = 0, redrawnDone = 0;
    for (;;) {
        // Every line at the points touched since the last round.
        for (; touchedDone < touched.size(); touchedDone++) {
            const int32_t p = touched[touchedDone];
            for (int32_t k = cache.pointLineStarts[size_t(p)]; k < cache.pointLineStarts[size_t(p) + 1]; k++)
                redraw(cache.pointLines[size_t(k)]);
        }
        // The far ends of the lines redrawn since: touched where the lines
        // there show in more than one colour.
        bool grown = false;
        for (; redrawnDone < redrawn.size(); redrawnDone++) {
            int32_t i, j;
            if (!ends(redrawn[redrawnDone], i, j)) continue;
            for (int32_t p : {i, j}) {
                if (pointState[size_t(p)] != 0) continue;
                pointState[size_t(p)] = 2;
                const int32_t from = cache.pointLineStarts[size_t(p)], to = cache.pointLineStarts[size_t(p) + 1];
                bool mixed = false;
                for (int32_t k = from + 1; k < to && !mixed; k++)
                    mixed = lineColour(cache.pointLines[size_t(k)]) != lineColour(cache.pointLines[size_t(from)]);
                if (mixed) {
                    pointState[size_t(p)] = 1;
                    touched.push_back(p);
                    grown = true;
                }
            }
        }
        if (!grown) break;
    }
    // Backwards, so that where they meet the earliest keeps the pixel.
    std::sort(redrawn.begin(), redrawn.end(), std::greater<int32_t>());
    for (int e : redrawn) {
        int32_t i, j;
        if (!ends(e, i, j)) continue;
        const uint32_t colour = lineColour(e);
        lines.Take(cache, i, colour, false);
        lines.Take(cache, j, colour, false);
    }
}

namespace {

// Window positions as the drawer's current matrices and viewport place them
// (the driver's own arithmetic may differ by a little: the cells' margin
// takes that in).
struct WindowMap {
    Float4x4 toClip;
    FrameView view;
    double width = 0.0, height = 0.0;
    explicit WindowMap(Draw3D* drawer)
    {
        Float4x4 modelView, projection;
        drawer->GetModelViewMatrix(modelView.m);
        drawer->GetProjectionMatrix(projection.m);
        toClip = Float4x4::Multiply(modelView, projection);
        view = drawer->GetState().frameView;
        width = view.x1 - view.x0, height = view.y1 - view.y0;
    }
    bool At(const Point3& p, double& x, double& y) const
    {
        const float* c = toClip.m;
        const double w = double(c[3]) * p.x + double(c[7]) * p.y + double(c[11]) * p.z + c[15];
        if (!(w > 0.0)) return false;  // clipped: not drawn
        x = view.x0 + ((double(c[0]) * p.x + double(c[4]) * p.y + double(c[8]) * p.z + c[12]) / w + 1.0) * 0.5 * width;
        y = view.y0 + ((double(c[1]) * p.x + double(c[5]) * p.y + double(c[9]) * p.z + c[13]) / w + 1.0) * 0.5 * height;
        return std::isfinite(x) && std::isfinite(y);
    }
};

} // namespace

void MeshSelectionOverlay::MarkerCells::Begin(Draw3D* drawer)
{
    const FrameView frame = drawer->GetState().frameView;
    x0 = frame.x0, y0 = frame.y0;
    const double width = frame.x1 - frame.x0, height = frame.y1 - frame.y0;
    reach = std::ceil(double(theDrawers.markSize)) + 2.0;
    columns = std::max(int(std::ceil((width + 2.0 * reach) / reach)) + 1, 0);
    rows = std::max(int(std::ceil((height + 2.0 * reach) / reach)) + 1, 0);
    near.assign(size_t(columns) * size_t(rows), 0);
    any = false;
}

bool MeshSelectionOverlay::MarkerCells::CellOf(double x, double y, int& i, int& j) const
{
    const double ci = std::floor((x - x0 + reach) / reach), cj = std::floor((y - y0 + reach) / reach);
    if (ci < 0.0 || cj < 0.0 || ci >= columns || cj >= rows) return false;
    i = int(ci), j = int(cj);
    return true;
}

void MeshSelectionOverlay::MarkSelectedCells(Draw3D* drawer, MarkerCells& cells) const
{
    if (!drawer || points.order.empty() || !source) return;
    const WindowMap map(drawer);
    for (const Point3& p : points.at) {
        double x, y;
        int i, j;
        if (!map.At(p, x, y) || !cells.CellOf(x, y, i, j)) continue;
        for (int b = std::max(j - 1, 0); b <= std::min(j + 1, cells.rows - 1); b++)
            for (int a = std::max(i - 1, 0); a <= std::min(i + 1, cells.columns - 1); a++)
                cells.near[size_t(b) * cells.columns + a] = 1;
        cells.any = true;
    }
}

void MeshSelectionOverlay::MakeMarkers(Draw3D* drawer, int view, Part& markers, const MarkerCells& cells, bool all)
{
    MeshDrawArrays& cache = *source;
    if (!cache.mesh) return;
    const SimpleSolid& m = *cache.mesh;
    // A marker drawn after every selected one never keeps a pixel from them.
    const int last = all ? std::min(std::max(cache.builtPoints, 0), m.pointCount) - 1 : lastSelectedPoint;
    if (last < 0 || last >= m.pointCount) return;
    if (!shaded && cache.positions.size() < size_t(last) + 1) cache.RestoreLists(kPositionList);
    if (!shaded && (cache.positions.size() < size_t(last) + 1 || cache.pointColours.size() < size_t(last) + 1))
        return;
    // The shaded display's markers stand at the mesh's points, the wire
    // display's at its arrays' own vertices (the same places).
    auto positionOf = [&](int p) -> const Point3& { return shaded ? m.points[p] : cache.positions[size_t(p)]; };
    const WindowMap map(drawer);
    auto take = [&](int p) {
        const uint8_t flags = m.pointFlags[p];
        const uint32_t colour = shaded                              ? kPointColours[flags & 7 & ~pointsLeftOut]
                                : hover && (flags & SP_HIGHLIGHT) ? kMeshOrange
                                : (flags & SP_SELECTED)           ? kMeshWhite
                                                                  : cache.pointColours[size_t(p)];
        markers.TakeAt(positionOf(p), colour);
    };
    // The hover highlight over the wire display, made again at every step
    // over the same kept picture: the points are sorted into the view's
    // cells once, and only those of the near cells are looked at, in the
    // display's order.
    if (hover && !shaded) {
        const int total = std::min({std::max(cache.builtPoints, 0), m.pointCount, int(cache.positions.size())});
        if (size_t(view) >= cache.viewPointCells.size()) cache.viewPointCells.resize(size_t(view) + 1);
        MeshDrawArrays::PointCells& sorted = cache.viewPointCells[size_t(view)];
        const FrameView& frame = map.view;
        if (std::memcmp(sorted.toClip, map.toClip.m, sizeof(sorted.toClip)) != 0 || sorted.x0 != frame.x0 ||
            sorted.y0 != frame.y0 || sorted.x1 != frame.x1 || sorted.y1 != frame.y1 || sorted.cellX0 != cells.x0 ||
            sorted.cellY0 != cells.y0 || sorted.reach != cells.reach || sorted.columns != cells.columns ||
            sorted.rows != cells.rows || sorted.pointTotal != total || sorted.vertexVersion != cache.vertexVersion) {
            std::memcpy(sorted.toClip, map.toClip.m, sizeof(sorted.toClip));
            sorted.x0 = frame.x0, sorted.y0 = frame.y0, sorted.x1 = frame.x1, sorted.y1 = frame.y1;
            sorted.cellX0 = cells.x0, sorted.cellY0 = cells.y0, sorted.reach = cells.reach;
            sorted.columns = cells.columns, sorted.rows = cells.rows, sorted.pointTotal = total;
            sorted.vertexVersion = cache.vertexVersion;
            // Counted by cell, then filled in point order.
            const size_t cellTotal = size_t(std::max(cells.columns, 0)) * size_t(std::max(cells.rows, 0));
            std::vector<int32_t> cellOf(size_t(total), -1);
            sorted.cellStarts.assign(cellTotal + 1, 0);
            for (int p = 0; p < total; p++) {
                double x, y;
                int i, j;
                if (!map.At(cache.positions[size_t(p)], x, y) || !cells.CellOf(x, y, i, j)) continue;
                cellOf[size_t(p)] = j * cells.columns + i;
                sorted.cellStarts[size_t(cellOf[size_t(p)]) + 1]++;
            }
            for (size_t c = 0; c < cellTotal; c++) sorted.cellStarts[c + 1] += sorted.cellStarts[c];
            sorted.cellPoints.assign(size_t(sorted.cellStarts[cellTotal]), 0);
            std::vector<int32_t> next(sorted.cellStarts.begin(), sorted.cellStarts.end() - 1);
            for (int p = 0; p < total; p++)
                if (cellOf[size_t(p)] >= 0) sorted.cellPoints[size_t(next[size_t(cellOf[size_t(p)])]++)] = p;
        }
        std::vector<int32_t> near;
        const size_t cellTotal = sorted.cellStarts.empty() ? 0 : sorted.cellStarts.size() - 1;
        for (size_t c = 0; c < cellTotal && c < cells.near.size(); c++) {
            if (!cells.near[c]) continue;
            for (int32_t k = sorted.cellStarts[c]; k < sorted.cellStarts[c + 1]; k++) {
                const int32_t p = sorted.cellPoints[size_t(k)];
                if (p > last) break;
                near.push_back(p);
            }
        }
        std::sort(near.begin(), near.end());
        for (int32_t p : near) take(p);
        return;
    }
    for (int p = 0; p <= last; p++) {
        double x, y;
        int i, j;
        if (!map.At(positionOf(p), x, y) || !cells.CellOf(x, y, i, j) || !cells.near[size_t(j) * cells.columns + i])
            continue;
        take(p);
    }
}

void MeshSelectionOverlay::DrawLinesAndFaces(Draw3D* drawer)
{
    if (!drawer) return;
    DrawOutline(drawer);
    if (!faces.order.empty()) {
        const bool oldOffset = drawer->SetPolygonOffset(true);
        const DrawArrayLists own = faces.Lists();
        MeshDrawArrays::DrawSelectedFill(drawer, &own, own.triangleIndexCount / 3);
        drawer->SetPolygonOffset(oldOffset);
    }
}

void MeshSelectionOverlay::DrawShadedFaces(Draw3D* drawer, int pass)
{
    Material* material = hover ? theMeshMaterialDefaults.activeFaces : theMeshMaterialDefaults.selectedFaces;
    int mask = 1;
    if (material) mask = drawer->IsSoftDrawer() ? material->passMaskB : material->passMaskA;
    if (!drawer || faces.order.empty() || pass < 0 || pass >= 30 || !(mask & (1 << pass))) return;
    // Part of the display's surface: where the drawer leaves out the side of
    // a closed surface that cannot show, these faces lose it as well (over
    // the kept depth a face seen from behind would take the pixels it shares
    // at one depth with the face in front).
    DrawArrayLists own = faces.Lists();
    if (source) {
        own.closedSurface = source->closedSurface;
        own.boundsMin = source->boundsMin;
        own.boundsMax = source->boundsMax;
    }
    MeshDrawArrays::DrawTriangles(drawer, material, &own, 0, own.triangleIndexCount);
}

void MeshSelectionOverlay::DrawOutline(Draw3D* drawer)
{
    if (!drawer || lines.order.empty()) return;
    // A line never takes a pixel a marker won in the kept draw: a marker
    // drawn before it won it at equal depth, or one nearer. (A selected
    // face's fill may, being nearer than the marker: the kept draw had no
    // fill there.)
    const bool unmarked = drawer->SetMarkerMarks(Draw3D::MarkerMarks::unmarkedOnly);
    const DrawArrayLists own = lines.Lists();
    drawer->DrawMesh(&own, DRAW_LINES, 0, own.lineIndexCount);
    if (unmarked) drawer->SetMarkerMarks(Draw3D::MarkerMarks::marksOff);
}

void MeshSelectionOverlay::DrawMarkers(Draw3D* drawer, int view, const MarkerCells& cells, bool all)
{
    if (!drawer || !source || view < 0 || !cells.any) return;
    if (size_t(view) >= markerViews.size()) {
        markerViews.resize(size_t(view) + 1);
        markerViewsMade.resize(size_t(view) + 1, 0);
    }
    Part& markers = markerViews[size_t(view)];
    if (!markerViewsMade[size_t(view)]) {
        MakeMarkers(drawer, view, markers, cells, all);
        markerViewsMade[size_t(view)] = 1;
    }
    if (markers.order.empty()) return;
    drawer->SetPointSize(theDrawers.markSize);
    const DrawArrayLists own = markers.Lists();
    drawer->DrawMesh(&own, DRAW_POINTS, 0, own.pointIndexCount);
}

void MarkMeshPointsMoved(SimpleSolid& mesh)
{
    for (MeshDrawArrays* cache : {mesh.smoothCache.get(), mesh.facetedCache.get()})
        if (cache) cache->pointsMoved = true;
    if (mesh.normalLinesCache) mesh.DropNormalLinesCache();
}

void InstallMeshArrayDrawing()
{
    theMeshCacheDrawing.wireframe = [](MeshDrawArrays* cache, Draw3D* drawer, bool drawSelected, bool whole) {
        if (cache) cache->DrawEditDisplay(drawer, drawSelected, whole);
    };
    theMeshCacheDrawing.shaded = [](MeshDrawArrays* cache, Draw3D* drawer, bool clay, int pass, bool drawSelected,
                                    bool whole) {
        if (cache) cache->DrawPass(drawer, clay, pass, drawSelected, whole);
    };
    theMeshCacheDrawing.lines = [](MeshDrawArrays* cache) -> const DrawArrayLists* {
        return cache ? cache->Lists() : nullptr;
    };
}
