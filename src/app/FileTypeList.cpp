/*
 * Builds the picker's filter text from a list of file types, runs the picker with it and calls the
 * handler of the type chosen. Add must come first, since PickFile passes on the filter it built.
 * PickFile leaves the chosen type in filterIndex, which CallHandler then uses to find the entry.
 */
#include "app/FileTypeList.h"

#include "app/FilePaths.h"
#include "foundation/Paths.h"

FileTypeEntry::FileTypeEntry(const char* name, const char* extension, FileTypeFunction function)
    : name(name ? name : ""), handlerKind(false), function(function)
{
    AddExtension(extension);
}

FileTypeEntry::FileTypeEntry(const char* name, const char* extension, FileTypeMethod method, FileTypeTarget* object)
    : name(name ? name : ""), handlerKind(true), method(method), object(object)
{
    AddExtension(extension);
}

int FileTypeList::Add(std::unique_ptr<FileTypeEntry> entry)
{
    if (entry) entries.push_back(std::move(entry));
    // Rebuilt from nothing on each call, even for a null entry. An entry "Scene" with ".a" and
    // ".b" gives "Scene (*.a,*.b)|*.a;*.b".
    filter.clear();
    for (const auto& e : entries) {
        std::string shown, patterns;
        for (const std::string& ext : e->extensions) {
            shown += (shown.empty() ? "*" : ",*") + ext;
            patterns += (patterns.empty() ? "*" : ";*") + ext;
        }
        if (!filter.empty()) filter += '|';
        filter += e->name + " (" + shown + ")|" + patterns;
    }
    return Count();
}

bool FileTypeList::PickFile(int mode, const char* initialFolder, const char* title)
{
    path.clear();
    folder.clear();
    name.clear();
    extension.clear();
    // The path parts are already cleared here, so a cancelled pick leaves them empty.
    std::string chosen = ::PickFile(filter.c_str(), "", mode, &filterIndex, initialFolder, title);
    if (chosen.empty()) return false;
    path = std::move(chosen);
    SplitPath(path.c_str(), &folder, &name, &extension);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return true;
}

bool FileTypeList::CallHandler(const char* path, Project* project, Object* object, ScriptObject* script,
                               int32_t index)
{
    // filterIndex counts from 1, so 0 or a number past the last entry calls nothing.
    if (filterIndex < 1 || filterIndex > Count()) return false;
    const FileTypeEntry& e = *entries[static_cast<size_t>(filterIndex - 1)];
    if (!e.handlerKind) return e.function && e.function(path, project, object, script, index, 0);
    return e.object && e.method && (e.object->*e.method)(path, project, object, script, index, 0);
}
