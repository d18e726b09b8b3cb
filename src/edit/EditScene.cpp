#include "edit/EditScene.h"

#include "edit/GraphicsWindow.h"
#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/PaneWindows.h"
#include "foundation/ProgramSwitches.h"
#include "draw/Draw3D.h"
#include "edit/EditKxViews.h"
#include "anim/scene/Clipboards.h"
#include "model/EditableScreen.h"
#include "model/Project.h"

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
    ActivateDocument();
    // The time slider shows this document's frames.
    if (TimeSliderWindow* slider = theFrame ? theFrame->timeSlider() : nullptr) slider->ShowDocument(scene);
}

void EditScene::Deactivate()
{
    // The floating panes come back into the frame with the editor's end.
    if (theFrame) theFrame->UpdateFloatingWindowFor(nullptr);
    LeaveMode();
}

void EditScene::SetScene(EditableScreen* document)
{
    scene = document;
    if (project && document) project->SelectScene(document);
    DocumentChanged();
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
