// The Move tool of the object editor's Edit mode.
#include "edit/object/MoveTool.h"

#include "app/AppState.h"
#include "app/StatusWindow.h"
#include "edit/object/Edit3D.h"
#include "model/EditingSettings.h"
#include "edit/base/ViewPane.h"
#include "model/ViewParams.h"
#include "model/UndoComRec.h"
#include "model/ComRec.h"
#include "model/Object.h"

#include <cmath>
#include <memory>

namespace {

// Any letter other than y and z counts as x.
int AxisIndexOf(char axis) { return axis == 'y' ? 1 : axis == 'z' ? 2 : 0; }

// Points are row vectors here, so the translation sits in the fourth row, elements 12 to 14.
Point3 GlobalOrigin(const ComRec* component)
{
    Float4x4 m;
    component->GetGlobalTransform(m);
    return {m.m[12], m.m[13], m.m[14]};
}

// Drag and Apply write origins through this function, so that no move goes without the rebuild
// flag.
void SetBaseOrigin(ComRec* component, const Point3& origin)
{
    component->base.origin = origin;
    component->rebuild = 1;
}

} // namespace

// The result says which screen extent of the box to compare with the guide: 2 the horizontal one,
// 1 the vertical one, and 0 none, because the axis points into the view or the view is not one of
// the six. In a left view z gives 2 and x gives 0.
int32_t AlignGuideMode(int32_t viewType, char axis)
{
    const int a = AxisIndexOf(axis);
    switch (viewType) {
    case VIEW_FRONT:
    case VIEW_BACK: return a == 0 ? 2 : a == 1 ? 1 : 0;
    case VIEW_LEFT:
    case VIEW_RIGHT: return a == 0 ? 0 : a == 1 ? 1 : 2;
    case VIEW_TOP:
    case VIEW_BOTTOM: return a == 0 ? 2 : a == 1 ? 0 : 1;
    default: return 0;
    }
}

// Tries the box's two sides and its middle against the guide and reports the shortest move along
// the guide's axis. On false the outputs are left untouched.
bool AlignBoxToGuide(const float box[6], int32_t viewType, char axis, const Point3& guidePosition, int32_t mode,
                     float limit, int* axisIndex, float* delta)
{
    if (mode != 1 && mode != 2) return false;
    // In these views the screen direction of the guide's axis runs along the
    // negative world axis.
    const bool negated = (viewType == VIEW_LEFT && axis == 'z') || (viewType == VIEW_BACK && axis == 'x') ||
                         (viewType == VIEW_TOP && axis == 'z');
    // With the sign flipped, lo is the larger value, which does no harm as both sides are
    // candidates. In a back view a box from 2 to 6 becomes -2, -4 and -6; a guide at -5 is then 1
    // away from both the middle and hi, so hi wins with a delta of 1.
    const float s = negated ? -1.0f : 1.0f;
    const int screen = mode == 1 ? 1 : 0;
    const float lo = s * box[screen], hi = s * box[3 + screen], mid = (lo + hi) * 0.5f;
    const int index = AxisIndexOf(axis);
    const float c = guidePosition[index];
    // On a tie the later candidate wins.
    float best = c - lo;
    if (std::fabs(c - mid) <= std::fabs(best)) best = c - mid;
    if (std::fabs(c - hi) <= std::fabs(best)) best = c - hi;
    // Written as a negated comparison so that a result that is not a number is refused too.
    if (!(std::fabs(best) <= limit)) return false;
    *axisIndex = index;
    *delta = best;
    return true;
}

ArrowMove3DCB::~ArrowMove3DCB() { ArrowMove3DCB::ReleaseBuffers(); }

void ArrowMove3DCB::Begin(int pressed)
{
    Reset();
    // Stored after Reset so that the reset cannot wipe it; StartDrag hands it to GetMoveAxes.
    button = pressed;
}

void ArrowMove3DCB::ReleaseBuffers()
{
    startPositions.clear();
    positions.clear();
    moveAxes1.clear();
    moveAxes2.clear();
    Edit3DCB::ReleaseBuffers();
}

