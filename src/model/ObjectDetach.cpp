// Whole-object mesh operations that may change which components exist:
// detaching faces, running a placed mesh operation, splitting into pieces and
// turning components into subdivision ones.
#include "model/Object.h"

#include "model/UndoEditMesh.h"
#include "foundation/OperationProgress.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"
#include "model/SubDivisionCom.h"

#include <memory>
#include <vector>

namespace {

// Hands the copy to a new "Edit Mesh" record; a copy not handed over is
// dropped with the pointer.
void RecordMeshEdit(UndoList* undo, ComRec* component, std::unique_ptr<SimpleSolid>& copy)
{
    // The copy is null when the caller skipped cloning because undo is off.
    if (!undo || !copy) return;
    if (auto* meshComponent = dynamic_cast<MeshCom*>(component))
        undo->Add(std::make_unique<UndoEditMesh>(meshComponent, std::move(copy)));
}

} // namespace

// Fills two parallel lists in which components[i] owns meshes[i], and returns their common length.
// Earlier contents are lost.
int Object::CollectEditableMeshes(std::vector<SimpleSolid*>& meshes, std::vector<ComRec*>& components)
{
    meshes.clear();
    components.clear();
    // A group hands over all of its members' meshes at once: the arrays are
    // sized by the counts first, and a component may only fill what it counted.
    int total = 0;
    for (ComRec* c = FirstComponent(); c; c = c->NextComponent())
        total += c->IsVisibleOfKind(SHAPE_MESH) + c->IsVisibleOfKind(SHAPE_SUBDIVISION);
    std::vector<SimpleSolid*> foundMeshes(static_cast<size_t>(total) + 1, nullptr);
    std::vector<ComRec*> foundOwners(static_cast<size_t>(total) + 1, nullptr);
    int index = 0;
    for (ComRec* c = FirstComponent(); c && index < total; c = c->NextComponent()) {
        const int wanted = c->IsVisibleOfKind(SHAPE_MESH) + c->IsVisibleOfKind(SHAPE_SUBDIVISION);
        // Keeps the writes inside the arrays. With total 5 and index 4, a component wanting 2 is
        // skipped, while a later one wanting 1 still fits.
        if (wanted <= 0 || index + wanted > total) continue;
        // Advances by the number reported as filled, which may be lower than wanted, so the next
        // component continues without a gap.
        index += c->CollectMesh(foundMeshes.data(), foundOwners.data(), index);
    }
    for (int i = 0; i < index; i++) {
        // Entries are dropped in pairs, so a null in one list cannot shift it against the other.
        if (!foundMeshes[size_t(i)] || !foundOwners[size_t(i)]) continue;
        meshes.push_back(foundMeshes[size_t(i)]);
        components.push_back(foundOwners[size_t(i)]);
    }
    return static_cast<int>(meshes.size());
}

// Gathers the selected faces of all editable meshes in one new mesh component. That component gets
// no base here, so each mesh's global transform is passed along to bring the faces into a common
// space.
void Object::DetachFaces()
{
    UndoList* undo = GetActiveUndoList();
    std::vector<SimpleSolid*> meshes;
    std::vector<ComRec*> components;
    if (CollectEditableMeshes(meshes, components) == 0) return;

    auto detached = std::make_unique<SimpleSolid>();
    int changed = 0;
    bool allSubdivisions = true;
    int32_t layer = 0;
    for (size_t i = 0; i < meshes.size(); i++) {
        SimpleSolid* mesh = meshes[i];
        ComRec* component = components[i];
        // Cloned before the faces leave; for a mesh that loses none, the copy is simply dropped.
        std::unique_ptr<SimpleSolid> copy = undo ? mesh->Clone() : nullptr;
        Float4x4 global;
        component->GetGlobalTransform(global);
        // Follows the current component until one has changed, so the new component gets the layer
        // of the first that lost faces.
        if (changed == 0) layer = component->layer;
        if (mesh->DetachFaces(*detached, global) == 0) continue;
        component->TakeMeshMaterial();
        mesh->ComputeNormals(false);
        mesh->FixNormals();
        component->rebuild = 1;
        if (component->kind == SHAPE_SUBDIVISION)
            component->Build();
        else
            allSubdivisions = false;
        RecordMeshEdit(undo, component, copy);
        changed++;
    }
    if (changed == 0) return;

    detached->ComputeNormals(false);
    detached->FixNormals();
    detached->SelectAllFaces();
    auto* made = new MeshCom;
    // Ownership passes to the component, and detached is empty from here on.
    made->SetMesh(detached.release());
    made->CenterPivot();
    made->SetLayer(layer);
    AddComponent(made);
    made->Select();
    // At least one mesh has changed by now, so this holds only if each changed component was a
    // subdivision one. A single plain mesh among them keeps the result plain.
    if (allSubdivisions) {
        ComRec* list[1] = {made};
        // This deletes made and puts its replacement in list[0], so made must not be used
        // afterwards.
        ConvertToSubdivision(list, 1);
    }
}

