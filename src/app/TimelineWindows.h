// The timeline panes under the views: the track window (one row per animated
// item), the sound window (sounds and phonemes) and the graph editor (key
// curves). This is the part the frame lays out and routes events to.
#pragma once

#include "app/BaseWindow.h"

#include <cstdint>

class TrackWindow : public WindowObject {
public:
    TrackWindow(plat::Window* window, TopLevelWindow* owner) : WindowObject(window, owner) { name = "TrackWindow"; }
    const char* GetClassName() const override { return "TrackWindow"; }
    // Places its rows and its split bar in the current rectangle.
    void UpdateLayout() {}
    // Tells its split bar where the pointer is; true when that changed.
    bool UpdateBarHover(int x, int y)
    {
        (void)x;
        (void)y;
        return false;
    }

    // A document is shown whose root row is collapsed: one row high.
    bool rootCollapsed = false;
    // The root of the item tree exists and is expanded.
    bool itemTreeExpanded = false;
};

class SoundWindow : public WindowObject {
public:
    SoundWindow(plat::Window* window, TopLevelWindow* owner) : WindowObject(window, owner) { name = "SoundWindow"; }
    const char* GetClassName() const override { return "SoundWindow"; }

    bool HasSounds() const { return soundCount > 0; }
    int32_t soundCount = 0;
    // 0, or 17 while the phoneme row shows.
    int32_t extraRowHeight = 0;
};

class NewTrackWindow : public WindowObject {
public:
    NewTrackWindow(plat::Window* window, TopLevelWindow* owner) : WindowObject(window, owner) { name = "GraphEditor"; }
    const char* GetClassName() const override { return "GraphEditor"; }
    bool UpdateBarHover(int x, int y)
    {
        (void)x;
        (void)y;
        return false;
    }
};
