// The group's property dialog ("EditGroupCom", "Group Editor"): the common
// settings of a group and the material its members share, edited in place.
// With members of several materials the material controls are disabled.
#pragma once

#include "dialogs/ComRecDialog.h"

class GroupCom;

class GroupComDialog : public BaseComRecDialog {
public:
    explicit GroupComDialog(GroupCom* group);
    void LoadFromComRec() override;
    void FillControls() override;
    void ApplyToComRec() override;
    bool HasMaterial() override { return false; }
    bool HasMaterialButton() override { return true; }

    GroupCom* group;
    bool severalMaterials = false;
};

// 1 OK, 2 Cancel, 0 refused, -1 failure.
int RunGroupComDialog(GroupCom* group);
