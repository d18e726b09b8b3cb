// The program's entry point.
#include "app/Settings.h"
#include "app/Startup.h"

#include <cstdio>

// The command line has no effect, and the exit code is 0 once both start-up calls return.
int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    InstallProgramServices();
    AppInitRegistry();
    std::printf("Kestrix: built. The program has no window yet.\n");
    return 0;
}
