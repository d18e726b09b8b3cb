// The figure editor's commands: the edit commands on bones and their objects,
// the figure list, the visibility toggles, the axis toggles and the figure's
// own menu, then the three refresh requests of the event.
#include "edit/figure/EditFigure.h"

#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDisplay.h"
#include "anim/skeleton/IKChain.h"
#include "anim/skeleton/NamedObjectCom.h"
#include "anim/skeleton/UndoFigure.h"
#include "app/FrameWindow.h"
#include "app/ItemMenus.h"
#include "app/ToolbarWindow.h"
#include "dialogs/DocumentDialogs.h"
#include "dialogs/FigureDialogs.h"
#include "dialogs/PickListDialogs.h"
#include "edit/base/HoverItem.h"
#include "foundation/Messages.h"
#include "foundation/OSLayer.h"
#include "model/ComRec.h"
#include "model/CylinderCom.h"
#include "model/EditingSettings.h"
#include "model/Project.h"
#include "model/SphereCom.h"
#include "model/UndoList.h"

#include <optional>
#include <algorithm>
#include <memory>
#include <vector>

namespace {

// Shows the message and answers false when the figure has no selected bone.
bool HasSelectedBones(Figure* figure, const char* message)
{
    // A null figure counts as having no selection, so callers may use the figure unchecked once
    // this answers true.
    if (figure && figure->CountSelectedBones() >= 1) return true;
    ShowMessage(message);
    return false;
}

// Compares addresses only and never reads through bone, so it can be asked about a bone that an
// undo step has already taken out of the tree. A null figure, root or bone gives false.
bool HoldsBone(Figure* figure, Bone* bone)
{
    if (!figure || !figure->root || !bone) return false;
    std::vector<Bone*> bones;
    Bone::CollectBones(bones, figure->root, false);
    return std::find(bones.begin(), bones.end(), bone) != bones.end();
}

bool HoldsComponent(Figure* figure, ComRec* component)
{
    return figure && figure->root && component && Bone::FindComponentOwner(figure->root, component);
}

// The copies of a template primitive for every selected bone but the root.
template <typename Kind>
int AddTemplateCopies(Figure* figure, Kind& shape, Figure::SelectedBoneFunction add)
{
    // The layer goes in before the dialog runs, so whatever the user sets there comes after it.
    shape.SetLayer(figure->GetNewItemLayer());
    // A cancelled dialog counts as zero copies, which makes the caller skip its refresh.
    if (shape.EditProperties(nullptr) != 1) return 0;
    // The template passed here is a local of the calling command and dies with it, so the add
    // function must not leave a bone holding this pointer.
    return figure->ForEachSelectedBone(figure->root, add, &shape);
}

}  // namespace

// Builds the text only; DeleteFigure shows it. For "Walker" with 2 references it first says "There
// are 2 references to this Figure.", then asks about "Walker" in quotes. With 0 references the
// first paragraph is left out, and a null name leaves the quotes empty.
std::string EditFigure::DeleteFigureQuestion(const char* name, int32_t references)
{
    std::string text;
    if (references > 0)
        text = "There are " + std::to_string(references) + " references to this Figure.\n\n";
    text += "Are you sure you want to delete:\n\n\"";
    text += name ? name : "";
    text += "\"";
    return text;
}

void EditFigure::DeleteFigure()
{
    // Everything below the question assumes both pointers, and nothing is changed until the user
    // has confirmed.
    if (!project || !figure) return;
    bool ask = false;
    const int32_t references = project->CountReferences(figure, &ask);
    if (AskOKCancel(DeleteFigureQuestion(figure->GetName(), references).c_str()) != 1) return;
    // Nothing may point into the figure once it is gone.
    ClearHighlight();
    hover->Clear();
    // The member is cleared before the removal so that the editor no longer names the figure while
    // the project lets go of it. The delete depends on RemoveFigure succeeding, since otherwise
    // the project would still list a freed figure.
    Figure* doomed = figure;
    figure = nullptr;
    if (project->RemoveFigure(doomed)) delete doomed;
    // Read after the removal, so this is the project's choice of successor. If there is none, an
    // empty figure is made and marked untouched, which lets ImportFigures discard it again when
    // real figures arrive.
    auto* next = static_cast<Figure*>(project->currentFigure);
    if (!next) {
        next = static_cast<Figure*>(project->NewFigure());
        if (next) next->untouched = true;
    }
    SetFigure(next);
    // The undo steps belong to work on the deleted figure, so they are dropped rather than
    // replayed on its successor.
    ClearUndo();
    project->modified = true;
    project->autosavePending = true;
    redrawViews = true;
}

