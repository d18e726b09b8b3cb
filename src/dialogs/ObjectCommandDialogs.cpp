/*
 * Runs the object editor's small prompts, all built alike. Each HandleEvent makes a fill step,
 * which puts the members into the controls, and a read step, which takes them back, and hands both
 * to HandleFormEvent. Read steps that can refuse input parse into locals and set the members only
 * once the checks have passed. The launchers load a dialog from the caller's data, run it and, on
 * DIALOG_OK, copy the result out, several of them testing the value once more.
 */
#include "dialogs/ObjectCommandDialogs.h"

#include "app/DialogRunner.h"
#include "foundation/Messages.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/MaterialDialog.h"
#include "foundation/Strings.h"
#include "mesh/SimpleSolid.h"
#include "model/GlobalData.h"
#include "draw/Material.h"
#include "model/MorphTarget.h"
#include "model/Object.h"
#include "model/Project.h"
#include "platform/Dialog.h"

#include <cmath>
#include <memory>

// ---- Integer ----

IntegerDialog::IntegerDialog() : BaseDialog("EditInteger") { SetPositionGroup(theDialogPositions.general); }

int32_t IntegerDialog::HandleEvent(WinEvent* event)
{
    auto fill = [this] {
        SetControlText(1079, label.c_str());
        SetIntText(1000, value);
    };
    auto read = [this] {
        int32_t number = 0;
        if (ReadInteger(1000, &number) != 0) {
            ShowMessage("Bad integer value");
            return false;
        }
        // Both bounds are allowed: with 3 to 100, 3 and 100 pass while 2 and 101 are refused.
        if (number < minimum || number > maximum) {
            ShowMessagef("Value out of range: %d to %d", minimum, maximum);
            return false;
        }
        value = number;
        return true;
    };
    return HandleFormEvent(event, fill, read, 1000);
}

// ---- Float ----

FloatDialog::FloatDialog() : BaseDialog("EditInteger") { SetPositionGroup(theDialogPositions.general); }

int32_t FloatDialog::HandleEvent(WinEvent* event)
{
    auto fill = [this] {
        SetControlText(1079, label.c_str());
        SetFloatText(1000, 3, 0, value);
    };
    auto read = [this] {
        double number = 0.0;
        if (ReadDouble(1000, &number) != 0) {
            ShowMessage("Bad float value");
            return false;
        }
        value = static_cast<float>(number);
        return true;
    };
    return HandleFormEvent(event, fill, read, 1000);
}

// ---- Three values ----

EditXYZDialog::EditXYZDialog() : BaseDialog("Edit_X_Y_Z")
{
    SetPositionGroup(theDialogPositions.general);
    axisLabels[0] = "X-Axis value";
    axisLabels[1] = "Y-Axis value";
    axisLabels[2] = "Z-Axis value";
}

int32_t EditXYZDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    auto fill = [this] {
        for (int k = 0; k < 3; k++) SetFloatText(1000 + k, 3, 0, value[k]);
    };
    // Initialisation is handled here because this dialog also sets the window's caption, which
    // needs the running dialog and is skipped when there is none.
    if (event->kind == WE_INIT_DIALOG) {
        if (plat::Dialog* running = RunningDialog()) running->SetCaption(caption);
        SetControlText(1079, label.c_str());
        fill();
        FocusControl(1000);
        return 0;
    }
    auto read = [this] {
        // The three numbers are collected in a copy and stored together, so a refused Z leaves X
        // and Y as they were too.
        Point3 typed = value;
        for (int k = 0; k < 3; k++) {
            double number = 0.0;
            // The reader has shown its message (with the range test) and
            // focused the field.
            if (ReadFloatChecked(1000 + k, &number, rangeTest, axisLabels[k].c_str(), minimum[k], maximum[k]) != 0)
                return false;
            typed[k] = static_cast<float>(number);
        }
        value = typed;
        return true;
    };
    return HandleFormEvent(event, fill, read);
}

