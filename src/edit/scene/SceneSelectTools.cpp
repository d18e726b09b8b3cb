// The scene editor's Select and Drag Select tools, the Move tool's press
// handler, and the two small edits other scene tools call: an element's
// dialog and one controller key, each as one undo step.
#include "edit/scene/SceneMoveTools.h"

#include "anim/scene/ElementKinds.h"
#include "anim/scene/Scene.h"
#include "anim/scene/UndoScene.h"
#include "edit/base/DragCallback.h"
#include "edit/scene/EditScene.h"
#include "edit/base/ViewPane.h"
#include "foundation/KeyState.h"
#include "foundation/OSWindowObject.h"
#include "model/EditingSettings.h"
#include "model/UndoList.h"

#include <memory>
#include <vector>

Scene* EditScene::EditedScene() const { return scene; }

// Clears the pick before testing anything, so a miss, a null pane or no edited scene all return
// false with the pick naming nothing, whatever it held before.
bool EditScene::PickElementAt(ViewPane* pane, int32_t x, int32_t y, PickIdentity* pick)
{
    pick->Clear();
    Scene* s = EditedScene();
    Element* e = s && pane ? s->PickElement(pane, x, y) : nullptr;
    if (e) pick->MakeElement(PICK_ELEMENT, e, 0);
    return e != nullptr;
}

// A hit counts only when that element is already selected. Otherwise the search falls back to the
// first selected element from the root's first child on, so a press over an unselected element
// still finds the selection to drag.
Element* EditScene::FindDragElement(ViewPane* pane, int32_t x, int32_t y)
{
    Scene* s = EditedScene();
    if (!s) return nullptr;
    if (Element* e = pane ? s->PickElement(pane, x, y) : nullptr; e && e->selected) return e;
    return Element::FindFirstSelected(s->root->firstChild, false);
}

// ---- The Ctrl sweep of Select --------------------------------------------------------------

ArrowArrowSceneCB::ArrowArrowSceneCB(EditScene* e, ViewPane* v, Scene* s, PickIdentity* picked)
    : SweepSelectCB(e, picked, false), editor(e), view(v), scene(s)
{
}

void ArrowArrowSceneCB::StartDrag(int, int)
{
    if (!pick || !scene) return;
    // A press on an unselected item makes it the whole selection; a press on a selected item, or
    // on nothing, leaves the others selected.
    if (pick->kind != PICK_NOTHING && !pick->IsSelected()) {
        scene->ClearSelection(false);
        pick->Select(false);
    }
    pick->Unhighlight();
}

void ArrowArrowSceneCB::PickAt(int x, int y)
{
    editor->PickElementAt(view, x, y, pick);
}

void ArrowArrowSceneCB::SelectionChanged()
{
    editor->RefreshSceneTimelineWindows();
    SweepSelectCB::SelectionChanged();
}

int32_t EditScene::ClickSelectElement(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed)
{
    if (!pressed) return 0;
    PickIdentity pick;
    PickElementAt(pane, x, y, &pick);
    // Without Ctrl the pick is applied once. With Ctrl the sweep works on this same local pick
    // through its pointer, so the pick has to outlive the drag loop.
    if (!theKeyState.ctrl) {
        if (SelectPickedItemWithStatus(button, pick, 0)) redrawViews = true;
    } else {
        ArrowArrowSceneCB sweep(this, pane, EditedScene(), &pick);
        RunPaneDrag(&sweep, pane, x, y, button);
    }
    RefreshSceneTimelineWindows();
    redrawViews = redrawTrack = true;
    return 1;
}

int32_t EditScene::DragSelectElements(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed)
{
    if (!pressed) return 0;
    Scene* s = EditedScene();
    int32_t rect[4];
    // Without a completed rectangle the press still counts as handled and the selection stays as
    // it was; rect is read only after the tracking returned true.
    if (!pane || !s || !pane->TrackSelectRectangle(x, y, button, rect)) {
        redrawViews = true;
        return 1;
    }
    const std::vector<Animatable*> hits = s->PickElementsInRect(pane, rect);
    // Button 1 starts afresh, button 2 takes the hits out, another button adds them. With A
    // selected and a band round B, button 1 leaves B, button 3 leaves A and B, and button 2 leaves
    // A.
    if (button == 1) s->ClearSelection(false);
    // Each element alone, with its channels: a child changes only when it
    // lies inside the band itself.
    for (Animatable* item : hits)
        if (auto* e = dynamic_cast<Element*>(item); e && !e->isRoot) e->SetSelectedTree(button != 2, false, true);
    RefreshSceneTimelineWindows();
    redrawViews = redrawTrack = true;
    return 1;
}

