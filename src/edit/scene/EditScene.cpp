// The scene editor's state: its two cached tool-toolbar lists with the player
// group, the modes and tools with their hover filters, activation, the
// edited scene, the drawing of a view, the views bound to cameras and
// spotlights, and the bone-tool helpers.
#include "edit/scene/EditScene.h"

#include "anim/scene/Clipboards.h"
#include "anim/scene/FigureElement.h"
#include "anim/scene/Scene.h"
#include "anim/skeleton/Bone.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDisplay.h"
#include "app/AppState.h"
#include "app/DynamicMenus.h"
#include "app/FrameWindow.h"
#include "platform/Window.h"
#include "app/GuiColors.h"
#include "app/MenuBars.h"
#include "app/MenuStates.h"
#include "app/PaneWindows.h"
#include "app/Settings.h"
#include "app/StatusWindow.h"
#include "app/TimelineWindows.h"
#include "app/ToolbarWindow.h"
#include "draw/Draw3D.h"
#include "draw/EditKxDisplay.h"
#include "draw/TrackBall.h"
#include "draw/ViewOverlays.h"
#include "edit/base/EditKxViews.h"
#include "edit/base/GraphicsWindow.h"
#include "edit/base/HoverItem.h"
#include "edit/base/ToolColumnBuilder.h"
#include "edit/base/ViewPane.h"
#include "foundation/OSLayer.h"
#include "foundation/ProgramSwitches.h"
#include "model/EditingSettings.h"
#include "model/LightParameters.h"
#include "model/Project.h"
#include "model/ViewParams.h"
#include "render/FrameSpec.h"

#include <algorithm>
#include <cmath>
#include <vector>

// Runs the scene editor: it switches modes and tools, takes over a scene for editing, draws it in
// the panes and ties user views to cameras and spotlights. Activate picks or creates the scene,
// passes it to SetScene and ends by forcing SetMode, which installs the toolbar and calls
// SelectTool to set the hover filters and display flags. SetScene also works without Activate and
// then refreshes the timeline windows itself if this editor is the current one. theShownScene
// names the scene whose rows the track window lays out, and must let go of a scene that is
// closing. The hover item is likewise dropped before bones or elements it may name are released.
bool SceneAnimateSetting = false;
bool SceneBoneToolActive = false;
bool SceneRotateBoneActive = false;

