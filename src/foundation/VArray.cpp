/*
 * Writes the fault to the trace and stderr, then aborts without unwinding.
 */
#include "foundation/VArray.h"

#include "foundation/Trace.h"

#include <cstdio>

void VArrayFault(const char* message)
{
    DebugPrint("%s\n", message);
    std::fprintf(stderr, "Kestrix: %s\n", message);
    std::abort();
}
