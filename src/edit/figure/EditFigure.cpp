// The figure editor's state: its two cached tool-toolbar lists, the modes and
// tools with their hover filters, activation, the edited figure, the drawing
// of a view with the weight brush, and the pick helpers of the drag tools.
#include "edit/figure/EditFigure.h"

#include "anim/skeleton/Figure.h"
#include "anim/skeleton/FigureDisplay.h"
#include "anim/skeleton/NamedObjectCom.h"
#include "anim/skeleton/UndoFigure.h"
#include "app/AppState.h"
#include "app/DynamicMenus.h"
#include "app/FrameWindow.h"
#include "app/GuiColors.h"
#include "app/MenuStates.h"
#include "app/Settings.h"
#include "app/StatusWindow.h"
#include "app/ToolbarWindow.h"
#include "draw/Draw3D.h"
#include "draw/TrackBall.h"
#include "draw/ViewOverlays.h"
#include "edit/base/EditKxViews.h"
#include "edit/base/GraphicsWindow.h"
#include "edit/base/HoverItem.h"
#include "edit/base/ToolColumnBuilder.h"
#include "edit/base/ViewPane.h"
#include "foundation/OSLayer.h"
#include "foundation/ProgramSwitches.h"
#include "model/ComRec.h"
#include "model/EditingSettings.h"
#include "model/Project.h"

#include <cmath>

