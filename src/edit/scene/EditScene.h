// The scene editor: elements (objects, figures, cameras, lights, targets) are
// placed, moved, turned and scaled over time, the bones of figure elements
// posed, keys set while Animate is on, and the scene played back. Two modes,
// Scene/Edit and Scene/Viewpoint, each with its own tool; the program-wide
// coordinate, axis and display settings are shared with the figure and
// sequence editors.
//
// State, toolbars, activation, drawing and the views bound to cameras and
// spotlights live in EditScene.cpp, the import of scenes in
// SceneImport.cpp, and the command table with its deferred refresh in
// SceneCommands.cpp.
#pragma once

#include "anim/scene/SceneServices.h"
#include "edit/base/AnimationEditor.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Bone;
class Controller;
class EFigure;
class Element;
class ElementViewEdit;
class KeyframeClipboard;
class Project;
class Scene;
class ToolbarWindow;

// Which kinds of thing a hover pick looks for. The path-knot flag is one
// flag of the editor, shared by both sets (`hoverPathKnots`).
struct SceneHoverFilter {
    bool elements = false;
    bool bones = false;
    bool trackBallParts = false;
    bool ikHandles = false;
    bool elementParts = false;

    bool Any() const { return elements || bones || trackBallParts || ikHandles || elementParts; }
};

// A pane looking through a camera or spotlight: the element's name (the
// binding survives scene changes and renames by it), the element, and
// whether the pane is bound.
struct SceneViewBinding {
    std::string name;
    Element* element = nullptr;
    bool bound = false;
};

// What a movie being rendered keeps between its frames; filled and emptied
// by the movie rendering (SceneMovie.cpp).
class AVIWriter;
class ViewPane;
struct SceneMovieState {
    int32_t firstFrame = 0;
    int32_t currentFrame = 0;
    int32_t lastFrame = 0;
    std::string baseName;
    // Movie mode: the three AVI files. Image mode: the colour and alpha
    // images' names, each ending in "%04d." and the extension, where the
    // frame number goes (the rest is taken as it stands).
    std::string imageName;
    std::string alphaName;
    std::string depthName;
    AVIWriter* imageWriter = nullptr;
    AVIWriter* alphaWriter = nullptr;
    AVIWriter* depthWriter = nullptr;
    int32_t movieMode = 0;
    bool jpeg = false;
    bool png = false;
    int32_t jpegQuality = 0;
    float pixelDensity = 0.0f;
    bool pngAlpha = false;
    bool rendering = false;
    // A writer's failure was told during this render: the end event closes
    // the writers without a second box.
    bool failureTold = false;
    // The pane rendered, the right eye's with a stereo pair.
    ViewPane* view = nullptr;
    ViewPane* secondView = nullptr;
    bool stereo = false;
    // Silence of 8- and 16-bit samples that each frame's sound is read into;
    // kept between frames, grown when a frame needs more.
    std::vector<uint8_t> silence8;
    std::vector<int16_t> silence16;
};
// Closes the writer when it is open and frees it.
void DeleteAVIWriter(AVIWriter* writer);
// The image file of a frame: the name's last "%04d" replaced by the frame's
// four-digit number; nothing else in the name is read as a format.
std::string MovieFrameFileName(const std::string& pattern, int32_t frame);

// The program-wide copy of the animate flag, restored into the editor on
// every tool choice.
extern bool SceneAnimateSetting;
// Set while a bone tool (Rotate Bone, Rotate Joints, Inverse Kinematics) is
// the scene editor's tool, and while Rotate Bone is.
extern bool SceneBoneToolActive;
extern bool SceneRotateBoneActive;

// The command the scene editor's own key map gives a key in the mode with
// the player state (0 stopped, 1 playing, 2 paused): 0 when the base key map
// decides, -1 when the key is swallowed, or one of the frame steps.
constexpr int32_t kSceneNextFrame = -100;
constexpr int32_t kScenePreviousFrame = -101;
int32_t SceneKeyCommand(int32_t mode, int32_t key, int32_t player);

// The command of a tool in the scene editor's tool radio range; 0 for a tool
// without a button.
int32_t SceneToolCommand(int32_t tool);

