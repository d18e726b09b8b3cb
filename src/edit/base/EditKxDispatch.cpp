// The editors' event dispatch, the base key map and the refresh flags.
#include "app/AppState.h"
#include "app/AutoSaveLock.h"
#include "app/FrameWindow.h"
#include "app/GraphicsArea.h"
#include "app/MainProcedure.h"
#include "app/MenuStates.h"
#include "app/ViewPopupMenu.h"
#include "edit/base/EditKx.h"
#include "edit/base/ViewPane.h"
#include "foundation/CommandIds.h"
#include "foundation/OSLayer.h"
#include "model/Project.h"

namespace {

// Forwards the event's window, message and both parameters to the main window procedure and
// narrows its result to 32 bits. HandleCommand ends here for events that the editor doesn't take
// itself.
int32_t PassOn(const WinEvent* event)
{
    return static_cast<int32_t>(MainWndProc(event->window, event->message, event->wParam, event->lParam));
}

// One row of the key map. With notWhilePlaying set, KeyCommand answers 0 for the key as long as
// playback runs.
struct KeyEntry {
    int32_t key;
    int32_t command;
    bool notWhilePlaying;
};

// The base key map: the key, its command, and whether playback swallows it.
constexpr KeyEntry kKeyMap[] = {
    {CtrlShift('V'), CMD_EDIT_PASTE_SPECIAL, false},
    {CtrlShift('S'), CMD_FILE_SAVE_ALL, false},
    {CtrlShift('F'), CMD_VIEW_FRAME_ALL, false},
    {CtrlShift('C'), CMD_EDIT_COPY_SPECIAL, false},
    {KEY_SHIFT_LEFT, CMD_MODE_PREVIOUS, false},
    {KEY_SHIFT_RIGHT, CMD_MODE_NEXT, false},
    {KEY_SHIFT_UP, CMD_ITEM_PREVIOUS, false},
    {KEY_SHIFT_DOWN, CMD_ITEM_NEXT, false},
    {KEY_KEYPAD_DECIMAL, CMD_VIEW_ONE_OR_ALL, false},
    {Keypad(0), CMD_VIEW_PREVIOUS_LAYOUT, false},
    {Keypad(1), CMD_POPUP_CAMERA, false},
    {Keypad(2), CMD_POPUP_BOTTOM, false},
    {Keypad(3), CMD_POPUP_PERSPECTIVE, false},
    {Keypad(4), CMD_POPUP_LEFT, false},
    {Keypad(5), CMD_POPUP_FRONT, false},
    {Keypad(6), CMD_POPUP_RIGHT, false},
    {Keypad(7), CMD_POPUP_BACK, false},
    {Keypad(8), CMD_POPUP_TOP, false},
    {Keypad(9), CMD_POPUP_ORTHO, false},
    {KEY_DELETE, CMD_EDIT_DELETE, false},
    {Ctrl('A'), CMD_EDIT_SELECT_ALL, false},
    {Ctrl('B'), CMD_VIEW_STEP_SHADING, false},
    {Ctrl('C'), CMD_EDIT_COPY, false},
    {Ctrl('D'), CMD_OPTIONS_CAD_ANNOTATIONS, false},
    {Ctrl('F'), CMD_VIEW_FLAT, false},
    {Ctrl('G'), CMD_OPTIONS_GRID_SNAP, false},
    {Ctrl('K'), CMD_KEYS_ALL_BONES, false},
    {Ctrl('L'), CMD_ITEM_LIST, false},
    {Ctrl('M'), CMD_OPTIONS_MATERIALS, false},  // also Enter
    {Ctrl('N'), CMD_FILE_NEW, false},
    {Ctrl('O'), CMD_FILE_OPEN, false},
    {Ctrl('P'), CMD_OPTIONS_GRAPH_EDITOR_WINDOW, false},
    {Ctrl('R'), CMD_ARC_ROTATE, false},
    {Ctrl('S'), CMD_FILE_SAVE, false},
    {Ctrl('T'), CMD_FAST_SELECT, false},
    {Ctrl('U'), CMD_VIEW_SMOOTH, false},
    {Ctrl('V'), CMD_EDIT_PASTE, false},
    {Ctrl('W'), CMD_VIEW_WIRE, false},
    {Ctrl('X'), CMD_EDIT_CUT, false},
    {Ctrl('Y'), CMD_EDIT_REDO, false},
    {Ctrl('Z'), CMD_EDIT_UNDO, false},
    {KEY_SPACE, CMD_EDIT_DESELECT_ALL, false},
    {'1', CMD_VIEW_ONE, false},
    {'2', CMD_VIEW_TWO, false},
    {'3', CMD_VIEW_THREE, false},
    {'4', CMD_VIEW_FOUR, false},
    {'5', CMD_VIEW_ONE_PLUS_THREE, false},
    {'A', CMD_MODE_EDIT, true},
    {'F', CMD_VIEW_FRAME_SELECTED, false},
    {'H', CMD_EDIT_SHOW_ALL, false},
    {'O', CMD_MODE_AXIS, false},
    {'P', CMD_MODE_POINT_EDIT, false},
    {'V', CMD_MODE_VIEWPOINT, true},
    {'a', CMD_TOOL_SELECT, true},
    {'d', CMD_TOOL_DRAG_SELECT, true},
    {'f', CMD_VIEW_FRAME, false},
    {'h', CMD_EDIT_HIDE, false},
    {'j', CMD_COORDINATES_SCREEN, false},
    {'k', CMD_KEYS_SELECTED, true},
    {'m', CMD_TOOL_MOVE, true},
    {'n', CMD_TOOL_NON_UNIFORM_SCALE, true},
    {'o', CMD_COORDINATES_OBJECT, false},
    {'r', CMD_TOOL_ROTATE, true},
    {'s', CMD_TOOL_SCALE, true},
    {'w', CMD_COORDINATES_WORLD, false},
    {'x', CMD_AXIS_X, false},
    {'y', CMD_AXIS_Y, false},
    {'z', CMD_AXIS_Z, false},
};

} // namespace

