/*
 * Edits one key of an animation channel, its expression, and the easing between two keys.
 * RunKeyDialog opens KeyPositionDialog, whose constructor picks the curve that fits the channel
 * kind. Fill carries the state at a frame to the controls and records it as the basis for
 * comparison; ReadValue takes the controls into the read members, and ApplyKey writes those to the
 * curve, so it relies on a ReadValue that succeeded. Edits reach the curve while the dialog is
 * open. The segment dialog writes directly to the two keys on its OK.
 */
#include "dialogs/KeyDialogs.h"

#include "anim/curves/Bezier.h"
#include "anim/curves/BezierB.h"
#include "anim/curves/BezierQ.h"
#include "anim/scene/Element.h"
#include "anim/scene/FigureElement.h"
#include "anim/scene/Scene.h"
#include "anim/scene/SceneServices.h"
#include "anim/skeleton/IKChain.h"
#include "anim/tracks/Controller.h"
#include "app/AppState.h"
#include "app/DialogRunner.h"
#include "app/FrameWindow.h"
#include "app/GraphEditorWindow.h"
#include "app/TimelineWindows.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/KnotDialogs.h"
#include "dialogs/ScriptViewerDialog.h"
#include "foundation/CommandIds.h"
#include "foundation/Messages.h"
#include "foundation/OSLayer.h"

#include <algorithm>
#include <cctype>
#include <string>

namespace {

constexpr int kKeyTypeRadio[4] = {1062, 1063, 1064, 1065};  // corner, smooth, step, limit

std::string Capitalised(const std::string& text)
{
    std::string out = text;
    if (!out.empty()) out[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(out[0])));
    return out;
}

float Dot(const Quaternion& a, const Quaternion& b) { return a.w * b.w + a.x * b.x + a.y * b.y + a.z * b.z; }

Quaternion Negated(const Quaternion& q)
{
    Quaternion n = q;
    n.w = -n.w, n.x = -n.x, n.y = -n.y, n.z = -n.z;
    return n;
}

// The rotation the three angle fields show, on the side of near.
bool ReadRotation(const BaseDialog& dialog, const Quaternion& near, Quaternion* out)
{
    Point3 angles;
    if (dialog.ReadPoint3(1001, angles) != 0) return false;
    out->FromAnglesZXY(angles.x, angles.y, angles.z);
    // A quaternion and its negative are the same rotation. If near has w = 1 and the angles give w
    // = -1, the dot product is -1 and the result is negated, so an unedited orientation compares
    // equal component by component in ReadValue.
    if (Dot(*out, near) < 0) *out = Negated(*out);
    return true;
}

} // namespace

// ---- Key dialog ----

KeyPositionDialog::KeyPositionDialog(const char* templateName, Element* element, Scene* scene,
                                     Controller* controller, int32_t frame, int32_t channelKind)
    : BaseDialog(templateName), element(element), scene(scene), controller(controller), frame(frame),
      channelKind(channelKind)
{
    SetPositionGroup(theDialogPositions.general);
    // At least one frame, because Fill clamps to 0..frameCount - 1 and std::clamp needs a lower
    // bound no greater than the upper.
    if (scene) frameCount = std::max(scene->GetFrameCount(), 1);
    if (!controller) return;
    TrackVariable* track = controller->track.get();
    if (track) {
        if (channelKind == KEY_CHANNEL_ROTATION) rotationCurve = track->rotationCurve.get();
        else if (channelKind == KEY_CHANNEL_BOOL) boolCurve = track->boolCurve.get();
        else pointCurve = track->pointCurve.get();
    }
    // At most one typed pointer was set above; a float channel shares the point curve and uses its
    // x. This common view serves the work that does not depend on the value type, and stays null
    // without a track.
    curve = rotationCurve ? static_cast<BezierBase*>(rotationCurve)
            : boolCurve   ? static_cast<BezierBase*>(boolCurve)
                          : static_cast<BezierBase*>(pointCurve);
    channelName = controller->GetName();
    locked = controller->locked;
}

