// Closing the program on a real X display (./test.sh runs it under Xvfb): the
// window manager's close request on the main window with a changed project
// shows the save prompt, and Escape there keeps the program and the project.
// Skipped without a display unless KX_REQUIRE_DISPLAY=1 says one was promised.
#include "FltkShellFixture.h"

#include "model/Object.h"
#include "model/Project.h"
#include "platform/fltk/FltkBackend.h"

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

namespace {

using FltkClose = FltkShellTest;

} // namespace

TEST_F(FltkClose, TheCloseBoxWithAChangedProjectAsksAndEscapeKeepsEverything)
{
    ASSERT_TRUE(StartProgram());
    plat::Window* main = theShell.mainWindow;

    Project* project = NewProject("unsaved");
    project->AddObject(new Object("work"));
    project->SetModified(true);
    SetCurrentProject(project);

    // The prompt runs its own modal loop on this thread: answer it from another.
    std::atomic<bool> answered{false};
    std::atomic<int> found{-1};
    std::thread answer([&] {
        const std::string box = "--onlyvisible --name '^Yes, No, or Cancel[?]$'";
        found = Shell("timeout 10 xdotool search --sync " + box + " >/dev/null");
        // With no window manager the box has the keyboard once the pointer
        // is in it: point into it and press Escape until it goes (a key sent
        // before the box takes the keyboard is lost, and the box would wait
        // forever). Neither xdotool's windowfocus nor a key sent to a window
        // is used: both leave the server in a state in which the next
        // program's windows take no input.
        for (int attempt = 0; attempt < 20 && found == 0; attempt++) {
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            Shell("xdotool search " + box + " mousemove --window %1 --sync 12 12 >/dev/null 2>&1; xdotool key Escape");
            std::this_thread::sleep_for(std::chrono::milliseconds(200));
            if (Shell("xdotool search " + box + " >/dev/null 2>&1") != 0) break;
        }
        answered = true;
    });
    ASSERT_TRUE(plat::SendCloseRequest(main));
    PumpFor(15000, [&] { return answered.load(); });
    answer.join();
    EXPECT_EQ(found.load(), 0) << "no save prompt was shown";
    PumpFor(500, [] { return false; });

    EXPECT_TRUE(plat::IsWindow(main));
    EXPECT_EQ(Shell("timeout 5 xdotool search --sync --onlyvisible --name '^Kestrix$' >/dev/null"), 0);
    EXPECT_EQ(CurrentProject, project);
    EXPECT_TRUE(project->modified);
    plat::Message quit;
    EXPECT_FALSE(plat::PeekMessage(quit, nullptr, plat::WM_QUIT, plat::WM_QUIT, plat::PM_NOREMOVE));
}
