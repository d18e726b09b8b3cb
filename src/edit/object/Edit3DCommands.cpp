// The object editor's command handler: the dispatch of every event that
// reaches the editor, and the commands that act on whole components (copy and
// paste, hide, rotate, scale, align, group, convert, mirror, bind).
#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "app/ProjectFiles.h"
#include "edit/script/ScriptEdit.h"
#include "edit/script/ScriptQueue.h"
#include "foundation/CommandIds.h"
#include "foundation/Messages.h"
#include "app/WinEvent.h"
#include "foundation/ProgramSwitches.h"
#include "dialogs/ImageDialog.h"
#include "dialogs/ObjectCommandDialogs.h"
#include "edit/object/Edit3D.h"
#include "model/EditingSettings.h"
#include "model/UndoComList.h"
#include "edit/base/ViewPane.h"
#include "foundation/NamedItem.h"
#include "mesh/SimpleSolid.h"
#include "model/ComRec.h"
#include "model/ImageCom.h"
#include "draw/Material.h"
#include "model/MeshCom.h"
#include "model/ModifierCom.h"
#include "model/MorphTarget.h"
#include "model/Object.h"
#include "model/Project.h"
#include "model/SubDivisionCom.h"
#include "model/UndoList.h"

#include <cmath>
#include <vector>

namespace {

// Frees a chain of components linked through next.
void FreeComponentChain(ComRec* chain)
{
    // The link is read before the delete, because it lives inside the component being freed. An
    // empty chain does nothing.
    while (chain) {
        ComRec* following = chain->NextComponent();
        delete chain;
        chain = following;
    }
}

void FreeMaterialChain(Material* chain)
{
    while (chain) {
        Material* following = chain->next;
        delete chain;
        chain = following;
    }
}

// Null counts as not mesh-like. The mirror command uses this to decide whether a component must be
// converted first.
bool IsMeshLike(const ComRec* c) { return c && (c->kind == SHAPE_MESH || c->kind == SHAPE_SUBDIVISION); }

// The quaternion of a rotation by degrees about axis; the identity for an
// axis of length 0.
Quaternion AxisRotation(const Point3& axis, float degrees)
{
    Quaternion q;
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    if (length == 0.0f) return q;
    // A quaternion holds half the angle. For 90 degrees about (1,0,0), h is 45 degrees, which
    // gives x = 0.7071, w = 0.7071 and zero for y and z.
    const double h = double(degrees) * kDegreesToRadians / 2.0;
    // Dividing by the length here normalises the axis in passing, so callers need not pass a unit
    // vector: (0,2,0) at 90 degrees gives s = 0.3536 and y = 0.7071.
    const float s = float(std::sin(h)) / length;
    q.x = axis.x * s;
    q.y = axis.y * s;
    q.z = axis.z * s;
    q.w = float(std::cos(h));
    return q;
}

} // namespace

// ---- The clipboard ----

void ObjClipboard::Clear()
{
    // The clipboard owns both chains and frees them here. The source object is not owned, so its
    // pointer is merely dropped.
    FreeComponentChain(components);
    FreeMaterialChain(materials);
    components = nullptr;
    materials = nullptr;
    source = nullptr;
    sourceName.clear();
    // A new copy starts its pastes without an offset again, because Fill comes through here.
    pasteOffset = Point3{};
}

void ObjClipboard::Fill(ComRec* clones, Material* materialCopies, Object* from)
{
    // Frees the old contents before the new chains are stored. Both chains belong to the clipboard
    // from here on, so the caller must not free them or pass in the chains already held.
    Clear();
    components = clones;
    materials = materialCopies;
    source = from;
    sourceName = from ? from->GetName() : "";
}

bool ObjClipboard::CameFrom(const Object* object) const
{
    // Both pointer and name must match. The clipboard can outlive its source, and a later object
    // could be created at the same address. The stored pointer is compared and not followed, and
    // an object renamed since the copy counts as a different one.
    return object && source == object && sourceName == object->GetName();
}

Clipboard* Edit3D::GetClipboard()
{
    // Created at first use, so callers get a clipboard that exists but may be empty. Copy and
    // paste cast it to ObjClipboard without a check and rely on this being the type made here.
    if (!clipboard) clipboard = std::make_unique<ObjClipboard>();
    return clipboard.get();
}

// ---- Dispatch ----

