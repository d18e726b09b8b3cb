/*
 * Edits the scale and skinning of a named object's component through a working copy. The
 * component's single skinning mode is split into two flags on loading and joined again on
 * applying. The skinning check box acts on the component at once, while the other fields wait for
 * ReadControls and ApplyToComRec; Initialize saves the copy that RestoreState puts back.
 */
#include "dialogs/NamedComDialog.h"

#include "anim/skeleton/NamedObjectCom.h"

NamedComDialog::NamedComDialog(NamedObjectCom* c) : BaseComRecDialog("EditNamedCom"), named(c) { component = c; }

void NamedComDialog::LoadFromComRec()
{
    BaseComRecDialog::LoadFromComRec();
    // Any mode but 0 counts as skinning and only 1 as weights, so mode 2 loads as skinning without
    // weights.
    skinning = named->skinningMode != 0;
    weights = named->skinningMode == 1;
    scale = named->GetScale();
}

void NamedComDialog::Initialize()
{
    BaseComRecDialog::Initialize();
    savedSkinning = skinning;
    savedWeights = weights;
    savedScale = scale;
}

void NamedComDialog::RestoreState()
{
    BaseComRecDialog::RestoreState();
    skinning = savedSkinning;
    weights = savedWeights;
    scale = savedScale;
}

void NamedComDialog::FillControls()
{
    BaseComRecDialog::FillControls();
    // The material belongs to the named object, not to this instance.
    EnableControl(1088, false);
    EnableControl(1054, false);
    SetCheck(1031, skinning);
    SetCheck(1062, weights);
    // Set as the opposite of 1062, so one of the pair is marked even while both are disabled.
    SetCheck(1063, !weights);
    EnableControl(1062, skinning);
    EnableControl(1063, skinning);
    SetFloatText(1136, 4, 0, scale);
}

bool NamedComDialog::ReadControls(bool quiet)
{
    if (!BaseComRecDialog::ReadControls(quiet)) return false;
    skinning = IsChecked(1031);
    // With skinning off, weights becomes false whatever 1062 shows.
    weights = skinning && IsChecked(1062);
    double d = 0;
    if (ReadShownDouble(1136, 4, scale, &d) != 0) {
        FocusControl(1136);
        return false;
    }
    scale = static_cast<float>(d);
    return true;
}

void NamedComDialog::ApplyToComRec()
{
    BaseComRecDialog::ApplyToComRec();
    // Skinning is tested first, so weights matters only while it is on.
    named->SetSkinningMode(!skinning ? SKINNING_NONE : weights ? SKINNING_PAINTED : SKINNING_INFLUENCE);
    named->SetScale(scale);
}

int32_t NamedComDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    if (event->kind == WE_COMMAND && event->code == 1031) {
        skinning = IsChecked(1031);
        // Uses the weights flag as last loaded or read; the two buttons themselves are looked at
        // only in ReadControls.
        named->SetSkinningMode(!skinning ? SKINNING_NONE : weights ? SKINNING_PAINTED : SKINNING_INFLUENCE);
        redrawPending = true;
        RedrawStep();
        return 0;
    }
    return BaseComRecDialog::HandleEvent(event);
}

int RunNamedComDialog(NamedObjectCom* component)
{
    NamedComDialog dialog(component);
    return RunComRecDialog(dialog);
}
