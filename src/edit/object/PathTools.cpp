// The path drawing tools: a press starts a new path, extends an extendable
// path from its last knot, or drags a knot or a tangent handle; clicks select
// paths, knots and segments. Each completed drag is one "spline" step.
#include "edit/object/PathTools.h"

#include "app/AppState.h"
#include "app/StatusWindow.h"
#include "draw/Draw3D.h"
#include "draw/DrawerRoles.h"
#include "edit/object/Edit3D.h"
#include "model/EditingSettings.h"
#include "edit/base/HoverItem.h"
#include "model/UndoComList.h"
#include "model/UndoEditPathCom.h"
#include "edit/base/ViewPane.h"
#include "anim/curves/Bezier.h"
#include "anim/curves/Knots.h"
#include "model/Object.h"
#include "model/PathCom.h"

#include <algorithm>
#include <memory>

ArrowSpline3DCB::~ArrowSpline3DCB() = default;

// Call this before the drag loop starts, since Drag and DraggedValue work from what is stored
// here. Shift is read once, so the choice between snapping the position and snapping the travel
// holds for the whole drag. Right angles apply only to a knot's position (handle 0) with the
// straight tool; tangents stay free.
bool ArrowSpline3DCB::Setup(Edit3D* owner, ViewPane* pane, Object* edited, PathCom* dragged, const Point3& start,
                            int32_t knot, int32_t spline, int32_t whichHandle, bool isNewKnot, bool isStraight)
{
    Attach(owner, pane, nullptr);
    object = edited;
    target = nullptr;
    path = dragged;
    startPoint = start;
    knotIndex = knot;
    splineIndex = spline;
    handle = whichHandle;
    newKnot = isNewKnot;
    straight = isStraight;
    baseOrientation = dragged ? dragged->base.orientation : Quaternion{};
    viewOrientation = Quaternion{};
    if (pane) pane->GetOrientation(viewOrientation);
    shiftAtSetup = theKeyState.shift;
    rightAngles = straight && RightAngles && handle == 0;
    return true;
}

void ArrowSpline3DCB::Begin(int pressed)
{
    Reset();
    button = pressed;
    movedFar = false;
}

// Works from the start value and the whole travel since the press, so rounding does not build up
// from step to step. The order is snap, then right angles, then the turn into the path's frame.
// With a spacing of 10, a start at x 3 and a travel of 21, the position 24 snaps to 20; with Shift
// the travel snaps to 20 and the result is 23.
Point3 ArrowSpline3DCB::DraggedValue(int dx, int dy) const
{
    Point3 p = startPoint;
    if (view) view->DragPoint(p, static_cast<float>(dx), static_cast<float>(dy), button);
    if (GridSnap && !shiftAtSetup) p.SnapToGrid(GridSpacing);
    Point3 d = p - startPoint;
    // With Shift the travel, not the position, lands on the grid.
    if (GridSnap && shiftAtSetup) d.SnapToGrid(GridSpacing);
    // The dominant direction is chosen in the view's frame, so the travel is turned into it and
    // back again. A view-frame travel of (8, 3, 0) becomes (8, 0, 0).
    if (rightAngles) {
        viewOrientation.Inverse().RotateVector(d);
        d.KeepDominantAxis();
        viewOrientation.RotateVector(d);
    }
    // Knot values are in the path's own frame, so travel measured in other axes has the path's
    // orientation taken out of it. In object coordinates the travel is applied along the path's
    // axes as it stands.
    if (CoordinateSystem != COORDINATES_OBJECT) baseOrientation.Inverse().RotateVector(d);
    return startPoint + d;
}

