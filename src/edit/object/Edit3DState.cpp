#include "edit/object/Edit3DState.h"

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
constexpr ToolCommandEntry kToolCommands[] = {
    {0, 10028},  {1, 10029},  {2, 10015},  {3, 10016},  {4, 10019},  {5, 10017},  {6, 10018},
    {7, 10021},  {8, 10022},  {9, 10020},  {10, 10023}, {11, 10024}, {18, 10027}, {19, 10030},
    {20, 10031}, {21, 10033}, {22, 10032}, {23, 10034}, {25, 10035}, {26, 10050}, {27, 10051},
    {28, 10053}, {29, 10054}, {30, 10055}, {31, 10056}, {32, 10059}, {33, 10060}, {34, 10061},
    {35, 10062}, {36, 10063}, {37, 10064}, {39, 10065}, {40, 10066}, {41, 10067}, {42, 10068},
};
constexpr int32_t kPlugInCommand = 10100;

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
    case MODE_EDIT: return 10001;
    case MODE_AXIS: return 10002;
    case MODE_VIEWPOINT: return 10004;
    case MODE_POINT_EDIT: return 10003;
    default: return 0;
    }
}

int32_t ModeOfCommand(int32_t command)
{
    for (int32_t mode = 0; mode < 4; mode++)
        if (ModeCommand(mode) == command) return mode;
    return -1;
}

int32_t ToolCommand(int32_t tool, int32_t plugInIndex)
{
    if (tool == ToolAddPlugInShape) return kPlugInCommand + plugInIndex;
    for (const ToolCommandEntry& e : kToolCommands)
        if (e.tool == tool) return e.command;
    return 0;
}

int32_t ToolOfCommand(int32_t command, int32_t* plugInIndex)
{
    if (command >= kPlugInCommand) {
        if (plugInIndex) *plugInIndex = command - kPlugInCommand;
        return ToolAddPlugInShape;
    }
    for (const ToolCommandEntry& e : kToolCommands)
        if (e.command == command) return e.tool;
    return -1;
}

// --- Object and caption -----------------------------------------------------------------

Edit3DState::Edit3DState(Edit3DHost* h) : host(h)
{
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
        host->CheckMorphTargetMenu(target ? target->number : 0);
    }
    UpdateCaption();
}

void Edit3DState::SetScreenFlag(bool flag)
{
    if (!object) return;
    const bool before = object->modified;
    object->SetModified(flag);
    if (object->modified != before) UpdateCaption();
}

void Edit3DState::SetObject(Object* newObject)
{
    knife.Reset();
    if (project && newObject) project->SelectObject(newObject);
    host->SetStatusTexts("", "");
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
    d.effectiveDrawStyle = EditKxDisplay.drawStyle;
    pickingExtrudePath = false;
    d.pointEdit = d.pathEdit = d.textureUVMeshMode = d.subdivisionCage = d.textureUV = false;
    DropTextureTarget();
    addsComponents = false;
    knife.Reset();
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
    if (tool == ToolTextureUV) tool = ToolSelect;
    // Axis and Point Edit draw wire frames.
    d.effectiveDrawStyle = newMode == MODE_AXIS || newMode == MODE_POINT_EDIT ? 0 : EditKxDisplay.drawStyle;
    if (newMode == MODE_POINT_EDIT) {
        d.pointEdit = d.pathEdit = d.edgeProperty = d.subdivisionCage = true;
        if (object) object->DeselectAll();
    }
    pushedSelect = false;
    toolOfMode[mode] = tool;
    mode = newMode;
    host->InstallToolbar(mode);
    SelectTool(toolOfMode[mode], true);
    ApplyObjectEditorDisplay();
    // Meshes are drawn again with or without the editing display.
    if (object) ForEachComRecMeshOperation(object->FirstComponent(), InvalidateMeshCache, 0, 0, 0);
}

