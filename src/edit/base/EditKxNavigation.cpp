// Moving, zooming and turning a pane's view: the three view drags of the
// Viewpoint mode and the mouse wheel. The result goes to the pane and to the
// project's stored view of its type, and to a user view of the pane's name.
#include "edit/base/EditKx.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "edit/base/GraphicsWindow.h"
#include "app/MouseDrag.h"
#include "edit/base/ViewPane.h"
#include "model/ViewParams.h"
#include "foundation/OSLayer.h"
#include "model/Project.h"
#include "model/UserViewpoint.h"

#include <cmath>
#include <cstdio>

namespace {

// A user view shown under the pane's name follows every change of the pane.
void FollowUserView(Project* project, ViewPane* pane)
{
    // The user view is found by the pane's name, and without a match nothing is stored. The cast
    // requires that userViewpoints holds nothing but UserViewpoint objects.
    if (!project || !pane) return;
    if (auto* viewpoint = static_cast<UserViewpoint*>(project->userViewpoints.Find(pane->GetName())))
        viewpoint->SetFromPane(pane);
}

} // namespace

// Adding one offset to both center and eye keeps the viewing direction and distance. With center
// (0,0,0), eye (0,0,10) and offset (2,0,0), they become (2,0,0) and (2,0,10), still 10 apart.
void EditKx::ApplyViewMove(ViewPane* pane, const Point3& offset)
{
    if (!pane) return;
    pane->SetCenter(pane->view.center + offset);
    pane->SetEye(pane->view.eyepoint + offset);
    pane->UpdateMatrices();
    FollowUserView(project, pane);
}

// The value is a field of view for a perspective pane and a view size for any other. An unchanged
// value skips the setter, but the matrices and the user view are still brought up to date.
void EditKx::ApplyViewZoom(ViewPane* pane, float value)
{
    if (!pane) return;
    if (pane->view.perspective) {
        if (value != pane->view.fov) pane->SetFOV(value);
    } else if (value != pane->view.size) {
        pane->SetViewSize(value);
    }
    pane->UpdateMatrices();
    FollowUserView(project, pane);
}

// Gives the current pane a user view type when its present type must not be turned in place.
// Returns true only if it did so, and writes previousType only then, so that DragRotateView can
// switch the type back.
bool EditKx::ConvertPaneForRotation(ViewPane* pane, int32_t* previousType)
{
    if (!pane) return false;
    const int32_t type = pane->view.viewType;
    bool fixed = type >= VIEW_FRONT && type <= VIEW_BOTTOM;
    if (type == VIEW_ORTHO || type == VIEW_PERSPECTIVE || type == VIEW_CAMERA) {
        // These turn freely unless another pane shows the same type.
        const int32_t shown = theGraphicsWindow ? theGraphicsWindow->paneCount : 1;
        // If pane 0 is current and shows perspective while pane 2 shows it too, turning pane 0
        // would disturb a type that both share, so it counts as fixed.
        for (int32_t i = 0; i < shown; i++) {
            ViewPane* other = GetViewPane(i);
            if (i != currentPane && other && other != pane && other->view.viewType == type) fixed = true;
        }
    }
    if (!fixed) return false;
    // Each pane index has its own user type: current pane 2 gets VIEW_USER1 + 2. The pane passed
    // in must therefore be the one at currentPane.
    const int32_t user = VIEW_USER1 + currentPane;
    ViewParams* from = nullptr;
    ViewParams* to = nullptr;
    const int32_t editMode = CurrentEditMode();
    if (project && project->GetViewpoint(&from, editMode, type) && project->GetViewpoint(&to, editMode, user)) {
        // The user view starts from the stored view of the old type. The type is set after the
        // copy so that the old one can't remain in it.
        to->Assign(*from);
        to->viewType = user;
    }
    if (previousType) *previousType = type;
    BindUserView(currentPane, nullptr, nullptr);
    paneViewType[currentPane] = user;
    pane->SetViewType(user);
    if (GraphicsWindow* g = theGraphicsWindow) g->SetRect(g->left, g->bottom, g->right - g->left, g->top - g->bottom);
    return true;
}

// Only the eye moves; the center stays, so the view turns around it.
void EditKx::ApplyViewRotation(ViewPane* pane, const Point3& eye)
{
    if (!pane) return;
    pane->SetEye(eye);
    pane->UpdateMatrices();
    FollowUserView(project, pane);
}

int32_t EditKx::MouseDown(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed)
{
    // While navigating (Arc Rotate) every editor's press drags the view.
    if (widgetMode && pane) {
        pane->TrackViewDrag(x, y, button, pressed);
        redrawViews = true;
    }
    return 1;
}

