// Appending points, per-corner data, edges and faces.
#include "mesh/SimpleSolid.h"

#include "foundation/Messages.h"
#include "mesh/MeshArrays.h"

#include <algorithm>
#include <cstring>

// Appends geometry to the ends of the mesh arrays, growing them when full. A face arrives whole
// through AddFace or corner by corner through OpenFace, VertexN and CloseFace, which share
// theFaceBuilder and must run in that order. Both routes end in FinishFace, which turns
// neighbouring points into signed edges through FindOrAddEdge and writes them to the index pool.
// An edge is stored with its lower point first and its sign carries the direction, so slot 0 is a
// placeholder and 0 can mean no edge. Points must exist before the edges that name them.
int SimpleSolid::AddPoint(const Point3& point)
{
    GrowPoints(pointCount + 1);
    const int n = pointCount++;
    points[n] = point;
    pointFlags[n] = 0;
    // A new point has no mirror partner and starts an empty edge chain. Both arrays are optional,
    // and these writes count on GrowPoints having made room in them.
    if (mirrorPoints) mirrorPoints[n] = -1;
    if (edgeLookupHeads) edgeLookupHeads[n] = 0;
    if (n == 0) {
        boundsMin = boundsMax = point;
    } else {
        for (int k = 0; k < 3; k++) {
            boundsMin[k] = std::min(boundsMin[k], point[k]);
            boundsMax[k] = std::max(boundsMax[k], point[k]);
        }
    }
    InvalidateGeometry();
    return n;
}

// Takes n packed x, y, z triples and leaves the mesh as n calls of AddPoint would, but grows the
// arrays and invalidates the geometry once.
void SimpleSolid::AppendPoints(const float* xyz, int n)
{
    if (n <= 0) return;
    GrowPoints(pointCount + n);
    const int first = pointCount;
    // The raw copy needs Point3 to be exactly three floats in x, y, z order.
    std::memcpy(static_cast<void*>(points.get() + first), xyz, sizeof(Point3) * size_t(n));
    // The bounds in locals, which the stores to the points cannot touch;
    // the first point of the mesh starts them.
    float lo[3], hi[3];
    for (int k = 0; k < 3; k++) lo[k] = hi[k] = first == 0 ? xyz[k] : boundsMin[k];
    if (first > 0)
        for (int k = 0; k < 3; k++) hi[k] = boundsMax[k];
    // In an empty mesh point 0 has just set both bounds, so the scan starts at 1.
    for (int i = first == 0 ? 1 : 0; i < n; i++)
        for (int k = 0; k < 3; k++) {
            lo[k] = std::min(lo[k], xyz[3 * i + k]);
            hi[k] = std::max(hi[k], xyz[3 * i + k]);
        }
    boundsMin = Point3{lo[0], lo[1], lo[2]};
    boundsMax = Point3{hi[0], hi[1], hi[2]};
    std::fill(pointFlags.get() + first, pointFlags.get() + first + n, uint8_t(0));
    if (mirrorPoints) std::fill(mirrorPoints.get() + first, mirrorPoints.get() + first + n, -1);
    if (edgeLookupHeads) std::fill(edgeLookupHeads.get() + first, edgeLookupHeads.get() + first + n, 0);
    pointCount += n;
    InvalidateGeometry();
}

// Returns the index of the given point, not of its twin. In a mirrored mesh a point off the x = 0
// plane takes two slots, n and n + 1, while one on the plane is its own mirror.
int SimpleSolid::AddMirroredPoint(const Point3& point)
{
    const int n = AddPoint(point);
    if (!mirrored) return n;
    // The first mirrored point creates the table. Points added before it get -1, meaning no
    // partner yet.
    if (!mirrorPoints) RegrowFilled(mirrorPoints, 0, pointCapacity, -1);
    if (point.x == 0.0f) {
        pointFlags[n] = static_cast<uint8_t>((pointFlags[n] & ~SP_MIRROR_X) | SP_MIRROR_AXIS);
        mirrorPoints[n] = n;
    } else {
        const int twin = AddPoint(Point3{-point.x, point.y, point.z});
        // The point on the positive side is the modelled one.
        if (point.x > 0.0f)
            SetMirrorPair(n, twin);
        else
            SetMirrorPair(twin, n);
    }
    CheckConsistency();
    return n;
}

