// The Cut Faces tool of the object editor's Point Edit mode.
#include "edit/object/CutFacesTool.h"

#include "app/AppState.h"
#include "edit/object/Edit3D.h"
#include "model/EditingSettings.h"
#include "edit/object/KnifeTools.h"
#include "model/UndoEditMesh.h"
#include "edit/base/GraphicsWindow.h"
#include "draw/Draw3D.h"
#include "draw/DrawerRoles.h"
#include "edit/base/ViewPane.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/Object.h"
#include "model/UndoList.h"

#include <memory>

namespace {

// Accepts null, so the result of FindComponentByMesh can be passed straight in.
bool IsCuttable(const ComRec* c) { return c && (c->kind == SHAPE_MESH || c->kind == SHAPE_SUBDIVISION); }

// The plane through the three points, turned so that inside is positive.
Plane BoundingPlane(const Point3& a, const Point3& b, const Point3& c, const Point3& inside)
{
    // The order of the points decides which way the plane faces. Negating all four coefficients
    // keeps the plane and swaps its sides, so an inside point at distance -2 ends up at 2.
    Plane p;
    p.FromThreePoints(a, b, c);
    if (p.Distance(inside) < 0.0f) p = {-p.a, -p.b, -p.c, -p.d};
    return p;
}

// An edge number's sign tells its direction, so 7 and -7 are the same edge; comparisons and
// CutEdge calls use the number without it.
int32_t Unsigned(int32_t e) { return e < 0 ? -e : e; }

} // namespace

// Draws from the geometry that Drag keeps up to date, in one of two ways: a plain line in the pane
// being dragged in, a translucent sheet in the others.
void CBDrawCutControl::DrawInView(Draw3D* drawer, ViewProjection* view)
{
    if (!drawer || !view || !geometry) return;
    const CutGeometry& g = *geometry;
    if (theGraphicsWindow && theGraphicsWindow->currentPane == view) {
        // The view being dragged in: the line itself, in front of everything.
        drawer->SetLineWidth(theDrawers.lineWidth);
        // Without this the line would disappear behind the surfaces it is about to cut. The test
        // is switched on again below for whatever is drawn next.
        drawer->SetDepthTest(false);
        drawer->SetColourBytes(255, 0, 0);
        drawer->MoveToV(&g.start);
        drawer->LineToV(&g.end);
        drawer->SetDepthTest(true);
        drawer->SetLineWidth(1.0f);
        return;
    }
    // Elsewhere: the part of the cutting plane between the two viewing rays.
    const Point3 corners[4] = {g.start - g.startRay * 200.0f, g.start + g.startRay * 1000.0f,
                               g.end + g.endRay * 1000.0f, g.end - g.endRay * 200.0f};
    // The caller's blend setting is saved here and put back after the polygon.
    const bool blending = drawer->GetBlend();
    drawer->SetBlend(true);
    drawer->SetColourRGBA(255, 132, 0, 128);
    // The corners run round the outline: behind the start, ahead of the start, ahead of the end,
    // behind the end. Any other order could make the sides cross.
    drawer->Begin(DRAW_POLYGON);
    for (const Point3& corner : corners) drawer->VertexV(&corner);
    drawer->End();
    drawer->SetBlend(blending);
}

// The qualified call names this class's own version, the one that runs during destruction anyway.
// It also clears the document's pointer to the control, which would otherwise outlive it.
PointCutFaces3DCB::~PointCutFaces3DCB() { PointCutFaces3DCB::ReleaseBuffers(); }

EditableScreen* PointCutFaces3DCB::ControlDocument() const { return object; }

// The document's pointer is cleared before the control is destroyed, and only if it still refers
// to this control. The candidate lists are not cleared here, because CutAndFinish walks them after
// the drag.
void PointCutFaces3DCB::Finish()
{
    if (EditableScreen* document = ControlDocument(); document && control &&
                                                      document->customDrawControl == control.get())
        document->customDrawControl = nullptr;
    control.reset();
    Edit3DCB::Finish();
}

