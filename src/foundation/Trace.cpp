#include "foundation/Trace.h"

int32_t TraceFlags = 0;

int DebugPrint(const char*, ...) { return TraceFlags == 0 ? -1 : 1; }
bool OpenTraceConsole() { return true; }
bool OpenTraceFile() { return false; }
