// The command table every editor shares, named undo steps, the script-file
// commands, the selection and missing-item notices and the status setters.
#include "anim/sound/SoundBase.h"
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
#include "edit/script/ScriptObject.h"
#include "edit/base/ViewPane.h"
#include "foundation/Animatable.h"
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
    explicit ToolbarOf(EditKx* editor) : editor(editor) {}
    void ShowToolbar(int32_t scheme) override { editor->ShowToolbar(scheme); }
    void UpdateToolbarButtons() override { editor->UpdateToolbarButtons(); }

private:
    EditKx* editor;
};

// The document whose history the editor records into.
EditableScreen* Document(EditKx* editor)
{
    if (editor->project && editor->project->editedScreen) return editor->project->editedScreen;
    return editor->GetScreen();
}

// SetMode and SelectTool numbers of the mode and tool commands.
struct ModeToolCommand {
    int32_t command;
    int32_t tool;
};
constexpr ModeToolCommand kModeCommands[] = {{10001, 0}, {10002, 1}, {10003, 3}, {10004, 2}};
constexpr ModeToolCommand kBaseToolCommands[] = {
    {10015, 2},  {10016, 3},  {10017, 5},  {10018, 6},  {10019, 4},  {10020, 9},  {10021, 7},  {10022, 8},
    {10023, 10}, {10024, 11}, {10027, 18}, {10028, 0},  {10029, 1},  {10030, 19}, {10031, 20}, {10032, 22},
    {10033, 21}, {10034, 23}, {10035, 25}, {10036, 24}, {10037, 12}, {10038, 14}, {10039, 15}, {10040, 13},
    {10041, 16}, {10042, 17}, {10043, 38}, {10050, 26}, {10054, 29}, {10055, 30}, {10056, 31}, {10059, 32},
    {10060, 33}, {10061, 34}, {10062, 35}, {10063, 36}, {10064, 37}, {10065, 39}, {10066, 40}, {10067, 41},
    {10068, 42},
};

// Developer options that only the Debug menu flips and no setting keeps.
struct DeveloperOptions {
    bool showCreases = false, showAxis = false, showFrames = false, mergedSoundtrack = false;
    bool showTessellation = false, scaleMtlColors = false, tryCatchScripts = false, traceScripts = false;
    bool orientationPaths = false, useLocalViewer = false, autoTangentVariant = false, knotDrawing = false;
    bool lockedRendering = false, sceneDrawingA = false, sceneDrawingB = false, movieRendering = false;
    bool morphNormals = false, dummy3dsKeyData = false, split3dsPoints = false;
    bool blackGrid = false, offsets3ds = false, logImport = false, boundingBoxes = false;
    bool loopPlayback = false;
    int32_t debugCounter[4] = {0, 0, 0, 0};  // D, C, B, A
};
DeveloperOptions theDeveloperOptions;

void FormatInto(std::string* out, const char* format, va_list args)
{
    // The status texts hold at most 4,095 characters.
    char text[4096];
    std::vsnprintf(text, sizeof text, format ? format : "", args);
    *out = text;
}

void ShowFilterButtons()
{
    theGlobalToolbar.Set(11041, ElementKinds.ComponentSelectPoints ? 1 : 0);
    theGlobalToolbar.Set(11042, ElementKinds.ComponentSelectEdges ? 1 : 0);
    theGlobalToolbar.Set(11043, ElementKinds.ComponentSelectFaces ? 1 : 0);
}

void ShowFacingButtons()
{
    Facing.ignoreFacing = Facing.selectFrontFacing && Facing.selectBackFacing;
    theGlobalToolbar.Set(11044, Facing.selectFrontFacing ? 1 : 0);
    theGlobalToolbar.Set(11045, Facing.selectBackFacing ? 1 : 0);
}

void ShowAxisButtons()
{
    theGlobalToolbar.Set(11034, AxisEnabledX ? 1 : 0);
    theGlobalToolbar.Set(11035, AxisEnabledY ? 1 : 0);
    theGlobalToolbar.Set(11036, AxisEnabledZ ? 1 : 0);
}

