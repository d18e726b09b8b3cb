// The command table every editor shares, named undo steps, the script-file
// commands, the selection and missing-item notices and the status setters.
#include "anim/sound/SoundBase.h"
#include "qel/QelSettings.h"
#include "anim/sound/SoundObject.h"
#include "anim/skeleton/UndoFigure.h"
#include "app/AppState.h"
#include "app/FilePaths.h"
#include "app/FileTypeList.h"
#include "app/FrameWindow.h"
#include "app/MenuBars.h"
#include "app/MenuStates.h"
#include "app/ProjectFiles.h"
#include "app/Settings.h"
#include "app/ShaderSettings.h"
#include "app/ShellState.h"
#include "app/StatusWindow.h"
#include "app/ToolbarStates.h"
#include "dialogs/MaterialDialog.h"
#include "dialogs/ProgramSettingsDialogs.h"
#include "dialogs/ProjectDialogs.h"
#include "dialogs/ViewSettingsDialogs.h"
#include "draw/DrawerRoles.h"
#include "draw/Material.h"
#include "edit/base/EditKx.h"
#include "edit/base/EditorMenus.h"
#include "edit/preview/EditPreview.h"
#include "edit/base/GraphicsWindow.h"
#include "edit/script/ScriptEdit.h"
#include "edit/script/ScriptQueue.h"
#include "edit/base/ViewPane.h"
#include "foundation/Animatable.h"
#include "render/OccluderSet.h"
#include "foundation/CommandIds.h"
#include "foundation/LayerTable.h"
#include "foundation/Math3D.h"
#include "foundation/Messages.h"
#include "foundation/OSLayer.h"
#include "foundation/ProgramSwitches.h"
#include "model/EditableScreen.h"
#include "model/EditingSettings.h"
#include "model/GlobalData.h"
#include "model/Project.h"
#include "model/UndoList.h"
#include "platform/Menu.h"
#include "render/RenderDriver.h"
#include "render/Renderer.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace {

// The settings form's view of the editor's toolbar.
class ToolbarOf : public EditorToolbar {
public:
    // The adapter is built on the stack while the configure dialog runs, so the editor only has to
    // live as long as that one call.
    explicit ToolbarOf(EditKx* editor) : editor(editor) {}
    void ShowToolbar(int32_t scheme) override { editor->ShowToolbar(scheme); }
    void UpdateToolbarButtons() override { editor->UpdateToolbarButtons(); }

private:
    // Borrowed, not owned; both overrides forward straight to it without a null check.
    EditKx* editor;
};

// The document whose history the editor records into.
EditableScreen* Document(EditKx* editor)
{
    // The project's edited screen wins over the editor's own screen. The result may be null when
    // neither exists, so callers test it before use.
    if (editor->project && editor->project->editedScreen) return editor->project->editedScreen;
    return editor->GetScreen();
}

// SetMode and SelectTool numbers of the mode and tool commands.
struct ModeToolCommand {
    // The command id that HandleBaseCommand compares with the incoming command.
    int32_t command;
    // The number handed on: SetMode gets it for kModeCommands, SelectTool for kBaseToolCommands.
    int32_t tool;
};
// The numbers do not follow the order of the rows: point editing is 3 and the viewpoint mode is 2.
// UndoRedoCommand tests for mode 3 by number, so a renumbering has to reach that test too.
constexpr ModeToolCommand kModeCommands[] = {
    {CMD_MODE_EDIT, 0}, {CMD_MODE_AXIS, 1}, {CMD_MODE_POINT_EDIT, 3}, {CMD_MODE_VIEWPOINT, 2}};
// HandleBaseCommand searches this table from the top and stops at the first match, so the order of
// the rows is free but a command listed twice would only ever use its first row.
constexpr ModeToolCommand kBaseToolCommands[] = {
    {CMD_TOOL_MOVE, 2},
    {CMD_TOOL_ROTATE, 3},
    {CMD_TOOL_NON_UNIFORM_SCALE, 5},
    {CMD_TOOL_SCALE, 6},
    {CMD_TOOL_4, 4},
    {CMD_TOOL_9, 9},
    {CMD_TOOL_STRAIGHT_PATH, 7},
    {CMD_TOOL_CURVED_PATH, 8},
    {CMD_TOOL_10, 10},
    {CMD_TOOL_11, 11},
    {CMD_TOOL_18, 18},
    {CMD_TOOL_SELECT, 0},
    {CMD_TOOL_DRAG_SELECT, 1},
    {CMD_TOOL_ADD_SPHERE, 19},
    {CMD_TOOL_ADD_CUBE, 20},
    {CMD_TOOL_ADD_PRIMITIVE_MESH, 22},
    {CMD_TOOL_ADD_CYLINDER, 21},
    {CMD_TOOL_ADD_NGON, 23},
    {CMD_TOOL_TEXT, 25},
    {CMD_TOOL_INVERSE_KINEMATICS, 24},
    {CMD_TOOL_ADD_BONES, 12},
    {CMD_TOOL_BONE_LENGTH, 14},
    {CMD_TOOL_EDIT_BONE, 15},
    {CMD_TOOL_POSE_ROTATE_BONE, 13},
    {CMD_TOOL_ROTATE_BONE, 16},
    {CMD_TOOL_ROTATE_JOINTS, 17},
    {CMD_TOOL_MULTI_BONE_SKIN, 38},
    {CMD_TOOL_WARP_MODIFIER, 26},
    {CMD_TOOL_ADD_EDGE, 29},
    {CMD_TOOL_EXTRUDE_FACES, 30},
    {CMD_TOOL_EXTRUDE_FACES_CONNECTED, 31},
    {CMD_TOOL_PEAK_FACES, 32},
    {CMD_TOOL_BEVEL, 33},
    {CMD_TOOL_BUMP, 34},
    {CMD_TOOL_INSET, 35},
    {CMD_TOOL_SHELL, 36},
    {CMD_TOOL_TEXTURE_UV, 37},
    {CMD_TOOL_CUT_FACES, 39},
    {CMD_TOOL_TOPO_KNIFE, 40},
    {CMD_TOOL_SLIDE, 41},
    {CMD_TOOL_EXTRUDE_EDGES, 42},
};

// Developer options that only the Debug menu flips and no setting keeps.
struct DeveloperOptions {
    bool showCreases = false, showAxis = false, showFrames = false, mergedSoundtrack = false;
    bool showTessellation = false, tryCatchScripts = false, traceScripts = false;
    bool orientationPaths = false, useLocalViewer = false, autoTangentVariant = false, knotDrawing = false;
    bool sceneDrawingA = false, sceneDrawingB = false, movieRendering = false;
    bool morphNormals = false;
    bool blackGrid = false, boundingBoxes = false;
    // Flipped by CMD_LOOP_PLAYBACK in HandleToolbarToggle and not through DeveloperFlag, which is
    // why UpdateBaseMenuStates checks its menu item separately.
    bool loopPlayback = false;
};
// The single instance. Code outside this file reaches parts of it through LoopPlaybackSetting,
// MergedSoundtrackSetting and ScriptTraceOption; the rest is reached by address through
// DeveloperFlag.
DeveloperOptions theDeveloperOptions;

// The caller keeps ownership of args and must pair va_start with va_end around this call. After
// the call args is used up and cannot be read again.
void FormatInto(std::string* out, const char* format, va_list args)
{
    // The status texts hold at most 4,095 characters.
    char text[4096];
    // vsnprintf cuts longer text and still terminates it, so an overlong name shortens the status
    // line instead of overrunning the buffer. A null format gives an empty text.
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    *out = text;
}

