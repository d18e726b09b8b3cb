// Move Pivot and Rotate Pivot, the tools of the object editor's Axis mode.
#include "edit/object/PivotTools.h"

#include "app/AppState.h"
#include "edit/base/DragCallback.h"
#include "edit/object/Edit3D.h"
#include "model/EditingSettings.h"
#include "edit/object/RotateTool.h"
#include "model/UndoComRec.h"
#include "edit/base/ViewPane.h"
#include "model/ComRec.h"
#include "model/ComponentDrawOptions.h"
#include "model/Object.h"

#include <memory>

namespace {

Float4x4 Rotation(const Quaternion& q)
{
    Float4x4 m;
    RotationMatrixOf(q, m);
    return m;
}

} // namespace

// Read from its end, the list takes the pivot's axes out to the parent frame, adds the offset
// there and returns by the inverse steps. A zero offset therefore gives the identity. With no
// rotations, an offset of (5, 0, 0) gives a plain translation by 5, since p and -p cancel. The
// base origin would cancel likewise, so it is not asked for.
Float4x4 PivotOffsetPreview(const Quaternion& qp, const Point3& p, const Quaternion& qb, const Point3& offset)
{
    const Float4x4 steps[] = {Rotation(qp.Inverse()), Float4x4::Translation(p * -1.0f), Rotation(qb.Inverse()),
                              Float4x4::Translation(offset),    Rotation(qb),           Float4x4::Translation(p),
                              Rotation(qp)};
    Float4x4 m;
    for (const Float4x4& step : steps) m = Float4x4::Multiply(step, m);
    return m;
}

// ---- Shared ----

void PivotDragCB::Begin(int pressed)
{
    Reset();
    button = pressed;
    PivotDragActive = true;
    ReleaseBuffers();
}

// The selection must be settled here, before StartDrag collects the selected components. A picked
// component that is already selected leaves the selection alone, so that several pivots can be
// dragged together.
void PivotDragCB::Press(int x, int y)
{
    TrackMouseDownCB::Press(x, y);
    if (pick && pick->kind != PICK_NOTHING) {
        if (!pick->IsSelected()) {
            if (EditableScreen* document = editor ? editor->GetScreen() : nullptr) document->DeselectAll();
            pick->Select(false);
        }
        pick->Unhighlight();
    }
    RedrawViewsNow();
}

void PivotDragCB::ReleaseBuffers()
{
    components.clear();
    componentCount = 0;
}

// Counts first, then gathers into an array with one spare entry, so its data pointer is valid even
// with nothing selected. The smaller of the two counts is kept: 3 counted but 2 gathered gives 2,
// and the loops never reach a null entry.
void PivotDragCB::Collect()
{
    ComRec* list = object ? object->FirstComponent() : nullptr;
    int32_t count = 0;
    for (ComRec* c = list; c; c = c->NextComponent()) count += c->IsSelectableOfKind(0, 0, false);
    components.assign(static_cast<size_t>(count) + 1, nullptr);
    const int gathered = count > 0 ? CollectSelectedComRecs(list, components.data(), 0, 0, false) : 0;
    componentCount = gathered < count ? gathered : count;
}

// ---- Move Pivot ----

AxisMove3DCB::~AxisMove3DCB()
{
    // Never leave a component pointing at the arrays freed here.
    for (int i = 0; i < componentCount; i++)
        if (components[i]->extraMatrix == &previewMatrices[i]) components[i]->extraMatrix = nullptr;
    AxisMove3DCB::ReleaseBuffers();
}

// Does not touch the components, so their extraMatrix pointers must be detached first, as Finish
// and the destructor do. The component list goes last.
void AxisMove3DCB::ReleaseBuffers()
{
    previewMatrices.clear();
    xAxes.clear();
    yAxes.clear();
    offsets.clear();
    PivotDragCB::ReleaseBuffers();
}

