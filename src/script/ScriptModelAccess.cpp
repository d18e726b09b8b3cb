/*
 * Guards a script's access to the model and records its changes. The object-mode test reads the
 * document and kind the run was bound to, and both the object accessor and the object marking go
 * through it. Marking reaches the editor through the global graphics window, which may be missing.
 */
#include "script/ScriptModelAccess.h"

#include "edit/base/GraphicsWindow.h"
#include "edit/base/EditKx.h"
#include "model/EditableScreen.h"
#include "model/Object.h"
#include "model/Project.h"
#include "script/ScriptObject.h"

EditKx* ScriptCurrentEditor() { return theGraphicsWindow ? theGraphicsWindow->currentEditor : nullptr; }

bool ScriptInObjectMode(const ScriptObject* script)
{
    return script->currentDocument && script->currentDocumentKind == SCREEN_OBJECT;
}

bool ScriptRequireObjectMode(ScriptObject* script, const char* what)
{
    if (ScriptInObjectMode(script)) return true;
    ScriptError(script, "'%s' command encountered when not in object mode", what);
    return false;
}

Object* ScriptCurrentObject(const ScriptObject* script)
{
    if (!ScriptInObjectMode(script)) return nullptr;
    // The downcast is valid only because ScriptInObjectMode has just confirmed the kind.
    return static_cast<Object*>(script->currentDocument);
}

void ScriptSetObjectModified(ScriptObject* script)
{
    if (script->runToCompletion) return;
    if (!ScriptRequireObjectMode(script, "ScriptSetObjectModified")) return;
    EditableScreen* document = script->currentDocument;
    // Read before SetModified, which would otherwise hide whether this is the first change.
    const bool wasModified = document->modified;
    document->SetModified(true);
    if (!wasModified)
        if (EditKx* editor = ScriptCurrentEditor()) editor->UpdateCaption();
}

void ScriptSetProjectModified(ScriptObject* script)
{
    Project* project = script->project;
    if (script->runToCompletion || !project) return;
    const bool wasModified = project->modified;
    project->SetModified(true);
    if (!wasModified)
        if (EditKx* editor = ScriptCurrentEditor()) editor->UpdateCaption();
}
