/*
 * Collects the parameters for lathe, extrude and mirror operations without touching the model.
 * Each run function launches a dialog whose members hold the defaults; HandleFormEvent is given
 * one callback that puts the members into the controls and one that reads them back and can
 * refuse. After DIALOG_OK the run function brings the members into range once more and only then
 * writes the caller's variables, so any other result leaves those as they were. The axis helpers
 * are shared by the three dialogs and translate between a letter and a radio button.
 */
#include "dialogs/MeshOperationDialogs.h"

#include "anim/curves/Bezier.h"
#include "app/DialogRunner.h"
#include "foundation/Messages.h"
#include "dialogs/DialogLauncher.h"
#include "model/ComRec.h"
#include "model/PathCom.h"

#include <cmath>

namespace {

// The axis radio buttons X, Y, Z (and Path) in that order.
constexpr int kAxisX = 1062, kAxisY = 1063, kAxisZ = 1064, kAxisPath = 1065;

// An unknown letter falls back to X, so CheckAxis still checks one button.
int AxisButton(char axis)
{
    switch (axis) {
    case 'Y': return kAxisY;
    case 'Z': return kAxisZ;
    case 'P': return kAxisPath;
    default: return kAxisX;
    }
}

// The letter of the checked axis button; X when none is.
char CheckedAxis(const BaseDialog& dialog, bool withPath)
{
    if (dialog.IsChecked(kAxisY)) return 'Y';
    if (dialog.IsChecked(kAxisZ)) return 'Z';
    if (withPath && dialog.IsChecked(kAxisPath)) return 'P';
    return 'X';
}

void CheckAxis(const BaseDialog& dialog, char axis, bool withPath)
{
    const int checked = AxisButton(axis);
    dialog.SetCheck(kAxisX, checked == kAxisX);
    dialog.SetCheck(kAxisY, checked == kAxisY);
    dialog.SetCheck(kAxisZ, checked == kAxisZ);
    if (withPath) dialog.SetCheck(kAxisPath, checked == kAxisPath);
}

// A component that is not a path, a path without splines and a null first spline all count as not
// closed. Only the first spline is looked at.
bool FirstSplineClosed(ComRec* component)
{
    auto* path = dynamic_cast<PathCom*>(component);
    return path && !path->splines.empty() && path->splines[0] && path->splines[0]->closed;
}

} // namespace

// ---- Lathe ----

LatheDialog::LatheDialog() : BaseDialog("EditLathe") { SetPositionGroup(theDialogPositions.general); }

void LatheDialog::Fill()
{
    // Must pass false: in this template 1065 is the first start cap button, the same number as
    // kAxisPath, and passing true would make the axis code overwrite it.
    CheckAxis(*this, axis, false);
    for (int k = 0; k < 3; k++) {
        SetCheck(1065 + k, startCap == k);
        SetCheck(1068 + k, endCap == k);
    }
    SetCheck(1031, textureCoordinates);
    SetIntText(1000, sections);
}

bool LatheDialog::Read()
{
    axis = CheckedAxis(*this, false);
    // Value 0 is the fallback when neither of the other two buttons is checked, so the first
    // button is never asked.
    startCap = IsChecked(1066) ? 1 : IsChecked(1067) ? 2 : 0;
    endCap = IsChecked(1069) ? 1 : IsChecked(1070) ? 2 : 0;
    textureCoordinates = IsChecked(1031);
    // Out of range is clamped into the field; what is no number at all puts
    // the held count back and keeps the dialog open.
    if (ReadIntegerInRange(1000, &sections, 3, 32) < 0) {
        ShowMessage("sections: malformed or invalid number\n(range is 3 to 32)");
        SetIntText(1000, sections);
        FocusControl(1000);
        return false;
    }
    return true;
}

int32_t LatheDialog::HandleEvent(WinEvent* event)
{
    return HandleFormEvent(event, [this] { Fill(); }, [this] { return Read(); });
}

int RunLatheDialog(Object*, ComRec*, char& axis, int32_t& startCap, int32_t& endCap, int32_t& sections)
{
    LatheDialog dialog;
    const int result = LaunchDialog(dialog);
    if (result != DIALOG_OK) return result;
    axis = dialog.axis == 'Y' || dialog.axis == 'Z' ? dialog.axis : 'X';
    startCap = dialog.startCap >= 0 && dialog.startCap <= 2 ? dialog.startCap : 0;
    endCap = dialog.endCap >= 0 && dialog.endCap <= 2 ? dialog.endCap : 0;
    sections = dialog.sections < 3 ? 3 : dialog.sections > 32 ? 32 : dialog.sections;
    return result;
}

// ---- Extrude ----

