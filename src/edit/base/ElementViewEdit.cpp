/*
 * Turns a drag or wheel notch in a pane into a change of the camera or light that the pane looks
 * through. The scene editor's handlers get an edit from StartViewEdit, which snapshots the
 * element. Drag hooks then feed it new pane views or zoom ratios, and each step is written to the
 * element at once. Finish records the sum of the steps as one undo step, while Revert restores the
 * snapshots. Steps are computed from the values before the edit, so they do not add up rounding
 * errors. Where no element applies, the base editor handles the pane itself.
 */
#include "edit/base/ElementViewEdit.h"

#include "anim/scene/Element.h"
#include "anim/scene/ElementKinds.h"
#include "anim/scene/Scene.h"
#include "anim/scene/UndoScene.h"
#include "anim/tracks/Controller.h"
#include "edit/scene/EditScene.h"
#include "edit/base/ViewPane.h"
#include "foundation/FormatNumber.h"
#include "foundation/KeyState.h"
#include "model/LightParameters.h"
#include "model/ViewParams.h"

#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// The direction an element with this orientation looks along: TrackView places the point of
// interest on this axis.
Point3 ThirdAxis(const Quaternion& q)
{
    Point3 x, y, z;
    q.ToAxes(x, y, z);
    return z;
}

// The parent's frame, for values the element stores relative to it.
void ParentFrame(Element* element, Point3& position, Quaternion& orientation)
{
    position = Point3{};
    orientation = Quaternion{};
    if (element->parent) element->parent->GetWorldTransform(position, orientation);
}

// The inverse rotation with w kept: Quaternion::Inverse negates w instead,
// which is the same rotation of the other sign and would throw a turned
// element's orientation into the opposite hemisphere.
Quaternion Conjugate(const Quaternion& q) { return {-q.x, -q.y, -q.z, q.w}; }

// Must be made before the first key is written, since its snapshot is what Revert puts the channel
// back to.
std::unique_ptr<UndoEditController> ChannelRecord(Scene* scene, Element* element, const char* channel)
{
    return std::make_unique<UndoEditController>(scene, element, element->FindController(channel), channel);
}

} // namespace

float RoundToTenths(float value)
{
    // Rounding works on the magnitude and the sign is put back after, so both signs round alike:
    // 0.04 becomes 0.09 / 0.1 = 0.9, is cut to 0 and gives 0.
    const float tenths = std::trunc((std::fabs(value) + 0.05f) / 0.1f) * 0.1f;
    return value < 0.0f ? -tenths : tenths;
}

ElementViewEdit::ElementViewEdit(ViewPane* viewPane, EditScene* sceneEditor, int32_t editMode)
    : pane(viewPane), editor(sceneEditor), mode(editMode)
{
    if (!pane) return;
    paneEye = positionBefore = position = pane->view.eyepoint;
    paneCenter = pointOfInterest = pane->view.center;
    paneUp = pane->view.up;
    paneFov = fovBefore = fov = pane->view.fov;
    // Left unnormalized on purpose for the dolly: its length is the distance to the point of
    // interest, so a fraction of it is that fraction of the way.
    direction = pointOfInterest - position;
    distance = direction.Length();
}

ElementViewEdit::~ElementViewEdit() = default;

// The parameters are set for lights alone, so this is false for cameras and for an edit without an
// element.
bool ElementViewEdit::IsSpotlight() const { return lightParameters && lightParameters->kind == LIGHT_SPOT; }

// A non-null target implies an attached element, so the element is dereferenced only after the
// first test passes.
bool ElementViewEdit::LooksAtTarget() const { return target && (element->facesTarget || element->orientsLikeTarget); }

