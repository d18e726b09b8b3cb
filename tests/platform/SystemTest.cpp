#include "support/Headless.h"

#include <fstream>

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

    plat::KeepFreedMemoryForReuse();
    void* forty = plat::AllocateBlockMemory(40 * MB);
    void* hundred = plat::AllocateBlockMemory(100 * MB);
    plat::FreeBlockMemory(forty);
    plat::FreeBlockMemory(hundred);
    EXPECT_GE(plat::KeptBlockBytes(), 140 * MB);

    // Small blocks, and blocks more than twice smaller than any kept one,
    // are not served from the kept ones; the best fit is.
    void* small = plat::AllocateBlockMemory(MB);
    void* fortyFive = plat::AllocateBlockMemory(45 * MB);
    EXPECT_NE(small, forty);
    EXPECT_NE(fortyFive, hundred);
    void* again = plat::AllocateBlockMemory(36 * MB);
    EXPECT_EQ(again, forty);

    // A small block growing large takes a kept block and keeps its contents.
    static_cast<char*>(small)[0] = 'k';
    static_cast<char*>(small)[MB - 1] = 'x';
    void* grown = plat::ReallocateBlockMemory(small, 60 * MB);
    EXPECT_EQ(grown, hundred);
    EXPECT_EQ(static_cast<char*>(grown)[0], 'k');
    EXPECT_EQ(static_cast<char*>(grown)[MB - 1], 'x');
    EXPECT_EQ(plat::KeptBlockBytes(), 0u);

    // Past a gigabyte the oldest kept blocks are let go.
    for (void* block : {grown, again, fortyFive}) plat::FreeBlockMemory(block);
    std::vector<void*> big;
    for (int i = 0; i < 4; i++) big.push_back(plat::AllocateBlockMemory(300 * MB));
    for (void* block : big) plat::FreeBlockMemory(block);
    EXPECT_LE(plat::KeptBlockBytes(), size_t(1) << 30);
    EXPECT_GE(plat::KeptBlockBytes(), 600 * MB);
}