namespace {

const ButtonEntry kSceneModes[] = {{"Scene/Edit  <A>", CMD_MODE_EDIT, 1},
                                   {"Scene/Viewpoint  <V>", CMD_MODE_VIEWPOINT, 2}};
const ButtonEntry kSceneEditTools[] = {{"Select  <a>", CMD_TOOL_SELECT, 1},
                                       {"Drag Select  <d>", CMD_TOOL_DRAG_SELECT, 21},
                                       {"Move  <m>", CMD_TOOL_MOVE, 4},
                                       {"Rotate  <r>", CMD_TOOL_ROTATE, 5},
                                       {"Scale  <s>", CMD_TOOL_SCALE, 7},
                                       {"Edit Path  <p>", CMD_TOOL_CURVED_PATH, 9},
                                       {"Rotate Bone  <R>", CMD_TOOL_POSE_ROTATE_BONE, 61},
                                       {"Rotate Joints [new]  <J>", CMD_TOOL_ROTATE_JOINTS, 62},
                                       {"Inverse Kinematics  <i>", CMD_TOOL_INVERSE_KINEMATICS, 44}};
const ButtonEntry kSceneViewTools[] = {{"Move View  <m>", CMD_TOOL_MOVE, 4},
                                       {"Rotate View  <r>", CMD_TOOL_ROTATE, 5},
                                       {"Zoom View  <s>", CMD_TOOL_NON_UNIFORM_SCALE, 6}};
const ButtonEntry kSceneViewPushes[] = {{"Frame View  <f>", CMD_VIEW_FRAME, 47},
                                        {"Frame All Views    <Ctrl+Sh+F>", CMD_VIEW_FRAME_ALL, 48}};
// Each row holds the address of the flag its button shows, so those flags have to outlive the
// table.
const DisplayToggle kSceneVisibility[] = {
    {{"Show Axis  <X>", CMD_SHOW_AXIS, 3}, CMD_FLIP_SHOW_AXIS, &FigureDisplay.showAxis},
    {{"Show Bones  <B>", CMD_SHOW_BONES, 26}, CMD_FLIP_SHOW_BONES, &FigureDisplay.showBones},
    {{"Show Objects  <O>", CMD_SHOW_OBJECTS, 27}, CMD_FLIP_SHOW_OBJECTS, &FigureDisplay.showObjects},
    {{"Show IK Controls  <I>", CMD_SHOW_IK_CONTROLS, 44}, CMD_FLIP_SHOW_IK_CONTROLS, &FigureDisplay.showIKControls},
    {{"Show Camera  <C>", CMD_SHOW_CAMERA, 28}, CMD_FLIP_SHOW_CAMERA, &ShowCamera},
    {{"Show Path  <P>", CMD_SHOW_PATH, 41}, CMD_FLIP_SHOW_PATH, &EditKxDisplay.showPath}};
const ButtonEntry kSceneAnimate = {"Animate  <K>", CMD_ANIMATE, 81};
ToolListCache theSceneToolLists;
// Ties the button arrays to SceneToolCommand and to the cached lists. ColumnTable() returns this
// one table for any EditScene, so the cached lists are shared between instances.
const ToolColumnTable kSceneColumn{.modes = kSceneModes, .editTools = kSceneEditTools, .player = true,
                                   .visibility = kSceneVisibility, .visibilityInViewpoint = true,
                                   .animate = &kSceneAnimate, .viewTools = kSceneViewTools,
                                   .viewPushes = kSceneViewPushes, .lastToolCommand = CMD_TOOL_ROTATE_JOINTS,
                                   .toolCommand = SceneToolCommand, .lists = &theSceneToolLists};

// Zoom View is missing because SelectTool turns it into Scale before asking. A tool added to
// kSceneEditTools must be added here as well, or SelectTool will not accept it.
bool SceneEditToolOffered(int32_t tool)
{
    switch (tool) {
    case SCENE_TOOL_SELECT: case SCENE_TOOL_DRAG_SELECT: case SCENE_TOOL_MOVE: case SCENE_TOOL_ROTATE:
    case SCENE_TOOL_SCALE: case SCENE_TOOL_EDIT_PATH: case SCENE_TOOL_ROTATE_BONE: case SCENE_TOOL_ROTATE_JOINTS:
    case SCENE_TOOL_INVERSE_KINEMATICS: return true;
    default: return false;
    }
}

// Move and Rotate have the same numbers in both modes, so they stay valid when the mode changes.
bool IsSceneViewTool(int32_t tool)
{
    return tool == SCENE_TOOL_MOVE || tool == SCENE_TOOL_ROTATE || tool == SCENE_TOOL_ZOOM_VIEW;
}

// The hover filters of an Edit-mode tool: set A (FastSelect off), set B
// (on) and the shared path-knot flag.
void ToolFilters(int32_t tool, SceneHoverFilter* a, SceneHoverFilter* b, bool* pathKnots)
{
    *a = *b = SceneHoverFilter{};
    *pathKnots = false;
    // Both sets were cleared above, so a tool without a case, such as Drag Select, leaves hovering
    // without a target. Move shows why there are two sets: with FastSelect off only element parts
    // respond, with it on whole elements do too.
    switch (tool) {
    case SCENE_TOOL_SELECT: a->elements = b->elements = true; break;
    case SCENE_TOOL_MOVE: a->elementParts = b->elements = b->elementParts = true; break;
    case SCENE_TOOL_ROTATE:
    case SCENE_TOOL_SCALE: b->elements = true; break;
    case SCENE_TOOL_EDIT_PATH: b->elements = *pathKnots = true; break;
    case SCENE_TOOL_ROTATE_BONE:
    case SCENE_TOOL_ROTATE_JOINTS: a->bones = a->trackBallParts = b->bones = b->trackBallParts = true; break;
    case SCENE_TOOL_INVERSE_KINEMATICS: a->ikHandles = b->ikHandles = true; break;
    default: break;
    }
}

// The cast is valid only because the kind is tested first. Null and other kinds give null, so
// callers can test the result alone.
EFigure* AsFigureElement(Element* element)
{
    return element && element->kind == ELEMENT_FIGURE ? static_cast<EFigure*>(element) : nullptr;
}

// Every figure element of the scene.
std::vector<EFigure*> FigureElements(Scene* scene)
{
    // The list is filled before the caller starts work, so the caller may change selections
    // without disturbing the walk. The pointers are borrowed, and no scene gives an empty list.
    std::vector<EFigure*> found;
    if (!scene || !scene->root) return found;
    Scene::ForEachElement(
        scene->root,
        [](Element* element, void* list, void*) -> int32_t {
            if (EFigure* figure = AsFigureElement(element))
                static_cast<std::vector<EFigure*>*>(list)->push_back(figure);
            return 0;
        },
        &found, nullptr);
    return found;
}

// The bones of a figure element's working instance, root first.
std::vector<Bone*> InstanceBones(EFigure* element)
{
    // The bones belong to the element's working instance, so the pointers must not be kept past
    // ReleaseInstance, which SetScene calls.
    std::vector<Bone*> bones;
    element->ForEachInstanceBone(
        [](Bone* bone, void* list, void*) {
            static_cast<std::vector<Bone*>*>(list)->push_back(bone);
            return 0;
        },
        &bones, nullptr);
    return bones;
}

}  // namespace

// A tool that is not in the table gives 0. Zoom View is paired with CMD_TOOL_NON_UNIFORM_SCALE,
// the command its button sends.
int32_t SceneToolCommand(int32_t tool)
{
    static const int32_t kTable[][2] = {{SCENE_TOOL_SELECT, CMD_TOOL_SELECT},
                                        {SCENE_TOOL_DRAG_SELECT, CMD_TOOL_DRAG_SELECT},
                                        {SCENE_TOOL_MOVE, CMD_TOOL_MOVE},
                                        {SCENE_TOOL_ROTATE, CMD_TOOL_ROTATE},
                                        {SCENE_TOOL_ZOOM_VIEW, CMD_TOOL_NON_UNIFORM_SCALE},
                                        {SCENE_TOOL_SCALE, CMD_TOOL_SCALE},
                                        {SCENE_TOOL_EDIT_PATH, CMD_TOOL_CURVED_PATH},
                                        {SCENE_TOOL_ROTATE_BONE, CMD_TOOL_POSE_ROTATE_BONE},
                                        {SCENE_TOOL_ROTATE_JOINTS, CMD_TOOL_ROTATE_JOINTS},
                                        {SCENE_TOOL_INVERSE_KINEMATICS, CMD_TOOL_INVERSE_KINEMATICS}};
    for (const auto& row : kTable)
        if (row[0] == tool) return row[1];
    return 0;
}

