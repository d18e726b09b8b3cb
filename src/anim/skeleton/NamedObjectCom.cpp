/*
 * Binds copies of an object's meshes to the bones of a figure and bends them by blending up to
 * four bone matrices per point. Skin takes one matrix per weighted-by bone, BuildBoneMatrices
 * carries these into each mesh's own space, ComputeBoneWeights settles the weights, and Deform
 * combines the two into the skinned copy. Weights name their bones by position in the weighted-by
 * list, whose names, bones and matrices are three parallel arrays. Taking a bone out therefore
 * means renumbering the weights as well as erasing from all three. In painted mode the weight
 * tables, rather than the instance's own arrays, are what Deform reads when a table of the mesh's
 * name exists.
 */
#include "anim/skeleton/NamedObjectCom.h"

#include "anim/skeleton/Bone.h"
#include "mesh/MeshDrawArrays.h"
#include "mesh/SimpleSolid.h"

#include <algorithm>
#include <memory>
#include <utility>

void WeightTable::Resize(int32_t count)
{
    // Read before the arrays grow, so that the loop below touches new points alone: from 2 to 4
    // points it sets weights 8 and 12.
    const auto old = static_cast<size_t>(Count());
    const auto n = static_cast<size_t>(std::max(count, 0));
    weights.resize(4 * n, 0.0f);
    bones.resize(4 * n, 0);
    for (size_t i = old; i < n; ++i) weights[4 * i] = 1.0f;
}

// Weights 0, 1, 0, 3 become 0.75, 0.25, 0, 0, with their bones moved alongside.
void NormalizeAndSortWeights(float w[4], int32_t b[4])
{
    const float sum = w[0] + w[1] + w[2] + w[3];
    // Written as a negation so that a NaN sum also ends on bone 0 instead of spreading through the
    // division.
    if (!(sum > 0.0f)) {
        for (int k = 0; k < 4; ++k) {
            b[k] = 0;
            w[k] = k == 0 ? 1.0f : 0.0f;
        }
        return;
    }
    const float inverse = 1.0f / sum;
    for (int k = 0; k < 4; ++k) w[k] *= inverse;
    // Three passes over neighbouring pairs are enough to sort four slots. Equal weights keep their
    // order.
    for (int pass = 0; pass < 3; ++pass)
        for (int k = 0; k < 3; ++k)
            if (w[k + 1] > w[k]) {
                std::swap(w[k], w[k + 1]);
                std::swap(b[k], b[k + 1]);
            }
}

// Bones 2, 5, 2 with weights 0.5, 0.3, 0.2 become 0.7 on bone 2 and 0.3 on bone 5. The total stays
// the same, but the slots are not sorted again. Slots of weight zero are passed over, since their
// bone number is mere filling.
void MergeDuplicateBones(float w[4], int32_t b[4])
{
    for (int k = 1; k < 4; ++k)
        for (int e = 0; e < k; ++e)
            if (b[k] == b[e] && w[k] != 0.0f) {
                w[e] += w[k];
                w[k] = 0.0f;
                b[k] = 0;
                break;
            }
}

// Expects the slots sorted with empty ones at zero. Inserting 0.4 into 0.6, 0.3, 0.1, 0 gives 0.6,
// 0.4, 0.3, 0.1. A weight equal to one already there goes behind it, and one that beats no slot is
// dropped.
void InsertInfluence(float w[4], int32_t b[4], float weight, int32_t bone)
{
    for (int k = 0; k < 4; ++k) {
        if (w[k] < weight) {
            for (int m = 3; m > k; --m) {
                w[m] = w[m - 1];
                b[m] = b[m - 1];
            }
            w[k] = weight;
            b[k] = bone;
            return;
        }
    }
}

// Weights whose bones are all in range are left exactly as they are, even when their sum is not 1.
// With a count of 0 every slot is dropped and the point ends on bone 0.
bool ValidateWeights(float w[4], int32_t b[4], int32_t boneCount)
{
    bool dropped = false;
    for (int k = 0; k < 4; ++k)
        if (b[k] < 0 || b[k] >= boneCount) {
            b[k] = 0;
            w[k] = 0.0f;
            dropped = true;
        }
    if (dropped) NormalizeAndSortWeights(w, b);
    return dropped;
}

// ---- InstanceMesh ----