bool* DeveloperFlag(int32_t command)
{
    DeveloperOptions& d = theDeveloperOptions;
    switch (command) {
    case 2002: return &Diagnostics.showNormals;
    case 2003: return &Diagnostics.showBinormals;
    case 2004: return &theGuiOptions.showCreases;
    case 2005: return &d.showAxis;
    case 2006: return &d.showFrames;
    case 2047: return &d.mergedSoundtrack;
    case 2051: return &UseOriginalArcRotate;
    case 2054: return &d.showTessellation;
    case 2059: return &d.scaleMtlColors;
    case 2061: return &d.tryCatchScripts;
    case 2062: return &d.traceScripts;
    case 2063: return &d.orientationPaths;
    case 2064: return &d.useLocalViewer;
    case 2065: return &d.autoTangentVariant;
    case 2066: return &d.knotDrawing;
    case 2069: return &Diagnostics.drawCaches;
    case 2070: return &theGuiOptions.stereoCrossed;
    case 2071: return &theGuiOptions.fastFocus;
    case 2072: return &d.lockedRendering;
    case 2073: return &d.sceneDrawingA;
    case 2074: return &d.movieRendering;
    case 2075: return &d.sceneDrawingB;
    case 2077: return &d.morphNormals;
    case 2078: return &d.dummy3dsKeyData;
    case 2079: return &Diagnostics.useManualBackground;
    case 2080: return &theGuiOptions.transparentFaces;
    case 2081: return &d.split3dsPoints;
    case 2083: return &theGuiOptions.showLabels;
    case 2084: return &d.blackGrid;
    case 2085: return &theGuiOptions.ShowGrid;
    case 2086: return &CheckStructures;
    case 2087: return &d.offsets3ds;
    case 2088: return &d.logImport;
    case 2092: return &theSettings.outputEdges;
    case 2093: return &theSettings.outputNormals;
    case 2097: return &d.boundingBoxes;
    default: return nullptr;
    }
}

// The developer commands whose flip needs a redraw of the views.
bool DeveloperRedraws(int32_t command)
{
    switch (command) {
    case 2002: case 2003: case 2004: case 2005: case 2006: case 2051: case 2063: case 2066: case 2069:
    case 2070: case 2072: case 2073: case 2074: case 2075: case 2079: case 2080: return true;
    default: return false;
    }
}

// 2048 plays a picked WAV file through the developers' sound test; 2049 plays
// one at once through a sound object of its own and reports what went wrong.
void SoundCommand(int32_t command)
{
    const std::string path = PickFile("WAV (*.wav)|*.wav", "wav", PICK_OPEN, nullptr,
                                      theSettings.sound.current.empty() ? "." : theSettings.sound.current.c_str(), nullptr);
    if (path.empty()) return;
    if (command == 2048) {
        PlaySoundFileTest(path.c_str());
        return;
    }
    SoundObject sound("-- NoName --");
    if (!sound.SetFileName(path.c_str())) {
        ShowMessagef("Can't open sound file \"%s\"", path.c_str());
        return;
    }
    if (!sound.Play()) {
        ShowMessagef("Can't play sound file \"%s\"", path.c_str());
        return;
    }
    const SoundWaitLimit limit(sound.GetDuration());
    while (sound.UpdateState() == SOUND_PLAYING && !limit.Passed()) SleepToNextWholeSecond(sound.GetPlayPosition());
    const int32_t state = sound.GetState();
    sound.Close();
    if (state != SOUND_FINISHED) ShowMessagef("Error playing sound file \"%s\"", path.c_str());
}

} // namespace

bool& LoopPlaybackSetting() { return theDeveloperOptions.loopPlayback; }
bool& MergedSoundtrackSetting() { return theDeveloperOptions.mergedSoundtrack; }