// Copies the flags to the buttons and changes no filter itself, so it has to run after the new
// mask has been set.
void ShowFilterButtons()
{
    theGlobalToolbar.Set(CMD_SELECT_VERTICES, ElementKinds.ComponentSelectPoints ? 1 : 0);
    theGlobalToolbar.Set(CMD_SELECT_EDGES, ElementKinds.ComponentSelectEdges ? 1 : 0);
    theGlobalToolbar.Set(CMD_SELECT_FACES, ElementKinds.ComponentSelectFaces ? 1 : 0);
}

// Does more than refresh the buttons: it also derives ignoreFacing from the two facing flags. It
// must therefore run after each change to either flag and before code that reads ignoreFacing.
void ShowFacingButtons()
{
    // With both sides selectable the facing makes no difference: front 1 and back 1 give true,
    // front 1 and back 0 give false.
    Facing.ignoreFacing = Facing.selectFrontFacing && Facing.selectBackFacing;
    theGlobalToolbar.Set(CMD_SELECT_FRONT_FACING, Facing.selectFrontFacing ? 1 : 0);
    theGlobalToolbar.Set(CMD_SELECT_BACK_FACING, Facing.selectBackFacing ? 1 : 0);
}

// Each axis has a flag of its own, so the three buttons can show any combination, including none
// pressed.
void ShowAxisButtons()
{
    theGlobalToolbar.Set(CMD_AXIS_X, AxisEnabledX ? 1 : 0);
    theGlobalToolbar.Set(CMD_AXIS_Y, AxisEnabledY ? 1 : 0);
    theGlobalToolbar.Set(CMD_AXIS_Z, AxisEnabledZ ? 1 : 0);
}

// Maps a command to the address of the option it flips, or null when the command is not a plain
// flip. HandleBaseCommand writes through the pointer and UpdateBaseMenuStates reads through it, so
// one case here serves both the toggle and the check mark.
bool* DeveloperFlag(int32_t command)
{
    DeveloperOptions& d = theDeveloperOptions;
    switch (command) {
    case CMD_DEBUG_SHOW_NORMALS: return &Diagnostics.showNormals;
    case CMD_DEBUG_SHOW_BINORMALS: return &Diagnostics.showBinormals;
    case CMD_DEBUG_SHOW_CREASES: return &theGuiOptions.showCreases;
    case CMD_DEBUG_SHOW_AXIS: return &d.showAxis;
    case CMD_DEBUG_SHOW_FRAMES: return &d.showFrames;
    case CMD_DEBUG_MERGED_SOUNDTRACK: return &d.mergedSoundtrack;
    case CMD_DEBUG_ORIGINAL_ARC_ROTATE: return &UseOriginalArcRotate;
    case CMD_DEBUG_SHOW_TESSELLATION: return &d.showTessellation;
    case CMD_DEBUG_SCALE_MTL_COLORS: return &ScaleMTLColors;
    case CMD_DEBUG_TRY_CATCH_SCRIPTS: return &d.tryCatchScripts;
    case CMD_DEBUG_TRACE_SCRIPTS: return &d.traceScripts;
    case CMD_DEBUG_ORIENTATION_PATHS: return &d.orientationPaths;
    case CMD_DEBUG_LOCAL_VIEWER: return &d.useLocalViewer;
    case CMD_DEBUG_AUTO_TANGENT_VARIANT: return &d.autoTangentVariant;
    case CMD_DEBUG_KNOT_DRAWING: return &d.knotDrawing;
    case CMD_DEBUG_NEW_OGL_RENDERER: return &Diagnostics.drawCaches;
    case CMD_DEBUG_STEREO_CROSSED: return &theGuiOptions.stereoCrossed;
    case CMD_DEBUG_FAST_FOCUS: return &theGuiOptions.fastFocus;
    case CMD_DEBUG_BINARY_RAY_TREES: return &theBinaryRayTrees;
    case CMD_DEBUG_SCENE_DRAWING_A: return &d.sceneDrawingA;
    case CMD_DEBUG_MOVIE_RENDERING: return &d.movieRendering;
    case CMD_DEBUG_SCENE_DRAWING_B: return &d.sceneDrawingB;
    case CMD_DEBUG_MORPH_NORMALS: return &d.morphNormals;
    case CMD_DEBUG_DUMMY_3DS_KDATA: return &Dummy3DSKData;
    case CMD_DEBUG_MANUAL_BACKGROUND: return &Diagnostics.useManualBackground;
    case CMD_DEBUG_TRANSPARENT_FACES: return &theGuiOptions.transparentFaces;
    case CMD_DEBUG_SPLIT_TEXTURED_3DS_POINTS: return &SplitTextured3DSPoints;
    case CMD_DEBUG_SHOW_LABELS: return &theGuiOptions.showLabels;
    case CMD_DEBUG_BLACK_GRID: return &d.blackGrid;
    case CMD_DEBUG_SHOW_GRID: return &theGuiOptions.ShowGrid;
    case CMD_DEBUG_CHECK_STRUCTURES: return &CheckStructures;
    case CMD_DEBUG_3DS_OFFSETS: return &Keep3DSOffsets;
    case CMD_DEBUG_LOG_FILE_IMPORT: return &LogFileImport;
    case CMD_DEBUG_OUTPUT_EDGES: return &theSettings.outputEdges;
    case CMD_DEBUG_OUTPUT_NORMALS: return &theSettings.outputNormals;
    case CMD_DEBUG_BOUNDING_BOXES: return &d.boundingBoxes;
    default: return nullptr;
    }
}

// The developer commands whose flip needs a redraw of the views.
bool DeveloperRedraws(int32_t command)
{
    // Asked only after DeveloperFlag has accepted the command. A new flag that changes what the
    // views show must be listed here as well, or its effect stays hidden until something else
    // causes a redraw.
    switch (command) {
    case CMD_DEBUG_SHOW_NORMALS:
    case CMD_DEBUG_SHOW_BINORMALS:
    case CMD_DEBUG_SHOW_CREASES:
    case CMD_DEBUG_SHOW_AXIS:
    case CMD_DEBUG_SHOW_FRAMES:
    case CMD_DEBUG_ORIGINAL_ARC_ROTATE:
    case CMD_DEBUG_ORIENTATION_PATHS:
    case CMD_DEBUG_KNOT_DRAWING:
    case CMD_DEBUG_NEW_OGL_RENDERER:
    case CMD_DEBUG_STEREO_CROSSED:
    case CMD_DEBUG_BINARY_RAY_TREES:
    case CMD_DEBUG_SCENE_DRAWING_A:
    case CMD_DEBUG_MOVIE_RENDERING:
    case CMD_DEBUG_SCENE_DRAWING_B:
    case CMD_DEBUG_MANUAL_BACKGROUND:
    case CMD_DEBUG_TRANSPARENT_FACES: return true;
    default: return false;
    }
}

