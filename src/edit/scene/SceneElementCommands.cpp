// The scene editor's element commands: adding objects, figures, lights,
// cameras, targets, placed sequences and sound references; Face Target;
// hiding and showing; deleting, copying and pasting elements.
#include "edit/scene/EditScene.h"

#include "anim/scene/Clipboards.h"
#include "anim/scene/Element.h"
#include "anim/scene/ElementKinds.h"
#include "anim/scene/FigureElement.h"
#include "anim/scene/ObjectElement.h"
#include "anim/scene/Scene.h"
#include "anim/scene/SceneServices.h"
#include "anim/scene/Sequence.h"
#include "anim/scene/UndoScene.h"
#include "anim/scene/UndoSound.h"
#include "app/FrameWindow.h"
#include "app/Settings.h"
#include "app/SoundWindow.h"
#include "dialogs/ElementDialogs.h"
#include "dialogs/LightDialogs.h"
#include "dialogs/PickListDialogs.h"
#include "dialogs/SoundDialogs.h"
#include "foundation/Messages.h"
#include "model/Project.h"

#include <algorithm>
#include <memory>

namespace {

// Adds, hides, deletes, copies and pastes the elements of a scene, and places sequences and sounds
// in it. HandleElementCommand picks the method for an id. The add commands mostly ask their dialog
// first and open an undo step only after it is accepted; AddPlainElementCommand opens the step and
// adds the element before its dialog, so it has to take both back on Cancel. After a change the
// scene is brought up to date, and the raised redraw flags are acted on when the event ends.
constexpr int kDialogOK = 1;

}  // namespace

// True reports that the id belongs here, even when the command found nothing to do. False lets
// HandleSceneCommand go on to its other handlers.
bool EditScene::HandleElementCommand(int32_t command)
{
    switch (command) {
    case CMD_BUILD_ADD_OBJECT: AddObjectElementCommand(); return true;
    case CMD_BUILD_ADD_FIGURE: AddFigureElementCommand(); return true;
    case CMD_BUILD_ADD_SEQUENCE: AddSequenceCommand(); return true;
    case CMD_BUILD_ADD_LIGHT:
    case CMD_BUILD_ADD_CAMERA:
    case CMD_BUILD_ADD_TARGET: AddPlainElementCommand(command); return true;
    case CMD_BUILD_FACE_TARGET: StartFaceTarget(); return true;
    case CMD_BUILD_ADD_SOUND: AddSoundReferenceCommand(); return true;
    case CMD_EDIT_HIDE: HideSelectedElements(); return true;
    case CMD_EDIT_SHOW_ALL: ShowAllElements(); return true;
    case CMD_EDIT_DELETE_ELEMENTS: DeleteSelectedElements(); return true;
    case CMD_EDIT_COPY_SPECIAL: CopySelectedElements(); return true;
    case CMD_EDIT_PASTE_SPECIAL: PasteElements(); return true;
    default: return false;
    }
}

// Both the scene and the element must exist. The old selection is cleared first, or the new
// element would merely join it.
void EditScene::SelectOnlyNewElement(Element* element)
{
    scene->ClearSelection(false);
    element->SetSelectedTree(true, false, true);
}

// The caller must have made sure that there is a scene. Rows are rebuilt before the flags are
// acted on, so the redraw shows the new elements.
void EditScene::AfterElementsChanged()
{
    scene->RebuildTrackRows();
    SetScreenFlag(true);
    redrawViews = updateTimeline = redrawTrack = true;
}

void EditScene::SetFrameCountRecorded(int32_t count)
{
    // Only the frame count is to come back with undo: the record keeps no
    // name or folder of the scene.
    auto record = std::make_unique<UndoEditScene>(scene);
    // The record is created before this call and captures the result after it, so it spans the
    // change. Call this with an undo step open, as AddSequenceCommand does.
    scene->SetFrameCount(count);
    record->CaptureAfter(scene, false, false);
    record->nameBefore.clear();
    record->folderBefore.clear();
    AddUndoRecord(std::move(record));
}

void EditScene::AddObjectElementCommand()
{
    if (!scene) return;
    Object* object = nullptr;
    // The dialog comes before BeginUndo, so Cancel, or OK with no object chosen, leaves no step
    // behind.
    if (RunGetObjectDialog(project, &object) != kDialogOK || !object) return;
    BeginUndo("add object");
    EObject* element = scene->AddObjectElement(object);
    EndUndo();
    // The undo step covers just the addition. Resolving the reference, selecting the element and
    // creating morph controllers all follow after it is closed.
    element->ResolveReference(project);
    SelectOnlyNewElement(element);
    scene->CreateMorphControllers();
    AfterElementsChanged();
}

