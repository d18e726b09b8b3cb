// The scene editor's command table and where its deferred refresh draws:
// every event raises flags, and the redraws they ask for run once, in the
// base's fixed order, as the event ends.
#include "edit/scene/EditScene.h"

#include "anim/scene/Element.h"
#include "anim/scene/ElementKinds.h"
#include "anim/scene/Scene.h"
#include "anim/skeleton/FigureDisplay.h"
#include "app/FrameWindow.h"
#include "app/GraphEditorWindow.h"
#include "app/PaneWindows.h"
#include "app/Settings.h"
#include "app/SoundWindow.h"
#include "app/StatusWindow.h"
#include "app/TimelineWindows.h"
#include "app/ToolbarWindow.h"
#include "dialogs/SceneDialogs.h"
#include "draw/EditKxDisplay.h"
#include "edit/base/EditKxViews.h"
#include "edit/base/HoverItem.h"
#include "edit/base/ViewPane.h"
#include "edit/base/ToolColumnBuilder.h"
#include "model/EditingSettings.h"
#include "model/LightParameters.h"
#include "model/Project.h"
#include "render/FrameSpec.h"

#include <algorithm>

namespace {

// Takes the editor's events, carries out the scene commands among them and redraws what they
// changed. HandleCommand is the way in: it tests the id with FindSceneCommandFamily, offers a
// routed id to HandleSceneCommand, and sends what that declines to the base EditKx. Handlers raise
// member flags such as redrawViews, redrawTrack and updateTimeline, and ApplyRefreshFlags acts on
// them at the end of the event. SceneRefreshTarget is the drawing side, working through theFrame,
// which may be null.
constexpr int kAttributesOK = 1;

// The cast is unchecked, so the editor passed in must be an EditScene. The scene it returns can be
// null, and the callers here test for that.
Scene* SceneOf(EditKx* editor) { return static_cast<EditScene*>(editor)->scene; }

}  // namespace

// ---- Where the refresh draws --------------------------------------------------------------

void SceneRefreshTarget::Timeline(EditKx* editor)
{
    if (!theFrame) return;
    Scene* scene = SceneOf(editor);
    // The graph editor is given the scene even when it is null, while the slider below gets a
    // document only when there is one; the slider is laid out again either way.
    if (NewTrackWindow* graph = theFrame->graphEditor(); graph && theFrame->graphEditorShown) graph->SetScreen(scene);
    if (TimeSliderWindow* slider = theFrame->timeSlider()) {
        if (scene) slider->ShowDocument(scene);
        slider->Layout();
    }
    theFrame->InvalidateTimeSlider();
}

void SceneRefreshTarget::TrackWindow(EditKx*)
{
    if (!theFrame) return;
    theFrame->DrawTrackWindow();
    theFrame->InvalidateTimeSlider();
    if (theFrame->graphEditorShown) theFrame->InvalidateGraphEditor();
    theFrame->InvalidateFloatingWindow();
    theFrame->DrawFrameWindow();
}

// Redraws just the scene's own rows when the track window exists, is shown and has a zero
// trackFloatId. In any other case, a null scene included, the whole track window is invalidated
// instead. The graph editor is invalidated on both paths if it is shown.
void SceneRefreshTarget::TrackRows(EditKx* editor)
{
    if (!theFrame) return;
    Scene* scene = SceneOf(editor);
    ::TrackWindow* track = theFrame->track();
    if (track && scene && theFrame->trackShown && !theFrame->trackFloatId) {
        track->RedrawRows(&scene->sceneTrack);
        RedrawTrackItemTree(&scene->itemRow);
    } else {
        theFrame->InvalidateTrackWindow();
    }
    if (theFrame->graphEditorShown) theFrame->InvalidateGraphEditor();
}

// The setting is recognised by its address, not its value, so callers must pass a pointer to the
// FigureDisplay member itself; a pointer to a copy matches neither test and nothing is stored.
void EditScene::DisplayToggled(const bool* setting, bool on)
{
    if (setting == &FigureDisplay.showBones) SceneDisplay.showBones = rememberedShowBones = on;
    if (setting == &FigureDisplay.showIKControls) SavedShowIKControls = on;
}

RefreshTarget& EditScene::FrameRefresh()
{
    // One object serves every caller. It is built on the first call and lives until the program
    // ends, so the returned reference stays valid.
    static SceneRefreshTarget frame;
    return frame;
}

// ---- Dispatch ------------------------------------------------------------------------------

