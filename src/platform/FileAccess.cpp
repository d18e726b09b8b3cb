#include "platform/FileAccess.h"

#include <atomic>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace plat {

namespace {

std::atomic<int32_t> temporaryCounter{0};

// When this process started, as near as the platform layer can tell (its
// static data is set up before main runs).
struct timespec StartTime()
{
    struct timespec now{};
    clock_gettime(CLOCK_REALTIME, &now);
    return now;
}
const struct timespec processStart = StartTime();

bool Before(const struct timespec& a, const struct timespec& b)
{
    return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

// Saving through a symbolic link updates the file it names rather than
// replacing the link.
std::string ResolveDestination(const char* path)
{
    struct stat st;
    if (lstat(path, &st) == 0 && S_ISLNK(st.st_mode)) {
        char resolved[PATH_MAX];
        if (realpath(path, resolved)) return resolved;
    }
    return path;
}

std::string FolderOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? "." : slash == 0 ? "/" : path.substr(0, slash);
}

void SyncFolderOf(const std::string& path)
{
    int fd = open(FolderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) return;
    fsync(fd);
    close(fd);
}

// The digits at *p (at most ten); -1 when there are none. *p moves past them.
long TakeNumber(const char*& p)
{
    long value = 0;
    const char* start = p;
    while (*p >= '0' && *p <= '9' && value < 100000000) value = value * 10 + (*p++ - '0');
    return p > start && p - start <= 10 ? value : -1;
}

// "<pid>-<serial>" and nothing after: the process id, or -1.
long OwnerFromTail(const char* p)
{
    long pid = TakeNumber(p);
    if (pid <= 0 || *p++ != '-') return -1;
    if (TakeNumber(p) < 0 || *p) return -1;
    return pid;
}

// A temporary names the destination's file name after the prefix, cut so
// that the whole name stays within the file system's limit (the number parts
// take at most 22 characters).
std::string TemporaryStem(const std::string& name)
{
    constexpr size_t kLongest = 255 - 8 - 22;
    return std::string(kReplacementPrefix) + name.substr(0, kLongest) + ".";
}

// "<stem><pid>-<serial>" (and the earlier "<name>.kx<pid>-<serial>"): the
// process id, or -1 when the name is not one of ours for that destination.
long TemporaryOwner(const char* entry, const std::string& stem, const std::string& earlier)
{
    if (std::strncmp(entry, stem.c_str(), stem.size()) == 0) return OwnerFromTail(entry + stem.size());
    if (std::strncmp(entry, earlier.c_str(), earlier.size()) == 0) return OwnerFromTail(entry + earlier.size());
    return -1;
}

std::string FileNameOf(const std::string& path)
{
    size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

// The permissions a new file takes in place of the destination (see
// BeginReplacement); exact when they are those of a file it replaces, which
// the umask must not change.
struct NewFileMode {
    mode_t mode = 0666;
    bool exact = false;
};
NewFileMode ReplacementMode(const std::string& destination)
{
    struct stat st;
    if (stat(destination.c_str(), &st) == 0 && S_ISREG(st.st_mode))
        return {static_cast<mode_t>(st.st_mode & 0777), true};
    if (stat(FolderOf(destination).c_str(), &st) == 0 && (st.st_mode & 077) == 0) return {0600, false};
    return {};
}

FileStamp StampOf(const struct stat& st, bool writable)
{
    FileStamp stamp;
    stamp.exists = true;
    stamp.size = st.st_size;
    stamp.modifiedSeconds = st.st_mtim.tv_sec;
    stamp.modifiedNanoseconds = st.st_mtim.tv_nsec;
    stamp.device = st.st_dev;
    stamp.inode = st.st_ino;
    stamp.readOnly = (st.st_mode & 0222) == 0 || !writable;
    return stamp;
}

bool ProcessRuns(long pid) { return kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM; }

} // namespace

const char* const kReplacementPrefix = ".kxsave-";

FileStamp StampOfFile(const char* path)
{
    struct stat st;
    if (!path || !*path || stat(path, &st) != 0) return {};
    return StampOf(st, access(path, W_OK) == 0);
}

FileStamp StampOfStream(FILE* stream)
{
    struct stat st;
    if (!stream || fstat(fileno(stream), &st) != 0) return {};
    return StampOf(st, true);
}

void IgnoreFileSizeSignal() { std::signal(SIGXFSZ, SIG_IGN); }

bool BeginReplacement(const char* path, ReplacementFile* file)
{
    if (!file) return false;
    *file = ReplacementFile{};
    if (!path || !*path) {
        file->error = ENOENT;
        return false;
    }
    IgnoreFileSizeSignal();
    std::string destination = ResolveDestination(path);
    RemoveStaleReplacements(destination.c_str());
    const NewFileMode mode = ReplacementMode(destination);
    const std::string stem = FolderOf(destination) + "/" + TemporaryStem(FileNameOf(destination));
    int fd = -1;
    std::string temporary;
    for (int attempt = 0; attempt < 100 && fd < 0; attempt++) {
        temporary = stem + std::to_string(getpid()) + "-" + std::to_string(++temporaryCounter);
        // New and ours: never a file or link that was already there. The
        // permissions are given here, never narrowed later: another user must
        // not catch the file open for a moment.
        fd = open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, mode.mode);
        if (fd < 0 && errno != EEXIST) break;
    }
    if (fd < 0) {
        file->error = errno;
        return false;
    }
    // The umask may have taken bits the replaced file had: give those back,
    // so a save keeps the file as open as it was. This only ever widens to
    // what the old file already showed.
    struct stat st;
    if (mode.exact && fstat(fd, &st) == 0 && (st.st_mode & 0777) != mode.mode && (st.st_mode & 0777 & ~mode.mode) == 0)
        fchmod(fd, mode.mode);
    FILE* stream = fdopen(fd, "wb");
    if (!stream) {
        file->error = errno;
        close(fd);
        unlink(temporary.c_str());
        return false;
    }
    file->stream = stream;
    file->destination = std::move(destination);
    file->temporary = std::move(temporary);
    return true;
}

