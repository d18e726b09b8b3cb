// The sequence editor's state: its two cached tool-toolbar lists, the modes
// and tools with their hover filters, activation, the edited sequence, the
// drawing of a view with the ghost poses, the player and bone picking.
#include "edit/sequence/EditSequence.h"

#include "anim/scene/Clipboards.h"
#include "anim/scene/Sequence.h"
#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDisplay.h"
#include "app/AppState.h"
#include "app/DynamicMenus.h"
#include "app/FrameWindow.h"
#include "app/MenuBars.h"
#include "app/PaneWindows.h"
#include "app/Settings.h"
#include "app/StatusWindow.h"
#include "app/TimelineWindows.h"
#include "app/ToolbarWindow.h"
#include "draw/Draw3D.h"
#include "draw/TrackBall.h"
#include "draw/ViewOverlays.h"
#include "edit/base/EditKxViews.h"
#include "edit/scene/EditScene.h"
#include "edit/base/GraphicsWindow.h"
#include "edit/base/ToolColumnBuilder.h"
#include "edit/base/ViewPane.h"
#include "foundation/OSLayer.h"
#include "foundation/ProgramSwitches.h"
#include "model/EditingSettings.h"
#include "model/Project.h"

#include <algorithm>
#include <cstdio>

// SelectTool puts animate back to savedAnimate on a tool choice in Sequence/Edit, which undoes the
// Animate mode that the IK tool switches on.
SequenceEditorSettings theSequenceSettings;

namespace {

const ButtonEntry kSequenceModes[] = {{"Sequence/Edit  <A>", CMD_MODE_EDIT, 1},
                                      {"Sequence/Viewpoint  <V>", CMD_MODE_VIEWPOINT, 2}};
const ButtonEntry kSequenceEditTools[] = {{"Select  <a>", CMD_TOOL_SELECT, 1},
                                          {"Rotate Bone  <R>", CMD_TOOL_POSE_ROTATE_BONE, 61},
                                          {"Inverse Kinematics  <i>", CMD_TOOL_INVERSE_KINEMATICS, 44}};
const ButtonEntry kSequenceViewTools[] = {{"Move View  <m>", CMD_TOOL_MOVE, 4},
                                          {"Rotate View  <r>", CMD_TOOL_ROTATE, 5},
                                          {"Zoom View  <s>", CMD_TOOL_NON_UNIFORM_SCALE, 6}};
const ButtonEntry kSequenceViewPushes[] = {{"Frame View  <f>", CMD_VIEW_FRAME, 47},
                                           {"Frame All Views  <Ctrl-Sh+F>>", CMD_VIEW_FRAME_ALL, 48}};
const DisplayToggle kSequenceVisibility[] = {
    {{"Show Axis  <X>", CMD_SHOW_AXIS, 3}, CMD_FLIP_SHOW_AXIS, &FigureDisplay.showAxis},
    {{"Show Bones  <B>", CMD_SHOW_BONES, 26}, CMD_FLIP_SHOW_BONES, &FigureDisplay.showBones},
    {{"Show Objects  <O>", CMD_SHOW_OBJECTS, 27}, CMD_FLIP_SHOW_OBJECTS, &FigureDisplay.showObjects},
    {{"Show IK Controls  <I>", CMD_SHOW_IK_CONTROLS, 44}, CMD_FLIP_SHOW_IK_CONTROLS, &FigureDisplay.showIKControls},
    {{"Show Ghosts  <G>", CMD_SHOW_GHOSTS, 29}, CMD_FLIP_SHOW_GHOSTS, &theSequenceSettings.showGhosts}};
const ButtonEntry kSequenceAnimate = {"Animate  <K>", CMD_ANIMATE, 81};
ToolListCache theSequenceToolLists;
const ToolColumnTable kSequenceColumn{.modes = kSequenceModes, .editTools = kSequenceEditTools, .player = true,
                                      .visibility = kSequenceVisibility, .animate = &kSequenceAnimate,
                                      .viewTools = kSequenceViewTools, .viewPushes = kSequenceViewPushes,
                                      .lastToolCommand = CMD_TOOL_ROTATE_BONE, .toolCommand = SequenceToolCommand,
                                      .lists = &theSequenceToolLists};

// These are the only tools SelectTool accepts in Sequence/Viewpoint; the two frame commands are
// pushes and do not count.
bool IsSequenceViewTool(int32_t tool)
{
    return tool == SEQUENCE_TOOL_MOVE_VIEW || tool == SEQUENCE_TOOL_ROTATE_VIEW || tool == SEQUENCE_TOOL_ZOOM_VIEW;
}

// The sequence whose rows the track window lays out.
Sequence* theShownSequence = nullptr;

// The callback is handed only the track window, so the sequence to lay out comes from
// theShownSequence.
void LayOutShownSequence(TrackWindow*)
{
    if (theShownSequence) theShownSequence->LayoutTrackRows();
}

void ShowSequenceRows(Sequence* shown)
{
    // Set before the early return, so that passing null drops the pointer even when there is no
    // track window.
    theShownSequence = shown;
    TrackWindow* track = theFrame ? theFrame->track() : nullptr;
    if (!track) return;
    track->rowLayout = shown ? LayOutShownSequence : nullptr;
    track->SetScreen(shown);
    // The rows are rebuilt before the window receives their root. The root and the track are
    // members of the sequence, so the window must be detached with null before the sequence goes
    // away.
    if (shown) shown->RebuildTrackRows();
    track->SetLabelRoot(shown ? &shown->itemRow : nullptr);
    track->SetTrack(shown ? &shown->sequenceTrack : nullptr);
    // The band stands at the sequence's frame, not the one the last document left.
    if (shown) track->SetCurrentFrame(shown->currentFrame);
}

// Callback for Figure::ForEachBone; value points at a bool of the caller that must outlive the
// walk.
int MarkBone(Bone* bone, void* value, void*)
{
    bone->inactive = *static_cast<bool*>(value);
    return 1;
}

}  // namespace