InstanceMesh::InstanceMesh(NamedObjectCom* named, const char* meshName, std::unique_ptr<SimpleSolid> base)
    : owner(named), name(meshName ? meshName : ""), baseMesh(std::move(base))
{
}

// The unique_ptr members need SimpleSolid to be complete where they are destroyed, and its header
// is included here.
InstanceMesh::~InstanceMesh() = default;

MorphTargetOffsets* InstanceMesh::FindOrAddMorphTarget(const char* targetName)
{
    if (MorphTargetOffsets* found = FindMorphTarget(targetName)) return found;
    auto* made = new MorphTargetOffsets(targetName);
    if (!morphTargets.Insert(made)) {
        // The tree did not take the record, so it is freed here; callers must expect null.
        delete made;
        return nullptr;
    }
    AppendToItemChain(morphTargets.first, static_cast<NamedItem*>(made));
    return made;
}

// Fills just the points past the present pointCount and keeps the earlier ones. To reload all of
// them from a table, pointCount must be set to 0 first, as RemoveWeightsOf does.
void InstanceMesh::ResizeWeights(int32_t count, const WeightTable* table)
{
    const int32_t old = pointCount;
    const auto n = static_cast<size_t>(std::max(count, 0));
    pointBones.resize(4 * n, 0);
    pointWeights.resize(4 * n, 0.0f);
    for (int32_t i = old; i < count; ++i) {
        const auto s = static_cast<size_t>(4 * i);
        if (table && i < table->Count()) {
            std::copy_n(table->bones.begin() + static_cast<ptrdiff_t>(s), 4, pointBones.begin() + static_cast<ptrdiff_t>(s));
            std::copy_n(table->weights.begin() + static_cast<ptrdiff_t>(s), 4,
                        pointWeights.begin() + static_cast<ptrdiff_t>(s));
        } else {
            pointWeights[s] = 1.0f;
        }
    }
    pointCount = count;
}

void InstanceMesh::ComputeBoneWeights(NamedObjectCom* named)
{
    weightsChanged = 1;
    WeightTable* table = named->FindWeightTable(name);
    // Without a base mesh the count is 0, so the loops below do not reach baseMesh.
    ResizeWeights(baseMesh ? baseMesh->pointCount : 0, table);
    const int32_t bones = named->WeightedByCount();
    if (named->skinningMode == SKINNING_INFLUENCE) {
        // Influence weights are made anew each time; InsertInfluence also needs the slots to start
        // at zero.
        std::fill(pointWeights.begin(), pointWeights.end(), 0.0f);
        std::fill(pointBones.begin(), pointBones.end(), 0);
        for (int32_t j = 0; j < bones; ++j) {
            // Carries a mesh point through the source and instance matrices and then into the
            // frame of bone j, where its volume is measured. This relies on boneMatrices holding
            // the bind matrices from Skin.
            Float4x4 x = Float4x4::Multiply(Float4x4::Multiply(sourceMatrix, instanceMatrix),
                                            named->boneMatrices[static_cast<size_t>(j)]);
            const Bone* bone = named->weightedByBones[static_cast<size_t>(j)];
            // Skipped rather than removed, so that the later bones keep their index j.
            if (!bone) continue;
            for (int32_t i = 0; i < pointCount; ++i) {
                Point3 p;
                baseMesh->GetPoint(i, p);
                const float v = bone->GetInfluenceWeight(x.TransformPoint(p));
                if (v > 0.0f) InsertInfluence(&pointWeights[4 * static_cast<size_t>(i)], &pointBones[4 * static_cast<size_t>(i)], v, j);
            }
        }
        // A point outside every volume has no weight at all and goes to bone 0 here.
        for (int32_t i = 0; i < pointCount; ++i)
            NormalizeAndSortWeights(&pointWeights[4 * static_cast<size_t>(i)], &pointBones[4 * static_cast<size_t>(i)]);
    } else {
        // Weights from a file or a table may name bones that are gone.
        for (int32_t i = 0; i < pointCount; ++i)
            ValidateWeights(&pointWeights[4 * static_cast<size_t>(i)], &pointBones[4 * static_cast<size_t>(i)], bones);
    }
    // The table follows the point count; the weights computed above are not copied into it.
    if (table) table->Resize(pointCount);
    MapNormalsToPoints();
}

