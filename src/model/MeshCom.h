// MeshCom: the editable mesh component (kind 3). Its mesh is the shape itself
// rather than built from parameters. Every edit checks that the component may
// be edited, records an "Edit Mesh" step around the mesh operation when given
// an undo list, and brings the mesh's derived data up to date.
#pragma once

#include "mesh/DragOperation.h"
#include "model/ComRec.h"
#include "model/MorphTarget.h"

#include <memory>
#include <vector>

class Bezier;
class MeshPropertySnapshot;

class MeshCom : public ThreeDCom, public MeshDragComponent {
public:
    MeshCom();
    ~MeshCom() override;

    const char* GetClassName() override;
    const char* GetKindName() override;
    // Copies the mesh, smoothing angle and mirrored flag; not the saved base.
    MeshCom* Clone() override;
    void ResolveMaterials(Material* projectMaterials, Material* objectMaterials) override;
    // Lengths of selected edges, coordinates of selected points and the
    // angles between labelled edges, as the display switches ask.
    void DrawLabels(Draw3D* drawer, ViewProjection* view) override;
    // Refreshes the normals with the component's smoothing angle.
    void Build() override;
    // Runs the operation on the mesh without undo.
    int ApplyMeshOperation(SSMeshOperation operation, intptr_t a, intptr_t b, intptr_t c) override;
    void SetMaterialName(const char* text) override;
    void SetMaterial(Material* newMaterial, UndoList* undo, bool keepMesh) override;
    int ScaleSelected(const Float4x4& matrix, UndoList* undo) override;
    int TransformPoints(const Float4x4& matrix, bool allPoints, PointTransform* hook, UndoList* undo) override;
    int TransformShape(const Float4x4& matrix, float xScale, float yScale, int flag, UndoList* undo) override;
    bool HasEditablePoints() override;
    int TransformPivotOfMesh(const Float4x4& matrix) override;
    int TransformBaseOfMesh(const Float4x4& matrix) override;
    int RecomputeNormals(bool forced) override;
    int MatchMaterialName(Material* material, UndoList* undo) override;
    int ReplaceMaterialName(const char* oldName, const char* newName) override;
    void ReplaceMaterialNames(const MaterialRenames& renames) override;
    // A mesh is already a mesh: no new component.
    int ConvertToMesh(Object* object, ComRec** out, bool force) override;
    // Chains of selected edges become splines; see ConvertEdgesToSplines.
    int ConvertEdgesToPaths(Object* object, ComRec** out, bool force) override;
    int DeselectAllPoints() override;
    int DeselectAllEdges() override;
    int DeselectAllFaces() override;
    // Command 11037 points, 11038 edges, 11039 faces; anything else 0.
    int DeleteSelected(int command, UndoList* undo) override;
    int SelectAll(int command) override;
    int CountSelectedPoints() override;
    // Appends a copy of the other mesh placed by its component's placement;
    // 0 with nothing changed when this mesh is mirrored, since the copy's
    // points and faces would have no mirror partners.
    int AppendMesh(SimpleSolid* other, const Placement& placement) override;
    int MergePoints(float distance, UndoList* undo) override;
    int MovePoints(float dx, float dy, float dz, UndoList* undo) override;
    int SetEdgeProperties(int value, bool allEdges) override;
    int GetEdgeProperties(int* value, bool allEdges) override;
    int FlipNormals(UndoList* undo, bool selectedFacesOnly) override;
    int FixNormals(UndoList* undo) override;
    int CollectSelectedMesh(SimpleSolid** meshes, ComRec** components, int index) override;
    int CollectMesh(SimpleSolid** meshes, ComRec** components, int index) override;
    SimpleSolid* GetSavedMesh() override;
    int CopySavedMeshFrom(ComRec* other) override;

    // ---- Property dialog, texture projection, rectangle selection ----
    // "EditMesh" with an "Edit Mesh" record, appended only when confirmed and
    // something changed; 1 when confirmed.
    int EditProperties(UndoList* undo) override;
    // Appends an "Edit SimpleSolid" record of the mesh first.
    int ProjectTextureCoordinates(const TexGen* generator, Object* object, UndoList* undo, int allFaces) override;
    // The view's rubber band over the mesh placed by the base placement and
    // then taken through matrix (object to view space); select false
    // deselects. Hidden components select nothing; the count changed.
    int SelectPointsInRect(ViewProjection* view, const Float4x4& matrix, bool select, Object* object) override;
    int SelectEdgesInRect(ViewProjection* view, const Float4x4& matrix, bool select, Object* object) override;
    int SelectFacesInRect(ViewProjection* view, const Float4x4& matrix, bool select, Object* object) override;
    // The knife tool's cut, with the component's placement in the object; 0
    // without a mesh.
    int KnifeCut(int pointA, int pointB, bool selectedOnly, const Plane& cut, const Plane& end1, const Plane& end2);

    // ---- Operations MeshCom adds ----
    // Runs the operation with an "Edit Mesh" record: appended when the count
    // is 1 or more, dropped otherwise. Over a large mesh the status line shows
    // progressText with the percentage, and Escape stops the operation: the
    // mesh is put back as it was from the record's copy, with no undo step,
    // and the answer is 0.
    virtual int ApplyMeshOperation(SSMeshOperation operation, intptr_t a, intptr_t b, UndoList* undo,
                                   const char* progressText = "Editing mesh");
    // Turning on rebuilds the mesh symmetric about the object's x = 0 plane
    // from its positive half and moves the placement into the points; turning
    // off keeps the geometry and drops the pairing.
    virtual void SetXMirror(bool on, UndoList* undo);

