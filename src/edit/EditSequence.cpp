#include "edit/EditSequence.h"

#include "app/GraphicsWindow.h"
#include "app/ProgramSwitches.h"
#include "draw/Draw3D.h"
#include "edit/EditKxViews.h"
#include "model/Clipboard.h"
#include "model/EditableScreen.h"

EditSequence::EditSequence() {}

void EditSequence::Activate()
{
    EnterMode();
    ShowToolbar(toolbarScheme < 0 ? 0 : toolbarScheme);
    UpdateCaption();
}

void EditSequence::Deactivate()
{
    LeaveMode();
}

void EditSequence::ShowToolbar(int32_t scheme)
{
    toolbarScheme = scheme;
    toolbarLarge = 0;
    redrawToolWindow = true;
}

void EditSequence::DrawWireView(Draw3D* drawer, ViewPane* pane)
{
    if (!drawer || !pane) return;
    BeginPaneFrame(drawer, pane, kViewBackground);
    if (GuiOptions.showGrid) DrawViewGrid(drawer, pane, 0.0f);
    drawer->EndFrame();
    DrawViewOverlay(drawer, pane);
}

void EditSequence::DrawShadedView(Draw3D* drawer, ViewPane* pane)
{
    DrawWireView(drawer, pane);
}

int32_t EditSequence::HandleCommand(WinEvent* event, ViewPane* pane)
{
    const int32_t result = EditKx::HandleCommand(event, pane);
    ApplyRefreshFlags();
    return result;
}

void EditSequence::SetSequence(EditableScreen* document)
{
    sequence = document;
    // The caption is the current editor's.
    if (theGraphicsWindow && theGraphicsWindow->currentEditor == this) UpdateCaption();
}

void EditSequence::SetScreenFlag(bool flag)
{
    if (!sequence || sequence->modified == flag) return;
    sequence->SetModified(flag);
    UpdateCaption();
}

Clipboard* EditSequence::GetClipboard()
{
    return theKeyframeClipboard;
}
