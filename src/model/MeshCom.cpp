#include "model/MeshCom.h"

#include "mesh/SimpleSolid.h"
#include "model/ComponentContainer.h"
#include "model/Material.h"
#include "model/Project.h"

MeshCom::MeshCom() { kind = SHAPE_MESH; }

const char* MeshCom::GetClassName() { return "MeshCom"; }
const char* MeshCom::GetKindName() { return "mesh"; }

MeshCom* MeshCom::Clone()
{
    auto* copy = new MeshCom;
    CopyCommon(copy);
    if (mesh) copy->mesh = mesh->Clone();
    copy->smoothAngle = smoothAngle;
    return copy;
}

void MeshCom::Build() { rebuild = 0; }

int MeshCom::ConvertToMesh(Object*, ComRec** out, bool)
{
    if (out) *out = nullptr;
    return 0;
}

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

void MeshCom::RestoreMeshSnapshot(const MeshPropertySnapshot& snapshot)
{
    if (!mesh) return;
    snapshot.Restore(*mesh);
    mesh->ResolveMaterials(CurrentProject ? CurrentProject->globalMaterials : nullptr,
                           owner ? owner->materials : nullptr);
}