// The families of the scene editor's command table, in the order their id
// ranges are looked up (the first range holding an id decides).
enum SceneCommandFamily : int32_t {
    SCENE_FAMILY_SCENE_LIST,     // 6009-6999: the Scene menu's list of scenes
    SCENE_FAMILY_OTHER_VIEWS,    // 8000-8999: views through cameras and spotlights
    SCENE_FAMILY_NEW_SCENE,      // 6001
    SCENE_FAMILY_TIMELINE,       // 1901-1975: notifications of the timeline windows
    SCENE_FAMILY_SCENE_MENU,     // 6002-6007
    SCENE_FAMILY_ANIMATE,        // 11009
    SCENE_FAMILY_TOOLBAR,        // 11010-11201: toolbar, key and state commands
    SCENE_FAMILY_PHONEME_TRACK,  // 14000
    SCENE_FAMILY_SOUND_WINDOW,   // 14001-14004
    SCENE_FAMILY_MOVIE,          // 1101
    SCENE_FAMILY_BUILD,          // 807-904: the Build menu and the scene dialogs
    SCENE_FAMILY_VIEW_CHANGED,   // 670, 671
    SCENE_FAMILY_MENUS,          // 109-323: File, Edit, Frames and Keys menus
};
// The family of an id the scene editor handles itself; false for an id it
// leaves to the base (also inside the families' ranges).
bool FindSceneCommandFamily(int32_t id, SceneCommandFamily* family);

class EditScene;
class SoundObject;

// The project's frame rate as playback and movies use it: 1 to 60, 30 with
// no project.
int32_t FrameRateOf(const Project* project);
// Brings every element's controllers from first down its tree up to date.
void UpdateControllersInTree(Element* first);

// Where playback draws its frames and lets the interface run between them:
// the frame window and the program's message pump unless a test records them.
class ScenePlaybackHost {
public:
    virtual ~ScenePlaybackHost() = default;
    // Renders the panes and swaps them once the tick is reached (0: at once).
    virtual void DrawViews(uint32_t targetTick);
    virtual void PumpMessages();
};

// The scene editor's redraws in the frame window: the timeline windows show
// the scene, the track window is drawn whole with the windows that follow
// it, and the changed rows are redrawn in place.
class SceneRefreshTarget : public RefreshTarget {
public:
    void Timeline(EditKx* editor) override;
    void TrackWindow(EditKx* editor) override;
    void TrackRows(EditKx* editor) override;
};

class EditScene : public AnimationEditor {
public:
    EditScene();
    ~EditScene() override;

    int32_t GetKind() const override { return EDITOR_KIND_SCENE; }
    EditableScreen* GetScreen() override;
    void Activate() override;
    void Deactivate() override;
    bool ClearHighlight() override;
    void ClearHover() override { ClearHighlight(); }
    void SetScreenFlag(bool flag) override;
    // Scene/Edit (0) and Scene/Viewpoint (2) lists; the Viewpoint list
    // keeps the Visibility group.
    const ToolColumnTable& ColumnTable() const override;
    void SetMode(int32_t newMode, int32_t force) override;
    void SelectTool(int32_t newTool, int32_t force) override;
    // Front, Right, Top and Camera, pane 0 current.
    void ResetViewTypes() override;
    void ResetToolDefaults();
    bool IsSceneEditor() const override { return true; }
    bool HasGraphEditor() const override { return true; }
    void DrawWireView(Draw3D* drawer, ViewPane* pane) override { DrawView(drawer, pane); }
    void DrawShadedView(Draw3D* drawer, ViewPane* pane) override { DrawViewOverlayPass(drawer, pane); }
    void RebindUserViews() override;
    // Element null unbinds; viewName is the base's (a stored user view).
    void BindUserView(int32_t index, void* element, const char* viewName) override;
    void UpdateUserView(ViewPane* pane) override;
    const char* GetUserViewName(int32_t index) const override;
    int32_t HandleCommand(WinEvent* event, ViewPane* pane) override;
    // The time slider's frame change (14004) moves the track window along.
    static constexpr int32_t kFrameChangedCommand = CMD_FRAME_CHANGED;
    void UpdateMenus() override;
    Clipboard* GetClipboard() override;
    // The scene's length.
    int32_t GetFrameLimit() const override;

