// One smoothing step: every n-sided face becomes n quads around a face point,
// with semi-sharp edges (rounding levels) and a tension blend towards a plain
// linear split.
#include "mesh/SimpleSolid.h"

#include "app/Messages.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

int RoundLevel(uint32_t flags) { return static_cast<int>((flags & EDGE_ROUND_LEVEL) >> EDGE_ROUND_LEVEL_SHIFT); }

void SetRoundLevel(SSEdge& edge, int level)
{
    level = std::clamp(level, 0, 7);
    edge.flags = (edge.flags & ~EDGE_ROUND_LEVEL) | (static_cast<uint32_t>(level) << EDGE_ROUND_LEVEL_SHIFT);
}

} // namespace

// A subdivided quad holds some 200 bytes (the face, two edges, a point, its
// corners and normals), and the step before it a quarter as many faces: about
// 2 GB at the limit, 8 million faces, far beyond what the views draw at an
// interactive rate. Beyond it a build would only end in running out of memory.
int64_t theSubdivisionFaceBudget = int64_t(8) << 20;

int64_t SimpleSolid::SubdividedFaceCount(int steps) const
{
    if (steps < 1) return faceCount;
    int64_t faces = 0;
    for (int f = 0; f < faceCount; f++) faces += std::max(this->faces[f].edgeCount, 0);
    for (int step = 1; step < steps; step++) {
        if (faces > INT64_MAX / 4) return INT64_MAX;
        faces *= 4;
    }
    return faces;
}

int SimpleSolid::StepsWithinFaceBudget(int steps) const
{
    int allowed = 0;
    while (allowed < steps && SubdividedFaceCount(allowed + 1) <= theSubdivisionFaceBudget) allowed++;
    return allowed;
}

