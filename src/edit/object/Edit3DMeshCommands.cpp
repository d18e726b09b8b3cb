// The object editor's mesh commands: the selections, clean-ups and edits of
// the points, edges and faces of the edited object's meshes. Most act only in
// Point Edit mode; each edit is one undo step.
#include "app/AppState.h"
#include "app/FrameWindow.h"
#include "foundation/CommandIds.h"
#include "foundation/Messages.h"
#include "app/Settings.h"
#include "dialogs/MeshElementDialogs.h"
#include "dialogs/ObjectCommandDialogs.h"
#include "edit/object/Edit3D.h"
#include "model/EditingSettings.h"
#include "edit/base/ViewPane.h"
#include "mesh/CleanupSelection.h"
#include "mesh/SimpleSolid.h"
#include "model/ComRec.h"
#include "model/MeshCom.h"
#include "model/Object.h"

#include <vector>

namespace {

// The component-select kinds: bit, the object's element command.
constexpr struct {
    // The bits combine into the component select mask: a mask of 5 means points and faces, so
    // loops over this table run the first and third entries and skip edges.
    int32_t bit, command;
} kElementKinds[] = {{1, CMD_FILTER_POINTS}, {2, CMD_FILTER_EDGES}, {4, CMD_FILTER_FACES}};

// Passes one optional argument to the operation and zeros for the other two. The returned count
// decides whether the callers report a changed selection.
int RunOnEditable(Object* obj, SSMeshOperation operation, intptr_t a = 0)
{
    return ForEachComRecMeshOperationIfEditable(obj->FirstComponent(), operation, a, 0, 0);
}

// Each editable mesh component runs the operation with its own "Edit Mesh"
// record while the step records; the number that changed. Over a large mesh
// the status line shows progressText and Escape stops the operation.
int EditEachMesh(Object* obj, SSMeshOperation operation, const char* progressText)
{
    std::vector<SimpleSolid*> meshes;
    std::vector<ComRec*> components;
    obj->CollectEditableMeshes(meshes, components);
    // The list is fetched here, inside the work that edit() runs, so the step has already been
    // opened by BeginUndo.
    UndoList* undo = obj->GetActiveUndoList();
    int changed = 0;
    for (ComRec* c : components)
        if (auto* meshCom = dynamic_cast<MeshCom*>(c)) {
            // The count is of components and not of mesh elements: two meshes with ten spun quads
            // each give 2. Only components that report a change are flagged for rebuild.
            if (meshCom->ApplyMeshOperation(operation, 0, 0, undo, progressText) > 0) {
                meshCom->rebuild = 1;
                changed++;
            }
        }
    return changed;
}

// These wrappers give the mesh's member functions the SSMeshOperation signature, so that they can
// sit in the tables below and be passed to RunOnEditable or EditEachMesh. The three integer
// arguments are ignored.
int InvertPoints(SimpleSolid* m, intptr_t, intptr_t, intptr_t) { return m->InvertPointSelection(); }
int InvertEdges(SimpleSolid* m, intptr_t, intptr_t, intptr_t) { return m->InvertEdgeSelection(); }
int InvertFaces(SimpleSolid* m, intptr_t, intptr_t, intptr_t) { return m->InvertFaceSelection(); }
int DeselectPoints(SimpleSolid* m, intptr_t, intptr_t, intptr_t) { return m->DeselectAllPoints(); }
int DeselectEdges(SimpleSolid* m, intptr_t, intptr_t, intptr_t) { return m->DeselectAllEdges(); }
int DeselectFaces(SimpleSolid* m, intptr_t, intptr_t, intptr_t) { return m->DeselectAllFaces(); }
int SpinQuadsOf(SimpleSolid* m, intptr_t, intptr_t, intptr_t) { return m->SpinQuads(); }

// This table and the three after it are indexed in the order of kElementKinds: points, edges,
// faces. Changing the order in one of them means changing it in all, as the loops use a single
// index for both the bit and the operation.
constexpr SSMeshOperation kInvert[] = {InvertPoints, InvertEdges, InvertFaces};
constexpr SSMeshOperation kDeselect[] = {DeselectPoints, DeselectEdges, DeselectFaces};
constexpr SSMeshOperation kConnected[] = {SimpleSolid::SelectConnectedPointsCB, SimpleSolid::SelectConnectedEdgesCB,
                                          SimpleSolid::SelectConnectedFacesCB};
constexpr SSMeshOperation kConvert[] = {SimpleSolid::ConvertSelectionToPointsCB,
                                        SimpleSolid::ConvertSelectionToEdgesCB,
                                        SimpleSolid::ConvertSelectionToFacesCB};

} // namespace