int32_t Edit3D::HandleCommand(WinEvent* event, ViewPane* pane)
{
    if (!event) return 0;
    // Undo and Redo can free the component the hover item names; let it go
    // while it is still alive.
    if (event->kind == WE_COMMAND && (event->code == CMD_EDIT_UNDO || event->code == CMD_EDIT_REDO)) {
        // Must come before the dispatch below, which is where the undo or redo itself is carried
        // out.
        ClearHighlight();
        state.lastHoverX = state.lastHoverY = -1;
        // They also swap meshes out of the object: the knife lets go of its.
        state.knife.Reset();
    }
    // Events dealt with here count as handled. Only the branches that pass the event to EditKx
    // replace this with the base's own answer.
    int32_t result = 1;
    if (event->kind == WE_INIT_MENU) {
        UpdateMenus();
    } else if (event->kind == WE_MOUSE_LEAVE) {
        // Off the views the pointer is over no component: the hover lets go.
        state.lastHoverX = state.lastHoverY = -1;
        // An empty identity stands for no component under the pointer.
        TakeHover(PickIdentity{});
    } else if (event->kind != WE_COMMAND) {
        result = EditKx::HandleCommand(event, pane);
    } else {
        const int32_t id = event->code;
        // The id ranges are tested before the single-command handlers, so an id inside one of them
        // does not reach those handlers.
        if (id >= CMD_OBJECT_ITEM_FIRST && id <= CMD_OBJECT_ITEM_LAST) {
            result = EditKx::HandleCommand(event, pane);
        } else if (id >= CMD_RECENT_SCRIPT_FIRST && id <= CMD_INSTALLED_SCRIPT_LAST) {
            RunMenuScriptCommand(id);
        } else if (id >= CMD_MORPH_NEW && id <= CMD_MORPH_LAST) {
            HandleMorphCommand(id);
        } else if (id >= CMD_TOOL_PLUG_IN_FIRST && id <= CMD_TOOL_PLUG_IN_LAST) {
            // The index is the distance from the first plug-in id: the first menu entry gives 0,
            // the third gives 2. It is set before the tool is selected, so the tool can find it.
            state.plugInIndex = id - CMD_TOOL_PLUG_IN_FIRST;
            SelectTool(ToolAddPlugInShape, true);
        } else if (id == CMD_DEBUG_OBJECT_NO_EFFECT) {
            // Consumed without effect.
        } else if (HandleMeshCommand(id, pane) || HandleComponentCommand(id, event, pane) || HandleBuilderCommand(id) ||
                   HandleMaterialCommand(id, event) || HandleObjectCommand(id)) {
        } else {
            result = EditKx::HandleCommand(event, pane);
        }
    }
    // Handlers mostly raise flags such as redrawViews instead of acting at once. This call follows
    // each branch above, so a handler need not make it.
    ApplyRefreshFlags();
    return result;
}

// An installed command script runs queued and stays the registry's; a
// recent script is compiled again and the queue owns it.
void Edit3D::RunMenuScriptCommand(int32_t id)
{
    // Relies on the installed ids lying above the recent ones: whatever is below this bound is
    // taken as a recent script.
    if (id >= CMD_INSTALLED_SCRIPT_FIRST) {
        MenuScript* script = GetScriptEditService()->CommandScript(id - CMD_INSTALLED_SCRIPT_FIRST);
        if (!script) ShowMessage("Unable to locate script...");
        else QueueScript(script, false);
        return;
    }
    const size_t index = static_cast<size_t>(id - CMD_RECENT_SCRIPT_FIRST);
    // An id beyond the end of the list is ignored. With three recent paths, indexes 0 to 2 pass
    // and 3 returns.
    if (index >= theRecentScripts.paths.size()) return;
    // Takes a copy of the path, so it stays valid even if loading the script changes the list of
    // recent ones.
    const std::string path = theRecentScripts.paths[index];
    std::unique_ptr<MenuScript> script = LoadMenuScript(path.c_str());
    // Refused while another run is pending: the script goes.
    if (script && QueueScript(script.get(), true)) script.release();
}

// ---- Shared helpers ----

void Edit3D::Changed()
{
    // Records no undo. Commands that open a step call this after EndUndo, when the change is
    // complete.
    SetScreenFlag(true);
    redrawViews = true;
}

ComRec* Edit3D::SingleSelected()
{
    Object* obj = state.object;
    // Null covers no object, nothing selected and several selected. A caller that must tell these
    // apart counts again, as ReportWrongSelection's callers do.
    if (!obj || obj->CountSelected(SHAPE_ANY, false, 0) != 1) return nullptr;
    return obj->FirstSelected();
}

void Edit3D::ReportWrongSelection(int32_t count, ComRec* first, const char* kindWord, const char* operation)
{
    // With exactly one component the message can name what it is. With none or several, or a null
    // first, only the general wording fits.
    if (count == 1 && first)
        ShowMessagef("You have selected a %s.\n\nYou must select a %s to %s.", first->GetKindName(), kindWord,
                     operation);
    else
        ShowMessagef("You must select a single %s to %s.", kindWord, operation);
}

