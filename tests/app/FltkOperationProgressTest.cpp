// A long mesh operation in the running program: the status line shows its
// name and percentage, and Escape pressed on the keyboard stops it. Screenshots
// go to KX_SCREENSHOT_DIR when it is set.
#include "FltkShellFixture.h"

#include "app/AppState.h"
#include "app/StatusWindow.h"
#include "foundation/OperationProgress.h"

#include <gtest/gtest.h>

#include <chrono>
#include <thread>

namespace {

using FltkOperationProgress = FltkShellTest;

TEST_F(FltkOperationProgress, TheStatusLineShowsThePercentageAndEscapeStops)
{
    ASSERT_TRUE(StartProgram());
    Shell("timeout 10 xdotool search --onlyvisible --name '^Kestrix' windowfocus --sync");
    PumpFor(300);
    StatusWindow* status = theFrame->GetStatusWindow();
    ASSERT_NE(status, nullptr);
    {
        ProgressScope scope("Extrude", 200000);
        ASSERT_TRUE(scope.Active());
        // Reports come every stride of elements: 22 of them are 45%.
        for (int i = 0; i < 22 * theProgressStride; i++) ASSERT_TRUE(ProgressTick());
        EXPECT_EQ(status->leftText, "Extrude 45%");
        Shell(ScreenshotCommand("progress-45"));

        Shell("xdotool key Escape; sleep 0.3");
        bool stopped = false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(3);
        while (!stopped && std::chrono::steady_clock::now() < end) {
            stopped = !ProgressTick(100);
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
        }
        EXPECT_TRUE(stopped);
        EXPECT_TRUE(scope.Cancelled());
    }
    EXPECT_EQ(status->leftText, "");
}

} // namespace
