// The Edit Path tool of the scene editor: its press handler and the drag of
// a knot's value or tangent.
#include "edit/scene/ScenePathEdit.h"

#include "anim/curves/Bezier.h"
#include "anim/scene/Scene.h"
#include "anim/scene/UndoScene.h"
#include "app/FrameWindow.h"
#include "app/StatusWindow.h"
#include "dialogs/KeyDialogs.h"
#include "edit/base/DragCallback.h"
#include "edit/scene/EditScene.h"
#include "edit/base/PickIdentity.h"
#include "edit/scene/SceneMoveTools.h"
#include "edit/base/ViewPane.h"
#include "foundation/KeyState.h"
#include "model/EditingSettings.h"
#include "model/UndoList.h"

namespace {

// Knots are picked where their values put them.
const float kIdentity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};

// Borrowed pointer: the track keeps ownership of the curve. The result is null when the element,
// its "position" controller, the track or the curve is absent, and callers take null as no path to
// edit.
Bezier* PathOf(Element* element)
{
    Controller* c = element ? element->FindController("position") : nullptr;
    return c && c->track ? c->track->pointCurve.get() : nullptr;
}

}  // namespace

// ---- The drag ------------------------------------------------------------------------------

EditPathSceneCB::EditPathSceneCB() = default;
// Defined here rather than in the header, where UndoEditController is only forward declared:
// destroying the unique_ptr needs the complete type.
EditPathSceneCB::~EditPathSceneCB() = default;

// Clears whatever the drag will work on, including pressValue, knot, handle and curve, so the
// caller has to fill those four in after this call and before the drag runs.
bool EditPathSceneCB::Setup(EditScene* e, ViewPane* v, Scene* s, Element* about, PickIdentity* picked)
{
    editor = e;
    view = v;
    scene = s;
    element = about;
    pick = picked;
    undoRecord.reset();
    curve = nullptr;
    pressValue = startValue = newValue = Point3{};
    knot = -1;
    handle = PATH_HANDLE_VALUE;
    frame = s ? s->GetCurrentFrame() : 0;
    statusShown = false;
    return true;
}

// Takes startValue from pressValue, so the caller's pressValue must be in place by now. The undo
// record is built before the first Apply, while the channel still holds its old state.
void EditPathSceneCB::Begin(int b)
{
    Reset();
    button = b;
    startValue = newValue = pressValue;
    if (scene && element)
        undoRecord = std::make_unique<UndoEditController>(scene, element, element->FindController("position"), "position");
}

void EditPathSceneCB::StartDrag(int, int)
{
    SelectSceneItemForDrag(editor, scene, pick);
    // Read again after the selection call; Evaluate uses this frame for the rest of the drag
    // instead of the one Setup stored.
    if (scene) frame = scene->GetCurrentFrame();
}

// Drag passes snap as true, Cancel as false: a start value lying off the grid has to come back
// exactly, not moved to a grid point. Only the knot's own value is ever snapped; tangents and the
// step value are written as given.
void EditPathSceneCB::Apply(const Point3& value, bool snap)
{
    if (!curve) return;
    switch (handle) {
    case PATH_HANDLE_OUT: curve->SetOutTangent(knot, value, true); break;
    case PATH_HANDLE_IN: curve->SetInTangent(knot, value, true); break;
    case PATH_HANDLE_STEP:
        if (curve->SetKnotStepValue(knot, value)) curve->Recompute();
        break;
    default: {
        newValue = value;
        // The lower limit on the spacing keeps a zero or vanishing grid from being used for
        // snapping.
        if (snap && GridSnap && GridSpacing >= 1e-6f) newValue = SnapPointToGrid(newValue, GridSpacing);
        if (snap) {
            ShowStatusPoint("Position", newValue.x, newValue.y, newValue.z);
            RedrawStatusNow();
        }
        if (curve->SetKnotValue(knot, newValue)) curve->Recompute();
        // Returns here so that the assignment after the switch doesn't replace the snapped
        // newValue with the raw one.
        return;
    }
    }
    newValue = value;
}