// Looks the key up by a linear scan, where 0 stands for no command. With playing true, 'a' gives 0
// because its row is blocked during playback, while 'f' still gives CMD_VIEW_FRAME.
int32_t KeyCommand(int32_t key, bool playing)
{
    // The first matching row ends the search, so a second row for the same key would never be
    // reached. Letters are case-sensitive: 'A' and 'a' are separate rows with different commands.
    for (const KeyEntry& entry : kKeyMap)
        if (entry.key == key) return entry.notWhilePlaying && playing ? 0 : entry.command;
    return 0;
}

bool EditKx::KeyPress(ViewPane*, int32_t key, int32_t)
{
    const int32_t command = KeyCommand(key, ScenePlaybackRunning);
    // A key blocked by playback looks the same here as an unmapped one. Both return false, and
    // HandleCommand then answers 0 for the key event.
    if (!command) return false;
    // The key is taken even when its menu item is greyed and nothing is sent.
    SendAcceleratorCommand(command);
    return true;
}

// Returns 1 for an event handled here, 0 for a null event or a key that KeyPress refuses, and
// otherwise whatever the main window procedure returns through PassOn.
int32_t EditKx::HandleCommand(WinEvent* event, ViewPane* pane)
{
    if (!event) return 0;
    const int32_t kind = event->kind;
    // While a popup menu is up, mouse input must not reach the editor's tools. The range test
    // relies on the numeric order of the WE_ constants from WE_BUTTON_DOWN to WE_WHEEL.
    if (thePopupMenuActive && kind >= WE_BUTTON_DOWN && kind <= WE_WHEEL) return PassOn(event);
    // The meaning of code and extra depends on the kind. They are a position for buttons and
    // moves, but code is a command id, a key, the wheel steps or a timer number in the other
    // cases.
    const int32_t x = event->code, y = static_cast<int32_t>(event->extra);
    switch (kind) {
    case WE_COMMAND:
        // Both ends of the range belong to user views. The id becomes a zero-based index, so
        // CMD_USER_VIEWPOINT_FIRST shows user view 0.
        if (event->code >= CMD_USER_VIEWPOINT_FIRST && event->code <= CMD_USER_VIEWPOINT_LAST) {
            ShowUserView(pane, event->code - CMD_USER_VIEWPOINT_FIRST);
            redrawViews = true;
            return 1;
        }
        // View commands get the first chance, then the base commands, and only an id that both
        // refuse goes on to the main window procedure.
        if (HandleViewCommand(event->code, event->extra, pane)) return 1;
        return HandleBaseCommand(event->code, event->extra, pane) ? 1 : PassOn(event);
    case WE_BUTTON_DOWN:
        // A left press on a view's name label opens the view popup instead of
        // reaching the editor's tools.
        if (event->buttons == 1 && pane && pane->HitViewLabel(x, y)) {
            ShowViewPopupMenu(CurrentEditMode(), x, y);
            return 1;
        }
        MouseDown(pane, x, y, event->buttons, true);
        return 1;
    // A release goes through the same method as a press, with the last argument false, so an
    // override of MouseDown has to check that flag.
    case WE_BUTTON_UP: MouseDown(pane, x, y, event->buttons, false); return 1;
    case WE_DOUBLE_CLICK: DoubleClick(pane, x, y, event->buttons); return 1;
    case WE_MOUSE_MOVE: MouseMove(pane, x, y, event->buttons); return 1;
    case WE_WHEEL: MouseWheel(pane, event->code, y, event->buttons); return 1;
    case WE_KEY: return KeyPress(pane, event->code, y) ? 1 : 0;
    case WE_INIT_MENU: UpdateMenus(); return 1;
    case WE_TIMER:
        // Only the frame's ten-second timer counts toward the next autosave,
        // and not while this editor's view is handed to the preview.
        if (event->code == 2 && theAutoSaveLock && theAutoSaveLock->active && !previewPending) {
            // This only raises the flag; the status window is drawn at the next ApplyRefreshFlags.
            redrawStatus = true;
            AutosaveTimerTick();
        }
        return 1;
    default: return PassOn(event);
    }
}

