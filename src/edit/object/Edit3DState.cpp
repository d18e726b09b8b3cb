/*
 * Keeps the object editor's mode, tool and edited object in step with the display flags, menus and
 * caption that depend on them. Activate picks the object, then forces Edit mode; SetMode clears
 * the display flags, swaps the remembered tool and ends in SelectTool, which sets the hover and
 * display flags that tool needs. Window work goes through the host, while the flags live in one
 * global shared with the drawing and reach the mesh switches only when ApplyObjectEditorDisplay
 * copies them. Two lookup functions each for modes and tools translate to and from command ids.
 */
#include "edit/object/Edit3DState.h"

#include <algorithm>

#include "foundation/CommandIds.h"
#include "foundation/ProgramSwitches.h"

#include "draw/EditKxDisplay.h"
#include "model/EditingSettings.h"
#include "edit/base/ViewPane.h"
#include "mesh/SimpleSolid.h"
#include "model/ComRec.h"
#include "model/MorphTarget.h"
#include "model/Object.h"
#include "model/Project.h"

ObjectEditorDisplay theObjectEditorDisplay;

// The mesh switches are copies, not links: a change to pointEdit or subdivisionCage has no effect
// on them until this runs again, so SetMode, Activate and Deactivate call it after setting their
// flags.
void ApplyObjectEditorDisplay()
{
    MeshEditing.on = theObjectEditorDisplay.pointEdit;
    MeshEditing.pointEditing = theObjectEditorDisplay.subdivisionCage;
}

// --- Command ids ----------------------------------------------------------------------

namespace {

struct ToolCommandEntry {
    int32_t tool, command;
};
// Searched in both directions with the first match winning, so a tool or a command must appear
// once. The plug-in shape tool has no row because its command depends on an index.
constexpr ToolCommandEntry kToolCommands[] = {
    {0, CMD_TOOL_SELECT},
    {1, CMD_TOOL_DRAG_SELECT},
    {2, CMD_TOOL_MOVE},
    {3, CMD_TOOL_ROTATE},
    {4, CMD_TOOL_4},
    {5, CMD_TOOL_NON_UNIFORM_SCALE},
    {6, CMD_TOOL_SCALE},
    {7, CMD_TOOL_STRAIGHT_PATH},
    {8, CMD_TOOL_CURVED_PATH},
    {9, CMD_TOOL_9},
    {10, CMD_TOOL_10},
    {11, CMD_TOOL_11},
    {18, CMD_TOOL_18},
    {19, CMD_TOOL_ADD_SPHERE},
    {20, CMD_TOOL_ADD_CUBE},
    {21, CMD_TOOL_ADD_CYLINDER},
    {22, CMD_TOOL_ADD_PRIMITIVE_MESH},
    {23, CMD_TOOL_ADD_NGON},
    {25, CMD_TOOL_TEXT},
    {26, CMD_TOOL_WARP_MODIFIER},
    {27, CMD_VIEW_FRAME},
    {28, CMD_VIEW_FRAME_ALL},
    {29, CMD_TOOL_ADD_EDGE},
    {30, CMD_TOOL_EXTRUDE_FACES},
    {31, CMD_TOOL_EXTRUDE_FACES_CONNECTED},
    {32, CMD_TOOL_PEAK_FACES},
    {33, CMD_TOOL_BEVEL},
    {34, CMD_TOOL_BUMP},
    {35, CMD_TOOL_INSET},
    {36, CMD_TOOL_SHELL},
    {37, CMD_TOOL_TEXTURE_UV},
    {39, CMD_TOOL_CUT_FACES},
    {40, CMD_TOOL_TOPO_KNIFE},
    {41, CMD_TOOL_SLIDE},
    {42, CMD_TOOL_EXTRUDE_EDGES},
};

// Has the three spare parameters so that it can be passed to ForEachComRecMeshOperation; SetMode
// passes zeros for them. A null mesh is skipped and answers 0.
int InvalidateMeshCache(SimpleSolid* mesh, intptr_t, intptr_t, intptr_t)
{
    if (!mesh) return 0;
    mesh->InvalidateGeometry();
    return 1;
}

bool OneOf(int32_t value, std::initializer_list<int32_t> values)
{
    for (int32_t v : values)
        if (v == value) return true;
    return false;
}

}  // namespace

