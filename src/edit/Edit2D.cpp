#include "edit/Edit2D.h"

#include "draw/Draw3D.h"
#include "edit/EditKxViews.h"

Edit2D::Edit2D() {}

void Edit2D::Activate()
{
    EnterMode();
    ShowToolbar(toolbarScheme < 0 ? 0 : toolbarScheme);
}

void Edit2D::Deactivate()
{
    ClearHover();
}

void Edit2D::ShowToolbar(int32_t scheme)
{
    toolbarScheme = scheme;
    toolbarLarge = 0;
    redrawToolWindow = true;
}

void Edit2D::DrawWireView(Draw3D* drawer, ViewPane* pane)
{
    if (!drawer || !pane) return;
    BeginPaneFrame(drawer, pane, kViewBackground);
    drawer->EndFrame();
    DrawViewOverlay(drawer, pane);
}

void Edit2D::DrawShadedView(Draw3D* drawer, ViewPane* pane)
{
    DrawWireView(drawer, pane);
}

int32_t Edit2D::HandleCommand(WinEvent* event, ViewPane* pane)
{
    const int32_t result = EditKx::HandleCommand(event, pane);
    ApplyRefreshFlags();
    return result;
}
