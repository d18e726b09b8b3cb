/*
 * Compiles script files, files the results by kind in one of three global registries, and serves
 * them to the editors by index. A folder scan joins folder and file name and passes the path to
 * InstallScript, which compiles it and offers the object to RegisterScript; ownership moves when
 * that returns true. The edit service at the end reads the same registries, so an index it is
 * given is a position in a records vector. Command scripts also have menu entries, which are added
 * with the record and dropped when the three registries are cleared together.
 */
#include "script/ScriptRegistry.h"

#include "app/DynamicMenus.h"
#include "app/Settings.h"
#include "foundation/Messages.h"
#include "foundation/Paths.h"
#include "foundation/Trace.h"
#include "platform/FolderListing.h"
#include "script/ScriptObject.h"

#include <cstdio>

ScriptRegistry theCommandScripts;
ScriptRegistry theMeshPlugInScripts;
ScriptRegistry theExportPlugInScripts;

// Defined here because the header only declares ScriptObject, and the unique_ptr member needs the
// complete type to delete it.
RegisteredScript::~RegisteredScript() = default;

namespace {

ScriptRegistry* RegistryOfKind(int32_t kind)
{
    switch (kind) {
    case SCRIPT_OBJECT_COMMAND: return &theCommandScripts;
    case SCRIPT_PARAMETRIC_MESH: return &theMeshPlugInScripts;
    case SCRIPT_OBJECT_EXPORT: return &theExportPlugInScripts;
    default: return nullptr;
    }
}

RegisteredScript* RecordAt(ScriptRegistry& registry, int32_t index)
{
    if (index < 0 || static_cast<size_t>(index) >= registry.records.size()) return nullptr;
    return registry.records[static_cast<size_t>(index)].get();
}

} // namespace

bool RegisterScript(ScriptObject* script, const char* name, int32_t kind)
{
    ScriptRegistry* registry = RegistryOfKind(kind);
    // Tested before anything is added, so a false result leaves the registry as it was and the
    // script with the caller.
    if (!registry || !script) {
        ScriptInternalError(script, "RegisterScript() called with unknown kind");
        return false;
    }
    auto record = std::make_unique<RegisteredScript>();
    record->name = name ? name : "";
    record->index = registry->registrations;
    registry->records.push_back(std::move(record));
    // The record takes the script once it is in the vector. Had push_back thrown with the script
    // inside, the record would have deleted an object the caller still owns.
    registry->records.back()->script.reset(script);
    registry->registrations++;
    if (kind == SCRIPT_OBJECT_COMMAND) AddScriptMenuItem(registry->records.back()->name.c_str());
    return true;
}

void InstallScript(const char* path)
{
    auto script = std::make_unique<ScriptObject>();
    if (!script->CompileFile(path)) return;
    const int32_t kind = script->kind;
    switch (kind) {
    case SCRIPT_OBJECT_COMMAND:
    case SCRIPT_PARAMETRIC_MESH:
    case SCRIPT_OBJECT_EXPORT: {
        const std::string name = kind == SCRIPT_OBJECT_COMMAND ? GetFileBaseName(path) : script->plugInName;
        if (RegisterScript(script.get(), name.c_str(), kind)) {
            // Released after success, as the registry's record now deletes the script. On the
            // failure path below, the unique_ptr still destroys it.
            script.release();
            return;
        }
        DebugPrint("%s", kind == SCRIPT_OBJECT_COMMAND   ? "registration failed, script not installed\n"
                         : kind == SCRIPT_PARAMETRIC_MESH ? "object mesh plug-in failed to install\n"
                                                          : "object export plug-in failed to install\n");
        return;
    }
    case SCRIPT_CONTROLLER_EXPRESSION: DebugPrint("unsupported directive, script not installed\n"); return;
    default: DebugPrint("missing or invalid directive, script not installed\n"); return;
    }
}

int32_t InstallScriptsFrom(const std::string& folder)
{
    std::vector<std::string> names;
    int error = 0;
    const bool listed = plat::ListFolderFiles(folder.c_str(), "*.vqs", &names, &error);
    int32_t count = 0;
    for (const std::string& name : names) {
        // Counted before the extension test: a.vqs, b.VQS and c.vqs give 3, though b.VQS is
        // skipped.
        count++;
        // The search matches letters in either case; only ".vqs" installs.
        std::string extension;
        SplitPath(name.c_str(), nullptr, nullptr, &extension);
        if (extension != "vqs") continue;
        // An empty folder becomes ".", so back() has a character to read: a.vqs gives "./a.vqs".
        // Both "scripts" and "scripts/" give "scripts/a.vqs".
        std::string path = folder.empty() ? std::string(".") : folder;
        if (path.back() != '/') path += '/';
        path += name;
        InstallScript(path.c_str());
    }
    // A failed listing is reported after the loop, so whatever names it did deliver have been
    // installed by then.
    if (!listed) ShowMessage("error in FindNextFileKx()");
    return count;
}

int32_t InstallScriptsDirectory() { return InstallScriptsFrom(theSettings.script.configured); }

ScriptObject* FindMeshPlugInScript(const char* plugInName)
{
    if (!plugInName) return nullptr;
    for (const auto& record : theMeshPlugInScripts.records)
        if (record->script && record->script->plugInName == plugInName) return record->script.get();
    return nullptr;
}

