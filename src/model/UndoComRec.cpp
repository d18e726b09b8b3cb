/*
 * Holds both sides of a component edit and writes one of them back on request. The property
 * records fill both sides from the component at construction, have the after side overwritten by
 * CaptureAfter, and send Undo and Redo through one shared Restore that differs only in its
 * arguments. The mesh record instead trades its stored mesh with the component's, so its two
 * directions have to alternate. The component is kept as a raw pointer and must still exist
 * whenever a record is replayed.
 */
#include "model/UndoComRec.h"

#include "mesh/SimpleSolid.h"
#include "model/ComponentContainer.h"
#include "model/Project.h"
#include "mesh/TexGen.h"


int32_t EstimateMeshBytes(const SimpleSolid* mesh)
{
    if (!mesh) return 0;
    // With 8 points and no edges, faces or other arrays this gives 176 + 104 = 280 bytes, and
    // mirrorPoints would add 32 more.
    int32_t bytes = 176 + 13 * mesh->pointCount;
    if (mesh->mirrorPoints) bytes += 4 * mesh->pointCount;
    bytes += 12 * mesh->edgeCount + 40 * mesh->faceCount + 4 * mesh->indexCount;
    bytes += 12 * mesh->normalCount + 12 * mesh->binormalCount + 8 * mesh->texCoordCount;
    bytes += 636 * mesh->materialCount;
    return bytes;
}

void ResolveComponentMaterials(ComRec* component, Project* project)
{
    if (!component) return;
    // A component without an owner, or a call without a project, passes null for that material
    // list.
    Material* objectMaterials = component->owner ? component->owner->materials : nullptr;
    component->ResolveMaterials(project ? project->globalMaterials : nullptr, objectMaterials);
}

// ---- UndoEditComRec ----

UndoEditComRec::UndoEditComRec(ComRec* c) : component(c)
{
    baseBefore = baseAfter = c->GetBase();
    pivotBefore = pivotAfter = c->GetPivot();
    layerBefore = layerAfter = c->layer;
    materialNameBefore = materialNameAfter = c->materialName;
    // Both names are equal at this point, so a 5-character name counts twice and gives 158.
    // CaptureAfter leaves this figure as it is, even when it drops the names.
    size = 148 + static_cast<int32_t>(materialNameBefore->size() + materialNameAfter->size());
}

void UndoEditComRec::CaptureAfter(ComRec* c)
{
    baseAfter = c->GetBase();
    pivotAfter = c->GetPivot();
    layerAfter = c->layer;
    if (materialNameBefore && c->materialName != *materialNameBefore) {
        materialNameAfter = c->materialName;
    } else {
        // Both names go together because Restore looks only at the one it is handed; an empty
        // optional tells it to skip the material in either direction.
        materialNameBefore.reset();
        materialNameAfter.reset();
    }
}

void UndoEditComRec::Restore(const Placement& basePlacement, const Placement& pivotPlacement, int32_t layerIndex,
                             const std::optional<std::string>& materialName, Project* project)
{
    component->SetBase(basePlacement);
    component->SetPivot(pivotPlacement);
    component->SetLayer(layerIndex);
    component->Select();
    component->UpdateBounds();
    if (materialName) {
        // The name has to be in place before the materials are resolved, since the lookup goes by
        // it.
        component->SetMaterialName(materialName->c_str());
        ResolveComponentMaterials(component, project);
    }
}

int32_t UndoEditComRec::Undo(Project* project)
{
    Restore(baseBefore, pivotBefore, layerBefore, materialNameBefore, project);
    return 1;
}

int32_t UndoEditComRec::Redo(Project* project)
{
    Restore(baseAfter, pivotAfter, layerAfter, materialNameAfter, project);
    return 1;
}

// Overwrites the size the base constructor computed, so the name lengths no longer count, although
// the names themselves are still recorded.
UndoEditGroupCom::UndoEditGroupCom(ComRec* group) : UndoEditComRec(group) { size = 148; }

// ---- UndoSetComProperties ----

UndoSetComProperties::UndoSetComProperties(ComRec* c) : component(c)
{
    baseOriginBefore = baseOriginAfter = c->base.origin;
    baseOrientationBefore = baseOrientationAfter = c->base.orientation;
    scaleBefore = scaleAfter = c->GetScale();
    pivotBefore = pivotAfter = c->GetPivot();
    size = 140;
}

void UndoSetComProperties::CaptureAfter(ComRec* c)
{
    baseOriginAfter = c->base.origin;
    baseOrientationAfter = c->base.orientation;
    scaleAfter = c->GetScale();
    pivotAfter = c->GetPivot();
}

void UndoSetComProperties::Restore(const Point3& origin, const Quaternion& orientation, float scale,
                                   const Placement& pivotPlacement)
{
    // Origin and orientation are written straight into base rather than through SetBase, so the
    // rebuild flag is raised here by hand. PlacementRestored comes last, when scale and pivot are
    // back as well.
    component->base.origin = origin;
    component->rebuild = 1;
    component->base.orientation = orientation;
    component->SetScale(scale);
    component->SetPivot(pivotPlacement);
    component->Select();
    component->PlacementRestored();
}

int32_t UndoSetComProperties::Undo(Project*)
{
    Restore(baseOriginBefore, baseOrientationBefore, scaleBefore, pivotBefore);
    return 1;
}

int32_t UndoSetComProperties::Redo(Project*)
{
    Restore(baseOriginAfter, baseOrientationAfter, scaleAfter, pivotAfter);
    return 1;
}

// ---- UndoEditSimpleSolid ----

UndoEditSimpleSolid::UndoEditSimpleSolid(ComRec* c, const SimpleSolid* mesh) : component(c)
{
    // Without a mesh meshBefore stays empty and the size is just 28.
    if (mesh) meshBefore = mesh->Clone();
    size = 28 + EstimateMeshBytes(meshBefore.get());
}

// The first Undo is what fills meshAfter, so Redo has a mesh to install only after it. Each
// direction empties the pointer it installs from.
int32_t UndoEditSimpleSolid::Undo(Project*)
{
    SimpleSolid* current = component->mesh.get();
    component->SetMeshPointer(meshBefore.release());
    meshAfter.reset(current);
    component->Select();
    return 1;
}

int32_t UndoEditSimpleSolid::Redo(Project*)
{
    SimpleSolid* current = component->mesh.get();
    component->SetMeshPointer(meshAfter.release());
    meshBefore.reset(current);
    component->Select();
    return 1;
}

// ---- UndoEditTexGen ----

UndoEditTexGen::UndoEditTexGen(ComRec* c, const TexGen* before, const TexGen* after) : component(c)
{
    if (before) texGenBefore = std::make_unique<TexGen>(*before);
    if (after) texGenAfter = std::make_unique<TexGen>(*after);
    size = 28;
}

UndoEditTexGen::~UndoEditTexGen() = default;

int32_t UndoEditTexGen::Undo(Project*)
{
    // The record lends its copy with get and keeps owning it, so the same record can be replayed
    // repeatedly. An absent generator is passed as null.
    component->SetTexGen(texGenBefore.get());
    return 1;
}

int32_t UndoEditTexGen::Redo(Project*)
{
    component->SetTexGen(texGenAfter.get());
    return 1;
}
