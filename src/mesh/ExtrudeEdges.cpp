// Extrude edges: every selected border edge grows a quad that extends its face
// outward, in the face's plane and at right angles to the edge. Neighbouring
// edges share their new corner point, so a selected run of border edges
// becomes one strip; texture coordinates carry on from each face.
#include "mesh/DragOperation.h"
#include "mesh/MeshDragShapes.h"
#include "mesh/MeshEdgeIndex.h"
#include "mesh/MeshEditMap.h"
#include "mesh/SimpleSolid.h"

#include <cmath>
#include <vector>

namespace {

// The linear texture mapping of one edge's face at one of its points.
struct EdgeMapping {
    int32_t edge = 0;
    Point2 uv;
    TextureMapRow u{}, v{};
};

struct PointState {
    int32_t borderCount = 0; // selected edges with one face at the point
    Point3 direction;
    bool hasDirection = false;
    int32_t newIndex = -1;
    int32_t counterpartNew = -1; // the new point of this point's counterpart
    EdgeMapping mappings[2];
    int32_t mappingCount = 0;
    bool seam = false;
    int32_t newTexCoord = -1;
};

TextureMapRow RowOf(const Plane& plane) { return {plane.a, plane.b, plane.c, plane.d}; }

float ApplyRow(const TextureMapRow& row, const Point3& p)
{
    return row[0] * p.x + row[1] * p.y + row[2] * p.z + row[3];
}

} // namespace