// Popping one by one fixes the order of destruction, which vector::clear() leaves open.
void ClearScriptRegistry(ScriptRegistry& registry)
{
    while (!registry.records.empty()) registry.records.pop_back();
    registry.registrations = 0;
}

void ClearScriptRegistries()
{
    ClearScriptRegistry(theCommandScripts);
    ClearScriptRegistry(theMeshPlugInScripts);
    ClearScriptRegistry(theExportPlugInScripts);
    // ClearScriptRegistry does not touch the menu, so emptying theCommandScripts needs this call
    // too, or entries would remain for destroyed scripts.
    ClearScriptMenuItems();
}

bool RunExportPlugIn(const char* outputPath, ScriptObject* script)
{
    if (!script || !outputPath) return false;
    // Tested before fopen, since mode "w" empties a file that already exists.
    if (!script->exportText) {
        ShowMessage("binary export not yet supported");
        return false;
    }
    FILE* stream = std::fopen(outputPath, "w");
    if (!stream) {
        ShowMessage2("unable to open file for writing:", outputPath);
        return false;
    }
    script->exportStream = stream;
    script->exportFileName = outputPath;
    const bool good = script->Run();
    // The script outlives this call, so it must not keep a pointer to a stream that is about to be
    // closed.
    script->exportStream = nullptr;
    // Closing writes out buffered text, so a full disk may show first here. It has its own
    // statement because "good && fclose(...)" would leave the file open after a failed run.
    const bool closed = std::fclose(stream) == 0;
    return good && closed;
}

// --- The editors' service -----------------------------------------------------------

namespace {

class LanguageEditService : public ScriptEditService {
public:
    std::unique_ptr<MenuScript> CompileFile(const char* path, int* kind) override
    {
        auto script = std::make_unique<ScriptObject>();
        if (!script->CompileFile(path)) return nullptr;
        if (kind) *kind = script->kind;
        return script;
    }
    bool InstallMenuScript(const char* path) override
    {
        InstallScript(path);
        return true;
    }
    bool Compile(const std::string& text, int* errorLine) override
    {
        ScriptObject script;
        if (script.CompileString(text.c_str())) return true;
        if (errorLine) *errorLine = script.errorLine;
        return false;
    }
    MenuScript* CommandScript(int32_t index) override
    {
        RegisteredScript* record = RecordAt(theCommandScripts, index);
        return record ? record->script.get() : nullptr;
    }
    int32_t MeshPlugInCount() override { return static_cast<int32_t>(theMeshPlugInScripts.records.size()); }
    PlugIn MeshPlugIn(int32_t index) override { return Listing(theMeshPlugInScripts, index); }
    bool MeshPlugInTemplate(int32_t index, PlugInShapeTemplate* out) override
    {
        RegisteredScript* record = RecordAt(theMeshPlugInScripts, index);
        if (!record || !record->script || !out) return false;
        ScriptObject* script = record->script.get();
        // The registered script is shared by its users, so its parameters are reset before they
        // are cloned; the template then does not show what an earlier use left in them.
        script->ResetParameters();
        out->name = record->name;
        out->animated = script->animated;
        out->parameters.clear();
        for (const auto& p : script->parameters) out->parameters.push_back(p->Clone());
        return true;
    }
    bool MeshPlugInButton(int32_t index, std::vector<uint32_t>* record) override
    {
        RegisteredScript* entry = RecordAt(theMeshPlugInScripts, index);
        if (!entry || !entry->script || !entry->script->button || !record) return false;
        const ScriptButton& button = *entry->script->button;
        // Five leading words, then one for each row: a button with 16 rows gives 21 words.
        // assign() drops whatever the caller's vector held.
        record->assign({uint32_t(button.width), uint32_t(button.height), 2u, button.background, button.spare});
        for (int32_t row : button.rows) record->push_back(uint32_t(row));
        return true;
    }
    int32_t ExportPlugInCount() override { return static_cast<int32_t>(theExportPlugInScripts.records.size()); }
    PlugIn ExportPlugIn(int32_t index) override { return Listing(theExportPlugInScripts, index); }
    bool RunExportPlugIn(int32_t index, const char* outputPath) override
    {
        RegisteredScript* record = RecordAt(theExportPlugInScripts, index);
        // The "::" reaches the free function; without it the name would find this member. A null
        // script is turned down there.
        return record && ::RunExportPlugIn(outputPath, record->script.get());
    }

private:
    // A bad index gives a default PlugIn. The script pointer is lent: it holds until the registry
    // is cleared, and a growing vector does not move it, as records are held by pointer.
    static PlugIn Listing(ScriptRegistry& registry, int32_t index)
    {
        PlugIn entry;
        RegisteredScript* record = RecordAt(registry, index);
        if (!record || !record->script) return entry;
        entry.name = record->name.c_str();
        entry.extension = record->script->plugInExtension.c_str();
        entry.script = record->script.get();
        return entry;
    }
};

LanguageEditService theLanguageEditService;

} // namespace

void InstallScriptEditService() { SetScriptEditService(&theLanguageEditService); }