    // Takes the mesh (null frees it); the component's material follows the
    // mesh's slot 0. Sets the rebuild flag.
    void SetMesh(SimpleSolid* newMesh);
    // Clamped to 0..180, in the component, its mesh and the saved base.
    void SetSmoothAngle(float angle);
    // Writes the snapshot back into the mesh and resolves the slot names
    // again against the current project's and the object's materials.
    void RestoreMeshSnapshot(const MeshPropertySnapshot& snapshot);
    // New placement, same shape in the object.
    void SetBasePlacementKeepingShape(const Placement& placement);
    // New components; this one is left unchanged. BuildExtrusion gives null
    // when the mesh has no open edge.
    MeshCom* BuildMirrorImage(char axis);
    // The mesh subdivided steps times with the tension (never more steps
    // than the face budget allows), normals computed, in a new unnamed
    // component with this one's settings; null without a mesh or a step.
    MeshCom* BuildSmoothed(int steps, float tension);
    MeshCom* BuildExtrusion(char axis, float distance, int steps);
    int DissolvePointWithUndo(UndoList* undo, int point);
    int DissolveEdgeWithUndo(UndoList* undo, int signedEdge);
    // Each chain of selected edges (no point may have three) as a spline of
    // knots at the mesh points, segment length 2, every knot selected; a chain
    // that returns to its start is closed. Empty when editing is refused, no
    // edge is selected or the edges branch. The selection is left alone.
    std::vector<std::unique_ptr<Bezier>> ConvertEdgesToSplines();

    // ---- Morph targets ----
    // The owner (an Object*) comes first; the second argument is noted on
    // each. Components of other kinds ignore all of them.
    // Starts editing a target (MorphTarget*): the mesh is set aside as the
    // base and a copy showing the target's offsets is edited instead.
    int AddMorphTarget(void* owner, void* target) override;
    // Ends editing (MorphTarget*): the edits become the target's offsets and
    // the base comes back. Nothing without a base set aside.
    int EndEditMorphTarget(void* owner, void* target) override;
    // MorphTargetRename*; 0 without a record of the old name.
    int RenameMorphTarget(void* owner, void* rename) override;
    // Deletes the record named by the text; 0 when there is none.
    int DeleteMorphTarget(void* owner, void* name) override;
    // Whether a record of the name (text) exists.
    int UsesMorphTargetName(void* owner, void* name) override;
    // Keeps a copy of the mesh as the base that animation applies targets to.
    int BeginEditMorphTarget() override;
    // The points back to the base after ApplyMorphTarget; the total number
    // of offsets held.
    int ClearMorphTargetOffsets() override;
    // MorphTargetWeight*: adds the named target's offsets times the weight.
    int ApplyMorphTarget(void* owner, void* weighted) override;
    // MorphTargetCopy*: the destination's record takes the source's offsets.
    int CopyMorphTarget(void* owner, void* copy) override;
    // The first MorphTargetOffsets record; the rest through their next links.
    void* GetMorphTargetOffsets() override;
    // Takes the record (MorphTargetOffsets*); one whose name is held already
    // is destroyed and 0 returned.
    int AddMorphTargetOffsets(void* record) override;
    int CopyMorphTargetsFrom(ComRec* other) override;
    // Adds to the tree (MorphTargetTree*) a target for each record it lacks.
    int CollectMorphTargetNames(void* owner, void* tree) override;
    // The faces in the base set aside take the material too, so that it
    // outlives the morph edit.
    int SetSelectedFacesMaterial(Material* newMaterial, UndoList* undo) override;

    MorphTargetOffsets* FindMorphOffsets(const char* name) const
    {
        return static_cast<MorphTargetOffsets*>(morphOffsets.Find(name));
    }
    // Per target of the object, the offsets of this mesh's points; the tree
    // owns them and its chain keeps them in the order they were added.
    NameTree morphOffsets;

    // ---- The mesh drag frame ----
    SimpleSolid* GetDragMesh() override;
    Float4x4 GetWorldMatrix() const override;
    void ShowDragMesh(SimpleSolid* shownMesh) override;
    std::unique_ptr<SimpleSolid> ReplaceMesh(std::unique_ptr<SimpleSolid> newMesh) override;
    void SetRebuild() override;
    // Appends to dragUndoList, when the editor set one.
    void AppendMeshUndo(std::unique_ptr<SimpleSolid> previous) override;

    float smoothAngle = 45.0f;
    std::unique_ptr<SimpleSolid> savedMesh;  // the base while a morph target is edited
    bool morphApplied = false;
    bool mirrored = false;
    // The open undo step a drag's commit records into; set by the editor.
    UndoList* dragUndoList = nullptr;
    // While a drag shows its mesh, the component's own mesh waits here.
    std::unique_ptr<SimpleSolid> meshAside;
    // Whether the mesh aside still waited for its normals when it went aside:
    // a cancelled drag gives it back, and a committed one records it, without
    // remaking normals that are up to date.
    bool rebuildAside = true;

protected:
    void CopyMeshComData(MeshCom* copy) const;
};

