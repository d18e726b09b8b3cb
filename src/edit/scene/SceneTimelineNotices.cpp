// The scene editor's answers to the timeline windows: the track window, the
// graph editor and the sound window send what the user clicked (a row, a
// frame, a range) and the editor changes the selection and the frame. A
// row's item arrives as the command's parameter; one that is not an item of
// the edited scene is ignored, since the row it came from may be stale.
#include "edit/scene/EditScene.h"

#include "anim/scene/Element.h"
#include "anim/scene/ElementKinds.h"
#include "anim/scene/FigureElement.h"
#include "anim/scene/PhonemeRef.h"
#include "anim/scene/Scene.h"
#include "anim/scene/UndoScene.h"
#include "anim/skeleton/Bone.h"
#include "anim/skeleton/Figure.h"
#include "anim/tracks/Controller.h"
#include "app/FrameWindow.h"
#include "app/GraphEditorWindow.h"
#include "dialogs/SoundDialogs.h"
#include "foundation/OSLayer.h"

#include <algorithm>
#include <memory>

namespace {

// The element the parameter names when it is one of the scene's.
Element* ElementOf(Scene* scene, intptr_t parameter)
{
    // The parameter is a bare address from a row, so it is returned only after Holds has confirmed
    // it for this scene.
    auto* element = reinterpret_cast<Element*>(parameter);
    return element && scene && scene->Holds(element) ? element : nullptr;
}

// The controller the parameter names when it belongs to an element of the scene.
Controller* ControllerOf(Scene* scene, intptr_t parameter)
{
    // Searches the scene's own controllers and compares addresses as integers. The parameter
    // itself is not dereferenced, which matters because the controller it once named may be gone.
    if (!parameter || !scene || !scene->root) return nullptr;
    struct Search {
        intptr_t wanted;
        Controller* found;
    } search{parameter, nullptr};
    Scene::ForEachElement(
        scene->root,
        [](Element* element, void* a, void*) -> int32_t {
            auto* s = static_cast<Search*>(a);
            // Once found is set, this condition keeps the controllers of further elements from
            // being scanned.
            for (Controller* c = element->controllers; c && !s->found; c = c->Next())
                if (reinterpret_cast<intptr_t>(c) == s->wanted) s->found = c;
            return 0;
        },
        &search, nullptr);
    return search.found;
}

// The folder row the parameter names when an element of the scene holds it.
ChannelGroup* FolderRowOf(Scene* scene, intptr_t parameter)
{
    if (!parameter || !scene || !scene->root) return nullptr;
    struct Search {
        intptr_t wanted;
        ChannelGroup* found;
    } search{parameter, nullptr};
    Scene::ForEachElement(
        scene->root,
        [](Element* element, void* a, void*) -> int32_t {
            auto* s = static_cast<Search*>(a);
            // A folder row can sit in either list, so both are searched. The element keeps
            // ownership; the caller gets a borrowed pointer that rebuilding the groups may end.
            for (const auto* groups : {&element->channelGroups, &element->folderGroups})
                for (const auto& group : *groups)
                    if (reinterpret_cast<intptr_t>(group.get()) == s->wanted) s->found = group.get();
            return 0;
        },
        &search, nullptr);
    return search.found;
}

// The element's own instance wins over the figure it refers to; the result can be null, which
// SelectBonesButRoot checks.
Figure* PosedFigure(EFigure* element) { return element->instance ? element->instance.get() : element->figure; }

// Every bone of the figure element selected but the root.
void SelectBonesButRoot(EFigure* element)
{
    Figure* figure = PosedFigure(element);
    if (!figure || !figure->root) return;
    // The order matters: the first call selects the root with everything below it, the second
    // takes the root alone out again. Swapped, the root would end up selected.
    figure->root->SetSelected(true, true, false);
    figure->root->SetSelected(false, false, false);
}

// Sets the mark of every clear bone of every figure element, then clears the
// clicked bone's again, so the clicked bone alone ends clear.
void MarkAllBonesBut(Scene* scene, EFigure* clicked, Bone* bone)
{
    Scene::ForEachElement(
        scene->root,
        [](Element* element, void*, void*) -> int32_t {
            if (element->kind != ELEMENT_FIGURE) return 0;
            auto* figureElement = static_cast<EFigure*>(element);
            figureElement->ForEachInstanceBone(EFigure::SetBoneFlag, figureElement, nullptr);
            return 0;
        },
        nullptr, nullptr);
    // ToggleBoneFlag flips the mark, so it is called only when the mark is set; on a clear bone it
    // would set it.
    if (bone->inactive) clicked->ToggleBoneFlag(bone);
}

}  // namespace

