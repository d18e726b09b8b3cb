// Program start-up, the message loop and shutdown: the window classes, the
// long ordered build of the user interface (InitInstance), the loop with its
// key tracking and queued scripts, and ExitInstance.
#pragma once

#include "platform/GLContext.h"
#include "platform/MessageQueue.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Draw3D;
class ScriptObject;
class SplashImageSet;

// Installs every program-wide service; called once from main before any
// project is opened. Calling it again changes nothing.
void InstallProgramServices();

// The command line as start-up reads it: "-traceinit", "-manual",
// "-noscripts", "-nosplash", "-splash N"; every other "-" argument is ignored
// and the rest name files.
struct CommandLineOptions {
    bool traceInit = false;
    bool manual = false;
    bool noScripts = false;
    bool noSplash = false;
    std::vector<std::string> arguments; // the whole argument vector
};
extern CommandLineOptions theCommandLine;
// Takes the arguments main was given (the shell has split them already).
void SplitCommandLine(int argc, char** argv);
// With "-traceinit", the first frame the object editor draws is traced once
// with the milliseconds since main began and since the title screen gave way
// (switching is true at that moment, false when a frame has been drawn):
// start-up's time as a user sees it.
void TraceFirstEditorFrame(bool switching);

// A script queued to run after the message being handled.
struct PendingScriptRunRecord {
    bool pending = false;
    ScriptObject* script = nullptr;
    bool owned = false; // the loop deletes the script after running it
};
extern PendingScriptRunRecord PendingScriptRun;

// The program-wide state start-up makes and shutdown releases.
struct ShellState {
    uint32_t dialogBackground = 0x00C8D0D4; // the button-face colour
    int32_t pixelFormat = 0;                // chosen OpenGL pixel format, 0 none
    int32_t samples = 0;                    // its samples per pixel
    plat::GLContext* glContext = nullptr;   // the program's OpenGL context
    std::unique_ptr<Draw3D> gdiDevice;
    std::unique_ptr<Draw3D> pickDevice;
    std::unique_ptr<Draw3D> openGLDevice;
    std::unique_ptr<SplashImageSet> splashImages;
    int32_t processId = 0;
    bool usedDummyWindow = false;
    bool saveSettings = false; // the main window received WM_CREATE
    plat::Window* mainWindow = nullptr;
    plat::Window* floatingWindow = nullptr;
    plat::Window* itemListWindow = nullptr;
    plat::Window* openGLWindow = nullptr;
    uint32_t startTick = 0;      // step 30's tick
    uint32_t titleTimerMs = 0;   // period timer 1 was started with; 0 not started
};
extern ShellState theShell;

// The title screen lasts this long after the main window was shown.
constexpr uint32_t kTitleScreenMs = 5000;
constexpr uint32_t kAutoSaveTimerMs = 10000;
// Window value index of the main window's keyboard filter marker.
constexpr int kKeyFilterIndex = 8;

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

// Queues a script to run after the message being handled; false (with a
// notice) while a run is pending.
bool QueueScript(ScriptObject* script, bool owned);
// Keeps KeyState from a message; true when it is not to be translated.
bool FilterKeyMessage(const plat::Message& msg);
// The platform's keyboard filter for Alt: tracks it, sends 11202/11203 to the
// graphics window and swallows the keystroke so Alt alone never opens the menu.
bool AltKeyFilter(uint32_t message, int virtualKey, bool keyUp);
// Makes the OpenGL device the screen device; the previous OpenGL-in-use flag.
bool UseOpenGLForScreen();
void LocateHelpFile();
// Lets projects tell the frame which project is current and ask its mode.
void ConnectProjectsToFrame();

// The commands the loop and the filter send to the graphics window.
constexpr int32_t kCmdCtrlShiftDown = 11200;
constexpr int32_t kCmdCtrlShiftUp = 11201;
constexpr int32_t kCmdAltDown = 11202;
constexpr int32_t kCmdAltUp = 11203;
constexpr int32_t kCmdScriptDone = 10999;