// Resets the start and end state, so it must come before StartOnPoint or StartOnEdge. If neither
// follows, the line starts freely under the pointer.
bool PointCutFaces3DCB::Setup(Edit3D* owner, ViewPane* pane, Object* edited, const PickIdentity& pressPick,
                              bool selectedOnly)
{
    Attach(owner, pane, nullptr);
    object = edited;
    pick = pressPick;
    selectedFacesOnly = selectedOnly;
    target = nullptr;
    startOnPoint = startOnEdge = endOnPoint = endOnEdge = false;
    lineValid = false;
    startGuide = endGuide = false;
    startGuideIndex = endGuideIndex = -1;
    endGuideMesh = nullptr;
    return true;
}

void PointCutFaces3DCB::StartOnPoint(ComRec* component, SimpleSolid* mesh, int32_t point)
{
    startOnPoint = true;
    target = startComponent = component;
    startMesh = mesh;
    startIndex = point;
    component->GetGlobalTransform(startTransform);
    Point3 p;
    mesh->GetPoint(point, p);
    startPosition = startTransform.TransformPoint(p);
    mesh->SetPointHighlight(point, true);
}

// startOnEdge becomes true only if HitEdge accepts the place. The component, mesh and index are
// stored either way, so code that uses them has to test the flag as well.
void PointCutFaces3DCB::StartOnEdge(ComRec* component, SimpleSolid* mesh, int32_t edge, int x, int y)
{
    startOnEdge = false;
    target = startComponent = component;
    startMesh = mesh;
    startIndex = edge;
    component->GetGlobalTransform(startTransform);
    if (HitEdge(component, mesh, edge, x, y, startEdgeLocal, startEdgeWorld, startDistance)) {
        mesh->SetEdgeHighlight(edge, true);
        startOnEdge = true;
    }
}

// Describes the edge in mesh space and in placed space, and finds where along it the cursor lies.
// The distance is in mesh units: a fraction of 0.25 on an edge of length 4 gives 1. Both records
// may be overwritten even when the result is false.
bool PointCutFaces3DCB::HitEdge(ComRec* component, SimpleSolid* mesh, int32_t edge, int x, int y,
                                CutEdgeRecord& local, CutEdgeRecord& world, float& distance) const
{
    if (!component || !mesh || !view || !mesh->GetEdgeEndPositions(edge, local.first, local.second)) return false;
    local.length = (local.second - local.first).Length();
    // An edge without length is refused before the division below.
    if (local.length <= 0.0f) return false;
    local.direction = (local.second - local.first) * (1.0f / local.length);
    Float4x4 placement;
    component->GetGlobalTransform(placement);
    world.first = placement.TransformPoint(local.first);
    world.second = placement.TransformPoint(local.second);
    world.length = (world.second - world.first).Length();
    world.direction = UnitOrAsIs(world.second - world.first);
    Point3 position;
    float fraction = 0.0f;
    ProjectCursorOntoEdge(view, x, y, world.first, world.second, position, &fraction);
    distance = fraction * local.length;
    // Places within 0.1 of either end are refused, so a cut never falls on or right beside a
    // corner. On an edge of length 4 the range is 0.1 to 3.9; an edge shorter than 0.2 has no
    // acceptable place.
    return distance >= 0.1f && distance <= local.length - 0.1f;
}

// Stores the viewing directions through the two ends of the line. In a parallel view both are the
// view direction; in a perspective view each runs from the eye through its own end.
void PointCutFaces3DCB::UpdateRays(const ViewPane* pane)
{
    if (!pane) return;
    cutGeometry.eye = pane->view.eyepoint;
    cutGeometry.centre = pane->view.center;
    if (!pane->perspective) {
        cutGeometry.startRay = cutGeometry.endRay = UnitOrAsIs(cutGeometry.centre - cutGeometry.eye);
    } else {
        cutGeometry.startRay = UnitOrAsIs(cutGeometry.start - cutGeometry.eye);
        cutGeometry.endRay = UnitOrAsIs(cutGeometry.end - cutGeometry.eye);
    }
}

// Empties the candidate lists, so CutAndFinish calls it last. The control is handled as in Finish
// and may already be gone.
void PointCutFaces3DCB::ReleaseBuffers()
{
    candidates.clear();
    meshes.clear();
    startEdges.clear();
    if (control) {
        if (EditableScreen* document = ControlDocument(); document && document->customDrawControl == control.get())
            document->customDrawControl = nullptr;
        control.reset();
    }
    Edit3DCB::ReleaseBuffers();
}

