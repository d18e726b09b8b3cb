// Test doubles and checks for mesh drags: a component that owns a mesh and
// records what the drag asked of it, and a comparison of every mesh array.
#pragma once

#include "mesh/DragOperation.h"
#include "mesh/MeshEditMap.h"
#include "mesh/SimpleSolid.h"

#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

// Stands in for a mesh or subdivision component.
class FakeDragComponent : public MeshDragComponent {
public:
    explicit FakeDragComponent(std::unique_ptr<SimpleSolid> mesh, bool cage = false)
        : own(std::move(mesh)), cage(cage)
    {
    }

    SimpleSolid* GetDragMesh() override { return editable ? own.get() : nullptr; }
    bool IsSubdivisionCage() const override { return cage; }
    Float4x4 GetWorldMatrix() const override { return world; }
    void ShowDragMesh(SimpleSolid* mesh) override { shown = mesh; }
    std::unique_ptr<SimpleSolid> ReplaceMesh(std::unique_ptr<SimpleSolid> mesh) override
    {
        shown = nullptr;
        std::swap(own, mesh);
        return mesh;
    }
    void SetRebuild() override { rebuilds++; }
    void AppendMeshUndo(std::unique_ptr<SimpleSolid> previous) override { undo.push_back(std::move(previous)); }

    // The mesh the views would draw.
    SimpleSolid* Shown() const { return shown ? shown : own.get(); }

    std::unique_ptr<SimpleSolid> own;
    SimpleSolid* shown = nullptr;
    bool cage = false;
    bool editable = true;
    Float4x4 world;
    int rebuilds = 0;
    std::vector<std::unique_ptr<SimpleSolid>> undo;
};

// Runs the operation through a drag as the editor does: start, the amounts in
// turn, commit. Returns the mesh the component is left with; *started tells
// whether the operation started a record.
std::unique_ptr<SimpleSolid> DragAndCommit(std::unique_ptr<SimpleSolid> mesh, const MeshDragOperation& operation,
                                           std::initializer_list<float> amounts, uint8_t modeFlag = 0,
                                           bool* started = nullptr);

// Every counted entry of every array, the mirror data and the flags of the two
// meshes agree; the first difference is described, "" when there is none.
std::string DescribeMeshDifference(const SimpleSolid& a, const SimpleSolid& b);
