/*
 * Runs the modal dialogs that edit a scene's elements: cameras, targets, and object and figure
 * elements. A launcher loads the element into the dialog's fields, FillControls shows them,
 * ReadControls takes them back with checks, and ApplyToElement writes what differs from the state
 * SaveState kept. With animate on, changed channel values become keys at the current frame;
 * otherwise they are set directly. The key buttons work at once on the element's channels, before
 * OK, with their own undo records. Derived dialogs extend these steps and call the base version of
 * each.
 */
#include "dialogs/ElementDialogs.h"

#include "anim/scene/Element.h"
#include "anim/scene/ElementKinds.h"
#include "anim/scene/FigureElement.h"
#include "anim/scene/ObjectElement.h"
#include "anim/scene/PhonemeRef.h"
#include "anim/scene/Scene.h"
#include "anim/scene/UndoScene.h"
#include "anim/skeleton/Figure.h"
#include "anim/tracks/ChannelValue.h"
#include "anim/tracks/Controller.h"
#include "anim/tracks/TrackVariable.h"
#include "app/AppState.h"
#include "app/DialogRunner.h"
#include "app/FrameWindow.h"
#include "app/GraphEditorWindow.h"
#include "dialogs/ComRecDialog.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/LightDialogs.h"
#include "dialogs/NameDialogs.h"
#include "foundation/LayerTable.h"
#include "foundation/Messages.h"
#include "foundation/Strings.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/UndoList.h"

#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Shown in the parent field and compared with its text on reading, so both directions must use
// this one constant.
const char* const kNoParent = "*** no parent ***";

} // namespace

// ---- Location base ----

BaseLocationDialog::BaseLocationDialog(const char* templateName) : BaseDialog(templateName)
{
    SetPositionGroup(theDialogPositions.location);
}

// Tells whether the channel has a curve of the wanted kind: 0 for points, 1 for rotations,
// anything else for flags. A missing element, controller or track counts as not animated.
bool BaseLocationDialog::ChannelAnimated(const char* channel, int curveKind) const
{
    Controller* c = element ? element->FindController(channel) : nullptr;
    if (!c || !c->track) return false;
    switch (curveKind) {
    case 0: return c->track->pointCurve != nullptr;
    case 1: return c->track->rotationCurve != nullptr;
    default: return c->track->boolCurve != nullptr;
    }
}

// Copies the element's state into the dialog, which from then on edits the copies. It must run
// before the dialog is shown or handed to a responder, because the other steps use element without
// checking it.
void BaseLocationDialog::LoadFromElement(Element* e, const ElementDialogContext& c)
{
    element = e;
    context = c;
    project = c.project;
    scene = c.scene;
    animate = c.animate;
    name = e->GetName();
    nameChanged = false;
    position = e->position;
    orientation = e->orientation;
    roll = e->rollEnabled;
    visible = e->visible;
    facesPath = e->facesPath;
    // The opening value is kept apart, because ApplyToElement must tell a newly chosen mode from
    // one that was already set.
    facesTarget = facesTargetAtOpening = e->facesTarget;
    orientToTarget = e->orientsLikeTarget;
    parent = e->parent;
    target = e->target;
    castsShadows = e->castsShadows;
    receivesShadows = e->receivesShadows;
    locked = e->IsLocked();
    hidden = e->IsHidden();
    layer = e->GetLayer();
    // These come after element is set, since ChannelAnimated looks the channels up through it.
    positionAnimated = ChannelAnimated("position", 0);
    orientationAnimated = ChannelAnimated("orientation", 1);
    rollAnimated = ChannelAnimated("roll", 2);
    visibleAnimated = ChannelAnimated("visibility", 2);
}

// Keeps the state that ApplyToElement compares with. InitControls calls it after reading the
// controls back, so rounding in the text is no edit: 1.23456 is shown and read back as 1.235, is
// saved as 1.235, and an untouched field leaves the element at 1.23456.
void BaseLocationDialog::SaveState()
{
    savedPosition = position;
    savedOrientation = orientation;
    savedRoll = roll;
    savedVisible = visible;
    savedLayer = layer;
}