    // ---- State, drawing and views (EditScene.cpp) ----
    // Makes the scene (or none) the edited one. The hover item is forgotten
    // first: it may name a bone or element the scene change frees.
    void SetScene(Scene* document);
    // The scene's background colour, 0x999999 without a scene.
    uint32_t GetBackgroundColor() const;
    void DrawView(Draw3D* drawer, ViewPane* pane);
    void DrawViewOverlayPass(Draw3D* drawer, ViewPane* pane);
    // Binds pane 0..3 to a camera or spotlight, or unbinds it (null).
    void BindElementView(int32_t index, Element* element);
    // Keeps the bindings to an element whose name changes.
    void RenameViewBinding(const char* oldName, const char* newName);
    // The View menu's "Ot&her" submenu from the scene's cameras and
    // spotlights.
    void RebuildOtherViews();
    // The bound element of pane 0..3, or null.
    Element* FindViewElement(int32_t index) const;

    // ---- Views that look through an element (ElementViewEdit.cpp) ----
    // The camera or spotlight the pane looks through (the active camera for
    // the Camera view); true when it can be edited through the pane. A found
    // element of the wrong kind is still given, with false.
    bool FindViewElement(ViewPane* pane, Element** element);
    // An edit of the element the pane looks through (the active camera for
    // the eye views), attached; null when there is none, with *refused set
    // when that element is hidden or locked.
    std::unique_ptr<ElementViewEdit> StartViewEdit(ViewPane* pane, int32_t mode, bool* refused);
    // Over such a pane the view tools and the wheel move, turn and zoom the
    // element, one undo step each; elsewhere the pane itself, as in every
    // editor.
    void DragMoveView(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed) override;
    void DragZoomView(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed) override;
    void DragRotateView(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed) override;
    void WheelZoom(ViewPane* pane, int32_t steps, int32_t x, int32_t y) override;
    // Leaves only the selected bones' X, Y and Z joint channels selected;
    // answers the number of bones.
    int32_t SelectBoneJointChannels();
    // Chooses the bone whose track ball shows; true when one is left showing.
    bool UpdateTrackBallBone(bool exclusive);
    // Every figure element refreshes (or hides) its bones' track balls.
    void UpdateBoneTrackBalls(bool hide);
    // The filter set in force: B with FastSelect, A otherwise.
    const SceneHoverFilter& ActiveFilter() const;
    // Track rows follow the element selection and the timeline windows are
    // redrawn.
    void RefreshSceneTimelineWindows();

    // ---- Import (SceneImport.cpp) ----
    // Moves the scenes of the source project into the current one, asking as
    // it goes; answers the number added.
    int32_t ImportScenes(Project* source);

    // ---- Commands (SceneCommands.cpp) ----
    // One command of the scene editor's table; false for an id it leaves to
    // the base.
    bool HandleSceneCommand(int32_t command, intptr_t parameter, ViewPane* pane);
    // The player group shows the command (11020 Play, 11022 Stop, 11024
    // Pause).
    void ShowPlayerButton(int32_t command);
    // "Ot&her" entries: the current pane looks through camera (8000 + n) or
    // spotlight (8500 + n); nothing when there is none of that number.
    void ViewThroughElement(int32_t command);
    // "&Controllers ...": one "edit controllers" step, taken back on Cancel.
    void EditControllers();
    // The time slider moved the frame: the track window and status follow.
    void FollowFrame();
    // The frame window's panes, with the scene's timeline and track rows.
    RefreshTarget& FrameRefresh() override;
    // Show Bones keeps the editor's remembered choice and the scene display's
    // copy; Show IK Controls its remembered copy.
    void DisplayToggled(const bool* setting, bool on) override;

    // ---- Playback (ScenePlayback.cpp) ----
    // Plays the play range (repeatedly with looping on) while PlayerState is
    // 1, from the current frame with fromCurrent; PlayerState is 0 after it
    // unless playback was paused.
    void PlayScene(bool fromCurrent);
    // Shows one frame in the panes and timeline windows; the swap waits for
    // the tick unless it is 0.
    void ShowFrame(int32_t frame, uint32_t targetTick);
    // Plays the slice of sound one frame covers and returns once it was heard.
    void PlayFrameSound(int32_t frame);
    // Playback stops and the sound it plays is closed: the scene is about to
    // be switched or freed, or one of its sound references removed.
    void StopPlaybackSound();
    // Whether the audio device takes the scene's sound; without one the
    // user is told, once for the editor's life, that the scene plays silently.
    bool SoundDeviceReady();
    // Null: the frame window and the program's pump.
    ScenePlaybackHost* playbackHost = nullptr;

