// A clean headless world for each test: no windows, an empty queue, released
// keys, no frame, a fresh OS container, and message boxes answered from a queue.
#pragma once

#include "foundation/KeyState.h"
#include "foundation/OSWindowObject.h"
#include "foundation/OSLayer.h"
#include "platform/Platform.h"
#include "platform/headless/HeadlessBackend.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class HeadlessTest : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // The boxes shown so far.
    const std::vector<plat::MessageBoxRecord>& Boxes() { return plat::Headless().shownBoxes; }
    void Answer(int button) { plat::Headless().QueueAnswer(button); }
    // A fresh folder under the test's temporary area.
    std::string MakeTempFolder();
};

// Forgets the shell's program-wide windows (the frame) between tests; the test
// main of executables that link the shell installs it, the low layers have none.
extern void (*theShellStateReset)();

// Runs every waiting message through its window procedure.
int DrainQueue();

// A window procedure that keeps the wParam of every WM_COMMAND it gets (in
// FrameCommands) and hands everything to the default procedure: the stand-in
// for the main window when a test watches what is sent to it.
plat::LRESULT RecordingFrameProc(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam);
std::vector<uintptr_t>& FrameCommands();
