// The Select tool's Ctrl sweep: with Ctrl held, a press applies the button's
// action to the component under the pointer and every component the pointer
// then passes over gets the sweep's action (the left button adds).
#include "edit/object/SelectTools.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "edit/object/Edit3D.h"
#include "model/EditingSettings.h"
#include "model/Object.h"

namespace {

void RedrawNow()
{
    if (theFrame) theFrame->DrawGraphicsWindows(0);
}

} // namespace

void ArrowArrow3DCB::Begin(int b)
{
    Reset();
    button = b;
    firstAction = b;
    sweepAction = b == 1 ? 3 : b;
    if (editor && pick && editor->SelectPickedItemWithStatus(firstAction, *pick, 0)) RedrawNow();
}

void ArrowArrow3DCB::StartDrag(int x, int y)
{
    TrackMouseDownCB::StartDrag(x, y);
    if (editor && pick) SelectPickForDrag(editor, *pick);
}

void ArrowArrow3DCB::Drag(int x, int y)
{
    const int lastX = currentX, lastY = currentY;
    TrackMouseDownCB::Drag(x, y);
    if (!editor || !pick || (x == lastX && y == lastY)) return;
    editor->PickComponentIdentity(view, x, y, *pick);
    if (editor->SelectPickedItemWithStatus(sweepAction, *pick, 0)) RedrawNow();
}

int32_t Edit3D::SweepSelectComponents(ViewPane* pane, int32_t x, int32_t y, int32_t button, PickIdentity& pick)
{
    ArrowArrow3DCB callback;
    callback.Attach(this, pane, nullptr);
    callback.pick = &pick;
    RunPaneDrag(&callback, pane, x, y, button);
    redrawViews = true;
    return 1;
}
