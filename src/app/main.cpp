// The program's entry point.
#include "app/Startup.h"

#include <cstdio>

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    InstallProgramServices();
    std::printf("Kestrix: built. The program has no window yet.\n");
    return 0;
}