int SimpleSolid::AddNormal(const Point3& normal)
{
    // Growing by half plus 8 keeps the cost of each append roughly constant and also works from
    // empty: the capacity goes 0, 8, 20, 38.
    if (normalCount >= normalCapacity) {
        normalCapacity = normalCount + normalCount / 2 + 8;
        Regrow(normals, normalCount, normalCapacity);
    }
    normals[normalCount] = normal;
    return normalCount++;
}

int SimpleSolid::AddBinormal(const Point3& binormal)
{
    if (binormalCount >= binormalCapacity) {
        binormalCapacity = binormalCount + binormalCount / 2 + 8;
        Regrow(binormals, binormalCount, binormalCapacity);
    }
    binormals[binormalCount] = binormal;
    return binormalCount++;
}

int SimpleSolid::AddTexCoord(const Point2& uv)
{
    if (texCoordCount >= texCoordCapacity) {
        texCoordCapacity = texCoordCount + texCoordCount / 2 + 8;
        Regrow(texCoords, texCoordCount, texCoordCapacity);
    }
    texCoords[texCoordCount] = uv;
    return texCoordCount++;
}

void SimpleSolid::AppendTexCoords(const float* uv, int n)
{
    if (n <= 0) return;
    if (texCoordCount + n > texCoordCapacity) {
        // The larger of the two sizes wins. With 100 stored and the array full, adding 10 gives
        // 158 entries, while adding 200 gives 300.
        texCoordCapacity = std::max(texCoordCount + texCoordCount / 2 + 8, texCoordCount + n);
        Regrow(texCoords, texCoordCount, texCoordCapacity);
    }
    for (int i = 0; i < n; i++) texCoords[texCoordCount + i] = Point2{uv[2 * i], uv[2 * i + 1]};
    texCoordCount += n;
}

// Grows only the arrays that are smaller than asked and never shrinks one. The counts stay as they
// are, so later appends fill the reserved room without moving the blocks.
void SimpleSolid::ReserveCapacity(int points, int edgesWanted, int facesWanted, int indices)
{
    if (points > pointCapacity) GrowPoints(points);
    if (edgesWanted > edgeCapacity) {
        // Rounds up to a multiple of 8, so 13 becomes 16.
        const int capacity = (edgesWanted + 7) & ~7;
        Regrow(edges, edgeCount, capacity);
        // The chain links are indexed by edge number, so they must have as many entries as the
        // edge array. The new ones are 0, the end of a chain.
        if (edgeLookupNext) RegrowFilled(edgeLookupNext, edgeCount, capacity, 0);
        edgeCapacity = capacity;
    }
    if (facesWanted > faceCapacity) {
        Regrow(faces, faceCount, facesWanted);
        faceCapacity = facesWanted;
    }
    if (indices > indexCapacity) {
        indexCapacity = indices;
        Regrow(indexPool, indexCount, indexCapacity);
    }
}

void SimpleSolid::ReserveTexCoords(int wanted)
{
    if (wanted <= texCoordCapacity) return;
    Regrow(texCoords, texCoordCount, wanted);
    texCoordCapacity = wanted;
}

// Returns the first of n consecutive pool entries set to 0. Callers that write every entry
// themselves can use ReserveUnsetIndices and save the fill.
int SimpleSolid::ReserveIndices(int n)
{
    const int first = ReserveUnsetIndices(n);
    std::fill(indexPool.get() + first, indexPool.get() + indexCount, 0);
    return first;
}

