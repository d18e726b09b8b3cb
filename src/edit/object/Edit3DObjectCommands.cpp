// The Object menu's Properties, Attributes, Import and Export commands: the
// edited object's name and menu folder through the object dialog, its user
// attributes through the attribute editor, model files read into the project,
// and the object written by a format or an export plug-in chosen in the save
// picker.
#include "app/FilePaths.h"
#include "app/FileTypeList.h"
#include "app/FrameWindow.h"
#include "app/ItemMenus.h"
#include "dialogs/DialogLauncher.h"
#include "dialogs/DocumentDialogs.h"
#include "dialogs/UserAttributeDialog.h"
#include "edit/base/ViewPane.h"
#include "edit/object/Edit3D.h"
#include "edit/script/ScriptEdit.h"
#include "foundation/CommandIds.h"
#include "draw/Material.h"
#include "formats/Cformat.h"
#include "foundation/Animatable.h"
#include "model/ComRec.h"
#include "formats/OBJformat.h"
#include "formats/STLformat.h"
#include "formats/VTXformat.h"
#include "formats/_3DSformat.h"
#include "model/ProjectTexture.h"
#include "foundation/Messages.h"
#include "foundation/OSLayer.h"
#include "foundation/Paths.h"
#include "model/Object.h"
#include "projectfile/ProjectFile.h"
#include "model/EditableScreen.h"
#include "model/Project.h"

#include <optional>
#include <string>

