#include "edit/EditFigure.h"

#include "app/GraphicsWindow.h"
#include "app/ProgramSwitches.h"
#include "draw/Draw3D.h"
#include "edit/EditKxViews.h"
#include "model/EditableScreen.h"

EditFigure::EditFigure() {}

void EditFigure::Activate()
{
    EnterMode();
    ShowToolbar(toolbarScheme < 0 ? 0 : toolbarScheme);
    UpdateCaption();
}

void EditFigure::Deactivate()
{
    LeaveMode();
}

void EditFigure::ShowToolbar(int32_t scheme)
{
    toolbarScheme = scheme;
    toolbarLarge = 0;
    redrawToolWindow = true;
}

void EditFigure::DrawWireView(Draw3D* drawer, ViewPane* pane)
{
    if (!drawer || !pane) return;
    BeginPaneFrame(drawer, pane, kViewBackground);
    if (GuiOptions.showGrid) DrawViewGrid(drawer, pane, 0.0f);
    drawer->EndFrame();
    DrawViewOverlay(drawer, pane);
}

void EditFigure::DrawShadedView(Draw3D* drawer, ViewPane* pane)
{
    DrawWireView(drawer, pane);
}

int32_t EditFigure::HandleCommand(WinEvent* event, ViewPane* pane)
{
    const int32_t result = EditKx::HandleCommand(event, pane);
    ApplyRefreshFlags();
    return result;
}

void EditFigure::SetFigure(EditableScreen* document)
{
    figure = document;
    // The caption is the current editor's.
    if (theGraphicsWindow && theGraphicsWindow->currentEditor == this) UpdateCaption();
}

void EditFigure::SetScreenFlag(bool flag)
{
    if (!figure || figure->modified == flag) return;
    figure->SetModified(flag);
    UpdateCaption();
}
