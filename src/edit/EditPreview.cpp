#include "edit/EditPreview.h"

#include "draw/Draw3D.h"
#include "edit/EditKxViews.h"
#include "edit/ViewPane.h"

EditPreview::EditPreview() {}

void EditPreview::Activate()
{
    EnterMode();
    ShowToolbar(toolbarScheme < 0 ? 0 : toolbarScheme);
}

void EditPreview::Deactivate()
{
    ClearHover();
}

void EditPreview::ShowToolbar(int32_t scheme)
{
    toolbarScheme = scheme;
    toolbarLarge = 0;
    redrawToolWindow = true;
}

void EditPreview::DrawWireView(Draw3D* drawer, ViewPane* pane)
{
    if (!drawer || !pane) return;
    BeginPaneFrame(drawer, pane, kViewBackground);
    drawer->EndFrame();
    DrawViewOverlay(drawer, pane);
}

void EditPreview::DrawShadedView(Draw3D* drawer, ViewPane* pane)
{
    DrawWireView(drawer, pane);
}

int32_t EditPreview::HandleCommand(WinEvent* event, ViewPane* pane)
{
    const int32_t result = EditKx::HandleCommand(event, pane);
    ApplyRefreshFlags();
    return result;
}

void EditPreview::SetViewFromPane(const ViewPane* pane)
{
    if (pane) firstView.Assign(pane->view);
}
