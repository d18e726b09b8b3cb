/*
 * Keeps the entries of the Window, item and Morph Targets menus in step with the project data.
 * Changes to single entries go through Append, Rename and Remove; the rebuild functions empty a
 * menu down to its fixed entries and fill it again. Entries are found by command id, but a
 * folder's submenu is found by its position, which BuildItemMenu stores in each item's
 * menuPosition. Project code gets here through the objects that InstallProjectMenuHooks registers.
 * A result of true also covers having nothing to do.
 */
#include "app/ItemMenus.h"

#include "app/AppState.h"
#include "foundation/CommandIds.h"
#include "app/MenuBars.h"
#include "model/EditableScreen.h"
#include "model/MorphTarget.h"
#include "model/Object.h"
#include "model/Project.h"
#include "platform/Menu.h"

#include <string>
#include <vector>

namespace {

using plat::MF_BYCOMMAND;
using plat::MF_BYPOSITION;
using plat::MF_CHECKED;
using plat::MF_ENABLED;
using plat::MF_GRAYED;
using plat::MF_POPUP;
using plat::MF_STRING;
using plat::MF_UNCHECKED;

void RedrawItemMenuBar()
{
    if (plat::Window* main = MainWindowHandle()) plat::DrawMenuBar(main);
}

uint32_t CheckFlag(bool on) { return on ? MF_CHECKED : MF_UNCHECKED; }

bool Append(plat::Menu* menu, const char* text, int32_t id)
{
    // No menus yet (start-up, tests) or no id: nothing to show.
    if (!menu || id <= 0) return true;
    // A null text becomes an empty label. The result is kept over the redraw, which takes place
    // whether or not the entry was added.
    const bool done = plat::AppendMenu(menu, MF_STRING, static_cast<uint32_t>(id), text ? text : "");
    RedrawItemMenuBar();
    return done;
}

bool Rename(plat::Menu* menu, const char* text, int32_t id)
{
    // No menus yet (start-up, tests) or no id: nothing to show.
    if (!menu || id <= 0) return true;
    // ModifyMenu replaces the entry's flags as well as its text, which would lose the check mark.
    // The state is therefore read first and the mark put back afterwards. A lookup by command also
    // searches submenus, so entries inside folders are found.
    const uint32_t state = plat::GetMenuState(menu, static_cast<uint32_t>(id), MF_BYCOMMAND);
    if (state == 0xFFFFFFFFu) return true;  // no such entry: nothing to rename
    if (!plat::ModifyMenu(menu, static_cast<uint32_t>(id), MF_BYCOMMAND | MF_STRING, static_cast<uint32_t>(id),
                          text ? text : ""))
        return false;
    plat::CheckMenuItem(menu, static_cast<uint32_t>(id), MF_BYCOMMAND | CheckFlag((state & MF_CHECKED) != 0));
    return true;
}

bool Remove(plat::Menu* menu, int32_t id)
{
    // No menus yet (start-up, tests) or no id: nothing to show.
    if (!menu || id <= 0) return true;
    // An entry that is already gone counts as removed. Only the entry itself is deleted: a
    // folder's submenu stays until the menu is rebuilt, so the stored folder positions remain
    // valid.
    if (plat::GetMenuState(menu, static_cast<uint32_t>(id), MF_BYCOMMAND) == 0xFFFFFFFFu) return true;
    const bool done = plat::DeleteMenu(menu, static_cast<uint32_t>(id), MF_BYCOMMAND);
    RedrawItemMenuBar();
    return done;
}

// The fixed part of the Morph Targets submenu ("&New ...") stays at position 0.
constexpr int kMorphNamePrefixCount = 10;

} // namespace

// ---- Window menu ----

bool AddWindowMenuItem(const char* text, int32_t id) { return Append(theMenus.window, text, id); }
bool RenameWindowMenuItem(const char* text, int32_t id) { return Rename(theMenus.window, text, id); }
bool RemoveWindowMenuItem(int32_t id) { return Remove(theMenus.window, id); }

bool CheckWindowMenuItem(int32_t id, bool checked)
{
    if (!theMenus.window || id <= 0) return true;
    // CheckMenuItem returns the previous state, or -1 when the menu has no entry with this id, so
    // false means an unknown id.
    return plat::CheckMenuItem(theMenus.window, static_cast<uint32_t>(id), MF_BYCOMMAND | CheckFlag(checked)) != -1;
}

// ---- Item menus ----

plat::Menu* ItemMenuOf(int kind)
{
    switch (kind) {
    case SCREEN_OBJECT: return theMenus.objectItems;
    case SCREEN_FIGURE: return theMenus.figureItems;
    case SCREEN_SEQUENCE: return theMenus.sequenceItems;
    case SCREEN_SCENE: return theMenus.sceneItems;
    default: return nullptr;
    }
}

