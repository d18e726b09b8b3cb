// The recent project files of the File menu, most recent first.
#pragma once

#include <array>
#include <string>
#include <vector>

constexpr int kRecentFileCount = 10;

struct RecentFileList {
    // An empty entry is no file. After Compact the files come first, each
    // once, and only empty entries follow: a search may stop at the first
    // empty entry. Files are kept as canonical absolute paths (Add), so one
    // file is listed once however it was named, and from any folder.
    std::array<std::string, kRecentFileCount> entries;
    // The files this copy of the program opened (most recent first) and
    // dropped since the list was last read or stored: what it has to say
    // when its list meets the stored one (MergeStored).
    std::vector<std::string> opened, dropped;

    // Closes the gaps and drops repeats of a path (exact comparison), keeping
    // the order of the first mention of each.
    void Compact();
    // The number of entries before the first empty one.
    int Count() const;
    void Clear()
    {
        entries = {};
        opened.clear();
        dropped.clear();
    }
    // Moves a listed path to the front, or puts a new one there (the oldest
    // drops off). The path is taken in its canonical absolute form; a null
    // path is listed as an empty text.
    void Add(const char* path);
    // Drops entry index (0..9); the later entries move up.
    void Remove(int index);
    // The list as the file to be stored holds it, when stored is the list
    // another copy of the program may have written since this one read or
    // stored it: first the files opened here since, then the stored ones,
    // then the rest of this list; each once, none dropped here since, at
    // most kRecentFileCount. Starts the count of opened and dropped files
    // afresh.
    void MergeStored(const std::vector<std::string>& stored);
};

// Stored as "File1" to "File10".
extern RecentFileList theRecentFiles;
