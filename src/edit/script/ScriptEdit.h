// What editing a script file from the Scripts menu needs of the script
// subsystem: the script viewer, where the user edits the text, and compiling
// a text to check it. The default shows the text in the script viewer dialog;
// until the compiler exists every text compiles.
#pragma once

#include <memory>
#include <string>

#include "edit/script/MenuScript.h"

// What a compiled script file is for.
enum ScriptKind : int {
    SCRIPT_PLAIN = 0,
    SCRIPT_OBJECT_COMMAND = 1,
    SCRIPT_PARAMETRIC_MESH = 2,
    SCRIPT_OBJECT_EXPORT = 3,
    SCRIPT_CONTROLLER_EXPRESSION = 4,
};

class ScriptEditService {
public:
    virtual ~ScriptEditService() = default;
    // Shows the text in the script viewer; true for OK, with *text the edited
    // text.
    virtual bool EditText(std::string* text);
    // Compiles a script file; null when it does not compile (the compiler has
    // said why), else the script with its kind in *kind.
    virtual std::unique_ptr<MenuScript> CompileFile(const char* path, int* kind)
    {
        (void)path, (void)kind;
        return nullptr;
    }
    // Installs the file as a command script of the Scripts menu.
    virtual bool InstallMenuScript(const char* path)
    {
        (void)path;
        return false;
    }
    // False on a parse error, with its line in *errorLine.
    virtual bool Compile(const std::string& text, int* errorLine)
    {
        (void)text, (void)errorLine;
        return true;
    }
};

// The service in use; never null.
ScriptEditService* GetScriptEditService();
// Installs a service (null restores the default); the caller keeps ownership.
void SetScriptEditService(ScriptEditService* service);

// Whether "Trace Script E&xecution" of the Debug menu is on: runs that start
// then print each statement and each user-function call.
bool ScriptTraceOption();