void Edit3D::RotateSelectedComponents(const Point3& axis, float degrees)
{
    Object* obj = state.object;
    if (!obj) return;
    Quaternion shown;
    // The object answers with a count, and zero skips the refresh. Otherwise the loop visits the
    // whole component list, not just the selection. The caller opens and closes the undo step.
    if (obj->RotateSelectedComponents(AxisRotation(axis, degrees), &shown) > 0) {
        for (ComRec* c = obj->FirstComponent(); c; c = c->NextComponent()) {
            c->DeselectIfUneditable();
            c->RecomputeNormals(false);
        }
        SetScreenFlag(true);
    }
    // The orientation display is refreshed even when nothing turned.
    ShowSelectedOrientation(nullptr);
}

void Edit3D::ScaleSelectedComponents(float sx, float sy, float sz)
{
    Object* obj = state.object;
    if (!obj) return;
    // Only the first three diagonal entries are written. The others keep their default values, so
    // the result is a plain scale only as long as a new Float4x4 is the identity.
    Float4x4 scale;
    scale.At(0, 0) = sx;
    scale.At(1, 1) = sy;
    scale.At(2, 2) = sz;
    // As with rotation, the undo step is the caller's, and a count of zero means there is nothing
    // to refresh.
    if (obj->ScaleSelectedComponents(scale) > 0) {
        for (ComRec* c = obj->FirstComponent(); c; c = c->NextComponent()) {
            c->DeselectIfUneditable();
            c->RecomputeNormals(false);
        }
        SetScreenFlag(true);
    }
}

// ---- Copy, cut, delete, paste ----

void Edit3D::CopyOrDeleteComponents(int32_t id)
{
    Object* obj = state.object;
    if (!obj) return;
    // Cut passes through both blocks, copy through this one and delete through the second. The
    // order matters for cut: the clones must exist before the originals are deleted.
    if (id == CMD_EDIT_CUT || id == CMD_EDIT_COPY) {
        ComRec* clones = CloneComRecList(obj->FirstComponent(), true);
        // When nothing was cloned, Fill is not reached and the clipboard keeps what it held
        // before.
        if (clones) {
            // The clipboard outlives the project and this object: its clones
            // point at the default material only and keep their names, which
            // a paste looks up again.
            Animatable::TreeResolveMaterials(clones, nullptr, nullptr);
            // The marks are cleared first, because CloneUsedMaterials goes by them and one left
            // from an earlier pass would bring along a material that is not used.
            for (Material* m = obj->GetMaterials(); m; m = m->next) m->mark = false;
            Animatable::TreeMarkMaterialsUsed(obj->FirstComponent(), true);
            static_cast<ObjClipboard*>(GetClipboard())->Fill(clones, obj->CloneUsedMaterials(), obj);
        }
    }
    if (id == CMD_EDIT_CUT || id == CMD_EDIT_DELETE) {
        BeginUndo("delete");
        bool deleted = false;
        // Asks for the first selected component anew each time, since the deletion changes the
        // list. The loop ends only because a deleted component is no longer found as selected.
        while (ComRec* c = obj->FirstSelected()) {
            obj->DeleteComponent(c);
            deleted = true;
        }
        EndUndo();
        // With nothing selected the undo step is still opened and closed, but the object is not
        // reported as changed.
        if (deleted) Changed();
    }
}

void Edit3D::PasteComponents()
{
    Object* obj = state.object;
    auto* board = static_cast<ObjClipboard*>(GetClipboard());
    if (!obj || !board->HasContents()) return;
    // Clears the old selection so that afterwards only the pasted components are selected.
    obj->DeselectAll();
    MorphTarget* morph = obj->GetCurrentMorphTarget();
    if (morph) {
        // The pasted components join the object with no morph target current. The target is
        // remembered and made current again once the undo step is closed.
        obj->SetCurrentMorphTarget(nullptr);
        state.editingMorphTarget = false;
    }
    // Pastes a fresh copy and leaves the clipboard's own chain alone, so the same contents can be
    // pasted again.
    ComRec* clones = CloneComRecList(board->components, false);
    for (ComRec* c = clones; c; c = c->NextComponent()) c->Select();
    // Only a paste into the object copied from is shifted, so that the copies do not cover each
    // other. The first paste lands in place, the second is moved by (10,10,0) and the third by
    // (20,20,0). Other objects get the components where they were.
    if (board->CameFrom(obj)) {
        TranslateComRecList(clones, board->pasteOffset);
        board->pasteOffset = board->pasteOffset + Point3{10.0f, 10.0f, 0.0f};
    }
    BeginUndo("paste");
    // The order matters: the clones hold only material names, so the missing materials must be in
    // the object and the clones in its list before ResolveMaterials can match them.
    obj->AddMissingMaterials(board->materials);
    obj->AddComponents(clones);
    obj->ResolveMaterials(project);
    EndUndo();
    if (morph) {
        obj->SetCurrentMorphTarget(morph);
        state.editingMorphTarget = true;
    }
    state.RebuildDynamicMenu(true);
    if (theFrame) theFrame->DrawMaterialWindow();
    Changed();
}

