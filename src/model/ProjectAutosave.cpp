// Autosave: a copy of every changed project in a folder private to the user.
// Copies are new files made only by us (never a file or link already there),
// readable by the user alone, and the previous copy stays on the disk under a
// backup name until the new one is complete.
#include "model/Project.h"

#include "foundation/Messages.h"
#include "foundation/OSLayer.h"

#include <cerrno>
#include <cstdio>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

int32_t AutosaveElapsedSeconds = 0;

namespace {

// The folder must be a real folder of this user that nobody else can enter.
bool IsPrivateFolder(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    struct stat st;
    if (lstat(folder.c_str(), &st) != 0) return false;
    return S_ISDIR(st.st_mode) && st.st_uid == geteuid() && (st.st_mode & 077) == 0;
}

// A configured folder that other users can write: they could plant or
// replace the user's copies. Root may write every folder anyway.
bool OthersCanWrite(std::string folder)
{
    while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
    struct stat st;
    if (stat(folder.c_str(), &st) != 0) return false;  // the write will fail and say so
    return (st.st_mode & 022) != 0 || (st.st_uid != geteuid() && st.st_uid != 0);
}

// The private folder, or empty when there is none.
std::string PrivateFolder()
{
    if (!OS()) return {};
    std::string folder = OS()->utils->GetTempDirectory();
    return IsPrivateFolder(folder) ? folder : std::string();
}

// The configured folder last refused, so that it is refused aloud only once.
std::string refusedFolder;

// Renames without ever replacing a file of the new name.
bool RenameNoReplace(const char* from, const char* to)
{
#ifdef RENAME_NOREPLACE
    if (renameat2(AT_FDCWD, from, AT_FDCWD, to, RENAME_NOREPLACE) == 0) return true;
    if (errno != EINVAL && errno != ENOSYS) return false;
#endif
    // File systems without that rename: a second link fails when the name is taken.
    if (link(from, to) != 0) return false;
    if (unlink(from) != 0) {
        int error = errno;
        unlink(to);
        errno = error;
        return false;
    }
    return true;
}

// Creates the copy and has the project writer fill it; the file counts only
// once every byte has reached the disk. A failed copy is removed.
bool WriteAutosaveCopy(Project* project, const std::string& path)
{
    if (!theProjectCopyWriter->CanWrite()) return false;
    int fd = open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
    if (fd < 0) return false;
    FILE* stream = fdopen(fd, "wb");
    if (!stream) {
        close(fd);
        unlink(path.c_str());
        return false;
    }
    bool written = theProjectCopyWriter->Write(project, stream);
    written = written && std::fflush(stream) == 0 && !std::ferror(stream) && fsync(fd) == 0;
    written = std::fclose(stream) == 0 && written;
    if (!written) unlink(path.c_str());
    return written;
}

} // namespace

std::string AutosaveFolder()
{
    std::string folder = ProjectSettings.autosaveDirectory;
    if (!folder.empty() && OthersCanWrite(folder)) {
        if (refusedFolder != folder) {
            refusedFolder = folder;
            ShowMessagef("AutoSave folder can be written by other users:\n\n\"%s\"\n\nUsing the private "
                         "temporary folder instead.",
                         folder.c_str());
        }
        folder.clear();
    }
    // Only a private folder: copies of the user's work are no one else's.
    if (folder.empty()) folder = PrivateFolder();
    if (folder.empty()) return {};
    if (folder.back() != '/') folder += '/';
    return folder;
}

int32_t AutosaveProjects()
{
    if (CurrentProject) CurrentProject->StoreGridSettings();
    int32_t successes = 0;
    int32_t failures = 0;
    for (Project* project = OpenProjects.first; project; project = project->next) {
        if (!project->autosavePending) continue;

        // Keep the previous copy until the new one is complete.
        std::string backup;
        bool backedUp = false;
        if (!project->lastAutosavePath.empty()) {
            backup = project->lastAutosavePath;
            backup.back() = '_';
            if (RenameNoReplace(project->lastAutosavePath.c_str(), backup.c_str())) {
                backedUp = true;
            } else if (errno != ENOENT) {
                // A copy that is gone needs no backup; any other failure counts.
                ShowMessagef("Unable to rename backup file from:\n\nfile \"%s\"\n\nto:\n\nfile \"%s\"",
                             project->lastAutosavePath.c_str(), backup.c_str());
                failures++;
            }
        }

        std::string folder = AutosaveFolder();
        std::string newPath = folder.empty() ? project->autosaveName : folder + project->autosaveName;
        if (!folder.empty() && WriteAutosaveCopy(project, newPath)) {
            project->lastAutosavePath = newPath;
            successes++;
            if (backedUp) unlink(backup.c_str());
        } else {
            ShowMessagef("Unable to autosave:\n\nfile \"%s\"", newPath.c_str());
            failures++;
        }
        project->autosavePending = false;
    }
    if (failures > 0) {
        ShowMessagef("Autosave disabled");
        theAutosaveSwitch->SetAutosaveEnabled(false);
    }
    return successes;
}

int32_t AutosaveTimerTick()
{
    AutosaveElapsedSeconds += 10;
    int32_t interval = ProjectSettings.autosaveInterval < 1 ? 1 : ProjectSettings.autosaveInterval;
    if (AutosaveElapsedSeconds < static_cast<int64_t>(interval) * 60) return 0;
    AutosaveElapsedSeconds = 0;
    return AutosaveProjects();
}
