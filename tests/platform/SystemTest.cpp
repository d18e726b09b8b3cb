#include "support/Headless.h"

#include <cstdint>
#include <cstring>
#include <fstream>
#include <sys/mman.h>
#include <unistd.h>
#include <vector>

TEST(System, FactsComeFromTheMachine)
{
    EXPECT_FALSE(plat::GetOSName().empty());
    EXPECT_GE(plat::GetProcessorCount(), 1);
    plat::LocalTime t = plat::GetLocalTime();
    EXPECT_GE(t.year, 2024);
    EXPECT_GE(t.month, 1);
    EXPECT_LE(t.month, 12);
    EXPECT_FALSE(plat::GetHomeFolder().empty());
}

TEST(System, VirtualDesktopHoldsEveryMonitor)
{
    plat::SetMonitors({{0, 0, 1920, 1080}, {1920, -200, 1280, 1024}});
    plat::MonitorInfo d = plat::GetVirtualDesktop();
    EXPECT_EQ(d.left, 0);
    EXPECT_EQ(d.top, -200);
    EXPECT_EQ(d.width, 3200);
    EXPECT_EQ(d.height, 1280);
    plat::SetMonitors({});
    EXPECT_EQ(plat::GetMonitors().size(), 1u);
    EXPECT_EQ(plat::GetVirtualDesktop().width, 1920);
}

TEST(System, LargeFreedBlocksAreKeptForTheNextLargeBlock)
{
    constexpr size_t MB = size_t(1) << 20;
    // Until the program asks for it, a freed block goes back at once.
    plat::FreeBlockMemory(plat::AllocateBlockMemory(40 * MB));
    EXPECT_EQ(plat::KeptBlockBytes(), 0u);
    // A block from before keeps working after.
    void* early = plat::AllocateBlockMemory(3 * MB);

    plat::KeepFreedMemoryForReuse();
    void* forty = plat::AllocateBlockMemory(40 * MB);
    void* hundred = plat::AllocateBlockMemory(100 * MB);
    plat::FreeBlockMemory(forty);
    plat::FreeBlockMemory(hundred);
    EXPECT_EQ(plat::KeptBlockBytes(), 140 * MB);

    // Small blocks, and blocks more than twice smaller than any kept one,
    // are not served from the kept ones; the best fit is.
    void* small = plat::AllocateBlockMemory(1000);
    void* fortyFive = plat::AllocateBlockMemory(45 * MB);
    EXPECT_NE(small, forty);
    EXPECT_NE(fortyFive, hundred);
    void* again = plat::AllocateBlockMemory(36 * MB);
    EXPECT_EQ(again, forty);

    // A small block growing large takes a kept block and keeps its contents.
    std::memset(small, 'k', 1000);
    void* grown = plat::ReallocateBlockMemory(small, 60 * MB);
    EXPECT_EQ(grown, hundred);
    EXPECT_EQ(static_cast<char*>(grown)[999], 'k');
    EXPECT_EQ(plat::KeptBlockBytes(), 0u);

    // A large block shrinks where it stands and grows back there; past its
    // mapping it moves into a kept block with its contents, and its own
    // mapping is kept in turn.
    static_cast<char*>(grown)[20 * MB] = 'x';
    EXPECT_EQ(plat::ReallocateBlockMemory(grown, 30 * MB), grown);
    EXPECT_EQ(static_cast<char*>(grown)[20 * MB], 'x');
    EXPECT_EQ(plat::ReallocateBlockMemory(grown, 100 * MB), grown);
    plat::FreeBlockMemory(again);
    void* ten = plat::AllocateBlockMemory(10 * MB);
    static_cast<char*>(ten)[10 * MB - 1] = 'y';
    void* moved = plat::ReallocateBlockMemory(ten, 36 * MB);
    EXPECT_EQ(moved, forty);
    EXPECT_EQ(static_cast<char*>(moved)[10 * MB - 1], 'y');
    EXPECT_EQ(plat::KeptBlockBytes(), 10 * MB);
    void* remapped = plat::ReallocateBlockMemory(grown, 300 * MB);
    ASSERT_NE(remapped, nullptr);
    EXPECT_EQ(static_cast<char*>(remapped)[20 * MB], 'x');
    // Mapped blocks start on a huge page, grown ones too, wherever they
    // went: only whole huge pages of a block can be used.
    for (void* block : {fortyFive, moved, remapped})
        EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % (2 * MB), 0u);

    // Past a gigabyte the oldest kept blocks are let go.
    for (void* block : {remapped, moved, fortyFive, early}) plat::FreeBlockMemory(block);
    std::vector<void*> big;
    for (int i = 0; i < 4; i++) big.push_back(plat::AllocateBlockMemory(300 * MB));
    for (void* block : big) plat::FreeBlockMemory(block);
    EXPECT_LE(plat::KeptBlockBytes(), size_t(1) << 30);
    EXPECT_GE(plat::KeptBlockBytes(), 600 * MB);
}

