// The sequence editor: one figure posed frame by frame, its joint angles
// keyed over the frames of a sequence. Two modes, Sequence/Edit and
// Sequence/Viewpoint; it keeps its own coordinate system (object
// coordinates to begin with) and shares the display and axis settings with
// the figure and scene editors. The player runs the sequence in the views.
//
// State, activation, drawing with ghosts, playback and bone picking live in
// EditSequence.cpp, pointer and key input in SequenceInput.cpp, the command
// table with the key and frame commands in SequenceCommands.cpp and the
// Sequence menu's import and export in SequenceFiles.cpp.
#pragma once

#include "dialogs/ViewSettingsDialogs.h"
#include "edit/base/AnimationEditor.h"

#include <functional>
#include <string>
#include <vector>

class Bone;
class KeyframeClipboard;
class Project;
class Sequence;

// The tools of the sequence editor, as the base numbers them.
enum SequenceTool : int32_t {
    SEQUENCE_TOOL_SELECT = 0,
    SEQUENCE_TOOL_MOVE_VIEW = 2,
    SEQUENCE_TOOL_ROTATE_VIEW = 3,
    SEQUENCE_TOOL_ZOOM_VIEW = 5,
    SEQUENCE_TOOL_ROTATE_BONE = 13,
    SEQUENCE_TOOL_IK = 24,
    SEQUENCE_TOOL_FRAME_VIEW = 27,
    SEQUENCE_TOOL_FRAME_ALL = 28,
};

// What a hover pick looks for.
struct SequenceHoverFilter {
    bool anyBone = false;
    bool trackBallParts = false;
    bool selectedBones = false;
    bool handles = false;

    bool Any() const { return anyBone || trackBallParts || selectedBones || handles; }
};

// The frames at which ghosts are drawn, in drawing order, for a sequence of
// frameCount frames at the current frame. Fixed Step goes back by the step
// and wraps modulo the frame count; Key Frames walks back one frame at a
// time (wrapping) and takes the frames isKey answers true for, at most one
// cycle. No ghosts below 1 frame or with a count below 1.
std::vector<int32_t> GhostFrames(const GhostSettings& spec, int32_t frameCount, int32_t current,
                                 const std::function<bool(int32_t)>& isKey);

// The command of a tool in the tool radio range; 0 for a tool without a button.
int32_t SequenceToolCommand(int32_t tool);
// The command the sequence editor's key map sends for a key in the mode at
// the player state; 0 when the key goes to the base key map. Frame steps
// answer -1 (next) and -2 (previous).
int32_t SequenceKeyCommand(int32_t mode, int32_t key, int32_t playerState);

class EditSequence : public AnimationEditor {
public:
    EditSequence();
    ~EditSequence() override;

    int32_t GetKind() const override { return EDITOR_KIND_SEQUENCE; }
    void Activate() override;
    void Deactivate() override;
    bool ClearHighlight() override;
    void ClearHover() override { ClearHighlight(); }
    // Sequence/Edit (0) and Sequence/Viewpoint (2) lists.
    const ToolColumnTable& ColumnTable() const override;
    // The bone handles follow the axis toggles.
    void AxesChanged() override { UpdateBoneHandles(false); }
    void SetMode(int32_t newMode, int32_t force) override;
    void SelectTool(int32_t newTool, int32_t force) override;
    void DrawWireView(Draw3D* drawer, ViewPane* pane) override { DrawPane(drawer, pane, false); }
    void DrawShadedView(Draw3D* drawer, ViewPane* pane) override { DrawPane(drawer, pane, true); }
    int32_t MouseMove(ViewPane* pane, int32_t x, int32_t y, int32_t held) override;
    int32_t MouseDown(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed) override;
    int32_t DoubleClick(ViewPane* pane, int32_t x, int32_t y, int32_t button) override;
    bool KeyPress(ViewPane* pane, int32_t key, int32_t flags) override;
    int32_t HandleCommand(WinEvent* event, ViewPane* pane) override;
    int32_t GetFrameLimit() const override;

    EditableScreen* GetScreen() override;
    void SetScreenFlag(bool flag) override;
    Clipboard* GetClipboard() override;