void BaseLocationDialog::FillControls()
{
    SetControlText(1000, element->GetName());
    // An animated channel can be edited only while animate is on, when the new value can be stored
    // as a key. The same rule holds for the orientation, roll and visibility below.
    positionEditable = !positionAnimated || animate;
    SetFloatText(1001, 3, 0, position.x);
    SetFloatText(1002, 3, 0, position.y);
    SetFloatText(1003, 3, 0, position.z);
    for (int id = 1001; id <= 1003; id++) EnableControl(id, positionEditable);
    SetControlText(1004, parent ? parent->GetName() : kNoParent);
    // An element that has no parent cannot be given one here.
    EnableControl(1004, parent != nullptr);
    orientationEditable = !orientationAnimated || animate;
    float ax = 0, ay = 0, az = 0;
    orientation.ToAnglesZXY(ax, ay, az);
    // Adding zero shows a negative zero as "0.000".
    SetFloatText(1005, 3, 0, ax + 0.0f);
    SetFloatText(1006, 3, 0, ay + 0.0f);
    SetFloatText(1007, 3, 0, az + 0.0f);
    for (int id = 1005; id <= 1007; id++) EnableControl(id, orientationEditable);
    // One of four buttons: with a target, 1065 when the element faces it and 1064 otherwise;
    // without one, 1063 when it faces its path and 1062 for none of these.
    const int mode = target ? (facesTarget ? 1065 : 1064) : (facesPath ? 1063 : 1062);
    for (int id = 1062; id <= 1065; id++) SetCheck(id, id == mode);
    SetControlText(1008, target ? target->GetName() : "");
    rollEditable = !rollAnimated || animate;
    SetCheck(1031, roll);
    EnableControl(1031, rollEditable);
    if (HasVisibleControl()) {
        visibleEditable = !visibleAnimated || animate;
        SetCheck(1032, visible);
        EnableControl(1032, visibleEditable);
    } else {
        visibleEditable = false;
    }
    SetCheck(1035, castsShadows);
    SetCheck(1036, receivesShadows);
    SetCheck(1033, locked);
    SetCheck(1034, hidden);
    SetIntText(1117, layer);
}

// Refuses the element itself and whatever would make a circle of dependencies. Parent and target
// both pass through this check, since either makes the element depend on another.
bool BaseLocationDialog::CanDependOn(Element* candidate) const
{
    if (!candidate || candidate == element) return false;
    return element->CanAddDependency(scene ? scene->root : element, candidate);
}

// Takes the controls into the dialog's fields, not into the element. A quiet call skips the name
// and most refusals, and serves to bring the fields to what the controls show. After a refusal the
// fields read so far keep their new values, which is harmless to the element because nothing is
// applied.
bool BaseLocationDialog::ReadControls(bool quiet)
{
    // 1. The name, unique among the scene's elements.
    if (!quiet) {
        std::string read;
        if (!ReadUniqueName(element ? element->GetName() : "", &read, scene ? &scene->elementNames : nullptr)) {
            FocusControl(1000);
            return false;
        }
        if (read != name) {
            name = read;
            nameChanged = true;
        }
    }
    // 2. The position, read z, y, x; the focus goes to the first bad one.
    if (positionEditable) {
        double values[3] = {0, 0, 0};
        int bad = -1;
        // Counting down leaves the lowest bad index in bad: with x and z malformed it is 2, then
        // 0, and the focus goes to 1001. An empty field reads as 0.
        for (int i = 2; i >= 0; i--) {
            const int result = ReadDouble(1001 + i, &values[i]);
            if (result == 1) values[i] = 0.0;
            else if (result != 0) bad = i;
        }
        if (bad >= 0 && !quiet) {
            ShowMessage("malformed number in location");
            FocusControl(1001 + bad);
            return false;
        }
        if (bad < 0 || quiet)
            position = Point3{static_cast<float>(values[0]), static_cast<float>(values[1]),
                              static_cast<float>(values[2])};
    }
    // 3. The parent.
    const std::string parentText = GetControlText(1004);
    // An empty field means the scene's root; without a scene the parent stays.
    if (parentText.empty()) {
        parent = scene ? scene->root : parent;
    } else if (parentText == kNoParent) {
        // Only "world" stands outside the tree; another element without a
        // parent would be lost from the scene.
        if (!scene || element == scene->root) {
            parent = nullptr;
        } else if (!quiet) {
            ShowMessage("No such element name");
            FocusControl(1004);
            return false;
        }
    } else {
        Element* found = scene ? scene->FindElement(parentText.c_str()) : nullptr;
        if (!quiet) {
            const char* refusal = !found                ? "No such element name"
                                  : !CanDependOn(found) ? "Dependancy on parent element would cause circular definition"
                                                        : nullptr;
            if (refusal) {
                ShowMessage(refusal);
                FocusControl(1004);
                return false;
            }
        }
        // A quiet call with an unknown name keeps the parent it had.
        if (found) parent = found;
    }
    // 4. The orientation as three angles; all empty is refused.
    if (orientationEditable) {
        // One or two empty angles count as 0, so "90" with two blanks is a valid entry; three
        // blanks are refused.
        double angles[3] = {0, 0, 0};
        int empty = 0;
        for (int i = 0; i < 3; i++) {
            const int result = ReadDouble(1005 + i, &angles[i]);
            if (result == 1) {
                empty++;
                angles[i] = 0.0;
            } else if (result != 0) {
                FocusControl(1005 + i);
                return false;
            }
        }
        if (empty == 3) {
            FocusControl(1005);
            return false;
        }
        Quaternion q;
        q.FromAnglesZXY(static_cast<float>(angles[0]), static_cast<float>(angles[1]), static_cast<float>(angles[2]));
        // A quaternion and its negative are the same turn. Taking the sign nearer to the old value
        // lets the later comparison see an unchanged orientation: if the old one is (0, 0, 0, 1)
        // and the angles give (0, 0, 0, -1), the dot product is -1 and the result is negated to
        // match.
        if (q.Dot(orientation) < 0) q = Quaternion{-q.x, -q.y, -q.z, -q.w};
        orientation = q;
    }
    // 5. The orientation mode and its other element.
    facesPath = facesTarget = orientToTarget = false;
    if (IsChecked(1062)) {
        target = nullptr;
    } else if (IsChecked(1063)) {
        facesPath = true;
        target = nullptr;
    } else {
        const std::string otherText = GetControlText(1008);
        Element* found = scene ? scene->FindElement(otherText.c_str()) : nullptr;
        if (!quiet) {
            const char* refusal = !found                ? "No such other element"
                                  : !CanDependOn(found) ? "Dependancy on target element would cause circular definition"
                                                        : nullptr;
            if (refusal) {
                ShowMessage(refusal);
                FocusControl(1008);
                return false;
            }
        }
        target = found;
        if (IsChecked(1064)) orientToTarget = true;
        else facesTarget = true;
    }
    // 6. - 8. Flags and the layer.
    if (rollEditable) roll = IsChecked(1031);
    if (visibleEditable) visible = IsChecked(1032);
    castsShadows = IsChecked(1035);
    receivesShadows = IsChecked(1036);
    locked = IsChecked(1033);
    hidden = IsChecked(1034);
    // Layers run from 0 to 7; an unreadable one refuses the whole reading.
    return ReadIntegerInRange(1117, &layer, 0, 7) >= 0;
}

