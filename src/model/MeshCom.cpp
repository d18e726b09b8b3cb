/*
 * Implements the mesh component of an object: selecting, editing, mirroring, smoothing and
 * extruding its SimpleSolid, and labelling its lengths, angles and points. Edits change the solid
 * in mesh and usually set rebuild, which Build answers by recomputing the normals. Undo goes
 * mostly through two helpers, one that records after a proven change and one that records
 * beforehand. A second solid, savedMesh, is kept in step for materials, smoothing angle and
 * deselection. During a drag, mesh shows a solid owned by the drag while the component's own waits
 * in meshAside, so mesh must then be released, not deleted.
 */
#include "model/MeshCom.h"

#include "foundation/CommandIds.h"
#include "foundation/OperationProgress.h"

#include "anim/curves/Bezier.h"
#include "draw/TextLabel.h"
#include "model/ComponentDialogs.h"
#include "draw/ViewLabels.h"
#include "draw/EditKxDisplay.h"
#include "model/UndoEditMesh.h"
#include "model/UndoEditPrimitives.h"
#include "draw/ViewProjection.h"
#include "mesh/SimpleSolid.h"
#include "model/ComponentContainer.h"
#include "draw/Material.h"
#include "model/Project.h"
#include "model/UndoList.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>

namespace {

float ClampAngle(float angle) { return std::clamp(angle, 0.0f, 180.0f); }


// Edit protocol B: the copy is taken first and becomes a record only when
// the operation changed something.
template <class Operation>
int WithCopyFirst(MeshCom* component, UndoList* undo, Operation operation)
{
    // Without an undo list no copy is made, and the operation's count is returned unchecked. With
    // one, a count that left the model the same becomes 0, so callers skip their follow-up work
    // too.
    std::unique_ptr<SimpleSolid> copy;
    if (undo && component->mesh) copy = component->mesh->Clone();
    // The operation runs only on an editable component that has a mesh, so the lambdas passed in
    // may use mesh without a test.
    int result = component->IsEditable() && component->mesh ? operation() : 0;
    // A count without a change to the model is no change (degenerate faces).
    if (result >= 1 && copy && component->mesh->SameModelAs(*copy)) result = 0;
    if (result >= 1 && copy) undo->Add(std::make_unique<UndoEditMesh>(component, std::move(copy)));
    return result;
}

// Edit protocol A: the record is made and appended before the change.
template <class Operation>
int WithRecordFirst(MeshCom* component, UndoList* undo, Operation operation)
{
    // The list takes ownership of the record, and this plain pointer is kept to fill in the state
    // after the change. The record stays in the list even when the operation returns 0, so callers
    // test their preconditions before coming here.
    UndoEditMesh* record = nullptr;
    if (undo) {
        auto made = std::make_unique<UndoEditMesh>(component);
        record = made.get();
        undo->Add(std::move(made));
    }
    int result = operation();
    if (record) record->CaptureAfter(component);
    return result;
}

// Formats the magnitude, without sign, in about four significant digits: 0.25 gives "0.2500",
// 12.3456 gives "12.35" and 1234.6 gives "1235". Values up to 0.00005 are shown as "0.0".
std::string FormatLabelNumber(double value)
{
    double v = std::fabs(value);
    char text[64];
    if (v <= 5e-5) return "0.0";
    if (v < 1) std::snprintf(text, sizeof text, "%6.4f", v);
    else if (v <= 1000) std::snprintf(text, sizeof text, "%6.4g", v);
    else std::snprintf(text, sizeof text, "%10.0f", v);
    // The field widths pad short numbers with spaces on the left, which would push the label text
    // off its place.
    const char* start = text;
    while (*start == ' ') start++;
    return start;
}

using RectSelection = int (SimpleSolid::*)(const MeshSelectView&, const Float4x4&, const PixelRect&, bool);

// The mesh placed by the component's base (rotation, then origin) and then
// taken through the view matrix, against the view's rubber band.
int SelectInRect(MeshCom& component, RectSelection selection, ViewProjection* view, const Float4x4& matrix, bool select)
{
    if (component.hidden || !component.mesh || !view) return 0;
    Float4x4 placed;
    component.base.ToMatrix(placed);
    MeshSelectView projection;
    projection.windowMatrix = view->screenMatrix;
    projection.perspective = view->perspective;
    projection.nearDistance = view->nearDistance;
    projection.scale = view->projectionScale;
    int32_t band[4];
    view->GetRubberBandRect(band);
    const PixelRect rect{band[0], band[1], band[2], band[3]};
    // The solid's last argument has the opposite sense of select. The base placement is applied
    // first and the view matrix second.
    return (component.mesh.get()->*selection)(projection, Float4x4::Multiply(placed, matrix), rect, !select);
}

}  // namespace