void ArrowMove3DCB::StartDrag(int, int)
{
    // The pick has to be selected before CollectSelection runs, or the component under the pointer
    // would be missing from the drag.
    if (pick) SelectPickForDrag(editor, *pick);
    ReleaseBuffers();
    CollectSelection();
    // One element more than needed, so the arrays are not empty even when nothing is selected.
    const size_t size = static_cast<size_t>(componentCount) + 1;
    startPositions.assign(size, {});
    positions.assign(size, {});
    moveAxes1.assign(size, {});
    moveAxes2.assign(size, {});
    // With no target given, a single selected component takes that role; with several there is
    // none, and alignment and the position readout are skipped.
    if (!target) target = componentCount == 1 ? components[0] : nullptr;
    for (int i = 0; i < componentCount; i++) {
        ComRec* c = components[i];
        // This is the component's own base origin, while the status line shows the global one.
        startPositions[i] = positions[i] = c->base.origin;
        Quaternion orientation;
        c->base.orientation.Multiply(orientation, c->pivot.orientation);
        if (view)
            view->GetMoveAxes(moveAxes1[i], moveAxes2[i], positions[i], button, CoordinateSystem, theKeyState.shift, true,
                              orientation);
    }
    if (editor) {
        if (target) editor->SetStatusLeft("%s: %s", target->GetKindName(), target->GetName());
        else editor->SetStatusLeft("%s", "");
        editor->redrawStatus = true;
        editor->ShowSelectedPosition(target);
    }
}

// Each call works from startPositions rather than from the previous result, so snapping errors do
// not add up. The target is tried against the guide first, then all components are placed.
void ArrowMove3DCB::Drag(int x, int y)
{
    TrackMouseDownCB::Drag(x, y);
    const float dx = static_cast<float>(deltaX), dy = static_cast<float>(deltaY);
    offset = {};
    bool snap[3] = {true, true, true};
    bool aligned = false;
    int alignedIndex = -1;
    if (target && annotationItem && alignTool) {
        // The target must be one of the dragged components: its box is only
        // measured where the drag puts it, and only what is collected is put
        // back by Apply.
        for (int i = 0; i < componentCount; i++)
            if (components[i] == target) alignedIndex = i;
        if (alignedIndex >= 0) {
            offset = moveAxes1[alignedIndex] * dx + moveAxes2[alignedIndex] * dy;
            // The box can be measured only where the component stands, so the target is really
            // moved here. The loop below sets its final origin.
            SetBaseOrigin(target, startPositions[alignedIndex] + offset);
            float box[6];
            const int32_t viewType = view ? view->GetViewType() : -1;
            const int32_t mode = AlignGuideMode(viewType, alignTool->axis);
            int axisIndex = 0;
            float delta = 0.0f;
            if (view && mode != 0 && target->GetViewBoundingBox(box, view->modelView)) {
                // The guide takes hold within one grid step of a side or the middle of the box.
                if (AlignBoxToGuide(box, viewType, alignTool->axis, alignTool->position, mode, GridSpacing, &axisIndex,
                                    &delta)) {
                    offset[axisIndex] += delta;
                    // Grid snapping on this axis would pull the target off the guide again. The
                    // flag holds for all the dragged components in this call.
                    snap[axisIndex] = false;
                    aligned = true;
                    alignTool->snapped = true;
                } else {
                    alignTool->snapped = false;
                }
            } else {
                alignTool->snapped = false;
            }
        }
    }
    const Point3 alignedOffset = offset;
    bool changed = false;
    for (int i = 0; i < componentCount; i++) {
        // The correction towards the guide goes to the target alone; the others follow the plain
        // drag.
        offset = aligned && i == alignedIndex ? alignedOffset : moveAxes1[i] * dx + moveAxes2[i] * dy;
        // With shift held at the press the distance is snapped, otherwise the position. For a
        // start at 1.3, a drag of 2.1 and a step of 1, the first gives 3.3 and the second 3.
        if (GridSnap && shiftAtPress)
            for (int a = 0; a < 3; a++)
                if (snap[a]) offset[a] = SnapToGridStep(offset[a], GridSpacing);
        Point3 p = startPositions[i] + offset;
        if (GridSnap && !shiftAtPress)
            for (int a = 0; a < 3; a++)
                if (snap[a]) p[a] = SnapToGridStep(p[a], GridSpacing);
        if (p.NotEqual(positions[i])) changed = true;
        positions[i] = p;
        SetBaseOrigin(components[i], p);
    }
    if (target) {
        const Point3 now = GlobalOrigin(target);
        ShowStatusPoint("Position", now.x, now.y, now.z);
        if (editor) editor->redrawStatus = true;
        RedrawStatusNow();
    }
    if (changed) RedrawViewsNow();
}

