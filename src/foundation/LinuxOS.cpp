/*
 * Answers the OS layer's calls by passing them to the platform functions. LinuxInfo takes its
 * facts when it is built and keeps them in fields; ClampWindowPosition later reads the desktop
 * rectangle from the installed one. Window commands go out as WM_COMMAND, and three pumps let long
 * operations take waiting messages; two of them go through Handle, which brings theKeyState up to
 * date before dispatching. Threads are started detached, and the temp folder is worked out at its
 * first use and then kept.
 */
#include "foundation/LinuxOS.h"

#include "foundation/KeyState.h"
#include "foundation/Messages.h"
#include "foundation/OSWindowObject.h"
#include "platform/Platform.h"

#include <algorithm>
#include <atomic>
#include <climits>
#include <cerrno>
#include <cstdio>
#include <cstdlib>

// ---- LinuxInfo ----

LinuxInfo::LinuxInfo()
{
    GetComputerName();
    GetWindowsVersion();
    GetVersionText();
    GetMonitors();
    GetProcessor();
    GetLocalTime();
    GetUserInfo();
}

void LinuxInfo::GetComputerName()
{
    std::string name = plat::GetHostName();
    computerName = name.empty() ? "UNKNOWN" : name;
}

void LinuxInfo::GetVersionText() { BuildVersionText(); }

// On Linux the OS kind is 0 with the system's own name; the numbers come from
// the kernel release ("6.1.0-18-amd64" gives 6, 1 and build 0), and the full
// release stands where a service-pack text would.
void LinuxInfo::GetWindowsVersion()
{
    isNT = false;
    osKind = 0;
    std::string release = plat::GetOSRelease();
    int major = 0, minor = 0, build = 0;
    // Parsing stops at the first mismatch and the numbers not reached keep their 0: "6.1-rc3"
    // gives 6, 1 and 0.
    std::sscanf(release.c_str(), "%d.%d.%d", &major, &minor, &build);
    majorVersion = major;
    minorVersion = minor;
    buildNumber = build;
    platformId = 0;
    servicePack = release;
    std::string name = plat::GetOSName();
    SetOSName(name.empty() ? "Unknown" : name.c_str());
}

void LinuxInfo::GetMonitors()
{
    std::vector<plat::MonitorInfo> list = plat::GetMonitors();
    plat::MonitorInfo desktop = plat::GetVirtualDesktop();
    // This counts what the platform lists, while monitors takes just those that meet the desktop,
    // so it is not a bound for indexing monitors.
    monitorCount = static_cast<int32_t>(list.size());
    desktopWidth = desktop.width;
    desktopHeight = desktop.height;
    desktopLeft = desktop.left;
    desktopTop = desktop.top;
    monitors.clear();
    for (const plat::MonitorInfo& m : list) {
        // Strict comparisons: a monitor that merely touches the desktop's edge is left out. With a
        // desktop from 0 to 1920, one starting at 1920 does not meet it.
        bool meets = m.left < desktop.left + desktop.width && m.left + m.width > desktop.left &&
                     m.top < desktop.top + desktop.height && m.top + m.height > desktop.top;
        // The record holds edges, not sizes: left 1920 and width 1280 are stored as 1920 and 3200.
        if (meets) monitors.push_back(MonitorRecord{0, m.left, m.top, m.left + m.width, m.top + m.height});
    }
    // One default record stands in, so that readers of the first monitor find an entry.
    if (monitors.empty()) monitors.resize(1);
}

void LinuxInfo::GetProcessor()
{
    processorCount = plat::GetProcessorCount();
    std::string machine = plat::GetProcessorArchitecture();
    if (machine == "x86_64") {
        processorArchitecture = "x64 (AMD or Intel)";
        processorType = 8664;
    } else if (machine == "i386" || machine == "i486" || machine == "i586" || machine == "i686") {
        processorArchitecture = "x86";
        processorType = 586;
    } else if (machine == "ia64") {
        processorArchitecture = "Intel Itanium-based";
        processorType = 2200;
    } else {
        // A machine not named above, such as "aarch64", is shown under its own name with type 0.
        processorArchitecture = machine.empty() ? "Unknown processor" : machine;
        processorType = 0;
    }
    std::string model = plat::GetProcessorModel();
    cpuText = processorArchitecture + " " + (model.empty() ? std::string("Unknown processor type") : model);
    // The count is added from two processors up, so the text may end in " 8 cores" but not in " 1
    // cores".
    if (processorCount > 1) {
        char cores[32];
        std::snprintf(cores, sizeof cores, " %d cores", processorCount);
        cpuText += cores;
    }
}