bool EditScene::HandleTimelineNotice(int32_t command, intptr_t parameter)
{
    // These tests depend on the numeric order of the command values. A command inside a range but
    // without a case below is still claimed: it reaches the default branch and returns true with
    // nothing changed.
    const bool rowNotice = (command >= CMD_TIMELINE_ROWS_CHANGED && command <= CMD_TIMELINE_FOLDER_ROW_RIGHT) ||
                           (command >= CMD_GRAPH_SHOW_ALL && command <= CMD_GRAPH_SECONDS) ||
                           (command >= CMD_GRAPH_JOINT_ROW_LEFT && command <= CMD_GRAPH_CHANNEL_ROW_RIGHT);
    if (!rowNotice) return false;
    // Passed on before the scene is checked, so these commands need no edited scene. They count as
    // handled even when there is no graph editor to receive them.
    if (command >= CMD_GRAPH_SHOW_ALL && command <= CMD_GRAPH_SECONDS) {
        if (NewTrackWindow* graph = theFrame ? theFrame->graphEditor() : nullptr)
            if (OS() && OS()->utils) OS()->utils->SendCommandTo(graph, command, parameter);
        return true;
    }
    if (!scene) return true;
    // The last test has no upper limit because rowNotice has already ended the graph range.
    const bool rowClick = (command >= CMD_TIMELINE_ITEM_ROW_LEFT && command <= CMD_TIMELINE_CHANNEL_ROW_RIGHT) ||
                          (command >= CMD_TIMELINE_FOLDER_ROW_LEFT && command <= CMD_TIMELINE_FOLDER_ROW_RIGHT) ||
                          command >= CMD_GRAPH_JOINT_ROW_LEFT;
    if (rowClick) {
        // Blanked before the parameter is checked, so a click on a stale row clears the old text
        // too.
        SetStatusLeft("%s", "");
        SetStatusRight("%s", "");
    }
    // A case that breaks goes on to the shared sync and redraw at the end; a case that returns
    // does its own refreshing or needs none.
    bool commonEnd = true;
    switch (command) {
    case CMD_TIMELINE_ROWS_CHANGED:
        scene->RebuildTrackRows();
        // A nonzero parameter redraws everything now; zero only sets flags for a later redraw.
        if (parameter) {
            if (theFrame) theFrame->RedrawAll();
            return true;
        }
        updateTimeline = redrawTrack = true;
        return true;
    case CMD_TIMELINE_SET_FRAME: {
        // Setting a frame drops the selected frame range, even when the frame stays the same. With
        // frame 12 current and 5 to 12 selected, a notice for 12 clears the range and skips the
        // block below.
        const bool rangeChanged = scene->SetSelectedFrameRange(-1, -1);
        if (rangeChanged) redrawTrack = true;
        const int32_t frame = static_cast<int32_t>(parameter);
        if (frame != scene->currentFrame) {
            // Runs while currentFrame still holds the old frame; SetCurrentFrame must come after
            // it.
            scene->UpdateAllControllers(false);
            scene->SetCurrentFrame(frame);
            UpdateBoneTrackBalls(false);
            redrawViews = updateTimeline = redrawTrack = redrawStatus = true;
        }
        if (redrawTrack) scene->SyncTrackRowSelection();
        return true;
    }
    case CMD_TIMELINE_ITEM_ROW_LEFT:
    case CMD_TIMELINE_ITEM_ROW_MIDDLE:
    case CMD_TIMELINE_ITEM_ROW_RIGHT: {
        Element* element = parameter ? ElementOf(scene, parameter) : nullptr;
        // Zero means the scene row, handled below, while a nonzero parameter that finds no element
        // is stale. Without this test a stale row would act on the whole scene.
        if (parameter && !element) return true;
        if (!element) {
            if (command == CMD_TIMELINE_ITEM_ROW_MIDDLE) scene->DeselectAll();
            else scene->SelectAll();
            break;
        }
        // The three buttons share one pattern in the row cases: left clears the selection and then
        // selects, right adds to it, and middle takes the clicked item out.
        if (command == CMD_TIMELINE_ITEM_ROW_LEFT) scene->ClearSelection(false);
        if (command == CMD_TIMELINE_ITEM_ROW_MIDDLE) {
            scene->sceneRowSelected = false;
            element->SetSelectedTree(false, false, true);
            break;
        }
        element->SetSelectedTree(true, false, true);
        if (element->kind == ELEMENT_FIGURE) SelectBonesButRoot(static_cast<EFigure*>(element));
        SetStatusLeft("element: %s", element->GetName());
        break;
    }
    case CMD_TIMELINE_JOINT_ROW_LEFT:
    case CMD_TIMELINE_JOINT_ROW_MIDDLE:
    case CMD_TIMELINE_JOINT_ROW_RIGHT:
    case CMD_GRAPH_JOINT_ROW_LEFT:
    case CMD_GRAPH_JOINT_ROW_MIDDLE:
    case CMD_GRAPH_JOINT_ROW_RIGHT: {
        Controller* controller = ControllerOf(scene, parameter);
        if (!controller) return true;
        Element* element = controller->element;
        Bone* bone = controller->bone;
        // Breaks instead of returning, so a controller without a bone still gets the shared sync
        // and redraw, though the selection is unchanged.
        if (!bone || !element) break;
        if (command == CMD_TIMELINE_JOINT_ROW_LEFT || command == CMD_GRAPH_JOINT_ROW_LEFT) scene->ClearSelection(false);
        if (command == CMD_TIMELINE_JOINT_ROW_MIDDLE || command == CMD_GRAPH_JOINT_ROW_MIDDLE) {
            scene->sceneRowSelected = false;
            // Only the channel and its bone are taken out; the element's own selection is left
            // alone.
            controller->Deselect();
            bone->SetSelected(false, false, true);
            break;
        }
        // The last argument is false here, unlike in the item rows, so the element is selected
        // without its channels and the next line adds just the clicked one.
        element->SetSelectedTree(true, false, false);
        controller->Select();
        bone->SetSelected(true, false, true);
        if (element->kind == ELEMENT_FIGURE) MarkAllBonesBut(scene, static_cast<EFigure*>(element), bone);
        SetStatusLeft("bone: %s.%s", element->GetName(), bone->GetName());
        break;
    }
    case CMD_TIMELINE_CHANNEL_ROW_LEFT:
    case CMD_TIMELINE_CHANNEL_ROW_MIDDLE:
    case CMD_TIMELINE_CHANNEL_ROW_RIGHT:
    case CMD_GRAPH_CHANNEL_ROW_LEFT:
    case CMD_GRAPH_CHANNEL_ROW_MIDDLE:
    case CMD_GRAPH_CHANNEL_ROW_RIGHT: {
        Controller* controller = ControllerOf(scene, parameter);
        if (!controller) return true;
        if (command == CMD_TIMELINE_CHANNEL_ROW_LEFT || command == CMD_GRAPH_CHANNEL_ROW_LEFT)
            scene->ClearSelection(false);
        if (command == CMD_TIMELINE_CHANNEL_ROW_MIDDLE || command == CMD_GRAPH_CHANNEL_ROW_MIDDLE) {
            scene->sceneRowSelected = false;
            controller->Deselect();
            break;
        }
        if (controller->element) controller->element->SetSelectedTree(true, false, false);
        controller->Select();
        if (controller->element) SetStatusLeft("element: %s", controller->element->GetName());
        break;
    }
    case CMD_TIMELINE_PRESS_DONE:
        scene->SyncTrackRowSelection();
        redrawTrackRows = true;
        return true;
    case CMD_TIMELINE_ROW_DOUBLE_CLICK: {
        Element* element = parameter ? ElementOf(scene, parameter) : nullptr;
        // As with the item rows, only a zero parameter stands for the scene; a stale one must not
        // open the scene's dialog.
        if (parameter && !element) return true;
        if (element)
            EditElementProperties(element);
        else
            EditSceneProperties();
        return true;
    }
    case CMD_TIMELINE_JOINT_DOUBLE_CLICK:
    case CMD_TIMELINE_CHANNEL_DOUBLE_CLICK: {
        Controller* controller = ControllerOf(scene, parameter);
        if (!controller) return true;
        EditRowKey(controller);
        return true;
    }
    case CMD_TIMELINE_SELECT_FRAMES: {
        const int32_t frame = static_cast<int32_t>(parameter);
        // The ends are put in order, since the click may lie on either side of the current frame.
        // With frame 30 current, a click at 12 selects 12 to 30 and one at 45 selects 30 to 45.
        scene->SetSelectedFrameRange(std::min(frame, scene->currentFrame), std::max(frame, scene->currentFrame));
        break;
    }
    case CMD_TIMELINE_FOLDER_ROW_LEFT:
    case CMD_TIMELINE_FOLDER_ROW_MIDDLE:
    case CMD_TIMELINE_FOLDER_ROW_RIGHT: {
        ChannelGroup* row = FolderRowOf(scene, parameter);
        if (!row || !row->element) return true;
        // Relies on the left, middle and right folder commands directly following
        // CMD_TIMELINE_SELECT_FRAMES, which makes the action 1, 2 or 3. Moving them in the enum
        // would break the test for 2 below.
        const int32_t action = command - CMD_TIMELINE_SELECT_FRAMES;
        if (command == CMD_TIMELINE_FOLDER_ROW_LEFT) scene->ClearSelection(false);
        if (row->tag == 1) {
            row->element->SelectFolder(row, action);
        } else if (row->tag == 2) {
            // Action 2 takes bones out, so it must not select the element on the way.
            if (action != 2) row->element->SetSelectedTree(true, false, false);
            if (row->element->kind == ELEMENT_FIGURE) static_cast<EFigure*>(row->element)->SelectBoneGroup(row, action);
        }
        break;
    }
    default: commonEnd = false; break;
    }
    if (commonEnd) {
        scene->SyncTrackRowSelection();
        redrawViews = updateTimeline = redrawTrack = true;
    }
    return true;
}

