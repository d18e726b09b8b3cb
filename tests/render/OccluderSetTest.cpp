#include "render/OccluderSet.h"
#include "render/ScanlineBase.h"

#include <gtest/gtest.h>

#include <memory>
#include <random>
#include <vector>

namespace {

// Triangles of a test, owned here (the engine takes them from its arena).
struct Triangles {
    std::vector<std::unique_ptr<ShadowTriangle>> owned;

    ShadowTriangle* Make(const float a[3], const float b[3], const float c[3], int object = 1)
    {
        owned.push_back(std::make_unique<ShadowTriangle>());
        owned.back()->Setup(a, b, c, 0.0f, object, false);
        return owned.back().get();
    }
    // A small triangle around (x, y, z) in the plane z.
    ShadowTriangle* At(float x, float y, float z, int object = 1, float size = 1.0f)
    {
        const float a[3] = {x - size, y - size, z}, b[3] = {x, y + size, z}, c[3] = {x + size, y - size, z};
        return Make(a, b, c, object);
    }
};

// The switch as a test wants it, restored afterwards.
struct BinarySwitch {
    explicit BinarySwitch(bool on) : saved(theBinaryRayTrees) { theBinaryRayTrees = on; }
    ~BinarySwitch() { theBinaryRayTrees = saved; }
    bool saved;
};

ShadeSample SampleAt(float x, float y, float z)
{
    ShadeSample s;
    s.position[0] = x, s.position[1] = y, s.position[2] = z;
    return s;
}

} // namespace

// A triangle between the sample and the light stops the ray in either tree;
// beside the line, or beyond the light, it does not.
TEST(OccluderSet, ATriangleBetweenSampleAndLightOccludesInBothTrees)
{
    for (bool binary : {false, true}) {
        BinarySwitch use(binary);
        Triangles made;
        auto set = std::make_unique<OccluderSet>();
        set->Add(made.At(0, 0, 5, 1, 2.0f));
        const ShadeSample s = SampleAt(0, 0, 0);
        const float light[3] = {0, 0, 10}, beside[3] = {20, 0, 10}, near[3] = {0, 0, 4};
        EXPECT_TRUE(OccludedToPoint(s, light, set.get())) << binary;
        EXPECT_FALSE(OccludedToPoint(s, beside, set.get())) << binary;
        EXPECT_FALSE(OccludedToPoint(s, near, set.get())) << binary;
        const float up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
        EXPECT_TRUE(OccludedAlongDirection(s, up, set.get())) << binary;
        EXPECT_FALSE(OccludedAlongDirection(s, down, set.get())) << binary;
        EXPECT_FALSE(OccludedToPoint(s, light, nullptr));
    }
}

// The surface a ray leaves does not shadow it; a point exactly on an edge
// (edge value zero) is inside.
TEST(OccluderSet, RaysLeavingAPlaneAndEdgePoints)
{
    Triangles made;
    const float a[3] = {0, 0, -10}, b[3] = {10, 0, -10}, c[3] = {0, 10, -10};
    const ShadowTriangle* t = made.Make(a, b, c);
    const float onPlane[3] = {2, 2, -10}, up[3] = {0, 0, 1}, down[3] = {0, 0, -1};
    EXPECT_FALSE(t->Hit(onPlane, up, 100.0f));
    EXPECT_FALSE(t->Hit(onPlane, down, 100.0f));
    const float onEdge[3] = {5, 0, 0}, inside[3] = {2, 2, 0}, outside[3] = {5, -0.001f, 0};
    EXPECT_TRUE(t->Hit(onEdge, down, 100.0f));
    EXPECT_TRUE(t->Hit(inside, down, 100.0f));
    EXPECT_FALSE(t->Hit(outside, down, 100.0f));
    EXPECT_FALSE(t->Hit(inside, down, 9.0f)) << "beyond the largest distance";
}

// An octree node of 8 triangles, or at depth 4, stays a leaf; 9 spread
// triangles split into cells that clip to their octant.
TEST(OccluderSet, OctreeNodesSplitOnlyWhenFullAndShallow)
{
    Triangles made;
    ShadowRay ray;
    const float origin[3] = {-50, -50, -50}, along[3] = {1, 1, 1};
    ray.Set(origin, along);
    struct Case {
        int triangles, depth;
        bool split;
    };
    for (const Case& c : {Case{8, 0, false}, Case{20, 4, false}, Case{9, 0, true}, Case{20, 3, true}}) {
        OctreeNode node;
        node.depth = c.depth;
        for (int i = 0; i < c.triangles; i++) node.Add(made.At(float(i % 3) * 10, float(i / 3 % 3) * 10, float(i)));
        node.Hit(ray, 0.0f, 1000.0f);
        EXPECT_TRUE(node.isFinal);
        EXPECT_EQ(node.isSplit, c.split) << c.triangles << " at depth " << c.depth;
        for (OctreeNode* child : node.children) {
            if (!child) break;
            EXPECT_EQ(child->depth, c.depth + 1);
            for (int i = 0; i < 3; i++) EXPECT_LE(child->boundsMax[i] - child->boundsMin[i], 
                                                (node.boundsMax[i] - node.boundsMin[i]) * 0.5f + 1e-4f);
        }
    }
}

