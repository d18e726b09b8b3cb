// The Select tool's Ctrl sweep: with Ctrl held, a press applies the button's
// action to the component under the pointer and every component the pointer
// then passes over gets the sweep's action (the left button adds).
#include "edit/object/SelectTools.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "edit/object/Edit3D.h"
#include "model/EditingSettings.h"
#include "model/Object.h"

ArrowArrow3DCB::ArrowArrow3DCB(Edit3D* owner, ViewPane* pane, PickIdentity* picked)
    : SweepSelectCB(owner, picked, false), editor(owner), view(pane)
{
}

void ArrowArrow3DCB::StartDrag(int x, int y)
{
    TrackMouseDownCB::StartDrag(x, y);
    if (editor && pick) SelectPickForDrag(editor, *pick);
}

void ArrowArrow3DCB::PickAt(int x, int y)
{
    editor->PickComponentIdentity(view, x, y, *pick);
}

int32_t Edit3D::SweepSelectComponents(ViewPane* pane, int32_t x, int32_t y, int32_t button, PickIdentity& pick)
{
    ArrowArrow3DCB callback(this, pane, &pick);
    RunPaneDrag(&callback, pane, x, y, button);
    redrawViews = true;
    return 1;
}