void EditScene::EditRowKey(Controller* controller)
{
    // The channel is selected and the track window drawn before a dialog opens, so the row already
    // shows as chosen while the dialog is up.
    if (!controller->selected) {
        controller->Select();
        scene->SyncTrackRowSelection();
        if (theFrame) theFrame->DrawTrackWindow();
    }
    Element* element = controller->element;
    // A phoneme reference covering the current frame takes precedence over the channel's key;
    // EditControllerKey runs only when there is none.
    PhonemeRef* reference =
        element ? element->FindPhonemeRefCovering(controller->GetName(), scene->currentFrame) : nullptr;
    if (!reference) {
        EditControllerKey(controller);
        scene->SyncTrackRowSelection();
        return;
    }
    // Built before the dialog can change the reference, and dropped unused unless the dialog
    // returns 1. A reference was found, so element is not null here.
    auto record = std::make_unique<UndoEditPhonemeRef>(scene, element, reference);
    PhonemeRef* edited = reference;
    if (RunEditPhonemeTrackDialog(project, scene, element, &edited, scene->currentFrame) == 1) {
        BeginUndo("edit phoneme controller");
        // The dialog gets the address of edited and can set it to null, which is recorded as a
        // deletion. Otherwise the state after the edit is captured from whatever edited now points
        // to.
        if (edited)
            record->CaptureAfter(edited);
        else
            record->isDelete = true;
        AddUndoRecord(std::move(record));
        EndUndo();
        scene->SetModified(true);
    }
    scene->SyncTrackRowSelection();
}