bool FindSceneCommandFamily(int32_t id, SceneCommandFamily* family)
{
    // The first row that contains the id decides its family, so if a new row overlaps an old one,
    // their order matters.
    static const struct {
        int32_t first, last;
        SceneCommandFamily family;
    } kRanges[] = {
        {CMD_SCENE_ITEM_FIRST, CMD_SCENE_ITEM_LAST, SCENE_FAMILY_SCENE_LIST},
        {CMD_CAMERA_FIRST, CMD_SPOTLIGHT_LAST, SCENE_FAMILY_OTHER_VIEWS},
        {CMD_SCENE_NEW, CMD_SCENE_NEW, SCENE_FAMILY_NEW_SCENE},
        {CMD_TIMELINE_ROWS_CHANGED, CMD_GRAPH_CHANNEL_ROW_RIGHT, SCENE_FAMILY_TIMELINE},
        {CMD_SCENE_DELETE, CMD_SCENE_EXPORT, SCENE_FAMILY_SCENE_MENU}, {CMD_ANIMATE, CMD_ANIMATE, SCENE_FAMILY_ANIMATE},
        {CMD_SHOW_AXIS, CMD_CTRL_SHIFT_UP, SCENE_FAMILY_TOOLBAR},
        {CMD_EDIT_PHONEME_TRACK, CMD_EDIT_PHONEME_TRACK, SCENE_FAMILY_PHONEME_TRACK},
        {CMD_NEXT_LIPSYNC_TRACK, CMD_FRAME_CHANGED, SCENE_FAMILY_SOUND_WINDOW},
        {CMD_RENDER_MOVIE, CMD_RENDER_MOVIE, SCENE_FAMILY_MOVIE},
        {CMD_BUILD_ADD_OBJECT, CMD_SCENE_SOUND_SETTINGS, SCENE_FAMILY_BUILD},
        {CMD_VIEW_DRAGGED, CMD_VIEW_DRAG_ENDED, SCENE_FAMILY_VIEW_CHANGED},
        {CMD_FILE_PRINT_PREVIEW, CMD_ITEM_NEXT, SCENE_FAMILY_MENUS},
    };
    // Inside the ranges only these ids are the scene editor's.
    static const int32_t kHandled[][2] = {
        {CMD_FILE_PRINT_PREVIEW, CMD_FILE_PRINT}, {CMD_EDIT_CUT, CMD_EDIT_SELECT_ALL},
        {CMD_EDIT_HIDE, CMD_EDIT_SHOW_ALL}, {CMD_EDIT_DELETE_ELEMENTS, CMD_EDIT_PASTE_SPECIAL},
        {CMD_FRAMES_INSERT, CMD_FRAMES_DELETE_SELECTED}, {CMD_KEYS_ALL_BONES, CMD_KEYS_SELECTED},
        {CMD_EDIT_CONTROLLERS, CMD_EDIT_ATTRIBUTES}, {CMD_KEYS_SELECTED_POSITIONS, CMD_KEYS_SELECTED_CONTROLLERS},
        {CMD_ITEM_PREVIOUS, CMD_ITEM_NEXT}, {CMD_VIEW_DRAGGED, CMD_VIEW_DRAG_ENDED},
        {CMD_BUILD_ADD_OBJECT, CMD_BUILD_ADD_OBJECT}, {CMD_BUILD_ADD_FIGURE, CMD_BUILD_ADD_TARGET},
        {CMD_BUILD_FACE_TARGET, CMD_BUILD_FACE_TARGET}, {CMD_BUILD_ADD_SOUND, CMD_BUILD_ADD_SOUND},
        {CMD_SCENE_ENVIRONMENT, CMD_SCENE_SOUND_SETTINGS}, {CMD_RENDER_MOVIE, CMD_RENDER_MOVIE},
        {CMD_TIMELINE_ROWS_CHANGED, CMD_TIMELINE_FOLDER_ROW_RIGHT}, {CMD_GRAPH_SHOW_ALL, CMD_GRAPH_SECONDS},
        {CMD_GRAPH_JOINT_ROW_LEFT, CMD_GRAPH_CHANNEL_ROW_RIGHT}, {CMD_SCENE_NEW, CMD_SCENE_EXPORT},
        {CMD_SCENE_ITEM_FIRST, CMD_SCENE_ITEM_LAST}, {CMD_CAMERA_FIRST, CMD_SPOTLIGHT_LAST},
        {CMD_ANIMATE, CMD_SHOW_PATH}, {CMD_SHOW_IK_CONTROLS, CMD_SHOW_IK_CONTROLS},
        {CMD_PLAY, CMD_PLAY}, {CMD_STOP, CMD_RESUME}, {CMD_COORDINATES_WORLD, CMD_AXIS_Z},
        {CMD_FLIP_SHOW_AXIS, CMD_FLIP_SHOW_OBJECTS}, {CMD_FLIP_SHOW_CAMERA, CMD_FLIP_SHOW_PATH},
        {CMD_FLIP_SHOW_IK_CONTROLS, CMD_FLIP_SHOW_IK_CONTROLS},
        {CMD_CTRL_SHIFT_DOWN, CMD_CTRL_SHIFT_UP}, {CMD_EDIT_PHONEME_TRACK, CMD_FRAME_CHANGED},
    };
    // An id must pass two tests: it has to lie in a kHandled pair and then in a kRanges row. An id
    // added to one table alone still yields false. The family is written only on success, and the
    // pointer may be null for callers that just want the answer.
    bool handled = false;
    for (const auto& h : kHandled)
        if (id >= h[0] && id <= h[1]) handled = true;
    if (!handled) return false;
    for (const auto& r : kRanges)
        if (id >= r.first && id <= r.last) {
            if (family) *family = r.family;
            return true;
        }
    return false;
}