// ---- The component commands ----

int32_t Edit3D::HandleComponentCommand(int32_t id, WinEvent*, ViewPane* pane)
{
    Object* obj = state.object;
    const bool pointEdit = mode == MODE_POINT_EDIT;
    switch (id) {
    case CMD_FILE_CLOSE:
        // The morph target is let go and the menu rebuilt before the document closes, while the
        // object is still there.
        if (obj) obj->SetCurrentMorphTarget(nullptr);
        state.editingMorphTarget = false;
        state.RebuildDynamicMenu(false);
        return 0;  // the base closes the document
    case CMD_VIEW_DRAG_ENDED:
        // The view turned: while one face side only is selectable, the
        // meshes' facing must follow it.
        if (pane && FaceSideFilter()) state.RefreshPaneMeshes(pane);
        if (pointEdit && tool == ToolTopoKnife && pane) {
            float screen[3];
            // The view has moved under the knife, so the pixel of its start point is worked out
            // again from the world position. If the point can't be projected, the old pixel stays.
            // Fractions are cut off: 120.7 becomes 120.
            if (pane->WorldToScreen(state.knife.startPosition, screen)) {
                state.knife.startPixelX = int32_t(screen[0]);
                state.knife.startPixelY = int32_t(screen[1]);
            }
        }
        redrawViews = true;
        return 1;
    case CMD_CTRL_SHIFT_DOWN:
        // Press and release skip viewpoint mode alike, so a press that pushed no tool there is not
        // answered by a pop.
        if (mode != MODE_VIEWPOINT) PushSelectTool();
        return 1;
    case CMD_CTRL_SHIFT_UP:
        if (mode != MODE_VIEWPOINT) PopTool();
        return 1;
    case CMD_ITEM_PREVIOUS:
    case CMD_ITEM_NEXT: {
        if (!obj || !project) return 0;
        auto* head = static_cast<EditableScreen*>(project->objects.first);
        EditableScreen* next = id == CMD_ITEM_PREVIOUS ? PrevItemWrapped(head, static_cast<EditableScreen*>(obj))
                                         : NextItemWrapped(head, static_cast<EditableScreen*>(obj));
        // If the wrapped neighbour is the object already shown, there is nothing to switch to, but
        // the command still counts as handled.
        if (next && next != obj) {
            SetObject(next);
            if (theFrame) theFrame->DrawMaterialWindow();
            redrawViews = true;
        }
        return 1;
    }
    default: break;
    }
    // The handlers below use state.object without testing it and depend on this check.
    if (!obj) return 0;
    // The first handler that claims the id ends the chain. Each must return 0 for ids it does not
    // know, or the later ones are never asked.
    return HandleSelectionCommand(id) ||
           HandleTransformCommand(id, pane) ||
           HandleBuildCommand(id, pane) ||
           HandlePrimitiveCommand(id) ||
           HandleModifierCommand(id) ? 1 : 0;
}

// Copy, cut, delete and paste of components, selection and hiding.
int32_t Edit3D::HandleSelectionCommand(int32_t id)
{
    Object* obj = state.object;
    const bool pointEdit = mode == MODE_POINT_EDIT;
    switch (id) {
    case CMD_EDIT_CUT:
    case CMD_EDIT_COPY:
    case CMD_EDIT_DELETE:
        // In point editing the id is claimed without effect, so it does not go on to the later
        // handlers or the base. The same holds for paste, select all and hide.
        if (!pointEdit) CopyOrDeleteComponents(id);
        return 1;
    case CMD_EDIT_PASTE:
        if (!pointEdit) PasteComponents();
        return 1;
    case CMD_EDIT_SELECT_ALL:
        if (!pointEdit && obj->SelectAll() > 0) redrawViews = true;
        return 1;
    case CMD_EDIT_DESELECT_ALL: {
        // The four counts are added up so that the views are redrawn if anything at all was
        // deselected, be it a component, point, edge or face.
        int changed = obj->DeselectAll();
        changed += obj->DeselectAllPoints() + obj->DeselectAllEdges() + obj->DeselectAllFaces();
        if (changed > 0) redrawViews = true;
        return 1;
    }
    case CMD_EDIT_HIDE:
    case CMD_EDIT_SHOW_ALL: {
        if (pointEdit) return 1;
        int changed = 0;
        // Hide affects only the selected components, while Show All visits each one. No undo step
        // is recorded for either.
        for (ComRec* c = obj->FirstComponent(); c; c = c->NextComponent())
            changed += id == CMD_EDIT_HIDE ? c->HideIfSelected() : c->Unhide();
        if (changed > 0) redrawViews = true;
        return 1;
    }
    case CMD_SELECT_INVERT:
        if (mode != MODE_POINT_EDIT && obj->InvertSelection() > 0) redrawViews = true;
        return 1;
    default: return 0;
    }
}

