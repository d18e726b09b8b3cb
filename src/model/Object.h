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

#include "foundation/Installed.h"

#include <array>
#include <functional>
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
    bool RenameOwnMaterial(const char* oldName, const char* newName) override;
    void RenameUsedMaterials(const MaterialRenames& renames) override;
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
    // AddComponent for each component of a chain linked through next, in
    // order (a paste's clones); groups keep their members as they are.
    void AddComponents(ComRec* chain);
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
    int JoinSelectedPaths();
    // Copies of the materials in use, in list order; the caller owns the chain.
    Material* CloneUsedMaterials();
    // Copies of the list's materials whose names the object lacks (the
    // default material never), each recorded while the object records so
    // that Undo takes it away again. Returns how many were added.
    int AddMissingMaterials(Material* list);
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
    // The operation on every editable mesh; returns how many changed. Over
    // large meshes the status line shows progressText and Escape stops it,
    // putting every mesh back as it was with nothing recorded (answer 0).
    int ApplyToEditableMeshes(PlacedMeshOperation operation, int argument,
                              const char* progressText = "Editing mesh");
    // Every editable mesh falls apart into its pieces joined across
    // unselected edges; each further piece becomes a new selected component.
    // Returns the number of meshes split.
    int LoopCutOrSplitSolids();
    // Each non-null entry is replaced by a new selected subdivision component
    // of the same shape; everything else is deselected. The array receives
    // the new components.
    void ConvertToSubdivision(ComRec** components, int count);
    // Fills the holes bounded by selected open edges in every editable mesh;
    // returns how many meshes changed.
    int FillHoles();

    // ---- Selection, picking and per-component operations ----
    // Unless said otherwise each hands one component operation to every
    // top-level component in list order (a group passes it on to its
    // members) and answers the sum of the results. The undo list handed on
    // is the active one, so nothing is recorded while the object records
    // nothing. Element commands: 11037 points, 11038 edges, 11039 faces.