namespace {

// Each entry pairs a label, which carries its shortcut in angle brackets, with the command its
// button sends. The tables are gathered in kFigureColumn.
const ButtonEntry kFigureModes[] = {{"Figure/Edit  <A>", CMD_MODE_EDIT, 1},
                                    {"Figure/Viewpoint  <V>", CMD_MODE_VIEWPOINT, 2}};
const ButtonEntry kFigureEditTools[] = {{"Select  <a>", CMD_TOOL_SELECT, 1},
                                        {"Drag Select  <d>", CMD_TOOL_DRAG_SELECT, 21},
                                        {"Move  <m>", CMD_TOOL_MOVE, 4},
                                        {"Rotate  <r>", CMD_TOOL_ROTATE, 5},
                                        {"Scale  <s>", CMD_TOOL_SCALE, 7}};
const ButtonEntry kBoneTools[] = {{"Edit Bone <E>", CMD_TOOL_EDIT_BONE, 59},
                                  {"Rotate Bone  <R>", CMD_TOOL_ROTATE_BONE, 61},
                                  {"Bone Length  <L>", CMD_TOOL_BONE_LENGTH, 60},
                                  {"Add Bones  <N>", CMD_TOOL_ADD_BONES, 63},
                                  {"Rotate Joints [new]  <J>", CMD_TOOL_ROTATE_JOINTS, 62},
                                  {"Multi-bone Skin  <S>", CMD_TOOL_MULTI_BONE_SKIN, 74}};
// Each entry holds a button, the command that flips it and the address of its setting.
// DisplayToggled recognises a setting by that same address, so the entries must point at the
// members of FigureDisplay themselves.
const DisplayToggle kFigureVisibility[] = {
    {{"Show Axis  <X>", CMD_SHOW_AXIS, 3}, CMD_FLIP_SHOW_AXIS, &FigureDisplay.showAxis},
    {{"Show Bones  <B>", CMD_SHOW_BONES, 26}, CMD_FLIP_SHOW_BONES, &FigureDisplay.showBones},
    {{"Show Objects  <O>", CMD_SHOW_OBJECTS, 27}, CMD_FLIP_SHOW_OBJECTS, &FigureDisplay.showObjects},
    {{"Show IK Controls  <I>", CMD_SHOW_IK_CONTROLS, 44}, CMD_FLIP_SHOW_IK_CONTROLS, &FigureDisplay.showIKControls}};
// Move and Rotate send the same commands here as in the edit table; the editor's mode decides
// whether they act as view tools. Zoom uses the non-uniform scale command, which FigureToolCommand
// maps to the zoom view tool.
const ButtonEntry kFigureViewTools[] = {{"Move View  <m>", CMD_TOOL_MOVE, 4},
                                        {"Rotate View  <r>", CMD_TOOL_ROTATE, 5},
                                        {"Zoom View  <s>", CMD_TOOL_NON_UNIFORM_SCALE, 6}};
const ButtonEntry kFigureViewPushes[] = {{"Frame View  <F>", CMD_VIEW_FRAME, 47},
                                         {"Frame All Views  <Ctrl+Sh+F>", CMD_VIEW_FRAME_ALL, 48}};
// One cache at file level that the column table points to, so it is shared by whatever uses that
// table and is not a member of the editor.
ToolListCache theFigureToolLists;
const ToolColumnTable kFigureColumn{.modes = kFigureModes, .editTools = kFigureEditTools, .boneTools = kBoneTools,
                                    .visibility = kFigureVisibility, .viewTools = kFigureViewTools,
                                    .viewPushes = kFigureViewPushes, .lastToolCommand = CMD_TOOL_WARP_MODIFIER,
                                    .toolCommand = FigureToolCommand, .lists = &theFigureToolLists};

// The hover filter while FastSelect is off: the bone tools react only to bones already selected,
// and Move, Rotate and Scale get the filter as constructed, with nothing switched on here.
FigureHoverFilter FilterA(int32_t tool)
{
    FigureHoverFilter f;
    switch (tool) {
    case FIGURE_TOOL_SELECT: f.bones = f.objects = true; break;
    case FIGURE_TOOL_ADD_BONES:
    case FIGURE_TOOL_ROTATE_BONE_PLAIN:
    case FIGURE_TOOL_BONE_LENGTH:
    case FIGURE_TOOL_ROTATE_JOINTS: f.bones = f.selectedBonesOnly = true; break;
    case FIGURE_TOOL_EDIT_BONE:
    case FIGURE_TOOL_ROTATE_BONE: f.bones = f.selectedBonesOnly = f.trackBallParts = true; break;
    default: break;
    }
    return f;
}

// The counterpart for FastSelect: the bone tools react to bones whether selected or not, and the
// object tools to objects, since a press may select and act at once. A tool added to one filter
// usually needs a case in the other.
FigureHoverFilter FilterB(int32_t tool)
{
    FigureHoverFilter f;
    switch (tool) {
    case FIGURE_TOOL_SELECT: f.bones = f.objects = true; break;
    case FIGURE_TOOL_MOVE:
    case FIGURE_TOOL_ROTATE:
    case FIGURE_TOOL_SCALE:
    case FIGURE_TOOL_MULTI_BONE_SKIN: f.objects = true; break;
    case FIGURE_TOOL_ADD_BONES:
    case FIGURE_TOOL_ROTATE_BONE_PLAIN:
    case FIGURE_TOOL_BONE_LENGTH:
    case FIGURE_TOOL_ROTATE_JOINTS: f.bones = true; break;
    case FIGURE_TOOL_EDIT_BONE:
    case FIGURE_TOOL_ROTATE_BONE: f.bones = f.trackBallParts = true; break;
    default: break;
    }
    return f;
}

// The tools that SelectTool accepts outside view mode. A tool missing here is replaced by another
// one, even if it has a command and a hover filter.
bool EditModeTool(int32_t tool)
{
    switch (tool) {
    case FIGURE_TOOL_SELECT: case FIGURE_TOOL_DRAG_SELECT: case FIGURE_TOOL_MOVE: case FIGURE_TOOL_ROTATE:
    case FIGURE_TOOL_SCALE: case FIGURE_TOOL_ADD_BONES: case FIGURE_TOOL_ROTATE_BONE_PLAIN:
    case FIGURE_TOOL_BONE_LENGTH: case FIGURE_TOOL_EDIT_BONE: case FIGURE_TOOL_ROTATE_BONE:
    case FIGURE_TOOL_ROTATE_JOINTS: case FIGURE_TOOL_MULTI_BONE_SKIN: return true;
    default: return false;
    }
}

// The view mode's counterpart to EditModeTool. Move and Rotate are in both lists, so these two
// survive a change of mode.
bool IsFigureViewTool(int32_t tool)
{
    return tool == FIGURE_TOOL_MOVE || tool == FIGURE_TOOL_ROTATE || tool == FIGURE_TOOL_ZOOM_VIEW;
}

}  // namespace

