#include "foundation/Parallel.h"

#include <algorithm>
#include <atomic>
#include <thread>
#include <vector>

namespace {

std::atomic<int> workersSet{0};

} // namespace

int ParallelWorkers()
{
    if (const int set = workersSet.load(std::memory_order_relaxed)) return set;
    // Asked once: the library reads a system file for it on every call.
    static const int processors = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    return processors;
}

void SetParallelWorkers(int workers) { workersSet = std::max(workers, 0); }

int64_t ParallelParts(int64_t count, int64_t minimumPart)
{
    // A worker count set by hand splits small ranges too.
    if (workersSet.load(std::memory_order_relaxed) > 0) minimumPart = std::min<int64_t>(minimumPart, 64);
    return std::clamp<int64_t>(count / std::max<int64_t>(minimumPart, 1), 1, ParallelWorkers());
}

void ParallelFor(int64_t count, const std::function<void(int64_t, int64_t)>& body, int64_t minimumPart)
{
    if (count <= 0) return;
    const int64_t parts = ParallelParts(count, minimumPart);
    if (parts == 1) {
        body(0, count);
        return;
    }
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(parts - 1));
    auto bound = [&](int64_t part) { return count * part / parts; };
    for (int64_t part = 1; part < parts; part++) {
        try {
            threads.emplace_back(body, bound(part), bound(part + 1));
        } catch (...) {
            body(bound(part), bound(part + 1)); // no thread to be had: this one does it
        }
    }
    body(0, bound(1));
    for (std::thread& thread : threads) thread.join();
}
