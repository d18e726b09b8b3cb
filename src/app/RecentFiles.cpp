#include "app/RecentFiles.h"

#include <algorithm>

RecentFileList theRecentFiles;

void RecentFileList::Compact()
{
    std::array<std::string, kRecentFileCount> kept;
    int count = 0;
    for (std::string& entry : entries) {
        if (entry.empty() || std::find(kept.begin(), kept.begin() + count, entry) != kept.begin() + count) continue;
        kept[count++] = std::move(entry);
    }
    entries = std::move(kept);
}

int RecentFileList::Count() const
{
    int count = 0;
    while (count < kRecentFileCount && !entries[count].empty()) count++;
    return count;
}
