// The sequence editor's pointer and key input: the hover pick with its
// status text, the presses of the tools, the dialogs of a double click and
// the editor's own keys with the player and frame steps.
#include "edit/sequence/EditSequence.h"

#include "anim/scene/Sequence.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDisplay.h"
#include "anim/skeleton/IKChain.h"
#include "anim/skeleton/UndoFigure.h"
#include "app/FrameWindow.h"
#include "dialogs/FigureDialogs.h"
#include "edit/scene/EditScene.h"
#include "edit/base/HoverItem.h"
#include "edit/sequence/PoseIKDrag.h"
#include "edit/sequence/PoseRotateBone.h"
#include "edit/base/ViewPane.h"
#include "foundation/OSLayer.h"
#include "model/EditingSettings.h"
#include "model/Project.h"
#include "model/UndoList.h"

#include <memory>

// Turns a key into a positive command, 0 for a key it does not handle, or -1 and -2 for a frame
// step forward and back. Player state 1 is playing and 2 is paused. Space, for example, pauses
// while playing, resumes while paused and gives 0 when stopped, whereas Enter then starts playing.
int32_t SequenceKeyCommand(int32_t mode, int32_t key, int32_t playerState)
{
    // In mode 2 just the scale key has a command; player keys, flips and frame steps all give 0
    // there.
    if (mode == 2) {
        if (key == 's') return CMD_TOOL_NON_UNIFORM_SCALE;
        return 0;
    }
    const bool playing = playerState == 1, paused = playerState == 2;
    switch (key) {
    case KEY_TAB: return playing ? 0 : CMD_NEXT_TAB;
    case KEY_ENTER: return playing ? 0 : paused ? CMD_RESUME : CMD_PLAY;
    case ' ': return playing ? CMD_PAUSE : paused ? CMD_RESUME : 0;
    case KEY_CTRL_TAB: return playing ? 0 : CMD_PREVIOUS_TAB;
    case KEY_ESCAPE: return playing || paused ? CMD_STOP : 0;
    // The show flips do not test the player, so they also work during playback, unlike the tools
    // and frame steps below.
    case 'B': return CMD_FLIP_SHOW_BONES;
    case 'G': return CMD_FLIP_SHOW_GHOSTS;
    case 'I': return CMD_FLIP_SHOW_IK_CONTROLS;
    case 'O': return CMD_FLIP_SHOW_OBJECTS;
    case 'X': return CMD_FLIP_SHOW_AXIS;
    case 'K': return playing ? 0 : CMD_ANIMATE;
    case 'R': return playing ? 0 : CMD_TOOL_POSE_ROTATE_BONE;
    case 'i': return playing ? 0 : CMD_TOOL_INVERSE_KINEMATICS;
    // Both characters of the plus and minus keys are accepted, so a step works with or without
    // Shift.
    case '+': case '=': case KEY_RIGHT: return playing ? 0 : -1;
    case '-': case '_': case KEY_LEFT: return playing ? 0 : -2;
    default: return 0;
    }
}

bool EditSequence::KeyPress(ViewPane* pane, int32_t key, int32_t flags)
{
    // Swallowed here, so in mode 2 this key does not reach the base editor.
    if (mode == 2 && key == 'n') return true;
    const int32_t command = SequenceKeyCommand(mode, key, PlayerState);
    if (command == -1 || command == -2) {
        if (!sequence) return true;
        int32_t first = 0, last = 0;
        GetPlayRange(&first, &last);
        int32_t frame = sequence->currentFrame + (command == -1 ? 1 : -1);
        // Steps wrap within the play range. With a range of 10 to 20, forward from 20 makes 21 and
        // goes to 10, and back from 10 makes 9 and goes to 20. A step that ends outside the range
        // on either side also lands on the end for its direction: forward from 3 goes to 10.
        if (frame > last || frame < first) frame = command == -1 ? first : last;
        GoToFrame(frame);
        ApplyRefreshFlags();
        return true;
    }
    if (command > 0) {
        // The key counts as handled even when there is no OS layer to send the command to.
        if (OS() && OS()->utils) OS()->utils->SendCommandTo(nullptr, command, 0);
        return true;
    }
    return EditKx::KeyPress(pane, key, flags);
}

// ---- Hover -------------------------------------------------------------------------------

