// Where every event ends that no window object handles: the main window's
// procedure. It answers the program's own commands (File, Mode, Window and
// About), which reach every editor, so the program's top installs it when it
// registers the window classes; until then the platform's default procedure
// answers.
#pragma once

#include "platform/Window.h"

#include <cstdint>

class MainProcedure {
public:
    virtual ~MainProcedure() = default;
    // The platform's DefWindowProc here.
    virtual plat::LRESULT Handle(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam);
};

// Installs the procedure (null: the default); the caller keeps ownership.
// Returns the one it replaces.
MainProcedure* SetMainProcedure(MainProcedure* procedure);

// Hands an event to the installed procedure.
plat::LRESULT MainWndProc(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam);
