// A toolbar pane: the tool toolbar (a column at the frame's left edge, the
// current editor's buttons) or the global toolbar (a row along the top). This
// is the part the frame lays out and draws; the buttons themselves come with
// the editors and the global toolbar's builder.
#pragma once

#include "app/BaseWindow.h"

#include <cstdint>

class ToolbarWindow : public WindowObject {
public:
    ToolbarWindow(plat::Window* window, TopLevelWindow* owner, int32_t global)
        : WindowObject(window, owner), global(global)
    {
        name = global ? "GlobalToolbar" : "ToolToolbar";
    }

    const char* GetClassName() const override { return "ToolbarWindow"; }
    // Places the buttons in the current rectangle.
    void Layout() {}
    void DrawButtons(Draw3D* context) { Draw(context, 0); }

    int32_t global = 0;
    // Width at which buttons wrap; also the tool column's width.
    int32_t wrapWidth = 25;
    // Height the frame gives a horizontal toolbar.
    int32_t barHeight = 26;
    int32_t scroll = 0;
    bool rightClicksAllowed = false;
};