// Needs a scene; ApplyToElement calls it only when keying, which includes that test. The recording
// list is passed along so the key can be undone with the scene's other edits.
void BaseLocationDialog::KeyPoint3AtCurrentFrame(const char* channel, const Point3& value)
{
    scene->KeyPoint3Channel(scene->RecordingList(), element, channel, value, scene->GetCurrentFrame(), nullptr);
}

void BaseLocationDialog::KeyOrientationAtCurrentFrame(const Quaternion& value)
{
    scene->KeyRotationChannel(scene->RecordingList(), element, "orientation", scene->GetCurrentFrame(), value);
}

// Writes the dialog's fields to the element. Channel values are compared with the saved state and
// written only when they differ, while the flags are written each time. The order matters: the
// name goes first, and the parent change uses the position that was entered under the old parent.
void BaseLocationDialog::ApplyToElement()
{
    bool keyed = false;
    const bool keying = animate && scene;
    // 1. The name; references by name follow it.
    if (nameChanged) {
        // Taken before SetName, because the references in the tree and the view cameras are still
        // found by the old name.
        const std::string oldName = element->GetName();
        if (scene) {
            Animatable::TreeRenameElementReference(scene->root, project, oldName.c_str(), name.c_str());
            scene->elementNames.Rename(element, name.c_str());
            // The lip-sync list names its elements: a track kept under the old
            // name would be lost when the project is read again.
            if (LipSyncEl* entry = scene->FindLipSyncEntry(element)) entry->elementName = name;
        }
        element->SetName(name.c_str());
        if (context.renameViewCamera) context.renameViewCamera(oldName.c_str(), name.c_str());
    }
    // 2. The position.
    if (positionEditable && !(position == savedPosition)) {
        if (keying) {
            KeyPoint3AtCurrentFrame("position", position);
            keyed = true;
        } else {
            element->SetPosition(position);
        }
    }
    // 3. A new parent: the world placement is kept.
    if (element->parent != parent && parent) {
        Point3 p0, p1;
        Quaternion q0, q1;
        if (element->parent) element->parent->GetWorldTransform(p0, q0);
        element->SetParent(parent);
        parent->GetWorldTransform(p1, q1);
        Point3 world;
        // Goes from the old parent's space to the world and then into the new parent's. Without
        // rotations: an old parent at x 10 and a position of 2 give world 12, and a new parent at
        // 5 makes the local position 7. The dialog's position is used, so a position typed
        // together with a new parent is counted as one under the old parent.
        q0.RotatedVector(world, position);
        world = world + p0;
        Point3 local;
        q1.Inverse().RotatedVector(local, world - p1);
        position = local;
        element->SetPositionValue(position);
        Quaternion turned, expressed;
        // Carries the element's orientation through the world in the same way: out by the old
        // parent's turn, in by the inverse of the new one's. An orientation edited in the dialog
        // is applied after this.
        element->orientation.Multiply(turned, q0);
        turned.Multiply(expressed, q1.Inverse());
        element->SetOrientationValue(expressed);
        if (scene) scene->RebuildTrackRows();
    }
    // 4. - 6. The orientation and its mode.
    if (facesTarget && !facesTargetAtOpening) orientation = Quaternion{0, 0, 0, 1};
    if (orientationEditable && !(orientation == savedOrientation)) {
        if (keying) {
            KeyOrientationAtCurrentFrame(orientation);
            keyed = true;
        } else {
            element->SetOrientationValue(orientation);
        }
    }
    element->facesPath = facesPath;
    element->facesTarget = facesTarget;
    element->orientsLikeTarget = orientToTarget;
    // 7. The target, with the orientation's dependency on its position.
    if (element->target != target) {
        // Must run while element->target still names the old one; after the assignment the old
        // dependency could no longer be found, and the element would go on depending on a target
        // it had left.
        if (element->target) Animatable::RemoveDependency(element->target, "position", element, "orientation");
        element->target = target;
        if (target) Animatable::AddDependency(target, "position", element, "orientation");
    }
    // 8. - 10. Roll, visibility and the flags.
    if (rollEditable && roll != savedRoll) {
        if (keying) {
            scene->KeyBoolChannel(scene->RecordingList(), element, "roll", roll, scene->GetCurrentFrame(), nullptr);
            keyed = true;
        } else {
            element->rollEnabled = roll;
        }
    }
    if (visibleEditable && visible != savedVisible) {
        if (keying) {
            scene->KeyBoolChannel(scene->RecordingList(), element, "visibility", visible, scene->GetCurrentFrame(),
                                  nullptr);
            keyed = true;
        } else {
            element->SetVisibilityValue(visible);
        }
    }
    // The two shadow settings live in numbered flags: casting is flag 2 and receiving is flag 1,
    // so the calls must not be swapped.
    element->SetFlag2(castsShadows);
    element->SetFlag1(receivesShadows);
    element->SetLocked(locked);
    element->SetHidden(hidden);
    // 11. The layer, and the layers the scene uses.
    if (layer != savedLayer) {
        element->SetLayer(std::clamp(layer, 0, 7));
        if (scene && scene->GetLayerTable()) {
            LayerTable* table = scene->GetLayerTable();
            // The mask is gathered again from the whole tree, because other elements may still use
            // the layer left behind: moving this one from 2 to 5 drops layer 2 only when no other
            // element is on it.
            table->SetUsedMask(0);
            uint32_t mask = 0;
            Animatable::ForEachInTree(scene->root, &Animatable::AddLayerToMaskCallback, &mask, nullptr);
            table->SetUsedMask(static_cast<int32_t>(mask));
        }
    }
    // keyed is set only while keying, so scene is not null here.
    if (keyed) scene->RebuildTrackRows();
}

