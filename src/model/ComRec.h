// ComRec: the model component, one part of an object document or of a bone.
// Every shape kind derives from it; the base holds what all kinds share (kind
// code, built mesh, base and pivot placements, the enclosing group, rebuild
// and display flags, the material reference) and gives every virtual
// operation a default body, so a kind overrides only what it does
// differently.
//
// Placements and matrices: points are row vectors (p' = p·M). A component's
// base transform is its base rotation followed by the translation to its base
// origin; it maps component space into the parent's space (the object, or the
// enclosing group's base frame). The pivot is given in the base frame.
//
// Edits follow one discipline: a base or pivot edit acts only on a component
// that is selected and editable (neither hidden nor locked, nor on a hidden or
// locked layer); with an undo list the record is built from the state before
// the change, takes the state after it and is appended; records that change
// nothing are dropped. Components never name undo steps.
#pragma once

#include "foundation/Animatable.h"
#include "foundation/Math3D.h"

#include <cstdint>
#include <memory>
#include <string>

class Bone;
class ComRec;
class Draw3D;
class EditableScreen;
struct ComponentContainer;
class GroupCom;
class Material;
class MaterialRenames;
class Object;
class PointTransform;
class Project;
class SimpleSolid;
class UndoList;
class ViewProjection;
struct LightParameters;
class ShapeDrawList;
struct TexGen;

using SSMeshOperation = int (*)(SimpleSolid* mesh, intptr_t a, intptr_t b, intptr_t c);

// The kind code of a component; 0 means any kind in the selection queries.
enum ShapeKind : int32_t {
    SHAPE_ANY = 0,
    SHAPE_SPHERE = 1,
    SHAPE_CUBE = 2,
    SHAPE_MESH = 3,
    SHAPE_CYLINDER = 4,
    SHAPE_PATH = 5,
    SHAPE_TEXT = 6,
    SHAPE_MODIFIER = 7,
    SHAPE_SUBDIVISION = 8,
    SHAPE_IMAGE = 9,
    SHAPE_PLUGIN = 10,
    SHAPE_GROUP = 11,
    SHAPE_NAMED = 12,
};

// The name scripts see for a kind (they see the kind as 1000 + kind);
// "SHAPE_KIND_UNKNOWN" for 0 and for codes outside 1..12.
const char* GetShapeKindConstantName(int32_t kind);

// A rigid placement: an orientation followed by an origin.
struct Placement {
    Quaternion orientation;  // identity (0, 0, 0, 1)
    Point3 origin;

    bool operator==(const Placement&) const = default;
    // Rotation, then translation to the origin.
    void ToMatrix(Float4x4& out) const;
};

// Element mode bits of the selection queries.
enum ElementModeBits : int {
    ELEMENT_POINTS = 1,
    ELEMENT_EDGES = 2,
    ELEMENT_FACES = 4,
};

// The rotation of q as a matrix, normalised, the identity below a squared
// length of 1e-6.
void RotationMatrixOf(const Quaternion& q, Float4x4& out);

// The layers of one drawing pass. While an object is being edited its layers
// count: a component on a layer not shown (or outside 0..7) is left out, and
// one on a locked layer is drawn but not picked. Otherwise every layer shows
// and none is locked.
class PassLayers {
public:
    explicit PassLayers(Draw3D* drawer);
    bool Shows(int32_t layer) const;
    bool Locked(int32_t layer) const;

private:
    EditableScreen* drawn = nullptr;
    bool ruled = false;
};

class ComRec : public Animatable {
public:
    // A member operation for CallMethod and the list walkers.
    using MemberOperation = int (ComRec::*)();
    using MemberOperation2 = int (ComRec::*)(void* a, void* b);

    ComRec();
    // Frees the material name, then the mesh.
    ~ComRec() override;

