#include "edit/script/ScriptEdit.h"

namespace {
ScriptEditService defaultService;
ScriptEditService* current = &defaultService;
} // namespace

ScriptEditService* GetScriptEditService() { return current; }

void SetScriptEditService(ScriptEditService* service) { current = service ? service : &defaultService; }
