#include "foundation/Parallel.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <mutex>
#include <sched.h>
#include <thread>
#include <vector>

namespace {

std::atomic<int> workersSet{0};
// Whether this thread's loops run on it alone (ParallelAlone).
thread_local bool aloneHere = false;

// Threads kept waiting between loops: starting a thread costs as much as a
// loop over tens of thousands of items, and a large read runs dozens of
// loops. One caller at a time has the pool; a loop started while it is busy
// (on another thread, or inside a loop's body) starts threads of its own.
// Loops often follow one another with a little work on one thread between
// them, and waking a sleeping thread takes longer than a short loop: a thread
// done with a loop watches for the next one for a short while before it
// sleeps, and the caller watches its last parts end the same way.
class WorkerPool {
public:
    static WorkerPool& Get()
    {
        static WorkerPool pool;
        return pool;
    }

    // Runs part(0) .. part(parts - 1) on the calling thread and up to
    // threads - 1 pool threads, each taking the next part as it comes free;
    // false, with nothing run, when the pool is busy. Threads the pool made
    // for a wider loop before stay out of this one once its seats are taken.
    bool Run(int64_t parts, int64_t threads, const std::function<void(int64_t)>& part)
    {
        std::unique_lock<std::mutex> running(runLock_, std::try_to_lock);
        if (!running) return false;
        const int64_t helpers = std::clamp<int64_t>(std::min(parts, threads) - 1, 0, kMostThreads);
        StartThreads(static_cast<size_t>(helpers));
        // The job is set while it is closed (no thread reads it then), then
        // opened and announced.
        part_ = &part;
        parts_ = parts;
        next_.store(0, std::memory_order_relaxed);
        seats_.store(helpers);
        open_.store(true);
        generation_.fetch_add(1);
        if (sleepers_.load() > 0) {
            std::lock_guard<std::mutex> guard(lock_);
            wake_.notify_all();
        }
        for (int64_t p; (p = next_.fetch_add(1)) < parts;) part(p);
        // Every part is taken; those a pool thread took are done once no
        // thread is inside the job. A thread coming in later finds it closed.
        open_.store(false);
        for (int spins = 0; busy_.load() != 0; spins++) {
            if (spins < kCallerSpins) Pause();
            else std::this_thread::yield();
        }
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
    // How long a thread watches for work before it sleeps, and a caller for
    // its last parts before it gives way: some tens of microseconds.
    static constexpr int kWatch = 50;
    static constexpr int kCallerSpins = 4096;

    static void Pause()
    {
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }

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

    // The generation once it differs from seen, or seen after watching for
    // kWatch microseconds.
    uint64_t Watch(uint64_t seen)
    {
        const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(kWatch);
        for (;;) {
            for (int i = 0; i < 64; i++) {
                const uint64_t now = generation_.load(std::memory_order_acquire);
                if (now != seen) return now;
                Pause();
            }
            if (stopping_.load(std::memory_order_relaxed) || std::chrono::steady_clock::now() >= until) return seen;
        }
    }

    void Work()
    {
        uint64_t seen = 0;
        for (;;) {
            uint64_t now = Watch(seen);
            if (now == seen) {
                std::unique_lock<std::mutex> guard(lock_);
                sleepers_.fetch_add(1);
                wake_.wait(guard, [&] { return stopping_ || generation_.load() != seen; });
                sleepers_.fetch_sub(1);
                now = generation_.load();
            }
            if (stopping_) return;
            seen = now;
            busy_.fetch_add(1);
            if (open_.load() && seats_.fetch_sub(1) > 0) {
                const std::function<void(int64_t)>* part = part_;
                const int64_t parts = parts_;
                for (int64_t p; (p = next_.fetch_add(1)) < parts;) (*part)(p);
            }
            busy_.fetch_sub(1);
        }
    }

    std::mutex runLock_; // held by the caller whose loop the pool runs
    std::mutex lock_;    // guards sleeping
    std::condition_variable wake_;
    std::vector<std::thread> threads_;
    std::atomic<uint64_t> generation_{0}; // counts the jobs announced
    std::atomic<bool> stopping_{false};
    std::atomic<bool> open_{false};       // whether threads may take the job's parts
    std::atomic<int> sleepers_{0};        // threads asleep or about to be
    std::atomic<int> busy_{0};            // pool threads inside the current job
    std::atomic<int64_t> seats_{0};       // pool threads the current job may still take
    const std::function<void(int64_t)>* part_ = nullptr;
    int64_t parts_ = 0;
    std::atomic<int64_t> next_{0};
};

} // namespace

int ParallelWorkers()
{
    if (const int set = workersSet.load(std::memory_order_relaxed)) return set;
    // Asked once: the library reads a system file for it on every call. A
    // process kept to some processors (as by taskset) counts only those.
    static const int processors = [] {
        unsigned count = std::thread::hardware_concurrency();
        cpu_set_t allowed;
        if (sched_getaffinity(0, sizeof allowed, &allowed) == 0 && CPU_COUNT(&allowed) > 0)
            count = std::min(count == 0 ? ~0u : count, unsigned(CPU_COUNT(&allowed)));
        return static_cast<int>(std::clamp(count, 1u, 8u));
    }();
    return processors;
}

void SetParallelWorkers(int workers) { workersSet = std::max(workers, 0); }

ParallelAlone::ParallelAlone() : before_(aloneHere) { aloneHere = true; }

ParallelAlone::~ParallelAlone() { aloneHere = before_; }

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
    if (aloneHere && workersSet.load(std::memory_order_relaxed) == 0) return 1;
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