int32_t EditSequence::MouseMove(ViewPane* pane, int32_t x, int32_t y, int32_t held)
{
    const SequenceHoverFilter& filter = ActiveFilter();
    // With widgets in use, or a filter that lets nothing be picked, the base editor handles the
    // move.
    if (widgetMode || !filter.Any()) return EditKx::MouseMove(pane, x, y, held);
    // A repeated event at the same point is dropped before the pick, which saves both the search
    // and a redraw.
    if (x == hoverX && y == hoverY) return 1;
    hoverX = x;
    hoverY = y;
    Figure* figure = sequence ? sequence->figure : nullptr;
    if (!figure || !pane) return 1;

    PickIdentity pick =
        PickBoneHover(pane, figure, x, y, filter.trackBallParts, filter.handles, filter.anyBone, filter.selectedBones);

    // The old item has to be read before SetHover replaces it; it is what tells below whether the
    // pointer reached a different bone.
    const void* before = hover->highlighted ? hover->identity.GetItem() : nullptr;
    const bool changed = SetHover(pick);
    if (pick.bone && pick.bone != before) {
        SetStatusLeft("%s: %s", pick.bone->GetKindName(), pick.bone->GetName());
        SetStatusRight("%s", "");
        redrawStatus = true;
    }
    // A redraw follows any hit, even on the same item, and also a change to nothing, so that the
    // old highlight disappears.
    if (pick.kind != PICK_NOTHING || changed) redrawViews = true;
    return 1;
}

// ---- Press -------------------------------------------------------------------------------

int32_t EditSequence::MouseDown(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed)
{
    if (!pane) return 1;
    if (widgetMode) return EditKx::MouseDown(pane, x, y, button, pressed);
    // Mode 2 is tested before the common tools and ends here: a press with any tool other than the
    // three view tools does nothing.
    if (mode == 2) {
        if (tool == SEQUENCE_TOOL_MOVE_VIEW) DragMoveView(pane, x, y, button, pressed);
        else if (tool == SEQUENCE_TOOL_ROTATE_VIEW) DragRotateView(pane, x, y, button, pressed);
        else if (tool == SEQUENCE_TOOL_ZOOM_VIEW) DragZoomView(pane, x, y, button, pressed);
        return 1;
    }
    // Selecting comes before the player test, so bones can be picked during playback. The tools
    // below it are ignored while playing.
    if (tool == SEQUENCE_TOOL_SELECT) {
        PickBoneAt(pane, x, y, button, pressed);
        return 1;
    }
    if (PlayerState == 1) return 1;
    if (tool == SEQUENCE_TOOL_ROTATE_BONE) {
        StartSequenceRotateBone(this, sequence, sequence ? sequence->figure : nullptr, pane, x, y, button, pressed);
        return 1;
    }
    if (tool == SEQUENCE_TOOL_IK) {
        StartSequenceIKDrag(this, sequence, pane, x, y, button, pressed);
        return 1;
    }
    return EditKx::MouseDown(pane, x, y, button, pressed);
}

// ---- Double click ------------------------------------------------------------------------

void EditSequence::EditIKChainAt(Bone* bone)
{
    IKChain* chain = bone ? bone->ikChain : nullptr;
    Figure* figure = sequence ? sequence->figure : nullptr;
    if (!chain || !figure) return;
    // The record is made before the dialog opens, so that it holds the chain's old values;
    // CaptureAfter adds the new ones. If the dialog does not return 1, the record is destroyed
    // unused and no undo step appears.
    auto record = std::make_unique<UndoEditIKChain>(chain);
    bool deletePressed = false;
    if (RunEditIKChainDialog(figure, chain, nullptr, &deletePressed) != 1) return;
    SetScreenFlag(true);
    if (deletePressed) {
        BeginUndo("delete IK chain");
        // A deletion gets its own record, made while the chain is still in the figure. The edit
        // record is then not used and ends with this function.
        AddUndoRecord(std::make_unique<UndoAddIKChain>(chain, true));
        figure->RemoveIKChain(chain);
        if (project) project->UpdateIKChains();
    } else {
        BeginUndo("edit IK chain");
        record->CaptureAfter(chain);
        AddUndoRecord(std::move(record));
    }
    EndUndo();
    SetSequence(sequence);
    SetScreenFlag(true);
    if (OS() && OS()->utils) OS()->utils->SendCommandTo(nullptr, CMD_TIMELINE_ROWS_CHANGED, 0);
}

int32_t EditSequence::DoubleClick(ViewPane* pane, int32_t x, int32_t y, int32_t)
{
    if (PlayerState == 1 || mode != 0 || !pane || !sequence || !sequence->figure) return 1;
    Figure* figure = sequence->figure;
    if (tool == SEQUENCE_TOOL_IK) {
        Animatable* item = figure->PickIKHandle(pane, x, y);
        if (!item) item = figure->PickBone(pane, x, y, true);
        // The cast gives null both for no hit and for an item that is not a bone, so a single test
        // covers both cases. A bone without a chain opens nothing.
        if (Bone* bone = dynamic_cast<Bone*>(item); bone && bone->ikChain) EditIKChainAt(bone);
        return 1;
    }
    // With the other tools a bone must already be selected for a double click to open its dialog.
    if (Bone* bone = dynamic_cast<Bone*>(figure->PickBone(pane, x, y, false)); bone && bone->selected)
        EditBoneInSequence(bone);
    return 1;
}