// Brings the controls in line with the frame and records the shown values, against which ReadValue
// later detects changes. showLocked is false after moves and edits, so that a lock tick the user
// has set but not yet confirmed is not overwritten.
void KeyPositionDialog::Fill(bool showLocked)
{
    // 1. The frame and the key there.
    frame = std::clamp(frame, 0, frameCount - 1);
    if (curve) curve->Recompute();
    // The index is found anew on each call, since adding, deleting or moving to another frame
    // changes which key, if any, is being edited.
    keyIndex = curve ? curve->FindKnotAtFrame(frame) : -1;
    lastKeyFrame = curve && curve->knotCount > 0 ? curve->GetKnotFrame(curve->knotCount - 1) : frameCount - 1;
    KnotBase* key = curve && keyIndex >= 0 ? curve->GetKnot(keyIndex) : nullptr;
    const bool stepKey = key && key->mode == KnotMode::Step;
    // 2. - 3. Titles and the element.
    SetControlText(1079, ("Edit Key: " + Capitalised(channelName)).c_str());
    if (channelKind == KEY_CHANNEL_POINT3 || channelKind == KEY_CHANNEL_ROTATION)
        SetControlText(1080, Capitalised(channelName).c_str());
    SetControlText(1000, element ? element->GetName() : "");
    if (showLocked) SetCheck(1031, locked);
    // 4. The value, read back as shown.
    if (controller) {
        switch (channelKind) {
        case KEY_CHANNEL_POINT3: {
            Point3 p;
            controller->GetPointValue(frame, p);
            SetFloatText(1001, 3, 0, p.x);
            SetFloatText(1002, 3, 0, p.y);
            SetFloatText(1003, 3, 0, p.z);
            pointValue = p;
            // The text may be a rounded form of the value. Reading it back makes the recorded
            // value equal to what an untouched field will give, so rounding alone never looks like
            // an edit.
            ReadPoint3(1001, pointValue);
            // A step key has a step value of its own; for any other key, or none, the shown value
            // stands in.
            pointStep = stepKey ? static_cast<PKnot*>(key)->stepValue : pointValue;
            break;
        }
        case KEY_CHANNEL_FLOAT: {
            Point3 p;
            controller->GetPointValue(frame, p);
            SetFloatText(1001, 3, 0, p.x);
            floatValue = p.x;
            ReadDouble(1001, &floatValue);
            floatStep = stepKey ? static_cast<PKnot*>(key)->stepValue.x : static_cast<float>(floatValue);
            break;
        }
        case KEY_CHANNEL_BOOL: {
            int32_t flag = 0;
            controller->GetBoolValue(frame, flag);
            boolValue = flag != 0;
            SetIntText(1001, boolValue ? 1 : 0);
            break;
        }
        default: {
            Quaternion q;
            controller->GetRotationValue(frame, q);
            float ax = 0, ay = 0, az = 0;
            q.ToAnglesZXY(ax, ay, az);
            // Adding 0.0f turns a negative zero into a plain zero, so the field does not show a
            // minus sign before it.
            SetFloatText(1001, 3, 0, ax + 0.0f);
            SetFloatText(1002, 3, 0, ay + 0.0f);
            SetFloatText(1003, 3, 0, az + 0.0f);
            rotationValue = q;
            // The angles are read back relative to the original quaternion, so the recorded
            // rotation stays on its side.
            ReadRotation(*this, q, &rotationValue);
            rotationStep = stepKey ? static_cast<QKnot*>(key)->GetStepValue() : rotationValue;
            break;
        }
        }
    }
    // 5. The frame.
    SetIntText(1004, frame);
    // 6. What can be edited.
    const bool vectors = channelKind == KEY_CHANNEL_POINT3 || channelKind == KEY_CHANNEL_ROTATION;
    // A value can be edited only on a key, and only while no expression drives the channel.
    const bool editable = !expressionOn && keyIndex >= 0;
    SetCheck(1032, keyIndex >= 0);
    EnableControl(1001, editable);
    if (vectors) {
        EnableControl(1002, editable);
        EnableControl(1003, editable);
    }
    // The mode's number is also the index into kKeyTypeRadio: 0 corner, 1 smooth, 2 step, 3 limit.
    // Off a key the last type is kept, though no radio button shows it.
    if (key && !expressionOn) keyType = static_cast<int32_t>(key->mode);
    // A bool key has no choice of type, and a generated key keeps the one it has.
    const bool typeEditable = editable && channelKind != KEY_CHANNEL_BOOL && !(key && key->generated);
    for (int t = 0; t < 4; t++) {
        SetCheck(kKeyTypeRadio[t], editable && t == keyType);
        EnableControl(kKeyTypeRadio[t], typeEditable);
    }
    EnableControl(1088, !expressionOn && keyIndex < 0);
    EnableControl(1089, !expressionOn && keyIndex >= 0);
    SetCheck(1066, !expressionOn);
    SetCheck(1067, expressionOn);
    EnableControl(1093, expressionOn);
    // A segment needs a later key to end at. With keys at 0 and 20 the button works up to frame
    // 19.
    EnableControl(1092, frame < lastKeyFrame);
}

