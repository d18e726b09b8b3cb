// The OS layer: machine facts (OSinfo), window chores, message pumping, timers,
// threads, files and the environment (OSutils), and locks (OScriticalSection).
// One program-wide OScontainer holds one of each; it is made first at start-up.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

namespace plat {
struct Window;
}
class OSWindowObject;

// The operating-system kinds of the version table; 0 is any other system.
using OSKind = int32_t;

struct MonitorRecord {
    int32_t flags = 0;
    int32_t left = 0, top = 0, right = 0, bottom = 0;
};

// A system version as the version table reads it.
struct WindowsVersionRecord {
    int32_t major = 0, minor = 0, build = 0, platformId = 0;
    std::string servicePack;
};

class OSinfo {
public:
    OSinfo();
    virtual ~OSinfo() = default;
    virtual void GetComputerName() = 0;
    virtual void GetVersionText() = 0;
    virtual void GetWindowsVersion() = 0;
    virtual void GetMonitors() = 0;
    virtual void GetProcessor() = 0;
    virtual int32_t GetLocalTime() = 0;
    virtual void GetUserInfo() = 0;

    // Changes the OS name and rebuilds the version text.
    void SetOSName(const char* name);
    // Builds the version text from name, service pack, major, minor and build.
    void BuildVersionText();
    // Chooses kind and name from a version record by the version table.
    void ApplyWindowsVersion(const WindowsVersionRecord& record);

    std::string computerName = "UNKNOWN";
    OSKind osKind = 0;
    std::string osName = "Unknown";
    std::string servicePack;
    std::string versionText;
    int32_t majorVersion = 0, minorVersion = 0, buildNumber = 0, platformId = 0;
    bool isNT = false;
    int32_t monitorCount = 1;
    std::vector<MonitorRecord> monitors;
    int32_t desktopWidth = 1024, desktopHeight = 768;
    int32_t desktopLeft = 0, desktopTop = 0;
    int32_t processorCount = 0, processorType = 0, processorLevel = 0, processorRevision = 0;
    std::string processorArchitecture;
    std::string cpuText;
    int32_t year = 2021, month = 1, day = 5, dayOfWeek = 0;
    std::string userName;
    std::string profileDirectory;
    // Written by the OpenGL drawer when it reads the driver's version string.
    int32_t openGLMajor = 0, openGLMinor = 0;
};

class OScriticalSection {
public:
    virtual ~OScriticalSection() = default;
    virtual bool Enter() = 0;
    virtual bool Leave() = 0;
};

// A worker routine started by StartThread.
using OSThreadRoutine = unsigned (*)(void* argument);
// A started thread's handle; 0 when the start failed.
using OSThreadHandle = uintptr_t;

class OSutils {
public:
    virtual ~OSutils() = default;
    virtual bool ReportError(int32_t value) = 0;
    virtual void ShowWindow(plat::Window* window) = 0;
    virtual void HideWindow(plat::Window* window) = 0;
    virtual plat::Window* GetFocus() = 0;
    virtual plat::Window* GetForegroundWindow() = 0;
    virtual void SetForegroundWindow(plat::Window* window) = 0;
    virtual void Invalidate(plat::Window* window, int32_t unused1, int32_t unused2) = 0;
    virtual void SetTimer(OSWindowObject* window, uintptr_t id, uint32_t milliseconds) = 0;
    virtual void KillTimer(OSWindowObject* window, uintptr_t id) = 0;
    // Cursor in the window's client area, y counted from the bottom.
    virtual bool GetCursorPos(OSWindowObject* window, int32_t* x, int32_t* y) = 0;
    // Kind 1 posts (or sends) a command message; other kinds do nothing and give 0.
    virtual intptr_t PostCommand(plat::Window* window, int32_t kind, int32_t id, intptr_t parameter) = 0;
    virtual intptr_t SendCommand(plat::Window* window, int32_t kind, int32_t id, intptr_t parameter) = 0;
    // To the object's window; null means the main window.
    virtual intptr_t PostCommandTo(OSWindowObject* window, int32_t id, intptr_t parameter) = 0;
    virtual intptr_t SendCommandTo(OSWindowObject* window, int32_t id, intptr_t parameter) = 0;
    virtual int32_t PumpMessages() = 0;
    virtual bool PumpKeyboardMessages() = 0;
    virtual bool PumpMessageRange() = 0;
    virtual void MoveWindow(plat::Window* window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) = 0;
    virtual void ClampWindowPosition(int32_t* x, int32_t* y, int32_t width, int32_t unused) = 0;
    virtual void Beep(int32_t frequency, int32_t duration) = 0;
    virtual OSThreadHandle StartThread(OSThreadRoutine routine, int32_t unused, void* argument) = 0;
    virtual OScriticalSection* CreateCriticalSection() = 0; // owned by the caller
    virtual void Sleep(uint32_t milliseconds) = 0;
    virtual bool CheckHeap() = 0;
    virtual bool TrackMouseLeave(plat::Window* window) = 0;
    // 2 regular file, 3 directory, 4 character device, 0 missing or anything else.
    virtual int32_t GetFileKind(const char* path) = 0;
    // The value, or an empty text when unset.
    virtual std::string GetEnvironmentVariable(const char* name) = 0;
    // The program's temporary folder with a trailing '/'; computed once.
    virtual const char* GetTempDirectory() = 0;
    virtual int32_t GetCurrentProcessId() = 0;

protected:
    std::string tempDirectory; // computed on first use
};

class OScontainer {
public:
    OScontainer(std::unique_ptr<OSinfo> info, std::unique_ptr<OSutils> utils, std::unique_ptr<OScriticalSection> lock);
    virtual ~OScontainer() = default;

    std::unique_ptr<OSinfo> info;
    std::unique_ptr<OSutils> utils;
    std::unique_ptr<OScriticalSection> lock; // program-wide
};

// The one program-wide container (null before start-up made it).
OScontainer* OS();
// Makes the container with the Linux forms, replacing any earlier one.
OScontainer* CreateOSContainer();
void DestroyOSContainer();