// Rotating, scaling and placing the selected components.
int32_t Edit3D::HandleTransformCommand(int32_t id, ViewPane* pane)
{
    Object* obj = state.object;
    const bool pointEdit = mode == MODE_POINT_EDIT;
    switch (id) {
    case CMD_ROTATE_X90:
    case CMD_ROTATE_Y90:
    case CMD_ROTATE_Z90: {
        static const char* const names[] = {"rotate x 90", "rotate y 90", "rotate z 90"};
        const Point3 axis{id == CMD_ROTATE_X90 ? 1.0f : 0.0f, id == CMD_ROTATE_Y90 ? 1.0f : 0.0f,
                          id == CMD_ROTATE_Z90 ? 1.0f : 0.0f};
        // The name is picked by the distance from the first id, so the three ids must stay
        // consecutive in the order x, y, z: the y command gives 1 and "rotate y 90".
        BeginUndo(names[id - CMD_ROTATE_X90]);
        // Point rotation needs a pane. When the command came without one, the current pane stands
        // in.
        if (pointEdit) RotateSelectedPoints(pane ? pane : CurrentPane(), axis, 90.0f);
        else RotateSelectedComponents(axis, 90.0f);
        EndUndo();
        Changed();
        return 1;
    }
    case CMD_ROTATE_CUSTOM: {
        VectorDialogRequest request;
        request.title = "Rotation Editor";
        request.caption = "Rotation Parameters";
        // The labels start empty (appending keeps GCC 12 from a false overlap warning).
        request.labels[0] += "pitch value (x-axis)";
        request.labels[1] += "yaw value (y-axis)";
        request.labels[2] += "roll value (z-axis)";
        request.limited = true;
        request.minimum = -360.0f;
        request.maximum = 360.0f;
        // A cancelled dialog leaves before BeginUndo, so no empty step is recorded.
        if (RunEditXYZDialog(request) != 1) return 1;
        BeginUndo("rotate user");
        // The angles are applied one after another as x, then y, then z, and the order affects the
        // result because rotations do not commute. For 90, 0 and 45 the selection turns 90 degrees
        // about x and then 45 about z. One undo step covers them all.
        for (int axisIndex = 0; axisIndex < 3; axisIndex++) {
            const float angle = request.values[axisIndex];
            if (angle == 0.0f) continue;
            const Point3 axis{axisIndex == 0 ? 1.0f : 0.0f, axisIndex == 1 ? 1.0f : 0.0f, axisIndex == 2 ? 1.0f : 0.0f};
            if (pointEdit) RotateSelectedPoints(pane ? pane : CurrentPane(), axis, angle);
            else RotateSelectedComponents(axis, angle);
        }
        EndUndo();
        Changed();
        return 1;
    }
    case CMD_ROTATE_NONE:
        BeginUndo("rotate none");
        obj->ResetSelectedOrientation();
        EndUndo();
        Changed();
        ShowSelectedOrientation(nullptr);
        return 1;
    case CMD_SCALE_HALF:
    case CMD_SCALE_DOUBLE: {
        const float f = id == CMD_SCALE_HALF ? 0.5f : 2.0f;
        BeginUndo(id == CMD_SCALE_HALF ? "scale 0.5" : "scale 2.0");
        ScaleSelectedComponents(f, f, f);
        EndUndo();
        Changed();
        return 1;
    }
    case CMD_SCALE_CUSTOM: {
        float factor = 1.0f;
        if (RunScaleDialog(factor) != 1) return 1;
        BeginUndo("scale user");
        ScaleSelectedComponents(factor, factor, factor);
        EndUndo();
        Changed();
        return 1;
    }
    case CMD_LOCATE_STAND_ON_GROUND:
    case CMD_LOCATE_STAND_ON_ORIGIN:
    case CMD_LOCATE_CENTER_ABOUT_ORIGIN:
    case CMD_PIVOT_CENTER:
    case CMD_PIVOT_ALIGN_WITH_SHAPE:
    case CMD_PIVOT_ALIGN_WITH_WORLD: {
        // Each row ties a command to the mode number PlaceSelected expects and to the name of its
        // undo step.
        static const struct {
            int32_t id, mode;
            const char* name;
        } places[] = {{CMD_LOCATE_STAND_ON_GROUND, 0, "stand on ground"},
                      {CMD_LOCATE_STAND_ON_ORIGIN, 1, "stand on origin"},
                      {CMD_LOCATE_CENTER_ABOUT_ORIGIN, 2, "center about origin"},
                      {CMD_PIVOT_CENTER, 3, "center pivot"},
                      {CMD_PIVOT_ALIGN_WITH_SHAPE, 4, "align pivot with shape"},
                      {CMD_PIVOT_ALIGN_WITH_WORLD, 5, "align pivot with world"}};
        // Each id appears in one row, so one step is made. An id added to the case labels without
        // a row here would be claimed and do nothing.
        for (const auto& p : places)
            if (p.id == id) {
                BeginUndo(p.name);
                obj->PlaceSelected(p.mode);
                EndUndo();
                Changed();
                ShowSelectedPosition(nullptr);
            }
        return 1;
    }
    default: return 0;
    }
}

