#include "edit/preview/EditBrowser.h"

#include "app/WinEvent.h"
#include "draw/Draw3D.h"
#include "edit/base/EditKxViews.h"
#include "foundation/CommandIds.h"
#include "model/Project.h"

EditBrowser::EditBrowser() {
    viewLayout = 21;
}

void EditBrowser::Activate()
{
    ActivateViews();
}

void EditBrowser::Deactivate()
{
    ClearHover();
}

void EditBrowser::SetObject(EditableScreen* object)
{
    browsed = object;
}

int32_t EditBrowser::HandleCommand(WinEvent* event, ViewPane* pane)
{
    if (event && event->kind == WE_COMMAND && event->code == CMD_BROWSER_SHOW_OBJECT) {
        if (EditableScreen* object = project ? project->FindObjectByMenuId(int32_t(event->extra)) : nullptr)
            SetObject(object);
        redrawViews = true;
        ApplyRefreshFlags();
        return 1;
    }
    return StandInEditor::HandleCommand(event, pane);
}
