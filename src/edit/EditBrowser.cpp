#include "edit/EditBrowser.h"

#include "draw/Draw3D.h"
#include "edit/EditKxViews.h"

EditBrowser::EditBrowser() {
    viewLayout = 21;
}

void EditBrowser::Activate()
{
    EnterMode();
    ShowToolbar(toolbarScheme < 0 ? 0 : toolbarScheme);
}

void EditBrowser::Deactivate()
{
    ClearHover();
}

void EditBrowser::ShowToolbar(int32_t scheme)
{
    toolbarScheme = scheme;
    toolbarLarge = 0;
    redrawToolWindow = true;
}

void EditBrowser::DrawWireView(Draw3D* drawer, ViewPane* pane)
{
    if (!drawer || !pane) return;
    BeginPaneFrame(drawer, pane, kViewBackground);
    drawer->EndFrame();
    DrawViewOverlay(drawer, pane);
}

void EditBrowser::DrawShadedView(Draw3D* drawer, ViewPane* pane)
{
    DrawWireView(drawer, pane);
}

int32_t EditBrowser::HandleCommand(WinEvent* event, ViewPane* pane)
{
    const int32_t result = EditKx::HandleCommand(event, pane);
    ApplyRefreshFlags();
    return result;
}
