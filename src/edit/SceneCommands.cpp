// The scene editor's command table and its deferred refresh.
#include "edit/EditScene.h"

#include "anim/scene/Scene.h"
#include "app/FrameWindow.h"
#include "app/PaneWindows.h"
#include "app/StatusWindow.h"
#include "app/TimelineWindows.h"

int32_t EditScene::HandleCommand(WinEvent* event, ViewPane* pane)
{
    // The time slider moved the scene's frame: the track window follows.
    if (event && event->kind == WE_COMMAND && event->code == kFrameChangedCommand) {
        TrackWindow* track = theFrame ? theFrame->track() : nullptr;
        if (!track || !scene) return 1;
        const int32_t frame = scene->GetCurrentFrame();
        track->ShowFrame(frame);
        if (TimeSliderWindow* slider = theFrame->timeSlider()) slider->SetFrame(frame);
        theFrame->DrawTimeSliderWindow();
        if (StatusWindow* status = theFrame->GetStatusWindow()) {
            status->frame = frame;
            status->frameShown = true;
            theFrame->DrawStatusWindow();
        }
        return 1;
    }
    return StandInEditor::HandleCommand(event, pane);
}
