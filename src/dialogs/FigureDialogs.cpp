/*
 * Runs the modal dialogs for a figure's bones: joint limits and pose, influence, the data for
 * inserting a bone, the default joint settings and the weight brush. Each Run function builds its
 * dialog, launches it and passes values out only after OK. BoneDialog works on dof, a copy of the
 * three joint records that the check boxes toggle and ReadJointLimits refills from the fields; its
 * bone is written only once every field has been read. Without a bone the same class edits the
 * defaults, with dof and diameter set before launch. A failed read shows a message and leaves the
 * dialog open.
 */
#include "dialogs/FigureDialogs.h"

#include "anim/scene/JointAngle.h"
#include "anim/scene/Sequence.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/IKChain.h"
#include "anim/skeleton/UndoFigure.h"
#include "anim/tracks/TrackVariable.h"
#include "app/DialogRunner.h"
#include "app/Settings.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/KnotDialogs.h"
#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "foundation/Messages.h"
#include "foundation/Strings.h"
#include "model/EditingSettings.h"
#include "model/UndoList.h"

#include <algorithm>
#include <memory>

namespace {

// Indexed by axis. The letter starts the limit messages and, with the bone's name, finds the
// axis's joint channel in a sequence.
constexpr char kAxisLetters[3] = {'X', 'Y', 'Z'};
// Per axis: the Free box, the Lckd box, the first of Min, Default and Max,
// the No Limits box and, in "EditBone", the angle field.
constexpr int kEnabledBox[3] = {1031, 1032, 1033};
constexpr int kLockedBox[3] = {1034, 1035, 1036};
// The limit fields of an axis are numbered in a row and addressed as first + i, so the Default
// field of Y is 1003 + 1 = 1004.
constexpr int kFirstLimit[3] = {1000, 1003, 1006};
constexpr int kNoLimitsBox[3] = {1038, 1039, 1040};
constexpr int kAngleField[3] = {1012, 1013, 1014};

// A number field that must hold a valid number: false after the message.
bool ReadNumber(const BaseDialog& dialog, int control, double* value, const char* message)
{
    // ReadDouble returns 0 for a valid number. The focus is not moved here, so a caller that wants
    // it on the bad field has to set it.
    if (dialog.ReadDouble(control, value) == 0) return true;
    ShowMessage(message);
    return false;
}

// The bone's new name read from the name field: empty when it stays; false
// after the message when it is empty or another bone's.
bool ReadBoneName(const BaseDialog& dialog, Figure* figure, const std::string& nameAtOpen, std::string* rename)
{
    rename->clear();
    const std::string name = TrimString(dialog.GetControlText(1009).c_str());
    if (name.empty()) {
        ShowMessage("Bad name");
        dialog.FocusControl(1009);
        return false;
    }
    // This has to come before the lookup: an unchanged name is in the figure's table as the bone's
    // own and would be refused as a duplicate.
    if (name == nameAtOpen) return true;
    if (figure->boneNames.Find(name.c_str())) {
        ShowMessage("There is already a bone with the same name in this Figure");
        dialog.FocusControl(1009);
        return false;
    }
    *rename = name;
    return true;
}

// The bone has one setter per axis, so this picks it by index; every index other than 0 and 1 goes
// to Z.
void SetJointRecord(Bone* bone, int axis, const JointDOF& record)
{
    if (axis == 0) bone->SetJointDOFX(record);
    else if (axis == 1) bone->SetJointDOFY(record);
    else bone->SetJointDOFZ(record);
}

} // namespace

// ---- Bone and default joint limits ----

BoneDialog::BoneDialog(const char* templateName, Project* project, Bone* bone, Figure* figure, Sequence* sequence,
                       bool animate)
    : BaseDialog(templateName), project(project), bone(bone), figure(figure), sequence(sequence), animate(animate)
{
    SetPositionGroup(theDialogPositions.general);
    if (bone) {
        nameAtOpen = bone->GetName();
        dof[0] = bone->dofX;
        dof[1] = bone->dofY;
        dof[2] = bone->dofZ;
    }
}