// Opens the key dialog on one channel, making the channel first when the element lacks it. True
// means the dialog was confirmed and after holds the channel's value as read back; on false after
// is not filled, and callers keep their own value.
bool BaseLocationDialog::RunChannelKeys(const char* channel, int32_t type, const char* keyTemplate,
                                        const ChannelValue& shown, ChannelValue* after)
{
    UndoList* list = scene ? scene->RecordingList() : nullptr;
    Controller* controller = element->FindController(channel);
    std::unique_ptr<UndoEditController> record;
    // Made before a missing controller is created, so that undoing goes back to an element without
    // the channel.
    if (list) record = std::make_unique<UndoEditController>(scene, element, controller, channel);
    const int32_t frame = scene ? scene->GetCurrentFrame() : 0;
    if (!controller) {
        controller = element->NewChannelController(channel, false, nullptr, 0);
        // A new channel holds the shown value at frame 0 and at the current frame.
        if (controller && controller->track && controller->track->curve)
            for (int32_t at : {0, frame}) {
                if (type == CT_ROTATION) controller->SetRotationKey(at, shown.rotation);
                else if (type == CT_BOOL) controller->SetBoolKey(at, shown.flag);
                else controller->SetPointKey(at, shown.point);
            }
    }
    bool confirmed = false;
    if (controller && theControllerKeyDialogs->Run(keyTemplate, element, scene, controller, frame) == DIALOG_OK) {
        // Deleting the last key in the key dialog deletes the controller.
        controller = element->FindController(channel);
        if (controller && controller->get) {
            controller->get(element, controller->userField, after);
            confirmed = true;
        }
        if (record) {
            // The state after the edit is captured once the dialog has finished, before the record
            // is handed to the list, which then owns it.
            record->CaptureAfter();
            record->size += 1000;
            list->Add(std::move(record));
        }
    } else if (record) {
        // Takes away a controller made above.
        record->Undo(project);
    }
    return confirmed;
}

