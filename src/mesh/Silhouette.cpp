// The silhouette of a mesh as seen from a light, written as closed loops into
// a shadow-volume draw list.
#include "mesh/SimpleSolid.h"

#include "mesh/ShapeDrawList.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

namespace {

// 1 / sqrt(x) from the bit-pattern start value and two Newton steps; the
// drawn volumes need no more.
float ApproxInverseSqrt(float x)
{
    uint32_t bits;
    std::memcpy(&bits, &x, sizeof bits);
    bits = 0x5F375A00u - (bits >> 1);
    float y;
    std::memcpy(&y, &bits, sizeof y);
    y = y * (1.5f - 0.5f * x * y * y);
    y = y * (1.5f - 0.5f * x * y * y);
    return y;
}

Point3 ApproxUnit(const Point3& d) { return d * ApproxInverseSqrt(d.LengthSquared()); }

// One silhouette edge on its way into a loop; -1 where there is no value.
struct SilhouetteRecord {
    int32_t start = -1;
    int32_t end = -1;
    int32_t uses = -1;
    int32_t next = -1;
    int32_t visited = -1;
    int32_t spare = -1;
};

} // namespace

int SimpleSolid::BuildSilhouette(ShapeDrawList& list, const Point3& light, const Float4x4& matrix, bool pointLight)
{
    if (pointCount <= 0) return 0;

    // 1. The points under the matrix stand in for the mesh's own while the face
    // normals are worked out; points and normals are put back afterwards.
    MeshBlock<Point3> moved = AllocateBlock<Point3>(pointCount + 1);
    for (int i = 0; i < pointCount; i++) moved[i] = matrix.TransformPoint(points[i]);
    const std::vector<Point3> savedNormals(normals.get(), normals.get() + std::max(normalCount, 0));
    std::vector<std::pair<uint32_t, int32_t>> savedFaceNormals(faceCount);
    for (int f = 0; f < faceCount; f++)
        savedFaceNormals[f] = {faces[f].flags & FACE_HAS_FACE_NORMAL, faces[f].normalIndex};

    std::swap(points, moved);
    ComputeFaceNormals();
    std::vector<Point3> faceNormals(faceCount);
    for (int f = 0; f < faceCount; f++)
        if ((faces[f].flags & FACE_HAS_FACE_NORMAL) && faces[f].normalIndex >= 0 && faces[f].normalIndex < normalCount)
            faceNormals[f] = normals[faces[f].normalIndex];
    const std::vector<Point3> centroids = pointLight ? ComputeFaceCentroids() : std::vector<Point3>{};
    std::swap(points, moved);

    normalCount = static_cast<int32_t>(savedNormals.size());
    std::copy(savedNormals.begin(), savedNormals.end(), normals.get());
    for (int f = 0; f < faceCount; f++) {
        faces[f].flags = (faces[f].flags & ~FACE_HAS_FACE_NORMAL) | savedFaceNormals[f].first;
        faces[f].normalIndex = savedFaceNormals[f].second;
    }

    // 2. Facing: FACE_MARK on the faces turned away from the light.
    const Point3 direction = pointLight ? Point3{} : ApproxUnit(light);
    for (int f = 0; f < faceCount; f++) {
        const float side = pointLight ? Dot(centroids[f] - light, faceNormals[f]) : Dot(direction, faceNormals[f]);
        if (side >= 0.0f)
            faces[f].flags |= FACE_MARK;
        else
            faces[f].flags &= ~FACE_MARK;
    }
    auto marked = [this](int f) { return (faces[f].flags & FACE_MARK) != 0; };

    // 3. Silhouette edges: border edges, and edges between a marked and an
    // unmarked face. An edge on no face keeps its bit and takes no part.
    std::vector<int32_t> first, second, uses;
    BuildEdgeFaceTable(first, second, uses);
    std::vector<int32_t> silhouette;
    bool border = false;
    for (int e = 1; e < edgeCount; e++) {
        edges[e].flags &= ~EDGE_SILHOUETTE_WORK;
        if (uses[e] == 0) continue;
        bool on = false;
        if (uses[e] == 1) {
            on = true;
            border = true;
        } else if (uses[e] == 2 && second[e] >= 0) {
            on = marked(first[e]) != marked(second[e]);
        }
        if (on) {
            edges[e].flags |= EDGE_SILHOUETTE;
            silhouette.push_back(e);
        } else {
            edges[e].flags &= ~EDGE_SILHOUETTE;
        }
    }

    // 4. Records directed the way a marked face runs along each edge (a border
    // edge of an unmarked face the other way), so every loop runs round the
    // marked faces. With a border, an edge between the two kinds of face lies
    // on the outline of both and is used twice.
    std::vector<SilhouetteRecord> records(std::max(edgeCount, 1));
    for (int e : silhouette) {
        const bool borderEdge = uses[e] == 1;
        const int f = borderEdge || marked(first[e]) ? first[e] : second[e];
        const int corner = FindCornerOfEdge(f, e);
        int start = 0, end = 0;
        if (corner < 0 || !GetSignedEdgePoints(FaceEdgeAt(f, corner), start, end)) continue;
        if (borderEdge && !marked(f)) std::swap(start, end);
        SilhouetteRecord& r = records[e];
        r.start = start;
        r.end = end;
        r.uses = borderEdge || !border ? 1 : 2;
        r.visited = 0;
    }

    // 5. Loops: follow each record's end point to the first record that starts
    // there and has a use left, until a record comes round again.
    std::vector<int32_t> entries, links;
    BuildPointEdgeLists(entries, links);
    auto following = [&](int point) {
        if (!ValidPoint(point)) return -1;
        for (int at = point; at >= 0; at = links[at]) {
            const int e = std::abs(entries[at]);
            if (e == 0) break;
            if (records[e].uses > 0 && records[e].start == point) return e;
        }
        return -1;
    };
    std::vector<int32_t> chain;
    for (size_t cursor = 0; cursor < silhouette.size();) {
        const int r0 = silhouette[cursor];
        if (records[r0].uses <= 0) {
            cursor++;
            continue;
        }
        chain.assign(1, r0);
        records[r0].visited = 1;
        int closing = -1;
        for (int current = r0;;) {
            const int next = following(records[current].end);
            if (next < 0) break;
            records[current].next = next;
            if (records[next].visited == 1) {
                closing = next;
                break;
            }
            records[next].visited = 1;
            chain.push_back(next);
            current = next;
        }
        for (int r : chain) records[r].visited = 0;
        // An outline that does not close ends the loops.
        if (closing < 0) break;

        const int loop = list.AddLoop(light, !pointLight);
        int r = closing;
        do {
            if (list.vertexCount >= list.vertexCapacity) list.GrowVertices();
            const Point3& position = moved[records[r].start];
            list.positions[list.vertexCount] = position;
            list.directions[list.vertexCount] = pointLight ? ApproxUnit(position - light) : light;
            list.vertexCount++;
            list.loops[loop].vertexCount++;
            records[r].uses--;
            r = records[r].next;
        } while (r != closing);
        list.loopCount++;
    }
    return static_cast<int>(silhouette.size());
}
