// GroupCom: components gathered into one unit that is selected, moved,
// turned, scaled, drawn, picked and converted as a whole. It has no mesh: it
// keeps a member list and a cached box of its members, and answers most
// operations by forwarding them to its members, carrying matrices into its own
// base frame where the operation is geometric. A member's base placement is
// relative to the group's base frame, and a member reports the group's layer.
//
// The group does not own its members: the object's component name tree holds
// every component, grouped or not, and destroys them.
#pragma once

#include "model/ComRec.h"

class GroupCom : public ComRec {
public:
    GroupCom();
    // Forgets the member list without destroying the members.
    ~GroupCom() override;

    NamedItem* GetSubItems() override;
    ComRec* GetChildComponents() override;
    const char* GetClassName() override;
    const char* GetKindName() override;
    // The members are cloned too (all of them); the clones are the copy's.
    GroupCom* Clone() override;
    void ResolveObjectReferences(Project* project) override;
    void ResolveMaterials(Material* projectMaterials, Material* objectMaterials) override;
    void MarkMaterialsUsed(bool force) override;
    int CountObjectReferences(NamedItem* referenced, bool* ask) override;
    int CountMaterialReferences(Material* material, bool* ask) override;
    // Selecting a group selects every member; 1 for the group when it changed
    // plus the members' results.
    bool Select() override;
    bool Deselect() override;
    void Draw(Draw3D* drawer, int passKind, int pass) override;
    void Build() override;
    int EditProperties(UndoList* undo) override;
    int GetBoundsUnderMatrix(float box[6], const Float4x4* matrix, bool skipHidden, bool onlySelected,
                             bool selectedElementsOnly) override;
    int UpdateBounds() override;
    bool GetMeshBounds(float box[6]) override;
    void SetProject(Project* project) override;
    int CountMissingObjects(bool* ask) override;
    void RenameMaterial(const char* oldName, const char* newName) override;
    int MarkTexturesUsed() override;
    void ResolveTextures(Project* project) override;
    int DeselectIfUneditable() override;
    void SetMaterialName(const char* text) override;
    int GetMaterialName(const char** out) override;
    void SetMaterial(Material* newMaterial, UndoList* undo, bool keepMesh) override;
    int ProjectTextureCoordinates(const TexGen* generator, Object* object, UndoList* undo, int allFaces) override;
    int IsSelectableOfKind(int32_t wantedKind, int mode, bool includeUnselected) override;
    int ScaleSelected(const Float4x4& matrix, UndoList* undo) override;
    int TransformPoints(const Float4x4& matrix, bool allPoints, PointTransform* hook, UndoList* undo) override;
    int TransformShape(const Float4x4& matrix, float xScale, float yScale, int flag, UndoList* undo) override;
    bool HasEditablePoints() override;
    int MoveWithUndo(const Float4x4& matrix, const Point3& point, UndoList* undo) override;
    ComRec* GetIfSelectedOfKind(int32_t wantedKind) override;
    void CollectSelected(ComRec** array, int* count, int32_t wantedKind, int mode, bool includeUnselected) override;
    int RecomputeNormals(bool forced) override;
    int MatchMaterialName(Material* material, UndoList* undo) override;
    int ReplaceMaterialName(const char* oldName, const char* newName) override;
    void ReplaceMaterialNames(const MaterialRenames& renames) override;
    int ConvertToMesh(Object* object, ComRec** out, bool force) override;
    int ConvertToPaths(Object* object, ComRec** out, bool force) override;
    int ConvertEdgesToPaths(Object* object, ComRec** out, bool force) override;
    int ComputeFacing(const Float4x4& viewMatrix, bool perspective) override;
    int SelectPointsInRect(ViewProjection* view, const Float4x4& matrix, bool select, Object* object) override;
    int DeselectAllPoints() override;
    int DeleteSelected(int command, UndoList* undo) override;
    int CountSelectedPoints() override;
    int SelectEdgesInRect(ViewProjection* view, const Float4x4& matrix, bool select, Object* object) override;
    int DeselectAllEdges() override;
    int SelectFacesInRect(ViewProjection* view, const Float4x4& matrix, bool select, Object* object) override;
    int DeselectAllFaces() override;
    int ClearFrontFacingFlags() override;
    int SetSelectedFacesMaterial(Material* newMaterial, UndoList* undo) override;
    int MergePoints(float distance, UndoList* undo) override;
    int MovePoints(float dx, float dy, float dz, UndoList* undo) override;
    int SetEdgeProperties(int value, bool allEdges) override;
    int GetEdgeProperties(int* value, bool allEdges) override;
    int FlipNormals(UndoList* undo, bool selectedFacesOnly) override;
    int FixNormals(UndoList* undo) override;
    int BuildSilhouette(ShapeDrawList* list, const Float4x4& matrix, const Point3& light,
                        const LightParameters* lightRecord) override;
    ComRec* FindByMesh(const SimpleSolid* wanted) override;
    // The members of the kind that are visible and unlocked, counted through
    // nested groups (none while the group itself is hidden or locked); kind 0
    // and the group kind ask about the group itself, as for any component.
    int IsVisibleOfKind(int32_t wantedKind) override;
    // Stores the members' meshes and components from the index on, nested
    // groups included, and answers how many it stored: never more than the
    // sum of IsVisibleOfKind over the mesh and subdivision kinds.
    int CollectMesh(SimpleSolid** meshes, ComRec** components, int index) override;
    // The members IsVisibleOfKind counts, so an array sized by it holds them.
    void CollectVisible(ComRec** array, int* count, int32_t wantedKind) override;

    // Appends the component at the end of the members and makes this its
    // group; neither changes the component's placement. Both set the rebuild
    // flag.
    void AddMember(ComRec* component);
    // False when the component is not a member.
    bool RemoveMember(ComRec* component);
    // Select and Deselect with their counts: 1 for the group when it changed
    // plus the number of members that changed.
    int SelectCounting();
    int DeselectCounting();
    // Orange when highlighted, else yellow (240, 240, 0) with the manual
    // background, else white; packed 0x00BBGGRR.
    static uint32_t GetGroupBoxColor(bool highlighted);

    ComRec* members = nullptr;  // first member; the rest through their next links
    float box[6] = {};          // the members' box in the group's base frame

private:
    // The members' geometry into the group's base frame: rotation, then the
    // extra matrix when wanted, then the base origin.
    void BaseFrameMatrix(Float4x4& out, bool withExtra) const;
    // The matrix carried into the group's frame: R(q) M R(q) inverse.
    void CarryIntoFrame(const Float4x4& matrix, Float4x4& out) const;
    int ConvertMembers(Object* object, bool force, int (ComRec::*convert)(Object*, ComRec**, bool));
};
