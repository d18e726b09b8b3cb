#include "edit/ScriptObject.h"

bool RunQueuedScript(ScriptObject* script) { return script ? script->Run() : false; }