// Marks the track changed, then updates the controllers, and evaluates the scene last so that it
// sees the edited curve.
void EditPathSceneCB::Evaluate()
{
    if (!scene) return;
    if (Controller* c = element ? element->FindController("position") : nullptr) c->track->changed = true;
    scene->UpdateElementControllers();
    scene->EvaluateAtFrame(frame);
}

void EditPathSceneCB::Drag(int x, int y)
{
    TrackMouseDownCB::Drag(x, y);
    if (!scene || !curve) return;
    // Starting over from startValue also keeps snapping from eating slow motion: on a grid of 10,
    // steps of 3 fed back from a snapped result could be pulled back each time and never reach the
    // next grid point.
    Point3 moved = startValue;
    if (view) view->DragPoint(moved, static_cast<float>(x - x0), static_cast<float>(y - y0), button);
    Apply(moved, true);
    ShowStatus();
    Evaluate();
    RefreshSceneGraphEditor(scene);
    RedrawViewsNow();
}

void EditPathSceneCB::Finish() { Evaluate(); }

void EditPathSceneCB::Cancel()
{
    Apply(startValue, false);
    undoRecord.reset();
    Evaluate();
}

// Without commit the curve is left as it stands; unlike Cancel, this writes no start value back.
void EditPathSceneCB::Complete(UndoList* list, bool commit)
{
    if (commit && list && undoRecord) {
        undoRecord->CaptureAfter();
        list->Add(std::move(undoRecord));
        if (editor) editor->updateToolbar = true;
        if (Controller* c = element ? element->FindController("position") : nullptr) c->Select();
    }
    undoRecord.reset();
    Evaluate();
}

// The element's kind and name are set once per drag, as Setup clears statusShown; later calls only
// redraw.
void EditPathSceneCB::ShowStatus()
{
    if (!statusShown) {
        if (element) {
            SetStatusLeftText("%s: %s", element->GetKindName(), element->GetName());
        } else {
            SetStatusLeftText("%s", "");
            SetStatusRightText("%s", "");
        }
    }
    statusShown = true;
    RedrawStatusNow();
}

// ---- The press -----------------------------------------------------------------------------

int32_t EditScene::DragEditPath(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed)
{
    if (!pressed) return 0;
    if (theKeyState.ctrl && !theKeyState.shift) return ClickSelectElement(pane, x, y, button, pressed);
    Scene* s = EditedScene();
    PickIdentity pick;
    Element* element = nullptr;
    if (FastSelect) {
        PickElementAt(pane, x, y, &pick);
        element = pick.element;
    } else {
        // With FastSelect off, button 2 stops here, so the deselecting branches below are reached
        // only with it on.
        if (button != 1 && button != 3) return 0;
        element = FindDragElement(pane, x, y);
    }

    bool armed = false;
    Bezier* curve = nullptr;
    int32_t knot = -1, handle = PATH_HANDLE_VALUE;
    Point3 pressValue;
    if (s && element && pane) {
        // A press on an element that isn't both selected and editable never touches its path. With
        // FastSelect it selects the element, button 1 replacing the selection and other buttons
        // adding to it; editing takes another press.
        if (!element->selected || !element->IsEditable()) {
            if (FastSelect) {
                if (button == 1) s->ClearSelection(false);
                element->Select();
                redrawViews = redrawTrack = true;
                RefreshSceneTimelineWindows();
            }
        } else if ((curve = PathOf(element)) != nullptr) {
            int32_t index = 0;
            // Knots are tried before segments, since a knot also lies on the segments it ends.
            if (curve->PickKnot(pane, kIdentity, x, y, index) && curve->GetKnot(index)) {
                PKnot* k = curve->GetKnot(index);
                if (button == 2) {
                    k->selected = false;
                } else if (k->selected) {
                    int32_t which = 0;
                    knot = index;
                    // Values 1 to 3 match PathHandle and are stored directly; otherwise handle
                    // stays PATH_HANDLE_VALUE and the knot's own value is dragged.
                    if (curve->PickTangentHandle(pane, kIdentity, x, y, which) && which >= 1 && which <= 3) {
                        handle = which;
                        curve->GetKnotVector(pressValue, index, which);
                    } else {
                        curve->GetKnotValue(pressValue, index);
                    }
                    // Knots of a locked channel can still be selected, but not dragged.
                    armed = !element->IsChannelLocked("position");
                } else {
                    // The first press on a knot only selects it; dragging needs a press on a knot
                    // already selected.
                    if (button == 1) curve->DeselectAllKnots();
                    curve->SelectKnot(index);
                }
            } else if (curve->PickSegment(pane, kIdentity, x, y, index) && curve->GetKnot(index)) {
                if (button == 2) {
                    curve->DeselectSegment(index);
                } else {
                    if (button == 1) curve->DeselectAllKnots();
                    curve->SelectSegment(index);
                }
            }
            redrawViews = true;
        }
    }
    ClearHighlight();

    if (armed) {
        EditPathSceneCB cb;
        cb.Setup(this, pane, s, element, &pick);
        cb.pressValue = pressValue;
        cb.knot = knot;
        cb.handle = handle;
        cb.curve = curve;
        const bool inside = RunPaneDrag(&cb, pane, x, y, button);
        switch (OutcomeOf(inside, cb)) {
        case DragOutcome::Cancelled: cb.Cancel(); break;
        case DragOutcome::Committed:
            // Complete adds its record between BeginUndo and EndUndo, so the drag lands in the
            // "edit path" step. The other two outcomes open no step.
            BeginUndo("edit path");
            cb.Complete(GetUndoList(), true);
            if (EndUndo()) SetScreenFlag(true);
            break;
        case DragOutcome::Click:
            if (FastSelect) SelectPickedItemWithStatus(button, pick, 0);
            cb.Complete(nullptr, false);
            break;
        }
        RefreshSceneTimelineWindows();
    }
    redrawViews = true;
    return 1;
}

