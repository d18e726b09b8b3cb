// The Linux forms of the OS layer's interfaces, on the platform layer.
#pragma once

#include "foundation/OSLayer.h"

#include <mutex>

// Fills the fields it inherits from OSinfo with copies of the platform's answers. They show the
// moment of the call: a monitor plugged in later, or the passing of midnight, is seen after the
// matching getter runs again.
class LinuxInfo : public OSinfo {
public:
    LinuxInfo(); // reads every fact once, in the order of the getters below
    void GetComputerName() override;
    void GetVersionText() override;
    void GetWindowsVersion() override;
    void GetMonitors() override;
    void GetProcessor() override;
    int32_t GetLocalTime() override;
    void GetUserInfo() override;
};

// A lock that its holder may take again, so guarded code can call other code guarded by the same
// section.
class LinuxCriticalSection : public OScriticalSection {
public:
    bool Enter() override;
    bool Leave() override;

private:
    std::recursive_mutex mutex;
};

// Mostly thin forwards to the platform layer. What it adds is the bookkeeping around them: null
// windows, held keys, bottom-up cursor rows and the kept temp folder.
class LinuxUtils : public OSutils {
public:
    bool ReportError(int32_t value) override;
    void ShowWindow(plat::Window* window) override;
    void HideWindow(plat::Window* window) override;
    plat::Window* GetFocus() override;
    plat::Window* GetForegroundWindow() override;
    void SetForegroundWindow(plat::Window* window) override;
    void Invalidate(plat::Window* window, int32_t unused1, int32_t unused2) override;
    void SetTimer(OSWindowObject* window, uintptr_t id, uint32_t milliseconds) override;
    void KillTimer(OSWindowObject* window, uintptr_t id) override;
    bool GetCursorPos(OSWindowObject* window, int32_t* x, int32_t* y) override;
    intptr_t PostCommand(plat::Window* window, int32_t kind, int32_t id, intptr_t parameter) override;
    intptr_t SendCommand(plat::Window* window, int32_t kind, int32_t id, intptr_t parameter) override;
    intptr_t PostCommandTo(OSWindowObject* window, int32_t id, intptr_t parameter) override;
    intptr_t SendCommandTo(OSWindowObject* window, int32_t id, intptr_t parameter) override;
    // The pumps run window handlers inside the call, so the caller's own state may have changed
    // when they return.
    int32_t PumpMessages() override;
    bool PumpKeyboardMessages() override;
    bool PumpMessageRange() override;
    void MoveWindow(plat::Window* window, int32_t x, int32_t y, int32_t width, int32_t height, bool repaint) override;
    // Both coordinates are read and then overwritten with the clamped place; the window itself is
    // not moved.
    void ClampWindowPosition(int32_t* x, int32_t* y, int32_t width, int32_t unused) override;
    void Beep(int32_t frequency, int32_t duration) override;
    OSThreadHandle StartThread(OSThreadRoutine routine, int32_t unused, void* argument) override;
    OScriticalSection* CreateCriticalSection() override;
    void Sleep(uint32_t milliseconds) override;
    bool CheckHeap() override;
    bool TrackMouseLeave(plat::Window* window) override;
    int32_t GetFileKind(const char* path) override;
    std::string GetEnvironmentVariable(const char* name) override;
    const char* GetTempDirectory() override;
    int32_t GetCurrentProcessId() override;
};
