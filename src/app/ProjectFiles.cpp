/*
 * Carries projects between disk and program and keeps the recent lists, menus and caption in step
 * with them. Opening reads the whole file before the current project is touched, so a failed read
 * changes nothing. Both save routes share one shape: grid stored, file written, then the
 * bookkeeping in AfterSaving, which cannot turn a finished save into a failure. Closing goes
 * through the same saves and gives up when they do. The command line is walked in two passes,
 * options first and files second, and its files end up in OpenProjectFile or are added to the
 * current project.
 */
#include "app/ProjectFiles.h"
#include "foundation/ProgramSwitches.h"

#include "app/AppState.h"
#include "app/DynamicMenus.h"
#include "app/GraphicsArea.h"
#include "foundation/Messages.h"
#include "app/FilePaths.h"
#include "foundation/Paths.h"
#include "app/RecentFiles.h"
#include "app/Settings.h"
#include "app/SplashImageSet.h"
#include "app/ShellState.h"
#include "model/Object.h"
#include "model/Project.h"
#include "platform/FileAccess.h"
#include "formats/ImportExport.h"
#include "projectfile/ProjectFile.h"

#include <algorithm>
#include <cctype>
#include <cstdlib>
#include <cstring>

RecentScriptList theRecentScripts;

namespace {

constexpr const char* kProjectFilter = "Kestrix (*.vqm)|*.vqm";
constexpr int kMaxRecentScripts = 10;

// Only A to Z change; other bytes pass through untouched whatever the locale, so "A.VQM" becomes
// "a.vqm" and non-ASCII text survives.
std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

std::string ExtensionOf(const char* path)
{
    std::string folder, name, extension;
    SplitPath(path, &folder, &name, &extension);
    return LowerAscii(extension);
}

// Model files that open as a new project of their own.
bool IsModelExtension(const std::string& extension)
{
    return extension == "3ds" || extension == "obj" || extension == "lwo" || extension == "stl";
}

void ShowReadError()
{
    ShowMessage("Error in reading file");
}

// A model file whose format this build cannot read is refused by name rather
// than reported as a damaged file.
ImportExportInterface* FormatOrRefusal(const std::string& extension, const char* path)
{
    ImportExportInterface* format = FindImportFormat(extension);
    if (!format) ShowMessagef("Reading .%s files is not available in this version:\n\n%s", extension.c_str(), path);
    return format;
}

} // namespace

// ------------------------------------------------------------ recent files

std::string WorkingFolderOf(const char* path)
{
    if (!path) return {};
    const std::string text = path;
    // Scans from the end, so the last separator decides: "D:\work\a.vqm" gives "D:\work". The
    // colon is kept because it is part of the drive: "D:a.vqm" gives "D:".
    for (size_t i = text.size(); i-- > 0;) {
        if (text[i] == '\\' || text[i] == '/') return text.substr(0, i);
        if (text[i] == ':') return text.substr(0, i + 1);
    }
    return {};
}

void AddRecentFile(const char* path)
{
    theRecentFiles.Add(path);
    const std::string folder = WorkingFolderOf(path);
    if (!folder.empty()) SetWorkingDirectory(folder.c_str());
    SaveRegistrySettings();
    RefreshRecentFilesMenu();
}

// The list also notes the path as dropped, so a later MergeStored does not bring it back from the
// stored list.
void RemoveRecentFile(int index)
{
    if (index < 0 || index >= kRecentFileCount) return;
    theRecentFiles.Remove(index);
    RefreshRecentFilesMenu();
}

void AddRecentScript(const char* path)
{
    const std::string text = path ? path : "";
    if (std::find(theRecentScripts.paths.begin(), theRecentScripts.paths.end(), text) != theRecentScripts.paths.end()) return;
    // At ten entries the oldest leaves before the new one enters. Paths and names are changed in
    // pairs, because an index must mean the same script in both.
    if (static_cast<int>(theRecentScripts.paths.size()) >= kMaxRecentScripts) {
        theRecentScripts.paths.pop_back();
        theRecentScripts.names.pop_back();
    }
    std::string folder, name, extension;
    SplitPath(text.c_str(), &folder, &name, &extension);
    theRecentScripts.paths.insert(theRecentScripts.paths.begin(), text);
    theRecentScripts.names.insert(theRecentScripts.names.begin(), name);
    RebuildScriptsMenu(theRecentScripts.names);
}

// ------------------------------------------------------------ projects

