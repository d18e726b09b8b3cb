#include "edit/EditScene.h"

#include "app/GraphicsWindow.h"
#include "app/ProgramSwitches.h"
#include "draw/Draw3D.h"
#include "edit/EditKxViews.h"
#include "model/Clipboard.h"
#include "model/EditableScreen.h"

EditScene::EditScene() {}

void EditScene::Activate()
{
    EnterMode();
    ShowToolbar(toolbarScheme < 0 ? 0 : toolbarScheme);
    UpdateCaption();
}

void EditScene::Deactivate()
{
    LeaveMode();
}

void EditScene::ShowToolbar(int32_t scheme)
{
    toolbarScheme = scheme;
    toolbarLarge = 0;
    redrawToolWindow = true;
}

void EditScene::DrawWireView(Draw3D* drawer, ViewPane* pane)
{
    if (!drawer || !pane) return;
    BeginPaneFrame(drawer, pane, kViewBackground);
    if (GuiOptions.showGrid) DrawViewGrid(drawer, pane, 0.0f);
    drawer->EndFrame();
    DrawViewOverlay(drawer, pane);
}

void EditScene::DrawShadedView(Draw3D* drawer, ViewPane* pane)
{
    DrawWireView(drawer, pane);
}

int32_t EditScene::HandleCommand(WinEvent* event, ViewPane* pane)
{
    const int32_t result = EditKx::HandleCommand(event, pane);
    ApplyRefreshFlags();
    return result;
}

void EditScene::SetScene(EditableScreen* document)
{
    scene = document;
    // The caption is the current editor's.
    if (theGraphicsWindow && theGraphicsWindow->currentEditor == this) UpdateCaption();
}

void EditScene::SetScreenFlag(bool flag)
{
    if (!scene || scene->modified == flag) return;
    scene->SetModified(flag);
    UpdateCaption();
}

Clipboard* EditScene::GetClipboard()
{
    return theKeyframeClipboard;
}

int32_t EditScene::GetFrameLimit() const
{
    return scene ? scene->GetFrameCount() : kNoFrameLimit;
}