// One matrix per bone that takes a mesh point out to the owner's frame, through the bone's matrix
// and back into mesh space. With true inverses, a bone matrix of identity leaves the point where
// it was.
void InstanceMesh::BuildBoneMatrices(NamedObjectCom* named)
{
    const auto n = static_cast<size_t>(named->WeightedByCount());
    boneSkinning.resize(n);
    for (size_t j = 0; j < n; ++j) {
        Float4x4 k = Float4x4::Multiply(sourceMatrix, instanceMatrix);
        k = Float4x4::Multiply(k, named->boneMatrices[j]);
        k = Float4x4::Multiply(k, instanceInverse);
        boneSkinning[j] = Float4x4::Multiply(k, sourceInverse);
    }
}

void InstanceMesh::Deform(NamedObjectCom* named)
{
    const int32_t boneCount = named->WeightedByCount();
    if (boneCount == 0 || !baseMesh) {
        // Nothing bends it: a copy kept from an earlier skinning would show
        // a pose it no longer follows.
        skinnedMesh.reset();
        return;
    }
    // Just the number of matrices is compared. After boneMatrices change in value,
    // BuildBoneMatrices has to be called before deforming, as Skin does.
    if (static_cast<int32_t>(boneSkinning.size()) != boneCount) BuildBoneMatrices(named);
    // Skinning starts from the morphed points when there are any, so morphs bend with the bones.
    SimpleSolid* source = morphedMesh ? morphedMesh.get() : baseMesh.get();
    if (!skinnedMesh) {
        skinnedMesh = source->Clone();
        normalsTurned = false;
    }
    const WeightTable* table = named->skinningMode == SKINNING_PAINTED ? named->FindWeightTable(name) : nullptr;
    const int32_t* bones = table ? table->bones.data() : pointBones.data();
    const float* weights = table ? table->weights.data() : pointWeights.data();
    const int32_t weighted = table ? table->Count() : pointCount;
    // The mesh, its kept copy and the weights may differ in length; the shortest one bounds the
    // loop.
    const int32_t n = std::min({source->pointCount, skinnedMesh->pointCount, weighted});
    for (int32_t i = 0; i < n; ++i) {
        Point3 p;
        source->GetPoint(i, p);
        Point3 sum;
        for (int k = 0; k < 4; ++k) {
            const float w = weights[4 * i + k];
            const int32_t b = bones[4 * i + k];
            // An index past the list would read beyond the matrices.
            if (!(w > 0.0f) || b < 0 || b >= boneCount) continue;
            // A weighted mean of the places each bone would put the point: x = 4 at weight 0.75
            // and x = 8 at 0.25 give 5.
            sum = sum + boneSkinning[static_cast<size_t>(b)].TransformPoint(p) * w;
        }
        skinnedMesh->points[i] = sum;
    }
    // Only points and normals move: the draw arrays keep their lists.
    MarkMeshPointsMoved(*skinnedMesh);
    if (!theSkinDisplay.morphNormals) {
        // A copy kept from a step that turned its normals takes the source's
        // again, as a fresh copy has them.
        if (normalsTurned) {
            const int32_t count = std::min(source->normalCount, skinnedMesh->normalCount);
            std::copy_n(source->normals.get(), std::max(count, 0), skinnedMesh->normals.get());
            normalsTurned = false;
        }
        return;
    }
    normalsTurned = true;
    const int32_t normals = std::min({source->normalCount, skinnedMesh->normalCount,
                                      static_cast<int32_t>(normalToPoint.size())});
    for (int32_t n = 0; n < normals; ++n) {
        const int32_t p = normalToPoint[static_cast<size_t>(n)];
        // A normal borrows the weights of its point, so that point must lie inside the weight
        // arrays.
        if (p < 0 || p >= weighted) continue;
        const Point3 normal = source->normals[n];
        Point3 sum;
        for (int k = 0; k < 4; ++k) {
            const float w = weights[4 * p + k];
            const int32_t b = bones[4 * p + k];
            if (!(w > 0.0f) || b < 0 || b >= boneCount) continue;
            sum = sum + boneSkinning[static_cast<size_t>(b)].TransformVector(normal) * w;
        }
        // Normals turned opposite ways can cancel out, and a length near zero cannot be
        // normalised.
        if (sum.x * sum.x + sum.y * sum.y + sum.z * sum.z > 1e-20f) sum.Normalize();
        skinnedMesh->normals[n] = sum;
    }
}