std::unique_ptr<SimpleSolid> SimpleSolid::Subdivide(float tension) const
{
    auto out = std::make_unique<SimpleSolid>();

    // Same slots, same numbering.
    if (materialCount > 0) {
        out->ReserveMaterials(materialCount - 1);
        for (int slot = 0; slot < materialCount; slot++) {
            out->materials[slot] = materials[slot];
            out->materialNames[slot] = materialNames[slot];
        }
    }
    out->needsBinormals = needsBinormals;

    // Old texture coordinates keep their indices.
    for (int i = 0; i < texCoordCount; i++) out->AddTexCoord(texCoords[i]);

    std::vector<int32_t> first, second, uses;
    BuildEdgeFaceTable(first, second, uses);

    // Each face's corners in one run: where a face's corners start.
    std::vector<int32_t> cornerStart(faceCount + 1, 0);
    for (int f = 0; f < faceCount; f++) cornerStart[f + 1] = cornerStart[f] + std::max(faces[f].edgeCount, 0);

    // Every array is sized once: one point per face, edge and vertex, one quad
    // per corner, and per quad four edges at most and its pool runs.
    const int corners = cornerStart[faceCount];
    int texturedCorners = 0;
    for (int f = 0; f < faceCount; f++)
        if (faces[f].flags & FACE_HAS_TEXCOORDS) texturedCorners += std::max(faces[f].edgeCount, 0);
    out->ReserveCapacity(faceCount + std::max(edgeCount, 0) + pointCount, 2 * edgeCount + corners + 1, corners,
                         4 * (corners + texturedCorners));

    // Face points, and the texture coordinates of the edge midpoints and the centre.
    std::vector<int32_t> facePoint(faceCount, -1);
    // (Only faces with texture coordinates read these.)
    const bool textured = texturedCorners > 0;
    std::vector<int32_t> centreTexCoord(textured ? faceCount : 0, -1);
    std::vector<int32_t> cornerMidTexCoord(textured ? corners : 0, -1);
    // Per edge, per direction (0 forward, 1 backward) the midpoint coordinate.
    std::vector<int32_t> edgeMidTexCoord(textured ? 2 * static_cast<size_t>(std::max(edgeCount, 0)) : 0, -1);
    for (int f = 0; f < faceCount; f++) {
        const int n = faces[f].edgeCount;
        Point3 sum;
        int count = 0;
        for (int k = 0; k < n; k++) {
            const int p = GetFacePoint(f, k);
            if (!ValidPoint(p)) continue;
            sum += points[p];
            count++;
        }
        if (count == 0) continue;
        facePoint[f] = out->AddPoint(sum / static_cast<float>(count));

        if (!(faces[f].flags & FACE_HAS_TEXCOORDS) || GetFaceCornerTexCoord(f, 0) < 0) continue;
        Point2 centre;
        for (int k = 0; k < n; k++) {
            Point2 a, b;
            GetTexCoord(GetFaceCornerTexCoord(f, k), a);
            GetTexCoord(GetFaceCornerTexCoord(f, (k + 1) % n), b);
            centre += a;
            const Point2 mid = (a + b) * 0.5f;
            const int signedEdge = FaceEdgeAt(f, k);
            const int e = EdgeIndex(signedEdge);
            const int dir = signedEdge > 0 ? 0 : 1;
            int index = -1;
            if (e != 0) {
                const int other = edgeMidTexCoord[2 * e + (1 - dir)];
                if (other >= 0 && out->texCoords[other].x == mid.x && out->texCoords[other].y == mid.y) index = other;
            }
            if (index < 0) index = out->AddTexCoord(mid);
            if (e != 0) edgeMidTexCoord[2 * e + dir] = index;
            cornerMidTexCoord[cornerStart[f] + k] = index;
        }
        centreTexCoord[f] = out->AddTexCoord(centre * (1.0f / static_cast<float>(n)));
    }

    // Edge points, in edge order; an edge of more than two faces gets none.
    std::vector<int32_t> edgePoint(std::max(edgeCount, 0), -1);
    std::vector<Point3> edgePosition(std::max(edgeCount, 0));
    for (int e = 1; e < edgeCount; e++) {
        if (uses[e] > 2 || !ValidPoint(edges[e].p) || !ValidPoint(edges[e].q)) continue;
        const Point3 mid = (points[edges[e].p] + points[edges[e].q]) * 0.5f;
        Point3 at = mid;
        if (uses[e] == 2 && second[e] >= 0 && RoundLevel(edges[e].flags) == 0 && facePoint[first[e]] >= 0 &&
            facePoint[second[e]] >= 0) {
            at = (points[edges[e].p] + points[edges[e].q] + out->points[facePoint[first[e]]] +
                  out->points[facePoint[second[e]]]) *
                 0.25f;
        }
        edgePosition[e] = at;
    }

    // The edges at each point.
    std::vector<int32_t> pointEdgeStart(pointCount + 1, 0), pointEdges;
    for (int e = 1; e < edgeCount; e++) {
        if (!ValidPoint(edges[e].p) || !ValidPoint(edges[e].q)) continue;
        pointEdgeStart[edges[e].p + 1]++;
        pointEdgeStart[edges[e].q + 1]++;
    }
    for (int i = 0; i < pointCount; i++) pointEdgeStart[i + 1] += pointEdgeStart[i];
    pointEdges.resize(pointEdgeStart[pointCount]);
    {
        std::vector<int32_t> fill(pointEdgeStart.begin(), pointEdgeStart.end() - 1);
        for (int e = 1; e < edgeCount; e++) {
            if (!ValidPoint(edges[e].p) || !ValidPoint(edges[e].q)) continue;
            pointEdges[fill[edges[e].p]++] = e;
            pointEdges[fill[edges[e].q]++] = e;
        }
    }

    // Vertex points.
    std::vector<char> hasVertex(pointCount, 0);
    std::vector<Point3> vertexPosition(pointCount);
    auto isSharp = [&](int e) { return RoundLevel(edges[e].flags) > 0 || uses[e] < 2; };
    for (int v = 0; v < pointCount; v++) {
        const int from = pointEdgeStart[v], to = pointEdgeStart[v + 1];
        int n = to - from, sharp = 0, sharpEdges[2] = {0, 0};
        bool irregular = false;
        for (int i = from; i < to; i++) {
            const int e = pointEdges[i];
            if (uses[e] > 2) irregular = true;
            if (isSharp(e)) {
                if (sharp < 2) sharpEdges[sharp] = e;
                sharp++;
            }
        }
        if (irregular || n < 2) continue;
        const Point3 V = points[v];
        Point3 W = V;
        if (sharp <= 1) {
            // Smooth rule. Only faces that exist count: at a non-manifold point
            // an edge may have a single face, so the face points are averaged
            // over the ones met rather than assumed to be met twice each.
            Point3 R, S;
            int faceTerms = 0;
            for (int i = from; i < to; i++) {
                const int e = pointEdges[i];
                if (uses[e] == 0) {
                    n--;
                    continue;
                }
                R += (points[edges[e].p] + points[edges[e].q]) * 0.5f;
                for (int face : {first[e], second[e]}) {
                    if (face < 0 || facePoint[face] < 0) continue;
                    S += out->points[facePoint[face]];
                    faceTerms++;
                }
            }
            if (n <= 0 || faceTerms == 0) continue;
            const float fn = static_cast<float>(n);
            W = ((R / fn) * 2.0f + S / static_cast<float>(faceTerms) + V * (fn - 3.0f)) / fn;
        } else if (sharp == 2) {
            // Crease rule: along the two sharp edges.
            if (uses[sharpEdges[0]] > 2 || uses[sharpEdges[1]] > 2) {
                ShowMessage("Oops!  Can't find point(s)");
            } else {
                W = (edgePosition[sharpEdges[0]] + edgePosition[sharpEdges[1]] + V * 2.0f) * 0.25f;
            }
        }
        // Corner rule: more than two sharp edges keep the point where it is.
        hasVertex[v] = 1;
        vertexPosition[v] = W;
    }

    // Tension blends towards the linear split; face points stay.
    if (tension != 0.0f) {
        const float keep = 1.0f - tension;
        for (int e = 1; e < edgeCount; e++) {
            if (uses[e] > 2 || !ValidPoint(edges[e].p) || !ValidPoint(edges[e].q)) continue;
            const Point3 mid = (points[edges[e].p] + points[edges[e].q]) * 0.5f;
            edgePosition[e] = edgePosition[e] * keep + mid * tension;
        }
        for (int v = 0; v < pointCount; v++)
            if (hasVertex[v]) vertexPosition[v] = vertexPosition[v] * keep + points[v] * tension;
    }

    // New points after the face points: edge points, then vertex points.
    for (int e = 1; e < edgeCount; e++)
        if (uses[e] <= 2 && ValidPoint(edges[e].p) && ValidPoint(edges[e].q)) edgePoint[e] = out->AddPoint(edgePosition[e]);
    std::vector<int32_t> vertexPoint(pointCount, -1);
    for (int v = 0; v < pointCount; v++)
        if (hasVertex[v]) vertexPoint[v] = out->AddPoint(vertexPosition[v]);

    // The quads are written straight into the arrays, with their edges
    // numbered as the face builder numbers them: a new edge for each pair of
    // points when first met, its lower point first. A quad's edges join its
    // face point to edge points (spokes, one per face and old edge) and edge
    // points to vertex points (halves, one per old edge and end), so each is
    // found in its slot instead of a search.
    struct OldEdgeSlots {
        int32_t spokeFace = -1; // the face whose spoke is in spoke
        int32_t spoke = 0;
        int32_t half[2] = {0, 0}; // the halves at the ends p and q
    };
    std::vector<OldEdgeSlots> slots(std::max(edgeCount, 0));
    auto newEdge = [&](int a, int b) {
        if (out->edgeCount == 0) {
            out->edges[0] = SSEdge{};
            out->edgeCount = 1;
        }
        if (out->edgeCount + 1 > out->edgeCapacity) out->GrowEdges();
        const int lo = std::min(a, b), e = out->edgeCount++;
        out->edges[e] = SSEdge{lo, std::max(a, b), 0};
        out->edgeLookupNext[e] = out->edgeLookupHeads[lo];
        out->edgeLookupHeads[lo] = e;
        return e;
    };
    auto signedEdge = [](int a, int b, int e) { return a < b ? e : -e; };
    auto spokeEdge = [&](int f, int oldEdge, int a, int b) {
        OldEdgeSlots& slot = slots[oldEdge];
        if (slot.spokeFace != f) {
            slot.spokeFace = f;
            slot.spoke = newEdge(a, b);
        }
        return signedEdge(a, b, slot.spoke);
    };
    // a to b runs along the quad between the old edge's new point and the new
    // point of its end at corner, either way round.
    auto halfEdge = [&](int oldEdge, int corner, int a, int b) {
        const int end = corner == edges[oldEdge].p ? 0 : corner == edges[oldEdge].q ? 1 : -1;
        // A face whose edges do not join up: search.
        if (end < 0) return out->FindOrAddEdge(a, b);
        int32_t& half = slots[oldEdge].half[end];
        if (half == 0) half = newEdge(a, b);
        return signedEdge(a, b, half);
    };

    int quadTexCoords[4] = {0, 0, 0, 0};
    int lastQuad[4] = {0, 0, 0, 0};
    bool madeQuad = false;
    for (int f = 0; f < faceCount; f++) {
        const int n = faces[f].edgeCount;
        if (n <= 0) continue;
        if (facePoint[f] < 0) {
            ShowMessage("Missing newFacePoint");
            continue;
        }
        const uint32_t flags = faces[f].flags & (FACE_SHOW_BACK | FACE_HAS_TEXCOORDS);
        const bool withTexCoords = (flags & FACE_HAS_TEXCOORDS) && centreTexCoord[f] >= 0;
        const uint32_t quadFlags = withTexCoords ? flags : flags & ~FACE_HAS_TEXCOORDS;
        const int material = std::max(faces[f].material, 0);
        for (int k = 0; k < n; k++) {
            const int prev = (k + n - 1) % n;
            const int prevEdge = EdgeIndex(FaceEdgeAt(f, prev));
            const int edge = EdgeIndex(FaceEdgeAt(f, k));
            const int corner = GetFacePoint(f, k);
            if (prevEdge == 0 || edge == 0 || !ValidPoint(corner)) continue;
            const int a = edgePoint[prevEdge], b = vertexPoint[corner], c = edgePoint[edge];
            if (a < 0 || b < 0 || c < 0) continue;

            const int quad[4] = {facePoint[f], a, b, c};
            // Edges in the order the builder meets them: centre-a, a-b, b-c, c-centre.
            int32_t quadEdges[4];
            quadEdges[0] = spokeEdge(f, prevEdge, quad[0], a);
            quadEdges[1] = halfEdge(prevEdge, corner, a, b);
            quadEdges[2] = halfEdge(edge, corner, b, c);
            quadEdges[3] = spokeEdge(f, edge, c, quad[0]);

            const int made = out->faceCount++;
            SSFace& face = out->faces[made];
            face = SSFace{};
            face.flags = quadFlags;
            face.material = material;
            face.edgeCount = 4;
            const int runs = withTexCoords ? 8 : 4;
            if (out->indexCount + runs > out->indexCapacity)
                out->ReserveCapacity(0, 0, 0, out->indexCount + out->indexCount / 2 + runs);
            int32_t* pool = out->indexPool.get() + out->indexCount;
            face.faceBase = out->indexCount;
            std::copy(quadEdges, quadEdges + 4, pool);
            if (withTexCoords) {
                quadTexCoords[0] = std::max(centreTexCoord[f], 0);
                quadTexCoords[1] = std::max(cornerMidTexCoord[cornerStart[f] + prev], 0);
                quadTexCoords[2] = std::max(GetFaceCornerTexCoord(f, k), 0);
                quadTexCoords[3] = std::max(cornerMidTexCoord[cornerStart[f] + k], 0);
                face.texCoordBase = out->indexCount + 4;
                std::copy(quadTexCoords, quadTexCoords + 4, pool + 4);
            } else {
                std::fill(quadTexCoords, quadTexCoords + 4, 0);
            }
            out->indexCount += runs;
            std::copy(quad, quad + 4, lastQuad);
            madeQuad = true;

            // Inner edges are hidden; halves of old edges keep their hiding,
            // and sharp edges hand one level less to their halves.
            SSEdge* edgesOut = out->edges.get();
            edgesOut[std::abs(quadEdges[0])].flags |= EDGE_HIDDEN;
            edgesOut[std::abs(quadEdges[3])].flags |= EDGE_HIDDEN;
            SSEdge& firstHalf = edgesOut[std::abs(quadEdges[1])];
            SSEdge& secondHalf = edgesOut[std::abs(quadEdges[2])];
            if (edges[prevEdge].flags & EDGE_HIDDEN) firstHalf.flags |= EDGE_HIDDEN;
            if (edges[edge].flags & EDGE_HIDDEN) secondHalf.flags |= EDGE_HIDDEN;
            if (RoundLevel(edges[prevEdge].flags) > 0) SetRoundLevel(firstHalf, RoundLevel(edges[prevEdge].flags) - 1);
            if (RoundLevel(edges[edge].flags) > 0) SetRoundLevel(secondHalf, RoundLevel(edges[edge].flags) - 1);
        }
    }
    // The shared face builder is left as closing the last quad leaves it.
    if (madeQuad) {
        SSFaceBuilder& builder = theFaceBuilder;
        builder.mesh = out.get();
        builder.faceIndex = out->faceCount;
        builder.ReserveCorners(4);
        builder.cornerCount = 4;
        builder.currentNormal = builder.currentBinormal = 0;
        builder.currentTexCoord = quadTexCoords[3];
        for (int i = 0; i < 4; i++) {
            builder.cornerPoints[i] = lastQuad[i];
            builder.cornerNormals[i] = builder.cornerBinormals[i] = 0;
            builder.cornerTexCoords[i] = quadTexCoords[i];
        }
    }
    return out;
}