int32_t LinuxInfo::GetLocalTime()
{
    plat::LocalTime t = plat::GetLocalTime();
    year = t.year;
    month = t.month;
    day = t.day;
    dayOfWeek = t.dayOfWeek;
    return dayOfWeek;
}

void LinuxInfo::GetUserInfo()
{
    std::string home = plat::GetHomeFolder();
    // An empty answer leaves the field as it was instead of clearing it.
    if (!home.empty()) profileDirectory = home;
    std::string user = plat::GetUserName();
    if (!user.empty()) userName = user;
}

// ---- LinuxCriticalSection ----

bool LinuxCriticalSection::Enter()
{
    // The mutex is recursive: a thread that holds it may enter again, and others get in after as
    // many calls of Leave as of Enter. Enter waits as long as it must, so its result is no sign of
    // contention.
    mutex.lock();
    return true;
}

bool LinuxCriticalSection::Leave()
{
    // Must run on the thread that entered; unlocking a mutex the thread does not own is undefined.
    mutex.unlock();
    return true;
}

// ---- LinuxUtils ----

bool LinuxUtils::ReportError(int32_t) { return false; }
void LinuxUtils::ShowWindow(plat::Window* window) { plat::ShowWindow(window, true); }
void LinuxUtils::HideWindow(plat::Window* window) { plat::ShowWindow(window, false); }
plat::Window* LinuxUtils::GetFocus() { return plat::GetFocus(); }
plat::Window* LinuxUtils::GetForegroundWindow() { return plat::GetForegroundWindow(); }
void LinuxUtils::SetForegroundWindow(plat::Window* window) { plat::SetForegroundWindow(window); }
void LinuxUtils::Invalidate(plat::Window* window, int32_t, int32_t) { plat::InvalidateWindow(window); }

void LinuxUtils::SetTimer(OSWindowObject* window, uintptr_t id, uint32_t milliseconds)
{
    if (window) plat::SetTimer(window->GetHwnd(), id, milliseconds);
}

void LinuxUtils::KillTimer(OSWindowObject* window, uintptr_t id)
{
    if (window) plat::KillTimer(window->GetHwnd(), id);
}

bool LinuxUtils::GetCursorPos(OSWindowObject* window, int32_t* x, int32_t* y)
{
    plat::Window* hwnd = window ? window->GetHwnd() : nullptr;
    int sx = 0, sy = 0;
    // A null or ended window and a failed cursor query all give -1, -1 and false. A cursor outside
    // the client area still gives true, so the result alone does not say that the cursor is over
    // the window.
    if (!plat::IsWindow(hwnd) || !plat::GetCursorPos(sx, sy)) {
        *x = -1;
        *y = -1;
        return false;
    }
    // Turns sx and sy into client coordinates in place; the height below is subtracted from to
    // make y count up from the bottom row. In a client area 600 high, platform row 10 becomes 600
    // - 10 - 1 = 589, and the lowest row, 599, becomes 0.
    plat::ScreenToClient(hwnd, sx, sy);
    *x = sx;
    *y = plat::GetClientRect(hwnd).Height() - sy - 1;
    return true;
}

intptr_t LinuxUtils::PostCommand(plat::Window* window, int32_t kind, int32_t id, intptr_t parameter)
{
    // Commands go out for kind 1 alone; another kind gives 0 with nothing posted.
    if (kind != 1) return 0;
    // The id passes through uint32_t so that a negative one is not sign-extended into a wider
    // WPARAM: -1 arrives as 4294967295. The result 1 says that the message was queued, not that it
    // was handled.
    return plat::PostMessage(window, plat::WM_COMMAND, static_cast<plat::WPARAM>(static_cast<uint32_t>(id)), parameter) ? 1 : 0;
}

intptr_t LinuxUtils::SendCommand(plat::Window* window, int32_t kind, int32_t id, intptr_t parameter)
{
    if (kind != 1) return 0;
    // Gives back the window's own answer, so a 0 may come from the handler as well as from the
    // kind test above.
    return plat::SendMessage(window, plat::WM_COMMAND, static_cast<plat::WPARAM>(static_cast<uint32_t>(id)), parameter);
}

intptr_t LinuxUtils::PostCommandTo(OSWindowObject* window, int32_t id, intptr_t parameter)
{
    // Without a window the command goes to the main window.
    return PostCommand(window ? window->GetHwnd() : MainWindowHandle(), 1, id, parameter);
}