int ItemMenuFirstPosition(int kind)
{
    // The kind is used as an index into kProjectItemKinds, so the range test has to come first.
    if (kind >= SCREEN_OBJECT && kind <= SCREEN_SCENE) return kProjectItemKinds[kind].menuFirstPosition;
    return 0;
}

bool AddItemMenuEntry(int kind, const char* text, int32_t id) { return Append(ItemMenuOf(kind), text, id); }
bool RenameItemMenuEntry(int kind, const char* text, int32_t id) { return Rename(ItemMenuOf(kind), text, id); }
bool RemoveItemMenuEntry(int kind, int32_t id) { return Remove(ItemMenuOf(kind), id); }

bool CheckItemMenuEntry(int kind, int32_t id, int32_t position, bool checked)
{
    plat::Menu* menu = ItemMenuOf(kind);
    // No menus yet (start-up, tests) or no id: nothing to show.
    if (!menu || id <= 0) return true;
    bool done = plat::CheckMenuItem(menu, static_cast<uint32_t>(id), MF_BYCOMMAND | CheckFlag(checked)) != -1;
    // The folder's mark follows the last call for any of its items. When the mark moves between
    // two items of one folder, the old one must be unchecked before the new one is checked, or the
    // folder ends up unchecked. Position 0 means that the item is in no folder.
    if (position > 0)
        done &= plat::CheckMenuItem(menu, static_cast<uint32_t>(position), MF_BYPOSITION | CheckFlag(checked)) != -1;
    return done;
}

void RebuildItemMenu(int kind, EditableScreen* first, EditableScreen* current)
{
    plat::Menu* menu = ItemMenuOf(kind);
    if (!menu) return;
    const int position = ItemMenuFirstPosition(kind);
    // Entries behind a deleted one move up, so the same position is deleted again and again: 12
    // entries with a first position of 8 take four deletions at 8. The break is needed because a
    // failed deletion leaves the count as it was and the loop would not end.
    while (plat::GetMenuItemCount(menu) > position)
        if (!plat::DeleteMenu(menu, static_cast<uint32_t>(position), MF_BYPOSITION)) break;
    BuildItemMenu(menu, first, current, position);
}

// The functions from here to RebuildSceneMenu only supply the screen kind; the work is done by the
// general versions above.
bool AddObjectMenuItem(const char* text, int32_t id) { return AddItemMenuEntry(SCREEN_OBJECT, text, id); }
bool RenameObjectMenuItem(const char* text, int32_t id) { return RenameItemMenuEntry(SCREEN_OBJECT, text, id); }
void RebuildObjectMenu(EditableScreen* first, EditableScreen* current) { RebuildItemMenu(SCREEN_OBJECT, first, current); }
bool AddFigureMenuItem(const char* text, int32_t id) { return AddItemMenuEntry(SCREEN_FIGURE, text, id); }
bool RenameFigureMenuItem(const char* text, int32_t id) { return RenameItemMenuEntry(SCREEN_FIGURE, text, id); }
bool RemoveFigureMenuItem(int32_t id) { return RemoveItemMenuEntry(SCREEN_FIGURE, id); }
void RebuildFigureMenu(EditableScreen* first, EditableScreen* current) { RebuildItemMenu(SCREEN_FIGURE, first, current); }
bool AddSequenceMenuItem(const char* text, int32_t id) { return AddItemMenuEntry(SCREEN_SEQUENCE, text, id); }
bool RenameSequenceMenuItem(const char* text, int32_t id) { return RenameItemMenuEntry(SCREEN_SEQUENCE, text, id); }
bool RemoveSequenceMenuItem(int32_t id) { return RemoveItemMenuEntry(SCREEN_SEQUENCE, id); }
void RebuildSequenceMenu(EditableScreen* first, EditableScreen* current)
{
    RebuildItemMenu(SCREEN_SEQUENCE, first, current);
}
bool AddSceneMenuItem(const char* text, int32_t id) { return AddItemMenuEntry(SCREEN_SCENE, text, id); }
bool RenameSceneMenuItem(const char* text, int32_t id) { return RenameItemMenuEntry(SCREEN_SCENE, text, id); }
bool RemoveSceneMenuItem(int32_t id) { return RemoveItemMenuEntry(SCREEN_SCENE, id); }
void RebuildSceneMenu(EditableScreen* first, EditableScreen* current) { RebuildItemMenu(SCREEN_SCENE, first, current); }

