// The morph-target side of the mesh component: its offsets records and the
// base mesh set aside while a target is edited or animated.
#include "foundation/Messages.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"

#include <vector>

namespace {

const char* TargetName(void* target) { return target ? static_cast<MorphTarget*>(target)->GetName() : nullptr; }

} // namespace

// Takes ownership of the record whatever the outcome: it is either kept in morphOffsets or
// deleted. After a return of 0 the caller's pointer must not be used.
int MeshCom::AddMorphTargetOffsets(void* record)
{
    auto* r = static_cast<MorphTargetOffsets*>(record);
    if (!r) return 0;
    // The links are cleared first, so that a record which was linked elsewhere brings no stale
    // neighbours along.
    r->next = r->greater = r->smaller = nullptr;
    if (!morphOffsets.Insert(r)) {
        delete r;  // refused: the caller handed it over
        return 0;
    }
    // A record is filed twice, by Insert for finding it by name and in the chain from first that
    // the loops below walk.
    AppendToItemChain(morphOffsets.first, static_cast<NamedItem*>(r));
    return 1;
}

// Starts editing a target: the base moves to savedMesh and mesh becomes a copy with the target
// fully applied. A target not yet known here gets a new record.
int MeshCom::AddMorphTarget(void*, void* target)
{
    const char* name = TargetName(target);
    if (!name) return 0;
    MorphTargetOffsets* record = FindMorphOffsets(name);
    if (!record) {
        AddMorphTargetOffsets(new MorphTargetOffsets(name));
        // Looked up again rather than keeping the new pointer, since a refused record has already
        // been deleted.
        record = FindMorphOffsets(name);
    }
    // Starting again while a base is set aside keeps that base: the shown
    // mesh is only a copy of it.
    if (!savedMesh) savedMesh = std::move(mesh);
    if (!savedMesh) return 0;
    // Cloning from the base, not from the shown mesh, keeps the shape of a previously shown target
    // out of this one.
    mesh = savedMesh->Clone();
    if (record) record->ApplyToMesh(mesh.get(), 1.0f);
    rebuild = 1;
    return 1;
}

// Stores the difference between the base and the edited mesh in the target's record, then brings
// the base back. If the record is missing, the edit is lost with a message, but the base is still
// restored and 1 returned.
int MeshCom::EndEditMorphTarget(void*, void* target)
{
    // Without a base set aside the mesh is the base itself: leave it alone.
    if (!savedMesh) return 0;
    const char* name = TargetName(target);
    if (MorphTargetOffsets* record = FindMorphOffsets(name))
        record->ComputeFromMeshes(savedMesh.get(), mesh.get());
    else
        ShowMessage2("Can't locate morph target data:", name ? name : "");
    // The move also empties savedMesh, which is how the other methods tell that no base is set
    // aside.
    mesh = std::move(savedMesh);
    rebuild = 1;
    return 1;
}

// Returns 0 when the old name is unknown and also when morphOffsets turns the new name down.
int MeshCom::RenameMorphTarget(void*, void* rename)
{
    auto* r = static_cast<MorphTargetRename*>(rename);
    if (!r) return 0;
    MorphTargetOffsets* record = FindMorphOffsets(r->oldName);
    if (!record) return 0;
    return morphOffsets.Rename(record, r->newName) ? 1 : 0;
}

int MeshCom::DeleteMorphTarget(void*, void* name)
{
    MorphTargetOffsets* record = FindMorphOffsets(static_cast<const char*>(name));
    if (!record) return 0;
    // The record has to leave both the chain and morphOffsets before it is deleted, or one of them
    // would keep a dangling pointer.
    record->RemoveFromList(&morphOffsets.first);
    morphOffsets.Remove(record);
    delete record;
    rebuild = 1;
    return 1;
}

int MeshCom::UsesMorphTargetName(void*, void* name)
{
    return FindMorphOffsets(static_cast<const char*>(name)) ? 1 : 0;
}

// Prepares for animation: mesh stays in place and a copy is set aside, the reverse of
// AddMorphTarget. An earlier saved copy is dropped even when this returns 0.
int MeshCom::BeginEditMorphTarget()
{
    savedMesh.reset();
    if (!morphOffsets.first || !mesh) return 0;
    savedMesh = mesh->Clone();
    return 1;
}