    // ---- Movies (SceneMovie.cpp) ----
    // Asks for the movie's spec, opens its writers and hands the frames to
    // the preview editor. Whenever it returns without handing over, the
    // player is stopped.
    void RenderMovie();
    // RenderMovie up to the hand-over: false (nothing open) on Cancel, an
    // empty frame range or a writer that did not open.
    bool PrepareMovie();
    // The preview editor's frame events: -1 the view pane, -2 the right
    // eye's, 0 start, 1 a frame rendered (value: its RenderImages), 2 end,
    // 3 back to the scene editor. Answers 2 to go on, 1 when the last frame
    // is done, 0 to abort.
    int32_t HandleMovieFrame(int32_t event, void* value);
    // The preview's callback; the context is the scene editor.
    static int32_t MovieFrameCallback(void* context, int32_t event, void* value);

    // ---- Editor state ----
    float savedNearClip = 0.0f;
    float savedFarClip = 0.0f;
    Scene* scene = nullptr;
    int32_t lastHoverX = -1;
    int32_t lastHoverY = -1;
    SceneHoverFilter filterA;
    bool hoverPathKnots = false;
    SceneHoverFilter filterB;
    KeyframeClipboard* keyframeClipboard = nullptr;
    uint8_t faceTargetPick = 0;
    bool trackRowTreeRedraw = false;
    bool rememberedShowBones = true;
    SceneViewBinding bindings[4];
    SceneMovieState movie;


    // What playback plays while its loop runs (the loop owns neither).
    SoundObject* playbackSound = nullptr;
    Scene* playbackScene = nullptr;
    bool toldNoSoundDevice = false;

    // ---- Selection and element drags (SceneSelectTools.cpp, SceneMoveTools.cpp,
    // SceneRotateScale.cpp) ----
    // The edited scene, or null.
    Scene* EditedScene() const;
    // The tool handlers of a press in a pane: 1 when handled, 0 for a release
    // or a button the tool does not use. Each commits its own undo step.
    int32_t ClickSelectElement(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed);
    int32_t DragSelectElements(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed);
    int32_t DragMoveElements(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed);
    int32_t DragRotateElements(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed);
    int32_t DragScaleElements(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed);
    // The element drawn under the cursor as a pick of kind 10; false, the
    // pick cleared, when there is none.
    bool PickElementAt(ViewPane* pane, int32_t x, int32_t y, PickIdentity* pick);
    // The element under the cursor when it is selected, else the first
    // selected one (an element before its children); null when none is.
    Element* FindDragElement(ViewPane* pane, int32_t x, int32_t y);
    // The element's dialog as one "edit element" step; nothing is recorded
    // when it is cancelled.
    void EditElementProperties(Element* element);
    // The key dialog of the controller at the current frame as one "edit
    // controller" step.
    void EditControllerKey(Controller* controller);
    // ---- end of selection and element drags ----

    // ---- Posing figure elements (SceneRotateJoint.cpp) ----
    // The Rotate Joints press: 1 once a non-root bone was dragged or
    // selected; 0 for a release, no bone or a root bone.
    int32_t StartRotateJoint(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed);
    // The Rotate Bone press (PoseRotateBone.cpp): 1 whatever it found; 0 for
    // a release.
    int32_t StartRotateBone(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed);
    // The Inverse Kinematics press (PoseIKDrag.cpp): 1 whatever it found; 0
    // for a release or a button it does not use.
    int32_t StartIKDrag(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed);

    // ---- Scene menu (SceneMenuCommands.cpp) ----
    // 6001-6007, the scene list 6009-6999 and the previous and next scene
    // (322, 323); false for any other id.
    bool HandleSceneMenuCommand(int32_t command);
    // A new scene made current, its properties opened at once.
    void NewScene();
    // Deletes the current scene after asking; the last one gives way to a new
    // empty scene. The history is cleared.
    void DeleteScene();
    // The scene dialog as one "edit scene settings" step.
    void EditSceneProperties();
    void ImportSceneFile();
    void ExportScene();
    // The scene of the Scene menu's entry becomes the edited one.
    void ShowListedScene(int32_t command);
    // The next or previous scene of the project, wrapping at the ends.
    void StepScene(bool forward);
    void ShowOtherScene(Scene* other);
    // ---- end of Scene menu ----

