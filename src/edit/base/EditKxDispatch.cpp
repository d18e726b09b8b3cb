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
#include "foundation/OSLayer.h"
#include "model/Project.h"

namespace {

int32_t PassOn(const WinEvent* event)
{
    return static_cast<int32_t>(MainWndProc(event->window, event->message, event->wParam, event->lParam));
}

struct KeyEntry {
    int32_t key;
    int32_t command;
    bool notWhilePlaying;
};

// The base key map. Ctrl+letter is 1..26 (13 is also Enter), Ctrl+Shift+letter
// -(127 + letter), the keypad digits -10..-19.
constexpr KeyEntry kKeyMap[] = {
    {-149, 217, false},   {-146, 106, false},   {-133, 10053, false}, {-130, 216, false},
    {-68, 320, false},    {-69, 321, false},    {-70, 322, false},    {-71, 323, false},
    {-24, 637, false},    {-10, 636, false},    {-11, 635, false},    {-12, 631, false},
    {-13, 633, false},    {-14, 628, false},    {-15, 626, false},    {-16, 629, false},
    {-17, 627, false},    {-18, 630, false},    {-19, 632, false},    {-1, 204, false},
    {1, 205, false},      {2, 405, false},      {3, 202, false},      {4, 720, false},
    {6, 402, false},      {7, 709, false},      {11, 246, false},     {12, 254, false},
    {13, 701, false},     {14, 101, false},     {15, 102, false},     {16, 708, false},
    {18, 10005, false},   {19, 104, false},     {20, 151, false},     {21, 403, false},
    {22, 203, false},     {23, 401, false},     {24, 201, false},     {25, 207, false},
    {26, 206, false},     {32, 215, false},     {'1', 621, false},    {'2', 622, false},
    {'3', 623, false},    {'4', 624, false},    {'5', 625, false},    {'A', 10001, true},
    {'F', 10052, false},  {'H', 209, false},    {'O', 10002, false},  {'P', 10003, false},
    {'V', 10004, true},   {'a', 10028, true},   {'d', 10029, true},   {'f', 10051, false},
    {'h', 208, false},    {'j', 11033, false},  {'k', 247, true},     {'m', 10015, true},
    {'n', 10017, true},   {'o', 11032, false},  {'r', 10016, true},   {'s', 10018, true},
    {'w', 11031, false},  {'x', 11034, false},  {'y', 11035, false},  {'z', 11036, false},
};

} // namespace

int32_t KeyCommand(int32_t key, bool playing)
{
    for (const KeyEntry& entry : kKeyMap)
        if (entry.key == key) return entry.notWhilePlaying && playing ? 0 : entry.command;
    return 0;
}

bool EditKx::KeyPress(ViewPane*, int32_t key, int32_t)
{
    const int32_t command = KeyCommand(key, ScenePlaybackRunning);
    if (!command) return false;
    // The key is taken even when its menu item is greyed and nothing is sent.
    SendAcceleratorCommand(command);
    return true;
}

int32_t EditKx::HandleCommand(WinEvent* event, ViewPane* pane)
{
    if (!event) return 0;
    const int32_t kind = event->kind;
    if (thePopupMenuActive && kind >= WE_BUTTON_DOWN && kind <= WE_WHEEL) return PassOn(event);
    const int32_t x = event->code, y = static_cast<int32_t>(event->extra);
    switch (kind) {
    case WE_COMMAND:
        if (event->code >= 9000 && event->code < 9500) {
            ShowUserView(pane, event->code - 9000);
            redrawViews = true;
            return 1;
        }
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

RefreshTarget& EditKx::FrameRefresh()
{
    static RefreshTarget frame;
    return frame;
}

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
        redrawViews = redrawHighlight = false;
        target.Views();
    } else if (redrawHighlight) {
        redrawHighlight = false;
        target.Highlight();
    }
}