std::vector<int32_t> GhostFrames(const GhostSettings& spec, int32_t frameCount, int32_t current,
                                 const std::function<bool(int32_t)>& isKey)
{
    std::vector<int32_t> frames;
    // A sequence read with no frames has nothing to walk; without the guard
    // the walk never comes back to its start.
    if (frameCount < 1 || spec.count < 1) return frames;
    if (!spec.keyFrames) {
        // A negative step is treated as 0, which names the current frame count times over. The
        // walk is done in 64 bits so that a large step cannot overflow the subtraction.
        const int64_t step = std::max(spec.step, 0);
        int64_t frame = current;
        for (int32_t i = 0; i < spec.count; i++) {
            frame -= step;
            // The remainder keeps the sign of the dividend, so a negative result is lifted by one
            // cycle. With 10 frames, current 2, step 3 and count 4, the first step gives -1 and
            // then 9, and the list is 9, 6, 3, 0.
            frame %= frameCount;
            if (frame < 0) frame += frameCount;
            frames.push_back(static_cast<int32_t>(frame));
        }
        return frames;
    }
    // The walk must start inside the sequence. With 10 frames, current 2, keys at 0, 5 and 8 and a
    // count of 2, it passes 1, takes 0, wraps to 9, takes 8 and stops.
    int32_t frame = std::clamp(current, 0, frameCount - 1);
    for (int32_t steps = 0; steps < frameCount && static_cast<int32_t>(frames.size()) < spec.count; steps++) {
        frame = frame == 0 ? frameCount - 1 : frame - 1;
        // The current frame is not its own ghost. When current lies outside the sequence this test
        // is not met, and the limit of frameCount steps ends the walk instead.
        if (frame == current) break;
        if (isKey && isKey(frame)) frames.push_back(frame);
    }
    return frames;
}

