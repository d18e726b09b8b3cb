// The figure editor's pointer and key input: the hover pick with its status
// text, the press table of the tools, the edit dialogs of a double click and
// the editor's own keys.
#include "edit/figure/EditFigure.h"

#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDisplay.h"
#include "anim/skeleton/IKChain.h"
#include "anim/skeleton/NamedObjectCom.h"
#include "anim/skeleton/UndoFigure.h"
#include "app/AppState.h"
#include "dialogs/FigureDialogs.h"
#include "edit/base/HoverItem.h"
#include "edit/base/ViewPane.h"
#include "foundation/KeyState.h"
#include "foundation/OSLayer.h"
#include "model/ComRec.h"
#include "model/EditingSettings.h"
#include "model/Project.h"
#include "model/UndoList.h"

#include <memory>

// Turns keys, pointer moves, presses and double clicks in the figure editor into commands, hover
// picks, tool drags and edit dialogs. A key goes through the command lookup first and reaches the
// EditKx base when the lookup answers 0; in widget mode, moves and presses go straight to the
// base. Presses are dispatched on mode and tool, while double clicks act in mode 0 alone. The bone
// and chain dialogs build their undo record before the dialog opens, so that it can be completed
// with the new state once the dialog is accepted.
int32_t FigureKeyCommand(int32_t mode, int32_t key)
{
    // Mode 2 has its own short table and returns before the main one. A lower-case 'n' gives -1,
    // which KeyPress swallows without sending a command, while 'B' gives 0 here and goes on to the
    // base.
    if (mode == 2) {
        if (key == 'n') return -1;
        if (key == 's') return CMD_TOOL_NON_UNIFORM_SCALE;
        return 0;
    }
    // The match is case-sensitive: 'B' flips the bones, but 'b' falls to the default and gives 0.
    switch (key) {
    case Ctrl('Q'): return CMD_OPTIONS_SHOW_DEFAULT_POSE;
    case 'B': return CMD_FLIP_SHOW_BONES;
    case 'E': return CMD_TOOL_EDIT_BONE;
    case 'I': return CMD_FLIP_SHOW_IK_CONTROLS;
    case 'J': return CMD_TOOL_ROTATE_JOINTS;
    case 'L': return CMD_TOOL_BONE_LENGTH;
    case 'N': return CMD_TOOL_ADD_BONES;
    case 'O': return CMD_FLIP_SHOW_OBJECTS;
    case 'R': return CMD_TOOL_ROTATE_BONE;
    case 'S': return CMD_TOOL_MULTI_BONE_SKIN;
    case 'X': return CMD_FLIP_SHOW_AXIS;
    default: return 0;
    }
}

bool EditFigure::KeyPress(ViewPane* pane, int32_t key, int32_t flags)
{
    const int32_t command = FigureKeyCommand(mode, key);
    if (command < 0) return true;
    if (command > 0) {
        // The key counts as handled even when there is no OS layer to send through, so the base
        // does not see it.
        if (OS() && OS()->utils) OS()->utils->SendCommandTo(nullptr, command, 0);
        return true;
    }
    return EditKx::KeyPress(pane, key, flags);
}

// ---- Hover -------------------------------------------------------------------------------

int32_t EditFigure::MouseMove(ViewPane* pane, int32_t x, int32_t y, int32_t held)
{
    const FigureHoverFilter& filter = ActiveFilter();
    // Tested before the position check, so the base receives repeated moves at one pixel too.
    if (widgetMode || !filter.Any()) return EditKx::MouseMove(pane, x, y, held);
    // Picking is skipped while the pointer stays on the same pixel.
    if (x == hoverX && y == hoverY) return 1;
    hoverX = x;
    hoverY = y;
    if (!figure || !pane) return 1;

    PickIdentity pick = PickBoneHover(pane, figure, x, y, filter.trackBallParts, filter.boneHandles, filter.bones,
                                      filter.selectedBonesOnly);
    // Objects come last, so a bone part under the pointer wins over an object there.
    if (pick.kind == PICK_NOTHING && filter.objects) {
        if (auto* object = dynamic_cast<ComRec*>(figure->PickObject(pane, x, y))) pick.SetComponent(object);
    }

    // An empty pick is handed on as well, which is how TakeHoverPick learns that the pointer has
    // left an item.
    if (TakeHoverPick(pick)) redrawViews = true;
    return 1;
}

