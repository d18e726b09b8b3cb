// EditKx: the base of the eight editors. The graphics window owns one editor
// of each kind, keeps one current and hands it every event of the view panes
// (HandleCommand) with the current pane. The base keeps what every editor
// shares: working mode and tool, the view type of each pane and the layout,
// per-pane shading kept across editor switches, the refresh flags an event
// handler raises, and the user views bound to panes.
//
// Every operation the base gives no body for is pure; every other one has a
// safe default, so a derived editor overrides only what it does.
#pragma once

#include "app/AppState.h"
#include "app/WinEvent.h"
#include "edit/base/HoverItem.h"
#include "edit/base/PickIdentity.h"
#include "foundation/Math3D.h"

#include <cstdint>
#include <memory>
#include <string>

class Figure;
class Clipboard;
class MenuScript;
namespace plat { struct Menu; }
class Draw3D;
class EditableScreen;
class FileTypeList;
class Project;
class TBBitmap;
class ViewPane;
struct ViewParams;
struct ViewOptions;
struct FrameSpec;
struct RenderImages;
struct RenderProgress;
class Animatable;
class UndoList;
class UndoObj;
class EditKx;

// The number each editor reports (GetKind); 3 is not used.
enum EditorKind : int32_t {
    EDITOR_KIND_TITLE = 1,
    EDITOR_KIND_PREVIEW = 2,
    EDITOR_KIND_OBJECT = 4,
    EDITOR_KIND_2D = 5,
    EDITOR_KIND_BROWSER = 6,
    EDITOR_KIND_FIGURE = 7,
    EDITOR_KIND_SEQUENCE = 8,
    EDITOR_KIND_SCENE = 9,
};

// GetFrameLimit of every editor without a length of its own.
constexpr int32_t kNoFrameLimit = 10066329;  // 0x999999

// A user view bound to a pane: its name, kept after the binding is dropped,
// and whether it binds the pane.
struct PaneUserView {
    std::string name;
    bool bound = false;
};

// Where the deferred refresh sends the redraws its flags ask for, one call
// each, in this order; the frame window's panes unless a test records them.
class RefreshTarget {
public:
    virtual ~RefreshTarget() = default;
    virtual void ToolbarButtons(EditKx* editor);
    virtual void ToolToolbar();
    virtual void Timeline(EditKx* editor);
    virtual void Status();
    virtual void TrackWindow(EditKx* editor);
    virtual void TrackRows(EditKx* editor);
    virtual void SoundWindow();
    virtual void Views();
    // Only the hover or selection overlay changed (the views kept).
    virtual void Highlight();
};

class EditKx {
public:
    EditKx();
    EditKx(const EditKx&) = delete;
    EditKx& operator=(const EditKx&) = delete;
    virtual ~EditKx();

