// What the editors need of the script subsystem, which sits above them: the
// Scripts menu's commands (compiling a file to run it, installing a file,
// checking an edited text) and the installed scripts (the menu's command
// scripts, the mesh plug-ins of the object editor's plug-in buttons, the
// export plug-ins). The script layer installs the real service at start-up;
// the default shows the text in the script viewer and has nothing installed:
// it compiles nothing and every text passes.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "edit/script/MenuScript.h"
#include "model/Parameter.h"

// What a compiled script file is for.
enum ScriptKind : int {
    SCRIPT_PLAIN = 0,
    SCRIPT_OBJECT_COMMAND = 1,
    SCRIPT_PARAMETRIC_MESH = 2,
    SCRIPT_OBJECT_EXPORT = 3,
    SCRIPT_CONTROLLER_EXPRESSION = 4,
};

class ScriptEditService {
public:
    virtual ~ScriptEditService() = default;
    // Shows the text in the script viewer; true for OK, with *text the edited
    // text.
    virtual bool EditText(std::string* text);
    // Compiles a script file; null when it does not compile (the compiler has
    // said why), else the script with its kind in *kind.
    virtual std::unique_ptr<MenuScript> CompileFile(const char* path, int* kind)
    {
        (void)path, (void)kind;
        return nullptr;
    }
    // Installs the file as a command script of the Scripts menu.
    virtual bool InstallMenuScript(const char* path)
    {
        (void)path;
        return false;
    }
    // False on a parse error, with its line in *errorLine.
    virtual bool Compile(const std::string& text, int* errorLine)
    {
        (void)text, (void)errorLine;
        return true;
    }

    // The command script registered at the index (its Scripts menu entry),
    // still the registry's; null when there is none.
    virtual MenuScript* CommandScript(int32_t index)
    {
        (void)index;
        return nullptr;
    }
    // The installed mesh plug-ins and export plug-ins, in registration order:
    // the plug-in name and the script (the registry's). Null past the end.
    struct PlugIn {
        const char* name = nullptr;
        const char* extension = nullptr; // export plug-ins: '.' and the extension
        void* script = nullptr;
    };
    virtual int32_t MeshPlugInCount() { return 0; }
    virtual PlugIn MeshPlugIn(int32_t index)
    {
        (void)index;
        return {};
    }
    // What the plug-in shape tool takes of the installed mesh plug-in at the
    // index: the plug-in's name, whether its script is animated, and copies of
    // its parameters at their initial values. False past the end.
    struct PlugInShapeTemplate {
        std::string name;
        bool animated = false;
        std::vector<std::unique_ptr<Parameter>> parameters;
    };
    virtual bool MeshPlugInTemplate(int32_t index, PlugInShapeTemplate* out)
    {
        (void)index, (void)out;
        return false;
    }
    // The "#button" picture of the installed mesh plug-in at the index, as an
    // icon record: width, height, 2, the background and ink colours
    // (0x00RRGGBB), then one word per row, top row first, the leftmost pixel
    // in bit width - 1. False when the script gives none (its button shows
    // the plug-in icon).
    virtual bool MeshPlugInButton(int32_t index, std::vector<uint32_t>* record)
    {
        (void)index, (void)record;
        return false;
    }
    virtual int32_t ExportPlugInCount() { return 0; }
    virtual PlugIn ExportPlugIn(int32_t index)
    {
        (void)index;
        return {};
    }
    // Runs the export plug-in at the index on the output file; false when it
    // could not run or failed (it has said why).
    virtual bool RunExportPlugIn(int32_t index, const char* outputPath)
    {
        (void)index, (void)outputPath;
        return false;
    }
};

// The service in use; never null.
ScriptEditService* GetScriptEditService();
// Installs a service (null restores the default); the caller keeps ownership.
void SetScriptEditService(ScriptEditService* service);

// Whether "Trace Script E&xecution" of the Debug menu is on: runs that start
// then print each statement and each user-function call.
bool ScriptTraceOption();