// Replaces the pane's values taken by the constructor with the element's own, then snapshots what
// the mode will change. With a null scene or element the edit stays unattached and works on the
// pane.
void ElementViewEdit::AttachElement(Scene* attachedScene, Element* attachedElement)
{
    if (!attachedScene || !attachedElement) return;
    scene = attachedScene;
    element = attachedElement;
    animate = editor && editor->animate;
    attached = true;
    positionBefore = position = element->GetWorldPosition();
    orientationBefore = orientation = element->GetOrientation();
    // A target counts only while the element turns towards it or copies its orientation; otherwise
    // it is ignored and the view direction is used.
    target = element->facesTarget || element->orientsLikeTarget ? element->target : nullptr;
    if (target) {
        pointOfInterest = target->GetWorldPosition();
        direction = pointOfInterest - position;
    } else {
        // Without a target there is no real distance, so a nominal 200 units along the pane's view
        // is used, or along -z without a pane. The length test avoids dividing by zero when eye
        // and centre coincide.
        Point3 d = pane ? pane->view.center - pane->view.eyepoint : Point3{0.0f, 0.0f, -1.0f};
        if (d.LengthSquared() > 1e-20f) d = d * (1.0f / d.Length());
        direction = d * 200.0f;
    }
    distance = direction.Length();
    zoomFactor = 1.0f;
    if (element->kind == ELEMENT_CAMERA) {
        camera = static_cast<Camera*>(element);
        fovBefore = fov = camera->fieldOfView;
    } else if (element->kind == ELEMENT_LIGHT) {
        light = static_cast<Light*>(element);
        lightParameters = element->GetLightParameters();
        if (IsSpotlight()) {
            innerBefore = inner = lightParameters->spotInnerAngle;
            outerBefore = outer = lightParameters->spotOuterAngle;
        }
    }
    // Both kinds of record are needed: this one holds the element's state, the channel record
    // holds the keys the mode may write. Modes other than dolly, pan and zoom are turns and record
    // the orientation.
    elementRecord = std::make_unique<UndoEditElement>(scene, element);
    if (mode == VIEW_EDIT_DOLLY || mode == VIEW_EDIT_PAN) positionRecord = ChannelRecord(scene, element, "position");
    else if (mode == VIEW_EDIT_ZOOM) {
        if (camera) fovRecord = ChannelRecord(scene, element, "fov");
    } else {
        orientationRecord = ChannelRecord(scene, element, "orientation");
    }
}

// The factor is relative to the values before the edit, not to the last step, so calling this
// repeatedly with one factor changes nothing further.
void ElementViewEdit::SetZoomFactor(float factor)
{
    zoomFactor = factor;
    if (mode == VIEW_EDIT_DOLLY) {
        // Factor 1 stays put, 0.5 goes half way to the point of interest and 2 doubles the
        // distance from it.
        const Point3 p = positionBefore + direction * (1.0f - factor);
        position = {RoundToTenths(p.x), RoundToTenths(p.y), RoundToTenths(p.z)};
    } else if (mode == VIEW_EDIT_ZOOM) {
        if (!attached || camera) {
            // Rounded first, then limited: from 40 degrees a factor of 1.5 gives 60, a factor of 5
            // would give 200 and stops at 170, and 0.2 would give 8 and stops at 10.
            fov = std::clamp(RoundToTenths(fovBefore * factor), 10.0f, 170.0f);
        } else if (IsSpotlight()) {
            // The two angles scale by one factor but are limited separately, so their ratio is
            // lost at a limit: 20 and 40 times 5 become 100 and 170. They go into the light here
            // already, ahead of WriteElement.
            inner = std::clamp(RoundToTenths(innerBefore * factor), 5.0f, 170.0f);
            outer = std::clamp(RoundToTenths(outerBefore * factor), 5.0f, 170.0f);
            lightParameters->SetSpotInnerAngle(inner);
            lightParameters->SetSpotOuterAngle(outer);
        }
    }
}

// Reads the pane, so the drag step must have set its eye and centre first. It only updates the
// edit's values; Apply has to follow to write them into the element.
void ElementViewEdit::TrackView()
{
    if (!pane) return;
    if (mode == VIEW_EDIT_DOLLY || mode == VIEW_EDIT_PAN) {
        position = pane->view.eyepoint;
        if (attached && LooksAtTarget()) {
            // The element turns to its target as it moves: the pane's point
            // of interest stays on its line of sight, as far as it was.
            const float d = (pane->view.center - position).Length();
            Point3 toward = target->GetWorldPosition() - position;
            if (toward.LengthSquared() > 1e-20f) {
                toward = toward * (1.0f / toward.Length());
                pane->SetCenter(position + toward * d);
                pane->UpdateMatrices();
            }
        }
    } else if (mode == VIEW_EDIT_ZOOM) {
        if (!attached || camera) {
            fov = pane->view.fov;
        } else if (IsSpotlight()) {
            SetZoomFactor(zoomFactor);
        }
    } else {
        Quaternion look;
        // If no orientation can be made from the view, the last good one is kept.
        if (look.SetLookAt(pane->view.eyepoint, pane->view.center, pane->view.up)) {
            // q and -q are one rotation; the one nearer the orientation before
            // keeps keyed orientations interpolating the short way.
            if (look.Dot(orientationBefore) < 0.0f) look = {-look.x, -look.y, -look.z, -look.w};
            orientation = look;
        }
        // The view turns about the element.
        pane->SetEye(position);
        pane->SetCenter(position + ThirdAxis(orientation) * distance);
        pane->UpdateMatrices();
    }
}