// The clipboard is the shared one, taken as it is at construction; the destructor does not free
// it.
EditScene::EditScene()
{
    viewGrid = true;
    ResetToolDefaults();
    keyframeClipboard = theKeyframeClipboard;
}

EditScene::~EditScene()
{
    FreeToolbarLists();
    // The three movie writers are released with the editor. The scene is not deleted here.
    for (AVIWriter* writer : {movie.imageWriter, movie.alphaWriter, movie.depthWriter}) DeleteAVIWriter(writer);
}

EditableScreen* EditScene::GetScreen() { return scene; }

void EditScene::SetScreenFlag(bool flag) { SetDocumentFlag(scene, flag); }

Clipboard* EditScene::GetClipboard() { return keyframeClipboard; }

int32_t EditScene::GetFrameLimit() const { return scene ? scene->GetFrameCount() : kNoFrameLimit; }

// SelectTool fills both sets, so a change of FastSelect takes effect at the next call without
// selecting the tool again.
const SceneHoverFilter& EditScene::ActiveFilter() const { return FastSelect ? filterB : filterA; }

const ToolColumnTable& EditScene::ColumnTable() const { return kSceneColumn; }

// ---- Toolbar -----------------------------------------------------------------------------

void EditScene::ShowPlayerButton(int32_t command)
{
    // The commands from CMD_PLAY to CMD_PLAYER_LAST form one radio group. Without a tool column
    // nothing is done.
    if (ToolbarWindow* tools = ToolListCache::Column()) tools->SetRadio(CMD_PLAY, CMD_PLAYER_LAST, command, 0);
}

// ---- Modes and tools ---------------------------------------------------------------------

void EditScene::SetMode(int32_t newMode, int32_t force)
{
    // If SwitchMode refuses, the filters, toolbar and tool stay as they are.
    if (!SwitchMode(newMode, force)) return;
    filterA = filterB = SceneHoverFilter{};
    hoverPathKnots = false;
    InstallToolbar();
    // The mask keeps the index within four entries. The tool is forced because its number may not
    // have changed although its meaning has: Move needs hover filters in mode 0 and none in mode
    // 2.
    SelectTool(toolPerMode[mode & 3], 1);
}

// Works in two halves: first the effects of the old tool are undone, then those of the new one are
// switched on. The member tool keeps the old tool until near the end, because the tests in between
// depend on it.
void EditScene::SelectTool(int32_t newTool, int32_t force)
{
    if (newTool == tool && !force) return;
    filterA = filterB = SceneHoverFilter{};
    hoverPathKnots = false;
    SceneBoneToolActive = SceneRotateBoneActive = false;
    FigureDisplay.trackBallTool = false;
    bool toolbarRedraw = false;

    // The scene display's copy of Show Bones follows it.
    auto setShowBones = [&](bool on) {
        // The comparison has to come before ShowDisplaySetting, which is given the flag to change;
        // afterwards the two would no longer differ.
        if (FigureDisplay.showBones != on) SceneDisplay.showBones = on;
        ShowDisplaySetting(FigureDisplay.showBones, CMD_SHOW_BONES, on);
    };
    // The user's own settings come back before the new tool may override them. With Show Bones
    // remembered as off, Rotate Bone turns it on, and a later change to Select turns it off again.
    setShowBones(rememberedShowBones);
    ShowDisplaySetting(animate, CMD_ANIMATE, SceneAnimateSetting);
    ShowDisplaySetting(FigureDisplay.showIKControls, CMD_SHOW_IK_CONTROLS, SavedShowIKControls);
    if (ClearHighlight()) redrawViews = true;
    // These tests look at the tool being left. Leaving a bone tool needs the views and the toolbar
    // drawn again, leaving inverse kinematics only the toolbar, and leaving Move only the views.
    if (tool == SCENE_TOOL_ROTATE_BONE || tool == SCENE_TOOL_ROTATE_JOINTS) {
        redrawViews = true;
        toolbarRedraw = true;
    } else if (tool == SCENE_TOOL_INVERSE_KINEMATICS) {
        toolbarRedraw = true;
    } else if (tool == SCENE_TOOL_MOVE) {
        redrawViews = true;
    }

    if (mode == 0) {
        // Scale and Zoom View stand for each other across the modes: mode 0 reads Zoom View as
        // Scale, and mode 2 does the reverse.
        if (newTool == SCENE_TOOL_ZOOM_VIEW) newTool = SCENE_TOOL_SCALE;
        if (SceneEditToolOffered(newTool)) {
            ToolFilters(newTool, &filterA, &filterB, &hoverPathKnots);
            if (newTool == SCENE_TOOL_ROTATE_BONE || newTool == SCENE_TOOL_ROTATE_JOINTS) {
                setShowBones(true);
                ShowDisplaySetting(animate, CMD_ANIMATE, true);
                SceneBoneToolActive = true;
                // Runs before UpdateTrackBallBone, which chooses its bone by the selection that
                // this call has just rebuilt.
                SelectBoneJointChannels();
                // Only Rotate Bone turns on the track ball display. Rotate Joints shares the
                // forced Show Bones and Animate settings but stops there.
                if (newTool == SCENE_TOOL_ROTATE_BONE) {
                    UpdateTrackBallBone(true);
                    SceneRotateBoneActive = true;
                    FigureDisplay.trackBallTool = true;
                }
                toolbarRedraw = true;
            } else if (newTool == SCENE_TOOL_INVERSE_KINEMATICS) {
                SelectBoneJointChannels();
                // The rows are rebuilt first, since the refresh on the next line works on the rows
                // the scene has.
                if (scene) scene->RebuildTrackRows();
                RefreshSceneTimelineWindows();
                ShowDisplaySetting(animate, CMD_ANIMATE, true);
                ShowDisplaySetting(FigureDisplay.showIKControls, CMD_SHOW_IK_CONTROLS, true);
                SceneBoneToolActive = true;
                toolbarRedraw = true;
            }
        } else {
            const bool keep = tool == SCENE_TOOL_SELECT || tool == SCENE_TOOL_DRAG_SELECT || tool == SCENE_TOOL_MOVE ||
                              tool == SCENE_TOOL_ROTATE || tool == SCENE_TOOL_ZOOM_VIEW;
            newTool = keep ? tool : SCENE_TOOL_SELECT;
        }
    } else if (mode == 2) {
        if (newTool == SCENE_TOOL_SCALE) newTool = SCENE_TOOL_ZOOM_VIEW;
        // A tool that cannot act on a view leaves the current view tool in place. If the current
        // tool is not one either, as when coming from Select, Move is taken.
        if (!IsSceneViewTool(newTool)) newTool = IsSceneViewTool(tool) ? tool : SCENE_TOOL_MOVE;
    }

    // Stored only now, after the last test of the old tool, and before the layout and toolbar
    // updates that follow.
    tool = newTool;
    if (theFrame) theFrame->RelayoutGraphicsWindow();
    UpdateToolbar();
    UpdateBoneTrackBalls(false);
    if ((toolbarRedraw || force) && theFrame) theFrame->DrawToolbarWindow();
}