MeshCom::MeshCom() { kind = SHAPE_MESH; }

MeshCom::~MeshCom()
{
    // A drag still showing its mesh owns that mesh.
    if (meshAside) (void)mesh.release();
}

const char* MeshCom::GetClassName() { return "MeshCom"; }
const char* MeshCom::GetKindName() { return "mesh"; }

void MeshCom::CopyMeshComData(MeshCom* copy) const
{
    // While a drag is shown, the copy takes the component's own mesh from meshAside, not the
    // drag's unfinished one.
    const SimpleSolid* own = meshAside ? meshAside.get() : mesh.get();
    copy->mesh = own ? own->Clone() : nullptr;
    copy->smoothAngle = smoothAngle;
    copy->mirrored = mirrored;
    // Each clone is released because the copy's list takes it over.
    for (auto* r = static_cast<MorphTargetOffsets*>(morphOffsets.first); r; r = r->NextRecord())
        copy->AddMorphTargetOffsets(r->Clone().release());
}

MeshCom* MeshCom::Clone()
{
    auto* copy = new MeshCom;
    CopyCommon(copy);
    CopyMeshComData(copy);
    return copy;
}

void MeshCom::ResolveMaterials(Material* projectMaterials, Material* objectMaterials)
{
    ComRec::ResolveMaterials(projectMaterials, objectMaterials);
    if (savedMesh) savedMesh->ResolveMaterials(projectMaterials, objectMaterials);
}

// Brings the solid up to date with the component's smoothing angle, clamped to 0 to 180, before
// the normals that depend on it are computed. The flag is cleared even when there is no mesh.
void MeshCom::Build()
{
    if (mesh) {
        mesh->smoothingAngle = ClampAngle(smoothAngle);
        mesh->ComputeNormals(false);
    }
    rebuild = 0;
}

// The plain form: it records no undo and leaves rebuild alone, so both are up to the caller.
int MeshCom::ApplyMeshOperation(SSMeshOperation operation, intptr_t a, intptr_t b, intptr_t c)
{
    return mesh && operation ? operation(mesh.get(), a, b, c) : 0;
}

// Runs the operation with an undo step and a possible stop. After a stop the mesh is a different
// object, so plain pointers to the old one taken before the call no longer hold. A finished
// operation does not set rebuild here.
int MeshCom::ApplyMeshOperation(SSMeshOperation operation, intptr_t a, intptr_t b, UndoList* undo,
                                const char* progressText)
{
    if (!mesh || !operation) return 0;
    // Over a large mesh the operation reports progress and may be stopped
    // midway. The record's copy of the mesh before is the one copy taken: it
    // serves Undo, tells whether anything changed, and puts the mesh back on
    // a stop, selection and all, with no undo step.
    ProgressScope progress(progressText ? progressText : "Editing mesh",
                           int64_t{mesh->pointCount} + mesh->edgeCount + mesh->faceCount);
    std::unique_ptr<UndoEditMesh> record;
    // With neither an undo list nor active progress nothing could use the copy, so it is not made.
    if (undo || progress.Active()) record = std::make_unique<UndoEditMesh>(this);
    int result = operation(mesh.get(), a, b, 0);
    if (progress.Cancelled() && record && record->meshBefore) {
        // The selection is put onto the copy while the record still holds it; after the move below
        // the record's pointer is empty.
        if (record->selectionBefore) record->selectionBefore->Apply(*record->meshBefore);
        mesh = std::move(record->meshBefore);
        rebuild = 1;
        return 0;
    }
    // A record made just for a possible stop is dropped here, and the count is returned without
    // the comparison.
    if (!undo) return result;
    // A count without a change to the model is no change (degenerate faces).
    if (record && result >= 1 && record->meshBefore && mesh->SameModelAs(*record->meshBefore)) result = 0;
    if (record && result >= 1) {
        record->CaptureAfter(this);
        undo->Add(std::move(record));
    }
    return result;
}

void MeshCom::SetMaterialName(const char* text)
{
    ComRec::SetMaterialName(text);
    if (savedMesh) {
        // Slot 0 must exist before it can be named. It takes the name as the component stored it,
        // not the argument.
        if (savedMesh->materialCount < 1) savedMesh->ReserveMaterials(0);
        savedMesh->SetMaterialNameN(0, materialName.c_str());
    }
}

void MeshCom::SetMaterial(Material* newMaterial, UndoList* undo, bool keepMesh)
{
    ComRec::SetMaterial(newMaterial, undo, keepMesh);
    if (!keepMesh && savedMesh) savedMesh->SetMaterial(newMaterial);
}

