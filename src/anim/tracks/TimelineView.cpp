#include "anim/tracks/TimelineView.h"

#include "model/Project.h"

Installed<TimelineView> theTimelineView;

uint32_t TimelineView::RowColour(int entry) const
{
    // The dark scheme's row colours, for rows drawn before the shell is up.
    static constexpr uint32_t kRows[8] = {0x4D4D4D, 0x666666, 0x7F7F7F, 0xB2B2B2,
                                          0x999999, 0x000000, 0x242424, 0xB0B000};
    return entry >= 21 && entry <= 28 ? kRows[entry - 21] : 0;
}

int32_t TimelineFrameRate()
{
    return CurrentProject ? CurrentProject->frameRate : ProjectSettings.frameRate;
}