    // ---- Animatable operations ----
    Animatable* GetChildren() override;
    const char* GetClassName() override;
    const char* GetKindName() override;
    ComRec* Clone() override = 0;
    void AddStatistics(StatisticsCounters* counters) override;
    // Looks the material name up in the object's list, then the project's,
    // else takes the default material; the mesh's slot 0 follows the name.
    void ResolveMaterials(Material* projectMaterials, Material* objectMaterials) override;
    void MarkMaterialsUsed(bool force) override;
    // 1 when the component or a slot of its mesh uses the material; while *ask
    // is set the user is asked about it, and anything but OK clears *ask.
    int CountMaterialReferences(Material* material, bool* ask) override;
    void MaterialDeleted(const char* materialName) override;
    uint32_t GetDrawPasses(Draw3D* drawer, bool which, int option) override;
    bool Select() override;
    bool Deselect() override;
    // The enclosing group's layer for a member, else the component's own.
    int32_t GetLayer() override;
    int CountTree() override;
    void CollectTree(Animatable** array, int* count) override;
    // passKind is the shading of the pass (0 wireframe, 1 flat, 2 smooth).
    void Draw(Draw3D* drawer, int passKind, int pass) override;

    // ---- Operations added by ComRec, in table order ----
    virtual ComRec* GetChildComponents();
    virtual void DrawLabels(Draw3D* drawer, ViewProjection* view);
    // Builds the mesh from the kind's parameters and clears the rebuild flag.
    virtual void Build();
    // Runs the kind's property dialog; 1 when it changed the component.
    virtual int EditProperties(UndoList* undo);
    // box = minimum x, y, z then maximum x, y, z of the mesh under the matrix
    // (null: identity). Returns the number of contributing components.
    virtual int GetBoundsUnderMatrix(float box[6], const Float4x4* matrix, bool skipHidden, bool onlySelected,
                                     bool selectedElementsOnly);
    virtual int UpdateBounds();
    virtual bool GetMeshBounds(float box[6]);
    virtual float GetScale();
    virtual void SetScale(float scale);
    // True when the highlight flag changed.
    virtual bool SetDisplayFlag(uint8_t flag);
    virtual bool IsThreeD();
    virtual bool IsParametric();
    virtual int CallMethod2(MemberOperation2 operation, void* a, void* b);
    virtual int CallMethod(MemberOperation operation);
    virtual int ApplyMeshOperation(SSMeshOperation operation, intptr_t a, intptr_t b, intptr_t c);
    virtual int ApplyMeshOperationIfEditable(SSMeshOperation operation, intptr_t a, intptr_t b, intptr_t c);
    // Pivot origin = centre of the mesh's box; returns the rebuild flag.
    virtual int CenterPivot();
    virtual void SetProject(Project* project);
    virtual int CountMissingObjects(bool* ask);
    virtual void RenameMaterial(const char* oldName, const char* newName);
    virtual int MarkTexturesUsed();
    virtual int FreeDisplayCache(int ignored, int32_t* bytes);
    virtual int FreeDisplayCache2();
    virtual SimpleSolid* RebuildIfNeeded();
    // Installs the mesh without copying; the caller keeps the old one.
    virtual void SetMeshPointer(SimpleSolid* newMesh);
    virtual void InvalidateDisplay();
    virtual void InvalidateDisplay2();
    virtual void InvalidateDisplay3(int count);
    virtual int DeselectIfUneditable();
    virtual int HideIfSelected();
    virtual int Unhide();
    virtual void SetMaterialName(const char* text);
    // *out = the name; returns 1 when the mesh has several slots.
    virtual int GetMaterialName(const char** out);
    virtual void SetMaterial(Material* newMaterial, UndoList* undo, bool keepMesh);
    virtual int ProjectTextureCoordinates(const TexGen* generator, Object* object, UndoList* undo, int allFaces);
    virtual void GetTexGen(TexGen* out);
    virtual void SetTexGen(const TexGen* generator);
    virtual bool SupportsTexGen();
    virtual bool HasTexGen();
    virtual int EditTexGen(ViewProjection* view, UndoList* undo, Object* object);
    virtual int IsSelectableOfKind(int32_t wantedKind, int mode, bool includeUnselected);
    virtual int IsVisibleOfKind(int32_t wantedKind);
    virtual int IsHiddenOfKind(int32_t wantedKind);
    virtual int ScaleSelected(const Float4x4& matrix, UndoList* undo);
    virtual int TransformPoints(const Float4x4& matrix, bool allPoints, PointTransform* hook, UndoList* undo);
    virtual int TransformShape(const Float4x4& matrix, float xScale, float yScale, int flag, UndoList* undo);
    virtual bool HasEditablePoints();
    virtual int TransformPivot(const Float4x4& matrix);
    virtual int TransformBase(const Float4x4& matrix);
    virtual int TransformPivotOfMesh(const Float4x4& matrix);
    virtual int TransformBaseOfMesh(const Float4x4& matrix);
    virtual void Translate(const Point3& vector);
    virtual int MoveSelected(const Point3& vector, UndoList* undo, Point3* newOrigin, PointTransform* snapper);
    virtual int MoveWithUndo(const Float4x4& matrix, const Point3& point, UndoList* undo);
    virtual void TransformLocal(const Quaternion& q);
    virtual int RotateIfSelected(const Quaternion& q, UndoList* undo, Quaternion* newOrientation);
    virtual int RotatePivot(const Quaternion& q, UndoList* undo);
    virtual ComRec* GetIfSelectedOfKind(int32_t wantedKind);
    virtual void CollectSelected(ComRec** array, int* count, int32_t wantedKind, int mode, bool includeUnselected);
    virtual void CollectVisible(ComRec** array, int* count, int32_t wantedKind);
    virtual void CopyCommon(ComRec* destination);
    virtual int RecomputeNormals(bool forced);
    virtual int MatchMaterialName(Material* material, UndoList* undo);
    virtual int ReplaceMaterialName(const char* oldName, const char* newName);
    // As ReplaceMaterialName for each rename in turn.
    virtual void ReplaceMaterialNames(const MaterialRenames& renames);
    // out receives a new component that the caller puts in this one's place.
    virtual int ConvertToMesh(Object* object, ComRec** out, bool force);
    virtual int ConvertToPaths(Object* object, ComRec** out, bool force);
    virtual int ConvertEdgesToPaths(Object* object, ComRec** out, bool force);
    virtual int ComputeFacing(const Float4x4& viewMatrix, bool perspective);
    virtual int CheckRenderRebuild(void* a, void* b);
    // After an undo step put back the component's placement and scale: a
    // component whose owner derives its shape from it (a named object on a
    // figure's bone) brings the owner up to date. The base does nothing.
    virtual void PlacementRestored();
    // The component's chunk of the project file; the writer grows it.
    virtual void Write(void* file);
    virtual int SelectPointsInRect(ViewProjection* view, const Float4x4& matrix, bool select, Object* object);
    virtual int DeselectAllPoints();
    virtual int DeleteSelected(int command, UndoList* undo);
    virtual int SelectAll(int command);
    virtual int CountSelectedPoints();
    virtual int SelectEdgesInRect(ViewProjection* view, const Float4x4& matrix, bool select, Object* object);
    virtual int DeselectAllEdges();
    virtual int SelectFacesInRect(ViewProjection* view, const Float4x4& matrix, bool select, Object* object);
    virtual int DeselectAllFaces();
    virtual int ClearFrontFacingFlags();
    virtual int SetSelectedFacesMaterial(Material* newMaterial, UndoList* undo);
    virtual int AppendMesh(SimpleSolid* other, const Placement& placement);
    virtual int MergePoints(float distance, UndoList* undo);
    virtual int MovePoints(float dx, float dy, float dz, UndoList* undo);
    virtual int SetEdgeProperties(int value, bool allEdges);
    virtual int GetEdgeProperties(int* value, bool allEdges);
    // The edge code on the selected edges of every component of a sibling
    // list (SetEdgePropertiesComRecList): the total count changed.
    static int SetEdgePropertiesOfList(ComRec* list, int value, bool allEdges);
    virtual int FlipNormals(UndoList* undo, bool selectedFacesOnly);
    virtual int FixNormals(UndoList* undo);
    virtual int BuildSilhouette(ShapeDrawList* list, const Float4x4& matrix, const Point3& light,
                                const LightParameters* lightRecord);
    virtual int CollectSelectedMesh(SimpleSolid** meshes, ComRec** components, int index);
    virtual int CollectMesh(SimpleSolid** meshes, ComRec** components, int index);
    virtual ComRec* FindByMesh(const SimpleSolid* wanted);
    virtual int RemoveWeightsOf(Bone* bone);
    // Morph-target operations; they run over lists through ForEachComRecArgs,
    // so each takes two untyped arguments (usually the owner and a record).
    virtual int AddMorphTarget(void* a, void* b);
    virtual int EndEditMorphTarget(void* a, void* b);
    virtual int RenameMorphTarget(void* a, void* b);
    virtual int DeleteMorphTarget(void* a, void* b);
    virtual int UsesMorphTargetName(void* a, void* b);
    virtual int SetSharedWeights(void* a, void* b);
    virtual int BeginEditMorphTarget();
    virtual int ClearMorphTargetOffsets();
    virtual int ApplyMorphTarget(void* a, void* b);
    virtual int CopyMorphTarget(void* a, void* b);
    virtual void* GetMorphTargetOffsets();
    virtual int AddMorphTargetOffsets(void* record);
    virtual int CopyMorphTargetsFrom(ComRec* other);
    virtual SimpleSolid* GetSavedMesh();
    virtual int CopySavedMeshFrom(ComRec* other);
    virtual int CollectMorphTargetNames(void* a, void* b);
    virtual int IsAnimated(void* a, void* b);
    virtual int UpdateForFrame(void* a, void* b);
    // The project's textures changed: a group passes it on to its members;
    // other kinds hold no texture names of their own and do nothing.
    virtual void ResolveTextures(Project* project);
    // A morph target changed (a: its Object*, null for any object; b: the
    // target's name): a component holding copies of the target's offsets
    // marks them for renewal. 1 when it marked them.
    virtual int MarkMorphTargetChanged(void* a, void* b);

