// The normals update after some points moved: only the faces at the moved
// points, the edges of those faces and the points of those faces are looked
// at again, with the rules of the whole pass (MeshNormals.cpp), so that the
// corner normals come out as ComputeNormals would make them.
#include "mesh/SimpleSolid.h"

#include "foundation/Parallel.h"

#include <algorithm>
#include <cmath>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace {

// A point move touching more than this share of the points is cheaper as
// one whole (parallel) pass.
constexpr int kLocalShare = 8;

// The corner's start point, -1 when the corner names no edge.
inline int CornerStart(const SimpleSolid& mesh, int at)
{
    const int e = at >= 0 && at < mesh.indexCount ? mesh.indexPool[at] : 0;
    const int index = std::abs(e);
    if (index < 1 || index >= mesh.edgeCount) return -1;
    return e > 0 ? mesh.edges[index].p : mesh.edges[index].q;
}

// The faces with a corner at a point the test accepts, in face order.
template <typename Test>
std::vector<int32_t> FacesAt(const SimpleSolid& mesh, const Test& test)
{
    std::mutex guard;
    std::vector<std::pair<int64_t, std::vector<int32_t>>> parts;
    ParallelFor(mesh.faceCount, [&](int64_t begin, int64_t end) {
        std::vector<int32_t> found;
        for (int f = int(begin); f < int(end); f++) {
            const SSFace& face = mesh.faces[f];
            for (int k = 0; k < face.edgeCount; k++) {
                const int p = CornerStart(mesh, face.faceBase + k);
                if (p >= 0 && p < mesh.pointCount && test(p)) {
                    found.push_back(f);
                    break;
                }
            }
        }
        std::lock_guard<std::mutex> lock(guard);
        parts.emplace_back(begin, std::move(found));
    });
    std::sort(parts.begin(), parts.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    std::vector<int32_t> faces;
    for (auto& part : parts) faces.insert(faces.end(), part.second.begin(), part.second.end());
    return faces;
}

} // namespace

