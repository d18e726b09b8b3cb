// Where every event ends that no window object handles: the main window's
// procedure. It answers the program's own commands (File, Mode, Window and
// About), which reach every editor, so the program's top installs it at
// start-up; the base hands the event to the platform's default procedure.
#pragma once

#include "foundation/Installed.h"
#include "platform/Window.h"

#include <cstdint>

class MainProcedure {
public:
    virtual ~MainProcedure() = default;
    virtual plat::LRESULT Handle(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam);
};
extern Installed<MainProcedure> theMainProcedure;

// Hands an event to the installed procedure.
plat::LRESULT MainWndProc(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam);
