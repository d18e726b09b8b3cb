// The named object's property dialog ("EditNamedCom", "Named Com Editor"):
// the common settings (the material shown only), the scale (1136) and the
// skinning: "Enable Skinning" (1031, live), by "Weights" (1062) or "Bone
// Influences" (1063), taken at OK.
#pragma once

#include "dialogs/ComRecDialog.h"
#include "dialogs/DialogLauncher.h"

class NamedObjectCom;

class NamedComDialog : public BaseComRecDialog {
public:
    explicit NamedComDialog(NamedObjectCom* component);
    int32_t HandleEvent(WinEvent* event) override;
    void Initialize() override;
    void RestoreState() override;
    void LoadFromComRec() override;
    void FillControls() override;
    bool ReadControls(bool quiet) override;
    void ApplyToComRec() override;
    bool HasStatistics() override { return false; }

    NamedObjectCom* named;
    bool skinning = false, savedSkinning = false;
    bool weights = false, savedWeights = false;
    float scale = 1, savedScale = 1;
};

// 1 OK, 2 Cancel, 0 refused, -1 failure.
int RunNamedComDialog(NamedObjectCom* component);