// Settles the modes, the channels and the keys at the current frame before Load runs, because Load
// and ShowJointRow choose their values and enabled fields by them.
void BoneDialog::Open()
{
    boneMode = bone != nullptr;
    if (boneMode) FocusControl(1009);
    nameChanged = false;
    sequenceMode = sequence != nullptr;
    frame = 0;
    for (int axis = 0; axis < 3; axis++) {
        channel[axis] = nullptr;
        keyAtFrame[axis] = false;
    }
    if (sequenceMode && boneMode) {
        SetControlText(1079, "Joint Angles (XYZ)");
        frame = sequence->currentFrame;
        for (int axis = 0; axis < 3; axis++) {
            channel[axis] = sequence->FindJointAngle(bone->GetName(), kAxisLetters[axis]);
            // An axis with no channel or no track keeps keyAtFrame false, so its angle can only be
            // typed in animate mode and is not stored on OK.
            TrackVarBone* track = channel[axis] ? channel[axis]->track.get() : nullptr;
            if (!track) continue;
            keyAtFrame[axis] = HasKeyAt(track, frame);
        }
    } else if (boneMode) {
        SetControlText(1079, "Orientation (PYR)");
    }
    if (boneMode) {
        layer = bone->layer;
        diameterAtOpen = diameter = bone->diameter;
        // Filled before Load, which goes back to the list's initialRow.
        if (figure) folders.Fill(this, figure->CollectBoneFolders(), bone->folder, 1054);
    }
    Load();
    // A later change is judged against the angles as shown, not as stored.
    if (boneMode)
        for (int axis = 0; axis < 3; axis++)
            if (ReadDouble(kAngleField[axis], &angleAtOpen[axis]) != 0) angleAtOpen[axis] = 0;
}

// Serves both the opening and the Reset button. With a bone, dof is taken afresh from it, which
// drops limits toggled or read since; the name shown is the one kept at construction and the layer
// the one kept by Open.
void BoneDialog::Load()
{
    if (boneMode) {
        dof[0] = bone->dofX;
        dof[1] = bone->dofY;
        dof[2] = bone->dofZ;
        SetControlText(1009, nameAtOpen.c_str());
        if (figure) {
            folders.selectedRow = folders.initialRow;
            folders.SelectCurrent();
        }
        EnableControl(1009, figure != nullptr);
        EnableControl(1054, figure != nullptr);
        SetFloatText(1010, 3, 0, bone->length);
        SetFloatText(1011, 1, 0, bone->diameter);
        SetCheck(1037, bone->locked != 0);
        float angles[3] = {0, 0, 0};
        // In a sequence the angles shown are the ones held by the joint records; otherwise the
        // bone's orientation is split into three angles, the reverse of the FromAnglesZXY call in
        // AcceptBone.
        if (sequenceMode) {
            for (int axis = 0; axis < 3; axis++) angles[axis] = dof[axis].angle;
        } else {
            bone->orientation.ToAnglesZXY(angles[0], angles[1], angles[2]);
        }
        // Adding 0 shows a negative zero as 0.
        for (int axis = 0; axis < 3; axis++) SetFloatText(kAngleField[axis], 3, 0, angles[axis] + 0.0f);
        SetIntText(1117, layer);
    } else {
        SetFloatText(1011, 1, 0, diameter);
    }
    for (int axis = 0; axis < 3; axis++) ShowJointRow(axis);
}

// Makes one axis's controls follow dof. Limits appear only for an enabled axis that is not
// unlimited; otherwise the fields are blanked and disabled. Text typed into the row but not yet
// read is overwritten.
void BoneDialog::ShowJointRow(int axis) const
{
    const JointDOF& record = dof[axis];
    const int first = kFirstLimit[axis];
    SetCheck(kEnabledBox[axis], record.enabled);
    SetCheck(kLockedBox[axis], record.enabled && boneMode && record.locked);
    SetCheck(kNoLimitsBox[axis], record.enabled && record.unlimited);
    const bool limits = record.enabled && !record.unlimited;
    const float values[3] = {record.minAngle, record.defaultAngle, record.maxAngle};
    for (int i = 0; i < 3; i++) {
        if (limits) SetFloatText(first + i, 0, 0, values[i]);
        else SetControlText(first + i, "");
        EnableControl(first + i, limits);
    }
    EnableControl(kNoLimitsBox[axis], record.enabled);
    EnableControl(kLockedBox[axis], boneMode);
    // In a sequence an angle can be typed where OK would store it: on an enabled axis with a key
    // at this frame, or on any axis in animate mode.
    if (sequenceMode && boneMode)
        EnableControl(kAngleField[axis], (record.enabled && keyAtFrame[axis]) || animate);
}

