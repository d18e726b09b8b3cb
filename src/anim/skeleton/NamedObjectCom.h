// NamedObjectCom: an instance of another object of the project placed on a
// bone of a figure (kind 12). Its instance records copy the referenced
// object's meshes; their points follow the bones of the weighted-by list
// through up to four weights each, painted or computed from influence volumes.
#pragma once

#include "model/ComRec.h"
#include "model/MorphTarget.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Bone;
class Figure;
class NamedObjectCom;
class Object;

// Program-wide options the figure editor owns and skinning reads.
struct SkinDisplayOptions {
    // Points coloured by their bones' colours (the subdivided mesh is skipped).
    bool showWeights = false;
    // The second weight display: also skips the subdivided mesh.
    bool showWeightsAlt = false;
    // "Morph &Normals": skinning turns the normals with the points.
    bool morphNormals = false;
};
extern SkinDisplayOptions theSkinDisplay;

enum SkinningMode : int32_t {
    SKINNING_NONE = 0,
    SKINNING_PAINTED = 1,
    SKINNING_INFLUENCE = 2,
};

// Painted weights of one mesh: four (bone, weight) slots per point, the bones
// indexing the weighted-by list.
struct WeightTable {
    std::string meshName;
    std::vector<float> weights;   // 4 per point
    std::vector<int32_t> bones;   // 4 per point
    int32_t Count() const { return static_cast<int32_t>(bones.size() / 4); }
    // New entries get weight 1 on bone 0.
    void Resize(int32_t count);
};

// Scales the four weights to sum 1 and sorts them largest first; without a
// positive sum the point goes to bone 0 alone.
void NormalizeAndSortWeights(float weights[4], int32_t bones[4]);
// Adds a repeated bone's weight to its earliest slot and empties the repeat.
void MergeDuplicateBones(float weights[4], int32_t bones[4]);
// Puts (weight, bone) into four slots kept largest first, dropping the weakest.
void InsertInfluence(float weights[4], int32_t bones[4], float weight, int32_t bone);
// Drops every slot whose bone is outside 0..boneCount-1, then renormalises;
// returns whether anything was dropped.
bool ValidateWeights(float weights[4], int32_t bones[4], int32_t boneCount);

class InstanceMesh {
public:
    InstanceMesh(NamedObjectCom* owner, const char* name, std::unique_ptr<SimpleSolid> base);
    ~InstanceMesh();

    // Resizes the per-point arrays; new points copy the table when given,
    // else bone 0 with weight 1.
    void ResizeWeights(int32_t count, const WeightTable* table);
    void ComputeBoneWeights(NamedObjectCom* named);
    void BuildBoneMatrices(NamedObjectCom* named);
    void Deform(NamedObjectCom* named);
    // Drops the bone of that index from every point; higher indices move down.
    void RemoveBone(int32_t index);
    // The first present of subdivided, skinned, morphed and base.
    SimpleSolid* Newest() const;
    // Newest, leaving out the subdivided mesh.
    SimpleSolid* NewestUnsubdivided() const;
    // R(orientation), the extra matrix (null: identity), T(origin), the first
    // three rows scaled by scale when it is not 1; the inverse is the
    // identity when there is none.
    void SetInstancePlacement(const Placement& placement, const Float4x4* extra, float instanceScale);
    void SetSourcePlacement(const Placement& placement);
    // The point of each normal of the base, which skinning turns normals by;
    // made again only for another base.
    void MapNormalsToPoints();
    // Per-point colours from the bones' colours and the painted amounts.
    void BuildWeightColours(NamedObjectCom* named);
    void Draw(Draw3D* drawer, int passKind, int pass);
    // The morph-target record of that name, or null.
    MorphTargetOffsets* FindMorphTarget(const char* targetName) const
    {
        return static_cast<MorphTargetOffsets*>(morphTargets.Find(targetName));
    }
    // The record of that name, made (empty) when missing.
    MorphTargetOffsets* FindOrAddMorphTarget(const char* targetName);

    NamedObjectCom* owner;
    std::string name;
    std::unique_ptr<SimpleSolid> baseMesh, morphedMesh, skinnedMesh, subdividedMesh;
    // Copies of the source component's offsets records (MorphTargetOffsets),
    // taken at each instance build; the chain is in the source's order.
    NameTree morphTargets;
    std::vector<Float4x4> boneSkinning;
    std::vector<int32_t> pointBones;     // 4 per point
    std::vector<float> pointWeights;     // 4 per point
    Float4x4 instanceMatrix, instanceInverse;
    Float4x4 sourceMatrix, sourceInverse;
    int32_t pointCount = 0;
    uint8_t weightsChanged = 1;

