/*
 * Resets the process-wide platform and shell state around each test and lets tests pump and watch
 * messages. SetUp clears windows, queue, input, monitors and back end before it creates the OS
 * container; TearDown drops windows and queue before it destroys that container.
 */
#include "support/Headless.h"

#include <cstdlib>
#include <unistd.h>

void (*theShellStateReset)() = nullptr;

namespace {
void ResetShellState()
{
    if (theShellStateReset) theShellStateReset();
    theMainWindow = nullptr;
}
} // namespace

void HeadlessTest::SetUp()
{
    plat::SetUIThread();
    plat::ResetWindows();
    plat::ResetQueue();
    plat::ResetInput();
    plat::SetMonitors({});
    plat::Headless().Reset();
    ResetShellState();
    theKeyState = KeyStateFlags{};
    CreateOSContainer();
}

void HeadlessTest::TearDown()
{
    plat::ResetWindows();
    plat::ResetQueue();
    DestroyOSContainer();
    ResetShellState();
}

std::string HeadlessTest::MakeTempFolder()
{
    const char* root = std::getenv("TMPDIR");
    std::string pattern = std::string(root && *root ? root : "/tmp") + "/kestrix-test-XXXXXX";
    // mkdtemp writes the final name over the X's, so it needs the string's own writable buffer. A
    // failure gives an empty string.
    char* made = mkdtemp(pattern.data());
    return made ? std::string(made) : std::string();
}

int DrainQueue()
{
    int count = 0;
    plat::Message msg;
    // Messages posted during a dispatch are handled and counted too, as the loop runs until the
    // queue is empty.
    while (plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE)) {
        plat::DispatchMessage(msg);
        count++;
    }
    return count;
}

std::vector<uintptr_t>& FrameCommands()
{
    // One list for the whole process, which neither SetUp nor TearDown clears; a test empties it
    // before it counts.
    static std::vector<uintptr_t> commands;
    return commands;
}

plat::LRESULT RecordingFrameProc(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam)
{
    if (message == plat::WM_COMMAND) FrameCommands().push_back(wParam);
    return plat::DefWindowProc(window, message, wParam, lParam);
}
