/*
 * Holds the start-up records and times the first drawn frames on a steady clock. SplitCommandLine
 * restarts that clock and re-arms both one-time traces, so it has to run before the drawing it is
 * to time. The trace functions do nothing until theTraceInit is set, and the frame traces print
 * through StartupTrace.
 */
#include "app/ShellState.h"
#include "foundation/ProgramSwitches.h"

#include "app/SplashImageSet.h"
#include "draw/Draw3D.h"
#include "foundation/Trace.h"

#include <chrono>
#include <cstdarg>
#include <cstdio>

CommandLineOptions theCommandLine;
ShellState theShell;

namespace {
std::chrono::steady_clock::time_point theStartTime = std::chrono::steady_clock::now();
std::chrono::steady_clock::time_point theSwitchTime = theStartTime;
bool theFirstFrameTraced = false;
bool theFirstViewsFrameTraced = false;
} // namespace

void SplitCommandLine(int argc, char** argv)
{
    theStartTime = std::chrono::steady_clock::now();
    theFirstFrameTraced = false;
    theFirstViewsFrameTraced = false;
    theCommandLine = CommandLineOptions{};
    theTraceInit = false;  // a new command line: the switch only if it says so
    for (int i = 0; i < argc; i++)
        if (argv[i]) theCommandLine.arguments.emplace_back(argv[i]);
}

void StartupTrace(const char* format, ...)
{
    if (!theTraceInit) return;
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    // The console bit is forced on for this one line, then the former flags come back. Text past
    // 1023 characters is cut.
    const int32_t kept = TraceFlags;
    TraceFlags |= TRACE_CONSOLE;
    DebugPrint("%s", text);
    TraceFlags = kept;
}

void TraceFirstEditorFrame(bool switching)
{
    if (theFirstFrameTraced || !theTraceInit) return;
    const auto now = std::chrono::steady_clock::now();
    // Each switch before the first traced frame moves the mark, so the second figure counts from
    // the latest one.
    if (switching) {
        theSwitchTime = now;
        return;
    }
    theFirstFrameTraced = true;
    const auto ms = [](std::chrono::steady_clock::duration d) {
        return static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(d).count());
    };
    StartupTrace("       first object editor frame drawn, %lld ms after start, %lld ms after the title screen.\n",
                 ms(now - theStartTime), ms(now - theSwitchTime));
}

void TraceFirstFrame()
{
    // Checking theTraceInit before the latch is set keeps frames drawn with tracing off from using
    // up the single trace.
    if (theFirstViewsFrameTraced || !theTraceInit) return;
    theFirstViewsFrameTraced = true;
    const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - theStartTime);
    StartupTrace("       first frame drawn, %lld ms after start.\n", static_cast<long long>(ms.count()));
}
