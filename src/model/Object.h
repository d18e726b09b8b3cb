// Object: the model document the object editor edits: components (every one,
// grouped or not, held by the component name tree), its own materials, 13
// viewpoints and its morph targets. Operations that change the object record
// their own undo records while the object records undo; the caller opens and
// closes the named step around them.
#pragma once

#include "model/ComponentContainer.h"
#include "model/EditableScreen.h"
#include "model/MorphTarget.h"
#include "model/UserViewpoint.h"

#include <array>
#include <memory>

class ComRec;
class GroupCom;
class MeshCom;
class TextureObject;

class Object : public EditableScreen {
public:
    static constexpr int kViewpointCount = 13;

    // An empty object with a fresh layer table and 13 viewpoints of view types
    // 0..12.
    explicit Object(const char* name = nullptr);
    // Destroys the materials, the morph targets, then every component of the
    // name tree.
    ~Object() override;

    int GetScreenKind() override;
    const char* GetClassName() override;
    // Clears the object's own selected flag and deselects every top-level
    // component; the old flag plus the number of components that changed.
    int DeselectAll() override;
    int CountSelectable(int mode) override;
    int CountHidden() override;
    Animatable* GetItems() override;
    // Adds the counts of every component of the tree; the caller zeroes them.
    void AddStatistics(StatisticsCounters* counters) override;
    Material* FindMaterial(const char* name) override;
    Material* GetMaterials() override;
    // The default material is destroyed (0); any other enters the list,
    // replacing one of its name. Returns its position.
    int32_t AddMaterial(std::unique_ptr<Material> material) override;
    // Users fall back to the default material; the material is destroyed.
    void RemoveMaterial(const char* name) override;
    // 1 when the object had the material, plus the component references that
    // followed.
    int32_t RenameMaterial(const char* oldName, const char* newName) override;
    // Nothing (0) when a material of the object's own shadows the project's.
    int GlobalMaterialRenamed(Project* project, const char* oldName, const char* newName) override;
    int GetBounds(float* box, const Float4x4* matrix, int mode, int flag1, int flag2) override;
    int CheckRenderRebuild() override;
    void Draw(Draw3D* drawer, int shadingMode, int pass) override;
    void ResolveMaterials(Project* project) override;
    void ResolveObjectReferences(Project* project) override;
    void ResolveFigureReferences(Project* project) override;
    void ResolveSequenceReferences(Project* project) override;
    int ReportMissingReferences(bool* keepAsking) override;
    int CountObjectReferences(NamedItem* referenced, bool* ask) override;
    int CountMaterialReferences(Material* material, bool* ask) override;
    void DropDanglingObjectReferences(Project* project) override;

    // A new object with this one's name, components (group members and bound
    // components included, each entered in the copy's name tree), materials
    // and morph targets; default viewpoints, no undo history, no current
    // target. The caller owns it.
    std::unique_ptr<Object> Clone();
    // Sets the selected flag and selects every top-level component; 1 when
    // the flag was clear plus the number of components that changed.
    int SelectAll();
    // Flips each top-level component; returns their number.
    int InvertSelection();
    // The materials' textures again after the project's textures changed.
    void ResolveTextures(Project* project);
    // The box of a selected object element in a scene view, on the current
    // drawer.
    void DrawSelectionBox(bool highlighted);

    // The first top-level component; the rest follow through their next links.
    ComRec* FirstComponent() const;

    // ---- Components, groups and modifiers ----

    // Enters the component (renamed after its kind when its name is empty or
    // taken) and appends it to the top-level list; the object gains a morph
    // target for each offsets record it lacks; records "Add Com".
    void AddComponent(ComRec* component);
    // Takes the component out; a recorded deletion keeps it in the record,
    // else it is destroyed. Members of a group are not touched.
    void DeleteComponent(ComRec* component);
    // The first free name of its kind ("mesh01", ...), whatever it had.
    void GiveDefaultName(ComRec* component);
    // Adds a pasted or imported chain: every component gets a free name and
    // groups and modifier bindings are rebuilt inside the object. With a
    // group, each component of the chain becomes its member.
    void AddComponentList(ComRec* first, GroupCom* group);
    // From the top-level list into the group (entered first when the object
    // does not hold it); the placement is not changed.
    void MoveComponentIntoGroup(ComRec* component, GroupCom* group);
    // Out of the group to the end of the top-level list; the placement is not
    // changed.
    void MoveComponentOutOfGroup(ComRec* component, GroupCom* group);
    // Gathers the selected top-level components that are not on a locked
    // layer into a new selected group whose origin is the centre of their
    // box; they keep their places. Returns how many were grouped.
    int GroupSelected(int unused = 0);
    // Dissolves every selected group: each member keeps its place in the
    // object. Returns the number of groups.
    int UngroupSelected();
    // A group member replaced by another component in the name tree: the old
    // one leaves it, the new one enters it under a free name.
    void ReplaceInNameTree(ComRec* old, ComRec* replacement);

