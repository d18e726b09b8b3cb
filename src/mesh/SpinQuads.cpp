// Spinning the edge between two quads to the next diagonal of their hexagon.
#include "foundation/OperationProgress.h"
#include "mesh/SimpleSolid.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

// A quad's corners with their per-corner entries.
struct QuadCorners {
    int point[4], normal[4], binormal[4], texCoord[4];

    void Reverse()
    {
        std::reverse(point, point + 4);
        std::reverse(normal, normal + 4);
        std::reverse(binormal, binormal + 4);
        std::reverse(texCoord, texCoord + 4);
    }
};

// Corner i of the hexagon: which quad and which of its corners.
struct HexCorner {
    const QuadCorners* quad;
    int corner;
};

} // namespace

int SimpleSolid::SpinQuads()
{
    ClearMarks();
    BuildEdgeLookup();
    std::vector<int32_t> first, second, uses;
    BuildEdgeFaceTable(first, second, uses);

    auto selectedEdgesOf = [this](int f) {
        int count = 0;
        for (int k = 0; k < faces[f].edgeCount; k++) {
            const int e = EdgeIndex(FaceEdgeAt(f, k));
            if (e != 0 && (edges[e].flags & EDGE_SELECTED)) count++;
        }
        return count;
    };
    auto readQuad = [this](int f, QuadCorners& q) {
        for (int k = 0; k < 4; k++) {
            q.point[k] = GetFacePoint(f, k);
            q.normal[k] = std::max(GetFaceCornerNormal(f, k), 0);
            q.binormal[k] = std::max(GetFaceCornerBinormal(f, k), 0);
            q.texCoord[k] = std::max(GetFaceCornerTexCoord(f, k), 0);
        }
    };

    const int oldEdges = edgeCount;
    std::vector<int32_t> diagonals; // point pairs
    for (int e = 1; e < oldEdges; e++) {
        // Stopped by the user: the caller puts back the mesh it copied.
        if (!ProgressTick()) return 0;
        if (!(edges[e].flags & EDGE_SELECTED) || uses[e] != 2 || second[e] < 0) continue;
        const int fa = first[e], fb = second[e];
        if (faces[fa].edgeCount != 4 || faces[fb].edgeCount != 4) continue;
        if (selectedEdgesOf(fa) != 1 || selectedEdgesOf(fb) != 1) continue;
        if (mirrored && (IsMirrorTwin(edges[e].p) || IsMirrorTwin(edges[e].q) || IsAxisEdge(e))) continue;

        QuadCorners a, b;
        readQuad(fa, a);
        readQuad(fb, b);
        const int ka = FindCornerOfEdge(fa, e), kb = FindCornerOfEdge(fb, e);
        if (ka < 0 || kb < 0) continue;
        // Both quads run along e the same way: take the second backwards.
        if ((FaceEdgeAt(fa, ka) > 0) == (FaceEdgeAt(fb, kb) > 0)) b.Reverse();

        // h0..h3 round the first quad with e from h3 to h0, then the two
        // corners of the second quad off e, walking on round the outline.
        HexCorner h[6];
        for (int i = 0; i < 4; i++) h[i] = HexCorner{&a, (ka + 1 + i) % 4};
        // The second quad runs along e the other way, from h0 to h3.
        const int h0 = a.point[h[0].corner], h3 = a.point[h[3].corner];
        int at = -1;
        for (int k = 0; k < 4; k++)
            if (b.point[k] == h0 && b.point[(k + 1) % 4] == h3) at = k;
        if (at < 0) continue;
        h[4] = HexCorner{&b, (at + 2) % 4};
        h[5] = HexCorner{&b, (at + 3) % 4};
        auto P = [&h](int i) { return h[(i + 6) % 6].quad->point[h[(i + 6) % 6].corner]; };

        int m = 0;
        for (int i = 1; i < 6; i++)
            if (P(i) < P(m)) m = i;
        const bool toH4 = P(m + 1) < P(m - 1);
        const int quads[2][4] = {{0, 1, 4, 5}, {1, 2, 3, 4}};
        const int otherQuads[2][4] = {{0, 1, 2, 5}, {2, 3, 4, 5}};
        const auto& chosen = toH4 ? quads : otherQuads;

        edges[e].flags |= EDGE_MARK;
        const int mirrorEdge = mirrored ? GetMirrorEdge(e) : 0;
        if (mirrorEdge > 0) edges[mirrorEdge].flags |= EDGE_MARK;
        const uint32_t flags = faces[fa].flags;
        const int material = faces[fa].material;
        for (const auto& quad : chosen) {
            const int made = OpenFace(material, flags);
            for (int i : quad) {
                const HexCorner& c = h[i];
                theFaceBuilder.currentNormal = c.quad->normal[c.corner];
                theFaceBuilder.currentBinormal = c.quad->binormal[c.corner];
                theFaceBuilder.currentTexCoord = c.quad->texCoord[c.corner];
                VertexN(c.quad->point[c.corner]);
            }
            CloseFace();
            if (!mirrored) continue;
            // The image runs the other way round.
            const int image = OpenFace(material, flags);
            for (int j = 3; j >= 0; j--) {
                const HexCorner& c = h[quad[j]];
                theFaceBuilder.currentNormal = c.quad->normal[c.corner];
                theFaceBuilder.currentBinormal = c.quad->binormal[c.corner];
                theFaceBuilder.currentTexCoord = c.quad->texCoord[c.corner];
                VertexN(std::max(GetMirrorPoint(c.quad->point[c.corner]), 0));
            }
            CloseFace();
            SetMirrorFacePair(made, image);
        }
        diagonals.push_back(toH4 ? P(1) : P(2));
        diagonals.push_back(toH4 ? P(4) : P(5));
    }
    const int spun = static_cast<int>(diagonals.size() / 2);
    if (spun == 0) return 0;

    DeselectAllPoints();
    DeselectAllEdges();
    DeselectAllFaces();
    for (size_t i = 0; i < diagonals.size(); i += 2) SelectEdgeBetween(diagonals[i], diagonals[i + 1]);
    DeleteEdges(true, false, 0);
    ClearMarks();
    FixNormals();
    ComputeNormals();
    return spun;
}

int SimpleSolid::SpinQuadsCommand(const Float4x4& /*placement*/, int /*argument*/) { return SpinQuads(); }
