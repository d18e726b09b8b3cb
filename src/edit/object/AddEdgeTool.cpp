// The Add Edge tool of the object editor's Point Edit mode.
#include "edit/object/AddEdgeTool.h"

#include "app/AppState.h"
#include "edit/object/Edit3D.h"
#include "model/EditingSettings.h"
#include "edit/base/HoverItem.h"
#include "model/UndoComList.h"
#include "model/UndoComRec.h"
#include "edit/base/ViewPane.h"
#include "mesh/MeshDraw.h"
#include "mesh/SimpleSolid.h"
#include "foundation/LayerTable.h"
#include "model/MeshCom.h"
#include "model/Object.h"

#include <algorithm>
#include <memory>

namespace {

// Gives the edge joining a and b the class edgeClass. FindSignedEdge answers 0 for no edge and a
// negative number for one found in the other direction, so the sign is dropped before SetEdgeKind.
// A negative point index skips the lookup, which lets StartAddEdge pass a mirror point that may
// not exist.
void SetEdgeClassBetween(SimpleSolid* mesh, int a, int b, int edgeClass)
{
    const int e = a >= 0 && b >= 0 ? mesh->FindSignedEdge(a, b) : 0;
    if (e != 0) mesh->SetEdgeKind(e < 0 ? -e : e, edgeClass);
}

} // namespace

// Has to run before StartAddEdge fills in mirrorStart, mirrorNewPoint and mirrored, because it
// resets all three. The start comes in object space; the matching mesh-space position is read
// later, in Begin, from the new point itself.
bool PointsAddPoints3DCB::Setup(Edit3D* owner, ViewPane* pane, Object* edited, SimpleSolid* target,
                                const Point3& start, int32_t fromPoint, int32_t followingPoint,
                                const Quaternion& orientation)
{
    Attach(owner, pane, nullptr);
    object = edited;
    mesh = target;
    startObject = start;
    startPoint = fromPoint;
    newPoint = followingPoint;
    target = nullptr;
    // Turns a drag step measured in object space back into the component's own axes, the space in
    // which mesh points are stored.
    inverseOrientation = orientation.Inverse();
    mirrorNewPoint = mirrorStart = -1;
    mirrored = false;
    if (pane) pane->GetInverseRotation(viewFrame);
    viewFrame.Inverse(viewFrameInverse);
    return true;
}

void PointsAddPoints3DCB::Touch()
{
    if (!mesh) return;
    mesh->InvalidateGeometry();
    mesh->MarkPointDisplay();
    mesh->MarkEdgeDisplay();
}

// Expects the new point to be in the mesh already, lying on the start point: its position here
// becomes startLocal, from which Drag measures each free placement.
void PointsAddPoints3DCB::Begin(int pressed)
{
    Reset();
    button = pressed;
    if (mesh) mesh->GetPoint(newPoint, startLocal);
    moved = snapped = false;
    shiftState = theKeyState.shift;
    Touch();
}

// Passes a tick on as a drag, so pressing or releasing Shift takes effect even while the pointer
// rests.
void PointsAddPoints3DCB::Tick(int x, int y, int, int) { Drag(x, y); }