// Maps a tool to the command of its button, for the toolbar through kFigureColumn. The first
// matching row wins, and a tool without a row gives 0.
int32_t FigureToolCommand(int32_t tool)
{
    static const int32_t kTable[][2] = {{FIGURE_TOOL_SELECT, CMD_TOOL_SELECT},
                                        {FIGURE_TOOL_DRAG_SELECT, CMD_TOOL_DRAG_SELECT},
                                        {FIGURE_TOOL_MOVE, CMD_TOOL_MOVE},
                                        {FIGURE_TOOL_ROTATE, CMD_TOOL_ROTATE},
                                        {FIGURE_TOOL_4, CMD_TOOL_4},
                                        {FIGURE_TOOL_ZOOM_VIEW, CMD_TOOL_NON_UNIFORM_SCALE},
                                        {FIGURE_TOOL_SCALE, CMD_TOOL_SCALE},
                                        {FIGURE_TOOL_STRAIGHT_PATH, CMD_TOOL_STRAIGHT_PATH},
                                        {FIGURE_TOOL_CURVED_PATH, CMD_TOOL_CURVED_PATH},
                                        {FIGURE_TOOL_10, CMD_TOOL_10},
                                        {FIGURE_TOOL_11, CMD_TOOL_11},
                                        {FIGURE_TOOL_ADD_BONES, CMD_TOOL_ADD_BONES},
                                        {FIGURE_TOOL_ROTATE_BONE_PLAIN, CMD_TOOL_POSE_ROTATE_BONE},
                                        {FIGURE_TOOL_BONE_LENGTH, CMD_TOOL_BONE_LENGTH},
                                        {FIGURE_TOOL_EDIT_BONE, CMD_TOOL_EDIT_BONE},
                                        {FIGURE_TOOL_ROTATE_BONE, CMD_TOOL_ROTATE_BONE},
                                        {FIGURE_TOOL_ROTATE_JOINTS, CMD_TOOL_ROTATE_JOINTS},
                                        {FIGURE_TOOL_18, CMD_TOOL_18},
                                        {FIGURE_TOOL_ADD_SPHERE, CMD_TOOL_ADD_SPHERE},
                                        {FIGURE_TOOL_ADD_CYLINDER, CMD_TOOL_ADD_CYLINDER},
                                        {FIGURE_TOOL_ADD_PRIMITIVE_MESH, CMD_TOOL_ADD_PRIMITIVE_MESH},
                                        {FIGURE_TOOL_FRAME_VIEW, CMD_VIEW_FRAME},
                                        {FIGURE_TOOL_FRAME_ALL_VIEWS, CMD_VIEW_FRAME_ALL},
                                        {FIGURE_TOOL_MULTI_BONE_SKIN, CMD_TOOL_MULTI_BONE_SKIN}};
    for (const auto& row : kTable)
        if (row[0] == tool) return row[1];
    return 0;
}

// A new editor also puts the weight brush back to strength 0.1 and radius 25, the radius being in
// pixels as DrawBrushCursor uses it.
EditFigure::EditFigure()
{
    viewGrid = true;
    WeightBrushStrength = 0.1f;
    WeightBrushRadius = 25.0f;
}

EditFigure::~EditFigure() { FreeToolbarLists(); }

EditableScreen* EditFigure::GetScreen() { return figure; }

void EditFigure::SetScreenFlag(bool flag) { SetDocumentFlag(figure, flag); }

// Both filters are kept up to date and the choice is made at each call, so switching FastSelect
// takes effect without selecting the tool again.
const FigureHoverFilter& EditFigure::ActiveFilter() const { return FastSelect ? filterB : filterA; }

const ToolColumnTable& EditFigure::ColumnTable() const { return kFigureColumn; }

// ---- Toolbar -----------------------------------------------------------------------------