int32_t NextSelectFilterMask(int32_t mask)
{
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
    EditableScreen* document = Document(this);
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
    if (bool* flag = DeveloperFlag(command)) {
        *flag = !*flag;
        if (command == 2070 && theFrame) theFrame->RelayoutGraphicsWindow();
        if (DeveloperRedraws(command)) redrawViews = true;
        return true;
    }
    switch (command) {
    // ---- File, edit and document ----
    case 2082:
        // The toolbars' hints read this bit of the settings, so it is the
        // option itself, kept with the settings at exit.
        theSettings.guiSettings ^= GUI_TOOL_TIPS;
        return true;
    case 151:
        FastSelect = theToolbarOptions.fastSelect = theSettings.fastSelect = !theToolbarOptions.fastSelect;
        theGlobalToolbar.Set(151, FastSelect ? 1 : 0);
        return true;
    case 152: SetScreenFlag(true); return true;
    case 153:
    case 11000: UpdateToolbarButtons(); return true;
    case 206:
    case 207: UndoRedoCommand(command == 207); return true;
    case 230:
        if (document && CheckMissingItems(document) == 0) ShowMessage2("No missing items in:", document->GetName());
        return true;
    case 245:
    case 709:
        GridSnap = theToolbarOptions.snapToGrid = !theToolbarOptions.snapToGrid;
        AngleSnapping.angleSnap = GridSnap;
        redrawViews = true;
        UpdateToolbarButtons();
        return true;

    // ---- Shading and display ----
    case 401:
    case 402:
    case 403:
        if (pane) pane->shading = command - 401;
        SetPaneShading(pane, command - 401);
        return true;
    case 406:
        if (pane) {
            pane->clay = !pane->clay;
            savedClay[currentPane & 3] = !savedClay[currentPane & 3];
        }
        redrawViews = true;
        if (theGraphicsWindow && theGraphicsWindow->currentEditor) theGraphicsWindow->currentEditor->UpdateToolbarButtons();
        else UpdateToolbarButtons();
        return true;
    case 405: {
        Draw3D* drawer = theDrawers.screenDrawer ? theDrawers.screenDrawer : theDrawers.current;
        if (!drawer) return true;
        const ShadingTechnique technique = drawer->StepShadingTechnique();
        theViewOptions.workspace.useShaders = technique.shaderPrograms;
        theViewOptions.workspace.preferGLSL = technique.kind == 3;
        SetStatusLeft("Using %s", technique.name);
        SetStatusRight("%s", "");
        redrawViews = redrawStatus = true;
        return true;
    }
    case 410:
        theSettings.playSound = theToolbarOptions.playSound = !theToolbarOptions.playSound;
        redrawViews = updateToolbar = true;
        return true;
    case 420: case 421: case 422: case 423: case 424: case 425: case 426: case 427: {
        LayerTable* layers = document ? document->GetLayerTable() : nullptr;
        if (!layers) return true;
        const int32_t layer = command - 420;
        if (parameter == 3) layers->SetLocked(layer, !layers->IsLocked(layer));
        else layers->SetVisible(layer, !layers->IsVisible(layer));
        document->ApplyLayerTable();
        redrawViews = updateToolbar = true;
        return true;
    }

    // ---- Options ----
    case 701:
        thePaneOptions.materials = theToolbarOptions.materialPane = !theToolbarOptions.materialPane;
        if (theFrame) theFrame->RefreshLayout();
        // The pane keeps a picture only the program draws: a shown pane needs one.
        if (theFrame) theFrame->DrawMaterialWindow();
        UpdateToolbarButtons();
        return true;
    case 702: DrawBackSides = !DrawBackSides; redrawViews = true; return true;
    case 703: thePaneOptions.trackWindow = !thePaneOptions.trackWindow; redrawViews = true; return true;
    case 704: thePaneOptions.timeSlider = !thePaneOptions.timeSlider; redrawViews = true; return true;
    case 708:
    case 723:
        if (command == 708) theToolbarOptions.graphEditor = !theToolbarOptions.graphEditor;
        else theSettings.floatTimeTrack = !theSettings.floatTimeTrack;
        // The graph editor shows only scenes.
        if (!document || document->GetScreenKind() != SCREEN_SCENE) theToolbarOptions.graphEditor = false;
        theSettings.showGraphEditor = theToolbarOptions.graphEditor;
        if (theFrame) theFrame->UpdateFloatingWindowFor(document);
        if (theFrame) theFrame->RefreshLayout();
        redrawViews = updateToolbar = redrawStatus = redrawToolWindow = redrawTrack = true;
        return true;
    case 720:
        theToolbarOptions.numericLabels = !theToolbarOptions.numericLabels;
        // The object editor's guides and read-outs follow the same toggle.
        CadAnnotations = theToolbarOptions.numericLabels;
        if (!theToolbarOptions.numericLabels) labelsShown = false;
        redrawViews = updateToolbar = true;
        return true;
    case 721: JointResetUsesDefaultAngles = !JointResetUsesDefaultAngles; return true;
    case 724:
        DefaultLightingOption = !DefaultLightingOption;
        redrawViews = true;
        return true;
    case 725:
        theSettings.showFrameInSeconds = !theSettings.showFrameInSeconds;
        updateTimeline = redrawTrack = redrawStatus = true;
        return true;

    // ---- Project and rendering ----
    case 1102:
        // The running render owns the preview's images until it ends.
        if (RenderInProgress()) return true;
        if (document) document->PushUndoList();
        // The request names the element bound to the pane (a scene camera),
        // never a number the preview would take for one.
        StartRenderPreview(true, reinterpret_cast<intptr_t>(pane ? pane->boundElement : nullptr));
        return true;
    case 1105: theSettings.multiThreaded = !theSettings.multiThreaded; return true;
    case 1113:
        if (document && document->setAsideUndoList) document->undoList = std::move(document->setAsideUndoList);
        updateToolbar = true;
        return true;
    case 1201: redrawViews = true; return true;

    // ---- Scripts ----
    case 7000:
    case 7001:
    case 7003: {
        static const char* const kTitles[] = {"Run Script File", "Load Script File", "", "Edit Script File"};
        if (!scriptFileTypes || !scriptFileTypes->PickFile(PICK_OPEN, GetScriptDirectory().c_str(), kTitles[command - 7000]))
            return true;
        SetScriptDirectory(scriptFileTypes->folder.c_str());
        const std::string path = scriptFileTypes->path;
        RunScriptCommand(command, path.c_str());
        return true;
    }

    case 109: StartPrintPreview(); return true;
    case 110: StartPrint(); return true;

    // ---- Developer commands that do more than flip ----
    case 2052:
        theSettings.colorScheme = theSettings.colorScheme ? 0 : 1;
        ShowMessagef("Color scheme set to %d - restart to apply", static_cast<int>(theSettings.colorScheme));
        return true;
    case 2055: case 2056: case 2057: case 2058: {
        static const char* const kNames[] = {"DebugD = %d", "DebugC = %d", "DebugB = %d", "DebugA = %d"};
        const int32_t i = command - 2055;
        SetStatusLeft(kNames[i], ++theDeveloperOptions.debugCounter[i]);
        const int32_t* counter = theDeveloperOptions.debugCounter;
        theStatusDebugCounters = {counter[3], counter[2], counter[1], counter[0]};
        SetStatusRight("%s", "");
        redrawViews = true;
        return true;
    }
    case 2089:
    case 2094: return true;
    case 2048:
    case 2049: SoundCommand(command); return true;

    // ---- Dialogs ----
    case 114: {
        ToolbarOf toolbar(this);
        RunConfigureGUIDialog(&toolbar);
        return true;
    }
    case 254: {
        // The "List Items" button shows pressed while the list is open.
        theToolbarOptions.itemListRunning = true;
        theGlobalToolbar.Set(254, 1);
        const int result = RunItemListDialog(document);
        theToolbarOptions.itemListRunning = false;
        theGlobalToolbar.Set(254, 0);
        if (result == 1) redrawViews = updateTimeline = true;
        UpdateToolbarButtons();
        return true;
    }
    case 404:
        if (RunEditViewportDialog() == 1) {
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
    case 638:
        if (project && RunEnvironmentDialogAdv(project) == 1) redrawViews = true;
        return true;
    case 705:
        if (RunGhostSettingsDialog() == 1) redrawViews = true;
        return true;
    case 706:
        if (RunGridSettingsDialog() == 1) redrawViews = true;
        return true;
    case 707: RunObjectInfoDialog(document); return true;
    case 710:
        if (RunEditLayersDialog(project, this, document) == 1) redrawViews = true;
        return true;
    case 921: {
        Material* material = theDefaultMaterials ? theDefaultMaterials->GetMaterial(MATERIAL_DEFAULT) : nullptr;
        if (!material) return true;
        BeginUndo("edit material");
        bool renamed = false;
        std::string oldName;
        if (RunMaterialDialog(material, &renamed, &oldName, nullptr, nullptr) == 1 && project) {
            project->UpdateEditedScreenMaterial(material, project->editorMode);
            project->ResolveMaterials();
        }
        EndUndo();
        return true;
    }
    case 1002:
        if (project) RunProjectDescriptionDialog(project);
        return true;
    case 1103:
        if (CurrentRendererIndex >= 0 && CurrentRendererIndex < static_cast<int32_t>(RendererList.size()))
            SetupRendererAntiAliasing(RendererList[CurrentRendererIndex]);
        return true;
    case 1104: RunPickRendererDialog(); return true;
    case 2001: RunTraceLogDialog(); return true;

    // ---- Arc Rotate ----
    case 10005:
    case 11202:
    case 11203: {
        if (command == 11202 && widgetMode) return true;
        if (command == 11203 && !widgetMode) return true;
        widgetMode = command == 10005 ? !widgetMode : command == 11202;
        if (command != 11203 && pane) pane->UpdateOverlayTrackBall();
        UpdateToolbarButtons();
        ClearHover();
        redrawViews = true;
        return true;
    }

    // ---- Toggles of the tool toolbars ----
    case 11028: theDeveloperOptions.loopPlayback = !theDeveloperOptions.loopPlayback; return true;
    case CMD_COORDINATES_WORLD:
    case CMD_COORDINATES_OBJECT:
    case CMD_COORDINATES_SCREEN:
        for (int32_t id = CMD_COORDINATES_WORLD; id <= CMD_COORDINATES_SCREEN; id++) theGlobalToolbar.Set(id, id == command ? 1 : 0);
        coordinateCommand = CurrentCoordinateCommand = CoordinateSystem = command;
        if (widgetMode && pane) pane->UpdateOverlayTrackBall();
        updateToolbar = true;
        // 0x4000: set quietly (activation), no redraw.
        if (!(parameter & 0x4000)) redrawViews = true;
        return true;
    case 11034:
    case 11035:
    case 11036:
        AxisEnabledX = command == 11034;
        AxisEnabledY = command == 11035;
        AxisEnabledZ = command == 11036;
        ShowAxisButtons();
        return true;
    case 11046: AxisEnabledX = !AxisEnabledX; ShowAxisButtons(); return true;
    case 11047: AxisEnabledY = !AxisEnabledY; ShowAxisButtons(); return true;
    case 11048: AxisEnabledZ = !AxisEnabledZ; ShowAxisButtons(); return true;
    case 11037:
    case 11038:
    case 11039:
    case 11040: {
        int32_t mask = ComponentSelectMask();
        if (command == 11040) mask = NextSelectFilterMask(mask);
        else mask ^= 1 << (command - 11037);
        // At least one kind stays selectable.
        if (!(mask & 7)) mask = 1;
        SetComponentSelectMask(mask);
        ShowFilterButtons();
        if (theToolbarOptions.numericLabels) redrawViews = true;
        return true;
    }
    case 11044:
    case 11045: {
        uint8_t& own = command == 11044 ? Facing.selectFrontFacing : Facing.selectBackFacing;
        uint8_t& other = command == 11044 ? Facing.selectBackFacing : Facing.selectFrontFacing;
        own = !own;
        if (!own && !other) other = 1;
        ShowFacingButtons();
        UpdateViewFacing();
        return true;
    }
    default: return false;
    }
}

// ---- Undo steps ----

UndoList* EditKx::GetUndoList()
{
    EditableScreen* document = Document(this);
    return document ? document->undoList.get() : nullptr;
}

void EditKx::BeginUndo(const char* name)
{
    lastStepRecorded = false;
    // The document records only while a named step is open.
    EditableScreen* document = Document(this);
    if (document) document->undoEnabled = true;
    if (UndoList* undo = GetUndoList()) undo->Begin(name);
}

void EditKx::AddUndoRecord(std::unique_ptr<UndoObj> record)
{
    EditableScreen* document = Document(this);
    UndoList* undo = document ? document->undoList.get() : nullptr;
    // Outside a step, or while recording is suspended, the record is dropped.
    if (!undo || !undo->open || document->undoSuspended) return;
    if (undo->Add(std::move(record))) updateToolbar = true;
}

bool EditKx::EndUndo()
{
    UndoList* undo = GetUndoList();
    bool recorded = false;
    if (EditableScreen* document = Document(this)) document->undoEnabled = false;
    if (undo && undo->open) recorded = undo->End();
    lastStepRecorded = recorded;
    UpdateToolbarButtons();
    return recorded;
}

void EditKx::UndoAndDiscard()
{
    UndoList* undo = GetUndoList();
    if (!undo) return;
    // An open step is closed first; a step that recorded nothing must not
    // take the user's previous edit back with it.
    if (EditableScreen* document = Document(this)) document->undoEnabled = false;
    const bool recorded = undo->open ? undo->End() : lastStepRecorded;
    lastStepRecorded = false;
    if (recorded) {
        undo->Undo(project);
        undo->DiscardRedo();
    }
    UpdateToolbarButtons();
}

void EditKx::UndoRedoCommand(bool redo)
{
    EditableScreen* document = Document(this);
    UndoList* undo = document ? document->undoList.get() : nullptr;
    if (ScenePlaybackRunning || !undo) return;
    // The step just closed is no longer the newest one to cancel.
    lastStepRecorded = false;
    if (redo ? !undo->current->next : undo->current == undo->head) return;
    document->DeselectAll();
    const bool done = redo ? undo->Redo(project) : undo->Undo(project);
    if (done) {
        if (mode == 3) document->DeselectAll();
        AfterUndoRedo();
        document->UpdateUsedLayers();
        redrawViews = updateTimeline = redrawTrack = true;
        // The document now differs from what was saved (or last undone to):
        // the caption shows it and closing asks before the state is lost.
        SetScreenFlag(true);
        UpdateCaption();
    }
    UpdateToolbarButtons();
}

// ---- Status ----

void EditKx::SetStatusLeft(const char* format, ...)
{
    std::string text;
    va_list args;
    va_start(args, format);
    FormatInto(&text, format, args);
    va_end(args);
    if (StatusWindow* status = theFrame ? theFrame->GetStatusWindow() : nullptr) status->leftText = text;
    redrawStatus = true;
}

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
    std::snprintf(number, sizeof number, "%.4g", value);
    SetStatusRight("%s: %s", label ? label : "", number);
}

