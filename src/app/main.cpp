// The program's entry point.
#include "projectfile/ProjectFile.h"

#include <cstdio>

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    InstallProjectFileWriter();
    std::printf("Kestrix: built. The program has no window yet.\n");
    return 0;
}