// Runs the key dialog for a point channel. The value changes only on confirmation, but animated
// and editable are worked out again in any case, because the first key may have been added or the
// last one deleted.
void BaseLocationDialog::EditPoint3ChannelKeys(const char* channel, Point3& value, bool& animated, bool& editable)
{
    ChannelValue shown, after;
    shown.type = CT_POINT3;
    shown.point = value;
    if (RunChannelKeys(channel, CT_POINT3, "EditKeyPoint3", shown, &after)) value = after.point;
    animated = ChannelAnimated(channel, 0);
    editable = !animated || animate;
}

void BaseLocationDialog::EditOrientationKeys(Quaternion& value, bool& animated, bool& editable)
{
    ChannelValue shown, after;
    shown.type = CT_ROTATION;
    shown.rotation = value;
    // Uses the three-number template also used for positions; the type CT_ROTATION makes the new
    // keys rotations.
    if (RunChannelKeys("orientation", CT_ROTATION, "EditKeyPoint3", shown, &after)) value = after.rotation;
    animated = ChannelAnimated("orientation", 1);
    editable = !animated || animate;
}

void BaseLocationDialog::EditBoolChannelKeys(const char* channel, bool& value, bool& animated, bool& editable)
{
    ChannelValue shown, after;
    shown.type = CT_BOOL;
    // The channel stores the flag as a number, so it is written as 1 or 0 and read back as
    // anything other than 0.
    shown.flag = value ? 1 : 0;
    if (RunChannelKeys(channel, CT_BOOL, "EditKeyFloat", shown, &after)) value = after.flag != 0;
    animated = ChannelAnimated(channel, 2);
    editable = !animated || animate;
}

// The field of view is kept in a point channel with the angle in x: 45 becomes (45, 0, 0). That is
// why its animation is tested with curve kind 0, like a position.
void BaseLocationDialog::EditFieldOfViewKeys(float& value, bool& animated, bool& editable)
{
    ChannelValue shown, after;
    shown.type = CT_POINT3;
    shown.point = Point3{value, 0, 0};
    if (RunChannelKeys("fov", CT_POINT3, "EditKeyFloat", shown, &after)) value = after.point.x;
    animated = ChannelAnimated("fov", 0);
    editable = !animated || animate;
}

// Shows the edited channel in the controls. Setting the scene to the frame it already has makes it
// take the changed keys into account, and the track rows are built again for channels that came or
// went.
void BaseLocationDialog::RefreshAfterKeys()
{
    FillControls();
    if (!scene) return;
    scene->SetCurrentFrame(scene->GetCurrentFrame());
    scene->RebuildTrackRows();
}

// ---- Element dialog ----

void ElementDialog::FillControls()
{
    BaseLocationDialog::FillControls();
    folders.SelectCurrent();
}

bool ElementDialog::ReadControls(bool quiet)
{
    const bool passed = BaseLocationDialog::ReadControls(quiet);
    // The folder waits for OK with the other fields: a refused OK or a
    // Cancel leaves the element's folder as it was.
    folders.ReadSelection();
    return passed;
}

void ElementDialog::ApplyToElement()
{
    BaseLocationDialog::ApplyToElement();
    // No choice means the folder was not changed; an empty text is a choice and is applied.
    if (folders.chosen) element->SetFolder(folders.chosen->c_str());
}

// Prepares the dialog when it opens; -1 means it has no folder list. The quiet reading between
// filling and saving makes the saved state equal to what the controls show.
void ElementDialog::InitControls(int folderControl)
{
    FillControls();
    ReadControls(true);
    SaveState();
    folders.Fill(this, scene ? scene->GetFolderNames() : std::vector<std::string>{}, element->folder, folderControl);
    // Needed again here: the selection made inside FillControls came before the list had its rows.
    folders.SelectCurrent();
}