    // ---- Conversions, joins and materials ----

    // The component's mesh form takes its place, selected; null when it has
    // none.
    ComRec* ConvertComponentToMesh(ComRec* component);
    // Each selected, editable top-level component becomes a mesh (a group
    // converts its members); afterwards exactly the new ones are selected.
    int ConvertSelectedToMesh();
    int ConvertSelectedToPaths();
    // Adds a path for the selected edges of each component; the components stay.
    void ConvertSelectedEdgesToPaths();
    // The selected solids become one new mesh component.
    int JoinSelectedSolids();
    // The selected paths become one path.
    int JoinSelectedSplines();
    // Copies of the materials in use, in list order; the caller owns the chain.
    Material* CopyUsedMaterials();
    // Clones of the list's materials whose names the object lacks, their
    // textures resolved against the project. Returns how many were added.
    int MergeMaterials(Material* list, Project* project);
    // Components naming the material take it, unless a material of the
    // object's own has the name. Returns how many took it.
    int MaterialChanged(Material* material);
    // Material surfaces (front and back counted apart) using the texture.
    int CountTextureUses(const TextureObject* texture);
    // Returns the number of selected top-level components.
    int ApplyMaterialToSelected(Material* material);
    int ApplyMaterialToSelectedFaces(Material* material);

    // ---- Morph targets ----

    // A new target named by the first free "morph%02d"; not added.
    std::unique_ptr<MorphTarget> NewMorphTarget() const;
    // Numbers it count + 1 and appends it; the object owns it from then on.
    // False (nothing changed) when a target of its name exists.
    bool AddMorphTarget(MorphTarget* target);
    // Takes it out of the object and every component's offsets; the caller
    // owns it afterwards. Later targets move down one number.
    bool RemoveMorphTarget(MorphTarget* target);
    // Renames the target and every component's record; false, with nothing
    // changed, when there is no such target or the new name is taken.
    bool RenameMorphTarget(const char* oldName, const char* newName);
    // Ends editing of the current target and begins editing of the given one
    // (null: the base shape). Records "SetMorphTarget" and ticks the Morph
    // menu.
    void SetCurrentMorphTarget(MorphTarget* target);
    // The same switch without an undo record and without the menu: the
    // project writer shows the base shape (null) while it writes, then the
    // target it found.
    void SelectMorphTargetQuietly(MorphTarget* target);
    MorphTarget* GetCurrentMorphTarget() const { return currentMorphTarget; }
    MorphTarget* FirstMorphTarget() const { return morphTargets->FirstTarget(); }
    MorphTarget* FindMorphTarget(const char* name) const { return morphTargets->FindTarget(name); }

    ComponentContainer container;
    int32_t selectedFlag = 0;
    std::array<ViewParams, kViewpointCount> viewpoints;
    int32_t morphTargetCount = 0;
    std::unique_ptr<MorphTargetTree> morphTargets;
    MorphTarget* currentMorphTarget = nullptr;  // not owned


private:
    // The used-layer mask from every component of the tree.
    void RecomputeUsedLayers();
    // Unique name and owner link.
    void EnterInNameTree(ComRec* component);
    // Every component of the name tree, grouped or bound ones included.
    template <class F>
    int ForEveryComponent(F f);
    void SwitchMorphTarget(MorphTarget* target);
    // A new component from a conversion takes the old one's place.
    void ReplaceConverted(ComRec* old, ComRec* made);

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
    // Fills the holes bounded by selected open edges in every editable mesh;
    // returns how many meshes changed.
    int FillHoles();
};

// Object menu hooks, installed by the object editor. A null hook does nothing.
struct ObjectHooks {
    // Ticks or clears a Morph menu item; false when the menu call failed.
    bool (*checkMorphMenuItem)(int32_t id, bool checked) = nullptr;
};
extern ObjectHooks ObjectShell;

// The first Morph menu id of a target: item 2306 + number.
constexpr int32_t kMorphMenuTargetBase = 2306;
