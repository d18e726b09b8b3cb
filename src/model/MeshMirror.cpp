// X-mirror modelling of a mesh component and its edges-to-splines command.
#include "anim/curves/Bezier.h"
#include "anim/curves/Knots.h"
#include "model/UndoEditMesh.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/PathCom.h"
#include "model/UndoList.h"

#include <algorithm>

namespace {

// In object space a point within 0.01 of x = 0, the limit included, counts as lying on the mirror
// plane; one further out belongs to the positive or the negative side.
constexpr float kAxisTolerance = 0.01f;

// The source in object space rebuilt from its positive half with twins.
std::unique_ptr<SimpleSolid> BuildMirroredMesh(SimpleSolid& source, const Float4x4& toObject)
{
    // Edge marks serve here as scratch: the face loop marks each edge a face uses, so the edges
    // still unmarked afterwards are the loose ones.
    source.ClearEdgeMarks();
    auto result = std::make_unique<SimpleSolid>();
    SimpleSolid& m = *result;
    // Slots are copied in source order because the faces below are opened with the source's slot
    // numbers. For the same reason unused slots are removed only after the last face is closed.
    for (int slot = 0; slot < source.materialCount; slot++) {
        int added = m.AddMaterial(source.GetMaterialN(slot));
        if (const char* name = source.GetMaterialNameN(slot)) m.SetMaterialNameN(added, name);
    }
    m.SetMirrored(true);

    const int n = source.pointCount;
    // Indexed by source point. side is 1, 0 or -1; positive and twin hold the new point numbers
    // and stay -1 for a point on the negative side, which gets no copy.
    std::vector<int> side(size_t(n), 0), positive(size_t(n), -1), twin(size_t(n), -1);
    for (int i = 0; i < n; i++) {
        Point3 p;
        source.GetPoint(i, p);
        p = toObject.TransformPoint(p);
        // A source point at (2, 1, 0) yields itself and a twin at (-2, 1, 0).
        if (p.x > kAxisTolerance) {
            side[size_t(i)] = 1;
            positive[size_t(i)] = m.AddPoint(p);
            twin[size_t(i)] = m.AddPoint(Point3{-p.x, p.y, p.z});
            m.SetMirrorPair(positive[size_t(i)], twin[size_t(i)]);
        } else if (p.x < -kAxisTolerance) {
            side[size_t(i)] = -1;
        } else {
            // One point serves as its own twin, so the two halves share it and join without a
            // seam. Its x is set to exactly 0: 0.005 would otherwise leave it slightly off the
            // plane.
            positive[size_t(i)] = twin[size_t(i)] = m.AddPoint(Point3{0.0f, p.y, p.z});
            m.SetOnMirrorAxis(positive[size_t(i)]);
        }
    }
    // Copied whole and in order, since face corners carry over the source's texture coordinate
    // numbers unchanged.
    for (int t = 0; t < source.texCoordCount; t++) {
        Point2 uv;
        source.GetTexCoord(t, uv);
        m.AddTexCoord(uv);
    }

    for (int f = 0; f < source.faceCount; f++) {
        const int corners = source.GetFaceEdgeCount(f);
        const uint32_t flags = source.GetFaceFlags(f);
        const bool textured = flags & FACE_HAS_TEXCOORDS;
        const int material = source.faces[f].material;
        bool anyPositive = false, anyNegative = false;
        for (int k = 0; k < corners; k++) {
            // Marked before the face can be skipped below, so the edges of a dropped face do not
            // come back as loose edges.
            source.SetEdgeMark(source.GetFaceEdge(f, k), true);
            int s = side[size_t(source.GetFacePoint(f, k))];
            anyPositive |= s == 1;
            anyNegative |= s == -1;
        }
        // Drops faces on the negative side and also those lying entirely in the mirror plane.
        if (!anyPositive) continue;
        // The texture coordinate travels through the shared theFaceBuilder, so it has to be set
        // before VertexN adds the corner.
        auto corner = [&](int point, int sourceCorner) {
            if (textured) theFaceBuilder.currentTexCoord = source.GetFaceCornerTexCoord(f, sourceCorner);
            m.VertexN(point);
        };
        if (!anyNegative) {
            int front = m.OpenFace(material, flags);
            for (int k = 0; k < corners; k++) corner(positive[size_t(source.GetFacePoint(f, k))], k);
            m.CloseFace();
            int back = m.OpenFace(material, flags);
            // Mirroring turns a face inside out, so the twin's corners go in backwards to keep it
            // facing outward. Each corner still takes the texture coordinate of its own source
            // corner.
            for (int k = corners - 1; k >= 0; k--) corner(twin[size_t(source.GetFacePoint(f, k))], k);
            m.CloseFace();
            m.SetMirrorFacePair(front, back);
            continue;
        }
        // From here the face straddles the plane. Starting at a negative corner keeps a run of
        // other corners from being split where the numbering wraps; with sides 1, 1, -1, -1 the
        // walk starts at 2, visits 3, 0, 1, 2 and collects the single run 0, 1. The search ends
        // because anyNegative is set.
        int start = 0;
        while (side[size_t(source.GetFacePoint(f, start))] != -1) start++;
        std::vector<int> run;
        auto flush = [&] {
            // Each neighbouring pair in the run becomes one face stretched across the plane from
            // the pair to its twins. A run of one corner has no pair and makes nothing.
            for (size_t r = 0; r + 1 < run.size(); r++) {
                int ka = run[r], kb = run[r + 1];
                int a = source.GetFacePoint(f, ka), b = source.GetFacePoint(f, kb);
                int face = m.OpenFace(material, flags);
                std::vector<std::pair<int, int>> ring = {
                    {twin[size_t(a)], ka}, {positive[size_t(a)], ka}, {positive[size_t(b)], kb}, {twin[size_t(b)], kb}};
                int last = -1;
                for (size_t c = 0; c < ring.size(); c++) {
                    // A point on the plane equals its twin and would appear twice in a row. With a
                    // on the plane the ring shrinks from four corners to the triangle a, b, twin
                    // of b.
                    if (ring[c].first == last || (c == ring.size() - 1 && ring[c].first == ring[0].first)) continue;
                    corner(ring[c].first, ring[c].second);
                    last = ring[c].first;
                }
                m.CloseFace();
                // The face spans both halves and is its own mirror image, so it is paired with
                // itself.
                m.SetMirrorFacePair(face, face);
            }
            run.clear();
        };
        // The last step returns to the negative start corner, which flushes the final run.
        for (int step = 1; step <= corners; step++) {
            int k = (start + step) % corners;
            if (side[size_t(source.GetFacePoint(f, k))] == -1) flush();
            else run.push_back(k);
        }
        flush();
    }

    // Edge numbers start at 1. Only edges without a face are handled here, as the faces have
    // already brought their own.
    for (int e = 1; e < source.edgeCount; e++) {
        if (source.IsEdgeMarked(e)) continue;
        int p, q;
        source.GetEdgePoints(e, p, q);
        int sp = side[size_t(p)], sq = side[size_t(q)];
        if (sp >= 0 && sq >= 0 && !(sp == 0 && sq == 0)) {
            m.FindOrAddEdge(positive[size_t(p)], positive[size_t(q)]);
            // When one end lies on the plane, both edges meet in that shared point.
            m.FindOrAddEdge(twin[size_t(p)], twin[size_t(q)]);
        } else if (sp == 0 && sq == 0) {
            m.FindOrAddEdge(positive[size_t(p)], positive[size_t(q)]);
        } else if (sp == 1 && sq == -1) {
            // A crossing edge is replaced by one from the positive end straight to its twin; where
            // the negative end lay has no effect. An edge from (2, 1, 0) to (-3, 5, 0) becomes (2,
            // 1, 0) to (-2, 1, 0).
            m.FindOrAddEdge(positive[size_t(p)], twin[size_t(p)]);
        } else if (sp == -1 && sq == 1) {
            m.FindOrAddEdge(positive[size_t(q)], twin[size_t(q)]);
        }
    }
    source.ClearEdgeMarks();

    m.ComputeBounds();
    m.ComputeNormals(false);
    m.RemoveUnusedMaterials();
    m.RemoveUnusedTexCoords();
    return result;
}

}  // namespace