int SimpleSolid::ReserveUnsetIndices(int n)
{
    n = std::max(n, 0);
    if (indexCount + n >= indexCapacity) {
        // Small requests grow the pool by half, large ones by little more than they need: with
        // 1000 entries used, asking for 12 gives a capacity of 1520 and asking for 600 gives 1616.
        // The pool may move here, so keep indices into it across this call, not pointers.
        indexCapacity = n < indexCount / 2 ? indexCount + indexCount / 2 + 8 + n : indexCount + n + 16;
        Regrow(indexPool, indexCount, indexCapacity);
    }
    const int first = indexCount;
    indexCount += n;
    return first;
}

// ---- Edges ----

int SimpleSolid::FindOrAddEdge(int a, int b, bool noGrow)
{
    // A point outside the array gives 0, which no real edge has as its index.
    if (a < 0 || a >= pointCount || b < 0 || b >= pointCount) return 0;
    const int lo = std::min(a, b), hi = std::max(a, b);
    // The sign tells which way the caller runs along the stored edge: asking for 7 to 3 finds or
    // stores (3, 7) as edge e and returns -e.
    const int sign = a <= b ? 1 : -1;

    if (HasEdgeLookup()) {
        // Each edge hangs in the chain of its lower point only, so searching from lo is enough.
        // Link 0 ends the chain.
        for (int e = edgeLookupHeads[lo]; e > 0; e = edgeLookupNext[e])
            if (edges[e].p == lo && edges[e].q == hi) return sign * e;
    } else {
        for (int e = 1; e < edgeCount; e++)
            if (edges[e].p == lo && edges[e].q == hi) return sign * e;
    }

    // Room for the placeholder slot and the new edge.
    if (std::max(edgeCount, 1) + 1 > edgeCapacity) {
        // With noGrow set, a full array makes the call fail before anything has changed.
        if (noGrow) return 0;
        while (std::max(edgeCount, 1) + 1 > edgeCapacity) GrowEdges();
    }
    // The first edge of a mesh must get index 1, because 0 has no sign to carry a direction.
    if (edgeCount == 0) {
        edges[0] = SSEdge{};
        edgeCount = 1;
    }
    const int e = edgeCount++;
    edges[e] = SSEdge{lo, hi, 0};
    if (HasEdgeLookup()) {
        // Puts the new edge at the head of its chain. Without this a later lookup would miss it
        // and store the same edge twice.
        edgeLookupNext[e] = edgeLookupHeads[lo];
        edgeLookupHeads[lo] = e;
    }
    InvalidateGeometry();
    return sign * e;
}

int SimpleSolid::AddEdge(int a, int b)
{
    if (a < 0) return 0;
    return FindOrAddEdge(a, b, false);
}

// Also adds the edge between the two mirror points, but returns only the edge asked for. If both
// ends lie on the axis, the second call finds the same edge and adds nothing.
int SimpleSolid::AddMirroredEdge(int a, int b)
{
    const int edge = FindOrAddEdge(a, b, false);
    if (mirrored) {
        const int ma = GetMirrorPoint(a), mb = GetMirrorPoint(b);
        if (ma >= 0 && mb >= 0) FindOrAddEdge(ma, mb, false);
    }
    CheckConsistency();
    return edge;
}

// Searches without adding, and walks all edges rather than the lookup, so its cost grows with the
// edge count. Returns 0 when there is no such edge or both points are the same.
int SimpleSolid::FindSignedEdge(int a, int b) const
{
    if (a == b || a < 0 || b < 0 || a >= pointCount || b >= pointCount) return 0;
    const int lo = std::min(a, b), hi = std::max(a, b);
    for (int e = 1; e < edgeCount; e++)
        if (edges[e].p == lo && edges[e].q == hi) return a < b ? e : -e;
    return 0;
}