intptr_t LinuxUtils::SendCommandTo(OSWindowObject* window, int32_t id, intptr_t parameter)
{
    return SendCommand(window ? window->GetHwnd() : MainWindowHandle(), 1, id, parameter);
}

namespace {

// Keeps the held-key flags from a message, as the main loop does, so that the
// modifier keys stay right while long operations pump messages. True when the
// message is a numeric-keypad digit going down, which stays untranslated.
bool TrackKeys(const plat::Message& msg)
{
    bool keypadDigit = false;
    int vk = static_cast<int>(msg.wParam);
    // Other keys fall through with no flag changed.
    auto set = [&](bool down) {
        if (vk == plat::VK_SHIFT) theKeyState.shift = down;
        else if (vk == plat::VK_CONTROL) theKeyState.ctrl = down;
        else if (vk == plat::VK_MENU) theKeyState.alt = down;
        else if (vk == plat::VK_SPACE) theKeyState.space = down;
    };
    switch (msg.message) {
    case plat::WM_KEYDOWN:
    case plat::WM_SYSKEYDOWN:
        set(true);
        // A digit going up is not reported, since no character is made from a key-up.
        keypadDigit = vk >= plat::VK_NUMPAD0 && vk <= plat::VK_NUMPAD9;
        break;
    case plat::WM_KEYUP:
    case plat::WM_SYSKEYUP:
        set(false);
        break;
    case plat::WM_KILLFOCUS:
        // After the focus is lost the key-up messages go elsewhere; without this a key let go
        // there would seem held for good.
        theKeyState.shift = theKeyState.ctrl = theKeyState.alt = theKeyState.space = false;
        break;
    default:
        break;
    }
    // Worked out again after each message, so it cannot drift from the two flags it is made of.
    theKeyState.ctrlAndShift = theKeyState.ctrl && theKeyState.shift;
    return keypadDigit;
}

void Handle(const plat::Message& msg)
{
    // Translation is what turns a key-down into a character message; a keypad digit skips it but
    // is still dispatched, so the window sees the key itself.
    if (!TrackKeys(msg)) plat::TranslateMessage(msg);
    plat::DispatchMessage(msg);
}

} // namespace

int32_t LinuxUtils::PumpMessages()
{
    int32_t count = 0;
    plat::Message msg;
    // Runs until the queue is empty, so messages that handlers post meanwhile are taken in the
    // same call. The count covers dispatched messages and leaves out the request to end.
    while (plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE)) {
        if (msg.message == plat::WM_QUIT) {
            // The main loop must still see the request to end.
            plat::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        Handle(msg);
        count++;
    }
    return count;
}

bool LinuxUtils::PumpKeyboardMessages()
{
    bool any = false;
    plat::Message msg;
    // Takes keyboard messages alone; paint, mouse and timer messages stay queued for the main
    // loop.
    while (plat::PeekMessage(msg, nullptr, plat::WM_KEYFIRST, plat::WM_KEYLAST, plat::PM_REMOVE)) {
        Handle(msg);
        any = true;
    }
    return any;
}

bool LinuxUtils::PumpMessageRange()
{
    bool any = false;
    plat::Message msg;
    // Window upkeep: focus, enable, text, paint, close, erase, colour and show messages.
    while (plat::PeekMessage(msg, nullptr, 7, 26, plat::PM_REMOVE)) {
        if (msg.message == plat::WM_QUIT) {
            // The range holds the request to end: the main loop must still see it.
            plat::PostQuitMessage(static_cast<int>(msg.wParam));
            break;
        }
        plat::TranslateMessage(msg);
        plat::DispatchMessage(msg);
        any = true;
    }
    return any;
}

void LinuxUtils::MoveWindow(plat::Window* window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint)
{
    plat::MoveWindow(window, x, y, width, height, repaint);
}