// Moves one axis's limits from the fields to dof. The numbers are stored only after all three have
// parsed and passed the checks, so a refused row leaves its record's limits as they were.
bool BoneDialog::ReadJointRow(int axis)
{
    JointDOF& record = dof[axis];
    const int first = kFirstLimit[axis];
    const std::string letter(1, kAxisLetters[axis]);
    // The limit fields are blank while No Limits is checked, so reading them would fail; the old
    // numbers stay in the record.
    if (IsChecked(kNoLimitsBox[axis])) {
        record.unlimited = true;
        return true;
    }
    static const char* const kMalformed[3] = {" min angle: malformed number", " default angle: malformed number",
                                              " max angle: malformed number"};
    double values[3] = {0, 0, 0};
    for (int i = 0; i < 3; i++) {
        if (ReadDouble(first + i, &values[i]) != 0) {
            FocusControl(first + i);
            ShowMessage((letter + kMalformed[i]).c_str());
            return false;
        }
    }
    const double minimum = values[0], initial = values[1], maximum = values[2];
    const char* refusal = nullptr;
    // The first check puts minimum <= default <= maximum, so the next one needs to test only the
    // outer two. The span is limited as well: -180 to 180 is 360 and is refused, -179 to 180 is
    // 359 and passes.
    if (initial < minimum || maximum < initial) refusal = " values not in order";
    else if (minimum < -359 || maximum > 359) refusal = " values must be between -359 and +359 degrees";
    else if (maximum - minimum > 359) refusal = " range cannot exceed 359 degrees";
    if (refusal) {
        FocusControl(first);
        ShowMessage((letter + refusal).c_str());
        return false;
    }
    record.unlimited = false;
    record.minAngle = static_cast<float>(minimum);
    record.defaultAngle = static_cast<float>(initial);
    record.maxAngle = static_cast<float>(maximum);
    return true;
}

// Shared by OK in both modes and by the Apply buttons. It stops at the first bad axis; axes before
// it are already updated in dof, but no bone has been touched.
bool BoneDialog::ReadJointLimits()
{
    for (int axis = 0; axis < 3; axis++) {
        dof[axis].enabled = IsChecked(kEnabledBox[axis]);
        // A disabled axis is not validated and keeps the rest of its record, the locked flag
        // included.
        if (!dof[axis].enabled) continue;
        if (!ReadJointRow(axis)) return false;
        dof[axis].locked = IsChecked(kLockedBox[axis]);
    }
    double read = 0;
    if (ReadDouble(1011, &read) != 0) {
        FocusControl(1011);
        ShowMessage("Diameter: malformed number");
        return false;
    }
    // Out-of-range diameters are adjusted without a message: 0.02 becomes 0.1 and 25 becomes 10.
    diameter = static_cast<float>(std::clamp(read, 0.1, 10.0));
    return true;
}