int32_t SequenceToolCommand(int32_t tool)
{
    switch (tool) {
    case SEQUENCE_TOOL_SELECT: return CMD_TOOL_SELECT;
    case SEQUENCE_TOOL_MOVE_VIEW: return CMD_TOOL_MOVE;
    case SEQUENCE_TOOL_ROTATE_VIEW: return CMD_TOOL_ROTATE;
    case SEQUENCE_TOOL_ZOOM_VIEW: return CMD_TOOL_NON_UNIFORM_SCALE;
    case SEQUENCE_TOOL_ROTATE_BONE: return CMD_TOOL_POSE_ROTATE_BONE;
    case SEQUENCE_TOOL_IK: return CMD_TOOL_INVERSE_KINEMATICS;
    case SEQUENCE_TOOL_FRAME_VIEW: return CMD_VIEW_FRAME;
    case SEQUENCE_TOOL_FRAME_ALL: return CMD_VIEW_FRAME_ALL;
    default: return 0;
    }
}

EditSequence::EditSequence()
{
    viewGrid = true;
    // Object coordinates to begin with; the editor keeps its own choice
    // across visits (EnterMode and LeaveMode carry it).
    coordinateCommand = CMD_COORDINATES_OBJECT;
    // The clipboard is made once and shared through theKeyframeClipboard; the destructor leaves it
    // alone, so copied keys outlive the editor.
    if (!theKeyframeClipboard) theKeyframeClipboard = new KeyframeClipboard;
    keyframeClipboard = theKeyframeClipboard;
}

EditSequence::~EditSequence()
{
    // The track window's layout callback reads this pointer, so it is dropped when it names this
    // editor's sequence; another sequence shown there is left in place.
    if (theShownSequence == sequence) theShownSequence = nullptr;
    FreeToolbarLists();
}

EditableScreen* EditSequence::GetScreen() { return sequence; }

void EditSequence::SetScreenFlag(bool flag) { SetDocumentFlag(sequence, flag); }

Clipboard* EditSequence::GetClipboard() { return keyframeClipboard; }

int32_t EditSequence::GetFrameLimit() const { return sequence ? sequence->GetFrameCount() : kNoFrameLimit; }

// SelectTool fills both filters alike except for Rotate Bone, where only filterA also looks for
// selected bones.
const SequenceHoverFilter& EditSequence::ActiveFilter() const { return FastSelect ? filterB : filterA; }

const ToolColumnTable& EditSequence::ColumnTable() const { return kSequenceColumn; }

// ---- Modes and tools ---------------------------------------------------------------------

void EditSequence::SetMode(int32_t newMode, int32_t force)
{
    // An unknown mode is turned away before SwitchMode can change anything. The toolbar and the
    // tool are set after the switch because toolPerMode is read with the new mode.
    if ((newMode != 0 && newMode != 2) || !SwitchMode(newMode, force)) return;
    filterA = filterB = SequenceHoverFilter{};
    InstallToolbar();
    // Forced, because the remembered tool may have the same number as the present one, and the
    // early return in SelectTool would then leave the filters just cleared empty.
    SelectTool(toolPerMode[mode], 1);
}

