// Zooming, framing and the view drags of a pane. Each operation writes
// through to the project's stored view and updates the matrices.
#include "edit/base/ViewPane.h"

#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "edit/base/GraphicsWindow.h"
#include "app/MouseDrag.h"
#include "edit/base/ArcRotate.h"
#include "edit/base/DragCallback.h"
#include "edit/base/EditKx.h"
#include "edit/scene/EditScene.h"
#include "edit/base/ElementViewEdit.h"
#include "foundation/CommandIds.h"
#include "model/EditingSettings.h"
#include "edit/base/HoverItem.h"
#include "foundation/OSLayer.h"
#include "model/EditableScreen.h"
#include "model/Project.h"
#include "model/UserViewpoint.h"

#include <algorithm>
#include <cmath>
#include <memory>

// A factor above 1 shows more and one below 1 shows less: a perspective view changes its lens
// angle and keeps its eye, a parallel view changes its width in world units.
void ViewPane::Zoom(float factor)
{
    if (!view.perspective) {
        SetViewSize(view.size * factor);
    } else {
        float fov = view.fov * factor;
        const float whole = std::round(fov);
        // Snaps to a whole degree when within 0.01 of it, so 44.995 becomes 45 and zooming in and
        // out again does not leave a slowly growing rounding error.
        if (std::fabs(fov - whole) < 0.01f) fov = whole;
        SetFOV(fov);
    }
    UpdateMatrices();
}

// Scales the eye's distance from the center, which stays put: a factor of 0.5 brings the eye
// halfway in and leaves the direction of view unchanged.
void ViewPane::Dolly(float factor)
{
    SetEye(view.center + (view.eyepoint - view.center) * factor);
    UpdateMatrices();
}

// Zooms or dollies about the pointer instead of the pane's middle. It moves the center to the
// pointer, applies the factor there, then takes back the offset times the factor.
void ViewPane::ZoomAt(int x, int y, bool dolly, float factor)
{
    if (view.perspective) {
        // The pointer's offset from the pane's middle in pixels, with y counted up from the bottom
        // edge.
        const int dx = x - left - (right - left) / 2, dy = y - bottom - (top - bottom) / 2;
        Point3 c = view.center;
        // Fails when the pane's matrices have no inverse; the change is then made about the
        // middle.
        if (MovePointByScreenDelta(c, float(dx), float(dy), 0.0f)) {
            const Point3 offset = c - view.center;
            SetCenter(c);
            if (dolly) Dolly(factor);
            else Zoom(factor);
            // After a dolly, eye and center have both been scaled by the factor, so the direction
            // of view is as before. After a lens zoom the eye has not moved, so this turns the
            // view slightly instead.
            SetCenter(view.center - offset * factor);
        } else if (dolly) {
            Dolly(factor);
        } else {
            Zoom(factor);
        }
    } else {
        const float width = float(right - left), height = float(top - bottom);
        if (width > 0.0f && height > 0.0f) {
            float distance = 0.0f;
            Point3 direction{0, 0, -1}, up{0, 1, 0};
            GetScreenAxes(distance, direction, up);
            const Point3 screenRight = Cross(direction, up);
            // The width is read before Zoom changes it. With a pane of 400 by 300 and a size of 8,
            // the view is 8 units wide and 6 high, and a pointer at the right edge gives an offset
            // of 4 units to the right.
            const float size = view.size;
            const Point3 o = screenRight * (((x - left) / width - 0.5f) * size) +
                             up * (((y - bottom) / height - 0.5f) * size * height / width);
            SetCenter(view.center + o);
            SetEye(view.eyepoint + o);
            Zoom(factor);
            // With a factor of 0.5 the view ends up shifted by half the offset. The point under
            // the pointer is then half as far from the center in a view half as wide, so it keeps
            // its pixel. The eye shifts equally to keep the direction.
            SetCenter(view.center - o * factor);
            SetEye(view.eyepoint - o * factor);
        } else {
            Zoom(factor);
        }
    }
    UpdateMatrices();
}

