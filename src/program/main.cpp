// The program's entry point: the window classes, the user interface, the
// message loop until the main window is closed, and shutdown.
#include "program/Startup.h"

int main(int argc, char** argv)
{
    InstallProgramServices();
    SplitCommandLine(argc, argv);
    if (!RegisterWindowClasses()) return 0;
    if (!InitInstance(1)) return 0;
    return RunMessageLoop();
}
