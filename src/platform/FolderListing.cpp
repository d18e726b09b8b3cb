/*
 * Lists the regular files of one folder whose names fit a wildcard pattern, sorted by byte value.
 * ListFolderFiles puts each directory entry through NameMatchesPattern first, so only matching
 * names cost a GetFileKind call.
 */
#include "platform/FolderListing.h"

#include "platform/System.h"

#include <algorithm>
#include <cerrno>
#include <dirent.h>

namespace plat {

bool NameMatchesPattern(const char* name, const char* pattern)
{
    if (!name || !pattern) return false;
    auto lower = [](unsigned char c) { return c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c; };
    // Iterative, with one star to come back to: no recursion over a pattern.
    const char* starPattern = nullptr;
    const char* starName = nullptr;
    while (*name) {
        if (*pattern == '*') {
            starPattern = ++pattern;
            starName = name;
        } else if (*pattern == '?' || (*pattern && lower(*pattern) == lower(*name))) {
            ++pattern;
            ++name;
        } else if (starPattern) {
            // Lets the star take one more character and retries: with "*.png" and "a.png.png" the
            // first ".png" fits too early, and this moves on to the last one.
            pattern = starPattern;
            name = ++starName;
        } else {
            return false;
        }
    }
    while (*pattern == '*') ++pattern;
    return *pattern == '\0';
}

bool ListFolderFiles(const char* folder, const char* pattern, std::vector<std::string>* names, int* error)
{
    names->clear();
    if (error) *error = 0;
    DIR* dir = opendir(folder && *folder ? folder : ".");
    if (!dir) {
        if (errno == ENOENT || errno == ENOTDIR) return true;
        if (error) *error = errno;
        return false;
    }
    const std::string base = folder && *folder ? folder : ".";
    errno = 0;
    while (dirent* entry = readdir(dir)) {
        if (NameMatchesPattern(entry->d_name, pattern)) {
            std::string path = base;
            if (path.back() != '/') path += '/';
            path += entry->d_name;
            if (GetFileKind(path.c_str()) == FILE_REGULAR) names->emplace_back(entry->d_name);
        }
        // readdir tells an error from the end only through errno, which GetFileKind may have
        // changed, so it is cleared before each read.
        errno = 0;
    }
    // Taken before closedir, which may overwrite errno.
    const int readError = errno;
    closedir(dir);
    std::sort(names->begin(), names->end());
    if (readError != 0) {
        if (error) *error = readError;
        return false;
    }
    return true;
}

} // namespace plat
