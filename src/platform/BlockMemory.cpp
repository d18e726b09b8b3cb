// The block store behind the mesh arrays. While the program keeps freed
// memory, blocks of a megabyte and more are mapped here rather than by the C
// library: a freed one is kept for the next large block, a shrunk one keeps
// its whole mapping (its pages past the new end are handed back to the
// system lazily, so a block that grows again soon finds them still there),
// and a growing one is remapped without copying. Reading a large project
// again or rebuilding a subdivided mesh then reuses pages already in memory
// instead of faulting in fresh ones, which costs far more than the work done
// in them. Until then every block comes from malloc, where the sanitizers
// see it.
//
// Kept pages are only worth holding while the work that freed them goes on:
// closing or reading a project gives every kept block back, and the pages
// past the end of shrunk blocks too (ReleaseKeptMemory), and a block kept
// unused for the idle time goes back by itself, with those pages. A thread
// started with the first kept block sleeps until the oldest one is due and
// gives back what is due then; with nothing kept it waits until something
// is.
//
// The C library's free heap goes back to the system too, since the program
// lets it grow without trimming, but not at once when a project closes: a
// project read next needs most of that heap again, and finding it trimmed
// away cost the read as much again in page faults and in searching a heap
// rebuilt piece by piece. Such a release only marks the heap due for a trim
// after the idle time (counted from the latest release), which the idle
// release then makes unless a release at once (the end of a read) comes
// first; past a gigabyte free it is trimmed at once.
#include "platform/System.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdlib>
#include <cstring>
#include <malloc.h>
#include <mutex>
#include <sys/mman.h>
#include <system_error>
#include <thread>
#include <unordered_map>
#include <vector>

