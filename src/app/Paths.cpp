/*
 * Cuts a path by scanning backwards from its end, first for the extension's dot, then for the last
 * separator; the directory lookup reuses that cut.
 */
#include "app/Paths.h"

namespace {
bool IsSeparator(char c) { return c == '\\' || c == '/' || c == ':'; }
} // namespace

void SplitPath(const char* path, std::string* folder, std::string* name, std::string* extension)
{
    std::string text = path ? path : "";
    std::string ext;
    // The extension follows the last dot after the last separator.
    for (size_t i = text.size(); i-- > 0;) {
        // Stopping here keeps a dot in a folder name out of it: "a.b/c" has no extension.
        if (IsSeparator(text[i])) break;
        if (text[i] == '.') {
            ext = text.substr(i + 1);
            text.resize(i);
            break;
        }
    }
    size_t cut = std::string::npos;
    for (size_t i = text.size(); i-- > 0;)
        if (IsSeparator(text[i])) {
            cut = i;
            break;
        }
    // Each output may be null; "C:x.txt" gives "C:", "x" and "txt".
    if (folder) *folder = cut == std::string::npos ? std::string() : text.substr(0, cut + 1);
    if (name) *name = cut == std::string::npos ? text : text.substr(cut + 1);
    if (extension) *extension = ext;
}

std::string GetFileDirectory(const char* path)
{
    std::string folder;
    SplitPath(path, &folder, nullptr, nullptr);
    return folder.empty() ? std::string(".") : folder;
}