void EditFigure::DisplayToggled(const bool* setting, bool on)
{
    AnimationEditor::DisplayToggled(setting, on);
    // Handles can be picked only while they are shown. Both filters are changed, since FastSelect
    // may switch between them later.
    if (setting == &FigureDisplay.showIKControls) filterA.boneHandles = filterB.boneHandles = on;
}

// ---- Modes and tools ---------------------------------------------------------------------

void EditFigure::SetMode(int32_t newMode, int32_t force)
{
    // Only modes 0 (edit) and 2 (view) exist here. Any other number, or a switch that SwitchMode
    // turns down, leaves filters, toolbar and tool as they were.
    if ((newMode != 0 && newMode != 2) || !SwitchMode(newMode, force)) return;
    filterA = filterB = FigureHoverFilter{};
    InstallToolbar();
    if (ClearHighlight()) redrawViews = true;
    brushShown = false;
    // Each mode remembers its own tool. The call is forced because that tool may equal the current
    // one, and the filters emptied above still have to be filled again.
    SelectTool(toolPerMode[mode], 1);
}

// Makes a tool current, replacing one the mode does not allow, and rebuilds all that depends on
// it: filters, display flags, layout, toolbar and the balls' axes. The state of the former tool is
// cleared first, so each branch only has to switch on what its tool needs.
void EditFigure::SelectTool(int32_t newTool, int32_t force)
{
    if (newTool == tool && !force) return;
    filterA = filterB = FigureHoverFilter{};
    if (ClearHighlight()) redrawViews = true;
    hoverX = hoverY = -1;
    brushShown = false;
    FigureDisplay.influenceDisplay = FigureDisplay.weightDisplay = FigureDisplay.trackBallTool = false;
    if (mode == 2) {
        // A tool that is no view tool leaves the current view tool in place, or gives Move when
        // there is none. Asking for Scale while Rotate is active keeps Rotate; asking for it while
        // Select is active gives Move.
        if (!IsFigureViewTool(newTool)) newTool = IsFigureViewTool(tool) ? tool : FIGURE_TOOL_MOVE;
    } else {
        ShowDisplaySetting(FigureDisplay.showBones, CMD_SHOW_BONES, SavedShowBones);
        ShowDisplaySetting(FigureDisplay.showIKControls, CMD_SHOW_IK_CONTROLS, SavedShowIKControls);
        if (!EditModeTool(newTool)) {
            // Only the select and object tools are kept when the wanted tool is not allowed. With
            // Rotate active the editor stays on Rotate; with Add Bones active it falls back to
            // Select.
            const bool keep = tool == FIGURE_TOOL_SELECT || tool == FIGURE_TOOL_DRAG_SELECT ||
                              tool == FIGURE_TOOL_MOVE || tool == FIGURE_TOOL_ROTATE || tool == FIGURE_TOOL_SCALE;
            newTool = keep ? tool : FIGURE_TOOL_SELECT;
        }
        filterA = FilterA(newTool);
        filterB = FilterB(newTool);
        // These two tools work with the track ball on a bone, which matches the trackBallParts
        // flag in their filters.
        if (newTool == FIGURE_TOOL_EDIT_BONE || newTool == FIGURE_TOOL_ROTATE_BONE)
            FigureDisplay.trackBallTool = true;
        // Multi-bone skinning starts without a selection. The views are marked for redrawing only
        // when something was in fact deselected.
        if (newTool == FIGURE_TOOL_MULTI_BONE_SKIN && figure && figure->DeselectAll() > 0) redrawViews = true;
    }
    // Set after the filters are built, because FilterA and FilterB return whole new filters that
    // would overwrite it.
    filterA.boneHandles = filterB.boneHandles = FigureDisplay.showIKControls;
    // Stored only now: the fallbacks above still needed the former tool. The layout and toolbar
    // calls below come after it so that they find the new one.
    tool = newTool;
    if (theFrame) theFrame->RelayoutGraphicsWindow();
    UpdateToolbar();
    UpdateTrackBallAxes(false);
    if ((newTool == FIGURE_TOOL_MULTI_BONE_SKIN || force) && theFrame) theFrame->DrawToolbarWindow();
    redrawViews = true;
}