void PointCutFaces3DCB::StartDrag(int, int)
{
    ReleaseBuffers();
    if (startOnPoint) {
        cutGeometry.start = startPosition;
        // Remembered so that Drag can refuse these edges as the end of the line.
        startMesh->GetEdgesOfPoint(startIndex, startEdges);
    } else if (startOnEdge) {
        // The distance is in mesh units and has to be scaled to the placed edge: 1 along a mesh
        // length of 4, on an edge that measures 8 when placed, is 2.
        cutGeometry.start = startEdgeWorld.first + startEdgeWorld.direction * (startDistance / startEdgeLocal.length *
                                                                              startEdgeWorld.length);
        if (!startGuide) {
            // The guide is a real point added to the mesh so that the cut's place can be seen.
            // DeleteGuides must remove it before the mesh is cut or left.
            startGuideIndex = startMesh->AddPoint(startEdgeLocal.first + startEdgeLocal.direction * startDistance);
            startMesh->SetPointHighlight(startGuideIndex, true);
            startGuide = true;
        }
    } else {
        cutGeometry.start = {};
        if (view) view->ScreenToWorld(cutGeometry.start, float(x0), float(y0));
    }
    // A start on a point or edge is not snapped, since that could pull it off the geometry.
    if (GridSnap && !startOnPoint && !startOnEdge) cutGeometry.start.SnapToGrid(GridSpacing);
    cutGeometry.end = cutGeometry.start;
    UpdateRays(view);
    // The control keeps the address of cutGeometry, so later changes to the line show without
    // telling it.
    control = std::make_unique<CBDrawCutControl>(&cutGeometry);
    if (EditableScreen* document = ControlDocument()) document->customDrawControl = control.get();
    // The candidates: every visible mesh and subdivision surface, members of
    // groups included.
    if (object) object->CollectEditableMeshes(meshes, candidates);
    if (editor) {
        if (target) editor->SetStatusLeft("%s: %s", target->GetKindName(), target->GetName());
        else editor->SetStatusLeft("%s", "");
        editor->SetStatusRight("%s", "");
        editor->redrawStatus = true;
    }
}

// Drag calls this first, so each step decides the end afresh. endMesh and endIndex keep their old
// values and mean nothing while both flags are false.
void PointCutFaces3DCB::ClearEndSnap()
{
    if (endOnPoint && endMesh) endMesh->SetPointHighlight(endIndex, false);
    if (endOnEdge && endMesh) endMesh->SetEdgeHighlight(endIndex, false);
    endOnPoint = endOnEdge = false;
}

// Guides are points of the mesh like any other, so picking can hit them; Drag uses this to ignore
// them as ends.
bool PointCutFaces3DCB::IsGuidePoint(const SimpleSolid* mesh, int32_t point) const
{
    return (startGuide && mesh == startMesh && point == startGuideIndex) ||
           (endGuide && mesh == endGuideMesh && point == endGuideIndex);
}

// Brings the end's guide in line with the current snap: it is removed when the end leaves its edge
// or goes to another mesh, moved when it stays in the same mesh, even on another edge, and added
// when there is none.
void PointCutFaces3DCB::UpdateEndGuide()
{
    if (endGuide && (!endOnEdge || endMesh != endGuideMesh)) {
        if (endGuideMesh) endGuideMesh->DeletePoints(false, true, endGuideIndex);
        endGuide = false;
        endGuideIndex = -1;
        endGuideMesh = nullptr;
    }
    if (!endOnEdge || !endMesh) return;
    const Point3 at = endEdgeLocal.first + endEdgeLocal.direction * endDistance;
    if (endGuide) {
        endGuideMesh->SetPoint(endGuideIndex, at);
        return;
    }
    endGuideIndex = endMesh->AddPoint(at);
    endMesh->SetPointHighlight(endGuideIndex, true);
    endGuideMesh = endMesh;
    endGuide = true;
}

