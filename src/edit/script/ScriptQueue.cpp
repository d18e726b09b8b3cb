/*
 * Holds the single pending script run in a shared record, which QueueScript fills and
 * DeferCloseForScript marks when a close has to wait.
 */
#include "edit/script/ScriptQueue.h"

#include "foundation/Messages.h"

PendingScriptRunRecord thePendingScriptRun;

bool RunQueuedScript(MenuScript* script) { return script ? script->RunQueued() : false; }

bool QueueScript(MenuScript* script, bool owned)
{
    if (thePendingScriptRun.pending) {
        ShowMessage("Attempt to queue script with active script");
        return false;
    }
    if (thePendingScriptRun.owned) delete thePendingScriptRun.script;
    thePendingScriptRun.script = script;
    thePendingScriptRun.owned = owned;
    // A null script leaves nothing pending, so the answer is false without a notice.
    thePendingScriptRun.pending = script != nullptr;
    return thePendingScriptRun.pending;
}

bool DeferCloseForScript()
{
    if (!thePendingScriptRun.pending) return false;
    thePendingScriptRun.closeRequested = true;
    return true;
}
