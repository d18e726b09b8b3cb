#include "app/FileTypeList.h"

FileTypeEntry::FileTypeEntry(const char* entryName, const char* extension) : name(entryName ? entryName : "")
{
    AddExtension(extension);
}

int32_t FileTypeList::Add(std::unique_ptr<FileTypeEntry> entry)
{
    if (entry) entries.push_back(std::move(entry));
    BuildFilter();
    return static_cast<int32_t>(entries.size());
}

void FileTypeList::BuildFilter()
{
    filter.clear();
    for (const auto& entry : entries) {
        std::string shown, patterns;
        for (size_t i = 0; i < entry->extensions.size(); i++) {
            shown += (i ? ",*" : "*") + entry->extensions[i];
            patterns += (i ? ";*" : "*") + entry->extensions[i];
        }
        filter += entry->name + " (" + shown + ")";
        filter.push_back('\0');
        filter += patterns;
        filter.push_back('\0');
    }
    filter.push_back('\0');
}