// Works out the weight displays afresh from what the figure still holds, instead of trusting the
// state from before the undo step. At most one of the two displays ends up on: weights for a
// painted object, influence for any other object, neither without an object.
void EditFigure::RederiveWeightState()
{
    // Undo and Redo may have taken the weight bone or object out.
    if (weightBone && !HoldsBone(figure, weightBone)) weightBone = nullptr;
    // Must come before the cast and the Select call below, which read through the pointer.
    if (weightObject && !HoldsComponent(figure, weightObject)) weightObject = nullptr;
    brushShown = false;
    FigureDisplay.influenceDisplay = FigureDisplay.weightDisplay = false;
    // The highlight is taken off while the pointer is still known; once it is null, nothing here
    // could reach the bone to unmark it.
    auto forgetBone = [this] {
        if (weightBone) weightBone->SetHighlighted(false);
        weightBone = nullptr;
    };
    // A null weightObject simply casts to null, so the test for no object can follow.
    auto* named = dynamic_cast<NamedObjectCom*>(weightObject);
    if (!weightObject) {
        forgetBone();
    } else if (named && named->skinningMode == SKINNING_PAINTED) {
        FigureDisplay.weightDisplay = true;
        weightObject->Select();
        // The brush needs a painted object and a bone that weights it. A bone without weights on
        // this object is forgotten, and the brush stays hidden.
        if (weightBone && named->IsWeightedByBone(weightBone)) brushShown = true;
        else forgetBone();
    } else {
        FigureDisplay.influenceDisplay = true;
        forgetBone();
    }
}

