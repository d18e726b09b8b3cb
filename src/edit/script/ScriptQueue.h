// The queue of script runs: a menu script queued to run after the window
// message being handled; the main loop runs it (RunQueuedScript) and, while
// it runs, the script pumps the waiting messages between its steps.
#pragma once

#include "edit/script/MenuScript.h"

// Runs the queued script; true when no error occurred.
bool RunQueuedScript(MenuScript* script);

// A script queued to run after the message being handled; the message loop
// runs it.
struct PendingScriptRunRecord {
    bool pending = false;
    MenuScript* script = nullptr;
    bool owned = false; // the loop deletes the script after running it
};
extern PendingScriptRunRecord thePendingScriptRun;

// Queues a script to run after the message being handled; false (with a
// notice) while a run is pending.
bool QueueScript(MenuScript* script, bool owned);

// Whether a queued script is pending or running: closing or replacing the
// project, deleting items, undo, redo and quitting wait until it has ended.
bool ScriptRunPending();
