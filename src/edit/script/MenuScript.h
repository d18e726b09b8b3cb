// A compiled script as the editors and the main loop see it: something the
// Scripts menu queues to run after the message being handled. The script
// language's ScriptObject derives from it; the base runs nothing.
#pragma once

class MenuScript {
public:
    virtual ~MenuScript() = default;
    // Runs the script on the current project from its first statement to its
    // end, one statement per step, handing the waiting window messages on
    // after the first step and then every few milliseconds between steps;
    // true when no error occurred.
    virtual bool RunQueued() { return true; }
    // Whether a run of this script is under way.
    virtual bool IsRunning() const { return false; }
};