// Returns the number of meshes changed, or 0 after a cancel. The callback may edit the mesh in
// place but must not delete or replace it or its component, since both pointers are used again
// after the loop.
int Object::EditEditableMeshes(const std::function<bool(SimpleSolid* mesh, ComRec* component)>& edit,
                               const char* progressText)
{
    UndoList* undo = GetActiveUndoList();
    std::vector<SimpleSolid*> meshes;
    std::vector<ComRec*> components;
    CollectEditableMeshes(meshes, components);
    int64_t elements = 0;
    // Widening the first term makes the whole sum run in 64 bits.
    for (const SimpleSolid* mesh : meshes) elements += int64_t{mesh->pointCount} + mesh->edgeCount + mesh->faceCount;
    ProgressScope progress(progressText ? progressText : "Editing mesh", elements);
    struct Edited {
        SimpleSolid* mesh;
        ComRec* component;
        std::unique_ptr<SimpleSolid> copy;
    };
    std::vector<Edited> edited;
    for (size_t i = 0; i < meshes.size() && !progress.Cancelled(); i++) {
        SimpleSolid* mesh = meshes[i];
        // The copy also tells whether the edit changed the model: an
        // operation may report work on degenerate faces and change nothing.
        std::unique_ptr<SimpleSolid> copy = mesh->Clone();
        const bool changed = edit(mesh, components[i]);
        // After a cancel the mesh is listed whatever the callback returned, as it may be half
        // edited. Otherwise the callback must report a change and the mesh must differ from its
        // copy.
        if (progress.Cancelled() || (changed && !mesh->SameModelAs(*copy)))
            edited.push_back(Edited{mesh, components[i], std::move(copy)});
    }
    if (progress.Cancelled()) {
        // Stopped: every mesh touched so far takes back its copy.
        for (Edited& e : edited) {
            // A component that holds some other mesh is left alone, as the copy stands for e.mesh.
            if (e.component->mesh.get() != e.mesh) continue;
            // The stopped mesh is freed at the end of this pass, after the copy has taken its
            // place.
            std::unique_ptr<SimpleSolid> stopped(e.component->mesh.release());
            e.component->SetMeshPointer(e.copy.release());
            e.component->rebuild = 1;
        }
        return 0;
    }
    for (Edited& e : edited) {
        // Without undo the copy has served its purpose once the comparison and the cancel check
        // are done.
        if (!undo) e.copy.reset();
        e.mesh->ComputeNormals(false);
        e.mesh->FixNormals();
        RecordMeshEdit(undo, e.component, e.copy);
        e.component->rebuild = 1;
    }
    return static_cast<int>(edited.size());
}

// Wraps a SimpleSolid member function for EditEditableMeshes. A result of 0 counts as unchanged
// and leaves the component's material alone. Capturing by reference works because the callback
// runs before this method returns.
int Object::ApplyToEditableMeshes(PlacedMeshOperation operation, int argument, const char* progressText)
{
    if (!operation) return 0;
    return EditEditableMeshes(
        [&](SimpleSolid* mesh, ComRec* component) {
            Float4x4 global;
            component->GetGlobalTransform(global);
            if ((mesh->*operation)(global, argument) == 0) return false;
            component->TakeMeshMaterial();
            return true;
        },
        progressText);
}