// Removal comes before renumbering. Taking bone 2 out turns 3 into 2, and done the other way round
// the slots of the old bone 3 would be dropped as well.
void InstanceMesh::RemoveBone(int32_t index)
{
    for (int32_t i = 0; i < pointCount; ++i) {
        float* w = &pointWeights[4 * static_cast<size_t>(i)];
        int32_t* b = &pointBones[4 * static_cast<size_t>(i)];
        for (int k = 0; k < 4;) {
            // The weight test also ends the loop: emptied slots carry bone 0, so removing bone 0
            // without it would match them forever.
            if (b[k] == index && w[k] != 0.0f) {
                for (int m = k; m < 3; ++m) {
                    w[m] = w[m + 1];
                    b[m] = b[m + 1];
                }
                w[3] = 0.0f;
                b[3] = 0;
                // Stays on slot k, because the next slot has just moved into it.
                continue;
            }
            ++k;
        }
        for (int k = 0; k < 4; ++k)
            if (b[k] > index) --b[k];
        // The other bones share out the lost weight; a point that had no other bone goes to bone
        // 0.
        NormalizeAndSortWeights(w, b);
    }
    weightsChanged = 1;
}

// ---- NamedObjectCom ----

NamedObjectCom::NamedObjectCom() { kind = SHAPE_NAMED; }
NamedObjectCom::~NamedObjectCom() = default;

const char* NamedObjectCom::GetClassName() { return "NamedObjectCom"; }
const char* NamedObjectCom::GetKindName() { return "namedobject"; }

NamedObjectCom* NamedObjectCom::Clone()
{
    // Out of memory part way frees the copy.
    auto made = std::make_unique<NamedObjectCom>();
    NamedObjectCom* copy = made.get();
    CopyCommon(copy);
    copy->objectName = objectName;
    copy->object = object;
    copy->figure = figure;
    copy->ownerBone = ownerBone;
    copy->sharedWeights = sharedWeights;
    copy->skinningMode = skinningMode;
    copy->scale = scale;
    copy->weightedByNames = weightedByNames;
    copy->weightedByBones = weightedByBones;
    // The matrices get their number but not their values, so the copy has to be skinned before
    // they mean anything.
    copy->boneMatrices.resize(boneMatrices.size());
    if (figure) copy->ResolveWeightBones(figure);
    if (skinningMode == SKINNING_PAINTED)
        for (const auto& t : weightTables) copy->weightTables.insert(copy->weightTables.begin(), std::make_unique<WeightTable>(*t));
    return made.release();
}

int32_t NamedObjectCom::WeightedByIndex(const Bone* bone) const
{
    for (size_t j = 0; j < weightedByBones.size(); ++j)
        if (weightedByBones[j] == bone) return static_cast<int32_t>(j);
    return -1;
}

// Null is tested first because WeightedByIndex would match it with a name not yet resolved to a
// bone.
bool NamedObjectCom::IsWeightedByBone(const Bone* bone) const { return bone && WeightedByIndex(bone) >= 0; }

// Adds to all three lists, which must stay the same length. Appending leaves the bone numbers in
// existing weights valid.
bool NamedObjectCom::AddWeightedByName(const char* name)
{
    weightedByNames.emplace_back(name ? name : "");
    weightedByBones.push_back(nullptr);
    boneMatrices.emplace_back();
    return true;
}

bool NamedObjectCom::AddWeightedByBone(Bone* bone)
{
    if (!bone || IsWeightedByBone(bone)) return false;
    AddWeightedByName(bone->name.c_str());
    weightedByBones.back() = bone;
    return true;
}

// Removes the first entry of that name from the three lists and leaves the weights as they are.
// RemoveWeightsOf is the method that also renumbers them.
bool NamedObjectCom::RemoveWeightBoneByName(const char* name)
{
    for (size_t j = 0; j < weightedByNames.size(); ++j)
        if (weightedByNames[j] == (name ? name : "")) {
            weightedByNames.erase(weightedByNames.begin() + static_cast<ptrdiff_t>(j));
            weightedByBones.erase(weightedByBones.begin() + static_cast<ptrdiff_t>(j));
            boneMatrices.erase(boneMatrices.begin() + static_cast<ptrdiff_t>(j));
            return true;
        }
    return false;
}

// May return a table of the figure when the weights are shared, and null when the tables or the
// mesh name are missing.
WeightTable* NamedObjectCom::FindWeightTable(const std::string& meshName)
{
    WeightTableList* tables = GetWeightTables();
    if (!tables) return nullptr;
    for (auto& t : *tables)
        if (t->meshName == meshName) return t.get();
    return nullptr;
}