bool SimpleSolid::ExtrudeEdges(MeshEditMap& record) const
{
    // 1. Common start.
    if (pointCount <= 0) return false;
    std::vector<int32_t> face1, face2, uses;
    BuildEdgeFaceTable(face1, face2, uses);

    // 2. Selected border edges per point.
    std::vector<PointState> state(pointCount);
    // In a mirrored mesh an edge counts as selected with its mirror edge, so
    // that both sides grow alike.
    const std::vector<uint8_t> edgeSelected = MirrorClosedEdgeSelection(*this, MeshEdgeIndex(*this));
    auto selectedBorder = [&](int e) { return edgeSelected[e] && uses[e] == 1 && face1[e] >= 0; };
    for (int e = 1; e < edgeCount; e++) {
        if (!selectedBorder(e)) continue;
        state[edges[e].p].borderCount++;
        state[edges[e].q].borderCount++;
    }
    // A point with three or more of them has no sensible outward direction.
    std::vector<int32_t> eligible;
    for (int e = 1; e < edgeCount; e++)
        if (selectedBorder(e) && state[edges[e].p].borderCount < 3 && state[edges[e].q].borderCount < 3)
            eligible.push_back(e);
    if (eligible.empty()) return false;

    // The face normals come from the clone, where computing them changes nothing of this mesh.
    SimpleSolid& mesh = StoreDragClone(*this, record);

    // 3. Per eligible edge the unit vector in its face's plane, at right angles
    // to it, pointing into the face.
    const int eligibleCount = static_cast<int>(eligible.size());
    std::vector<Point3> inward(eligibleCount);
    std::vector<uint8_t> reversed(eligibleCount, 0);
    for (int i = 0; i < eligibleCount; i++) {
        const int e = eligible[i], f = face1[e];
        Point3 d = points[edges[e].q] - points[edges[e].p];
        d.Normalize();
        Point3 n;
        mesh.GetFaceNormal(f, n);
        Point3 w = Cross(d, n);
        w.Normalize();
        const int k = FindCornerOfEdge(f, e);
        if (k >= 0 && FaceEdgeAt(f, k) < 0) {
            w = w * -1.0f;
            reversed[i] = 1;
        }
        inward[i] = w;
    }

    // 4. Directions: a point between two eligible edges goes along the mean.
    for (int i = 0; i < eligibleCount; i++) {
        const int e = eligible[i];
        for (int point : {edges[e].p, edges[e].q}) {
            PointState& s = state[point];
            if (!s.hasDirection) {
                s.direction = inward[i];
                s.hasDirection = true;
            } else if (s.borderCount == 2) {
                s.direction = s.direction + inward[i];
                s.direction.Normalize();
            }
        }
    }

    // A twin moves as the mirror image of its modelled point, to the last bit.
    if (mirrored && mirrorPoints) {
        for (int i = 0; i < pointCount; i++) {
            const int m = mirrorPoints[i];
            if ((pointFlags[i] & SP_MIRROR_TWIN) && ValidPoint(m) && state[i].hasDirection && state[m].hasDirection)
                state[i].direction = MirrorImage(state[m].direction);
        }
    }

    // 5. Texture mappings of the faces that have coordinates.
    for (int i = 0; i < eligibleCount; i++) {
        const int e = eligible[i], f = face1[e];
        if (!(faces[f].flags & FACE_HAS_TEXCOORDS) || faces[f].edgeCount < 3) continue;
        const int ka = FindCornerOfPoint(f, edges[e].p), kb = FindCornerOfPoint(f, edges[e].q);
        if (ka < 0 || kb < 0) continue;
        int t = 0;
        while (t == ka || t == kb) t++;
        const int corner[3] = {ka, kb, t};
        Point3 at[3];
        Point2 uv[3];
        bool ok = true;
        for (int c = 0; c < 3; c++) {
            at[c] = points[GetFacePoint(f, corner[c])];
            ok = ok && GetTexCoord(GetFaceCornerTexCoord(f, corner[c]), uv[c]);
        }
        if (!ok) continue;
        const TextureMapRow u = RowOf(LinearGradientOverTriangle(at[0], at[1], at[2], uv[0].x, uv[1].x, uv[2].x));
        const TextureMapRow v = RowOf(LinearGradientOverTriangle(at[0], at[1], at[2], uv[0].y, uv[1].y, uv[2].y));
        for (int end = 0; end < 2; end++) {
            PointState& s = state[end == 0 ? edges[e].p : edges[e].q];
            if (s.mappingCount >= 2) continue;
            s.mappings[s.mappingCount++] = EdgeMapping{e, uv[end], u, v};
        }
    }

    // 6. Where two mappings meet: the same coordinate shares one averaged
    // mapping, a jump of more than half the texture is a seam.
    for (PointState& s : state) {
        if (s.borderCount != 2 || s.mappingCount != 2) continue;
        EdgeMapping& a = s.mappings[0];
        EdgeMapping& b = s.mappings[1];
        if (a.uv.x == b.uv.x && a.uv.y == b.uv.y) {
            for (int c = 0; c < 4; c++) {
                a.u[c] = b.u[c] = (a.u[c] + b.u[c]) * 0.5f;
                a.v[c] = b.v[c] = (a.v[c] + b.v[c]) * 0.5f;
            }
        } else if (std::fabs(a.uv.x - b.uv.x) > 0.51f || std::fabs(a.uv.y - b.uv.y) > 0.51f) {
            s.seam = true;
        }
    }

    // 7. Only what is made ends up selected; the strip is twice the amount wide.
    mesh.DeselectAllPoints();
    mesh.DeselectAllEdges();
    mesh.DeselectAllFaces();
    record.lowerLimit = 0.0f;
    record.scale = 2.0f;

    // 8. One quad per eligible edge.
    auto newPointOf = [&](int point) {
        PointState& s = state[point];
        if (s.newIndex >= 0) return s.newIndex;
        // An axis point grows along the axis plane, whatever rounding left in x.
        if (mirrored && (pointFlags[point] & SP_MIRROR_AXIS)) s.direction.x = 0.0f;
        s.newIndex = AddDragPoint(mesh, record, points[point], s.direction * -1.0f, kExtrudeEdgesStartOffset);
        if (mirrored && mesh.mirrorPoints) {
            if (pointFlags[point] & SP_MIRROR_AXIS) {
                // Its own counterpart, as the point it grows from.
                mesh.SetOnMirrorAxis(s.newIndex);
            } else {
                const int counterpart = mirrorPoints[point];
                if (ValidPoint(counterpart)) state[counterpart].counterpartNew = s.newIndex;
                if (s.counterpartNew >= 0) {
                    if (pointFlags[point] & SP_MIRROR_TWIN)
                        mesh.SetMirrorPair(s.counterpartNew, s.newIndex);
                    else
                        mesh.SetMirrorPair(s.newIndex, s.counterpartNew);
                }
            }
        }
        return s.newIndex;
    };
    // The texture coordinate of a point's new point for edge e.
    auto newTexCoordOf = [&](int point, int e) {
        PointState& s = state[point];
        if (s.newTexCoord >= 0 && s.borderCount == 2 && !s.seam) return s.newTexCoord;
        const EdgeMapping* mapping = nullptr;
        for (int m = 0; m < s.mappingCount; m++)
            if (s.mappings[m].edge == e) mapping = &s.mappings[m];
        if (!mapping) return 0;
        const Point3& at = mesh.points[s.newIndex];
        const int t = mesh.AddTexCoord(Point2{ApplyRow(mapping->u, at), ApplyRow(mapping->v, at)});
        record.AddTextureMap(s.newIndex, t, mapping->u, mapping->v);
        s.newTexCoord = t;
        return t;
    };

    std::vector<int32_t> newFaces;
    for (int i = 0; i < eligibleCount; i++) {
        const int e = eligible[i], f = face1[e];
        newPointOf(edges[e].p);
        newPointOf(edges[e].q);
        const int a = reversed[i] ? edges[e].q : edges[e].p;
        const int b = reversed[i] ? edges[e].p : edges[e].q;
        const int na = state[a].newIndex, nb = state[b].newIndex;

        const uint32_t flags = faces[f].flags & (FACE_SHOW_BACK | FACE_HAS_TEXCOORDS);
        int ta = 0, tna = 0, tnb = 0, tb = 0;
        if (flags & FACE_HAS_TEXCOORDS) {
            ta = GetFaceCornerTexCoord(f, FindCornerOfPoint(f, a));
            tb = GetFaceCornerTexCoord(f, FindCornerOfPoint(f, b));
            tna = newTexCoordOf(a, e);
            tnb = newTexCoordOf(b, e);
        }
        mesh.OpenFace(faces[f].material, flags);
        const int corners[4] = {a, na, nb, b};
        const int texCoords[4] = {ta, tna, tnb, tb};
        for (int c = 0; c < 4; c++) {
            theFaceBuilder.currentTexCoord = texCoords[c] < 0 ? 0 : texCoords[c];
            mesh.VertexN(corners[c]);
        }
        newFaces.push_back(mesh.CloseFace());
        mesh.SelectEdgeBetween(na, nb);
    }

    // 9. Mirror pairs of the new quads.
    mesh.PairMirrorFaces(newFaces.data(), static_cast<int>(newFaces.size()));
    return true;
}
