// Running a tool we did not write (ImageMagick, assimp, admesh, dpkg) and
// reading what it printed.
#pragma once

#include <cstdio>
#include <string>

// A shell command's standard output; its errors too when withErrors is set
// (tools that report on standard error), else they are dropped.
inline std::string RunTool(const std::string& command, bool withErrors = false)
{
    std::string out;
    FILE* p = popen((command + (withErrors ? " 2>&1" : " 2>/dev/null")).c_str(), "r");
    if (!p) return out;
    char buffer[4096];
    size_t n;
    while ((n = std::fread(buffer, 1, sizeof buffer, p)) > 0) out.append(buffer, n);
    pclose(p);
    return out;
}