int32_t ModeCommand(int32_t mode)
{
    switch (mode) {
    case MODE_EDIT: return CMD_MODE_EDIT;
    case MODE_AXIS: return CMD_MODE_AXIS;
    case MODE_VIEWPOINT: return CMD_MODE_VIEWPOINT;
    case MODE_POINT_EDIT: return CMD_MODE_POINT_EDIT;
    default: return 0;
    }
}

// Inverts ModeCommand by trying modes 0 to 3, so a mode's command is written down in one place.
// The loop stops at 3, which keeps the 0 for unknown modes out of the comparison.
int32_t ModeOfCommand(int32_t command)
{
    for (int32_t mode = 0; mode < 4; mode++)
        if (ModeCommand(mode) == command) return mode;
    return -1;
}

int32_t ToolCommand(int32_t tool, int32_t plugInIndex)
{
    // One tool id stands for a whole run of commands, so this case is computed: index 3 gives
    // CMD_TOOL_PLUG_IN_FIRST + 3. The index is ignored for other tools.
    if (tool == ToolAddPlugInShape) return CMD_TOOL_PLUG_IN_FIRST + plugInIndex;
    for (const ToolCommandEntry& e : kToolCommands)
        if (e.tool == tool) return e.command;
    return 0;
}

int32_t ToolOfCommand(int32_t command, int32_t* plugInIndex)
{
    // Everything from the first plug-in command upwards counts as a plug-in, with no upper limit
    // and no check against the installed ones; the caller must check the index. For other commands
    // *plugInIndex is left as it was.
    if (command >= CMD_TOOL_PLUG_IN_FIRST) {
        if (plugInIndex) *plugInIndex = command - CMD_TOOL_PLUG_IN_FIRST;
        return ToolAddPlugInShape;
    }
    for (const ToolCommandEntry& e : kToolCommands)
        if (e.command == command) return e.tool;
    return -1;
}

// --- Object and caption -----------------------------------------------------------------

Edit3DState::Edit3DState(Edit3DHost* h) : host(h)
{
    // One do-nothing host shared by all states built without their own. It lives until the program
    // ends, so the methods can call host without testing it.
    static Edit3DHost silent;
    if (!host) host = &silent;
}

std::string Edit3DState::Caption(const Object* object)
{
    if (!object) return "Object:";
    std::string text = std::string("Object: ") + object->GetName();
    if (const MorphTarget* target = object->GetCurrentMorphTarget())
        text += std::string(", Morph Target: ") + target->GetName();
    if (object->modified) text += "*";
    return text;
}

void Edit3DState::UpdateCaption()
{
    // In another editing mode nothing is changed, so the stored caption stays the last one made
    // for the object editor.
    if (host->EditingMode() != 1) return;
    caption = Caption(object);
    host->SetCaption(caption);
    redrawStatus = true;
}

void Edit3DState::RebuildDynamicMenu(bool rebuild)
{
    if (object) {
        if (rebuild) host->RebuildMorphTargetMenu(object);
        const MorphTarget* target = object->GetCurrentMorphTarget();
        // Number 0 marks the base shape, which is what a missing current target means.
        host->CheckMorphTargetMenu(target ? target->number : 0);
    }
    UpdateCaption();
}

void Edit3DState::SetScreenFlag(bool flag)
{
    if (!object) return;
    // Compares the flag before and after the call, so setting an already modified object to
    // modified again does not touch the caption.
    const bool before = object->modified;
    object->SetModified(flag);
    if (object->modified != before) UpdateCaption();
}

void Edit3DState::SetObject(Object* newObject)
{
    knife.Reset();
    if (project && newObject) project->SelectObject(newObject);
    host->SetStatusTexts("", "");
    // Must be set before the menu, caption and pane meshes are refreshed, since those read the
    // member and not the parameter.
    object = newObject;
    RebuildDynamicMenu(true);
    UpdateCaption();
    host->UpdateObjectMenuChecks();
    refreshToolbar = true;
    RefreshPaneMeshes();
    currentItem = {object, 1, 0, 0};
}