// ---- Activation --------------------------------------------------------------------------

void EditFigure::Activate()
{
    EnterMode();
    // The editor shows the project's current figure and makes one if there is none, marking it
    // untouched. Without a project the figure is null, which SetFigure accepts.
    Figure* shown = project ? static_cast<Figure*>(project->currentFigure) : nullptr;
    if (project && !shown) {
        shown = static_cast<Figure*>(project->NewFigure());
        if (shown) shown->untouched = true;
    }
    // The figure has to be in place before SetMode, since SelectTool deselects in it and sets the
    // axes of its bones' track balls.
    SetFigure(shown);
    // A negative scheme means that the editor has none of its own, and the one from the settings
    // is used.
    ShowToolbar(toolbarScheme < 0 ? static_cast<int32_t>(theSettings.colorScheme) : toolbarScheme);
    UpdateCaption();
    ShowActivationStatus("Figure editor", false, 0);
    RebindUserViews();
    // Must precede SetMode, which reaches SelectTool, where this value is handed to
    // ShowDisplaySetting for the bones.
    SavedShowBones = true;
    SetMode(0, 1);
    brushShown = false;
    cursorX = cursorY = 100;
}

// Undoes what the editor left in shared places: the display flags and the track balls of the
// bones, which stay with the figure. The balls are reset through the figure, so this happens
// before LeaveMode.
void EditFigure::Deactivate()
{
    brushShown = false;
    FigureDisplay.influenceDisplay = FigureDisplay.weightDisplay = FigureDisplay.trackBallTool = false;
    UpdateTrackBallAxes(true);
    // Leaving clears the history, which may hold the only copy of what the
    // hover item names.
    ClearHighlight();
    LeaveMode();
}

// Replaces the edited figure, or shows none for null. The old figure's hover and weight state is
// dropped first, while its bones and objects can still be reached.
void EditFigure::SetFigure(Figure* document)
{
    // The hover item and the weight state belong to the figure shown so far.
    ForgetShownDocument();
    hoverX = hoverY = -1;
    if (project) project->SelectFigure(document);
    figure = document;
    if (figure) {
        figure->DeselectAll();
        // The chain runs from joint angles to bone matrices, then to binding, skinning and
        // subdividing the objects. Each stage builds on the ones before it, so the order must be
        // kept; the IK chains are updated last.
        Bone::ResetJointAngles(figure->root, JointResetUsesDefaultAngles);
        Bone::UpdateObjectReferences(figure->root);
        Bone::UpdateMatrices(figure->root, Float4x4{});
        Bone::BindOwnedObjects(figure->root);
        figure->ClearMorphTargetOffsets();
        Bone::SkinOwnedObjects(figure->root);
        Bone::SubdivideOwnedObjects(figure->root);
        Bone::RelinkObjectParts(figure->root);
        if (project) project->UpdateIKChains();
    } else if (theGraphicsWindow && theGraphicsWindow->currentEditor == this && theFrame) {
        theFrame->SetTitleText("Figure: ");
    }
    // Runs for a null figure too, so that the dependants and the view menu do not keep showing the
    // former one.
    DocumentChanged();
    RebuildUserViewMenu(figure);
}

void EditFigure::RecomputeFigure() { UndoRefreshFigure(figure, 2, 6); }

// ---- Highlight and weight state ----------------------------------------------------------

bool EditFigure::ClearHighlight()
{
    // Collects whether anything shown has changed, and the callers use the answer to ask for a
    // redraw.
    bool changed = DropHover();
    if (weightBone) {
        // The call stands before the || so that it always runs. The other way round, an earlier
        // change would skip it and leave the bone highlighted.
        changed = weightBone->SetHighlighted(false) || changed;
        weightBone = nullptr;
    }
    if (weightObject) {
        changed = weightObject->SetDisplayFlag(0) || changed;
        weightObject = nullptr;
    }
    return changed;
}

