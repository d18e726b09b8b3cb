// A compiled script: a command script that a menu's script command queues to
// run after the message being handled, or a controller expression (kind 4)
// whose side the animation data reads through ControllerScript. The script
// subsystem makes the real ones; the base runs nothing and reports no error,
// and compiles nothing until the language lands.
#pragma once

#include "anim/tracks/ControllerScript.h"

#include <cstdint>
#include <string>

class ScriptObject : public ControllerScript {
public:
    static constexpr int32_t kControllerExpression = 4;

    // Runs the script on the current project from its start to its end,
    // pumping window messages between steps; true when no error occurred.
    bool Run() override { return true; }

    // Refused, with the notice "script kind already set", when a kind was set
    // before.
    bool SetScriptKind(int32_t kind);
    void SetControllerName(const char* name, int32_t type) override;

    int32_t scriptKind = 0;
    std::string controllerName;
    int32_t resultType = RESULT_FLOAT;
};

// Makes the scripts of controller expressions (kind 4); installed as
// theControllerScripts at start-up.
class ScriptObjectMaker : public ControllerScripts {
public:
    std::unique_ptr<ControllerScript> MakeControllerScript() override;
};
extern ScriptObjectMaker theScriptObjectMaker;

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