// Needs an attached element. The edit works in world space while the element stores values
// relative to its parent, so positions and orientations are converted before they are written.
const char* ElementViewEdit::WriteElement()
{
    if (mode == VIEW_EDIT_DOLLY || mode == VIEW_EDIT_PAN) {
        Point3 parentPosition;
        Quaternion parentOrientation;
        ParentFrame(element, parentPosition, parentOrientation);
        // Subtract the parent's position, then turn back by its rotation: with an unturned parent
        // at (10, 0, 0), a world position of (12, 0, 0) is stored as (2, 0, 0).
        const Point3 local = Rotated(Conjugate(parentOrientation), position - parentPosition);
        if (animate) {
            scene->KeyPoint3Channel(nullptr, element, "position", local, -1, nullptr);
            // A key can bring a new controller with it, so the track rows are rebuilt after
            // keying; a plain value needs no rebuild.
            scene->RebuildTrackRows();
        } else {
            element->SetPosition(local);
        }
        return "position";
    }
    if (mode == VIEW_EDIT_ZOOM) {
        if (camera) {
            if (animate) {
                scene->KeyFieldOfView(nullptr, camera, fov);
                scene->RebuildTrackRows();
            } else {
                camera->SetFieldOfView(fov);
            }
            return "camera fov";
        }
        if (IsSpotlight()) {
            lightParameters->SetSpotInnerAngle(inner);
            lightParameters->SetSpotOuterAngle(outer);
            return "spotlight angle";
        }
        return "???";
    }
    Point3 parentPosition;
    Quaternion parentOrientation;
    ParentFrame(element, parentPosition, parentOrientation);
    Quaternion local;
    // The parent's inverse rotation goes on the left, as orientation is the parent's rotation
    // times the local one.
    Conjugate(parentOrientation).Multiply(local, orientation);
    if (animate) {
        scene->KeyRotationChannel(nullptr, element, "orientation", -1, local);
        scene->RebuildTrackRows();
    } else {
        element->SetOrientationValue(local);
    }
    return "orientation";
}

void ElementViewEdit::ShowStatus()
{
    if (!editor) return;
    char number[kFormatNumberSize];
    if (mode == VIEW_EDIT_DOLLY || mode == VIEW_EDIT_PAN) {
        // Without a target the attached element's distance is the nominal 200 from AttachElement,
        // so the text is cleared rather than showing a meaningless number.
        if (!attached || target) editor->SetStatusRight("Distance to POI: %s", FormatNumber(number, 4, zoomFactor * distance));
        else editor->SetStatusRight("%s", "");
    } else if (mode == VIEW_EDIT_ZOOM) {
        if (!attached || camera) editor->SetStatusValue("FOV", fov);
        else if (IsSpotlight())
            editor->SetStatusRight("Inner angle: %6.2f, Outer Angle: %6.2f", double(inner), double(outer));
    }
    editor->redrawStatus = true;
}

// Follows each write to an attached element: its controllers are updated before the scene is
// evaluated at the current frame, so the evaluation sees the new values. The editor's flags then
// ask for the redraw.
void ElementViewEdit::Refresh()
{
    element->UpdateControllers();
    scene->SyncTrackRowSelection();
    scene->EvaluateAtFrame(scene->GetCurrentFrame());
    scene->LayoutTrackRows();
    if (editor) editor->redrawViews = editor->updateTimeline = editor->redrawTrack = true;
}

void ElementViewEdit::Apply()
{
    if (!attached) {
        if (!pane) return;
        // Only the eye moves; the centre stays, so the pane dollies towards its own point of
        // interest.
        if (mode == VIEW_EDIT_DOLLY || mode == VIEW_EDIT_PAN) pane->SetEye(position);
        else if (mode == VIEW_EDIT_ZOOM) pane->SetFOV(std::clamp(fov, 1.0f, 170.0f));
        pane->UpdateMatrices();
        ShowStatus();
        return;
    }
    // Writes without recording: a drag may come through here many times, and the history is not
    // touched until Finish.
    WriteElement();
    ShowStatus();
    Refresh();
}

