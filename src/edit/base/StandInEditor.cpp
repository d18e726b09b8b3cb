/*
 * Activation runs EnterMode, then the toolbar, then the caption for a document editor; afterwards
 * the caption is refreshed when the modified flag flips or the document changes.
 */
#include "edit/base/StandInEditor.h"

#include "edit/base/GraphicsWindow.h"
#include "foundation/ProgramSwitches.h"
#include "draw/Draw3D.h"
#include "model/EditableScreen.h"

void StandInEditor::ShowToolbar(int32_t scheme)
{
    toolbarScheme = scheme;
    toolbarLarge = 0;
    redrawToolWindow = true;
}

void StandInEditor::DrawWireView(Draw3D* drawer, ViewPane* pane)
{
    if (!drawer || !pane) return;
    BeginPaneFrame(drawer, pane, viewBackground);
    if (viewGrid && theGuiOptions.ShowGrid) DrawViewGrid(drawer, pane, 0.0f);
    drawer->EndFrame();
    DrawViewOverlay(drawer, pane);
}

int32_t StandInEditor::HandleCommand(WinEvent* event, ViewPane* pane)
{
    // The result is held back so that the refresh flags are applied after the base has handled the
    // event.
    const int32_t result = EditKx::HandleCommand(event, pane);
    ApplyRefreshFlags();
    return result;
}

void StandInEditor::ActivateViews()
{
    EnterMode();
    // A negative scheme falls back to 0; a scheme of 3 is shown again as 3.
    ShowToolbar(toolbarScheme < 0 ? 0 : toolbarScheme);
}

void StandInEditor::ActivateDocument()
{
    ActivateViews();
    UpdateCaption();
}

void StandInEditor::SetDocumentFlag(EditableScreen* document, bool flag)
{
    if (!document || document->modified == flag) return;
    document->SetModified(flag);
    UpdateCaption();
}

void StandInEditor::DocumentChanged()
{
    if (theGraphicsWindow && theGraphicsWindow->currentEditor == this) UpdateCaption();
}