// ---- Scale ----

ScaleDialog::ScaleDialog() : BaseDialog("EditScale") { SetPositionGroup(theDialogPositions.general); }

int32_t ScaleDialog::HandleEvent(WinEvent* event)
{
    auto fill = [this] { SetFloatText(1000, 3, 0, value); };
    auto read = [this] {
        double number = 0.0;
        // The lower bound keeps out zero and negative factors. The reader reports a refusal
        // itself, so no message is added here.
        if (ReadFloatChecked(1000, &number, true, "scale value", 0.01f, 100.0f) != 0) return false;
        value = static_cast<float>(number);
        return true;
    };
    return HandleFormEvent(event, fill, read, 1000);
}

// ---- Smooth ----

SmoothDialog::SmoothDialog() : BaseDialog("EditSmooth") { SetPositionGroup(theDialogPositions.general); }

int32_t SmoothDialog::HandleEvent(WinEvent* event)
{
    auto fill = [this] { SetFloatText(1000, 3, 0, tension); };
    auto read = [this] {
        double number = 0.0;
        // The finite test runs only on a number that was read. It looks at the double, before the
        // narrowing to float below, which is why RunSmoothDialog tests the float again.
        if (ReadDouble(1000, &number) != 0 || !std::isfinite(number)) {
            ShowMessage("tension: malformed number");
            FocusControl(1000);
            return false;
        }
        tension = static_cast<float>(number);
        return true;
    };
    return HandleFormEvent(event, fill, read, 1000);
}

// ---- Flatten ----

EditFlattenDialog::EditFlattenDialog() : BaseDialog("EditFlatten") { SetPositionGroup(theDialogPositions.general); }

int32_t EditFlattenDialog::HandleEvent(WinEvent* event)
{
    auto fill = [this] {
        // A code outside 0 to 2 is turned into 3, so exactly one button is checked: 7 becomes 3
        // and checks 1065.
        if (axis < 0 || axis > 2) axis = 3;
        for (int k = 0; k < 4; k++) SetCheck(1062 + k, k == axis);
    };
    auto read = [this] {
        // Button 1065 is not asked: 3 is what remains when none of the three axis buttons is
        // checked.
        axis = IsChecked(1062) ? 0 : IsChecked(1063) ? 1 : IsChecked(1064) ? 2 : 3;
        return true;
    };
    return HandleFormEvent(event, fill, read);
}

// ---- Select by material ----

namespace {

// These rows name no material. ReadMaterialCombo compares the whole text, leading blank included,
// so a different spelling would be looked up as a material's name.
const char* const kMultipleRow = " -- multiple --";
const char* const kNewRow = " -- new --";

Material* ProgramDefaultMaterial() { return theMeshMaterialDefaults.defaultMaterial; }

// Null while there is no current project.
Material* GlobalMaterials() { return CurrentProject ? CurrentProject->globalMaterials : nullptr; }

} // namespace

SelectByMaterialDialog::SelectByMaterialDialog() : BaseDialog("SelectByMaterial")
{
    SetPositionGroup(theDialogPositions.component);
    // Starting from the default gives ReadMaterialCombo something to fall back on when no row
    // yields a material.
    material = ProgramDefaultMaterial();
}

EditableScreen* SelectByMaterialDialog::MaterialDocument() const { return object; }

// Finds the material by the row's text, not its position, so the order of the list does not
// matter. Whenever the text leads nowhere, the material already held is kept.
Material* SelectByMaterialDialog::ReadMaterialCombo() const
{
    std::string text;
    const int row = GetComboSelection(1054);
    if (row < 0 || !GetComboItemText(1054, row, &text)) return material;
    // Tested before the lists, so this row means the program's default even if a listed material
    // bears the same name.
    if (text == kDefaultMaterialName) return ProgramDefaultMaterial();
    if (text == kNewRow || text == kMultipleRow) return material;
    // The object's own list goes first: when both lists have a material of this name, the object's
    // is taken and the global one is not looked up.
    Material* found = FindMaterialByName(object ? object->GetMaterials() : nullptr, text.c_str());
    if (!found) found = FindMaterialByName(GlobalMaterials(), text.c_str());
    return found ? found : material;
}