bool OpenProjectFile(const char* path)
{
    if (!path || !*path) {
        ShowReadError();
        return false;
    }
    std::string folder, name, extension;
    // The extension chooses the reader: a model extension goes to its import format, anything else
    // is read as a project file.
    SplitPath(path, &folder, &name, &extension);
    extension = LowerAscii(extension);

    Project* project = nullptr;
    if (IsModelExtension(extension)) {
        ImportExportInterface* format = FormatOrRefusal(extension, path);
        if (!format) return false;
        project = format->OpenAsProject(path, folder.c_str(), name.c_str(), extension.c_str());
        // The model readers count their errors without telling the user.
        if (!project) {
            ShowReadError();
            return false;
        }
    } else {
        project = ReadProjectFile(path, name.c_str(), 0xFFFF);
    }
    // A file refused was told once, with the reason, by its reader.
    if (!project) return false;

    Project* old = CurrentProject;
    // An untouched starting project gives way to the opened one; any other project stays open
    // beside it. This waits until the read has succeeded, and the graphics area lets go of its
    // documents before the project is closed.
    if (old && old->fresh) {
        if (theGraphicsArea) theGraphicsArea->ClearDocuments();
        CloseProject(old);
    }
    SetCurrentProject(project);

    // The first call only counts; the second, with true, is made when the user wants the items
    // shown. The project is open by now, so either answer leaves the result true.
    const int missing = project->CountMissingItems(false);
    if (missing != 0) {
        const std::string question =
            "There are " + std::to_string(missing) + " missing items.  Do you want to see what they are?";
        if (AskYesNo(question.c_str(), path)) project->CountMissingItems(true);
    }
    AddRecentFile(path);
    return true;
}

namespace {

// Called before writing, so that the file carries the grid now in use. SaveAllProjects also
// reaches projects that are not current, and those must not receive this grid.
void StoreGridIntoProject(Project* project)
{
    // The program's grid belongs to the project shown; the others keep theirs.
    if (project == CurrentProject) project->StoreGridSettings();
}

void UpdateCurrentCaption()
{
    if (theGraphicsArea) theGraphicsArea->UpdateEditorCaption();
}

void CannotWrite()
{
    ShowMessage("Cannot write project file.");
}

// Before a save replaces the project's own file: a file without write
// permission, or one that someone else (another copy of the program) wrote
// since this project read or saved it, is replaced only when the user says so.
bool MayReplaceOwnFile(Project* project)
{
    // Both questions can come up for one file, and a No to either stops the save. A file that is
    // gone has nothing to lose and needs no question. Without a recorded stamp there is nothing to
    // compare with, so the second question is skipped.
    const plat::FileStamp now = plat::StampOfFile(project->path.c_str());
    if (!now.exists) return true;
    if (now.readOnly) {
        const std::string question = "\"" + project->path + "\" is read-only.";
        if (!AskYesNo(question.c_str(), "Do you want to replace it anyway?")) return false;
    }
    if (project->diskStamp.exists && !now.SameContents(project->diskStamp)) {
        const std::string question =
            "\"" + project->path + "\" has been changed on the disk since it was read or saved.";
        if (!AskYesNo(question.c_str(), "Do you want to replace it with this project?")) return false;
    }
    return true;
}

// Running out of memory anywhere in a save (the writer tells the user of its
// own part) leaves the project open and, unless its file was written, modified.
void TellOutOfMemory(const Project* project)
{
    // Showing the message may need memory too; an exception here is swallowed so that the caller
    // still returns its plain false.
    try {
        ShowMessage2("Not enough memory to save file:", project->path.c_str());
    } catch (const std::exception&) {
    }
}

// What follows a written file: the recent files and the caption. The save
// stands even when there is no memory left for them.
void AfterSaving(Project* project)
{
    try {
        AddRecentFile(project->path.c_str());
        if (project == CurrentProject) UpdateCurrentCaption();
    } catch (const std::exception&) {
    }
}

// The null path given to WriteProjectFile stands for the project's own path. False covers a
// missing path, a refused replacement, a failed write and an exception alike; only the refusal is
// silent, since the user just made it.
bool SaveToOwnPath(Project* project)
{
    try {
        StoreGridIntoProject(project);
        if (project->path.empty()) {
            CannotWrite();
            return false;
        }
        if (!MayReplaceOwnFile(project)) return false;
        if (!WriteProjectFile(project, nullptr, false)) {
            CannotWrite();
            return false;
        }
    } catch (const std::exception&) {
        TellOutOfMemory(project);
        return false;
    }
    // Outside the try on purpose: the file is written, so nothing from here on may be reported as
    // a failed save.
    AfterSaving(project);
    return true;
}

bool SaveToChosenPath(Project* project, const char* title)
{
    try {
        StoreGridIntoProject(project);
        const std::string path =
            PickFile(kProjectFilter, "vqm", PICK_SAVE, nullptr, GetWorkingDirectory().c_str(), title);
        // An empty path means the picker was cancelled, which needs no message.
        if (path.empty()) return false;
        if (!WriteProjectFile(project, path.c_str(), false)) {
            CannotWrite();
            return false;
        }
        // The new path is taken only after the write succeeded, so a failed write leaves the
        // project tied to its old file. If taking it runs out of memory, the rethrow reaches the
        // outer handler, which tells the user and returns false.
        try {
            project->SetPath(path.c_str());
        } catch (const std::exception&) {
            // The file is written; the project keeps its changes until it
            // knows where.
            project->SetModified(true);
            throw;
        }
    } catch (const std::exception&) {
        TellOutOfMemory(project);
        return false;
    }
    AfterSaving(project);
    return true;
}

} // namespace