    // ---- State (EditSequence.cpp) ----
    // Makes the sequence current: bound to its figure, joint angles made and
    // recomputed, posed at its current frame. Null leaves none.
    void SetSequence(EditableScreen* document);
    // The track balls of the figure's bones from the axis toggles; reset
    // shows every ring again.
    void UpdateBoneHandles(bool reset);
    // Chooses the bone the Rotate Bone tool turns (the bones' inactive mark
    // is the not-the-target mark); whether one exists.
    bool SelectRotationBone(bool reset);
    // Tool 0's press: picks a bone (left replaces, right adds, middle
    // removes). False for a release or without a figure.
    bool PickBoneAt(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed);
    // Makes the frame current (limited to the sequence) and redraws.
    void GoToFrame(int32_t frame);
    // The selected range, else the marked play range, else every frame.
    void GetPlayRange(int32_t* first, int32_t* last) const;
    // Runs the player while PlayerState is 1; fromCurrent starts at the
    // current frame instead of the range's first.
    void Play(bool fromCurrent);
    // "%.3g f/sec" for frames shown over the milliseconds (any of them 0
    // gives 0).
    static std::string PlayRateText(int32_t frames, uint32_t milliseconds);
    const SequenceHoverFilter& ActiveFilter() const;

    // ---- Commands (SequenceCommands.cpp) ----
    // One command of the editor's table; false for an id it does not hold.
    bool HandleSequenceCommand(int32_t command, intptr_t parameter, ViewPane* pane);
    // The key and frame commands, each one undo step; false when nothing
    // was recorded (no sequence, Cancel, an empty clipboard).
    bool CopyKeys();
    bool DeleteKeys(const char* undoName);
    bool PasteKeys();
    bool InsertFrames(bool all);
    bool DeleteFrames(bool all);
    bool KeyBones(bool all);
    // A sequence made by the editor (Sequence > New, or the one made when
    // the project has none) poses the figure last edited, else the
    // project's first; false when the project has no figure.
    bool PoseLastEditedFigure(Sequence* made) const;
    // The delete question of a sequence (any length of name).
    static std::string DeleteSequenceQuestion(const char* name, int32_t references);
    void DeleteSequence();
    void EditSequenceParameters();
    // The bone dialog of a double click and the key dialog of a joint-angle
    // row: one undo step whenever the tracks changed (also after Cancel).
    void EditBoneInSequence(Bone* bone);
    void EditJointAngleKeys(intptr_t channel);
    // The command the timeline windows send; the player commands.
    void PlayerCommand(int32_t command);

    // ---- Files (SequenceFiles.cpp) ----
    // Adds the sequences of a read project with the questions of an import;
    // how many were added.
    int32_t ImportSequences(Project* source);
    void ImportSequenceFile();
    void ExportSequenceFile();

    Sequence* sequence = nullptr;
    int32_t hoverX = -1, hoverY = -1;
    SequenceHoverFilter filterA, filterB;
    KeyframeClipboard* keyframeClipboard = nullptr;
    bool rotateBoneMode = false;
    // Called with each frame the player shows (tests and the benchmark).
    std::function<void(int32_t)> playFrameShown;
    // Frames shown and milliseconds taken by the last playback.
    int32_t framesPlayed = 0;
    uint32_t playMilliseconds = 0;

private:
    void DrawPane(Draw3D* drawer, ViewPane* pane, bool shadedPass);
    void DrawGhosts(Draw3D* drawer, void* context, int32_t shading);
    // After a change to the tracks: rows, pose, objects, the changed mark
    // and the redraws.
    void TracksChanged();
    // Opens the undo step, runs change and closes it with the sequence's
    // new tracks; false (and nothing recorded) when change answers false.
    bool RecordTracks(const char* name, const std::function<bool()>& change);
    void EditIKChainAt(Bone* bone);
};

// The program-wide settings the sequence editor keeps across activations.
struct SequenceEditorSettings {
    bool showGhosts = false;
    bool savedAnimate = false;
};
extern SequenceEditorSettings theSequenceSettings;
