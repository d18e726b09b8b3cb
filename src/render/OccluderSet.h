// Shadow-ray occluder trees: the triangles of a frame that cast ray-traced
// shadows, kept in an OccluderSet with two spatial trees, an octree (the
// default) and a binary tree that keeps each object's triangles together.
// The program-wide switch theBinaryRayTrees (the debug command "&Binary Ray
// Trees") chooses which tree a set fills and searches. Nodes are split
// lazily, the first time a ray reaches them. Triangles live in the engine's
// frame arena; the set and its nodes live until FreeOccluderSets.
#pragma once

#include <cstdint>

struct ShadeSample;

// The binary tree instead of the octree, for sets made from now on.
extern bool theBinaryRayTrees;

struct ShadowTriangle {
    ShadowTriangle* next = nullptr;
    float planeNormal[3] = {};
    float planeOffset = 0;  // planeNormal . p + planeOffset = 0 on the plane
    // Unit normals of the edge planes, pointing inwards, with their offsets.
    float edgeNormal1[3] = {}, edgeNormal2[3] = {}, edgeNormal3[3] = {};
    float edgeOffset1 = 0, edgeOffset2 = 0, edgeOffset3 = 0;
    // Corners in eye space, pushed slightly away from the eye so that a
    // surface does not shadow itself.
    float vertex1[3] = {}, vertex2[3] = {}, vertex3[3] = {};
    int32_t objectId = 0;

    // The record of the triangle a, b, c (eye space): with s = 1 + epsilon,
    // a perspective view scales whole corners by s, an orthographic one
    // only their z.
    void Setup(const float a[3], const float b[3], const float c[3], float epsilon, int32_t objectId,
               bool perspective);
    // Distance s along the unit ray (origin o, direction d) where it meets
    // the triangle, shortened as if the plane lay 0.01 nearer the origin;
    // hit when 0 < s < largest.
    bool Hit(const float o[3], const float d[3], float largest) const;
};

struct ShadowRay {
    float origin[3] = {};
    float direction[3] = {0, 0, -1};
    float inverseDirection[3] = {};
    int32_t parallelX = 0, parallelY = 0, parallelZ = 0;  // no component on the axis

    // The direction at unit length; one of squared length at most 1e-20
    // becomes (0, 0, -1).
    void Set(const float origin[3], const float direction[3]);
};

struct OctreeNode {
    float boundsMin[3] = {}, boundsMax[3] = {};
    int32_t depth = 0;
    int32_t count = 0, capacity = 0;
    ShadowTriangle** triangles = nullptr;
    OctreeNode* children[8] = {};  // filled from the first slot on
    bool isSplit = false;
    bool isFinal = false;  // decided: a leaf, or split

    OctreeNode() = default;
    OctreeNode(const OctreeNode&) = delete;
    OctreeNode& operator=(const OctreeNode&) = delete;
    ~OctreeNode();
    void Add(ShadowTriangle* triangle);
    bool Hit(const ShadowRay& ray, float tmin, float tmax);
    // Splits into up to eight cells (a node of fewer than 9 triangles, or at
    // depth 4, becomes a leaf instead).
    void Decide();
};

struct BinaryNode {
    float boundsMin[3] = {}, boundsMax[3] = {};
    int32_t depth = 0;
    int32_t count = 0, capacity = 0;
    ShadowTriangle** triangles = nullptr;
    BinaryNode* children[2] = {};
    bool isSplit = false;
    bool isFinal = false;

    BinaryNode() = default;
    BinaryNode(const BinaryNode&) = delete;
    BinaryNode& operator=(const BinaryNode&) = delete;
    ~BinaryNode();
    void Add(ShadowTriangle* triangle);
    bool Hit(const ShadowRay& ray, float tmin, float tmax);
    // Fewer than 7 triangles make a leaf; more split in two at the middle,
    // moved to a boundary between objects when the node holds several.
    void Decide();
};

class OccluderSet {
public:
    OccluderSet();
    OccluderSet(const OccluderSet&) = delete;
    OccluderSet& operator=(const OccluderSet&) = delete;
    ~OccluderSet();

    // Pushes the triangle on the list and into the tree the set searches.
    void Add(ShadowTriangle* triangle);
    void FreeTrees();
    // The tree this set fills and searches: theBinaryRayTrees when made.
    bool UsesBinaryTree() const { return binary; }

    OccluderSet* next = nullptr;     // further sets searched after this one
    OccluderSet* subSets = nullptr;  // searched, and freed, with this one
    int32_t visitWord = 0;
    ShadowTriangle* triangles = nullptr;
    int32_t count = 0;
    OctreeNode* octree = nullptr;
    BinaryNode* binaryTree = nullptr;

private:
    bool binary = false;
};

// Frees the set, its sub-sets (recursively) and their trees; null is fine.
void FreeOccluderSets(OccluderSet* set);

// Is there a triangle of the sets between the sample's eye position and the
// point, or within 1,000,000 units along the direction? False without sets.
bool OccludedToPoint(const ShadeSample& sample, const float point[3], OccluderSet* sets);
bool OccludedAlongDirection(const ShadeSample& sample, const float direction[3], OccluderSet* sets);
