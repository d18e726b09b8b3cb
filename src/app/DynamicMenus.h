// Menus whose entries follow lists that change while the program runs: the
// File menu's recent files and the object editor's Scripts menu.
#pragma once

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