// Builds one linked list of edges per lower point, held in two arrays: heads by point, links by
// edge. If edges 1 and 2 are (2, 5) and (2, 7), heads[2] is 2, next[2] is 1 and next[1] is 0.
void SimpleSolid::BuildEdgeLookup()
{
    edgeLookupHeads.reset();
    edgeLookupNext.reset();
    RegrowFilled(edgeLookupHeads, 0, pointCapacity, 0);
    RegrowFilled(edgeLookupNext, 0, edgeCapacity, 0);
    for (int e = 1; e < edgeCount; e++) {
        const int p = edges[e].p;
        // An edge with a bad lower point has no chain to go in and is left out, so the heads are
        // never indexed outside their array.
        if (p < 0 || p >= pointCount) continue;
        edgeLookupNext[e] = edgeLookupHeads[p];
        edgeLookupHeads[p] = e;
    }
}

// ---- Faces ----

SSFaceBinormals& SimpleSolid::FaceBinormalsToWrite(int f)
{
    // The table may be shorter than the face list and is extended only when a face needs an entry.
    // Extending can move it, so earlier references into it are lost.
    if (size_t(f) >= faceBinormals.size()) faceBinormals.resize(size_t(f) + 1);
    return faceBinormals[size_t(f)];
}

void SimpleSolid::SetFaceMirror(int f, int32_t mirror)
{
    if (f < 0) return;
    if (size_t(f) >= faceMirrors.size()) {
        // A missing entry already means no mirror, so the table is not extended just to store -1.
        if (mirror == -1) return;
        faceMirrors.resize(size_t(f) + 1, -1);
    }
    faceMirrors[size_t(f)] = mirror;
}

void SimpleSolid::MoveFaceSideEntries(int from, int to)
{
    if (from == to) return;
    // An entry at either end is reason enough: if only the target has one, it must be overwritten
    // with what the source yields.
    if (size_t(from) < faceBinormals.size() || size_t(to) < faceBinormals.size()) {
        // Copied by value because FaceBinormalsToWrite may resize the vector and leave a reference
        // dangling.
        const SSFaceBinormals moved = FaceBinormals(from);
        FaceBinormalsToWrite(to) = moved;
    }
    SetFaceMirror(to, FaceMirror(from));
}

namespace {
template <typename T> void TrimToFaces(std::vector<T>& table, int faceCount)
{
    if (table.size() > size_t(std::max(faceCount, 0))) table.resize(size_t(std::max(faceCount, 0)));
    // Shrinking a vector keeps its memory; swapping with an empty one gives it back.
    if (table.empty()) std::vector<T>().swap(table);
}
} // namespace

void SimpleSolid::TrimFaceSideEntries()
{
    TrimToFaces(faceBinormals, faceCount);
    TrimToFaces(faceMirrors, faceCount);
}

int SimpleSolid::AppendFaceRecord(int material, uint32_t flags)
{
    if (faceCount >= faceCapacity) GrowFaces();
    const int f = faceCount++;
    SSFace& face = faces[f];
    face = SSFace{};
    // The side tables can still hold entries of an earlier face with this index, which the new
    // face must not inherit.
    if (size_t(f) < faceBinormals.size()) faceBinormals[size_t(f)] = SSFaceBinormals{};
    if (size_t(f) < faceMirrors.size()) faceMirrors[size_t(f)] = -1;
    face.flags = flags;
    // Kept as given: a reader may bind the slots after the faces.
    face.material = std::max(material, 0);
    return f;
}

void SSFaceBuilder::ReserveCorners(int n)
{
    if (n <= static_cast<int>(cornerPoints.size())) return;
    // Doubling keeps a long face's corners at constant cost each.
    const size_t size = std::max<size_t>(size_t(n), 2 * cornerPoints.size());
    cornerPoints.resize(size);
    cornerNormals.resize(size);
    cornerBinormals.resize(size);
    cornerTexCoords.resize(size);
}

// Appends the face record at once and starts an empty corner list; the corners reach the mesh only
// in CloseFace. Opening another face first discards those collected so far.
int SimpleSolid::OpenFace(int material, uint32_t flags)
{
    const int f = AppendFaceRecord(material, flags);
    theFaceBuilder.mesh = this;
    theFaceBuilder.faceIndex = f;
    theFaceBuilder.cornerCount = 0;
    theFaceBuilder.currentNormal = 0;
    theFaceBuilder.currentBinormal = 0;
    theFaceBuilder.currentTexCoord = 0;
    return f;
}