void Edit3DState::RefreshPaneMeshes(ViewPane* pane)
{
    // The host may have no current pane either, as with the base host; then nothing is
    // transformed.
    if (!pane) pane = host->CurrentPane();
    if (pane && object) object->TransformMeshesForView(pane);
}

// --- Activation -------------------------------------------------------------------------

void Edit3DState::DropTextureTarget()
{
    if (project) project->texturePlacementComponent = nullptr;
}

void Edit3DState::Activate(Project* newProject, bool leaving)
{
    project = newProject;
    // The project's current object; a new one when it has none.
    Object* current = nullptr;
    if (project) {
        // The cast gives null both for no current object and for one that is not an Object, so
        // either case falls through to the next choice. Without a project, current stays null and
        // SetObject lets go of the old object.
        current = dynamic_cast<Object*>(project->currentObject);
        // A project read from a file names no current object: its first one.
        if (!current) current = dynamic_cast<Object*>(project->objects.first);
        if (!current) current = project->NewObject();
    }
    SetObject(current);
    if (!leaving) {
        RebuildDynamicMenu(true);
        if (object) object->SetCurrentMorphTarget(nullptr);
        editingMorphTarget = false;
    }
    pickingExtrudePath = false;
    knife.Reset();
    ObjectEditorDisplay& d = theObjectEditorDisplay;
    d.textureUVMeshMode = d.textTool = d.derivedShape = false;
    host->SetStatusTexts("Object editor", "");
    // Forced because the mode may already be Edit, and SetMode would then return before setting up
    // the toolbar, tool and flags.
    SetMode(MODE_EDIT, true);
    d.subdivisionCage = d.textureUV = false;
    DropTextureTarget();
    addsComponents = false;
    d.objectEditorActive = true;
    ApplyObjectEditorDisplay();
}

void Edit3DState::Deactivate(bool leaving)
{
    ObjectEditorDisplay& d = theObjectEditorDisplay;
    // Axis and Point Edit set the drawn style to 0; this gives the views the pane's own style
    // back.
    d.effectiveDrawStyle = EditKxDisplay.drawStyle;
    pickingExtrudePath = false;
    d.pointEdit = d.pathEdit = d.textureUVMeshMode = d.subdivisionCage = d.textureUV = false;
    DropTextureTarget();
    addsComponents = false;
    knife.Reset();
    // On a temporary switch the morph target stays current, so that Activate with leaving set can
    // carry on with it.
    if (!leaving && editingMorphTarget) {
        if (object) object->SetCurrentMorphTarget(nullptr);
        editingMorphTarget = false;
    }
    toolOfMode[mode] = tool;
    host->SetStatusTexts("", "");
    ApplyObjectEditorDisplay();
}

// --- Modes and tools --------------------------------------------------------------------

void Edit3DState::ClearHoverFlags()
{
    hoverMeshNormal = hoverMeshFast = hoverComponentNormal = hoverComponentFast = false;
}

void Edit3DState::SetMode(int32_t newMode, bool force)
{
    if (newMode < MODE_EDIT || newMode > MODE_POINT_EDIT) return;
    if (newMode == mode && !force) return;
    ObjectEditorDisplay& d = theObjectEditorDisplay;
    addsComponents = false;
    ClearHoverFlags();
    d.pointEdit = d.pathEdit = d.edgeProperty = d.textureUVMeshMode = d.subdivisionCage = d.textureUV = false;
    DropTextureTarget();
    knife.Reset();
    // Done before the tool is remembered below, so coming back to the old mode starts with Select
    // and not with texture placement.
    if (tool == ToolTextureUV) tool = ToolSelect;
    // Axis and Point Edit draw wire frames.
    d.effectiveDrawStyle = newMode == MODE_AXIS || newMode == MODE_POINT_EDIT ? 0 : EditKxDisplay.drawStyle;
    if (newMode == MODE_POINT_EDIT) {
        d.pointEdit = d.pathEdit = d.edgeProperty = d.subdivisionCage = true;
        if (object) object->DeselectAll();
    }
    pushedSelect = false;
    // Must come before mode changes, as it files the tool under the mode being left. Going from
    // Edit with Rotate (3) to Point Edit stores toolOfMode[0] = 3, and returning to Edit selects 3
    // again.
    toolOfMode[mode] = tool;
    mode = newMode;
    host->InstallToolbar(mode);
    // Forced because both modes may remember the same tool; the hover flags were cleared above and
    // have to be set for the new mode.
    SelectTool(toolOfMode[mode], true);
    ApplyObjectEditorDisplay();
    // Meshes are drawn again with or without the editing display.
    if (object) ForEachComRecMeshOperation(object->FirstComponent(), InvalidateMeshCache, 0, 0, 0);
}