void ArrowMove3DCB::Apply(UndoList* undo, bool commit)
{
    // All components go back to their start before anything is recorded, so that each record takes
    // the undragged state as its before. For a cancelled drag this is the whole job.
    for (int i = 0; i < componentCount; i++) SetBaseOrigin(components[i], startPositions[i]);
    if (commit) {
        for (int i = 0; i < componentCount; i++) {
            std::unique_ptr<UndoSetComProperties> record;
            if (undo) record = std::make_unique<UndoSetComProperties>(components[i]);
            SetBaseOrigin(components[i], positions[i]);
            if (record) {
                record->CaptureAfter(components[i]);
                undo->Add(std::move(record));
            }
        }
    }
    ReleaseBuffers();
}

int32_t Edit3D::StartMoveComponents(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down)
{
    if (!down) return 0;
    // Ctrl without shift is a selection click and starts no drag.
    if (theKeyState.ctrl && !theKeyState.shift) {
        state.alignTool.snapped = false;
        return ClickSelectComponents(pane, x, y, button, down);
    }
    PickIdentity pick;
    ComRec* target = nullptr;
    if (FastSelect) {
        if (PickComponentIdentity(pane, x, y, pick) && pick.kind == PICK_COMPONENT) target = pick.component;
        else target = FindDragTarget(pane, x, y, false);
    } else {
        if (button != 1 && button != 3) return 0;
        target = FindDragTarget(pane, x, y, false);
    }
    ArrowMove3DCB cb;
    cb.Attach(this, pane, target);
    // The drag keeps a pointer to this local pick, which lives until the function returns.
    cb.pick = FastSelect ? &pick : nullptr;
    if (target) {
        SetStatusLeft("%s: %s", target->GetKindName(), target->GetName());
        cb.targetStart = GlobalOrigin(target);
        ShowStatusPoint("Position", cb.targetStart.x, cb.targetStart.y, cb.targetStart.z);
        redrawStatus = true;
    } else {
        state.alignTool.snapped = false;
    }
    const bool inside = RunPaneDrag(&cb, pane, x, y, button);
    switch (OutcomeOf(inside, cb)) {
    case DragOutcome::Committed: {
        BeginUndo("move");
        EditableScreen* document = GetScreen();
        // Apply adds one record per component; the surrounding undo group makes them a single
        // step.
        cb.Apply(document ? document->GetActiveUndoList() : nullptr, true);
        EndUndo();
        SetScreenFlag(true);
        break;
    }
    case DragOutcome::Click:
        if (FastSelect) redrawViews = SelectPickedItemWithStatus(button, pick, 0);
        break;
    // Without commit Apply just restores the start positions, so no undo list is needed.
    case DragOutcome::Cancelled: cb.Apply(nullptr, false); break;
    }
    redrawViews = true;
    if (target) {
        // Read again after the outcome, so the status shows the committed or the restored position
        // and not the last one of the drag.
        const Point3 now = GlobalOrigin(target);
        ShowStatusPoint("Position", now.x, now.y, now.z);
        redrawStatus = true;
    }
    return 1;
}
