/*
 * Keeps one script slot, refusing a new script while one is pending.
 */
#include "edit/ScriptObject.h"

#include "foundation/Messages.h"

PendingScriptRunRecord thePendingScriptRun;

bool RunQueuedScript(ScriptObject* script) { return script ? script->Run() : false; }

bool QueueScript(ScriptObject* script, bool owned)
{
    if (thePendingScriptRun.pending) {
        ShowMessage("Attempt to queue script with active script");
        return false;
    }
    if (thePendingScriptRun.owned) delete thePendingScriptRun.script;
    thePendingScriptRun.script = script;
    thePendingScriptRun.owned = owned;
    // A null script empties the slot, so the call returns false without a notice.
    thePendingScriptRun.pending = script != nullptr;
    return thePendingScriptRun.pending;
}