// The OK of a dialog with a bone. Any false return comes before EndModalDialog, so the user can
// correct the field with the bone unchanged.
bool BoneDialog::AcceptBone()
{
    // 1. - 6. Every field is read before anything changes.
    std::string rename;
    if (figure && !ReadBoneName(*this, figure, nameAtOpen, &rename)) return false;
    double length = 0;
    if (!ReadNumber(*this, 1010, &length, "Length: malformed number")) return false;
    if (!ReadJointLimits()) return false;
    int32_t readLayer = 0;
    if (ReadInteger(1117, &readLayer) != 0) {
        ShowMessage("Layer: malformed number");
        return false;
    }
    double angles[3] = {0, 0, 0};
    bool changed[3] = {false, false, false};
    Quaternion orientation;
    if (sequenceMode) {
        for (int axis = 0; axis < 3; axis++) {
            if (!dof[axis].enabled) continue;
            const JointDOF& record = dof[axis];
            // ReadJointLimits has already run, so the angle is held to the limits now in the
            // dialog, not to those the bone had at opening. An axis without limits gets -360 to
            // 360.
            const float low = record.unlimited ? -360.0f : record.minAngle;
            const float high = record.unlimited ? 360.0f : record.maxAngle;
            if (ReadFloatChecked(kAngleField[axis], &angles[axis], true, "Invalid angle", low, high) != 0) return false;
            // angleAtOpen was read back from the same field, so an untouched field compares equal
            // even if its text shows fewer digits than the stored angle.
            changed[axis] = angles[axis] != angleAtOpen[axis];
        }
    } else {
        Point3 read;
        if (ReadPoint3(kAngleField[0], read) != 0) {
            ShowMessage("Orientation: malformed number");
            return false;
        }
        orientation.FromAnglesZXY(read.x, read.y, read.z);
    }
    // 7. The bone changed in one go, in this order.
    EndModalDialog(this, kOK);
    // rename is empty when the name stays or when there is no figure, so RenameBone is never
    // called without one.
    if (!rename.empty()) nameChanged = figure->RenameBone(project, bone, rename.c_str());
    if (figure) {
        folders.ReadSelection();
        if (folders.chosen) bone->SetFolder(folders.chosen->c_str());
    }
    bone->SetLength(static_cast<float>(length));
    bone->SetDiameter(diameter);
    bone->SetLocked(IsChecked(1037));
    if (sequenceMode) {
        for (int axis = 0; axis < 3; axis++) {
            // The channels were looked up by the old name in Open; these kept pointers are used
            // after the rename instead of a new lookup.
            TrackVarBone* track = channel[axis] ? channel[axis]->track.get() : nullptr;
            if (!track || !dof[axis].enabled) continue;
            // An existing key at the frame is always written again with the field's value. A new
            // key is made only in animate mode and only for a changed angle, so pressing OK on an
            // untouched dialog adds no keys.
            if (keyAtFrame[axis] || (animate && changed[axis]))
                track->SetKey(frame, static_cast<float>(angles[axis]), true);
        }
    } else {
        bone->SetOrientation(orientation);
    }
    for (int axis = 0; axis < 3; axis++) SetJointRecord(bone, axis, dof[axis]);
    // The layer is held to 0 through 7 without a message, so a typed 9 is stored as 7.
    bone->layer = std::clamp(readLayer, 0, 7);
    return true;
}

// Gives the dialog's joint records and diameter to many bones at once while the dialog stays open.
// The bones change immediately, so a later Cancel does not take this back. The fields are
// validated before the question is asked.
void BoneDialog::ApplyToBones(bool selectedOnly)
{
    if (!figure) return;
    if (!ReadJointLimits()) return;
    const int count = selectedOnly ? figure->CountSelectedBones() : figure->CountBones();
    if (AskOKCancel(selectedOnly ? "Apply these values to all selected bones?"
                                 : "Apply these values to all  bones?") != 1)
        return;
    UndoList* undo = figure->GetActiveUndoList();
    if (count == 0) return;
    std::vector<Bone*> bones;
    Bone::CollectBones(bones, figure->root, selectedOnly);
    for (Bone* b : bones) {
        std::unique_ptr<UndoEditBone> record;
        // The record is built before the bone is changed and completed by CaptureAfter once the
        // setters have run; that order gives it both states. Each bone gets its own record, and
        // without an active undo list the bones change unrecorded.
        if (undo) record = std::make_unique<UndoEditBone>(figure, b);
        for (int axis = 0; axis < 3; axis++) SetJointRecord(b, axis, dof[axis]);
        b->SetDiameter(diameter);
        if (record) {
            record->CaptureAfter(b, false);
            undo->Add(std::move(record));
        }
    }
    if (theFrame) theFrame->DrawGraphicsWindows(0);
}

