// A message pump inside a long operation hands the request to end the
// program back to the main loop instead of swallowing it.
#include "foundation/OSLayer.h"
#include "support/Headless.h"

class PumpQuit : public HeadlessTest {};

TEST_F(PumpQuit, EveryPumpLeavesTheQuitForTheMainLoop)
{
    plat::RegisterClass("PumpQuitWindow", plat::DefWindowProc);
    plat::Window* window = plat::CreateWindow("PumpQuitWindow", "", nullptr, plat::Rect{0, 0, 100, 100}, true);
    const std::pair<const char*, void (*)(OSutils&)> pumps[] = {
        {"all", [](OSutils& u) { u.PumpMessages(); }},
        {"upkeep range", [](OSutils& u) { u.PumpMessageRange(); }},
    };
    for (const auto& [name, pump] : pumps) {
        plat::ResetQueue();
        plat::PostMessage(window, plat::WM_PAINT, 0, 0);
        plat::PostQuitMessage(3);
        pump(*OS()->utils);
        plat::Message msg;
        ASSERT_TRUE(plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE)) << name;
        EXPECT_EQ(msg.message, plat::WM_QUIT) << name;
        EXPECT_EQ(msg.wParam, 3u) << name;
    }
}
