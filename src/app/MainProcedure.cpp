/*
 * Routes the main window's events through a replaceable handler: MainWndProc calls whatever
 * theMainProcedure holds, and the base Handle falls back to DefWindowProc.
 */
#include "app/MainProcedure.h"

Installed<MainProcedure> theMainProcedure;

plat::LRESULT MainProcedure::Handle(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam)
{
    return plat::DefWindowProc(window, message, wParam, lParam);
}

plat::LRESULT MainWndProc(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam)
{
    return theMainProcedure->Handle(window, message, wParam, lParam);
}
