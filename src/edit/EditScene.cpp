#include "edit/EditScene.h"

#include "edit/GraphicsWindow.h"
#include "foundation/ProgramSwitches.h"
#include "draw/Draw3D.h"
#include "edit/EditKxViews.h"
#include "anim/scene/Clipboards.h"
#include "model/EditableScreen.h"

EditScene::EditScene()
{
    viewGrid = true;
}

void EditScene::Activate()
{
    ActivateDocument();
}

void EditScene::Deactivate()
{
    LeaveMode();
}

void EditScene::SetScene(EditableScreen* document)
{
    scene = document;
    DocumentChanged();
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