int32_t SelectByMaterialDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    auto fill = [this] {
        // The default material is passed as null, not by its name.
        FillMaterialCombo(material && material != ProgramDefaultMaterial() ? material->name.c_str() : nullptr, 0);
        SetCheck(1031, addToSelection);
    };
    auto read = [this] {
        addToSelection = IsChecked(1031);
        material = ReadMaterialCombo();
        return true;
    };
    if (BaseDialog::IsCommand(event, 1088)) {
        bool renamed = false;
        std::string oldName, edited;
        // A rename leaves the old name in the rows, and ReadMaterialCombo searches by that text,
        // so the list is filled again with the new name. Other outcomes need no refill.
        if (EditComboMaterial(&renamed, &oldName, &edited) == 1 && renamed) FillMaterialCombo(edited.c_str(), 0);
        return 0;
    }
    return HandleFormEvent(event, fill, read, 1054);
}

// ---- Morph target ----

EditMorphTargetDialog::EditMorphTargetDialog() : BaseDialog("EditMorphTarget")
{
    SetPositionGroup(theDialogPositions.general);
}

int32_t EditMorphTargetDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    // Taken afresh for each event. The steps below capture it by reference, so they must not be
    // kept beyond this call.
    const std::string current = target ? target->GetName() : "";
    auto fill = [this, &current] {
        SetControlText(1000, current.c_str());
        ShowControl(1054, newMode);
        ShowControl(1079, newMode);
        // When an existing target is edited, the list and its label are hidden and need no rows.
        if (!newMode) return;
        // Emptied first, so filling the form again does not double the rows.
        ResetComboBox(1054);
        // This takes row 0, so the object's targets begin at row 1.
        AddComboString(1054, " -- none --");
        for (MorphTarget* t = object ? object->FirstMorphTarget() : nullptr; t; t = t->NextTarget())
            AddComboString(1054, t->GetName());
        SetComboSelection(1054, 0);
    };
    auto read = [this, &current] {
        const std::string typed = TrimString(GetControlText(1000).c_str());
        if (typed.empty()) {
            ShowMessage("Malformed name");
            FocusControl(1000);
            return false;
        }
        // The unchanged name is let through first, since the search would find the target's own
        // entry and call it taken. Without an object there is nothing to search.
        if (typed != current && object && object->FindMorphTarget(typed.c_str())) {
            ShowMessage("Name already taken");
            FocusControl(1000);
            return false;
        }
        // Empty can stand for "name kept" because an empty entry was refused above.
        newName = typed == current ? std::string() : typed;
        deriveFrom = nullptr;
        std::string row;
        const int selected = newMode ? GetComboSelection(1054) : -1;
        // Row 0 (none), no selection and the -1 of edit mode all fail this test and leave
        // deriveFrom null. A real row is found by its name, not by its place in the list.
        if (selected >= 1 && object && GetComboItemText(1054, selected, &row))
            deriveFrom = object->FindMorphTarget(row.c_str());
        return true;
    };
    return HandleFormEvent(event, fill, read, 1000);
}

// ---- Launchers ----

int RunEditXYZDialog(VectorDialogRequest& request)
{
    EditXYZDialog dialog;
    dialog.caption = request.title;
    dialog.label = request.caption;
    for (int k = 0; k < 3; k++) {
        // An empty label keeps the constructor's text, so messages still name the axis.
        if (!request.labels[k].empty()) dialog.axisLabels[k] = request.labels[k];
        dialog.value[k] = request.values[k];
        dialog.minimum[k] = request.minimum;
        dialog.maximum[k] = request.maximum;
    }
    dialog.rangeTest = request.limited;
    const int result = LaunchDialog(dialog);
    if (result != DIALOG_OK) return result;
    // Each axis is judged alone: if only Y is not finite, X and Z are copied and Y keeps the
    // caller's value.
    for (int k = 0; k < 3; k++)
        if (std::isfinite(dialog.value[k])) request.values[k] = dialog.value[k];
    return result;
}