bool SaveProject()
{
    Project* project = CurrentProject;
    return project && SaveToOwnPath(project);
}

bool SaveProjectAs()
{
    Project* project = CurrentProject;
    return project && SaveToChosenPath(project, nullptr);
}

int SaveAllProjects()
{
    int saved = 0;
    for (Project* project = OpenProjects.first; project; project = project->next) {
        // Fresh projects are skipped even when marked modified.
        if (!project->modified || project->fresh) continue;
        bool done = false;
        if (project->path.empty()) {
            // The picker names the project it asks for: several may wait.
            const std::string title = "Save \"" + project->name + "\" As";
            done = SaveToChosenPath(project, title.c_str());
        } else {
            done = SaveToOwnPath(project);
        }
        if (done) saved++;
    }
    return saved;
}

int CloseCurrentProject()
{
    Project* project = CurrentProject;
    if (!project) return CLOSE_SAVED;
    if (theGraphicsArea) theGraphicsArea->ClearEditorHover();
    if (project->fresh) {
        CloseProject(project);
        return CLOSE_SAVED;
    }
    if (project->modified) {
        const std::string question = "Project \"" + project->name + "\" has been changed.\n";
        // The answers are 1 for yes and 2 for cancel; anything else falls through to closing
        // without a save.
        const int answer = AskYesNoCancel(question.c_str(), "Do you want to save it?");
        if (answer == 2) return CLOSE_CANCELLED;
        if (answer == 1) {
            // A failed or cancelled save keeps the project and its changes.
            const bool saved = project->path.empty() ? SaveProjectAs() : SaveProject();
            if (!saved) return CLOSE_CANCELLED;
            CloseProject(project);
            return CLOSE_SAVED;
        }
        CloseProject(project);
        return CLOSE_DISCARDED;
    }
    CloseProject(project);
    return CLOSE_SAVED;
}

// ------------------------------------------------------------ command line

namespace {

// Reads leading digits and ignores the rest: "12abc" gives 12, and text without a number gives 0.
int ParseDecimal(const std::string& text)
{
    return static_cast<int>(std::strtol(text.c_str(), nullptr, 10));
}

void ImportFromCommandLine(const std::string& path)
{
    // The format is checked first, so a refused file does not leave an empty untitled project
    // behind.
    if (!FormatOrRefusal(ExtensionOf(path.c_str()), path.c_str())) return;
    if (!CurrentProject) SetCurrentProject(NewUntitledProject());
    Object* first = ImportFileByExtension(path.c_str());
    if (!first) {
        ShowMessagef("Error reading file:\n\n%s", path.c_str());
        return;
    }
    // A file may hold several objects, chained: each joins the project.
    Project* project = CurrentProject;
    // The link to the next object is read before it is cleared, because the object may be deleted
    // in this round. Clearing it makes each object stand alone before it is added. When AddObject
    // refuses one, it still belongs to this loop, which deletes it.
    for (Object* object = first; object;) {
        Object* following = static_cast<Object*>(object->next);
        object->next = nullptr;
        project->MakeObjectNameUnique(object);
        if (!project->AddObject(object)) delete object;
        object = following;
    }
    // No longer fresh, the project is kept when another file is opened, is included in
    // SaveAllProjects, and is asked about on closing.
    project->fresh = false;
    project->SetModified(true);
}

} // namespace

void ParseCommandLine(int pass)
{
    const std::vector<std::string>& args = theCommandLine.arguments;
    // Starts at 1 because entry 0 is the program itself. With "-splash 3 a.vqm", pass 0 takes the
    // 3 as the option's value and steps over it; pass 1 meets "3" again, finds no known extension
    // and goes on to open a.vqm.
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        if (!arg.empty() && arg[0] == '-') {
            if (pass != 0) continue;
            if (arg == "-nosplash")
                theCommandLine.noSplash = true;
            else if (arg == "-splash") {
                if (i + 1 < args.size()) theSplashIndexSetting = ParseDecimal(args[++i]);
            } else if (arg == "-noscripts")
                theCommandLine.noScripts = true;
            else if (arg == "-traceinit")
                theTraceInit = true;
            else if (arg == "-manual")
                theCommandLine.manual = true;
            continue;
        }
        if (pass != 1) continue;
        const std::string extension = ExtensionOf(arg.c_str());
        if (extension == "vqm")
            OpenProjectFile(arg.c_str());
        else if (extension == "3ds" || extension == "lwo" || extension == "obj")
            ImportFromCommandLine(arg);
    }
}
