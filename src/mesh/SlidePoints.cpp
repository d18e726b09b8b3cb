// Sliding points along their edges: the operation lists the points and hands
// the slide hook the screen direction of every edge at them; the hook picks
// the edge that follows the pointer.
#include "draw/ViewProjection.h"
#include "mesh/DragOperation.h"
#include "mesh/MeshEditMap.h"
#include "mesh/SSEditorCB.h"
#include "mesh/SimpleSolid.h"

#include <cmath>

namespace {

// Object space to the view's projection plane; false when the point is not in
// front of a perspective view.
bool ProjectForSlide(const SSEditorCBSlide& hook, const Point3& p, Point3& out)
{
    Point3 v = hook.worldMatrix.TransformPoint(p);
    const ViewProjection* view = hook.view;
    if (!view) {
        out = v; // no view: seen from the front
        return true;
    }
    v = view->modelView.TransformPoint(v);
    if (view->perspective) {
        if (v.z > -view->nearDistance) return false;
        const float f = -0.5f * view->projectionScale / v.z;
        v.x *= f;
        v.y *= f;
    }
    out = view->projection.TransformPoint(v);
    return true;
}

} // namespace

bool SimpleSolid::SlidePoints(MeshEditMap& record) const
{
    auto* hook = dynamic_cast<SSEditorCBSlide*>(record.hook);
    if (!hook || hook->mesh != this) return false;

    // Highlights go on the new mesh, so that a cancelled drag leaves this mesh
    // as it was.
    SimpleSolid& mesh = StoreDragClone(*this, record);
    bool anyEdge = false;
    for (int i = 0; i < hook->pointCount; i++) {
        const int p = hook->points[i];
        if (!ValidPoint(p)) continue;
        record.AddMovedPoint(p, points[p], Point3{});
        mesh.pointFlags[p] |= SP_HIGHLIGHT;
        if (mirrored && mirrorPoints && !(pointFlags[p] & SP_MIRROR_AXIS)) {
            const int twin = mirrorPoints[p];
            if (ValidPoint(twin)) {
                // The negative zero tells the hook this entry takes the mirror image.
                record.AddMovedPoint(twin, points[twin], Point3{-0.0f, 0.0f, 0.0f});
                mesh.pointFlags[twin] |= SP_HIGHLIGHT;
            }
        }

        for (int e = 1; e < edgeCount; e++) {
            const SSEdge& edge = edges[e];
            if (edge.p != p && edge.q != p) continue;
            const int q = edge.p == p ? edge.q : edge.p;
            if (!ValidPoint(q)) continue;
            anyEdge = true;
            Point3 from, to;
            if (!ProjectForSlide(*hook, points[p], from) || !ProjectForSlide(*hook, points[q], to)) continue;
            Point2 v{to.x - from.x, to.y - from.y};
            const float length2 = v.LengthSquared();
            if (length2 > 1e-20f) v = v / std::sqrt(length2);
            const int entry = hook->AddCandidateEdge(edge.p == p ? e : -e);
            hook->screenDirections[entry] = IntPoint2{int32_t(v.x * 100.0f), int32_t(v.y * 100.0f)};
        }
        hook->AddCandidateEdge(0);
    }
    if (!anyEdge) {
        record.mesh.reset();
        record.Reset();
        return false;
    }
    mesh.MarkPointDisplay();
    return true;
}