int32_t BoneDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    switch (event->kind) {
    case WE_INIT_DIALOG:
        Open();
        return 0;
    case WE_PAINT:
        return 0;
    case WE_SELECTION_CHANGED:
        if (event->code == 1054 && boneMode && figure) {
            return folders.HandleEvent(event);
        }
        break;
    case WE_COMMAND:
        // The box codes differ per axis, so they are matched in a loop before the switch on the
        // fixed codes.
        for (int axis = 0; axis < 3; axis++) {
            if (event->code == kEnabledBox[axis]) {
                // The click flips the flag in dof and ShowJointRow sets the box from it. The
                // limits go to zero either way, so an axis just enabled without No Limits shows 0,
                // 0, 0.
                dof[axis].enabled = !dof[axis].enabled;
                dof[axis].minAngle = dof[axis].defaultAngle = dof[axis].maxAngle = 0;
                ShowJointRow(axis);
                return 0;
            }
            if (event->code == kNoLimitsBox[axis]) {
                dof[axis].unlimited = !dof[axis].unlimited;
                ShowJointRow(axis);
                return 0;
            }
        }
        switch (event->code) {
        case kOK:
            // AcceptBone closes the dialog itself when it succeeds, so its result is not needed
            // here; the event counts as handled either way.
            if (boneMode) AcceptBone();
            else if (ReadJointLimits()) EndModalDialog(this, kOK);
            return 1;
        case kCancel:
            EndModalDialog(this, kCancel);
            return 1;
        case kReset:
            Load();
            return 1;
        case 1088:
        case 1089:
            // 1088 applies to the selected bones and 1089 to all. Both exist only for the
            // defaults; with a bone the event goes to the default handling.
            if (!boneMode) {
                ApplyToBones(event->code == 1088);
                return 0;
            }
            break;
        default:
            break;
        }
        break;
    default:
        break;
    }
    return DefaultDialogEvent(event);
}

int RunBoneDialog(Project* project, Bone* bone, Figure* figure, Sequence* sequence, bool* nameChanged, bool animate)
{
    // Cleared first, so the caller gets a definite false on a null bone, on Cancel and when the
    // name was kept.
    if (nameChanged) *nameChanged = false;
    if (!bone) return DIALOG_CANCEL;
    BoneDialog dialog("EditBone", project, bone, figure, sequence, animate);
    const int result = LaunchDialog(dialog);
    if (result == DIALOG_OK && nameChanged) *nameChanged = dialog.nameChanged;
    return result;
}

// Turns the settings' enabled and restricted flags into joint records. Each starts from a fresh
// JointDOF, so a disabled axis carries no angles over, and an enabled axis that is not restricted
// becomes unlimited.
void JointRecordsFromDefaults(const JointAxisDefaults defaults[3], JointDOF dof[3])
{
    for (int axis = 0; axis < 3; axis++) {
        const JointAxisDefaults& joint = defaults[axis];
        JointDOF record;
        record.enabled = joint.enabled;
        if (joint.enabled && joint.restricted) {
            record.minAngle = static_cast<float>(joint.minAngle);
            record.defaultAngle = static_cast<float>(joint.defaultAngle);
            record.maxAngle = static_cast<float>(joint.maxAngle);
        } else if (joint.enabled) {
            record.unlimited = true;
        }
        dof[axis] = record;
    }
}

void DefaultsFromJointRecords(const JointDOF dof[3], JointAxisDefaults defaults[3])
{
    for (int axis = 0; axis < 3; axis++) {
        JointAxisDefaults& joint = defaults[axis];
        joint.enabled = dof[axis].enabled;
        joint.restricted = !dof[axis].unlimited;
        // The settings hold whole degrees and the cast cuts toward zero: 45.7 is kept as 45 and
        // -45.7 as -45.
        joint.minAngle = static_cast<int32_t>(dof[axis].minAngle);
        joint.defaultAngle = static_cast<int32_t>(dof[axis].defaultAngle);
        joint.maxAngle = static_cast<int32_t>(dof[axis].maxAngle);
    }
}

int RunBoneDefaultDialog(Figure* figure)
{
    // The program settings are what Add Bones gives a new bone and what is
    // kept between sessions.
    BoneDialog dialog("EditBoneDefault", nullptr, nullptr, figure, nullptr, false);
    // Both must be set before the launch: with no bone, Open and Load leave dof alone and show the
    // diameter found here.
    JointRecordsFromDefaults(theSettings.jointDefaults, dialog.dof);
    dialog.diameter = dialog.diameterAtOpen = theSettings.boneDiameter;
    const int result = LaunchDialog(dialog);
    if (result != DIALOG_OK) return result;
    DefaultsFromJointRecords(dialog.dof, theSettings.jointDefaults);
    theSettings.boneDiameter = dialog.diameter;
    return result;
}

// ---- Bone influence ----