int RunScaleDialog(float& factor)
{
    ScaleDialog dialog;
    dialog.value = factor;
    const int result = LaunchDialog(dialog);
    if (result == DIALOG_OK && std::isfinite(dialog.value)) factor = dialog.value;
    return result;
}

int RunFloatDialog(float& distance)
{
    FloatDialog dialog;
    dialog.label = "Maximum Merge Distance";
    dialog.value = distance;
    const int result = LaunchDialog(dialog);
    // FloatDialog has no range or finite test of its own, so a value that is not finite is dropped
    // here. The caller's distance then stays, although the result is still DIALOG_OK.
    if (result == DIALOG_OK && std::isfinite(dialog.value)) distance = dialog.value;
    return result;
}

int RunIntegerDialog(int32_t& sides)
{
    IntegerDialog dialog;
    dialog.label = "Number of Sides:";
    dialog.minimum = 3;
    dialog.maximum = 100;
    dialog.value = sides;
    const int result = LaunchDialog(dialog);
    // Held to the dialog's bounds once more, so the caller gets 3 to 100 on DIALOG_OK whatever the
    // member holds.
    if (result == DIALOG_OK) sides = dialog.value < 3 ? 3 : dialog.value > 100 ? 100 : dialog.value;
    return result;
}

int RunEditFlattenDialog(int32_t& axis)
{
    EditFlattenDialog dialog;
    dialog.axis = axis;
    const int result = LaunchDialog(dialog);
    // Folds codes outside 0 to 2 into 3, as the dialog's fill step does.
    if (result == DIALOG_OK) axis = dialog.axis < 0 || dialog.axis > 2 ? 3 : dialog.axis;
    return result;
}

int RunSelectByMaterialDialog(SelectByMaterialRequest& request)
{
    SelectByMaterialDialog dialog;
    dialog.object = request.object;
    int result = LaunchDialog(dialog);
    if (result != DIALOG_OK) return result;
    request.addToSelection = dialog.addToSelection;
    request.material = dialog.material;
    // An OK that ends without a material is reported as a cancel, so a caller that sees DIALOG_OK
    // can use the pointer without a test.
    return request.material ? result : DIALOG_CANCEL;
}

namespace {

// Common part of the two launchers below; isNew decides whether the list of targets is shown and
// whether copyFrom is filled.
int RunMorphTargetDialog(MorphTargetDialogRequest& request)
{
    EditMorphTargetDialog dialog;
    dialog.object = request.object;
    dialog.target = request.target;
    dialog.newMode = request.isNew;
    // Cleared before the run, because anything but OK returns early and a reused request would
    // otherwise keep its old pointer.
    request.copyFrom = nullptr;
    const int result = LaunchDialog(dialog);
    if (result != DIALOG_OK) return result;
    request.name = dialog.newName;
    if (request.isNew) request.copyFrom = dialog.deriveFrom;
    return result;
}

} // namespace

int RunNewMorphTargetDialog(MorphTargetDialogRequest& request)
{
    // Set here, so whatever the caller left in isNew does not count.
    request.isNew = true;
    return RunMorphTargetDialog(request);
}

int RunEditMorphTargetDialog(MorphTargetDialogRequest& request)
{
    request.isNew = false;
    return RunMorphTargetDialog(request);
}

int RunSmoothDialog(SmoothDialogRequest& request)
{
    SmoothDialog dialog;
    dialog.tension = request.tension;
    const int result = LaunchDialog(dialog);
    if (result == DIALOG_OK && std::isfinite(dialog.tension)) request.tension = dialog.tension;
    return result;
}
