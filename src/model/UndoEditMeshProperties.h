// The editable properties of a mesh component's mesh (slot names, smoothing
// angle, point, edge and face flags, face materials) before and after, with
// the common component state.
#pragma once

#include "model/UndoComRec.h"

#include <memory>

class MeshPropertySnapshot;

class UndoEditMeshProperties : public UndoEditComRec {
public:
    // Size 196 + 4 × (points + edges + 2 × faces) of the snapshot before.
    explicit UndoEditMeshProperties(ComRec* component);
    ~UndoEditMeshProperties() override;

    const char* GetName() const override { return "Edit Mesh Properties"; }
    // Adds 40 + 4 × (points + edges + 2 × faces) of the snapshot after.
    void CaptureAfter(ComRec* component) override;
    // Each direction also deselects every point, edge and face.
    int32_t Undo(Project* project) override;
    int32_t Redo(Project* project) override;

    std::unique_ptr<MeshPropertySnapshot> propertiesBefore;
    std::unique_ptr<MeshPropertySnapshot> propertiesAfter;

private:
    void Apply(const MeshPropertySnapshot* snapshot, Project* project);
};
