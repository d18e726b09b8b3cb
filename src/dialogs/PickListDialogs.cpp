#include "dialogs/PickListDialogs.h"

#include "app/DialogRunner.h"
#include "foundation/Messages.h"
#include "dialogs/DialogLauncher.h"
#include "model/Modifier.h"
#include "platform/Dialog.h"

#include <string>

namespace {

constexpr int kList = 1021;

} // namespace

GetModifierDialog::GetModifierDialog() : BaseDialog("GetModifier")
{
    SetPositionGroup(theDialogPositions.general);
}

int32_t GetModifierDialog::HandleEvent(WinEvent* event)
{
    if (!event) return 0;
    if (event->kind == WE_INIT_DIALOG) {
        std::vector<std::string> names;
        for (const ModifierRegistry::Entry& entry : CurrentModifierRegistry().entries) names.push_back(entry.name);
        FillChoiceList(kList, names);
        return 0;
    }
    if (IsCommand(event, kOK)) {
        std::string text;
        if (!ChosenRow(kList, &text)) return 0;
        EndModalDialog(this, kOK);
        for (const ModifierRegistry::Entry& entry : CurrentModifierRegistry().entries)
            if (entry.name == text) {
                kindId = entry.id;
                break;
            }
        return 1;
    }
    if (IsCommand(event, kCancel)) {
        EndModalDialog(this, kCancel);
        return 1;
    }
    if (IsCommand(event, kReset)) return 1;
    return event->kind == WE_PAINT ? 0 : DefaultDialogEvent(event);
}

int RunGetModifierDialog(int32_t& kindId)
{
    GetModifierDialog dialog;
    dialog.kindId = kindId;
    const int result = LaunchDialog(dialog);
    if (result == DIALOG_OK) kindId = dialog.kindId;
    return result;
}
