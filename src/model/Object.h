// Object: the model document the object editor edits, made of components.
// Only the part the components and their undo records rely on lives here so
// far: the component container, adding and deleting components, and moving
// them into and out of groups, each recorded while the object records undo.
#pragma once

#include "model/ComponentContainer.h"
#include "model/EditableScreen.h"

class ComRec;
class GroupCom;

class Object : public EditableScreen {
public:
    // An empty object with a fresh layer table.
    explicit Object(const char* name = nullptr);
    // Destroys the materials, then every component of the name tree.
    ~Object() override;

    int GetScreenKind() override;
    const char* GetClassName() override;
    // Clears the object's own selected flag and deselects every top-level
    // component; the old flag plus the number of components that changed.
    int DeselectAll() override;
    Animatable* GetItems() override;
    Material* FindMaterial(const char* name) override;
    Material* GetMaterials() override;
    void Draw(Draw3D* drawer, int shadingMode, int pass) override;
    void ResolveMaterials(Project* project) override;
    void ResolveObjectReferences(Project* project) override;
    void ResolveFigureReferences(Project* project) override;
    void ResolveSequenceReferences(Project* project) override;
    int ReportMissingReferences(bool* keepAsking) override;
    int CountObjectReferences(NamedItem* referenced, bool* ask) override;
    int CountMaterialReferences(Material* material, bool* ask) override;
    void DropDanglingObjectReferences(Project* project) override;

    // The first top-level component; the rest follow through their next links.
    ComRec* FirstComponent() const;

    // Enters the component (renamed after its kind when its name is empty or
    // taken) and appends it to the top-level list; records "Add Com".
    void AddComponent(ComRec* component);
    // Takes the component out; a recorded deletion keeps it in the record,
    // else it is destroyed. Members of a group are not touched.
    void DeleteComponent(ComRec* component);
    // From the top-level list into the group (entered first when the object
    // does not hold it); the placement is not changed.
    void MoveComponentIntoGroup(ComRec* component, GroupCom* group);
    // Out of the group to the end of the top-level list; the placement is not
    // changed.
    void MoveComponentOutOfGroup(ComRec* component, GroupCom* group);
    // Dissolves every selected group: each member keeps its place in the
    // object. Returns the number of groups.
    int UngroupSelected();
    // A group member replaced by another component in the name tree: the old
    // one leaves it, the new one enters it under a free name.
    void ReplaceInNameTree(ComRec* old, ComRec* replacement);

    ComponentContainer container;
    int32_t selectedFlag = 0;

private:
    // The used-layer mask from every component of the tree.
    void RecomputeUsedLayers();
    // Unique name and owner link.
    void EnterInNameTree(ComRec* component);

    // ---- Whole-object mesh operations: bridging, detaching, splitting ----
public:
    // The visible, unlocked top-level mesh and subdivision components with
    // their meshes, in list order; returns how many.
    int CollectEditableMeshes(std::vector<class SimpleSolid*>& meshes, std::vector<ComRec*>& components);
    // A mesh operation run with the component's object-space transform and
    // one argument; non-zero when it changed the mesh.
    using PlacedMeshOperation = int (SimpleSolid::*)(const Float4x4& placement, int argument);
    // Joins the two selected faces of the editable meshes by a ring of quads
    // and removes them; faces of two components first merge those into one
    // new mesh component. Shows a message when the selection does not fit.
    void BridgeFaces();
    // Moves the selected faces of every editable mesh into one new selected
    // component (a subdivision one when they all came from subdivisions).
    void DetachFaces();
    // The operation on every editable mesh; returns how many changed.
    int ApplyToEditableMeshes(PlacedMeshOperation operation, int argument);
    // Every editable mesh falls apart into its pieces joined across
    // unselected edges; each further piece becomes a new selected component.
    // Returns the number of meshes split.
    int SplitSolids();
    // Each non-null entry is replaced by a new selected subdivision component
    // of the same shape; everything else is deselected. The array receives
    // the new components.
    void ConvertToSubdivided(ComRec** components, int count);
};
