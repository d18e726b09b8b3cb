// The Point Edit mode's Scale and Non-Uniform Scale tools.
#include "edit/object/PointScaleTool.h"

#include "app/AppState.h"
#include "app/StatusWindow.h"
#include "edit/object/Edit3D.h"
#include "model/EditingSettings.h"
#include "edit/object/ScaleTool.h"
#include "edit/base/ViewPane.h"
#include "model/ComRec.h"
#include "model/Object.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Scales the point selection by factors derived from pointer travel. StartScalePoints calls Setup,
// which fixes the active axes and the exponent per pixel, and then runs the drag. StartDrag groups
// the points and stores their offsets from the group centres. Drag turns travel into three factors
// through PointScaleFactor, then either scales those offsets (uniform) or builds one matrix per
// group along the view's axes. The starter commits the result, and the shift flag must be set
// before the drag begins because StartDrag reads it.
float PointScaleFactor(float exponent)
{
    // Exponent 0 gives factor 1, and equal travel either way gives reciprocal factors. At the ends
    // exp(3) is about 20.09 and is cut to 20, while exp(-3) is about 0.0498 and is raised to 0.05,
    // so a factor is never zero or negative.
    float f = std::exp(std::clamp(exponent, -3.0f, 3.0f));
    f = std::clamp(f, 0.05f, 20.0f);
    if (GridSnap) {
        const float step = GridSpacing * 0.1f;
        // A vanishing step is not snapped to at all. With spacing 1 the step is 0.1, and the lower
        // bound keeps a small factor from being rounded to zero, which would collapse the points
        // onto their centre.
        if (step >= 1e-6f) {
            f = SnapToGridStep(f, step);
            if (f < step) f = step;
        }
    }
    return f;
}

PointScale3DCB::~PointScale3DCB() { PointScale3DCB::ReleaseBuffers(); }

void PointScale3DCB::ReleaseBuffers()
{
    selection.reset();
    Edit3DCB::ReleaseBuffers();
}

void PointScale3DCB::Finish()
{
    if (selection) selection->RestoreSaved();
}

bool PointScale3DCB::Setup(Edit3D* owner, ViewPane* pane, Object* document, int32_t pressed, PickIdentity* picked,
                           bool isUniform)
{
    Attach(owner, pane, nullptr);
    object = document;
    pick = picked;
    // Uniform scaling ignores the axis switches. Otherwise button 3 works on depth alone and the
    // other buttons on the two screen axes, each only if its axis is enabled.
    if (isUniform) {
        scaleHorizontal = scaleVertical = scaleDepth = true;
    } else if (pressed == 3) {
        scaleHorizontal = scaleVertical = false;
        scaleDepth = AxisEnabledZ;
    } else {
        scaleHorizontal = AxisEnabledX;
        scaleVertical = AxisEnabledY;
        scaleDepth = false;
    }
    uniform = isUniform;
    const int32_t width = pane ? pane->right - pane->left : 0;
    // The exponent gained per pixel. In a pane 800 wide it is 0.005, so 200 pixels give exponent 1
    // and a factor of about 2.72. Without a usable width the exponent stays 0 whatever the travel.
    pixelScale = width > 0 ? 4.0f / static_cast<float>(width) : 0.0f;
    return true;
}

void PointScale3DCB::StartDrag(int, int)
{
    if (editor) editor->SelectPickForDrag(pick);
    selection = std::make_unique<PointEditSelection>(object);
    selection->Regroup(spareFlag3 != 0);
    std::vector<Point3> positions;
    for (int32_t g = 0; g < selection->groupTotal; g++) {
        const PointGroup& group = selection->groups[size_t(g)];
        PointEditEntry& e = selection->entries[size_t(group.entry)];
        positions.assign(size_t(group.count), Point3{});
        selection->GetGroupPositions(g, positions.data(), group.count);
        // Offsets are stored at the point's index in the entry, not in the group, hence
        // group.first. The second condition stops a group from writing past the entry's points.
        for (int32_t i = 0; i < group.count && group.first + i < e.pointCount; i++)
            e.offset[size_t(group.first + i)] = positions[size_t(i)] - group.centre;
    }
}

