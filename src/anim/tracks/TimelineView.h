// TimelineView: what the track rows read of the track window and the shell's
// settings. The shell's TrackWindow derives from it, keeps the fields current
// and installs itself in theTimelineView while it exists; without one, the
// base stands for a window of no rows, and RedrawChangedRows draws nothing.
#pragma once

#include "draw/Draw3D.h"
#include "foundation/Installed.h"

#include <cstdint>

class TimelineView {
public:
    virtual ~TimelineView() = default;

    // Whether the frame shows a track window the rows can be drawn into.
    virtual bool HasTrackWindow() const { return false; }
    // The current interface colour of entry 21..28 (the row colours), 0xBBGGRR.
    virtual uint32_t RowColour(int entry) const;
    // "GUI.ShowFrameInSeconds": frame labels in seconds.
    virtual bool ShowFrameInSeconds() const { return false; }
    // The drawer that RedrawChangedRows draws with; null: none.
    virtual Draw3D* RowDrawer() const { return nullptr; }

    DrawRect rect;             // the window in its own pixels, y counting upward
    int32_t labelWidth = 175;  // the label column left of the frames
    int32_t firstVisibleFrame = 0;
    int32_t lastVisibleFrame = 0;
    int32_t currentFrame = 0;
};
extern Installed<TimelineView> theTimelineView;

// Frames per second the rows are drawn at: the current project's, else the
// "Movie.FrameRate" setting.
int32_t TimelineFrameRate();
