/*
 * Cuts a path into folder, name and extension, and joins such pieces again. SplitPath does the
 * cutting for the functions that return a directory, a base name or a path with a changed
 * extension; each asks it only for the outputs it needs. JoinPath picks its separator from the
 * folder's own text. Only the text is examined; the disk is not consulted.
 */
#include "foundation/Paths.h"

namespace {

bool IsSlash(char c) { return c == '\\' || c == '/'; }

bool IsAsciiLetter(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

// "C:..." : the length of the drive part, or 0.
size_t DriveLength(const std::string& path) { return path.size() >= 2 && IsAsciiLetter(path[0]) && path[1] == ':' ? 2 : 0; }

// The colon counts at position 1 alone, after a letter: in "ab:c" it is part of the name.
bool IsSeparatorAt(const std::string& path, size_t i) { return IsSlash(path[i]) || (i == 1 && DriveLength(path)); }

// The position of the last separator, or npos.
size_t LastSeparator(const std::string& path)
{
    for (size_t i = path.size(); i-- > 0;)
        if (IsSeparatorAt(path, i)) return i;
    return std::string::npos;
}

} // namespace

bool SplitPath(const char* path, std::string* folder, std::string* name, std::string* extension)
{
    std::string text = path ? path : "";
    std::string ext;
    // The extension follows the last dot after the last separator.
    for (size_t i = text.size(); i-- > 0;) {
        // Stopping here keeps a dot in a folder's name from being taken: "a.b/c" has no extension.
        if (IsSeparatorAt(text, i)) break;
        if (text[i] == '.') {
            ext = text.substr(i + 1);
            text.resize(i);
            break;
        }
    }
    // The extension is already cut off here: "C:robot.vqm" has become "C:robot", which splits
    // after the colon into "C:" and "robot".
    size_t cut = LastSeparator(text);
    if (folder) *folder = cut == std::string::npos ? std::string() : text.substr(0, cut + 1);
    if (name) *name = cut == std::string::npos ? text : text.substr(cut + 1);
    if (extension) *extension = ext;
    return path != nullptr;
}

std::string GetFileDirectory(const char* path)
{
    std::string folder;
    SplitPath(path, &folder, nullptr, nullptr);
    return folder.empty() ? std::string(".") : folder;
}

std::string GetFileBaseName(const char* path)
{
    std::string name;
    SplitPath(path, nullptr, &name, nullptr);
    return name;
}

bool IsWindowsStylePath(const std::string& path)
{
    if (DriveLength(path)) return true;
    return path.find('\\') != std::string::npos && path.find('/') == std::string::npos;
}

std::string JoinPath(const std::string& folder, const std::string& name)
{
    if (folder.empty()) return name;
    if (IsSlash(folder.back())) return folder + name;
    return folder + (IsWindowsStylePath(folder) ? "\\" : "/") + name;
}

std::string ChangeFileExtension(const char* path, const char* extension)
{
    std::string folder, name;
    SplitPath(path, &folder, &name, nullptr);
    std::string result = JoinPath(folder, name);
    if (extension) {
        // An empty result, as from a null path, takes the extension with no dot before it.
        if (!result.empty()) result += '.';
        result += extension;
    }
    return result;
}