int32_t EditScene::HandleCommand(WinEvent* event, ViewPane* pane)
{
    // A null event returns 0 before any flag is looked at; every other event starts from a result
    // of 1, which a call to the base replaces.
    if (!event) return 0;
    int32_t result = 1;
    if (event->kind == WE_INIT_MENU) {
        UpdateMenus();
    } else if (event->kind != WE_COMMAND) {
        result = EditKx::HandleCommand(event, pane);
    } else {
        const int32_t id = event->code;
        // Undo and Redo may free what the hover item names: it goes first.
        if ((id == CMD_EDIT_UNDO || id == CMD_EDIT_REDO) && ClearHighlight()) redrawViews = true;
        SceneCommandFamily family = SCENE_FAMILY_MENUS;
        const bool routed = FindSceneCommandFamily(id, &family);
        if (routed && (id == CMD_FILE_PRINT_PREVIEW || id == CMD_FILE_PRINT)) {
            // Printing shows the scene as it stands at its current frame,
            // whatever the views last drew; the refresh does not run.
            if (scene) {
                scene->EvaluateAtFrame(scene->currentFrame);
                scene->SetCurrentFrame(scene->currentFrame, 2, true);
            }
            return EditKx::HandleCommand(event, pane);
        }
        if (routed && id >= CMD_COORDINATES_WORLD && id <= CMD_AXIS_Z) {
            // The base acts on the coordinate or axis choice first, so that the trackballs are
            // updated after the change rather than before it.
            result = EditKx::HandleCommand(event, pane);
            if (scene) {
                UpdateBoneTrackBalls(false);
                redrawViews = true;
            }
        } else if (routed && (id == CMD_NEXT_LIPSYNC_TRACK || id == CMD_PREVIOUS_LIPSYNC_TRACK)) {
            // The sound window gets the whole event, not just the id. With no frame or no sound
            // window the command still counts as handled, and the base does not see it.
            if (SoundWindow* sound = theFrame ? theFrame->sound() : nullptr) sound->KxWinProc(event);
        } else if (!routed || !HandleSceneCommand(id, event->extra, pane)) {
            // Ids whose families are not the scene editor's own yet go to the
            // base as every other id does.
            result = EditKx::HandleCommand(event, pane);
            // A view type chosen for the pane ends its look through an element;
            // a layout keeps it.
            if (id >= CMD_VIEW_ALL && id <= CMD_VIEW_DEFAULT_VISUALS && !(id >= CMD_VIEW_ONE && id <= CMD_VIEW_FOUR)) {
                // Clearing the binding comes after the base has handled the id, and it is done for
                // the current pane only.
                const int32_t index = GetCurrentPaneIndex();
                if (bindings[index].bound) BindUserView(index, nullptr, nullptr);
            }
        }
    }
    // Every path except a null event and printing ends here, so flags raised by several steps of
    // one command lead to a single refresh.
    ApplyRefreshFlags();
    return result;
}

