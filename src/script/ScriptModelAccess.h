// What every binding of the model (shapes, meshes, materials, objects) asks
// before it touches the current object, and the marking after a change.
// Script edits record no undo step; a change marks the object modified.
#pragma once

class EditKx;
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

// Marks the current object modified after a script's change. Runs to
// completion (plug-in builds, controller expressions) mark nothing; outside
// object mode it is a script error. Only the first change of an unmodified
// object refreshes the editor's caption.
void ScriptSetObjectModified(ScriptObject* script);

// Marks the run's project modified after a script changed project data
// outside any object (a texture's name). Runs to completion mark nothing;
// only the first change of an unmodified project refreshes the caption.
void ScriptSetProjectModified(ScriptObject* script);
