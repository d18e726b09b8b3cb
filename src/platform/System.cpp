#include "platform/System.h"

#include "platform/Backend.h"

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <ctime>
#include <fstream>
#include <pwd.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <sys/utsname.h>
#include <thread>
#include <unistd.h>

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
std::mutex monitorLock;
std::vector<MonitorInfo>& Monitors()
{
    static std::vector<MonitorInfo> monitors{MonitorInfo{0, 0, 1920, 1080}};
    return monitors;
}
} // namespace

std::vector<MonitorInfo> GetMonitors()
{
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
    return LocalTime{t.tm_year + 1900, t.tm_mon + 1, t.tm_mday, t.tm_wday, t.tm_hour, t.tm_min, t.tm_sec};
}

std::string GetUserName()
{
    passwd pw{};
    passwd* result = nullptr;
    char buffer[4096];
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
    if (!path || stat(path, &st) != 0) return FILE_MISSING;
    if (S_ISREG(st.st_mode)) return FILE_REGULAR;
    if (S_ISDIR(st.st_mode)) return FILE_DIRECTORY;
    if (S_ISCHR(st.st_mode)) return FILE_CHARDEVICE;
    return FILE_MISSING;
}

namespace {
std::atomic<int> foldersCreated{0};
}

bool MakeFolder(const char* path, unsigned mode)
{
    if (!path || !*path) return false;
    if (mkdir(path, static_cast<mode_t>(mode)) == 0) {
        foldersCreated++;
        return true;
    }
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
        lastThreadError = e.code().value();
        delete t;
        return nullptr;
    }
    return t;
}

void JoinThread(Thread* thread)
{
    if (!thread) return;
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

namespace {

constexpr size_t kKeptBlockMinimum = size_t(32) << 20;
constexpr size_t kKeptBytesLimit = size_t(1) << 30;

// Freed large blocks, oldest first, each with its usable size. Never
// destroyed: meshes may still be freed while the program exits.
struct KeptBlocks {
    std::mutex mutex;
    std::vector<std::pair<void*, size_t>> blocks;
    size_t bytes = 0;
};
std::atomic<bool> keepBlocks{false};

KeptBlocks& Kept()
{
    static KeptBlocks* kept = new KeptBlocks;
    return *kept;
}

// The smallest kept block of bytes to twice bytes, or null.
void* TakeKeptBlock(size_t bytes)
{
    KeptBlocks& kept = Kept();
    std::lock_guard<std::mutex> lock(kept.mutex);
    size_t best = kept.blocks.size();
    for (size_t i = 0; i < kept.blocks.size(); i++) {
        const size_t size = kept.blocks[i].second;
        if (size >= bytes && size / 2 <= bytes && (best == kept.blocks.size() || size < kept.blocks[best].second))
            best = i;
    }
    if (best == kept.blocks.size()) return nullptr;
    void* block = kept.blocks[best].first;
    kept.bytes -= kept.blocks[best].second;
    kept.blocks.erase(kept.blocks.begin() + static_cast<std::ptrdiff_t>(best));
    return block;
}

} // namespace

void* AllocateBlockMemory(size_t bytes)
{
    if (keepBlocks.load(std::memory_order_relaxed) && bytes >= kKeptBlockMinimum)
        if (void* block = TakeKeptBlock(bytes)) return block;
    return std::malloc(bytes);
}

void* ReallocateBlockMemory(void* block, size_t bytes)
{
    // A small block growing large may take a kept one; a large block is
    // grown in place or moved by the allocator without copying.
    if (keepBlocks.load(std::memory_order_relaxed) && bytes >= kKeptBlockMinimum) {
        const size_t size = block ? malloc_usable_size(block) : 0;
        if (size < kKeptBlockMinimum) {
            if (void* kept = TakeKeptBlock(bytes)) {
                if (block) std::memcpy(kept, block, size);
                std::free(block);
                return kept;
            }
        }
    }
    return std::realloc(block, bytes);
}

void FreeBlockMemory(void* block)
{
    if (!block) return;
    const size_t size = keepBlocks.load(std::memory_order_relaxed) ? malloc_usable_size(block) : 0;
    if (size < kKeptBlockMinimum || size > kKeptBytesLimit) {
        std::free(block);
        return;
    }
    std::vector<void*> released;
    {
        KeptBlocks& kept = Kept();
        std::lock_guard<std::mutex> lock(kept.mutex);
        kept.blocks.emplace_back(block, size);
        kept.bytes += size;
        while (kept.bytes > kKeptBytesLimit) {
            released.push_back(kept.blocks.front().first);
            kept.bytes -= kept.blocks.front().second;
            kept.blocks.erase(kept.blocks.begin());
        }
    }
    for (void* old : released) std::free(old);
}

size_t KeptBlockBytes()
{
    KeptBlocks& kept = Kept();
    std::lock_guard<std::mutex> lock(kept.mutex);
    return kept.bytes;
}

void KeepFreedMemoryForReuse()
{
    keepBlocks = true;
    // Blocks up to the largest threshold the allocator accepts come from the
    // heap, and the heap's top is not trimmed below a gigabyte.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
}

} // namespace plat
