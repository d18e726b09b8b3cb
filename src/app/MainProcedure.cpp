#include "app/MainProcedure.h"

namespace {
MainProcedure theDefaultProcedure;
MainProcedure* theMainProcedure = &theDefaultProcedure;
} // namespace

plat::LRESULT MainProcedure::Handle(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam)
{
    return plat::DefWindowProc(window, message, wParam, lParam);
}

MainProcedure* SetMainProcedure(MainProcedure* procedure)
{
    MainProcedure* previous = theMainProcedure;
    theMainProcedure = procedure ? procedure : &theDefaultProcedure;
    return previous;
}

plat::LRESULT MainWndProc(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam)
{
    return theMainProcedure->Handle(window, message, wParam, lParam);
}