public:
    int CountSelected(int32_t kind, bool includeUnselected, int mode);
    // Components with a selected face.
    int CountWithSelectedFaces();
    // The first top-level component in list order that is selected and
    // editable (a group when selected); members of groups are not looked at.
    ComRec* FirstSelected();
    // The component whose built mesh it is, members of groups included.
    ComRec* FindComponentByMesh(const class SimpleSolid* mesh);
    int CountSelectedPoints();
    int RecomputeNormals();
    // Frames each of the 13 stored viewpoints on the object's contents, as
    // a pane of the thumbnail's 90 x 67 pixels shows them, and clears their
    // display flag: what the browser does before it renders a thumbnail.
    void FitViewsToContents();
    // Recomputes (forced) the normals of the components with selected
    // points; answers how many.
    int RecomputeEditedNormals();
    int MoveSelected(const Point3& offset, Point3* newPosition, class PointTransform* snapper);
    int ScaleSelectedComponents(const Float4x4& scale);
    int RotateSelectedComponents(const Quaternion& rotation, Quaternion* newOrientation);
    // The selected points of every component, the matrix carried into each
    // component's own frame.
    void TransformSelectedPoints(const Float4x4& matrix, class PointTransform* snapper);
    // Merges the selected points of each component that lie closer than the
    // distance; answers how many points were merged.
    int MergeSelectedPoints(float distance);
    // Moves the selected points of each component by the offset, in the
    // component's own frame; answers how many components changed.
    int MoveSelectedPointsBy(const Point3& offset);
    // The align commands, mode 0 stand on ground, 1 stand on origin, 2 centre
    // about the origin, 3 centre the pivot, 4 pivot with the shape, 5 pivot
    // with the world; answers how many components changed.
    int PlaceSelected(int mode);
    // Gives the selected editable top-level components whose base orientation
    // is turned the identity orientation again; answers how many changed.
    int ResetSelectedOrientation();
    int FlipNormals(bool selectedFacesOnly);
    int FixNormals();
    // Silhouette edges of every component as seen from the light, into the
    // draw list.
    int BuildSilhouettes(class ShapeDrawList* list, const Float4x4& matrix, const Point3& light,
                         const struct LightParameters* lightRecord);
    int DeselectAllPoints();
    int DeselectAllEdges();
    int DeselectAllFaces();
    // The pane's rubber band is the rectangle (x0, y0, x1, y1 in pixels) for
    // the call when one is given. Components that are hidden, locked or on a
    // hidden or locked layer are passed over.
    int SelectPointsInRect(class ViewProjection* pane, const int32_t* rect, bool select);
    int SelectEdgesInRect(class ViewProjection* pane, const int32_t* rect, bool select);
    int SelectFacesInRect(class ViewProjection* pane, const int32_t* rect, bool select);
    int DeleteSelectedMeshElements(int command);
    int SelectAllMeshElements(int command);
    // The faces' facing flags for the pane (before picking and rectangle
    // selection).
    void TransformMeshesForView(class ViewProjection* pane);

    // Picking draws the object through the picking drawer; afterwards the
    // screen drawer is current again, the pick mode is 0 and the picking
    // settings are as before. x and y are window pixels.

    // The component under the pointer of the kind (0 any), or null.
    ComRec* PickComponent(class ViewProjection* pane, int x, int y, int32_t kind);
    // The components drawn inside the rectangle (left, bottom, right, top) in
    // the order they were hit, ended by a null; null when none.
    std::unique_ptr<ComRec*[]> PickComponentsInRect(class ViewProjection* pane, const int32_t rect[4]);
    // Mesh element picks answer the mesh; FindComponentByMesh gives its
    // component. A radius of 0 or less means 8 for points and 3 for edges;
    // passOverA and passOverB are point indices never answered (-1: none).
    // Depth is eye-space (larger is nearer); distance is in pixels.
    bool PickPoint(class ViewProjection* pane, int x, int y, class SimpleSolid** mesh, int32_t* point, float* depth,
                   float* distance, int radius, int32_t passOverA, int32_t passOverB);
    // An edge hit outside 1..edge count - 1 answers edge 0, which is no edge.
    bool PickEdge(class ViewProjection* pane, int x, int y, class SimpleSolid** mesh, int32_t* edge, float* depth,
                  float* distance, int radius);
    bool PickFace(class ViewProjection* pane, int x, int y, class SimpleSolid** mesh, int32_t* face, float* depth);
    // The curve hit, the hit's third and index words (the knot or segment).
    bool PickKnot(class ViewProjection* pane, int x, int y, class Bezier** item, int32_t* thirdWord, int32_t* index);
    bool PickSplineSegment(class ViewProjection* pane, int x, int y, class Bezier** item, int32_t* thirdWord,
                           int32_t* index);

private:
    // Runs the edit on every editable mesh with its component; an edit that
    // answers true changed the mesh, which then gets its normals again, a
    // rebuild flag and, while recording, an "Edit Mesh" record of the state
    // before. Answers how many changed. Stopped by the user (see
    // ApplyToEditableMeshes), every mesh gets back the copy taken before.
    int EditEditableMeshes(const std::function<bool(class SimpleSolid* mesh, ComRec* component)>& edit,
                           const char* progressText = "Editing mesh");
};

// The Morph menu as objects tick their current target in it; the shell's
// menus install the real one, the base has no menu.
class MorphMenuChecks {
public:
    virtual ~MorphMenuChecks() = default;
    // Ticks or clears a Morph menu item; false when the menu call failed.
    virtual bool CheckMorphMenuItem(int32_t id, bool checked) { return (void)id, (void)checked, true; }
};
extern Installed<MorphMenuChecks> theMorphMenuChecks;

// The first Morph menu id of a target: item 2306 + number.
constexpr int32_t kMorphMenuTargetBase = 2306;

// Material chains of documents (an object's, a figure's): per material, 1
// when its front surface uses the texture and 1 more when its back does.
int CountSurfacesUsingTexture(const Material* chain, const TextureObject* texture);
// Every surface of the chain finds its textures in the project; a material
// whose textures changed has its sample drawn again.
void ResolveMaterialChainTextures(Material* chain, Project* project);
