// The scene editor's pointer and key input: the hover pick with its status
// text, the press table of the tools, the dialogs of a double click, the
// wheel and the editor's own keys with the frame step.
#include "edit/scene/EditScene.h"

#include "anim/scene/FigureElement.h"
#include "anim/scene/Scene.h"
#include "anim/skeleton/Bone.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/IKChain.h"
#include "anim/skeleton/UndoFigure.h"
#include "app/FrameWindow.h"
#include "app/StatusWindow.h"
#include "dialogs/FigureDialogs.h"
#include "edit/base/HoverItem.h"
#include "edit/base/ViewPane.h"
#include "foundation/OSLayer.h"
#include "model/EditingSettings.h"
#include "model/UndoList.h"

#include <memory>

namespace {

// The mode argument for Scene::PickInMode. HoverPick casts a hit under this mode to Bone and a hit
// under the next one to Element, so swapping the two values would make the casts yield null and
// the hover name nothing.
constexpr int32_t kPickTrackBallParts = 13;
constexpr int32_t kPickCameraControl = 15;

// The knot of the selected element's path under the pointer replaces the
// element as what the hover names.
void PickPathKnot(ViewPane* pane, int32_t x, int32_t y, PickIdentity* pick)
{
    // The knot test needs a selected element that was hit as a whole. A bone, handle or part found
    // earlier by HoverPick keeps its place.
    Element* e = pick->element;
    if (pick->kind != PICK_ELEMENT || !e || !e->selected) return;
    // A path exists only where the "position" controller has a track with a point curve; without
    // one the pick stays the element.
    Controller* c = e->FindController("position");
    Bezier* path = c && c->track ? c->track->pointCurve.get() : nullptr;
    if (!path) return;
    // The identity matrix adds no transform of its own to the knots before they are tested against
    // the pointer.
    static const float identity[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
    int32_t knot = 0;
    // The pick is overwritten on a hit alone, so a miss leaves the element named.
    if (path->PickKnot(pane, identity, x, y, knot)) pick->SetSplineElement(PICK_KNOT, path, nullptr, knot);
}

}  // namespace

// Translates a key without acting on it. 0 means the key has no meaning here and KeyPress hands it
// to EditKx, -1 means it is swallowed, and the two frame-step values and the CMD_ values are
// carried out by KeyPress. Letters are case sensitive: 'I' flips the IK controls while 'i' chooses
// the IK tool.
int32_t SceneKeyCommand(int32_t mode, int32_t key, int32_t player)
{
    // Mode 2 has its own small table and returns before the player is looked at, so keys such as
    // Esc or space give 0 there even while playing.
    if (mode == 2) {
        if (key == 'n') return -1;
        if (key == 's') return CMD_TOOL_NON_UNIFORM_SCALE;
        return 0;
    }
    // The same key can mean different things by player state: space gives CMD_PAUSE for player 1,
    // CMD_RESUME for 2 and nothing for 0, where Return starts the playing instead.
    const bool stopped = player == 0, playing = player == 1, paused = player == 2;
    switch (key) {
    case KEY_ESCAPE: return playing || paused ? CMD_STOP : 0;
    case KEY_TAB: return stopped || paused ? CMD_NEXT_TAB : 0;
    case '\r': return stopped ? CMD_PLAY : paused ? CMD_RESUME : 0;
    case KEY_CTRL_TAB: return stopped || paused ? CMD_PREVIOUS_TAB : 0;
    case ' ': return playing ? CMD_PAUSE : paused ? CMD_RESUME : 0;
    case 'B': return CMD_FLIP_SHOW_BONES;
    case 'C': return CMD_FLIP_SHOW_CAMERA;
    case 'I': return CMD_FLIP_SHOW_IK_CONTROLS;
    case 'J': return playing ? 0 : CMD_TOOL_ROTATE_JOINTS;
    case 'K': return playing ? 0 : CMD_ANIMATE;
    case 'O': return CMD_FLIP_SHOW_OBJECTS;
    case 'P': return CMD_FLIP_SHOW_PATH;
    case 'R': return playing ? 0 : CMD_TOOL_POSE_ROTATE_BONE;
    case 'X': return CMD_FLIP_SHOW_AXIS;
    case 'i': return playing ? 0 : CMD_TOOL_INVERSE_KINEMATICS;
    // Stepping is refused while playing, since the player is moving the current frame itself.
    case KEY_RIGHT:
    case '+':
    case '=': return playing ? 0 : kSceneNextFrame;
    case KEY_LEFT:
    case '-':
    case '_': return playing ? 0 : kScenePreviousFrame;
    default: return 0;
    }
}

// ---- Hover ---------------------------------------------------------------------------------

PickIdentity EditScene::HoverPick(ViewPane* pane, int32_t x, int32_t y)
{
    // Tries the kinds of target in a fixed order, from trackball parts down to whole elements. The
    // later tests run only while the pick is still PICK_NOTHING, so the first hit wins, and a
    // handle lying over a bone is named before the bone. Reordering the blocks changes what a user
    // can grab.
    const SceneHoverFilter& filter = ActiveFilter();
    PickIdentity pick;
    if (!scene || !pane) return pick;
    // A trackball part counts on a selected bone, or on an unselected one too when FastSelect is
    // on.
    if (filter.trackBallParts) {
        int32_t part = 0;
        if (auto* bone =
                dynamic_cast<Bone*>(scene->PickInMode(pane, x, y, kPickTrackBallParts, &part, nullptr, nullptr));
            bone && (FastSelect || bone->selected))
            pick.MakeBone(PICK_TRACKBALL_PART, bone, part);
    }
    // Element parts have no FastSelect exception: the element must be selected already.
    if (pick.kind == PICK_NOTHING && filter.elementParts) {
        int32_t part = 0;
        if (auto* e = dynamic_cast<Element*>(scene->PickInMode(pane, x, y, kPickCameraControl, &part, nullptr, nullptr));
            e && e->selected)
            pick.MakeElement(PICK_ELEMENT_PART, e, part);
    }
    // The kind of handle that was hit travels in the pick's part number.
    if (pick.kind == PICK_NOTHING && filter.ikHandles) {
        int32_t hitKind = 0;
        if (auto* bone = dynamic_cast<Bone*>(scene->PickIKHandle(pane, x, y, &hitKind)))
            pick.MakeBone(PICK_BONE_HANDLE, bone, hitKind);
    }
    if (pick.kind == PICK_NOTHING && filter.bones) {
        Bone* bone = nullptr;
        if (scene->PickBone(pane, x, y, nullptr, &bone, nullptr) && bone) pick.MakeBone(PICK_BONE, bone, 0);
    }
    if (pick.kind == PICK_NOTHING && filter.elements)
        if (Element* e = scene->PickElement(pane, x, y)) pick.MakeElement(PICK_ELEMENT, e, 0);
    // This runs last because it refines an element pick that the tests above must have made first.
    if (hoverPathKnots) PickPathKnot(pane, x, y, &pick);
    return pick;
}

// Keeps the hover up to date. Widget mode, or a tool that has nothing to hover, leaves the move to
// EditKx.
int32_t EditScene::MouseMove(ViewPane* pane, int32_t x, int32_t y, int32_t held)
{
    const SceneHoverFilter& filter = ActiveFilter();
    if (widgetMode || (!filter.Any() && !hoverPathKnots)) return EditKx::MouseMove(pane, x, y, held);
    // A repeated event at the same position skips the scene picks, so the hover is not computed
    // again until the pointer really moves.
    if (x == lastHoverX && y == lastHoverY) return 1;
    lastHoverX = x;
    lastHoverY = y;
    const PickIdentity pick = HoverPick(pane, x, y);

    // The views are redrawn only if TakeHoverPick reports true, which spares a redraw on the other
    // moves.
    if (TakeHoverPick(pick)) redrawViews = true;
    return 1;
}

// ---- Press ---------------------------------------------------------------------------------

int32_t EditScene::MouseDown(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed)
{
    // The pending pick goes before the other checks, even the one for a null pane, because
    // PickFaceTarget treats a null pane as a miss. It also receives the releases, which it
    // ignores.
    if (faceTargetPick) return PickFaceTarget(pane, x, y, pressed);
    if (!pane) return 1;
    // A left press on the label opened the view menu already; nothing else
    // acts there.
    if (pane->HitViewLabel(x, y)) return 1;
    if (widgetMode) return EditKx::MouseDown(pane, x, y, button, pressed);
    // Presses are swallowed during playback, so no tool can start an edit then.
    if (PlayerState == 1) return 1;
    // In mode 2 the move and rotate tools act on the view instead of the elements. Returning here
    // keeps the press from reaching the element tools below.
    if (mode == 2) {
        if (tool == SCENE_TOOL_MOVE) DragMoveView(pane, x, y, button, pressed);
        else if (tool == SCENE_TOOL_ROTATE) DragRotateView(pane, x, y, button, pressed);
        else if (tool == SCENE_TOOL_ZOOM_VIEW) DragZoomView(pane, x, y, button, pressed);
        return 1;
    }
    if (mode != 0) return 1;
    // Both press and release arrive here, and the tool methods tell them apart by the pressed
    // flag.
    switch (tool) {
    case SCENE_TOOL_SELECT: ClickSelectElement(pane, x, y, button, pressed); break;
    case SCENE_TOOL_DRAG_SELECT: DragSelectElements(pane, x, y, button, pressed); break;
    case SCENE_TOOL_MOVE: DragMoveElements(pane, x, y, button, pressed); break;
    case SCENE_TOOL_ROTATE: DragRotateElements(pane, x, y, button, pressed); break;
    case SCENE_TOOL_SCALE: DragScaleElements(pane, x, y, button, pressed); break;
    case SCENE_TOOL_ROTATE_JOINTS: StartRotateJoint(pane, x, y, button, pressed); break;
    case SCENE_TOOL_ROTATE_BONE: StartRotateBone(pane, x, y, button, pressed); break;
    case SCENE_TOOL_EDIT_PATH: DragEditPath(pane, x, y, button, pressed); break;
    case SCENE_TOOL_INVERSE_KINEMATICS: StartIKDrag(pane, x, y, button, pressed); break;
    default: break;
    }
    return 1;
}

// ---- Double click --------------------------------------------------------------------------

void EditScene::EditIKChainAt(ViewPane* pane, int32_t x, int32_t y)
{
    // The caller must have checked scene, which is used here without a test; DoubleClick does so.
    int32_t hitKind = 0;
    auto* bone = dynamic_cast<Bone*>(scene->PickIKHandle(pane, x, y, &hitKind));
    IKChain* chain = bone ? bone->ikChain : nullptr;
    auto* element = bone && bone->figure ? dynamic_cast<EFigure*>(static_cast<Element*>(bone->figure->sceneElement))
                                         : nullptr;
    // The chain must belong to a figure element that the edited scene holds, since the keys below
    // are written to that element in that scene.
    if (!chain || !element || !scene->Holds(element)) return;
    // The record takes the chain's state before the dialog can change it. If the dialog is
    // cancelled, the record is dropped and the step closes without it.
    auto record = std::make_unique<UndoEditIKChain>(chain);
    BeginUndo("edit IK chain");
    if (RunEditIKChainSceneDialog(scene, chain) == 1) {
        UndoList* list = GetUndoList();
        const int32_t frame = scene->GetCurrentFrame();
        // The goal is set to where the end bone's tip stands now, and keyed at the current frame,
        // so an active chain starts from the present pose.
        if (chain->active) {
            Point3 goal;
            element->GetBoneTipWorldPosition(&goal, chain->endBone);
            chain->goalPosition = goal;
            scene->KeyPoint3Channel(list, element, chain->positionChannel.c_str(), goal, frame, nullptr);
        }
        // An inactive chain is keyed only where its switch is animated already.
        if (chain->active || element->FindController(chain->activeChannel.c_str()))
            scene->KeyBoolChannel(list, element, chain->activeChannel.c_str(), chain->active ? 1 : 0, frame, nullptr);
        // The joint keys go to the same undo list as the goal and the switch, so they share one
        // step.
        if (chain->active) {
            chain->Reset();
            chain->SetJointsHighlighted(true, false);
            chain->KeyJointAngles(scene, element, list);
            scene->SyncTrackRowSelection();
        }
        // The after state is captured once the new goal position has been stored, so a redo brings
        // it back too.
        record->CaptureAfter(chain);
        AddUndoRecord(std::move(record));
        SetScreenFlag(true);
        scene->RebuildTrackRows();
        redrawViews = redrawTrack = true;
    }
    EndUndo();
}

int32_t EditScene::DoubleClick(ViewPane* pane, int32_t x, int32_t y, int32_t button)
{
    // Dialogs open only in mode 0 with the player not running. This check also covers the scene
    // pointer for EditIKChainAt.
    if (PlayerState == 1 || mode != 0 || !scene || !pane) return 1;
    if (tool == SCENE_TOOL_INVERSE_KINEMATICS) {
        EditIKChainAt(pane, x, y);
        return 1;
    }
    // Edit Path opens the dialogs of its path's keys and segments, Rotate
    // Bone its axis dialog; elsewhere the element under the pointer opens
    // its own dialog.
    if (tool == SCENE_TOOL_EDIT_PATH) {
        EditPathAt(pane, x, y);
        return 1;
    }
    if (tool == SCENE_TOOL_ROTATE_BONE) {
        // If no bone is hit, or its owner is not an EFigure, control falls through to the element
        // dialog below.
        Element* owner = nullptr;
        Bone* bone = nullptr;
        if (scene->PickBone(pane, x, y, &owner, &bone, nullptr) && bone)
            if (auto* figure = dynamic_cast<EFigure*>(owner)) {
                EditBoneAxisController(figure, bone, button);
                return 1;
            }
    }
    Element* e = scene->PickElement(pane, x, y);
    // Other tools demand that the element be selected first; Rotate Bone opens the dialog for an
    // unselected one as well.
    if (e && (e->selected || tool == SCENE_TOOL_ROTATE_BONE)) EditElementProperties(e);
    return 1;
}

// ---- Keys and the frame step ---------------------------------------------------------------

void EditScene::StepFrame(bool forward)
{
    // Moves one frame and wraps within the play range. With a range of 10 to 20, forward from 20
    // gives 21 and wraps to 10, and back from 10 gives 9 and wraps to 20. A current frame outside
    // the range is brought to one of its ends: forward from 5 gives 6, which is below 10, so it
    // lands on 20.
    if (!scene) return;
    int32_t first = 0, last = 0;
    scene->GetPlayRange(&first, &last);
    const int32_t current = scene->GetCurrentFrame();
    int32_t next = forward ? current + 1 : current - 1;
    if (next > last) next = first;
    if (next < first) next = last;
    scene->SetCurrentFrame(next);
    // The trackballs sit on bones whose pose may differ in the new frame, so they are updated
    // before the redraw.
    if (tool == SCENE_TOOL_ROTATE_BONE) UpdateBoneTrackBalls(false);
    if (theFrame) {
        if (StatusWindow* status = theFrame->GetStatusWindow()) {
            // The frame is read back from the scene, so the status shows what the scene holds
            // rather than what was asked for.
            status->frame = scene->GetCurrentFrame();
            status->frameShown = true;
        }
        theFrame->DrawStatusWindow();
        theFrame->InvalidateSoundWindow();
        theFrame->InvalidateTrackWindow();
        theFrame->InvalidateGraphEditor();
        theFrame->InvalidateTimeSlider();
    }
    redrawViews = updateTimeline = redrawTrack = true;
}

bool EditScene::KeyPress(ViewPane* pane, int32_t key, int32_t flags)
{
    // Esc ends the face-target pick and nothing else, in any mode.
    if (key == KEY_ESCAPE && faceTargetPick) {
        faceTargetPick = 0;
        SetStatusLeft("%s", "");
        SetStatusRight("%s", "");
        if (theFrame) theFrame->DrawStatusWindow();
        return true;
    }
    // From here the key is resolved by SceneKeyCommand, and its result decides between swallowing,
    // stepping, sending and passing on.
    const int32_t command = SceneKeyCommand(mode, key, PlayerState);
    if (command == -1) return true;
    // The step values are handled here and must not reach the send below, which is meant for frame
    // window commands.
    if (command == kSceneNextFrame || command == kScenePreviousFrame) {
        StepFrame(command == kSceneNextFrame);
        // The sound follows the step so that it belongs to the frame just reached.
        if (scene) PlayFrameSound(scene->GetCurrentFrame());
        return true;
    }
    if (command > 0) {
        // The command goes through the frame window instead of being run here. The key counts as
        // handled even when there is no OS layer to send it.
        if (OS() && OS()->utils) OS()->utils->SendCommandTo(theFrame, command, 0);
        return true;
    }
    return EditKx::KeyPress(pane, key, flags);
}
