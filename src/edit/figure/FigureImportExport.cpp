// The Figure menu's Import and Export: figures merged from a project file
// (with the objects, materials and textures they use, when the user wants
// them), and the edited figure written as a project file or through the
// format object of the chosen extension.
#include "edit/figure/EditFigure.h"

#include "anim/skeleton/Figure.h"
#include "anim/skeleton/NamedObjectCom.h"
#include "app/FilePaths.h"
#include "app/FrameWindow.h"
#include "app/ItemMenus.h"
#include "dialogs/DocumentDialogs.h"
#include "edit/base/HoverItem.h"
#include "formats/_3DSformat.h"
#include "foundation/Messages.h"
#include "foundation/Paths.h"
#include "foundation/Strings.h"
#include "model/Object.h"
#include "model/Project.h"
#include "projectfile/ProjectFile.h"

#include <optional>
#include <string>

namespace {

const char kImportFilter[] = "Kestrix (*.vqm)|*.vqm|Any (*.*)|*.*";
const char kExportFilter[] = "3D Studio (*.3ds)|*.3ds|Kestrix (*.vqm)|*.vqm";

// The type last chosen in the figure file pickers, for the whole program.
int32_t FigureFileFilterIndex = 0;

// Folder and lower-case extension of a picked path.
void SplitPicked(const std::string& path, std::string* folder, std::string* extension)
{
    SplitPath(path.c_str(), folder, nullptr, extension);
    LowerCaseString(*extension);
}

// The source's objects referenced by the named objects of the figure: those
// of the bones under the root and those the root owns itself.
int MarkFigureObjects(Figure* figure)
{
    Bone* root = figure ? figure->root : nullptr;
    if (!root) return 0;
    int marked = 0;
    for (Bone* child = root->firstChild; child; child = static_cast<Bone*>(child->next))
        marked += child->MarkReferencedObjects();
    for (ComRec* c = root->components; c; c = c->NextComponent())
        if (auto* named = dynamic_cast<NamedObjectCom*>(c); named && named->object && !named->object->tag) {
            named->object->tag = 1;
            marked++;
        }
    return marked;
}

}  // namespace