void PointCutFaces3DCB::DeleteGuides()
{
    // The end's guide was added after the start's, so deleting it first
    // leaves the start's index as it is.
    if (endGuide && endGuideMesh) endGuideMesh->DeletePoints(false, true, endGuideIndex);
    if (startGuide && startMesh) startMesh->DeletePoints(false, true, startGuideIndex);
    startGuide = endGuide = false;
    startGuideIndex = endGuideIndex = -1;
    endGuideMesh = nullptr;
}

// Works out the end of the line, then the cutting plane and its two bounds, and redraws. The mesh
// surfaces stay uncut until CutAndFinish.
void PointCutFaces3DCB::Drag(int x, int y)
{
    // A disabled axis holds that coordinate at its press value, which keeps the movement level or
    // upright on screen. Snapping is off then, because it would pull the end off that direction.
    const bool constrained = !AxisEnabledX || !AxisEnabledY;
    if (!AxisEnabledX) x = x0;
    if (!AxisEnabledY) y = y0;
    TrackMouseDownCB::Drag(x, y);
    ClearEndSnap();
    const int32_t mask = ComponentSelectMask();
    if (!constrained && object && view) {
        SimpleSolid* hitMesh = nullptr;
        int32_t hit = -1;
        // If the first bit is set, only points are tried; edges are tried when it is clear and the
        // second is set.
        if (mask & 1) {
            if (object->PickPoint(view, x, y, &hitMesh, &hit, nullptr, nullptr, 0, -1, -1) && hitMesh &&
                !(startOnPoint && hitMesh == startMesh && hit == startIndex) && !IsGuidePoint(hitMesh, hit)) {
                ComRec* owner = object->FindComponentByMesh(hitMesh);
                Point3 p;
                if (owner && hitMesh->GetPoint(hit, p)) {
                    owner->GetGlobalTransform(endTransform);
                    cutGeometry.end = endTransform.TransformPoint(p);
                    endMesh = hitMesh;
                    endIndex = hit;
                    endComponent = owner;
                    hitMesh->SetPointHighlight(hit, true);
                    endOnPoint = true;
                }
            }
        } else if (mask & 2) {
            if (object->PickEdge(view, x, y, &hitMesh, &hit, nullptr, nullptr, 0) && hitMesh && hit > 0) {
                // The start's own edge, or an edge that meets the start point, is refused: the
                // line would run along that edge instead of across a face.
                bool refused = startOnEdge && hitMesh == startMesh && Unsigned(hit) == Unsigned(startIndex);
                if (startOnPoint && hitMesh == startMesh)
                    for (int32_t e : startEdges) refused = refused || Unsigned(e) == Unsigned(hit);
                ComRec* owner = refused ? nullptr : object->FindComponentByMesh(hitMesh);
                // Kept in a local until all checks pass, so endDistance changes only with an
                // accepted edge.
                float distance = 0.0f;
                if (owner && HitEdge(owner, hitMesh, hit, x, y, endEdgeLocal, endEdgeWorld, distance)) {
                    int f1 = -1, f2 = -1;
                    hitMesh->GetEdgeFaces(hit, f1, f2);
                    // When the cut is limited to selected faces, an edge qualifies if a face on
                    // either side is selected.
                    if (!selectedFacesOnly || hitMesh->IsFaceSelected(f1) || hitMesh->IsFaceSelected(f2)) {
                        owner->GetGlobalTransform(endTransform);
                        endDistance = distance;
                        endMesh = hitMesh;
                        endIndex = hit;
                        endComponent = owner;
                        hitMesh->SetEdgeHighlight(hit, true);
                        endOnEdge = true;
                        cutGeometry.end = endEdgeWorld.first + endEdgeWorld.direction * (distance / endEdgeLocal.length *
                                                                                          endEdgeWorld.length);
                    }
                }
            }
        }
    }
    if (!endOnPoint && !endOnEdge && view) {
        if (startOnPoint && constrained) {
            // The end is moved from the start point itself and not from the pressed pixel, so the
            // line stays straight if the press was slightly off. With the point at x = 100, a
            // press at 103 and the pointer at 150, the end is shifted by 47, not by 50.
            cutGeometry.end = startPosition;
            view->MovePointByScreenDelta(cutGeometry.end, float(x - x0), float(y - y0), 0.0f);
        } else {
            cutGeometry.end = {};
            view->ScreenToWorld(cutGeometry.end, float(x), float(y));
        }
    }
    if (GridSnap && !endOnEdge && !endOnPoint) cutGeometry.end.SnapToGrid(GridSpacing);

    const Point3 start = cutGeometry.start, end = cutGeometry.end;
    // A line without length defines no plane; lineValid then keeps CutAndFinish from cutting.
    lineValid = start.NotEqual(end);
    if (lineValid && view) {
        const Point3 eye = view->view.eyepoint;
        if (view->perspective) {
            cutGeometry.third = eye;
            lineValid = cutPlane.FromThreePoints(eye, start, end);
            // The normal of the cutting plane. Each bounding plane holds it together with the
            // viewing ray through one end, so it stands square to the cut. The area between the
            // ends is where both bounds are positive.
            const Point3 n = Cross(end - start, eye - start);
            startPlane = BoundingPlane(start, eye, start + n, end);
            endPlane = BoundingPlane(end, eye, end + n, start);
        } else {
            // Parallel to the viewing direction. In a parallel view it replaces the rays from the
            // eye, and a third point off the line gives the cutting plane its tilt.
            const Point3 v = eye - view->view.center;
            cutGeometry.third = (start + end) * 0.5f + v;
            lineValid = cutPlane.FromThreePoints(cutGeometry.third, start, end);
            const Point3 n{cutPlane.a, cutPlane.b, cutPlane.c};
            startPlane = BoundingPlane(start, start + v, start + n, end);
            endPlane = BoundingPlane(end, end + v, end + n, start);
        }
    }
    if (startOnEdge && startMesh) startMesh->SetEdgeHighlight(startIndex, true);
    if (startGuide && startMesh) startMesh->SetPointHighlight(startGuideIndex, true);
    // Comes after the picking, once endOnEdge, endMesh and endDistance hold this step's values.
    UpdateEndGuide();
    UpdateRays(view);
    RedrawViewsNow();
}

