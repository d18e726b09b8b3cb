// Every menu of the program, built in code once at start-up: the eight menu
// bars (one per editor), the menus they share, each editor's own menus, and the
// view popups. Menu states (checks, enables) and the entries that follow the
// open projects, items, scripts and views are set later, always on the menus
// kept here.
//
// The builders that differ by editor take the graphics window's edit mode:
// 1 object, 2 2D, 3 browser, 4 figure, 5 sequence, 6 scene, 7 preview.
#pragma once

#include "platform/Menu.h"

#include <cstdint>

// The menus of one of the object, figure, sequence and scene editors.
struct EditorMenus {
    plat::Menu* edit = nullptr;
    plat::Menu* options = nullptr;
    plat::Menu* view = nullptr;      // the bar's View menu
    plat::Menu* viewPopup = nullptr; // the popup form of the View menu
    plat::Menu* render = nullptr;
    plat::Menu* debug = nullptr;     // inside the Options menu
    plat::Menu* user = nullptr;      // inside the View menu; none until user views are listed
    plat::Menu* viewpoint = nullptr; // kept apart while User sub-menus are swapped
};

// One program-wide record of menu handles, kept for the life of the process.
struct MenuSet {
    // The bars, and the one installed in the main window (none at first).
    plat::Menu* titleBar = nullptr;
    plat::Menu* previewBar = nullptr;
    plat::Menu* objectBar = nullptr;
    plat::Menu* twoDBar = nullptr;
    plat::Menu* browserBar = nullptr;
    plat::Menu* figureBar = nullptr;
    plat::Menu* sequenceBar = nullptr;
    plat::Menu* sceneBar = nullptr;
    plat::Menu* installedBar = nullptr;

    // Shared by the bars: a check or enable set here shows in every bar.
    plat::Menu* file = nullptr;
    plat::Menu* mode = nullptr;
    plat::Menu* window = nullptr;
    plat::Menu* about = nullptr;
    plat::Menu* objectItems = nullptr; // the Object menu of the object editor and the browser
    plat::Menu* figureItems = nullptr;
    plat::Menu* sequenceItems = nullptr;
    plat::Menu* sceneItems = nullptr;
    plat::Menu* frames = nullptr;
    plat::Menu* sequenceKeys = nullptr;
    plat::Menu* sceneKeys = nullptr;

    EditorMenus object, figure, sequence, scene;

    plat::Menu* browserOptions = nullptr;
    plat::Menu* browserView = nullptr;
    plat::Menu* browserViewPopup = nullptr;

    plat::Menu* previewRender = nullptr;

    // The object editor's own.
    plat::Menu* objectBuild = nullptr;
    plat::Menu* scripts = nullptr;
    plat::Menu* select = nullptr;
    plat::Menu* primitives = nullptr;
    plat::Menu* modifiers = nullptr;
    plat::Menu* morphTargets = nullptr;
    plat::Menu* mirrors = nullptr;

    // The figure and scene editors' Build menus; the scene editor's Other
    // sub-menu (none until its cameras are listed) and the spare menu holding
    // one separator that stands in while Other sub-menus are swapped.
    plat::Menu* figureBuild = nullptr;
    plat::Menu* sceneBuild = nullptr;
    plat::Menu* sceneOther = nullptr;
    plat::Menu* sceneOtherSpare = nullptr;

    // The bar of an edit mode (0 title screen ... 7 preview); null for others.
    plat::Menu* BarFor(int editMode) const;
};

extern MenuSet theMenus;

// Builds every menu and the eight bars into theMenus. Called once at start-up,
// after the help file was looked for: without one, "&Help ..." is greyed.
void BuildMenuBars();
// Takes the bar off the main window and destroys every menu built here.
void DestroyMenuBars();
// Makes the bar the main window's menu, unless it is already installed.
void InstallMenuBar(plat::Menu* bar);

// Appends one entry (a command id, or a sub-menu with MF_POPUP; null makes a
// sub-menu entry without one). A failure is reported and the entry is missing.
void AppendMenuItem(plat::Menu* menu, uint32_t flags, uintptr_t idOrSubmenu, const char* text);

plat::Menu* BuildFileMenu();
plat::Menu* BuildModeMenu();
plat::Menu* BuildWindowMenu();
plat::Menu* BuildAboutMenu();
plat::Menu* BuildEditMenu(int editMode);
plat::Menu* BuildOptionsMenu(int editMode);
plat::Menu* BuildDebugMenu();
plat::Menu* BuildViewMenu(int editMode, bool popupForm);
plat::Menu* BuildRenderMenu(int editMode);
plat::Menu* BuildObjectMenu();
plat::Menu* BuildFigureMenu();
plat::Menu* BuildSequenceMenu();
plat::Menu* BuildSceneMenu();
plat::Menu* BuildObjectBuildMenu();
plat::Menu* BuildFigureBuildMenu();
plat::Menu* BuildSceneBuildMenu();
plat::Menu* BuildScriptsMenu();
plat::Menu* BuildViewpointMenu();
plat::Menu* BuildFramesMenu();
plat::Menu* BuildKeysMenu(bool withMorphTargets);

// Whether the Debug menus offer the developer's "&Binary Ray Trees": the
// setting "Debug.Menu" (0 or 1) as it was read when the menus were built.
bool DebugMenuUnlocked();
