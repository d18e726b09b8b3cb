// The Rotate tool of the object editor's Edit mode.
#include "edit/object/RotateTool.h"

#include "app/AppState.h"
#include "edit/object/Edit3D.h"
#include "model/EditingSettings.h"
#include "model/UndoComRec.h"
#include "edit/base/ViewPane.h"
#include "model/ComRec.h"
#include "model/Object.h"

#include <algorithm>
#include <cmath>
#include <memory>

// Turns the selected components about their pivot points while the pointer is dragged, then keeps
// the turn as an undo step or takes it back. StartRotateComponents runs the drag loop: StartDrag
// saves the start placements and two rotation axes per component, and Drag recomputes each
// placement from those saved values and writes it straight into the live component. Because the
// components themselves are changed during the drag, Apply has to restore the start before it
// either records the result or leaves the drag cancelled. The arrays run parallel to the component
// list and must last until Apply has read them.
int32_t PixelsPerTurn(int32_t width, int32_t height, bool fine)
{
    const int32_t turn = std::max<int32_t>(300, std::min(width, height) / 2);
    return fine ? turn * 4 : turn;
}

Quaternion TurnAboutTravel(const Point3& a, float radiansPerPixel)
{
    // The angle is taken before the vector is normalised, since its length is the travel in
    // pixels. With 400 pixels to a turn, a travel of 100 gives a quarter turn.
    const float angle = a.Length() * radiansPerPixel;
    Point3 u = a;
    if (u.LengthSquared() > 1e-20f) u /= u.Length();
    const float length = u.Length();
    // Vectors too short to be normalised above are divided by their own length below, so a zero
    // length has to leave here.
    if (length == 0.0f) return {};
    const float s = std::sin(angle / 2.0f) / length;
    return {u.x * s, u.y * s, u.z * s, std::cos(angle / 2.0f)};
}

ArrowRotate3DCB::~ArrowRotate3DCB() { ArrowRotate3DCB::ReleaseBuffers(); }

bool ArrowRotate3DCB::Setup(Edit3D* owner, ViewPane* pane, Object* edited, ComRec* about, PickIdentity* picked)
{
    Attach(owner, pane, about);
    object = edited;
    pick = picked;
    return true;
}

void ArrowRotate3DCB::ReleaseBuffers()
{
    startOrientations.clear();
    orientations.clear();
    startPositions.clear();
    positions.clear();
    rotateAxes1.clear();
    rotateAxes2.clear();
    Edit3DCB::ReleaseBuffers();
}

void ArrowRotate3DCB::StartDrag(int, int)
{
    // The press may change the selection, so this comes before CollectSelection gathers the
    // components to turn.
    if (pick) SelectPickForDrag(editor, *pick);
    ReleaseBuffers();
    CollectSelection();
    const size_t size = static_cast<size_t>(componentCount) + 1;
    startOrientations.assign(size, {});
    orientations.assign(size, {});
    startPositions.assign(size, {});
    positions.assign(size, {});
    rotateAxes1.assign(size, {});
    rotateAxes2.assign(size, {});
    target = componentCount == 1 ? components[0] : nullptr;
    for (int i = 0; i < componentCount; i++) {
        ComRec* c = components[i];
        // The result arrays start out equal to the saved ones, so applying before a drag step has
        // run reproduces the start placement.
        startOrientations[i] = orientations[i] = c->base.orientation;
        startPositions[i] = positions[i] = c->base.origin;
        if (view) view->GetRotateAxes(rotateAxes1[i], rotateAxes2[i], button, true, Quaternion{});
    }
    if (editor) {
        if (target) editor->SetStatusLeft("%s: %s", target->GetKindName(), target->GetName());
        else editor->SetStatusLeft("%s", "");
        editor->redrawStatus = true;
        editor->ShowSelectedOrientation(target);
    }
}