void ViewPane::FrameBox(EditableScreen* document, int flag1, int flag2)
{
    if (!document) return;
    // The project's stored view of the pane follows the framed one.
    if (FrameContents(document, flag1, flag2)) {
        // These look like self-assignments, but the setters also write the stored view. Without
        // them UpdateMatrices would copy the old stored view back over the framed one.
        SetCenter(view.center);
        SetEye(view.eyepoint);
        SetViewSize(view.size);
    }
    UpdateMatrices();
}

// ---- The view drags ----
//
// Each drag keeps its state in one record of its kind (one drag runs at a
// time, inside the modal loop) and runs as the loop's hook. The pane follows
// the pointer during the drag and is put back at its end: the caller applies
// the result, so a release outside the pane changes nothing.


namespace {

constexpr float kRadians = kPiF / 180.0f;

// Runs one drag from press to release and returns only when it is over; the result tells whether
// the button was released inside the pane. The callback is cleared first, so that the hook alone
// is set for this drag.
bool RunHookDrag(ViewPane* pane, TrackMouseDownHook hook, int x, int y)
{
    if (theFrame) theFrame->BeginInteractiveDrag();
    theMouseDrag.activeCallback = nullptr;
    theMouseDrag.activeHook = hook;
    int px = x, py = y;
    const bool inside =
        TrackMouseDown(theGraphicsWindow, &px, &py, -1, TrackRect{pane->left, pane->bottom, pane->right, pane->top});
    if (theFrame) theFrame->EndInteractiveDrag();
    return inside;
}

// The start points are kept for the whole drag, and the current ones are worked out from them at
// each step. The move is what TrackPanView hands to its caller.
struct PanDrag {
    ViewPane* pane = nullptr;
    Point3 startCenter, startEye, center, eye, move;
    int pressX = 0, pressY = 0, button = 0;
    ViewPane::ViewDragOuterHook outer = nullptr;
    void* data = nullptr;
} thePanDrag;

// Code 0 records the start, code 1 follows the pointer and code 2 ends the drag. The outer hook,
// if set, sees the eye and center before the pane does, and a return of 0 from it at code 1 or 2
// keeps them from being written to the pane.
int PanViewHook(int code, int x, int y, int, int)
{
    PanDrag& d = thePanDrag;
    ViewPane* pane = d.pane;
    if (!pane) return 0;
    switch (code) {
    case 0:
        d.startCenter = d.center = pane->view.center;
        d.startEye = d.eye = pane->view.eyepoint;
        d.move = {};
        if (d.outer) d.outer(0, d.startEye, d.startCenter, d.data);
        break;
    case 1: {
        // The point of interest moves against the pointer: the scene follows it.
        Point3 c = d.startCenter;
        // Measured from the press and not from the last step, so rounding does not add up and
        // returning to the press point gives back the starting view.
        pane->DragPoint(c, float(d.pressX - x), float(d.pressY - y), d.button);
        d.move = c - d.startCenter;
        d.center = c;
        // The eye takes the same move as the center, so the direction and distance of view are
        // kept.
        d.eye = d.startEye + d.move;
        if (!d.outer || d.outer(1, d.eye, d.center, d.data) != 0) {
            pane->SetCenter(d.center);
            pane->SetEye(d.eye);
        }
        pane->UpdateMatrices();
        RedrawViewsNow();
        break;
    }
    case 2:
        if (!d.outer || d.outer(2, d.startEye, d.startCenter, d.data) != 0) {
            pane->SetCenter(d.startCenter);
            pane->SetEye(d.startEye);
        }
        pane->UpdateMatrices();
        break;
    default: break;
    }
    return 0;
}

// The values are lens angles in degrees for a perspective pane and widths in world units for a
// parallel one. The kind is fixed at the press.
struct ZoomDrag {
    ViewPane* pane = nullptr;
    bool perspective = false;
    float start = 0.0f, value = 0.0f;
    int pressX = 0, lastX = 0;
    ViewPane::ZoomDragOuterHook outer = nullptr;
    void* data = nullptr;
} theZoomDrag;

int ZoomViewHook(int code, int x, int, int, int)
{
    ZoomDrag& d = theZoomDrag;
    ViewPane* pane = d.pane;
    if (!pane) return 0;
    switch (code) {
    case 0:
        d.start = d.value = d.perspective ? pane->view.fov : pane->view.size;
        if (d.outer) d.outer(0, d.value, d.data);
        break;
    case 1:
        // Only horizontal movement counts, so a step that stays in the same column has nothing to
        // update.
        if (x == d.lastX) break;
        if (d.perspective) {
            // Right widens the view.
            d.value = std::clamp(d.start * std::pow(2.0f, float(x - d.pressX) / 300.0f), 10.0f, 170.0f);
            if (d.outer) d.outer(1, d.value, d.data);
            pane->SetFOV(d.value);
        } else {
            // Right comes closer.
            d.value = d.start * std::pow(2.0f, float(d.pressX - x) / 300.0f);
            pane->SetViewSize(d.value);
        }
        pane->UpdateMatrices();
        RedrawViewsNow();
        d.lastX = x;
        break;
    case 2:
        if (d.outer) d.outer(2, d.start, d.data);
        // The pane gets its starting value back, while the record keeps the dragged value for
        // TrackZoomView to return.
        if (d.perspective) pane->SetFOV(d.start);
        else pane->SetViewSize(d.start);
        pane->UpdateMatrices();
        break;
    default: break;
    }
    return 0;
}

struct RotateDrag {
    ViewPane* pane = nullptr;
    Point3 startEye, eye, center;
    int pressX = 0, pressY = 0, lastX = 0;
    ViewPane::ViewDragOuterHook outer = nullptr;
    void* data = nullptr;
} theRotateDrag;

int RotateViewHook(int code, int x, int y, int, int)
{
    RotateDrag& d = theRotateDrag;
    ViewPane* pane = d.pane;
    if (!pane) return 0;
    switch (code) {
    case 0:
        d.startEye = d.eye = pane->view.eyepoint;
        d.center = pane->view.center;
        if (d.outer) d.outer(0, d.eye, d.center, d.data);
        break;
    case 1: {
        if (x == d.lastX) break;
        // Only the eye and center are filled in, as RotatedViewEye reads nothing else from the
        // record.
        ViewParams start;
        start.eyepoint = d.startEye;
        start.center = d.center;
        d.eye = RotatedViewEye(start, x - d.pressX, y - d.pressY);
        if (!d.outer || d.outer(1, d.eye, d.center, d.data) != 0) {
            pane->SetEye(d.eye);
            pane->UpdateMatrices();
        }
        RedrawViewsNow();
        d.lastX = x;
        break;
    }
    case 2:
        // The record's eye is left as dragged, since TrackRotateView reads it after the pane has
        // been put back.
        if (!d.outer || d.outer(2, d.startEye, d.center, d.data) != 0) pane->SetEye(d.startEye);
        pane->UpdateMatrices();
        break;
    default: break;
    }
    return 0;
}

} // namespace