void EditKx::ShowItemStatus(Animatable* item)
{
    if (item) SetStatusLeft("%s: %s", item->GetKindName(), item->GetName());
    else SetStatusLeft("%s", "");
}

// ---- Notices ----

std::string SelectionMessageText(int32_t count, Animatable* item, const char* kindName, const char* action)
{
    const std::string kind = kindName ? kindName : "";
    const std::string act = action ? action : "";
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
    bool ask = false;
    const int32_t count = document->ReportMissingReferences(&ask);
    if (count > 0 && AskYesNo("There are missing objects.", "Do you want them listed?")) {
        ask = true;
        document->ReportMissingReferences(&ask);
    }
    return count;
}

// ---- Script files ----

std::unique_ptr<ScriptObject> EditKx::LoadMenuScript(const char* path)
{
    int kind = SCRIPT_PLAIN;
    std::unique_ptr<ScriptObject> script = GetScriptEditService()->CompileFile(path, &kind);
    if (!script) return nullptr;
    EditableScreen* document = Document(this);
    const bool object = document && document->GetScreenKind() == SCREEN_OBJECT;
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
        return nullptr;
    }
    return script;
}

void EditKx::RunScriptCommand(int32_t command, const char* path)
{
    switch (command) {
    case 7000:
        if (std::unique_ptr<ScriptObject> script = LoadMenuScript(path)) {
            QueueScript(script.release(), true);
            EditableScreen* document = Document(this);
            if (document && document->GetScreenKind() == SCREEN_OBJECT) AddRecentScript(path);
        }
        break;
    case 7001: GetScriptEditService()->InstallMenuScript(path); break;
    case 7003: EditScriptFile(path); break;
    default: break;
    }
}