void ElementViewEdit::Revert()
{
    if (attached) {
        // The channels come back from their snapshots: a controller a key
        // made is taken away again, and nothing is keyed anew.
        for (auto* record : {positionRecord.get(), fovRecord.get(), orientationRecord.get()})
            if (record && record->snapshotBefore) record->snapshotBefore->Restore(nullptr, element, nullptr);
        if (elementRecord && elementRecord->stateBefore) elementRecord->stateBefore->Restore(scene, element);
        // When animating, the field of view was keyed and has come back with its channel, so it is
        // set directly only in the other case.
        if (camera && !animate) camera->SetFieldOfView(fovBefore);
        if (IsSpotlight()) {
            lightParameters->SetSpotInnerAngle(innerBefore);
            lightParameters->SetSpotOuterAngle(outerBefore);
        }
    }
    // The snapshots were needed up to here. Dropping them afterwards means Revert leaves nothing
    // for the history.
    DropRecords();
    position = positionBefore;
    orientation = orientationBefore;
    fov = fovBefore;
    inner = innerBefore, outer = outerBefore;
    if (pane) {
        pane->SetFOV(paneFov);
        pane->SetEye(paneEye);
        pane->SetCenter(paneCenter);
        pane->SetUp(paneUp);
        pane->UpdateMatrices();
    }
    if (attached) {
        scene->RebuildTrackRows();
        Refresh();
    }
}

// Without an element this is a last Apply and leaves no undo step.
void ElementViewEdit::Finish()
{
    if (!attached) {
        Apply();
        return;
    }
    // The final values must be in the element before CaptureAfter reads them as the state that
    // redo returns to.
    const char* step = WriteElement();
    ShowStatus();
    if (editor) {
        editor->BeginUndo(step);
        for (auto* record : {&positionRecord, &fovRecord, &orientationRecord})
            if (*record) {
                (*record)->CaptureAfter();
                // Ownership passes to the editor, leaving null here. Records the mode did not make
                // are null already and are skipped.
                editor->AddUndoRecord(std::move(*record));
            }
        if (elementRecord) {
            elementRecord->CaptureAfter(element);
            editor->AddUndoRecord(std::move(elementRecord));
        }
        editor->EndUndo();
        editor->SetScreenFlag(true);
    }
    // Frees whatever was not handed over, which is all of the records when there is no editor.
    DropRecords();
    Refresh();
}

void ElementViewEdit::DropRecords()
{
    elementRecord.reset();
    positionRecord.reset();
    fovRecord.reset();
    orientationRecord.reset();
}

// ---- The scene editor's views through elements ----

namespace {

// What the view drags' outer hooks carry: the edit, and the pane's field of
// view at the press (the zoom drag reports absolute values).
struct ViewEditDrag {
    ElementViewEdit* edit = nullptr;
    float startValue = 0.0f;
};

// Pan and turn steps: the pane takes the dragged view, the edit follows it
// into the element. The pane is left to the edit at the end.
int ViewEditStepHook(int code, const Point3& eye, const Point3& center, void* data)
{
    auto* drag = static_cast<ViewEditDrag*>(data);
    // Only code 1 is treated as a step; other codes leave pane and element as they are.
    if (code != 1 || !drag || !drag->edit || !drag->edit->pane) return 0;
    ViewPane* pane = drag->edit->pane;
    pane->SetEye(eye);
    pane->SetCenter(center);
    pane->UpdateMatrices();
    drag->edit->TrackView();
    drag->edit->Apply();
    return 0;
}

int ViewEditZoomHook(int code, float value, void* data)
{
    auto* drag = static_cast<ViewEditDrag*>(data);
    if (!drag || !drag->edit) return 0;
    // Code 0 opens the drag and gives the value at the press. Later values become ratios to it: 50
    // at the start and 40 now is a factor of 0.8. The test for a positive start prevents a
    // division by zero.
    if (code == 0) drag->startValue = value;
    if (code == 1 && drag->startValue > 0.0f) {
        drag->edit->SetZoomFactor(value / drag->startValue);
        drag->edit->Apply();
    }
    return 0;
}

} // namespace