// Handles what the element dialogs have in common. A result of -1 means the event was not treated,
// and the caller must pass it on to DefaultDialogEvent; 0 and above are final answers.
int32_t ElementDialog::HandleCommonEvent(WinEvent* event)
{
    if (!event) return 0;
    if (event->kind == WE_PAINT) return 0;
    if (event->kind == WE_SELECTION_CHANGED && folders.control >= 0 && event->code == folders.control)
        return folders.HandleEvent(event);
    if (event->kind != WE_COMMAND) return -1;
    switch (event->code) {
    case kOK:
        if (!ReadControls(false)) return 0;
        // The values are already in the dialog's fields, so applying them after the close needs no
        // controls. EDocumentDialog does read its list while applying, and therefore handles OK
        // itself in the other order.
        EndModalDialog(this, kOK);
        ApplyToElement();
        return 1;
    case kCancel:
        EndModalDialog(this, kCancel);
        return 1;
    case kReset:
        FillControls();
        return 1;
    default:
        return -1;
    }
}

int32_t ElementDialog::HandleEvent(WinEvent* event)
{
    if (event && event->kind == WE_INIT_DIALOG) {
        InitControls(-1);
        FocusControl(1000);
        FillControls();
        return 0;
    }
    const int32_t result = HandleCommonEvent(event);
    return result >= 0 ? result : DefaultDialogEvent(event);
}

// The "..." buttons every location dialog has: position, orientation, roll
// and visibility keys. True when the event was one of them.
static bool HandleLocationKeyButton(BaseLocationDialog& d, const WinEvent* event)
{
    if (!event || event->kind != WE_COMMAND) return false;
    switch (event->code) {
    case 1088: d.EditPoint3ChannelKeys("position", d.position, d.positionAnimated, d.positionEditable); break;
    case 1089: d.EditOrientationKeys(d.orientation, d.orientationAnimated, d.orientationEditable); break;
    case 1090: d.EditBoolChannelKeys("roll", d.roll, d.rollAnimated, d.rollEditable); break;
    case 1091:
        // Answering false lets the event go on to the other handlers, for dialogs where this
        // button is not a visibility one.
        if (!d.HasVisibleControl()) return false;
        d.EditBoolChannelKeys("visibility", d.visible, d.visibleAnimated, d.visibleEditable);
        break;
    default: return false;
    }
    d.RefreshAfterKeys();
    return true;
}

// ---- Camera ----

int32_t CameraDialog::CameraCount() const { return scene ? Element::CountKindInTree(scene->root, ELEMENT_CAMERA) : 1; }

void CameraDialog::LoadFromCamera(Camera* c, const ElementDialogContext& ctx)
{
    camera = c;
    fieldOfView = c->fieldOfView;
    active = c->active;
    cameraNumber = c->cameraNumber;
    BaseLocationDialog::LoadFromElement(c, ctx);
    // Must come after the base has loaded the element, because the lookup goes through it.
    fieldOfViewAnimated = ChannelAnimated("fov", 0);
    activeAnimated = ChannelAnimated("active", 2);
}

void CameraDialog::SaveState()
{
    ElementDialog::SaveState();
    savedFieldOfView = fieldOfView;
    savedActive = active;
    savedCameraNumber = cameraNumber;
}

void CameraDialog::FillControls()
{
    ElementDialog::FillControls();
    SetFloatText(1010, 1, 0, fieldOfView);
    fieldOfViewEditable = !fieldOfViewAnimated || animate;
    EnableControl(1010, fieldOfViewEditable);
    // An active camera is not switched off here: another is switched on.
    SetCheck(1035, active);
    // The switch is usable when there is another camera, this one is not active yet, and the
    // channel may be edited. Control 1035 is the shadow check in the base dialog, so this must
    // follow the base's FillControls to have the last word.
    activeEditable = CameraCount() > 1 && (!activeAnimated || animate) && !camera->active;
    EnableControl(1035, activeEditable);
    SetIntText(1011, cameraNumber);
}

bool CameraDialog::ReadControls(bool quiet)
{
    if (fieldOfViewEditable) {
        double value = fieldOfView;
        // The angle must lie between 1 and 170 degrees; out of range refuses an OK but not a quiet
        // reading.
        if (ReadFloatChecked(1010, &value, !quiet, "Field of view out of range", 1.0f, 170.0f) != 0 && !quiet)
            return false;
        fieldOfView = static_cast<float>(value);
    }
    if (activeEditable) active = IsChecked(1035);
    // Numbers run from 1 to the number of cameras, so with three cameras a 4 is refused.
    if (ReadIntegerInRange(1011, &cameraNumber, 1, std::max(CameraCount(), 1)) < 0) {
        if (!quiet) ShowMessage("malformed camera number");
        return false;
    }
    // The base's reading also leaves 1035 as the shadow flag it is not here.
    const bool casts = castsShadows;
    const bool passed = ElementDialog::ReadControls(quiet);
    castsShadows = casts;
    return passed;
}