BoneInfluenceDialog::BoneInfluenceDialog(Project* project, Bone* bone, Figure* figure)
    : BaseDialog("EditBoneInfluence"), project(project), bone(bone), figure(figure)
{
    SetPositionGroup(theDialogPositions.general);
    if (bone) nameAtOpen = bone->GetName();
}

// Needs a bone; RunBoneInfluenceDialog turns a null one away before the dialog is built.
void BoneInfluenceDialog::Load() const
{
    SetControlText(1009, nameAtOpen.c_str());
    EnableControl(1009, figure != nullptr);
    SetFloatText(1010, 3, 0, bone->length);
    const BoneInfluence& c = bone->influence;
    SetFloatText(1000, 1, 0, c.baseInner);
    SetFloatText(1001, 1, 0, c.baseOuter);
    // Offsets are stored as fractions and shown as percentages, so 0.25 appears as 25; Accept
    // divides by 100 again.
    SetFloatText(1002, 0, 0, c.baseOffset * 100.0f);
    SetFloatText(1003, 1, 0, c.endInner);
    SetFloatText(1004, 1, 0, c.endOuter);
    SetFloatText(1005, 0, 0, c.endOffset * 100.0f);
    SetCheck(1037, bone->locked != 0);
}

// Reads and checks all fields into locals, then closes the dialog and writes the bone, so a
// refused value leaves the bone as it was. Equal inner and outer values are accepted.
bool BoneInfluenceDialog::Accept()
{
    std::string rename;
    if (figure && !ReadBoneName(*this, figure, nameAtOpen, &rename)) return false;
    double length = 0;
    if (!ReadNumber(*this, 1010, &length, "Length: malformed number")) return false;
    double v[6] = {0, 0, 0, 0, 0, 0};
    if (!ReadNumber(*this, 1000, &v[0], "inner base: malformed number")) return false;
    if (!ReadNumber(*this, 1001, &v[1], "outer base: malformed number")) return false;
    if (!ReadNumber(*this, 1002, &v[2], "base offset: malformed number")) return false;
    if (v[0] > v[1]) {
        ShowMessage("base values not in order");
        return false;
    }
    // The base offset is held to -50 to 50 percent, stored as -0.5 to 0.5, and the end offset
    // further down to 50 to 150 percent, stored as 0.5 to 1.5. Neither adjustment shows a message.
    v[2] = std::clamp(v[2], -50.0, 50.0);
    if (!ReadNumber(*this, 1003, &v[3], "inner end: malformed number")) return false;
    if (!ReadNumber(*this, 1004, &v[4], "outer end: malformed number")) return false;
    if (!ReadNumber(*this, 1005, &v[5], "end offset: malformed number")) return false;
    if (v[3] > v[4]) {
        ShowMessage("end values not in order");
        return false;
    }
    v[5] = std::clamp(v[5], 50.0, 150.0);
    EndModalDialog(this, kOK);
    if (!rename.empty()) nameChanged = figure->RenameBone(project, bone, rename.c_str());
    bone->SetLength(static_cast<float>(length));
    // Stored as read: the capsule is the user's from now on, whatever the
    // length does later.
    BoneInfluence& c = bone->influence;
    // Written after SetLength, so the typed values are the last to reach the influence.
    c.edited = 1;
    c.baseInner = static_cast<float>(v[0]);
    c.baseOuter = static_cast<float>(v[1]);
    c.baseOffset = static_cast<float>(v[2] / 100.0);
    c.endInner = static_cast<float>(v[3]);
    c.endOuter = static_cast<float>(v[4]);
    c.endOffset = static_cast<float>(v[5] / 100.0);
    bone->SetLocked(IsChecked(1037));
    return true;
}

int32_t BoneInfluenceDialog::HandleEvent(WinEvent* event)
{
    // OK is taken before the shared form handling because Accept closes the dialog itself, and
    // only on success; the reader passed below therefore has nothing to check.
    if (event && IsCommand(event, kOK)) {
        Accept();
        return 1;
    }
    return HandleFormEvent(event, [this] { Load(); }, [] { return true; }, 1009);
}