void EditKx::EditScriptFile(const char* path)
{
    std::string text;
    if (!path || ReadWholeFile(path, &text) < 0) {
        // Nothing was read: editing an empty text could be saved over the file.
        ShowMessage2("Can't read file:", path ? path : "");
        return;
    }
    ScriptEditService* service = GetScriptEditService();
    for (;;) {
        std::string edited = text;
        if (!service->EditText(&edited)) return;
        int errorLine = 0;
        if (!service->Compile(edited, &errorLine)) {
            char first[64];
            std::snprintf(first, sizeof first, "Parse error on line %d\n\n", errorLine);
            const int answer = AskYesNoCancel(first, "Save file anyway (Yes), Reedit (No) or Cancel (Cancel)?");
            if (answer == 0) {  // Reedit
                text = edited;
                continue;
            }
            if (answer != 1) return;  // Cancel
        }
        // Replaced whole or not at all, so a failed save keeps the file.
        if (WriteWholeFile(path, edited) < 0) {
            ShowMessage2("Unable to write file:", path);
            // The edits stay in the viewer for another try.
            text = edited;
            continue;
        }
        const char* slash = std::strrchr(path, '/');
        SetStatusLeft("%s", "Script file updated");
        SetStatusRight("%s", slash ? slash + 1 : path);
        return;
    }
}