// 2048 plays a picked WAV file through the developers' sound test; 2049 plays
// one at once through a sound object of its own and reports what went wrong.
void SoundCommand(int32_t command)
{
    // The picker opens in the folder of the sound settings, or in the working folder when none is
    // set. An empty result means that nothing was picked, and the command ends silently.
    const std::string path = PickFile("WAV (*.wav)|*.wav", "wav", PICK_OPEN, nullptr,
                                      theSettings.sound.current.empty() ? "." : theSettings.sound.current.c_str(), nullptr);
    if (path.empty()) return;
    if (command == CMD_DEBUG_SOUND_TEST) {
        PlaySoundFileTest(path.c_str());
        return;
    }
    // The object is local, so the function has to stay here until playback ends; returning earlier
    // would destroy the object while it still plays.
    SoundObject sound("-- NoName --");
    if (!sound.SetFileName(path.c_str())) {
        ShowMessagef("Can't open sound file \"%s\"", path.c_str());
        return;
    }
    if (!sound.Play()) {
        ShowMessagef("Can't play sound file \"%s\"", path.c_str());
        return;
    }
    // Bounds the wait by the length of the sound. Without it a device that never leaves the
    // playing state would hold the program in the loop below.
    const SoundWaitLimit limit(sound.GetDuration());
    while (sound.UpdateState() == SOUND_PLAYING && !limit.Passed()) SleepToNextWholeSecond(sound.GetPlayPosition());
    // Read before Close, because the message below depends on how playback ended and not on the
    // state of a closed object. A sound that stopped in any state but finished is reported.
    const int32_t state = sound.GetState();
    sound.Close();
    if (state != SOUND_FINISHED) ShowMessagef("Error playing sound file \"%s\"", path.c_str());
}

} // namespace

// Returns a reference, so callers can change the option as well as read it.
bool& LoopPlaybackSetting() { return theDeveloperOptions.loopPlayback; }
bool& MergedSoundtrackSetting() { return theDeveloperOptions.mergedSoundtrack; }
// Returned by value: callers can read the trace option but change it only through its debug
// command.
bool ScriptTraceOption() { return theDeveloperOptions.traceScripts; }

// Steps through points, edges, faces, all three and back to points: 1, 2, 4, 7, 1.
// HandleToolbarToggle uses it for CMD_FILTER_STEP.
int32_t NextSelectFilterMask(int32_t mask)
{
    // Only the low three bits count, so other bits in the mask neither disturb the cycle nor
    // survive it. A mixed mask such as 3 or 5 falls to the default and restarts at 1.
    switch (mask & 7) {
    case 1: return 2;
    case 2: return 4;
    case 4: return 7;
    default: return 1;  // two or three on (or none)
    }
}

// ---- The command table ----

bool EditKx::HandleBaseCommand(int32_t command, intptr_t parameter, ViewPane* pane)
{
    // Modes, tools and option flips are settled here, before any group handler sees the command. A
    // command that has a row in a table therefore never reaches a switch below, even if a case for
    // it is added there.
    for (const ModeToolCommand& entry : kModeCommands) {
        if (entry.command == command) {
            SetMode(entry.tool, 0);
            return true;
        }
    }
    for (const ModeToolCommand& entry : kBaseToolCommands) {
        if (entry.command == command) {
            SelectTool(entry.tool, 0);
            return true;
        }
    }
    // A non-null pointer means the command is a plain flip. Commands that need more work must stay
    // out of DeveloperFlag, or their case in HandleDeveloperCommand would never run.
    if (bool* flag = DeveloperFlag(command)) {
        *flag = !*flag;
        // Runs after the flip, so the layout is rebuilt with the new value.
        if (command == CMD_DEBUG_STEREO_CROSSED && theFrame) theFrame->RelayoutGraphicsWindow();
        if (DeveloperRedraws(command)) redrawViews = true;
        return true;
    }
    // The chain stops at the first handler that returns true. A handler must return true for each
    // command it owns, even when there was nothing to do; returning false would offer the command
    // to the remaining handlers and finally report it as unknown.
    return HandleDocumentCommand(command) ||
           HandleDisplayCommand(command, parameter, pane) ||
           HandleOptionsCommand(command) ||
           HandleProjectCommand(command, pane) ||
           HandleDeveloperCommand(command) ||
           HandleDialogCommand(command, pane) ||
           HandleToolbarToggle(command, parameter, pane);
}

// The file, edit and document commands, the scripts and printing.
bool EditKx::HandleDocumentCommand(int32_t command)
{
    // May be null; the cases that use it test it themselves.
    EditableScreen* document = Document(this);
    switch (command) {
    // ---- File, edit and document ----
    case CMD_OPTIONS_TOOL_TIPS:
        // The toolbars' hints read this bit of the settings, so it is the
        // option itself, kept with the settings at exit.
        theSettings.guiSettings ^= GUI_TOOL_TIPS;
        return true;
    case CMD_FAST_SELECT:
        // The toolbar option is the value that gets inverted; the global and the saved setting are
        // overwritten with the result, so all three agree afterwards even if they differed before.
        FastSelect = theToolbarOptions.fastSelect = theSettings.fastSelect = !theToolbarOptions.fastSelect;
        theGlobalToolbar.Set(CMD_FAST_SELECT, FastSelect ? 1 : 0);
        return true;
    case CMD_DOCUMENT_CHANGED: SetScreenFlag(true); return true;
    case CMD_UPDATE_BUTTONS:
    case CMD_UPDATE_TOOLBARS: UpdateToolbarButtons(); return true;
    case CMD_EDIT_UNDO:
    case CMD_EDIT_REDO: UndoRedoCommand(command == CMD_EDIT_REDO); return true;
    case CMD_EDIT_CHECK_MISSING:
        // CheckMissingItems shows its own question when something is missing, so this message
        // covers only a count of zero. The test of document comes first because a null document
        // also counts as zero.
        if (document && CheckMissingItems(document) == 0) ShowMessage2("No missing items in:", document->GetName());
        return true;
    case CMD_GRID_SNAP:
    case CMD_OPTIONS_GRID_SNAP:
        GridSnap = theToolbarOptions.snapToGrid = !theToolbarOptions.snapToGrid;
        // Angle snapping follows the grid toggle, so one button drives both and they cannot drift
        // apart through this command.
        AngleSnapping.angleSnap = GridSnap;
        redrawViews = true;
        UpdateToolbarButtons();
        return true;

    // ---- Scripts ----
    case CMD_SCRIPT_RUN:
    case CMD_SCRIPT_LOAD:
    case CMD_SCRIPT_EDIT: {
        // Indexed by the distance of the command from CMD_SCRIPT_RUN, so the titles must keep the
        // order of the ids. A script command added further than three ids away would read past the
        // array.
        static const char* const kTitles[] = {"Run Script File", "Load Script File", "", "Edit Script File"};
        if (!scriptFileTypes ||
            !scriptFileTypes->PickFile(PICK_OPEN, GetScriptDirectory().c_str(), kTitles[command - CMD_SCRIPT_RUN]))
            return true;
        // Stored only after a successful pick; a cancelled dialog returned above and leaves the
        // remembered folder alone.
        SetScriptDirectory(scriptFileTypes->folder.c_str());
        // A copy, so the path stays valid for the whole command even if the picker is used again
        // while a script editor or message is open.
        const std::string path = scriptFileTypes->path;
        RunScriptCommand(command, path.c_str());
        return true;
    }

    case CMD_FILE_PRINT_PREVIEW: StartPrintPreview(); return true;
    case CMD_FILE_PRINT: StartPrint(); return true;
    default: return false;
    }
}