// Grouping, converting, joining, splitting and mirroring, and the reference image.
int32_t Edit3D::HandleBuildCommand(int32_t id, ViewPane* pane)
{
    Object* obj = state.object;
    const bool pointEdit = mode == MODE_POINT_EDIT;
    // A step named for the command, closed and reported changed.
    auto step = [&](const char* name, auto&& work) {
        BeginUndo(name);
        const int count = work();
        EndUndo();
        if (count > 0) Changed();
    };
    switch (id) {
    case CMD_BUILD_GROUP: step("group", [&] { return obj->GroupSelected(); }); return 1;
    case CMD_BUILD_UNGROUP: step("ungroup", [&] { return obj->UngroupSelected(); }); return 1;
    case CMD_BUILD_CONVERT_TO_MESH: step("convert to mesh", [&] { return obj->ConvertSelectedToMesh(); }); return 1;
    case CMD_BUILD_CONVERT_TO_SPLINE:
        step("convert to spline", [&] {
            // The edge conversion's own result is not used: returning 1 reports a change each
            // time. Both returns must have the same type, because the lambda's return type is
            // deduced.
            if (!pointEdit) return obj->ConvertSelectedToPaths();
            obj->ConvertSelectedEdgesToPaths();
            return 1;
        });
        return 1;
    case CMD_BUILD_JOIN_SOLIDS:
        // Outside MODE_EDIT the command is claimed without opening a step, as are the two cases
        // that follow.
        if (mode == MODE_EDIT) step("join solids", [&] { return obj->JoinSelectedSolids(); });
        return 1;
    case CMD_BUILD_JOIN_SPLINES:
        if (mode == MODE_EDIT) step("join splines", [&] { return obj->JoinSelectedPaths(); });
        return 1;
    case CMD_EDIT_LOOP_CUT:
    case CMD_BUILD_SPLIT_SOLIDS:
        // Loop Cut in Point Edit mode is the mesh command's; Split Solids here.
        if (mode == MODE_EDIT) step("split solids", [&] { return obj->LoopCutOrSplitSolids(); });
        return 1;
    case CMD_MIRRORS_CONVERT: {
        if (mode != MODE_EDIT) return 1;
        ComRec* c = SingleSelected();
        if (!c) {
            ReportWrongSelection(obj->CountSelected(SHAPE_ANY, false, 0), obj->FirstSelected(), "solid",
                                 "mirror (new)");
            return 1;
        }
        BeginUndo("mirror (new)");
        if (!IsMeshLike(c)) {
            // Conversion happens inside the open step, so one undo takes back both it and the
            // mirroring. The component is fetched again because the old pointer may no longer be
            // the selected one.
            obj->ConvertSelectedToMesh();
            c = obj->FirstSelected();
        }
        if (auto* meshCom = dynamic_cast<MeshCom*>(c)) {
            // The active undo list is handed over, so this call belongs between BeginUndo and
            // EndUndo.
            meshCom->SetXMirror(true, obj->GetActiveUndoList());
            meshCom->rebuild = 1;
            EndUndo();
            Changed();
        } else {
            // The step is closed before the message appears, so it is not left open while the user
            // reads.
            EndUndo();
            ShowMessage3("Can't mirror a", c ? c->GetKindName() : "component", "because it isn't a 3D solid.");
        }
        return 1;
    }
    case CMD_MIRRORS_STOP: {
        if (mode != MODE_EDIT) return 1;
        ComRec* c = SingleSelected();
        auto* meshCom = dynamic_cast<MeshCom*>(c);
        if (!meshCom) {
            ReportWrongSelection(obj->CountSelected(SHAPE_ANY, false, 0), obj->FirstSelected(),
                                 "mirrored mesh or subdivision", "stop mirroring");
            return 1;
        }
        // A component without mesh data is treated like one that is not mirrored. Both leave
        // before an undo step is opened.
        if (!meshCom->mesh || !meshCom->mesh->mirrored) {
            ShowMessagef("shape \"%s\" is not mirrored", meshCom->GetName());
            return 1;
        }
        BeginUndo("stop mirroring");
        meshCom->SetXMirror(false, obj->GetActiveUndoList());
        EndUndo();
        Changed();
        return 1;
    }
    case CMD_BUILD_CONVERT_TO_SUBDIVIDED: {
        if (mode != MODE_EDIT) return 1;
        // The components are collected first and converted together afterwards, so the conversion
        // can change the object's list without disturbing the walk. Existing subdivisions are
        // passed over.
        std::vector<ComRec*> chosen;
        for (ComRec* c = obj->FirstComponent(); c; c = c->NextComponent())
            if (c->IsSelectedAndEditable() && c->IsThreeD() && c->kind != SHAPE_SUBDIVISION) chosen.push_back(c);
        if (chosen.empty()) return 1;
        BeginUndo("convert to subdivided");
        obj->ConvertToSubdivision(chosen.data(), int(chosen.size()));
        EndUndo();
        Changed();
        return 1;
    }
    case CMD_BUILD_REFERENCE_IMAGE: {
        auto image = std::make_unique<ImageCom>();
        // If the dialog is cancelled, the image is still owned here and is freed on return.
        if (RunImageDialog(image.get()) != 1) return 1;
        // Takes over the view's orientation, so the image is lined up with the pane the command
        // came from. Without a pane it keeps its own.
        if (pane) pane->GetOrientation(image->base.orientation);
        BeginUndo("add image");
        // Ownership passes to the object here. The plain pointer is kept to select the image
        // afterwards.
        ComRec* added = image.release();
        obj->AddComponent(added);
        EndUndo();
        obj->DeselectAll();
        added->Select();
        Changed();
        return 1;
    }
    default: return 0;
    }
}