// ---- Preview requests ----

namespace {

EditPreview* ThePreview() { return theGraphicsWindow ? theGraphicsWindow->previewEditor.get() : nullptr; }

void SwitchToPreview()
{
    if (OS() && OS()->utils && theFrame) OS()->utils->SendCommandTo(theFrame, 307, EDIT_PREVIEW);
}

// The part of a request that every kind shares.
void FillRequest(EditKx* editor, EditPreview* preview, ViewPane* pane, bool printing)
{
    preview->requesterMode = CurrentEditMode();
    preview->requesterLayout = theFrame ? theFrame->viewLayout : 0;
    // Page set-up belongs to printing; the preview's toolbar is redrawn when
    // the kind of request changed under it.
    preview->SetPageSetupState(printing ? 0 : 2);
    const bool changed = preview->printPreview != printing;
    preview->printPreview = printing;
    if (changed && CurrentEditMode() == EDIT_PREVIEW && theFrame) theFrame->DrawToolbarWindow();
    preview->sequenceMode = false;
    preview->requester = editor;
    preview->frameCallback = nullptr;
    preview->savedClay[0] = pane && pane->clay;
    editor->previewPending = true;
}

} // namespace

bool EditKx::PrepareRenderPreview(bool askOutput, intptr_t request)
{
    EditPreview* preview = ThePreview();
    if (!preview) return false;
    ViewPane* pane = theGraphicsWindow->currentPane;
    FillRequest(this, preview, pane, false);
    preview->requestArgument = request;
    preview->printWhenDone = false;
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
    if (!PrepareRenderPreview(askOutput, request)) return false;
    SwitchToPreview();
    if (OS() && OS()->utils && theFrame) OS()->utils->SendCommandTo(theFrame, 309, 0);
    return true;
}