void CameraDialog::ApplyToElement()
{
    ElementDialog::ApplyToElement();
    // Follows the base's work, so whatever that left in the visibility, the camera ends up
    // visible.
    camera->SetVisibilityValue(true);
    if (fieldOfViewEditable && fieldOfView != savedFieldOfView) {
        if (animate && scene) {
            scene->KeyFieldOfView(scene->RecordingList(), camera, fieldOfView);
            scene->RebuildTrackRows();
        } else {
            camera->SetFieldOfView(fieldOfView);
        }
    }
    if (activeEditable && active != savedActive) {
        if (animate && scene) {
            const int32_t frame = scene->GetCurrentFrame();
            // Switching on takes two keys at the same frame: off for the camera that was active,
            // then on for this one. The order matters when the scene reports no active camera,
            // since both keys then go to this camera and the second must win.
            if (active) {
                Camera* current = scene->GetActiveCamera();
                scene->KeyBoolChannel(scene->RecordingList(), current ? current : camera, "active", 0, frame, nullptr);
            }
            scene->KeyBoolChannel(scene->RecordingList(), camera, "active", active, frame, nullptr);
            scene->RebuildTrackRows();
        } else {
            // One camera is the active one: the one that was gives it up.
            if (active && scene) {
                const int32_t count = CameraCount();
                // At least one slot, so that the data pointer is valid even when no camera is
                // counted; the loop is bounded by both the slots and the cameras found.
                std::vector<Element*> cameras(static_cast<size_t>(std::max(count, 1)));
                int32_t found = 0;
                Element::CollectKindInTree(scene->root, cameras.data(), &found, count, ELEMENT_CAMERA);
                for (int32_t i = 0; i < std::min(found, count); i++)
                    if (cameras[size_t(i)] != camera) static_cast<Camera*>(cameras[size_t(i)])->active = false;
            }
            camera->active = active;
        }
    }
    // Cameras keep the numbers 1..count, each once.
    if (cameraNumber != savedCameraNumber && scene) {
        // The cameras between the two numbers close the gap. Going from 2 to 4, those numbered 3
        // and 4 become 2 and 3; going from 4 to 2, those numbered 2 and 3 become 3 and 4. The
        // range leaves out this camera's old number, so it is not shifted itself.
        if (cameraNumber > savedCameraNumber) scene->ShiftCameraNumbers(savedCameraNumber + 1, cameraNumber, -1);
        else scene->ShiftCameraNumbers(cameraNumber, savedCameraNumber - 1, 1);
        camera->cameraNumber = cameraNumber;
    }
}

int32_t CameraDialog::HandleEvent(WinEvent* event)
{
    if (event && event->kind == WE_INIT_DIALOG) {
        InitControls(1055);
        FocusControl(1000);
        FillControls();
        return 0;
    }
    if (event && event->kind == WE_COMMAND && event->code == 1092) {
        // The field of view button is the camera's own; the buttons for the other channels are
        // handled below.
        EditFieldOfViewKeys(fieldOfView, fieldOfViewAnimated, fieldOfViewEditable);
        RefreshAfterKeys();
        return 0;
    }
    // The camera has no "visibility" button.
    if (event && event->kind == WE_COMMAND && event->code != 1091 && HandleLocationKeyButton(*this, event)) return 0;
    const int32_t result = HandleCommonEvent(event);
    return result >= 0 ? result : DefaultDialogEvent(event);
}

// ---- Target ----

int32_t TargetDialog::HandleEvent(WinEvent* event)
{
    if (event && event->kind == WE_INIT_DIALOG) {
        InitControls(1055);
        FocusControl(1000);
        FillControls();
        return 0;
    }
    if (HandleLocationKeyButton(*this, event)) return 0;
    // "world" reads no parent: its dialog closes without changing it.
    if (IsCommand(event, kOK)) {
        if (!ReadControls(false)) return 0;
        EndModalDialog(this, kOK);
        // A null parent comes from the root element, and skipping the whole step means no other
        // field of it is changed either.
        if (parent) ApplyToElement();
        return 1;
    }
    const int32_t result = HandleCommonEvent(event);
    return result >= 0 ? result : DefaultDialogEvent(event);
}

// ---- Object and figure elements ----

void EDocumentDialog::FillDocumentList()
{
    ResetComboBox(1054);
    NamedItem* first = project ? (figure ? project->figures.first : project->objects.first) : nullptr;
    int32_t index = 0;
    int selected = -1;
    for (NamedItem* item = first; item; item = item->next, index++) {
        const int row = AddComboString(1054, item->GetName());
        // The index in the project's list is stored with the row, because the combo sorts its rows
        // and a row number says nothing about the list. ApplyToElement walks back to the document
        // by this index.
        SetComboItemData(1054, row, static_cast<uint32_t>(index));
    }
    // The rows are sorted: the element's document is found by its name.
    std::string current;
    // A figure element knows its document by a stored name; an object element is asked for the
    // object itself, which may be null and then leaves nothing selected.
    if (figure) current = static_cast<EFigure*>(element)->figureName;
    else if (Object* o = static_cast<EObject*>(element)->Source()) current = o->GetName();
    if (!current.empty()) selected = FindComboString(1054, current.c_str());
    SetComboSelection(1054, selected);
    selectedRow = selected;
}

