// The 3D area of the main window: one to four view panes and the eight
// editors, one of them current, which get the area's events.
#pragma once

#include "app/BaseWindow.h"

class GraphicsWindow : public WindowObject {
public:
    GraphicsWindow(plat::Window* window, TopLevelWindow* owner) : WindowObject(window, owner) { name = "GraphicsWindow"; }

    const char* GetClassName() const override { return "GraphicsWindow"; }
};
