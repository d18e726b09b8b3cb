/*
 * Edits a modifier component through a working copy: LoadFromComRec takes the kind and up to three
 * parameters out of the modifier, FillControls shows them, ReadControls brings typed values back
 * clamped, and ApplyToComRec writes them to the modifier. Picking another kind or leaving a value
 * field changes the component at once, so Initialize keeps a snapshot for RestoreState. The
 * modifier member is a cached pointer to the component's own object and must be renewed each time
 * SetModifier replaces it.
 */
#include "dialogs/ModifierComDialog.h"

#include "foundation/Messages.h"
#include "dialogs/PickListDialogs.h"
#include "model/Modifier.h"
#include "model/ModifierCom.h"

ModifierComDialog::ModifierComDialog(ModifierCom* c) : BaseComRecDialog("EditModifier"), modifierCom(c)
{
    component = c;
    modifier = c ? c->modifier.get() : nullptr;
}

int ModifierComDialog::ParameterCount() const
{
    if (!modifier) return 0;
    const int count = modifier->GetParameterCount();
    // The rows and the value arrays hold three entries, so a count of 5 gives 3 and a negative one
    // gives 0.
    return count < 0 ? 0 : count > 3 ? 3 : count;
}

float ModifierComDialog::Clamp(int parameter, double value) const
{
    // The modifier is used unchecked: callers pass only parameters up to ParameterCount(), which
    // is 0 without a modifier.
    const double low = modifier->GetParameterMin(parameter), high = modifier->GetParameterMax(parameter);
    if (value < low) value = low;
    if (value > high) value = high;
    return static_cast<float>(value);
}

void ModifierComDialog::LoadFromComRec()
{
    BaseComRecDialog::LoadFromComRec();
    modifier = modifierCom->modifier.get();
    kind = modifier ? modifier->GetKindId() : 0;
    // Parameters count from 1, the arrays from 0. Rows past the count become 0, so nothing stays
    // behind from a kind with more parameters.
    for (int i = 1; i <= 3; i++) values[i - 1] = i <= ParameterCount() ? modifier->GetParameter(i) : 0.0f;
}

void ModifierComDialog::Initialize()
{
    BaseComRecDialog::Initialize();
    savedKind = kind;
    for (int i = 0; i < 3; i++) savedValues[i] = values[i];
}

void ModifierComDialog::RestoreState()
{
    BaseComRecDialog::RestoreState();
    // A new modifier is made only when the kind changed. The saved values go into the dialog's
    // copy below and reach the modifier through ApplyToComRec.
    if (savedKind != kind) {
        if (Modifier* made = CreateModifier(savedKind)) {
            modifierCom->SetModifier(made);
            modifier = made;
        }
    }
    kind = savedKind;
    for (int i = 0; i < 3; i++) values[i] = savedValues[i];
}

void ModifierComDialog::FillControls()
{
    BaseComRecDialog::FillControls();
    SetControlText(1004, modifier ? modifier->GetTypeName() : "");
    for (int i = 0; i < 3; i++) {
        const bool shown = i < ParameterCount();
        ShowControl(1080 + i, shown);
        ShowControl(1001 + i, shown);
        if (!shown) continue;
        SetControlText(1080 + i, modifier->GetParameterName(i + 1));
        SetFloatText(1001 + i, 3, 0, values[i]);
    }
}

bool ModifierComDialog::ReadControls(bool quiet)
{
    if (!BaseComRecDialog::ReadControls(quiet)) return false;
    for (int i = 1; i <= ParameterCount(); i++) {
        double d = 0;
        if (ReadShownDouble(1000 + i, 3, values[i - 1], &d) != 0) {
            FocusControl(1000 + i);
            ShowMessagef("Bad %s value", modifier->GetParameterName(i));
            return false;
        }
        values[i - 1] = Clamp(i, d);
    }
    return true;
}

void ModifierComDialog::ApplyToComRec()
{
    BaseComRecDialog::ApplyToComRec();
    for (int i = 1; i <= ParameterCount(); i++) modifier->SetParameter(i, values[i - 1]);
}

int32_t ModifierComDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    if (event->kind == WE_COMMAND && event->code == 1088) {
        int32_t chosen = kind;
        // Picking the present kind again changes nothing, so its edited parameters survive.
        if (RunGetModifierDialog(chosen) == 1 && chosen != kind) {
            if (Modifier* made = CreateModifier(chosen)) {
                modifierCom->SetModifier(made);
                modifier = made;
                // The new modifier has its own count, ranges and values, so they are loaded before
                // the controls are filled from them.
                LoadFromComRec();
                FillControls();
                redrawPending = true;
            }
        }
        RedrawStep();
        return 0;
    }
    if (event->kind == WE_CONTROL_BLUR && event->code >= 1001 && event->code <= 1003) {
        // Control 1002 is parameter 2, held in values[1].
        const int parameter = event->code - 1000;
        if (parameter > ParameterCount()) return BaseComRecDialog::HandleEvent(event);
        double d = 0;
        if (ReadShownDouble(event->code, 3, values[parameter - 1], &d) != 0) return 1;
        // The field keeps what was typed; the modifier takes the clamped value.
        values[parameter - 1] = Clamp(parameter, d);
        modifier->SetParameter(parameter, values[parameter - 1]);
        modifierCom->rebuild = 1;
        redrawPending = true;
        RedrawStep();
        return 0;
    }
    return BaseComRecDialog::HandleEvent(event);
}

int RunModifierComDialog(ModifierCom* component)
{
    ModifierComDialog dialog(component);
    return RunComRecDialog(dialog);
}
