// One fuzzer executable per target; the target's name comes from the build.
#include "FuzzTargets.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    PrepareFuzzing();
    if (!FindFuzzTarget(KX_FUZZ_TARGET)) {
        std::fprintf(stderr, "no fuzz target %s\n", KX_FUZZ_TARGET);
        std::exit(2);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzTarget* target = FindFuzzTarget(KX_FUZZ_TARGET);
    target->run(data, size);
    return 0;
}
