#include "formats/ImportExport.h"

#include "foundation/Paths.h"
#include "model/Project.h"

#include <algorithm>
#include <vector>

namespace {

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

} // namespace

void RegisterImportFormat(ImportExportInterface* format)
{
    if (format) Formats().push_back(format);
}

void UnregisterImportFormat(ImportExportInterface* format)
{
    auto& formats = Formats();
    formats.erase(std::remove(formats.begin(), formats.end(), format), formats.end());
}

ImportExportInterface* FindImportFormat(const std::string& extension)
{
    for (ImportExportInterface* format : Formats())
        if (WithoutDot(format->GetDefaultExtension()) == extension) return format;
    return nullptr;
}

Object* ImportFileByExtension(const char* path)
{
    std::string folder, name, extension;
    SplitPath(path, &folder, &name, &extension);
    for (char& c : extension)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    ImportExportInterface* format = FindImportFormat(extension);
    if (!format) return nullptr;
    return format->Import(CurrentProject, path, folder.c_str(), name.c_str(), extension.c_str());
}