void PointsAddPoints3DCB::Drag(int x, int y)
{
    // Read before the base class takes the new position; afterwards there would be nothing to
    // compare with.
    const int lastX = currentX, lastY = currentY;
    TrackMouseDownCB::Drag(x, y);
    if (x == lastX && y == lastY && theKeyState.shift == shiftState) return;
    shiftState = theKeyState.shift;
    if (!mesh) return;
    // The old target's highlight goes before a new one is looked for, so two targets are never lit
    // by this drag at once.
    if (snapped) mesh->SetPointHighlight(snapTarget, false);
    const int dx = x - x0, dy = y - y0;
    // The distance is compared squared: an offset of (3, 1) gives 10 and still counts as a click,
    // (3, 2) gives 13 and counts as a drag. Shift counts as movement straight away.
    moved = shiftState || dx * dx + dy * dy > 10;
    // Moves the new point and its image together, so the two stay symmetric about x = 0 at each
    // step.
    const auto placeNew = [&](const Point3& p) {
        mesh->SetPoint(newPoint, p);
        if (mirrored) mesh->SetPoint(mirrorNewPoint, {-p.x, p.y, p.z});
    };
    if (moved) {
        bool placed = false;
        // Holding Shift turns off snapping to points, so the new point can be placed freely close
        // to another one.
        if (!shiftState && object && view) {
            SimpleSolid* hitMesh = nullptr;
            int32_t hit = -1;
            // Points are hit only while the pick drawing shows them (a
            // shaded view does not by itself).
            const bool pointsShown = theMeshDrawFlags.pointsShown;
            // Set just for the pick and put back right after it, so the drawing of the views is
            // unaffected.
            theMeshDrawFlags.pointsShown = true;
            const bool found = object->PickPoint(view, x, y, &hitMesh, &hit, nullptr, nullptr, 8, newPoint, mirrorNewPoint);
            theMeshDrawFlags.pointsShown = pointsShown;
            if (found && hitMesh == mesh && hit >= 0 && hit < mesh->pointCount && hit != newPoint && hit != mirrorNewPoint &&
                hit != startPoint) {
                // The start point itself places the new point freely (it lies
                // under the pointer for the first pixels of every drag); one
                // already joined to the start is never joined again: the new
                // point waits where it began.
                if (mesh->FindSignedEdge(startPoint, hit) != 0) {
                    snapped = false;
                    placeNew(startLocal);
                    // A release here then counts as no movement, and StartAddEdge takes the new
                    // point and edge out again.
                    moved = false;
                    placed = true;
                } else {
                    // Here the new point is just laid over the target. The two are not merged
                    // until StartAddEdge commits and replaces the new point by an edge to the
                    // target.
                    snapped = true;
                    snapTarget = hit;
                    mesh->SetPointHighlight(hit, true);
                    Point3 p;
                    mesh->GetPoint(hit, p);
                    placeNew(p);
                    placed = true;
                }
            }
        }
        if (!placed) {
            snapped = false;
            // The pointer's movement is applied to the start in object space; the difference d is
            // the step that the new point then makes from startLocal.
            Point3 q = startObject;
            if (view) view->DragPoint(q, float(currentX - x0), float(currentY - y0), button);
            const Point3 d = q - startObject;
            Point3 p;
            if (!RightAngles) {
                // Free placement snaps the resulting position in mesh space, so the point lands on
                // the grid even if the start is off it.
                p = startLocal + Rotated(inverseOrientation, d);
                if (GridSnap) p.SnapToGrid(GridSpacing);
            } else {
                // The step is expressed in the view's frame, cut down to its largest component,
                // and turned back. Snapping here acts on the step and not on the position, so a
                // start that is off the grid keeps its offset.
                Point3 e = viewFrameInverse.TransformVector(d);
                e.KeepDominantAxis();
                if (GridSnap) e.SnapToGrid(GridSpacing);
                p = startLocal + Rotated(inverseOrientation, viewFrame.TransformVector(e));
            }
            placeNew(p);
        }
    }
    Touch();
    RedrawViewsNow();
}

// Removes the highlight but leaves snapped and snapTarget set, because StartAddEdge reads them
// after the drag.
void PointsAddPoints3DCB::Finish()
{
    if (snapped && mesh) mesh->SetPointHighlight(snapTarget, false);
    Touch();
}