    std::vector<int32_t> normalToPoint;
    const SimpleSolid* normalMapBase = nullptr;  // the base normalToPoint was made from
    // The skinned copy's normals were turned (Morph Normals) rather than
    // left the source's.
    bool normalsTurned = false;
    std::vector<uint32_t> colours;       // per point, 0xAABBGGRR
    std::vector<float> displayValues;    // per point, the display bone's painted amount
    Placement instancePlacement;
    Placement sourcePlacement;
    Float4x4 extraMatrix;
    float scale = 1.0f;
    float smoothingAngle = 45.0f;
    int32_t subdivisionLevel = 0;
    int32_t layer = 0;
    uint8_t highlight = 0;
};

// What the weight-painting tool paints on: one entry per instance.
struct PaintData {
    int32_t pointCount = 0;
    SimpleSolid* mesh = nullptr;      // the newest mesh short of the subdivided one
    float* displayValues = nullptr;   // raised by the tool
    Float4x4 toOwner;                 // instance points to the owner bone's frame
};

using WeightTableList = std::vector<std::unique_ptr<WeightTable>>;

class NamedObjectCom : public ComRec {
public:
    NamedObjectCom();
    ~NamedObjectCom() override;

    const char* GetClassName() override;
    const char* GetKindName() override;
    NamedObjectCom* Clone() override;
    int RemoveWeightsOf(Bone* bone) override;

    // ---- The reference and its instances (NamedObjectInstances.cpp) ----
    void ResolveObjectReferences(Project* project) override;
    void ResolveMaterials(Material* projectMaterials, Material* objectMaterials) override;
    void RenameObjectReference(Project* project, const char* oldName, const char* newName) override;
    // 1 when the object is the referenced one; while *ask is set the user is
    // told, and anything but OK clears *ask.
    int CountObjectReferences(NamedItem* referenced, bool* ask) override;
    uint32_t GetDrawPasses(Draw3D* drawer, bool which, int option) override;
    bool Deselect() override;
    void Draw(Draw3D* drawer, int passKind, int pass) override;
    void Build() override;
    int EditProperties(UndoList* undo) override;
    int GetBoundsUnderMatrix(float box[6], const Float4x4* matrix, bool skipHidden, bool onlySelected,
                             bool selectedElementsOnly) override;
    int UpdateBounds() override;
    bool GetMeshBounds(float box[6]) override;
    float GetScale() override;
    // Also forces an instance rebuild at the next update.
    void SetScale(float value) override;
    bool SetDisplayFlag(uint8_t flag) override;
    // 1 while the object is unresolved (asking as CountObjectReferences does).
    int CountMissingObjects(bool* ask) override;
    int ConvertToMesh(Object* object, ComRec** out, bool force) override;
    int ConvertEdgesToPaths(Object* object, ComRec** out, bool force) override;
    int CheckRenderRebuild(void* a, void* b) override;
    // On a figure: the instances rebuilt, then the figure posed, bound and
    // skinned again.
    void PlacementRestored() override;
    int SetSharedWeights(void* a, void* b) override;
    int ClearMorphTargetOffsets() override;
    // Each instance's newest mesh seen from the light: the instance's source
    // matrix, the scale, the base transform, then the given matrix.
    int BuildSilhouette(ShapeDrawList* list, const Float4x4& matrix, const Point3& light,
                        const LightParameters* lightRecord) override;
    // Morph targets of the referenced object as the instances carry them.
    // a is the object whose target is meant (Object*); b as below.
    // b: MorphTargetRename*. Only for the referenced object and a name the
    // instances know; the instances' records follow the new name.
    int RenameMorphTarget(void* a, void* b) override;
    // b: the name. 0 for the referenced object itself (its own components
    // answer for it); else whether the instances know the name.
    int UsesMorphTargetName(void* a, void* b) override;
    // b: MorphTargetWeight*. Each instance holding the target adds its offsets
    // times the weight to its morphed mesh (a copy of the base made when
    // missing); the sum of the records' entry counts.
    int ApplyMorphTarget(void* a, void* b) override;
    // Runs CollectMorphTargetNames over the referenced object's components.
    int CollectMorphTargetNames(void* a, void* b) override;
    // b: the name. For the referenced object (or a null a) and a target the
    // instances carry: their copies are taken again at the next update.
    int MarkMorphTargetChanged(void* a, void* b) override;

