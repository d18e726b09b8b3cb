// The recent project files of the File menu, most recent first.
#pragma once

#include <array>
#include <string>

constexpr int kRecentFileCount = 10;

struct RecentFileList {
    // An empty entry is no file. After Compact the files come first, each
    // once, and only empty entries follow: a search may stop at the first
    // empty entry.
    std::array<std::string, kRecentFileCount> entries;

    // Closes the gaps and drops repeats of a path (exact comparison), keeping
    // the order of the first mention of each.
    void Compact();
    // The number of entries before the first empty one.
    int Count() const;
    void Clear() { entries = {}; }
    // Moves a listed path to the front, or puts a new one there (the oldest
    // drops off). A null path is listed as an empty text.
    void Add(const char* path);
    // Drops entry index (0..9); the later entries move up.
    void Remove(int index);
};

// Stored as "File1" to "File10".
extern RecentFileList theRecentFiles;