// Moves the highlight from the old weight bone to the new one; null only removes it. True means
// that the bone is a different one, and choosing the same bone again touches nothing.
bool EditFigure::SetWeightBone(Bone* bone)
{
    if (bone == weightBone) return false;
    bool changed = false;
    if (weightBone) changed = weightBone->SetHighlighted(false);
    weightBone = bone;
    if (bone) changed = bone->SetHighlighted(true) || changed;
    return true;
}

// Works like SetWeightBone, with display flag 1 on the chosen object and 0 on the one it replaces.
// At most one object is marked this way at a time.
bool EditFigure::SetWeightObject(ComRec* object)
{
    if (object == weightObject) return false;
    if (weightObject) weightObject->SetDisplayFlag(0);
    weightObject = object;
    if (object) object->SetDisplayFlag(1);
    return true;
}

namespace {

// Called for each bone by UpdateTrackBallAxes. With the flag set it clears the highlights and
// turns the parts back on; otherwise the parts follow the three axis toggles. A bone without a
// ball is left alone and answers 0.
int SetupBallAxes(Bone* bone, void* resetFlag, void*)
{
    TrackBall* ball = bone->Ball();
    if (!ball) return 0;
    if (*static_cast<bool*>(resetFlag)) {
        for (TrackBallRing& ring : ball->rings) ring.highlighted = false;
        ball->outerHighlight = false;
        for (int part = 0; part < 3; part++) ball->SetPartPickable(true, part);
        for (int part = 3; part < 6; part++) ball->SetPartVisible(true, part);
    } else {
        const bool enabled[3] = {AxisEnabledX, AxisEnabledY, AxisEnabledZ};
        // Each axis has a pickable part at its own index and a visible one 3 higher: with Y
        // disabled, part 1 cannot be picked and part 4 is hidden, so a hidden ring cannot be
        // grabbed.
        for (int axis = 0; axis < 3; axis++) {
            ball->SetPartPickable(enabled[axis], axis);
            ball->SetPartVisible(enabled[axis], axis + 3);
        }
    }
    return 1;
}

}  // namespace

// Passes the address of its own parameter to the callback, which reads it during the walk. Has to
// be called again after the axis toggles or the figure change, since the state is stored in each
// ball.
void EditFigure::UpdateTrackBallAxes(bool reset)
{
    if (!figure || !figure->root) return;
    figure->root->ForEachBone(&SetupBallAxes, &reset, nullptr);
}

// ---- Drawing -----------------------------------------------------------------------------

void EditFigure::DrawView(Draw3D* drawer, ViewPane* pane) { DrawPane(drawer, pane, false); }

// The lit counterpart of DrawView. Both go through DrawPane, and the flag decides the shading, the
// axes and the way the frame is ended.
void EditFigure::DrawViewOverlayPass(Draw3D* drawer, ViewPane* pane) { DrawPane(drawer, pane, true); }

