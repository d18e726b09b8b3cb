// A compiled command script: what a menu's script command queues to run after
// the message being handled. The script subsystem makes the real ones; the
// base runs nothing and reports no error.
#pragma once

class ScriptObject {
public:
    virtual ~ScriptObject() = default;
    // Runs the script on the current project from its start to its end,
    // pumping window messages between steps; true when no error occurred.
    virtual bool Run() { return true; }
};

// Runs the queued script; true when no error occurred.
bool RunQueuedScript(ScriptObject* script);

// A script queued to run after the message being handled; the message loop
// runs it.
struct PendingScriptRunRecord {
    bool pending = false;
    ScriptObject* script = nullptr;
    bool owned = false; // the loop deletes the script after running it
};
extern PendingScriptRunRecord thePendingScriptRun;

// Queues a script to run after the message being handled; false (with a
// notice) while a run is pending.
bool QueueScript(ScriptObject* script, bool owned);