int MeshCom::ScaleSelected(const Float4x4& matrix, UndoList* undo)
{
    // Tested before the helper, which would otherwise add a record for an edit that never happens.
    if (!IsSelectedAndEditable() || !mesh) return 0;
    return WithRecordFirst(this, undo, [&] {
        TransformAboutPivot(matrix);
        mesh->TransformPoints(matrix, true);
        // The box is carried through the same matrix as the points instead of being measured
        // again.
        mesh->TransformBounds(matrix);
        rebuild = 1;
        return 1;
    });
}

int MeshCom::TransformPoints(const Float4x4& matrix, bool allPoints, PointTransform* hook, UndoList* undo)
{
    int moved = WithCopyFirst(this, undo, [&] { return mesh->TransformPoints(matrix, allPoints, hook); });
    // Done whatever the count says, so the box is current even when the helper reports no change.
    if (mesh) mesh->ComputeBounds();
    if (moved > 0) rebuild = 1;
    return moved;
}

int MeshCom::TransformShape(const Float4x4& matrix, float, float, int, UndoList* undo)
{
    if (!IsSelectedAndEditable() || !mesh) return 0;
    return WithRecordFirst(this, undo, [&] {
        Float4x4 r, rInverse;
        RotationMatrixOf(base.orientation, r);
        r.Inverse(rInverse);
        // The matrix is meant for the object's axes, but the points are stored in the base's. Each
        // point is turned out by the base rotation, transformed, and turned back. With a base
        // turned 90 degrees about Z, a scale along the object's X becomes one along the mesh's own
        // Y. The base itself does not move.
        Float4x4 m = Float4x4::Multiply(Float4x4::Multiply(r, matrix), rInverse);
        mesh->TransformPoints(m, true);
        mesh->ComputeBounds();
        rebuild = 1;
        return 1;
    });
}

bool MeshCom::HasEditablePoints() { return true; }
int MeshCom::TransformPivotOfMesh(const Float4x4& matrix) { return TransformPivot(matrix); }
int MeshCom::TransformBaseOfMesh(const Float4x4& matrix) { return TransformBase(matrix); }

int MeshCom::RecomputeNormals(bool forced)
{
    if (!mesh) return 0;
    // An unselected mesh is skipped unless the caller forces it or its faces have changed state.
    if (!selected && !forced && !mesh->faceStateChanged) return 0;
    mesh->ComputeNormals(false);
    return 1;
}

int MeshCom::MatchMaterialName(Material* candidate, UndoList* undo)
{
    int total = mesh ? mesh->ReplaceMaterialByName(candidate) : 0;
    total += ComRec::MatchMaterialName(candidate, undo);
    if (savedMesh) total += savedMesh->ReplaceMaterialByName(candidate);
    return total;
}

int MeshCom::ReplaceMaterialName(const char* oldName, const char* newName)
{
    int total = 0;
    // A null old name cannot match the component's own name, but the slot renames below still
    // receive it.
    if (oldName && materialName == oldName) {
        SetMaterialName(newName);
        total = 1;
    }
    if (mesh) total += mesh->RenameMaterialSlots(oldName, newName);
    if (savedMesh) total += savedMesh->RenameMaterialSlots(oldName, newName);
    return total;
}

void MeshCom::ReplaceMaterialNames(const MaterialRenames& renames)
{
    if (renames.Empty()) return;
    const auto renamed = [&](const std::string& name) { return renames.Final(name); };
    if (mesh) mesh->RenameMaterialSlots(renamed);
    if (savedMesh) savedMesh->RenameMaterialSlots(renamed);
    // Once the component's own name is renamed, the first slots of both
    // meshes take it and follow it from then on: they end with its last name.
    if (renames.Touches(materialName)) SetMaterialName(renames.Final(materialName)->c_str());
}

int MeshCom::ConvertToMesh(Object*, ComRec** out, bool)
{
    // The component is a mesh already, so there is nothing to convert; the output is cleared to
    // keep callers from reading a stale pointer.
    if (out) *out = nullptr;
    return 0;
}

int MeshCom::DeselectAllPoints()
{
    // The result adds both meshes, so it can be larger than the number of points on show.
    return (mesh ? mesh->DeselectAllPoints() : 0) + (savedMesh ? savedMesh->DeselectAllPoints() : 0);
}
int MeshCom::DeselectAllEdges()
{
    return (mesh ? mesh->DeselectAllEdges() : 0) + (savedMesh ? savedMesh->DeselectAllEdges() : 0);
}
int MeshCom::DeselectAllFaces()
{
    return (mesh ? mesh->DeselectAllFaces() : 0) + (savedMesh ? savedMesh->DeselectAllFaces() : 0);
}

