// ModifierCom: a deformation cage placed in an object (kind 7). One other
// component of the object can be bound to it: the bound component leaves the
// object's component list and is shown, deformed, through the modifier.
// The cage's local y axis is the modifier's length axis; local (x, y, z) is
// handed to the modifier as (x, z, y).
#pragma once

#include "model/ComRec.h"
#include "model/Modifier.h"

#include <memory>

class MeshCom;

class ModifierCom : public ComRec {
public:
    ModifierCom();
    // Frees the deformed mesh; the bound component is not deleted (whoever
    // deletes a modifier takes its bound component first).
    ~ModifierCom() override;

    const char* GetClassName() override;
    const char* GetKindName() override;
    ModifierCom* Clone() override;
    // The material operations reach the bound component too.
    int CountMaterialReferences(Material* material, bool* ask) override;
    bool Deselect() override;
    // The cage in the selection pass, the deformed bound component in every
    // pass; the deformation is brought up to date first.
    void Draw(Draw3D* drawer, int passKind, int pass) override;
    void Build() override;
    int EditProperties(UndoList* undo) override;
    // The deformed mesh widened by the cage; never with exclude set.
    int GetBoundsUnderMatrix(float box[6], const Float4x4* matrix, bool skipHidden, bool onlySelected,
                             bool exclude) override;
    int UpdateBounds() override;
    bool GetMeshBounds(float box[6]) override;
    bool SetDisplayFlag(uint8_t flag) override;
    void SetMaterialName(const char* text) override;
    void SetMaterial(Material* newMaterial, UndoList* undo, bool keepMesh) override;
    int MatchMaterialName(Material* material, UndoList* undo) override;
    int ReplaceMaterialName(const char* oldName, const char* newName) override;
    void ReplaceMaterialNames(const MaterialRenames& renames) override;
    int ScaleSelected(const Float4x4& matrix, UndoList* undo) override;
    // With a length factor of exactly 1 only the diameter scales, else only
    // the length.
    int TransformShape(const Float4x4& matrix, float diameterFactor, float lengthFactor, int ignored,
                       UndoList* undo) override;
    int ConvertToMesh(Object* object, ComRec** out, bool force) override;

    // Lets the current bound component go (into no list), frees the deformed
    // mesh and flags a rebuild; with a component, every other modifier of the
    // object lets it go too, and it leaves the object's top-level list to
    // become this one's bound component. Nothing when it is bound already.
    bool Bind(Object* object, ComRec* component);
    // The component that was bound (or null); the caller puts it back.
    ComRec* Unbind();

    // Takes ownership; a new modifier is sized to the cage.
    void SetModifier(Modifier* newModifier);
    void SetLength(float value);
    void SetDiameter(float value);
    void SetSegments(int32_t count);
    // The bound component's mesh, moved into this frame and deformed.
    void DeformBoundMesh();
    // A mesh component holding a copy of the deformed mesh, placed where the
    // bound component sits; the bound mesh is deformed first if no deformed
    // mesh is held. Null when nothing is bound.
    MeshCom* BuildDeformedShape();

    float diameter = 10.0f;
    float length = 50.0f;
    int32_t segments = 10;
    ComRec* boundComponent = nullptr;
    std::unique_ptr<SimpleSolid> deformedMesh;
    std::unique_ptr<Modifier> modifier;

private:
    void SizeModifier();
    // Local point through the modifier and back.
    void DeformLocal(Point3& p, bool inside, float u, float v, float t);
};