void BuildItemMenu(plat::Menu* menu, EditableScreen* first, EditableScreen* current, int firstPosition)
{
    if (!menu) return;
    auto next = [](EditableScreen* item) { return static_cast<EditableScreen*>(item->next); };
    // Positions from an earlier build would put check marks on the wrong entries, so all of them
    // go back to 0, the value for an item in no folder.
    for (EditableScreen* item = first; item; item = next(item)) item->menuPosition = 0;
    const std::vector<std::string> folders = CollectFolderNames(first, nullptr);
    // Counts the submenus that were really added. With a first position of 8, two folders get 8
    // and 9 and the items without a folder follow from 10. This holds only if the menu has exactly
    // firstPosition entries on arrival, which RebuildItemMenu sees to.
    int32_t position = firstPosition;
    for (const std::string& folder : folders) {
        // Items past their kind's id block have no entry; a folder of only
        // such items gets no submenu.
        plat::Menu* sub = plat::CreatePopupMenu();
        // The whole list is walked once per folder, which keeps the items of a folder in list
        // order.
        for (EditableScreen* item = first; item; item = next(item))
            if (item->folder == folder && item->menuId > 0) {
                plat::AppendMenu(sub, MF_STRING, static_cast<uint32_t>(item->menuId), item->GetName());
                // Written before the submenu is attached, and taken back below if attaching it
                // fails.
                item->menuPosition = position;
            }
        // The empty submenu is tested first, so it is never attached. A submenu belongs to the
        // menu only after a successful append; in both cases here it is still ours and must be
        // destroyed.
        if (plat::GetMenuItemCount(sub) == 0 ||
            !plat::AppendMenu(menu, MF_POPUP, reinterpret_cast<uintptr_t>(sub), folder.c_str())) {
            plat::DestroyMenu(sub);
            // No earlier folder has this position, so only the items of the failed one are reset.
            // The position is not advanced, and the next folder takes it.
            for (EditableScreen* item = first; item; item = next(item))
                if (item->menuPosition == position) item->menuPosition = 0;
            continue;
        }
        position++;
    }
    // These come after all submenus and keep menuPosition 0, so no folder mark is ever set for
    // them.
    for (EditableScreen* item = first; item; item = next(item))
        if (item->folder.empty() && item->menuId > 0)
            plat::AppendMenu(menu, MF_STRING, static_cast<uint32_t>(item->menuId), item->GetName());
    // The entry is found by id even inside a submenu, while the folder holding it has to be marked
    // separately by position.
    if (current && current->menuId > 0) {
        plat::CheckMenuItem(menu, static_cast<uint32_t>(current->menuId), MF_BYCOMMAND | MF_CHECKED);
        if (current->menuPosition > 0)
            plat::CheckMenuItem(menu, static_cast<uint32_t>(current->menuPosition), MF_BYPOSITION | MF_CHECKED);
    }
    // One redraw is enough for the whole fill, as the entries were appended directly and not
    // through Append.
    RedrawItemMenuBar();
}

// ---- Morph targets ----

void RebuildMorphTargetMenu(MorphTarget* first)
{
    plat::Menu* menu = theMenus.morphTargets;
    if (!menu) return;
    // Position 0 holds the fixed entry, so deletion goes on at position 1 until that entry alone
    // is left. A failed deletion ends the loop, which would otherwise not stop.
    while (plat::GetMenuItemCount(menu) > 1)
        if (!plat::DeleteMenu(menu, 1, MF_BYPOSITION)) break;
    if (first) {
        // The commands take the four ids just below CMD_MORPH_TARGET_BASE and the targets the ids
        // from the base up, so the two groups do not meet as long as no target number is negative.
        plat::AppendMenu(menu, MF_STRING, CMD_MORPH_TARGET_BASE - 4, "&Edit ...");
        plat::AppendMenu(menu, MF_STRING, CMD_MORPH_TARGET_BASE - 3, "&Delete ...");
        plat::AppendMenu(menu, MF_STRING, CMD_MORPH_TARGET_BASE - 2, "Delete &All ...");
        plat::AppendMenu(menu, plat::MF_SEPARATOR, 0, nullptr);
        plat::AppendMenu(menu, MF_STRING, CMD_MORPH_TARGET_BASE - 1, "-- None --");
        int index = 0;
        for (MorphTarget* target = first; target; target = target->NextTarget(), index++) {
            // The whole name: the menu shows what fits.
            std::string text;
            // The prefix comes from the place in the list and the id from the target's own number.
            // The first target is shown as "&0 " and the tenth as "&9 ", so a digit key picks it;
            // the eleventh has its name alone.
            if (index < kMorphNamePrefixCount) {
                text.assign(1, '&');
                text += std::to_string(index);
                text += ' ';
            }
            text += target->GetName();
            plat::AppendMenu(menu, MF_STRING, static_cast<uint32_t>(CMD_MORPH_TARGET_BASE + target->number),
                             text.c_str());
        }
    }
    RedrawItemMenuBar();
}