void Edit3DState::SelectTool(int32_t newTool, bool force)
{
    if (newTool == tool && !force) return;
    ObjectEditorDisplay& d = theObjectEditorDisplay;
    d.textureUV = d.textureUVMeshMode = d.textTool = false;
    DropTextureTarget();
    addsComponents = false;
    ClearHoverFlags();
    knife.Reset();
    if (componentSelectSaved) {
        SetComponentSelectMask(savedComponentSelectMask);
        componentSelectSaved = 0;
        host->RefreshToolbarStates();
    }

    // A tool the mode does not know keeps the current one when the mode has
    // it, else the mode's default; it sets no hover flag.
    auto keep = [&](std::initializer_list<int32_t> kept, int32_t fallback) {
        return OneOf(tool, kept) ? tool : fallback;
    };
    int32_t chosen = newTool;
    switch (mode) {
    case MODE_EDIT:
        if (newTool == 0) {
            hoverComponentNormal = hoverComponentFast = true;
        } else if (OneOf(newTool, {1, 4, 9, 10, 11, 18})) {
        } else if (OneOf(newTool, {2, 3, 5, 6})) {
            hoverComponentFast = true;
        } else if (OneOf(newTool, {7, 8})) {
            hoverMeshNormal = hoverMeshFast = hoverComponentNormal = hoverComponentFast = true;
            hoverElementMask = 3;
        } else if (OneOf(newTool, {19, 20, 21, 22, 23, 26, 43})) {
            addsComponents = true;
        } else if (newTool == 25) {
            addsComponents = true;
            d.textTool = true;
        } else if (newTool == 37) {
            d.textureUV = d.textureUVMeshMode = true;
        } else {
            chosen = keep({0, 1, 2, 3, 5, 6}, 0);
        }
        break;
    case MODE_AXIS:
        if (newTool == 0) hoverComponentNormal = hoverComponentFast = true;
        else if (newTool == 1) {
        } else if (OneOf(newTool, {2, 3})) hoverComponentFast = true;
        else chosen = keep({0, 1, 2, 3}, 0);
        break;
    case MODE_VIEWPOINT:
        if (!OneOf(newTool, {2, 3, 5})) chosen = keep({2, 3, 5}, 2);
        break;
    case MODE_POINT_EDIT:
        if (newTool == 0) {
            hoverElementMask = 7;
            hoverMeshNormal = hoverMeshFast = true;
        } else if (newTool == 1) {
        } else if (OneOf(newTool, {2, 3, 5, 6, 33})) {
            hoverElementMask = 7;
            hoverMeshFast = true;
        } else if (OneOf(newTool, {29, 41})) {
            hoverElementMask = 1;
            hoverMeshNormal = hoverMeshFast = true;
        } else if (OneOf(newTool, {30, 31, 32, 34, 35})) {
            hoverElementMask = 4;
            hoverMeshFast = true;
        } else if (newTool == 36) {
            hoverComponentNormal = hoverComponentFast = true;
        } else if (newTool == 37) {
            d.textureUV = d.textureUVMeshMode = true;
        } else if (OneOf(newTool, {39, 40})) {
            // Cutting works on points and edges; the flags come back when the
            // tool is left.
            savedComponentSelectMask = ComponentSelectMask();
            componentSelectSaved = 1;
            SetComponentSelectMask(3);
            hoverElementMask = 3;
            hoverMeshNormal = hoverMeshFast = true;
            host->RefreshToolbarStates();
        } else if (newTool == 42) {
            hoverElementMask = 2;
            hoverMeshFast = true;
        } else {
            chosen = keep({0, 1, 2, 3, 5}, 0);
        }
        break;
    default: break;
    }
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
    if (mode == MODE_POINT_EDIT && tool == ToolTopoKnife) {
        knife.Reset();
        redrawViews = true;
    }
}

void Edit3DState::BuildPlugInList(const std::vector<PlugInEntry>& installed)
{
    if (plugInListBuilt) return;
    for (const PlugInEntry& e : installed) {
        if (e.name && e.script) {
            plugInNames.emplace_back(e.name);
            plugInScripts.push_back(e.script);
            plugInCount++;
        } else {
            host->ReportScriptFailure(e.name ? e.name : "<<unknown>>");
        }
    }
    plugInListBuilt = 1;
}