int MeshCom::DeleteSelected(int command, UndoList* undo)
{
    int deleted = WithCopyFirst(this, undo, [&] {
        switch (command) {
        case CMD_FILTER_POINTS: return mesh->DeletePoints(false, false, 0);
        case CMD_FILTER_EDGES: return mesh->DeleteEdges(false, false, 0);
        case CMD_FILTER_FACES: return mesh->DeleteFaces(false, false, 0);
        default: return 0;
        }
    });
    // Normals, box and rebuild are touched only after a real deletion; an unknown command deletes
    // nothing and leaves no record.
    if (deleted > 0) {
        mesh->ComputeNormals(false);
        mesh->ComputeBounds();
        rebuild = 1;
    }
    return deleted;
}

int MeshCom::SelectAll(int command)
{
    if (!mesh) return 0;
    switch (command) {
    case CMD_FILTER_POINTS: return mesh->SelectAllPoints();
    case CMD_FILTER_EDGES: return mesh->SelectAllEdges();
    case CMD_FILTER_FACES: return mesh->SelectAllFaces();
    default: return 0;
    }
}

int MeshCom::CountSelectedPoints()
{
    if (!mesh || !IsEditable()) return 0;
    return mesh->CountSelectedPoints();
}

int MeshCom::AppendMesh(SimpleSolid* other, const Placement& placement)
{
    // Appending a mesh to itself is refused, since the source would grow while it is being read.
    if (!mesh || !other || other == mesh.get()) return 0;
    if (mirrored || mesh->mirrored) return 0;
    // Other mesh -> object space -> this component's space.
    Float4x4 otherRotation, thisInverseRotation, m;
    RotationMatrixOf(placement.orientation, otherRotation);
    RotationMatrixOf(base.orientation.Inverse(), thisInverseRotation);
    // Points are row vectors, with the translation in row 3. The other mesh's points go out by its
    // rotation and origin, then lose this base's origin and rotation. Without rotations, an origin
    // of x = 10 and a base at x = 4 take a point at x = 1 to 11 and then to 7.
    Float4x4 toObject = otherRotation;
    toObject.At(3, 0) += placement.origin.x;
    toObject.At(3, 1) += placement.origin.y;
    toObject.At(3, 2) += placement.origin.z;
    Float4x4 shift;
    shift.At(3, 0) = -base.origin.x;
    shift.At(3, 1) = -base.origin.y;
    shift.At(3, 2) = -base.origin.z;
    m = Float4x4::Multiply(Float4x4::Multiply(toObject, shift), thisInverseRotation);
    int result = mesh->AppendMesh(*other, m);
    // Set even when nothing was appended. No undo is recorded here, so a caller that wants it
    // takes its copy first.
    rebuild = 1;
    return result;
}

int MeshCom::MergePoints(float distance, UndoList* undo)
{
    int merged = WithCopyFirst(this, undo, [&] { return mesh->MergePoints(distance); });
    // The helper has already stored the earlier mesh by now, so the normals and box computed here
    // belong to the merged one.
    if (merged != 0) {
        mesh->ComputeNormals(false);
        mesh->ComputeBounds();
        rebuild = 1;
    }
    return merged;
}

int MeshCom::MovePoints(float dx, float dy, float dz, UndoList* undo)
{
    int moved = WithCopyFirst(this, undo, [&] { return mesh->MovePoints(dx, dy, dz); });
    if (moved != 0) {
        // The box follows the points, as after the other point edits.
        mesh->ComputeNormals(false);
        mesh->ComputeBounds();
        rebuild = 1;
    }
    return moved;
}

int MeshCom::SetEdgeProperties(int value, bool allEdges)
{
    return mesh ? mesh->SetSelectedEdgeProperties(value, allEdges) : 0;
}

int MeshCom::GetEdgeProperties(int* value, bool allEdges)
{
    if (!mesh || !value) return 0;
    return mesh->GetSelectedEdgeProperties(*value, allEdges);
}

int MeshCom::FlipNormals(UndoList* undo, bool selectedFacesOnly)
{
    // Flipping the whole mesh needs the component selected; flipping selected faces does not,
    // because the faces carry their own selection.
    if (!mesh || (!selectedFacesOnly && !selected) || !IsEditable()) return 0;
    // The copy comes first: a mesh whose faces all agree already records nothing.
    return WithCopyFirst(this, undo, [&] {
        rebuild = 1;
        return mesh->FlipFaces(selectedFacesOnly);
    });
}

int MeshCom::FixNormals(UndoList* undo)
{
    if (!mesh || !IsSelectedAndEditable()) return 0;
    // The copy comes first: a mesh whose faces all agree already records nothing.
    return WithCopyFirst(this, undo, [&] {
        rebuild = 1;
        return mesh->FixNormals();
    });
}

int MeshCom::CollectSelectedMesh(SimpleSolid** meshes, ComRec** components, int index)
{
    if (!IsSelectedAndEditable()) return 0;
    // The pointer is lent and may be null, and the component still counts as one. The caller sizes
    // both arrays and advances index by the result.
    meshes[index] = mesh.get();
    components[index] = this;
    return 1;
}

