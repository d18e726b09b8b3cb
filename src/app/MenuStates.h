// Check marks and enables of the menus that follow the program's state. Most
// are set when the user opens the menu bar: each editor's UpdateMenus runs
// UpdateMenuStates and then the operations of its own menus (those that read
// the editor itself are in edit/EditorMenus.h).
#pragma once

#include <cstdint>

class Project;
namespace plat {
struct Menu;
}

// Puts the Mode menu's check mark on the item of the command (301..306) and
// takes it off every other item; 0 (the title screen, the preview) leaves no
// item checked. Nothing before the menus are built.
void CheckModeMenu(int32_t command);

// What every editor's menus share: Save by the project's path, the view
// layout's check mark, Print Preview and Print.
void UpdateMenuStates();
// Clipboard, hide and undo entries of an Edit menu and the Window menu's
// "Project &Info ...". selectionMask: what CountSelectable counts.
void UpdateEditMenu(plat::Menu* edit, int32_t selectionMask);
// "&AA Setup ..." by the current renderer, "Multi&Threaded" by its setting.
void UpdateRenderMenu(plat::Menu* render);
// The object editor's own states. morphEdited: a morph target is edited.
void UpdateObjectEditorMenus(Project* project, int32_t editMode, int32_t selectionMask, bool morphEdited);
// playing: a sequence or scene plays back.
void UpdateSequenceMenus(bool playing);
void UpdateSceneMenus(Project* project, bool playing, bool elementsSelected, bool elementsCopied);
// Greys the File menu's save and print entries and "Project &Info ...".
void DisableTitleMenuItems();
// Enables or greys the title bar's Mode menu and redraws the bar.
void EnableTitleModeMenu(bool enable);
// 401..403 by the current pane's shading, 406 by its clay flag.
void CheckShadingMenu(plat::Menu* view);
// Checks id among 601..625 in the bar-form View menus and unchecks the rest.
void CheckViewLayoutMenu(int32_t id);
// "&Delete Viewpoint ..." of the current document's User submenu.
void UpdateDeleteViewpointItem();
// Checks ids first..last in the Options (or Debug) menus: checked == id on.
void CheckOptionsMenus(int32_t first, int32_t last, int32_t checked);
void CheckDebugMenus(int32_t first, int32_t last, int32_t checked);

// Accelerators: a key that stands for a menu item sends its command only
// while the item could be chosen. The main window's bar gets its states
// first (WM_INITMENU, as when it opens); a greyed or disabled item of that
// id holds the command back. A command no item of the bar carries is sent.
bool AcceleratorCommandEnabled(int32_t command);
// Sends the command (parameter 0) to the main window when it is enabled;
// true when it was sent.
bool SendAcceleratorCommand(int32_t command);

// The View-menu entry of a view layout; 0 for a layout without one.
int32_t ViewLayoutMenuEntry(int32_t layout);