// Clears what the old tool set, then sets up the new one according to the mode. Selecting the
// current tool again does nothing unless forced.
void Edit3DState::SelectTool(int32_t newTool, bool force)
{
    if (newTool == tool && !force) return;
    ObjectEditorDisplay& d = theObjectEditorDisplay;
    d.textureUV = d.textureUVMeshMode = d.textTool = false;
    DropTextureTarget();
    addsComponents = false;
    ClearHoverFlags();
    knife.Reset();
    // Runs before the switch below can save a mask again. With mask 7, Cut Faces saves 7 and sets
    // 3; going on to Topo Knife first puts 7 back and then saves 7, where saving first would store
    // 3 and lose the user's choice.
    if (componentSelectSaved) {
        SetComponentSelectMask(savedComponentSelectMask);
        componentSelectSaved = 0;
        host->RefreshToolbarStates();
    }

    // A tool the mode does not know keeps the current one when the mode has
    // it, else the mode's default; it sets no hover flag.
    auto keep = [&](std::initializer_list<int32_t> kept, int32_t fallback) {
        // Looks at the tool still in force, since the member is assigned only after the switch. In
        // Edit mode a request for Bevel keeps Move if Move is current, but falls back to Select if
        // Add Sphere is. After a mode change, the tool in force is the one from the mode just
        // left.
        return OneOf(tool, kept) ? tool : fallback;
    };
    int32_t chosen = newTool;
    switch (mode) {
    case MODE_EDIT:
        if (newTool == ToolSelect) {
            hoverComponentNormal = hoverComponentFast = true;
        } else if (OneOf(newTool, {ToolDragSelect, Tool4, Tool9, Tool10, Tool11, Tool18})) {
        } else if (OneOf(newTool, {ToolMove, ToolRotate, ToolNonUniformScale, ToolScale})) {
            hoverComponentFast = true;
        } else if (OneOf(newTool, {ToolStraightPath, ToolCurvedPath})) {
            hoverMeshNormal = hoverMeshFast = hoverComponentNormal = hoverComponentFast = true;
            // Points and edges (1 + 2). ClearHoverFlags leaves the mask alone, so a tool that
            // turns on mesh hovering has to set its own mask.
            hoverElementMask = 3;
        } else if (OneOf(newTool, {ToolAddSphere, ToolAddCube, ToolAddCylinder, ToolAddPrimitiveMesh, ToolAddNGon, ToolWarpModifier, ToolAddPlugInShape})) {
            addsComponents = true;
        } else if (newTool == ToolText) {
            addsComponents = true;
            d.textTool = true;
        } else if (newTool == ToolTextureUV) {
            d.textureUV = d.textureUVMeshMode = true;
        } else {
            chosen = keep({ToolSelect, ToolDragSelect, ToolMove, ToolRotate, ToolNonUniformScale, ToolScale}, ToolSelect);
        }
        break;
    case MODE_AXIS:
        if (newTool == ToolSelect) hoverComponentNormal = hoverComponentFast = true;
        else if (newTool == ToolDragSelect) {
        } else if (OneOf(newTool, {ToolMove, ToolRotate})) hoverComponentFast = true;
        else chosen = keep({ToolSelect, ToolDragSelect, ToolMove, ToolRotate}, ToolSelect);
        break;
    case MODE_VIEWPOINT:
        // The Viewpoint tools act without hover flags, so a known tool needs no setup and only an
        // unknown one is replaced.
        if (!OneOf(newTool, {ToolMove, ToolRotate, ToolNonUniformScale})) chosen = keep({ToolMove, ToolRotate, ToolNonUniformScale}, ToolMove);
        break;
    // The element mask follows what the tool works on: 7 for points, edges and faces, 1 for
    // points, 2 for edges, 4 for faces.
    case MODE_POINT_EDIT:
        if (newTool == ToolSelect) {
            hoverElementMask = 7;
            hoverMeshNormal = hoverMeshFast = true;
        } else if (newTool == ToolDragSelect) {
        } else if (OneOf(newTool, {ToolMove, ToolRotate, ToolNonUniformScale, ToolScale, ToolBevel})) {
            hoverElementMask = 7;
            hoverMeshFast = true;
        } else if (OneOf(newTool, {ToolAddEdge, ToolSlide})) {
            hoverElementMask = 1;
            hoverMeshNormal = hoverMeshFast = true;
        } else if (OneOf(newTool, {ToolExtrudeFaces, ToolExtrudeFacesConnected, ToolPeakFaces, ToolBump, ToolInset})) {
            hoverElementMask = 4;
            hoverMeshFast = true;
        } else if (newTool == ToolShell) {
            hoverComponentNormal = hoverComponentFast = true;
        } else if (newTool == ToolTextureUV) {
            d.textureUV = d.textureUVMeshMode = true;
        } else if (OneOf(newTool, {ToolCutFaces, ToolTopoKnife})) {
            // Cutting works on points and edges; the flags come back when the
            // tool is left.
            savedComponentSelectMask = ComponentSelectMask();
            componentSelectSaved = 1;
            SetComponentSelectMask(3);
            hoverElementMask = 3;
            hoverMeshNormal = hoverMeshFast = true;
            host->RefreshToolbarStates();
        } else if (newTool == ToolExtrudeEdges) {
            hoverElementMask = 2;
            hoverMeshFast = true;
        } else {
            chosen = keep({ToolSelect, ToolDragSelect, ToolMove, ToolRotate, ToolNonUniformScale}, ToolSelect);
        }
        break;
    default: break;
    }
    // The guide's snap lasts only while Move is the tool in Edit mode. It tests the chosen tool,
    // so a request that fell back to Move keeps it too.
    if (!(mode == MODE_EDIT && chosen == ToolMove)) alignTool.snapped = false;

    tool = chosen;
    host->Relayout();
    host->RefreshToolbarStates();
    if (ToolCommand(tool, plugInIndex) == 0) host->Beep(2000, 100);
    if (force) host->RedrawToolbar();
    host->InvalidateFrame();
    redrawViews = true;
}

