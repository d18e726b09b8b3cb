// Rubber-band selection: points, edges and faces whose points project into a
// window rectangle, steered by the object editor's facing options.
#include "mesh/SimpleSolid.h"

#include "foundation/ProgramSwitches.h"
#include "mesh/MeshEdgeIndex.h"

#include <cmath>
#include <optional>

namespace {

// Per point: does it project into the rectangle? Points behind the near
// distance of a perspective view never do.
std::vector<char> PointsInRect(const SimpleSolid& mesh, const MeshSelectView& view, const Float4x4& matrix,
                               const PixelRect& rect)
{
    // Points start as outside, so the skip below leaves a point unselected without further work.
    std::vector<char> inside(mesh.pointCount, 0);
    const Float4x4& w = view.windowMatrix;
    for (int i = 0; i < mesh.pointCount; i++) {
        const Point3 v = matrix.TransformPoint(mesh.points[i]);
        double x = v.x, y = v.y, z = v.z;
        if (view.perspective) {
            // A perspective view looks along negative z. Without this skip, a point with positive
            // z would get a negative scale below and could land in the rectangle upside down.
            if (v.z > -view.nearDistance) continue;
            // Both factors are negative for a visible point, so s is positive: scale 2 and z -4
            // give -1 / -4 = 0.25, and x = 2 becomes 0.5. The z passed to the window matrix stays
            // undivided.
            const double s = (-0.5 * view.scale) / v.z;
            x *= s;
            y *= s;
        }
        // Truncation toward zero, done in double so no value overflows.
        const double sx = std::trunc(w.At(0, 0) * x + w.At(1, 0) * y + w.At(2, 0) * z + w.At(3, 0));
        const double sy = std::trunc(w.At(0, 1) * x + w.At(1, 1) * y + w.At(2, 1) * z + w.At(3, 1));
        // The rectangle is half-open: x0 = 10 and x1 = 20 accept columns 10 to 19. It must come
        // ordered, since x0 >= x1 accepts nothing.
        inside[i] = sx >= rect.x0 && sx < rect.x1 && sy >= rect.y0 && sy < rect.y1;
    }
    return inside;
}

} // namespace

int SimpleSolid::SelectPointsInRect(const MeshSelectView& view, const Float4x4& matrix, const PixelRect& rect,
                                    bool deselect)
{
    const std::vector<char> inside = PointsInRect(*this, view, matrix, rect);
    // With both options off the mask is 0, so no point passes unless facing is ignored. A point
    // flagged for both sides passes with either option.
    const uint8_t sides = (Facing.selectBackFacing ? SP_ON_BACK_FACE : 0) | (Facing.selectFrontFacing ? SP_ON_FRONT_FACE : 0);
    int count = 0;
    for (int i = 0; i < pointCount; i++) {
        if (!Facing.ignoreFacing && !(pointFlags[i] & sides)) continue;
        const bool selected = (pointFlags[i] & SP_SELECTED) != 0;
        // The flag is read afresh for each point, so one already changed as the counterpart of an
        // earlier point is skipped and not counted twice. The counterpart itself need not lie in
        // the rectangle.
        if (!inside[i] || selected != deselect) continue;
        count += deselect ? DeselectPoint(i) : SelectPoint(i);
    }
    if (count) MarkPointDisplay();
    return count;
}

int SimpleSolid::SelectEdgesInRect(const MeshSelectView& view, const Float4x4& matrix, const PixelRect& rect,
                                   bool deselect)
{
    const std::vector<char> inside = PointsInRect(*this, view, matrix, rect);
    // Counterpart edges are looked up in bulk, not by a scan per edge.
    std::optional<MeshEdgeIndex> index;
    // The loop changes only selection flags, never end points, so one index serves the whole pass.
    if (mirrored && mirrorPoints) index.emplace(*this);
    auto isInside = [&](int p) { return ValidPoint(p) && inside[p]; };

    int count = 0;
    for (int e = 1; e < edgeCount; e++) {
        const uint32_t flags = edges[e].flags;
        if (!Facing.ignoreFacing && !((Facing.selectBackFacing && (flags & EDGE_ON_BACK_FACE)) ||
                                      (Facing.selectFrontFacing && (flags & EDGE_ON_FRONT_FACE))))
            continue;
        const bool selected = (flags & EDGE_SELECTED) != 0;
        if (selected != deselect || !isInside(edges[e].p) || !isInside(edges[e].q)) continue;
        count += deselect ? DeselectEdgeRecord(edges[e]) : SelectEdgeRecord(edges[e]);
        if (index) {
            const int m = index->Find(GetMirrorPoint(edges[e].p), GetMirrorPoint(edges[e].q));
            // The record calls do not follow the mirror, so the counterpart is changed here,
            // without a rectangle or facing test of its own. An edge that is its own counterpart
            // is left out.
            if (m != 0 && m != e) count += deselect ? DeselectEdgeRecord(edges[m]) : SelectEdgeRecord(edges[m]);
        }
    }
    // DeselectEdgeRecord clears both end points even where another selected edge shares them; this
    // restores those points once all edges are done.
    if (count && deselect) SelectPointsOfSelectedEdges();
    MarkEdgeDisplay();
    return count;
}

int SimpleSolid::SelectFacesInRect(const MeshSelectView& view, const Float4x4& matrix, const PixelRect& rect,
                                   bool deselect)
{
    const std::vector<char> inside = PointsInRect(*this, view, matrix, rect);
    int count = 0;
    // The toggle is guarded by the current state, so a counterpart already in the wanted state is
    // not flipped back.
    auto change = [&](int f) {
        const bool was = (faces[f].flags & FACE_SELECTED) != 0;
        if (was != deselect) return;
        faces[f].flags ^= FACE_SELECTED;
        count++;
    };
    for (int f = 0; f < faceCount; f++) {
        const bool back = (faces[f].flags & FACE_BACK_FACING) != 0;
        // When facing counts, selectBackFacing alone picks the side: on takes back faces, off
        // takes front faces.
        if (!Facing.ignoreFacing && back != (Facing.selectBackFacing != 0)) continue;
        if (((faces[f].flags & FACE_SELECTED) != 0) != deselect) continue;
        bool all = true;
        for (int k = 0; k < faces[f].edgeCount && all; k++) {
            const int p = GetFacePoint(f, k);
            all = ValidPoint(p) && inside[p];
        }
        if (!all) continue;
        change(f);
        const int m = GetMirrorFace(f);
        if (m >= 0 && m != f) change(m);
    }
    if (count) MarkFaceDisplay();
    return count;
}
