/*
 * Brackets edits of a scene into one undo step. The constructor turns recording on and begins a
 * step unless one is already open, Add feeds it, and End restores the earlier recording state. A
 * scene without an undo list makes all of these calls do nothing.
 */
#include "app/SceneUndoStep.h"

#include "app/GraphicsArea.h"
#include "anim/scene/Scene.h"

SceneUndoStep::SceneUndoStep(Scene* s, const char* name) : scene(s)
{
    if (!scene || !scene->undoList) return;
    UndoList& list = *scene->undoList;
    wasEnabled = scene->undoEnabled;
    joined = list.open;
    open = true;
    scene->undoEnabled = true;
    if (!joined) list.Begin(name);
}

SceneUndoStep::~SceneUndoStep() { End(); }

UndoList* SceneUndoStep::List() const { return open ? scene->GetActiveUndoList() : nullptr; }

void SceneUndoStep::Add(std::unique_ptr<UndoObj> record)
{
    if (UndoList* list = List()) list->Add(std::move(record));
}

bool SceneUndoStep::End()
{
    if (!open) return false;
    open = false;
    scene->undoEnabled = wasEnabled;
    if (joined) return false;
    const bool recorded = scene->undoList && scene->undoList->open && scene->undoList->End();
    // The current editor's Undo button follows its scene's history.
    if (theGraphicsArea) theGraphicsArea->UpdateEditorToolbarButtons();
    return recorded;
}

void SceneUndoStep::Discard()
{
    // Worked out before End, which clears open. A joined step undoes nothing, because its records
    // belong to the outer step.
    const bool own = open && !joined;
    if (!End() || !own) return;
    scene->undoList->Undo(scene->project);
    scene->undoList->DiscardRedo();
    if (theGraphicsArea) theGraphicsArea->UpdateEditorToolbarButtons();
}