void EditSequence::SelectTool(int32_t newTool, int32_t force)
{
    // Choosing the active tool again only refreshes the toolbar, so its hover filters, its target
    // bone and the IK tool's overrides stay as they are.
    if (newTool == tool && !force) {
        UpdateToolbar();
        return;
    }
    // The old tool and display states are kept for the comparison at the end, since the lines
    // between overwrite them.
    const int32_t previous = tool;
    const bool wasRotateBone = rotateBoneMode, wasShowIK = FigureDisplay.showIKControls;
    filterA = filterB = SequenceHoverFilter{};
    rotateBoneMode = false;
    if (ClearHighlight()) redrawViews = true;
    hoverX = hoverY = -1;
    ToolbarWindow* tools = ToolListCache::Column();
    if (mode == 2) {
        // A tool that does not belong to this mode keeps the present view tool, or falls back to
        // Move View when the present tool is not a view tool either.
        if (!IsSequenceViewTool(newTool)) newTool = IsSequenceViewTool(tool) ? tool : SEQUENCE_TOOL_MOVE_VIEW;
    } else {
        // The IK tool's overrides end with any tool choice.
        ShowDisplaySetting(FigureDisplay.showBones, CMD_SHOW_BONES, SavedShowBones);
        if (animate != theSequenceSettings.savedAnimate) SetAnimateMode(theSequenceSettings.savedAnimate);
        ShowDisplaySetting(FigureDisplay.showIKControls, CMD_SHOW_IK_CONTROLS, SavedShowIKControls);
        if (project && project->currentSequence) sequence = static_cast<Sequence*>(project->currentSequence);
        switch (newTool) {
        case SEQUENCE_TOOL_SELECT: filterA.anyBone = filterB.anyBone = true; break;
        case SEQUENCE_TOOL_ROTATE_BONE:
            filterA.anyBone = filterA.trackBallParts = filterA.selectedBones = true;
            filterB.anyBone = filterB.trackBallParts = true;
            rotateBoneMode = true;
            // The reset marks every bone as not the target first, so a target left from an earlier
            // use of the tool cannot remain.
            SelectRotationBone(true);
            break;
        case SEQUENCE_TOOL_IK:
            filterA.anyBone = filterA.handles = true;
            filterB.anyBone = filterB.handles = true;
            // The IK tool starts with no bone selected, except when it follows Rotate Bone, whose
            // selection is kept.
            if (previous != SEQUENCE_TOOL_ROTATE_BONE && sequence && sequence->figure &&
                sequence->figure->DeselectAll() > 0)
                redrawViews = true;
            SetAnimateMode(true);
            if (!FigureDisplay.showIKControls) {
                FigureDisplay.showIKControls = true;
                redrawViews = true;
            }
            if (tools) tools->SetButtonState(CMD_SHOW_IK_CONTROLS, 1);
            break;
        default:
            // View tools arrive here too, because in Sequence/Edit they are not tools of their
            // own; they become Select, like any other unknown number.
            newTool = SEQUENCE_TOOL_SELECT;
            filterA.anyBone = filterB.anyBone = true;
            break;
        }
    }
    tool = newTool;
    // Set after the switch has settled rotateBoneMode, and before the windows are laid out and the
    // handles updated.
    FigureDisplay.trackBallTool = rotateBoneMode;
    if (theFrame) theFrame->RelayoutGraphicsWindow();
    UpdateToolbar();
    UpdateBoneHandles(false);
    // The views and toolbar are redrawn at once only when the choice can change what is shown: the
    // track balls, the IK controls, or entering or leaving the IK tool. A forced choice redraws in
    // any case.
    if (rotateBoneMode != wasRotateBone || FigureDisplay.showIKControls != wasShowIK || tool == SEQUENCE_TOOL_IK ||
        previous == SEQUENCE_TOOL_IK || force) {
        redrawViews = true;
        if (theFrame) theFrame->DrawToolbarWindow();
    }
}

// Keeps the present target while it is still selected, else takes the first selected bone in
// collection order. With bones A, B and C, of which B and C are selected, a reset marks all three
// inactive and then frees B. If B is deselected later, a call without reset marks B inactive and
// frees C.
bool EditSequence::SelectRotationBone(bool reset)
{
    Figure* figure = sequence ? sequence->figure : nullptr;
    if (!figure || !figure->root) return false;
    std::vector<Bone*> bones;
    Bone::CollectBones(bones, figure->root, false);
    if (reset) {
        bool mark = true;
        figure->ForEachBone(&MarkBone, &mark, nullptr);
    }
    Bone* target = nullptr;
    for (Bone* bone : bones) {
        // Only the first bone not marked inactive is examined, as that one is the present target.
        // After a reset there is none, so the choice falls to the second loop.
        if (bone->inactive) continue;
        if (bone->selected) target = bone;
        else bone->inactive = true;
        break;
    }
    if (target) return true;
    for (Bone* bone : bones) {
        if (!bone->selected) continue;
        bone->inactive = false;
        return true;
    }
    // No bone is selected, so the tool has nothing to turn; after a reset every bone stays marked
    // inactive.
    return false;
}

