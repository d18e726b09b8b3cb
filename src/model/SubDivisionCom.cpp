#include "model/SubDivisionCom.h"

#include "edit/UndoEditMesh.h"
#include "mesh/SimpleSolid.h"
#include "model/UndoList.h"

#include <algorithm>

bool theRenderingFlag = false;

namespace {

// The record made before the change, completed after it.
template <class Operation>
int WithSubDivisionRecord(SubDivisionCom* component, UndoList* undo, Operation operation)
{
    UndoEditSubDivision* record = nullptr;
    if (undo) {
        auto made = std::make_unique<UndoEditSubDivision>(component);
        record = made.get();
        undo->Add(std::move(made));
    }
    int result = operation();
    component->rebuild = 1;
    if (record) record->UndoEditComRec::CaptureAfter(component);
    if (record) {
        record->smoothAngleAfter = component->smoothAngle;
        record->workingLevelAfter = component->workingLevel;
        record->renderLevelAfter = component->renderLevel;
    }
    return result;
}

}  // namespace

SubDivisionCom::SubDivisionCom() { kind = SHAPE_SUBDIVISION; }
SubDivisionCom::~SubDivisionCom() = default;

const char* SubDivisionCom::GetClassName() { return "SubDivisionCom"; }
const char* SubDivisionCom::GetKindName() { return "subdivision"; }

SubDivisionCom* SubDivisionCom::Clone()
{
    auto* copy = new SubDivisionCom;
    CopyCommon(copy);
    CopyMeshComData(copy);
    copy->workingLevel = workingLevel;
    copy->renderLevel = renderLevel;
    copy->rebuild = 1;
    return copy;
}

void SubDivisionCom::ResolveMaterials(Material* projectMaterials, Material* objectMaterials)
{
    MeshCom::ResolveMaterials(projectMaterials, objectMaterials);
    if (subdivided) subdivided->ResolveMaterials(projectMaterials, objectMaterials);
}

void SubDivisionCom::Build()
{
    int level = theRenderingFlag ? renderLevel : workingLevel;
    std::unique_ptr<SimpleSolid> built;
    if (mesh) {
        if (level >= 1) {
            built = mesh->Subdivide(0.0f);
            for (int step = 1; step < level && built; step++) built = built->Subdivide(0.0f);
            if (built) {
                built->smoothingAngle = std::clamp(smoothAngle, 0.0f, 180.0f);
                built->ComputeNormals(false);
                built->ShrinkToFit();
            }
        } else {
            built = mesh->Clone();
        }
    }
    subdivided = std::move(built);
    rebuild = 0;
}

int SubDivisionCom::GetBoundsUnderMatrix(float box[6], const Float4x4* matrix, bool skipHidden, bool onlySelected,
                                         bool useControl)
{
    if (!subdivided) return 0;
    if (skipHidden && (hidden || layerHidden)) return 0;
    if (onlySelected && !selected) return 0;
    SimpleSolid* source = useControl && mesh ? mesh.get() : subdivided.get();
    Float4x4 identity;
    source->BoundsUnderMatrix(box, matrix ? *matrix : identity, false);
    return 1;
}

int SubDivisionCom::UpdateBounds()
{
    if (rebuild) Build();
    if (!subdivided) return 0;
    subdivided->ComputeBounds();
    return 1;
}

bool SubDivisionCom::GetMeshBounds(float box[6])
{
    if (!subdivided) return false;
    box[0] = subdivided->boundsMin.x;
    box[1] = subdivided->boundsMin.y;
    box[2] = subdivided->boundsMin.z;
    box[3] = subdivided->boundsMax.x;
    box[4] = subdivided->boundsMax.y;
    box[5] = subdivided->boundsMax.z;
    return true;
}

int SubDivisionCom::ApplyMeshOperation(SSMeshOperation operation, intptr_t a, intptr_t b, UndoList* undo)
{
    int total = subdivided && operation ? operation(subdivided.get(), a, b, 0) : 0;
    total += MeshCom::ApplyMeshOperation(operation, a, b, undo);
    rebuild = 1;
    return total;
}

SimpleSolid* SubDivisionCom::RebuildIfNeeded()
{
    if (rebuild) Build();
    return subdivided.get();
}

void SubDivisionCom::SetMeshPointer(SimpleSolid* newMesh)
{
    ComRec::SetMeshPointer(newMesh);
    rebuild = 1;
}

void SubDivisionCom::SetMaterialName(const char* text)
{
    MeshCom::SetMaterialName(text);
    if (subdivided) {
        if (subdivided->materialCount < 1) subdivided->ReserveMaterials(0);
        subdivided->SetMaterialNameN(0, materialName.c_str());
    }
}

void SubDivisionCom::SetMaterial(Material* newMaterial, UndoList* undo, bool keepMesh)
{
    MeshCom::SetMaterial(newMaterial, undo, keepMesh);
    if (subdivided && !keepMesh) subdivided->SetMaterial(newMaterial);
}

int SubDivisionCom::ScaleSelected(const Float4x4& matrix, UndoList* undo)
{
    if (!IsSelectedAndEditable() || !mesh) return 0;
    return WithSubDivisionRecord(this, undo, [&] {
        TransformAboutPivot(matrix);
        mesh->TransformPoints(matrix, true);
        mesh->TransformBounds(matrix);
        return 1;
    });
}

int SubDivisionCom::TransformPoints(const Float4x4& matrix, bool allPoints, PointTransform*, UndoList* undo)
{
    if (hidden || !mesh) return 0;
    int moved = WithSubDivisionRecord(this, undo, [&] { return mesh->TransformPoints(matrix, allPoints); });
    mesh->ComputeBounds();
    return moved;
}

int SubDivisionCom::TransformShape(const Float4x4& matrix, float, float, int, UndoList* undo)
{
    if (!IsSelectedAndEditable() || !mesh) return 0;
    return WithSubDivisionRecord(this, undo, [&] {
        Float4x4 r, rInverse;
        RotationMatrixOf(base.orientation, r);
        r.Inverse(rInverse);
        mesh->TransformPoints(Float4x4::Multiply(Float4x4::Multiply(r, matrix), rInverse), true);
        mesh->ComputeBounds();
        TransformAboutPivot(matrix);
        return 1;
    });
}

int SubDivisionCom::ConvertToMesh(Object*, ComRec** out, bool force)
{
    if (out) *out = nullptr;
    if (!force && !IsSelectedAndEditable()) return 0;
    if (!subdivided || rebuild) Build();
    if (!subdivided || !out) return 0;
    auto* result = new MeshCom;
    if (material) result->material = material;
    result->materialName = materialName;
    subdivided->ShowAllEdges();
    result->SetMesh(subdivided.release());
    if (material) result->material = material;
    result->base = base;
    result->Select();
    result->UpdateBounds();
    result->layer = std::clamp(layer, 0, 7);
    rebuild = 1;
    *out = result;
    return 1;
}

int SubDivisionCom::CheckRenderRebuild(void*, void*)
{
    if (workingLevel == renderLevel) return 0;
    rebuild = 1;
    return 1;
}

void SubDivisionCom::SetMirrored(bool on, UndoList* undo)
{
    MeshCom::SetMirrored(on, undo);
    rebuild = 1;
}

void SubDivisionCom::SetWorkingLevel(int level)
{
    if (level < 0 || level == workingLevel) return;
    workingLevel = level;
    rebuild = 1;
}

void SubDivisionCom::SetRenderLevel(int level)
{
    if (level < 1 || level == renderLevel) return;
    renderLevel = level;
    rebuild = 1;
}