void EditScene::ResetViewTypes()
{
    // The base class resets first, so this editor's own pane defaults have the last word.
    EditKx::ResetViewTypes();
    ResetToolDefaults();
}

// Sets the view type of each pane and the layout; no tool is touched. The constructor and
// ResetViewTypes share it, so a reset gives the same panes as a new editor.
void EditScene::ResetToolDefaults()
{
    paneViewType[0] = VIEW_FRONT;
    paneViewType[1] = VIEW_RIGHT;
    paneViewType[2] = VIEW_TOP;
    paneViewType[3] = VIEW_CAMERA;
    viewLayout = 0;
}

// ---- Activation --------------------------------------------------------------------------

namespace {

// The scene whose rows the track window lays out (its row layout is a plain
// function).
Scene* theShownScene = nullptr;

// The callback receives the track window, not the scene, which is why the scene comes from
// theShownScene. With none set it does nothing.
void LayOutShownScene(TrackWindow*)
{
    if (theShownScene) theShownScene->LayoutTrackRows();
}

// The track window shows the scene's rows, or none.
void ShowSceneRows(Scene* shown)
{
    // Set before the window is looked up, so the record is right even without a track window.
    // Passing null also clears the window's layout function, screen, label root and track, which
    // leaves it no pointers into the old scene.
    theShownScene = shown;
    TrackWindow* track = theFrame ? theFrame->track() : nullptr;
    if (!track) return;
    track->rowLayout = shown ? LayOutShownScene : nullptr;
    track->SetScreen(shown);
    if (shown) shown->RefreshRows();
    track->SetLabelRoot(shown ? &shown->itemRow : nullptr);
    track->SetTrack(shown ? &shown->sceneTrack : nullptr);
    // The band stands at the scene's frame, not the one the last document left.
    if (shown) track->SetCurrentFrame(shown->GetCurrentFrame());
}

}  // namespace

void EditScene::Activate()
{
    // The project's current scene is the one edited; a project without one
    // gets a new one, flagged as made for the editor.
    Scene* document = project ? static_cast<Scene*>(project->currentScene) : nullptr;
    if (project && !document)
        document = static_cast<Scene*>(MakeDocumentForEditor([this] { return project->NewScene(); }));
    // Entering clears the history, which may hold the only copy of what
    // the hover item names.
    ClearHighlight();
    EnterMode();
    if (theMenus.installedBar != theMenus.BarFor(EDIT_SCENE)) InstallMenuBar(theMenus.BarFor(EDIT_SCENE));
    // A negative toolbarScheme means the editor has no scheme of its own and follows the general
    // setting.
    ShowToolbar(toolbarScheme < 0 ? static_cast<int32_t>(theSettings.colorScheme) : toolbarScheme);
    // The scene's evaluation in SetScene places its camera's views in the
    // view set of the editor drawing now: this one's, not the one before
    // (else the camera pane showed a stale view until the next frame).
    theViewPanes.editingMode = EDIT_SCENE;
    SetScene(document);
    UpdateCaption();
    if (scene) {
        // The row selection is brought up to date before the rows are laid out and shown.
        scene->SyncTrackRowSelection();
        scene->LayoutTrackRows();
    }
    updateTimeline = true;
    faceTargetPick = 0;
    ShowSceneRows(scene);
    // The time slider shows this document's frames.
    if (TimeSliderWindow* slider = theFrame ? theFrame->timeSlider() : nullptr) slider->ShowDocument(scene);
    SetPlayerState(0);
    ShowActivationStatus("Scene editor", scene != nullptr, scene ? scene->currentFrame : 0);
    RebindUserViews();
    // Forced, because the mode may already be 0 and the toolbar, filters and tool still have to be
    // set up for this activation.
    SetMode(0, 1);
    // The movie output takes the project's render size (a project without
    // one leaves it as it is).
    if (project && project->film.width > 0 && project->film.height > 0)
        MovieImageSpec.SetSize(project->film.width, project->film.height);
    // The frame shows, or comes first among the program's windows. The
    // platform's foreground is the program's own record: no keyboard focus
    // is taken from another program's window.
    if (plat::Window* window = theFrame ? theFrame->GetHwnd() : nullptr) {
        if (!plat::IsWindowVisible(window)) plat::ShowWindow(window, true);
        else plat::SetForegroundWindow(window);
    }
}

