// The Scene menu of the scene editor: new and delete, the scene's properties
// and attributes, the selected element's dialog, import and export of scene
// files, and the list of the project's scenes with the previous and next
// scene keys.
#include "edit/scene/EditScene.h"

#include "anim/scene/Element.h"
#include "anim/scene/Scene.h"
#include "anim/scene/UndoScene.h"
#include "app/FilePaths.h"
#include "app/FrameWindow.h"
#include "app/ItemMenus.h"
#include "app/SoundWindow.h"
#include "app/TimelineWindows.h"
#include "dialogs/DocumentDialogs.h"
#include "dialogs/SceneDialogs.h"
#include "formats/VTXformat.h"
#include "formats/_3DSformat.h"
#include "foundation/Messages.h"
#include "foundation/NamedItem.h"
#include "foundation/OSLayer.h"
#include "foundation/Paths.h"
#include "foundation/Strings.h"
#include "model/Project.h"
#include "projectfile/ProjectFile.h"

#include <memory>
#include <string>

// Routes Scene menu commands to the handler for each and reports whether the command belonged to
// this menu. The handlers work on two pieces of shared state, the open project and the editor's
// current scene, and return early when the one they need is missing. Those that change what is
// shown hand the scene to SetScene and then raise the redraw flags instead of painting views
// directly. New and delete also clear the undo list, while a properties edit adds one undo step.
// Import and export share one remembered folder.
bool EditScene::HandleSceneMenuCommand(int32_t command)
{
    // Ids in this range stand for listed scenes, not fixed commands, so they are taken before the
    // switch. The id counts as handled even when no scene in the list carries it.
    if (command >= kSceneMenuIdBase + 1 && command <= kSceneMenuIdLast) {
        ShowListedScene(command);
        return true;
    }
    switch (command) {
    case CMD_SCENE_NEW: NewScene(); return true;
    case CMD_SCENE_DELETE: DeleteScene(); return true;
    case CMD_SCENE_PROPERTIES: EditSceneProperties(); return true;
    case CMD_SCENE_ATTRIBUTES:
        if (scene && RunUserAttributesDialog(&scene->attributes, "Scene", scene->GetName()) == 1) {
            SetScreenFlag(true);
            redrawViews = true;
        }
        return true;
    case CMD_SCENE_ELEMENT:
        // With no scene or nothing selected the command does nothing but still returns true.
        if (Element* element = scene ? scene->GetFirstSelectedElement() : nullptr) EditElementProperties(element);
        return true;
    case CMD_SCENE_IMPORT: ImportSceneFile(); return true;
    case CMD_SCENE_EXPORT: ExportScene(); return true;
    case CMD_ITEM_PREVIOUS:
    case CMD_ITEM_NEXT: StepScene(command == CMD_ITEM_NEXT); return true;
    default: return false;
    }
}

// SetScene comes first, so the flags ask for a repaint of the scene that has just been put in the
// editor.
void EditScene::ShowOtherScene(Scene* other)
{
    SetScene(other);
    redrawViews = updateTimeline = redrawTrack = true;
}

void EditScene::NewScene()
{
    if (!project) return;
    auto* made = static_cast<Scene*>(project->NewScene());
    if (!made) return;
    SetScene(made);
    // Undo steps taken before the switch are dropped here, once the new scene is in the editor.
    ClearUndo();
    SetScreenFlag(true);
    // The scene is brought to frame 0 before its track rows are laid out and the redraw flags go
    // up.
    made->EvaluateAtFrame(0);
    made->LayoutTrackRows();
    redrawViews = updateTimeline = redrawTrack = true;
    // The new scene's properties open before the command returns.
    if (OS() && OS()->utils && theFrame)
        OS()->utils->SendCommandTo(theFrame, CMD_SCENE_PROPERTIES, 0);
    else
        EditSceneProperties();
}

void EditScene::DeleteScene()
{
    if (!project || !scene) return;
    // The count only adds a warning to the question; a scene that is still referenced can be
    // deleted once the user confirms.
    const int references = project->CountReferences(scene, nullptr);
    std::string question;
    if (references > 0)
        question = "There are " + std::to_string(references) + " references to this Scene.\n\n";
    question += "Are you sure you want to delete:\n\n\"" + std::string(scene->GetName()) + "\"";
    if (AskOKCancel(question.c_str()) != 1) return;
    // The hover item may name an element or a bone of the scene that goes.
    if (ClearHighlight()) redrawViews = true;
    // The editor, the track window and playback let go of the scene before
    // it goes: the rows they hold are its own.
    Scene* gone = scene;
    // The pointer is kept in gone because this call clears the editor's hold on the scene.
    SetScene(nullptr);
    // The scene is freed only when the project reports that it took it out of its list. On false
    // the object is left alone, since the project may still link to it.
    if (project->RemoveScene(gone)) delete gone;
    // Read after the removal, so it is the project's choice with the deleted scene already out of
    // the list.
    auto* next = static_cast<Scene*>(project->currentScene);
    bool automatic = false;
    if (!next) {
        next = static_cast<Scene*>(project->NewScene());
        // Stays false when NewScene gives null, so a true value also means next can be
        // dereferenced below.
        automatic = next != nullptr;
    }
    SetScene(next);
    ClearUndo();
    SetScreenFlag(true);
    // An import replaces the empty scene made in place of the last one.
    if (automatic) next->untouched = true;
    redrawViews = updateTimeline = redrawTrack = true;
}

