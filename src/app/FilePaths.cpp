/*
 * Wraps the file pickers, keeps the program's current folders, and reads, writes and lists files.
 * The folders live in the current fields of theSettings; an empty one is read as ".", so the
 * getters do not return an empty path. ReadWholeFile and WriteWholeFile return a byte count or a
 * negative code, so 0 is not a failure. The two folder scans share MatchesWildcard, which compares
 * names without regard to ASCII case.
 */
#include "app/FilePaths.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "foundation/Messages.h"
#include "foundation/Paths.h"
#include "app/Settings.h"
#include "platform/FileAccess.h"
#include "platform/FilePicker.h"
#include "platform/System.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <sys/stat.h>

namespace {

// The pickers move the current folders; the configured ones stay as the
// settings dialog left them.
void StoreFolder(SettingsFolder& slot, const char* folder) { slot.current = folder && *folder ? folder : "."; }

const std::string& CurrentFolder(const SettingsFolder& slot)
{
    static const std::string dot = ".";
    return slot.current.empty() ? dot : slot.current;
}

char LowerAscii(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

} // namespace

// ---- Pickers ----

std::string PickFile(const char* filter, const char* defaultExtension, int mode, int32_t* filterIndex,
                     const char* initialFolder, const char* title)
{
    // A folder pick uses only the mode: the filter, title and initial folder are not looked at,
    // and the home folder is passed as the place to start.
    if (mode == PICK_FOLDER) {
        plat::Window* owner = theFrame ? theFrame->GetHwnd() : nullptr;
        const std::string home = plat::GetHomeFolder();
        return plat::PickFile(plat::PickMode::Folder, owner, "Pick a Directory:", nullptr,
                              home.empty() ? nullptr : home.c_str(), nullptr);
    }
    if (mode != PICK_OPEN && mode != PICK_SAVE) return std::string();
    // Kept outside the loop so the chosen filter survives another round; the caller's value is
    // written only when a path is accepted, not on a cancel.
    int32_t index = filterIndex ? *filterIndex : 0;
    for (;;) {
        std::string path = plat::PickFile(mode == PICK_OPEN ? plat::PickMode::Open : plat::PickMode::Save, nullptr,
                                          title ? title : "Pick a File:", filter ? filter : "Any (*.*)|*.*",
                                          initialFolder, &index);
        if (path.empty()) return path;
        if (mode == PICK_SAVE && defaultExtension && *defaultExtension) {
            std::string extension;
            SplitPath(path.c_str(), nullptr, nullptr, &extension);
            // With "vqm" as the default, "a" becomes "a.vqm"; "a.txt" and "a." stay as typed.
            // path.back() relies on the empty path having been returned above.
            if (extension.empty() && path.back() != '.') path += std::string(".") + defaultExtension;
        }
        // The question is asked here, about the name that will really be
        // written (a typed name gets its extension only above), whatever the
        // picker asked; No shows the picker again.
        if (mode == PICK_SAVE && plat::GetFileKind(path.c_str()) != plat::FILE_MISSING) {
            const std::string question = "\"" + path + "\" already exists.";
            if (!AskYesNo(question.c_str(), "Do you want to replace it?")) continue;
        }
        if (filterIndex) *filterIndex = index;
        return path;
    }
}

// ---- Program-wide folders ----

const std::string& SetImportDirectory(const char* folder)
{
    StoreFolder(theSettings.import, folder);
    return theSettings.import.current;
}
void SetImageDirectory(const char* folder) { StoreFolder(theSettings.image, folder); }
void SetScriptDirectory(const char* folder) { StoreFolder(theSettings.script, folder); }
void SetWorkingDirectory(const char* folder) { StoreFolder(theSettings.working, folder); }
const std::string& GetImportDirectory() { return CurrentFolder(theSettings.import); }
const std::string& GetImageDirectory() { return CurrentFolder(theSettings.image); }
const std::string& GetScriptDirectory() { return CurrentFolder(theSettings.script); }
const std::string& GetWorkingDirectory() { return CurrentFolder(theSettings.working); }

std::string ResolveImagePath(const char* path)
{
    std::string folder, name, extension;
    SplitPath(path, &folder, &name, &extension);
    // Only a bare name is looked for in the image folder; a path with a folder part is returned
    // unchanged.
    if (!folder.empty()) return path;
    std::string imageFolder = GetImageDirectory();
    if (imageFolder.empty()) imageFolder.assign(1, '.');
    std::string result = JoinPath(imageFolder, name);
    if (!extension.empty()) {
        result += '.';
        result += extension;
    }
    return result;
}

// ---- Whole files ----

int ReadWholeFile(const char* path, std::string* buffer)
{
    // Cleared before anything can fail, so an error never leaves old text behind. -1 means the
    // file could not be opened; -2 covers null arguments, anything but a regular file, one too
    // large and a failed read.
    if (buffer) buffer->clear();
    if (!path || !buffer || plat::GetFileKind(path) != plat::FILE_REGULAR) return -2;
    int error = 0;
    FILE* file = plat::OpenRegularFileForReading(path, &error);
    // The path may have changed since its kind was checked, so the open can still find no regular
    // file; that gives -2 as above.
    if (!file) return error == plat::kNotARegularFile || error == EISDIR ? -2 : -1;
    struct stat info {};
    bool sized = fstat(fileno(file), &info) == 0 && info.st_size >= 0;
    // The count is an int: a file past that cannot be read whole.
    if (!sized || info.st_size >= INT_MAX) {
        std::fclose(file);
        ShowMessage2("Error reading file", path);
        return -2;
    }
    buffer->resize(static_cast<size_t>(info.st_size));
    size_t got = std::fread(buffer->data(), 1, buffer->size(), file);
    std::fclose(file);
    // Fewer bytes than the size may arrive, for example when the file shrank; text and result then
    // follow what was read. Nothing at all from a file with a size is an error.
    buffer->resize(got);
    if (got == 0 && info.st_size > 0) {
        ShowMessage2("Error reading file", path);
        buffer->clear();
        buffer->shrink_to_fit();
        return -2;
    }
    return static_cast<int>(got);
}

// -1 means nothing was replaced: a null path, a folder, or a replacement that could not be begun.
// -2 means the text is too long for the int result or the replacement failed; only the latter
// shows a message.
int WriteWholeFile(const char* path, std::string_view text)
{
    if (text.size() >= INT_MAX) return -2;
    // A folder cannot be replaced by a file.
    if (!path || plat::GetFileKind(path) == plat::FILE_DIRECTORY) return -1;
    plat::ReplacementFile file;
    if (!plat::BeginReplacement(path, &file)) return -1;
    size_t written = std::fwrite(text.data(), 1, text.size(), file.stream);
    if (written != text.size()) plat::NoteReplacementError(&file, errno);
    if (!plat::FinishReplacement(&file, true)) {
        ShowMessage2("Error writing file", path);
        return -2;
    }
    return static_cast<int>(text.size());
}

// ---- Folder scans ----

bool MatchesWildcard(const char* name, const char* pattern)
{
    // Greedy matching with one point to come back to after the last '*'.
    const char* star = nullptr;
    const char* resume = nullptr;
    while (*name) {
        if (*pattern == '*') {
            star = pattern++;
            resume = name;
        } else if (*pattern == '?' || (*pattern && LowerAscii(*pattern) == LowerAscii(*name))) {
            pattern++;
            name++;
        } else if (star) {
            // The part after the '*' failed, so the '*' takes one more character of the name and
            // the rest is tried again. For "a.b.3ds" and "*.3ds", resume moves on from "a" until
            // it reaches the last dot, where the rest matches.
            pattern = star + 1;
            name = ++resume;
        } else {
            return false;
        }
    }
    while (*pattern == '*') pattern++;
    // The name is used up, so nothing but '*' may have been left: "a" does not match "a?".
    return *pattern == 0;
}

int ListModelFiles(const char* folder, std::vector<std::string>* names)
{
    if (names) names->clear();
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(fs::path(folder && *folder ? folder : "."), ec), end;
    if (ec) {
        if (ec == std::errc::no_such_file_or_directory || ec == std::errc::not_a_directory)
            ShowMessage("Bad directory name specified");
        else
            ShowMessage("Unknown error");
        return 0;
    }
    std::vector<std::string> found;
    for (; it != end; it.increment(ec)) {
        std::error_code kindError;
        if (it->is_directory(kindError)) continue;
        const std::string name = it->path().filename().string();
        if (MatchesWildcard(name.c_str(), "*.3ds")) found.push_back(name);
    }
    // A scan that breaks off gives no partial list; names is still empty from the start.
    if (ec) {
        ShowMessage("Unknown error");
        return 0;
    }
    // The iterator's order is unspecified. Sorting is by bytes, so capitals come before small
    // letters.
    std::sort(found.begin(), found.end());
    const int count = static_cast<int>(found.size());
    if (names) *names = std::move(found);
    return count;
}

// Errors are silent here, unlike in ListModelFiles: a folder that cannot be read adds no entries,
// and a scan that breaks off keeps what it found.
int ListSubfolders(SubfolderList* list)
{
    if (!list) return 0;
    list->entries.clear();
    namespace fs = std::filesystem;
    std::error_code ec;
    fs::directory_iterator it(fs::path(list->folder.empty() ? "." : list->folder), ec), end;
    for (; !ec && it != end; it.increment(ec)) {
        std::error_code kindError;
        if (!it->is_directory(kindError)) continue;
        const std::string name = it->path().filename().string();
        if (MatchesWildcard(name.c_str(), list->pattern.c_str())) list->Append(name, true);
    }
    return list->Count();
}
