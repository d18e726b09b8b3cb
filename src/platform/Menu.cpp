/*
 * Keeps menus as plain trees of items and mirrors each edit to the back end, which shows them.
 * Menus are raw pointers, so a set of the live ones decides whether a pointer may be followed;
 * creating a menu enters it there and DestroyMenu takes it out. Editing calls share one path:
 * FindItem turns a command id or position into a menu and index, the item is changed, and the back
 * end is told about the menu that holds it, which may be a sub-menu of the one passed in.
 */
#include "platform/Menu.h"

#include "platform/Backend.h"
#include "platform/MessageQueue.h"

#include <mutex>
#include <set>

namespace plat {

namespace {

struct MenuState {
    // Guards the set of live menus, not the items inside them.
    std::recursive_mutex lock;
    std::set<const Menu*> live;
};

MenuState& Menus()
{
    static MenuState state;
    return state;
}

Menu* NewMenu(bool bar)
{
    auto* menu = new Menu;
    menu->bar = bar;
    std::lock_guard<std::recursive_mutex> guard(Menus().lock);
    Menus().live.insert(menu);
    return menu;
}

// A null menu means nothing was found. The index holds only until the item list of that menu
// changes.
struct Found {
    Menu* menu = nullptr;
    size_t index = 0;
};

// The item by command id (depth first through live sub-menus) or by position.
Found FindItem(const Menu* menu, uint32_t item, uint32_t flags, int depth = 0)
{
    // The depth limit ends the walk when menus contain each other. Adding refuses only a menu
    // placed directly in itself, so A inside B inside A can be built.
    if (!IsMenu(menu) || depth > 32) return {};
    Menu* m = const_cast<Menu*>(menu);
    // A position counts in this menu alone; sub-menus are searched only for command ids.
    if (flags & MF_BYPOSITION) {
        if (item < m->items.size()) return Found{m, item};
        return {};
    }
    // The commands of this level are tried before any sub-menu, so an id used in both places finds
    // the outer one. Sub-menu entries are passed over, as their id is set to 0 and would answer a
    // search for command 0.
    for (size_t i = 0; i < m->items.size(); i++) {
        const MenuItem& it = m->items[i];
        if (!(it.flags & (MF_POPUP | MF_SEPARATOR)) && it.id == item) return Found{m, i};
    }
    for (const MenuItem& it : m->items)
        if ((it.flags & MF_POPUP) && it.subMenu)
            if (Found f = FindItem(it.subMenu, item, flags, depth + 1); f.menu) return f;
    return {};
}

bool MakeItem(uint32_t flags, uintptr_t idOrMenu, const char* text, MenuItem* item)
{
    // Only state and kind are kept; lookup flags such as MF_BYPOSITION are not stored with the
    // item.
    item->flags = flags & (MF_GRAYED | MF_DISABLED | MF_CHECKED | MF_POPUP | MF_SEPARATOR);
    item->text = (text && !(flags & MF_SEPARATOR)) ? text : "";
    if (flags & MF_POPUP) {
        auto* sub = reinterpret_cast<Menu*>(idOrMenu);
        // A sub-menu entry may wait for its sub-menu (null); a dead one is refused.
        if (sub && !IsMenu(sub)) return false;
        item->subMenu = sub;
        item->id = 0;
    } else {
        item->subMenu = nullptr;
        item->id = static_cast<uint32_t>(idOrMenu);
    }
    return true;
}

void Changed(const Menu* menu) { CurrentBackend().MenuChanged(menu); }

} // namespace

Menu* CreateMenu() { return NewMenu(true); }
Menu* CreatePopupMenu() { return NewMenu(false); }

bool IsMenu(const Menu* menu)
{
    if (!menu) return false;
    std::lock_guard<std::recursive_mutex> guard(Menus().lock);
    return Menus().live.count(menu) != 0;
}

bool DestroyMenu(Menu* menu)
{
    {
        // Leaving the set comes first: an unknown pointer is turned away before it is followed,
        // and where menus contain each other the recursion coming back to this one fails here
        // instead of deleting it twice.
        std::lock_guard<std::recursive_mutex> guard(Menus().lock);
        if (!Menus().live.erase(menu)) return false;
    }
    for (MenuItem& it : menu->items)
        if ((it.flags & MF_POPUP) && it.subMenu && it.subMenu != menu) DestroyMenu(it.subMenu);
    // Told while the object still exists, after its sub-menus are gone.
    CurrentBackend().MenuDestroyed(menu);
    delete menu;
    return true;
}

bool AppendMenu(Menu* menu, uint32_t flags, uintptr_t idOrMenu, const char* text)
{
    if (!IsMenu(menu)) return false;
    MenuItem item;
    if (!MakeItem(flags, idOrMenu, text, &item)) return false;
    if (item.subMenu == menu) return false;
    menu->items.push_back(std::move(item));
    Changed(menu);
    return true;
}

bool InsertMenu(Menu* menu, uint32_t position, uint32_t flags, uintptr_t idOrMenu, const char* text)
{
    if (!IsMenu(menu)) return false;
    MenuItem item;
    if (!MakeItem(flags, idOrMenu, text, &item)) return false;
    // With a command id the match may lie in a sub-menu; the new item then goes in front of it
    // there, not into the menu passed in.
    Found f = FindItem(menu, position, flags & MF_BYPOSITION);
    if (!f.menu) {
        // A position past the end appends; an unknown command fails.
        if (!(flags & MF_BYPOSITION)) return false;
        // Position 9 in a menu of three items becomes index 3, the end of the list.
        f = Found{menu, menu->items.size()};
    }
    if (item.subMenu == f.menu) return false;
    f.menu->items.insert(f.menu->items.begin() + static_cast<std::ptrdiff_t>(f.index), std::move(item));
    Changed(f.menu);
    return true;
}

bool ModifyMenu(Menu* menu, uint32_t position, uint32_t flags, uintptr_t idOrMenu, const char* text)
{
    Found f = FindItem(menu, position, flags & MF_BYPOSITION);
    if (!f.menu) return false;
    MenuItem item;
    if (!MakeItem(flags, idOrMenu, text, &item)) return false;
    if (item.subMenu == f.menu) return false;
    // The whole item is replaced, so a check mark or grey state lasts only if the new flags carry
    // it.
    f.menu->items[f.index] = std::move(item);
    Changed(f.menu);
    return true;
}

bool RemoveMenu(Menu* menu, uint32_t position, uint32_t flags)
{
    Found f = FindItem(menu, position, flags & MF_BYPOSITION);
    if (!f.menu) return false;
    // Only the entry goes: a sub-menu behind it stays live and can be used again, unlike with
    // DeleteMenu.
    f.menu->items.erase(f.menu->items.begin() + static_cast<std::ptrdiff_t>(f.index));
    Changed(f.menu);
    return true;
}

bool DeleteMenu(Menu* menu, uint32_t position, uint32_t flags)
{
    Found f = FindItem(menu, position, flags & MF_BYPOSITION);
    if (!f.menu) return false;
    // Read before the erase, which destroys the item holding the pointer. The sub-menu itself is
    // destroyed last, so the back end hears of the change when no entry here leads to it any more.
    Menu* sub = (f.menu->items[f.index].flags & MF_POPUP) ? f.menu->items[f.index].subMenu : nullptr;
    f.menu->items.erase(f.menu->items.begin() + static_cast<std::ptrdiff_t>(f.index));
    Changed(f.menu);
    if (sub) DestroyMenu(sub);
    return true;
}

int CheckMenuItem(Menu* menu, uint32_t position, uint32_t flags)
{
    Found f = FindItem(menu, position, flags & MF_BYPOSITION);
    if (!f.menu) return -1;
    MenuItem& it = f.menu->items[f.index];
    int old = static_cast<int>(it.flags & MF_CHECKED);
    // Without MF_CHECKED in flags the mark is taken off. The previous mark is returned, so 0 means
    // it was unchecked and -1 that there is no such item.
    it.flags = (it.flags & ~MF_CHECKED) | (flags & MF_CHECKED);
    Changed(f.menu);
    return old;
}

int EnableMenuItem(Menu* menu, uint32_t position, uint32_t flags)
{
    Found f = FindItem(menu, position, flags & MF_BYPOSITION);
    if (!f.menu) return -1;
    MenuItem& it = f.menu->items[f.index];
    int old = static_cast<int>(it.flags & (MF_GRAYED | MF_DISABLED));
    // Both bits are replaced together, so flags with neither of them enables the item.
    it.flags = (it.flags & ~(MF_GRAYED | MF_DISABLED)) | (flags & (MF_GRAYED | MF_DISABLED));
    Changed(f.menu);
    return old;
}

uint32_t GetMenuState(const Menu* menu, uint32_t position, uint32_t flags)
{
    Found f = FindItem(menu, position, flags & MF_BYPOSITION);
    return f.menu ? f.menu->items[f.index].flags : 0xFFFFFFFFu;
}

std::string GetMenuString(const Menu* menu, uint32_t position, uint32_t flags)
{
    Found f = FindItem(menu, position, flags & MF_BYPOSITION);
    return f.menu ? f.menu->items[f.index].text : std::string();
}

int GetMenuItemCount(const Menu* menu) { return IsMenu(menu) ? static_cast<int>(menu->items.size()) : -1; }

uint32_t GetMenuItemID(const Menu* menu, int position)
{
    if (!IsMenu(menu) || position < 0 || static_cast<size_t>(position) >= menu->items.size()) return 0xFFFFFFFFu;
    const MenuItem& it = menu->items[static_cast<size_t>(position)];
    // An entry that opens a sub-menu has no command, so it gives the same value as a position out
    // of range.
    return (it.flags & MF_POPUP) ? 0xFFFFFFFFu : it.id;
}

Menu* GetSubMenu(const Menu* menu, int position)
{
    if (!IsMenu(menu) || position < 0 || static_cast<size_t>(position) >= menu->items.size()) return nullptr;
    const MenuItem& it = menu->items[static_cast<size_t>(position)];
    // The sub-menu may have been destroyed on its own while the entry still holds its pointer, so
    // it is checked before being handed out.
    return (it.flags & MF_POPUP) && IsMenu(it.subMenu) ? it.subMenu : nullptr;
}

bool SetMenu(Window* window, Menu* menu)
{
    // Only a window without a parent can have a menu bar; a null menu takes the bar away.
    if (!IsWindow(window) || window->parent || (menu && !IsMenu(menu))) return false;
    window->menu = menu;
    CurrentBackend().MenuBarChanged(window);
    return true;
}

Menu* GetMenu(const Window* window)
{
    if (!IsWindow(window) || !IsMenu(window->menu)) return nullptr;
    return window->menu;
}

bool DrawMenuBar(Window* window)
{
    if (!IsWindow(window)) return false;
    CurrentBackend().MenuBarChanged(window);
    return true;
}

uint32_t TrackPopupMenu(Menu* menu, uint32_t flags, int x, int y, Window* owner)
{
    if (!IsMenu(menu)) return 0;
    uint32_t id = CurrentBackend().TrackPopupMenu(menu, x, y, IsWindow(owner) ? owner : nullptr);
    // If the user picks command 42, TPM_RETURNCMD returns 42 and posts nothing; without it
    // WM_COMMAND with 42 is posted to the owner and 1 is returned. The owner is checked again
    // because it may have gone while the menu was open.
    if (id && !(flags & TPM_RETURNCMD) && IsWindow(owner)) PostMessage(owner, WM_COMMAND, id, 0);
    return (flags & TPM_RETURNCMD) ? id : (id ? 1u : 0u);
}

std::string MenuLabel(const std::string& text)
{
    // The first tab parts label from accelerator: "Open\tCtrl+O" gives "Open" here and "Ctrl+O"
    // from MenuAccelerator.
    size_t tab = text.find('\t');
    return tab == std::string::npos ? text : text.substr(0, tab);
}

std::string MenuAccelerator(const std::string& text)
{
    size_t tab = text.find('\t');
    return tab == std::string::npos ? std::string() : text.substr(tab + 1);
}

void ResetMenus()
{
    std::set<const Menu*> all;
    {
        std::lock_guard<std::recursive_mutex> guard(Menus().lock);
        // Works from a copy because DestroyMenu changes the set. A sub-menu already destroyed with
        // its parent turns up again in the loop, where DestroyMenu just returns false.
        all = Menus().live;
    }
    for (Window* w : TopLevelWindows()) w->menu = nullptr;
    for (const Menu* m : all) DestroyMenu(const_cast<Menu*>(m));
}

} // namespace plat
