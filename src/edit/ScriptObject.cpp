#include "script/ScriptObject.h"

bool RunQueuedScript(ScriptObject* script) { return script ? script->Run() : false; }
