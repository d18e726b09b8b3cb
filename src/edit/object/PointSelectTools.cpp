// The Point Edit mode's Select and Drag Select tools.
#include "edit/object/PointSelectTools.h"

#include "app/AppState.h"
#include "foundation/ProgramSwitches.h"
#include "edit/object/Edit3D.h"
#include "model/EditingSettings.h"
#include "edit/base/ViewPane.h"
#include "model/Object.h"

void PointArrow3DCB::Begin(int pressed)
{
    ReleaseBuffers();
    Reset();
    button = pressed;
}

void PointArrow3DCB::Init(Edit3D* owner, ViewPane* pane, bool deselecting)
{
    Attach(owner, pane, nullptr);
    object = nullptr;
    deselect = deselecting;
}

void PointArrow3DCB::SweepAt(int x, int y)
{
    if (!editor) return;
    PickIdentity pick;
    pick.SetNothing();
    if (editor->PickMeshElement(view, x, y, &pick) && pick.Select(deselect)) RedrawViewsNow();
}

void PointArrow3DCB::StartDrag(int x, int y) { SweepAt(x, y); }

void PointArrow3DCB::Drag(int x, int y)
{
    TrackMouseDownCB::Drag(x, y);
    SweepAt(x, y);
}

int32_t Edit3D::ClickSelectPoints(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down)
{
    PickIdentity pick;
    pick.SetNothing();
    if (!down) return 0;
    UpdateFacingForPick(pane);
    PickMeshElement(pane, x, y, &pick);
    if (SelectPick(button, &pick)) SelectionChanged();
    if (theKeyState.ctrl && !theKeyState.shift) {
        PointArrow3DCB cb;
        cb.Init(this, pane, button == 2);
        if (RunPaneDrag(&cb, pane, x, y, button)) redrawViews = true;
    }
    return 1;
}

int32_t Edit3D::DragSelectPointsRect(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down)
{
    if (!down) return 0;
    // The meshes' rectangle selection reads the facing flags even when both
    // sides are wanted, so they are always brought up to date here.
    if (pane && state.object) state.object->TransformMeshesForView(pane);
    int32_t rect[4] = {x, y, x, y};
    if (pane && state.object && pane->TrackSelectRectangle(x, y, button, rect))
        SelectPointsInBand(pane, rect, button);
    else
        redrawViews = true;
    return 1;
}

void Edit3D::SelectPointsInBand(ViewPane* pane, const int32_t rect[4], int32_t button)
{
    Object* document = state.object;
    if (!pane || !document) return;
    if (button == 1) {
        document->DeselectAllPoints();
        document->DeselectAllEdges();
        document->DeselectAllFaces();
    }
    const bool deselect = button == 2;
    if (ElementKinds.ComponentSelectPoints) document->SelectPointsInRect(pane, rect, !deselect);
    if (ElementKinds.ComponentSelectEdges) document->SelectEdgesInRect(pane, rect, !deselect);
    if (ElementKinds.ComponentSelectFaces) document->SelectFacesInRect(pane, rect, !deselect);
    // Only the selection changed: over the views the band's steps kept, when
    // they left it out, it alone is drawn.
    SelectionChanged();
}