bool EditFigure::HandleFigureCommand(int32_t command, intptr_t parameter, ViewPane* pane)
{
    // Ids in this range belong to the figure list, one per figure, and the base id itself is
    // excluded. The command counts as handled even when no figure carries the id, so it never
    // falls through to the switch.
    if (command >= kFigureMenuIdBase + 1 && command <= CMD_FIGURE_ITEM_LAST) {
        if (!project) return true;
        for (NamedItem* item = project->figures.first; item; item = item->next) {
            auto* candidate = static_cast<Figure*>(item);
            if (candidate->menuId != command) continue;
            SetFigure(candidate);
            ClearHighlight();
            brushShown = false;
            FigureDisplay.influenceDisplay = FigureDisplay.weightDisplay = false;
            redrawViews = true;
            break;
        }
        return true;
    }

    switch (command) {
    case CMD_EDIT_CUT:
    case CMD_EDIT_DELETE: {
        if (!figure) return true;
        ClearHighlight();
        BeginUndo("delete bones/objects");
        // Bones go first, then the selected components still left. Both calls run in the same undo
        // step, and the sum decides whether matrices and views need refreshing, so 0 bones and 3
        // objects still refresh.
        const int bones = figure->DeleteSelectedBones();
        const int objects = figure->DeleteSelectedComponents();
        if (bones + objects > 0) {
            figure->UpdateBoneMatrices();
            SetScreenFlag(true);
            redrawViews = true;
        }
        EndUndo();
        return true;
    }
    // Answered as handled so that these commands don't reach the base editor.
    case CMD_EDIT_COPY:
    case CMD_EDIT_PASTE: return true;
    case CMD_EDIT_SELECT_ALL:
        if (!figure || !figure->root) return true;
        figure->allSelected = true;
        if (figure->root->SetSelected(true, true, true) > 0) redrawViews = true;
        return true;
    case CMD_EDIT_UNDO:
    case CMD_EDIT_REDO:
        // Undo and Redo may free what the hover item names.
        ClearHighlight();
        hover->Clear();
        // The argument is true for Redo and false for Undo. The weight state can be rederived only
        // afterwards, when the tree has its final shape.
        UndoRedoCommand(command == CMD_EDIT_REDO);
        RederiveWeightState();
        redrawViews = true;
        return true;
    case CMD_EDIT_HIDE:
        if (figure && figure->HideSelected() > 0) {
            // What was just hidden is also deselected, so the next command on the selection can't
            // change items the user no longer sees.
            figure->DeselectAll();
            redrawViews = true;
        }
        return true;
    case CMD_EDIT_SHOW_ALL:
        if (figure && figure->UnhideAll() > 0) redrawViews = true;
        return true;
    case CMD_EDIT_DESELECT_ALL:
        if (figure && figure->DeselectAll() > 0) {
            ClearHighlight();
            FigureDisplay.influenceDisplay = FigureDisplay.weightDisplay = false;
            brushShown = false;
            redrawViews = true;
        }
        return true;
    case CMD_ITEM_PREVIOUS:
    case CMD_ITEM_NEXT: {
        if (!project) return true;
        auto* head = static_cast<Figure*>(project->figures.first);
        // Wraps round at either end of the list.
        Figure* next = command == CMD_ITEM_PREVIOUS ? PrevItemWrapped(head, figure) : NextItemWrapped(head, figure);
        if (next) SetFigure(next);
        if (theFrame) theFrame->DrawMaterialWindow();
        redrawViews = true;
        return true;
    }
    case CMD_OPTIONS_SHOW_DEFAULT_POSE:
        // The base editor handles the option first, then the pose is rebuilt in order: joint
        // angles, the object references that follow the bones, and the skins last.
        HandleBaseCommand(command, parameter, pane);
        if (figure && figure->root) {
            Bone::ResetJointAngles(figure->root, JointResetUsesDefaultAngles);
            Bone::UpdateObjectReferences(figure->root);
            figure->RefreshSkins();
        }
        redrawViews = true;
        return true;
    case CMD_OPTIONS_NEW_JOINT_LIMITS:
        BeginUndo("edit default angles");
        RunBoneDefaultDialog(figure);
        redrawViews = true;
        EndUndo();
        return true;
    case CMD_BUILD_ADD_OBJECT: {
        if (!HasSelectedBones(figure, "You first must select the bone which will own the the Object.")) return true;
        Object* object = nullptr;
        // The object is picked before the undo step opens, so cancelling can return at once
        // without an EndUndo.
        if (RunGetObjectDialog(project, &object) != 1 || !object) return true;
        BeginUndo("add object");
        if (figure->AddObjectToSelectedBones(object) > 0) {
            Bone::UpdateObjectReferences(figure->root);
            figure->RefreshSkins();
            SetScreenFlag(true);
            redrawViews = true;
        }
        EndUndo();
        return true;
    }
    case CMD_BUILD_ADD_CYLINDER:
    case CMD_BUILD_ADD_SPHERE: {
        const bool cylinder = command == CMD_BUILD_ADD_CYLINDER;
        if (!HasSelectedBones(figure, cylinder ? "You first must select the bone which will own the the Cylinder."
                                               : "You first must select the bone which will own the the Sphere."))
            return true;
        // Here the step opens before the dialog, which runs inside AddTemplateCopies. A cancel
        // therefore has to run on to EndUndo below; an early return would leave the step open.
        BeginUndo(cylinder ? "add cylinder" : "add sphere");
        int added = 0;
        if (cylinder) {
            CylinderCom shape;
            shape.SetName("cylinder");
            added = AddTemplateCopies(figure, shape, &Figure::AddCylinderToBone);
        } else {
            SphereCom shape;
            shape.SetName("sphere");
            added = AddTemplateCopies(figure, shape, &Figure::AddSphereToBone);
        }
        if (added > 0) {
            RecomputeFigure();
            SetScreenFlag(true);
            redrawViews = true;
        }
        EndUndo();
        return true;
    }
    case CMD_BUILD_JOINT_LIMITS: {
        Bone* bone = figure ? figure->FindFirstSelectedBone() : nullptr;
        if (!bone) return true;
        // Made before the dialog because it must hold the bone as it was; CaptureAfter adds the
        // edited state. On cancel the record is never handed over and frees itself.
        auto record = std::make_unique<UndoEditBone>(figure, bone);
        BeginUndo("edit bone settings");
        bool nameChanged = false;
        if (RunBoneDialog(project, bone, figure, nullptr, &nameChanged, false) == 1) {
            record->CaptureAfter(bone, nameChanged);
            AddUndoRecord(std::move(record));
            SetScreenFlag(true);
            redrawViews = true;
        }
        EndUndo();
        return true;
    }
    case CMD_BUILD_INSERT_BONE: {
        Bone* bone = figure ? figure->FindFirstSelectedBone() : nullptr;
        if (!bone) return true;
        std::string name;
        float length = 10.0f;
        bool asParent = false;
        if (RunInsertBoneDialog(figure, bone, &name, &length, &asParent) != 1) return true;
        BeginUndo("insert bone");
        // The new bone belongs to this command until InsertBone succeeds; on failure it is deleted
        // here. BeginUndo has to come first, because the insertion is given the active undo list.
        auto* added = new Bone(name.c_str());
        added->SetLength(length);
        if (figure->InsertBone(bone, added, asParent, figure->GetActiveUndoList())) {
            RecomputeFigure();
            SetScreenFlag(true);
            redrawViews = true;
        } else {
            delete added;
        }
        EndUndo();
        return true;
    }
    case CMD_BUILD_WEIGHT_BRUSH:
        if (RunBoneWeightBrushDialog() == 1) redrawViews = true;
        return true;
    case CMD_BUILD_MIRROR_BONES:
        if (!HasSelectedBones(figure, "No bones selected.")) return true;
        BeginUndo("mirror bones");
        if (figure->MirrorSelectedBones() > 0) {
            RecomputeFigure();
            SetScreenFlag(true);
            redrawViews = true;
        }
        EndUndo();
        return true;
    case CMD_BUILD_ADD_IK_CHAIN: {
        if (!figure) return true;
        std::vector<Bone*> bones;
        Bone::CollectBones(bones, figure->root, true);
        // Two nulls of padding make bones[0] and bones[1] valid however few bones were collected.
        // One bone A gives the pair (A, null), and none gives (null, null).
        bones.push_back(nullptr);
        bones.push_back(nullptr);
        auto* chain = new IKChain(figure->NewIKChainName().c_str());
        chain->SetBones(figure, bones[0], bones[1], false);
        bool deletePressed = false;
        // Until AddIKChain the chain is owned here, so both a cancel and the dialog's delete
        // button free it. No undo step is open yet, which makes the direct return possible.
        if (RunEditIKChainDialog(figure, chain, nullptr, &deletePressed) != 1 || deletePressed) {
            delete chain;
            return true;
        }
        figure->AddIKChain(chain);
        BeginUndo("add IK chain");
        AddUndoRecord(std::make_unique<UndoAddIKChain>(chain, false));
        EndUndo();
        if (project) project->UpdateIKChains();
        SetScreenFlag(true);
        redrawViews = true;
        return true;
    }
    case CMD_APPLY_MATERIAL:
        if (!figure) return true;
        BeginUndo("apply material");
        // For this command the parameter carries a Material pointer packed into an integer.
        if (figure->SetMaterialOfSelected(reinterpret_cast<Material*>(parameter)) > 0) {
            SetScreenFlag(true);
            redrawViews = true;
        }
        EndUndo();
        return true;
    case CMD_FIGURE_NEW:
        if (project) {
            if (auto* made = static_cast<Figure*>(project->NewFigure())) {
                SetFigure(made);
                project->modified = true;
                project->autosavePending = true;
                // The properties dialog is requested by a command sent to the frame window, so it
                // opens through the CMD_FIGURE_PROPERTIES case below, with the new figure already
                // being edited.
                if (OS() && OS()->utils) OS()->utils->SendCommandTo(theFrame, CMD_FIGURE_PROPERTIES, 0);
            }
        }
        redrawViews = true;
        return true;
    case CMD_FIGURE_DELETE: DeleteFigure(); return true;
    case CMD_FIGURE_IMPORT: ImportFigureCommand(); return true;
    case CMD_FIGURE_EXPORT: ExportFigureCommand(); return true;
    case CMD_FIGURE_PROPERTIES: {
        if (!figure || !project) return true;
        std::string name;
        std::optional<std::string> folder;
        if (RunFigureDialog(figure, &name, &folder) != 1) return true;
        // An empty or unchanged name skips the rename, and the figure is set again only if the
        // project accepted the new name.
        if (!name.empty() && name != figure->GetName() && project->RenameFigure(figure, name.c_str()))
            SetFigure(figure);
        // An unset folder means leave it alone, while a set one is applied even when it is empty.
        // The menu is rebuilt because its layout depends on the folders.
        if (folder) {
            figure->SetFolder(folder->c_str());
            RebuildFigureMenu(static_cast<EditableScreen*>(project->figures.first), figure);
        }
        SetScreenFlag(true);
        return true;
    }
    case CMD_FIGURE_ATTRIBUTES:
        if (figure && RunEditUserAttributeDialog(&figure->attributes, "Figure", figure->GetName()) == 1) {
            SetScreenFlag(true);
            redrawViews = true;
        }
        return true;
    default: return HandleAnimationCommand(command, parameter, pane);
    }
}

// Figure commands get the first chance, and the base editor receives what they decline. Handlers
// only raise refresh flags, which are acted on once at the end, so a command that sets several
// costs one pass.
int32_t EditFigure::HandleCommand(WinEvent* event, ViewPane* pane)
{
    if (!event) return 0;
    int32_t result = 1;
    switch (event->kind) {
    case WE_MOUSE_MOVE:
        // The brush is drawn at the stored cursor, so each move needs a redraw while it shows. The
        // base editor still gets the move afterwards.
        if (brushShown) {
            cursorX = event->code;
            cursorY = static_cast<int32_t>(event->extra);
            redrawViews = true;
        }
        result = EditKx::HandleCommand(event, pane);
        break;
    case WE_COMMAND:
        if (!HandleFigureCommand(event->code, event->extra, pane)) result = EditKx::HandleCommand(event, pane);
        break;
    default: result = EditKx::HandleCommand(event, pane); break;
    }
    ApplyRefreshFlags();
    return result;
}
