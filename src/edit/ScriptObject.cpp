#include "edit/ScriptObject.h"

#include "foundation/Messages.h"

PendingScriptRunRecord PendingScriptRun;

bool RunQueuedScript(ScriptObject* script) { return script ? script->Run() : false; }

bool QueueScript(ScriptObject* script, bool owned)
{
    if (PendingScriptRun.pending) {
        ShowMessage("Attempt to queue script with active script");
        return false;
    }
    if (PendingScriptRun.owned) delete PendingScriptRun.script;
    PendingScriptRun.script = script;
    PendingScriptRun.owned = owned;
    PendingScriptRun.pending = script != nullptr;
    return PendingScriptRun.pending;
}