void SimpleSolid::UpdateNormalsAroundPoints(const int32_t* moved, int count)
{
    if (count <= 0 || !moved) return;
    if (needsBinormals || binormalCount > 0 || int64_t(count) * kLocalShare > pointCount) {
        ComputeNormals();
        return;
    }
    // 1: moved; 2: a corner of a face at a moved point.
    std::vector<uint8_t> mark(static_cast<size_t>(pointCount), 0);
    for (int i = 0; i < count; i++)
        if (ValidPoint(moved[i])) mark[size_t(moved[i])] = 1;
    const std::vector<int32_t> changed = FacesAt(*this, [&](int p) { return mark[size_t(p)] == 1; });

    for (int f : changed)
        for (int k = 0; k < faces[f].edgeCount; k++) {
            const int p = CornerStart(*this, faces[f].faceBase + k);
            if (p >= 0 && p < pointCount && mark[size_t(p)] == 0) mark[size_t(p)] = 2;
        }

    // The points whose corner normals may change, and the faces around them.
    std::vector<int32_t> around;
    std::unordered_map<int32_t, int32_t> local;
    for (int f : changed)
        for (int k = 0; k < faces[f].edgeCount; k++) {
            const int p = CornerStart(*this, faces[f].faceBase + k);
            if (p >= 0 && p < pointCount && local.emplace(p, int32_t(around.size())).second) around.push_back(p);
        }
    const std::vector<int32_t> ring = FacesAt(*this, [&](int p) { return mark[size_t(p)] != 0; });

    // New faces (and copies sharing a slot or run with another) get a normal
    // slot and a corner run of their own; a face of the ring whose corners
    // elsewhere lack normals needs the whole pass.
    std::vector<uint8_t> isChanged(ring.size(), 0);
    {
        size_t c = 0;
        for (size_t r = 0; r < ring.size(); r++) {
            while (c < changed.size() && changed[c] < ring[r]) c++;
            isChanged[r] = c < changed.size() && changed[c] == ring[r];
        }
    }
    std::unordered_map<int32_t, int32_t> slotOwner, runOwner;
    int needed = 0;
    std::vector<int32_t> needRun;
    for (size_t r = 0; r < ring.size(); r++) {
        const int f = ring[r];
        SSFace& face = faces[f];
        if (face.edgeCount < 3 || face.faceBase < 0 || face.faceBase + face.edgeCount > indexCount) {
            ComputeNormals();
            return;
        }
        const bool slotOk = (face.flags & FACE_HAS_FACE_NORMAL) && face.normalIndex >= 0 &&
                            face.normalIndex < normalCount && slotOwner.emplace(face.normalIndex, f).second;
        if (!slotOk) face.flags &= ~FACE_HAS_FACE_NORMAL;
        const bool runOk = (face.flags & FACE_HAS_NORMALS) && face.normalBase >= 0 &&
                           face.normalBase + face.edgeCount <= indexCount && runOwner.emplace(face.normalBase, f).second;
        if (runOk) continue;
        if (!isChanged[r]) {
            ComputeNormals();
            return;
        }
        needRun.push_back(f);
        needed += face.edgeCount;
    }
    for (int f : changed) ComputeFaceNormal(f);
    for (int f : ring)
        if (!(faces[f].flags & FACE_HAS_FACE_NORMAL)) ComputeFaceNormal(f);
    if (needed > 0) ReserveCapacity(0, 0, 0, indexCount + needed + 1);
    for (int f : needRun) {
        SSFace& face = faces[f];
        face.normalBase = indexCount;
        indexCount += face.edgeCount;
        std::fill(indexPool.get() + face.normalBase, indexPool.get() + face.normalBase + face.edgeCount,
                  face.normalIndex);
        face.flags |= FACE_HAS_NORMALS;
    }

    // The edges of the changed faces take their kind again: their first and
    // second faces and their uses all lie in the ring (faces in order).
    struct EdgeFaces {
        int32_t first = -1, second = -1, uses = 0;
    };
    std::unordered_map<int32_t, EdgeFaces> edgeFaces;
    for (int f : changed)
        for (int k = 0; k < faces[f].edgeCount; k++) {
            const int e = EdgeIndex(indexPool[faces[f].faceBase + k]);
            if (e) edgeFaces.emplace(e, EdgeFaces{});
        }
    std::vector<std::vector<int32_t>> fans(around.size());
    for (int f : ring) {
        const SSFace& face = faces[f];
        for (int k = 0; k < face.edgeCount; k++) {
            const int at = face.faceBase + k;
            const int p = CornerStart(*this, at);
            if (p >= 0 && p < pointCount && mark[size_t(p)] != 0) {
                const auto it = local.find(p);
                if (it != local.end()) fans[size_t(it->second)].push_back(f);
            }
            const int e = EdgeIndex(indexPool[at]);
            const auto it = e ? edgeFaces.find(e) : edgeFaces.end();
            if (it == edgeFaces.end()) continue;
            EdgeFaces& ef = it->second;
            ef.uses++;
            if (ef.first < 0) ef.first = f;
            else if (ef.first != f && ef.second < 0) ef.second = f;
        }
    }
    const double c = std::cos(smoothingAngle * 3.14159265358979 / 180.0);
    for (const auto& [e, ef] : edgeFaces) {
        const uint32_t kind = EdgeKindOf(e, ef.uses, ef.first, ef.second, c);
        edges[e].flags = (edges[e].flags & ~EDGE_KIND) | (kind << EDGE_KIND_SHIFT);
    }

    // Each point's fan grouped by its smooth edges as the whole pass groups
    // it: the fan's first face, then from its last down.
    auto smooth = [this](int e) {
        return ((edges[std::abs(e)].flags & EDGE_KIND) >> EDGE_KIND_SHIFT) == EDGE_KIND_SMOOTH;
    };
    std::vector<int32_t> order, incoming, outgoing, corner, group, parent;
    std::vector<int32_t> used;
    for (size_t i = 0; i < around.size(); i++) {
        const int p = around[i];
        const std::vector<int32_t>& fan = fans[i];
        if (fan.empty()) continue;
        order.clear();
        order.push_back(fan[0]);
        for (size_t r = fan.size() - 1; r > 0; r--) order.push_back(fan[r]);
        const int n = int(order.size());
        incoming.assign(size_t(n), 0);
        outgoing.assign(size_t(n), 0);
        corner.assign(size_t(n), -1);
        group.assign(size_t(n), -1);
        parent.resize(size_t(n));
        for (int j = 0; j < n; j++) {
            const SSFace& face = faces[order[size_t(j)]];
            for (int k = 0; k < face.edgeCount; k++) {
                const int e = indexPool[face.faceBase + k];
                const int index = EdgeIndex(e);
                if (!index) continue;
                const int start = e > 0 ? edges[index].p : edges[index].q;
                const int end = e > 0 ? edges[index].q : edges[index].p;
                if (end == p && incoming[size_t(j)] == 0) incoming[size_t(j)] = e;
                if (start == p && outgoing[size_t(j)] == 0) {
                    outgoing[size_t(j)] = e;
                    corner[size_t(j)] = k;
                }
            }
            // A face open at the point: the whole pass reports it; leave it to that.
            if (incoming[size_t(j)] == 0 || outgoing[size_t(j)] == 0) {
                ComputeNormals();
                return;
            }
        }
        auto root = [&](int j) {
            while (parent[size_t(j)] != j) j = parent[size_t(j)] = parent[size_t(parent[size_t(j)])];
            return j;
        };
        for (int j = 0; j < n; j++) parent[size_t(j)] = j;
        for (int j = 0; j < n; j++)
            for (int k = j + 1; k < n; k++) {
                const bool chained = (std::abs(incoming[size_t(k)]) == std::abs(outgoing[size_t(j)]) &&
                                      smooth(incoming[size_t(k)])) ||
                                     (std::abs(outgoing[size_t(k)]) == std::abs(incoming[size_t(j)]) &&
                                      smooth(outgoing[size_t(k)]));
                if (!chained) continue;
                const int a = root(j), b = root(k);
                if (a != b) parent[size_t(std::max(a, b))] = std::min(a, b);
            }
        int groups = 0;
        for (int j = 0; j < n; j++) {
            const int r = root(j);
            group[size_t(j)] = r == j ? groups++ : group[size_t(r)];
        }
        // Each group keeps the slot its first corner had when no other group
        // of the point took it and it is no face's own normal; else a new one.
        used.clear();
        for (int g = 0; g < groups; g++) {
            double sx = 0, sy = 0, sz = 0;
            int slot = -1;
            for (int j = 0; j < n; j++) {
                if (group[size_t(j)] != g) continue;
                const SSFace& face = faces[order[size_t(j)]];
                if (slot < 0) slot = indexPool[face.normalBase + corner[size_t(j)]];
                Point3 v;
                if (!StoredFaceNormal(order[size_t(j)], v)) continue;
                sx += v.x;
                sy += v.y;
                sz += v.z;
            }
            bool fresh = slot < 0 || slot >= normalCount || std::find(used.begin(), used.end(), slot) != used.end();
            for (int j = 0; j < n && !fresh; j++)
                fresh = (faces[order[size_t(j)]].flags & FACE_HAS_FACE_NORMAL) && faces[order[size_t(j)]].normalIndex == slot;
            const double length2 = sx * sx + sy * sy + sz * sz;
            Point3 result{1.0f, 0.0f, 0.0f};
            if (length2 > 0.0) {
                const double scale = 1.0 / std::sqrt(length2);
                result = Point3{float(sx * scale), float(sy * scale), float(sz * scale)};
            }
            if (fresh) slot = AddNormal(result);
            else normals[slot] = result;
            used.push_back(slot);
            for (int j = 0; j < n; j++)
                if (group[size_t(j)] == g) indexPool[faces[order[size_t(j)]].normalBase + corner[size_t(j)]] = slot;
        }
    }
    InvalidateGeometry();
}