void EditScene::AddFigureElementCommand()
{
    if (!scene) return;
    Figure* figure = nullptr;
    if (RunGetFigureDialog(project, &figure) != kDialogOK || !figure) return;
    BeginUndo("add figure");
    EFigure* element = scene->AddFigureElement(figure);
    EndUndo();
    // The reference is resolved before the IK controllers are bound and the instance is refreshed;
    // the scene is evaluated last, when the figure is complete.
    element->ResolveFigureReference(project);
    element->BindIKControllers(project);
    element->RefreshInstance();
    SelectOnlyNewElement(element);
    scene->EvaluateAtFrame(scene->GetCurrentFrame());
    AfterElementsChanged();
}

void EditScene::AddSequenceCommand()
{
    if (!scene) return;
    Sequence* sequence = nullptr;
    if (RunGetSequenceDialog(project, &sequence) != kDialogOK || !sequence) return;
    Element* selected = scene->GetFirstSelectedFigureElement();
    // Exactly one element may be selected, and it must be a figure: a figure and a light together
    // are refused. The test of the kind is also what makes the cast below valid.
    if (!selected || selected->kind != ELEMENT_FIGURE || scene->CollectSelectedElements().size() != 1) {
        ShowMessage("Must select one figure");
        return;
    }
    auto* figure = static_cast<EFigure*>(selected);
    const int32_t start = scene->GetCurrentFrame();
    // The end is the last frame covered, inclusive: a sequence of 20 frames placed at frame 10
    // ends at 10 + 20 - 1 = 29.
    const int32_t end = start + sequence->GetFrameCount() - 1;
    // This call, with false as its third argument, finds out whether there is a conflict. The same
    // call with true does the conversion later, after the user has agreed and inside the undo
    // step.
    const bool conflict = figure->RemoveSequenceReferencesInRange(start, end, false, true, sequence) > 0;
    // Frames count from 0, so a scene of 30 frames ends at 29. An end of 29 fits; an end of 30
    // needs the scene extended to 31 frames.
    const bool extend = end >= scene->GetFrameCount();
    // A length that is not allowed ends the command before any question is put. The sum is made in
    // 64 bits so that adding 1 cannot overflow.
    if (extend && !FrameCountAllowed(int64_t(end) + 1, "scene")) return;
    if (conflict && AskOKCancel("This Sequence conflicts with one or more Sequences.\nDo you want to convert those "
                                "Sequences into\nKeys and then add this Sequence?") != kDialogOK)
        return;
    if (extend && AskOKCancel2("Paste extends past end of Scene.", "Do you want to extend the Scene to make room?") !=
                      kDialogOK)
        return;
    // The conversion, the longer scene and the placement are one step, so
    // that undo never leaves a record outside an open operation.
    BeginUndo("add sequence");
    if (conflict) figure->RemoveSequenceReferencesInRange(start, end, true, true, sequence);
    if (extend) SetFrameCountRecorded(end + 1);
    // The placement writes into the joint channels: each is recorded.
    std::vector<std::unique_ptr<UndoEditController>> channels;
    // Snapshots are taken after the conversion and the extension but before the placement, so they
    // hold the state the placement starts from. They cover the joint controllers and are skipped
    // when nothing is being recorded.
    if (scene->RecordingList())
        for (Controller* c = figure->controllers; c; c = c->Next())
            if (c->isBoneJoint)
                channels.push_back(std::make_unique<UndoEditController>(scene, figure, c, c->fullName.c_str()));
    auto record = scene->RecordingList() ? std::make_unique<UndoEditElement>(scene, figure) : nullptr;
    figure->AddSequenceReference(sequence, start);
    // References are resolved before CaptureAfter, so the recorded outcome includes what resolving
    // changes.
    scene->ResolveSequenceReferences(project);
    if (record) {
        record->CaptureAfter(figure);
        AddUndoRecord(std::move(record));
    }
    for (auto& channel : channels) {
        channel->CaptureAfter();
        AddUndoRecord(std::move(channel));
    }
    EndUndo();
    // With the step closed, the controllers are updated before the scene is evaluated at the
    // current frame, and the rows are refreshed last.
    scene->UpdateAllControllers(false);
    scene->SyncTrackRowSelection();
    scene->EvaluateAtFrame(scene->GetCurrentFrame());
    scene->RefreshRows();
    SetScreenFlag(true);
    redrawViews = updateTimeline = redrawTrack = true;
}

