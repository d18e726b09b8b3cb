// Window objects as the OS layer sees them: each is bound to one OS window.
// The shell's window family derives from this, so timers, cursor positions
// and commands reach a window object without the OS layer knowing the shell.
#pragma once

namespace plat {
struct Window;
}

class OSWindowObject {
public:
    virtual ~OSWindowObject() = default;
    virtual plat::Window* GetHwnd() const = 0;
};

// The main window object and its handle; null until the main window exists.
// Commands sent to no particular window go to it.
extern OSWindowObject* theMainWindow;
plat::Window* MainWindowHandle();
