/*
 * Answers questions about the machine, the user and the file system through POSIX calls and /proc,
 * and wraps threads and shared libraries in heap records that the caller must hand back. A failed
 * system call shows as an empty string, null, false or a default value. The functions share
 * little: a monitor list behind a mutex, a count of created folders and the last thread error,
 * both atomic. Reading the monitors goes through the back end first, because opening the display
 * is what fills the list.
 */
#include "platform/System.h"

#include "platform/Backend.h"

#include <dlfcn.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <memory>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>
#include <vector>

namespace plat {

std::string GetHostName()
{
    char name[256] = {};
    if (gethostname(name, sizeof name - 1) != 0) return std::string();
    return name;
}

std::string GetOSName()
{
    utsname u{};
    if (uname(&u) != 0) return std::string();
    return u.sysname;
}

std::string GetOSRelease()
{
    utsname u{};
    if (uname(&u) != 0) return std::string();
    return u.release;
}

namespace {
// Guards the list behind Monitors(), which takes no lock itself, so its callers must hold this
// one.
std::mutex monitorLock;
std::vector<MonitorInfo>& Monitors()
{
    // The list starts with one monitor and SetMonitors puts that default back for an empty list,
    // so monitors[0] and front() exist for every reader.
    static std::vector<MonitorInfo> monitors{MonitorInfo{0, 0, 1920, 1080}};
    return monitors;
}
} // namespace

std::vector<MonitorInfo> GetMonitors()
{
    // The monitors are the display's: the back end that opens it sets them.
    (void)CurrentBackend();
    // Locked only after CurrentBackend() returns: a back end that calls SetMonitors while opening
    // takes this same mutex, which is not recursive.
    std::lock_guard<std::mutex> guard(monitorLock);
    return Monitors();
}

void SetMonitors(const std::vector<MonitorInfo>& monitors)
{
    std::lock_guard<std::mutex> guard(monitorLock);
    Monitors() = monitors.empty() ? std::vector<MonitorInfo>{MonitorInfo{0, 0, 1920, 1080}} : monitors;
}

MonitorInfo GetVirtualDesktop()
{
    std::vector<MonitorInfo> monitors = GetMonitors();
    int left = monitors[0].left, top = monitors[0].top;
    int right = left + monitors[0].width, bottom = top + monitors[0].height;
    // Monitors of {0, 0, 1920, 1080} and {-1280, 0, 1280, 1024} give left -1280, right 1920 and
    // bottom 1080, so the result is {-1280, 0, 3200, 1080}.
    for (const MonitorInfo& m : monitors) {
        left = std::min(left, m.left);
        top = std::min(top, m.top);
        right = std::max(right, m.left + m.width);
        bottom = std::max(bottom, m.top + m.height);
    }
    return MonitorInfo{left, top, right - left, bottom - top};
}

int GetProcessorCount()
{
    long n = sysconf(_SC_NPROCESSORS_ONLN);
    return n > 0 ? static_cast<int>(n) : 1;
}

std::string GetProcessorArchitecture()
{
    utsname u{};
    if (uname(&u) != 0) return std::string();
    return u.machine;
}

std::string GetProcessorModel()
{
    std::ifstream in("/proc/cpuinfo");
    std::string line;
    while (std::getline(in, line)) {
        // Searching backwards from position 0 can match only at the start of the line, which makes
        // this a prefix test. The first match ends the search.
        if (line.rfind("model name", 0) == 0) {
            auto colon = line.find(':');
            if (colon == std::string::npos) break;
            std::string model = line.substr(colon + 1);
            model.erase(0, model.find_first_not_of(' '));
            return model;
        }
    }
    return std::string();
}

LocalTime GetLocalTime()
{
    std::time_t now = std::time(nullptr);
    std::tm t{};
    localtime_r(&now, &t);
    // The C library counts years from 1900 and months from 0: tm_year 124 and tm_mon 0 become 2024
    // and 1.
    return LocalTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_wday, t.tm_hour, t.tm_min, t.tm_sec};
}