// Adds a corner with the builder's current normal, binormal and texture coordinate indices, which
// are 0 after OpenFace. A bad point is reported and skipped, so the face then has one corner
// fewer.
int SimpleSolid::VertexN(int point)
{
    if (!ValidPoint(point)) {
        ShowMessage("SimpleSolid::VertexN: Bad point index");
        return -1;
    }
    SSFaceBuilder& b = theFaceBuilder;
    if (b.cornerCount >= static_cast<int>(b.cornerPoints.size())) b.ReserveCorners(b.cornerCount + 1);
    b.cornerPoints[b.cornerCount] = point;
    b.cornerNormals[b.cornerCount] = b.currentNormal;
    b.cornerBinormals[b.cornerCount] = b.currentBinormal;
    b.cornerTexCoords[b.cornerCount] = b.currentTexCoord;
    b.cornerCount++;
    return point;
}

int SimpleSolid::CloseFace()
{
    SSFaceBuilder& b = theFaceBuilder;
    // Only the face opened last on this mesh can be closed, and only once.
    if (b.mesh != this || !ValidFace(b.faceIndex)) return -1;
    const int f = b.faceIndex;
    FinishFace(f, b.cornerCount, b.cornerPoints.data(), b.cornerNormals.data(), b.cornerBinormals.data(),
               b.cornerTexCoords.data());
    b.faceIndex++;
    return f;
}

int SimpleSolid::AddFace(int material, uint32_t flags, int corners, const int32_t* points, const int32_t* normals,
                         const int32_t* texCoords)
{
    // No binormals are passed in, so the flag is cleared; otherwise FinishFace would read them
    // through a null pointer.
    const int f = AppendFaceRecord(material, flags & ~FACE_HAS_BINORMALS);
    FinishFace(f, std::max(corners, 0), points, normals, nullptr, texCoords);
    return f;
}

void SimpleSolid::FinishFace(int f, int n, const int32_t* points, const int32_t* normals, const int32_t* binormals,
                             const int32_t* texCoords)
{
    const uint32_t flags = faces[f].flags;
    // The runs lie one after the other in the pool, reserved in one call.
    const int runs = 1 + ((flags & FACE_HAS_NORMALS) ? 1 : 0) + ((flags & FACE_HAS_BINORMALS) ? 1 : 0) +
                     ((flags & FACE_HAS_TEXCOORDS) ? 1 : 0);
    int next = ReserveUnsetIndices(n * runs); // every entry is written below
    const int faceBase = next;
    // Each run starts n entries after the one before. A quad with normals and texture coordinates
    // whose edges start at 100 has its normals at 104 and texture coordinates at 108. A run that
    // is not present gets -1.
    const int normalBase = (flags & FACE_HAS_NORMALS) ? (next += n) : -1;
    const int binormalBase = (flags & FACE_HAS_BINORMALS) ? (next += n) : -1;
    const int texCoordBase = (flags & FACE_HAS_TEXCOORDS) ? (next += n) : -1;
    for (int i = 0; i < n; i++) {
        // Edge i runs from corner i to the next, and the last one returns to corner 0, so n points
        // give n edges. A bad point leaves a 0 here.
        indexPool[faceBase + i] = FindOrAddEdge(points[i], points[i + 1 < n ? i + 1 : 0], false);
        if (normalBase >= 0) indexPool[normalBase + i] = normals[i];
        if (binormalBase >= 0) indexPool[binormalBase + i] = binormals[i];
        if (texCoordBase >= 0) indexPool[texCoordBase + i] = texCoords[i];
    }
    SSFace& face = faces[f];
    face.faceBase = faceBase;
    face.normalBase = normalBase;
    if (binormalBase >= 0) FaceBinormalsToWrite(f).base = binormalBase;
    face.texCoordBase = texCoordBase;
    face.edgeCount = n;
    smoothCacheStale = 1;
}
