// AnimationEditor: what the figure, sequence and scene editors share. Each
// gives one table of its tool column (ToolColumnTable); from it the base
// builds the Edit and Viewpoint button lists, installs the mode's list in the
// tool column, shows the editor's state on the buttons, and handles the
// display toggles, the axis toggles and the temporary Select tool.
#pragma once

#include "edit/base/StandInEditor.h"
#include "edit/base/ToolColumnBuilder.h"

#include <cstdint>
#include <functional>
#include <span>
#include <utility>

class EditableScreen;
class ToolButton;
class ToolbarWindow;

// A "Visibility" button: its hint, command and icon, the command of its key,
// and the program-wide setting it shows and flips.
struct DisplayToggle {
    ButtonEntry button;
    int32_t key;
    bool* setting;
};

// An editor's tool column. The Edit list: the mode, coordinate and axis
// groups, the tools, the "Bones" group (when there are bone tools), the
// "Player" group (with player), "Visibility" and "Animation" (with
// animate). The Viewpoint list: the same top groups, the view tools, the two
// frame buttons below them, and "Visibility" only when visibilityInViewpoint.
struct ToolColumnTable {
    std::span<const ButtonEntry, 2> modes;
    std::span<const ButtonEntry> editTools = {};
    std::span<const ButtonEntry> boneTools = {};
    // The player group; while the player runs the mode and tool radios are
    // locked and the Animate button greyed.
    bool player = false;
    std::span<const DisplayToggle> visibility = {};
    bool visibilityInViewpoint = false;
    // The "Animation" group's Animate toggle, or null.
    const ButtonEntry* animate = nullptr;
    std::span<const ButtonEntry> viewTools = {};
    std::span<const ButtonEntry, 2> viewPushes;
    // The tool radio range runs from the first tool command to this one.
    int32_t lastToolCommand = 0;
    // The command of a tool's button; 0 for a tool without one.
    int32_t (*toolCommand)(int32_t tool) = nullptr;
    // The editor's two cached lists (program-wide, shared by every editor
    // of the kind).
    ToolListCache* lists = nullptr;
};

// The player of the scene and sequence editors: 0 stopped, 1 playing, 2
// paused. Set it through SetPlayerState, which keeps ScenePlaybackRunning in
// step.
extern int32_t PlayerState;
void SetPlayerState(int32_t state);

// The player group of an Edit list, two rows from *y; *y advances below it.
void AddPlayerToolButtons(ToolbarWindow* toolbar, int32_t* y);

class AnimationEditor : public StandInEditor {
public:
    // The table of the editor's tool column.
    virtual const ToolColumnTable& ColumnTable() const = 0;

    void ShowToolbar(int32_t scheme) override;

    // Starts a pass over a view: the pane's matrices and the drawer set up,
    // the project's depth range, the frame begun (lit for the shaded pass),
    // the view cleared to background with the grid when it is shown. Answers
    // the drawer's depth range before, to be put back when the pass ends.
    std::pair<float, float> BeginViewPass(Draw3D* drawer, ViewPane* pane, bool shadedPass, uint32_t background);
    // The button list of a mode (0 Edit, 2 Viewpoint) built afresh; the
    // caller owns it.
    ToolButton* BuildToolbarButtons(int32_t forMode);
    // The mode's list in the tool column, its buttons then updated.
    void InstallToolbar();
    // The buttons show the mode, tool, coordinate system, axes, display
    // settings, player and animate flag; nothing while another list shows.
    void UpdateToolbar();
    // The width the lists were last built for.
    int32_t ToolbarWidth() const { return ColumnTable().lists->width; }
    // The cached lists (null until ShowToolbar builds them).
    ToolButton* EditButtons() const { return ColumnTable().lists->edit; }
    ToolButton* ViewpointButtons() const { return ColumnTable().lists->viewpoint; }

protected:
    // The mode switch every animation editor starts with: false when the
    // mode is already in force (and not forced); otherwise the tool of the
    // mode left is kept for it, a temporary tool dropped and the mode set.
    bool SwitchMode(int32_t newMode, int32_t force);
    // A display setting takes the value with its Visibility button; the
    // views are redrawn when it changed.
    void ShowDisplaySetting(bool& setting, int32_t button, bool on);
    // A document made for the editor, not by the user (make adds it to the
    // project and may fill it in): it is flagged unmodified and untouched,
    // and the project is no more changed than it was. Null when make made
    // none.
    EditableScreen* MakeDocumentForEditor(const std::function<EditableScreen*()>& make);
    // The status line at a document switch: both texts cleared, no frame.
    void ClearDocumentStatus();
    // The document shown so far is let go: its highlight and hover item
    // forgotten, the status line cleared.
    void ForgetShownDocument();
    // The status line at activation: the editor's name on the left, the
    // frame field showing the frame or hidden; the tool column laid out at
    // the lists' width.
    void ShowActivationStatus(const char* editorName, bool frameShown, int32_t frame);
    // The command tail the animation editors share; false for a command
    // that is none of these:
    // - a Visibility button or its key (a key flips its button first; then
    //   a button whose state differs from its setting flips the setting and
    //   the views are redrawn; DisplayToggled follows);
    // - the axis toggles (11034-11036, 11046-11048): the base's, then
    //   AxesChanged and a redraw;
    // - 11200 and 11201: Select while Ctrl+Shift is held in Edit mode.
    bool HandleAnimationCommand(int32_t command, intptr_t parameter, ViewPane* pane);
    // After a display setting was flipped: Show Bones and Show IK Controls
    // keep their remembered copies.
    virtual void DisplayToggled(const bool* setting, bool on);
    // After an axis toggle: the track balls follow.
    virtual void AxesChanged() {}
    // Both lists freed; each editor's destructor runs it.
    void FreeToolbarLists();
};