// Shading, the display toggles and the layer buttons.
bool EditKx::HandleDisplayCommand(int32_t command, intptr_t parameter, ViewPane* pane)
{
    EditableScreen* document = Document(this);
    // The layer ids form one unbroken range and are handled by arithmetic before the switch. The
    // distance from CMD_LAYER_FIRST is the layer number, so the first button is layer 0.
    if (command >= CMD_LAYER_FIRST && command <= CMD_LAYER_LAST) {
        // The layer buttons: the right button (parameter 3) locks, the others show or hide.
        LayerTable* layers = document ? document->GetLayerTable() : nullptr;
        // Without a document or a table there is nothing to change, but the command still counts
        // as handled.
        if (!layers) return true;
        const int32_t layer = command - CMD_LAYER_FIRST;
        if (parameter == 3) layers->SetLocked(layer, !layers->IsLocked(layer));
        else layers->SetVisible(layer, !layers->IsVisible(layer));
        // The table only holds the flags; this call brings the document in line with them and has
        // to follow the change.
        document->ApplyLayerTable();
        redrawViews = updateToolbar = true;
        return true;
    }
    switch (command) {
    case CMD_VIEW_WIRE:
    case CMD_VIEW_FLAT:
    case CMD_VIEW_SMOOTH:
        // Wire, flat and smooth become 0, 1 and 2. UpdateBaseMenuStates compares the same numbers
        // to place the check mark, so the three ids must stay consecutive.
        if (pane) pane->shading = command - CMD_VIEW_WIRE;
        SetPaneShading(pane, command - CMD_VIEW_WIRE);
        return true;
    case CMD_VIEW_CLAY:
        if (pane) {
            pane->clay = !pane->clay;
            // The saved copy is flipped, not assigned, so it matches the pane only as long as the
            // two agreed before. The mask keeps the index within 0 to 3: pane 5 would use entry 1.
            savedClay[currentPane & 3] = !savedClay[currentPane & 3];
        }
        redrawViews = true;
        // The toolbar shows the state of the window's current editor, which need not be this one,
        // so that editor is asked first.
        if (theGraphicsWindow && theGraphicsWindow->currentEditor) theGraphicsWindow->currentEditor->UpdateToolbarButtons();
        else UpdateToolbarButtons();
        return true;
    case CMD_VIEW_STEP_SHADING: {
        // The screen drawer is preferred and the current drawer is the fallback; with neither
        // there is no technique to step and the options stay as they are.
        Draw3D* drawer = theDrawers.screenDrawer ? theDrawers.screenDrawer : theDrawers.current;
        if (!drawer) return true;
        const ShadingTechnique technique = drawer->StepShadingTechnique();
        // The technique the drawer settled on is written back to the workspace options, so that
        // the settings describe what is really being drawn.
        theViewOptions.workspace.useShaders = technique.shaderPrograms;
        theViewOptions.workspace.preferGLSL = technique.kind == 3;
        SetStatusLeft("Using %s", technique.name);
        SetStatusRight("%s", "");
        redrawViews = redrawStatus = true;
        return true;
    }
    case CMD_PLAY_SOUND:
        theSettings.playSound = theToolbarOptions.playSound = !theToolbarOptions.playSound;
        redrawViews = updateToolbar = true;
        return true;
    default: return false;
    }
}

// The Options menus.
bool EditKx::HandleOptionsCommand(int32_t command)
{
    EditableScreen* document = Document(this);
    switch (command) {
    case CMD_OPTIONS_MATERIALS:
        // The pane option and the toolbar option get the same value, so the layout and the menu
        // check mark agree.
        thePaneOptions.materials = theToolbarOptions.materialPane = !theToolbarOptions.materialPane;
        if (theFrame) theFrame->RefreshLayout();
        // The pane keeps a picture only the program draws: a shown pane needs one.
        if (theFrame) theFrame->DrawMaterialWindow();
        UpdateToolbarButtons();
        return true;
    case CMD_OPTIONS_BACKSIDE: DrawBackSides = !DrawBackSides; redrawViews = true; return true;
    case CMD_OPTIONS_TRACK_WINDOW:
        thePaneOptions.trackWindow = !thePaneOptions.trackWindow;
        redrawViews = true;
        return true;
    case CMD_OPTIONS_TIMESLIDER_WINDOW:
        thePaneOptions.timeSlider = !thePaneOptions.timeSlider;
        redrawViews = true;
        return true;
    case CMD_OPTIONS_GRAPH_EDITOR_WINDOW:
    case CMD_OPTIONS_FLOAT_TIME_TRACK:
        // The two commands share a case because both change the floating window and the layout;
        // only the option flipped here differs.
        if (command == CMD_OPTIONS_GRAPH_EDITOR_WINDOW) theToolbarOptions.graphEditor = !theToolbarOptions.graphEditor;
        else theSettings.floatTimeTrack = !theSettings.floatTimeTrack;
        // The graph editor shows only scenes.
        if (!document || document->GetScreenKind() != SCREEN_SCENE) theToolbarOptions.graphEditor = false;
        // Saved after the scene test above, so the stored setting can never say that the graph
        // editor is shown for a screen that is not a scene.
        theSettings.showGraphEditor = theToolbarOptions.graphEditor;
        if (theFrame) theFrame->UpdateFloatingWindowFor(document);
        if (theFrame) theFrame->RefreshLayout();
        redrawViews = updateToolbar = redrawStatus = redrawToolWindow = redrawTrack = true;
        return true;
    case CMD_OPTIONS_CAD_ANNOTATIONS:
        theToolbarOptions.numericLabels = !theToolbarOptions.numericLabels;
        // The object editor's guides and read-outs follow the same toggle.
        CadAnnotations = theToolbarOptions.numericLabels;
        // Switching the option off also hides labels already on screen; switching it on does not
        // show any by itself.
        if (!theToolbarOptions.numericLabels) labelsShown = false;
        redrawViews = updateToolbar = true;
        return true;
    case CMD_OPTIONS_SHOW_DEFAULT_POSE: JointResetUsesDefaultAngles = !JointResetUsesDefaultAngles; return true;
    case CMD_OPTIONS_DEFAULT_LIGHTING:
        DefaultLightingOption = !DefaultLightingOption;
        redrawViews = true;
        return true;
    case CMD_OPTIONS_FRAMES_IN_SECONDS:
        theSettings.showFrameInSeconds = !theSettings.showFrameInSeconds;
        // Only the time displays depend on the unit, so the views are not redrawn.
        updateTimeline = redrawTrack = redrawStatus = true;
        return true;
    default: return false;
    }
}

// The project, rendering and redraw commands.
bool EditKx::HandleProjectCommand(int32_t command, ViewPane* pane)
{
    EditableScreen* document = Document(this);
    switch (command) {
    case CMD_RENDER_IMAGE:
        // The running render owns the preview's images until it ends.
        if (RenderInProgress()) return true;
        // Has to come before the preview starts. CMD_PREVIEW_RETURNED is the other half of the
        // pair and puts the document's list back.
        if (document) document->PushUndoList();
        // The request names the element bound to the pane (a scene camera),
        // never a number the preview would take for one.
        StartRenderPreview(true, reinterpret_cast<intptr_t>(pane ? pane->boundElement : nullptr));
        return true;
    case CMD_RENDER_MULTITHREADED: theQelRenderSettings.multiThreaded = !theQelRenderSettings.multiThreaded; return true;
    case CMD_PREVIEW_RETURNED:
        // The move frees whatever list the document held in the meantime and leaves the set-aside
        // pointer empty, so a second CMD_PREVIEW_RETURNED keeps the restored list. With nothing
        // set aside the current list stays.
        if (document && document->setAsideUndoList) document->undoList = std::move(document->setAsideUndoList);
        updateToolbar = true;
        return true;
    case CMD_REDRAW_VIEWS: redrawViews = true; return true;
    default: return false;
    }
}

