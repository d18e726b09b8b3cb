// The frame window: the object behind the main window. It owns every pane,
// decides which are visible for the current editor and the user's options,
// lays them out in the client area, routes mouse events to the pane under the
// pointer and redraws panes directly. Start-up makes one (theFrame); until
// then message boxes have no owner.
//
// Coordinates: rectangles count y up from the bottom edge of the client area;
// a pane placed at (x, y, w, h) has its rectangle (0, 0)-(w, h) and its origin
// (x, y) in the frame. Child windows are moved in the OS's top-down form,
// top = frame height - (y + h).
#pragma once

#include "app/BaseWindow.h"
#include "app/EditMode.h"
#include "app/StatusWindow.h"

#include <cstdint>
#include <memory>
#include <string>

class BrowserWindow;
class ContainerWindow;
class Draw3D;
class EditableScreen;
class Project;
class GraphicsArea;
class GrowWindow;
class ItemListWindow;
class MaterialWindow;
class NewTrackWindow;
class SoundWindow;
class StatusWindow;
class TimeSliderWindow;
class ToolbarWindow;
class TrackWindow;


// The view menu's pane options: "Materials" (701), "Track Window" (703) and
// "Timeslider Window" (704).
struct PaneOptions {
    bool materials = false;
    bool trackWindow = true;
    bool timeSlider = true;
};
extern PaneOptions thePaneOptions;

// Fixed extents of the layout.
constexpr int32_t kStatusHeight = 19;
constexpr int32_t kGrowBarHeight = 4;
constexpr int32_t kTimeSliderHeight = 40;
// The smallest client area start-up and drag-sizing give the main window.
constexpr int32_t kMinimumFrameWidth = 400;
constexpr int32_t kMinimumFrameHeight = 250;
// The least height the layout leaves the views and the tool column beside
// them (which scrolls for buttons below it) while the track window asks for
// more: four views of 120 pixels and the column's first tools. Only a frame
// too small for both squeezes them.
constexpr int32_t kMinimumViewsHeight = 240;

class FrameWindow : public TopLevelWindow {
public:
    // A frame with no panes (for code that only needs the program-wide frame,
    // such as the status line's readers in tests).
    FrameWindow();
    // The main window's frame: builds every pane on the same window, with the
    // frame as owner. Start-up then gives each pane its own window and the
    // frame the graphics area with views and editors (AttachGraphics).
    explicit FrameWindow(plat::Window* window);
    ~FrameWindow() override;

    const char* GetClassName() const override { return "FrameWindow"; }
    // Repaints every shown pane and the graphics window (the rectangle is not used).
    void Invalidate(const plat::Rect* rect) override;
    // The frame's paint: the separator lines.
    void Paint() override;
    // The layout; callers pass x = y = 0.
    void SetRect(int x, int y, int width, int height) override;
    int32_t KxWinProc(WinEvent* event) override;
    void SetEditMode(int mode, bool force) override;
    void SetViewLayout(int layout) override;
    void Update() override { DrawFrameWindow(); }

    // The graphics window's current mode, as the frame last switched it.
    int32_t GetEditMode() const { return editMode; }
    void RefreshLayout();
    void RelayoutGraphicsWindow();

    // Dispatchers of the panes' window procedures: a hidden pane passes the raw
    // message to the main window procedure; otherwise the pane's event hook or
    // its KxWinProc gets the event.
    int32_t DispatchToBrowser(WinEvent* event);
    int32_t DispatchToGrowBar(WinEvent* event);
    int32_t DispatchToMaterials(WinEvent* event);
    int32_t DispatchToToolbar(ToolbarWindow* toolbar, WinEvent* event);
    int32_t DispatchToTrackWindow(WinEvent* event);
    int32_t DispatchToSoundWindow(WinEvent* event);
    int32_t DispatchToTimeSlider(WinEvent* event);
    int32_t DispatchToItemList(WinEvent* event);
    int32_t DispatchToGraphEditor(WinEvent* event);
    int32_t DispatchToFloatingWindow(WinEvent* event);