void ArrowSpline3DCB::Drag(int x, int y)
{
    TrackMouseDownCB::Drag(x, y);
    const int dx = deltaX, dy = deltaY;
    const Point3 p = DraggedValue(dx, dy);
    // Squared lengths are compared: a travel of (3, 0) gives 9 and is not far, (3, 1) gives 10 and
    // is. Both flags describe the latest position, so coming back to the press point clears them.
    movedFar = dx * dx + dy * dy > 9;
    moved = dx * dx + dy * dy > 0;
    Bezier* spline = path ? path->GetSpline(splineIndex) : nullptr;
    switch (handle) {
    case 1:
        if (spline) spline->SetOutTangent(knotIndex, p, true);
        break;
    case 2:
        if (spline) spline->SetInTangent(knotIndex, p, true);
        break;
    default:
        if (spline) path->SetKnotValue(splineIndex, knotIndex, p);
        ShowStatusPoint("Position", p.x, p.y, p.z);
        break;
    }
    if (newKnot && spline && path->GetKnot(splineIndex, knotIndex)) path->RefreshKnot(splineIndex, knotIndex);
    RedrawViewsNow();
    // The line from the start to the dragged value is drawn after the views, or their redraw would
    // paint over it.
    if (Draw3D* drawer = theDrawers.current) {
        drawer->MoveTo(startPoint.x, startPoint.y, startPoint.z);
        drawer->LineTo(p.x, p.y, p.z);
    }
    if (handle == 0) RedrawStatusNow();
}

