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
    // The program was asked to close while the script ran: the run ends at
    // its next step and the loop asks for the close again afterwards.
    bool closeRequested = false;
};
extern PendingScriptRunRecord thePendingScriptRun;

// Queues a script to run after the message being handled; false (with a
// notice) while a run is pending.
bool QueueScript(MenuScript* script, bool owned);

// A close of the program asked for while a queued script is pending waits
// for the run's end (which it asks for): true when it was deferred.
bool DeferCloseForScript();
