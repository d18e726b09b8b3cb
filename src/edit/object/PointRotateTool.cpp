// The Point Edit mode's Rotate tool and rotate-by-angle commands.
#include "edit/object/PointRotateTool.h"

#include "app/AppState.h"
#include "edit/object/Edit3D.h"
#include "model/EditingSettings.h"
#include "edit/base/ViewPane.h"
#include "model/ComRec.h"
#include "model/Object.h"

#include <algorithm>
#include <cmath>

namespace {

// Turns each group of the point selection about its own centre, either by pointer travel or by a
// given angle. Both ways start in PrepareSelection, which builds the groups and their drag axes,
// and end in PointTurnMatrix, which wraps a quaternion into a matrix for TransformGroup. A drag
// goes from StartRotatePoints through RunPaneDrag to StartDrag and Drag, and is committed by the
// starter once it has ended. RotateByAngle does the whole sequence in one call, including the
// commit, but opens no undo step.
Float4x4 RotationOf(const Quaternion& q)
{
    Float4x4 m;
    q.ToMatrix(m);
    return m;
}

} // namespace

Float4x4 PointTurnMatrix(const Quaternion& q, const Point3& centre, const Quaternion& componentOrientation,
                         bool objectCoordinates)
{
    // Points are row vectors, so the product reads left to right: centre to origin, turn, back.
    // With centre (2,0,0), a quarter turn about Z takes (3,0,0) to (1,0,0), then to a point one
    // unit along Y, then back beside the centre at x = 2.
    if (objectCoordinates) {
        return Float4x4::Multiply(Float4x4::Multiply(Float4x4::Translation(-centre), RotationOf(q)), Float4x4::Translation(centre));
    }
    // The centre arrives in the component's frame and must get the same rotation as the points
    // before it can be subtracted from them. The component's position is not needed, as it would
    // shift both alike.
    Point3 c = centre;
    componentOrientation.RotateVector(c);
    const Float4x4 toObject = RotationOf(componentOrientation);
    const Float4x4 fromObject = RotationOf(componentOrientation.Inverse());
    Float4x4 m = Float4x4::Multiply(toObject, Float4x4::Translation(-c));
    m = Float4x4::Multiply(m, RotationOf(q));
    m = Float4x4::Multiply(m, Float4x4::Translation(c));
    return Float4x4::Multiply(m, fromObject);
}

PointRotate3DCB::~PointRotate3DCB() { PointRotate3DCB::ReleaseBuffers(); }

void PointRotate3DCB::ReleaseBuffers()
{
    selection.reset();
    axisA.clear();
    axisB.clear();
    Edit3DCB::ReleaseBuffers();
}

void PointRotate3DCB::Finish()
{
    if (selection) selection->RestoreSaved();
}

void PointRotate3DCB::PrepareSelection()
{
    selection = std::make_unique<PointEditSelection>(object);
    // Groups have to be rebuilt before the axes are sized and filled, since both arrays are
    // indexed by group.
    selection->Regroup(spareFlag3 != 0);
    mirroredPick = pick && IsPickMirrorTwin(*pick);
    axisA.assign(static_cast<size_t>(selection->groupTotal) + 1, Point3{});
    axisB.assign(static_cast<size_t>(selection->groupTotal) + 1, Point3{});
    // With no view the axes stay zero, so Drag finds a vector of zero length and leaves its
    // quaternion as constructed. RotateByAngle does not read them.
    if (!view) return;
    for (int32_t g = 0; g < selection->groupTotal; g++) {
        const PointEditEntry& e = selection->entries[size_t(selection->groups[size_t(g)].entry)];
        view->GetRotateAxes(axisA[size_t(g)], axisB[size_t(g)], button, true, e.pivotOrientation);
    }
}

void PointRotate3DCB::StartDrag(int, int)
{
    if (editor) editor->SelectPickForDrag(pick);
    PrepareSelection();
}