bool EDocumentDialog::ReadControls(bool quiet)
{
    // The document is checked before the other fields, so without a selection OK is refused and
    // none of them is read.
    selectedRow = GetComboSelection(1054);
    if (selectedRow < 0) {
        if (!quiet) ShowMessage("Selection required");
        return false;
    }
    return ElementDialog::ReadControls(quiet);
}

void EDocumentDialog::ApplyToElement()
{
    ElementDialog::ApplyToElement();
    uint32_t index = 0;
    if (!project || selectedRow < 0 || !GetComboItemData(1054, selectedRow, &index)) return;
    NamedItem* item = figure ? project->figures.first : project->objects.first;
    // Index 2 steps twice from the first item. This holds as long as the project's list has not
    // changed since the combo was filled; an index past its end leaves the element's document as
    // it is.
    for (uint32_t i = 0; item && i < index; i++) item = item->next;
    if (!item) return;
    if (figure) static_cast<EFigure*>(element)->SetFigure(static_cast<Figure*>(item));
    else static_cast<EObject*>(element)->SetObject(static_cast<Object*>(item));
}

int32_t EDocumentDialog::HandleEvent(WinEvent* event)
{
    if (event && event->kind == WE_INIT_DIALOG) {
        // Comes before InitControls, whose quiet reading already needs the selected row.
        FillDocumentList();
        InitControls(1055);
        FocusControl(1000);
        FillControls();
        return 0;
    }
    if (HandleLocationKeyButton(*this, event)) {
        // A figure element's keys may drive its joints: the graph editor,
        // when shown, takes the channels again.
        if (figure && theFrame && theFrame->graphEditorShown)
            if (NewTrackWindow* graph = theFrame->graphEditor()) {
                graph->SetScreen(scene);
                theFrame->InvalidateGraphEditor();
            }
        return 0;
    }
    // OK reads the list while the dialog is still the current one, and the
    // document is bound from the row read.
    if (IsCommand(event, kOK)) {
        if (!ReadControls(false)) return 0;
        ApplyToElement();
        EndModalDialog(this, kOK);
        return 1;
    }
    const int32_t result = HandleCommonEvent(event);
    return result >= 0 ? result : DefaultDialogEvent(event);
}

// ---- Launchers ----

int RunCameraDialog(Camera* camera, const ElementDialogContext& context)
{
    if (!camera) return DIALOG_CANCEL;
    CameraDialog dialog;
    // Loaded before the launch, because a responder is given this same dialog and expects the
    // camera's values in it.
    dialog.LoadFromCamera(camera, context);
    return LaunchDialog(dialog);
}

int RunTargetDialog(Element* target, const ElementDialogContext& context)
{
    if (!target) return DIALOG_CANCEL;
    TargetDialog dialog;
    dialog.LoadFromElement(target, context);
    return LaunchDialog(dialog);
}

namespace {

// The flag decides both which project list is offered and which class the element is cast to, so
// it must agree with the element's real type.
int RunDocumentElementDialog(Element* element, const ElementDialogContext& context, bool figure)
{
    if (!element) return DIALOG_CANCEL;
    EDocumentDialog dialog(figure);
    dialog.LoadFromElement(element, context);
    return LaunchDialog(dialog);
}

} // namespace

int RunEObjectDialog(Element* element, const ElementDialogContext& context)
{
    return RunDocumentElementDialog(element, context, false);
}

int RunEFigureDialog(Element* element, const ElementDialogContext& context)
{
    return RunDocumentElementDialog(element, context, true);
}

// Picks the dialog by the element's kind, on which the casts to Camera and Light rely. A null
// element or a kind without a dialog answers like Cancel, so callers change nothing.
int RunElementDialog(Element* element, const ElementDialogContext& context)
{
    if (!element) return DIALOG_CANCEL;
    switch (element->kind) {
    case ELEMENT_CAMERA: return RunCameraDialog(static_cast<Camera*>(element), context);
    case ELEMENT_TARGET: return RunTargetDialog(element, context);
    case ELEMENT_LIGHT: return RunLightDialog(static_cast<Light*>(element), context);
    case ELEMENT_OBJECT: return RunEObjectDialog(element, context);
    case ELEMENT_FIGURE: return RunEFigureDialog(element, context);
    default: return DIALOG_CANCEL;
    }
}