    virtual int32_t GetKind() const = 0;
    virtual void SetOwner(Project* owner) { project = owner; }
    virtual EditableScreen* GetScreen() { return nullptr; }
    virtual void* GetSecondaryItem() { return nullptr; }
    // Every editor runs EnterMode first.
    virtual void Activate() = 0;
    // The document editors run LeaveMode.
    virtual void Deactivate() = 0;
    virtual void RefreshViews();
    virtual void UpdateCaption();
    virtual void ClearHover() {}
    virtual bool ClearHighlight() { return false; }
    // Whether a hover step that only moves the highlight between mesh
    // elements redraws the highlight alone over the views' kept picture. While
    // it answers true the views are drawn with the hover highlight left out of
    // the meshes (ShowHoverInMeshes(false) around their drawing), and
    // DrawHoverOverlay draws it over them in every view.
    virtual bool DrawsHoverApart() const { return false; }
    virtual void ShowHoverInMeshes(bool shown) { (void)shown; }
    virtual void DrawHoverOverlay(Draw3D* drawer) { (void)drawer; }
    // Likewise for the selection of mesh elements: while DrawsSelectionApart
    // answers true the views are drawn with it left out (the number
    // BeginSelectionApart gives is the frame's mark, 0 for a frame that
    // leaves nothing out) and DrawSelectionOverlay draws it over them, so a
    // change of it alone redraws only the overlays (SelectionChanged).
    virtual bool DrawsSelectionApart() const { return false; }
    virtual uint32_t BeginSelectionApart(bool apart) { (void)apart; return 0; }
    virtual void DrawSelectionOverlay(Draw3D* drawer) { (void)drawer; }
    virtual void SetScreenFlag(bool flag);
    virtual void RebuildDynamicMenu(int32_t value) { (void)value; }
    virtual void ShowToolbar(int32_t scheme) = 0;
    virtual void UpdateViewFacing() {}
    // Whether the graphics window passes events only while a pane is current.
    virtual bool NeedsCurrentView() const { return true; }
    virtual void SetMode(int32_t newMode, int32_t flag) { (void)newMode, (void)flag; }
    virtual void SelectTool(int32_t newTool, int32_t flag);
    virtual void AfterUndoRedo() {}
    // Front, Right, Top, Perspective; pane 0 current.
    virtual void ResetViewTypes();
    virtual bool HasGraphEditor() const { return false; }
    virtual bool IsSceneEditor() const { return false; }
    virtual void DrawViewOverlay(Draw3D* drawer, ViewPane* pane);
    // Draws a pane whose shading is wireframe, or flat or smooth.
    virtual void DrawWireView(Draw3D* drawer, ViewPane* pane) = 0;
    virtual void DrawShadedView(Draw3D* drawer, ViewPane* pane) = 0;
    // The style the editor draws and picks the pane in (0 wire, 1 flat, 2
    // smooth): the pane's own unless the editor's mode asks for another. The
    // pane keeps its own, so leaving that mode gives it back.
    virtual int32_t EffectiveShading(const ViewPane* pane) const;
    // A shading style the user has just chosen for a pane (a View menu
    // command or button); editors that override the pane's style in some
    // mode let an explicit choice win.
    virtual void PaneShadingChosen(const ViewPane*) {}
    // Renews the bindings: a pane whose user view has gone falls back to Front.
    virtual void RebindUserViews();
    virtual void BindUserView(int32_t index, void* element, const char* viewName);
    // Copies each bound user view of the pane into the stored view of its
    // user type; a name that is gone (an undone addition) is skipped.
    virtual void UpdateUserView(ViewPane* pane);
    // The bound user view's name of the pane, or null.
    virtual const char* GetUserViewName(int32_t index) const;
    virtual void ShowUserView(ViewPane* pane, int32_t userViewIndex);
    // Renders the view of the edited document for the preview through the
    // current renderer into the image slots; false when nothing was rendered.
    // With the threaded flag and a progress record the render may go on on
    // the render thread after the call (true: started); the images, the
    // frame spec and the record then stay alive until the record's
    // rendering flag clears.
    virtual bool RenderPreview(const ViewParams* view, FrameSpec* output, const ViewOptions* displayOptions,
                               RenderImages* images, bool unused, bool threaded, RenderProgress* progress = nullptr);
    virtual bool PrepareRenderPreview(bool askOutput, intptr_t request);
    virtual bool StartRenderPreview(bool askOutput, intptr_t request);
    virtual void StartPrintPreview();
    virtual void StartPrint();
    virtual bool GetPreviewFlag() const { return previewFlag; }
    virtual bool SetPreviewFlag(bool flag) { return previewFlag = flag; }
    virtual int32_t MouseMove(ViewPane* pane, int32_t x, int32_t y, int32_t held);
    virtual int32_t MouseDown(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed);
    virtual int32_t DoubleClick(ViewPane* pane, int32_t x, int32_t y, int32_t button);
    virtual int32_t MouseWheel(ViewPane* pane, int32_t steps, int32_t y, int32_t held);
    // True when the key maps to a command and the command was sent.
    virtual bool KeyPress(ViewPane* pane, int32_t key, int32_t flags);
    virtual int32_t HandleCommand(WinEvent* event, ViewPane* pane);
    // The shared commands' states in the installed bar.
    virtual void UpdateMenus();
    virtual void DragMoveView(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool run);
    virtual void DragZoomView(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool run);
    virtual void DragRotateView(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool run);
    // A pane whose view drags move something else (a scene camera) gives
    // the drags' outer hooks; false lets the pane move itself.
    virtual bool GetViewDragHooks(ViewPane* pane, struct ViewDragHooks* out) { (void)pane, (void)out; return false; }
    virtual int32_t GetFrameLimit() const { return kNoFrameLimit; }
    virtual Clipboard* GetClipboard() { return nullptr; }

