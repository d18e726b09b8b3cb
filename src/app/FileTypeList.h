// File-type lists: the filter of an open or save picker built from display
// names and extensions, the type the user chose, and each type's handler.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Object;
class Project;
class ScriptObject;

// What a member-function handler is called on.
class FileTypeTarget {
public:
    virtual ~FileTypeTarget() = default;
};

// A type's handler. The first five values are the list owner's (the export list
// passes the path, the project, the object, a plug-in's script and its index);
// the sixth is always 0. True when the handler succeeded.
using FileTypeFunction = bool (*)(const char* path, Project* project, Object* object, ScriptObject* script,
                                  int32_t index, int32_t zero);
using FileTypeMethod = bool (FileTypeTarget::*)(const char* path, Project* project, Object* object,
                                                ScriptObject* script, int32_t index, int32_t zero);

// One file type: a display name ("Wavefront") and extensions with their dots
// (".obj", ".*").
struct FileTypeEntry {
    FileTypeEntry(const char* name, const char* extension, FileTypeFunction function);
    // The method of a class derived from FileTypeTarget, called on object.
    template <class T>
    FileTypeEntry(const char* name, const char* extension,
                  bool (T::*method)(const char*, Project*, Object*, ScriptObject*, int32_t, int32_t), T* object)
        : FileTypeEntry(name, extension, static_cast<FileTypeMethod>(method), static_cast<FileTypeTarget*>(object))
    {
    }
    FileTypeEntry(const char* name, const char* extension, FileTypeMethod method, FileTypeTarget* object);

    void AddExtension(const char* extension) { extensions.emplace_back(extension ? extension : ""); }

    std::string name;
    std::vector<std::string> extensions;
    bool handlerKind = false; // false: function; true: method on object
    FileTypeFunction function = nullptr;
    FileTypeMethod method = nullptr;
    FileTypeTarget* object = nullptr;
    int32_t valueA = 0, valueB = 0; // the owner's own
};

class FileTypeList {
public:
    // Appends the entry (the list owns it) and rebuilds the filter; the new
    // count, which is the entry's 1-based filter index.
    int Add(std::unique_ptr<FileTypeEntry> entry);
    int Add(FileTypeEntry* entry) { return Add(std::unique_ptr<FileTypeEntry>(entry)); }

    // Runs the picker (PickFile's modes) with the list's types, starting with
    // the type of the filter index; on success keeps the path and its folder
    // (with its separator), name and lower-case extension, and the filter index
    // of the type chosen. False when cancelled.
    bool PickFile(int mode, const char* initialFolder, const char* title);

    // Calls the handler of the chosen type (filter index) with the five values
    // and a 0; false without a call when the index names no entry.
    bool CallHandler(const char* path, Project* project, Object* object, ScriptObject* script, int32_t index);

    int Count() const { return static_cast<int>(entries.size()); }

    // "name (*.a,*.b)|*.a;*.b|..." for every entry in order.
    std::string filter;
    std::string path;
    std::string folder;
    std::string name;
    std::string extension;
    int32_t filterIndex = 0; // 1-based; 0 the picker's first
    std::vector<std::unique_ptr<FileTypeEntry>> entries;
};