namespace {

int SetupSequenceBallAxes(Bone* bone, void* resetFlag, void*)
{
    TrackBall* ball = bone->Ball();
    if (!ball) return 0;
    const bool reset = *static_cast<bool*>(resetFlag);
    // A ring is usable only when its axis toggle is on and the joint leaves that axis unlocked.
    const bool enabled[3] = {AxisEnabledX && bone->GetUnlockedJointDOF('X'),
                             AxisEnabledY && bone->GetUnlockedJointDOF('Y'),
                             AxisEnabledZ && bone->GetUnlockedJointDOF('Z')};
    for (int axis = 0; axis < 3; axis++) {
        // The two calls number the parts differently: for the Y axis, part 1 is made pickable and
        // part 4 visible. On a reset both apply whatever the toggles and joint locks say.
        ball->SetPartPickable(reset || enabled[axis], axis);
        ball->SetPartVisible(reset || enabled[axis], axis + 3);
    }
    if (reset) {
        for (TrackBallRing& ring : ball->rings) ring.highlighted = false;
        ball->outerHighlight = false;
    }
    return 1;
}

}  // namespace

void EditSequence::UpdateBoneHandles(bool reset)
{
    // The root is checked as well, since a figure without bones has no track balls to set.
    if (!sequence || !sequence->figure || !sequence->figure->root) return;
    sequence->figure->ForEachBone(&SetupSequenceBallAxes, &reset, nullptr);
}

bool EditSequence::ClearHighlight() { return DropHover(); }

// ---- Activation --------------------------------------------------------------------------

void EditSequence::Activate()
{
    EnterMode();
    // The editor keeps its own coordinate system across visits.
    CoordinateSystem = CurrentCoordinateCommand = coordinateCommand;
    // The bar is installed only when another one is up, so coming back to the same bar does not
    // rebuild it.
    if (theMenus.installedBar != theMenus.BarFor(EDIT_SEQUENCE)) InstallMenuBar(theMenus.BarFor(EDIT_SEQUENCE));
    auto* document = project ? static_cast<Sequence*>(project->currentSequence) : nullptr;
    if (project && !document) {
        // Made for the editor, not by the user: an import that adds
        // sequences takes it away again.
        document = static_cast<Sequence*>(MakeDocumentForEditor([this]() -> EditableScreen* {
            auto* made = static_cast<Sequence*>(project->NewSequence());
            // Something to pose at once (the sequence's properties can
            // change it).
            PoseLastEditedFigure(made);
            return made;
        }));
    }
    // The sequence opens with nothing selected, whatever selection the last visit left in it.
    if (document) document->DeselectAll();
    // A negative toolbarScheme means the editor has no scheme of its own and follows the program
    // settings.
    ShowToolbar(toolbarScheme < 0 ? static_cast<int32_t>(theSettings.colorScheme) : toolbarScheme);
    // The player is stopped before the sequence is exchanged, so a playback cannot carry over to
    // the new one.
    SetPlayerState(0);
    SetSequence(document);
    ActivateDocument();
    if (TimeSliderWindow* slider = theFrame ? theFrame->timeSlider() : nullptr) slider->ShowDocument(sequence);
    ShowActivationStatus("Sequence editor", sequence != nullptr, sequence ? sequence->currentFrame : 0);
    RebindUserViews();
    SetMode(0, 1);
    theSequenceSettings.savedAnimate = animate;
    SavedShowIKControls = FigureDisplay.showIKControls;
}

bool EditSequence::PoseLastEditedFigure(Sequence* made) const
{
    if (!project || !made) return false;
    auto* figure = dynamic_cast<Figure*>(project->currentFigure);
    // The cast gives null both for no current figure and for an object of another type, so either
    // case falls back to the project's first figure.
    if (!figure) figure = dynamic_cast<Figure*>(project->figures.first);
    if (figure) made->SetFigure(figure);
    return figure != nullptr;
}

void EditSequence::Deactivate()
{
    rotateBoneMode = false;
    FigureDisplay.trackBallTool = false;
    SetPlayerState(0);
    if (project) project->ResolveSequenceReferences();
    // The track window points into the sequence's rows and track, so it is detached while the
    // sequence is still there.
    ShowSequenceRows(nullptr);
    // The track balls belong to the figure's bones and not to this editor, so the rings hidden for
    // locked or switched-off axes are shown again before leaving.
    UpdateBoneHandles(true);
    ClearHighlight();
    if (theFrame) theFrame->UpdateFloatingWindowFor(nullptr);
    LeaveMode();
}

