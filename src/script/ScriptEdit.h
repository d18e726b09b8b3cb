// What editing a script file from the Scripts menu needs of the script
// subsystem: the script viewer, where the user edits the text, and compiling
// a text to check it. The defaults stand until the viewer dialog and the
// compiler exist: the viewer is cancelled at once and every text compiles.
#pragma once

#include <string>

class ScriptEditService {
public:
    virtual ~ScriptEditService() = default;
    // Shows the text for editing; true for OK, with *text the edited text.
    virtual bool EditText(std::string* text) { (void)text; return false; }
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
