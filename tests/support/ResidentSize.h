// The resident size of this process, for the tests and measurements that
// check what a step gives back to the system.
#pragma once

#include <cstdio>
#include <cstdlib>
#include <cstring>

// VmRSS of this process in kilobytes, -1 when unknown.
inline long ResidentKilobytes()
{
    FILE* status = std::fopen("/proc/self/status", "r");
    if (!status) return -1;
    char line[256];
    long kb = -1;
    while (std::fgets(line, sizeof line, status))
        if (std::strncmp(line, "VmRSS:", 6) == 0) kb = std::atol(line + 6);
    std::fclose(status);
    return kb;
}