PickIdentity EditKx::PickBoneHover(ViewPane* pane, Figure* figure, int32_t x, int32_t y, bool trackBallParts,
                                  bool handles, bool anyBone, bool selectedBonesOnly)
{
    // The tests run in the order trackball part, handle, bone, and the first hit wins, because the
    // later ones require the kind to be still PICK_NOTHING.
    PickIdentity pick;
    if (!figure || !pane) return pick;
    if (trackBallParts) {
        void* item = nullptr;
        int32_t id = 0, part = 0, sub = 0;
        if (PickItemAt(pane, x, y, kPickBoneHover, &item, &id, &part, &sub)) {
            // The item comes back untyped, so the cast to Animatable has to come before the
            // checked cast to Bone. Anything but a bone leaves the pick empty and the next tests
            // get their turn.
            if (Bone* bone = dynamic_cast<Bone*>(static_cast<Animatable*>(item)))
                pick.MakeBone(PICK_TRACKBALL_PART, bone, part);
        }
    }
    if (pick.kind == PICK_NOTHING && handles) {
        // Starts at 0, so a pick that leaves it unset fails the test for 3 or more.
        int kind = 0;
        if (Bone* bone = dynamic_cast<Bone*>(figure->PickBoneOrObject(pane, x, y, &kind)); bone && kind >= 3)
            pick.MakeBone(PICK_BONE_HANDLE, bone, kind);
    }
    if (pick.kind == PICK_NOTHING && (anyBone || selectedBonesOnly)) {
        // An IK handle hides the bone beneath it: the bone is asked for when no handle answers.
        Animatable* item = figure->PickIKHandle(pane, x, y);
        if (!item) item = figure->PickBone(pane, x, y, true);
        // anyBone outweighs selectedBonesOnly: with both set, an unselected bone is accepted too.
        if (Bone* bone = dynamic_cast<Bone*>(item); bone && (anyBone || bone->selected))
            pick.MakeBone(PICK_BONE, bone, 0);
    }
    return pick;
}

// ---- Press -------------------------------------------------------------------------------

int32_t EditFigure::MouseDown(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed)
{
    if (!pane) return 1;
    if (widgetMode) return EditKx::MouseDown(pane, x, y, button, pressed);
    // In mode 2 three tools drag the view; a press with another tool is swallowed.
    if (mode == 2) {
        if (tool == FIGURE_TOOL_MOVE) DragMoveView(pane, x, y, button, pressed);
        else if (tool == FIGURE_TOOL_ROTATE) DragRotateView(pane, x, y, button, pressed);
        else if (tool == FIGURE_TOOL_ZOOM_VIEW) DragZoomView(pane, x, y, button, pressed);
        return 1;
    }
    // Releases are passed on as well as presses, and the handlers sort them out. The skin tool is
    // the exception: its handler has no such parameter, so the test is made here. The handlers'
    // answers are ignored.
    switch (tool) {
    case FIGURE_TOOL_SELECT: StartSelect(pane, x, y, button, pressed); break;
    case FIGURE_TOOL_DRAG_SELECT: StartDragSelect(pane, x, y, button, pressed); break;
    case FIGURE_TOOL_MOVE: StartMoveObjects(pane, x, y, button, pressed); break;
    case FIGURE_TOOL_ROTATE: StartRotateObjects(pane, x, y, button, pressed); break;
    case FIGURE_TOOL_SCALE: StartScaleObjects(pane, x, y, button, pressed); break;
    case FIGURE_TOOL_ROTATE_BONE_PLAIN: StartRotateBone(pane, x, y, button, pressed, false, false); break;
    case FIGURE_TOOL_EDIT_BONE: StartRotateBone(pane, x, y, button, pressed, true, true); break;
    case FIGURE_TOOL_ROTATE_BONE: StartRotateBone(pane, x, y, button, pressed, false, true); break;
    case FIGURE_TOOL_ADD_BONES: StartAddBone(pane, x, y, button, pressed, !theKeyState.shift); break;
    case FIGURE_TOOL_BONE_LENGTH: StartScaleBone(pane, x, y, button, pressed); break;
    case FIGURE_TOOL_ROTATE_JOINTS: StartRotateJoint(pane, x, y, button, pressed); break;
    case FIGURE_TOOL_MULTI_BONE_SKIN:
        if (pressed) StartMultiBoneSkin(pane, x, y, button);
        break;
    default: break;
    }
    return 1;
}

// ---- Double click ------------------------------------------------------------------------

void EditFigure::EditBoneSettings(Bone* bone)
{
    // Built before the dialog can change the bone. Leaving early destroys it, and since no undo
    // step is open yet, a cancelled dialog leaves no empty one.
    auto record = std::make_unique<UndoEditBone>(figure, bone);
    bool nameChanged = false;
    if (RunBoneDialog(project, bone, figure, nullptr, &nameChanged, false) != 1) return;
    BeginUndo("edit bone settings");
    record->CaptureAfter(bone, nameChanged);
    // The move empties the pointer, so CaptureAfter has to come first.
    AddUndoRecord(std::move(record));
    EndUndo();
    // Runs from the root before the recompute, so the new pose is worked out from the reset
    // angles.
    Bone::ResetJointAngles(figure->root, JointResetUsesDefaultAngles);
    RecomputeFigure();
    SetScreenFlag(true);
    figure->UpdateUsedLayers();
    redrawViews = true;
}

