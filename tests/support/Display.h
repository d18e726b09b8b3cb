// For the suites that run the toolkit on a real X display (./test.sh gives
// them Xvfb): the check that a display is there, and the loop that lets the
// program and the toolkit run while a test waits.
#pragma once

#include "platform/Backend.h"
#include "platform/DialogTemplate.h"
#include "platform/Platform.h"
#include "platform/fltk/FltkBackend.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <thread>

// In a test or its SetUp: skips it without a display, or fails it when
// KX_REQUIRE_DISPLAY=1 promised one.
#define KX_SKIP_WITHOUT_DISPLAY()                                                                            \
    do {                                                                                                     \
        const char* kxDisplay = std::getenv("DISPLAY");                                                      \
        if (!kxDisplay || !*kxDisplay) {                                                                     \
            const char* kxRequire = std::getenv("KX_REQUIRE_DISPLAY");                                       \
            if (kxRequire && std::string(kxRequire) == "1") FAIL() << "no DISPLAY, though KX_REQUIRE_DISPLAY=1"; \
            GTEST_SKIP() << "no X display";                                                                  \
        }                                                                                                    \
    } while (0)

// Gives the keyboard back to whichever window the pointer is in, as a fresh
// X server does. A test that focused one of its windows leaves the focus on
// the root window once that window is gone, and there a menu closed by the
// toolkit hands the keys to nobody: every display test starts from the
// server's own default, whatever ran before it.
void ResetDisplayFocus();

// Runs a shell command line (xdotool, import) and gives its status.
inline int Shell(const std::string& command) { return std::system(command.c_str()); }

// Opens the toolkit's back end on the display and makes it the program's,
// with this thread as the interface thread and an empty queue; null when the
// display does not open.
inline plat::Backend* InstallDisplayBackend()
{
    plat::Backend* backend = plat::FltkBackendIfDisplay();
    if (!backend) return nullptr;
    ResetDisplayFocus();
    plat::SetUIThread();
    plat::InstallBackend(backend);
    plat::ResetQueue();
    return backend;
}

// Translates and dispatches our messages and runs the toolkit until done()
// or the time is up; whether done() held.
inline bool PumpUntil(const std::function<bool()>& done, int ms = 5000)
{
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(ms);
    while (std::chrono::steady_clock::now() < end) {
        plat::Message msg;
        while (plat::PeekMessage(msg, nullptr, 0, 0, plat::PM_REMOVE)) {
            plat::TranslateMessage(msg);
            plat::DispatchMessage(msg);
        }
        if (done()) return true;
        plat::CurrentBackend().PumpToolkitEvents(true, 10);
    }
    return done();
}

// With KX_SCREENSHOT_DIR set, the shell command that takes a screenshot of the
// X server under that name, for people to look at what the tests drove.
inline std::string ScreenshotCommand(const std::string& name)
{
    const char* dir = std::getenv("KX_SCREENSHOT_DIR");
    if (!dir || !*dir) return "true";
    return std::string("import -window root '") + dir + "/" + name + ".png'";
}

// A user's shell commands (xdotool) on another thread while this thread runs a
// modal loop. Should the loop still run a while after the commands (a key
// that came before the window could take it), Escape is pressed until it ends:
// the test then fails on the answer instead of hanging the suite.
class ScriptedUser {
public:
    ScriptedUser(int delayMs, std::string command, int rescueAfterMs = 15000)
        : thread([this, delayMs, command, rescueAfterMs] {
              std::this_thread::sleep_for(std::chrono::milliseconds(delayMs));
              (void)std::system(command.c_str());
              ran = true;
              const auto rescue = std::chrono::steady_clock::now() + std::chrono::milliseconds(rescueAfterMs);
              while (!finished) {
                  if (std::chrono::steady_clock::now() > rescue) {
                      (void)std::system("xdotool key Escape");
                      std::this_thread::sleep_for(std::chrono::milliseconds(900));
                  }
                  std::this_thread::sleep_for(std::chrono::milliseconds(100));
              }
          })
    {
    }
    ~ScriptedUser() { Finish(); }
    ScriptedUser(const ScriptedUser&) = delete;
    ScriptedUser& operator=(const ScriptedUser&) = delete;

    // Whether the commands have run to their end.
    bool Ran() const { return ran; }

    // The modal loop is over: waits for the commands to end.
    void Finish()
    {
        finished = true;
        if (thread.joinable()) thread.join();
    }

private:
    std::atomic<bool> finished{false};
    std::atomic<bool> ran{false};
    std::thread thread;
};

// The shell words that wait (ten seconds at most) until the toolkit shows
// this many popup menus, unnamed windows of its own.
inline std::string PopupMenuCount()
{
    return "$(xwininfo -root -children | grep '(has no name): ()' | grep -vc ' 1x1+')";
}

inline std::string WaitForPopupMenus(int count = 1)
{
    return "for i in $(seq 100); do [ " + PopupMenuCount() + " -ge " + std::to_string(count) +
           " ] && break; sleep 0.1; done";
}

// Shell words that press a key while a popup menu shows, again each half
// second until it closes: on a loaded server the menu can be mapped before it
// takes the keyboard, and a person would press again.
inline std::string KeyWhilePopupMenuShows(const std::string& key)
{
    return "for i in $(seq 20); do [ " + PopupMenuCount() + " -ge 1 ] || break; xdotool key " + key +
           "; sleep 0.5; done";
}

// xdotool words that click a control of the dialog found first (as %1): the
// middle of the control, or the box at the left of a check box or radio
// button. Nothing but a space for an id the template does not hold.
inline std::string ClickOnControl(const char* templateName, int id)
{
    const plat::DialogTemplate* t = plat::FindDialogTemplate(templateName);
    if (!t) return " ";
    const plat::DialogLayout layout = plat::LayoutDialog(*t);
    for (size_t i = 0; i < t->controls.size(); i++) {
        if (t->controls[i].id != id) continue;
        const plat::Rect& r = layout.controls[i];
        const bool box = t->controls[i].kind == plat::ControlKind::CheckBox ||
                         t->controls[i].kind == plat::ControlKind::RadioButton;
        const int x = box ? r.left + 8 : (r.left + r.right) / 2;
        const int y = (r.top + r.bottom) / 2;
        return " mousemove --window %1 --sync " + std::to_string(x) + " " + std::to_string(y) + " click 1";
    }
    return " ";
}

// The shell command that puts the pointer into the first window the xdotool
// search words find, at (x, y) of its own: with no window manager the window
// under the pointer has the keyboard, so keys typed next by a separate
// xdotool (naming no window) reach it. Focusing the window or sending keys to
// it instead leaves the server so that the next program's windows take no
// input.
inline std::string PointInto(const std::string& search, int x = 12, int y = 12)
{
    return "timeout 10 xdotool search " + search + " mousemove --window %1 --sync " + std::to_string(x) + " " +
           std::to_string(y) + " >/dev/null 2>&1";
}

// The shell command that waits (ten seconds at most) for the window with
// that exact caption and names it.
inline std::string FindWindowWithCaption(const char* caption)
{
    return "timeout 10 xdotool search --sync --onlyvisible --name '^" + std::string(caption) + "$'";
}
