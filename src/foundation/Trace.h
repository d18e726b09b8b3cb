// The trace console: one printf-style function for diagnostics, writing to the
// console (standard error here) and/or "tracefile.txt" as TraceFlags select.
#pragma once

#include <cstdint>

enum : int32_t {
    TRACE_CONSOLE = 1,
    TRACE_FILE = 2,
};

extern int32_t TraceFlags;

// -1 when TraceFlags is 0 (nothing formatted), else 1. Texts longer than 16000
// bytes are cut. Writes from several threads never interleave within one call.
int DebugPrint(const char* format, ...) __attribute__((format(printf, 1, 2)));

bool OpenTraceConsole();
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
