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

// assimp's counts of a model file, "meshes faces" (its "Meshes:" and
// "Faces:" lines of `assimp info`); empty when assimp cannot read it.
inline std::string AssimpMeshAndFaceCounts(const std::string& path)
{
    std::string out;
    const std::string info = RunTool("assimp info '" + path + "'", true);
    size_t start = 0;
    while (start < info.size()) {
        size_t end = info.find('\n', start);
        if (end == std::string::npos) end = info.size();
        const std::string line = info.substr(start, end - start);
        start = end + 1;
        for (const char* key : {"Meshes:", "Faces:"}) {
            const std::string value = line.substr(line.find_last_of(' ') + 1);
            if (line.rfind(key, 0) == 0 && !value.empty() && value.find_first_not_of("0123456789") == std::string::npos)
                out += (out.empty() ? "" : " ") + value;
        }
    }
    return out;
}