// The developer commands that do more than flip an option.
bool EditKx::HandleDeveloperCommand(int32_t command)
{
    switch (command) {
    case CMD_DEBUG_COLOR_SCHEME:
        // Switches between 0 and 1; any other non-zero scheme goes to 0 first.
        theSettings.colorScheme = theSettings.colorScheme ? 0 : 1;
        ShowMessagef("Color scheme set to %d - restart to apply", static_cast<int>(theSettings.colorScheme));
        return true;
    case CMD_DEBUG_D: case CMD_DEBUG_C: case CMD_DEBUG_B: case CMD_DEBUG_A: {
        // The names here and the counters below are both indexed by the distance from CMD_DEBUG_D,
        // so the two arrays must keep the same order, D, C, B, A, as the ids.
        static const char* const kNames[] = {"DebugD = %d", "DebugC = %d", "DebugB = %d", "DebugA = %d"};
        const int32_t i = command - CMD_DEBUG_D;
        int32_t* const counters[] = {&theDebugCounters.d, &theDebugCounters.c, &theDebugCounters.b,
                                     &theDebugCounters.a};
        // The counter is raised before it is formatted, so the status shows the new value: a
        // counter at 4 reads 5.
        SetStatusLeft(kNames[i], ++*counters[i]);
        SetStatusRight("%s", "");
        redrawViews = true;
        return true;
    }
    // Accepted without any action, so the handlers further down the chain never see them.
    case CMD_DEBUG_NO_EFFECT:
    case CMD_DEBUG_NO_EFFECT_2: return true;
    case CMD_DEBUG_SOUND_TEST:
    case CMD_DEBUG_PLAY_SOUND_FILE: SoundCommand(command); return true;
    default: return false;
    }
}

// The commands that run a settings or list dialog.
bool EditKx::HandleDialogCommand(int32_t command, ViewPane* pane)
{
    EditableScreen* document = Document(this);
    switch (command) {
    case CMD_FILE_CONFIGURE_UI: {
        // The dialog knows only the EditorToolbar interface; this adapter lets it update this
        // editor's toolbar while it is open.
        ToolbarOf toolbar(this);
        RunConfigureGUIDialog(&toolbar);
        return true;
    }
    case CMD_ITEM_LIST: {
        // The "List Items" button shows pressed while the list is open.
        theToolbarOptions.itemListRunning = true;
        theGlobalToolbar.Set(CMD_ITEM_LIST, 1);
        // The flag and the button are set before this call and cleared after it, so both describe
        // the time in which the dialog runs.
        const int result = RunItemListDialog(document);
        // Cleared before UpdateToolbarButtons below, so that refresh already sees the list as
        // closed.
        theToolbarOptions.itemListRunning = false;
        theGlobalToolbar.Set(CMD_ITEM_LIST, 0);
        if (result == 1) redrawViews = updateTimeline = true;
        UpdateToolbarButtons();
        return true;
    }
    case CMD_VIEW_PREFERENCES:
        // Any result but 1 leaves the drawing options, the globals and the shaders as they were.
        if (RunEditViewportDialog() == 1) {
            // A reference to the live options, read after the dialog has returned. The lines below
            // copy its values to the places the drawing code uses; an option missing from this
            // list would change in the dialog without taking effect here.
            const ViewOptions& workspace = theViewOptions.workspace;
            theViewOptions.drawing.transparency = workspace.transparency;
            theViewOptions.drawing.fog = workspace.fog;
            theViewOptions.drawing.backside = workspace.backside;
            DrawBackSides = workspace.backside;
            theDrawers.globalDrawFlag = workspace.transparency;
            theDrawers.showTextures = workspace.textures;
            // The shader choices take effect at once, not at the next start.
            ApplyShaderSettings(theShell.openGLDevice.get());
            SetPaneShading(pane, theDefaultPaneShading);
            redrawViews = updateTimeline = redrawTrack = true;
        }
        return true;
    case CMD_VIEW_Z_LIMITS:
        if (project && RunEnvironmentDialogAdv(project) == 1) redrawViews = true;
        return true;
    case CMD_OPTIONS_GHOST_SETTINGS:
        if (RunGhostSettingsDialog() == 1) redrawViews = true;
        return true;
    case CMD_OPTIONS_GRID:
        if (RunGridSettingsDialog() == 1) redrawViews = true;
        return true;
    case CMD_OPTIONS_INFO: RunObjectInfoDialog(document); return true;
    case CMD_OPTIONS_LAYERS:
        if (RunEditLayersDialog(project, this, document) == 1) redrawViews = true;
        return true;
    case CMD_EDIT_DEFAULT_MATERIAL: {
        // The table of default materials may not exist yet, or may lack this entry; then the
        // dialog is not opened and no undo step begins.
        Material* material = theDefaultMaterials ? theDefaultMaterials->GetMaterial(MATERIAL_DEFAULT) : nullptr;
        if (!material) return true;
        // Opened before the dialog runs, so whatever the dialog records falls into this one step
        // and a single undo takes it all back.
        BeginUndo("edit material");
        bool renamed = false;
        std::string oldName;
        if (RunMaterialDialog(material, &renamed, &oldName, nullptr, nullptr) == 1 && project) {
            // The edited screen gets the changed material first, and only then does the project
            // resolve its materials again.
            project->UpdateEditedScreenMaterial(material, project->editorMode);
            project->ResolveMaterials();
        }
        // Reached whatever the dialog answers, so the step never stays open after a cancel.
        EndUndo();
        return true;
    }
    case CMD_WINDOW_PROJECT_INFO:
        if (project) RunProjectDescriptionDialog(project);
        return true;
    case CMD_RENDER_AA_SETUP:
        if (CurrentRenderer && CurrentRenderer->CanConfigure()) CurrentRenderer->Configure();
        return true;
    case CMD_RENDER_RENDERER: RunPickRendererDialog(); return true;
    case CMD_DEBUG_TRACE_LOG: RunTraceLogDialog(); return true;
    default: return false;
    }
}

