// Foreign 3D file formats: one program-wide object per format, each answering
// the jobs it supports (open a file as a project, import objects, export an
// object, a figure, a sequence or a scene) and refusing the rest.
//
// Errors of the current read or write are counted in ImportErrorCount: a read
// or write succeeds only when the count is 0 at its end, and a reader discards
// everything it built otherwise.
#pragma once

#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>

class Figure;
class GPScan;
class Object;
class Project;
class Scene;
class Sequence;
struct GPScanKeyword;
struct GPScanKindValue;
struct ReadProgress;

// The errors of the current read or write, shared by every format.
extern int32_t ImportErrorCount;
// The scanners' error hook: counts one error.
int32_t CountImportError(GPScan* scanner, int32_t userData, int32_t code, int32_t lineNumber,
                         const char* previousLine, const char* currentLine);

// The jobs, in the order of the formats' table. "path" is the full file path;
// folder (with its trailing separator), name (without extension) and
// extension (without the dot) are its parts.
class ImportExportInterface {
public:
    virtual ~ImportExportInterface() = default;
    virtual const char* GetDefaultExtension() const = 0;
    // A new project holding what the file holds, or null (nothing is left
    // behind).
    virtual Project* OpenAsProject(const char* path, const char* folder, const char* name, const char* extension) = 0;
    // New objects chained through their next-sibling link, not yet in any
    // project; null when nothing could be read.
    virtual Object* Import(Project* project, const char* path, const char* folder, const char* name,
                           const char* extension) = 0;
    // The writers: false when the file could not be written whole (or the
    // format does not write the kind).
    virtual bool ExportObjectText(const char* path, Project* project, Object* object) = 0;
    virtual bool ExportObjectBinary(const char* path, Project* project, Object* object) = 0;
    virtual bool ExportFigure(const char* path, Project* project, Figure* figure) = 0;
    virtual bool ExportSequence(const char* path, Project* project, Sequence* sequence) = 0;
    virtual bool ExportSceneText(const char* path, Project* project, Scene* scene) = 0;
    virtual bool ExportSceneBinary(const char* path, Project* project, Scene* scene) = 0;
};

// The base of every format: refusals for the jobs a format does not do, one
// text stream with a scanner, one binary stream, and the read progress.
class ImportExport : public ImportExportInterface {
public:
    ImportExport() = default;
    ImportExport(const ImportExport&) = delete;
    ImportExport& operator=(const ImportExport&) = delete;
    // Closes both streams; the scanner and the progress record go.
    ~ImportExport() override;

    Project* OpenAsProject(const char* path, const char* folder, const char* name, const char* extension) override;
    Object* Import(Project* project, const char* path, const char* folder, const char* name,
                   const char* extension) override;
    bool ExportObjectText(const char* path, Project* project, Object* object) override;
    bool ExportObjectBinary(const char* path, Project* project, Object* object) override;
    bool ExportFigure(const char* path, Project* project, Figure* figure) override;
    bool ExportSequence(const char* path, Project* project, Sequence* sequence) override;
    bool ExportSceneText(const char* path, Project* project, Scene* scene) override;
    bool ExportSceneBinary(const char* path, Project* project, Scene* scene) override;

    // The open-as-project job of the formats that read: a new project named
    // after the file, holding what Import gives; null (and no project left)
    // when Import gives nothing.
    Project* CommonOpenAsProject(const char* path, const char* folder, const char* name, const char* extension);

    // Resets the error count. A second text stream counts 1 and gives null;
    // a path that does not open sets the count to 1. Reading shows progress.
    FILE* OpenTextFile(const char* path, bool forWriting);
    // A scanner over the open text stream, its first token read; false (one
    // error counted) without a text stream.
    bool BindScanner(const GPScanKeyword* keywords, const GPScanKindValue* kinds);
    // False when no text stream was open or it did not close cleanly.
    bool CloseTextFile();
    // A second binary stream counts one error and gives null; reading opens
    // regular files only (a device or a pipe would stall the reader).
    FILE* OpenBinaryFile(const char* path, bool forWriting);
    // 0 when the stream closed cleanly, -1 when none was open.
    int CloseBinaryFile();
    // An optional sign, then an integer or a real token: the value, and the
    // next token read. Anything else is reported through the scanner.
    bool ReadNumber(float* value);

    GPScan* scanner = nullptr;  // owned
    FILE* stream = nullptr;
    bool textOpen = false;
    bool binaryOpen = false;
    ReadProgress* progress = nullptr;  // owned
};

// The format that reads files of the extension (lower case, without the dot),
// or null when none does. Formats registered by hand come first.
ImportExportInterface* FindImportFormat(const std::string& extension);
void RegisterImportFormat(ImportExportInterface* format);
void UnregisterImportFormat(ImportExportInterface* format);

// The objects imported from the file by the format of its extension (any
// case), chained; null when no format reads the extension or the file could
// not be read.
Object* ImportFileByExtension(const char* path);