// Leaves the curve alone and fills only the read members. False means that a malformed field has
// been reported to the user; the caller must then neither apply the value nor move on.
bool KeyPositionDialog::ReadValue(bool* changed)
{
    *changed = false;
    // 1. The value.
    switch (channelKind) {
    case KEY_CHANNEL_BOOL:
    case KEY_CHANNEL_FLOAT: {
        double v = 0;
        if (ReadDouble(1001, &v) != 0) {
            ShowMessage("Bad value");
            FocusControl(1001);
            return false;
        }
        if (channelKind == KEY_CHANNEL_BOOL) {
            // Any number but 0 counts as true, so typing 5 over a 1 is no change.
            readBool = v != 0;
            *changed = readBool != boolValue;
        } else {
            readFloat = v;
            *changed = v != floatValue;
        }
        break;
    }
    case KEY_CHANNEL_POINT3: {
        Point3 p = pointValue;
        if (ReadPoint3(1001, p) != 0) {
            ShowMessage("Bad value in position");
            return false;
        }
        readPoint = p;
        *changed = p.x != pointValue.x || p.y != pointValue.y || p.z != pointValue.z;
        break;
    }
    default: {
        Quaternion q;
        if (!ReadRotation(*this, rotationValue, &q)) {
            ShowMessage("Bad value in orientation");
            return false;
        }
        readRotation = q;
        *changed = q.w != rotationValue.w || q.x != rotationValue.x || q.y != rotationValue.y ||
                   q.z != rotationValue.z;
        break;
    }
    }
    // 2. The key type.
    readType = IsChecked(1062) ? 0 : IsChecked(1064) ? 2 : IsChecked(1065) ? 3 : 1;
    // 3. The step values: the key's own, or the value read unless the key
    // steps to it.
    readPointStep = pointStep;
    readFloatStep = floatStep;
    readRotationStep = rotationStep;
    // Suppose one reading finds the value changed from 5 to 7 and the type changed from smooth. If
    // the new type is step, the step value stays at the 5 recorded by Fill; if it is corner, the
    // step value becomes 7.
    if (readType != keyType) {
        *changed = true;
        if (readType != 2) {
            readPointStep = readPoint;
            readFloatStep = static_cast<float>(readFloat);
            readRotationStep = readRotation;
        }
    }
    return true;
}

