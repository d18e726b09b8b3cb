// The Object menu's Properties, Attributes and Export commands: the edited
// object's name and menu folder through the object dialog, its user
// attributes through the attribute editor, and the object written by an
// export plug-in chosen in the save picker.
#include "app/FilePaths.h"
#include "app/FileTypeList.h"
#include "app/ItemMenus.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/DocumentDialogs.h"
#include "dialogs/UserAttributeDialog.h"
#include "edit/object/Edit3D.h"
#include "edit/script/ScriptEdit.h"
#include "foundation/CommandIds.h"
#include "foundation/Messages.h"
#include "model/EditableScreen.h"
#include "model/Project.h"

#include <optional>
#include <string>

namespace {

bool RunExportPlugInEntry(const char* path, Project*, Object*, ScriptObject*, int32_t index, int32_t)
{
    return GetScriptEditService()->RunExportPlugIn(index, path);
}

// The export types: one entry per installed export plug-in, in registration
// order, named after its plug-in (cut to 48 characters) with ":plug-in".
// Made anew for each export, so that plug-ins loaded since are offered.
std::unique_ptr<FileTypeList> MakeExportTypes()
{
    auto types = std::make_unique<FileTypeList>();
    ScriptEditService* scripts = GetScriptEditService();
    for (int32_t i = 0; i < scripts->ExportPlugInCount(); i++) {
        const ScriptEditService::PlugIn plugIn = scripts->ExportPlugIn(i);
        if (!plugIn.name) continue;
        const std::string name = std::string(plugIn.name).substr(0, 48) + ":plug-in";
        auto entry = std::make_unique<FileTypeEntry>(name.c_str(), plugIn.extension ? plugIn.extension : "",
                                                     &RunExportPlugInEntry);
        entry->valueA = i;
        types->Add(std::move(entry));
    }
    return types;
}

} // namespace

int32_t Edit3D::ExportObject()
{
    std::unique_ptr<FileTypeList> types = MakeExportTypes();
    if (!object || types->Count() == 0) {
        if (object) ShowMessage("There is no export plug-in installed.");
        return 1;
    }
    if (!types->PickFile(PICK_SAVE, GetImportDirectory().c_str(), "Export")) return 1;
    const int32_t chosen = types->filterIndex >= 1 && types->filterIndex <= types->Count()
                               ? types->entries[static_cast<size_t>(types->filterIndex - 1)]->valueA
                               : 0;
    if (types->CallHandler(types->path.c_str(), project, state.object, nullptr, chosen))
        SetImportDirectory(types->folder.c_str());
    else
        ShowMessage("Error writing file...");
    return 1;
}

int32_t Edit3D::HandleObjectCommand(int32_t id)
{
    if (id == CMD_OBJECT_EXPORT) return ExportObject();
    if (id == CMD_OBJECT_ATTRIBUTES) {
        if (object && RunEditUserAttributeDialog(&object->attributes, "Object", object->GetName()) == DIALOG_OK &&
            project)
            project->SetModified(true);
        return 1;
    }
    if (id != CMD_OBJECT_PROPERTIES) return 0;
    if (!object) return 1;
    std::string name;
    std::optional<std::string> folder;
    if (RunObjectDialog(object, &name, &folder) != DIALOG_OK) return 1;
    if (!name.empty() && name != object->GetName() && project && project->RenameObject(object, name.c_str()))
        SetObject(object); // the caption and the menus show the new name
    if (folder) object->SetFolder(folder->c_str());
    if (project) {
        if (folder) RebuildObjectMenu(static_cast<EditableScreen*>(project->objects.first), object);
        project->SetModified(true);
    }
    return 1;
}
