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

constexpr int kAttributesOK = 1;

Scene* SceneOf(EditKx* editor) { return static_cast<EditScene*>(editor)->scene; }

}  // namespace

// ---- Where the refresh draws --------------------------------------------------------------

void SceneRefreshTarget::Timeline(EditKx* editor)
{
    if (!theFrame) return;
    Scene* scene = SceneOf(editor);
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

void EditScene::DisplayToggled(const bool* setting, bool on)
{
    if (setting == &FigureDisplay.showBones) SceneDisplay.showBones = rememberedShowBones = on;
    if (setting == &FigureDisplay.showIKControls) SavedShowIKControls = on;
}

RefreshTarget& EditScene::FrameRefresh()
{
    static SceneRefreshTarget frame;
    return frame;
}

// ---- Dispatch ------------------------------------------------------------------------------

bool FindSceneCommandFamily(int32_t id, SceneCommandFamily* family)
{
    static const struct {
        int32_t first, last;
        SceneCommandFamily family;
    } kRanges[] = {
        {6009, 6999, SCENE_FAMILY_SCENE_LIST}, {8000, 8999, SCENE_FAMILY_OTHER_VIEWS},
        {6001, 6001, SCENE_FAMILY_NEW_SCENE},  {1901, 1975, SCENE_FAMILY_TIMELINE},
        {6002, 6007, SCENE_FAMILY_SCENE_MENU}, {11009, 11009, SCENE_FAMILY_ANIMATE},
        {11010, 11201, SCENE_FAMILY_TOOLBAR},  {14000, 14000, SCENE_FAMILY_PHONEME_TRACK},
        {14001, 14004, SCENE_FAMILY_SOUND_WINDOW}, {1101, 1101, SCENE_FAMILY_MOVIE},
        {807, 904, SCENE_FAMILY_BUILD},        {670, 671, SCENE_FAMILY_VIEW_CHANGED},
        {109, 323, SCENE_FAMILY_MENUS},
    };
    // Inside the ranges only these ids are the scene editor's.
    static const int32_t kHandled[][2] = {
        {109, 110},     {201, 205},     {208, 209},     {214, 217},     {220, 223},     {246, 247},
        {255, 256},     {262, 263},     {322, 323},     {670, 671},     {807, 807},     {811, 815},
        {817, 817},     {825, 825},     {901, 904},     {1101, 1101},   {1901, 1919},   {1950, 1952},
        {1970, 1975},   {6001, 6007},   {6009, 6999},   {8000, 8999},   {11009, 11014}, {11016, 11016},
        {11020, 11020}, {11022, 11026}, {11031, 11036}, {11050, 11052}, {11054, 11055}, {11057, 11057},
        {11200, 11201}, {14000, 14004},
    };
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
    if (!event) return 0;
    int32_t result = 1;
    if (event->kind == WE_INIT_MENU) {
        UpdateMenus();
    } else if (event->kind != WE_COMMAND) {
        result = EditKx::HandleCommand(event, pane);
    } else {
        const int32_t id = event->code;
        // Undo and Redo may free what the hover item names: it goes first.
        if ((id == 206 || id == 207) && ClearHighlight()) redrawViews = true;
        SceneCommandFamily family = SCENE_FAMILY_MENUS;
        const bool routed = FindSceneCommandFamily(id, &family);
        if (routed && (id == 109 || id == 110)) {
            // Printing shows the scene as it stands at its current frame,
            // whatever the views last drew; the refresh does not run.
            if (scene) {
                scene->EvaluateAtFrame(scene->currentFrame);
                scene->SetCurrentFrame(scene->currentFrame, 2, true);
            }
            return EditKx::HandleCommand(event, pane);
        }
        if (routed && id >= 11031 && id <= 11036) {
            result = EditKx::HandleCommand(event, pane);
            if (scene) {
                UpdateBoneTrackBalls(false);
                redrawViews = true;
            }
        } else if (routed && (id == 14001 || id == 14002)) {
            if (SoundWindow* sound = theFrame ? theFrame->sound() : nullptr) sound->KxWinProc(event);
        } else if (!routed || !HandleSceneCommand(id, event->extra, pane)) {
            // Ids whose families are not the scene editor's own yet go to the
            // base as every other id does.
            result = EditKx::HandleCommand(event, pane);
            // A view type chosen for the pane ends its look through an element;
            // a layout keeps it.
            if (id >= 601 && id <= 652 && !(id >= 621 && id <= 624)) {
                const int32_t index = GetCurrentPaneIndex();
                if (bindings[index].bound) BindUserView(index, nullptr, nullptr);
            }
        }
    }
    ApplyRefreshFlags();
    return result;
}

bool EditScene::HandleSceneCommand(int32_t command, intptr_t parameter, ViewPane* pane)
{
    if (HandleSceneMenuCommand(command) || HandleTimelineNotice(command, parameter) || HandleElementCommand(command) ||
        HandleKeyCommand(command))
        return true;
    ToolbarWindow* tools = ToolListCache::Column();
    if (command >= 8000 && command <= 8999) {
        ViewThroughElement(command);
        return true;
    }
    if (HandleAnimationCommand(command, parameter, pane)) return true;
    switch (command) {
    case 11009:
        animate = !animate;
        SceneAnimateSetting = animate;
        if (tools) tools->SetButtonState(11009, animate ? 1 : 0);
        redrawViews = true;
        return true;
    case 11020:
    case 11026: {
        // A play command that arrives while the loop pumps is not nested in it.
        if (playbackScene) return true;
        const bool fromCurrent = command == 11026 || PlayerState == 2;
        ShowPlayerButton(11020);
        SetPlayerState(1);
        PlayScene(fromCurrent);
        if (PlayerState != 2) {
            SetPlayerState(0);
            ShowPlayerButton(11022);
        }
        return true;
    }
    case 1101:
        ShowPlayerButton(11020);
        SetPlayerState(1);
        RenderMovie();
        return true;
    case 11022:
    case 11024:
        SetPlayerState(command == 11022 ? 0 : 2);
        ShowPlayerButton(command);
        return true;
    case 11023:
    case 11025: {
        if (scene) {
            int32_t first = 0, last = 0;
            scene->GetPlayRange(&first, &last);
            scene->SetCurrentFrame(command == 11023 ? first : last);
        }
        SetPlayerState(0);
        ShowPlayerButton(11022);
        redrawStatus = redrawTrack = redrawViews = updateTimeline = true;
        return true;
    }
    case 670:
    case 671:
        UpdateBoneTrackBalls(false);
        redrawViews = true;
        return true;
    case 255: EditControllers(); return true;
    case 256: {
        Element* element = scene ? scene->GetFirstSelectedElement() : nullptr;
        if (!element) return true;
        if (RunUserAttributesDialog(&element->attributes, "Element", element->GetName()) == kAttributesOK) {
            SetScreenFlag(true);
            redrawViews = updateTimeline = redrawTrack = true;
        }
        return true;
    }
    case 901:
    case 903:
        if (!scene) return true;
        if ((command == 901 ? RunEnvironmentDialog(scene) : RunLightingDialog(project, scene)) == kAttributesOK) {
            SetScreenFlag(true);
            redrawViews = true;
        }
        return true;
    case 902:
        if (RunMovieImageSizeDialog(project) == kAttributesOK && project) {
            MovieImageSpec.SetSize(project->film.width, project->film.height);
            for (int32_t i = 0; i < 4; i++)
                if (ViewPane* p = GetViewPane(i)) p->UpdateMatrices();
            SetScreenFlag(true);
            redrawViews = true;
        }
        return true;
    case 904: {
        bool changed = false;
        if (RunSoundSettingsDialog(project, &changed) == kAttributesOK && changed) SetScreenFlag(true);
        return true;
    }
    case 14000: {
        Element* element = nullptr;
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
    if (!scene || !scene->root) return;
    Element* element = nullptr;
    if (command < 8500) {
        element = Scene::FindCamera(scene->root, command - 8000);
    } else {
        element = Scene::FindLight(scene->root, command - 8500);
        LightParameters* light = element ? element->GetLightParameters() : nullptr;
        if (!light || light->kind != LIGHT_SPOT) element = nullptr;
    }
    if (!element) return;
    const int32_t index = GetCurrentPaneIndex();
    SetCurrentViewType(VIEW_USER1 + index, true);
    BindUserView(index, element, nullptr);
    if (ViewPane* pane = GetViewPane(index)) UpdateUserView(pane);
    redrawViews = true;
}

void EditScene::EditControllers()
{
    if (!scene) return;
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
    if (!track || !scene) return;
    const int32_t frame = scene->GetCurrentFrame();
    track->ShowFrame(frame);
    if (TimeSliderWindow* slider = theFrame->timeSlider()) slider->SetFrame(frame);
    theFrame->DrawTimeSliderWindow();
    if (StatusWindow* status = theFrame->GetStatusWindow()) {
        status->frame = frame;
        status->frameShown = true;
        redrawStatus = true;
    }
}
