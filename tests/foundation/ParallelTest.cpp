#include "foundation/Parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

namespace {

// Every index is run exactly once, in parts that follow one another, on no
// more threads at once than the loops may use.
TEST(Parallel, EveryIndexRunsOnceWhateverTheSplit)
{
    for (int workers : {0, 1, 3, 8}) {
        SetParallelWorkers(workers);
        for (int64_t count : {0, 1, 63, 64, 1000, 100000}) {
            SCOPED_TRACE(testing::Message() << workers << " workers, " << count << " items");
            std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
            std::atomic<int> running{0}, mostRunning{0};
            ParallelFor(count, [&](int64_t begin, int64_t end) {
                EXPECT_LT(begin, end);
                const int now = ++running;
                for (int most = mostRunning; now > most && !mostRunning.compare_exchange_weak(most, now);) {
                }
                for (int64_t i = begin; i < end; i++) runs[size_t(i)]++;
                // Long enough for the other threads to take parts meanwhile.
                std::this_thread::sleep_for(std::chrono::microseconds(200));
                running--;
            });
            for (const auto& r : runs) ASSERT_EQ(r.load(), 1);
            EXPECT_LE(mostRunning.load(), ParallelWorkers());
        }
    }
    SetParallelWorkers(0);
    EXPECT_GE(ParallelWorkers(), 1);
    EXPECT_LE(ParallelWorkers(), 8);
}

// Loops started at once from two threads, and loops inside a loop's body,
// each run every index once: only one caller has the kept threads at a time.
TEST(Parallel, LoopsFromSeveralCallersAndInsideBodiesRunEveryIndexOnce)
{
    SetParallelWorkers(4);
    auto loop = [](int64_t count, bool nested) {
        std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
        ParallelFor(count, [&](int64_t begin, int64_t end) {
            for (int64_t i = begin; i < end; i++) {
                if (nested && i == begin)
                    ParallelFor(100, [&](int64_t b, int64_t e) {
                        for (int64_t j = b; j < e; j++) runs[size_t((i + j) % count)] += 0;
                    });
                runs[size_t(i)]++;
            }
        });
        for (const auto& r : runs)
            if (r.load() != 1) return false;
        return true;
    };
    std::atomic<int> failures{0};
    std::vector<std::thread> callers;
    for (int c = 0; c < 3; c++)
        callers.emplace_back([&, c] {
            for (int round = 0; round < 200; round++)
                if (!loop(1000 + round, (round + c) % 5 == 0)) failures++;
        });
    for (std::thread& caller : callers) caller.join();
    EXPECT_EQ(failures.load(), 0);
    SetParallelWorkers(0);
}

// Loops started while a ParallelAlone lives run on the calling thread in one
// part; a worker count set by hand still splits them, and the thread's loops
// split again once it is gone.
TEST(Parallel, LoopsRunAloneWhileAskedTo)
{
    const std::thread::id caller = std::this_thread::get_id();
    auto parts = [&](bool& elsewhere) {
        std::atomic<int> count{0};
        std::atomic<bool> other{false};
        ParallelFor(
            1 << 20,
            [&](int64_t, int64_t) {
                count++;
                if (std::this_thread::get_id() != caller) other = true;
            },
            1024);
        elsewhere = other;
        return count.load();
    };
    bool elsewhere = false;
    {
        ParallelAlone alone;
        {
            ParallelAlone inner;
        }
        EXPECT_EQ(parts(elsewhere), 1);
        EXPECT_FALSE(elsewhere);
        EXPECT_EQ(ParallelParts(1 << 20, 1024), 1);
        SetParallelWorkers(3);
        EXPECT_GT(parts(elsewhere), 1);
        SetParallelWorkers(0);
    }
    if (ParallelWorkers() > 1) EXPECT_GT(parts(elsewhere), 1);
}

}  // namespace