// Arc Rotate and the toggles of the tool toolbars.
bool EditKx::HandleToolbarToggle(int32_t command, intptr_t parameter, ViewPane* pane)
{
    switch (command) {
    // ---- Arc Rotate ----
    case CMD_ARC_ROTATE:
    case CMD_ALT_DOWN:
    case CMD_ALT_UP: {
        // Repeated key events change nothing: a second Alt down while the mode is on, or an Alt up
        // while it is off, ends here without a redraw.
        if (command == CMD_ALT_DOWN && widgetMode) return true;
        if (command == CMD_ALT_UP && !widgetMode) return true;
        // The button toggles the mode, while the keys set it outright: down gives true, up gives
        // false. If the button turned the mode on, pressing Alt changes nothing but releasing it
        // turns the mode off.
        widgetMode = command == CMD_ARC_ROTATE ? !widgetMode : command == CMD_ALT_DOWN;
        // Skipped for Alt up, which always turns the mode off. The button runs it in both
        // directions.
        if (command != CMD_ALT_UP && pane) pane->UpdateOverlayTrackBall();
        UpdateToolbarButtons();
        ClearHover();
        redrawViews = true;
        return true;
    }

    // ---- Toggles of the tool toolbars ----
    case CMD_LOOP_PLAYBACK: theDeveloperOptions.loopPlayback = !theDeveloperOptions.loopPlayback; return true;
    case CMD_COORDINATES_WORLD:
    case CMD_COORDINATES_OBJECT:
    case CMD_COORDINATES_SCREEN:
        // The three buttons act as one group: exactly the chosen one is pressed. The loop relies
        // on the ids from world to screen being consecutive.
        for (int32_t id = CMD_COORDINATES_WORLD; id <= CMD_COORDINATES_SCREEN; id++)
            theGlobalToolbar.Set(id, id == command ? 1 : 0);
        // All three hold the command id itself, not an index from 0 to 2, and must change
        // together.
        coordinateCommand = CurrentCoordinateCommand = CoordinateSystem = command;
        // The trackball is brought up to date only while arc rotate is on, because turning the
        // mode on updates it anyway.
        if (widgetMode && pane) pane->UpdateOverlayTrackBall();
        updateToolbar = true;
        // 0x4000: set quietly (activation), no redraw.
        if (!(parameter & 0x4000)) redrawViews = true;
        return true;
    case CMD_AXIS_X:
    case CMD_AXIS_Y:
    case CMD_AXIS_Z:
        // The plain axis commands select one axis and switch the other two off; the flip commands
        // below change one axis and leave the others alone. X followed by flip Y leaves X and Y
        // on, and a further flip X leaves only Y.
        AxisEnabledX = command == CMD_AXIS_X;
        AxisEnabledY = command == CMD_AXIS_Y;
        AxisEnabledZ = command == CMD_AXIS_Z;
        ShowAxisButtons();
        return true;
    case CMD_AXIS_FLIP_X: AxisEnabledX = !AxisEnabledX; ShowAxisButtons(); return true;
    case CMD_AXIS_FLIP_Y: AxisEnabledY = !AxisEnabledY; ShowAxisButtons(); return true;
    case CMD_AXIS_FLIP_Z: AxisEnabledZ = !AxisEnabledZ; ShowAxisButtons(); return true;
    case CMD_FILTER_POINTS:
    case CMD_FILTER_EDGES:
    case CMD_FILTER_FACES:
    case CMD_FILTER_STEP: {
        int32_t mask = ComponentSelectMask();
        // The step command replaces the mask with the next one in the cycle; the other three flip
        // a single bit. With points and edges on, mask 3, the edge command gives 3 ^ 2 = 1.
        if (command == CMD_FILTER_STEP) mask = NextSelectFilterMask(mask);
        else mask ^= 1 << (command - CMD_FILTER_POINTS);
        // At least one kind stays selectable.
        if (!(mask & 7)) mask = 1;
        SetComponentSelectMask(mask);
        ShowFilterButtons();
        if (theToolbarOptions.numericLabels) redrawViews = true;
        return true;
    }
    case CMD_SELECT_FRONT_FACING:
    case CMD_SELECT_BACK_FACING: {
        // References to the real flags, so one piece of code serves both buttons and its
        // assignments land in Facing directly.
        uint8_t& own = command == CMD_SELECT_FRONT_FACING ? Facing.selectFrontFacing : Facing.selectBackFacing;
        uint8_t& other = command == CMD_SELECT_FRONT_FACING ? Facing.selectBackFacing : Facing.selectFrontFacing;
        own = !own;
        // One side always stays selectable: with only front on, pressing front turns it off and
        // turns back on instead.
        if (!own && !other) other = 1;
        ShowFacingButtons();
        // Comes after ShowFacingButtons, which has just derived ignoreFacing from the new flags.
        UpdateViewFacing();
        return true;
    }
    default: return false;
    }
}

// ---- Undo steps ----

UndoList* EditKx::GetUndoList()
{
    // The list belongs to the document, and the pointer returned is only borrowed. It is null
    // without a document or when the document has no list, and it is fetched afresh on each call
    // because the list can be exchanged around a preview.
    EditableScreen* document = Document(this);
    return document ? document->undoList.get() : nullptr;
}

void EditKx::BeginUndo(const char* name)
{
    // Forgets the outcome of the previous step, so that a cancel from here on cannot mistake that
    // older step for this one.
    lastStepRecorded = false;
    // The document records only while a named step is open.
    EditableScreen* document = Document(this);
    // Set even when the document has no undo list; EndUndo and UndoAndDiscard clear it again on
    // every path with a document.
    if (document) document->undoEnabled = true;
    if (UndoList* undo = GetUndoList()) undo->Begin(name);
}

// Takes ownership of the record. A record that is dropped is destroyed when this method returns,
// so callers must not keep a pointer to it.
void EditKx::AddUndoRecord(std::unique_ptr<UndoObj> record)
{
    EditableScreen* document = Document(this);
    UndoList* undo = document ? document->undoList.get() : nullptr;
    // Outside a step, or while recording is suspended, the record is dropped.
    if (!undo || !undo->open || document->undoSuspended) return;
    // The toolbar is only marked for updating here, since one step may add many records; EndUndo
    // refreshes the buttons directly.
    if (undo->Add(std::move(record))) updateToolbar = true;
}

bool EditKx::EndUndo()
{
    UndoList* undo = GetUndoList();
    bool recorded = false;
    // Recording is switched off even if no step was open, so an unmatched call cannot leave the
    // document recording.
    if (EditableScreen* document = Document(this)) document->undoEnabled = false;
    if (undo && undo->open) recorded = undo->End();
    // Kept for UndoAndDiscard, which may be called after the step has been closed and then needs
    // to know whether there is anything to take back.
    lastStepRecorded = recorded;
    UpdateToolbarButtons();
    return recorded;
}

// Cancels the newest step without leaving it in the redo history. It works both inside an open
// step and right after EndUndo.
void EditKx::UndoAndDiscard()
{
    UndoList* undo = GetUndoList();
    if (!undo) return;
    // An open step is closed first; a step that recorded nothing must not
    // take the user's previous edit back with it.
    if (EditableScreen* document = Document(this)) document->undoEnabled = false;
    // An open step answers for itself through End; a closed one through the flag EndUndo stored.
    // If the user moved an object earlier and then cancels a dialog that recorded nothing, this is
    // false and the move stays.
    const bool recorded = undo->open ? undo->End() : lastStepRecorded;
    // Cleared so that a second call in a row cannot undo the step before.
    lastStepRecorded = false;
    if (recorded) {
        undo->Undo(project);
        // Undo alone would leave the cancelled step ahead of the current one, where Redo could
        // bring it back.
        undo->DiscardRedo();
    }
    UpdateToolbarButtons();
}

void EditKx::UndoRedoCommand(bool redo)
{
    EditableScreen* document = Document(this);
    UndoList* undo = document ? document->undoList.get() : nullptr;
    // While a scene plays, the history is left alone; UpdateBaseMenuStates greys both menu items
    // under the same condition.
    if (ScenePlaybackRunning || !undo) return;
    // The step just closed is no longer the newest one to cancel.
    lastStepRecorded = false;
    // The list starts with a head that holds no step to undo. With steps A and B after it and
    // current at B, undo is possible and redo is not; with current at head it is the other way
    // round. The test comes before the deselection, so a refused command keeps the user's
    // selection.
    if (redo ? !undo->current->next : undo->current == undo->head) return;
    document->DeselectAll();
    const bool done = redo ? undo->Redo(project) : undo->Undo(project);
    if (done) {
        // In mode 3 the selection is cleared a second time, once the step has been replayed.
        if (mode == 3) document->DeselectAll();
        AfterUndoRedo();
        document->UpdateUsedLayers();
        redrawViews = updateTimeline = redrawTrack = true;
        // The document now differs from what was saved (or last undone to):
        // the caption shows it and closing asks before the state is lost.
        SetScreenFlag(true);
        // Follows SetScreenFlag, because the caption is to show the changed state.
        UpdateCaption();
    }
    // Outside the test of done: the selection was cleared even if the step failed, so the buttons
    // are refreshed in both cases.
    UpdateToolbarButtons();
}

// ---- Status ----

void EditKx::SetStatusLeft(const char* format, ...)
{
    // The format is read by printf rules, so names and other free text must be passed as an
    // argument to "%s"; a percent sign in a file name used as the format would be read as a
    // conversion.
    std::string text;
    va_list args;
    va_start(args, format);
    FormatInto(&text, format, args);
    va_end(args);
    // Without a frame or status window the text is lost, though the redraw is still requested.
    // Nothing is painted here; the flag asks for that later.
    if (StatusWindow* status = theFrame ? theFrame->GetStatusWindow() : nullptr) status->leftText = text;
    redrawStatus = true;
}