// Turns the eye about the center by one degree per pixel and keeps their distance. With the center
// at the origin, the eye at (0, 0, 10), dx 90 and dy 0, the eye comes to (-10, 0, 0). The up
// vector is not touched.
Point3 RotatedViewEye(const ViewParams& view, int32_t dx, int32_t dy)
{
    const Point3 eye = view.eyepoint, center = view.center;
    const float a = float(dx) * kRadians, b = float(dy) * kRadians;
    const Point3 v = eye - center;
    // About the world Y axis by -a, then about the world X axis by b.
    const float x1 = v.x * std::cos(a) - v.z * std::sin(a);
    const float z1 = v.x * std::sin(a) + v.z * std::cos(a);
    const float y2 = v.y * std::cos(b) - z1 * std::sin(b);
    const float z2 = v.y * std::sin(b) + z1 * std::cos(b);
    return center + Point3{x1, y2, z2};
}

// Accepts button 1 or 3 only, which DragPoint maps to different axes. The caller's move is written
// only after a release inside the pane, so it needs a value of its own for the other case.
bool ViewPane::TrackPanView(int x, int y, int button, ViewDragOuterHook hook, void* data, Point3* move)
{
    if (button != 1 && button != 3) return false;
    thePanDrag = PanDrag{};
    thePanDrag.pane = this;
    thePanDrag.pressX = x, thePanDrag.pressY = y, thePanDrag.button = button;
    thePanDrag.outer = hook, thePanDrag.data = data;
    const bool inside = RunHookDrag(this, PanViewHook, x, y);
    if (inside && move) *move = thePanDrag.move;
    // Without a pane the hook returns at once, so a late call cannot act on this drag's record.
    thePanDrag.pane = nullptr;
    return inside;
}

