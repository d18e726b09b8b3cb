// Menus whose entries follow lists that change while the program runs: the
// File menu's recent files and the object editor's Scripts menu.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Brings the File menu's entries 121..130 in line with the recent files and
// redraws the menu bar.
void RefreshRecentFilesMenu();
// Builds a new Scripts menu with the recent scripts' names (entries 7010 on)
// and puts it into the object editor's bar.
void RebuildScriptsMenu(const std::vector<std::string>& recentNames);
// Forgets which recent-file entries are in the File menu (the menus were
// built anew).
void ResetRecentFileEntries();

class EditableScreen;

// The command scripts the script registry installed, in its order; their
// entries are 7020 + index. Entries stop at the end of that block (7999), so
// a script past it is installed but has no entry.
void AddScriptMenuItem(const char* scriptName);
// Forgets the installed command scripts (the registry was emptied).
void ClearScriptMenuItems();

// One camera or spotlight of a scene, as the Other submenu lists it.
struct OtherViewEntry {
    std::string name;
    int32_t number = 0;  // camera number, or light number
};
// Rebuilds the scene editor's "Ot&her" submenu: the cameras (8000 + number),
// a separator, the spotlights (8500 + number). Null lists: no scene, the
// entry is left without a submenu. A number past its block (500) gets no
// entry, so it never reads as another block's command.
void BuildOtherViewsMenu(const std::vector<OtherViewEntry>* cameras, const std::vector<OtherViewEntry>* spotlights);
// Rebuilds the "&User" submenu of the editor of the document's kind from the
// current project's user viewpoints (9000 + number, at most 500) and sets
// "&Delete Viewpoint ..." by UpdateDeleteViewpointItem.
void RebuildUserViewMenu(EditableScreen* document);
