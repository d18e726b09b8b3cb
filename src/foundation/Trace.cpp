#include "foundation/Trace.h"

#include "platform/PrivateFiles.h"

#include <cstdarg>
#include <cstdio>
#include <mutex>

int32_t TraceFlags = 0;
TraceSettings theTraceSettings;

namespace {

const char* const kTraceFileName = "tracefile.txt";

struct TraceState {
    std::mutex lock; // one call's text is written whole, whatever thread writes
    bool consoleOpen = false;
    bool fileOpen = false;
    FILE* file = nullptr;
};

TraceState& Trace()
{
    static TraceState state;
    return state;
}

bool OpenConsoleLocked(TraceState& s)
{
    // The console is the process's standard error; there is nothing to create.
    if (!s.consoleOpen) s.consoleOpen = true;
    return true;
}

bool OpenFileLocked(TraceState& s)
{
    if (s.fileOpen) return true;
    // An earlier run's file is replaced by the first trace of this run. The
    // working folder may be anyone's: a link or a file of another user
    // planted under the name is never written through.
    s.file = plat::OpenOwnFileForWriting(kTraceFileName);
    if (!s.file) return false;
    std::fprintf(s.file, "Trace file opened for %s.\n", kTraceFileName);
    std::fflush(s.file);
    s.fileOpen = true;
    return true;
}

} // namespace

bool OpenTraceConsole()
{
    auto& s = Trace();
    std::lock_guard<std::mutex> guard(s.lock);
    return OpenConsoleLocked(s);
}

bool OpenTraceFile()
{
    auto& s = Trace();
    std::lock_guard<std::mutex> guard(s.lock);
    return OpenFileLocked(s);
}

void CloseTraceFile()
{
    auto& s = Trace();
    std::lock_guard<std::mutex> guard(s.lock);
    if (s.file) std::fclose(s.file);
    s.file = nullptr;
    s.fileOpen = false;
}

int DebugPrint(const char* format, ...)
{
    int32_t flags = TraceFlags;
    if (flags == 0) return -1;
    char text[16000];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    va_end(args);
    auto& s = Trace();
    std::lock_guard<std::mutex> guard(s.lock);
    if ((flags & TRACE_CONSOLE) && OpenConsoleLocked(s)) {
        std::fputs(text, stderr);
        std::fflush(stderr);
    }
    if ((flags & TRACE_FILE) && OpenFileLocked(s)) {
        std::fprintf(s.file, "%s", text);
        std::fflush(s.file);
    }
    return 1;
}