// Works like SetStatusLeft for the other half of the line. The halves are stored separately, so a
// caller that replaces one and wants the other gone has to clear it too.
void EditKx::SetStatusRight(const char* format, ...)
{
    std::string text;
    va_list args;
    va_start(args, format);
    FormatInto(&text, format, args);
    va_end(args);
    if (StatusWindow* status = theFrame ? theFrame->GetStatusWindow() : nullptr) status->rightText = text;
    redrawStatus = true;
}

void EditKx::SetStatusValue(const char* label, double value)
{
    char number[64];
    // Four significant digits, with trailing zeros dropped: 12.3456 reads 12.35, 0.5 stays 0.5 and
    // 123456 becomes 1.235e+05.
    std::snprintf(number, sizeof number, "%.4g", value);
    SetStatusRight("%s: %s", label ? label : "", number);
}

void EditKx::ShowItemStatus(Animatable* item)
{
    // Left half only; a null item clears it, and the right half keeps what it showed.
    if (item) SetStatusLeft("%s: %s", item->GetKindName(), item->GetName());
    else SetStatusLeft("%s", "");
}

// ---- Notices ----

std::string SelectionMessageText(int32_t count, Animatable* item, const char* kindName, const char* action)
{
    // Null names become empty strings, because building a std::string from a null pointer is
    // undefined.
    const std::string kind = kindName ? kindName : "";
    const std::string act = action ? action : "";
    // One selected item means it is of the wrong kind, so the text names what was selected and
    // what is needed. Any other count, 0 as well as 3, gets the shorter text asking for a single
    // item, and the item pointer is then not used.
    if (count == 1) {
        const std::string selected = item ? item->GetKindName() : "";
        return "You have selected a " + selected + ".\n\nYou must select a " + kind + " to " + act + ".";
    }
    return "You must select a single " + kind + " to " + act + ".";
}

void ShowSelectionMessage(int32_t count, Animatable* item, const char* kindName, const char* action)
{
    ShowMessage(SelectionMessageText(count, item, kindName, action).c_str());
}

int32_t CheckMissingItems(EditableScreen* document)
{
    if (!document) return 0;
    // The first pass runs with false and supplies the count; only after a Yes does a second pass
    // run with true.
    bool ask = false;
    const int32_t count = document->ReportMissingReferences(&ask);
    if (count > 0 && AskYesNo("There are missing objects.", "Do you want them listed?")) {
        ask = true;
        document->ReportMissingReferences(&ask);
    }
    // The count of the first pass, whatever the user answered. Zero means nothing was missing or
    // there was no document.
    return count;
}

// ---- Script files ----

std::unique_ptr<MenuScript> EditKx::LoadMenuScript(const char* path)
{
    // Starts as a plain script, the kind that runs in every editor; CompileFile receives the
    // address to report the real one.
    int kind = SCRIPT_PLAIN;
    std::unique_ptr<MenuScript> script = GetScriptEditService()->CompileFile(path, &kind);
    // A script that did not compile ends here without a message of its own.
    if (!script) return nullptr;
    EditableScreen* document = Document(this);
    const bool object = document && document->GetScreenKind() == SCREEN_OBJECT;
    // Stays null for a script that may run. Object scripts are refused only outside the object
    // editor, while mesh and controller scripts are refused everywhere.
    const char* refusal = nullptr;
    switch (kind) {
    case SCRIPT_OBJECT_COMMAND:
        if (!object) refusal = "Object command scripts can only run in the object editor";
        break;
    case SCRIPT_OBJECT_EXPORT:
        if (!object) refusal = "Object export scripts can only run in the object editor";
        break;
    case SCRIPT_PARAMETRIC_MESH: refusal = "Parameteric mesh plug-in scripts cannot be run from the menu"; break;
    case SCRIPT_CONTROLLER_EXPRESSION: refusal = "Controller expression scripts cannot be run from the menu"; break;
    default: break;
    }
    if (refusal) {
        ShowMessage(refusal);
        // The compiled script is still owned by the local pointer and is destroyed on this return.
        return nullptr;
    }
    return script;
}

void EditKx::RunScriptCommand(int32_t command, const char* path)
{
    switch (command) {
    case CMD_SCRIPT_RUN:
        // The pointer owns the script for the length of this block, so each way out before the
        // release frees it.
        if (std::unique_ptr<MenuScript> script = LoadMenuScript(path)) {
            // Refused while another run is pending: the script goes.
            if (!QueueScript(script.get(), true)) break;
            // The queue has accepted the raw pointer, so ownership is given up here. Releasing
            // before the answer would leak a refused script; not releasing would delete one that
            // is still waiting to run.
            script.release();
            EditableScreen* document = Document(this);
            // Only scripts accepted by the queue from the object editor enter the recent list.
            if (document && document->GetScreenKind() == SCREEN_OBJECT) AddRecentScript(path);
        }
        break;
    case CMD_SCRIPT_LOAD: GetScriptEditService()->InstallMenuScript(path); break;
    case CMD_SCRIPT_EDIT: EditScriptFile(path); break;
    default: break;
    }
}

void EditKx::EditScriptFile(const char* path)
{
    std::string text;
    // Reading comes before the viewer opens; a null path takes the same way out as an unreadable
    // file.
    if (!path || ReadWholeFile(path, &text) < 0) {
        // Nothing was read: editing an empty text could be saved over the file.
        ShowMessage2("Can't read file:", path ? path : "");
        return;
    }
    ScriptEditService* service = GetScriptEditService();
    // Each turn is one visit to the viewer. The loop ends when the viewer is closed without
    // accepting, when the user cancels, or when the file has been written; a parse error sent back
    // for editing or a failed write starts another turn.
    for (;;) {
        // The viewer works on a copy, and text is replaced only when another turn is due, so the
        // next visit starts from the user's latest edits and not from the file.
        std::string edited = text;
        if (!service->EditText(&edited)) return;
        int errorLine = 0;
        // Compiled only as a check of the syntax; the script is neither run nor installed, and a
        // file with errors may still be saved if the user insists.
        if (!service->Compile(edited, &errorLine)) {
            char first[64];
            std::snprintf(first, sizeof first, "Parse error on line %d\n\n", errorLine);
            const int answer = AskYesNoCancel(first, "Save file anyway (Yes), Reedit (No) or Cancel (Cancel)?");
            if (answer == 0) {  // Reedit
                text = edited;
                continue;
            }
            // Only 1, the Yes answer, goes on to the write. Any other answer leaves the file
            // untouched and drops the edits.
            if (answer != 1) return;  // Cancel
        }
        // Replaced whole or not at all, so a failed save keeps the file.
        if (WriteWholeFile(path, edited) < 0) {
            ShowMessage2("Unable to write file:", path);
            // The edits stay in the viewer for another try.
            text = edited;
            continue;
        }
        // The status shows only the file name: scripts/tools/a.txt reads a.txt, and a path without
        // a slash is shown whole.
        const char* slash = std::strrchr(path, '/');
        SetStatusLeft("%s", "Script file updated");
        SetStatusRight("%s", slash ? slash + 1 : path);
        return;
    }
}

// ---- Preview requests ----