    // --- The floating timeline ---
    // The panes' places in the floating container, from the bottom up.
    enum : int32_t { kTrackPaneOrder = 1, kSoundPaneOrder = 2, kGraphPaneOrder = 3 };
    // Decides, for the document the project edits, which timeline panes
    // float: in a sequence the track window with Float Time Track; in a scene
    // also the graph editor with Graph Editor Window and the sound window
    // when the scene has sounds and Float Time Track is on; otherwise, and
    // without a project or document, none. Shows the container exactly
    // when a pane floats, moves the panes and lays both windows out.
    void UpdateFloatingWindow(Project* project);
    void UpdateFloatingWindowFor(EditableScreen* screen);
    // Shows or hides the container, giving it the document.
    void ShowFloatingWindow(bool show, EditableScreen* screen);
    // Moves one pane into the container (true) or back into the frame;
    // nothing when it is already there.
    void FloatTrackWindow(bool on);
    void FloatSoundWindow(bool on);
    void FloatGraphEditor(bool on);

    // Tells the split bars where the pointer is: window is the pane that saw
    // the move, (x, y) the pointer in its owner's coordinates. True when a
    // bar's hover state changed.
    bool UpdateSplitterHover(plat::Window* window, int x, int y);

    // Titles: stored in the frame and given to the status window.
    void SetTitle(const char* prefix, const char* name);
    void SetTitleText(const char* text);
    void SetObjectTitle(const char* objectName, const char* suffix);
    void SetLabelledTitle(const char* label, const char* name, const char* suffix);
    void SetMorphTargetTitle(const char* objectName, const char* morphTargetName, const char* suffix);
    const std::string& GetTitle() const { return title; }

    // When the tool toolbar is shown: the state of its first button whose down
    // command is the command.
    bool GetToolButtonState(int32_t command, bool* down) const;

    // --- Redraws (drawn straight into the panes' windows) ---
    void DrawFrameWindow();
    void DrawFrameLines(Draw3D* context);
    void DrawToolbarWindow();
    void DrawGlobalToolbarWindow();
    void DrawStatusWindow();
    void DrawMaterialWindow();
    void DrawBrowserWindow();
    void DrawTimeSliderWindow();
    void DrawTrackWindow();
    void DrawSoundWindow();
    void DrawGrowWindow();
    // Redraws the views and presents them, not before the tick targetTick
    // (0: at once).
    void DrawGraphicsWindows(uint32_t targetTick);
    // A step of an overlay (the rubber band): the views' kept picture put back
    // and the overlay drawn over it, presented; a full redraw when nothing is
    // kept (the first step, or a back end that cannot read back).
    void DrawGraphicsOverlay();
    void SwapBuffers();
    void InvalidateTrackWindow();
    void InvalidateSoundWindow();
    void InvalidateTimeSlider();
    void InvalidateGraphEditor();
    void InvalidateFloatingWindow();
    void RedrawAll();
    void BeginInteractiveDrag();
    void EndInteractiveDrag();
    // Fills the global toolbar (its height and buttons).
    void BuildGlobalToolbar();
    // Frees the global toolbar's buttons and builds them again (after a change
    // of the button size or the colour scheme).
    void RebuildGlobalToolbar();

    // --- Panes ---
    StatusWindow* GetStatusWindow() const { return statusShown ? statusWindow.get() : nullptr; }
    void SetStatusWindow(std::unique_ptr<StatusWindow> window, bool shown);
    void AttachItemList(std::unique_ptr<ItemListWindow> window);
    // Replaces the graphics area the frame was made with (one without
    // editors) by the one with the views and editors.
    void AttachGraphics(std::unique_ptr<GraphicsArea> area);
    void AttachFloatingContainer(std::unique_ptr<ContainerWindow> window);