// True means the id has been dealt with, even if there was nothing to do, for example because no
// scene is open. False makes HandleCommand pass the event to the base, so a new case must return
// true or the base will act on the id as well.
bool EditScene::HandleSceneCommand(int32_t command, intptr_t parameter, ViewPane* pane)
{
    // The calls short-circuit: the first handler that accepts the id ends the search, and an id
    // taken here never reaches the switch below.
    if (HandleSceneMenuCommand(command) || HandleTimelineNotice(command, parameter) || HandleElementCommand(command) ||
        HandleKeyCommand(command))
        return true;
    // This can be null, so it is tested before a button is set.
    ToolbarWindow* tools = ToolListCache::Column();
    if (command >= CMD_CAMERA_FIRST && command <= CMD_SPOTLIGHT_LAST) {
        ViewThroughElement(command);
        return true;
    }
    // This runs ahead of the switch, so an id it accepts is not seen by the cases below.
    if (HandleAnimationCommand(command, parameter, pane)) return true;
    switch (command) {
    case CMD_ANIMATE:
        // The member, the remembered setting and the toolbar button must agree, so all three
        // change together.
        animate = !animate;
        SceneAnimateSetting = animate;
        if (tools) tools->SetButtonState(CMD_ANIMATE, animate ? 1 : 0);
        redrawViews = true;
        return true;
    case CMD_PLAY:
    case CMD_RESUME: {
        // A play command that arrives while the loop pumps is not nested in it.
        if (playbackScene) return true;
        // The player state is 0 when stopped, 1 while playing and 2 when paused. Resume always
        // continues from the current frame; Play does so only out of a pause.
        const bool fromCurrent = command == CMD_RESUME || PlayerState == 2;
        ShowPlayerButton(CMD_PLAY);
        SetPlayerState(1);
        PlayScene(fromCurrent);
        // A state of 2 after PlayScene returns means that Pause came in during playback. It is
        // kept so that the next Play continues from there; otherwise the player goes back to
        // stopped and shows the Stop button.
        if (PlayerState != 2) {
            SetPlayerState(0);
            ShowPlayerButton(CMD_STOP);
        }
        return true;
    }
    case CMD_RENDER_MOVIE:
        ShowPlayerButton(CMD_PLAY);
        SetPlayerState(1);
        RenderMovie();
        return true;
    case CMD_STOP:
    case CMD_PAUSE:
        SetPlayerState(command == CMD_STOP ? 0 : 2);
        ShowPlayerButton(command);
        return true;
    case CMD_PREVIOUS_TAB:
    case CMD_NEXT_TAB: {
        if (scene) {
            // The jump goes to the ends of the play range, not of the scene: with a range of 10 to
            // 50, the previous command goes to frame 10 and the next one to 50.
            int32_t first = 0, last = 0;
            scene->GetPlayRange(&first, &last);
            scene->SetCurrentFrame(command == CMD_PREVIOUS_TAB ? first : last);
        }
        // Resetting to 0 also ends a pause, so a later Play does not count as a continuation. This
        // happens even without a scene.
        SetPlayerState(0);
        ShowPlayerButton(CMD_STOP);
        redrawStatus = redrawTrack = redrawViews = updateTimeline = true;
        return true;
    }
    case CMD_VIEW_DRAGGED:
    case CMD_VIEW_DRAG_ENDED:
        UpdateBoneTrackBalls(false);
        redrawViews = true;
        return true;
    case CMD_EDIT_CONTROLLERS: EditControllers(); return true;
    case CMD_EDIT_ATTRIBUTES: {
        Element* element = scene ? scene->GetFirstSelectedElement() : nullptr;
        if (!element) return true;
        // Several elements may be selected, but the dialog edits the first one alone. Leaving it
        // without OK sets no flag and asks for no redraw.
        if (RunUserAttributesDialog(&element->attributes, "Element", element->GetName()) == kAttributesOK) {
            SetScreenFlag(true);
            redrawViews = updateTimeline = redrawTrack = true;
        }
        return true;
    }
    case CMD_SCENE_ENVIRONMENT:
    case CMD_SCENE_LIGHTING:
        if (!scene) return true;
        if ((command == CMD_SCENE_ENVIRONMENT ? RunEnvironmentDialog(scene) : RunLightingDialog(project, scene)) ==
            kAttributesOK) {
            SetScreenFlag(true);
            redrawViews = true;
        }
        return true;
    case CMD_SCENE_MOVIE_IMAGE_SIZE:
        // The project is tested after the dialog has run, because the film size below is read
        // through it.
        if (RunMovieImageSizeDialog(project) == kAttributesOK && project) {
            // The Camera panes fit the film's proportions, so the new size is stored first, then
            // the matrices of the panes that exist are recomputed, and the redraw follows with
            // both in place.
            MovieImageSpec.SetSize(project->film.width, project->film.height);
            for (int32_t i = 0; i < 4; i++)
                if (ViewPane* p = GetViewPane(i)) p->UpdateMatrices();
            SetScreenFlag(true);
            redrawViews = true;
        }
        return true;
    case CMD_SCENE_SOUND_SETTINGS: {
        bool changed = false;
        // OK alone is not enough: the dialog must also report a change before the scene is
        // flagged.
        if (RunSoundSettingsDialog(project, &changed) == kAttributesOK && changed) SetScreenFlag(true);
        return true;
    }
    case CMD_EDIT_PHONEME_TRACK: {
        Element* element = nullptr;
        // What the pointer is over wins over the selection, provided it is a figure or an object.
        // Hovering over a light, say, falls back to the first selected figure element. The dialog
        // may therefore be given a null element.
        const PickIdentity& hovered = hover->identity;
        if ((hovered.kind == PICK_ELEMENT || hovered.kind == PICK_ELEMENT_PART) && hovered.element &&
            (hovered.element->kind == ELEMENT_FIGURE || hovered.element->kind == ELEMENT_OBJECT))
            element = hovered.element;
        else if (scene)
            element = scene->GetFirstSelectedFigureElement();
        RunAddPhonemeTrackDialog(project, scene, element);
        return true;
    }
    case kFrameChangedCommand:
        FollowFrame();
        if (scene && theSettings.playSound) PlayFrameSound(scene->GetCurrentFrame());
        return true;
    default: return false;
    }
}