// Binary nodes: 6 triangles make a leaf; 7 of one object split at the
// middle; runs of objects split where one ends.
TEST(OccluderSet, BinaryNodesSplitBetweenObjects)
{
    Triangles made;
    struct Case {
        std::vector<int> objects;
        int left;  // triangles of the first child; 0: a leaf
    };
    const Case cases[] = {
        {{1, 1, 1, 1, 1, 1}, 0},
        {{1, 1, 1, 1, 1, 1, 1}, 3},
        {{1, 2, 2, 2, 2, 2, 2}, 1},
        {{1, 1, 1, 1, 1, 1, 2}, 6},
        {{1, 1, 1, 3, 3, 3, 2}, 3},  // the middle starts a run: kept
        // The middle inside a run of a third object: outwards, one step
        // forward then one back, to the nearer end of the run.
        {{1, 3, 3, 3, 3, 3, 3, 3, 2}, 8},
        {{1, 1, 3, 3, 3, 3, 3, 2, 2, 2}, 7},
        {{1, 1, 1, 3, 3, 3, 3, 3, 3, 3, 3, 2}, 3},
    };
    for (const Case& c : cases) {
        BinaryNode node;
        for (size_t i = 0; i < c.objects.size(); i++) node.Add(made.At(float(i), 0, 0, c.objects[i]));
        node.Decide();
        EXPECT_TRUE(node.isFinal);
        if (c.left == 0) {
            EXPECT_FALSE(node.isSplit);
            continue;
        }
        ASSERT_TRUE(node.isSplit) << c.objects.size();
        EXPECT_EQ(node.children[0]->count, c.left) << c.objects.size() << " starting " << c.objects[0];
        EXPECT_EQ(node.children[0]->count + node.children[1]->count, int(c.objects.size()));
    }
}

// The switch chooses one tree when the set is made: the other is never
// filled, decided or searched.
TEST(OccluderSet, OnlyTheSelectedTreeIsSearched)
{
    for (bool binary : {false, true}) {
        BinarySwitch use(binary);
        Triangles made;
        auto set = std::make_unique<OccluderSet>();
        for (int i = 0; i < 40; i++) set->Add(made.At(float(i % 7), float(i / 7), 5, i / 10));
        theBinaryRayTrees = !binary;  // flipped later: the set keeps its tree
        const float light[3] = {3, 3, 10};
        EXPECT_TRUE(OccludedToPoint(SampleAt(3, 3, 0), light, set.get()));
        EXPECT_EQ(set->octree->isFinal, !binary);
        EXPECT_EQ(set->binaryTree->isFinal, binary);
        EXPECT_EQ(set->octree->count, binary ? 0 : 40);
        EXPECT_EQ(set->binaryTree->count, binary ? 40 : 0);
    }
}

// Against a brute-force test of every triangle, for random rays among 400
// random triangles, in both trees and through a sub-set.
TEST(OccluderSet, TreesAgreeWithTestingEveryTriangle)
{
    std::mt19937 random(1994);
    std::uniform_real_distribution<float> coordinate(-20.0f, 20.0f), size(0.5f, 4.0f);
    for (bool binary : {false, true}) {
        BinarySwitch use(binary);
        Triangles made;
        auto set = std::make_unique<OccluderSet>();
        set->subSets = new OccluderSet;
        std::vector<ShadowTriangle*> all;
        for (int i = 0; i < 400; i++) {
            float a[3], b[3], c[3];
            for (int k = 0; k < 3; k++) a[k] = coordinate(random);
            for (int k = 0; k < 3; k++) b[k] = a[k] + size(random) * (k == 1 ? 1.0f : 0.3f);
            for (int k = 0; k < 3; k++) c[k] = a[k] + size(random) * (k == 0 ? 1.0f : -0.3f);
            all.push_back(made.Make(a, b, c, i / 25));
            (i % 5 == 0 ? set->subSets : set.get())->Add(all.back());
        }
        int occluded = 0;
        for (int r = 0; r < 2000; r++) {
            const ShadeSample s = SampleAt(coordinate(random), coordinate(random), coordinate(random));
            const float point[3] = {coordinate(random), coordinate(random), coordinate(random)};
            float d[3];
            for (int k = 0; k < 3; k++) d[k] = point[k] - s.position[k];
            const float distance = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
            for (float& v : d) v /= distance;
            bool expected = false;
            for (const ShadowTriangle* t : all) expected = expected || t->Hit(s.position, d, distance);
            const bool found = OccludedToPoint(s, point, set.get());
            // Distances are made in two ways: a ray grazing an edge may
            // differ in the last bit; none did for this seed.
            EXPECT_EQ(found, expected) << "ray " << r << (binary ? " binary" : " octree");
            occluded += expected;
        }
        EXPECT_GT(occluded, 200) << "the table holds both answers";
        EXPECT_LT(occluded, 1800);
        FreeOccluderSets(set->subSets);
        set->subSets = nullptr;
    }
}

// A degenerate direction becomes straight down the view.
TEST(OccluderSet, AZeroDirectionBecomesMinusZ)
{
    ShadowRay ray;
    const float origin[3] = {1, 2, 3}, zero[3] = {0, 0, 0}, x[3] = {2, 0, 0};
    ray.Set(origin, zero);
    EXPECT_EQ(ray.direction[2], -1.0f);
    EXPECT_TRUE(ray.parallelX && ray.parallelY && !ray.parallelZ);
    ray.Set(origin, x);
    EXPECT_EQ(ray.direction[0], 1.0f);
    EXPECT_EQ(ray.inverseDirection[0], 1.0f);
    EXPECT_TRUE(!ray.parallelX && ray.parallelY && ray.parallelZ);
}