ExtrudeDialog::ExtrudeDialog(ComRec* c) : BaseDialog("EditExtrude"), component(c)
{
    SetPositionGroup(theDialogPositions.general);
    kind = c ? c->kind : 0;
    // A text starts with length 5, one segment and both caps; a path whose first spline is open
    // starts with one segment and no options. Meshes and closed paths keep the member defaults,
    // length 20 and 10 segments. A null component has kind 0 and keeps them too.
    if (kind == SHAPE_TEXT) {
        length = 5.0f;
        segments = 1;
        options = kTextureCoordinates | kStartCap | kEndCap;
    } else if (kind == SHAPE_PATH && !FirstSplineClosed(c)) {
        segments = 1;
        options = 0;
    }
}

void ExtrudeDialog::Fill()
{
    CheckAxis(*this, axis, true);
    // A text cannot change its axis, so it keeps the default Z; Path is offered for paths only.
    const bool axesOn = kind != SHAPE_TEXT;
    for (int id = kAxisX; id <= kAxisZ; id++) EnableControl(id, axesOn);
    EnableControl(kAxisPath, kind == SHAPE_PATH);
    SetFloatText(1001, 3, 0, length);
    SetIntText(1002, segments);
    SetCheck(1031, options & kTextureCoordinates);
    SetCheck(1032, options & kStartCap);
    SetCheck(1033, options & kEndCap);
    SetCheck(1034, options & kUntessellatedCaps);
}

bool ExtrudeDialog::Read()
{
    axis = CheckedAxis(*this, true);
    options = (IsChecked(1031) ? kTextureCoordinates : 0) | (IsChecked(1032) ? kStartCap : 0) |
              (IsChecked(1033) ? kEndCap : 0) | (IsChecked(1034) ? kUntessellatedCaps : 0);
    double typedLength = 0.0;
    // Tested after narrowing to float: 1e39 is a finite double but too large for a float, and
    // would otherwise reach length as infinity.
    if (ReadDouble(1001, &typedLength) != 0 || !std::isfinite(float(typedLength))) {
        ShowMessage("length: malformed number");
        FocusControl(1001);
        return false;
    }
    length = float(typedLength);
    int32_t typedSegments = 0;
    if (ReadInteger(1002, &typedSegments) != 0) {
        ShowMessage("segments: malformed number");
        FocusControl(1002);
        return false;
    }
    if (typedSegments < 1 || typedSegments > 32) {
        // Unlike the lathe's sections, a number out of range is refused: typing 40 stores 32 in
        // segments, but the message appears and Read still fails.
        segments = typedSegments < 1 ? 1 : 32;
        ShowMessage("segments: must be in range 1..32");
        FocusControl(1002);
        return false;
    }
    segments = typedSegments;
    return true;
}

int32_t ExtrudeDialog::HandleEvent(WinEvent* event)
{
    return HandleFormEvent(event, [this] { Fill(); }, [this] { return Read(); });
}

int RunExtrudeDialog(Object*, ComRec* component, char& axis, float& length, int32_t& segments, int32_t& options)
{
    if (!component || (component->kind != SHAPE_MESH && component->kind != SHAPE_PATH && component->kind != SHAPE_TEXT))
        return DIALOG_REFUSED;
    ExtrudeDialog dialog(component);
    const int result = LaunchDialog(dialog);
    if (result != DIALOG_OK) return result;
    // A responder may have set anything: hand back only what the builders take.
    char chosen = dialog.axis;
    if (chosen != 'X' && chosen != 'Y' && chosen != 'Z' && chosen != 'P') chosen = 'Z';
    // Path needs a path component, so for a mesh or a text it becomes Z.
    if (chosen == 'P' && component->kind != SHAPE_PATH) chosen = 'Z';
    axis = chosen;
    length = std::isfinite(dialog.length) ? dialog.length : 0.0f;
    segments = dialog.segments < 1 ? 1 : dialog.segments > 32 ? 32 : dialog.segments;
    // Keeps the four defined option bits, 1 + 2 + 4 + 8, and drops others.
    options = dialog.options & 15;
    return result;
}

// ---- Mirror ----

MirrorDialog::MirrorDialog() : BaseDialog("EditMirror") { SetPositionGroup(theDialogPositions.general); }

int32_t MirrorDialog::HandleEvent(WinEvent* event)
{
    // Reading cannot fail, because CheckedAxis answers X when neither Y nor Z is checked.
    return HandleFormEvent(
        event, [this] { CheckAxis(*this, axis, false); },
        [this] {
            axis = CheckedAxis(*this, false);
            return true;
        });
}

int RunMirrorDialog(char& axis)
{
    MirrorDialog dialog;
    const int result = LaunchDialog(dialog);
    if (result == DIALOG_OK) axis = dialog.axis == 'Y' || dialog.axis == 'Z' ? dialog.axis : 'X';
    return result;
}
