/*
 * Turns a drag on the track ball of a pane into a new eye, centre and up vector for its view.
 * Setup fixes the axes and the start values, and Drag works the view out afresh from those start
 * values on each move, so rounding does not build up. Finish puts the pane back but leaves the
 * dragged eye, centre and up in their fields. End relies on that: after a release inside it writes
 * them to the pane again, otherwise it undoes the linked element edit and the view type. The order
 * is therefore Setup, Drag, Finish, End.
 */
#include "edit/base/ArcRotate.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "edit/base/GraphicsWindow.h"
#include "edit/base/EditKx.h"
#include "edit/scene/EditScene.h"
#include "edit/base/ElementViewEdit.h"
#include "foundation/CommandIds.h"
#include "model/EditingSettings.h"
#include "draw/TrackBall.h"
#include "edit/base/ViewPane.h"
#include "foundation/OSLayer.h"
#include "model/UserViewpoint.h"

#include <algorithm>
#include <cmath>

namespace {


void Relayout()
{
    // The window is given its own present rectangle as origin, width and height; top is the larger
    // y.
    if (GraphicsWindow* g = theGraphicsWindow) g->SetRect(g->left, g->bottom, g->right - g->left, g->top - g->bottom);
}

} // namespace

TrackArcRotateCB::TrackArcRotateCB() = default;
TrackArcRotateCB::~TrackArcRotateCB() = default;

bool TrackArcRotateCB::Setup(ViewPane* forPane, EditKx* owner, int pressedPart, int segment, UserViewpoint* bound)
{
    pane = forPane;
    editor = owner;
    part = pressedPart;
    userViewpoint = bound;
    // The cast also gives null for an overlay that is not a track ball, and Setup then refuses.
    trackBall = pane ? dynamic_cast<TrackBall*>(pane->overlay.get()) : nullptr;
    if (!pane || !trackBall) return false;

    // The pressed part's direction on the screen.
    Point3 a, b;
    if (!trackBall->GetPartSegment(part, segment, a, b)) return false;
    float sa[3], sb[3];
    pane->WorldToScreen(a, sa[0], sa[1], sa[2]);
    pane->WorldToScreen(b, sb[0], sb[1], sb[2]);
    // Depth is dropped and the length normalised, so Drag can read pixel travel along the pressed
    // segment as a plain dot product.
    screenDirection = {sb[0] - sa[0], sb[1] - sa[1], 0.0f};
    screenDirection.Normalize();

    // The axes of the coordinate system.
    if (CoordinateSystem == COORDINATES_SCREEN) {
        float distance = 0.0f;
        Point3 viewDirection{0, 0, -1}, screenUp{0, 1, 0};
        pane->GetScreenAxes(distance, viewDirection, screenUp);
        // View direction cross up gives the right-hand axis: (0,0,-1) and (0,1,0) give (1,0,0). Z
        // then points back toward the viewer.
        axisX = Cross(viewDirection, screenUp);
        axisY = screenUp;
        axisZ = viewDirection * -1.0f;
    } else {
        axisX = {1, 0, 0}, axisY = {0, 1, 0}, axisZ = {0, 0, 1};
    }
    const bool screen = CoordinateSystem == COORDINATES_SCREEN;
    switch (part) {
    case 4: rotationAxis = axisX, elementKind = 4; break;
    case 5: rotationAxis = axisY, elementKind = 2; break;
    // Ctrl is read here, once; changing it during the drag does not alter the element kind.
    case 6: rotationAxis = axisZ, elementKind = theKeyState.ctrl ? 3 : 0; break;
    case 7:
    case 8:
    case 9: {
        // Moves never turn the pane into a user view.
        converted = true;
        const Point3 axes[3] = {axisX, axisY, axisZ};
        // The view moves against the axis, so the scene appears to follow the pointer.
        moveAxis = axes[part - 7] * -1.0f;
        elementKind = 1;
        if (screen) screenDirection = part == 7 ? Point3{1, 0, 0} : part == 8 ? Point3{0, 1, 0} : Point3{0, 0, 1};
        break;
    }
    default: return false;
    }
    // Taken before any change to the pane; Drag, Finish and End depend on these values.
    startEye = eye = pane->view.eyepoint;
    startCenter = center = pane->view.center;
    startUp = up = pane->view.up;
    startOffset = startEye - startCenter;
    startViewType = viewType = pane->view.viewType;
    paneIndex = editor ? editor->GetCurrentPaneIndex() : 0;
    if (auto* sceneEditor = dynamic_cast<EditScene*>(editor)) {
        bool refused = false;
        // The result may be empty, so later uses test it. A refusal ends Setup before it has
        // written anything to the pane itself.
        elementEdit = sceneEditor->StartViewEdit(pane, elementKind, &refused);
        if (refused) return false;
    }
    return true;
}