void EditFigure::EditBoneInfluence(Bone* bone)
{
    auto record = std::make_unique<UndoEditBone>(figure, bone);
    bool nameChanged = false;
    if (RunBoneInfluenceDialog(project, bone, figure, &nameChanged) != 1) return;
    BeginUndo("edit bone influences");
    record->CaptureAfter(bone, nameChanged);
    AddUndoRecord(std::move(record));
    EndUndo();
    RecomputeFigure();
    SetScreenFlag(true);
    redrawViews = true;
}

void EditFigure::EditObjectSettings(ComRec* component)
{
    // The step opens before the dialog because EditProperties is given the undo list itself.
    // EndUndo must therefore run even when the dialog answers false.
    BeginUndo("edit object settings");
    if (component->EditProperties(figure->GetActiveUndoList())) {
        RecomputeFigure();
        SetScreenFlag(true);
        figure->UpdateUsedLayers();
        redrawViews = true;
        if (auto* named = dynamic_cast<NamedObjectCom*>(component)) {
            named->UpdateSubdivisions();
            if (skinDoubleClick) {
                brushShown = false;
                // Both displays go off first, then at most one comes back to suit the skinning
                // mode: weights for painted, influences for influence skinning.
                FigureDisplay.influenceDisplay = FigureDisplay.weightDisplay = false;
                if (named->skinningMode == SKINNING_PAINTED) {
                    FigureDisplay.weightDisplay = true;
                } else if (named->skinningMode == SKINNING_INFLUENCE) {
                    named->SelectWeightBones();
                    FigureDisplay.influenceDisplay = true;
                }
            }
        }
    }
    EndUndo();
    UpdateToolbarButtons();
}

void EditFigure::EditIKChainOf(Bone* bone)
{
    IKChain* chain = bone->ikChain;
    if (!chain) return;
    auto record = std::make_unique<UndoEditIKChain>(chain);
    bool deletePressed = false;
    if (RunEditIKChainDialog(figure, chain, nullptr, &deletePressed) == 1) {
        if (deletePressed) {
            BeginUndo("delete IK chain");
            // Recorded before the chain leaves the figure; the edit record made earlier is simply
            // dropped.
            AddUndoRecord(std::make_unique<UndoAddIKChain>(chain, true));
            figure->RemoveIKChain(chain);
        } else {
            BeginUndo("edit IK chain");
            record->CaptureAfter(chain);
            AddUndoRecord(std::move(record));
        }
        EndUndo();
        if (project) project->UpdateIKChains();
        SetScreenFlag(true);
    }
    redrawViews = true;
}

int32_t EditFigure::DoubleClick(ViewPane* pane, int32_t x, int32_t y, int32_t)
{
    if (mode != 0 || !figure || !pane) return 1;
    // A member, because EditObjectSettings reads it further down the call; it is cleared again
    // before this branch returns.
    skinDoubleClick = tool == FIGURE_TOOL_MULTI_BONE_SKIN;
    if (skinDoubleClick) {
        Bone* bone = dynamic_cast<Bone*>(figure->PickBone(pane, x, y, false));
        // An unselected bone does not end the search: the object under the pointer is tried next.
        if (bone && bone->selected) {
            if (FigureDisplay.influenceDisplay) EditBoneInfluence(bone);
            else EditBoneSettings(bone);
        } else if (auto* object = dynamic_cast<ComRec*>(figure->PickObject(pane, x, y)); object && object->selected) {
            EditObjectSettings(object);
        }
        skinDoubleClick = false;
        return 1;
    }
    if (FigureDisplay.showIKControls) {
        int kind = 0;
        // A handle needs no selection, unlike the objects and bones below, and it ends the double
        // click even when its bone has no chain.
        if (Bone* bone = dynamic_cast<Bone*>(figure->PickBoneOrObject(pane, x, y, &kind)); bone && kind >= 3) {
            EditIKChainOf(bone);
            return 1;
        }
    }
    // Objects come before bones here, the reverse of the skin tool's order.
    if (auto* object = dynamic_cast<ComRec*>(figure->PickObject(pane, x, y)); object && object->selected) {
        EditObjectSettings(object);
        return 1;
    }
    if (Bone* bone = dynamic_cast<Bone*>(figure->PickBone(pane, x, y, false)); bone && bone->selected)
        EditBoneSettings(bone);
    return 1;
}
