// The program's entry point.
#include <cstdio>

int main(int argc, char** argv)
{
    (void)argc;
    (void)argv;
    std::printf("Kestrix: built. The program has no window yet.\n");
    return 0;
}
