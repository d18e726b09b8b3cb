// Program start-up, the message loop and shutdown: the window classes, the
// long ordered build of the user interface (InitInstance), the loop with its
// key tracking and queued scripts, and ExitInstance.
#pragma once

#include "app/KeyTracking.h"
#include "app/ShellState.h"
#include "edit/script/ScriptQueue.h"
#include "foundation/CommandIds.h"
#include "platform/MessageQueue.h"

#include <cstdint>

// Installs every program-wide service; called once from main before any
// project is opened. Calling it again changes nothing.
void InstallProgramServices();
// The program's side of the seams the shell declares for what only the top
// knows: the main procedure window objects hand unhandled events to, and the
// material dialog the material pane opens. InstallProgramServices calls it,
// and so does every test program that links the whole program; calling it
// again changes nothing.
void InstallProgramTop();

// The title screen lasts this long after the main window was shown.
constexpr uint32_t kTitleScreenMs = 5000;
constexpr uint32_t kAutoSaveTimerMs = 10000;

bool RegisterWindowClasses();
namespace plat {
struct Library;
}
// Start-up's steps from the panes' windows to the frame: creates the child
// windows of the main window (and the graph editor's in the floating
// container, the item list as a top level), the program's OpenGL context when
// makeContext is set, the splash pictures (the library stays loaded for the
// caller when splashLibrary is given) and the frame with every pane bound to
// its window. Sets theFrame. False when a window or the context cannot be made.
bool BuildFrame(plat::Window* main, plat::Window* floating, plat::Library** splashLibrary = nullptr,
                bool makeContext = true);
// Builds the user interface; false ends the program at once.
bool InitInstance(int showCommand);
bool ExitInstance();
// The message loop: returns the exit code of the request to end.
int RunMessageLoop();
// One turn of the loop for a message got from the queue: key tracking, the
// modifier commands, translation and dispatch, then a queued script.
void ProcessLoopMessage(const plat::Message& msg);

// Makes the OpenGL device the screen device; the previous OpenGL-in-use flag.
bool UseOpenGLForScreen();
void LocateHelpFile();
// Lets projects tell the frame which project is current and ask its mode.
void ConnectProjectsToFrame();

