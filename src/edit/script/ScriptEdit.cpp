/*
 * Keeps one shared service pointer that starts at a built-in default and returns to it on null, so
 * callers always receive a service.
 */
#include "edit/script/ScriptEdit.h"

#include "dialogs/DialogLauncher.h"
#include "dialogs/ScriptViewerDialog.h"

namespace {
ScriptEditService defaultService;
ScriptEditService* current = &defaultService;
} // namespace

ScriptEditService* GetScriptEditService() { return current; }

void SetScriptEditService(ScriptEditService* service) { current = service ? service : &defaultService; }

bool ScriptEditService::EditText(std::string* text)
{
    std::string edited;
    bool modified = false;
    // Unless OK is chosen, *text stays unchanged.
    if (!text || RunScriptViewerDialog(*text, &edited, &modified) != DIALOG_OK) return false;
    *text = edited;
    return true;
}