void KeyPositionDialog::ApplyKey()
{
    // Off a key keyIndex is -1, and there is nothing to write to.
    if (!curve || keyIndex < 0 || keyIndex >= curve->knotCount) return;
    // 1. The value.
    switch (channelKind) {
    case KEY_CHANNEL_POINT3:
        // On a flattened curve the neighbours' tangents are updated along with this key's, after
        // the new value is in. The bounds test covers the first and last key, which have a
        // neighbour on one side only.
        pointCurve->SetKnotValue(keyIndex, readPoint);
        if (pointCurve->flatten)
            for (int32_t i = keyIndex - 1; i <= keyIndex + 1; i++)
                if (i >= 0 && i < pointCurve->knotCount) pointCurve->UpdateKnotTangents(i);
        pointCurve->SetKnotStepValue(keyIndex, readPointStep);
        break;
    case KEY_CHANNEL_FLOAT:
        // A float travels in x of the point curve, with y and z at zero.
        pointCurve->SetKnotValue(keyIndex, {static_cast<float>(readFloat), 0, 0});
        pointCurve->SetKnotStepValue(keyIndex, {readFloatStep, 0, 0});
        break;
    case KEY_CHANNEL_BOOL:
        boolCurve->SetKnotValue(keyIndex, readBool ? 1 : 0);
        break;
    default:
        rotationCurve->SetKnotValue(keyIndex, readRotation);
        rotationCurve->SetKnotStepValue(keyIndex, readRotationStep);
        break;
    }
    // 2. - 3. The type; rotation keys and keys made smooth get automatic
    // tangents.
    const bool keepTangents = channelKind != KEY_CHANNEL_ROTATION && !(readType == 1 && keyType != 1);
    // A point key that stays smooth passes true and keeps its tangents. A corner key turned
    // smooth, or any rotation key, passes false.
    curve->GetKnot(keyIndex)->SetMode(curve, static_cast<KnotMode>(readType), keepTangents);
    // Runs once the value, the step value and the mode are all in place.
    curve->Recompute();
    // 4. A placed sequence over the frame gives up the channel there.
    if (element)
        if (void* reference = element->FindSequenceReferenceAt(channelName.c_str(), frame, frame))
            element->RemoveSequenceReference(reference, false);
    // 5. The editor marks its document changed.
    if (OS() && OS()->utils && theFrame) OS()->utils->SendCommandTo(theFrame, CMD_DOCUMENT_CHANGED, 0);
    // 6. A moved IK goal keys its chain's joint angles.
    if (channelKind == KEY_CHANNEL_POINT3 && element && element->kind == ELEMENT_FIGURE && scene)
        if (const char* chainName = ParseIKChannelName(channelName.c_str(), "ikpos"))
            if (auto* chain = dynamic_cast<IKChain*>(element->FindSubItem(chainName)))
                chain->KeyJointAngles(scene, static_cast<EFigure*>(element), scene->RecordingList());
}

// False only when a field is malformed, which keeps MoveToFrame where it is. Off a key or under an
// expression there is no edit to keep, and the answer is true.
bool KeyPositionDialog::KeepEditedKey()
{
    if (keyIndex < 0 || expressionOn) return true;
    bool changed = false;
    if (!ReadValue(&changed)) return false;
    if (changed) ApplyKey();
    return true;
}

void KeyPositionDialog::MoveToFrame(int32_t to)
{
    // Must come before the frame changes: ReadValue and ApplyKey work on the key of the frame
    // still shown.
    if (!KeepEditedKey()) return;
    frame = to;
    // Fill clamps the frame, so stepping back from 0 stays at 0 and stepping past the end stays on
    // the last frame.
    Fill(false);
}

void KeyPositionDialog::RefreshScene(bool rebuild) const
{
    if (!scene) return;
    // Only adding and deleting change which keys there are, so only they ask for the rows to be
    // rebuilt; a changed value does without.
    if (rebuild) scene->RebuildTrackRows();
    if (theFrame)
        if (NewTrackWindow* graph = theFrame->graphEditor()) graph->RebuildChannels();
    theSceneWindows->InvalidateAll();
    scene->SetCurrentFrame(scene->currentFrame, 2, true);
}

void KeyPositionDialog::AddKey()
{
    // Asked before the curve is touched; on a false answer no key is added.
    if (scene && !scene->ConvertSequenceConflicts(frame, frame, true, "Edit")) return;
    // The key takes the value Fill recorded at this frame. Its fields were disabled without a key,
    // so this is also what the user sees, and the curve still passes through the same value there.
    switch (channelKind) {
    case KEY_CHANNEL_BOOL: boolCurve->SetKey(frame, boolValue ? 1 : 0); break;
    case KEY_CHANNEL_FLOAT: pointCurve->SetKey(frame, {static_cast<float>(floatValue), 0, 0}, true); break;
    case KEY_CHANNEL_POINT3: pointCurve->SetKey(frame, pointValue, true); break;
    default: rotationCurve->SetKey(frame, rotationValue); break;
    }
    // The key went straight into the curve, so the track is marked as out of date separately.
    if (controller && controller->track) controller->track->needsRecompute = true;
    // Finds the new key, which sets keyIndex and keyType and opens the value fields.
    Fill(false);
    if (channelKind == KEY_CHANNEL_POINT3) {
        // The new key is the goal's at this frame.
        readPoint = readPointStep = pointValue;
        readType = keyType;
        if (element && element->kind == ELEMENT_FIGURE && scene)
            if (const char* chainName = ParseIKChannelName(channelName.c_str(), "ikpos"))
                if (auto* chain = dynamic_cast<IKChain*>(element->FindSubItem(chainName)))
                    chain->KeyJointAngles(scene, static_cast<EFigure*>(element), scene->RecordingList());
    }
    RefreshScene(true);
}