bool ViewPane::TrackZoomView(int x, int y, ZoomDragOuterHook hook, void* data, float* value)
{
    theZoomDrag = ZoomDrag{};
    theZoomDrag.pane = this;
    // Must be set before the loop starts, as the hook's first call uses it to choose between the
    // angle and the width.
    theZoomDrag.perspective = view.perspective;
    theZoomDrag.pressX = theZoomDrag.lastX = x;
    theZoomDrag.outer = hook, theZoomDrag.data = data;
    const bool inside = RunHookDrag(this, ZoomViewHook, x, y);
    if (inside && value) *value = theZoomDrag.value;
    theZoomDrag.pane = nullptr;
    return inside;
}

bool ViewPane::TrackRotateView(int x, int y, ViewDragOuterHook hook, void* data, Point3* eye, Point3* center)
{
    theRotateDrag = RotateDrag{};
    theRotateDrag.pane = this;
    theRotateDrag.pressX = theRotateDrag.lastX = x;
    theRotateDrag.pressY = y;
    theRotateDrag.outer = hook, theRotateDrag.data = data;
    const bool inside = RunHookDrag(this, RotateViewHook, x, y);
    // The last column changes only when a step is handled, so a plain click returns false and
    // leaves the caller's eye and center alone.
    const bool moved = theRotateDrag.lastX != theRotateDrag.pressX;
    if (inside && moved) {
        if (eye) *eye = theRotateDrag.eye;
        if (center) *center = theRotateDrag.center;
    }
    theRotateDrag.pane = nullptr;
    return inside && moved;
}

// ---- The view tools' drag while navigating ----