void EditKx::StartPrintPreview()
{
    EditPreview* preview = ThePreview();
    if (!preview) return;
    FillRequest(this, preview, theGraphicsWindow->currentPane, true);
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
    preview->printWhenDone = true;
    preview->SetViewFromPane(theGraphicsWindow->currentPane);
    preview->askOutputSettings = true;
    SwitchToPreview();
}

// ---- Menu states ----

void EditKx::UpdateMenus()
{
    UpdateBaseMenuStates(theMenus.installedBar);
    UpdateEditorMenus(this);
}

void EditKx::UpdateBaseMenuStates(plat::Menu* bar)
{
    if (!bar) return;
    auto check = [bar](uint32_t id, bool on) { plat::CheckMenuItem(bar, id, plat::MF_BYCOMMAND | (on ? plat::MF_CHECKED : plat::MF_UNCHECKED)); };
    auto enable = [bar](uint32_t id, bool on) { plat::EnableMenuItem(bar, id, plat::MF_BYCOMMAND | (on ? plat::MF_ENABLED : plat::MF_GRAYED)); };
    EditableScreen* document = Document(this);
    const UndoList* undo = document ? document->undoList.get() : nullptr;
    enable(206, undo && !ScenePlaybackRunning && undo->current != undo->head);
    enable(207, undo && !ScenePlaybackRunning && undo->current->next);
    ViewPane* pane = theGraphicsWindow ? theGraphicsWindow->currentPane : nullptr;
    const int32_t shading = pane ? pane->shading : -1;
    for (int32_t i = 0; i < 3; i++) check(401 + i, shading == i);
    check(406, pane && pane->clay);
    check(701, theToolbarOptions.materialPane);
    check(702, DrawBackSides);
    check(703, thePaneOptions.trackWindow);
    check(704, thePaneOptions.timeSlider);
    check(708, theToolbarOptions.graphEditor);
    enable(708, document && document->GetScreenKind() == SCREEN_SCENE);
    check(721, JointResetUsesDefaultAngles);
    check(723, theSettings.floatTimeTrack);
    check(724, DefaultLightingOption);
    check(725, theSettings.showFrameInSeconds);
    check(1105, theSettings.multiThreaded);
    check(11028, theDeveloperOptions.loopPlayback);
    for (int32_t id = 2002; id <= 2097; id++)
        if (const bool* flag = DeveloperFlag(id)) check(id, *flag);
    check(2082, (theSettings.guiSettings & GUI_TOOL_TIPS) != 0);
}