int32_t EditFigure::ImportFigures(Project* source)
{
    if (!source || !project) return 0;
    if (!source->figures.first) {
        ShowMessage("This file does not contain any Figures.");
        return 0;
    }
    bool approveEach = false;
    if (source->figures.first->next) {
        const int answer = AskYesNoCancel("This file contains several Figures.\n",
                                          "Do you want to approve the addition of each one?");
        if (answer == 2) return 0;
        approveEach = answer == 1;
    }
    source->SetObjectMarks(0);
    int referenced = 0;
    for (NamedItem* item = source->figures.first; item; item = item->next)
        referenced += MarkFigureObjects(static_cast<Figure*>(item));
    bool withObjects = false;
    if (referenced != 0) {
        const int answer = AskYesNoCancel("The Figure(s) in this file reference several Objects.\n",
                                          "Do you want to import these Objects as well?");
        if (answer == 2) return 0;
        withObjects = answer == 1;
    }

    ClearTextureMarks();
    source->SetMaterialMarks(false);
    source->SetObjectMarks(0);
    project->SetFigureMarks(0);
    // Nothing may point into a figure that the merge deletes.
    ClearHighlight();
    hover->Clear();
    Figure* edited = figure;

    int32_t added = 0;
    Figure* firstAdded = nullptr;
    while (auto* imported = static_cast<Figure*>(source->figures.first)) {
        source->RemoveFigure(imported);
        if (approveEach && !AskYesNo("Do you want to add the Figure:", imported->GetName())) {
            delete imported;
            continue;
        }
        bool dropped = false;
        if (auto* existing = static_cast<Figure*>(project->figures.Find(imported->GetName()))) {
            if (AskYesNo("Replace existing Figure with an imported one with same name?", imported->GetName())) {
                if (existing == edited) edited = nullptr;
                if (existing == figure) figure = nullptr;
                project->RemoveFigure(existing);
                delete existing;
            } else {
                // Asked again while the new name is taken: a refused figure
                // would belong to no project.
                while (!dropped && project->figures.Find(imported->GetName())) {
                    std::string name;
                    std::optional<std::string> folder;
                    if (RunFigureDialog(imported, &name, &folder) != 1) {
                        dropped = true;
                        break;
                    }
                    if (!name.empty()) imported->SetName(name.c_str());
                    if (folder) {
                        imported->SetFolder(folder->c_str());
                        RebuildFigureMenu(static_cast<EditableScreen*>(project->figures.first), figure);
                    }
                }
            }
        }
        if (dropped) {
            delete imported;
            continue;
        }
        if (imported->root) {
            imported->root->MarkUsedMaterials();
            imported->root->MarkMaterialsUsed(false);
            Animatable::TreeMarkMaterialsUsed(imported->root->firstChild, false);
            imported->root->MarkReferencedObjects();
        }
        if (!project->AddFigure(imported)) {
            delete imported;
            continue;
        }
        imported->tag = 1;
        added++;
        project->SetModified(true);
        if (!firstAdded) {
            firstAdded = imported;
            imported->DeselectAll();
            SetFigure(imported);
        }
    }

    if (withObjects) {
        project->ImportObjects(source);
        project->ImportGlobalMaterials(source);
        project->ImportTextures(source);
    }
    if (added == 0) {
        // A replaced edited figure is gone: show what the project has.
        if (!figure) SetFigure(static_cast<Figure*>(project->currentFigure));
        return 0;
    }
    // The figure made only because the project had none gives way, unless
    // the user has worked on it since.
    if (edited && edited != firstAdded && edited->untouched && project->RemoveFigure(edited)) delete edited;
    project->ResolveFigureReferences();
    project->ResolveTextures();
    project->ResolveMaterials();
    project->UpdateIKChains();
    for (NamedItem* item = project->figures.first; item; item = item->next) {
        auto* candidate = static_cast<Figure*>(item);
        if (!candidate->tag) continue;
        bool listing = false;
        if (candidate->ReportMissingReferences(&listing) &&
            AskYesNo("There are missing objects.", "Do you want them listed?")) {
            listing = true;
            candidate->ReportMissingReferences(&listing);
        }
    }
    // The references resolved again: the edited figure's skins follow.
    SetFigure(firstAdded);
    return added;
}

void EditFigure::ImportFigureCommand()
{
    const std::string path =
        PickFile(kImportFilter, nullptr, PICK_OPEN, &FigureFileFilterIndex, GetImportDirectory().c_str(), nullptr);
    if (path.empty() || !project) return;
    std::string folder, extension;
    SplitPicked(path, &folder, &extension);
    if (extension != "vqm") {
        ShowMessage("Unknown file extension");
        return;
    }
    Project* source = ReadProjectFile(path.c_str(), nullptr, READ_OBJECTS | READ_FIGURES | READ_TEXTURES);
    if (!source) return;  // the reader said why
    SetImportDirectory(folder.c_str());
    const int32_t added = ImportFigures(source);
    CloseProject(source);
    if (added > 0) {
        if (theFrame) theFrame->DrawMaterialWindow();
        redrawViews = true;
    }
}

void EditFigure::ExportFigureCommand()
{
    const std::string path =
        PickFile(kExportFilter, nullptr, PICK_SAVE, &FigureFileFilterIndex, GetImportDirectory().c_str(), nullptr);
    if (path.empty()) return;
    std::string folder, extension;
    SplitPicked(path, &folder, &extension);
    if (extension == "vqm") {
        const int answer =
            AskYesNoCancel("Do you also want to export any Objects\n", "referenced by this Figure?");
        if (answer != 2 && !WriteFigureFile(figure, path.c_str(), answer == 1)) {
            ShowMessage("Error writing file...");
            return;
        }
    } else if (extension == "3ds") {
        if (!The3DSFormat().ExportFigure(path.c_str(), project, figure)) {
            ShowMessage("Error writing file...");
            return;
        }
    } else {
        ShowMessage(("Unknown file extension: \"" + extension + "\"").c_str());
    }
    SetImportDirectory(folder.c_str());
}