int MeshCom::CollectMesh(SimpleSolid** meshes, ComRec** components, int index)
{
    if (!IsEditable()) return 0;
    meshes[index] = mesh.get();
    components[index] = this;
    return 1;
}

SimpleSolid* MeshCom::GetSavedMesh() { return savedMesh.get(); }

// Replaces the saved mesh with a clone of the other's. If the other component is null or has none,
// this one's is dropped and the result is 0.
int MeshCom::CopySavedMeshFrom(ComRec* other)
{
    SimpleSolid* theirs = other ? other->GetSavedMesh() : nullptr;
    savedMesh = theirs ? theirs->Clone() : nullptr;
    return savedMesh ? 1 : 0;
}

int MeshCom::EditProperties(UndoList* undo)
{
    // The dialog edits the component directly, so the earlier state is taken before it opens. A
    // cancelled dialog discards the record.
    auto record = undo ? std::make_unique<UndoEditMesh>(this) : nullptr;
    if (!theComponentDialogs->EditMesh(this)) return 0;
    if (record) {
        record->CaptureAfter(this);
        // Accepting the dialog without changing anything returns 1 but adds no undo step.
        if (CommonStateChanged(*record) || record->smoothAngleBefore != record->smoothAngleAfter)
            undo->Add(std::move(record));
    }
    return 1;
}

int MeshCom::ProjectTextureCoordinates(const TexGen* generator, Object*, UndoList* undo, int allFaces)
{
    if (!mesh || !generator) return 0;
    // Recorded before the projection because that overwrites the coordinates, and kept even if the
    // projection fails.
    if (undo) undo->Add(std::make_unique<UndoEditSimpleSolid>(this, mesh.get()));
    const bool projected = mesh->ProjectTexCoords(*generator, allFaces != 0);
    // A subdivision surface's smoothed mesh must take the new coordinates.
    if (kind != SHAPE_MESH) rebuild = 1;
    return projected ? 1 : 0;
}

int MeshCom::SelectPointsInRect(ViewProjection* view, const Float4x4& matrix, bool select, Object*)
{
    return SelectInRect(*this, &SimpleSolid::SelectPointsInRect, view, matrix, select);
}

int MeshCom::SelectEdgesInRect(ViewProjection* view, const Float4x4& matrix, bool select, Object*)
{
    return SelectInRect(*this, &SimpleSolid::SelectEdgesInRect, view, matrix, select);
}

int MeshCom::SelectFacesInRect(ViewProjection* view, const Float4x4& matrix, bool select, Object*)
{
    return SelectInRect(*this, &SimpleSolid::SelectFacesInRect, view, matrix, select);
}

// The mesh receives the component's global transform along with the planes, so that it can relate
// its own points to them. Undo and rebuild are left to the caller.
int MeshCom::KnifeCut(int pointA, int pointB, bool selectedOnly, const Plane& cut, const Plane& end1,
                      const Plane& end2)
{
    if (!mesh) return 0;
    Float4x4 placement;
    GetGlobalTransform(placement);
    return mesh->KnifeCut(placement, pointA, pointB, selectedOnly, cut, end1, end2);
}

// Takes ownership of the new mesh and deletes the one held, so it must not be given the mesh
// already held, nor be called while a drag's mesh is on show. The component adopts the name and
// material of slot 0, with defaults where the slot has none; a null mesh leaves both as they were.
void MeshCom::SetMesh(SimpleSolid* newMesh)
{
    mesh.reset(newMesh);
    if (newMesh) {
        const char* slotName = newMesh->GetMaterialNameN(0);
        Material* slotMaterial = newMesh->GetMaterialN(0);
        materialName = slotName ? slotName : kDefaultMaterialName;
        material = slotMaterial ? slotMaterial : theMeshMaterialDefaults.defaultMaterial;
    }
    rebuild = 1;
}

void MeshCom::SetSmoothAngle(float angle)
{
    // Clamped to 0 to 180, so 200 is stored as 180. Both solids get the same value at once, and
    // ReplaceMesh compares the mesh's angle with this one to decide on a rebuild.
    smoothAngle = ClampAngle(angle);
    if (mesh) mesh->smoothingAngle = smoothAngle;
    if (savedMesh) savedMesh->smoothingAngle = smoothAngle;
    rebuild = 1;
}

void MeshCom::RestoreMeshSnapshot(const MeshPropertySnapshot& snapshot)
{
    if (!mesh) return;
    snapshot.Restore(*mesh);
    if (savedMesh) snapshot.Restore(*savedMesh);
    // Restoring can change which materials the slots name, so the slots are resolved again
    // afterwards. Without a project or an owner the matching list is null.
    Material* projectMaterials = CurrentProject ? CurrentProject->globalMaterials : nullptr;
    Material* objectMaterials = owner ? owner->materials : nullptr;
    mesh->ResolveMaterials(projectMaterials, objectMaterials);
    if (savedMesh) savedMesh->ResolveMaterials(projectMaterials, objectMaterials);
}