namespace {

bool RunExportPlugInEntry(const char* path, Project*, Object*, ScriptObject*, int32_t index, int32_t)
{
    return GetScriptEditService()->RunExportPlugIn(index, path);
}

bool Export3DSEntry(const char* path, Project* project, Object* object, ScriptObject*, int32_t, int32_t)
{
    return The3DSFormat().ExportObjectBinary(path, project, object);
}

bool ExportOBJEntry(const char* path, Project* project, Object* object, ScriptObject*, int32_t, int32_t)
{
    return TheOBJFormat().ExportObjectText(path, project, object);
}

bool ExportVTXEntry(const char* path, Project* project, Object* object, ScriptObject*, int32_t, int32_t)
{
    return TheVTXFormat().ExportObjectText(path, project, object);
}

bool ExportCEntry(const char* path, Project* project, Object* object, ScriptObject*, int32_t, int32_t)
{
    return TheCFormat().ExportObjectText(path, project, object);
}

bool ExportProjectFileEntry(const char* path, Project*, Object* object, ScriptObject*, int32_t, int32_t)
{
    return WriteObjectFile(object, path);
}

bool ExportSTLTextEntry(const char* path, Project* project, Object* object, ScriptObject*, int32_t, int32_t)
{
    return TheSTLFormat().ExportObjectText(path, project, object);
}

bool ExportSTLBinaryEntry(const char* path, Project* project, Object* object, ScriptObject*, int32_t, int32_t)
{
    return TheSTLFormat().ExportObjectBinary(path, project, object);
}

constexpr const char* kImportFilter = "3D Studio (*.3ds)|*.3ds|STL (*.stl)|*.stl|Lightwave (*.lwo)|*.lwo|"
                                      "Wavefront (*.obj)|*.obj|Kestrix (*.vqm)|*.vqm|Any (*.*)|*.*";
int32_t ImportFilterIndex = 1;
// The export type chosen last, offered first the next time (the list is
// made anew for each export, so plug-ins loaded since are offered too).
int32_t ExportFilterIndex = 0;

std::string LowerAscii(std::string text)
{
    for (char& c : text)
        if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    return text;
}

// The export types: the formats that write objects, then one entry per
// installed export plug-in, in registration order, named after its plug-in
// (cut to 48 characters) with ":plug-in". Made anew for each export, so that
// plug-ins loaded since are offered.
std::unique_ptr<FileTypeList> MakeExportTypes()
{
    auto types = std::make_unique<FileTypeList>();
    types->Add(std::make_unique<FileTypeEntry>("3D Studio", ".3ds", &Export3DSEntry));
    types->Add(std::make_unique<FileTypeEntry>("Wavefront", ".obj", &ExportOBJEntry));
    types->Add(std::make_unique<FileTypeEntry>("Vertex", ".vtx", &ExportVTXEntry));
    types->Add(std::make_unique<FileTypeEntry>("C source file", ".c", &ExportCEntry));
    types->Add(std::make_unique<FileTypeEntry>("Kestrix", ".vqm", &ExportProjectFileEntry));
    types->Add(std::make_unique<FileTypeEntry>("STL (ASCII)", ".stl", &ExportSTLTextEntry));
    types->Add(std::make_unique<FileTypeEntry>("STL (Binary)", ".stl", &ExportSTLBinaryEntry));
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

// The source's textures that the material's surfaces name.
void MarkNamedTextures(const Material* material, Project* source)
{
    if (!material) return;
    for (const MaterialProperties* surface : {material->front.get(), material->back.get()}) {
        if (!surface) continue;
        for (const TextureChannel& channel : surface->channels)
            if (channel.inUse && !channel.textureName.empty())
                if (auto* texture = static_cast<ProjectTexture*>(source->textures.Find(channel.textureName.c_str())))
                    texture->mark = true;
    }
}

// The object a project starts with, or one New made, that the user has not
// changed since: an import takes its place.
bool IsUntouchedObject(Object* object)
{
    return object && (object->untouched || (object->changeCounter == 0 && !object->FirstComponent()));
}

// A name typed with the extension of another type than the one the picker
// shows (the type chosen last, 3D Studio at first) is written as the first type of
// that extension: "points.txt" gets the plug-in's text, never 3D Studio bytes
// under a misleading name. A name without an extension, or with one no type
// has, keeps the type shown.
void FollowTypedExtension(FileTypeList& types)
{
    if (types.extension.empty()) return;
    const std::string typed = "." + types.extension;
    auto has = [&](const FileTypeEntry& e) {
        for (const std::string& x : e.extensions)
            if (LowerAscii(x) == typed) return true;
        return false;
    };
    if (types.filterIndex >= 1 && types.filterIndex <= types.Count() &&
        has(*types.entries[static_cast<size_t>(types.filterIndex - 1)]))
        return;
    for (int i = 0; i < types.Count(); i++)
        if (has(*types.entries[static_cast<size_t>(i)])) {
            types.filterIndex = i + 1;
            return;
        }
}

} // namespace

int32_t Edit3D::ExportObject()
{
    std::unique_ptr<FileTypeList> types = MakeExportTypes();
    if (!object) return 1;
    if (ExportFilterIndex >= 1 && ExportFilterIndex <= types->Count()) types->filterIndex = ExportFilterIndex;
    if (!types->PickFile(PICK_SAVE, GetImportDirectory().c_str(), "Export")) return 1;
    FollowTypedExtension(*types);
    ExportFilterIndex = types->filterIndex;
    const int32_t chosen = types->filterIndex >= 1 && types->filterIndex <= types->Count()
                               ? types->entries[static_cast<size_t>(types->filterIndex - 1)]->valueA
                               : 0;
    if (types->CallHandler(types->path.c_str(), project, state.object, nullptr, chosen))
        SetImportDirectory(types->folder.c_str());
    else
        ShowMessage("Error writing file...");
    return 1;
}

int32_t Edit3D::ImportObjectFile()
{
    if (!project) return 1;
    const std::string path =
        PickFile(kImportFilter, nullptr, PICK_OPEN, &ImportFilterIndex, GetImportDirectory().c_str(), nullptr);
    if (path.empty()) return 1;
    std::string folder, name, extension;
    SplitPath(path.c_str(), &folder, &name, &extension);
    extension = LowerAscii(extension);
    if (extension == "vqm") {
        Project* source = ReadProjectFile(path.c_str(), nullptr, READ_OBJECTS | READ_TEXTURES);
        if (!source) {
            ShowMessage("Error reading file");
            return 1;
        }
        SetImportDirectory(folder.c_str());
        const int32_t added = ImportObjects(source);
        CloseProject(source);
        if (added > 0 && theFrame) theFrame->DrawMaterialWindow();
        RebuildObjectMenu(static_cast<EditableScreen*>(project->objects.first), project->currentObject);
        return 1;
    }
    Object* first = ImportFileByExtension(path.c_str());
    if (!first) {
        ShowMessage("Error reading file");
        return 1;
    }
    SetImportDirectory(folder.c_str());
    Object* last = nullptr;
    for (Object* imported = first; imported;) {
        Object* following = static_cast<Object*>(imported->next);
        imported->next = nullptr;
        project->MakeObjectNameUnique(imported);
        // The untouched empty object an empty project starts with gives way.
        auto* emptyStart = static_cast<Object*>(project->currentObject);
        if (IsUntouchedObject(emptyStart) &&
            project->RemoveObject(emptyStart)) {
            if (emptyStart == object) SetObject(nullptr);
            delete emptyStart;
        }
        if (project->AddObject(imported)) {
            project->SetModified(true);
            imported->RecomputeNormals();
            last = imported;
        } else {
            delete imported;
        }
        imported = following;
    }
    if (last) {
        project->SelectObject(last);
        SetObject(last);
        last->SelectAll();
    }
    RebuildObjectMenu(static_cast<EditableScreen*>(project->objects.first), project->currentObject);
    return 1;
}

int32_t Edit3D::ImportObjects(Project* source)
{
    if (!source || !project) return 0;
    if (!source->objects.first) {
        ShowMessage("This file does not contain any Objects.");
        return 0;
    }
    bool approveEach = false;
    if (source->objects.first->next) {
        const int answer = AskYesNoCancel("This file contains several Objects.\n",
                                          "Do you want to approve the addition of each one?");
        if (answer == 2) return 0;
        approveEach = answer == 1;
    }
    project->SetMaterialMarks(false);
    source->SetMaterialMarks(false);
    for (NamedItem* item = source->textures.first; item; item = item->next)
        static_cast<ProjectTexture*>(item)->mark = false;
    auto* edited = static_cast<Object*>(object);

    int32_t added = 0;
    Object* firstAdded = nullptr;
    while (auto* imported = static_cast<Object*>(source->objects.first)) {
        source->RemoveObject(imported);
        source->ResolveObjectReferences();
        if (approveEach && !AskYesNo("Do you want to add the Object:", imported->GetName())) {
            delete imported;
            continue;
        }
        // What it uses comes along: its materials and their textures.
        Animatable::TreeMarkMaterialsUsed(imported->FirstComponent(), true);
        for (Material* m = imported->GetMaterials(); m; m = m->next) MarkNamedTextures(m, source);
        for (Material* m = source->globalMaterials; m; m = m->next)
            if (m->mark) MarkNamedTextures(m, source);
        bool dropped = false;
        if (auto* existing = static_cast<Object*>(project->objects.Find(imported->GetName()))) {
            if (AskYesNo("Replace existing Object with an imported one with same name?", imported->GetName())) {
                ClearUndo();
                updateToolbar = true;
                ClearHighlight();
                if (existing == edited) edited = nullptr;
                if (existing == object) SetObject(nullptr);
                if (project->RemoveObject(existing)) {
                    // Whatever showed it now shows a missing object, never a
                    // destroyed one.
                    project->ResolveObjectReferences();
                    delete existing;
                }
                SetObject(project->currentObject);
            } else {
                // Asked again while the name is taken: a refused object would
                // belong to no project.
                while (!dropped && project->objects.Find(imported->GetName())) {
                    std::string name;
                    std::optional<std::string> folder;
                    if (RunObjectDialog(imported, &name, &folder) != DIALOG_OK) {
                        dropped = true;
                        break;
                    }
                    if (!name.empty()) imported->SetName(name.c_str());
                    if (folder) {
                        imported->SetFolder(folder->c_str());
                        RebuildObjectMenu(static_cast<EditableScreen*>(project->objects.first), object);
                    }
                }
            }
        }
        if (dropped || !project->AddObject(imported)) {
            delete imported;
            continue;
        }
        project->SetModified(true);
        added++;
        if (!firstAdded) firstAdded = imported;
    }

    project->ImportTextures(source);
    project->ImportGlobalMaterials(source);
    if (added == 0) {
        if (!object) SetObject(project->currentObject);
        return 0;
    }
    firstAdded->SelectAll();
    SetObject(firstAdded);
    // The object came from another project's scale: frame every view on it,
    // so that it is seen however large or small it is.
    for (int32_t i = 0; i < 4; i++)
        if (ViewPane* pane = GetViewPane(i)) pane->FrameBox(firstAdded, 1, 0);
    redrawViews = true;
    // The empty object the project started with gives way, unless the user
    // has worked on it since.
    if (edited && edited != firstAdded && IsUntouchedObject(edited) && project->RemoveObject(edited)) delete edited;
    project->ResolveObjectReferences();
    project->ResolveMaterials();
    project->ResolveTextures();
    return added;
}

std::string Edit3D::DeleteObjectQuestion(const char* name, int32_t references)
{
    std::string text;
    if (references > 0) text = "There are " + std::to_string(references) + " references to this Object.\n\n";
    text += "Are you sure you want to delete:\n\n\"";
    text += name ? name : "";
    text += "\"";
    return text;
}

int32_t Edit3D::NewObjectCommand()
{
    if (!project) return 1;
    Object* made = project->NewObject();
    if (!made) return 1;
    SetObject(made);
    project->SetModified(true);
    RebuildObjectMenu(static_cast<EditableScreen*>(project->objects.first), made);
    // Its properties dialog opens at once, for the name.
    if (OS() && OS()->utils) OS()->utils->SendCommandTo(theFrame, CMD_OBJECT_PROPERTIES, 0);
    redrawViews = true;
    return 1;
}

int32_t Edit3D::DeleteObjectCommand()
{
    if (!project || !object) return 1;
    bool ask = false;
    const int32_t references = project->CountReferences(object, &ask);
    if (AskOKCancel(DeleteObjectQuestion(object->GetName(), references).c_str()) != 1) return 1;
    ClearUndo();
    ClearHighlight();
    EditableScreen* doomed = object;
    SetObject(nullptr);
    if (project->RemoveObject(doomed)) {
        // Scene elements and named objects that used it now refer to a
        // missing object instead of a destroyed one.
        project->ResolveObjectReferences();
        delete doomed;
    }
    auto* next = static_cast<Object*>(project->currentObject);
    if (!next) {
        next = project->NewObject();
        if (next) next->untouched = true;
    }
    SetObject(next);
    project->SetModified(true);
    RebuildObjectMenu(static_cast<EditableScreen*>(project->objects.first), next);
    redrawViews = true;
    return 1;
}

int32_t Edit3D::HandleObjectCommand(int32_t id)
{
    if (id == CMD_OBJECT_NEW) return NewObjectCommand();
    if (id == CMD_OBJECT_DELETE) return DeleteObjectCommand();
    if (id == CMD_OBJECT_EXPORT) return ExportObject();
    if (id == CMD_OBJECT_IMPORT) return ImportObjectFile();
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
