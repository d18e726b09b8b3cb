// The tool column and the shared command tail of the animation editors.
#include "edit/base/AnimationEditor.h"

#include "anim/skeleton/FigureDisplay.h"
#include "app/AppState.h"
#include "draw/Draw3D.h"
#include "edit/base/EditKxViews.h"
#include "edit/base/ViewPane.h"
#include "app/FrameWindow.h"
#include "app/Settings.h"
#include "app/StatusWindow.h"
#include "app/ToolbarWindow.h"
#include "edit/base/HoverItem.h"
#include "foundation/OSLayer.h"
#include "model/EditingSettings.h"
#include "model/ViewParams.h"
#include "foundation/ProgramSwitches.h"
#include "model/EditableScreen.h"
#include "model/Project.h"

// Change it through SetPlayerState, which keeps ScenePlaybackRunning in step. A paused player
// counts as not running.
int32_t PlayerState = 0;

void SetPlayerState(int32_t state)
{
    PlayerState = state;
    ScenePlaybackRunning = state == 1;
}

namespace {

void ToolColumnBeep()
{
    if (OS() && OS()->utils) OS()->utils->Beep(2000, 100);
}

// The player group showing the player's state (0 stopped, 1 playing, 2
// paused); a state it does not know beeps and shows Stop.
void ShowPlayerState(ToolbarWindow* tools, int32_t state)
{
    // Zero marks an unknown state, which relies on none of the three commands being 0.
    int32_t player = state == 0 ? CMD_STOP : state == 1 ? CMD_PLAY : state == 2 ? CMD_PAUSE : 0;
    if (!player) {
        ToolColumnBeep();
        player = CMD_STOP;
    }
    tools->SetRadio(CMD_PLAY, CMD_PLAYER_LAST, player, 0);
}

}  // namespace

// Lays the group out on a grid of three columns and two rows, starting at the caller's y, and
// moves y below it. Play spans two columns: with S = 20 and a gap of 2 it is 42 wide, Stop starts
// at 44, and y grows by 44.
void AddPlayerToolButtons(ToolbarWindow* toolbar, int32_t* y)
{
    if (!toolbar || !y) return;
    const int32_t S = theSettings.largeToolbarButtons ? 30 : 20, g = ToolColumnBuilder::Gap();
    auto place = [&](int32_t width, int32_t px, int32_t py, int32_t command, int32_t icon, const char* hint) {
        auto* b = new ToolButton(TB_RADIO, width, S, icon, hint);
        b->downCommand = command;
        b->MoveTo(px, py);
        toolbar->AddButton(b);
    };
    place(2 * S + g, 0, *y, CMD_PLAY, 30, "Play  <Cr>");
    place(S, 2 * (S + g), *y, CMD_STOP, 32, "Stop  <Esc>");
    const int32_t row2 = *y + S + g;
    place(S, 0, row2, CMD_PREVIOUS_TAB, 33, "Previous Tab  <Ctrl-Tab>");
    place(S, S + g, row2, CMD_PAUSE, 35, "Pause  <Space>");
    place(S, 2 * (S + g), row2, CMD_NEXT_TAB, 34, "Next Tab  <Tab>");
    *y += 2 * (S + g);
}

// ---- The tool column ---------------------------------------------------------------------

ToolButton* AnimationEditor::BuildToolbarButtons(int32_t forMode)
{
    // The table supplied by the concrete editor decides which groups appear, and the builder's
    // running position stacks them downwards. Viewpoint mode, 2, has its own tools and pushes,
    // while other modes get the edit, bone and player groups.
    const ToolColumnTable& table = ColumnTable();
    const bool large = theSettings.largeToolbarButtons;
    table.lists->width = ToolColumnBuilder::ColumnWidth(large);
    ToolColumnBuilder b(large, table.lists->width);
    const int32_t B = b.big, g = b.gap;
    b.ModeCoordinateAxisGroups(table.modes);
    if (forMode == 2) {
        for (const ButtonEntry& e : table.viewTools) b.Flow(TB_RADIO, e);
        // The two pushes are placed by hand below the flowed tools, so they do not advance the
        // builder's position.
        const int32_t pushY = b.BelowFlow() + 10;
        for (int32_t i = 0; i < 2; i++) {
            const ButtonEntry& e = table.viewPushes[i];
            b.Place(TB_PUSH, B, i * (g + B), pushY, e.command, 0, e.icon, e.hint);
        }
        if (!table.visibilityInViewpoint) return b.list.TakeButtons();
        // Moves the flow past the hand-placed row and marks the new row as empty, so that the
        // visibility group starts beneath the pushes.
        b.y = pushY + B + g;
        b.x = 0;
        b.rowHasButton = false;
    } else {
        for (const ButtonEntry& e : table.editTools) b.Flow(TB_RADIO, e);
        if (!table.boneTools.empty()) {
            b.FlowCaption("Bones");
            for (const ButtonEntry& e : table.boneTools) b.Flow(TB_RADIO, e);
        }
        if (table.player) {
            b.FlowCaption("Player");
            AddPlayerToolButtons(&b.list, &b.y);
        }
    }
    b.FlowCaption("Visibility");
    for (const DisplayToggle& t : table.visibility) b.Flow(TB_TOGGLE, t.button);
    if (forMode != 2 && table.animate) {
        const ButtonEntry& e = *table.animate;
        b.FlowCaption("Animation", 10);
        b.Place(TB_TOGGLE, B, 0, b.y, e.command, e.command, e.icon, e.hint);
    }
    return b.list.TakeButtons();
}

