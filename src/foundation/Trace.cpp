#include "foundation/Trace.h"

#include "platform/MessageQueue.h"
#include "platform/PrivateFiles.h"
#include "platform/System.h"
#include "platform/Window.h"

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>

int32_t TraceFlags = 0;
TraceSettings theTraceSettings;

namespace {

const char* const kTraceFileName = "tracefile.txt";
const char* const kConsoleTitle = "Kestrix Debug Output";
const char* const kConsoleClass = "KestrixTraceConsole";
// Posted to the console window when another thread left text for it.
constexpr uint32_t WM_TRACE_TEXT = plat::WM_USER + 1;

struct TraceState {
    std::mutex lock; // one call's text is written whole, whatever thread writes
    bool consoleOpen = false;
    bool fileOpen = false;
    FILE* file = nullptr;
    // The console window (UI thread only) and the text waiting for it: texts
    // of other threads wait here until the UI thread shows them.
    plat::Window* console = nullptr;
    plat::WindowProc consoleNext = nullptr;
    std::string pending;
};

TraceState& Trace()
{
    static TraceState state;
    return state;
}

bool OpenConsoleLocked(TraceState& s)
{
    // Standard error always takes the text; the window joins it on the UI
    // thread (OpenConsoleWindow).
    if (!s.consoleOpen) s.consoleOpen = true;
    return true;
}

plat::LRESULT ConsoleClassProc(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam)
{
    return plat::DefWindowProc(window, message, wParam, lParam);
}

// Moves the waiting text into the window and shows it. UI thread only.
void ShowPendingText()
{
    auto& s = Trace();
    std::string text;
    plat::Window* console = nullptr;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (!s.console || !plat::IsWindow(s.console)) return;
        text.swap(s.pending);
        console = s.console;
    }
    if (text.empty()) return;
    plat::AppendWindowBody(console, text);
    if (!plat::IsWindowVisible(console)) plat::ShowWindow(console, true);
}

// Creates the console window when there is none. UI thread only; the lock
// is not held, since creating sends the window its first messages.
bool OpenConsoleWindow()
{
    auto& s = Trace();
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if (s.console && plat::IsWindow(s.console)) return true;
        s.console = nullptr;
    }
    if (!plat::FindClass(kConsoleClass)) plat::RegisterClass(kConsoleClass, ConsoleClassProc, plat::CLASS_TEXT);
    // At the foot of the primary monitor, where it covers least of the main
    // window: the menu bar and the views stay free for pointer and keys.
    const plat::MonitorInfo screen = plat::GetMonitors().empty() ? plat::MonitorInfo{0, 0, 1280, 1024} : plat::GetMonitors()[0];
    const int width = std::min(640, screen.width), height = std::min(240, screen.height / 4);
    const int left = screen.left + screen.width - width, top = screen.top + screen.height - height;
    plat::Window* window = plat::CreateWindow(kConsoleClass, kConsoleTitle, nullptr, plat::Rect{left, top, left + width, top + height});
    if (!window) return false;
    for (plat::Window* top : plat::TopLevelWindows())
        if (!FindTraceConsoleWindow(top, 0)) break;
    std::lock_guard<std::mutex> guard(s.lock);
    s.console = window;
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
    {
        std::lock_guard<std::mutex> guard(s.lock);
        OpenConsoleLocked(s);
    }
    if (plat::OnClaimedUIThread()) OpenConsoleWindow();
    return true;
}

bool FindTraceConsoleWindow(plat::Window* window, intptr_t)
{
    if (!plat::IsWindow(window)) return true;
    const std::string title = plat::GetWindowText(window);
    if (title.size() >= 128 || title != kConsoleTitle || window->proc == TraceConsoleWindowProc) return true;
    auto& s = Trace();
    std::lock_guard<std::mutex> guard(s.lock);
    s.consoleNext = window->proc;
    window->proc = TraceConsoleWindowProc;
    return true;
}

plat::LRESULT TraceConsoleWindowProc(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam)
{
    // Closing only hides the console, and never ends the program; its text
    // stays, and the next trace shows it again.
    if (message == plat::WM_CLOSE || (message == plat::WM_SYSCOMMAND && (wParam & 0xFFF0) == plat::SC_CLOSE)) {
        plat::ShowWindow(window, false);
        return 0;
    }
    if (message == WM_TRACE_TEXT) {
        ShowPendingText();
        return 0;
    }
    plat::WindowProc next = Trace().consoleNext;
    return next ? next(window, message, wParam, lParam) : plat::DefWindowProc(window, message, wParam, lParam);
}

void CloseTraceConsoleWindow()
{
    plat::Window* console = TraceConsoleWindow();
    {
        auto& s = Trace();
        std::lock_guard<std::mutex> guard(s.lock);
        s.console = nullptr;
        s.pending.clear();
    }
    if (console) plat::DestroyWindow(console);
}

plat::Window* TraceConsoleWindow()
{
    auto& s = Trace();
    std::lock_guard<std::mutex> guard(s.lock);
    return s.console && plat::IsWindow(s.console) ? s.console : nullptr;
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
    plat::Window* wake = nullptr;
    {
        std::lock_guard<std::mutex> guard(s.lock);
        if ((flags & TRACE_CONSOLE) && OpenConsoleLocked(s)) {
            std::fputs(text, stderr);
            std::fflush(stderr);
            // The window is kept to what fits: text of a stalled UI thread
            // is dropped from the front rather than piling up.
            // Tracing never throws, even out of memory (callers report
            // errors from code that is unwinding a failed allocation): the
            // window then misses the text, standard error has it.
            constexpr size_t kMaxPending = 1u << 20;
            try {
                s.pending += text;
                if (s.pending.size() > kMaxPending) s.pending.erase(0, s.pending.size() - kMaxPending);
            } catch (...) {
            }
            wake = s.console;
        }
        if ((flags & TRACE_FILE) && OpenFileLocked(s)) {
            std::fprintf(s.file, "%s", text);
            std::fflush(s.file);
        }
    }
    if (flags & TRACE_CONSOLE) {
        if (plat::OnClaimedUIThread()) {
            try {
                OpenConsoleWindow();
                ShowPendingText();
            } catch (...) {
            }
        } else if (wake) {
            try {
                plat::PostMessage(wake, WM_TRACE_TEXT, 0, 0);
            } catch (...) {
            }
        }
    }
    return 1;
}
