// System facts and services: host, OS, monitors, processors, time, user,
// environment, files, threads, locks and sleep.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <vector>

namespace plat {

std::string GetHostName();           // empty when unknown
std::string GetOSName();             // e.g. "Linux"
std::string GetOSRelease();          // e.g. "6.1.0-18-amd64"

struct MonitorInfo {
    int left = 0, top = 0, width = 0, height = 0;
};
// The monitors, first the primary. Headless: one 1920 by 1080 monitor unless a
// test sets others.
std::vector<MonitorInfo> GetMonitors();
void SetMonitors(const std::vector<MonitorInfo>& monitors);
// The rectangle that holds every monitor.
MonitorInfo GetVirtualDesktop();

int GetProcessorCount();
std::string GetProcessorArchitecture(); // e.g. "x86_64"
std::string GetProcessorModel();        // the processor's own name, or empty

struct LocalTime {
    int year = 0, month = 0, day = 0, dayOfWeek = 0; // month 1..12, day of week 0 = Sunday
    int hour = 0, minute = 0, second = 0;
};
LocalTime GetLocalTime();

std::string GetUserName();   // empty when unknown
std::string GetHomeFolder(); // empty when unknown

// The variable's value; empty when unset.
std::string GetEnv(const char* name);
bool HasEnv(const char* name);

enum FileKind { FILE_MISSING = 0, FILE_REGULAR = 2, FILE_DIRECTORY = 3, FILE_CHARDEVICE = 4 };
FileKind GetFileKind(const char* path);
// Whether the path is a folder the process could make its current folder
// (asked without changing the current folder, which other threads rely on).
bool CanEnterFolder(const char* path);
// The path made absolute (a relative one against the current folder) with
// links, "." and ".." resolved. Of a file that does not exist, the folder is
// resolved as far as it exists and the rest is cleaned as written. Empty for
// an empty path.
std::string CanonicalPath(const std::string& path);
// Makes link a symbolic link to target, replacing whatever link or file was
// there in one step; false when it cannot be made.
bool ReplaceSymbolicLink(const std::string& target, const std::string& link);
// Creates one folder with the given mode; true when it exists afterwards.
bool MakeFolder(const char* path, unsigned mode = 0755);
// Counts folders created by MakeFolder (tests check that work is done once).
int FoldersCreated();

int GetProcessId();

// The folder of the running program: absolute, without a trailing '/'; empty
// when it cannot be found.
std::string GetProgramFolder();

// Shared libraries, opened only by an absolute path so that no search path
// decides which file is loaded. Null when the path is not absolute or the
// library cannot be loaded.
struct Library;
Library* OpenLibrary(const std::string& absolutePath);
void* LibrarySymbol(Library* library, const char* name);
void CloseLibrary(Library* library);
uint64_t GetCurrentThreadId();

// Starts a thread; null on failure (LastThreadError then holds the reason).
// Every started thread is either joined or detached, which frees its record.
struct Thread;
Thread* StartThread(std::function<void()> routine);
void JoinThread(Thread* thread);
void DetachThread(Thread* thread);
int LastThreadError();

// A lock the same thread may take again.
using RecursiveLock = std::recursive_mutex;

void Sleep(uint32_t milliseconds);
void Beep(int frequency, int durationMs);

// Large blocks freed by one mesh operation are kept for the next instead of
// going back to the system: rebuilding a subdivided or edited mesh then
// reuses pages already mapped rather than faulting in fresh ones every time.
// A block kept unused for idleMilliseconds goes back to the system, and the
// C library's free heap is trimmed with it.
void KeepFreedMemoryForReuse(uint32_t idleMilliseconds = 30000);
// Gives every kept block back to the system, with the pages past the end of
// blocks that shrank (a project was closed or read), and trims the C
// library's heap: at once, or with WhenIdle once the idle time has passed
// since the latest release, unless a release at once comes first (a project
// closed leaves its heap to the one read next, which reuses it rather than
// faulting in fresh pages); past a gigabyte free, at once either way.
// Nothing happens while freed memory is not kept.
enum class HeapTrim { Now, WhenIdle };
void ReleaseKeptMemory(HeapTrim trim = HeapTrim::Now);

// Memory for large arrays of plain records (the mesh arrays), used like
// malloc, realloc and free. The allocator maps blocks above its 32 MB limit
// afresh each time and unmaps them when freed, so while KeepFreedMemoryForReuse
// is on blocks of a megabyte and more are kept when freed (the oldest let go
// past 1 GB) and handed out again for a block of up to their own size, and
// at least half.
void* AllocateBlockMemory(size_t bytes);
void* ReallocateBlockMemory(void* block, size_t bytes);
void FreeBlockMemory(void* block);
// How many bytes are kept for reuse.
size_t KeptBlockBytes();

} // namespace plat
