#include "edit/EditScene.h"

#include "edit/GraphicsWindow.h"
#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/PaneWindows.h"
#include "foundation/ProgramSwitches.h"
#include "draw/Draw3D.h"
#include "edit/EditKxViews.h"
#include "anim/scene/Clipboards.h"
#include "anim/scene/Scene.h"
#include "app/TimelineWindows.h"
#include "model/EditableScreen.h"
#include "model/Project.h"

namespace {

// The scene whose rows the track window lays out (its row layout is a plain
// function).
Scene* theShownScene = nullptr;

void LayOutShownScene(TrackWindow*)
{
    if (theShownScene) theShownScene->LayoutTrackRows();
}

// The track window shows the scene's rows, or none.
void ShowSceneRows(Scene* shown)
{
    theShownScene = shown;
    TrackWindow* track = theFrame ? theFrame->track() : nullptr;
    if (!track) return;
    track->rowLayout = shown ? LayOutShownScene : nullptr;
    track->SetScreen(shown);
    if (shown) shown->RefreshRows();
    track->SetLabelRoot(shown ? &shown->itemRow : nullptr);
    track->SetTrack(shown ? &shown->sceneTrack : nullptr);
}

} // namespace

EditScene::EditScene()
{
    viewGrid = true;
}

void EditScene::Activate()
{
    // The project's current scene is the one edited; a project without one
    // gets a new one.
    EditableScreen* document = scene;
    if (project) {
        if (!document) document = project->currentScene;
        if (!document) {
            // Made for the editor, not by the user: the project is no more
            // changed than it was.
            const bool modified = project->modified, fresh = project->fresh, autosave = project->autosavePending;
            document = project->NewScene();
            if (document) document->ClearModified();
            project->modified = modified;
            project->fresh = fresh;
            project->autosavePending = autosave;
        }
    }
    SetScene(document);
    ShowSceneRows(scene && scene->GetScreenKind() == SCREEN_SCENE ? static_cast<Scene*>(scene) : nullptr);
    ActivateDocument();
    // The time slider shows this document's frames.
    if (TimeSliderWindow* slider = theFrame ? theFrame->timeSlider() : nullptr) slider->ShowDocument(scene);
    ShowSounds();
}

void EditScene::ShowSounds()
{
    SoundWindow* window = theFrame ? theFrame->sound() : nullptr;
    if (!window) return;
    auto* shown = dynamic_cast<Scene*>(scene);
    if (window->scene != shown) window->SetScene(shown);
    else if (shown) shown->UpdateSoundWindow();
    if (shown) window->SetCurrentFrame(shown->currentFrame);
}


int32_t EditScene::HandleCommand(WinEvent* event, ViewPane* pane)
{
    // The time slider moved the scene's frame: the track window follows.
    if (event && event->kind == WE_COMMAND && event->code == kFrameChangedCommand) {
        TrackWindow* track = theFrame ? theFrame->track() : nullptr;
        if (!track || !scene || theShownScene != scene) return 1;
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

void EditScene::Deactivate()
{
    ShowSceneRows(nullptr);
    // The floating panes come back into the frame with the editor's end.
    if (theFrame) theFrame->UpdateFloatingWindowFor(nullptr);
    LeaveMode();
}

void EditScene::SetScene(EditableScreen* document)
{
    // A scene that goes (closed with its project) is shown no longer.
    if (theShownScene && theShownScene != document) ShowSceneRows(nullptr);
    scene = document;
    if (project && document) project->SelectScene(document);
    DocumentChanged();
    ShowSounds();
    if (theFrame && theGraphicsWindow && theGraphicsWindow->currentEditor == this)
        theFrame->UpdateFloatingWindowFor(scene);
}

void EditScene::SetScreenFlag(bool flag)
{
    SetDocumentFlag(scene, flag);
}

Clipboard* EditScene::GetClipboard()
{
    return theKeyframeClipboard;
}

int32_t EditScene::GetFrameLimit() const
{
    return scene ? scene->GetFrameCount() : kNoFrameLimit;
}
