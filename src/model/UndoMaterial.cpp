/*
 * Undoes and redoes adding, deleting and editing materials, either in the project's global list or
 * in the current object or figure. Add and delete share one record type that holds a copy of the
 * material and a flag telling which direction removes it. An edit record holds copies from both
 * sides and applies one over the other, finding the material by name. Project changes with wider
 * effects, redraws and pane notices go through theMaterialUndoServices.
 */
#include "model/UndoMaterial.h"

#include "model/EditableScreen.h"
#include "draw/Material.h"
#include "model/Project.h"

#include <string>

Installed<MaterialUndoServices> theMaterialUndoServices;

void MaterialUndoServices::ResolveMaterials(Project* project) { project->ResolveMaterials(); }

void MaterialUndoServices::RenameGlobalMaterial(Project* project, const char* oldName, const char* newName)
{
    project->RenameGlobalMaterial(oldName, newName);
}

void MaterialUndoServices::UpdateEditedScreenMaterial(Project* project, Material* material, int32_t ownerKind)
{
    // Callers pass on the result of a lookup by name, which may be null; then there is nothing to
    // update.
    if (material) project->UpdateEditedScreenMaterial(material, ownerKind);
}

void MaterialUndoServices::SetModelingClay(Project* project, Material* clay)
{
    (void)clay;
    // The clay passed in is not needed here, since the project selects it by itself.
    project->SelectClayMaterial();
}

namespace {

// The owner kinds are the project's editor modes.
static_assert(kMaterialOwnerObject == EDITOR_OBJECT && kMaterialOwnerFigure == EDITOR_FIGURE);

void ResolveProjectMaterials(Project* project)
{
    if (!project) return;
    theMaterialUndoServices->ResolveMaterials(project);
}

void RenameGlobal(Project* project, const char* oldName, const char* newName)
{
    theMaterialUndoServices->RenameGlobalMaterial(project, oldName, newName);
}

void Notify(int32_t parameter)
{
    theMaterialUndoServices->NotifyMaterialPane(parameter);
}

void RedrawAll()
{
    theMaterialUndoServices->DrawGraphicsWindows();
    theMaterialUndoServices->DrawMaterialWindow();
}

// Gives null without a project, for an unknown owner kind, or when the project has no current
// object or figure, so callers must check the result.
EditableScreen* OwnerOf(Project* project, int32_t ownerKind)
{
    if (!project) return nullptr;
    if (ownerKind == kMaterialOwnerObject) return project->currentObject;
    if (ownerKind == kMaterialOwnerFigure) return project->currentFigure;
    return nullptr;
}

// Null yields a default material, so the records can dereference their copies without a check.
std::unique_ptr<Material> CopyOf(const Material* m) { return m ? m->Clone() : std::make_unique<Material>(); }

} // namespace

// ---- Add and delete ----

UndoMaterialListChange::UndoMaterialListChange(const Material* material, int32_t l, int32_t kind,
                                               bool redoRemovesIt)
    : saved(CopyOf(material)), local(l), ownerKind(kind), redoRemoves(redoRemovesIt)
{
}

UndoMaterialListChange::~UndoMaterialListChange() = default;

void UndoMaterialListChange::RemoveFromList(Project* project)
{
    if (!project) return;
    const std::string name = saved->name;
    if (!local) {
        RemoveMaterialFromList(project->globalMaterials, name.c_str());
        ResolveProjectMaterials(project);
        // Bit 0x10000 marks the global list, as in PutBack. The low 16 bits are all set instead of
        // carrying a list position.
        Notify(0x1FFFF);
        return;
    }
    if (EditableScreen* owner = OwnerOf(project, ownerKind)) {
        owner->RemoveMaterial(name.c_str());
        ResolveProjectMaterials(project);
        RedrawAll();
    }
    // Sent even when no owner was found and nothing was removed.
    Notify(0xFFFF);
}

