/*
 * Copies the packed example scripts into a folder and, in the first session, makes that folder the
 * configured one. CopyExampleScripts skips taken names and writes the rest through a replacement
 * file, so a failed write is reported and the next example still gets its turn.
 */
#include "script/ExampleScripts.h"

#include "app/Settings.h"
#include "foundation/Paths.h"
#include "foundation/Trace.h"
#include "platform/FileAccess.h"
#include "platform/SettingsStore.h"
#include "platform/System.h"

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <system_error>

namespace {

// Anything at all of that name, a dangling link too.
bool NameTaken(const std::string& path)
{
    std::error_code error;
    const auto status = std::filesystem::symlink_status(path, error);
    // Any error other than a missing file counts as taken, so a name that cannot be examined is
    // left alone.
    return error ? error != std::errc::no_such_file_or_directory
                 : status.type() != std::filesystem::file_type::not_found;
}

bool WriteWhole(const std::string& path, const char* text)
{
    plat::ReplacementFile file;
    if (!plat::BeginReplacement(path.c_str(), &file)) return false;
    const size_t length = std::strlen(text);
    // A short write may leave errno at 0, so EIO stands in. FinishReplacement runs in either case.
    if (std::fwrite(text, 1, length, file.stream) != length) plat::NoteReplacementError(&file, errno ? errno : EIO);
    return plat::FinishReplacement(&file, true);
}

} // namespace

int32_t CopyExampleScripts(const std::string& folder)
{
    std::error_code ignored;
    if (!folder.empty()) std::filesystem::create_directories(folder, ignored);
    // The creation error is ignored because this check decides: an existing folder is as good as a
    // new one.
    if (folder.empty() || plat::GetFileKind(folder.c_str()) != plat::FILE_DIRECTORY) return -1;
    int32_t written = 0;
    for (int i = 0; i < kExampleScriptFileCount; i++) {
        const ExampleScriptFile& example = kExampleScriptFiles[i];
        if (!example.name) continue;
        const std::string path = JoinPath(folder, example.name);
        if (NameTaken(path)) continue;
        if (WriteWhole(path, example.text))
            written++;
        else
            DebugPrint("example script %s could not be written\n", path.c_str());
    }
    return written;
}

void SetUpScriptsFolderOnFirstStart()
{
    SettingsFolder& scripts = theSettings.script;
    if (theSettings.sessionNumber != 1 || (scripts.configured != "." && !scripts.configured.empty())) return;
    std::string settingsFolder;
    SplitPath(plat::SettingsFilePath().c_str(), &settingsFolder, nullptr, nullptr);
    if (settingsFolder.empty()) return;
    const std::string folder = JoinPath(settingsFolder, "scripts");
    // Only -1 leaves the setting alone; 0 written, with all names already taken, still configures
    // the folder.
    if (CopyExampleScripts(folder) < 0) return;
    scripts.configured = scripts.current = folder;
}