void TrackArcRotateCB::Drag(int x, int y)
{
    TrackMouseDownCB::Drag(x, y);
    if (!pane) return;
    // r pixels make a full turn: at least 300, half the pane's smaller side,
    // four times as many with Shift for finer control.
    const float side = float(std::min(pane->right - pane->left, pane->top - pane->bottom));
    float rate = std::max(300.0f, side / 2.0f);
    if (theKeyState.shift) rate *= 4.0f;
    // Travel across the ring or handle direction adds nothing. At a rate of 300, 75 pixels along
    // it make a quarter turn; with Shift the rate is 1200 and the same travel gives 22.5 degrees.
    const float d = screenDirection.x * float(deltaX) + screenDirection.y * float(deltaY);

    if (part >= 4 && part <= 6) {
        const float angle = d * 2.0f * kPiF / rate;
        Point3 offset = startOffset;
        offset.RotateAboutAxis(rotationAxis, angle);
        eye = startCenter + offset;
        up = startUp;
        // Up turns by the same angle as the eye offset, which keeps the view upright relative to
        // its own direction when it passes over a pole.
        up.RotateAboutAxis(rotationAxis, angle);
        center = startCenter;
        if (!converted) {
            // Set before the call, so the conversion is tried once, on the first move; a press
            // without a move leaves the view type alone.
            converted = true;
            int32_t previous = 0;
            if (editor && editor->ConvertPaneForRotation(pane, &previous)) viewType = pane->view.viewType;
        }
    } else {
        Point3 onePixel = startCenter;
        // Measures how much world length one pixel covers at the centre's depth. At 0.05 units per
        // pixel, a travel of 40 pixels moves the view 2 units.
        pane->MovePointByScreenDelta(onePixel, 1.0f, 0.0f, 0.0f);
        const float length = (onePixel - startCenter).Length();
        center = startCenter + moveAxis * (d * length);
        // Eye and centre shift by the same vector, so viewing direction and distance stay as they
        // were.
        eye = startEye + moveAxis * (d * length);
    }
    WritePane();
    // The element reads the view, so this has to come after WritePane.
    if (elementEdit) {
        elementEdit->TrackView();
        elementEdit->Apply();
    }
    if (OS() && OS()->utils && theFrame) OS()->utils->SendCommandTo(theFrame, CMD_VIEW_DRAGGED, 0);
    if (theFrame) {
        theFrame->DrawGraphicsWindows(0);
        theFrame->InvalidateTrackWindow();
    }
}

// Needs a pane; both callers check it first. The user viewpoint copies from the pane and so is set
// after the three vectors.
void TrackArcRotateCB::WritePane()
{
    pane->SetEye(eye);
    pane->SetCenter(center);
    pane->SetUp(up);
    if (userViewpoint) userViewpoint->SetFromPane(pane);
    pane->UpdateMatrices();
}

void TrackArcRotateCB::Finish()
{
    if (!pane) return;
    pane->SetEye(startEye);
    pane->SetCenter(startCenter);
    pane->SetUp(startUp);
    pane->UpdateMatrices();
    if (userViewpoint) userViewpoint->SetFromPane(pane);
}

void TrackArcRotateCB::End(bool releasedInside)
{
    if (!pane) return;
    if (releasedInside) {
        WritePane();
        if (elementEdit) elementEdit->Finish();
        elementEdit.reset();
        return;
    }
    if (elementEdit) elementEdit->Revert();
    elementEdit.reset();
    // The types differ only if Drag converted the pane. The editor's table and the pane hold the
    // type separately, so both are put back before the layout is run again.
    if (viewType != startViewType && editor) {
        if (paneIndex >= 0 && paneIndex < 4) editor->paneViewType[paneIndex] = startViewType;
        pane->SetViewType(startViewType);
        Relayout();
    }
}
