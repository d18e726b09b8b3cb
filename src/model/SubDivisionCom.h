// SubDivisionCom: a mesh component (kind 8) shown and rendered smoothed. The
// component's mesh is the control cage; a cached mesh made from it by
// repeated subdivision steps is valid only while the rebuild flag is clear.
#pragma once

#include "model/MeshCom.h"

// On while an image or movie is rendered: builds then use the render level.
extern bool theRenderingFlag;

class SubDivisionCom : public MeshCom {
public:
    SubDivisionCom();
    ~SubDivisionCom() override;

    const char* GetClassName() override;
    const char* GetKindName() override;
    SubDivisionCom* Clone() override;
    void ResolveMaterials(Material* projectMaterials, Material* objectMaterials) override;
    // The cage subdivided level times with tension 0 (a plain copy below 1).
    // A level whose faces would pass theSubdivisionFaceBudget, or a build that
    // runs out of memory, makes as many steps as fit (a plain copy at worst,
    // no mesh when not even that fits), with one notice per component.
    void Build() override;
    int GetBoundsUnderMatrix(float box[6], const Float4x4* matrix, bool skipHidden, bool onlySelected,
                             bool useControl) override;
    int UpdateBounds() override;
    bool GetMeshBounds(float box[6]) override;
    int ApplyMeshOperation(SSMeshOperation operation, intptr_t a, intptr_t b, UndoList* undo,
                           const char* progressText = "Editing mesh") override;
    // The subdivided mesh, built first when out of date.
    SimpleSolid* RebuildIfNeeded() override;
    void SetMeshPointer(SimpleSolid* newMesh) override;
    void SetMaterialName(const char* text) override;
    void SetMaterial(Material* newMaterial, UndoList* undo, bool keepMesh) override;
    int ScaleSelected(const Float4x4& matrix, UndoList* undo) override;
    int TransformPoints(const Float4x4& matrix, bool allPoints, PointTransform* hook, UndoList* undo) override;
    int TransformShape(const Float4x4& matrix, float xScale, float yScale, int flag, UndoList* undo) override;
    // A new MeshCom taking over the subdivided mesh.
    int ConvertToMesh(Object* object, ComRec** out, bool force) override;
    // True, with the rebuild flag set, when the two levels differ.
    int CheckRenderRebuild(void* a, void* b) override;
    void SetXMirror(bool on, UndoList* undo) override;
    bool IsSubdivisionCage() const override { return true; }

    // ---- Drawing, display caches, property dialog and materials ----
    // The subdivided mesh (built first when out of date) through the
    // component passes; in point editing also the cage as a wireframe in the
    // last pass. A working level of 0 then shows its copy in that pass only
    // (and in the shaded surface passes).
    void Draw(Draw3D* drawer, int passKind, int pass) override;
    // The cache rules of ComRec, applied to the cage and the subdivided mesh.
    bool SetDisplayFlag(uint8_t flag) override;
    int FreeDisplayCache2() override;
    void InvalidateDisplay() override;
    void InvalidateDisplay2() override;
    void InvalidateDisplay3(int count) override;
    // "EditSubdivision" with an "Edit SubDivision" record, appended only
    // when confirmed and something changed; confirming sets the rebuild flag.
    int EditProperties(UndoList* undo) override;
    // The subdivided mesh's own slot counts once more (with its own report).
    int CountMaterialReferences(Material* material, bool* ask) override;
    void MaterialDeleted(const char* materialName) override;
    // The subdivided mesh follows what changed in the cage; its own matches
    // are not counted.
    int MatchMaterialName(Material* material, UndoList* undo) override;
    int ReplaceMaterialName(const char* oldName, const char* newName) override;
    void ReplaceMaterialNames(const MaterialRenames& renames) override;

    // Negative or unchanged values are ignored; above kMaxWorkingLevel stores
    // kMaxWorkingLevel.
    void SetWorkingLevel(int level);
    // Values below 1 or unchanged are ignored; above kMaxRenderLevel stores
    // kMaxRenderLevel.
    void SetRenderLevel(int level);

    // The largest levels the property dialog offers: each step makes about
    // four times the faces.
    static constexpr int32_t kMaxWorkingLevel = 4;
    static constexpr int32_t kMaxRenderLevel = 5;

    int32_t workingLevel = 2;
    int32_t renderLevel = 3;
    std::unique_ptr<SimpleSolid> subdivided;
    // A build made fewer steps than its level asked for (the faces would not
    // fit in memory): said once per component.
    bool levelLoweredShown = false;

private:
    // Runs a ComRec cache operation on the cage, then on the subdivided mesh.
    template <class Operation>
    void ForBothMeshes(Operation operation);
};
