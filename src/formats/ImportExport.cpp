/*
 * Supplies what the file formats share: default refusals for the jobs, opening and closing of text
 * and binary streams, number reading, and the choice of a format by extension.
 * ImportFileByExtension splits the path, asks FindImportFormat for a reader and calls its Import.
 * A text read opens the stream, binds a scanner to it, reads tokens and closes; ReadNumber depends
 * on BindScanner, which depends on OpenTextFile. Failures gather in one global count, so a read or
 * write has to be finished and judged before the next one starts.
 */
#include "formats/ImportExport.h"

#include "formats/LWOformat.h"
#include "formats/OBJformat.h"
#include "formats/STLformat.h"
#include "formats/_3DSformat.h"
#include "foundation/GPScan.h"
#include "foundation/Paths.h"
#include "foundation/ReadProgress.h"
#include "model/Object.h"
#include "model/Project.h"

#include <algorithm>
#include <sys/stat.h>
#include <vector>

// OpenTextFile resets this count but OpenBinaryFile does not, so a binary reader zeroes it itself,
// as LWOformat::Import does.
int32_t ImportErrorCount = 0;

int32_t CountImportError(GPScan*, int32_t, int32_t, int32_t, const char*, const char*)
{
    ImportErrorCount++;
    return 0;
}

namespace {

// A function-local static is built at its first use, so a format may register during static
// initialisation of another file. The pointers are not owned here.
std::vector<ImportExportInterface*>& Formats()
{
    static std::vector<ImportExportInterface*> formats;
    return formats;
}

std::string WithoutDot(const char* extension)
{
    std::string text = extension ? extension : "";
    if (!text.empty() && text[0] == '.') text.erase(0, 1);
    return text;
}

// Only A to Z change; bytes of UTF-8 or other encodings pass through, whatever the locale.
std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// Opening a pipe or a device to read would wait for a writer or never end.
bool IsRegularFile(const char* path)
{
    struct stat st{};
    return path && stat(path, &st) == 0 && S_ISREG(st.st_mode);
}

} // namespace

// ------------------------------------------------------------ the base's refusals

ImportExport::~ImportExport()
{
    if (textOpen) CloseTextFile();
    if (binaryOpen) CloseBinaryFile();
    delete scanner;
    delete progress;
}

Project* ImportExport::OpenAsProject(const char*, const char*, const char*, const char*) { return nullptr; }

Object* ImportExport::Import(Project*, const char*, const char*, const char*, const char*) { return nullptr; }

bool ImportExport::ExportObjectText(const char*, Project*, Object*) { return false; }
bool ImportExport::ExportObjectBinary(const char*, Project*, Object*) { return false; }
bool ImportExport::ExportFigure(const char*, Project*, Figure*) { return false; }
bool ImportExport::ExportSequence(const char*, Project*, Sequence*) { return false; }
bool ImportExport::ExportSceneText(const char*, Project*, Scene*) { return false; }
bool ImportExport::ExportSceneBinary(const char*, Project*, Scene*) { return false; }

// The project is made first because Import takes it as an argument; when Import gives nothing,
// closing it leaves no empty project behind.
Project* ImportExport::CommonOpenAsProject(const char* path, const char* folder, const char* name,
                                           const char* extension)
{
    Project* project = NewProject(name);
    if (!project) return nullptr;
    // The path names the project and its Window-menu entry; it is no longer
    // untitled.
    project->SetPath(path);
    Object* first = Import(project, path, folder, name, extension);
    if (!first) {
        CloseProject(project);
        return nullptr;
    }
    for (Object* object = first; object;) {
        // The link is saved and then cleared before AddObject, so each object joins the project
        // alone and the walk can still go on.
        Object* following = static_cast<Object*>(object->next);
        object->next = nullptr;
        project->MakeObjectNameUnique(object);
        if (!project->AddObject(object)) {
            // An object the project did not take still belongs to this loop, so it is freed here
            // and the rest are tried.
            delete object;
        } else {
            project->SetModified(true);
            object->RecomputeNormals();
        }
        object = following;
    }
    return project;
}

// ------------------------------------------------------------ streams

FILE* ImportExport::OpenTextFile(const char* path, bool forWriting)
{
    ImportErrorCount = 0;
    if (textOpen) {
        ImportErrorCount = 1;
        return nullptr;
    }
    // The regular-file test applies to reading only, since a file to be written need not exist
    // yet.
    if (!path || (!forWriting && !IsRegularFile(path))) {
        ImportErrorCount = 1;
        return nullptr;
    }
    FILE* file = std::fopen(path, forWriting ? "w" : "r");
    if (!file) {
        ImportErrorCount = 1;
        return nullptr;
    }
    stream = file;
    textOpen = true;
    if (!forWriting) {
        delete progress;
        progress = new ReadProgress();
        progress->BindFile(file, path);
        progress->SetFilePath(path);
        progress->UpdateScaled();
    }
    return file;
}