// True only when the dialog has ended, which HandleEvent passes on as its answer.
bool KeyPositionDialog::DeleteKey()
{
    if (scene && !scene->ConvertSequenceConflicts(frame, frame, true, "Delete")) return false;
    if (!curve) return false;
    // Of two keys, the first deletion takes this branch and the dialog stays open. Deleting the
    // remaining one goes on to remove the channel, unless it is an angle channel, which may be
    // left without keys.
    if (curve->knotCount > 1 || controller->angleChannel) {
        curve->DeleteKeyAtFrame(frame);
        if (controller->track) controller->track->needsRecompute = true;
        Fill(false);
        RefreshScene(true);
        return false;
    }
    // The channel's only key: the channel goes with it.
    element->DeleteController(channelName.c_str());
    // The curves belonged to the deleted controller's track, so every pointer to them is dropped
    // with it. RunKeyDialog tests controller before it writes the lock.
    controller = nullptr;
    curve = nullptr;
    pointCurve = nullptr;
    rotationCurve = nullptr;
    boolCurve = nullptr;
    EndModalDialog(this, kOK);
    RefreshScene(true);
    return true;
}

void KeyPositionDialog::EditExpression()
{
    if (!controller) return;
    // A text kept earlier in this dialog comes before the one found at opening.
    std::string text = hasEditedExpression ? editedExpression : expressionText;
    // Runs until a text parses, the user keeps a faulty one, or either dialog is cancelled. After
    // No the rejected text is opened again, so the typing is not lost.
    for (;;) {
        std::string edited;
        bool modified = false;
        if (RunScriptViewerDialog(text, &edited, &modified) != DIALOG_OK) return;
        int32_t errorLine = -1;
        if (controller->SetExpression(edited.c_str(), &errorLine)) {
            editedExpression = edited;
            hasEditedExpression = true;
            return;
        }
        const std::string question = "Parse error on line " + std::to_string(errorLine) + "\n\n";
        const int answer = AskYesNoCancel(question.c_str(), "Save file anyway (Yes), Reedit (No) or Cancel (Cancel)?");
        if (answer == 1) {
            // The refused text is kept as the one to show when the expression is next edited here.
            editedExpression = edited;
            hasEditedExpression = true;
            return;
        }
        if (answer != 0) return;
        text = edited;
    }
}

void KeyPositionDialog::EditSegment()
{
    KnotBase* first = nullptr;
    KnotBase* next = nullptr;
    int32_t offset = 0;
    // The segment dialog opens only if the curve finds a key at both ends of the segment around
    // this frame.
    if (curve && curve->FindSegmentAtFrame(frame, first, offset, next) && first && next)
        RunElementPosSegmentDialog(element, scene, curve, first, next);
}

