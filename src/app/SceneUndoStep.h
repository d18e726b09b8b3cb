// One named undo step on a scene, opened and closed as the editors open
// and close theirs: while it is open the scene records (its recording
// list answers), so the records an edit makes, and those it adds itself,
// land in the one step. The timeline panes edit the scene outside any
// editor's own step and use it for their undo steps.
#pragma once

#include "model/UndoList.h"

#include <memory>

class Scene;

class SceneUndoStep {
public:
    // Opens the step; a step already open on the scene is joined instead
    // (its owner names and closes it).
    SceneUndoStep(Scene* scene, const char* name);
    // Closes the step when it is still open.
    ~SceneUndoStep();
    SceneUndoStep(const SceneUndoStep&) = delete;
    SceneUndoStep& operator=(const SceneUndoStep&) = delete;

    // The list records go on while the step is open and the document
    // records; null otherwise.
    UndoList* List() const;
    // Appends the record; dropped when there is no list.
    void Add(std::unique_ptr<UndoObj> record);
    // Closes the step; whether it recorded anything.
    bool End();
    // Closes the step and takes back what it recorded, forgetting its redo.
    // A step that recorded nothing takes nothing back: the user's earlier
    // edit and its redo tail stay.
    void Discard();

private:
    Scene* scene = nullptr;
    bool joined = false;
    bool open = false;
    bool wasEnabled = false;
};