// Has to follow RebuildMorphTargetMenu, which appends its entries without check marks and enabled.
void UpdateMorphTargetMenu(int32_t count, int32_t current)
{
    plat::Menu* menu = theMenus.morphTargets;
    if (!menu) return;
    const uint32_t none = CMD_MORPH_TARGET_BASE - 1, edit = CMD_MORPH_TARGET_BASE - 4;
    const uint32_t remove = CMD_MORPH_TARGET_BASE - 3, removeAll = CMD_MORPH_TARGET_BASE - 2;
    plat::CheckMenuItem(menu, none, MF_BYCOMMAND | CheckFlag(current == 0));
    plat::EnableMenuItem(menu, edit, MF_BYCOMMAND | (current == 0 ? MF_GRAYED : MF_ENABLED));
    plat::EnableMenuItem(menu, remove, MF_BYCOMMAND | (current == 0 ? MF_GRAYED : MF_ENABLED));
    // Depends on the count alone: with targets but none current, Delete All stays enabled while
    // Edit and Delete are greyed.
    plat::EnableMenuItem(menu, removeAll, MF_BYCOMMAND | (count < 1 ? MF_GRAYED : MF_ENABLED));
    // Target numbers are taken to run from 1 to count. With a count of 3 and current 2, the entry
    // at base + 2 is checked and those at base + 1 and base + 3 are unchecked.
    for (int32_t number = 1; number <= count; number++)
        plat::CheckMenuItem(menu, static_cast<uint32_t>(CMD_MORPH_TARGET_BASE + number),
                            MF_BYCOMMAND | CheckFlag(number == current));
}

// ---- Hooks ----

namespace {

void RebuildKind(int kind, Project* project)
{
    // Without a project the menu is still emptied, so no entries of a closed one remain.
    if (!project) {
        RebuildItemMenu(kind, nullptr, nullptr);
        return;
    }
    // Both arrays are indexed by kind, so their order must match the screen kinds: object, figure,
    // sequence, scene. The index is not tested here, and callers must pass one of these four.
    NameTree* lists[] = {&project->objects, &project->figures, &project->sequences, &project->scenes};
    EditableScreen* current[] = {project->currentObject, project->currentFigure, project->currentSequence,
                                 project->currentScene};
    RebuildItemMenu(kind, static_cast<EditableScreen*>(lists[kind]->first), current[kind]);
}

} // namespace

void InstallProjectMenuHooks()
{
    // Static, because the registry is handed a pointer that has to stay valid after this function
    // returns.
    static class : public ProjectMenuEntries {
        // The leading :: is needed: without it the name would find this member function itself and
        // the call would recurse without end.
        bool AddWindowMenuItem(const char* text, int32_t id) override { return ::AddWindowMenuItem(text, id); }
        bool RemoveWindowMenuItem(int32_t id) override { return ::RemoveWindowMenuItem(id); }
        bool RenameWindowMenuItem(const char* text, int32_t id) override
        {
            return ::RenameWindowMenuItem(text, id);
        }
        bool CheckWindowMenuItem(int32_t id, bool checked) override { return ::CheckWindowMenuItem(id, checked); }
        void RebuildItemMenus(Project* project) override
        {
            for (int kind = SCREEN_OBJECT; kind <= SCREEN_SCENE; kind++) RebuildKind(kind, project);
        }
        bool AppendItemMenuEntry(int kind, const char* text, int32_t id) override
        {
            return AddItemMenuEntry(kind, text, id);
        }
        bool RemoveItemMenuEntry(int kind, int32_t id) override { return ::RemoveItemMenuEntry(kind, id); }
        bool RenameItemMenuEntry(int kind, const char* text, int32_t id) override
        {
            return ::RenameItemMenuEntry(kind, text, id);
        }
        bool CheckItemMenuEntry(int kind, int32_t id, int32_t position, bool checked) override
        {
            return ::CheckItemMenuEntry(kind, id, position, checked);
        }
        void RebuildItemMenu(int kind, Project* project) override { RebuildKind(kind, project); }
    } menuEntries;
    theProjectMenuEntries.Install(&menuEntries);
    static class : public MorphMenuChecks {
        bool CheckMorphMenuItem(int32_t id, bool checked) override
        {
            if (!theMenus.morphTargets) return true;
            plat::CheckMenuItem(theMenus.morphTargets, static_cast<uint32_t>(id), MF_BYCOMMAND | CheckFlag(checked));
            // The result of the check is not passed on, so an id without an entry also gives true.
            return true;
        }
    } menuChecks;
    theMorphMenuChecks.Install(&menuChecks);
}

void RemoveProjectMenuHooks()
{
    // Only the registration ends. The hook objects are statics and stay, so
    // InstallProjectMenuHooks can register the same ones again.
    theProjectMenuEntries.Install(nullptr);
    theMorphMenuChecks.Install(nullptr);
}
