// The object editor's command handler: the dispatch of every event that
// reaches the editor, and the commands that act on whole components (copy and
// paste, hide, rotate, scale, align, group, convert, mirror, bind).
#include "app/AppState.h"
#include "app/FrameWindow.h"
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

bool IsMeshLike(const ComRec* c) { return c && (c->kind == SHAPE_MESH || c->kind == SHAPE_SUBDIVISION); }

// The quaternion of a rotation by degrees about axis; the identity for an
// axis of length 0.
Quaternion AxisRotation(const Point3& axis, float degrees)
{
    Quaternion q;
    const float length = std::sqrt(axis.x * axis.x + axis.y * axis.y + axis.z * axis.z);
    if (length == 0.0f) return q;
    const double h = double(degrees) * kDegreesToRadians / 2.0;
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
    FreeComponentChain(components);
    FreeMaterialChain(materials);
    components = nullptr;
    materials = nullptr;
    source = nullptr;
    sourceName.clear();
    pasteOffset = Point3{};
}

void ObjClipboard::Fill(ComRec* clones, Material* materialCopies, Object* from)
{
    Clear();
    components = clones;
    materials = materialCopies;
    source = from;
    sourceName = from ? from->GetName() : "";
}

bool ObjClipboard::CameFrom(const Object* object) const
{
    return object && source == object && sourceName == object->GetName();
}

Clipboard* Edit3D::GetClipboard()
{
    if (!clipboard) clipboard = std::make_unique<ObjClipboard>();
    return clipboard.get();
}

// ---- Dispatch ----

int32_t Edit3D::HandleCommand(WinEvent* event, ViewPane* pane)
{
    if (!event) return 0;
    // Undo and Redo can free the component the hover item names; let it go
    // while it is still alive.
    if (event->kind == WE_COMMAND && (event->code == 206 || event->code == 207)) {
        ClearHighlight();
        state.lastHoverX = state.lastHoverY = -1;
        // They also swap meshes out of the object: the knife lets go of its.
        state.knife.Reset();
    }
    int32_t result = 1;
    if (event->kind == WE_INIT_MENU) {
        UpdateMenus();
    } else if (event->kind == WE_MOUSE_LEAVE) {
        // Off the views the pointer is over no component: the hover lets go.
        state.lastHoverX = state.lastHoverY = -1;
        TakeHover(PickIdentity{});
    } else if (event->kind != WE_COMMAND) {
        result = EditKx::HandleCommand(event, pane);
    } else {
        const int32_t id = event->code;
        if ((id >= 3008 && id <= 3999) || (id >= 7010 && id <= 7999)) {
            result = EditKx::HandleCommand(event, pane);
        } else if (id >= 2301 && id <= 2399) {
            HandleMorphCommand(id);
        } else if (id >= 10100 && id <= 10199) {
            state.plugInIndex = id - 10100;
            SelectTool(ToolAddPlugInShape, true);
        } else if (id == 2091) {
            // Consumed without effect.
        } else if (HandleMeshCommand(id, pane) || HandleComponentCommand(id, event, pane) || HandleBuilderCommand(id) ||
                   HandleMaterialCommand(id, event) || HandleObjectCommand(id)) {
        } else {
            result = EditKx::HandleCommand(event, pane);
        }
    }
    ApplyRefreshFlags();
    return result;
}

// ---- Shared helpers ----

void Edit3D::Changed()
{
    SetScreenFlag(true);
    redrawViews = true;
}

ComRec* Edit3D::SingleSelected()
{
    Object* obj = state.object;
    if (!obj || obj->CountSelected(SHAPE_ANY, false, 0) != 1) return nullptr;
    return obj->FirstSelected();
}

void Edit3D::ReportWrongSelection(int32_t count, ComRec* first, const char* kindWord, const char* operation)
{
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
    if (obj->RotateSelectedComponents(AxisRotation(axis, degrees), &shown) > 0) {
        for (ComRec* c = obj->FirstComponent(); c; c = c->NextComponent()) {
            c->DeselectIfUneditable();
            c->RecomputeNormals(false);
        }
        SetScreenFlag(true);
    }
    ShowSelectedOrientation(nullptr);
}

