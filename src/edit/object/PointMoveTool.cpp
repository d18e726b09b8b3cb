// The Point Edit mode's Move tool.
#include "edit/object/PointMoveTool.h"

#include "app/AppState.h"
#include "foundation/ProgramSwitches.h"
#include "app/StatusWindow.h"
#include "edit/object/Edit3D.h"
#include "model/EditingSettings.h"
#include "edit/base/ViewPane.h"
#include "mesh/SimpleSolid.h"
#include "model/ComRec.h"
#include "model/Object.h"
#include "model/PathCom.h"

// Shifts the selected mesh points and path knots while a button is held. StartMovePoints makes the
// pick, fills a callback on its own stack and hands it to RunPaneDrag. StartDrag gathers the
// selection into entries and gives each its move axes and pixel scale, and Drag then applies the
// travel since the press to each entry. Finish puts the saved points back, and CommitWithUndo
// needs the selection still alive, so the buffers are released after it. The callback holds a
// pointer to the starter's local pick and must not outlive that call.
PointMove3DCB::~PointMove3DCB() { PointMove3DCB::ReleaseBuffers(); }

void PointMove3DCB::Begin(int pressed)
{
    ReleaseBuffers();
    Reset();
    button = pressed;
}

void PointMove3DCB::ReleaseBuffers()
{
    selection.reset();
    pixelScale.clear();
    Edit3DCB::ReleaseBuffers();
}

void PointMove3DCB::Finish()
{
    if (selection) selection->RestoreSaved();
}

void PointMove3DCB::ShowStatus()
{
    if (selection && selection->selectedCount == 1) {
        const Point3 p = selection->GetSelectedPoint(0, {});
        ShowStatusPoint("Position", p.x, p.y, p.z);
    } else if (editor) {
        editor->SetStatusRight("%s", "");
    }
    RedrawStatusNow();
}

void PointMove3DCB::StartDrag(int, int)
{
    // Must come before the selection is gathered, so that whatever this changes in the object's
    // selection is what the drag moves.
    if (editor) editor->SelectPickForDrag(pick);
    selection = std::make_unique<PointEditSelection>(object);
    // Entries skipped by the loop below keep a scale of zero; the spare element keeps the vector
    // from being empty.
    pixelScale.assign(static_cast<size_t>(selection->entryCount) + 1, 0.0f);
    // Shift means fine movement only while the grid is off; with the grid on, Drag reads it as a
    // choice of what gets snapped.
    const bool fine = theKeyState.shift && !GridSnap;
    for (int32_t i = 0; i < selection->entryCount; i++) {
        PointEditEntry& e = selection->entries[size_t(i)];
        ComRec* component =
            e.kind == POINT_ENTRY_PATH ? static_cast<ComRec*>(e.pathComponent) : e.meshComponent;
        if (!component || !view) continue;
        Quaternion o;
        component->GetBase().orientation.Multiply(o, e.pivotOrientation);
        view->GetMoveAxes(e.moveAxisX, e.moveAxisY, e.pivotOrigin, button, CoordinateSystem, fine, true, o);
        Point3 origin;
        component->GetGlobalPosition(origin);
        // Moves the component's origin one pixel sideways in this view and takes the distance
        // covered as the world length of a pixel at that depth.
        Point3 moved = origin;
        view->MovePointByScreenDelta(moved, 1.0f, 0.0f, 0.0f);
        pixelScale[size_t(i)] = (moved - origin).Length();
    }
    ShowStatus();
    selection->editMirrorSide = pick && IsPickMirrorTwin(*pick);
}

void PointMove3DCB::Drag(int x, int y)
{
    TrackMouseDownCB::Drag(x, y);
    if (currentX == previousX && currentY == previousY) return;
    if (!selection) return;
    // Travel is counted from the press, not from the previous step, so each call passes the whole
    // displacement.
    const float dx = static_cast<float>(x - x0), dy = static_cast<float>(y - y0);
    for (int32_t i = 0; i < selection->entryCount; i++) {
        PointEditEntry& e = selection->entries[size_t(i)];
        // Only mesh entries react in this mode, and only to horizontal travel: 50 pixels right at
        // a pixel scale of 0.02 give an offset of 1, 50 left give -1.
        if (alongNormals) {
            // Right pushes the points out along their normals, left pulls them in.
            if (e.kind == POINT_ENTRY_MESH) selection->OffsetAlongNormals(i, dx * pixelScale[size_t(i)]);
            continue;
        }
        if (e.kind != POINT_ENTRY_MESH && e.kind != POINT_ENTRY_PATH) continue;
        Point3 d = e.moveAxisX * dx + e.moveAxisY * dy;
        // Shift at the press snaps the displacement, which keeps the points' offsets from the
        // grid; otherwise the points themselves are snapped after the move. With spacing 1 and
        // travel 1.2, a point at 0.25 ends at 1.25 in the first case and at 1 in the second.
        if (GridSnap && shiftAtPress) d.SnapToGrid(GridSpacing);
        // The travel is in object space; the points are in the component's frame.
        e.componentOrientation.Inverse().RotateVector(d);
        // Elements 12 to 14 hold the translation; the rest stays as constructed, so this relies on
        // a new Float4x4 being the identity.
        Float4x4 m;
        m.m[12] = d.x;
        m.m[13] = d.y;
        m.m[14] = d.z;
        for (int32_t g = 0; g < e.groupCount; g++) selection->TransformGroup(m, e.firstGroup + g);
        if (GridSnap && !shiftAtPress) selection->SnapToGrid();
    }
    ShowStatus();
    RedrawViewsNow();
}

int32_t Edit3D::StartMovePoints(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down)
{
    PickIdentity pick;
    pick.SetNothing();
    if (!down) return 0;
    if (theKeyState.ctrl && !theKeyState.shift) return ClickSelectPoints(pane, x, y, button, down);
    UpdateFacingForPick(pane);
    // Without FastSelect a press on an unselected element is forgotten, so the drag moves the
    // existing selection and leaves its membership alone.
    if (PickMeshElement(pane, x, y, &pick) && !FastSelect && !pick.IsSelected()) pick.SetNothing();

    PointMove3DCB cb;
    cb.Attach(this, pane, nullptr);
    cb.pick = &pick;
    cb.alongNormals = button == 2;
    const bool inside = RunPaneDrag(&cb, pane, x, y, button);
    switch (OutcomeOf(inside, cb)) {
    case DragOutcome::Committed:
        if (cb.selection) {
            BeginUndo("move points");
            EditableScreen* document = GetScreen();
            cb.selection->CommitWithUndo(document ? document->GetActiveUndoList() : nullptr);
            EndUndo();
            SetScreenFlag(true);
        }
        break;
    case DragOutcome::Click:
        if (FastSelect) redrawViews = SelectPick(button, &pick);
        break;
    case DragOutcome::Cancelled: break;
    }
    cb.ReleaseBuffers();
    redrawViews = true;
    return 1;
}

void Edit3D::UpdateFacingForPick(ViewPane* pane)
{
    // Facing matters to a pick only when one of the two sides is excluded, so the transform is
    // skipped when both may be selected.
    if (Facing.selectFrontFacing && Facing.selectBackFacing) return;
    if (pane && state.object) state.object->TransformMeshesForView(pane);
}