// Has to be called after each drag, with doCut false when nothing is to be cut, because it also
// takes the guides and highlights out of the meshes.
void PointCutFaces3DCB::CutAndFinish(UndoList* undo, bool doCut)
{
    if (editor) editor->ClearHighlight();
    if (startMesh) {
        if (startOnPoint) startMesh->SetPointHighlight(startIndex, false);
        if (startOnEdge) startMesh->SetEdgeHighlight(startIndex, false);
    }
    // Only the highlights go: the cut below still uses the end's snap.
    if (endMesh) {
        if (endOnPoint) endMesh->SetPointHighlight(endIndex, false);
        if (endOnEdge) endMesh->SetEdgeHighlight(endIndex, false);
    }
    // Must come before the cloning below, or the undo copies would contain the guide points.
    DeleteGuides();
    if (doCut && lineValid) {
        for (size_t i = 0; i < candidates.size(); i++) {
            ComRec* c = candidates[i];
            SimpleSolid* mesh = meshes[i];
            // Leaves out a component that no longer holds the mesh collected at the start of the
            // drag, or that may not be edited.
            if (!c || !mesh || c->mesh.get() != mesh || !c->IsEditable()) continue;
            // Taken before any edge is split, to serve as the undo state; it is simply dropped if
            // this mesh turns out unchanged.
            std::unique_ptr<SimpleSolid> copy = mesh->Clone();
            int startPoint = -1, endPoint = -1;
            bool split = false;
            // Splitting the start edge renumbers the edges, so the end edge
            // is found again afterwards by its two points.
            int endP = -1, endQ = -1;
            const bool endEdgeHere = endOnEdge && c == endComponent && mesh == endMesh &&
                                     mesh->GetEdgePoints(Unsigned(endIndex), endP, endQ);
            if (c == startComponent && mesh == startMesh) {
                if (startOnPoint) startPoint = startIndex;
                else if (startOnEdge && mesh->CutEdge(Unsigned(startIndex), &startPoint,
                                                      startDistance / startEdgeLocal.length))
                    split = true;
            }
            if (c == endComponent && mesh == endMesh) {
                if (endOnPoint) {
                    endPoint = endIndex;
                } else if (endEdgeHere) {
                    // The two points still identify the edge, since Drag does not accept the start
                    // edge as the end.
                    const int edge = mesh->FindSignedEdge(endP, endQ);
                    // The fraction runs from the edge's first point.
                    const float along = endDistance / endEdgeLocal.length;
                    // A negative result means the edge now runs from endQ to endP, so the fraction
                    // is counted from the other side: 0.25 becomes 0.75.
                    if (edge != 0 && mesh->CutEdge(Unsigned(edge), &endPoint, edge > 0 ? along : 1.0f - along))
                        split = true;
                }
            }
            // In meshes that hold neither end, both points are -1 and the planes alone determine
            // the cut.
            const int cut = static_cast<MeshCom*>(c)->KnifeCut(startPoint, endPoint, selectedFacesOnly, cutPlane,
                                                                startPlane, endPlane);
            // A split edge changes the mesh even if no face was cut, so it needs the rebuild and
            // the undo record too.
            if (cut > 0 || split) {
                if (startPoint >= 0) mesh->SelectPoint(startPoint);
                if (endPoint >= 0) mesh->SelectPoint(endPoint);
                c->rebuild = 1;
                if (undo) undo->Add(std::make_unique<UndoEditMesh>(static_cast<MeshCom*>(c), std::move(copy)));
            }
        }
    }
    for (SimpleSolid* mesh : meshes)
        if (mesh) {
            mesh->ClearPointHighlights();
            mesh->ClearEdgeHighlights();
        }
    // Last, because the loops above still need the candidate lists.
    ReleaseBuffers();
}