// Moves the base while the placed shape stays where it is, by giving the points the opposite
// change. When the base goes from x = 0 to x = 5, a point at x = 1 is stored as -4 and still lands
// on 1.
void MeshCom::SetBasePlacementKeepingShape(const Placement& placement)
{
    if (mesh) {
        Float4x4 oldRotation, newInverse;
        RotationMatrixOf(base.orientation, oldRotation);
        RotationMatrixOf(placement.orientation.Inverse(), newInverse);
        Float4x4 shift;
        shift.At(3, 0) = base.origin.x - placement.origin.x;
        shift.At(3, 1) = base.origin.y - placement.origin.y;
        shift.At(3, 2) = base.origin.z - placement.origin.z;
        mesh->TransformPoints(Float4x4::Multiply(Float4x4::Multiply(oldRotation, shift), newInverse), true);
        mesh->ComputeBounds();
    }
    // Assigned last, because the matrices above need the old base.
    base = placement;
    rebuild = 1;
}

MeshCom* MeshCom::BuildMirrorImage(char axis)
{
    // Accepts either case; any letter other than Y or Z mirrors along X.
    int a = (axis == 'Y' || axis == 'y') ? 1 : (axis == 'Z' || axis == 'z') ? 2 : 0;
    float factor[3] = {1, 1, 1};
    factor[a] = -1;
    auto* copy = new MeshCom;
    CopyCommon(copy);
    copy->smoothAngle = smoothAngle;
    if (mesh) {
        copy->mesh = mesh->Clone();
        // A reflection reverses the winding of the faces, so they are flipped to keep their front
        // sides outward.
        copy->mesh->FlipFaces(false);
        Float4x4 mirror;
        mirror.At(0, 0) = factor[0];
        mirror.At(1, 1) = factor[1];
        mirror.At(2, 2) = factor[2];
        copy->mesh->TransformPoints(mirror, true);
        copy->mesh->ComputeBounds();
        copy->mesh->ComputeNormals(false);
    }
    auto mirrorOrigin = [&](Point3 p) { return Point3{p.x * factor[0], p.y * factor[1], p.z * factor[2]}; };
    // A reflected rotation keeps its axis part along the mirror axis and negates the other two.
    // Mirrored in X, a turn of 30 degrees about X stays 30 and one about Y becomes -30. Applied
    // with the mirrored points and origins, this reflects the placed shape exactly.
    auto mirrorOrientation = [&](Quaternion q) {
        return Quaternion{-q.x * factor[0], -q.y * factor[1], -q.z * factor[2], q.w};
    };
    copy->base.origin = mirrorOrigin(base.origin);
    copy->base.orientation = mirrorOrientation(base.orientation);
    copy->pivot.origin = mirrorOrigin(pivot.origin);
    copy->pivot.orientation = mirrorOrientation(pivot.orientation);
    return copy;
}

MeshCom* MeshCom::BuildSmoothed(int steps, float tension)
{
    if (!mesh) return nullptr;
    // The step count is cut to what the face budget allows; if not even one step fits, no
    // component is made.
    steps = mesh->StepsWithinFaceBudget(steps);
    if (steps < 1) return nullptr;
    std::unique_ptr<SimpleSolid> smoothed = mesh->Subdivide(tension);
    for (int i = 1; i < steps && smoothed; i++) smoothed = smoothed->Subdivide(tension);
    if (!smoothed) return nullptr;
    smoothed->ComputeNormals();
    auto* made = new MeshCom();
    CopyCommon(made);
    made->SetName("");
    // SetMesh takes the smoothed solid over and replaces the material copied by CopyCommon with
    // the one in slot 0.
    made->SetMesh(smoothed.release());
    return made;
}