    // ---- Non-virtual operations ----
    const Placement& GetBase() const { return base; }
    void SetBase(const Placement& placement) { base = placement; }
    const Placement& GetPivot() const { return pivot; }
    void SetPivot(const Placement& placement) { pivot = placement; }
    Quaternion GetPivotOrientation() const { return pivot.orientation; }
    GroupCom* GetParentGroup() const { return parentGroup; }

    // Rotation then translation.
    void GetBaseTransform(Float4x4& out) const;
    // Component space to object space through every enclosing group.
    void GetGlobalTransform(Float4x4& out) const;
    void GetGlobalOrientation(Quaternion& out) const;
    void GetGlobalPlacement(Placement& out) const;
    void GetGlobalPosition(Point3& out) const;
    // box = minimum and maximum corner in the view's space; false without one.
    bool GetViewBoundingBox(float box[6], const Float4x4& viewMatrix);
    void TakeMeshMaterial();
    // A copy the caller owns (of the default material when there is none).
    std::unique_ptr<Material> CopyMaterialRecord() const;
    void TransformAboutPivot(const Float4x4& matrix);
    // The two halves of drawing; DrawSetup pushes a matrix when it returns true.
    bool DrawSetup(Draw3D* drawer, int passKind);
    void DrawPass(Draw3D* drawer, int passKind, int pass, SimpleSolid* drawnMesh, const uint32_t* vertexColours);