// Callers must go by the result, not the pointer: an element of the wrong kind is still stored in
// *element when this returns false.
bool EditScene::FindViewElement(ViewPane* pane, Element** element)
{
    *element = nullptr;
    if (!pane || !pane->view.perspective || !scene) return false;
    if (pane->view.camera) {
        *element = pane->view.viewType == VIEW_CAMERA ? scene->GetActiveCamera() : scene->FindElement(pane->name.c_str());
        // A pane on the scene's active camera asks the scene for it; other camera panes find
        // theirs by the pane's name.
        return *element && (*element)->kind == ELEMENT_CAMERA;
    }
    if (pane->view.displayFlag && !pane->name.empty()) {
        *element = scene->FindElement(pane->name.c_str());
        return *element && (*element)->kind == ELEMENT_LIGHT;
    }
    return false;
}

std::unique_ptr<ElementViewEdit> EditScene::StartViewEdit(ViewPane* pane, int32_t mode, bool* refused)
{
    *refused = false;
    Element* element = nullptr;
    // The left and right eye views have no element of their own, so dragging in them edits the
    // active camera. The assignment also clears an element of the wrong kind left by the search.
    if (!FindViewElement(pane, &element))
        element = pane && scene && (pane->view.viewType == VIEW_LEFT_EYE || pane->view.viewType == VIEW_RIGHT_EYE)
                      ? scene->GetActiveCamera()
                      : nullptr;
    if (!element) return nullptr;
    // Null with refused set means the gesture must be swallowed; null with it clear means the pane
    // may handle the gesture itself.
    if (!element->IsEditable()) {
        *refused = true;
        return nullptr;
    }
    auto edit = std::make_unique<ElementViewEdit>(pane, this, mode);
    edit->AttachElement(scene, element);
    return edit;
}

namespace {

// A view tool's press over the pane: when it looks through an element the
// drag runs through track (true when released inside) and is then finished
// or reverted. False when there is no such element: the pane drags itself.
bool DragThroughElement(EditScene* editor, ViewPane* pane, int32_t mode,
                        const std::function<bool(ViewEditDrag&)>& track)
{
    bool refused = false;
    std::unique_ptr<ElementViewEdit> edit = editor->StartViewEdit(pane, mode, &refused);
    // A refused edit reports true, so the caller does not fall back to moving the pane away from a
    // locked element.
    if (!edit) return refused;
    ViewEditDrag drag{edit.get()};
    if (track(drag)) edit->Finish();
    else edit->Revert();
    editor->redrawViews = true;
    return true;
}

} // namespace

void EditScene::DragMoveView(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed)
{
    const auto track = [&](ViewEditDrag& drag) {
        Point3 move;
        return pane->TrackPanView(x, y, button, ViewEditStepHook, &drag, &move);
    };
    // Anything but a press goes straight to the base class, as does a press over a pane with no
    // element behind it.
    if (!pressed || !DragThroughElement(this, pane, VIEW_EDIT_PAN, track))
        EditKx::DragMoveView(pane, x, y, button, pressed);
}

void EditScene::DragZoomView(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed)
{
    const auto track = [&](ViewEditDrag& drag) {
        float value = 0.0f;
        return pane->TrackZoomView(x, y, ViewEditZoomHook, &drag, &value);
    };
    if (!pressed || !DragThroughElement(this, pane, VIEW_EDIT_ZOOM, track))
        EditKx::DragZoomView(pane, x, y, button, pressed);
}

void EditScene::DragRotateView(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed)
{
    const auto track = [&](ViewEditDrag& drag) {
        Point3 eye, center;
        return pane->TrackRotateView(x, y, ViewEditStepHook, &drag, &eye, &center);
    };
    if (!pressed || !DragThroughElement(this, pane, VIEW_EDIT_TURN_FREE, track))
        EditKx::DragRotateView(pane, x, y, button, pressed);
}

void EditScene::WheelZoom(ViewPane* pane, int32_t steps, int32_t x, int32_t y)
{
    bool refused = false;
    // Ctrl chooses zoom over dolly. Each call is a complete edit, so every wheel event is its own
    // undo step.
    std::unique_ptr<ElementViewEdit> edit =
        StartViewEdit(pane, theKeyState.ctrl ? VIEW_EDIT_ZOOM : VIEW_EDIT_DOLLY, &refused);
    if (!edit) {
        if (!refused) EditKx::WheelZoom(pane, steps, x, y);
        return;
    }
    // 2^(-1/32) a notch away from the user.
    edit->SetZoomFactor(std::pow(2.0f, -float(steps) / 32.0f));
    edit->Finish();
}
