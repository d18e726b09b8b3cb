// The menu-folder combo box of a dialog: the folder names of a list of things,
// an empty row (no folder) and " --- new ---", which asks for a new name.
#pragma once

#include "app/WinEvent.h"

#include <optional>
#include <string>
#include <vector>

class BaseDialog;

struct FolderCombo {
    // Forgets the names, the choice and the current folder; no new row.
    void Clear();
    // Fills the combo box of the running dialog: the names (and the current
    // folder when they lack it), the empty row and " --- new ---". The row of
    // the current folder (the empty row when it has none) becomes the
    // selected and the initial row; SelectCurrent shows it.
    void Fill(BaseDialog* dialog, std::vector<std::string> names, const std::string& current, int control);
    void SelectCurrent() const;
    // A selection change of the combo box: " --- new ---" asks for a folder
    // name; a cancelled prompt goes back to the selected row; a blank answer
    // selects row 0; a name the rows have selects its row; another is added
    // as typed. Answers 0; other events go to DefaultDialogEvent.
    int HandleEvent(WinEvent* event);
    // On an accepted OK: chosen holds the selected row's text when it is not
    // the initial row ("" for no folder), else nothing (unchanged).
    bool ReadSelection();

    BaseDialog* dialog = nullptr;
    int control = -1;
    std::vector<std::string> names;
    std::optional<std::string> chosen;
    std::string currentFolder;
    int count = 0;
    int selectedRow = 0;
    int initialRow = 0;
    int newRow = -1;
    bool allowNew = false;
};
