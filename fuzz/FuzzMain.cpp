// One fuzzer executable per target; the target's name comes from the build.
#include "FuzzSandbox.h"
#include "FuzzTargets.h"

#include <cstdio>
#include <cstdlib>

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    const FuzzTarget* target = FindFuzzTarget(KX_FUZZ_TARGET);
    if (!target) {
        std::fprintf(stderr, "no fuzz target %s\n", KX_FUZZ_TARGET);
        std::exit(2);
    }
    // Programs from the mutator run here: the fence goes up before anything else.
    if (target->confined) ConfineFuzzer(*argc, *argv, FuzzScratchFolder());
    PrepareFuzzing();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    static const FuzzTarget* target = FindFuzzTarget(KX_FUZZ_TARGET);
    target->run(data, size);
    return 0;
}