namespace {

// Holds the view at the press, the dragged view and what must follow it. It outlives the drag, so
// the pointers in it are valid only while TrackViewDrag runs.
struct ViewToolDrag {
    ViewPane* pane = nullptr;
    EditKx* editor = nullptr;
    int32_t paneIndex = 0;
    int button = 0;
    int pressX = 0, pressY = 0, lastX = 0, lastY = 0;
    // The part of the guide that was pressed. It picks the motion: 0 is free, 1 horizontal only, 2
    // vertical only, and others roll the view or, when panning, move it in depth.
    int pressClass = 0;
    Point3 startEye, startCenter, startUp, eye, center, up;
    float startSize = 0.0f, size = 0.0f, startFov = 0.0f, fov = 0.0f;
    int32_t startType = 0, viewType = 0;
    float zoomFactor = 1.0f;
    int kind = 5;  // what an element edit would be told: 2 → 0 (3 with Ctrl), 3 → 1, else 5
    bool moved = false;
    // Set at the first attempt to convert the pane's type, so the attempt is made once per drag
    // whether or not it succeeds.
    bool converted = false;
    UserViewpoint* userViewpoint = nullptr;
    Point3 screenLeft, direction;
    float inverseWidth = 1.0f;
    // The camera or spotlight the pane looks through follows the view.
    ElementViewEdit* edit = nullptr;
} theViewTool;

void FollowBoundView(ViewToolDrag& d)
{
    if (d.userViewpoint) d.userViewpoint->SetFromPane(d.pane);
}

void SendToMainWindow(int32_t command)
{
    if (OS() && OS()->utils && theFrame) OS()->utils->SendCommandTo(theFrame, command, 0);
}

// Button 1 turns the view, button 2 zooms and the others pan. The steps show the result live; the
// closing code 2 puts the press state back, and TrackViewDrag then applies the dragged values if
// the release counts.
int ViewToolHook(int code, int x, int y, int, int)
{
    ViewToolDrag& d = theViewTool;
    ViewPane* pane = d.pane;
    if (!pane) return 0;
    switch (code) {
    case 0: {
        d.startEye = d.eye = pane->view.eyepoint;
        d.startCenter = d.center = pane->view.center;
        d.startUp = d.up = pane->view.up;
        d.startSize = d.size = pane->view.size;
        d.startFov = d.fov = pane->view.fov;
        float distance = 0.0f;
        Point3 viewDirection{0, 0, -1}, screenUp{0, 1, 0};
        pane->GetScreenAxes(distance, viewDirection, screenUp);
        d.screenLeft = Cross(screenUp, viewDirection);
        d.direction = d.startCenter - d.startEye;
        d.direction.Normalize();
        const int w = pane->right - pane->left;
        // A pane without width would divide by zero, so the factor falls back to 1.
        d.inverseWidth = w > 0 ? 1.0f / float(w) : 1.0f;
        break;
    }
    case 1: {
        if (x == d.lastX && y == d.lastY) break;
        // Every step starts again from the press.
        pane->SetEye(d.startEye);
        pane->SetCenter(d.startCenter);
        pane->SetUp(d.startUp);
        // The matrices must match the press again before the pan below, because
        // MovePointByScreenDelta measures pixels with them.
        pane->UpdateMatrices();
        Point3 v = d.startEye - d.startCenter, up = d.startUp;
        d.center = d.startCenter;
        int nextLastX = x, nextLastY = y;
        if (d.button == 1) {
            // 0.8 pane widths make a full turn.
            const float a = 2.0f * kPiF * float(x - d.pressX) * d.inverseWidth / 0.8f;
            const float b = 2.0f * kPiF * float(y - d.pressY) * d.inverseWidth / 0.8f;
            const Point3 worldY{0, 1, 0};
            switch (d.pressClass) {
            case 0:
                // The up vector turns along with the eye's arm, which keeps the angle between
                // them. The tilt uses the screen axis as it was at the press and comes before the
                // turn about world Y.
                v.RotateAboutAxis(d.screenLeft, -b), up.RotateAboutAxis(d.screenLeft, -b);
                v.RotateAboutAxis(worldY, -a), up.RotateAboutAxis(worldY, -a);
                break;
            case 1:
                v.RotateAboutAxis(worldY, -a), up.RotateAboutAxis(worldY, -a);
                nextLastY = d.pressY;
                break;
            case 2:
                v.RotateAboutAxis(d.screenLeft, -b), up.RotateAboutAxis(d.screenLeft, -b);
                nextLastX = d.pressX;
                break;
            default:
                // Rolls about the view's own axis: the eye stays.
                up.RotateAboutAxis(d.direction, -a);
                break;
            }
            if (!d.converted && d.editor) {
                d.converted = true;
                int32_t previous = 0;
                // The conversion has to come before the setters below, since they write to the
                // stored view of whatever type the pane has at that moment.
                if (d.editor->ConvertPaneForRotation(pane, &previous)) d.viewType = pane->view.viewType;
            }
            d.eye = d.startCenter + v;
            d.up = up;
        } else if (d.button == 2) {
            // Positive to the left, as a fraction of the pane's width, so dragging right gives a
            // factor below 1 and comes closer.
            const float t = float(d.pressX - x) * d.inverseWidth;
            const bool fine = d.pressClass == 0 && d.kind != 3;
            // In a pane 600 pixels wide, the first rate halves the value after 198 pixels to the
            // right and the second after 300.
            const float f = fine ? std::pow(2.0f, t / 0.33f) : std::pow(2.0f, 2.0f * t);
            d.eye = d.startEye;
            if (d.edit) {
                // The element's lens or place changes; the eye goes with it.
                d.zoomFactor = d.kind == 3 ? std::pow(2.0f, 2.0f * t) : std::pow(2.0f, t / 0.33f);
                d.edit->SetZoomFactor(d.zoomFactor);
                if (d.edit->mode == VIEW_EDIT_DOLLY) d.eye = d.edit->position;
                if (d.editor) d.editor->redrawStatus = true;
            } else if (!pane->view.perspective) {
                d.size = d.startSize * f;
                pane->SetViewSize(d.size);
            } else {
                // Without a camera: Ctrl zooms the lens, else the eye comes closer.
                d.zoomFactor = f;
                if (d.kind == 3) {
                    d.fov = std::clamp(d.startFov * f, 1.0f, 170.0f);
                    pane->SetFOV(d.fov);
                } else {
                    d.eye = d.startCenter + (d.startEye - d.startCenter) * f;
                }
            }
        } else {
            float dx = 0, dy = 0, dz = 0;
            switch (d.pressClass) {
            case 0: dx = float(d.pressX - x), dy = float(d.pressY - y); break;
            case 1: dx = float(d.pressX - x); break;
            case 2: dy = float(d.pressY - y); break;
            default: dz = float(y - d.pressY); break;
            }
            Point3 c = d.startCenter;
            // If the matrices cannot be inverted the point stays unchanged, and the step simply
            // shows the starting view.
            pane->MovePointByScreenDelta(c, dx, dy, dz);
            d.center = c;
            d.eye = d.startEye + (c - d.startCenter);
        }
        pane->SetEye(d.eye);
        pane->SetCenter(d.center);
        pane->SetUp(d.up);
        pane->UpdateMatrices();
        if (d.edit) {
            // A zoom has already reached the element through SetZoomFactor. The other buttons have
            // moved only the pane, so the edit must take up the pane's view before it is applied.
            if (d.button != 2) d.edit->TrackView();
            d.edit->Apply();
        }
        FollowBoundView(d);
        pane->UpdateMatrices();
        // A click without movement never gets here, which is how TrackViewDrag tells a click from
        // a drag.
        d.moved = true;
        SendToMainWindow(CMD_VIEW_DRAGGED);
        RedrawViewsNow();
        if (theFrame) theFrame->InvalidateTrackWindow();
        d.lastX = nextLastX, d.lastY = nextLastY;
        break;
    }
    case 2:
        if (d.editor && d.paneIndex >= 0 && d.paneIndex < 4) d.editor->paneViewType[d.paneIndex] = d.startType;
        // The type goes first: it selects the stored view that the setters below write to, and
        // SetViewType reloads the pane from that view, which would overwrite values set earlier.
        pane->SetViewType(d.startType);
        pane->SetEye(d.startEye);
        pane->SetCenter(d.startCenter);
        pane->SetUp(d.startUp);
        pane->SetViewSize(d.startSize);
        if (pane->view.perspective) pane->SetFOV(d.startFov);
        pane->UpdateMatrices();
        FollowBoundView(d);
        break;
    default: break;
    }
    return 0;
}

// A pane is tied to a user view by its name alone. Panes without a project or a name have none,
// and the result is null too when the project has no view of that name.
UserViewpoint* BoundUserViewpoint(ViewPane* pane)
{
    if (!pane || !pane->project || pane->name.empty()) return nullptr;
    return static_cast<UserViewpoint*>(pane->project->userViewpoints.Find(pane->name.c_str()));
}

} // namespace