void NoteReplacementError(ReplacementFile* file, int error)
{
    if (file && !file->error) file->error = error ? error : EIO;
}

void StartWriteback(ReplacementFile* file)
{
    if (!file || !file->stream || file->error) return;
    if (std::fflush(file->stream) != 0) {
        NoteReplacementError(file, errno);
        return;
    }
#ifdef __linux__
    // The whole file: pages already on their way are left as they are.
    (void)sync_file_range(fileno(file->stream), 0, 0, SYNC_FILE_RANGE_WRITE);
#endif
}

bool FinishReplacement(ReplacementFile* file, bool commit)
{
    if (!file || !file->stream || file->temporary.empty()) return false;
    FILE* stream = file->stream;
    file->stream = nullptr;
    // Each step's reason is kept when it is the first failure.
    auto step = [file](bool good) {
        if (!good) NoteReplacementError(file, errno);
        return good;
    };
    bool written = !file->error && step(!std::ferror(stream)) && step(std::fflush(stream) == 0) &&
                   step(fsync(fileno(stream)) == 0);
    if (written) file->placed = StampOfStream(stream);
    written = step(std::fclose(stream) == 0) && written;
    bool placed = commit && written && step(std::rename(file->temporary.c_str(), file->destination.c_str()) == 0);
    if (placed) {
        // The file is in place: nothing after this may turn the save into a
        // failure, not even a lack of memory.
        try {
            SyncFolderOf(file->destination);
            RemoveStaleReplacements(file->destination.c_str());
        } catch (...) {
        }
    } else {
        unlink(file->temporary.c_str());
    }
    file->temporary.clear();
    return placed;
}

int RemoveStaleReplacements(const char* path)
{
    if (!path || !*path) return 0;
    int removed = 0;
    DIR* dir = nullptr;
    // Tidying up never fails a save or a read, not even for want of memory.
    try {
        const std::string destination = ResolveDestination(path);
        const std::string name = FileNameOf(destination);
        const std::string stem = TemporaryStem(name);
        const std::string earlier = name + ".kx";
        dir = opendir(FolderOf(destination).c_str());
        if (!dir) return 0;
        while (struct dirent* entry = readdir(dir)) {
            long pid = TemporaryOwner(entry->d_name, stem, earlier);
            if (pid < 0) continue;
            // A save under way in another copy of the program is left alone.
            if (pid != getpid() && ProcessRuns(pid)) continue;
            struct stat st;
            if (fstatat(dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
            if (!S_ISREG(st.st_mode) || st.st_uid != geteuid() || !Before(st.st_mtim, processStart)) continue;
            if (unlinkat(dirfd(dir), entry->d_name, 0) == 0) removed++;
        }
    } catch (...) {
    }
    if (dir) closedir(dir);
    return removed;
}

FILE* OpenRegularFileForReading(const char* path, int* error)
{
    int ignored = 0;
    if (!error) error = &ignored;
    *error = 0;
    if (!path || !*path) {
        *error = ENOENT;
        return nullptr;
    }
    // Non-blocking, so that opening a pipe does not wait for a writer.
    int fd = open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (fd < 0) {
        *error = errno;
        return nullptr;
    }
    struct stat st;
    if (fstat(fd, &st) != 0) {
        *error = errno;
        close(fd);
        return nullptr;
    }
    if (!S_ISREG(st.st_mode)) {
        *error = S_ISDIR(st.st_mode) ? EISDIR : kNotARegularFile;
        close(fd);
        return nullptr;
    }
    int flags = fcntl(fd, F_GETFL);
    if (flags != -1) fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    FILE* stream = fdopen(fd, "rb");
    if (!stream) {
        *error = errno;
        close(fd);
    }
    return stream;
}

std::string FileErrorText(int error)
{
    if (error == 0) return {};
    if (error == kNotARegularFile) return "Not a regular file";
    return std::strerror(error);
}

} // namespace plat