std::string GetUserName()
{
    passwd pw{};
    passwd* result = nullptr;
    char buffer[4096];
    // A user without an entry gives 0 with a null result, so both are tested. The name points into
    // buffer and has to be copied out before returning.
    if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &result) == 0 && result && result->pw_name)
        return result->pw_name;
    return GetEnv("USER");
}

std::string GetHomeFolder()
{
    std::string home = GetEnv("HOME");
    if (!home.empty()) return home;
    passwd pw{};
    passwd* result = nullptr;
    char buffer[4096];
    if (getpwuid_r(getuid(), &pw, buffer, sizeof buffer, &result) == 0 && result && result->pw_dir)
        return result->pw_dir;
    return std::string();
}

std::string GetEnv(const char* name)
{
    const char* value = name ? std::getenv(name) : nullptr;
    return value ? std::string(value) : std::string();
}

bool HasEnv(const char* name) { return name && std::getenv(name) != nullptr; }

FileKind GetFileKind(const char* path)
{
    struct stat st{};
    // stat follows links: a link to a folder is a folder, and a dangling link is missing. Pipes,
    // sockets and block devices also end as FILE_MISSING below.
    if (!path || stat(path, &st) != 0) return FILE_MISSING;
    if (S_ISREG(st.st_mode)) return FILE_REGULAR;
    if (S_ISDIR(st.st_mode)) return FILE_DIRECTORY;
    if (S_ISCHR(st.st_mode)) return FILE_CHARDEVICE;
    return FILE_MISSING;
}

bool CanEnterFolder(const char* path)
{
    return path && *path && GetFileKind(path) == FILE_DIRECTORY && access(path, X_OK) == 0;
}

namespace {

std::atomic<int> foldersCreated{0};

std::string CurrentFolder()
{
    // With a null buffer getcwd allocates the result, hence the free. The root stands in on
    // failure, so the caller still builds an absolute path.
    char* here = getcwd(nullptr, 0);
    std::string folder = here ? here : "/";
    std::free(here);
    return folder;
}

// An absolute path without empty, "." and ".." parts (".." of the root is
// the root).
std::string CleanAbsolutePath(const std::string& path)
{
    std::vector<std::string> parts;
    size_t start = 0;
    // The bound includes the end, where a trailing slash leaves one empty part to skip.
    // "/a/./b/../c" keeps a, drops b at the "..", and gives "/a/c".
    while (start <= path.size()) {
        size_t stop = path.find('/', start);
        if (stop == std::string::npos) stop = path.size();
        const std::string part = path.substr(start, stop - start);
        start = stop + 1;
        if (part.empty() || part == ".") continue;
        if (part == "..") {
            if (!parts.empty()) parts.pop_back();
            continue;
        }
        parts.push_back(part);
    }
    std::string clean;
    for (const std::string& part : parts) clean += "/" + part;
    return clean.empty() ? std::string("/") : clean;
}

std::string Resolved(const std::string& path)
{
    // Freed even when copying it runs out of memory.
    const std::unique_ptr<char, decltype(&std::free)> resolved(realpath(path.c_str(), nullptr), &std::free);
    if (!resolved) return {};
    return std::string(resolved.get());
}

} // namespace

std::string CanonicalPath(const std::string& path)
{
    if (path.empty()) return {};
    const std::string absolute = path[0] == '/' ? path : CurrentFolder() + "/" + path;
    // The whole path is tried first because ".." after a link means the parent of the link's
    // target, which cleaning the text alone would get wrong.
    std::string found = Resolved(absolute);
    if (!found.empty()) return found;
    // Missing: resolve the deepest folder that exists and keep the rest.
    const std::string clean = CleanAbsolutePath(absolute);
    // Drops one part at a time from the end. For "/a/b/c" with only "/a" present, "/a/b" fails,
    // "/a" resolves, and "/b/c" is put back behind it.
    for (size_t slash = clean.rfind('/'); slash != std::string::npos && slash > 0; slash = clean.rfind('/', slash - 1)) {
        found = Resolved(clean.substr(0, slash));
        if (!found.empty()) return (found == "/" ? std::string() : found) + clean.substr(slash);
    }
    return clean;
}

