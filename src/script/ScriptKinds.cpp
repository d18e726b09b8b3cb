// What the script kinds add to a script object: the plug-in parameters, and
// what a run of each kind starts with (the "#file" directive's file, the
// mesh plug-in's shape, the export plug-in's output file).
#include "app/FilePaths.h"
#include "app/FileTypeList.h"
#include "foundation/Messages.h"
#include "model/ComRec.h"
#include "script/ScriptObject.h"

#include <algorithm>
#include <memory>

// --- Parameters ---------------------------------------------------------------------

Parameter* ScriptObject::FindParameter(const char* parameterName) const
{
    // A null name finds nothing; it must not reach the string comparison below.
    if (!parameterName) return nullptr;
    for (const auto& p : parameters)
        if (p->name == parameterName) return p.get();
    return nullptr;
}

bool ScriptObject::AddIntParameter(const char* parameterName, int32_t initial, int32_t minimum, int32_t maximum)
{
    // Int and float parameters share one list, so a name taken by either type is refused and the
    // first definition stays.
    if (FindParameter(parameterName)) {
        ScriptError(this, "parameter '%s' already defined", parameterName);
        return false;
    }
    auto p = std::make_unique<IntParameter>(parameterName);
    // The initial value and the limits are filled in here; ResetParameters is what copies
    // initialValue into value.
    p->initialValue = initial;
    p->minimum = minimum;
    p->maximum = maximum;
    parameters.push_back(std::move(p));
    return true;
}

bool ScriptObject::AddFloatParameter(const char* parameterName, float initial, float minimum, float maximum)
{
    if (FindParameter(parameterName)) {
        ScriptError(this, "parameter '%s' already defined", parameterName);
        return false;
    }
    auto p = std::make_unique<FloatParameter>(parameterName);
    p->initialValue = initial;
    p->minimum = minimum;
    p->maximum = maximum;
    parameters.push_back(std::move(p));
    return true;
}

bool ScriptObject::ResetParameters()
{
    for (auto& p : parameters) {
        if (auto* i = dynamic_cast<IntParameter*>(p.get())) i->value = i->initialValue;
        else if (auto* f = dynamic_cast<FloatParameter*>(p.get())) f->value = f->initialValue;
    }
    // A mesh plug-in then starts from a null shape, because StartByKind puts initialShape into the
    // return variable.
    if (kind == SCRIPT_PARAMETRIC_MESH) initialShape = nullptr;
    return true;
}

// --- Starting a run by kind ---------------------------------------------------------

bool ScriptObject::OpenDirectiveFile()
{
    // StartByKind has tested fileDirective and filled in its variable before the call; both are
    // used here without a test.
    ScriptFileDirective& d = *fileDirective;
    FileTypeList types;
    if (!d.extension.empty())
        types.Add(new FileTypeEntry(d.typeText.empty() ? "File type" : d.typeText.c_str(), d.extension.c_str(),
                                    nullptr));
    // With no extension in the directive this is the single entry of the dialog.
    types.Add(new FileTypeEntry("Any", ".*", nullptr));
    types.filterIndex = 1;
    if (!types.PickFile(PICK_OPEN, GetImportDirectory().c_str(), d.title.empty() ? nullptr : d.title.c_str()))
        return false;
    // The folder is remembered before the open is tried, so the next dialog starts there even if
    // the open fails.
    SetImportDirectory(types.folder.empty() ? "." : types.folder.c_str());
    SCSymbol* variable = d.variable;
    if (variable->type == ST_FILE) {
        const int32_t held = static_cast<int32_t>(variable->value[0]);
        // An id above 0 that still finds an open file would be overwritten below and lost to the
        // script, so the start fails instead.
        if (held > 0 && FindFile(held)) {
            ScriptInternalError(this, "open() called on open file parameter");
            return false;
        }
    }
    const int32_t id = OpenFile(types.path.c_str(), d.text ? "r" : "rb");
    ScriptValue value;
    value.type = ST_FILE;
    value.SetInt(id);
    if (!variable->SetValue(value)) {
        // A plain script's file variable is no file: nothing can hold the id.
        ScriptError(this, "file variable '%s' must be type file", d.variableName.c_str());
        // The file was opened before the variable was tried, so it has to be closed on this way
        // out.
        CloseFile(id);
        return false;
    }
    // The id is in the variable by now, also after a failed open; an id above 0 counts as success.
    return id > 0;
}

bool ScriptObject::StartByKind()
{
    switch (kind) {
    case SCRIPT_PLAIN:
    case SCRIPT_OBJECT_COMMAND: {
        if (!fileDirective) return true;
        SCSymbol* variable = FindVariable(fileDirective->variableName.c_str());
        fileDirective->variable = variable;
        // A directive naming a variable the script does not have is no failure: the dialog is
        // skipped and the run goes on.
        if (!variable) return true;
        if (OpenDirectiveFile()) return true;
        ShowMessage("Failed to open script input file");
        return false;
    }
    case SCRIPT_PARAMETRIC_MESH: {
        SCSymbol* variable = FindVariable(returnVariableName.c_str());
        if (!variable) {
            ScriptInternalError(this, "ScriptObject::InitExecution(): missing plugin return variable");
            return true;
        }
        ScriptValue shape;
        shape.SetHandle(ST_SHAPE, initialShape);
        variable->SetValue(shape);
        return true;
    }
    case SCRIPT_OBJECT_EXPORT: {
        if (!exportStream) {
            ScriptInternalError(this, "ScriptObject::InitExecution(): missing file descriptor");
            return true;
        }
        auto file = std::make_unique<ScriptFile>();
        file->name = exportFileName;
        file->stream = exportStream;
        file->id = nextFileId++;
        file->open = false;
        // The id is copied out first, since file is null once it has moved into openFiles.
        const int32_t id = file->id;
        openFiles.push_back(std::move(file));
        // The variable gets the id and not the stream; without a variable the file is still listed
        // in openFiles.
        if (fileVariable) {
            ScriptValue value;
            value.type = ST_FILE;
            value.SetInt(id);
            fileVariable->SetValue(value);
        }
        return true;
    }
    default: return true;
    }
}
