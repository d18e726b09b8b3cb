// Foreign 3D file formats: one program-wide object per format, each answering
// the jobs it supports (open a file as a project, import objects, export) and
// refusing the rest.
#pragma once

#include <string>

class EditableScreen;
class Project;
class Object;

class ImportExportInterface {
public:
    virtual ~ImportExportInterface() = default;
    virtual const char* GetDefaultExtension() const = 0;
    // A new project holding what the file holds, or null after telling the
    // user why (one box: the caller adds none).
    virtual Project* OpenAsProject(const char* path, const char* folder, const char* name, const char* extension) = 0;
    // New objects chained through their next-sibling link, not yet in any
    // project; null when nothing could be read.
    virtual Object* Import(Project* project, const char* path, const char* folder, const char* name,
                           const char* extension) = 0;
    // Whether the format writes a figure; the formats that do override both.
    virtual bool CanExportFigure() const { return false; }
    // Writes the project's figure to the file; false when it could not.
    virtual bool ExportFigure(const char* path, Project* project, EditableScreen* figure)
    {
        return (void)path, (void)project, (void)figure, false;
    }
};

// The format that reads files of the extension (lower case, without the dot),
// or null when none does.
ImportExportInterface* FindImportFormat(const std::string& extension);
// Makes a format the one that reads its default extension (formats register
// themselves once, before main runs).
void RegisterImportFormat(ImportExportInterface* format);
void UnregisterImportFormat(ImportExportInterface* format);

// The first object imported from the file, picked by its extension; null when
// no format reads the extension or the file could not be read.
Object* ImportFileByExtension(const char* path);