namespace {

// A non-null result also proves that theGraphicsWindow exists, which is why the callers use its
// current pane without another test. The preview stays owned by the window.
EditPreview* ThePreview() { return theGraphicsWindow ? theGraphicsWindow->previewEditor.get() : nullptr; }

void SwitchToPreview()
{
    // The switch goes through the frame as a command. The request must be filled in completely
    // before this, since the preview may be entered as soon as the command is handled.
    if (OS() && OS()->utils && theFrame) OS()->utils->SendCommandTo(theFrame, CMD_SET_EDIT_MODE, EDIT_PREVIEW);
}

// The part of a request that every kind shares.
void FillRequest(EditKx* editor, EditPreview* preview, ViewPane* pane, bool printing)
{
    // The requester's mode and layout are recorded while it is still the current editor; after
    // SwitchToPreview they would describe the preview.
    preview->requesterMode = CurrentEditMode();
    preview->requesterLayout = theFrame ? theFrame->viewLayout : 0;
    // Page set-up belongs to printing; the preview's toolbar is redrawn when
    // the kind of request changed under it.
    preview->SetPageSetupState(printing ? 0 : 2);
    // Compared before the next line overwrites the old kind.
    const bool changed = preview->printPreview != printing;
    preview->printPreview = printing;
    // Only a preview already on screen has an outdated toolbar; otherwise entering the mode is
    // still to come.
    if (changed && CurrentEditMode() == EDIT_PREVIEW && theFrame) theFrame->DrawToolbarWindow();
    preview->sequenceMode = false;
    preview->requester = editor;
    // Cleared together with the sequence mode, so nothing from an earlier request carries over
    // into this one.
    preview->frameCallback = nullptr;
    // A request without a pane counts as clay off.
    preview->savedClay[0] = pane && pane->clay;
    editor->previewPending = true;
}

} // namespace

// Fills in the request without leaving the current editor, so a caller can adjust it before
// switching. Returns false, with nothing changed, when there is no preview.
bool EditKx::PrepareRenderPreview(bool askOutput, intptr_t request)
{
    EditPreview* preview = ThePreview();
    if (!preview) return false;
    ViewPane* pane = theGraphicsWindow->currentPane;
    FillRequest(this, preview, pane, false);
    preview->requestArgument = request;
    preview->printWhenDone = false;
    // Layout 17, whether set on this editor or on the frame, takes its pair of views from panes 0
    // and 1; every other layout uses the current pane alone.
    if (viewLayout == 17 || (theFrame && theFrame->viewLayout == 17)) {
        preview->SetStereoViews(GetViewPane(0), GetViewPane(1));
    } else {
        preview->SetViewFromPane(pane);
    }
    preview->askOutputSettings = askOutput;
    return true;
}

bool EditKx::StartRenderPreview(bool askOutput, intptr_t request)
{
    // Nothing is sent to the frame if the request could not be prepared.
    if (!PrepareRenderPreview(askOutput, request)) return false;
    SwitchToPreview();
    // Sent after the switch, so the render command follows the change to the preview. The result
    // is true once the request is prepared, even if no frame was there to receive the commands.
    if (OS() && OS()->utils && theFrame) OS()->utils->SendCommandTo(theFrame, CMD_BEGIN_RENDER, 0);
    return true;
}

void EditKx::StartPrintPreview()
{
    EditPreview* preview = ThePreview();
    if (!preview) return;
    FillRequest(this, preview, theGraphicsWindow->currentPane, true);
    // The only difference from StartPrint, which sets this to true. It is written each time
    // because the preview object is reused and would otherwise keep the value of the last request.
    preview->printWhenDone = false;
    preview->SetViewFromPane(theGraphicsWindow->currentPane);
    preview->askOutputSettings = true;
    SwitchToPreview();
}

void EditKx::StartPrint()
{
    EditPreview* preview = ThePreview();
    if (!preview) return;
    FillRequest(this, preview, theGraphicsWindow->currentPane, true);
    // Set before the switch, so the preview already knows on entry that this request is to be
    // printed and not just shown.
    preview->printWhenDone = true;
    preview->SetViewFromPane(theGraphicsWindow->currentPane);
    preview->askOutputSettings = true;
    SwitchToPreview();
}

// ---- Menu states ----

void EditKx::UpdateMenus()
{
    // The shared items are set first and the editor's own menus afterwards, so the editor has the
    // last word on an item that both touch.
    UpdateBaseMenuStates(theMenus.installedBar);
    UpdateEditorMenus(this);
}

void EditKx::UpdateBaseMenuStates(plat::Menu* bar)
{
    // No bar installed means there is nothing to mark.
    if (!bar) return;
    // Items are addressed by command id, not by position, so moving an item to another menu needs
    // no change here.
    auto check = [bar](uint32_t id, bool on) { plat::CheckMenuItem(bar, id, plat::MF_BYCOMMAND | (on ? plat::MF_CHECKED : plat::MF_UNCHECKED)); };
    auto enable = [bar](uint32_t id, bool on) { plat::EnableMenuItem(bar, id, plat::MF_BYCOMMAND | (on ? plat::MF_ENABLED : plat::MF_GRAYED)); };
    EditableScreen* document = Document(this);
    const UndoList* undo = document ? document->undoList.get() : nullptr;
    // The same conditions UndoRedoCommand tests, so an enabled item is one that the command would
    // accept. A change to either place belongs in both.
    enable(CMD_EDIT_UNDO, undo && !ScenePlaybackRunning && undo->current != undo->head);
    enable(CMD_EDIT_REDO, undo && !ScenePlaybackRunning && undo->current->next);
    ViewPane* pane = theGraphicsWindow ? theGraphicsWindow->currentPane : nullptr;
    // Without a pane the value is -1, which matches none of the three shading items, so all are
    // unchecked.
    const int32_t shading = pane ? pane->shading : -1;
    for (int32_t i = 0; i < 3; i++) check(CMD_VIEW_WIRE + i, shading == i);
    check(CMD_VIEW_CLAY, pane && pane->clay);
    check(CMD_OPTIONS_MATERIALS, theToolbarOptions.materialPane);
    check(CMD_OPTIONS_BACKSIDE, DrawBackSides);
    check(CMD_OPTIONS_TRACK_WINDOW, thePaneOptions.trackWindow);
    check(CMD_OPTIONS_TIMESLIDER_WINDOW, thePaneOptions.timeSlider);
    check(CMD_OPTIONS_GRAPH_EDITOR_WINDOW, theToolbarOptions.graphEditor);
    // Matches HandleOptionsCommand, which forces the graph editor off for any screen that is not a
    // scene.
    enable(CMD_OPTIONS_GRAPH_EDITOR_WINDOW, document && document->GetScreenKind() == SCREEN_SCENE);
    check(CMD_OPTIONS_SHOW_DEFAULT_POSE, JointResetUsesDefaultAngles);
    check(CMD_OPTIONS_FLOAT_TIME_TRACK, theSettings.floatTimeTrack);
    check(CMD_OPTIONS_DEFAULT_LIGHTING, DefaultLightingOption);
    check(CMD_OPTIONS_FRAMES_IN_SECONDS, theSettings.showFrameInSeconds);
    check(CMD_RENDER_MULTITHREADED, theQelRenderSettings.multiThreaded);
    check(CMD_LOOP_PLAYBACK, theDeveloperOptions.loopPlayback);
    // Walks the whole id range and lets DeveloperFlag pick out the flips; ids without a flag
    // return null and are skipped. A new flip with an id inside the range gets its check mark
    // without further code, one outside it does not.
    for (int32_t id = 2002; id <= CMD_DEBUG_BOUNDING_BOXES; id++)
        if (const bool* flag = DeveloperFlag(id)) check(id, *flag);
    check(CMD_OPTIONS_TOOL_TIPS, (theSettings.guiSettings & GUI_TOOL_TIPS) != 0);
}