// Returns 0 if there is nothing to do and 1 once a drag has run, whatever its outcome. With Ctrl
// and no Shift the press selects components instead.
int32_t Edit3D::StartCutFaces(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool press)
{
    if (!press || !pane || !state.object) return 0;
    Object* edited = state.object;
    // The cut reads the meshes' facing whenever it is not told to ignore it,
    // so it is brought up to date for this view on every press.
    edited->TransformMeshesForView(pane);
    if (theKeyState.ctrl && !theKeyState.shift) return ClickSelectComponents(pane, x, y, button, press);

    PointCutFaces3DCB cb;
    PickIdentity pick;
    PickMeshPointOrEdge(edited, pane, x, y, nullptr, pick);
    // Shift at the press limits the cut to selected faces.
    cb.Setup(this, pane, edited, pick, theKeyState.shift);
    if (pick.kind == PICK_POINT) {
        if (ComRec* owner = edited->FindComponentByMesh(pick.mesh); IsCuttable(owner))
            cb.StartOnPoint(owner, pick.mesh, pick.index);
    } else if (pick.kind == PICK_EDGE) {
        ComRec* owner = edited->FindComponentByMesh(pick.mesh);
        int f1 = -1, f2 = -1;
        pick.mesh->GetEdgeFaces(pick.index, f1, f2);
        // An edge is taken as the start only if a face beside it is selected, with or without
        // Shift; otherwise the line starts freely.
        if (IsCuttable(owner) && (pick.mesh->IsFaceSelected(f1) || pick.mesh->IsFaceSelected(f2)))
            cb.StartOnEdge(owner, pick.mesh, pick.index, x, y);
    }
    redrawViews = true;
    const bool inside = RunPaneDrag(&cb, pane, x, y, button);
    // Each outcome goes through CutAndFinish, so no guide point or highlight is left in a mesh.
    switch (OutcomeOf(inside, cb)) {
    case DragOutcome::Cancelled: cb.CutAndFinish(nullptr, false); break;
    case DragOutcome::Click:
        cb.CutAndFinish(nullptr, false);
        if (FastSelect) redrawViews = SelectPickedItemWithStatus(button, pick, 0) || redrawViews;
        break;
    case DragOutcome::Committed: {
        // One step encloses the records of all meshes changed by this cut, so a single undo covers
        // them together.
        BeginUndo("cut faces");
        EditableScreen* document = GetScreen();
        cb.CutAndFinish(document ? document->GetActiveUndoList() : nullptr, true);
        EndUndo();
        SetScreenFlag(true);
        break;
    }
    }
    redrawViews = true;
    return 1;
}