// The arrays get their full size before any address is taken. previewMatrices must not be resized
// while the drag runs, because each component's extraMatrix points into it.
void AxisMove3DCB::StartDrag(int, int)
{
    ReleaseBuffers();
    Collect();
    const size_t size = static_cast<size_t>(componentCount) + 1;
    previewMatrices.assign(size, Float4x4{});
    xAxes.assign(size, {});
    yAxes.assign(size, {});
    offsets.assign(size, {});
    for (int i = 0; i < componentCount; i++) {
        ComRec* c = components[i];
        c->extraMatrix = &previewMatrices[i];
        Quaternion o;
        // The pivot's axes are turned by both the component's base and the pivot itself, so object
        // coordinates need the two combined.
        c->base.orientation.Multiply(o, c->pivot.orientation);
        if (view) view->GetMoveAxes(xAxes[i], yAxes[i], c->base.origin, button, CoordinateSystem, theKeyState.shift, true, o);
    }
}

void AxisMove3DCB::Drag(int x, int y)
{
    TrackMouseDownCB::Drag(x, y);
    const float dx = static_cast<float>(deltaX), dy = static_cast<float>(deltaY);
    for (int i = 0; i < componentCount; i++) {
        const ComRec* c = components[i];
        // The offset is replaced, not added to, because the deltas span the whole travel. With an
        // x axis of (0.5, 0, 0), 10 pixels give 5 and a later 12 give 6. Only the preview changes;
        // the pivot itself waits for Commit.
        offsets[i] = xAxes[i] * dx + yAxes[i] * dy;
        previewMatrices[i] = PivotOffsetPreview(c->pivot.orientation, c->pivot.origin, c->base.orientation, offsets[i]);
    }
    RedrawViewsNow();
}

// The offsets are kept, since Commit runs after this. A cancelled drag needs nothing more, as the
// pivots were never changed.
void AxisMove3DCB::Finish()
{
    for (int i = 0; i < componentCount; i++) components[i]->extraMatrix = nullptr;
    PivotDragActive = false;
}

void AxisMove3DCB::Commit(UndoList* undo)
{
    const Float4x4 identity;
    for (int i = 0; i < componentCount; i++) components[i]->MoveWithUndo(identity, offsets[i], undo);
}

// ---- Rotate Pivot ----

AxisRotate3DCB::~AxisRotate3DCB() { AxisRotate3DCB::ReleaseBuffers(); }

void AxisRotate3DCB::ReleaseBuffers()
{
    startOrientations.clear();
    currentOrientations.clear();
    axes1.clear();
    axes2.clear();
    PivotDragCB::ReleaseBuffers();
}

void AxisRotate3DCB::StartDrag(int, int)
{
    ReleaseBuffers();
    Collect();
    const size_t size = static_cast<size_t>(componentCount) + 1;
    startOrientations.assign(size, {});
    currentOrientations.assign(size, {});
    axes1.assign(size, {});
    axes2.assign(size, {});
    for (int i = 0; i < componentCount; i++) {
        // Both arrays start out equal, so committing without a drag step would write back the same
        // orientation.
        startOrientations[i] = currentOrientations[i] = components[i]->GetPivotOrientation();
        if (view) view->GetRotateAxes(axes1[i], axes2[i], button, true, Quaternion{});
    }
}

