// The modifier's property dialog ("EditModifier", "Modifier Editor"): the
// common settings, the deformation kind (1004, shown; "Change" 1088 picks
// another) and up to three parameters (labels 1080-1082, values 1001-1003),
// each clamped into its range, edited live. Cancel puts back a modifier of the
// kind shown at opening with the values shown then.
#pragma once

#include "dialogs/ComRecDialog.h"
#include "dialogs/DialogLauncher.h"

class Modifier;
class ModifierCom;

class ModifierComDialog : public BaseComRecDialog {
public:
    explicit ModifierComDialog(ModifierCom* component);
    int32_t HandleEvent(WinEvent* event) override;
    void Initialize() override;
    void RestoreState() override;
    void LoadFromComRec() override;
    void FillControls() override;
    bool ReadControls(bool quiet) override;
    void ApplyToComRec() override;
    bool HasMaterial() override { return false; }
    bool HasStatistics() override { return false; }

    // The modifier's parameter count, at most the dialog's three rows.
    int ParameterCount() const;
    float Clamp(int parameter, double value) const;

    ModifierCom* modifierCom;
    Modifier* modifier = nullptr; // owned by the component
    int32_t kind = 0, savedKind = 0;
    float values[3] = {}, savedValues[3] = {};
};

// 1 OK, 2 Cancel, 0 refused, -1 failure.
int RunModifierComDialog(ModifierCom* component);