namespace plat {

namespace {

constexpr size_t kMappedMinimum = size_t(1) << 20;
constexpr size_t kKeptBytesLimit = size_t(1) << 30;
constexpr size_t kPage = 4096;
constexpr size_t kHugePage = size_t(2) << 20;
constexpr uint32_t kDefaultIdleMilliseconds = 30000;
// Free heap past which a release trims at once rather than waiting.
constexpr size_t kTrimAtOnceBytes = size_t(1) << 30;

using Clock = std::chrono::steady_clock;
using Blocks = std::vector<std::pair<void*, size_t>>;

size_t PageRounded(size_t bytes) { return (bytes + kPage - 1) & ~(kPage - 1); }

// The size a block of bytes is mapped with: whole pages, and whole huge
// pages from one huge page on, since a huge page that the end of the
// mapping cuts is filled in small pages, faulted in one by one. (The room
// past bytes is only mapped: nothing is faulted in there unless used.)
size_t MappedRounded(size_t bytes)
{
    return bytes >= kHugePage ? (bytes + kHugePage - 1) & ~(kHugePage - 1) : PageRounded(bytes);
}

struct KeptBlock {
    void* block;
    size_t size;
    Clock::time_point since;
};

// A mapped block in use: its mapping, and the bytes asked for last (less
// after a shrink; the pages past them hold nothing).
struct MappedBlock {
    size_t size;
    size_t used;
};

// The mapped blocks in use, and the freed ones kept, oldest first. Never
// destroyed: meshes may still be freed while the program exits.
struct BlockStore {
    std::mutex mutex;
    std::unordered_map<void*, MappedBlock> mapped;
    std::vector<KeptBlock> kept;
    size_t keptBytes = 0;
    Clock::duration idleTime = std::chrono::milliseconds(kDefaultIdleMilliseconds);
    // Wakes the idle release when the first block is kept, a trim falls due
    // or the idle time changes.
    std::condition_variable keptChanged;
    bool idleReleaseStarted = false;
    bool idleReleaseRunning = false;
    // A release asked for the heap to be trimmed once idle since then.
    bool trimPending = false;
    Clock::time_point trimSince;
};
std::atomic<bool> keepBlocks{false};

BlockStore& Store()
{
    static BlockStore* store = new BlockStore;
    return *store;
}

// The smallest kept block of bytes to twice bytes, taken out of the kept
// list, or null. The store is locked.
void* TakeKept(BlockStore& store, size_t bytes)
{
    size_t best = store.kept.size();
    for (size_t i = 0; i < store.kept.size(); i++) {
        const size_t size = store.kept[i].size;
        if (size >= bytes && size / 2 <= bytes && (best == store.kept.size() || size < store.kept[best].size))
            best = i;
    }
    if (best == store.kept.size()) return nullptr;
    const KeptBlock taken = store.kept[best];
    store.keptBytes -= taken.size;
    store.kept.erase(store.kept.begin() + static_cast<std::ptrdiff_t>(best));
    store.mapped[taken.block] = MappedBlock{taken.size, bytes};
    return taken.block;
}

// A fresh mapping of size bytes (whole pages) starting on a huge page, in
// huge pages where the system has them; null when it has no room.
//
// Fresh pages are faulted in one by one as the block is filled, each fault
// costing more than the work done in the page; in huge pages a large block
// takes a five-hundredth of the faults. Only whole huge pages can be used,
// so every block starts on one: one that grows on then fills huge pages
// too. Where the system has none to give, the block simply stays in small
// pages.
char* MapOnHugePage(size_t size)
{
    const size_t slack = kHugePage - kPage;
    void* mapped = mmap(nullptr, size + slack, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (mapped == MAP_FAILED) return nullptr;
    char* block = static_cast<char*>(mapped);
    const size_t lead = (kHugePage - reinterpret_cast<uintptr_t>(block) % kHugePage) % kHugePage;
    if (lead) munmap(block, lead);
    if (slack - lead) munmap(block + lead + size, slack - lead);
    block += lead;
    madvise(block, size, MADV_HUGEPAGE);
    return block;
}

// A kept block or a fresh mapping of at least bytes, entered as in use; null
// when the system has no room. The store is locked.
void* MapBlock(BlockStore& store, size_t bytes)
{
    if (void* block = TakeKept(store, bytes)) return block;
    const size_t size = MappedRounded(bytes);
    char* block = MapOnHugePage(size);
    if (!block) return nullptr;
    store.mapped[block] = MappedBlock{size, bytes};
    return block;
}

// A mapped block of size bytes grown to newSize without copying: in place
// when the addresses after it are free, else its pages moved to the start
// of a fresh mapping that begins on a huge page, so that the grown part is
// filled in huge pages (where the system picks the new place, a block
// grown many times ends up in small pages). Null when neither can be had.
void* RemapGrown(void* block, size_t size, size_t newSize)
{
    void* grown = mremap(block, size, newSize, 0);
    if (grown != MAP_FAILED) return grown;
    if (char* room = MapOnHugePage(newSize)) {
        grown = mremap(block, size, newSize, MREMAP_MAYMOVE | MREMAP_FIXED, room);
        if (grown != MAP_FAILED) return grown;
        munmap(room, newSize);
    }
    grown = mremap(block, size, newSize, MREMAP_MAYMOVE);
    return grown == MAP_FAILED ? nullptr : grown;
}

// Takes the kept blocks kept since before a time (all of them for the
// latest time) off the kept list into released. The store is locked.
void TakeKeptSince(BlockStore& store, Clock::time_point before, Blocks& released)
{
    size_t n = 0;
    while (n < store.kept.size() && store.kept[n].since <= before) {
        released.emplace_back(store.kept[n].block, store.kept[n].size);
        store.keptBytes -= store.kept[n].size;
        n++;
    }
    store.kept.erase(store.kept.begin(), store.kept.begin() + static_cast<std::ptrdiff_t>(n));
}

// Gives back the pages past the end of shrunk blocks in use: they were only
// lent back to the system, and count as resident until it takes them. The
// store is locked, so a block growing back into them waits.
void DropShrunkTails(BlockStore& store)
{
    for (const auto& [block, mapping] : store.mapped) {
        const size_t keep = PageRounded(std::max<size_t>(mapping.used, 1));
        if (keep < mapping.size) madvise(static_cast<char*>(block) + keep, mapping.size - keep, MADV_DONTNEED);
    }
}

// Unmaps blocks taken off the kept list and trims the C library's heap. The
// store is not locked.
void GiveBack(const Blocks& released, bool trim)
{
    for (auto [block, size] : released) munmap(block, size);
    if (trim) malloc_trim(0);
}

// When the idle release has work next: the oldest kept block's idle time
// up, or the pending trim's; max when there is none. The store is locked.
Clock::time_point NextIdleWork(const BlockStore& store)
{
    Clock::time_point due = Clock::time_point::max();
    if (!store.kept.empty()) due = store.kept.front().since + store.idleTime;
    if (store.trimPending) due = std::min(due, store.trimSince + store.idleTime);
    return due;
}

// The idle release: sleeps until the oldest kept block has been kept for the
// idle time, or a pending trim is due, gives back every block kept as long
// and trims the heap, and sleeps again.
[[noreturn]] void ReleaseIdleBlocks()
{
    BlockStore& store = Store();
    std::unique_lock<std::mutex> lock(store.mutex);
    for (;;) {
        const Clock::time_point due = NextIdleWork(store);
        if (due == Clock::time_point::max()) {
            store.keptChanged.wait(lock);
            continue;
        }
        const Clock::time_point now = Clock::now();
        if (due > now) {
            store.keptChanged.wait_until(lock, due);
            continue;
        }
        Blocks released;
        TakeKeptSince(store, now - store.idleTime, released);
        DropShrunkTails(store);
        store.trimPending = false;
        lock.unlock();
        GiveBack(released, true);
        lock.lock();
    }
}

// Starts the idle release unless it runs, and wakes it to look at its work
// again. The store is locked.
void WakeIdleRelease(BlockStore& store)
{
    if (!store.idleReleaseStarted) {
        // Without a thread (the system refused one) blocks still go back
        // when a project closes, and the heap is trimmed then.
        try {
            std::thread(ReleaseIdleBlocks).detach();
            store.idleReleaseRunning = true;
        } catch (const std::system_error&) {
        }
        store.idleReleaseStarted = true;
    }
    store.keptChanged.notify_one();
}

// Puts a block no longer in use on the kept list; what has to go to keep the
// list within its limit (the oldest first) is added to released, to be
// unmapped once the store is unlocked. The store is locked.
void Keep(BlockStore& store, void* block, size_t size, Blocks& released)
{
    if (size > kKeptBytesLimit) {
        released.emplace_back(block, size);
        return;
    }
    if (store.kept.empty()) WakeIdleRelease(store);
    store.kept.push_back(KeptBlock{block, size, Clock::now()});
    store.keptBytes += size;
    while (store.keptBytes > kKeptBytesLimit) {
        released.emplace_back(store.kept.front().block, store.kept.front().size);
        store.keptBytes -= store.kept.front().size;
        store.kept.erase(store.kept.begin());
    }
}

// The size of the mapping of a block in use, 0 for a block of malloc's. The
// store is locked.
size_t MappedSize(BlockStore& store, void* block)
{
    const auto found = store.mapped.find(block);
    return found == store.mapped.end() ? 0 : found->second.size;
}

} // namespace

void KeepFreedMemoryForReuse(uint32_t idleMilliseconds)
{
    {
        BlockStore& store = Store();
        std::lock_guard<std::mutex> lock(store.mutex);
        store.idleTime = std::chrono::milliseconds(idleMilliseconds);
        store.keptChanged.notify_one();
    }
    keepBlocks = true;
    // What malloc still gives (blocks below a megabyte, the other arrays of
    // the program) comes from the heap up to the largest threshold it
    // accepts, and the heap's top is not trimmed below a gigabyte.
    mallopt(M_MMAP_THRESHOLD, 32 * 1024 * 1024);
    mallopt(M_TRIM_THRESHOLD, 1024 * 1024 * 1024);
}

void* AllocateBlockMemory(size_t bytes)
{
    if (keepBlocks.load(std::memory_order_relaxed) && bytes >= kMappedMinimum) {
        BlockStore& store = Store();
        std::lock_guard<std::mutex> lock(store.mutex);
        return MapBlock(store, bytes);
    }
    return std::malloc(bytes);
}

void* ReallocateBlockMemory(void* block, size_t bytes)
{
    if (!keepBlocks.load(std::memory_order_relaxed)) return std::realloc(block, bytes);
    BlockStore& store = Store();
    std::unique_lock<std::mutex> lock(store.mutex);
    const size_t size = block ? MappedSize(store, block) : 0;
    if (size == 0) {
        if (bytes < kMappedMinimum) {
            lock.unlock();
            return std::realloc(block, bytes);
        }
        // A block of malloc's growing large moves to a mapped one.
        const size_t old = block ? malloc_usable_size(block) : 0;
        void* grown = MapBlock(store, bytes);
        lock.unlock();
        if (!grown) return nullptr;
        if (block) std::memcpy(grown, block, std::min(old, bytes));
        std::free(block);
        return grown;
    }
    if (bytes <= size) {
        // Shrinking keeps the mapping; whole pages past the new end go back
        // to the system when it needs them, and are found again unless it did.
        const size_t keep = PageRounded(std::max<size_t>(bytes, 1));
        if (size - keep >= kMappedMinimum) madvise(static_cast<char*>(block) + keep, size - keep, MADV_FREE);
        store.mapped[block].used = bytes;
        return block;
    }
    // Growing: into a kept block when one fits (its pages are in memory, so
    // copying costs less than faulting in the grown part), else remapped.
    if (void* kept = TakeKept(store, bytes)) {
        std::memcpy(kept, block, size);
        store.mapped.erase(block);
        Blocks released;
        Keep(store, block, size, released);
        lock.unlock();
        for (auto [old, oldSize] : released) munmap(old, oldSize);
        return kept;
    }
    const size_t newSize = MappedRounded(bytes);
    void* grown = RemapGrown(block, size, newSize);
    if (!grown) return nullptr;
    store.mapped.erase(block);
    store.mapped[grown] = MappedBlock{newSize, bytes};
    return grown;
}

void FreeBlockMemory(void* block)
{
    if (!block) return;
    if (!keepBlocks.load(std::memory_order_relaxed)) {
        std::free(block);
        return;
    }
    Blocks released;
    {
        BlockStore& store = Store();
        std::lock_guard<std::mutex> lock(store.mutex);
        const size_t size = MappedSize(store, block);
        if (size == 0) {
            std::free(block);
            return;
        }
        store.mapped.erase(block);
        Keep(store, block, size, released);
    }
    for (auto [old, size] : released) munmap(old, size);
}

void ReleaseKeptMemory(HeapTrim trim)
{
    if (!keepBlocks.load(std::memory_order_relaxed)) return;
    Blocks released;
    bool trimNow = trim == HeapTrim::Now;
    {
        BlockStore& store = Store();
        std::lock_guard<std::mutex> lock(store.mutex);
        TakeKeptSince(store, Clock::time_point::max(), released);
        DropShrunkTails(store);
        if (!trimNow) {
            store.trimPending = true;
            store.trimSince = Clock::now();
            WakeIdleRelease(store);
            trimNow = !store.idleReleaseRunning;
        }
    }
    if (!trimNow) {
        const struct mallinfo2 heap = mallinfo2();
        trimNow = heap.fordblks > kTrimAtOnceBytes;
    }
    if (trimNow) {
        BlockStore& store = Store();
        std::lock_guard<std::mutex> lock(store.mutex);
        store.trimPending = false;
    }
    GiveBack(released, trimNow);
}

size_t KeptBlockBytes()
{
    BlockStore& store = Store();
    std::lock_guard<std::mutex> lock(store.mutex);
    return store.keptBytes;
}

} // namespace plat