void NamedObjectCom::SetSkinningMode(int32_t mode)
{
    // Leaving painted mode discards the component's own tables, and the painting with them.
    if (skinningMode == SKINNING_PAINTED && mode != SKINNING_PAINTED) weightTables.clear();
    if (mode == SKINNING_PAINTED && skinningMode != SKINNING_PAINTED) {
        for (auto& instance : instances) {
            WeightTable* table = FindWeightTable(instance->name);
            if (!table) {
                weightTables.insert(weightTables.begin(), std::make_unique<WeightTable>());
                table = weightTables.front().get();
                table->meshName = instance->name;
            }
            // Brings the instance to the point count of its mesh before its weights become the
            // table's starting content; added points go to bone 0.
            instance->ResizeWeights(instance->baseMesh ? instance->baseMesh->pointCount : 0, nullptr);
            table->bones = instance->pointBones;
            table->weights = instance->pointWeights;
        }
    }
    // Assigned last, since the tests above compare the old mode with the new one.
    skinningMode = mode;
    weightsChanged = 1;
}

int32_t NamedObjectCom::ValidateWeightTables()
{
    int32_t mended = 0;
    const int32_t boneCount = WeightedByCount();
    for (auto& t : weightTables)
        for (int32_t i = 0; i < t->Count(); ++i)
            mended += ValidateWeights(&t->weights[4 * static_cast<size_t>(i)], &t->bones[4 * static_cast<size_t>(i)],
                                      boneCount);
    return mended;
}

// Does nothing without an owner or a skinning mode, leaving the old matrices in place.
void NamedObjectCom::Skin(Bone* owner)
{
    if (skinningMode == SKINNING_NONE || !owner) return;
    const Float4x4 w = owner->GetMatrix();
    for (size_t j = 0; j < weightedByBones.size(); ++j) {
        if (!weightedByBones[j]) continue;  // unresolved: keeps its matrix
        Float4x4 inverse;
        weightedByBones[j]->GetMatrix().Inverse(inverse);
        // Takes a point from the owner's frame into the frame of bone j, both at rest.
        boneMatrices[j] = Float4x4::Multiply(w, inverse);
    }
    // Each instance holds products of these matrices, so they are rebuilt at once.
    for (auto& instance : instances) instance->BuildBoneMatrices(this);
    boundsDirty = 1;
}

// Returns 0 and changes nothing when the bone is not on the list. The index found here stays valid
// throughout because the lists are shortened after all the weights have been renumbered.
int NamedObjectCom::RemoveWeightsOf(Bone* bone)
{
    const int32_t index = WeightedByIndex(bone);
    if (index < 0) return 0;
    ++changeCounter;
    for (auto& instance : instances) {
        WeightTable* table = skinningMode == SKINNING_PAINTED ? FindWeightTable(instance->name) : nullptr;
        if (skinningMode == SKINNING_PAINTED && table) {
            // The table holds the painted weights, so the instance is emptied and filled from it;
            // otherwise ResizeWeights would keep the instance's older values.
            instance->pointCount = 0;
            instance->pointBones.clear();
            instance->pointWeights.clear();
            instance->ResizeWeights(table->Count(), table);
        }
        instance->RemoveBone(index);
        if (table) {
            table->bones = instance->pointBones;
            table->weights = instance->pointWeights;
        }
    }
    // Tables of meshes without an instance would keep the stale index.
    for (auto& t : weightTables) {
        if (std::any_of(instances.begin(), instances.end(), [&](const auto& i) { return i->name == t->meshName; }))
            continue;
        // A temporary instance without a mesh, made so that RemoveBone can do the same work on a
        // bare table.
        InstanceMesh scratch(this, t->meshName.c_str(), nullptr);
        scratch.ResizeWeights(t->Count(), t.get());
        scratch.RemoveBone(index);
        t->bones = scratch.pointBones;
        t->weights = scratch.pointWeights;
    }
    const auto j = static_cast<ptrdiff_t>(index);
    weightedByNames.erase(weightedByNames.begin() + j);
    weightedByBones.erase(weightedByBones.begin() + j);
    boneMatrices.erase(boneMatrices.begin() + j);
    // The bones behind the removed one have moved down a place, so the per-instance matrices must
    // be put in the new order.
    for (auto& instance : instances) instance->BuildBoneMatrices(this);
    weightsChanged = 1;
    return 1;
}