bool ReplaceSymbolicLink(const std::string& target, const std::string& link)
{
    if (target.empty() || link.empty()) return false;
    const std::string temporary = link + ".kx" + std::to_string(getpid());
    // A leftover of the same name would make symlink fail, as it does not overwrite.
    unlink(temporary.c_str());
    if (symlink(target.c_str(), temporary.c_str()) != 0) return false;
    // Both names lie in the same folder, so rename swaps the link in atomically and other
    // processes see the old one or the new one, not a gap.
    if (rename(temporary.c_str(), link.c_str()) == 0) return true;
    unlink(temporary.c_str());
    return false;
}

bool MakeFolder(const char* path, unsigned mode)
{
    if (!path || !*path) return false;
    if (mkdir(path, static_cast<mode_t>(mode)) == 0) {
        foldersCreated++;
        return true;
    }
    // EEXIST is also reported for a plain file, so the kind is checked. errno is read first
    // because the stat in GetFileKind may change it.
    return errno == EEXIST && GetFileKind(path) == FILE_DIRECTORY;
}

int FoldersCreated() { return foldersCreated.load(); }

int GetProcessId() { return static_cast<int>(getpid()); }

uint64_t GetCurrentThreadId() { return static_cast<uint64_t>(syscall(SYS_gettid)); }

struct Thread {
    std::thread thread;
};

namespace {
std::atomic<int> lastThreadError{0};
}

Thread* StartThread(std::function<void()> routine)
{
    auto* t = new Thread;
    try {
        t->thread = std::thread(std::move(routine));
    } catch (const std::system_error& e) {
        // A later success does not clear this value, so it means something only after a null
        // return.
        lastThreadError = e.code().value();
        delete t;
        return nullptr;
    }
    return t;
}

void JoinThread(Thread* thread)
{
    if (!thread) return;
    // Destroying a std::thread that is still joinable ends the program, so the join must come
    // before the delete; DetachThread keeps the same order.
    if (thread->thread.joinable()) thread->thread.join();
    delete thread;
}

void DetachThread(Thread* thread)
{
    if (!thread) return;
    if (thread->thread.joinable()) thread->thread.detach();
    delete thread;
}

int LastThreadError() { return lastThreadError.load(); }

void Sleep(uint32_t milliseconds) { std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds)); }

void Beep(int frequency, int durationMs) { CurrentBackend().Beep(frequency, durationMs); }

} // namespace plat

namespace plat {

std::string GetProgramFolder()
{
    char buffer[4096];
    const ssize_t n = readlink("/proc/self/exe", buffer, sizeof buffer - 1);
    // readlink adds no terminator and cuts silently, so a result that fills all 4095 bytes offered
    // may be incomplete and counts as a failure.
    if (n <= 0 || static_cast<size_t>(n) >= sizeof buffer - 1) return {};
    std::string path(buffer, static_cast<size_t>(n));
    const size_t slash = path.rfind('/');
    if (slash == std::string::npos || path[0] != '/') return {};
    return slash == 0 ? std::string("/") : path.substr(0, slash);
}

struct Library {
    void* handle = nullptr;
};

Library* OpenLibrary(const std::string& absolutePath)
{
    if (absolutePath.empty() || absolutePath[0] != '/') return nullptr;
    // A library that is not there is not asked of the loader: its lock may be
    // held for a long while by a driver loading on another thread.
    if (access(absolutePath.c_str(), F_OK) != 0) return nullptr;
    // RTLD_NOW resolves undefined functions here, so a missing one fails the load instead of a
    // later call. RTLD_LOCAL keeps the library's symbols from being used by libraries loaded
    // afterwards.
    void* handle = dlopen(absolutePath.c_str(), RTLD_NOW | RTLD_LOCAL);
    if (!handle) return nullptr;
    return new Library{handle};
}

void* LibrarySymbol(Library* library, const char* name)
{
    if (!library || !name) return nullptr;
    return dlsym(library->handle, name);
}

void CloseLibrary(Library* library)
{
    if (!library) return;
    // Pointers obtained through LibrarySymbol must not be used after this, since the library may
    // be unmapped.
    dlclose(library->handle);
    delete library;
}

} // namespace plat
