// The program-wide state start-up fills and the shell's windows read: the
// command line as start-up took it, the devices, context and top-level windows
// start-up made, and the start-up trace. The program's top (program/Startup.h)
// makes and releases them; panes and editors only read them.
#pragma once

#include "platform/GLContext.h"
#include "platform/Window.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Draw3D;
class SplashImageSet;

// The command line as start-up reads it: "-manual", "-noscripts",
// "-nosplash", "-splash N" ("-traceinit" sets theTraceInit of
// foundation/ProgramSwitches.h); every other "-" argument is ignored and the
// rest name files.
struct CommandLineOptions {
    bool manual = false;
    bool noScripts = false;
    bool noSplash = false;
    std::vector<std::string> arguments; // the whole argument vector
};
extern CommandLineOptions theCommandLine;
// Takes the arguments main was given (the shell has split them already).
void SplitCommandLine(int argc, char** argv);

// One start-up trace line, with "-traceinit" only, on the console whatever
// the trace settings say.
void StartupTrace(const char* format, ...) __attribute__((format(printf, 1, 2)));
// With "-traceinit", the first frame the object editor draws is traced once
// with the milliseconds since main began and since the title screen gave way
// (switching is true at that moment, false when a frame has been drawn):
// start-up's time as a user sees it.
void TraceFirstEditorFrame(bool switching);
// With "-traceinit", the first frame drawn in the views, whatever the
// editor (the title screen on a start without a file), is traced once with
// the milliseconds since main began.
void TraceFirstFrame();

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