// The source keeps its component and what remains in its mesh; each split-off part becomes a new
// component. The result counts the components that were split, so a mesh yielding three parts adds
// 1.
int Object::LoopCutOrSplitSolids()
{
    UndoList* undo = GetActiveUndoList();
    std::vector<SimpleSolid*> meshes;
    std::vector<ComRec*> components;
    CollectEditableMeshes(meshes, components);
    int count = 0;
    for (size_t i = 0; i < meshes.size(); i++) {
        SimpleSolid* mesh = meshes[i];
        ComRec* source = components[i];
        auto* sourceMesh = dynamic_cast<MeshCom*>(source);
        // The record takes the state before the split now, the after state
        // once the mesh is cut.
        std::unique_ptr<UndoEditMesh> record;
        if (undo && sourceMesh) record = std::make_unique<UndoEditMesh>(sourceMesh, mesh->Clone());

        std::vector<std::unique_ptr<SimpleSolid>> parts;
        // With nothing split, the record prepared above is dropped unused.
        if (mesh->SplitSolids(parts) == 0) continue;

        const bool subdivision = source->kind == SHAPE_SUBDIVISION;
        source->TakeMeshMaterial();
        mesh->ComputeBounds();
        mesh->ComputeNormals(false);
        mesh->FixNormals();
        if (subdivision) {
            source->rebuild = 1;
            source->Build();
        }
        source->CenterPivot();
        source->Select();
        if (record) {
            // Runs after normals, pivot and selection are settled, so the after state is the
            // finished one.
            record->CaptureAfter(source);
            undo->Add(std::move(record));
        }
        source->rebuild = 1;

        for (std::unique_ptr<SimpleSolid>& part : parts) {
            MeshCom* piece = nullptr;
            if (subdivision) {
                auto* cage = new SubDivisionCom;
                cage->SetMeshPointer(part.release());
                const auto* from = static_cast<SubDivisionCom*>(source);
                // The levels are set before Build below, so the piece is built with those of its
                // source.
                cage->SetWorkingLevel(from->workingLevel);
                cage->SetRenderLevel(from->renderLevel);
                piece = cage;
            } else {
                piece = new MeshCom;
                piece->SetMesh(part.release());
            }
            // Gives the piece the placement of its source, which has to happen before the pivot is
            // centred.
            piece->SetBase(source->GetBase());
            if (sourceMesh && sourceMesh->mirrored) piece->SetXMirror(true, nullptr);
            piece->SetLayer(source->layer);
            if (subdivision) piece->Build();
            piece->CenterPivot();
            piece->Select();
            AddComponent(piece);
        }
        count++;
    }
    return count;
}

// Each replaced entry of list is overwritten with its new component, because the old one is
// deleted. Null entries and components without a shape stay as they are.
void Object::ConvertToSubdivision(ComRec** list, int count)
{
    if (!list) return;
    // The meshes are copied in their base shape; the target is shown again
    // on the new components afterwards.
    MorphTarget* target = GetCurrentMorphTarget();
    DeselectAll();
    SetCurrentMorphTarget(nullptr);
    for (int i = 0; i < count; i++) {
        ComRec* old = list[i];
        if (!old) continue;
        // The component's own mesh comes first; only without one is a shape built.
        SimpleSolid* shape = old->mesh ? old->mesh.get() : old->RebuildIfNeeded();
        if (!shape) continue;
        auto* made = new SubDivisionCom;
        made->SetMaterial(old->material, nullptr, false);
        // An unresolved material keeps its name.
        if (!old->material) made->materialName = old->materialName;
        // A clone is needed, as the shape belongs to the old component.
        made->SetMeshPointer(shape->Clone().release());
        made->SetBase(old->GetBase());
        made->SetPivot(old->GetPivot());
        made->CopyMorphTargetsFrom(old);
        made->mirrored = shape->mirrored != 0;
        made->SetLayer(old->layer);
        // Everything taken from old has to be copied before this point.
        DeleteComponent(old);
        AddComponent(made);
        made->Select();
        list[i] = made;
    }
    if (target) SetCurrentMorphTarget(target);
}
