// The smaller panes of the frame, as far as the frame lays them out, routes
// events to them and draws them: the browser at the right, the material list
// at the left, the grow bar above the timeline panes, the time slider, and the
// two top-level windows the frame keeps (the item list and the floating
// container).
#pragma once

#include "app/BaseWindow.h"
#include "app/MaterialPane.h"

#include <cstdint>

class Draw3D;

class BrowserWindow : public WindowObject {
public:
    BrowserWindow(plat::Window* window, TopLevelWindow* owner) : WindowObject(window, owner) { name = "Browser"; }
    const char* GetClassName() const override { return "BrowserWindow"; }
    // The width the frame's layout gives the pane at the right of the views.
    int32_t paneWidth = 100;
    TopLevelWindow* frame = nullptr;
};

class GrowWindow : public WindowObject {
public:
    GrowWindow(plat::Window* window, TopLevelWindow* owner) : WindowObject(window, owner)
    {
        name = "Grow";
        fixedHeight = true;
    }
    const char* GetClassName() const override { return "GrowWindow"; }
    // The track height and its limits, written by the frame's layout.
    void SetLimits(int32_t minimum, int32_t maximum, int32_t value)
    {
        minimumValue = minimum;
        maximumValue = maximum;
        current = value;
    }
    // Whether (x, y) lies on the bar; true when that changed.
    bool SetHover(int x, int y)
    {
        const bool now = ContainsPoint(x, y);
        if (now == hovered) return false;
        hovered = now;
        Invalidate(nullptr);
        return true;
    }

    int32_t current = 20, minimumValue = 20, maximumValue = 200;
    bool hovered = false;
};

class TimeSliderWindow : public WindowObject {
public:
    TimeSliderWindow(plat::Window* window, TopLevelWindow* owner) : WindowObject(window, owner)
    {
        name = "TimeSlider";
        fixedHeight = true;
    }
    const char* GetClassName() const override { return "TimeSliderWindow"; }
    // The bar's range from the first to the last frame, and its value.
    void UpdateRange(int32_t currentFrame)
    {
        if (lastFrame < firstFrame) lastFrame = firstFrame + 1;
        value = currentFrame < firstFrame ? firstFrame : currentFrame > lastFrame ? lastFrame : currentFrame;
    }
    void Layout() {}

    int32_t firstFrame = 0, lastFrame = 100, value = 0;
};

class ItemListWindow : public TopLevelWindow {
public:
    explicit ItemListWindow(plat::Window* window) : TopLevelWindow(window) { name = "ItemList"; }
    const char* GetClassName() const override { return "ItemListWindow"; }
};

class ContainerWindow : public TopLevelWindow {
public:
    explicit ContainerWindow(plat::Window* window) : TopLevelWindow(window) { name = "ContainerWindow"; }
    const char* GetClassName() const override { return "ContainerWindow"; }
    // Tells the container's split bars where the pointer is; true when a
    // bar's hover state changed.
    bool UpdateBarHover(plat::Window* window, int x, int y)
    {
        (void)window;
        (void)x;
        (void)y;
        return false;
    }
};