// Unlike Move Pivot, this writes each step straight into the component's pivot, so Finish has to
// restore it. Each step starts from the orientation at the press, which keeps rounding from
// building up.
void AxisRotate3DCB::Drag(int x, int y)
{
    TrackMouseDownCB::Drag(x, y);
    const float dx = static_cast<float>(deltaX), dy = static_cast<float>(deltaY);
    const int32_t turn = view ? PixelsPerTurn(view->right - view->left, view->top - view->bottom, theKeyState.shift)
                              : PixelsPerTurn(0, 0, theKeyState.shift);
    // A full turn is spread over turn pixels: at 360 pixels, each one is about 0.01745 radians, or
    // one degree. Shift is read at every step, so pressing it halfway rescales the whole turn so
    // far.
    const float radiansPerPixel = 6.28318530717959f / static_cast<float>(turn);
    for (int i = 0; i < componentCount; i++) {
        ComRec* c = components[i];
        const Quaternion dq = TurnAboutTravel(axes1[i] * dx + axes2[i] * dy, radiansPerPixel);
        Quaternion q;
        // In object coordinates the turn is applied in the pivot's own frame, after the start
        // orientation. Otherwise it is first carried into the component's frame as inverse base,
        // turn, base, and then applied to the start orientation. With an unrotated base that is
        // simply the turn times the start.
        if (CoordinateSystem == COORDINATES_OBJECT) {
            startOrientations[i].Multiply(q, dq);
        } else {
            const Quaternion qb = c->base.orientation;
            qb.Inverse().Multiply(q, dq);
            q.Multiply(q, qb);
            q.Multiply(q, startOrientations[i]);
        }
        currentOrientations[i] = q;
        c->pivot.orientation = q;
    }
    RedrawViewsNow();
}

// Puts the old orientations back even when the drag will be committed, so that Commit's undo
// record captures the true state before it. The result survives in currentOrientations.
void AxisRotate3DCB::Finish()
{
    for (int i = 0; i < componentCount; i++) components[i]->pivot.orientation = startOrientations[i];
    PivotDragActive = false;
}

void AxisRotate3DCB::Commit(UndoList* undo)
{
    for (int i = 0; i < componentCount; i++) {
        ComRec* c = components[i];
        std::unique_ptr<UndoEditComRec> record;
        // The record must be built before the orientation is written and completed after it.
        // Without an undo list the pivot still turns, unrecorded.
        if (undo) record = std::make_unique<UndoEditComRec>(c);
        c->pivot.orientation = currentOrientations[i];
        if (record) {
            record->CaptureAfter(c);
            undo->Add(std::move(record));
        }
    }
}

// ---- The starters ----

namespace {

// Callback must be a PivotDragCB with a Commit taking an undo list. Ctrl without Shift turns the
// press into a selection click. A return of 0 leaves the press unhandled.
template <class Callback>
int32_t RunPivotTool(Edit3D* editor, ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down,
                     const char* stepName)
{
    if (!down) return 0;
    if (theKeyState.ctrl && !theKeyState.shift) return editor->ClickSelectComponents(pane, x, y, button, down);
    PickIdentity pick;
    // Without FastSelect nothing is picked, so the drag acts on the existing selection and only
    // buttons 1 and 3 start it.
    if (FastSelect) editor->PickComponentIdentity(pane, x, y, pick);
    else if (button != 1 && button != 3) return 0;
    Callback cb;
    cb.editor = editor;
    cb.view = pane;
    cb.object = editor->state.object;
    cb.pick = &pick;
    const bool inside = RunPaneDrag(&cb, pane, x, y, button);
    // The loop's Finish has run: previews detached, the flag clear.
    switch (OutcomeOf(inside, cb)) {
    case DragOutcome::Committed: {
        // The step is opened before Commit, so that the records of all the components land in one
        // step.
        editor->BeginUndo(stepName);
        EditableScreen* document = editor->GetScreen();
        cb.Commit(document ? document->GetActiveUndoList() : nullptr);
        editor->SetScreenFlag(true);
        editor->EndUndo();
        break;
    }
    case DragOutcome::Click:
        if (FastSelect) editor->redrawViews = editor->SelectPickedItemWithStatus(button, pick, 0);
        break;
    case DragOutcome::Cancelled: break;
    }
    editor->redrawViews = true;
    return 1;
}

} // namespace

int32_t Edit3D::StartMovePivot(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down)
{
    return RunPivotTool<AxisMove3DCB>(this, pane, x, y, button, down, "move pivot");
}

int32_t Edit3D::StartRotatePivot(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down)
{
    return RunPivotTool<AxisRotate3DCB>(this, pane, x, y, button, down, "rotate pivot");
}