    // ---- Timeline notifications (SceneTimelineNotices.cpp) ----
    // 1901-1919, 1950-1952 and 1970-1975 from the timeline windows and the
    // graph editor; the parameter names a row's item (element, controller or
    // folder row) and is ignored unless it is one of the current scene's.
    // False for any other id.
    bool HandleTimelineNotice(int32_t command, intptr_t parameter);
    // A double click on a channel row: the phoneme covering the current
    // frame on that channel, else the channel's key there.
    void EditRowKey(Controller* controller);
    // ---- end of timeline notifications ----
    // ---- Edit Path (ScenePathEdit.cpp) ----
    // Selects knots and segments of the selected element's path, or drags a
    // selected knot's value or tangent as one "edit path" step.
    int32_t DragEditPath(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed);
    // Edit Path's double click: on a key of a selected element's "position"
    // path the key dialog at that key's frame, on a segment the segment
    // dialog, inside the step "edit path". False when nothing was hit.
    bool EditPathAt(ViewPane* pane, int32_t x, int32_t y);

    // ---- Controllers from the views (SceneElementControllers.cpp) ----
    // Ends the face-target pick: every selected element but targets faces
    // the element pressed on, unless that would close a dependency loop; one
    // "face target" step. A press on nothing keeps the pick; a release does
    // nothing (0).
    int32_t PickFaceTarget(ViewPane* pane, int32_t x, int32_t y, bool pressed);
    // The key dialog of the bone's joint controller of the button's axis
    // (left X, middle Z, right Y; the first enabled axis when that one is off
    // or locked), made after a question when missing; one "edit controller"
    // step holding the new controller and its key.
    void EditBoneAxisController(EFigure* element, Bone* bone, int32_t button);

    // ---- Input (SceneInput.cpp) ----
    // Hover highlights what the active filter set finds under the pointer
    // and names it in the status line; a press starts the tool of the mode.
    int32_t MouseMove(ViewPane* pane, int32_t x, int32_t y, int32_t held) override;
    int32_t MouseDown(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed) override;
    int32_t DoubleClick(ViewPane* pane, int32_t x, int32_t y, int32_t button) override;
    bool KeyPress(ViewPane* pane, int32_t key, int32_t flags) override;
    // What the hover finds at (x, y), in the order of the filters.
    PickIdentity HoverPick(ViewPane* pane, int32_t x, int32_t y);
    // The next or previous frame of the play range, wrapping at its ends.
    void StepFrame(bool forward);
    // The IK chain dialog of the handle under the pointer as one step.
    void EditIKChainAt(ViewPane* pane, int32_t x, int32_t y);
    // ---- end of input ----

    // ---- Element commands (SceneElementCommands.cpp) ----
    // Adds, places, hides, deletes, copies and pastes elements; false for an
    // id that is not one of them.
    bool HandleElementCommand(int32_t command);
    void AddObjectElementCommand();
    void AddFigureElementCommand();
    // The chosen sequence placed at the current frame on the one selected
    // figure element, as one "add sequence" step.
    void AddSequenceCommand();
    // A light (813), camera (814) or target (815) with its dialog; Cancel
    // leaves scene and history as they were.
    void AddPlainElementCommand(int32_t command);
    void StartFaceTarget();
    void AddSoundReferenceCommand();
    void HideSelectedElements();
    void ShowAllElements();
    void DeleteSelectedElements();
    void CopySelectedElements();
    void PasteElements();
    // Sets the frame count with a record of it in the open step.
    void SetFrameCountRecorded(int32_t count);
    // ---- end of element commands ----

    // ---- Key commands (SceneKeyCommands.cpp) ----
    // Cut, copy, paste and delete keys, select and clear all, keying, and
    // inserting and deleting frames; false for an id that is not one of them.
    bool HandleKeyCommand(int32_t command);
    void CopyKeysCommand();
    void DeleteKeysCommand(bool cut);
    void PasteKeysCommand();
    // 246, 247, 262 or 263 at the current frame.
    void KeyCommand(int32_t command);
    void InsertFramesCommand(bool all);
    void DeleteFramesCommand(bool all);
    // The selected frame range, or the current frame alone.
    void KeyRange(int32_t* first, int32_t* last);
    // Closes the step (when asked) and brings controllers, rows and views up
    // to date.
    void AfterKeyEdit(bool closeStep);
    // ---- end of key commands ----

private:
    void DrawPane(Draw3D* drawer, ViewPane* pane, bool overlayPass);
    // The sound window shows this scene's sounds and lip-sync tracks.
    void ShowSounds();
    void SelectOnlyNewElement(Element* element);
    void AfterElementsChanged();
};
