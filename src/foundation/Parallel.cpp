#include "foundation/Parallel.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

namespace {

std::atomic<int> workersSet{0};

// Threads kept waiting between loops: starting a thread costs as much as a
// loop over tens of thousands of items, and a large read runs dozens of
// loops. One caller at a time has the pool; a loop started while it is busy
// (on another thread, or inside a loop's body) starts threads of its own.
class WorkerPool {
public:
    static WorkerPool& Get()
    {
        static WorkerPool pool;
        return pool;
    }

    // Runs part(0) .. part(parts - 1) on the calling thread and up to
    // threads - 1 pool threads, each taking the next part as it comes free;
    // false, with nothing run, when the pool is busy.
    bool Run(int64_t parts, int64_t threads, const std::function<void(int64_t)>& part)
    {
        std::unique_lock<std::mutex> running(runLock_, std::try_to_lock);
        if (!running) return false;
        StartThreads(static_cast<size_t>(std::clamp<int64_t>(std::min(parts, threads) - 1, 0, kMostThreads)));
        {
            std::lock_guard<std::mutex> guard(lock_);
            part_ = &part;
            parts_ = parts;
            next_ = 0;
            generation_++;
        }
        wake_.notify_all();
        for (int64_t p; (p = next_.fetch_add(1)) < parts;) part(p);
        // Every part is taken; those a pool thread took are done once no
        // thread is inside the job. A thread waking later finds no job.
        std::unique_lock<std::mutex> guard(lock_);
        finished_.wait(guard, [&] { return busy_ == 0; });
        part_ = nullptr;
        return true;
    }

    ~WorkerPool()
    {
        {
            std::lock_guard<std::mutex> guard(lock_);
            stopping_ = true;
        }
        wake_.notify_all();
        for (std::thread& thread : threads_) thread.join();
    }

private:
    static constexpr size_t kMostThreads = 63;

    void StartThreads(size_t wanted)
    {
        while (threads_.size() < wanted) {
            try {
                threads_.emplace_back([this] { Work(); });
            } catch (...) {
                return; // fewer threads: the calling thread takes more parts
            }
        }
    }

    void Work()
    {
        uint64_t seen = 0;
        std::unique_lock<std::mutex> guard(lock_);
        for (;;) {
            wake_.wait(guard, [&] { return stopping_ || generation_ != seen; });
            if (stopping_) return;
            seen = generation_;
            if (!part_) continue;
            const std::function<void(int64_t)>* part = part_;
            const int64_t parts = parts_;
            busy_++;
            guard.unlock();
            for (int64_t p; (p = next_.fetch_add(1)) < parts;) (*part)(p);
            guard.lock();
            if (--busy_ == 0) finished_.notify_all();
        }
    }

    std::mutex runLock_; // held by the caller whose loop the pool runs
    std::mutex lock_;
    std::condition_variable wake_, finished_;
    std::vector<std::thread> threads_;
    uint64_t generation_ = 0;
    bool stopping_ = false;
    const std::function<void(int64_t)>* part_ = nullptr;
    int64_t parts_ = 0;
    std::atomic<int64_t> next_{0};
    int busy_ = 0; // pool threads inside the current job
};

} // namespace

int ParallelWorkers()
{
    if (const int set = workersSet.load(std::memory_order_relaxed)) return set;
    // Asked once: the library reads a system file for it on every call.
    static const int processors = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
    return processors;
}

void SetParallelWorkers(int workers) { workersSet = std::max(workers, 0); }

namespace {

// The smallest part a loop is cut into: a worker count set by hand splits
// small ranges too.
int64_t SmallestPart(int64_t minimumPart)
{
    if (workersSet.load(std::memory_order_relaxed) > 0) minimumPart = std::min<int64_t>(minimumPart, 64);
    return std::max<int64_t>(minimumPart, 1);
}

// How many pieces a loop of parts threads is cut into for the pool: up to
// four a thread, so that a thread the system holds back (on a busy
// machine), or a part of more work, holds the loop up for a small piece
// while the others take the rest, instead of for a whole part.
constexpr int64_t kPiecesPerThread = 4;

} // namespace

int64_t ParallelParts(int64_t count, int64_t minimumPart)
{
    return std::clamp<int64_t>(count / SmallestPart(minimumPart), 1, ParallelWorkers());
}

void ParallelFor(int64_t count, const std::function<void(int64_t, int64_t)>& body, int64_t minimumPart)
{
    if (count <= 0) return;
    const int64_t parts = ParallelParts(count, minimumPart);
    if (parts == 1) {
        body(0, count);
        return;
    }
    const int64_t pieces = std::clamp<int64_t>(count / SmallestPart(minimumPart), parts, parts * kPiecesPerThread);
    auto pieceBound = [&](int64_t piece) { return count * piece / pieces; };
    if (WorkerPool::Get().Run(pieces, parts, [&](int64_t piece) { body(pieceBound(piece), pieceBound(piece + 1)); }))
        return;
    // The pool is busy: a thread of its own for each part.
    auto bound = [&](int64_t part) { return count * part / parts; };
    std::vector<std::thread> threads;
    threads.reserve(static_cast<size_t>(parts - 1));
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