// ---- Move's press --------------------------------------------------------------------------

int32_t EditScene::DragMoveElements(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed)
{
    if (!pressed) return 0;
    // Ctrl alone turns the press into a selecting one; with Shift held as well it goes on as a
    // move.
    if (theKeyState.ctrl && !theKeyState.shift) return ClickSelectElement(pane, x, y, button, pressed);
    Scene* s = EditedScene();
    PickIdentity pick;
    Element* about = nullptr;
    // FastSelect picks what lies under the pointer and takes any button. Without it the drag works
    // on the existing selection, the pick stays empty, and buttons other than 1 and 3 are returned
    // as unhandled.
    if (FastSelect) {
        // A highlighted camera handle is what the drag takes.
        if (hover->highlighted && hover->identity.kind == PICK_ELEMENT_PART) pick = hover->identity;
        else PickElementAt(pane, x, y, &pick);
        about = pick.element;
    } else {
        if (button != 1 && button != 3) return 0;
        about = FindDragElement(pane, x, y);
    }
    ArrowMoveSceneCB cb;
    cb.Setup(this, pane, s, about);
    cb.pick = &pick;
    cb.animate = animate;
    const bool inside = RunPaneDrag(&cb, pane, x, y, button);
    switch (OutcomeOf(inside, cb)) {
    case DragOutcome::Cancelled: cb.Complete(nullptr, false); break;
    case DragOutcome::Committed:
        // Complete runs between BeginUndo and EndUndo, so what it adds to the list belongs to one
        // step; the screen flag is set only when EndUndo returns true.
        BeginUndo("move");
        cb.Complete(GetUndoList(), true);
        if (EndUndo()) SetScreenFlag(true);
        break;
    case DragOutcome::Click:
        if (FastSelect) SelectPickedItemWithStatus(button, pick, 0);
        break;
    }
    RefreshSceneTimelineWindows();
    redrawViews = redrawTrack = true;
    cb.FreeBuffers();
    return 1;
}

// ---- Element and key dialogs ---------------------------------------------------------------

void EditScene::EditElementProperties(Element* element)
{
    Scene* s = EditedScene();
    if (!s || !element) return;
    BeginUndo("edit element");
    // Made before the dialog opens, while the element still has its old state; CaptureAfter adds
    // the new one. On any result but 1 the record is destroyed without being added.
    auto record = std::make_unique<UndoEditElement>(s, element);
    if (element->Edit(theMainWindow, 0, 0, animate ? 1 : 0) == 1) {
        record->CaptureAfter(element);
        // A new folder changes the group rows of every element.
        if (record->folderChanged)
            Scene::ForEachElement(s->root, [](Element* e, void*, void*) { return e->RebuildFolderGroups(); },
                                  nullptr, nullptr);
        // The move empties the local pointer, so folderChanged has to be read before this.
        AddUndoRecord(std::move(record));
        s->EvaluateAtFrame(s->GetCurrentFrame());
        s->UpdateElementControllers();
        s->SyncTrackRowSelection();
        s->RefreshRows();
        SetScreenFlag(true);
        redrawViews = redrawTrack = updateTimeline = true;
        RebuildOtherViews();
        RebindUserViews();
    }
    // Reached on both dialog results, so the BeginUndo above is matched either way.
    EndUndo();
    UpdateToolbarButtons();
}

void EditScene::EditControllerKey(Controller* controller)
{
    Scene* s = EditedScene();
    // Tested before BeginUndo, so this early return cannot leave a step open.
    if (!s || !controller || !controller->element) return;
    // The key edit records its own step on OK and puts the channel back on
    // anything else.
    BeginUndo("edit controller");
    if (controller->EditKey(s, s->GetCurrentFrame()) == 1) {
        s->EvaluateAtFrame(s->GetCurrentFrame());
        s->LayoutTrackRows();
        s->RebuildTrackRows();
        SetScreenFlag(true);
        redrawViews = redrawTrack = updateTimeline = true;
    }
    EndUndo();
    UpdateToolbarButtons();
}
