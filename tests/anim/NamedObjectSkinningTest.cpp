/*
 * Checks how points get their bone weights and how those weights move them, on small meshes built
 * by hand instead of taken from an object. Each point has four slots, a weight and a bone number
 * in each, and the number is the bone's place in the named object's weighted-by list, so the order
 * of adding bones matters. Weights come from the bones' influence or, in painted mode, from a
 * table found by the mesh's name; Deform then applies the bone matrices and fills skinnedMesh.
 * Removing a bone or mending a table must leave valid numbers and weights that total 1.
 */
#include "anim/skeleton/NamedObjectCom.h"

#include "anim/skeleton/Bone.h"
#include "mesh/MeshDrawArrays.h"
#include "mesh/SimpleSolid.h"
#include "support/ComponentFixtures.h"

#include <gtest/gtest.h>

#include <numeric>

namespace {

class NamedObjectSkinningTest : public ComponentTest {};

std::unique_ptr<SimpleSolid> OnePoint(const Point3& p)
{
    auto mesh = std::make_unique<SimpleSolid>();
    mesh->AddPoint(p);
    return mesh;
}

float Sum(const float* w) { return w[0] + w[1] + w[2] + w[3]; }

} // namespace

TEST_F(NamedObjectSkinningTest, FiveInfluencesKeepTheFourStrongestSummingToOne)
{
    NamedObjectCom named;
    named.SetSkinningMode(SKINNING_INFLUENCE);
    // Bone j reaches the point with influence about 1 - 1/(2 + j): a capsule
    // starting at the base with a vanishing inner radius and the outer radius
    // 2 + j. The first is weakest.
    Bone bones[5];
    // At distance 1 the five influences are about 1/2, 2/3, 3/4, 4/5 and 5/6. Only four slots
    // exist, so bone 0 loses its place.
    for (int j = 0; j < 5; ++j) {
        bones[j].name = "b" + std::to_string(j);
        const float outer = 2.0f + static_cast<float>(j);
        ASSERT_TRUE(bones[j].SetInfluence({0, 1e-4f, outer, 0.0f, 1e-4f, outer, 1.0f}));
        ASSERT_TRUE(named.AddWeightedByBone(&bones[j]));
    }
    // A bone already in the list is refused, so each bone keeps one number.
    EXPECT_FALSE(named.AddWeightedByBone(&bones[2]));
    InstanceMesh instance(&named, "m", OnePoint({1, 0, 0}));
    instance.ComputeBoneWeights(&named);
    ASSERT_EQ(instance.pointCount, 1);
    const float* w = instance.pointWeights.data();
    const int32_t* b = instance.pointBones.data();
    EXPECT_EQ(std::vector<int32_t>(b, b + 4), (std::vector<int32_t>{4, 3, 2, 1}));
    EXPECT_NEAR(Sum(w), 1.0f, 1e-6);
    EXPECT_GT(w[0], w[1]);
    EXPECT_GT(w[2], w[3]);

    // Out of every bone's reach: bone 0 alone.
    InstanceMesh far(&named, "far", OnePoint({100, 0, 0}));
    far.ComputeBoneWeights(&named);
    EXPECT_EQ(far.pointWeights[0], 1.0f);
    EXPECT_EQ(far.pointBones[0], 0);
}

TEST_F(NamedObjectSkinningTest, WeightHelpersSortMergeAndDropBadIndices)
{
    struct Case {
        const char* what;
        float w[4];
        int32_t b[4];
        int32_t boneCount;
        float wantW[4];
        int32_t wantB[4];
    } cases[] = {
        {"sorts and scales", {1, 3, 0, 0}, {0, 1, 0, 0}, 2, {0.75f, 0.25f, 0, 0}, {1, 0, 0, 0}},
        {"nothing positive", {0, 0, 0, 0}, {3, 2, 1, 0}, 4, {1, 0, 0, 0}, {0, 0, 0, 0}},
        {"index past the list", {0.5f, 0.5f, 0, 0}, {7, 1, 0, 0}, 2, {1, 0, 0, 0}, {1, 0, 0, 0}},
        {"negative index", {0.25f, 0.75f, 0, 0}, {0, -1, 0, 0}, 2, {1, 0, 0, 0}, {0, 0, 0, 0}},
    };
    for (Case& c : cases) {
        // Validation comes first: it clears slots whose number lies outside 0 to boneCount - 1,
        // which leaves the total short, and normalising then scales the rest back to 1 and puts
        // the largest first. Weights 1 and 3 total 4 and become 0.75 and 0.25, each moving with
        // its bone.
        ValidateWeights(c.w, c.b, c.boneCount);
        NormalizeAndSortWeights(c.w, c.b);
        for (int k = 0; k < 4; ++k) {
            EXPECT_NEAR(c.w[k], c.wantW[k], 1e-6) << c.what << " slot " << k;
            if (c.w[k] > 0) {
                EXPECT_EQ(c.b[k], c.wantB[k]) << c.what << " slot " << k;
            }
        }
    }
    float w[4] = {0.25f, 0.25f, 0.5f, 0};
    int32_t b[4] = {2, 1, 2, 0};
    // Bone 2 fills two slots, and 0.25 + 0.5 leave it with 0.75 in one.
    MergeDuplicateBones(w, b);
    NormalizeAndSortWeights(w, b);
    EXPECT_EQ(b[0], 2);
    EXPECT_NEAR(w[0], 0.75f, 1e-6);
}