// When GetViewDragHooks returns true, the pan hook receives the movement and ApplyViewMove is
// skipped, so the move isn't applied twice. DragZoomView follows the same pattern.
void EditKx::DragMoveView(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed)
{
    if (pressed && pane) {
        ViewDragHooks hooks;
        const bool outer = GetViewDragHooks(pane, &hooks);
        Point3 move;
        if (pane->TrackPanView(x, y, button, outer ? hooks.pan : nullptr, hooks.data, &move) && !outer)
            ApplyViewMove(pane, move);
    }
    redrawViews = true;
}

void EditKx::DragZoomView(ViewPane* pane, int32_t x, int32_t y, int32_t, bool pressed)
{
    if (pressed && pane) {
        ViewDragHooks hooks;
        const bool outer = GetViewDragHooks(pane, &hooks);
        float value = 0.0f;
        if (pane->TrackZoomView(x, y, outer ? hooks.zoom : nullptr, hooks.data, &value) && !outer)
            ApplyViewZoom(pane, value);
    }
    redrawViews = true;
}

void EditKx::DragRotateView(ViewPane* pane, int32_t x, int32_t y, int32_t, bool pressed)
{
    int32_t previousType = 0;
    ViewDragHooks hooks;
    const bool outer = pane && GetViewDragHooks(pane, &hooks);
    // The conversion has to come before the tracking, so that the drag already turns the user view
    // and not the fixed one. It is skipped when hooks take over the rotation.
    const bool converted = !outer && ConvertPaneForRotation(pane, &previousType);
    bool turned = false;
    if (pressed && pane) {
        Point3 eye, center;
        turned = pane->TrackRotateView(x, y, outer ? hooks.rotate : nullptr, hooks.data, &eye, &center);
        if (turned && !outer) ApplyViewRotation(pane, eye);
    }
    // A press without a turn leaves the fixed view as it was.
    if (converted && !turned) {
        paneViewType[currentPane] = previousType;
        if (pane) pane->SetViewType(previousType);
        if (GraphicsWindow* g = theGraphicsWindow) g->SetRect(g->left, g->bottom, g->right - g->left, g->top - g->bottom);
    }
    redrawViews = true;
}

// Ignores the pane it is given and zooms the one under the cursor, which may not be the current
// pane. It returns 1 even when there is nothing to zoom.
int32_t EditKx::MouseWheel(ViewPane*, int32_t steps, int32_t, int32_t)
{
    if (!theFrame || !theGraphicsWindow || !OS() || !OS()->utils) return 1;
    int32_t x = 0, y = 0;
    if (!OS()->utils->GetCursorPos(theFrame, &x, &y)) return 1;
    const GraphicsWindow* g = theGraphicsWindow;
    x -= g->originX;
    y -= g->originY;
    // The left and bottom edges are inside, the right and top edges outside. With left 0 and right
    // 400, x = 399 counts and x = 400 doesn't.
    if (x < g->left || x >= g->right || y < g->bottom || y >= g->top) return 1;
    WheelZoom(g->FindViewAt(x, y), steps, x, y);
    return 1;
}

// Shift picks the variants that take no cursor position. Ctrl matters only in perspective, where
// it changes the field of view instead of the distance.
void EditKx::WheelZoom(ViewPane* pane, int32_t steps, int32_t x, int32_t y)
{
    if (!pane) return;
    char text[64];
    if (pane->view.perspective) {
        // Sixteen steps forward halve the value (2^-1 = 0.5) and sixteen back double it. The
        // non-perspective branch divides by 8, so eight steps are enough there.
        const float f = std::pow(2.0f, -float(steps) / 16.0f);
        if (theKeyState.ctrl) {
            if (theKeyState.shift) pane->Zoom(f);
            else pane->ZoomAt(x, y, false, f);
            std::snprintf(text, sizeof text, "FOV: %.2f", double(pane->view.fov));
        } else {
            if (theKeyState.shift) pane->Dolly(f);
            else pane->ZoomAt(x, y, true, f);
            std::snprintf(text, sizeof text, "Distance to POI: %.2f",
                          double((pane->view.eyepoint - pane->view.center).Length()));
        }
        SetStatusRight("%s", text);
        redrawStatus = true;
    } else {
        const float f = std::pow(2.0f, -float(steps) / 8.0f);
        if (theKeyState.shift) pane->Zoom(f);
        else pane->ZoomAt(x, y, false, f);
    }
    // The zoom calls above bypass ApplyViewZoom, so the user view has to be updated here.
    FollowUserView(project, pane);
    redrawViews = true;
}