TEST(System, KeptBlocksGoBackWhenReleasedOrIdle)
{
    constexpr size_t MB = size_t(1) << 20;
    // Closing a project releases at once.
    plat::KeepFreedMemoryForReuse();
    plat::ReleaseKeptMemory(); // what the tests before kept
    EXPECT_EQ(plat::KeptBlockBytes(), 0u);
    // (A block of a huge page or more is mapped in whole huge pages.)
    plat::FreeBlockMemory(plat::AllocateBlockMemory(3 * MB));
    EXPECT_EQ(plat::KeptBlockBytes(), 4 * MB);
    plat::ReleaseKeptMemory();
    EXPECT_EQ(plat::KeptBlockBytes(), 0u);

    // A block kept past the idle time goes back by itself; shortening the
    // idle time wakes the release, which finds the block already due.
    plat::KeepFreedMemoryForReuse(60000);
    void* taken = plat::AllocateBlockMemory(2 * MB);
    plat::FreeBlockMemory(plat::AllocateBlockMemory(6 * MB));
    EXPECT_EQ(plat::KeptBlockBytes(), 6 * MB);
    plat::KeepFreedMemoryForReuse(1);
    for (int wait = 0; wait < 1000 && plat::KeptBlockBytes() != 0; wait++) plat::Sleep(10);
    EXPECT_EQ(plat::KeptBlockBytes(), 0u);
    // Blocks in use stay usable, and are kept again when freed.
    plat::KeepFreedMemoryForReuse();
    static_cast<char*>(taken)[2 * MB - 1] = 'z';
    plat::FreeBlockMemory(taken);
    EXPECT_EQ(plat::KeptBlockBytes(), 2 * MB);
    plat::ReleaseKeptMemory();
}

// How many of the pages from offset to end of a block are resident.
size_t ResidentPages(void* block, size_t offset, size_t end)
{
    const size_t page = size_t(sysconf(_SC_PAGESIZE));
    std::vector<unsigned char> in((end - offset) / page);
    if (mincore(static_cast<char*>(block) + offset, end - offset, in.data()) != 0) return SIZE_MAX;
    size_t n = 0;
    for (unsigned char c : in) n += c & 1;
    return n;
}

TEST(System, ReleasingGivesBackThePagesPastAShrunkBlock)
{
    constexpr size_t MB = size_t(1) << 20;
    plat::KeepFreedMemoryForReuse();
    char* block = static_cast<char*>(plat::AllocateBlockMemory(64 * MB));
    std::memset(block, 'a', 64 * MB);
    // A shrink only lends the pages past the new end back to the system: they
    // stay resident until it takes them, or until released.
    ASSERT_EQ(plat::ReallocateBlockMemory(block, 8 * MB), block);
    EXPECT_GT(ResidentPages(block, 8 * MB, 64 * MB), 0u);
    plat::ReleaseKeptMemory();
    EXPECT_EQ(ResidentPages(block, 8 * MB, 64 * MB), 0u);
    // What the block holds stays, and it grows back where it stands.
    EXPECT_EQ(block[0], 'a');
    EXPECT_EQ(block[8 * MB - 1], 'a');
    ASSERT_EQ(plat::ReallocateBlockMemory(block, 32 * MB), block);
    std::memset(block + 8 * MB, 'b', 24 * MB);
    // A block that grew back keeps what it uses when released again.
    plat::ReleaseKeptMemory();
    EXPECT_EQ(block[32 * MB - 1], 'b');
    EXPECT_EQ(ResidentPages(block, 0, 32 * MB), 32 * MB / size_t(sysconf(_SC_PAGESIZE)));
    plat::FreeBlockMemory(block);
    plat::ReleaseKeptMemory();
}