int RunBoneInfluenceDialog(Project* project, Bone* bone, Figure* figure, bool* nameChanged)
{
    if (nameChanged) *nameChanged = false;
    if (!bone) return DIALOG_CANCEL;
    BoneInfluenceDialog dialog(project, bone, figure);
    const int result = LaunchDialog(dialog);
    if (result == DIALOG_OK && nameChanged) *nameChanged = dialog.nameChanged;
    return result;
}

// ---- Insert bone ----

InsertBoneDialog::InsertBoneDialog(Figure* figure, Bone* bone) : BaseDialog("EditInsertBone"), figure(figure), bone(bone)
{
    SetPositionGroup(theDialogPositions.general);
    if (figure) name = figure->NewBoneName();
}

void InsertBoneDialog::Load() const
{
    SetControlText(1000, bone ? bone->GetName() : "");
    EnableControl(1000, false);
    SetControlText(1001, name.c_str());
    SetFloatText(1002, 3, 0, length);
    SetCheck(1062, asParent);
    SetCheck(1063, !asParent);
}

// Only collects the answers; no bone is made here. The members are set after every check has
// passed, so a refused entry leaves the earlier name, length and choice in place.
bool InsertBoneDialog::Read()
{
    const bool parent = IsChecked(1062);
    if (parent && figure && bone == figure->root) {
        ShowMessage("Can't insert a new bone as the parent of the root bone");
        return false;
    }
    double read = 0;
    if (!ReadNumber(*this, 1002, &read, "Length: malformed number")) return false;
    const std::string typed = TrimString(GetControlText(1001).c_str());
    if (typed.empty()) {
        ShowMessage("Bad name");
        FocusControl(1001);
        return false;
    }
    if (figure && figure->boneNames.Find(typed.c_str())) {
        ShowMessage("There is already a bone with the same name in this Figure");
        return false;
    }
    name = typed;
    asParent = parent;
    // Zero and negative lengths are raised to 0.1 without a message; there is no upper bound.
    length = static_cast<float>(std::max(read, 0.1));
    return true;
}

int32_t InsertBoneDialog::HandleEvent(WinEvent* event)
{
    return HandleFormEvent(event, [this] { Load(); }, [this] { return Read(); }, 1001);
}

int RunInsertBoneDialog(Figure* figure, Bone* bone, std::string* name, float* length, bool* asParent)
{
    InsertBoneDialog dialog(figure, bone);
    const int result = LaunchDialog(dialog);
    if (result != DIALOG_OK) return result;
    // Each output is optional and is written only after OK, so the caller's variables keep their
    // values on any other result.
    if (name) *name = dialog.name;
    if (length) *length = dialog.length;
    if (asParent) *asParent = dialog.asParent;
    return result;
}

// ---- Weight brush ----

BoneWeightBrushDialog::BoneWeightBrushDialog() : BaseDialog("EditBoneWeightBrush")
{
    SetPositionGroup(theDialogPositions.general);
}

// Both numbers must parse before either is stored. Values out of range are then adjusted without a
// message: a strength of 3 becomes 1 and a size of 0 becomes 1.
bool BoneWeightBrushDialog::Read()
{
    double readStrength = 0, readRadius = 0;
    if (!ReadNumber(*this, 1000, &readStrength, "strength: malformed number")) return false;
    if (!ReadNumber(*this, 1001, &readRadius, "size: malformed number")) return false;
    strength = static_cast<float>(std::clamp(readStrength, 0.01, 1.0));
    radius = static_cast<float>(std::clamp(readRadius, 1.0, 50.0));
    return true;
}

int32_t BoneWeightBrushDialog::HandleEvent(WinEvent* event)
{
    auto load = [this] {
        SetFloatText(1000, 3, 0, strength);
        SetFloatText(1001, 0, 0, radius);
    };
    return HandleFormEvent(event, load, [this] { return Read(); }, 1000);
}

int RunBoneWeightBrushDialog()
{
    BoneWeightBrushDialog dialog;
    // The dialog edits copies of the shared brush values; they are written back only after OK, so
    // Cancel leaves the brush as it was.
    dialog.strength = WeightBrushStrength;
    dialog.radius = WeightBrushRadius;
    const int result = LaunchDialog(dialog);
    if (result != DIALOG_OK) return result;
    WeightBrushStrength = dialog.strength;
    WeightBrushRadius = dialog.radius;
    return result;
}