void EditSequence::SetSequence(EditableScreen* document)
{
    ForgetShownDocument();
    hoverX = hoverY = -1;
    if (project) project->SelectSequence(document);
    // The kind is checked before the cast; a document of any other kind leaves the editor without
    // a sequence, just like null.
    sequence = document && document->GetScreenKind() == SCREEN_SEQUENCE ? static_cast<Sequence*>(document) : nullptr;
    // Windows are touched only while this editor is the current one, so a sequence can be set in
    // the background without disturbing another editor's title and rows.
    const bool shown = theGraphicsWindow && theGraphicsWindow->currentEditor == this;
    if (!sequence) {
        if (shown && theFrame) theFrame->SetTitleText("Sequence: ");
    } else {
        if (sequence->figure) sequence->SetFigure(sequence->figure);
        // The tracks are recomputed before the pose below, which depends on them.
        sequence->RecomputeTracks();
        // The first call clears highlights and shows every ring; the second then hides those that
        // the axis toggles or joint locks rule out.
        UpdateBoneHandles(true);
        UpdateBoneHandles(false);
        if (project) project->UpdateIKChains();
        // The frame number stays as it was; the call is there to pose the figure at it.
        sequence->SetCurrentFrame(sequence->currentFrame, 0, true);
    }
    if (shown) ShowSequenceRows(sequence);
    DocumentChanged();
    if (theFrame && shown) theFrame->UpdateFloatingWindowFor(sequence);
    RebuildUserViewMenu(sequence);
}

void EditSequence::GoToFrame(int32_t frame)
{
    if (!sequence) return;
    sequence->SetCurrentFrame(frame, 0, false);
    // The windows are given the sequence's own frame and not the argument, because SetCurrentFrame
    // may have limited it.
    if (TimeSliderWindow* slider = theFrame ? theFrame->timeSlider() : nullptr) slider->SetFrame(sequence->currentFrame);
    if (StatusWindow* status = theFrame ? theFrame->GetStatusWindow() : nullptr) {
        status->frame = sequence->currentFrame;
        status->frameShown = true;
    }
    redrawViews = redrawTrack = redrawStatus = true;
}

// ---- Drawing -----------------------------------------------------------------------------

void EditSequence::DrawPane(Draw3D* drawer, ViewPane* pane, bool shadedPass)
{
    if (!drawer || !pane) return;
    const bool current = theGraphicsWindow && theGraphicsWindow->currentPane == pane;
    const bool alt = widgetMode;
    // The view pass changes the depth range; the former near and far values are kept here and put
    // back once the frame has ended.
    const auto [savedNear, savedFar] = BeginViewPass(drawer, pane, shadedPass, viewBackground);
    if (ShowAxes && !(current && alt)) DrawAxes(drawer);
    PassContext context;
    const Draw3D::PassScope passScope(drawer);
    context.view = pane;
    context.drawnDocument = context.editedDocument = sequence;
    context.clay = pane->clay;
    if (sequence) {
        // The wire pass draws with shading 0 and skips the pre-pass, the prepared passes and the
        // ghosts.
        const int32_t shading = shadedPass ? EffectiveShading(pane) : 0;
        if (shadedPass) {
            sequence->DrawPrePass(drawer);
            context.passes = sequence->PreparedPasses(drawer);
        }
        sequence->DrawInPasses(drawer, &context, shading);
        if (shadedPass && theSequenceSettings.showGhosts) DrawGhosts(drawer, &context, shading);
    } else {
        DrawColouredBox(drawer, 0);
    }
    // The rotation aid has two forms: this object, drawn inside the 3D frame, or the circle drawn
    // further down in 2D. UseOriginalArcRotate picks one, so they do not appear together.
    if (current && alt && !UseOriginalArcRotate) pane->DrawOverlayObject(drawer);
    // The closing call must match the kind of pass that BeginViewPass opened.
    if (shadedPass) drawer->EndFrame();
    else drawer->EndUnlitFrame();
    drawer->SetDepthRange(savedNear, savedFar);
    DrawViewOverlay(drawer, pane);
    // The rubber band and the arc-rotate circle belong to the pane in use, so other panes are
    // finished here.
    if (!current) return;
    drawer->Begin2D(pane->left, pane->bottom, pane->right, pane->top);
    if (pane->rubberBandVisible) {
        int32_t band[4];
        pane->GetRubberBandRect(band);
        drawer->SetColourAlt(0x999999);
        drawer->FrameRect2D(band[0], band[1], band[2], band[3]);
    }
    if (widgetMode && UseOriginalArcRotate) pane->DrawArcRotateCircle(drawer, 0xC000);
    drawer->End2D();
}