// ---- The double click ----------------------------------------------------------------------

bool EditScene::EditPathAt(ViewPane* pane, int32_t x, int32_t y)
{
    Scene* s = EditedScene();
    if (!s || !pane) return false;
    Element* element = nullptr;
    if (FastSelect) {
        PickIdentity pick;
        PickElementAt(pane, x, y, &pick);
        element = pick.element;
    } else {
        element = FindDragElement(pane, x, y);
    }
    Bezier* curve = element && element->selected ? PathOf(element) : nullptr;
    // PathOf found the curve through this same controller, so a null here means there was no
    // usable path.
    Controller* controller = curve ? element->FindController("position") : nullptr;
    if (!controller) return false;
    int32_t index = 0;
    if (curve->PickKnot(pane, kIdentity, x, y, index) && curve->GetKnot(index)) {
        // The key edit records its own undo on OK and puts the channel back
        // on Cancel.
        BeginUndo("edit path");
        controller->EditKey(s, curve->GetKnotFrame(index));
        if (EndUndo()) SetScreenFlag(true);
    } else if (curve->PickSegment(pane, kIdentity, x, y, index) && curve->GetKnot(index)) {
        const int32_t count = curve->knotCount;
        // The segment runs from index to the next knot. With 4 knots, index 1 gives 2; index 3
        // gives 0 on a closed curve and -1 on an open one. A single knot gives -1 even when
        // closed, as it has no second end.
        const int32_t after = index + 1 < count ? index + 1 : curve->closed && count > 1 ? 0 : -1;
        // Leaves before BeginUndo, so no undo step is left open.
        if (after < 0) return false;
        BeginUndo("edit path");
        // Built before the dialog gets the knots, to hold their old state. If the dialog returns
        // 0, the record is dropped without being added.
        auto record = std::make_unique<UndoEditController>(s, element, controller, "position");
        if (RunElementPosSegmentDialog(element, s, curve, curve->GetKnot(index), curve->GetKnot(after)) != 0) {
            record->CaptureAfter();
            AddUndoRecord(std::move(record));
            curve->Recompute();
            controller->track->changed = true;
            s->UpdateElementControllers();
            s->EvaluateAtFrame(s->GetCurrentFrame());
        }
        if (EndUndo()) SetScreenFlag(true);
    } else {
        return false;
    }
    // Runs after a cancelled dialog as well; only a miss or a missing segment end returns earlier.
    s->RebuildTrackRows();
    RefreshSceneTimelineWindows();
    redrawViews = redrawTrack = updateTimeline = true;
    return true;
}
