// The root of the window-object family: one OS window bound to the program's
// object. The window framework grows this class; the OS layer needs only the handle.
#pragma once

#include "platform/Window.h"

class BaseWindow {
public:
    BaseWindow() = default;
    explicit BaseWindow(plat::Window* window) : hwnd(window) {}
    virtual ~BaseWindow() = default;

    plat::Window* GetHwnd() const { return hwnd; }
    void SetHwnd(plat::Window* window) { hwnd = window; }

protected:
    plat::Window* hwnd = nullptr;
};