TEST_F(NamedObjectSkinningTest, RemovingABoneRenumbersAndRenormalisesPaintedWeights)
{
    NamedObjectCom named;
    Bone bones[3];
    for (int j = 0; j < 3; ++j) {
        bones[j].name = "b" + std::to_string(j);
        named.AddWeightedByBone(&bones[j]);
    }
    // The instance is added before the switch to painted mode, which gives its mesh a table under
    // the same name.
    named.instances.push_back(std::make_unique<InstanceMesh>(&named, "m", OnePoint({0, 0, 0})));
    named.SetSkinningMode(SKINNING_PAINTED);
    WeightTable* table = named.FindWeightTable("m");
    ASSERT_NE(table, nullptr);
    table->weights = {0.5f, 0.25f, 0.25f, 0};
    table->bones = {0, 1, 2, 0};
    // A table of a mesh with no instance yet is mended too.
    auto orphan = std::make_unique<WeightTable>();
    orphan->meshName = "gone";
    orphan->weights = {0.5f, 0.5f, 0, 0};
    orphan->bones = {1, 2, 0, 0};
    named.weightTables.push_back(std::move(orphan));

    // Bone 1 leaves the list, so number 2 becomes 1. The weights 0.5 and 0.25 that remain are
    // divided by 0.75, giving 2/3 and 1/3; the table "gone" keeps one weight of 0.5, which rises
    // to 1.
    ASSERT_EQ(named.RemoveWeightsOf(&bones[1]), 1);
    EXPECT_EQ(named.WeightedByCount(), 2);
    EXPECT_EQ(named.weightedByNames[1], "b2");
    EXPECT_EQ(std::vector<int32_t>(table->bones.begin(), table->bones.begin() + 2), (std::vector<int32_t>{0, 1}));
    EXPECT_NEAR(table->weights[0], 2.0f / 3.0f, 1e-6);
    EXPECT_NEAR(Sum(table->weights.data()), 1.0f, 1e-6);
    WeightTable* gone = named.FindWeightTable("gone");
    EXPECT_EQ(gone->bones[0], 1);
    EXPECT_NEAR(gone->weights[0], 1.0f, 1e-6);
    EXPECT_EQ(named.RemoveWeightsOf(&bones[1]), 0);
}

namespace {

// The object weighted by bones "a" and "b", painted.
void WeightByPaintedBones(NamedObjectCom& named, Bone& a, Bone& b)
{
    a.name = "a";
    b.name = "b";
    named.AddWeightedByBone(&a);
    named.AddWeightedByBone(&b);
    named.skinningMode = SKINNING_PAINTED;
}

} // namespace

TEST_F(NamedObjectSkinningTest, TablesReadWithBadIndicesAreMendedAndSkinningStaysInBounds)
{
    NamedObjectCom named;
    Bone a, b;
    WeightByPaintedBones(named, a, b);
    auto table = std::make_unique<WeightTable>();
    table->meshName = "m";
    table->weights = {0.5f, 0.5f, 0, 0};
    table->bones = {9, 1, 0, 0};
    named.weightTables.push_back(std::move(table));
    // Number 9 is past the two bones: its slot is emptied, and bone 1 moves to the front with its
    // 0.5 raised to 1.
    EXPECT_EQ(named.ValidateWeightTables(), 1);
    WeightTable* t = named.FindWeightTable("m");
    EXPECT_EQ(t->bones[0], 1);
    EXPECT_EQ(t->weights[0], 1.0f);

    // Bone b's bind matrix moves points by +2 in x; the point follows it alone.
    named.boneMatrices[1].At(3, 0) = 2.0f;
    InstanceMesh instance(&named, "m", OnePoint({1, 0, 0}));
    instance.Deform(&named);
    ASSERT_NE(instance.skinnedMesh, nullptr);
    Point3 p;
    instance.skinnedMesh->GetPoint(0, p);
    EXPECT_NEAR(p.x, 3.0f, 1e-5);
}

// A skin deformed again: the skinned mesh's draw arrays show the new points
// (refreshed in place, not built anew) in both shadings.
TEST_F(NamedObjectSkinningTest, DrawArraysFollowTheSkinDeformedAgain)
{
    NamedObjectCom named;
    Bone a, b;
    WeightByPaintedBones(named, a, b);
    auto table = std::make_unique<WeightTable>();
    table->meshName = "m";
    for (int p = 0; p < 4; p++) {
        table->weights.insert(table->weights.end(), {1, 0, 0, 0});
        table->bones.insert(table->bones.end(), {1, 0, 0, 0});
    }
    named.weightTables.push_back(std::move(table));
    auto quad = std::make_unique<SimpleSolid>();
    for (Point3 p : {Point3{0, 0, 0}, Point3{1, 0, 0}, Point3{1, 1, 0}, Point3{0, 1, 0}}) quad->AddPoint(p);
    quad->OpenFace(0, 0);
    for (int p = 0; p < 4; p++) quad->VertexN(p);
    quad->CloseFace();
    quad->ComputeNormals();
    InstanceMesh instance(&named, "m", std::move(quad));

    for (float shift : {2.0f, 5.0f, -1.0f}) {
        named.boneMatrices[1].At(3, 0) = shift;
        // Carries the changed matrix into the instance, which has to happen before Deform for the
        // new shift to count.
        instance.BuildBoneMatrices(&named);
        instance.Deform(&named);
        SimpleSolid* skinned = instance.skinnedMesh.get();
        ASSERT_NE(skinned, nullptr);
        // The first pass creates both caches; in later passes they already exist and must have
        // followed the new points.
        for (MeshDrawArrays* cache : {skinned->GetSmoothDrawCache(), skinned->GetFacetedDrawCache()}) {
            ASSERT_GE(cache->positionCount, 4);
            for (int p = 0; p < 4; p++) EXPECT_EQ(cache->positions[p], skinned->points[p]) << "shift " << shift;
            // Point 1 starts at x = 1, so the shifts put it at 3, 6 and 0.
            EXPECT_NEAR(cache->positions[1].x, 1.0f + shift, 1e-5f);
        }
    }
}