// Draws one pane in a single pass: the frame is begun, axes and figure are drawn, the frame is
// ended and the 2D overlay follows. The lit pass uses the pane's shading and prepared passes; the
// unlit one draws with shading 0.
void EditFigure::DrawPane(Draw3D* drawer, ViewPane* pane, bool shadedPass)
{
    if (!drawer || !pane) return;
    const bool current = theGraphicsWindow && theGraphicsWindow->currentPane == pane;
    const bool alt = widgetMode;
    // Set before the pass begins, because a pane takes its stored view from the project by the
    // current editing mode.
    theViewPanes.editingMode = EDIT_FIGURE;
    // The pass may change the depth range; the former values are kept and put back once the frame
    // has ended.
    const auto [savedNear, savedFar] = BeginViewPass(drawer, pane, shadedPass, ViewBackgroundColour());
    // The lit pass leaves the axes to the unlit one.
    if (!shadedPass) {
        // The axes are left out in the current pane in widget mode, where the overlay ball or the
        // rotate circle is shown.
        if (ShowAxes && !(current && alt)) DrawAxes(drawer);
        if (pane->GetViewType() >= 0 && pane->GetViewType() <= 5) DrawWorldAxisLines(drawer);
    }
    if (figure) {
        PassContext context;
        const Draw3D::PassScope passScope(drawer);
        context.view = pane;
        context.drawnDocument = context.editedDocument = figure;
        context.clay = pane->clay;
        if (shadedPass) {
            // The pre-pass and the prepared passes belong to the lit drawing and must come before
            // DrawInPasses, which receives the passes through the context.
            figure->DrawPrePass(drawer);
            context.passes = figure->PreparedPasses(drawer);
        }
        // Painted weights show as colours only in this editor's views.
        const bool savedWeights = theSkinDisplay.showWeights;
        // The setting is shared with other views, so it is replaced only around the drawing call
        // and restored straight after it.
        theSkinDisplay.showWeights = FigureDisplay.weightDisplay;
        figure->DrawInPasses(drawer, &context, shadedPass ? EffectiveShading(pane) : 0);
        theSkinDisplay.showWeights = savedWeights;
    } else if (!shadedPass) {
        // Without a figure the unlit pass draws a box in its place.
        DrawColouredBox(drawer, 0);
    }
    // The ball is a 3D object and has to be drawn before the frame ends. With UseOriginalArcRotate
    // the flat circle in DrawOverlay2D takes its place.
    if (current && alt && !UseOriginalArcRotate) pane->DrawOverlayObject(drawer);
    if (shadedPass) drawer->EndFrame();
    else drawer->EndUnlitFrame();
    drawer->SetDepthRange(savedNear, savedFar);
    DrawOverlay2D(drawer, pane, current);
}

// The common overlay is drawn for each pane, but the rubber band, the rotate circle and the brush
// only in the current one. These three use window pixels, hence the Begin2D on the pane's
// rectangle.
void EditFigure::DrawOverlay2D(Draw3D* drawer, ViewPane* pane, bool current)
{
    DrawViewOverlay(drawer, pane);
    if (!current) return;
    drawer->Begin2D(pane->left, pane->bottom, pane->right, pane->top);
    // The band is drawn here only if the graphics window does not keep its overlays apart.
    if (pane->rubberBandVisible && theGraphicsWindow && !theGraphicsWindow->overlaysApart) {
        int32_t band[4];
        pane->GetRubberBandRect(band);
        drawer->SetColourAlt(GuiColor(GC_HIGHLIGHT_TEXT));
        drawer->FrameRect2D(band[0], band[1], band[2], band[3]);
    }
    // The circle and the brush exclude each other: in widget mode the brush is hidden even if
    // brushShown is set.
    if (widgetMode && UseOriginalArcRotate) pane->DrawArcRotateCircle(drawer, 0xC000);
    else if (!widgetMode && brushShown) DrawBrushCursor(drawer);
    drawer->End2D();
}

void EditFigure::DrawBrushCursor(Draw3D* drawer)
{
    static float table[20][2];
    static bool tableMade = false;
    if (!tableMade) {
        // Twenty points of a unit circle, 18 degrees apart, made on the first call and kept. The
        // radius is applied when drawing, so changing the brush size needs no new table.
        for (int i = 0; i < 20; i++) {
            table[i][0] = std::cos(i * 3.14159265358979 / 10.0);
            table[i][1] = std::sin(i * 3.14159265358979 / 10.0);
        }
        tableMade = true;
    }
    if (!drawer) return;
    const int32_t x = cursorX, y = cursorY;
    drawer->SetColourAlt(0x00FF00);
    drawer->MoveTo2D(x - 10, y);
    drawer->LineTo2D(x + 10, y);
    drawer->MoveTo2D(x, y - 10);
    drawer->LineTo2D(x, y + 10);
    // Scales a table point by the brush radius and moves it to the cursor: at radius 25, point 0
    // gives x + 25 and point 5 gives y + 25.
    auto point = [&](int i) {
        return std::pair<int, int>{static_cast<int>(table[i][0] * WeightBrushRadius + x),
                                   static_cast<int>(table[i][1] * WeightBrushRadius + y)};
    };
    // Starting at the last point lets the twenty lines that follow close the ring.
    auto [sx, sy] = point(19);
    drawer->MoveTo2D(sx, sy);
    for (int i = 0; i < 20; i++) {
        auto [px, py] = point(i);
        drawer->LineTo2D(px, py);
    }
}