// Grows walls from the open edges of the mesh, in steps along one axis, on a clone that the caller
// receives. A single four-sided face with 2 steps gains 8 points and 8 faces. A closed mesh has no
// open edge and gives null.
MeshCom* MeshCom::BuildExtrusion(char axis, float distance, int steps)
{
    if (!mesh || steps < 1) return nullptr;
    std::vector<int32_t> first, second, uses;
    mesh->BuildEdgeFaceTable(first, second, uses);
    std::vector<int> openEdges;
    // Edge numbers start at 1. An edge used by fewer than two faces is open.
    for (int e = 1; e < mesh->edgeCount; e++)
        if (size_t(e) < uses.size() && uses[size_t(e)] < 2) openEdges.push_back(e);
    if (openEdges.empty()) return nullptr;

    MeshCom* result = Clone();
    SimpleSolid& m = *result->mesh;
    int pointCount = mesh->pointCount;
    // Holds -1 for points away from open edges and 0 for points on them, until the loop below
    // stores the number of each one's first new point.
    std::vector<int32_t> ringStart(size_t(pointCount), -1);
    for (int e : openEdges) {
        int p, q;
        mesh->GetEdgePoints(e, p, q);
        ringStart[size_t(p)] = ringStart[size_t(q)] = 0;
    }
    for (int p = 0; p < pointCount; p++) {
        if (ringStart[size_t(p)] < 0) continue;
        Point3 position;
        mesh->GetPoint(p, position);
        // The new points of p follow one another from here, which ring relies on; nothing else may
        // be added to the clone in between.
        ringStart[size_t(p)] = m.pointCount;
        for (int k = 1; k <= steps; k++) {
            Point3 moved = position;
            // Measured from the original point, so rounding does not add up: distance 10 in 4
            // steps gives 2.5, 5, 7.5 and 10.
            float offset = distance * float(k) / float(steps);
            if (axis == 'X') moved.x += offset;
            else if (axis == 'Y') moved.y += offset;
            else moved.z += offset;
            m.AddPoint(moved);
        }
    }
    // Step 0 is the original point, whose number the clone kept. With a ring start of 20, step 3
    // is point 22.
    auto ring = [&](int p, int k) { return k == 0 ? p : ringStart[size_t(p)] + k - 1; };
    for (int e : openEdges) {
        int a, b;
        mesh->GetEdgePoints(e, a, b);
        for (int k = 0; k < steps; k++) {
            m.OpenFace(0, 0x03);
            m.VertexN(ring(a, k));
            m.VertexN(ring(a, k + 1));
            m.VertexN(ring(b, k + 1));
            m.VertexN(ring(b, k));
            m.CloseFace();
        }
    }
    m.ComputeNormals(false);
    return result;
}

int MeshCom::DissolvePointWithUndo(UndoList* undo, int point)
{
    int result = WithCopyFirst(this, undo, [&] { return mesh->DissolvePoint(point); });
    // Normals are left to Build, which the flag asks for.
    if (result > 0) rebuild = 1;
    return result;
}

int MeshCom::DissolveEdgeWithUndo(UndoList* undo, int signedEdge)
{
    int result = WithCopyFirst(this, undo, [&] { return mesh->DissolveEdge(signedEdge); });
    if (result > 0) rebuild = 1;
    return result;
}

// ---- Labels ----

void MeshCom::DrawLabels(Draw3D* drawer, ViewProjection* view)
{
    if (!mesh) return;
    bool pointSwitch = EditKxDisplay.pointSelection;
    bool edgeSwitch = EditKxDisplay.edgeSelection;
    if (!pointSwitch && !edgeSwitch) return;
    SimpleSolid& m = *mesh;
    Float4x4 global;
    GetGlobalTransform(global);
    auto labelOf = [](const std::string& text, bool highlighted) {
        TextLabel label(text.c_str(), 0);
        if (highlighted) label.SetColor(255, 132, 0);
        else label.SetColor(128, 255, 128);
        return label;
    };

    // Counts the labelled edges meeting at each point and keeps the far ends of the first two. The
    // angle pass uses points with a count of exactly 2, where the angle is unambiguous.
    std::vector<int32_t> neighbourCount(size_t(m.pointCount), 0);
    std::vector<int32_t> neighbours(size_t(m.pointCount) * 2, -1);
    if (edgeSwitch) {
        int count = m.CountSelectedEdges();
        // At least one element, so that the buffer has valid storage when no edge is selected.
        std::vector<int32_t> edges(size_t(std::max(count, 1)));
        count = m.GetSelectedEdges(edges.data(), count);
        for (int i = 0; i < count; i++) {
            int p, q;
            Point3 a, b;
            if (!m.GetEdgePoints(edges[size_t(i)], p, q) || !m.GetEdgeEndPositions(edges[size_t(i)], a, b)) continue;
            float length = (b - a).Length();
            // Such a short edge gets no label and is not counted at its ends, so it cannot give a
            // meaningless angle.
            if (length <= 1e-5f) continue;
            m.SetPointMark(p, true);
            m.SetPointMark(q, true);
            // The selected edge numbers may be signed, while the edge table is indexed by
            // magnitude.
            bool lit = m.edges[size_t(std::abs(edges[size_t(i)]))].flags & EDGE_HIGHLIGHT;
            // The length is measured in the mesh's own space; the transform just places the label.
            DrawLengthLabel(view, drawer, global.TransformPoint(a), global.TransformPoint(b),
                            labelOf(FormatLabelNumber(length), lit));
            for (auto [at, other] : {std::pair{p, q}, std::pair{q, p}}) {
                int& n = neighbourCount[size_t(at)];
                if (n < 2) neighbours[size_t(at) * 2 + size_t(n)] = other;
                n++;
            }
        }
    }
    if (pointSwitch) {
        for (int p = 0; p < m.pointCount; p++) {
            if (!m.IsPointSelected(p)) continue;
            Point3 position;
            m.GetPoint(p, position);
            Point3 placed = global.TransformPoint(position);
            DrawPointLabel(view, drawer, placed,
                           labelOf(FormatPoint3Text(placed), m.GetPointFlags(p) & SP_HIGHLIGHT));
        }
    }
    for (int p = 0; p < m.pointCount; p++) {
        if (neighbourCount[size_t(p)] != 2) continue;
        Point3 at, a, b;
        m.GetPoint(p, at);
        m.GetPoint(neighbours[size_t(p) * 2], a);
        m.GetPoint(neighbours[size_t(p) * 2 + 1], b);
        Point3 u = a - at, v = b - at;
        if (Dot(u, u) > 1e-20f) u = u * (1.0f / std::sqrt(Dot(u, u)));
        if (Dot(v, v) > 1e-20f) v = v * (1.0f / std::sqrt(Dot(v, v)));
        // Rounding can push the product of two unit vectors slightly past 1, where acos gives no
        // number, hence the clamp. Perpendicular edges give 0 and the text "90 Deg".
        double angle = std::acos(std::clamp(double(Dot(u, v)), -1.0, 1.0)) * 57.29578;
        DrawAngleLabel(view, drawer, global.TransformPoint(at), global.TransformPoint(a), global.TransformPoint(b),
                       labelOf(FormatLabelNumber(angle) + " Deg", m.GetPointFlags(p) & SP_HIGHLIGHT));
    }
    // The marks live in the mesh, so those set in the edge pass are removed again; a count above 0
    // identifies exactly those points.
    for (int p = 0; p < m.pointCount; p++)
        if (neighbourCount[size_t(p)] > 0) m.SetPointMark(p, false);
}