    // The placement compositions of grouping and its undo.
    void ApplyPlacement(const Placement& p);
    void RemovePlacement(const Placement& p);
    void EnterGroupPlacement(const Placement& p);
    void LeaveGroupPlacement(const Placement& p);
    // The six align commands (0 stand on ground .. 5 align pivot with world).
    int Align(int mode, UndoList* undo);
    static int SetBaseOrientationOfSelected(ComRec* list, const Quaternion& q, UndoList* undo);

    // Neither hidden nor locked, nor on a hidden or locked layer.
    bool IsSelectedAndEditable() const { return selected && IsEditable(); }
    ComRec* NextComponent() const { return static_cast<ComRec*>(next); }

protected:
    // The material change of SetMaterial without its undo record.
    void ApplyMaterial(Material* newMaterial, bool keepMesh);

public:
    // ---- Fields, after those of Animatable ----
    int32_t kind = SHAPE_ANY;
    std::unique_ptr<SimpleSolid> mesh;
    Placement pivot;
    Placement base;
    const Float4x4* extraMatrix = nullptr;  // a drag tool's preview; not owned
    GroupCom* parentGroup = nullptr;
    uint8_t rebuild = 1;
    uint8_t showTexGen = 0;  // draw the texture-coordinate generator
    uint8_t highlight = 0;
    Material* material = nullptr;  // not owned
    std::string materialName;
    int32_t changeCounter = 0;
    uint8_t animated = 0;
    // The object's container that holds the component, set when the object
    // takes it; its materials are the object's own.
    ComponentContainer* owner = nullptr;
};

