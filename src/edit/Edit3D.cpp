/*
 * Switches the object editor in and out, draws its panes and tracks the open document. Activation
 * enters the mode before choosing a toolbar, and a change of document or of its modified flag
 * refreshes the caption.
 */
#include "edit/Edit3D.h"

#include "app/ProgramSwitches.h"
#include "draw/Draw3D.h"
#include "edit/EditKxViews.h"
#include "model/EditableScreen.h"
#include "model/Project.h"
#include "render/Renderer.h"

Edit3D::Edit3D() {
    primitiveKind = 12;
}

void Edit3D::Activate()
{
    EnterMode();
    LaunchRenderDisplayFlag = true;
    // A negative scheme means none was chosen yet, so -1 shows toolbar 0.
    ShowToolbar(toolbarScheme < 0 ? 0 : toolbarScheme);
    UpdateCaption();
}

void Edit3D::Deactivate()
{
    LeaveMode();
}

void Edit3D::ShowToolbar(int32_t scheme)
{
    toolbarScheme = scheme;
    toolbarLarge = 0;
    redrawToolWindow = true;
}

void Edit3D::DrawWireView(Draw3D* drawer, ViewPane* pane)
{
    if (!drawer || !pane) return;
    BeginPaneFrame(drawer, pane, kViewBackground);
    if (GuiOptions.showGrid) DrawViewGrid(drawer, pane, 0.0f);
    drawer->EndFrame();
    // The overlay goes on after EndFrame, over the finished frame.
    DrawViewOverlay(drawer, pane);
}

void Edit3D::DrawShadedView(Draw3D* drawer, ViewPane* pane)
{
    DrawWireView(drawer, pane);
}

int32_t Edit3D::HandleCommand(WinEvent* event, ViewPane* pane)
{
    const int32_t result = EditKx::HandleCommand(event, pane);
    // Applied after the command, so refreshes it requested take effect before returning.
    ApplyRefreshFlags();
    return result;
}

void Edit3D::SetObject(EditableScreen* document)
{
    object = document;
    if (project && document) project->currentObject = document;
    SetStatusLeft("");
    SetStatusRight("");
    UpdateCaption();
}

void Edit3D::SetScreenFlag(bool flag)
{
    // An unchanged flag returns early and leaves the caption alone.
    if (!object || object->modified == flag) return;
    object->SetModified(flag);
    UpdateCaption();
}
