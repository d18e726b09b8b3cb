#include "app/TimelineWindows.h"

#include "app/GuiColors.h"
#include "app/Settings.h"

TrackWindow::TrackWindow(plat::Window* window, TopLevelWindow* owner) : WindowObject(window, owner)
{
    name = "TrackWindow";
    theTimelineView.Install(this);
}

TrackWindow::~TrackWindow()
{
    if (theTimelineView.Get() == this) theTimelineView.Install(nullptr);
}

void TrackWindow::UpdateLayout() { rect = {0, 0, right - left, top - bottom}; }

uint32_t TrackWindow::RowColour(int entry) const { return GuiColor(entry); }

bool TrackWindow::ShowFrameInSeconds() const { return theSettings.showFrameInSeconds; }
