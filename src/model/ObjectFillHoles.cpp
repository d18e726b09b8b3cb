// Filling the holes of every editable mesh.
#include "model/Object.h"

#include "edit/UndoEditMesh.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"

#include <memory>
#include <vector>

int Object::FillHoles()
{
    UndoList* undo = GetActiveUndoList();
    std::vector<SimpleSolid*> meshes;
    std::vector<ComRec*> components;
    CollectEditableMeshes(meshes, components);
    int count = 0;
    for (size_t i = 0; i < meshes.size(); i++) {
        SimpleSolid* mesh = meshes[i];
        ComRec* component = components[i];
        std::unique_ptr<SimpleSolid> copy = undo ? mesh->Clone() : nullptr;
        const int facesBefore = mesh->faceCount;
        mesh->FillHoles();
        if (mesh->faceCount == facesBefore) continue;
        mesh->ComputeNormals(false);
        mesh->FixNormals();
        component->rebuild = 1;
        auto* meshComponent = dynamic_cast<MeshCom*>(component);
        if (undo && meshComponent) undo->Add(std::make_unique<UndoEditMesh>(meshComponent, std::move(copy)));
        count++;
    }
    return count;
}
