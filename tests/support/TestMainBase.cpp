// Entry point of the test executables of the low layers, which link kxbase
// alone: nothing higher is there to install, so every seam keeps its safe base.
#include "support/ProcessState.h"

int main(int argc, char** argv)
{
    return RunTestMain(argc, argv, [] {});
}