int MeshCom::ApplyMorphTarget(void*, void* weighted)
{
    auto* w = static_cast<MorphTargetWeight*>(weighted);
    MorphTargetOffsets* record = w ? FindMorphOffsets(w->name) : nullptr;
    if (!record) return 0;
    const int result = record->ApplyToMesh(mesh.get(), w->weight);
    // Tells the next ClearMorphTargetOffsets that the points have moved and need restoring.
    morphApplied = true;
    return result;
}

// Returns the total number of offsets in all records, whether or not any point had to be put back;
// 0 means there is nothing to morph.
int MeshCom::ClearMorphTargetOffsets()
{
    int total = 0;
    for (auto* r = static_cast<MorphTargetOffsets*>(morphOffsets.first); r; r = r->NextRecord()) total += r->count;
    if (total == 0) return 0;
    if (!savedMesh || !mesh) {
        ShowMessage2("No savedSObject in MeshCom::ClearMorphTargetOffsets()", GetName());
        return total;
    }
    // Points are restored by number, so mesh and savedMesh must hold the same points in the same
    // order. A frame in which no target was applied skips the copying.
    if (morphApplied) {
        // Point by point, so that per-frame animation allocates nothing.
        for (int i = 0; i < savedMesh->pointCount; i++) mesh->SetPoint(i, savedMesh->points[i]);
        rebuild = 1;
        morphApplied = false;
    }
    return total;
}

int MeshCom::CopyMorphTarget(void*, void* copy)
{
    auto* c = static_cast<MorphTargetCopy*>(copy);
    if (!c || !c->destination || !c->source) return 0;
    MorphTargetOffsets* source = FindMorphOffsets(c->source->GetName());
    if (!source) return 0;
    MorphTargetOffsets* destination = FindMorphOffsets(c->destination->GetName());
    if (!destination) {
        AddMorphTargetOffsets(new MorphTargetOffsets(c->destination->GetName()));
        destination = FindMorphOffsets(c->destination->GetName());
    }
    // When both names lead to the same record nothing is copied and its present count is returned.
    if (!destination || destination == source) return destination ? destination->count : 0;
    return destination->CopyFrom(source);
}

void* MeshCom::GetMorphTargetOffsets() { return morphOffsets.first; }

// Returns how many records were offered, including those refused. Copying from itself is ruled out
// because the loop would be adding to the chain it walks.
int MeshCom::CopyMorphTargetsFrom(ComRec* other)
{
    if (!other || other == this) return 0;
    int offered = 0;
    for (auto* r = static_cast<MorphTargetOffsets*>(other->GetMorphTargetOffsets()); r; r = r->NextRecord()) {
        // release hands the clone over to AddMorphTargetOffsets, which deletes it if it is
        // refused.
        AddMorphTargetOffsets(r->Clone().release());
        offered++;
    }
    return offered;
}

// Adds a target to the tree for each record name it lacks and returns how many were new, so a
// second call with the same tree adds none.
int MeshCom::CollectMorphTargetNames(void*, void* tree)
{
    auto* targets = static_cast<MorphTargetTree*>(tree);
    if (!targets) return 0;
    int created = 0;
    for (auto* r = static_cast<MorphTargetOffsets*>(morphOffsets.first); r; r = r->NextRecord()) {
        if (targets->Find(r->GetName())) continue;
        auto* target = new MorphTarget(r->GetName());
        targets->Insert(target);
        AppendToItemChain(targets->first, static_cast<NamedItem*>(target));
        created++;
    }
    return created;
}

// While a base is set aside the change is repeated on it; otherwise the old materials would return
// with the base when editing ends.
int MeshCom::SetSelectedFacesMaterial(Material* newMaterial, UndoList* undo)
{
    const int changed = ComRec::SetSelectedFacesMaterial(newMaterial, undo);
    if (changed == 0 || !savedMesh || !mesh) return changed;
    // Faces are matched by number. The base's own selection is cleared first, so that only faces
    // selected in the shown mesh are changed, and cleared again afterwards.
    savedMesh->DeselectAllFaces();
    for (int f = 0; f < mesh->faceCount && f < savedMesh->faceCount; f++)
        if (mesh->IsFaceSelected(f)) savedMesh->SetFaceSelected(f, true);
    savedMesh->SetSelectedFacesMaterial(newMaterial);
    savedMesh->DeselectAllFaces();
    return changed;
}