// ---- The deferred refresh ------------------------------------------------------------------

void RefreshTarget::ToolbarButtons(EditKx* editor) { editor->UpdateToolbarButtons(); }

void RefreshTarget::ToolToolbar()
{
    if (theFrame) theFrame->DrawToolbarWindow();
}

void RefreshTarget::Timeline(EditKx*)
{
    if (!theFrame) return;
    theFrame->InvalidateTimeSlider();
    theFrame->InvalidateGraphEditor();
}

void RefreshTarget::Status()
{
    if (theFrame) theFrame->DrawStatusWindow();
}

void RefreshTarget::TrackWindow(EditKx*)
{
    if (theFrame) theFrame->InvalidateTrackWindow();
}

// Here a request for the rows alone invalidates the whole track window.
void RefreshTarget::TrackRows(EditKx* editor) { TrackWindow(editor); }

void RefreshTarget::SoundWindow()
{
    if (theFrame) theFrame->DrawSoundWindow();
}

void RefreshTarget::Views()
{
    if (theFrame) theFrame->DrawGraphicsWindows(0);
}

void RefreshTarget::Highlight()
{
    if (theFrame) theFrame->DrawGraphicsOverlay();
}

// Supplies the target for editors that have no refreshTarget of their own. The object is created
// on the first call and shared by all of them.
RefreshTarget& EditKx::FrameRefresh()
{
    static RefreshTarget frame;
    return frame;
}

// Carries out the redraws requested through the flags since the last call. Each flag is cleared
// before its target method runs, so a request raised during that method is not lost: it is served
// further down in this pass if its test is still to come, or else in the next pass.
void EditKx::ApplyRefreshFlags()
{
    RefreshTarget& target = refreshTarget ? *refreshTarget : FrameRefresh();
    if (updateToolbar) {
        updateToolbar = false;
        target.ToolbarButtons(this);
    }
    if (redrawToolWindow) {
        redrawToolWindow = false;
        target.ToolToolbar();
    }
    if (updateTimeline) {
        updateTimeline = false;
        target.Timeline(this);
    }
    if (redrawStatus) {
        redrawStatus = false;
        target.Status();
    }
    if (redrawTrack) {
        // The full track redraw covers the rows too, so both flags are cleared together. Clearing
        // them before the call lets a rows request raised inside TrackWindow still be seen by the
        // next test.
        redrawTrack = redrawTrackRows = false;
        target.TrackWindow(this);
    }
    if (redrawTrackRows) {
        redrawTrackRows = false;
        target.TrackRows(this);
    }
    if (redrawSoundWindow) {
        redrawSoundWindow = false;
        target.SoundWindow();
    }
    if (redrawViews) {
        // Drawing the views also settles a pending highlight, so the overlay is drawn by itself
        // only when no view redraw was requested.
        redrawViews = redrawHighlight = false;
        target.Views();
    } else if (redrawHighlight) {
        redrawHighlight = false;
        target.Highlight();
    }
}