// The element is already in the scene and selected when its dialog opens, so the dialog edits it
// in place. The undo step stays open across the dialog and the follow-up work.
void EditScene::AddPlainElementCommand(int32_t command)
{
    if (!scene) return;
    scene->ClearSelection(false);
    Element* element = nullptr;
    const char* step = nullptr;
    if (command == CMD_BUILD_ADD_LIGHT) {
        element = new Light();
        element->SetPosition(Point3{0.0f, 200.0f, 0.0f});
        step = "add light";
    } else if (command == CMD_BUILD_ADD_CAMERA) {
        auto* camera = new Camera();
        camera->fieldOfView = 60.0f;
        Quaternion turned;
        turned.FromAnglesZXY(0.0f, 180.0f, 0.0f);
        camera->SetOrientationValue(turned);
        element = camera;
        step = "add camera";
    } else {
        element = new Target();
        step = "add target";
    }
    element->SetSelectedTree(true, false, true);
    BeginUndo(step);
    scene->AddElement(element);
    ElementDialogContext context;
    context.project = project;
    context.scene = scene;
    context.animate = animate;
    // If the dialog renames the camera, this carries the new name over to the view binding, which
    // is looked up by the old name.
    context.renameViewCamera = [this](const char* oldName, const char* newName) {
        RenameViewBinding(oldName, newName);
    };
    int result = 0;
    if (command == CMD_BUILD_ADD_LIGHT) result = RunLightDialog(static_cast<Light*>(element), context);
    else if (command == CMD_BUILD_ADD_CAMERA) result = RunCameraDialog(static_cast<Camera*>(element), context);
    else result = RunTargetDialog(element, context);
    if (result != kDialogOK) {
        // Neither the scene nor its history keeps a trace: the recorded
        // addition is taken back and dropped.
        scene->DeleteElement(element);
        EndUndo();
        UndoAndDiscard();
        redrawViews = updateTimeline = redrawTrack = true;
        return;
    }
    // The active camera may be one that was there before, not the new one. If it has no "active"
    // controller it is keyed at the start, while the undo step is still open.
    if (command == CMD_BUILD_ADD_CAMERA)
        if (Camera* active = scene->GetActiveCamera(); active && !active->FindController("active"))
            active->KeyActiveAtStart();
    scene->RebuildTrackRows();
    // A target skips both this evaluation and the rebuilding of the other views below; lights and
    // cameras get both.
    if (command != CMD_BUILD_ADD_TARGET) scene->EvaluateAtFrame(scene->GetCurrentFrame());
    SetScreenFlag(true);
    if (command != CMD_BUILD_ADD_TARGET) RebuildOtherViews();
    EndUndo();
    redrawViews = updateTimeline = redrawTrack = true;
}

void EditScene::StartFaceTarget()
{
    if (!scene || scene->CollectSelectedElements().empty()) {
        ShowMessage("Select elements to orient first");
        return;
    }
    // Nothing is turned yet. This arms the pick and prompts for the target, and the status window
    // is drawn at once so that the prompt shows without waiting for a refresh.
    faceTargetPick = 1;
    SetStatusLeft("Select Target Element:");
    SetStatusRight("%s", "");
    if (theFrame) theFrame->DrawStatusWindow();
}

void EditScene::AddSoundReferenceCommand()
{
    if (!scene) return;
    const std::string name = scene->soundList.MakeUniqueName("sound");
    // The sound starts at the current frame, and a rate of 30 stands in when there is no project.
    // Until it is accepted the reference belongs to this pointer, so leaving early frees it.
    auto reference = std::make_unique<SoundEl>(name.c_str(), scene->GetCurrentFrame(), project ? project->frameRate : 30);
    // The reference is not in the scene yet: Delete in its dialog means it is
    // never added, the same as Cancel.
    bool deleteRequested = false;
    if (RunEditSoundRefDialog(project, reference.get(), scene, &deleteRequested) != kDialogOK || deleteRequested)
        return;
    // Ownership goes to the scene here; the plain pointer is kept for the undo record.
    SoundEl* added = reference.release();
    scene->AddSoundRef(added);
    scene->BindSoundsAndLipSync(project);
    scene->UpdateSoundWindow();
    BeginUndo("add sound reference");
    // The null first state stands for a reference that did not exist before the step.
    auto record = std::make_unique<UndoEditSoundRef>(scene, nullptr);
    record->CaptureAfter(added);
    AddUndoRecord(std::move(record));
    EndUndo();
    ShowSounds();
    if (theFrame) {
        if (SoundWindow* window = theFrame->sound()) window->Layout();
        if (theSettings.floatTimeTrack) theFrame->UpdateFloatingWindow(project);
    }
    redrawTrack = redrawSoundWindow = true;
    SetScreenFlag(true);
}

