#include "app/DynamicMenus.h"

#include "app/AppState.h"
#include "app/CommandIds.h"
#include "app/MenuBars.h"
#include "app/RecentFiles.h"
#include "platform/Menu.h"

#include <array>

namespace {

std::array<bool, kRecentFileCount> entryShown{};

// The Scripts menu's place in the object editor's bar.
constexpr uint32_t kScriptsPosition = 7;

void RedrawBar()
{
    if (plat::Window* main = MainWindowHandle()) plat::DrawMenuBar(main);
}

} // namespace

void ResetRecentFileEntries() { entryShown = {}; }

void RefreshRecentFilesMenu()
{
    plat::Menu* file = theMenus.file;
    if (!file) return;
    for (int i = 0; i < kRecentFileCount; ++i) {
        const std::string& path = theRecentFiles.entries[i];
        const uint32_t id = CMD_RECENT_FILE_FIRST + i;
        if (!path.empty() && entryShown[i]) {
            plat::DeleteMenu(file, id, plat::MF_BYCOMMAND);
            if (i < 3 && entryShown[i + 1])
                plat::InsertMenu(file, id + 1, plat::MF_BYCOMMAND | plat::MF_STRING, id, path.c_str());
            else
                plat::AppendMenu(file, plat::MF_STRING, id, path.c_str());
        } else if (!path.empty()) {
            if (i == 0) plat::AppendMenu(file, plat::MF_SEPARATOR, 0, nullptr);
            plat::AppendMenu(file, plat::MF_STRING, id, path.c_str());
            entryShown[i] = true;
        } else if (entryShown[i]) {
            plat::DeleteMenu(file, id, plat::MF_BYCOMMAND);
            entryShown[i] = false;
        }
    }
    RedrawBar();
}

void RebuildScriptsMenu(const std::vector<std::string>& recentNames)
{
    plat::Menu* bar = theMenus.objectBar;
    if (!bar) return;
    plat::Menu* menu = BuildScriptsMenu();
    for (size_t j = 0; j < recentNames.size() && j < 10; ++j) {
        std::string text(1, '&');
        text += std::to_string((j + 1) % 10);
        text += ' ';
        text += recentNames[j];
        plat::AppendMenu(menu, plat::MF_STRING, CMD_RECENT_SCRIPT_FIRST + j, text.c_str());
    }
    plat::Menu* old = theMenus.scripts;
    if (!plat::ModifyMenu(bar, kScriptsPosition, plat::MF_BYPOSITION | plat::MF_POPUP,
                          reinterpret_cast<uintptr_t>(menu), "S&cripts")) {
        plat::DestroyMenu(menu);
        return;
    }
    if (old) plat::DestroyMenu(old);
    theMenus.scripts = menu;
    RedrawBar();
}
