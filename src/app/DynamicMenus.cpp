/*
 * Keeps four menus in step with lists that change while the program runs: recent files, scripts, a
 * scene's cameras and spotlights, and user viewpoints. The last three are rebuilt whole: the
 * parent entry is pointed at another menu before the old submenu is destroyed, and theMenus then
 * keeps the new handle. Recent files are edited in place, guided by entryShown, so that array must
 * be reset when the File menu is built anew. installedScripts outlives the Scripts menu and lets a
 * rebuild bring its entries back.
 */
#include "app/DynamicMenus.h"

#include "app/AppState.h"
#include "foundation/CommandIds.h"
#include "app/MenuBars.h"
#include "app/MenuStates.h"
#include "app/RecentFiles.h"
#include "model/EditableScreen.h"
#include "model/Project.h"
#include "model/UserViewpoint.h"
#include "platform/Menu.h"

#include <array>

namespace {

std::array<bool, kRecentFileCount> entryShown{};
std::vector<std::string> installedScripts;

// Each list's ids end where the next block starts.
constexpr int32_t kScriptBlock = CMD_INSTALLED_SCRIPT_LAST - CMD_INSTALLED_SCRIPT_FIRST + 1;
constexpr int32_t kCameraBlock = CMD_CAMERA_LAST - CMD_CAMERA_FIRST + 1;
constexpr int32_t kSpotlightBlock = CMD_SPOTLIGHT_LAST - CMD_SPOTLIGHT_FIRST + 1;
constexpr int32_t kViewpointBlock = CMD_USER_VIEWPOINT_LAST - CMD_USER_VIEWPOINT_FIRST + 1;

// The Scripts menu's place in the object editor's bar.
constexpr uint32_t kScriptsPosition = 7;

void RedrawBar()
{
    if (plat::Window* main = MainWindowHandle()) plat::DrawMenuBar(main);
}

} // namespace

void ResetRecentFileEntries() { entryShown = {}; }

