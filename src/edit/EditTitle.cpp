#include "edit/EditTitle.h"

#include "app/AppState.h"
#include "app/EditMode.h"
#include "draw/Draw3D.h"
#include "platform/MessageQueue.h"
#include "edit/EditKxViews.h"

EditTitle::EditTitle() {}

void EditTitle::Activate()
{
    EnterMode();
    ShowToolbar(toolbarScheme < 0 ? 0 : toolbarScheme);
}

void EditTitle::Deactivate()
{
    ClearHover();
}

void EditTitle::ShowToolbar(int32_t scheme)
{
    toolbarScheme = scheme;
    toolbarLarge = 0;
    redrawToolWindow = true;
}

void EditTitle::DrawWireView(Draw3D* drawer, ViewPane* pane)
{
    if (!drawer || !pane) return;
    BeginPaneFrame(drawer, pane, 0x00000000);
    drawer->EndFrame();
    DrawViewOverlay(drawer, pane);
}

void EditTitle::DrawShadedView(Draw3D* drawer, ViewPane* pane)
{
    DrawWireView(drawer, pane);
}

int32_t EditTitle::HandleCommand(WinEvent* event, ViewPane* pane)
{
    // The title screen's time is up (timer 1 fires once): on to the object
    // editor, once this event is done.
    if (event && event->kind == WE_TIMER && event->code == 1) {
        if (plat::Window* main = MainWindowHandle()) plat::PostMessage(main, plat::WM_COMMAND, 307, EDIT_OBJECT);
        return 1;
    }
    const int32_t result = EditKx::HandleCommand(event, pane);
    ApplyRefreshFlags();
    return result;
}
