/*
 * Edits a group in place, with one material for its members. Loading notes whether GetMaterialName
 * reports several materials, and that flag then governs both the material controls and the
 * applying, so this dialog applies no material to a mixed group.
 */
#include "dialogs/GroupComDialog.h"

#include "app/DialogRunner.h"
#include "model/GroupCom.h"

GroupComDialog::GroupComDialog(GroupCom* g) : BaseComRecDialog("EditGroupCom"), group(g) { component = g; }

void GroupComDialog::LoadFromComRec()
{
    BaseComRecDialog::LoadFromComRec();
    const char* shared = nullptr;
    severalMaterials = group->GetMaterialName(&shared) != 0;
}

void GroupComDialog::FillControls()
{
    BaseComRecDialog::FillControls();
    if (!severalMaterials) {
        const char* shared = nullptr;
        group->GetMaterialName(&shared);
        FillMaterialCombo(shared, 0);
    } else {
        // A mixed group has no single name to show.
        ResetComboBox(1054);
    }
    EnableControl(1054, !severalMaterials);
    EnableControl(1088, !severalMaterials);
}

void GroupComDialog::ApplyToComRec()
{
    BaseComRecDialog::ApplyToComRec();
    // The group hands the material on to every member.
    if (!severalMaterials) ApplyMaterialCombo();
}

int RunGroupComDialog(GroupCom* group)
{
    GroupComDialog dialog(group);
    return RunComRecDialog(dialog);
}
