// The main window's procedure: the end of every event that no window object
// handles, the File, Mode, Window and About menus' commands, and the one way
// to switch editors. The shell hands events to it through app/MainProcedure.h.
#pragma once

#include "app/MainProcedure.h"
#include "platform/Window.h"

#include <cstdint>

class BaseDialog;
struct WinEvent;

// The procedure itself; MainWndProc reaches it once InstallProgramTop has
// installed it.
plat::LRESULT ProgramWndProc(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam);
// Makes ProgramWndProc the main procedure. Calling it again changes nothing.
void InstallMainProcedure();

// Switches the graphics window to the edit mode (0..7; other numbers are
// ignored) with the Mode menu's check mark. Choosing the current mode again
// does nothing unless force is set (a new document re-activates the editor);
// the title screen is always entered afresh.
void ChangeEditMode(int mode, bool force);

// Closes every open project, asking to save each changed one. False when the
// user cancelled a prompt or a save failed: that project stays current with
// its changes and the ones closed before it stay closed. True when none is
// left; the caller then destroys the main window.
bool CloseAllProjectsForExit();

// The procedures of the About and License boxes ("AboutBox", "License").
int32_t AboutDlgProc(BaseDialog* dialog, WinEvent* event);
int32_t LicenseDlgProc(BaseDialog* dialog, WinEvent* event);
// The terms of use the License box shows (lines ended by "\r\n").
const char* LicenseText();
