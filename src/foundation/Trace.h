// The trace console: one printf-style function for diagnostics, writing to the
// console and/or "tracefile.txt" as TraceFlags select. The console is standard
// error together with a window of the program titled "Kestrix Debug Output"
// (a scrolling text), which the first console text on the UI thread opens and
// every later one shows again; texts of other threads reach it through the
// message queue.
#pragma once

#include "platform/Window.h"

#include <cstdint>

enum : int32_t {
    TRACE_CONSOLE = 1,
    TRACE_FILE = 2,
};

extern int32_t TraceFlags;

// -1 when TraceFlags is 0 (nothing formatted), else 1. Texts longer than 16000
// bytes are cut. Writes from several threads never interleave within one call.
int DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

// Opens the console (on the UI thread with its window); true.
bool OpenTraceConsole();
// For each top-level window: the console window (its title, shorter than 128
// characters, is "Kestrix Debug Output") gets TraceConsoleWindowProc put in
// front of its procedure. Always true (go on enumerating).
bool FindTraceConsoleWindow(plat::Window* window, intptr_t value);
// Closing the console window hides it and is not passed on, so the program
// never ends with it; other messages go to the procedure it had.
plat::LRESULT TraceConsoleWindowProc(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam);
// The console window; null before the first console text on the UI thread.
plat::Window* TraceConsoleWindow();
// Destroys the console window (UI thread; the program's shutdown).
void CloseTraceConsoleWindow();
bool OpenTraceFile();
// Closes the trace file if it is open; the next text for the file opens it
// again (replacing it) in the working directory of that moment. The program
// keeps the file open for the whole run; this is for a clean end or a restart.
void CloseTraceFile();

// What the trace log settings choose besides the destinations (TraceFlags):
// the level, the categories (1 triangles, 2 trapezoids, 4 object import,
// 8 rendering, 16 statistics, 32 other), and the scan-line range the
// renderers trace, which a right click in the image preview also sets.
struct TraceSettings {
    int32_t level = 0;
    int32_t categories = 0;
    bool tracing = false;  // categories, a level of 1 or more and a destination
    bool rangeOn = false;
    int32_t xMin = -1, xMax = -1, yMin = -1, yMax = -1;
    bool breakpoint = false;
};
extern TraceSettings theTraceSettings;