void UndoMaterialListChange::PutBack(Project* project)
{
    if (!project) return;
    if (!local) {
        // A clone goes in and the record keeps its own copy, so the material can be removed and
        // put back any number of times. release hands the clone over to the list.
        const int p = AddMaterialToList(project->globalMaterials, saved->Clone().release());
        ResolveProjectMaterials(project);
        RedrawAll();
        // The position shares the number with the global bit: position 5 is sent as 0x10005.
        Notify(p | 0x10000);
        return;
    }
    EditableScreen* owner = OwnerOf(project, ownerKind);
    if (!owner) {
        Notify(-1);
        return;
    }
    const int32_t p = owner->AddMaterial(saved->Clone());
    // References are resolved after the list has changed and before the redraw, so that the
    // windows are drawn with the restored material.
    ResolveProjectMaterials(project);
    RedrawAll();
    Notify(p);
}

void UndoMaterialListChange::Move(bool remove, Project* project)
{
    if (remove) RemoveFromList(project);
    else PutBack(project);
}

int32_t UndoMaterialListChange::Undo(Project* project)
{
    // Undo moves in the direction opposite to redo. For an added material redoRemoves is false, so
    // Undo removes it and Redo puts it back; for a deleted one it is the other way round.
    Move(!redoRemoves, project);
    undone = 1;
    return 1;
}

int32_t UndoMaterialListChange::Redo(Project* project)
{
    Move(redoRemoves, project);
    undone = 0;
    return 1;
}

UndoAddMaterial::UndoAddMaterial(const Material* added, int32_t l, int32_t kind, int32_t p)
    : UndoMaterialListChange(added, l, kind, false), position(p)
{
    size = 672;
}

UndoDeleteMaterial::UndoDeleteMaterial(const Material* deleted, int32_t l, int32_t kind)
    : UndoMaterialListChange(deleted, l, kind, true)
{
    size = 668;
}

// ---- Edit ----

UndoEditMaterial::UndoEditMaterial(const Material* before, const Material* after, bool renamed, bool isLocal,
                                   int32_t kind, int32_t p)
    : materialBefore(CopyOf(before)), materialAfter(CopyOf(after)), local(isLocal ? 1 : 0),
      nameChanged(renamed ? 1 : 0), ownerKind(kind), position(p)
{
    size = 144;
}

UndoEditMaterial::~UndoEditMaterial() = default;

// from describes the material as it stands now and to the state wanted. Lookups before the rename
// use from's name, those after it use to's name.
void UndoEditMaterial::Apply(Project* project, const Material& from, const Material& to)
{
    if (!project) return;
    if (!local) {
        // Surfaces are copied before the rename, while the list still knows the material by its
        // old name.
        if (Material* m = FindMaterialByName(project->globalMaterials, from.name.c_str())) m->CopySurfaces(to);
        if (nameChanged) RenameGlobal(project, from.name.c_str(), to.name.c_str());
        // The drawing clay follows an edit of "clay".
        theMaterialUndoServices->SetModelingClay(project, FindMaterialByName(project->globalMaterials, "clay"));
        Notify(position | 0x10000);
        return;
    }
    // The edited screen may be absent; m is then null and no surfaces are copied.
    Material* m = project->editedScreen ? project->editedScreen->FindMaterial(from.name.c_str()) : nullptr;
    if (m) m->CopySurfaces(to);
    EditableScreen* owner = OwnerOf(project, ownerKind);
    if (nameChanged && owner) owner->RenameMaterial(from.name.c_str(), to.name.c_str());
    // The owner has been renamed by now, so it is searched by the new name. Without an owner, the
    // edited screen's material stands in.
    Material* current = owner ? owner->FindMaterial(to.name.c_str()) : m;
    theMaterialUndoServices->UpdateEditedScreenMaterial(project, current, ownerKind);
    Notify(position);
}

int32_t UndoEditMaterial::Undo(Project* project)
{
    // After an edit that renamed "red" to "blue", this finds "blue", copies the surfaces of "red"
    // into it and renames it back to "red".
    Apply(project, *materialAfter, *materialBefore);
    undone = 1;
    return 1;
}

int32_t UndoEditMaterial::Redo(Project* project)
{
    Apply(project, *materialBefore, *materialAfter);
    undone = 0;
    return 1;
}
