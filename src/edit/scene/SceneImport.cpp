// The import of scenes from another project file: each scene moves into the
// current project (approved one by one when the file holds several), a
// clash of names is replaced or renamed, and what the scenes reference may
// come along.
#include "edit/scene/EditScene.h"

#include "anim/scene/Element.h"
#include "anim/scene/Scene.h"
#include "anim/skeleton/Bone.h"
#include "anim/skeleton/Figure.h"
#include "dialogs/DocumentDialogs.h"
#include "foundation/Messages.h"
#include "model/Project.h"

#include <string>
#include <vector>

namespace {

constexpr int kAnswerYes = 1;
constexpr int kAnswerCancel = 2;

void ClearMarks(NameTree& tree)
{
    for (NamedItem* item = tree.first; item; item = item->next) item->tag = 0;
}

void ClearImportMarks(Project* source, Project* target)
{
    for (Project* p : {source, target}) {
        ClearMarks(p->objects);
        ClearMarks(p->figures);
        ClearMarks(p->sequences);
    }
}

// The scene dialog on the imported scene, for another name (and a folder);
// false when the user cancels. The name is checked again as the scene joins
// the project.
bool AskSceneSettings(Project* project, Scene* imported)
{
    SceneDialogAnswer answer;
    if (RunSceneDialog(project, imported, &answer) != 1) return false;
    if (!answer.name.empty()) imported->SetName(answer.name.c_str());
    if (answer.folderChanged) imported->SetFolder(answer.folder.c_str());
    return true;
}

}  // namespace

int32_t EditScene::ImportScenes(Project* source)
{
    if (!source || !project || source == project) return 0;
    std::vector<Scene*> incoming;
    for (NamedItem* item = source->scenes.first; item; item = item->next)
        incoming.push_back(static_cast<Scene*>(item));
    if (incoming.empty()) {
        ShowMessage("This file does not contain any Scenes.");
        return 0;
    }
    bool approveEach = false;
    if (incoming.size() > 1) {
        const int answer =
            AskYesNoCancel("This file contains several Scenes.\n", "Do you want to approve the addition of each one?");
        if (answer == kAnswerCancel) return 0;
        approveEach = answer == kAnswerYes;
    }

    ClearImportMarks(source, project);
    int32_t referenced = 0;
    for (Scene* s : incoming) referenced += s->MarkReferencedItems(source);
    bool importReferences = false;
    if (referenced > 0) {
        const int answer = AskYesNoCancel("The Scene(s) in this file reference several Elements.\n",
                                          "Do you want to import these Elements as well?");
        if (answer == kAnswerCancel) {
            ClearImportMarks(source, project);
            return 0;
        }
        importReferences = answer == kAnswerYes;
    }
    ClearImportMarks(source, project);

    Scene* previous = scene;
    const bool previousWasAutomatic = previous && previous->untouched;
    int32_t added = 0;
    for (Scene* imported : incoming) {
        source->RemoveScene(imported);
        if (approveEach && !AskYesNo("Do you want to add the Scene:", imported->GetName())) {
            delete imported;
            continue;
        }
        if (EditableScreen* existing = static_cast<EditableScreen*>(project->scenes.Find(imported->GetName()))) {
            if (AskYesNo("Replace existing Scene with an imported one with same name?")) {
                // The edited scene goes: the editor lets go of it (and of
                // what the hover item names in it) first.
                if (existing == scene) SetScene(nullptr);
                if (existing == previous) previous = nullptr;
                project->RemoveScene(existing);
                delete existing;
            } else {
                if (!AskSceneSettings(project, imported)) {
                    delete imported;
                    continue;
                }
            }
        }
        imported->MarkReferencedItems(source);
        // A scene the project refuses (its name still taken) is never
        // counted nor edited: another name is asked for, or it goes.
        while (!project->AddScene(imported))
            if (!AskSceneSettings(project, imported)) break;
        if (!project->scenes.Find(imported->GetName()) ||
            static_cast<Scene*>(project->scenes.Find(imported->GetName())) != imported) {
            delete imported;
            continue;
        }
        imported->project = project;
        imported->SetModified(true);
        if (added == 0) {
            imported->DeselectAll();
            SetScene(imported);
        }
        added++;
    }

    if (importReferences) {
        for (NamedItem* item = source->figures.first; item; item = item->next) {
            if (!item->tag) continue;
            auto* figure = static_cast<Figure*>(item);
            if (figure->root) figure->root->MarkReferencedObjects();
        }
        project->ImportObjects(source);
        project->ImportFigures(source);
        project->ImportSequences(source);
    }

    // The empty scene made for the editor gives way to the imported ones.
    if (added > 0 && previous && previousWasAutomatic && previous != scene) {
        project->RemoveScene(previous);
        delete previous;
    }
    return added;
}