int32_t KeyPositionDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    switch (event->kind) {
    case WE_INIT_DIALOG:
        FocusControl(1001);
        // Smooth is assumed until Fill meets a key and takes its type.
        keyType = 1;
        hasEditedExpression = false;
        // Settled before Fill, which decides by it what can be edited.
        expressionOn = controller && controller->hasExpression;
        expressionText = expressionOn ? controller->expressionText : "";
        Fill(true);
        return 0;
    case WE_PAINT:
        return 0;
    case WE_CONTROL_BLUR:
        if (event->code == 1004) {
            int32_t typed = frame;
            if (ReadIntegerInRange(1004, &typed, 0, frameCount - 1) < 0) return 0;
            // Passing through the field without changing the number neither applies the key nor
            // refills the controls.
            if (typed != frame) MoveToFrame(typed);
            return 0;
        }
        if (event->code >= 1001 && event->code <= 1003 && keyIndex >= 0 && !expressionOn) {
            // Leaving the field as it was changes nothing: the focus goes on
            // to the control the user chose.
            bool changed = false;
            if (!ReadValue(&changed) || !changed) return 0;
            ApplyKey();
            // Records the applied value as the new basis, so that leaving the field again, or
            // pressing OK, does not find the same edit a second time.
            Fill(false);
            RefreshScene(false);
            return 0;
        }
        break;
    case WE_COMMAND:
        switch (event->code) {
        case kOK: {
            bool changed = false;
            // A malformed value returns before the dialog ends, so it stays open for correction.
            // Off a key or under an expression changed stays false and nothing is applied.
            if (keyIndex >= 0 && !expressionOn && !ReadValue(&changed)) return 0;
            EndModalDialog(this, kOK);
            if (changed) ApplyKey();
            // Only noted here; RunKeyDialog hands it to the controller after an OK.
            locked = IsChecked(1031);
            return 1;
        }
        case kCancel:
            EndModalDialog(this, kCancel);
            return 1;
        case kReset:
            // The lock tick returns to its state at opening, while the value is taken from the
            // curve as it stands now.
            Fill(true);
            return 1;
        case 1088: AddKey(); return 0;
        case 1089: return DeleteKey() ? 1 : 0;
        case 1090: MoveToFrame(frame - 1); return 0;
        case 1091: MoveToFrame(frame + 1); return 0;
        case 1066:
            expressionOn = false;
            if (controller) controller->SetExpression(nullptr, nullptr);
            break;
        case 1067:
            if (controller) {
                expressionOn = true;
                ChannelValue neutral;
                neutral.type = controller->channelType;
                // The neutral value is the one that leaves an element as it is: 1 for scale, where
                // 0 would shrink it to nothing, and 0 for every other channel.
                const bool scale = channelName == "scale";
                neutral.number = scale ? 1.0f : 0.0f;
                neutral.point = scale ? Point3{1, 1, 1} : Point3{0, 0, 0};
                const char* made = controller->MakeDefaultExpression(neutral);
                // Without a made expression the controller's current text is taken instead.
                editedExpression = made ? made : controller->expressionText;
                hasEditedExpression = true;
            }
            break;
        case 1092: EditSegment(); break;
        case 1093: EditExpression(); break;
        // Returns directly, so the refill and redraw below run only for the expression and segment
        // commands.
        default: return DefaultDialogEvent(event);
        }
        // After the expression and segment commands.
        Fill(false);
        RefreshScene(false);
        return 0;
    default:
        break;
    }
    return DefaultDialogEvent(event);
}

namespace {

int RunKeyDialog(const char* templateName, int32_t kind, Element* element, Scene* scene, Controller* controller,
                 int32_t frame)
{
    if (!element || !controller) return DIALOG_CANCEL;
    KeyPositionDialog dialog(templateName, element, scene, controller, frame, kind);
    const int result = LaunchDialog(dialog);
    // A controller deleted with its last key is looked up again.
    if (result == DIALOG_OK && dialog.controller) dialog.controller->locked = dialog.locked;
    // Done after a Cancel too, because keys may have been added, changed or deleted while the
    // dialog was open.
    if (theFrame)
        if (TrackWindow* track = theFrame->track()) track->UpdateLayout();
    return result;
}

} // namespace

int RunKeyPoint3Dialog(Element* element, Scene* scene, Controller* controller, int32_t frame)
{
    // Any result other than OK, a failed launch included, becomes Cancel here; the other three
    // launchers pass the result on unchanged.
    return RunKeyDialog("EditKeyPoint3", KEY_CHANNEL_POINT3, element, scene, controller, frame) == DIALOG_OK
               ? DIALOG_OK
               : DIALOG_CANCEL;
}

int RunKeyRotationDialog(Element* element, Scene* scene, Controller* controller, int32_t frame)
{
    // Shares the three-field template with positions; the fields then hold angles.
    return RunKeyDialog("EditKeyPoint3", KEY_CHANNEL_ROTATION, element, scene, controller, frame);
}

int RunKeyFloatDialog(Element* element, Scene* scene, Controller* controller, int32_t frame)
{
    return RunKeyDialog("EditKeyFloat", KEY_CHANNEL_FLOAT, element, scene, controller, frame);
}

int RunKeyBoolDialog(Element* element, Scene* scene, Controller* controller, int32_t frame)
{
    // Shares the one-field template with floats; the field then shows 0 or 1.
    return RunKeyDialog("EditKeyFloat", KEY_CHANNEL_BOOL, element, scene, controller, frame);
}

