/*
 * Switches the shared frame to the 2D editor and draws its pane: Activate replaces what the
 * previous editor left in the menu bar, tool column, view layout and status window, and
 * DrawWireView then fills the pane and draws a box in it.
 */
#include "edit/preview/Edit2D.h"

#include "app/AppState.h"
#include "app/EditMode.h"
#include "app/FrameWindow.h"
#include "edit/base/GraphicsWindow.h"
#include "app/MenuBars.h"
#include "app/StatusWindow.h"
#include "app/ToolbarWindow.h"
#include "draw/Draw3D.h"
#include "draw/ViewOverlays.h"
#include "edit/base/EditKxViews.h"
#include "edit/base/ViewPane.h"

Edit2D::Edit2D() {}

void Edit2D::Activate()
{
    EnterMode();
    InstallMenuBar(theMenus.BarFor(EDIT_2D));
    if (theFrame) theFrame->SetTitle("Curve: ", "xxx");
    // No buttons of its own: the tool column stays empty and unscrolled.
    if (ToolbarWindow* tools = theFrame ? theFrame->toolToolbar() : nullptr) {
        tools->scroll = 0;
        tools->rightClicksAllowed = false;
        tools->Layout();
    }
    // Whatever layout was shown before, one Front view.
    if (theGraphicsWindow) theGraphicsWindow->SetViewLayout(0);
    if (theFrame) theFrame->SetViewLayout(0);
    SetStatusLeft("%s", "Curve editor");
    SetStatusRight("%s", "");
    if (StatusWindow* status = theFrame ? theFrame->GetStatusWindow() : nullptr) {
        status->frame = 0;
        status->frameShown = false;
    }
}

void Edit2D::Deactivate()
{
    LeaveMode();
}

// Serves the shaded view too, since DrawShadedView forwards here. Once BeginPaneFrame has opened
// the frame, the code must reach EndFrame, so the null tests come first.
void Edit2D::DrawWireView(Draw3D* drawer, ViewPane* pane)
{
    if (!drawer || !pane) return;
    pane->UpdateMatrices();
    BeginPaneFrame(drawer, pane, kEdit2DBackground);
    DrawColouredBox(drawer, 1);
    drawer->EndFrame();
}