// ---- The mesh drag frame ----

SimpleSolid* MeshCom::GetDragMesh() { return IsEditable() ? mesh.get() : nullptr; }

// The slide hook projects the mesh's edges to the screen: it needs where the
// component sits, not the identity.
Float4x4 MeshCom::GetWorldMatrix() const
{
    Float4x4 world;
    GetGlobalTransform(world);
    return world;
}

// Shows a mesh that stays owned by the drag. The first call moves the component's own mesh to
// meshAside, and later calls just swap the one on show. Null ends the drag and puts the own mesh
// back with its earlier rebuild state; outside a drag, null merely asks for a rebuild.
void MeshCom::ShowDragMesh(SimpleSolid* shownMesh)
{
    if (shownMesh) {
        if (meshAside) {
            (void)mesh.release();
        } else {
            meshAside = std::move(mesh);
            // Remembered now because the flag is overwritten just below.
            rebuildAside = rebuild != 0;
        }
        // The pointer is empty by this point, released or moved from, so the reset deletes
        // nothing.
        mesh.reset(shownMesh);
        rebuild = 1;
    } else if (meshAside) {
        (void)mesh.release();
        mesh = std::move(meshAside);
        rebuild = rebuildAside ? 1 : 0;
    } else {
        rebuild = 1;
    }
}

// Installs the new mesh and returns the component's own previous one, ending a drag if there is
// one. The new mesh may be the one on show: mesh lets go of it first, so it never has two owners.
std::unique_ptr<SimpleSolid> MeshCom::ReplaceMesh(std::unique_ptr<SimpleSolid> newMesh)
{
    std::unique_ptr<SimpleSolid> old;
    // The drag's mesh comes finished, its normals made from those of the mesh
    // it was cloned from: remade only when those were pending.
    bool pending = true;
    if (meshAside) {
        (void)mesh.release();
        old = std::move(meshAside);
        pending = rebuildAside;
    } else {
        old = std::move(mesh);
    }
    mesh = std::move(newMesh);
    // After a drag with no rebuild pending and equal smoothing angles the normals are kept.
    // Outside a drag pending stays true, so a rebuild is always requested.
    rebuild = pending || !mesh || mesh->smoothingAngle != smoothAngle ? 1 : 0;
    return old;
}

void MeshCom::SetRebuild() { rebuild = 1; }

// Call it after ReplaceMesh, with the mesh that returned: CaptureAfter reads the component's new
// state, and rebuildAside still holds the flag from before the drag. Without a drag undo list the
// previous mesh is simply destroyed.
void MeshCom::AppendMeshUndo(std::unique_ptr<SimpleSolid> previous)
{
    if (!dragUndoList || !previous) return;
    auto record = std::make_unique<UndoEditMesh>(this, std::move(previous));
    record->rebuildBefore = rebuildAside;
    record->CaptureAfter(this);
    dragUndoList->Add(std::move(record));
}