// The error callback is set before the first NextToken, so an error in the very first token is
// counted too. That first token is read here because ReadNumber looks at the current token and
// does not fetch one.
bool ImportExport::BindScanner(const GPScanKeyword* keywords, const GPScanKindValue* kinds)
{
    if (!textOpen || !stream) {
        ImportErrorCount++;
        return false;
    }
    delete scanner;
    scanner = new GPScan(stream);
    scanner->SetKeywords(keywords, kinds);
    scanner->errorCallback = &CountImportError;
    scanner->NextToken();
    return true;
}

// The scanner goes before the stream it was built on. For a written file the result matters:
// fclose flushes buffered data, so a full disk may show only here.
bool ImportExport::CloseTextFile()
{
    if (!textOpen) return false;
    delete scanner;
    scanner = nullptr;
    if (progress) progress->Finish();
    delete progress;
    progress = nullptr;
    const bool closed = std::fclose(stream) == 0;
    stream = nullptr;
    textOpen = false;
    return closed;
}

// Only a second open counts an error; a path that is null, not regular or does not open gives null
// with the count unchanged, so the caller has to test the pointer.
FILE* ImportExport::OpenBinaryFile(const char* path, bool forWriting)
{
    if (binaryOpen) {
        ImportErrorCount++;
        return nullptr;
    }
    if (!path || (!forWriting && !IsRegularFile(path))) return nullptr;
    FILE* file = std::fopen(path, forWriting ? "wb" : "rb");
    if (!file) return nullptr;
    stream = file;
    binaryOpen = true;
    delete progress;
    progress = new ReadProgress();
    progress->stream = file;
    progress->SetFilePath(path);
    return file;
}

int ImportExport::CloseBinaryFile()
{
    if (!binaryOpen) return -1;
    const int result = std::fclose(stream);
    stream = nullptr;
    if (progress && progress->active) progress->Finish();
    delete progress;
    progress = nullptr;
    binaryOpen = false;
    return result;
}

// The sign is a token of its own: MINUS_SY followed by ICONST_SY 5 gives -5.0 and leaves the
// scanner on the token after the 5. On failure a sign already read stays consumed and the scanner
// stays on the token that was no number. A null value pointer skips the number.
bool ImportExport::ReadNumber(float* value)
{
    if (!scanner) {
        ImportErrorCount++;
        return false;
    }
    bool negative = false;
    if (scanner->kind == GPScan::MINUS_SY) {
        negative = true;
        scanner->NextToken();
    } else if (scanner->kind == GPScan::PLUS_SY) {
        scanner->NextToken();
    }
    double number = 0.0;
    if (scanner->kind == GPScan::ICONST_SY)
        number = scanner->intValue;
    else if (scanner->kind == GPScan::RCONST_SY)
        number = scanner->realValue;
    else {
        scanner->ReportError(0);
        return false;
    }
    if (value) *value = static_cast<float>(negative ? -number : number);
    scanner->NextToken();
    return true;
}

// ------------------------------------------------------------ choosing a format

void RegisterImportFormat(ImportExportInterface* format)
{
    if (format) Formats().push_back(format);
}

// Drops every entry of the pointer, so a format registered twice is gone after one call; an
// unknown pointer changes nothing.
void UnregisterImportFormat(ImportExportInterface* format)
{
    auto& formats = Formats();
    formats.erase(std::remove(formats.begin(), formats.end(), format), formats.end());
}

// The comparison is exact, so callers pass lower case without the dot. The earliest registered
// match wins, which lets a registered "lwo" format take the place of the built-in one.
ImportExportInterface* FindImportFormat(const std::string& extension)
{
    for (ImportExportInterface* format : Formats())
        if (WithoutDot(format->GetDefaultExtension()) == extension) return format;
    // The program's own formats, one object each.
    if (extension == "3ds") return &The3DSFormat();
    if (extension == "stl") return &TheSTLFormat();
    if (extension == "obj") return &TheOBJFormat();
    if (extension == "lwo") return &TheLWOFormat();
    return nullptr;
}

Object* ImportFileByExtension(const char* path)
{
    if (!path) return nullptr;
    std::string folder, name, extension;
    SplitPath(path, &folder, &name, &extension);
    // Lower case serves the lookup only; Import receives the extension as it was split from the
    // path.
    ImportExportInterface* format = FindImportFormat(LowerAscii(extension));
    if (!format) return nullptr;
    return format->Import(CurrentProject, path, folder.c_str(), name.c_str(), extension.c_str());
}
