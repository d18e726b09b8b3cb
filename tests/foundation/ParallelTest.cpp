#include "foundation/Parallel.h"

#include <gtest/gtest.h>

#include <atomic>
#include <vector>

namespace {

// Every index is run exactly once, in parts that follow one another.
TEST(Parallel, EveryIndexRunsOnceWhateverTheSplit)
{
    for (int workers : {0, 1, 3, 8}) {
        SetParallelWorkers(workers);
        for (int64_t count : {0, 1, 63, 64, 1000, 100000}) {
            SCOPED_TRACE(testing::Message() << workers << " workers, " << count << " items");
            std::vector<std::atomic<int>> runs(static_cast<size_t>(count));
            std::atomic<int> parts{0};
            ParallelFor(count, [&](int64_t begin, int64_t end) {
                EXPECT_LT(begin, end);
                parts++;
                for (int64_t i = begin; i < end; i++) runs[size_t(i)]++;
            });
            for (const auto& r : runs) ASSERT_EQ(r.load(), 1);
            EXPECT_LE(parts.load(), ParallelWorkers());
        }
    }
    SetParallelWorkers(0);
    EXPECT_GE(ParallelWorkers(), 1);
    EXPECT_LE(ParallelWorkers(), 8);
}

}  // namespace
