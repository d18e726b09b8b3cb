// What every binding of the model (shapes, meshes, materials, objects) asks
// before it touches the current object, and the marking after a change.
// Script edits record no undo step; a change marks the object modified.
#pragma once

class EditKx;
class EditableScreen;
class Object;
class ScriptObject;

// The editor of the frame window's graphics window, or null.
EditKx* ScriptCurrentEditor();

// Whether the run's current document is an object.
bool ScriptInObjectMode(const ScriptObject* script);
// Outside object mode reports "'%s' command encountered when not in object
// mode" with `what` and gives false.
bool ScriptRequireObjectMode(ScriptObject* script, const char* what);
// The object being edited, or null outside object mode.
Object* ScriptCurrentObject(const ScriptObject* script);

// Called before a queued run (a menu or command script) changes the current
// object: the object's undo history, whose records point at components and
// meshes the script is about to change or delete, is emptied, with a notice
// on the console the first time in the run. Runs to completion change only
// what they build and keep the history.
void ScriptWillChangeObject(ScriptObject* script);

// Marks the current object modified after a script's change. Runs to
// completion (plug-in builds, controller expressions) mark nothing; outside
// object mode it is a script error. Only the first change of an unmodified
// object refreshes the editor's caption. It empties the history as
// ScriptWillChangeObject does, for bindings that did not call that first.
void ScriptSetObjectModified(ScriptObject* script);

// Keeps the current document from recording undo steps while a binding adds,
// deletes or replaces components: script edits are outside the history.
class ScriptUndoPause {
public:
    explicit ScriptUndoPause(ScriptObject* script);
    ~ScriptUndoPause();
    ScriptUndoPause(const ScriptUndoPause&) = delete;
    ScriptUndoPause& operator=(const ScriptUndoPause&) = delete;

private:
    EditableScreen* document;
};

// Marks the run's project modified after a script changed project data
// outside any object (a texture's name). Runs to completion mark nothing;
// only the first change of an unmodified project refreshes the caption.
void ScriptSetProjectModified(ScriptObject* script);