// ---- Pick helpers ------------------------------------------------------------------------

namespace {

// Gives null for null as well as for an item that is no bone, so the pick results can be passed in
// unchecked.
Bone* AsBone(Animatable* item) { return dynamic_cast<Bone*>(item); }

// A bone handle under the pointer: a bone with a handle part (the IK end
// handle, target or its axes). An owned object hit is no handle.
Bone* PickHandle(Figure* figure, ViewPane* pane, int32_t x, int32_t y, int* part)
{
    *part = 0;
    int kind = 0;
    Bone* bone = AsBone(figure->PickBoneOrObject(pane, x, y, &kind));
    // Kinds below 3 are no handles, so a hit on the bone itself gives null here and part stays 0.
    if (!bone || kind < 3) return nullptr;
    *part = kind;
    return bone;
}

}  // namespace

bool EditFigure::PickIKHandleOrBone(ViewPane* pane, int32_t x, int32_t y, PickIdentity* pick, bool* notABone)
{
    pick->SetNothing();
    // Stays true for a miss and for an IK handle alike, and turns false only when a plain bone was
    // hit. The caller may pass null if it does not need this.
    if (notABone) *notABone = true;
    if (!figure || !pane) return false;
    Bone* bone = AsBone(figure->PickIKHandle(pane, x, y));
    // Bones are tried only when no IK handle was hit, so a handle lying over a bone wins.
    if (!bone) {
        bone = AsBone(figure->PickBone(pane, x, y, true));
        if (bone && notABone) *notABone = false;
    }
    if (!bone) return false;
    // A handle and a plain bone are both recorded as PICK_BONE with part 0; only notABone tells
    // them apart.
    pick->MakeBone(PICK_BONE, bone, 0);
    return true;
}

namespace {

// A bone handle, else (withBones) a bone, else an owned object.
bool PickHandleThenObject(Figure* figure, ViewPane* pane, int32_t x, int32_t y, PickIdentity* pick, bool withBones)
{
    // Cleared before anything else, so a false answer always comes with an empty pick.
    pick->SetNothing();
    if (!figure || !pane) return false;
    int part = 0;
    // Handles are tried first, so they can be grabbed even where a bone or an object lies at the
    // same pixel. The part number is recorded with the bone.
    if (Bone* bone = PickHandle(figure, pane, x, y, &part)) {
        pick->MakeBone(PICK_BONE_HANDLE, bone, part);
        return true;
    }
    // With withBones false the pick of bones is skipped altogether, and the pointer reaches an
    // object at a place where a bone would have answered.
    if (Bone* bone = withBones ? AsBone(figure->PickBone(pane, x, y, false)) : nullptr) {
        pick->MakeBone(PICK_BONE, bone, 0);
        return true;
    }
    if (auto* object = dynamic_cast<ComRec*>(figure->PickObject(pane, x, y))) {
        pick->SetComponent(object);
        return true;
    }
    return false;
}

}  // namespace

// For callers that do not act on bones themselves: a bone under the pointer does not block the
// object there, though its handles still do.
bool EditFigure::PickHandleOrObject(ViewPane* pane, int32_t x, int32_t y, PickIdentity* pick)
{
    return PickHandleThenObject(figure, pane, x, y, pick, false);
}

// The variant in which a bone comes before an object at the same place.
bool EditFigure::PickHandleBoneOrObject(ViewPane* pane, int32_t x, int32_t y, PickIdentity* pick)
{
    return PickHandleThenObject(figure, pane, x, y, pick, true);
}

// ---- Menus -------------------------------------------------------------------------------

void EditFigure::UpdateMenus()
{
    // Names the base class, so the EditKx version runs directly and not by way of a virtual call.
    EditKx::UpdateMenus();
}