// Works in two passes over the id. The first switch decides whether the command belongs here in
// the current mode, and the second carries it out. A result of 0 leaves the id to other handlers,
// while 1 means it was dealt with, even if nothing changed.
int32_t Edit3D::HandleMeshCommand(int32_t id, ViewPane* pane)
{
    Object* obj = state.object;
    const bool pointEdit = mode == MODE_POINT_EDIT;
    // Ids that act on whole components outside Point Edit mode are theirs.
    switch (id) {
    case CMD_EDIT_CUT:
    case CMD_EDIT_DELETE:
    case CMD_EDIT_SELECT_ALL:
    case CMD_SELECT_INVERT:
    case CMD_EDIT_LOOP_CUT:
    case CMD_BUILD_SPLIT_SOLIDS:
    case CMD_VIEW_FRAME_SELECTED:
        if (!pointEdit) return 0;
        break;
    // The two normals commands run in every mode, so they pass without the Point Edit test.
    case CMD_EDIT_FLIP_NORMALS:
    case CMD_EDIT_FIX_NORMALS:
        break;
    case CMD_EDIT_MERGE_POINTS:
    case CMD_EDIT_EDGE_PROPERTIES:
    case CMD_EDIT_FILL_HOLES:
    case CMD_EDIT_DETACH_FACES:
    case CMD_EDIT_BRIDGE:
    case CMD_EDIT_FLATTEN:
    case CMD_EDIT_MERGE_FACES:
    case CMD_SELECT_CONNECTED:
    case CMD_SELECT_GROW_FACES:
    case CMD_SELECT_FACE_EDGES:
    case CMD_SELECT_BY_MATERIAL:
    case CMD_SELECT_QUAD_LOOP:
    case CMD_SELECT_QUAD_RING:
    case CMD_EDIT_CONNECT_EDGES:
    case CMD_EDIT_CUT_EDGES:
    case CMD_EDIT_SUBDIVIDE_FACES:
    case CMD_SELECT_MALFORMED_EDGES:
    case CMD_SELECT_ORPHANS:
    case CMD_EDIT_MOVE_POINTS:
    case CMD_EDIT_SPIN_QUADS:
    case CMD_EDIT_INTERSECT_EDGES_2D:
    case CMD_SELECT_VERTICES: case CMD_SELECT_EDGES: case CMD_SELECT_FACES:
        // Point Edit only: nothing in the other modes.
        if (!pointEdit || !obj) return 1;
        break;
    default: return 0;
    }
    // The groups above that did not test the object themselves arrive here, so this check protects
    // all the work below from a null object.
    if (!obj) return 1;
    const int32_t mask = ComponentSelectMask();
    // An edit as one named step; its count above 0 is a change.
    auto edit = [&](const char* name, auto&& work) {
        BeginUndo(name);
        const int count = work();
        // The step is closed before Changed() is called, and a count of 0 skips that call. The
        // count is handed back for callers that report it, such as merge points.
        EndUndo();
        if (count > 0) Changed();
        return count;
    };
    // A placed operation on every editable mesh as one named step, its
    // progress shown under its own name.
    auto placed = [&](const char* name, Object::PlacedMeshOperation operation, int argument,
                      const char* progressText) {
        return edit(name, [&] { return obj->ApplyToEditableMeshes(operation, argument, progressText); });
    };
    auto selectionChanged = [&](int count) {
        if (count > 0) SelectionChanged();
    };

    switch (id) {
    // Cut and Delete do the same thing here: the selected elements of each kind in the mask are
    // deleted in one step, and nothing is copied. With a mask of 6 edges go first, then faces, and
    // both counts are summed.
    case CMD_EDIT_CUT:
    case CMD_EDIT_DELETE:
        edit("delete points", [&] {
            int count = 0;
            for (const auto& k : kElementKinds)
                if (mask & k.bit) count += obj->DeleteSelectedMeshElements(k.command);
            return count;
        });
        return 1;
    case CMD_EDIT_SELECT_ALL: {
        int count = 0;
        for (const auto& k : kElementKinds)
            if (mask & k.bit) count += obj->SelectAllMeshElements(k.command);
        selectionChanged(count);
        return 1;
    }
    case CMD_SELECT_INVERT: {
        int count = 0;
        // Kinds outside the mask are deselected instead of inverted, so no hidden selection of
        // another kind remains. With a mask of 4, points and edges are cleared and faces are
        // inverted. Both sorts of change add to the count.
        for (int i = 0; i < 3; i++)
            count += RunOnEditable(obj, (mask & kElementKinds[i].bit) ? kInvert[i] : kDeselect[i]);
        selectionChanged(count);
        return 1;
    }
    case CMD_SELECT_CONNECTED: {
        // Kinds outside the mask are cleared before the connected selection grows. Their counts
        // are included, so a selection that was merely cleared is still reported as a change.
        int count = 0;
        for (int i = 0; i < 3; i++)
            if (!(mask & kElementKinds[i].bit)) count += RunOnEditable(obj, kDeselect[i]);
        for (int i = 0; i < 3; i++)
            if (mask & kElementKinds[i].bit) count += RunOnEditable(obj, kConnected[i]);
        selectionChanged(count);
        return 1;
    }
    case CMD_SELECT_GROW_FACES: {
        // The results of these two calls are left out of the count, so the status line gives only
        // what the grow operation returned.
        obj->DeselectAllPoints();
        obj->DeselectAllEdges();
        const int count = RunOnEditable(obj, SimpleSolid::GrowFaceSelectionCB);
        SetStatusLeft("%d new faces selected", count);
        SetStatusRight("%s", "");
        selectionChanged(count);
        return 1;
    }
    case CMD_SELECT_FACE_EDGES: {
        // The order matters: the faces have to stay selected until SelectFaceEdgesCB has read
        // them. They are deselected afterwards, which leaves just the edges.
        obj->DeselectAllPoints();
        obj->DeselectAllEdges();
        const int count = RunOnEditable(obj, SimpleSolid::SelectFaceEdgesCB);
        obj->DeselectAllFaces();
        selectionChanged(count);
        if (CadAnnotations) redrawViews = true;
        return 1;
    }
    case CMD_SELECT_BY_MATERIAL: {
        SelectByMaterialRequest request;
        request.object = obj;
        // Cancelling, or accepting without a material, returns before the old selection is
        // touched.
        if (RunSelectByMaterialDialog(request) != 1 || !request.material) return 1;
        if (!request.addToSelection) {
            obj->DeselectAllPoints();
            obj->DeselectAllEdges();
            obj->DeselectAllFaces();
        }
        // The material pointer travels through the walker's integer argument, as operations take
        // no other kind of parameter.
        const int count = RunOnEditable(obj, SimpleSolid::SelectFacesByMaterialCB,
                                        reinterpret_cast<intptr_t>(request.material));
        SetStatusLeft("%d faces selected", count);
        // The redraw does not depend on the count, because the old selection may have been cleared
        // even when no face uses the material.
        redrawViews = true;
        return 1;
    }
    case CMD_SELECT_QUAD_LOOP: selectionChanged(RunOnEditable(obj, SimpleSolid::SelectQuadLoopCB)); return 1;
    case CMD_SELECT_QUAD_RING: selectionChanged(RunOnEditable(obj, SimpleSolid::SelectQuadRingCB)); return 1;
    case CMD_SELECT_MALFORMED_EDGES: {
        const int count = RunOnEditable(obj, SimpleSolid::SelectMalformedEdgesCB);
        SetStatusLeft("%s", MalformedEdgesStatusText(count).c_str());
        SetStatusRight("%s", "");
        selectionChanged(count);
        return 1;
    }
    case CMD_SELECT_ORPHANS: {
        // Each mesh's two counts are summed apart: packed into one number, a
        // large count of points would spill into the edges.
        std::vector<SimpleSolid*> meshes;
        std::vector<ComRec*> components;
        obj->CollectEditableMeshes(meshes, components);
        int64_t edges = 0, points = 0;
        for (SimpleSolid* mesh : meshes) {
            int32_t e = 0, p = 0;
            mesh->SelectOrphans(e, p);
            edges += e;
            points += p;
        }
        SetStatusLeft("%s", OrphansStatusText(edges, points).c_str());
        // The 64-bit sum is reduced to 0 or 1 before it becomes an int, so large totals cannot be
        // cut to a wrong or negative count.
        selectionChanged(int(edges + points > 0));
        return 1;
    }
    case CMD_EDIT_FLIP_NORMALS:
        edit("flip normals", [&] {
            // FlipNormals is told whether Point Edit mode is on, since this command also runs
            // outside it. The normals are recomputed inside the step, and only when something was
            // flipped.
            const int count = obj->FlipNormals(pointEdit);
            if (count > 0) obj->RecomputeNormals();
            return count;
        });
        return 1;
    case CMD_EDIT_FIX_NORMALS:
        edit("fix normals", [&] {
            const int count = obj->FixNormals();
            if (count > 0) obj->RecomputeNormals();
            return count;
        });
        return 1;
    case CMD_EDIT_MERGE_POINTS: {
        if (obj->CountSelectedPoints() == 0) {
            SetStatusLeft("%s", "No points selected");
            return 1;
        }
        // The dialog writes straight into the editor's state, so the distance entered is offered
        // again next time. It runs before the step is opened, so cancelling leaves no step behind.
        if (RunFloatDialog(state.mergeDistance) != 1) return 1;
        const int merged = edit("merge points", [&] {
            return obj->MergeSelectedPoints(state.mergeDistance);
        });
        if (merged > 0) SetStatusLeft("%d points merged", merged);
        else SetStatusLeft("%s", "No points merged");
        SetStatusRight("%s", "");
        return 1;
    }
    case CMD_EDIT_MOVE_POINTS: {
        if (obj->CountSelectedPoints() == 0) {
            ShowMessage("No points selected");
            return 1;
        }
        VectorDialogRequest request;
        request.title = "Move Editor";
        request.caption = "Move Parameters";
        if (RunEditXYZDialog(request) != 1) return 1;
        edit("move points", [&] {
            return obj->MoveSelectedPointsBy(Point3{request.values[0], request.values[1], request.values[2]});
        });
        return 1;
    }
    case CMD_EDIT_EDGE_PROPERTIES:
        // The dialog gives the code to every selected edge itself.
        if (RunEditEdgePropertiesDialog(obj) != 1) return 1;
        // No count comes back from the dialog, so accepting it is always treated as a change.
        Changed();
        return 1;
    case CMD_EDIT_FILL_HOLES: edit("fill holes", [&] { return obj->FillHoles(); }); return 1;
    case CMD_EDIT_DETACH_FACES:
    case CMD_EDIT_BRIDGE:
        // These two report through their own messages; the step tells
        // whether they changed anything.
        BeginUndo(id == CMD_EDIT_DETACH_FACES ? "detach faces" : "bridge faces");
        if (id == CMD_EDIT_DETACH_FACES) obj->DetachFaces();
        else obj->BridgeFaces();
        // Neither call's result is used; whether something changed is taken from the value EndUndo
        // returns.
        if (EndUndo()) Changed();
        return 1;
    case CMD_EDIT_FLATTEN: {
        int32_t axis = 3;
        // The axis is asked for before placed() opens its step. The dialog may change the starting
        // value of 3, and the result is passed to FlattenSelected as its argument.
        if (RunEditFlattenDialog(axis) != 1) return 1;
        placed("flatten faces", &SimpleSolid::FlattenSelected, axis, "Flattening faces");
        return 1;
    }
    case CMD_EDIT_MERGE_FACES: placed("merge faces", &SimpleSolid::MergeSelectedFaces, 1, "Merging faces"); return 1;
    case CMD_EDIT_CONNECT_EDGES:
        placed("connect edges", &SimpleSolid::ConnectSelectedEdges, 0, "Connecting edges");
        return 1;
    case CMD_EDIT_CUT_EDGES:
        placed("cut edges", &SimpleSolid::CutSelectedEdges, 0, "Cutting edges");
        return 1;
    case CMD_EDIT_SUBDIVIDE_FACES:
        placed("subdivide faces", &SimpleSolid::SubdivideSelectedFaces, 0, "Subdividing faces");
        return 1;
    case CMD_EDIT_LOOP_CUT:
    case CMD_BUILD_SPLIT_SOLIDS: edit("loop cut", [&] { return obj->LoopCutOrSplitSolids(); }); return 1;
    case CMD_EDIT_SPIN_QUADS:
        // Spinning goes through EditEachMesh so that each component gets the undo list and
        // progress text. The edit() wrapper then sees the number of changed components.
        edit("spin quads", [&] { return EditEachMesh(obj, SpinQuadsOf, "Spinning quads"); });
        return 1;
    case CMD_EDIT_INTERSECT_EDGES_2D:
        edit("intersect edges (2D)",
             [&] { return EditEachMesh(obj, SimpleSolid::IntersectEdges2DCB, "Intersecting edges"); });
        return 1;
    case CMD_SELECT_VERTICES:
    case CMD_SELECT_EDGES:
    case CMD_SELECT_FACES: {
        // The subtraction needs the three command ids to be consecutive, in the order vertices,
        // edges, faces. The faces command gives 2, which picks ConvertSelectionToFacesCB and bit
        // 4.
        const int kind = id - CMD_SELECT_VERTICES;
        // With the setting on, the current selection is converted to the new kind before the mask
        // switches. With it off, only the mask changes.
        if (theSettings.extendPEFSelection) selectionChanged(RunOnEditable(obj, kConvert[kind]));
        SetComponentSelectMask(kElementKinds[kind].bit);
        updateToolbar = true;
        if (CadAnnotations) redrawViews = true;
        return 1;
    }
    case CMD_VIEW_FRAME_SELECTED:
        if (pane) {
            pane->FrameBox(obj, 1, 0);
            // The name is tested only for being present: when the current pane has a user view
            // name, that view is updated to match the new framing.
            if (const char* name = GetUserViewName(GetCurrentPaneIndex())) {
                (void)name;
                UpdateUserView(pane);
            }
        }
        redrawViews = true;
        return 1;
    default: return 0;
    }
}