// Turning the mirror on replaces the mesh by its positive half and twins, while turning it off
// only drops the flags and keeps the geometry. Without a mesh just the component's state changes
// and no undo step is recorded.
void MeshCom::SetXMirror(bool on, UndoList* undo)
{
    if (on == mirrored) return;
    std::unique_ptr<UndoEditMesh> record;
    // Made before the change and completed by CaptureAfter below, so it sees the component on both
    // sides of the edit.
    if (undo && mesh) record = std::make_unique<UndoEditMesh>(this);
    if (!on) {
        mirrored = false;
        if (mesh) mesh->SetMirrored(false);
    } else {
        if (mesh) {
            Float4x4 toObject;
            GetGlobalTransform(toObject);
            // The old mesh is only read during the build and is destroyed by this assignment, once
            // the new one is complete.
            mesh = BuildMirroredMesh(*mesh, toObject);
        }
        // The new points are already in object space. Keeping the old placement would apply it to
        // them a second time.
        base.orientation = Quaternion{};
        base.origin = Point3{};
        mirrored = true;
        rebuild = 1;
    }
    if (record) {
        record->CaptureAfter(this);
        undo->Add(std::move(record));
    }
}

// Chains the selected edges into one spline per connected run, open or closed. The result is empty
// when nothing is selected or when any point has three or more selected edges.
std::vector<std::unique_ptr<Bezier>> MeshCom::ConvertEdgesToSplines()
{
    std::vector<std::unique_ptr<Bezier>> splines;
    if (!mesh || !IsEditable()) return splines;
    SimpleSolid& m = *mesh;
    // Up to two links per point along the selected edges.
    std::vector<int32_t> links(size_t(m.pointCount) * 2, -1);
    bool any = false;
    for (int e = 1; e < m.edgeCount; e++) {
        if (!m.IsEdgeSelected(e)) continue;
        int p, q;
        m.GetEdgePoints(e, p, q);
        // Each edge is entered at both of its ends, so a chain can later be walked in either
        // direction.
        for (auto [at, other] : {std::pair{p, q}, std::pair{q, p}}) {
            int32_t* slot = &links[size_t(at) * 2];
            if (slot[0] < 0) slot[0] = other;
            else if (slot[1] < 0) slot[1] = other;
            else return splines;  // a branch: nothing is made
        }
        any = true;
    }
    if (!any) return splines;

    auto unlink = [&](int at, int other) {
        int32_t* slot = &links[size_t(at) * 2];
        if (slot[0] == other) slot[0] = -1;
        else if (slot[1] == other) slot[1] = -1;
    };
    // Gives the neighbour that was not just come from, or -1 at the end of a chain.
    auto nextOf = [&](int at, int previous) {
        const int32_t* slot = &links[size_t(at) * 2];
        if (slot[0] >= 0 && slot[0] != previous) return int(slot[0]);
        if (slot[1] >= 0 && slot[1] != previous) return int(slot[1]);
        return -1;
    };
    // The second walk below removes the links it follows, so the remaining points of a finished
    // chain are skipped here.
    for (int startPoint = 0; startPoint < m.pointCount; startPoint++) {
        if (links[size_t(startPoint) * 2] < 0 && links[size_t(startPoint) * 2 + 1] < 0) continue;
        // Find the end of the chain, or come back round a loop.
        int end = startPoint, previous = -1;
        bool closed = false;
        // This walk only reads the links. For a chain 7-4-9 it starts at 4, the lowest number, and
        // moves on to one of the ends, so that the spline does not begin in the middle.
        for (;;) {
            int next = nextOf(end, previous);
            if (next < 0) break;
            if (next == startPoint) {
                closed = true;
                break;
            }
            previous = end;
            end = next;
        }
        if (closed) end = startPoint;
        auto spline = std::make_unique<Bezier>();
        int at = end;
        previous = -1;
        for (;;) {
            Point3 position;
            m.GetPoint(at, position);
            // Knots stay in the mesh's own frame; ConvertEdgesToPaths gives the path the matching
            // orientation.
            int32_t index = spline->AddKnot(position);
            if (PKnot* knot = spline->GetKnot(index)) knot->SetSegmentLength(2);
            int next = nextOf(at, previous);
            if (next < 0) break;
            unlink(at, next);
            unlink(next, at);
            previous = at;
            at = next;
            // Back at the first point of a loop: it is not added again, as SetClosed joins the
            // last knot to it. A loop of three edges gives three knots.
            if (at == end) break;
        }
        spline->SetClosed(closed);
        for (int32_t k = 0; k < spline->knotCount; k++) spline->SelectKnot(k);
        splines.push_back(std::move(spline));
    }
    return splines;
}

// Puts all splines into a single path and returns the number of splines, not of paths. The early
// returns leave the selection as it was.
int MeshCom::ConvertEdgesToPaths(Object*, ComRec** out, bool)
{
    if (out) *out = nullptr;
    if (!IsEditable()) return 0;
    auto splines = ConvertEdgesToSplines();
    if (splines.empty()) return 0;
    int made = int(splines.size());
    Placement beside = base;
    beside.origin = beside.origin + Point3{1.0f, 1.0f, 0.0f};
    // The path sits beside the mesh, on its layer; the caller owns it.
    std::vector<Bezier*> raw;
    // Borrowed pointers: the splines belong to the vector above and are destroyed when this method
    // returns.
    for (auto& spline : splines) raw.push_back(spline.get());
    auto* path = new PathCom(raw.data(), int32_t(raw.size()));
    path->SetLayer(std::clamp(layer, 0, 7));
    path->base = beside;
    path->rebuild = 1;
    // A caller that passes no out still gets the count and the cleared selection, but no path is
    // left behind.
    if (out)
        *out = path;
    else
        delete path;
    DeselectAllPoints();
    DeselectAllEdges();
    return made;
}
