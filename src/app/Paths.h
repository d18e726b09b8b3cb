// Cutting and joining paths. Backslash, slash and colon count as separators, so
// paths written on other machines cut the same way.
#pragma once

#include <string>

// Folder (with its trailing separator, empty when none), name without extension,
// and extension without its dot (empty when none).
void SplitPath(const char* path, std::string* folder, std::string* name, std::string* extension);
// The folder part with its trailing separator, or "." when the path has none.
std::string GetFileDirectory(const char* path);