    // Rebuilds the instances when the object, this component or the dirty
    // flag says so; whether it rebuilt.
    bool UpdateFromObject();
    // Pose-time bone matrices: the figure posed at rest from its root, then
    // each weight bone's matrix from its rest frame to its posed frame (joint
    // order), relative to the owning bone. Null figure: the rest frames as
    // they stand.
    void UpdatePoseMatrices(Figure* inFigure, Bone* owner);
    // Copies the referenced subdivision components' levels into the
    // instances; whether one changed.
    bool UpdateSubdivisionLevels();
    void UpdateSubdivisions();
    // Each weighted-by name looked up in the figure (null when absent).
    void ResolveWeightBones(Figure* inFigure);
    // The tables the weights live in: the figure component's for shared
    // weights (null when it is missing), else the component's own.
    WeightTableList* GetWeightTables();
    // Painted mode kept in step with the instances; the tables made.
    int32_t SyncWeightTables();
    // Each instance linked again to the referenced object's component of its
    // name: it takes that component's layer (0 when there is none).
    void RelinkParts();
    void SelectWeightBones();
    void SetWeightDisplayBone(bool show, Bone* bone);
    std::vector<PaintData> GetPaintData();
    void ApplyPaintedWeights();
    // A copy of the tables and their size in bytes (20 a table, 32 a point).
    WeightTableList CopyWeightTables(int32_t* size);
    // Weights and bones copied back into the tables of the same mesh names
    // and into the instances of those names; null only marks the weights
    // changed.
    void RestoreWeightTables(const WeightTableList* list);
    // Every instance's newest mesh under its source matrix; the caller owns it.
    std::unique_ptr<SimpleSolid> BuildCombinedMesh();

    bool AddWeightedByName(const char* name);
    bool AddWeightedByBone(Bone* bone);
    bool RemoveWeightBoneByName(const char* name);
    bool IsWeightedByBone(const Bone* bone) const;
    int32_t WeightedByCount() const { return static_cast<int32_t>(weightedByNames.size()); }
    int32_t WeightedByIndex(const Bone* bone) const;

    void SetSkinningMode(int32_t mode);
    WeightTable* FindWeightTable(const std::string& meshName);
    // Weight tables read from a file: every slot's bone is checked against the
    // weighted-by list and the rest renormalised; returns the points mended.
    int32_t ValidateWeightTables();
    // Bind-time matrices: the owner's rest matrix times the inverse of each
    // bone's rest matrix.
    void Skin(Bone* ownerBone);

    std::string objectName;
    Object* object = nullptr;
    Figure* figure = nullptr;
    Bone* ownerBone = nullptr;
    float box[6] = {0, 0, 0, 0, 0, 0};
    int32_t boundsDirty = 1;
    Placement builtPlacement;
    std::vector<std::string> weightedByNames;
    std::vector<Bone*> weightedByBones;
    std::vector<Float4x4> boneMatrices;
    float scale = 1.0f;
    uint8_t sharedWeights = 0;
    int32_t skinningMode = SKINNING_NONE;
    uint8_t weightsChanged = 1;
    int32_t displayBone = -1;
    WeightTableList weightTables;
    // The names of the morph targets the instances carry (plain NamedItems),
    // emptied and refilled at every instance build.
    NameTree morphTargetNames;
    int32_t seenOwnCounter = -1;
    int32_t seenObjectCounter = -1;
    std::vector<std::unique_ptr<InstanceMesh>> instances;
    int32_t instanceDirty = 1;
    uint8_t changed = 0;        // the skin was deformed again
    uint8_t bound = 0;          // bind matrices taken
    uint8_t rebindPending = 0;  // bind again at the next reference update

private:
    void BuildInstances(ComRec* list, std::vector<std::unique_ptr<InstanceMesh>>& old);
    void AddInstance(ComRec* source, SimpleSolid* sourceMesh, int32_t level, float angle,
                     std::vector<std::unique_ptr<InstanceMesh>>& old);
};
