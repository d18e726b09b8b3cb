// Closing a short loop of open edges with a face (CloseLoop.cpp).
#include "mesh/SimpleSolid.h"

#include <algorithm>
#include <vector>

int SimpleSolid::CloseLoopAtEdge(int signedEdge, int)
{
    const int edge = signedEdge < 0 ? -signedEdge : signedEdge;
    if (edge < 1 || edge >= edgeCount) return 0;
    std::vector<int32_t> first, second, uses;
    BuildEdgeFaceTable(first, second, uses);
    const auto open = [&](int e) { return e >= 1 && e < edgeCount && uses[e] < 2; };
    if (!open(edge)) return 0;

    // The shortest path of open edges from b back to a, not through the
    // edge itself: at most six edges, so the loop has at most seven.
    constexpr int kMaxLoop = 7;
    const int a = edges[edge].p, b = edges[edge].q;
    std::vector<std::vector<int32_t>> around(pointCount);
    for (int e = 1; e < edgeCount; e++)
        if (e != edge && open(e)) {
            around[edges[e].p].push_back(edges[e].q);
            around[edges[e].q].push_back(edges[e].p);
        }
    std::vector<int32_t> from(pointCount, -1), depth(pointCount, -1);
    std::vector<int32_t> queue{b};
    depth[b] = 0;
    for (size_t i = 0; i < queue.size() && depth[a] < 0; i++) {
        const int p = queue[i];
        if (depth[p] >= kMaxLoop - 1) continue;
        for (int q : around[p])
            if (depth[q] < 0) {
                depth[q] = depth[p] + 1;
                from[q] = p;
                queue.push_back(q);
            }
    }
    if (depth[a] < 2) return 0;  // no loop, or only the edge doubled
    std::vector<int32_t> loop;   // a, b, ..., back towards a
    for (int p = a; p != b; p = from[p]) loop.push_back(p);
    loop.push_back(b);
    // loop runs a, ..., b along the path; the edge closes b -> a. Wind the
    // face against the one face already on any of its edges.
    const int n = static_cast<int>(loop.size());
    int material = 0;
    bool reverse = false;
    for (int i = 0; i < n; i++) {
        const int p = loop[i], q = loop[(i + 1) % n];
        const int e = FindSignedEdge(p, q);
        const int unsignedEdge = e < 0 ? -e : e;
        if (unsignedEdge == 0 || uses[unsignedEdge] != 1) continue;
        const int f = first[unsignedEdge];
        material = faces[f].material;
        const int corner = FindCornerOfPoint(f, p);
        // The existing face runs p -> q: the new one must run q -> p.
        reverse = corner >= 0 && GetFacePoint(f, (corner + 1) % faces[f].edgeCount) == q;
        break;
    }
    if (reverse) std::reverse(loop.begin(), loop.end());

    // In a mirrored mesh the loop's image is open too (the mirror edge of the
    // new edge was made with it) and gets the mirror face, wound the other
    // way; a loop that is its own image (across the mirror plane) gets one
    // face that is its own mirror face. When the image cannot be closed (a
    // point without a counterpart, or an image edge that is missing, shared
    // with the loop or already between two faces) nothing is closed, so the
    // two sides never disagree.
    std::vector<int32_t> image;
    bool ownImage = false;
    if (mirrored) {
        image.resize(n);
        ownImage = true;
        for (int i = 0; i < n; i++) {
            image[i] = GetMirrorPoint(loop[i]);
            if (image[i] < 0) return 0;
            ownImage = ownImage && std::find(loop.begin(), loop.end(), image[i]) != loop.end();
        }
        if (!ownImage) {
            std::vector<int32_t> loopEdges(n);
            for (int i = 0; i < n; i++) {
                const int e = FindSignedEdge(loop[i], loop[(i + 1) % n]);
                loopEdges[i] = e < 0 ? -e : e;
            }
            for (int i = 0; i < n; i++) {
                const int e = FindSignedEdge(image[i], image[(i + 1) % n]);
                const int u = e < 0 ? -e : e;
                if (!open(u) || std::find(loopEdges.begin(), loopEdges.end(), u) != loopEdges.end()) return 0;
            }
            std::reverse(image.begin(), image.end());
        }
    }
    const int face = AddFace(material, 0, n, loop.data(), nullptr, nullptr);
    if (mirrored && face >= 0) {
        if (ownImage) {
            SetMirrorFacePair(face, face);
        } else {
            const int mirrorFace = AddFace(material, 0, n, image.data(), nullptr, nullptr);
            SetMirrorFacePair(face, mirrorFace);
        }
    }
    InvalidateGeometry();
    MarkFaceDisplay();
    CheckConsistency();
    return face >= 0 ? 1 : 0;
}