// The lists are built per mode through the callback and kept by scheme and button size. Both
// values are remembered in the editor, and then the list of the current mode is installed.
void AnimationEditor::ShowToolbar(int32_t scheme)
{
    const int32_t large = theSettings.largeToolbarButtons ? 1 : 0;
    ColumnTable().lists->Ensure(scheme, large, [this](int32_t forMode) { return BuildToolbarButtons(forMode); });
    toolbarScheme = scheme;
    toolbarLarge = large;
    InstallToolbar();
}

// The buttons are brought up to date only when the cache reports that the list was installed.
void AnimationEditor::InstallToolbar()
{
    if (ColumnTable().lists->Install(mode)) UpdateToolbar();
}

// Pushes the editor's state into the buttons, never the other way round. The editor's own hook
// runs first, even when its column is not the one shown; the rest is skipped then.
void AnimationEditor::UpdateToolbar()
{
    UpdateToolbarButtons();
    const ToolColumnTable& table = ColumnTable();
    ToolbarWindow* tools = ToolListCache::Column();
    if (!table.lists->Shown()) return;
    // While an editor with a player is playing, the mode and tool groups are given state 2 instead
    // of 0. The coordinate and axis buttons are not affected.
    const int32_t locked = table.player && PlayerState == 1 ? 2 : 0;
    tools->SetRadio(CMD_MODE_EDIT, CMD_MODE_VIEWPOINT, mode == 2 ? CMD_MODE_VIEWPOINT : CMD_MODE_EDIT, locked);
    tools->SetRadio(CMD_COORDINATES_WORLD, CMD_COORDINATES_SCREEN, CoordinateSystem, 0);
    tools->SetButtonState(CMD_AXIS_X, AxisEnabledX ? 1 : 0);
    tools->SetButtonState(CMD_AXIS_Y, AxisEnabledY ? 1 : 0);
    tools->SetButtonState(CMD_AXIS_Z, AxisEnabledZ ? 1 : 0);
    for (const DisplayToggle& t : table.visibility) tools->SetButtonState(t.button.command, *t.setting ? 1 : 0);
    // A tool without a button gives 0. The column then beeps and shows Select, but the editor's
    // tool itself is not changed.
    int32_t command = table.toolCommand(tool);
    if (!command) {
        ToolColumnBeep();
        command = CMD_TOOL_SELECT;
    }
    tools->SetRadio(CMD_TOOL_MOVE, table.lastToolCommand, command, locked);
    if (table.player) ShowPlayerState(tools, PlayerState);
    if (table.animate)
        tools->SetButtonState(table.animate->command, PlayerState == 1 ? 2 : animate ? 1 : 0);
}

void AnimationEditor::FreeToolbarLists() { ColumnTable().lists->Free(); }

// ---- Modes and display settings ----------------------------------------------------------

bool AnimationEditor::SwitchMode(int32_t newMode, int32_t force)
{
    // Re-entering the current mode does nothing unless forced. The return value tells the caller
    // whether the switch took place.
    if (newMode == mode && !force) return false;
    toolPushed = false;
    // The tool is saved before the mode changes, or it would land in the new mode's slot. The mask
    // keeps the index within 0 to 3. Picking the new mode's tool is left to the caller.
    toolPerMode[mode & 3] = tool;
    mode = newMode;
    return true;
}

// For changes that do not come from the button itself: setting, button and redraw request move
// together, and an unchanged value costs no redraw.
void AnimationEditor::ShowDisplaySetting(bool& setting, int32_t button, bool on)
{
    if (setting == on) return;
    setting = on;
    if (ToolbarWindow* tools = ToolListCache::Column()) tools->SetButtonState(button, on ? 1 : 0);
    redrawViews = true;
}

// ---- Documents and the status line -------------------------------------------------------

EditableScreen* AnimationEditor::MakeDocumentForEditor(const std::function<EditableScreen*()>& make)
{
    if (!project) return nullptr;
    // Making a document can mark the project as changed, although the user has edited nothing. The
    // three flags are saved here and put back afterwards, even when no document was made.
    const bool modified = project->modified, fresh = project->fresh, autosave = project->autosavePending;
    EditableScreen* document = make();
    if (document) {
        document->ClearModified();
        document->untouched = true;
    }
    project->modified = modified;
    project->fresh = fresh;
    project->autosavePending = autosave;
    return document;
}