void EditScene::HideSelectedElements()
{
    // A count of zero means that nothing was hidden, and the selection is then left alone.
    if (!scene || scene->root->HideSelected() == 0) return;
    // Hidden elements must not stay selected, or the next Delete or Copy would act on things the
    // user cannot see.
    scene->ClearSelection(false);
    scene->SyncTrackRowSelection();
    redrawViews = updateTimeline = redrawTrack = true;
}

void EditScene::ShowAllElements()
{
    if (scene && scene->root->UnhideAll() > 0) redrawViews = true;
}

void EditScene::DeleteSelectedElements()
{
    if (!scene) return;
    // Children come before their parents.
    const std::vector<Element*> doomed = scene->CollectSelectedElements();
    // An empty selection returns before BeginUndo, so no empty step enters the history.
    if (doomed.empty()) return;
    BeginUndo("delete");
    for (Element* element : doomed) {
        // A child whose parent goes too leaves with the parent's subtree, so
        // that undo brings the subtree back whole, the child under its parent.
        bool withParent = false;
        // The whole chain of ancestors is searched, not just the direct parent. If A holds B and B
        // holds C, with A and C selected but not B, then C is skipped because A takes it along.
        // Children come first in the list, so their chains are read before the ancestor is
        // deleted.
        for (Element* p = element->parent; p && !withParent; p = p->parent)
            withParent = std::find(doomed.begin(), doomed.end(), p) != doomed.end();
        if (!withParent) scene->DeleteElement(element);
    }
    EndUndo();
    scene->EvaluateAtFrame(scene->GetCurrentFrame());
    scene->SyncTrackRowSelection();
    RebuildOtherViews();
    // A pane may have been looking through a deleted camera or light, so the bindings are worked
    // out again once the deletions are done.
    RebindUserViews();
    SetScreenFlag(true);
    redrawViews = updateTimeline = redrawTrack = true;
}

void EditScene::CopySelectedElements()
{
    if (!scene || !theElementClipboard) return;
    const std::vector<Element*> chosen = scene->CollectSelectedElements();
    if (chosen.empty()) return;
    // Copying leaves the scene as it is, so there is no undo step and no redraw.
    theElementClipboard->CopyElements(scene, chosen.data(), int32_t(chosen.size()));
}

void EditScene::PasteElements()
{
    if (!scene || !theElementClipboard || !theElementClipboard->HasContents()) return;
    BeginUndo("paste elements");
    // Clearing first means that the pasted clones alone are selected at the end.
    scene->ClearSelection(false);
    for (int32_t i = 0; i < theElementClipboard->count; i++) {
        Element* copied = theElementClipboard->GetElement(i);
        if (!copied) continue;
        // The clipboard keeps its own elements and a clone goes into the scene, so the same
        // contents can be pasted again.
        auto* clone = static_cast<Element*>(copied->Clone());
        if (!clone) continue;
        clone->CopyPlacementFrom(copied);
        // The clone must not carry the number of the camera it was copied from, so it is reset
        // before the element is added.
        if (clone->kind == ELEMENT_CAMERA) static_cast<Camera*>(clone)->cameraNumber = 0;
        if (clone->kind == ELEMENT_FIGURE) clone->ResolveFigureReference(project);
        scene->AddElement(clone);
        clone->Select();
    }
    EndUndo();
    // References are resolved across the scene once all the clones are in it, and before the
    // evaluation that follows.
    scene->ResolveFigureReferences(project);
    scene->EvaluateAtFrame(scene->GetCurrentFrame());
    scene->RebuildTrackRows();
    RebuildOtherViews();
    RebindUserViews();
    SetScreenFlag(true);
    redrawViews = updateTimeline = redrawTrack = true;
}