// The track window lets go of the scene first, and LeaveMode comes last. The member scene is not
// cleared; the next Activate asks the project for its current scene again.
void EditScene::Deactivate()
{
    ShowSceneRows(nullptr);
    faceTargetPick = 0;
    // With true this only removes the highlights from the track balls; it does not change which
    // parts are visible.
    UpdateBoneTrackBalls(true);
    SceneBoneToolActive = SceneRotateBoneActive = false;
    FigureDisplay.trackBallTool = false;
    // Leaving clears the history, which may hold the only copy of what the
    // hover item names.
    ClearHighlight();
    // The floating panes come back into the frame with the editor's end.
    if (theFrame) theFrame->UpdateFloatingWindowFor(nullptr);
    LeaveMode();
}

// The result says whether there was a hover item to drop, so callers can redraw only when the
// picture changes.
bool EditScene::ClearHighlight()
{
    const bool changed = DropHover();
    lastHoverX = lastHoverY = -1;
    return changed;
}

// Accepts null, which leaves the editor without a scene. The order matters: the hover item,
// playback and track window release the old scene first, then the new one is prepared, and only
// then do the windows and user views follow.
void EditScene::SetScene(Scene* document)
{
    // The hover item may name a bone of a working instance released below,
    // or an element of a scene that goes.
    if (ClearHighlight()) redrawViews = true;
    // Playback of a scene that goes stops, its sound closed while it is there.
    if (playbackScene && playbackScene != document) StopPlaybackSound();
    // A scene that goes (closed with its project) is shown no longer.
    if (theShownScene && theShownScene != document) ShowSceneRows(nullptr);
    if (document && document->root) {
        // Working instances go before the references are resolved, so none made from earlier
        // references stays in use.
        Scene::ForEachElement(
            document->root,
            [](Element* element, void*, void*) -> int32_t {
                element->ReleaseInstance();
                return 0;
            },
            nullptr, nullptr);
        if (project) {
            document->ResolveObjectReferences(project);
            document->ResolveFigureReferences(project);
        }
        document->CreateMorphControllers();
    }
    // A null document leaves the project's own choice of scene alone.
    if (project && document) project->SelectScene(document);
    ClearDocumentStatus();
    scene = document;
    if (scene) {
        // Each call does only half the work: true clears leftover highlights, false sets the parts
        // for the enabled axes. Both walk the member scene, so it must already be assigned.
        UpdateBoneTrackBalls(true);
        UpdateBoneTrackBalls(false);
        if (project) project->UpdateIKChains();
        // The controllers are sorted before the two calls below that evaluate them.
        Scene::ForEachElement(
            scene->root,
            [](Element* element, void*, void*) -> int32_t {
                element->SortControllers();
                return 0;
            },
            nullptr, nullptr);
        scene->UpdateElementControllers();
        // The scene is given the frame it already has, which evaluates it at that frame.
        scene->SetCurrentFrame(scene->currentFrame, 2, true);
        scene->ClearSelection(false);
        scene->NumberLights();
        Scene::ForEachElement(
            scene->root,
            [](Element* element, void*, void*) -> int32_t {
                element->ApplySettingsToFigure();
                return 0;
            },
            nullptr, nullptr);
        Scene::ForEachElement(
            scene->root, [](Element* element, void*, void*) { return element->IndexMorphTargets(); }, nullptr,
            nullptr);
        scene->BindPhonemeRefs();
        // The lip-sync keys built again, then the track rows.
        scene->RebuildLipSyncKeys();
    } else if (theGraphicsWindow && theGraphicsWindow->currentEditor == this && theFrame) {
        // Reached only with no scene, so the title is left without a name. An editor that is not
        // the current one must not touch the title.
        theFrame->SetTitleText("Scene: ");
    }
    DocumentChanged();
    ShowSounds();
    // When another editor is in the window, the timeline and menus are left to it; Activate
    // connects them when this editor comes up.
    if (theFrame && theGraphicsWindow && theGraphicsWindow->currentEditor == this) {
        // The timeline windows show the new scene.
        ShowSceneRows(scene);
        if (TimeSliderWindow* slider = theFrame->timeSlider()) slider->ShowDocument(scene);
        theFrame->UpdateFloatingWindowFor(scene);
        RebuildOtherViews();
        RebuildUserViewMenu(scene);
    }
    // The bindings still hold elements of the previous scene. They are looked up again by name
    // here, whether or not this editor is the current one.
    RebindUserViews();
    updateToolbar = true;
    updateTimeline = true;
    redrawTrack = true;
}

void EditScene::ShowSounds()
{
    SoundWindow* window = theFrame ? theFrame->sound() : nullptr;
    if (!window) return;
    if (window->scene != scene) window->SetScene(scene);
    else if (scene) scene->UpdateSoundWindow();
    // Keeps the band within the sound window's frames: frame 40 of a 30-frame scene becomes 29,
    // and a scene with no frames gives 0.
    if (scene) window->SetCurrentFrame(std::min(scene->currentFrame, std::max(scene->GetFrameCount() - 1, 0)));
}

// ---- Menus -------------------------------------------------------------------------------

