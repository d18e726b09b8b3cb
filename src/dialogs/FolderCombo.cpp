/*
 * Fills a combo box with folder names and tracks the choice by row number, so the numbers must
 * follow every row added. Fill has to run first: it sets the control and the initial, selected and
 * new-name rows. HandleEvent then follows the user's selection and prompts for a name when the
 * last special row is picked. ReadSelection finally compares the selected row with the initial one
 * to tell a change from none.
 */
#include "dialogs/FolderCombo.h"

#include "app/BaseDialog.h"
#include "app/DialogRunner.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/NameDialogs.h"
#include "foundation/Strings.h"

#include <utility>

namespace {

const char* const kNewFolderRow = " --- new ---";

} // namespace

void FolderCombo::Clear()
{
    names.clear();
    chosen.reset();
    currentFolder.clear();
    count = 0;
    allowNew = false;
}

void FolderCombo::Fill(BaseDialog* owner, std::vector<std::string> folderNames, const std::string& current, int id)
{
    Clear();
    dialog = owner;
    control = id;
    names = std::move(folderNames);
    count = static_cast<int>(names.size());
    currentFolder = current;
    allowNew = true;
    // A negative control id means there is no combo box: the names are kept, but no row is set up,
    // and the other methods skip the box too.
    if (control < 0) return;
    ResetComboBox(control);
    for (const std::string& name : names) AddComboString(control, name.c_str());
    // A folder none of the listed things has (a document being imported)
    // is still the thing's own: it is shown, so that the empty row is a change.
    if (!current.empty() && FindComboString(control, current.c_str()) < 0) {
        names.push_back(current);
        count++;
        AddComboString(control, current.c_str());
    }
    AddComboString(control, "");
    AddComboString(control, kNewFolderRow);
    // Row numbers are looked up only once every string is in, since a later insertion could shift
    // them.
    newRow = FindComboString(control, kNewFolderRow);
    // A document without a folder shows the empty row, not the first name.
    const int row = current.empty() ? -1 : FindComboString(control, current.c_str());
    const int empty = FindComboString(control, "");
    initialRow = selectedRow = row >= 0 ? row : empty >= 0 ? empty : 0;
}

void FolderCombo::SelectCurrent() const
{
    if (control >= 0) SetComboSelection(control, selectedRow);
}

int FolderCombo::HandleEvent(WinEvent* event)
{
    if (!event || event->kind != WE_SELECTION_CHANGED || event->code != control || control < 0)
        return DefaultDialogEvent(event);
    const int row = GetComboSelection(control);
    if (row != newRow || !allowNew) {
        selectedRow = row;
        return 0;
    }
    // A cancelled prompt leaves selectedRow alone, so SelectCurrent below moves the box off the
    // prompt row.
    std::string typed;
    if (RunNameDialog("Folder Name?", typed) == DIALOG_OK) {
        const std::string folder = TrimString(typed.c_str());
        if (folder.empty()) {
            selectedRow = 0;
        } else {
            const int found = FindComboString(control, folder.c_str());
            if (found >= 0) {
                selectedRow = found;
            } else {
                // A sorted combo box may move the rows below the one added.
                std::string initialText;
                const bool known = GetComboItemText(control, initialRow, &initialText);
                selectedRow = AddComboString(control, typed.c_str());
                // If the initial row is 2 and the new name lands at 1, the initial text moves to
                // 3; with the old number ReadSelection would misjudge what changed.
                if (known) initialRow = FindComboString(control, initialText.c_str());
                if (initialRow < 0) initialRow = 0;
                newRow = FindComboString(control, kNewFolderRow);
            }
        }
    }
    SelectCurrent();
    return 0;
}

bool FolderCombo::ReadSelection()
{
    chosen.reset();
    if (control < 0) return true;
    int row = GetComboSelection(control);
    // No selection counts as row 0.
    if (row < 0) row = 0;
    if (row == initialRow) return true;
    std::string text;
    GetComboItemText(control, row, &text);
    chosen = text;
    return true;
}