// Puts the new point and edge into the mesh first, lets the drag move them, and afterwards either
// commits them as one undo step or takes them out again. Without Shift the press must be on a
// highlighted mesh point; in a mirrored mesh, a point on the mirror axis is refused.
void Edit3D::StartAddEdge(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down)
{
    if (!down || !pane || !state.object) return;
    Object* edited = state.object;
    const bool shift = theKeyState.shift;
    SimpleSolid* mesh = nullptr;
    int start = -1;
    if (!shift) {
        if (!hover || !hover->highlighted || hover->identity.kind != PICK_POINT || !hover->identity.mesh) return;
        mesh = hover->identity.mesh;
        start = hover->identity.index;
        if (start < 0 || start >= mesh->pointCount) return;
        if (mesh->mirrored && mesh->IsOnMirrorAxis(start)) return;
    }
    if (button == 1) {
        edited->DeselectAllPoints();
        edited->DeselectAllEdges();
        edited->DeselectAllFaces();
    }

    MeshCom* added = nullptr;  // the new component (Shift)
    ComRec* owner = nullptr;
    std::unique_ptr<UndoEditSimpleSolid> record;
    Quaternion orientation;
    Point3 offset;
    if (shift) {
        auto made = std::make_unique<SimpleSolid>();
        // The single point sits at the mesh's own zero, so the component's origin alone decides
        // where it appears.
        start = made->AddPoint({0, 0, 0});
        added = new MeshCom();
        Point3 origin;
        pane->ScreenToWorld(origin, float(x), float(y));
        if (GridSnap) origin.SnapToGrid(GridSpacing);
        added->base.origin = origin;
        added->rebuild = 1;
        mesh = made.get();
        // The component takes the mesh over; the plain pointer mesh stays usable below for as long
        // as the component exists.
        added->SetMesh(made.release());
        added->SetMaterial(theMeshMaterialDefaults.defaultMaterial, nullptr, false);
        const LayerTable* layers = edited->GetLayerTable();
        // Keeps the layer within 0 to 7: a default of 9 becomes 7, and without a layer table it is
        // 0.
        added->SetLayer(layers ? std::clamp<int32_t>(layers->defaultLayer, 0, 7) : 0);
        edited->AddComponent(added);
        owner = added;
    } else {
        mesh->ClearPointHighlights();
        owner = edited->FindComponentByMesh(mesh);
        // A subdivision surface's cage is edited like a mesh: recorded, and
        // placed by the component's own orientation and origin.
        if (owner && (owner->kind == SHAPE_MESH || owner->kind == SHAPE_SUBDIVISION)) {
            // Made before the point and edge are added, since the record has to stand for the mesh
            // as it was before the edit.
            record = std::make_unique<UndoEditSimpleSolid>(owner, mesh);
            Placement placement;
            owner->GetGlobalPlacement(placement);
            orientation = placement.orientation;
            offset = placement.origin;
        } else {
            owner = nullptr;
        }
    }

    mesh->SelectPoint(start);
    Point3 p;
    mesh->GetPoint(start, p);
    // Placed exactly on the start, so the edge has no length until the drag moves its far end.
    const int newPoint = mesh->AddPoint(p);
    const int edge = start >= 0 ? mesh->FindOrAddEdge(start, newPoint) : 0;
    if (edge != 0) mesh->SetEdgeKind(edge < 0 ? -edge : edge, kAddEdgePlacingClass);
    mesh->SelectEdgeBetween(start, newPoint);

    PointsAddPoints3DCB cb;
    cb.Setup(this, pane, edited, mesh, Rotated(orientation, p) + offset, start, newPoint, orientation);
    if (mesh->mirrored && !shift) {
        const int mirrorPoint = mesh->AddPoint({-p.x, p.y, p.z});
        // Negative when the start has no image. The new point still gets its image then, but no
        // mirrored edge is made.
        cb.mirrorStart = mesh->GetMirrorPoint(start);
        const int mirrorEdge = cb.mirrorStart >= 0 ? mesh->FindOrAddEdge(cb.mirrorStart, mirrorPoint) : 0;
        if (mirrorEdge != 0) mesh->SetEdgeKind(mirrorEdge < 0 ? -mirrorEdge : mirrorEdge, kAddEdgePlacingClass);
        if (cb.mirrorStart >= 0) mesh->SelectEdgeBetween(cb.mirrorStart, mirrorPoint);
        cb.mirrorNewPoint = mirrorPoint;
        cb.mirrored = true;
        // The order of the pair follows the start: if the start is itself a mirror twin, the new
        // point takes the second place, otherwise its image does.
        if (!mesh->IsMirrorTwin(start) && !mesh->IsOnMirrorAxis(start)) mesh->SetMirrorPair(newPoint, mirrorPoint);
        else mesh->SetMirrorPair(mirrorPoint, newPoint);
    }

    const bool inside = RunPaneDrag(&cb, pane, x, y, button);
    if (inside && cb.moved) {
        bool faceSplit = false;
        int joined = newPoint;  // the far end of the committed edge
        if (!cb.snapped) {
            mesh->SelectEdgeBetween(start, newPoint);
            if (cb.mirrored && cb.mirrorStart >= 0) mesh->SelectEdgeBetween(cb.mirrorStart, cb.mirrorNewPoint);
        } else {
            int target = cb.snapTarget;
            if (!cb.mirrored) {
                mesh->DeleteEdgeBetween(start, newPoint);
                mesh->DeletePoints(false, true, newPoint);
            } else {
                // Both points are marked and deleted in one call, because deleting one first could
                // change the other's index.
                mesh->ClearPointTempMarks();
                mesh->SetPointMark(newPoint, true);
                mesh->SetPointMark(cb.mirrorNewPoint, true);
                mesh->DeletePoints(true, false, -1);
            }
            // Deleting the new points renumbers those after them.
            const int removed = cb.mirrored ? 2 : 1;
            const int firstRemoved = cb.mirrored ? std::min(newPoint, cb.mirrorNewPoint) : newPoint;
            // With a single new point 12 removed, target 15 becomes 14 while target 5 stays 5. In
            // a mirrored mesh the shift is 2.
            if (target > firstRemoved) target -= removed;
            if (cb.mirrored) {
                // Looked up after the renumbering, so both target and its image are current
                // indices.
                const int mirrorTarget = mesh->GetMirrorPoint(target);
                if (cb.mirrorStart >= 0 && mirrorTarget >= 0) mesh->AddEdge(cb.mirrorStart, mirrorTarget);
            }
            // No search for an existing edge is needed, as Drag does not snap to a point already
            // joined to the start.
            const int e = mesh->AddEdge(start, target);
            mesh->SelectEdge(e, false);
            mesh->SelectPoint(target);
            const int face = mesh->FindFaceWithPoints(start, target);
            if (face >= 0 && (!cb.mirrored || mesh->GetFaceMirrorSide(face) != 2))
                faceSplit = mesh->SplitFace(face, start, target);
            joined = target;
        }
        const int edgeClass = faceSplit ? kAddEdgeSplitClass : kAddEdgeFreeClass;
        SetEdgeClassBetween(mesh, start, joined, edgeClass);
        if (cb.mirrored) {
            const int mirrorEnd = cb.snapped ? mesh->GetMirrorPoint(joined) : cb.mirrorNewPoint;
            SetEdgeClassBetween(mesh, cb.mirrorStart, mirrorEnd, edgeClass);
        }
        if (owner) owner->rebuild = 1;
        BeginUndo("add edge/point");
        if (added) AddUndoRecord(std::make_unique<UndoAddCom>(edited, added));
        else if (record) AddUndoRecord(std::move(record));
        EndUndo();
        SetScreenFlag(true);
        mesh->CheckConsistency();
    } else if (added) {
        // The mesh goes with its component, so it must not be touched after this.
        edited->DeleteComponent(added);
    } else {
        // The unused record is dropped, and the edit is reversed by hand: edges first, then both
        // new points in one deletion, as above.
        record.reset();
        mesh->DeleteEdgeBetween(start, newPoint);
        if (cb.mirrored && cb.mirrorStart >= 0) mesh->DeleteEdgeBetween(cb.mirrorStart, cb.mirrorNewPoint);
        mesh->ClearPointTempMarks();
        mesh->SetPointMark(newPoint, true);
        if (cb.mirrored) mesh->SetPointMark(cb.mirrorNewPoint, true);
        mesh->DeletePoints(true, false, -1);
        mesh->DeselectPoint(start);
    }
    redrawViews = true;
}