void EditScene::UpdateMenus()
{
    EditKx::UpdateMenus();
    bool selected = false;
    if (scene)
        for (Element* e : scene->CollectSelectedElements())
            if (!e->isRoot) selected = true;
    UpdateSceneMenus(project, ScenePlaybackRunning, selected, theElementClipboard && theElementClipboard->HasContents());
    if (plat::Window* main = MainWindowHandle()) plat::DrawMenuBar(main);
}

uint32_t EditScene::GetBackgroundColor() const { return scene ? scene->backgroundColour : 0x999999; }

// ---- Drawing -----------------------------------------------------------------------------

void EditScene::DrawView(Draw3D* drawer, ViewPane* pane) { DrawPane(drawer, pane, false); }

// Passing true selects the full shaded drawing, with fog, the pre-pass and the pane's shading;
// DrawView draws the unlit form.
void EditScene::DrawViewOverlayPass(Draw3D* drawer, ViewPane* pane) { DrawPane(drawer, pane, true); }

// Both forms share the setup, the scene, the grid and the 2D part. The unlit form draws the scene
// with shading 0 and adds the axes and origin lines. Each form clears the pane itself, so it does
// not build on an earlier picture.
void EditScene::DrawPane(Draw3D* drawer, ViewPane* pane, bool overlayPass)
{
    if (!drawer || !pane) return;
    // The aids for turning the view appear only where both hold: the pane is the current one and
    // widgetMode is on.
    const bool current = theGraphicsWindow && theGraphicsWindow->currentPane == pane;
    const bool alt = widgetMode;
    theViewPanes.editingMode = EDIT_SCENE;
    pane->UpdateMatrices();
    pane->SetupDrawer(drawer, theViewOptions.workspace);
    // The drawer's depth range is remembered here because the scene's own planes replace it below.
    // It is put back after the frame ends, so the scene's range does not reach later drawing.
    savedNearClip = drawer->GetState().perspectiveNear;
    savedFarClip = drawer->GetState().perspectiveFar;
    if (scene) drawer->SetDepthRange(scene->nearPlane, scene->farPlane);
    const FrameView frame = pane->GetFrameView();
    uint32_t clear = ViewBackgroundColour();
    if (overlayPass) {
        drawer->BeginFrame(&frame);
        // Only a camera view shows the scene's own background, blended with fog if the scene and
        // the workspace options both have it on. Other views keep the workspace colour.
        if (pane->GetViewType() == VIEW_CAMERA) {
            clear = GetBackgroundColor();
            if (scene && scene->fogOn && theViewOptions.workspace.fog)
                clear = scene->BlendFogColor(clear);
        }
    } else {
        drawer->BeginUnlitFrame(&frame);
    }
    drawer->Clear(clear, true, true);
    if (current && alt) pane->DrawPOIMarker(drawer);
    if (scene) {
        PassContext context;
        // The scope lasts until the end of this block, so it covers the pre-pass and the drawing
        // and is closed before the frame ends.
        const Draw3D::PassScope passScope(drawer);
        context.view = pane;
        context.drawnDocument = context.editedDocument = scene;
        context.clay = pane->clay;
        if (overlayPass) {
            // The pre-pass comes first, because PreparedPasses is asked for its passes right after
            // it and they go into the context for DrawInPasses.
            scene->DrawPrePass(drawer);
            context.passes = scene->PreparedPasses(drawer);
        }
        scene->DrawInPasses(drawer, &context, overlayPass ? EffectiveShading(pane) : 0);
    }
    if (theGuiOptions.ShowGrid) DrawViewGrid(drawer, pane, GridSpacing);
    if (!overlayPass && ShowAxes && !(current && alt)) DrawAxes(drawer);
    if (current && alt && UseOriginalArcRotate) pane->DrawOverlayObject(drawer);
    if (overlayPass) drawer->EndFrame();
    else drawer->EndUnlitFrame();
    drawer->SetDepthRange(savedNearClip, savedFarClip);

    DrawViewOverlay(drawer, pane);
    drawer->Begin2D(pane->left, pane->bottom, pane->right, pane->top);
    const int32_t type = pane->GetViewType();
    // The range test relies on the order of the view type constants from VIEW_FRONT to
    // VIEW_BOTTOM. A type placed between them would get origin lines too.
    if (!overlayPass && type >= VIEW_FRONT && type <= VIEW_BOTTOM) {
        OverlayPane overlay;
        pane->GetOverlayPane(overlay);
        drawer->SetColourAlt(0x999999);
        DrawOriginLines(drawer, overlay);
    }
    if (current) {
        // With overlaysApart set, the rubber band is not part of this picture and is left out
        // here.
        if (pane->rubberBandVisible && theGraphicsWindow && !theGraphicsWindow->overlaysApart) {
            int32_t band[4];
            pane->GetRubberBandRect(band);
            drawer->SetColourAlt(GuiColor(GC_HIGHLIGHT_TEXT));
            drawer->FrameRect2D(band[0], band[1], band[2], band[3]);
        }
        // The counterpart of DrawOverlayObject above: UseOriginalArcRotate picks the 3D object,
        // otherwise this flat circle is drawn, so the two do not appear together.
        if (alt && !UseOriginalArcRotate) pane->DrawArcRotateCircle(drawer, 0xC000);
    }
    drawer->End2D();
}

// ---- Views through cameras and spotlights -------------------------------------------------

namespace {

// The kind is tested before the light parameters are asked for. Null, other elements and other
// kinds of light give false.
bool IsSpotlight(Element* element)
{
    LightParameters* light = element && element->kind == ELEMENT_LIGHT ? element->GetLightParameters() : nullptr;
    return light && light->kind == LIGHT_SPOT;
}

}  // namespace