    BrowserWindow* browser() const { return browserWindow.get(); }
    GraphicsArea* graphics() const { return graphicsWindow.get(); }
    ToolbarWindow* toolToolbar() const { return toolToolbarWindow.get(); }
    ToolbarWindow* globalToolbar() const { return globalToolbarWindow.get(); }
    StatusWindow* status() const { return statusWindow.get(); }
    TrackWindow* track() const { return trackWindow.get(); }
    SoundWindow* sound() const { return soundWindow.get(); }
    ContainerWindow* floating() const { return floatingContainer.get(); }
    NewTrackWindow* graphEditor() const { return graphEditorWindow.get(); }
    GrowWindow* grow() const { return growWindow.get(); }
    MaterialWindow* materials() const { return materialWindow.get(); }
    ItemListWindow* itemList() const { return itemListWindow.get(); }
    TimeSliderWindow* timeSlider() const { return timeSliderWindow.get(); }

    // Fields after the base, in their order.
    std::unique_ptr<BrowserWindow> browserWindow;
    bool browserShown = false;
    std::unique_ptr<GraphicsArea> graphicsWindow;
    bool graphicsShown = false;
    std::unique_ptr<ToolbarWindow> toolToolbarWindow;
    bool toolToolbarShown = false;
    std::unique_ptr<ToolbarWindow> globalToolbarWindow;
    bool globalToolbarShown = false;
    std::unique_ptr<StatusWindow> statusWindow;
    bool statusShown = false;
    std::unique_ptr<TrackWindow> trackWindow;
    bool trackShown = false;
    int32_t trackFloatId = 0;
    std::unique_ptr<SoundWindow> soundWindow;
    bool soundShown = false;
    int32_t soundFloatId = 0;
    std::unique_ptr<ContainerWindow> floatingContainer;
    bool floatingShown = false;
    std::unique_ptr<NewTrackWindow> graphEditorWindow;
    bool graphEditorShown = false;
    int32_t graphEditorFloatId = 0;
    std::unique_ptr<GrowWindow> growWindow;
    bool growShown = false;
    std::unique_ptr<MaterialWindow> materialWindow;
    bool materialShown = false;
    std::unique_ptr<ItemListWindow> itemListWindow;
    bool itemListShown = false;
    std::unique_ptr<TimeSliderWindow> timeSliderWindow;
    bool timeSliderShown = false;
    int32_t viewLayout = 0;
    // The graphics window after the last layout: its rectangle (0, 0, w, h)
    // and its position and height in the frame.
    int32_t graphicsRect[4] = {0, 0, 0, 0};
    int32_t graphicsX = 0, graphicsY = 0, graphicsHeight = 0;
    // Laid-out extents that the panes' window procedures flip y with.
    int32_t browserHeight = 0, growExtent = 0, materialHeight = 0, statusExtent = 0;
    int32_t toolToolbarHeight = 0, globalToolbarHeight = 0, timeSliderExtent = 0;
    // The tallest the docked track window may be in the last layout (0 when
    // it was not placed): the grow bar drags it no further.
    int32_t largestTrackHeight = 0;
    std::string title;
    bool savedTooltips = false;

    // The graphics window's mode, mirrored here when the frame switches it.
    int32_t editMode = 0;
    // Counts of direct redraws (diagnostics and tests).
    int statusRedraws = 0;
    int graphicsRedraws = 0;
    int overlayRedraws = 0;
    // Set by Invalidate: the next paint of the frame redraws the panes too,
    // since a pane's picture is only ever drawn by the program.
    bool panesInvalid = false;

private:
    void Place(WindowObject* pane, int x, int y, int w, int h);
    void Hide(WindowObject* pane);
    void RedrawPane(WindowObject* pane, bool shown, const char* label);
    void FloatPane(WindowObject* pane, int32_t order, int32_t* floatId, bool on);
};

// "Reading: %s" with the name as the status text, progress shown from 0.
void ShowReadingStatus(const char* name);

// The clock playback pacing waits on. Tests put a fake in its place.
class PacingClock {
public:
    virtual ~PacingClock() = default;
    // Milliseconds from a monotonic clock.
    virtual uint32_t Tick();
    virtual void Sleep(uint32_t milliseconds);
};
// Replaces the clock (null: the system's); returns the previous one.
PacingClock* SetPacingClock(PacingClock* clock);
// The clock in force.
PacingClock& ThePacingClock();
// Waits until the tick is no longer before target (compared as signed 32-bit
// numbers), sleeping rather than spinning.
void WaitForTick(uint32_t target);