// The Primitives sub-menu: the tool for the chosen shape.
int32_t Edit3D::HandlePrimitiveCommand(int32_t id)
{
    switch (id) {
    case CMD_PRIMITIVE_SPHERE: SelectTool(ToolAddSphere, false); return 1;
    case CMD_PRIMITIVE_CYLINDER: SelectTool(ToolAddCylinder, false); return 1;
    case CMD_PRIMITIVE_RECT_SOLID: SelectTool(ToolAddCube, false); return 1;
    case CMD_PRIMITIVE_TETRAHEDRON:
    case CMD_PRIMITIVE_CUBE:
    case CMD_PRIMITIVE_OCTAHEDRON:
    case CMD_PRIMITIVE_DODECAHEDRON:
    case CMD_PRIMITIVE_ICOSAHEDRON:
    case CMD_PRIMITIVE_TRUNCATED_ICOSAHEDRON:
    case CMD_PRIMITIVE_GREAT_DODECAHEDRON:
    case CMD_PRIMITIVE_GREAT_STELLATED_DODECAHEDRON:
    case CMD_PRIMITIVE_GREAT_TRUNCATED_ICOSAHEDRON: {
        // Indexed by the distance from the tetrahedron id, so the nine ids must be consecutive and
        // in this order. The values do not simply count up: the truncated icosahedron, at index 5,
        // gives 17, and the next one gives 14.
        static const int32_t kinds[] = {9, 10, 11, 12, 13, 17, 14, 15, 16};
        primitiveKind = state.primitiveKind = kinds[id - CMD_PRIMITIVE_TETRAHEDRON];
        SelectTool(ToolAddPrimitiveMesh, false);
        return 1;
    }
    case CMD_PRIMITIVE_NGON: {
        int32_t sides = state.ngonSides;
        if (RunIntegerDialog(sides) == 1) {
            // Both the shared state and the editor's own copy are set before the tool is selected.
            // Cancelling changes neither and leaves the current tool.
            state.ngonSides = ngonSides = sides;
            SelectTool(ToolAddNGon, false);
        }
        return 1;
    }
    default: return 0;
    }
}

