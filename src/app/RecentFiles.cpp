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

void RecentFileList::Add(const char* path)
{
    const std::string text = path ? path : "";
    int last = kRecentFileCount - 1;
    for (int i = 0; i < kRecentFileCount && !entries[i].empty(); ++i)
        if (entries[i] == text) {
            last = i;
            break;
        }
    for (int i = last; i > 0; --i) entries[i] = std::move(entries[i - 1]);
    entries[0] = text;
}

void RecentFileList::Remove(int index)
{
    if (index < 0 || index >= kRecentFileCount) return;
    for (int i = index; i + 1 < kRecentFileCount; ++i) entries[i] = std::move(entries[i + 1]);
    entries[kRecentFileCount - 1].clear();
}