int RunControllerKeyDialog(const char* templateName, Element* element, Scene* scene, Controller* controller,
                           int32_t frame)
{
    if (!controller) return DIALOG_CANCEL;
    // The template name decides between one field and three, and the channel type then decides how
    // they are read. A null or different name counts as three fields.
    const bool floats = templateName && std::string(templateName) == "EditKeyFloat";
    if (floats)
        return controller->channelType == CT_BOOL ? RunKeyBoolDialog(element, scene, controller, frame)
                                                  : RunKeyFloatDialog(element, scene, controller, frame);
    return controller->channelType == CT_ROTATION ? RunKeyRotationDialog(element, scene, controller, frame)
                                                  : RunKeyPoint3Dialog(element, scene, controller, frame);
}

// ---- Segment dialog ----

ElementPosSegmentDialog::ElementPosSegmentDialog(Element* element, Scene* scene, BezierBase* curve,
                                                 KnotBase* first, KnotBase* next)
    : BaseDialog("EditElementPosSeg"), element(element), scene(scene), curve(curve), first(first), next(next)
{
    SetPositionGroup(theDialogPositions.general);
}

void ElementPosSegmentDialog::Fill() const
{
    SetIntText(1079, first->frame);
    SetIntText(1080, next->frame);
    // Both groups are cleared first, so that exactly one button in each ends up ticked.
    for (int id = 1062; id <= 1067; id++) SetCheck(id, false);
    // The ease-out is kept by the key that starts the segment, the ease-in by the one that ends
    // it. Only modes 3 and 4 here, and 1 and 2 below, have a frame count; otherwise the count
    // field is left empty.
    const int32_t out = first->easeOutMode;
    SetCheck(out == 3 ? 1063 : out == 4 ? 1064 : 1062, true);
    if (out == 3 || out == 4) SetIntText(1001, first->easeOutFrames);
    else SetControlText(1001, "");
    const int32_t in = next->easeInMode;
    SetCheck(in == 1 ? 1066 : in == 2 ? 1067 : 1065, true);
    if (in == 1 || in == 2) SetIntText(1002, next->easeInFrames);
    else SetControlText(1002, "");
}

bool ElementPosSegmentDialog::Accept()
{
    const int32_t outMode = IsChecked(1063) ? 3 : IsChecked(1064) ? 4 : 0;
    const int32_t inMode = IsChecked(1066) ? 1 : IsChecked(1067) ? 2 : 0;
    // Starts from the keys' own counts. With button 1064 and a count of 12, and no ease-in, the
    // first key gets mode 4 and 12 frames, while the next gets mode 0 and keeps its old count, its
    // empty field not being read.
    int32_t outFrames = first->easeOutFrames, inFrames = next->easeInFrames;
    // A count outside 0..100 is written back limited; text that is no whole
    // number is refused.
    if ((outMode != 0 && ReadIntegerInRange(1001, &outFrames, 0, 100) < 0) ||
        (inMode != 0 && ReadIntegerInRange(1002, &inFrames, 0, 100) < 0)) {
        ShowMessage("Frames must be 0 to segment length");
        return false;
    }
    // Both counts have passed by now, so a refusal never leaves just one of the keys changed.
    EndModalDialog(this, kOK);
    first->easeOutMode = outMode;
    first->easeOutFrames = outFrames;
    next->easeInMode = inMode;
    next->easeInFrames = inFrames;
    return true;
}

int32_t ElementPosSegmentDialog::HandleEvent(WinEvent* event)
{
    // OK is handled ahead of HandleFormEvent because Accept may refuse and must then leave the
    // dialog open with its message shown.
    if (event && IsCommand(event, kOK)) {
        Accept();
        return 1;
    }
    return HandleFormEvent(event, [this] { Fill(); }, [] { return true; }, 1001);
}

int RunElementPosSegmentDialog(Element* element, Scene* scene, BezierBase* curve, KnotBase* first, KnotBase* next)
{
    // Fill and Accept use both keys without testing them.
    if (!curve || !first || !next) return DIALOG_CANCEL;
    ElementPosSegmentDialog dialog(element, scene, curve, first, next);
    return LaunchDialog(dialog);
}