void EditSequence::DrawGhosts(Draw3D* drawer, void* context, int32_t shading)
{
    // The caller has checked that there is a sequence. Its currentFrame is not changed by the
    // ghosts and names the pose to return to.
    const int32_t start = sequence->currentFrame;
    // These flags are shared by the whole program, so they are saved here and must be put back
    // after the last ghost.
    const bool objects = FigureDisplay.showObjects, axis = FigureDisplay.showAxis, ik = FigureDisplay.showIKControls;
    // Ghosts show the bones only.
    FigureDisplay.showObjects = FigureDisplay.showAxis = FigureDisplay.showIKControls = false;
    const Track& own = sequence->sequenceTrack;
    // The figure is posed at each ghost's frame without making it current:
    // the timeline windows keep showing the current frame.
    for (int32_t frame : GhostFrames(theGhostSettings, sequence->frameCount, start,
                                     [&own](int32_t f) { return own.IsKeyFrame(f); })) {
        // The joint angles go in first, PoseFigure turns them into a pose, and only then is the
        // figure drawn.
        ApplyJointAngles(sequence->jointAngles, frame);
        sequence->PoseFigure();
        sequence->DrawInPasses(drawer, static_cast<PassContext*>(context), shading);
    }
    // Without this the figure would stay in the last ghost's pose for everything that uses it
    // after the drawing.
    ApplyJointAngles(sequence->jointAngles, start);
    sequence->PoseFigure();
    FigureDisplay.showObjects = objects;
    FigureDisplay.showAxis = axis;
    FigureDisplay.showIKControls = ik;
}

// ---- Playback ----------------------------------------------------------------------------

void EditSequence::GetPlayRange(int32_t* first, int32_t* last) const
{
    // With a frameCount of 0 the last frame comes out as -1, and the final max turns the range
    // into 0 to 0.
    int32_t a = 0, b = sequence ? sequence->frameCount - 1 : 0;
    // A negative first frame or a last frame before the first means that nothing is selected; a
    // selection of one frame is valid and plays just that frame.
    if (sequence && sequence->selectedFirst >= 0 && sequence->selectedLast >= sequence->selectedFirst) {
        a = sequence->selectedFirst;
        b = sequence->selectedLast;
    } else if (sequence && sequence->playFirst >= 0 && sequence->playLast >= sequence->playFirst &&
               (sequence->playFirst > 0 || sequence->playLast < sequence->frameCount - 1)) {
        // In a sequence of 30 frames, marks at 5 and 12 give 5 to 12, while marks at 0 and 29
        // cover everything and leave the default range.
        a = sequence->playFirst;
        b = sequence->playLast;
    }
    *first = a;
    *last = std::max(a, b);
}

std::string EditSequence::PlayRateText(int32_t frames, uint32_t milliseconds)
{
    // 30 frames in 1250 milliseconds give 24 f/sec. The factor 1000.0 makes the arithmetic
    // floating point, so a long run does not overflow and fractions are kept.
    const double rate = frames > 0 && milliseconds > 0 ? frames * 1000.0 / milliseconds : 0.0;
    char text[64];
    std::snprintf(text, sizeof text, "%.3g f/sec", rate);
    return text;
}