void AnimationEditor::ClearDocumentStatus()
{
    SetStatusLeft("%s", "");
    SetStatusRight("%s", "");
    if (StatusWindow* status = theFrame ? theFrame->GetStatusWindow() : nullptr) {
        status->frame = 0;
        status->frameShown = false;
    }
}

// Drops what still refers to the document, the highlight, the hover item and the status texts, so
// that nothing of it lingers once the editor shows something else.
void AnimationEditor::ForgetShownDocument()
{
    ClearHighlight();
    hover->Clear();
    ClearDocumentStatus();
}

// The tool column wraps at the width of the editor being activated, so it is set here together
// with the status line.
void AnimationEditor::ShowActivationStatus(const char* editorName, bool frameShown, int32_t frame)
{
    if (ToolbarWindow* tools = ToolListCache::Column()) tools->wrapWidth = ToolbarWidth();
    SetStatusLeft("%s", editorName);
    SetStatusRight("%s", "");
    if (StatusWindow* status = theFrame ? theFrame->GetStatusWindow() : nullptr) {
        status->frame = frame;
        status->frameShown = frameShown;
    }
}

// ---- The shared command tail -------------------------------------------------------------

void AnimationEditor::DisplayToggled(const bool* setting, bool on)
{
    // Compares addresses, not values, to recognise which setting was toggled. Toggles other than
    // these two have no saved copy.
    if (setting == &FigureDisplay.showBones) SavedShowBones = on;
    if (setting == &FigureDisplay.showIKControls) SavedShowIKControls = on;
}

// Returns true when the command is dealt with here, false to let the caller try elsewhere. The
// visibility toggles come from the editor's table and are tried before the fixed commands.
bool AnimationEditor::HandleAnimationCommand(int32_t command, intptr_t parameter, ViewPane* pane)
{
    for (const DisplayToggle& t : ColumnTable().visibility) {
        if (command != t.button.command && command != t.key) continue;
        const int32_t button = t.button.command;
        ToolbarWindow* tools = ToolListCache::Column();
        // A click has already flipped its button, but a key has not, so the button is flipped here
        // first. Both then take the same path: with bones shown, the key sets the button to 0,
        // which is read back as up, and the setting becomes false.
        if (command == t.key && tools) tools->SetButtonState(button, *t.setting ? 0 : 1);
        bool down = false;
        // The command counts as handled even when there is no frame or button to read, or when the
        // setting already agrees with the button.
        if (!theFrame || !theFrame->GetToolButtonState(button, &down) || down == *t.setting) return true;
        *t.setting = down;
        DisplayToggled(t.setting, down);
        redrawViews = true;
        return true;
    }
    switch (command) {
    case CMD_AXIS_X:
    case CMD_AXIS_Y:
    case CMD_AXIS_Z:
    case CMD_AXIS_FLIP_X:
    case CMD_AXIS_FLIP_Y:
    case CMD_AXIS_FLIP_Z:
        // The base handler changes the axis state first, so that AxesChanged sees the new values.
        HandleBaseCommand(command, parameter, pane);
        AxesChanged();
        redrawViews = true;
        return true;
    case CMD_CTRL_SHIFT_DOWN:
        // The select tool is pushed in mode 0 alone, but the release always calls PopTool, so a
        // mode change while the keys are held still reaches it.
        if (mode == 0) PushSelectTool();
        return true;
    case CMD_CTRL_SHIFT_UP: PopTool(); return true;
    default: return false;
    }
}

// Starts the drawing of one pane and returns the drawer's perspective limits as they were before
// the project's depth range was applied. The matrices must be current before SetupDrawer copies
// them and before GetFrameView reads the camera's size.
std::pair<float, float> AnimationEditor::BeginViewPass(Draw3D* drawer, ViewPane* pane, bool shadedPass,
                                                       uint32_t background)
{
    pane->UpdateMatrices();
    pane->SetupDrawer(drawer, theViewOptions.workspace);
    const std::pair<float, float> saved{drawer->GetState().perspectiveNear, drawer->GetState().perspectiveFar};
    // Comes after the limits are read, so that the returned pair is not affected by it. Without a
    // project the drawer keeps its range.
    if (project) drawer->SetDepthRange(project->nearClip, project->farClip);
    const FrameView frame = pane->GetFrameView();
    if (shadedPass) drawer->BeginFrame(&frame);
    else drawer->BeginUnlitFrame(&frame);
    drawer->Clear(background, true, true);
    // Drawn after the clear, which would otherwise wipe it out, and before the editor's own
    // content.
    if (theGuiOptions.ShowGrid) DrawViewGrid(drawer, pane, GridSpacing);
    return saved;
}
