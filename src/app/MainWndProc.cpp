#include "app/MainWndProc.h"

plat::LRESULT MainWndProc(plat::Window* window, uint32_t message, plat::WPARAM wParam, plat::LPARAM lParam)
{
    return plat::DefWindowProc(window, message, wParam, lParam);
}
