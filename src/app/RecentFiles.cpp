/*
 * Keeps a fixed array of paths, newest first, plus a record of what was opened and dropped here.
 * Add and Remove update both, and MergeStored uses the record to combine this list with the stored
 * one, then clears it.
 */
#include "app/RecentFiles.h"

#include "platform/System.h"

#include <algorithm>

RecentFileList theRecentFiles;

namespace {

template <typename List>
bool Holds(const List& list, const std::string& path)
{
    return std::find(list.begin(), list.end(), path) != list.end();
}

} // namespace

void RecentFileList::Compact()
{
    std::array<std::string, kRecentFileCount> kept;
    int count = 0;
    for (std::string& entry : entries) {
        // Only the part of kept already filled is searched for repeats.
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
    const std::string text = path ? plat::CanonicalPath(path) : "";
    // Entries up to last shift down one. Adding C to A, B, C stops at 2 and gives C, A, B; a new
    // path shifts all ten and overwrites the oldest.
    int last = kRecentFileCount - 1;
    for (int i = 0; i < kRecentFileCount && !entries[i].empty(); ++i)
        if (entries[i] == text) {
            last = i;
            break;
        }
    for (int i = last; i > 0; --i) entries[i] = std::move(entries[i - 1]);
    entries[0] = text;
    if (text.empty()) return;
    opened.erase(std::remove(opened.begin(), opened.end(), text), opened.end());
    opened.insert(opened.begin(), text);
    // A path is never in both opened and dropped: the latest action wins.
    dropped.erase(std::remove(dropped.begin(), dropped.end(), text), dropped.end());
}

void RecentFileList::Remove(int index)
{
    if (index < 0 || index >= kRecentFileCount) return;
    // Copied first, because the shift below overwrites this entry.
    const std::string gone = entries[index];
    for (int i = index; i + 1 < kRecentFileCount; ++i) entries[i] = std::move(entries[i + 1]);
    entries[kRecentFileCount - 1].clear();
    if (gone.empty()) return;
    opened.erase(std::remove(opened.begin(), opened.end(), gone), opened.end());
    if (!Holds(dropped, gone)) dropped.push_back(gone);
}

void RecentFileList::MergeStored(const std::vector<std::string>& stored)
{
    std::vector<std::string> merged;
    // With C opened, B dropped, A and B stored, and C, A, D listed, the result is C, A, D.
    auto take = [&](const std::string& path) {
        if (!path.empty() && static_cast<int>(merged.size()) < kRecentFileCount && !Holds(merged, path) &&
            !Holds(dropped, path))
            merged.push_back(path);
    };
    for (const std::string& path : opened) take(path);
    // Another copy may have written a path in another form.
    for (const std::string& path : stored) take(plat::CanonicalPath(path));
    for (const std::string& path : entries) take(path);
    entries = {};
    std::copy(merged.begin(), merged.end(), entries.begin());
    opened.clear();
    dropped.clear();
}