// Handles the whole drag within the press event. Releases are ignored because the modal loop has
// already consumed the drag by the time it returns.
void ViewPane::TrackViewDrag(int x, int y, int button, bool press)
{
    if (!press) return;
    EditKx* owner = editor ? editor : (theGraphicsWindow ? theGraphicsWindow->currentEditor : nullptr);
    bool inside = false;
    if (UseOriginalArcRotate) {
        // Only a press on a part of the overlay track ball turns the view.
        if (!owner || !owner->hover || !owner->hover->highlighted ||
            owner->hover->identity.kind != PICK_WIDGET_PART)
            return;
        const PickIdentity& part = owner->hover->identity;
        // The callback lives on the stack, which works because TrackMouseDown does not return
        // until the drag has ended.
        TrackArcRotateCB callback;
        if (!callback.Setup(this, owner, part.index, part.extra, BoundUserViewpoint(this))) return;
        if (theFrame) theFrame->BeginInteractiveDrag();
        theMouseDrag.activeCallback = &callback;
        theMouseDrag.activeHook = nullptr;
        int px = x, py = y;
        inside = TrackMouseDown(theGraphicsWindow, &px, &py, button, TrackRect{left, bottom, right, top});
        if (theFrame) theFrame->EndInteractiveDrag();
        callback.End(inside);
    } else {
        ViewToolDrag& d = theViewTool;
        d = ViewToolDrag{};
        d.pane = this;
        d.editor = owner;
        d.paneIndex = theGraphicsWindow ? theGraphicsWindow->PaneIndex(this) : 0;
        d.button = button;
        d.pressX = d.lastX = x;
        d.pressY = d.lastY = y;
        // Against the guide as the pane is laid out now (drawing lays it out
        // too, but a press may come before any drawing after a resize).
        LayOutArcRotateGuide();
        d.pressClass = HitArcRotateGuide(x, y);
        d.startType = d.viewType = view.viewType;
        d.kind = button == 2 ? (theKeyState.ctrl ? 3 : 0) : button == 3 ? 1 : 5;
        d.userViewpoint = BoundUserViewpoint(this);
        // In the scene editor a pane that looks through a camera or
        // spotlight drags that element; a hidden or locked one, nothing.
        std::unique_ptr<ElementViewEdit> edit;
        if (auto* sceneEditor = dynamic_cast<EditScene*>(owner)) {
            bool refused = false;
            edit = sceneEditor->StartViewEdit(this, d.kind, &refused);
            if (refused) {
                // A refused edit leaves before the loop starts, so nothing moves and no end of
                // drag is announced.
                d.pane = nullptr;
                return;
            }
        }
        d.edit = edit.get();
        inside = RunHookDrag(this, ViewToolHook, x, y);
        // The record is global and the edit is local, so the pointer is dropped before the edit is
        // destroyed.
        d.edit = nullptr;
        if (inside && d.moved) {
            // The hook has put the pane back to the press by now, so the dragged view is applied
            // again. The type leads here too, for the setters to reach the right stored view.
            SetViewType(d.viewType);
            SetEye(d.eye);
            SetCenter(d.center);
            SetUp(d.up);
            SetViewSize(d.size);
            if (view.perspective) SetFOV(d.fov);
            // An element edit becomes one undo step; the pane then follows
            // the element.
            if (edit) edit->Finish();
            else if (owner && d.paneIndex >= 0 && d.paneIndex < 4) owner->paneViewType[d.paneIndex] = d.viewType;
            UpdateMatrices();
            FollowBoundView(d);
        } else if (inside) {
            RedrawViewsNow();
        } else if (edit) {
            // Putting the pane back does not restore the element that the steps changed, so a
            // release outside needs this as well.
            edit->Revert();
        }
        d.pane = nullptr;
    }
    if (inside) SendToMainWindow(CMD_VIEW_DRAG_ENDED);
}
