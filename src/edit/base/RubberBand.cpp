#include "edit/base/RubberBand.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/GraphicsArea.h"
#include "draw/Draw3D.h"
#include "edit/base/EditKx.h"
#include "edit/base/GraphicsWindow.h"
#include "edit/base/ViewPane.h"

#include <utility>

void SelectRectangleCB::Press(int x, int y)
{
    x0 = currentX = x;
    y0 = currentY = y;
    if (!pane) return;
    pane->rubberBandVisible = true;
    pane->rubberBand[0] = pane->rubberBand[2] = x;
    pane->rubberBand[1] = pane->rubberBand[3] = y;
}

void SelectRectangleCB::Drag(int x, int y)
{
    currentX = x;
    currentY = y;
    if (!pane) return;
    pane->rubberBand[0] = x0;
    pane->rubberBand[1] = y0;
    pane->rubberBand[2] = x;
    pane->rubberBand[3] = y;
    // Only the band moved: the views' kept picture is put back under it.
    if (theFrame) theFrame->DrawGraphicsOverlay();
}

void SelectRectangleCB::Release(int x, int y)
{
    currentX = x;
    currentY = y;
}

void SelectRectangleCB::Finish()
{
    if (pane) pane->rubberBandVisible = false;
    if (x0 > currentX) std::swap(x0, currentX);
    if (y0 > currentY) std::swap(y0, currentY);
}

bool ViewPane::TrackSelectRectangle(int x, int y, int button, int32_t out[4])
{
    SelectRectangleCB callback(this);
    if (theFrame) theFrame->BeginInteractiveDrag();
    // The band's steps redraw the band alone over the views as the first step draws them.
    Draw3D* back = ViewBackEnd();
    if (theGraphicsWindow) theGraphicsWindow->overlaysApart = true;
    if (back) back->DropKeptFrame();
    theMouseDrag.activeCallback = &callback;
    theMouseDrag.activeHook = nullptr;
    int px = x, py = y;
    const bool inside = TrackMouseDown(theGraphicsWindow, &px, &py, button, TrackRect{left, bottom, right, top});
    if (theFrame) theFrame->EndInteractiveDrag();
    EndSelectRectangle();
    if (!inside) return false;
    out[0] = callback.x0;
    out[1] = callback.y0;
    out[2] = callback.currentX;
    out[3] = callback.currentY;
    return true;
}

void ViewPane::EndSelectRectangle()
{
    Draw3D* back = ViewBackEnd();
    if (theGraphicsWindow) theGraphicsWindow->overlaysApart = false;
    // The views kept while the band moved stay for the selection it makes
    // when the editor draws that over them (they were drawn without it).
    const EditKx* editor = theGraphicsWindow ? theGraphicsWindow->currentEditor : nullptr;
    if (back && !(editor && editor->DrawsSelectionApart())) back->DropKeptFrame();
    // The loop may not have run (no window to capture): the band goes anyway.
    rubberBandVisible = false;
}
