// NamedObjectCom: an instance of another object of the project placed on a
// bone of a figure (kind 12). Its instance records copy the referenced
// object's meshes; their points follow the bones of the weighted-by list
// through up to four weights each, painted or computed from influence volumes.
#pragma once

#include "model/ComRec.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class Bone;
class NamedObjectCom;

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

    NamedObjectCom* owner;
    std::string name;
    std::unique_ptr<SimpleSolid> baseMesh, morphedMesh, skinnedMesh, subdividedMesh;
    std::vector<Float4x4> boneSkinning;
    std::vector<int32_t> pointBones;     // 4 per point
    std::vector<float> pointWeights;     // 4 per point
    Float4x4 instanceMatrix, instanceInverse;
    Float4x4 sourceMatrix, sourceInverse;
    int32_t pointCount = 0;
    uint8_t weightsChanged = 1;
};

class NamedObjectCom : public ComRec {
public:
    NamedObjectCom();
    ~NamedObjectCom() override;

    const char* GetClassName() override;
    const char* GetKindName() override;
    NamedObjectCom* Clone() override;
    int RemoveWeightsOf(Bone* bone) override;

    bool AddWeightedByName(const char* name);
    bool AddWeightedByBone(Bone* bone);
    bool RemoveWeightedByName(const char* name);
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
    void ComputeBindMatrices(Bone* ownerBone);

    std::string objectName;
    Bone* ownerBone = nullptr;
    std::vector<std::string> weightedByNames;
    std::vector<Bone*> weightedByBones;
    std::vector<Float4x4> boneMatrices;
    float scale = 1.0f;
    int32_t skinningMode = SKINNING_NONE;
    uint8_t weightsChanged = 1;
    std::vector<std::unique_ptr<WeightTable>> weightTables;
    std::vector<std::unique_ptr<InstanceMesh>> instances;
    int32_t instanceDirty = 1;
};
