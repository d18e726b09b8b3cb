// The installed scripts, by kind: command scripts (the Scripts menu's
// entries), mesh plug-ins (the plug-in shapes and the object editor's plug-in
// buttons) and export plug-ins (export formats). Registries fill at start-up
// from the scripts folder and whenever the user loads a script file; nothing
// leaves them until the program ends. Loading a file twice registers it twice.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class ScriptObject;

struct RegisteredScript {
    std::unique_ptr<ScriptObject> script;
    std::string name;
    int32_t index = 0; // the registry's registrations before this one
    ~RegisteredScript();
};

struct ScriptRegistry {
    std::vector<std::unique_ptr<RegisteredScript>> records;
    int32_t registrations = 0;
};

extern ScriptRegistry theCommandScripts;
extern ScriptRegistry theMeshPlugInScripts;
extern ScriptRegistry theExportPlugInScripts;

// Installs every file of the scripts folder (the "Directory.Script"
// setting) whose name ends in ".vqs" exactly; the number of files the
// search matched (letters in either case), installed or not.
int32_t InstallScriptsDirectory();
int32_t InstallScriptsFrom(const std::string& folder);
// Compiles the file and registers it by its kind, or says on the console why
// it was not installed and destroys it.
void InstallScript(const char* path);
// Kinds 1 to 3: appends the script (the registry takes it) under a copy of
// the name; a command script also gets its Scripts menu entry. Any other
// kind: an internal error and false, the script still the caller's.
bool RegisterScript(ScriptObject* script, const char* name, int32_t kind);
// The first registered mesh plug-in whose plug-in name is the name exactly.
ScriptObject* FindMeshPlugInScript(const char* plugInName);
// Destroys the registry's scripts, last first, and empties it.
void ClearScriptRegistry(ScriptRegistry& registry);
// The three registries and the Scripts menu's entries (at program exit).
void ClearScriptRegistries();

// Runs an export plug-in on the output file (opened for text); false after
// the message of a binary plug-in or a file that cannot be opened, or when
// the run failed.
bool RunExportPlugIn(const char* outputPath, ScriptObject* script);

// Installs the script language's ScriptEditService for the editors.
void InstallScriptEditService();
// Installs the builder of plug-in shapes (model/PlugInShapes.h), which runs
// their mesh plug-in scripts (ScriptPlugInShapes.cpp).
void InstallPlugInShapeBuilder();