void PointScale3DCB::Drag(int x, int y)
{
    TrackMouseDownCB::Drag(x, y);
    if (!selection) return;
    const float dx = static_cast<float>(x - x0), dy = static_cast<float>(y - y0);
    float a, b, c;
    if (uniform) {
        // Both directions add up, so 30 pixels one way and -30 the other cancel to a factor of 1.
        a = b = c = (dx + dy) * pixelScale;
    } else {
        a = scaleHorizontal ? dx * pixelScale : 0.0f;
        b = scaleVertical ? dy * pixelScale : 0.0f;
        // Depth has no screen direction of its own and takes the horizontal travel; Setup never
        // enables it together with the horizontal axis in the non-uniform tool.
        c = scaleDepth ? dx * pixelScale : 0.0f;
    }
    factors[0] = PointScaleFactor(a);
    factors[1] = PointScaleFactor(b);
    factors[2] = PointScaleFactor(c);
    if (uniform) {
        // The growth is passed, not the factor: at 1.5, a point 2 away from its centre needs a
        // shift of 0.5 times its offset to end 3 away.
        for (int32_t i = 0; i < selection->entryCount; i++)
            if (selection->entries[size_t(i)].kind == POINT_ENTRY_MESH)
                selection->OffsetScaled(i, {factors[0] - 1.0f, factors[1] - 1.0f, factors[2] - 1.0f});
    } else if (view) {
        Float4x4 screen;
        view->GetScreenScaleMatrix(screen, factors[0], factors[1], factors[2]);
        // Any translation in the view's matrix is dropped, so the scaling leaves the origin fixed,
        // and that is where toCentre has put the group's centre.
        screen.m[12] = screen.m[13] = screen.m[14] = 0.0f;
        for (int32_t g = 0; g < selection->groupTotal; g++) {
            const PointGroup& group = selection->groups[size_t(g)];
            const PointEditEntry& e = selection->entries[size_t(group.entry)];
            if (e.pointCount <= 0) continue;
            // p M = ((p R - c') V + c') R^-1: scaled about the centre along
            // the view's axes, whatever the coordinate system.
            Float4x4 r, inverse;
            e.componentOrientation.ToMatrix(r);
            e.componentOrientation.Inverse().ToMatrix(inverse);
            // The centre is rotated by the same matrix as the points, so that both are in object
            // space when it is subtracted.
            const Point3 centre = r.TransformVector(group.centre);
            Float4x4 toCentre, back;
            toCentre.m[12] = -centre.x, toCentre.m[13] = -centre.y, toCentre.m[14] = -centre.z;
            back.m[12] = centre.x, back.m[13] = centre.y, back.m[14] = centre.z;
            Float4x4 m = Float4x4::Multiply(r, toCentre);
            m = Float4x4::Multiply(m, screen);
            m = Float4x4::Multiply(m, back);
            m = Float4x4::Multiply(m, inverse);
            selection->TransformGroup(m, g);
        }
    }
    if (uniform) SetStatusRightText("%s: %s", "Scale factor", FormatScaleFactor(factors[0]).c_str());
    else ShowStatusPoint("Scale factors", factors[0], factors[1], factors[2]);
    RedrawStatusNow();
    RedrawViewsNow();
}

int32_t Edit3D::StartScalePoints(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool down, bool uniform)
{
    PickIdentity pick;
    pick.SetNothing();
    if (!down) return 0;
    if (theKeyState.ctrl && !theKeyState.shift) return ClickSelectPoints(pane, x, y, button, down);
    if (FastSelect) {
        UpdateFacingForPick(pane);
        PickMeshElement(pane, x, y, &pick);
    }
    PointScale3DCB cb;
    cb.Setup(this, pane, state.object, button, &pick, uniform);
    // Shift alone sets the flag. Ctrl with Shift gets past the check above but leaves it 0, so the
    // points are still scaled piece by piece.
    cb.spareFlag3 = theKeyState.shift && !theKeyState.ctrl ? 1 : 0;
    const bool inside = RunPaneDrag(&cb, pane, x, y, button);
    switch (OutcomeOf(inside, cb)) {
    case DragOutcome::Committed:
        BeginUndo("scale points");
        if (cb.selection) {
            EditableScreen* document = GetScreen();
            cb.selection->CommitWithUndo(document ? document->GetActiveUndoList() : nullptr);
        }
        cb.ReleaseBuffers();
        // Runs after the commit, when the points have their final positions, and before EndUndo,
        // so within the same step.
        if (state.object) state.object->RecomputeEditedNormals();
        EndUndo();
        SetScreenFlag(true);
        break;
    case DragOutcome::Click:
        cb.ReleaseBuffers();
        if (FastSelect) redrawViews = SelectPick(button, &pick);
        break;
    case DragOutcome::Cancelled: break;
    }
    cb.ReleaseBuffers();
    redrawViews = true;
    return 1;
}