void LinuxUtils::ClampWindowPosition(int32_t* x, int32_t* y, int32_t width, int32_t)
{
    // Before the OS layer or its facts exist, a 1024 by 768 desktop at 0, 0 is assumed.
    const OSinfo* info = OS() ? OS()->info.get() : nullptr;
    int32_t left = info ? info->desktopLeft : 0, top = info ? info->desktopTop : 0;
    int32_t deskWidth = info ? info->desktopWidth : 1024, deskHeight = info ? info->desktopHeight : 768;
    // At least 50 pixels of the window's width stay on the desktop. Worked
    // in 64 bits: a width or place near the ends of the int range must not
    // wrap.
    const int64_t lowestX = int64_t{left} - width + 50, highestX = int64_t{left} + deskWidth - 50;
    const int64_t highestY = int64_t{top} + deskHeight - 100;
    // On a 1920 by 1080 desktop at 0, 0 a window 800 wide may have x from -750 to 1870 and y from
    // 0 to 980. The upper limits are applied last and so win where the two cross, as on a desktop
    // less than 100 high.
    int64_t newX = *x, newY = *y;
    if (newX < lowestX) newX = lowestX;
    if (newX > highestX) newX = highestX;
    if (newY < 0) newY = 0;
    if (newY > highestY) newY = highestY;
    *x = static_cast<int32_t>(std::clamp<int64_t>(newX, INT32_MIN, INT32_MAX));
    *y = static_cast<int32_t>(std::clamp<int64_t>(newY, INT32_MIN, INT32_MAX));
}

void LinuxUtils::Beep(int32_t frequency, int32_t duration) { plat::Beep(frequency, duration); }

OSThreadHandle LinuxUtils::StartThread(OSThreadRoutine routine, int32_t, void* argument)
{
    // The lambda copies the pointer, not what it points to: the argument must outlive the
    // routine's use of it.
    plat::Thread* thread = plat::StartThread([routine, argument] { routine(argument); });
    if (!thread) {
        ShowMessagef("Error %d creating render thread.", plat::LastThreadError());
        return 0;
    }
    // The handle is a running number from 1, not a platform thread, so it can be told from the 0
    // of a failure but gives no way to wait for the thread. It is atomic because several threads
    // may start others at once.
    static std::atomic<OSThreadHandle> next{1};
    // Workers report their end through their own shared counts; nobody joins them.
    plat::DetachThread(thread);
    return next++;
}

// Nothing here keeps the new object; it passes to the caller.
OScriticalSection* LinuxUtils::CreateCriticalSection() { return new LinuxCriticalSection; }
void LinuxUtils::Sleep(uint32_t milliseconds) { plat::Sleep(milliseconds); }
bool LinuxUtils::CheckHeap() { return true; }
bool LinuxUtils::TrackMouseLeave(plat::Window* window) { return plat::TrackMouseLeave(window); }
int32_t LinuxUtils::GetFileKind(const char* path) { return plat::GetFileKind(path); }
std::string LinuxUtils::GetEnvironmentVariable(const char* name) { return plat::GetEnv(name); }

namespace {
bool IsFolder(const std::string& path) { return plat::GetFileKind(path.c_str()) == plat::FILE_DIRECTORY; }
bool FolderReady(const std::string& path)
{
    // Our own folders are private to the user.
    return IsFolder(path) || plat::MakeFolder(path.c_str(), 0700);
}
} // namespace

// The cache folder (XDG_CACHE_HOME, else ~/.cache, else ~/temp), then "kestrix",
// then "temp" below it; each step falls back to the one before when it cannot
// be made. "./" when there is no usable home.
const char* LinuxUtils::GetTempDirectory()
{
    // Later calls return the stored text, so a change of the environment after the first call has
    // no effect and the pointer stays good while tempDirectory is unchanged.
    if (!tempDirectory.empty()) return tempDirectory.c_str();
    std::string base;
    std::string xdg = plat::GetEnv("XDG_CACHE_HOME");
    std::string home = plat::GetEnv("HOME");
    // A relative XDG_CACHE_HOME is passed over, as it would depend on the current folder.
    if (!xdg.empty() && xdg[0] == '/' && IsFolder(xdg)) base = xdg;
    else if (!home.empty() && IsFolder(home)) {
        if (IsFolder(home + "/.cache")) base = home + "/.cache";
        else if (IsFolder(home + "/temp")) base = home + "/temp";
    }
    if (base.empty()) {
        tempDirectory = "./";
        return tempDirectory.c_str();
    }
    while (base.size() > 1 && base.back() == '/') base.pop_back();
    // From "/var/cache/" the slash is stripped and the steps give "/var/cache/kestrix/temp/". The
    // result ends in a slash, so callers can append a file name directly.
    std::string result = base;
    std::string program = base + "/kestrix";
    if (FolderReady(program)) {
        result = program;
        if (FolderReady(program + "/temp")) result = program + "/temp";
    }
    tempDirectory = result + "/";
    return tempDirectory.c_str();
}

int32_t LinuxUtils::GetCurrentProcessId() { return plat::GetProcessId(); }