void EditScene::ViewThroughElement(int32_t command)
{
    // The offset from the first id of the block is the index searched for: CMD_CAMERA_FIRST + 2
    // looks for index 2 among the cameras under the root. Ids from CMD_SPOTLIGHT_FIRST on search
    // the lights the same way.
    if (!scene || !scene->root) return;
    Element* element = nullptr;
    if (command < CMD_SPOTLIGHT_FIRST) {
        element = Scene::FindCamera(scene->root, command - CMD_CAMERA_FIRST);
    } else {
        element = Scene::FindLight(scene->root, command - CMD_SPOTLIGHT_FIRST);
        // The search covers lights in general, so one that is not a spotlight is rejected here and
        // the pane keeps its present view.
        LightParameters* light = element ? element->GetLightParameters() : nullptr;
        if (!light || light->kind != LIGHT_SPOT) element = nullptr;
    }
    if (!element) return;
    const int32_t index = GetCurrentPaneIndex();
    // Each pane has its own user view type, so pane 2 gets VIEW_USER1 + 2. The type is set before
    // the element is bound, and the pane is updated last, once the binding exists.
    SetCurrentViewType(VIEW_USER1 + index, true);
    BindUserView(index, element, nullptr);
    if (ViewPane* pane = GetViewPane(index)) UpdateUserView(pane);
    redrawViews = true;
}

void EditScene::EditControllers()
{
    if (!scene) return;
    // The step is opened before the dialog runs, so that whatever the dialog records falls inside
    // it and can be closed or taken back as a whole.
    BeginUndo("edit controllers");
    Element* element = scene->GetFirstSelectedElement();
    if (RunControllersDialog(scene, &element) == kAttributesOK) {
        EndUndo();
        redrawViews = updateTimeline = redrawTrack = true;
        SetScreenFlag(true);
    } else {
        // Only what this dialog recorded is taken back.
        UndoAndDiscard();
    }
}

void EditScene::FollowFrame()
{
    // The time slider moved the scene's frame: the track window follows.
    TrackWindow* track = theFrame ? theFrame->track() : nullptr;
    // A track window that is not null also proves that theFrame is set, which the lines below rely
    // on without testing it again.
    if (!track || !scene) return;
    const int32_t frame = scene->GetCurrentFrame();
    track->ShowFrame(frame);
    if (TimeSliderWindow* slider = theFrame->timeSlider()) slider->SetFrame(frame);
    // The slider is drawn at once instead of through a flag; the status window waits for the
    // refresh at the end of the event.
    theFrame->DrawTimeSliderWindow();
    if (StatusWindow* status = theFrame->GetStatusWindow()) {
        status->frame = frame;
        status->frameShown = true;
        redrawStatus = true;
    }
}