// Decides from what lies under the pointer. Presses that only change the selection return early;
// the others fill in start, knot, spline and handle and share the one drag below. A release
// returns 0, and a press returns 1 even when it changes nothing.
int32_t Edit3D::StartPathTool(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down, bool straight)
{
    if (!down) return 0;
    Object* obj = state.object;
    if (!obj || !pane) return 1;
    if (hover && hover->highlighted) {
        hover->identity.Unhighlight();
        hover->Clear();
    }

    std::unique_ptr<UndoEditPathCom> record;
    auto* path = static_cast<PathCom*>(obj->PickComponent(pane, x, y, SHAPE_PATH));
    if (path && path->kind != SHAPE_PATH) path = nullptr;
    Point3 start;
    int32_t knot = 0, spline = 0, handle = 0;
    bool isNewPath = false, extending = false;
    PKnot savedLast;  // the old last knot of an extension, as it was
    int32_t lastKnot = -1;

    if (path) {
        // Made before anything below alters the path, so that it holds the state to go back to.
        // The early returns drop it, so selection changes leave no undo step.
        record = std::make_unique<UndoEditPathCom>(path);
        // The first press on an unselected path only selects it; its knots can be reached from the
        // next press on. Button 1 replaces the selection, the other buttons add to it.
        if (!path->IsSelected()) {
            if (button == 1) obj->DeselectAll();
            path->Select();
            redrawViews = true;
            return 1;
        }
        int32_t s = 0, k = 0;
        if (path->PickKnot(pane, x, y, s, k)) {
            PKnot* picked = path->GetKnot(s, k);
            Bezier* curve = path->GetSpline(s);
            if (!picked || !curve) return 1;
            if (picked->selected && button == 2) {
                picked->selected = false;
                picked->segmentSelected = false;
                redrawViews = true;
                return 1;
            }
            if (picked->selected) {
                // The handle pick gets its own copy of the spline index, so that a miss leaves s
                // as the knot pick found it.
                int32_t hs = s, h = 0;
                if (path->PickTangentHandle(pane, x, y, hs, h) && (h == 1 || h == 2)) {
                    s = hs;
                    path->GetKnotVector(start, s, k, h);
                    handle = h;
                } else {
                    path->GetKnotValue(s, k, start);
                    handle = 0;
                }
                knot = k;
                // Only an unselected last knot extends the path: with 4 knots that is k = 3. Once
                // selected, the same knot is dragged by the branch above instead. The new knot
                // starts exactly on the old one and the drag pulls it away.
                spline = s;
            } else if (k == curve->knotCount - 1 && path->Extendable) {
                extending = true;
                lastKnot = k;
                // Copied before AddKnot and the corner calls change the knot, so that a mere click
                // can put it back.
                savedLast = *picked;
                path->GetKnotValue(s, k, start);
                knot = path->AddKnot(s, start);
                spline = s;
                if (PKnot* old = path->GetKnot(s, k)) old->segmentSelected = true;
                if (straight) {
                    if (PKnot* old = path->GetKnot(s, k)) old->SetUserSegmentLength(curve, 2);
                    path->SetKnotCorner(s, k);
                    path->SetKnotCorner(s, knot);
                }
                handle = 0;
            } else {
                // A knot that is neither selected nor an extendable end is only selected here;
                // dragging it takes a second press.
                if (button == 1) path->DeselectAllPoints();
                if (PKnot* now = path->GetKnot(s, k)) {
                    ShowStatusPoint("Position", now->value.x, now->value.y, now->value.z);
                    now->selected = true;
                }
                redrawStatus = true;
                redrawViews = true;
                return 1;
            }
        } else {
            if (path->PickSegment(pane, x, y, s, k)) {
                if (button == 1) path->DeselectAllPoints();
                if (PKnot* segment = path->GetKnot(s, k)) segment->segmentSelected = button != 2;
                redrawViews = true;
            }
            return 1;
        }
    } else {
        // With something selected, a press away from the paths only clears the selection. The next
        // such press starts a path.
        if (obj->FirstSelected()) {
            obj->DeselectAll();
            redrawViews = true;
            return 1;
        }
        Point3 p{0, 0, 0};
        pane->ScreenToWorld(p, static_cast<float>(x), static_cast<float>(y));
        if (GridSnap) p.SnapToGrid(GridSpacing);
        // The second knot's place is provisional. The drag starts from p, not q, so its first step
        // brings knot 1 to the pointer: with p at x 20 the knot begins at 30, and an unsnapped
        // travel of 5 puts it at 25.
        const Point3 q = p + Point3{10, 0, 0};
        path = new PathCom();
        path->layer = (obj ? obj->GetNewItemLayer() : 0);
        path->AddKnot(0, p);
        path->AddKnot(0, q);
        if (straight) {
            if (Bezier* curve = path->GetSpline(0))
                if (PKnot* first = path->GetKnot(0, 0)) first->SetUserSegmentLength(curve, 2);
            path->SetKnotCorner(0, 0);
            path->SetKnotCorner(0, 1);
        }
        if (button == 1) obj->DeselectAll();
        path->Select();
        if (PKnot* first = path->GetKnot(0, 0)) first->segmentSelected = true;
        obj->AddComponent(path);
        start = p;
        knot = 1;
        spline = 0;
        handle = 0;
        isNewPath = true;
        // Taken once both knots exist, so this record covers only what the drag changes; the
        // path's arrival is recorded separately by UndoAddCom.
        record = std::make_unique<UndoEditPathCom>(path);
    }

    ArrowSpline3DCB cb;
    cb.Setup(this, pane, obj, path, start, knot, spline, handle, extending || isNewPath, straight);
    const bool inside = RunPaneDrag(&cb, pane, x, y, button);

    bool commit = true;
    if (inside && extending && !cb.movedFar) {
        // A click on the last knot: the extension is taken back whole, the
        // old last knot as it was (type, tangents and steps).
        if (Bezier* curve = path->GetSpline(spline)) {
            curve->DeleteKnot(knot);
            // Written back after the delete, so that anything the delete did to this neighbour is
            // overwritten. The copy dates from when the knot was unselected, which is why its
            // selection is set separately afterwards.
            if (PKnot* old = path->GetKnot(spline, lastKnot)) *old = savedLast;
            path->RefreshKnot(spline, lastKnot);
            curve->Recompute();
        }
        if (button == 1) path->DeselectAllPoints();
        // A selected knot shows its tangent handles.
        if (PKnot* old = path->GetKnot(spline, lastKnot)) old->selected = true;
        commit = false;
    } else if (inside && isNewPath && !cb.moved) {
        // A new path is dropped only if the pointer ends on the press point. One pixel of travel
        // keeps it, whereas an extension needs more than three. The pointer is cleared because the
        // path is gone.
        obj->DeleteComponent(path);
        path = nullptr;
        commit = false;
    }
    redrawViews = true;
    if (commit) {
        SetScreenFlag(true);
        BeginUndo("spline");
        // The addition goes in ahead of the edit, and both belong to one step, so undoing once
        // removes the new path. Finish must run before the record is moved into the list.
        if (isNewPath) AddUndoRecord(std::make_unique<UndoAddCom>(obj, path));
        record->Finish(path);
        AddUndoRecord(std::move(record));
        EndUndo();
    }
    return 1;
}