// There are three cases: an element binds the view to it, neither element nor name removes an
// existing element binding, and anything else goes to the base class as a named view. The pointer
// must really be an Element, since it is cast without a check.
void EditScene::BindUserView(int32_t index, void* element, const char* viewName)
{
    if (index < 0 || index > 3) return;
    if (element || (!viewName && bindings[index].bound)) {
        BindElementView(index, static_cast<Element*>(element));
        return;
    }
    EditKx::BindUserView(index, nullptr, viewName);
}

// An element binding replaces a named user view, so the base class's entry for the slot is cleared
// first when the pane exists. A null element empties the binding.
void EditScene::BindElementView(int32_t index, Element* element)
{
    if (index < 0 || index > 3) return;
    ViewPane* pane = GetViewPane(index);
    if (pane) {
        userView[index].name.clear();
        userView[index].bound = false;
        pane->name.clear();
        pane->boundElement = nullptr;
    }
    SceneViewBinding& binding = bindings[index];
    if (element) {
        // The name is kept beside the pointer because RebindUserViews finds the element by name
        // once the scene has changed.
        binding.name = element->GetName();
        binding.element = element;
        binding.bound = true;
        if (pane) {
            pane->name = binding.name;
            pane->boundElement = element;
        }
    } else {
        binding = SceneViewBinding{};
        if (pane) {
            pane->name.clear();
            pane->boundElement = nullptr;
        }
    }
}

// Looks each bound name up in the current scene. If the scene has no such element, or the name now
// belongs to something other than a camera or spotlight, null is passed on and the view becomes
// unbound.
void EditScene::RebindUserViews()
{
    EditKx::RebindUserViews();
    for (int32_t i = 0; i < 4; i++) {
        if (!bindings[i].bound) continue;
        Element* element = scene ? scene->FindElement(bindings[i].name.c_str()) : nullptr;
        if (element && element->kind != ELEMENT_CAMERA && !IsSpotlight(element)) element = nullptr;
        BindElementView(i, element);
    }
}

// An index outside 0 to 3 or an unbound slot gives null.
Element* EditScene::FindViewElement(int32_t index) const
{
    return index >= 0 && index < 4 && bindings[index].bound ? bindings[index].element : nullptr;
}

// Recomputes the view from the bound element's present position, so the pane follows a camera or
// light that moves. Only the slot that belongs to this pane is handled.
void EditScene::UpdateUserView(ViewPane* pane)
{
    EditKx::UpdateUserView(pane);
    for (int32_t i = 0; i < 4; i++) {
        if (GetViewPane(i) != pane || !bindings[i].bound || !bindings[i].element) continue;
        Element* element = bindings[i].element;
        float fov = 0.0f;
        bool isCamera = false;
        if (element->kind == ELEMENT_CAMERA) {
            fov = static_cast<Camera*>(element)->fieldOfView;
            isCamera = true;
        } else if (element->kind == ELEMENT_LIGHT) {
            // A camera brings its own field of view; a light gets a fixed 60.
            fov = 60.0f;
        } else {
            continue;
        }
        const Point3 eye = element->GetWorldPosition();
        Float4x4 m;
        element->GetOrientation().ToMatrix(m);
        // The target lies 200 units along row 2 of the orientation matrix. With no rotation an eye
        // at (0, 50, 0) looks at (0, 50, 200). Row 1 gives the up direction if roll is enabled;
        // otherwise up is the world's Y axis.
        const Point3 at{eye.x + 200.0f * m.At(2, 0), eye.y + 200.0f * m.At(2, 1), eye.z + 200.0f * m.At(2, 2)};
        const Point3 up = element->rollEnabled ? Point3{m.At(1, 0), m.At(1, 1), m.At(1, 2)} : Point3{0, 1, 0};
        ViewParams* stored = nullptr;
        // A movie render writes to a different set of viewpoints, so it does not overwrite those
        // used while editing.
        const int32_t set = movie.rendering ? 7 : 6;
        if (!project || !project->GetViewpoint(&stored, set, VIEW_USER1 + i) || !stored) continue;
        stored->eyepoint = eye;
        stored->center = at;
        stored->up = up;
        // The limits keep the view usable: a field of 0 becomes 1, and 200 becomes 170.
        stored->SetFOV(std::clamp(fov, 1.0f, 170.0f));
        stored->perspective = true;
        stored->camera = isCamera;
        stored->displayFlag = !isCamera;
        // Called as the pane draws: it takes the view now, with no redraw.
        ViewParams copy = *stored;
        copy.viewType = VIEW_USER1 + i;
        pane->SetView(copy);
        pane->UpdateMatrices();
    }
}

// The text belongs to the binding, so the pointer is good only until that binding is renamed or
// cleared. An element binding goes before a named view.
const char* EditScene::GetUserViewName(int32_t index) const
{
    if (index < 0 || index > 3) return nullptr;
    if (bindings[index].bound) return bindings[index].name.c_str();
    return EditKx::GetUserViewName(index);
}

// Without this, the next RebindUserViews would search for the old name, fail to find it and unbind
// the view. The element pointer is still right, so only the names change.
void EditScene::RenameViewBinding(const char* oldName, const char* newName)
{
    if (!oldName || !newName) return;
    for (int32_t i = 0; i < 4; i++) {
        if (!bindings[i].bound || bindings[i].name != oldName) continue;
        bindings[i].name = newName;
        if (ViewPane* pane = GetViewPane(i)) pane->name = newName;
    }
    // The lights are numbered before the menu is rebuilt, because its spotlight entries carry
    // those numbers.
    if (scene) scene->NumberLights();
    RebuildOtherViews();
}