// Compares each slot's path with entryShown: both set replaces the entry, a path alone adds one, a
// flag alone deletes one. Without a File menu nothing changes, the flags included.
void RefreshRecentFilesMenu()
{
    plat::Menu* file = theMenus.file;
    if (!file) return;
    for (int i = 0; i < kRecentFileCount; ++i) {
        const std::string& path = theRecentFiles.entries[i];
        const uint32_t id = CMD_RECENT_FILE_FIRST + i;
        if (!path.empty() && entryShown[i]) {
            plat::DeleteMenu(file, id, plat::MF_BYCOMMAND);
            // Entries 0 to 2 go back in front of their successor. From 3 on, each is moved to the
            // end in turn, so once the loop has passed them all they stand in order again. The
            // test of i also keeps i + 1 inside the array.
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
    // Index 979 (id 7999) is the last to get an entry; the ids after it belong to the next block.
    for (size_t i = 0; i < installedScripts.size() && i < static_cast<size_t>(kScriptBlock); ++i)
        plat::AppendMenu(menu, plat::MF_STRING, CMD_INSTALLED_SCRIPT_FIRST + i, installedScripts[i].c_str());
    plat::AppendMenu(menu, plat::MF_SEPARATOR, 0, nullptr);
    // Ten names at most, as id 7020 already belongs to the first installed script. The digit after
    // '&' is the access key: 1 to 9 for j = 0 to 8, then 0 for j = 9.
    for (size_t j = 0; j < recentNames.size() && j < 10; ++j) {
        std::string text(1, '&');
        text += std::to_string((j + 1) % 10);
        text += ' ';
        text += recentNames[j];
        plat::AppendMenu(menu, plat::MF_STRING, CMD_RECENT_SCRIPT_FIRST + j, text.c_str());
    }
    plat::Menu* old = theMenus.scripts;
    // On failure the bar still shows the old menu, so the new one is destroyed here and
    // theMenus.scripts stays as it was.
    if (!plat::ModifyMenu(bar, kScriptsPosition, plat::MF_BYPOSITION | plat::MF_POPUP,
                          reinterpret_cast<uintptr_t>(menu), "S&cripts")) {
        plat::DestroyMenu(menu);
        return;
    }
    if (old) plat::DestroyMenu(old);
    theMenus.scripts = menu;
    RedrawBar();
}

// The name is stored even when no entry can be made, because its place in the list gives its
// command id; a null name is stored as an empty text for the same reason. If the menu is not there
// yet, RebuildScriptsMenu adds the entry later.
void AddScriptMenuItem(const char* scriptName)
{
    const size_t index = installedScripts.size();
    installedScripts.emplace_back(scriptName ? scriptName : "");
    if (index >= static_cast<size_t>(kScriptBlock) || !theMenus.scripts) return;
    plat::AppendMenu(theMenus.scripts, plat::MF_STRING, CMD_INSTALLED_SCRIPT_FIRST + index,
                     installedScripts.back().c_str());
    RedrawBar();
}

// Entries already in the menu stay until RebuildScriptsMenu runs; the next script added gets index
// 0 again.
void ClearScriptMenuItems() { installedScripts.clear(); }

namespace {

constexpr uint32_t kOtherPosition = 23;

// The id carries the number itself, not the place in the list, so gaps are kept. With a block of
// 500, camera 499 becomes 8499, while camera 500 would become 8500, the command of spotlight 0,
// and is left out.
void AppendNumbered(plat::Menu* menu, const std::vector<OtherViewEntry>& entries, uint32_t first, int32_t block)
{
    for (const OtherViewEntry& e : entries)
        if (e.number >= 0 && e.number < block)
            plat::AppendMenu(menu, plat::MF_STRING, first + static_cast<uint32_t>(e.number), e.name.c_str());
}

} // namespace

void BuildOtherViewsMenu(const std::vector<OtherViewEntry>* cameras, const std::vector<OtherViewEntry>* spotlights)
{
    plat::Menu* view = theMenus.scene.view;
    if (!view) return;
    if (theMenus.sceneOther) {
        // The spare stands in so the old submenu can go.
        plat::ModifyMenu(view, kOtherPosition, plat::MF_BYPOSITION | plat::MF_POPUP,
                         reinterpret_cast<uintptr_t>(theMenus.sceneOtherSpare), "Ot&her");
        plat::DestroyMenu(theMenus.sceneOther);
        theMenus.sceneOther = nullptr;
    }
    if (!cameras && !spotlights) return;
    plat::Menu* sub = nullptr;
    if (cameras && !cameras->empty()) {
        sub = plat::CreatePopupMenu();
        AppendNumbered(sub, *cameras, CMD_CAMERA_FIRST, kCameraBlock);
    }
    if (spotlights && !spotlights->empty()) {
        // Cameras may be listed and still give no entries when their numbers are out of range;
        // counting the items avoids a separator at the top.
        if (sub && plat::GetMenuItemCount(sub) > 0) plat::AppendMenu(sub, plat::MF_SEPARATOR, 0, nullptr);
        if (!sub) sub = plat::CreatePopupMenu();
        AppendNumbered(sub, *spotlights, CMD_SPOTLIGHT_FIRST, kSpotlightBlock);
    }
    plat::ModifyMenu(view, kOtherPosition, plat::MF_BYPOSITION | plat::MF_POPUP, reinterpret_cast<uintptr_t>(sub),
                     "Ot&her");
    theMenus.sceneOther = sub;
}

void RebuildUserViewMenu(EditableScreen* document)
{
    if (!document) return;
    EditorMenus* own = nullptr;
    uint32_t position = 21;
    switch (document->GetScreenKind()) {
    case SCREEN_OBJECT: own = &theMenus.object; break;
    case SCREEN_FIGURE: own = &theMenus.figure; break;
    case SCREEN_SEQUENCE: own = &theMenus.sequence; break;
    // In the scene's View menu place 23 is taken by Other, and User follows at 24.
    case SCREEN_SCENE: own = &theMenus.scene, position = 24; break;
    default: return;
    }
    if (!own->view) return;
    if (own->user) {
        // The editor's viewpoint menu stands in while the old submenu goes.
        plat::ModifyMenu(own->view, position, plat::MF_BYPOSITION | plat::MF_POPUP,
                         reinterpret_cast<uintptr_t>(own->viewpoint), "&User");
        plat::DestroyMenu(own->user);
        own->user = nullptr;
    }
    plat::Menu* sub = BuildViewpointMenu();
    if (CurrentProject && CurrentProject->CountUserViewpoints() > 0) {
        plat::AppendMenu(sub, plat::MF_SEPARATOR, 0, nullptr);
        std::vector<UserViewpoint*> points(static_cast<size_t>(CurrentProject->CountUserViewpoints()));
        const int count = CurrentProject->GetUserViewpoints(points.data(), static_cast<int>(points.size()));
        for (int i = 0; i < count; i++)
            if (points[i]->index >= 0 && points[i]->index < kViewpointBlock)
                plat::AppendMenu(sub, plat::MF_STRING,
                                 CMD_USER_VIEWPOINT_FIRST + static_cast<uint32_t>(points[i]->index),
                                 points[i]->GetName());
    }
    plat::ModifyMenu(own->view, position, plat::MF_BYPOSITION | plat::MF_POPUP, reinterpret_cast<uintptr_t>(sub),
                     "&User");
    own->user = sub;
    UpdateDeleteViewpointItem();
}
