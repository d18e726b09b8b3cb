// The timeline panes under the views: the track window (one row per animated
// item), the sound window (sounds and phonemes) and the graph editor (key
// curves). This is the part the frame lays out and routes events to.
#pragma once

#include "anim/tracks/TimelineView.h"
#include "app/BaseWindow.h"
#include "app/SplitPane.h"

#include <cstdint>

// The track rows read the window's frames and rectangle and the row colours
// through its TimelineView side; it is the installed view while it exists.
class TrackWindow : public WindowObject, public TimelineView {
public:
    TrackWindow(plat::Window* window, TopLevelWindow* owner);
    ~TrackWindow() override;
    const char* GetClassName() const override { return "TrackWindow"; }
    // Places its rows and its split bar in the current rectangle.
    void UpdateLayout();

    bool HasTrackWindow() const override { return true; }
    uint32_t RowColour(int entry) const override;
    bool ShowFrameInSeconds() const override;
    Draw3D* RowDrawer() const override { return drawContext; }

    // Tells its split bar where the pointer is; true when that changed.
    bool UpdateBarHover(int x, int y)
    {
        (void)x;
        (void)y;
        return false;
    }

    void SetScreen(EditableScreen* screen) override { document = screen; }
    // A document is shown and its row is open: the grow bar may size the window.
    bool DocumentRowOpen() const { return document && !rootCollapsed; }
    // The label column: its split, which the sound window's follows.
    SplitPaneLayout* GetSplitLayout() override { return &split; }
    void SetSplitSize(int size) override { split.SetSize(size); }

    // The document shown, or null.
    EditableScreen* document = nullptr;
    // A document is shown whose root row is collapsed: one row high.
    bool rootCollapsed = false;
    // The root of the item tree exists and is expanded.
    bool itemTreeExpanded = false;
    SplitPaneLayout split{this};
};

class SoundWindow : public WindowObject {
public:
    SoundWindow(plat::Window* window, TopLevelWindow* owner) : WindowObject(window, owner) { name = "SoundWindow"; }
    const char* GetClassName() const override { return "SoundWindow"; }

    bool HasSounds() const { return soundCount > 0; }
    // The label column, kept as wide as the track window's.
    SplitPaneLayout* GetSplitLayout() override { return &split; }
    void SetSplitSize(int size) override { split.SetSize(size); }

    int32_t soundCount = 0;
    // 0, or 17 while the phoneme row shows.
    int32_t extraRowHeight = 0;
    SplitPaneLayout split{this};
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