void Edit3DState::CancelTool()
{
    // Only the topographical knife has steps to drop here; it stays the selected tool and can
    // start a new cut at once.
    if (mode == MODE_POINT_EDIT && tool == ToolTopoKnife) {
        knife.Reset();
        redrawViews = true;
    }
}

void Edit3DState::BuildPlugInList(const std::vector<PlugInEntry>& installed)
{
    // Scripts are never removed from the registry: only the entries added
    // since the last call are new.
    for (size_t i = static_cast<size_t>(plugInListBuilt); i < installed.size(); ++i) {
        const PlugInEntry& e = installed[i];
        if (e.name && e.script) {
            plugInNames.emplace_back(e.name);
            plugInScripts.push_back(e.script);
            // Counts accepted entries, so it matches the length of the parallel name and script
            // lists, while plugInListBuilt also counts the rejected ones. Five entries with one
            // unnamed give a count of 4 and a built mark of 5.
            plugInCount++;
        } else {
            host->ReportScriptFailure(e.name ? e.name : "<<unknown>>");
        }
    }
    // The mark moves past rejected entries, so each is reported once, and it never moves back if a
    // shorter list is passed.
    plugInListBuilt = static_cast<int32_t>(std::max(installed.size(), static_cast<size_t>(plugInListBuilt)));
}
