/*
 * Creates controller scripts and keeps one shared record of the script waiting to run. QueueScript
 * fills that record and refuses a new script while pending is set; RunQueuedScript answers false
 * for null.
 */
#include "edit/script/ScriptObject.h"

#include "foundation/Messages.h"

PendingScriptRunRecord thePendingScriptRun;
ScriptObjectMaker theScriptObjectMaker;

bool ScriptObject::SetScriptKind(int32_t kind)
{
    // Kind 0 counts as unset, so the kind can be chosen only once.
    if (scriptKind != 0) {
        ShowMessage("script kind already set");
        return false;
    }
    scriptKind = kind;
    return true;
}

void ScriptObject::SetControllerName(const char* name, int32_t type)
{
    controllerName = name ? name : "";
    resultType = type;
}

std::unique_ptr<ControllerScript> ScriptObjectMaker::MakeControllerScript()
{
    auto script = std::make_unique<ScriptObject>();
    script->SetScriptKind(ScriptObject::kControllerExpression);
    return script;
}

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
    // Queuing null empties the record and answers false without a notice.
    thePendingScriptRun.pending = script != nullptr;
    return thePendingScriptRun.pending;
}