void Edit3D::ScaleSelectedComponents(float sx, float sy, float sz)
{
    Object* obj = state.object;
    if (!obj) return;
    Float4x4 scale;
    scale.At(0, 0) = sx;
    scale.At(1, 1) = sy;
    scale.At(2, 2) = sz;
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
    if (id == 201 || id == 202) {
        ComRec* clones = CloneComRecList(obj->FirstComponent(), true);
        if (clones) {
            // The clipboard outlives the project and this object: its clones
            // point at the default material only and keep their names, which
            // a paste looks up again.
            Animatable::TreeResolveMaterials(clones, nullptr, nullptr);
            for (Material* m = obj->GetMaterials(); m; m = m->next) m->mark = false;
            Animatable::TreeMarkMaterialsUsed(obj->FirstComponent(), true);
            static_cast<ObjClipboard*>(GetClipboard())->Fill(clones, obj->CloneUsedMaterials(), obj);
        }
    }
    if (id == 201 || id == 204) {
        BeginUndo("delete");
        bool deleted = false;
        while (ComRec* c = obj->FirstSelected()) {
            obj->DeleteComponent(c);
            deleted = true;
        }
        EndUndo();
        if (deleted) Changed();
    }
}

void Edit3D::PasteComponents()
{
    Object* obj = state.object;
    auto* board = static_cast<ObjClipboard*>(GetClipboard());
    if (!obj || !board->HasContents()) return;
    obj->DeselectAll();
    MorphTarget* morph = obj->GetCurrentMorphTarget();
    if (morph) {
        obj->SetCurrentMorphTarget(nullptr);
        state.editingMorphTarget = false;
    }
    ComRec* clones = CloneComRecList(board->components, false);
    for (ComRec* c = clones; c; c = c->NextComponent()) c->Select();
    if (board->CameFrom(obj)) {
        TranslateComRecList(clones, board->pasteOffset);
        board->pasteOffset = board->pasteOffset + Point3{10.0f, 10.0f, 0.0f};
    }
    BeginUndo("paste");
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
    // A step named for the command, closed and reported changed.
    auto step = [&](const char* name, auto&& work) {
        if (!obj) return;
        BeginUndo(name);
        const int count = work();
        EndUndo();
        if (count > 0) Changed();
    };
    switch (id) {
    case 103:
        if (obj) obj->SetCurrentMorphTarget(nullptr);
        state.editingMorphTarget = false;
        state.RebuildDynamicMenu(false);
        return 0;  // the base closes the document
    case 671:
        // The view turned: while one face side only is selectable, the
        // meshes' facing must follow it.
        if (pane && FaceSideFilter()) state.RefreshPaneMeshes(pane);
        if (pointEdit && tool == ToolTopoKnife && pane) {
            float screen[3];
            if (pane->WorldToScreen(state.knife.startPosition, screen)) {
                state.knife.startPixelX = int32_t(screen[0]);
                state.knife.startPixelY = int32_t(screen[1]);
            }
        }
        redrawViews = true;
        return 1;
    case 11200:
        if (mode != MODE_VIEWPOINT) PushSelectTool();
        return 1;
    case 11201:
        if (mode != MODE_VIEWPOINT) PopTool();
        return 1;
    case 322:
    case 323: {
        if (!obj || !project) return 0;
        auto* head = static_cast<EditableScreen*>(project->objects.first);
        EditableScreen* next = id == 322 ? PrevItemWrapped(head, static_cast<EditableScreen*>(obj))
                                         : NextItemWrapped(head, static_cast<EditableScreen*>(obj));
        if (next && next != obj) {
            SetObject(next);
            if (theFrame) theFrame->DrawMaterialWindow();
            redrawViews = true;
        }
        return 1;
    }
    default: break;
    }
    if (!obj) return 0;
    switch (id) {
    case 201:
    case 202:
    case 204:
        if (!pointEdit) CopyOrDeleteComponents(id);
        return 1;
    case 203:
        if (!pointEdit) PasteComponents();
        return 1;
    case 205:
        if (!pointEdit && obj->SelectAll() > 0) redrawViews = true;
        return 1;
    case 215: {
        int changed = obj->DeselectAll();
        changed += obj->DeselectAllPoints() + obj->DeselectAllEdges() + obj->DeselectAllFaces();
        if (changed > 0) redrawViews = true;
        return 1;
    }
    case 208:
    case 209: {
        if (pointEdit) return 1;
        int changed = 0;
        for (ComRec* c = obj->FirstComponent(); c; c = c->NextComponent())
            changed += id == 208 ? c->HideIfSelected() : c->Unhide();
        if (changed > 0) redrawViews = true;
        return 1;
    }
    case 240:
        if (mode != MODE_POINT_EDIT && obj->InvertSelection() > 0) redrawViews = true;
        return 1;
    case 270:
    case 271:
    case 272: {
        static const char* const names[] = {"rotate x 90", "rotate y 90", "rotate z 90"};
        const Point3 axis{id == 270 ? 1.0f : 0.0f, id == 271 ? 1.0f : 0.0f, id == 272 ? 1.0f : 0.0f};
        BeginUndo(names[id - 270]);
        if (pointEdit) RotateSelectedPoints(pane ? pane : CurrentPane(), axis, 90.0f);
        else RotateSelectedComponents(axis, 90.0f);
        EndUndo();
        Changed();
        return 1;
    }
    case 273: {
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
        if (RunVectorDialog(request) != 1) return 1;
        BeginUndo("rotate user");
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
    case 274:
        BeginUndo("rotate none");
        obj->ResetSelectedOrientation();
        EndUndo();
        Changed();
        ShowSelectedOrientation(nullptr);
        return 1;
    case 280:
    case 281: {
        const float f = id == 280 ? 0.5f : 2.0f;
        BeginUndo(id == 280 ? "scale 0.5" : "scale 2.0");
        ScaleSelectedComponents(f, f, f);
        EndUndo();
        Changed();
        return 1;
    }
    case 282: {
        float factor = 1.0f;
        if (RunEditScaleDialog(factor) != 1) return 1;
        BeginUndo("scale user");
        ScaleSelectedComponents(factor, factor, factor);
        EndUndo();
        Changed();
        return 1;
    }
    case 290:
    case 291:
    case 292:
    case 295:
    case 296:
    case 297: {
        static const struct {
            int32_t id, mode;
            const char* name;
        } places[] = {{290, 0, "stand on ground"},     {291, 1, "stand on origin"},
                      {292, 2, "center about origin"}, {295, 3, "center pivot"},
                      {296, 4, "align pivot with shape"}, {297, 5, "align pivot with world"}};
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
    case 801: step("group", [&] { return obj->GroupSelected(); }); return 1;
    case 802: step("ungroup", [&] { return obj->UngroupSelected(); }); return 1;
    case 803: step("convert to mesh", [&] { return obj->ConvertSelectedToMesh(); }); return 1;
    case 804:
        step("convert to spline", [&] {
            if (!pointEdit) return obj->ConvertSelectedToPaths();
            obj->ConvertSelectedEdgesToPaths();
            return 1;
        });
        return 1;
    case 805:
        if (mode == MODE_EDIT) step("join solids", [&] { return obj->JoinSelectedSolids(); });
        return 1;
    case 806:
        if (mode == MODE_EDIT) step("join splines", [&] { return obj->JoinSelectedPaths(); });
        return 1;
    case 253:
    case 824:
        // Loop Cut in Point Edit mode is the mesh command's; Split Solids here.
        if (mode == MODE_EDIT) step("split solids", [&] { return obj->LoopCutOrSplitSolids(); });
        return 1;
    case 822: {
        if (mode != MODE_EDIT) return 1;
        ComRec* c = SingleSelected();
        if (!c) {
            ReportWrongSelection(obj->CountSelected(SHAPE_ANY, false, 0), obj->FirstSelected(), "solid",
                                 "mirror (new)");
            return 1;
        }
        BeginUndo("mirror (new)");
        if (!IsMeshLike(c)) {
            obj->ConvertSelectedToMesh();
            c = obj->FirstSelected();
        }
        if (auto* meshCom = dynamic_cast<MeshCom*>(c)) {
            meshCom->SetXMirror(true, obj->GetActiveUndoList());
            meshCom->rebuild = 1;
            EndUndo();
            Changed();
        } else {
            EndUndo();
            ShowMessage3("Can't mirror a", c ? c->GetKindName() : "component", "because it isn't a 3D solid.");
        }
        return 1;
    }
    case 823: {
        if (mode != MODE_EDIT) return 1;
        ComRec* c = SingleSelected();
        auto* meshCom = dynamic_cast<MeshCom*>(c);
        if (!meshCom) {
            ReportWrongSelection(obj->CountSelected(SHAPE_ANY, false, 0), obj->FirstSelected(),
                                 "mirrored mesh or subdivision", "stop mirroring");
            return 1;
        }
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
    case 859: {
        if (mode != MODE_EDIT) return 1;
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
    case 818: {
        auto image = std::make_unique<ImageCom>();
        if (RunImageDialog(image.get()) != 1) return 1;
        if (pane) pane->GetOrientation(image->base.orientation);
        BeginUndo("add image");
        ComRec* added = image.release();
        obj->AddComponent(added);
        EndUndo();
        obj->DeselectAll();
        added->Select();
        Changed();
        return 1;
    }
    case 830: SelectTool(ToolAddSphere, false); return 1;
    case 831: SelectTool(ToolAddCylinder, false); return 1;
    case 832: SelectTool(ToolAddCube, false); return 1;
    case 833: case 834: case 835: case 836: case 837: case 838: case 839: case 840: case 841: {
        static const int32_t kinds[] = {9, 10, 11, 12, 13, 17, 14, 15, 16};
        primitiveKind = state.primitiveKind = kinds[id - 833];
        SelectTool(ToolAddPrimitiveMesh, false);
        return 1;
    }
    case 842: {
        int32_t sides = state.ngonSides;
        if (RunNumberOfSidesDialog(sides) == 1) {
            state.ngonSides = ngonSides = sides;
            SelectTool(ToolAddNGon, false);
        }
        return 1;
    }
    case 854: {
        std::vector<ComRec*> selected;
        for (ComRec* c = obj->FirstComponent(); c; c = c->NextComponent())
            if (c->IsSelectedAndEditable()) selected.push_back(c);
        ModifierCom* modifier = nullptr;
        ComRec* shape = nullptr;
        if (selected.size() == 2) {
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
        AddUndoRecord(std::make_unique<UndoBindUnbindModifier>(obj, shape, modifier, 1));
        EndUndo();
        modifier->Bind(obj, shape);
        redrawViews = true;
        Changed();
        return 1;
    }
    case 855: {
        auto* modifier = dynamic_cast<ModifierCom*>(obj->FirstSelected());
        if (!modifier) {
            ShowMessage("Must select exactly 1 modifier with an object");
            return 1;
        }
        if (!modifier->boundComponent) {
            ShowMessage("Modifier isn't bound to anything");
            return 1;
        }
        ComRec* shape = modifier->Unbind();
        // The shape goes back to the object's own list.
        if (shape) AppendToItemChain(obj->container.components.first, static_cast<NamedItem*>(shape));
        BeginUndo("unbind modifier");
        AddUndoRecord(std::make_unique<UndoBindUnbindModifier>(obj, shape, modifier, 0));
        EndUndo();
        Changed();
        return 1;
    }
    case 856: {
        auto* modifier = dynamic_cast<ModifierCom*>(obj->FirstSelected());
        if (!modifier) {
            ShowMessage("Must select exactly 1 modifier with an object");
            return 1;
        }
        if (!modifier->boundComponent) {
            ShowMessage("No object bound to modifier");
            return 1;
        }
        MeshCom* copy = modifier->BuildDeformedShape();
        if (!copy) return 1;
        ComRec* shape = modifier->Unbind();
        AppendToItemChain(obj->container.components.first, static_cast<NamedItem*>(shape));
        // The copy takes the bound shape's settings, placed where it sat.
        const Placement placed = copy->base;
        shape->CopyCommon(copy);
        copy->base = placed;
        copy->SetName("");
        BeginUndo("effect modifier");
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
    case 858: {
        if (mode != MODE_EDIT) return 1;
        auto* source = dynamic_cast<MeshCom*>(SingleSelected());
        if (!source || source->kind != SHAPE_MESH || !source->mesh) {
            ReportWrongSelection(obj->CountSelected(SHAPE_ANY, false, 0), obj->FirstSelected(), "mesh",
                                 "smooth object");
            return 1;
        }
        SmoothDialogRequest request;
        if (RunEditSmoothDialog(request) != 1) return 1;
        MeshCom* made = source->BuildSmoothed(request.steps, request.tension);
        if (!made) return 1;
        MorphTarget* morph = obj->GetCurrentMorphTarget();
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