// The Modifiers sub-menu and Smooth Object.
int32_t Edit3D::HandleModifierCommand(int32_t id)
{
    Object* obj = state.object;
    switch (id) {
    case CMD_MODIFIER_BIND: {
        std::vector<ComRec*> selected;
        for (ComRec* c = obj->FirstComponent(); c; c = c->NextComponent())
            if (c->IsSelectedAndEditable()) selected.push_back(c);
        ModifierCom* modifier = nullptr;
        ComRec* shape = nullptr;
        if (selected.size() == 2) {
            // m is the modifier's position in the pair, or -1 if there is none, and 1 - m is the
            // other one. Two modifiers give m = 0, and the next test then refuses them because the
            // partner is a modifier too.
            const int m = selected[0]->kind == SHAPE_MODIFIER ? 0 : selected[1]->kind == SHAPE_MODIFIER ? 1 : -1;
            if (m >= 0 && selected[1 - m]->kind != SHAPE_MODIFIER) {
                modifier = static_cast<ModifierCom*>(selected[m]);
                shape = selected[1 - m];
            }
        }
        if (!modifier) {
            ShowMessage("Must select exactly 1 modifier and 1 object");
            return 1;
        }
        if (modifier->boundComponent) {
            ShowMessage("Modifier is already bound to an object");
            return 1;
        }
        BeginUndo("bind modifier");
        // The last argument tells the direction: 1 for a bind here, 0 where a modifier is unbound.
        AddUndoRecord(std::make_unique<UndoBindUnbindModifier>(obj, shape, modifier, 1));
        EndUndo();
        modifier->Bind(obj, shape);
        redrawViews = true;
        Changed();
        return 1;
    }
    case CMD_MODIFIER_UNBIND: {
        auto* modifier = dynamic_cast<ModifierCom*>(obj->FirstSelected());
        if (!modifier) {
            ShowMessage("Must select exactly 1 modifier with an object");
            return 1;
        }
        if (!modifier->boundComponent) {
            ShowMessage("Modifier isn't bound to anything");
            return 1;
        }
        // Unbinding gives back the shape the modifier held, which the undo record needs along with
        // the modifier.
        ComRec* shape = modifier->Unbind();
        // The shape goes back to the object's own list.
        if (shape) AppendToItemChain(obj->container.components.first, static_cast<NamedItem*>(shape));
        BeginUndo("unbind modifier");
        AddUndoRecord(std::make_unique<UndoBindUnbindModifier>(obj, shape, modifier, 0));
        EndUndo();
        Changed();
        return 1;
    }
    case CMD_MODIFIER_EFFECT: {
        auto* modifier = dynamic_cast<ModifierCom*>(obj->FirstSelected());
        if (!modifier) {
            ShowMessage("Must select exactly 1 modifier with an object");
            return 1;
        }
        if (!modifier->boundComponent) {
            ShowMessage("No object bound to modifier");
            return 1;
        }
        // Built while the shape is still bound, since the deformation needs both. On failure
        // nothing has been changed yet and the modifier stays bound.
        MeshCom* copy = modifier->BuildDeformedShape();
        if (!copy) return 1;
        ComRec* shape = modifier->Unbind();
        // The shape must be back in the object's list before DeleteComponent is called on it
        // below.
        AppendToItemChain(obj->container.components.first, static_cast<NamedItem*>(shape));
        // The copy takes the bound shape's settings, placed where it sat.
        const Placement placed = copy->base;
        shape->CopyCommon(copy);
        // CopyCommon brings over the shape's placement with its other settings, so the one saved
        // above is put back.
        copy->base = placed;
        // The copied name is cleared as well, so the new mesh does not carry the name of the shape
        // it replaces.
        copy->SetName("");
        BeginUndo("effect modifier");
        // The unbinding is recorded ahead of the two deletions and the addition, in the order they
        // take place. All share one step, so a single undo brings back the bound pair.
        AddUndoRecord(std::make_unique<UndoBindUnbindModifier>(obj, shape, modifier, 0));
        obj->DeleteComponent(modifier);
        obj->DeleteComponent(shape);
        obj->AddComponent(copy);
        obj->DeselectAll();
        copy->Select();
        EndUndo();
        Changed();
        return 1;
    }
    case CMD_BUILD_SMOOTH_OBJECT: {
        if (mode != MODE_EDIT) return 1;
        auto* source = dynamic_cast<MeshCom*>(SingleSelected());
        // The cast alone would admit a MeshCom of another kind, so the kind is tested too, and a
        // mesh without data is refused.
        if (!source || source->kind != SHAPE_MESH || !source->mesh) {
            ReportWrongSelection(obj->CountSelected(SHAPE_ANY, false, 0), obj->FirstSelected(), "mesh",
                                 "smooth object");
            return 1;
        }
        SmoothDialogRequest request;
        if (RunSmoothDialog(request) != 1) return 1;
        // The smoothed mesh is made before the source is deleted. A null result returns with the
        // object, the undo list and the morph target untouched.
        MeshCom* made = source->BuildSmoothed(request.steps, request.tension);
        if (!made) return 1;
        MorphTarget* morph = obj->GetCurrentMorphTarget();
        // The source is replaced with no morph target current. The target is put back after the
        // step closes, and the menu is rebuilt last so that it shows the final state.
        if (morph) obj->SetCurrentMorphTarget(nullptr);
        state.editingMorphTarget = false;
        BeginUndo("smooth object");
        obj->DeleteComponent(source);
        obj->AddComponent(made);
        obj->DeselectAll();
        made->Select();
        EndUndo();
        Changed();
        if (morph) {
            obj->SetCurrentMorphTarget(morph);
            state.editingMorphTarget = true;
        }
        state.RebuildDynamicMenu(true);
        return 1;
    }
    default: return 0;
    }
}
