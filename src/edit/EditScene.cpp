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

EditScene::EditScene()
{
    viewGrid = true;
}

void EditScene::Activate()
{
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

void EditScene::Deactivate()
{
    LeaveMode();
}

void EditScene::SetScene(EditableScreen* document)
{
    scene = document;
    DocumentChanged();
    ShowSounds();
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
