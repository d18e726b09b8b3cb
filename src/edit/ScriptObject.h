// A compiled command script: what a menu's script command queues to run after
// the message being handled.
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