void EditScene::EditSceneProperties()
{
    if (!scene) return;
    // Made before the dialog opens so that it holds the settings from before the edit. If the
    // dialog is cancelled the record is destroyed unused and no undo step is begun.
    auto record = std::make_unique<UndoEditScene>(scene);
    SceneDialogAnswer answer;
    if (RunSceneDialog(project, scene, &answer) != 1) return;
    BeginUndo("edit scene settings");
    if (!answer.name.empty() && project) {
        // A copy is needed because the rename changes what GetName returns, and the view binding
        // is looked up by the old name.
        std::string oldName = scene->GetName();
        if (project->RenameScene(scene, answer.name.c_str())) {
            RenameViewBinding(oldName.c_str(), scene->GetName());
            project->SelectScene(scene);
        } else {
            // A refused rename empties the answer, which makes CaptureAfter below record the name
            // as unchanged.
            answer.name.clear();
        }
    }
    if (answer.folderChanged) {
        scene->SetFolder(answer.folder.c_str());
        if (project)
            RebuildSceneMenu(project->scenes.first ? static_cast<EditableScreen*>(project->scenes.first) : nullptr,
                             scene);
    }
    // Taken after the rename and the folder change so the record's after-state includes both.
    record->CaptureAfter(scene, !answer.name.empty(), answer.folderChanged);
    AddUndoRecord(std::move(record));
    EndUndo();
    if (theFrame) {
        if (TrackWindow* track = theFrame->track()) {
            // The track window is given the scene's track and name again, so a new name shows
            // there at once.
            track->SetTrack(&scene->sceneTrack);
            track->SetScreenName(scene->GetName());
        }
    }
    if (answer.changed) SetScreenFlag(true);
    // The dialog may have changed settings that the evaluated state, the rows, the sound window's
    // length and the sound track depend on, so each is brought up to date in turn.
    scene->EvaluateAtFrame(scene->currentFrame);
    scene->LayoutTrackRows();
    if (SoundWindow* sound = theFrame ? theFrame->sound() : nullptr) sound->SetFrameCount(scene->GetFrameCount());
    redrawSoundWindow = true;
    if (scene->HasSounds()) scene->BuildSoundTrack();
    redrawViews = updateTimeline = redrawTrack = true;
}

void EditScene::ImportSceneFile()
{
    if (!project) return;
    const std::string path =
        PickFile("Kestrix (*.vqm)|*.vqm|Any (*.*)|*.*", "", PICK_OPEN, nullptr, GetImportDirectory().c_str(), nullptr);
    if (path.empty()) return;
    std::string folder, extension;
    SplitPath(path.c_str(), &folder, nullptr, &extension);
    // Lower case makes the comparison ignore case, so "WALK.VQM" is accepted like "walk.vqm".
    LowerCaseString(extension);
    if (extension != "vqm") {
        ShowMessage("Unknown file extension");
        return;
    }
    Project* source = ReadProjectFile(path.c_str(), nullptr, 0xFFFF);
    if (!source) return;  // the reader said why
    // The folder is remembered once the file has been read; a cancelled pick, a wrong extension or
    // a failed read leaves the old one.
    SetImportDirectory(folder.c_str());
    const int32_t added = ImportScenes(source);
    // The source project is only a carrier for the import and is closed whatever the count,
    // including when nothing was added.
    CloseProject(source);
    if (added > 0) {
        if (theFrame) theFrame->DrawMaterialWindow();
        redrawViews = updateTimeline = redrawTrack = true;
    }
}

void EditScene::ExportScene()
{
    if (!scene) return;
    const std::string path =
        PickFile("3D Studio (*.3ds)|*.3ds|Kestrix (*.vqm)|*.vqm", "", PICK_SAVE, nullptr, GetImportDirectory().c_str(), nullptr);
    if (path.empty()) return;
    std::string folder, extension;
    SplitPath(path.c_str(), &folder, nullptr, &extension);
    LowerCaseString(extension);
    bool written = false;
    if (extension == "vqm") {
        // Answer 1 writes the elements along with the scene, 2 abandons the export before anything
        // is written, and any other answer writes the scene alone.
        const int answer = AskYesNoCancel("Do you also want to export any Elements\n", "referenced by this Scene?");
        if (answer == 2) return;
        written = WriteSceneFile(scene, path.c_str(), answer == 1);
    } else if (extension == "3ds") {
        // The 3ds and vtx writers take the project as well as the scene, unlike the vqm writer
        // above.
        written = The3DSFormat().ExportSceneBinary(path.c_str(), project, scene);
    } else if (extension == "vtx") {
        written = TheVTXFormat().ExportSceneText(path.c_str(), project, scene);
    } else {
        ShowMessage(("Unknown file extension: \"" + extension + "\"").c_str());
        // The folder is kept even though nothing was written, so the next pick starts where the
        // user was. A failed write below does not do this.
        SetImportDirectory(folder.c_str());
        return;
    }
    if (!written) {
        ShowMessage("Error writing file...");
        return;
    }
    SetImportDirectory(folder.c_str());
}

void EditScene::ShowListedScene(int32_t command)
{
    if (!project) return;
    for (NamedItem* item = project->scenes.first; item; item = item->next) {
        auto* listed = static_cast<Scene*>(item);
        // Scenes are matched by the menu id they carry, not by their position in the list; the
        // walk stops at the first match and an unknown id changes nothing.
        if (listed->menuId == command) {
            ShowOtherScene(listed);
            return;
        }
    }
}

void EditScene::StepScene(bool forward)
{
    if (!scene || !project) return;
    NamedItem* first = project->scenes.first;
    NamedItem* other = forward ? NextItemWrapped(first, static_cast<NamedItem*>(scene))
                               : PrevItemWrapped(first, static_cast<NamedItem*>(scene));
    // A null result leaves the current scene and the redraw flags as they were.
    if (!other) return;
    SetScene(static_cast<Scene*>(other));
    if (theFrame) theFrame->DrawMaterialWindow();
    redrawViews = true;
}
