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
