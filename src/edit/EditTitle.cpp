#include "edit/EditTitle.h"

#include "app/AppState.h"
#include "app/EditMode.h"
#include "draw/Draw3D.h"
#include "platform/MessageQueue.h"
#include "edit/EditKxViews.h"

EditTitle::EditTitle()
{
    viewBackground = 0x00000000;
}

void EditTitle::Activate()
{
    ActivateViews();
}

void EditTitle::Deactivate()
{
    ClearHover();
}

int32_t EditTitle::HandleCommand(WinEvent* event, ViewPane* pane)
{
    // The title screen's time is up (timer 1 fires once): on to the object
    // editor, once this event is done.
    if (event && event->kind == WE_TIMER && event->code == 1) {
        if (plat::Window* main = MainWindowHandle()) plat::PostMessage(main, plat::WM_COMMAND, 307, EDIT_OBJECT);
        return 1;
    }
    return StandInEditor::HandleCommand(event, pane);
}
