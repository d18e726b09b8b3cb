// File-type lists of the open and save pickers: display names with their
// extensions, the filter text built from them and the type chosen.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class FileTypeEntry {
public:
    // The extension with its dot (".vqs").
    FileTypeEntry(const char* name, const char* extension);

    void AddExtension(const char* extension) { extensions.emplace_back(extension ? extension : ""); }

    std::string name;
    std::vector<std::string> extensions;
};

class FileTypeList {
public:
    // Appends the entry and rebuilds the filter; answers the new count, the
    // entry's 1-based filter index.
    int32_t Add(std::unique_ptr<FileTypeEntry> entry);

    // Per entry: "name (*.a,*.b)" NUL "*.a;*.b" NUL; one more NUL at the end.
    std::string filter;
    int32_t filterIndex = 0;  // 1-based; 0 the system's default
    std::vector<std::unique_ptr<FileTypeEntry>> entries;

private:
    void BuildFilter();
};
