// MeshCom: the editable mesh component (kind 3). Its mesh is the shape itself
// rather than built from parameters.
#pragma once

#include "model/ComRec.h"

class MeshPropertySnapshot;

class MeshCom : public ThreeDCom {
public:
    MeshCom();

    const char* GetClassName() override;
    const char* GetKindName() override;
    MeshCom* Clone() override;
    // The mesh is already there; the rebuild flag only clears.
    void Build() override;
    // A mesh is already a mesh: no new component.
    int ConvertToMesh(Object* object, ComRec** out, bool force) override;

    // Takes the mesh (null frees it); the component's material follows the
    // mesh's slot 0. Sets the rebuild flag.
    void SetMesh(SimpleSolid* newMesh);
    // Writes the snapshot back into the mesh and resolves the slot names
    // again against the current project's and the object's materials.
    void RestoreMeshSnapshot(const MeshPropertySnapshot& snapshot);

    float smoothAngle = 45.0f;
};