// Without a scene or root the menu is built from null lists. Otherwise one walk sorts the elements
// into cameras and spotlights, and other kinds of light are left out.
void EditScene::RebuildOtherViews()
{
    if (!scene || !scene->root) {
        BuildOtherViewsMenu(nullptr, nullptr);
        return;
    }
    struct Lists {
        std::vector<OtherViewEntry> cameras, spotlights;
    } lists;
    Scene::ForEachElement(
        scene->root,
        [](Element* element, void* data, void*) -> int32_t {
            auto* l = static_cast<Lists*>(data);
            if (element->kind == ELEMENT_CAMERA)
                l->cameras.push_back({element->GetName(), static_cast<Camera*>(element)->cameraNumber});
            else if (IsSpotlight(element))
                l->spotlights.push_back({element->GetName(), element->GetLightNumber()});
            return 0;
        },
        &lists, nullptr);
    BuildOtherViewsMenu(&lists.cameras, &lists.spotlights);
}

// ---- Bone tools --------------------------------------------------------------------------

void EditScene::UpdateBoneTrackBalls(bool hide)
{
    for (EFigure* element : FigureElements(scene)) {
        for (Bone* bone : InstanceBones(element)) {
            TrackBall* ball = bone->Ball();
            if (!ball) continue;
            if (hide) {
                for (TrackBallRing& ring : ball->rings) ring.highlighted = false;
                ball->outerHighlight = false;
                continue;
            }
            const bool enabled[3] = {AxisEnabledX, AxisEnabledY, AxisEnabledZ};
            for (int axis = 0; axis < 3; axis++) {
                // Parts 0 to 2 are the ones picked and parts 3 to 5 the ones shown, so X sets
                // parts 0 and 3 and Z sets parts 2 and 5. A disabled axis can then be neither seen
                // nor grabbed.
                ball->SetPartPickable(enabled[axis], axis);
                ball->SetPartVisible(enabled[axis], axis + 3);
            }
        }
    }
}

// Narrows the selection to unlocked bones, their X, Y and Z joint controllers and their figures.
// The bones are collected first because ClearSelection would lose them. Of two selected bones with
// one locked, only the other stays selected and the result is 1.
int32_t EditScene::SelectBoneJointChannels()
{
    if (!scene) return 0;
    struct Picked {
        EFigure* element;
        Bone* bone;
    };
    std::vector<Picked> bones;
    std::vector<EFigure*> selectedFigures;
    for (EFigure* element : FigureElements(scene)) {
        if (element->selected) selectedFigures.push_back(element);
        for (Bone* bone : InstanceBones(element))
            if (bone->selected && !bone->locked) bones.push_back({element, bone});
    }
    scene->ClearSelection(false);
    for (const Picked& p : bones) {
        p.bone->selected = true;
        for (char axis : {'X', 'Y', 'Z'}) p.element->SelectJointControllers(p.bone, true, axis);
        p.element->selected = true;
    }
    // Figures that were selected before stay selected, even if none of their bones was picked.
    for (EFigure* element : selectedFigures) element->selected = true;
    trackRowTreeRedraw = true;
    return static_cast<int32_t>(bones.size());
}

// Chooses the selected bone that carries the active track ball: an active one if there is one,
// otherwise the first selected. Suppose A is active but unselected, B active and selected, and C
// selected but inactive. A is switched off and forgotten, B is found, and with exclusive set B
// ends up the only active bone. False means there is no scene or no selected bone.
bool EditScene::UpdateTrackBallBone(bool exclusive)
{
    if (!scene) return false;
    Bone* found = nullptr;
    EFigure* foundIn = nullptr;
    Bone* firstSelected = nullptr;
    EFigure* firstSelectedIn = nullptr;
    for (EFigure* element : FigureElements(scene)) {
        for (Bone* bone : InstanceBones(element)) {
            if (!firstSelected && bone->selected) {
                firstSelected = bone;
                firstSelectedIn = element;
            }
            if (!found && !bone->inactive) {
                found = bone;
                foundIn = element;
                if (!bone->selected) {
                    element->ToggleBoneFlag(bone);
                    found = nullptr;
                }
            }
            // This also switches off the bone just found, which is why the code after the loops
            // turns it on again. Without exclusive, active bones after the found one are left
            // alone.
            if (exclusive && !bone->inactive) element->ToggleBoneFlag(bone);
        }
    }
    if (found) {
        if (found->inactive) foundIn->ToggleBoneFlag(found);
        return true;
    }
    // No active bone was selected, so the first selected one in walking order takes the track
    // ball.
    if (firstSelected) {
        if (firstSelected->inactive) firstSelectedIn->ToggleBoneFlag(firstSelected);
        return true;
    }
    return false;
}

// The selection and rows are updated even without a frame window; only the drawing needs one.
void EditScene::RefreshSceneTimelineWindows()
{
    if (!scene) return;
    scene->SyncTrackRowSelection();
    scene->RefreshRows();
    if (!theFrame) return;
    TrackWindow* track = theFrame->track();
    // Single rows can be redrawn only if the track window is showing this scene. Otherwise the
    // whole window is marked for redrawing.
    if (track && theShownScene == scene) {
        track->RedrawRows(&scene->sceneTrack);
        RedrawTrackItemTree(&scene->itemRow);
    } else {
        theFrame->InvalidateTrackWindow();
    }
    if (theFrame->graphEditorShown) theFrame->InvalidateGraphEditor();
}