    // ---- Shared activation ----
    void EnterMode();
    void LeaveMode();
    // The global toolbar's button states from the editor's state.
    void UpdateToolbarButtons();
    // A temporary switch to the Select tool and back; false when one is
    // already in force (or none is).
    bool PushSelectTool();
    bool PopTool();
    // Answers the previous flag.
    bool SetAnimateMode(bool flag);

    // ---- Panes ----
    // The graphics window's pane of that index, or null.
    ViewPane* GetViewPane(int32_t index) const;
    // The graphics window's current pane among its four panes; 0 when it is
    // none of them. `currentPane` is the editor's own choice, which the
    // graphics window lays its panes out from.
    int32_t GetCurrentPaneIndex() const;
    void SetCurrentViewIndex(int32_t index);
    int32_t GetPaneViewType(int32_t index) const;
    void SetPaneViewType(int32_t index, int32_t type);
    void SetPaneShading(ViewPane* pane, int32_t shading);

    // ---- Undo and status ----
    // Clears the undo history of the project's edited document.
    void ClearUndo();

    // ---- Command table, undo steps, scripts and status (EditKxCommands.cpp) ----
    // A named undo step on the edited document: BeginUndo, AddUndoRecord for
    // each change, EndUndo. EndUndo answers whether anything was recorded.
    void BeginUndo(const char* name);
    // Takes the record over; a record given while no step is open or while
    // recording is suspended is destroyed.
    void AddUndoRecord(std::unique_ptr<UndoObj> record);
    bool EndUndo();
    // Cancels the step just recorded (open or just ended): undoes it and drops
    // it from the redo tail. A step that recorded nothing leaves the history
    // untouched.
    void UndoAndDiscard();
    // Undo (206) and Redo (207) of the shared table.
    void UndoRedoCommand(bool redo);
    // The edited document's undo history, or null.
    UndoList* GetUndoList();
    // printf-style; the output is cut at 4,095 characters.
    void SetStatusLeft(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void SetStatusRight(const char* format, ...) __attribute__((format(printf, 2, 3)));
    void SetStatusValue(const char* label, double value);
    void ShowItemStatus(Animatable* item);
    // Command 7003: edits the script file in the script viewer until it is
    // saved or the user cancels.
    void EditScriptFile(const char* path);
    // Compiles a script file for the Scripts menu; null when it does not
    // compile or is of a kind the menu cannot run here (with a notice).
    std::unique_ptr<MenuScript> LoadMenuScript(const char* path);
    // Runs, installs (7001) or edits (7003) the picked script file.
    void RunScriptCommand(int32_t command, const char* path);
    // Checks and enables of the shared commands' menu items in the bar.
    void UpdateBaseMenuStates(plat::Menu* bar);
    // Whether the last step closed by EndUndo recorded anything.
    bool lastStepRecorded = false;
    // ---- end of command table block ----

    // ---- Refresh flags ----
    // Acts on the raised flags in their fixed order, clearing each first,
    // through the refresh target (FrameRefresh unless a test installs one).
    void ApplyRefreshFlags();
    // Where the editor's redraws go in the program: the frame window's panes.
    virtual RefreshTarget& FrameRefresh();
    // Null: FrameRefresh.
    RefreshTarget* refreshTarget = nullptr;

    // The shared command table; false for a command it does not hold.
    bool HandleBaseCommand(int32_t command, intptr_t parameter, ViewPane* pane);
    // Its families; each false for a command it does not hold.
    // The file, edit and document commands, the scripts and printing.
    bool HandleDocumentCommand(int32_t command);
    // Shading, the display toggles and the layer buttons.
    bool HandleDisplayCommand(int32_t command, intptr_t parameter, ViewPane* pane);
    // The Options menus.
    bool HandleOptionsCommand(int32_t command);
    // The project, rendering and redraw commands.
    bool HandleProjectCommand(int32_t command, ViewPane* pane);
    // The developer commands that do more than flip an option.
    bool HandleDeveloperCommand(int32_t command);
    // The commands that run a settings or list dialog.
    bool HandleDialogCommand(int32_t command, ViewPane* pane);
    // Arc Rotate and the toggles of the tool toolbars.
    bool HandleToolbarToggle(int32_t command, intptr_t parameter, ViewPane* pane);

    Project* project = nullptr;
    int32_t mode = 0;  // 0 Edit, 1 Axis, 2 Viewpoint, 3 Point Edit
    int32_t tool = 0;
    int32_t toolPerMode[4] = {0, 0, 0, 0};
    int32_t viewLayout = 0;
    int32_t paneViewType[4] = {0, 2, 4, 12};
    int32_t previousViewLayout = 0;
    int32_t savedShading[4];
    bool savedClay[4] = {false, false, false, false};
    std::unique_ptr<HoverItem> hover;
    int32_t currentPane = 0;
    int32_t coordinateCommand = CMD_COORDINATES_SCREEN;
    bool animate = false;
    bool previewPending = false;
    int32_t primitiveKind = 0;
    int32_t ngonSides = 6;
    bool widgetMode = false;
    bool redrawViews = false;
    // Only the hover highlight changed: the views' kept picture and the
    // highlight over it (the views in full when nothing is kept).
    bool redrawHighlight = false;
    bool updateToolbar = false;
    bool updateTimeline = false;
    bool redrawTrack = false;
    // The changed track rows redrawn in place (the track window not whole),
    // and the sound window.
    bool redrawTrackRows = false;
    bool redrawSoundWindow = false;
    bool redrawStatus = false;
    bool redrawToolWindow = false;
    bool showPosition = false;
    bool labelsShown = false;
    int32_t toolbarScheme = -1;
    int32_t toolbarLarge = -1;
    PaneUserView userView[4];
    // Read by the preview editor as the stop request of a sequence of frames.
    bool previewFlag = false;
    bool toolPushed = false;
    int32_t pushedTool = 0;

    // ---- Panes, views and picking (view layouts, navigation, hover) ----
    // A view type 0..15, 16 for the current pane's type, or a layout 17..21;
    // keepLayout changes only the current pane in a multi-pane layout.
    void SetCurrentViewType(int32_t type, bool keepLayout);
    // The view commands (layouts, pane types, user views); false for others.
    bool HandleViewCommand(int32_t command, intptr_t parameter, ViewPane* pane);
    // The current pane becomes the one that already shows the type (or stays)
    // and shows it.
    void ShowTypeInCurrentPane(int32_t type);
    // The layout laid out and drawn; views no longer shown than before
    // (shownBefore panes) let their caches go.
    void ApplyViewLayout(int32_t layout, int32_t shownBefore);
    // "view01", "view02", ...: the first that no user view has.
    std::string ProposeUserViewName() const;
    // Stores the current pane's view under the name (trimmed) and shows it,
    // as one undo step; false when nothing was stored (too short, reserved,
    // replacement refused).
    bool AddUserViewNamed(const char* name);
    bool DeleteUserViewNamed(const char* name);
    // Commands 672 and 673: ask for the name, then as above.
    void AddUserView();
    void DeleteUserView();
    // The pane drags' results; a drag callback for the scene camera comes
    // with the scene editor.
    void ApplyViewMove(ViewPane* pane, const Point3& offset);
    void ApplyViewZoom(ViewPane* pane, float value);
    // Turns a fixed view of the current pane into its user type first; true
    // when it did (the caller undoes it when no rotation happened).
    bool ConvertPaneForRotation(ViewPane* pane, int32_t* previousType);
    void ApplyViewRotation(ViewPane* pane, const Point3& eye);
    // The wheel over the pane at graphics-window pixel (x, y): steps 3-6 of
    // MouseWheel once the pane under the pointer is known.
    virtual void WheelZoom(ViewPane* pane, int32_t steps, int32_t x, int32_t y);
    // Raw hit under (x, y): a tight pass, then a wider one.
    bool PickItemAt(ViewPane* pane, int32_t x, int32_t y, int32_t mask, void** item, int32_t* id, int32_t* part,
                    int32_t* subPart);
    // The bone hover of the editors that show a figure: a ring part of a
    // track ball, then a bone's handle, then an IK handle or bone (any, or a
    // selected one only); nothing when none of these is wanted or found.
    PickIdentity PickBoneHover(ViewPane* pane, Figure* figure, int32_t x, int32_t y, bool trackBallParts,
                               bool handles, bool anyBone, bool selectedBonesOnly);
    // 1 replace, 2 remove, 3 add, 4 pick alone; true when anything changed.
    bool SelectPickedItem(int32_t selectMode, PickIdentity& identity);
    bool SelectPickedItemWithStatus(int32_t selectMode, PickIdentity& identity, int32_t unused);
    // Highlights the identity as the hover item (undoing the previous one);
    // true when anything changed.
    bool SetHover(const PickIdentity& identity);
    // Unhighlights the hover item and forgets it; true when the picture changed.
    bool DropHover();
    // The hover step of the animation editors: the old highlight goes when
    // the pick names something else, what the pick names is lit, and an item
    // newly under the pointer goes into the status line by kind and name.
    // True when the views are to be drawn again (something found, or the
    // highlight gone).
    bool TakeHoverPick(const PickIdentity& pick);
    // ---- end of panes, views and picking ----

    // Editors alive; the shared clipboard and file types live while any does.
    static int32_t instanceCount;
    // The types of the Scripts menu's file pickers.
    static FileTypeList* scriptFileTypes;
};

// The coordinate command the program is in (World, Object or Screen).
extern int32_t CurrentCoordinateCommand;
// Scene playback runs (ScenePlaybackRunning, app/AppState.h): the key map
// ignores some keys and the toolbar greys.
// The View menu's loop check item (11028) and the Debug menu's "Use &Merged
// Soundtrack" (2047), as playback reads them.
bool& LoopPlaybackSetting();
bool& MergedSoundtrackSetting();


// Sets the selection filters point, edge and face from bits 1, 2 and 4 of the
// mask; answers the previous mask.
int32_t SetSelectFilterMask(int32_t mask);

// The command a key sends in the base key map, or 0; playing says whether
// scene playback runs (some keys are ignored then).
int32_t KeyCommand(int32_t key, bool playing);

// The outer hooks of the view drags (see ViewPane::TrackPanView): code 0
// start, 1 step, 2 end; a 0 answer at 1 and 2 leaves the pane alone.
struct ViewDragHooks {
    int (*pan)(int code, const Point3& eye, const Point3& center, void* data) = nullptr;
    int (*zoom)(int code, float value, void* data) = nullptr;
    int (*rotate)(int code, const Point3& eye, const Point3& center, void* data) = nullptr;
    void* data = nullptr;
};

// ---- Command table block (EditKxCommands.cpp) ----
// "You have selected a <kind of item>.\n\nYou must select a <kind> to <action>."
// for count 1, otherwise "You must select a single <kind> to <action>."
class Animatable;
std::string SelectionMessageText(int32_t count, Animatable* item, const char* kindName, const char* action);
// Shows that text in a notice.
void ShowSelectionMessage(int32_t count, Animatable* item, const char* kindName, const char* action);
// The missing-reference count of the document; asks whether to list them.
int32_t CheckMissingItems(EditableScreen* document);
// Steps the selection filters of command 11040: two or three on gives points
// only, then edges only, faces only, all three, points only again.
int32_t NextSelectFilterMask(int32_t mask);
// ---- end of command table block ----

// ---- Panes, views and picking (view layouts, navigation, hover) ----
// A rotate drag turns the eye about the point of interest by one degree a
// pixel: dx about the world Y axis (by -dx), then dy about the world X axis.
Point3 RotatedViewEye(const ViewParams& view, int32_t dx, int32_t dy);
// A zoom drag doubles or halves the view every kViewZoomPixels of x.
constexpr float kViewZoomPixels = 300.0f;
// The axis letters an orthographic pane shows, and which way each points.
struct AxisIndicatorSpec {
    const char* horizontal;
    const char* vertical;
    bool horizontalLeft;
    bool verticalDown;
};
// Front .. Bottom; null for every other type.
const AxisIndicatorSpec* AxisIndicatorFor(int32_t viewType);
// ---- end of panes, views and picking ----