// The base of the kinds that can carry a texture-coordinate generator.
class ThreeDCom : public ComRec {
public:
    ThreeDCom();
    ~ThreeDCom() override;

    bool IsThreeD() override;
    void GetTexGen(TexGen* out) override;
    // Keeps a copy only of an enabled generator; otherwise drops the one held.
    void SetTexGen(const TexGen* generator) override;
    bool SupportsTexGen() override;
    bool HasTexGen() override;

    std::unique_ptr<TexGen> texGen;
};

// ---- List operations over a sibling list (those marked recursive also descend
// into groups). Each returns the sum of the per-component results unless said.

int ForEachComRec(ComRec* list, ComRec::MemberOperation operation);                          // recursive
int ForEachComRecArgs(ComRec* list, ComRec::MemberOperation2 operation, void* a, void* b);   // recursive
int ForEachComRecMeshOperation(ComRec* list, SSMeshOperation operation, intptr_t a, intptr_t b,
                               intptr_t c);                                                  // recursive
int ForEachComRecMeshOperationIfEditable(ComRec* list, SSMeshOperation operation, intptr_t a, intptr_t b,
                                         intptr_t c);                                        // recursive
int ForEachComRecRemoveWeights(ComRec* list, Bone* bone);                                    // recursive
// The number of components whose selection changed.
int SelectComRecList(ComRec* list);
// The number of components.
int TranslateComRecList(ComRec* list, const Point3& vector);
int TransformShapeComRecList(ComRec* list, const Float4x4& matrix, float xScale, float yScale, int flag,
                             UndoList* undo);
// The matrix is carried into each component's base frame first.
int TransformPointsComRecList(ComRec* list, const Float4x4& matrix, bool allPoints, PointTransform* hook,
                              UndoList* undo);
// The number of selected components.
int SetMaterialOfSelectedComRecs(ComRec* list, Material* material, UndoList* undo);
int CollectSelectedComRecs(ComRec* list, ComRec** array, int32_t kind, int mode, bool includeUnselected);
// These four set the rebuild flag of each component that changed.
int SetSelectedFacesMaterialComRecList(ComRec* list, Material* material, UndoList* undo);
int MergePointsComRecList(ComRec* list, float distance, UndoList* undo);
int MovePointsComRecList(ComRec* list, float dx, float dy, float dz, UndoList* undo);
int SetEdgePropertiesComRecList(ComRec* list, int value, bool allEdges);
// *value = the common value of the contributing components, 0 when two differ.
int GetEdgePropertiesComRecList(ComRec* list, int* value, bool allEdges);
int FlipNormalsComRecList(ComRec* list, UndoList* undo, bool selectedFacesOnly);
int FixNormalsComRecList(ComRec* list, UndoList* undo);
// A new chain of clones in the same order (only selected editable ones with
// the flag); the caller owns it.
ComRec* CloneComRecList(ComRec* list, bool selectedOnly);
// Merges each component's box under its base transform, scale and the matrix;
// the first contribution replaces the box. The number of contributors.
int GetComRecListBoundingBox(ComRec* list, float box[6], const Float4x4* matrix, bool skipHidden, bool onlySelected,
                             bool selectedElementsOnly);
