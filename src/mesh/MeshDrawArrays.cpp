// The draw cache of a mesh: its record, its building from the mesh and its
// refreshing. (Its drawing: MeshDrawArraysDraw.cpp; the selection drawn
// apart: MeshSelectionOverlay.cpp.)
#include "mesh/MeshDrawArrays.h"

#include "foundation/ProgramSwitches.h"
#include "draw/DrawerRoles.h"
#include "foundation/Parallel.h"
#include "mesh/MeshArrays.h"
#include "mesh/MeshDraw.h"
#include "mesh/SimpleSolid.h"
#include "draw/Material.h"
#include "mesh/MeshDrawArraysShared.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <cmath>
#include <mutex>

MeshArrayMaterials theMeshArrayMaterials;

namespace {

constexpr uint32_t kUncoloured = 0xFF00FF;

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