void ArrowRotate3DCB::Drag(int x, int y)
{
    TrackMouseDownCB::Drag(x, y);
    if (!object) return;
    const float dx = static_cast<float>(deltaX), dy = static_cast<float>(deltaY);
    // Shift is read on every step and applies to the whole travel. In a pane whose smaller side is
    // 800, 200 pixels make half a turn, and pressing Shift drops that to an eighth.
    const int32_t turn = view ? PixelsPerTurn(view->right - view->left, view->top - view->bottom, theKeyState.shift)
                              : PixelsPerTurn(0, 0, theKeyState.shift);
    const float radiansPerPixel = 6.28318530717959f / static_cast<float>(turn);
    for (int i = 0; i < componentCount; i++) {
        ComRec* c = components[i];
        const Quaternion q = c->pivot.orientation;
        const Point3 p = c->pivot.origin;
        const Quaternion delta = TurnAboutTravel(rotateAxes1[i] * dx + rotateAxes2[i] * dy, radiansPerPixel);
        Quaternion result;
        if (CoordinateSystem == COORDINATES_OBJECT) {
            // The turn sits between the pivot's orientation and its inverse, so it acts in the
            // pivot's axes. Without travel the two cancel and the start orientation comes back.
            startOrientations[i].Multiply(result, q);
            result.Multiply(result, delta);
            result.Multiply(result, q.Inverse());
        } else {
            delta.Multiply(result, startOrientations[i]);
        }
        // Snapping acts on the finished orientation and leaves the saved start alone, so rounding
        // does not build up from step to step.
        if (AngleSnapping.angleSnap) result.SnapAngles();
        orientations[i] = result;
        // Keep the pivot point where it was.
        Float4x4 r0, r1;
        startOrientations[i].ToMatrix(r0);
        result.ToMatrix(r1);
        // With the start at the origin, a pivot at (2, 0, 0) and a quarter turn taking x to y, the
        // new position is (2, -2, 0), and the pivot still lands on (2, 0, 0).
        positions[i] = startPositions[i] + r0.TransformVector(p) - r1.TransformVector(p);
        c->base.origin = positions[i];
        c->base.orientation = orientations[i];
        c->rebuild = 1;
    }
    if (target && editor) {
        editor->ShowSelectedOrientation(target);
        RedrawStatusNow();
    }
    RedrawViewsNow();
}

void ArrowRotate3DCB::Apply(UndoList* undo, bool commit)
{
    for (int i = 0; i < componentCount; i++) {
        components[i]->base.origin = startPositions[i];
        components[i]->base.orientation = startOrientations[i];
        components[i]->rebuild = 1;
    }
    if (commit) {
        for (int i = 0; i < componentCount; i++) {
            ComRec* c = components[i];
            std::unique_ptr<UndoSetComProperties> record;
            // The record is constructed while the component holds its start placement and captures
            // the result after the write, so this order must stay.
            if (undo) record = std::make_unique<UndoSetComProperties>(c);
            c->base.origin = positions[i];
            c->base.orientation = orientations[i];
            c->rebuild = 1;
            if (record) {
                record->CaptureAfter(c);
                undo->Add(std::move(record));
            }
        }
    }
    ReleaseBuffers();
}

int32_t Edit3D::StartRotateComponents(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down)
{
    if (!down) return 0;
    PickIdentity pick;
    ComRec* target = nullptr;
    if (int32_t answer = 0; TakeTurningPress(pane, x, y, button, pick, target, &answer)) return answer;
    ArrowRotate3DCB cb;
    // Without FastSelect the callback gets no pick, and StartDrag leaves the selection as it is.
    cb.Setup(this, pane, state.object, target, FastSelect ? &pick : nullptr);
    const bool inside = RunPaneDrag(&cb, pane, x, y, button);
    switch (OutcomeOf(inside, cb)) {
    case DragOutcome::Committed: {
        BeginUndo("rotate");
        EditableScreen* document = GetScreen();
        cb.Apply(document ? document->GetActiveUndoList() : nullptr, true);
        EndUndo();
        if (state.object) state.object->RecomputeNormals();
        SetScreenFlag(true);
        break;
    }
    case DragOutcome::Click:
        if (FastSelect) redrawViews = SelectPickedItemWithStatus(button, pick, 0);
        break;
    case DragOutcome::Cancelled: cb.Apply(nullptr, false); break;
    }
    redrawViews = true;
    if (target) ShowSelectedOrientation(target);
    return 1;
}