void EditSequence::Play(bool fromCurrent)
{
    framesPlayed = 0;
    playMilliseconds = 0;
    // With nothing to show, the player state is still put back to 0, or the player would remain
    // marked as running.
    if (!sequence || sequence->frameCount < 1) {
        if (PlayerState == 1) SetPlayerState(0);
        return;
    }
    UpdateToolbar();
    sequence->RecomputeTracks();
    const uint32_t start = ThePacingClock().Tick();
    const bool paced = project && project->limitPlayback && project->frameRate > 0;
    // The step is cut to whole milliseconds: a rate of 30 gives 33, and a rate above 1000 gives 0.
    const uint32_t step = paced ? static_cast<uint32_t>(1000 / project->frameRate) : 0;
    uint32_t target = paced ? start : 0;
    int32_t first = 0, last = 0;
    GetPlayRange(&first, &last);
    // fromCurrent affects only the first pass; a loop goes back to the first frame of the range.
    int32_t frame = fromCurrent ? sequence->currentFrame : first;
    // The state and the sequence are tested again for each frame, because the messages pumped
    // below can stop the player or take the sequence away.
    while (frame <= last && PlayerState == 1 && sequence) {
        GoToFrame(frame);
        if (playFrameShown) playFrameShown(frame);
        if (theFrame) {
            theFrame->DrawGraphicsWindows(target);
            theFrame->DrawStatusWindow();
            if (TrackWindow* track = theFrame->track()) track->Redraw();
        }
        // The windows have just been drawn for this frame, so the redraw requests that GoToFrame
        // made are already met.
        redrawViews = redrawTrack = redrawStatus = false;
        if (OS() && OS()->utils) OS()->utils->PumpMessages();
        framesPlayed++;
        if (paced) {
            // A frame that took longer than its step does not bank the delay:
            // the next one is due a step from now, never further.
            const uint32_t now = ThePacingClock().Tick();
            // With a step of 33 and a target of 1000, a frame done at 1010 makes 1033 the next
            // target. One done at 1050 is 17 late, so the target becomes 1083. The signed
            // difference stays right when the tick counter wraps.
            target += step;
            if (static_cast<int32_t>(target - now) < 0 || static_cast<int32_t>(target - now) > static_cast<int32_t>(step))
                target = now + step;
        }
        frame++;
        if (!sequence) break;
        // Read again because the pumped messages may have changed the selection or the play marks.
        GetPlayRange(&first, &last);
        if (frame > last && LoopPlaybackSetting() && PlayerState == 1) frame = first;
    }
    playMilliseconds = ThePacingClock().Tick() - start;
    // Only a state still at 1 is cleared, so a state set by a command during playback is kept.
    if (PlayerState == 1) SetPlayerState(0);
    SetStatusRight("%s", PlayRateText(framesPlayed, playMilliseconds).c_str());
    UpdateToolbar();
    if (theFrame) {
        theFrame->DrawStatusWindow();
        theFrame->DrawToolbarWindow();
    }
    redrawTrack = true;
}

// ---- Bone picking ------------------------------------------------------------------------

bool EditSequence::PickBoneAt(ViewPane* pane, int32_t x, int32_t y, int32_t button, bool pressed)
{
    if (!pressed || !sequence || !sequence->figure || !pane) return false;
    Figure* figure = sequence->figure;
    // A hit on something other than a bone gives null here and is treated as a miss.
    auto* bone = dynamic_cast<Bone*>(figure->PickBone(pane, x, y, true));
    if (bone) {
        if (button == 1) {
            sequence->sequenceRowSelected = false;
            figure->DeselectAll();
        }
        if (button == 1 || button == 3) {
            bone->SetSelected(true, false, true);
            // The hint names only the bone just clicked, even when button 3 adds it to a larger
            // selection.
            SetStatusLeft("bone: %s", bone->GetName());
        } else {
            bone->SetSelected(false, false, true);
            SetStatusLeft("%s", "");
        }
        SetStatusRight("%s", "");
        redrawViews = true;
    } else if (button == 1) {
        sequence->sequenceRowSelected = false;
        // A left press on empty space clears the selection; the other buttons leave it alone, so a
        // missed click does not lose bones gathered with button 3.
        if (figure->DeselectAll() > 0) {
            SetStatusLeft("%s", "");
            SetStatusRight("%s", "");
            redrawViews = true;
        }
    }
    // The track rows follow the bone selection in every case, also after a miss, so the two
    // windows agree.
    sequence->SyncTrackRowSelection();
    redrawTrack = true;
    return true;
}
