// Menus built in code: menu bars and popup menus of items (a command id, a text
// with "&" before the mnemonic letter and a tab before the accelerator text,
// which is shown only), separators and sub-menus, each with check and enable
// states. A bar is installed on a top-level window; before the bar opens, its
// window gets WM_INITMENU (wParam: the bar) so the program can set states. A
// chosen item posts WM_COMMAND with its id to the window.
#pragma once

#include "platform/Window.h"

#include <cstdint>
#include <string>
#include <vector>

namespace plat {

// Item flags, as menu calls take and report them.
constexpr uint32_t MF_STRING = 0x0000;
constexpr uint32_t MF_ENABLED = 0x0000;
constexpr uint32_t MF_UNCHECKED = 0x0000;
constexpr uint32_t MF_BYCOMMAND = 0x0000;
constexpr uint32_t MF_GRAYED = 0x0001;    // disabled and drawn grey
constexpr uint32_t MF_DISABLED = 0x0002;  // disabled, drawn normally
constexpr uint32_t MF_CHECKED = 0x0008;
constexpr uint32_t MF_POPUP = 0x0010;     // the id argument is a sub-menu
constexpr uint32_t MF_BYPOSITION = 0x0400;
constexpr uint32_t MF_SEPARATOR = 0x0800;
// TrackPopupMenu: return the chosen id instead of posting it.
constexpr uint32_t TPM_RETURNCMD = 0x0100;

struct MenuItem {
    uint32_t id = 0;
    std::string text;
    uint32_t flags = 0;       // MF_GRAYED, MF_DISABLED, MF_CHECKED, MF_SEPARATOR, MF_POPUP
    Menu* subMenu = nullptr;  // owned by the item (destroyed with it) when MF_POPUP
};

struct Menu {
    bool bar = false;
    std::vector<MenuItem> items;
};

Menu* CreateMenu();       // a menu bar
Menu* CreatePopupMenu();  // a drop-down or popup menu
// Destroys the menu and its sub-menus; false for a menu that is not alive.
bool DestroyMenu(Menu* menu);
bool IsMenu(const Menu* menu);

// idOrMenu is the command id, or the sub-menu (a Menu*) with MF_POPUP; with
// MF_POPUP and 0 the entry has no sub-menu until ModifyMenu gives it one.
bool AppendMenu(Menu* menu, uint32_t flags, uintptr_t idOrMenu, const char* text);
// Inserts before the item given by command (searching sub-menus) or position;
// a position past the end appends.
bool InsertMenu(Menu* menu, uint32_t item, uint32_t flags, uintptr_t idOrMenu, const char* text);
// Replaces the item given by command or position; a sub-menu it held is kept
// (the caller still owns it) when the new item does not hold the same one.
bool ModifyMenu(Menu* menu, uint32_t item, uint32_t flags, uintptr_t idOrMenu, const char* text);
// Removes an item; DeleteMenu destroys the sub-menu it held, RemoveMenu keeps it.
bool DeleteMenu(Menu* menu, uint32_t item, uint32_t flags);
bool RemoveMenu(Menu* menu, uint32_t item, uint32_t flags);
// Set the state of an item by command or position (flags carry MF_BYPOSITION and
// the new state); the previous state (MF_CHECKED, or MF_GRAYED|MF_DISABLED), or
// -1 when there is no such item.
int CheckMenuItem(Menu* menu, uint32_t item, uint32_t flags);
int EnableMenuItem(Menu* menu, uint32_t item, uint32_t flags);
// The item's flags, or 0xFFFFFFFF when there is none.
uint32_t GetMenuState(const Menu* menu, uint32_t item, uint32_t flags);
std::string GetMenuString(const Menu* menu, uint32_t item, uint32_t flags);
int GetMenuItemCount(const Menu* menu);              // -1 for no menu
uint32_t GetMenuItemID(const Menu* menu, int position); // 0xFFFFFFFF for a sub-menu or no item
Menu* GetSubMenu(const Menu* menu, int position);

// Installs a bar on a top-level window (null removes it); the old bar is not destroyed.
bool SetMenu(Window* window, Menu* menu);
Menu* GetMenu(const Window* window);
// Shows the bar again after its items changed.
bool DrawMenuBar(Window* window);

// Shows a popup at a screen point and tracks it modally. The chosen id is
// posted to the owner as WM_COMMAND, or returned with TPM_RETURNCMD; 0 when
// nothing was chosen.
uint32_t TrackPopupMenu(Menu* menu, uint32_t flags, int x, int y, Window* owner);

// The text without the accelerator part, and the accelerator text alone.
std::string MenuLabel(const std::string& text);
std::string MenuAccelerator(const std::string& text);

// Destroys every menu (tests start clean with it).
void ResetMenus();

} // namespace plat