void PointRotate3DCB::Drag(int x, int y)
{
    TrackMouseDownCB::Drag(x, y);
    if (!object || !selection) return;
    constexpr float kTwoPi = 6.283185307179586f;
    float turn = 300.0f;
    // The pixels of travel for one full revolution: half the pane's smaller side, but at least
    // 300. A 1000 by 800 pane gives 400, a 500 by 400 pane gives 300; Shift makes the turn four
    // times slower.
    if (view) turn = std::max(300.0f, std::min<float>(view->right - view->left, view->top - view->bottom) / 2.0f);
    if (theKeyState.shift) turn *= 4.0f;
    const float rate = kTwoPi / turn;
    const float dx = static_cast<float>(deltaX), dy = static_cast<float>(deltaY);
    const bool objectCoordinates = CoordinateSystem == COORDINATES_OBJECT;
    for (int32_t g = 0; g < selection->groupTotal; g++) {
        const PointGroup& group = selection->groups[size_t(g)];
        const PointEditEntry& e = selection->entries[size_t(group.entry)];
        Quaternion q;
        if (!turnAboutNormal) {
            // The two axes are blended by the travel, so the direction of the drag picks the axis
            // and its length the angle. With perpendicular unit axes, travel of 30 and 40 has
            // length 50; at 400 pixels a revolution that is 45 degrees.
            const Point3 v = axisA[size_t(g)] * dx + axisB[size_t(g)] * dy;
            const float length = v.Length();
            // Guards the division below when the pointer is back at its start.
            if (length > 0.0f) {
                const float half = length * rate / 2.0f;
                // Dividing by the length normalises the axis, and the sine of the half angle gives
                // the quaternion's vector part in the same step.
                const Point3 a = v * (std::sin(half) / length);
                q = {a.x, a.y, a.z, std::cos(half)};
            }
        } else {
            // The normal is kept in object space; in object coordinates the
            // turn acts on the component's own points, so it goes back into
            // the component's frame first.
            Point3 axis = group.normal;
            if (objectCoordinates) e.meshComponent->GetBase().orientation.Inverse().RotateVector(axis);
            q.FromAxisSinCos(axis, -rate * dx);
        }
        // A mirror image turns in the opposite sense, so a drag that began on the mirror twin is
        // reversed.
        if (mirroredPick) q = q.Inverse();
        selection->TransformGroup(PointTurnMatrix(q, group.centre, e.componentOrientation, objectCoordinates), g);
    }
    RedrawViewsNow();
}

void PointRotate3DCB::RotateByAngle(UndoList* list, const Point3& axis, float angle)
{
    Quaternion q;
    const float length = axis.Length();
    if (length > 0.0f) {
        // Degrees become radians and are halved for the quaternion: 90 gives about 0.785. An axis
        // of zero length skips this and leaves q as constructed.
        const float half = angle * 0.017453292519943278f / 2.0f;
        const Point3 a = axis * (std::sin(half) / length);
        q = {a.x, a.y, a.z, std::cos(half)};
    }
    PrepareSelection();
    Quaternion v;
    if (view) view->GetOrientation(v);
    const bool objectCoordinates = CoordinateSystem == COORDINATES_OBJECT;
    for (int32_t g = 0; g < selection->groupTotal; g++) {
        const PointGroup& group = selection->groups[size_t(g)];
        const PointEditEntry& e = selection->entries[size_t(group.entry)];
        Quaternion r = q;
        if (CoordinateSystem == COORDINATES_OBJECT) {
            // Multiplying by the pivot orientation on one side and its inverse on the other keeps
            // the angle but reads the axis in the pivot's frame. The screen case does the same
            // with the view's orientation; otherwise q is used as given.
            e.pivotOrientation.Multiply(r, q);
            r.Multiply(r, e.pivotOrientation.Inverse());
        } else if (CoordinateSystem == COORDINATES_SCREEN) {
            v.Multiply(r, q);
            r.Multiply(r, v.Inverse());
        }
        selection->TransformGroup(PointTurnMatrix(r, group.centre, e.componentOrientation, objectCoordinates), g);
    }
    // The object gets its saved points back before the commit, which still needs the selection;
    // that is why the buffers are released last.
    selection->RestoreSaved();
    selection->CommitWithUndo(list);
    ReleaseBuffers();
}

int32_t Edit3D::StartRotatePoints(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down)
{
    PickIdentity pick;
    pick.SetNothing();
    if (!down) return 0;
    if (theKeyState.ctrl && !theKeyState.shift) return ClickSelectPoints(pane, x, y, button, down);
    // Without FastSelect the pick stays empty, and the drag turns what is already selected.
    if (FastSelect) {
        UpdateFacingForPick(pane);
        PickMeshElement(pane, x, y, &pick);
    }
    PointRotate3DCB cb;
    cb.Attach(this, pane, nullptr);
    cb.pick = &pick;
    cb.turnAboutNormal = button == 2;
    const bool inside = RunPaneDrag(&cb, pane, x, y, button);
    switch (OutcomeOf(inside, cb)) {
    case DragOutcome::Committed:
        if (cb.selection) {
            BeginUndo("rotate");
            EditableScreen* document = GetScreen();
            cb.selection->CommitWithUndo(document ? document->GetActiveUndoList() : nullptr);
            cb.ReleaseBuffers();
            EndUndo();
            // Has to follow the commit, because normals depend on the final point positions.
            if (state.object) state.object->RecomputeNormals();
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

// No drag takes place here; the callback is attached only to supply the object and view. As
// neither this method nor RotateByAngle opens an undo step, the caller must have one open.
void Edit3D::RotateSelectedPoints(ViewPane* pane, const Point3& axis, float angle)
{
    PickIdentity pick;
    pick.SetNothing();
    PointRotate3DCB cb;
    cb.Attach(this, pane, nullptr);
    cb.pick = &pick;
    EditableScreen* document = GetScreen();
    cb.RotateByAngle(document ? document->GetActiveUndoList() : nullptr, axis, angle);
    SetScreenFlag(true);
    redrawViews = true;
    ShowSelectedOrientation(nullptr);
}
