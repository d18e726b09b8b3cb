/*
 * Decides whether a triangle blocks the way from a shaded point to a light. ShadowTriangle::Setup
 * precomputes planes, OccluderSet::Add files the triangle in the set's list and in one of its two
 * trees, and the two Occluded functions turn a sample into a ShadowRay that is run through the
 * linked sets and their sub-sets. The first ray to enter a node's box makes it a leaf or splits
 * it, so a query writes to the tree. Triangles must be added before any ray is cast, since a node
 * that has already split does not pass new ones to its children.
 */
#include "render/OccluderSet.h"

#include "render/ScanlineBase.h"

#include <cmath>
#include <cstring>

bool theBinaryRayTrees = false;

namespace {

float DotOccluder(const float* a, const float* b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }

void CrossOccluder(const float* a, const float* b, float* out)
{
    out[0] = a[1] * b[2] - a[2] * b[1];
    out[1] = a[2] * b[0] - a[0] * b[2];
    out[2] = a[0] * b[1] - a[1] * b[0];
}

void UnitOccluder(float* v)
{
    const float q = DotOccluder(v, v);
    // A zero vector stays zero. A triangle without area thus gets a zero plane normal, and Hit
    // rejects it as parallel.
    if (q > 0.0f) {
        const float k = FastInverseSqrt(q);
        for (int i = 0; i < 3; i++) v[i] *= k;
    }
}

// Inside an edge plane: non-negative, a negative zero counting as outside.
bool InsideEdge(float value) { return value >= 0.0f && !std::signbit(value); }

// Appends to a node's array, growing it by half plus 8, and widens the
// bounds over the triangle's corners.
template <typename Node>
void AddToNode(Node& node, ShadowTriangle* t)
{
    if (node.count >= node.capacity) {
        // Capacity runs 0, 8, 20, 38 and so on; the added 8 is what gets an empty node started.
        const int32_t grown = node.capacity * 3 / 2 + 8;
        auto** bigger = new ShadowTriangle*[size_t(grown)]();
        if (node.count > 0) std::memcpy(bigger, node.triangles, sizeof(ShadowTriangle*) * size_t(node.count));
        // Only the array of pointers goes; the triangles are not the node's to free.
        delete[] node.triangles;
        node.triangles = bigger;
        node.capacity = grown;
    }
    // The first triangle seeds the box. Growing from the zeroed defaults would always pull the
    // origin into it.
    if (node.count == 0)
        for (int i = 0; i < 3; i++) node.boundsMin[i] = node.boundsMax[i] = t->vertex1[i];
    for (const float* v : {t->vertex1, t->vertex2, t->vertex3})
        for (int i = 0; i < 3; i++) {
            node.boundsMin[i] = std::fmin(node.boundsMin[i], v[i]);
            node.boundsMax[i] = std::fmax(node.boundsMax[i], v[i]);
        }
    node.triangles[node.count++] = t;
}

// Clips [tmin, tmax] to the node's box; false when the ray misses it.
bool Slab(const float* lo, const float* hi, const ShadowRay& ray, float& tmin, float& tmax)
{
    const int32_t parallel[3] = {ray.parallelX, ray.parallelY, ray.parallelZ};
    for (int i = 0; i < 3; i++) {
        // A ray parallel to this pair of faces never crosses them, so it misses unless its origin
        // lies between them. Its stored inverse is 0 and must not be used.
        if (parallel[i]) {
            if (ray.origin[i] < lo[i] || ray.origin[i] > hi[i]) return false;
            continue;
        }
        const float inverse = ray.inverseDirection[i];
        // A negative direction meets the high face first: from 5 heading down through a box from 2
        // to 4, the near distance is (4 - 5) x -1 = 1 and the far one 3.
        const float nearT = ((inverse < 0 ? hi[i] : lo[i]) - ray.origin[i]) * inverse;
        const float farT = ((inverse < 0 ? lo[i] : hi[i]) - ray.origin[i]) * inverse;
        if (nearT > tmin) tmin = nearT;
        if (farT < tmax) tmax = farT;
        if (tmin > tmax) return false;
    }
    return true;
}

template <typename Node>
bool LeafHit(const Node& node, const ShadowRay& ray, float tmax)
{
    // Any hit will do, not the nearest, so the search stops at the first. The tmax given here was
    // already cut to where the ray leaves the node's box.
    for (int32_t i = 0; i < node.count; i++)
        if (node.triangles[i]->Hit(ray.origin, ray.direction, tmax)) return true;
    return false;
}

bool SetsOccluded(const ShadowRay& ray, float tmax, OccluderSet* sets)
{
    for (OccluderSet* set = sets; set; set = set->next) {
        // An empty set is passed over, but its sub-sets are still searched below. A set that
        // counts triangles must still have its trees, as they are used without a null test.
        if (set->count > 0) {
            const bool hit = set->UsesBinaryTree() ? set->binaryTree->Hit(ray, 0.0f, tmax)
                                                   : set->octree->Hit(ray, 0.0f, tmax);
            if (hit) return true;
        }
        if (set->subSets && SetsOccluded(ray, tmax, set->subSets)) return true;
    }
    return false;
}

} // namespace

void ShadowTriangle::Setup(const float a[3], const float b[3], const float c[3], float epsilon, int32_t id,
                           bool perspective)
{
    const float s = 1.0f + epsilon;
    float* corners[3] = {vertex1, vertex2, vertex3};
    const float* given[3] = {a, b, c};
    // With epsilon 0.01 the corner (2, 0, -10) becomes (2.02, 0, -10.1) in perspective and (2, 0,
    // -10.1) in an orthographic view. Either way it moves along its own line of sight and covers
    // the same spot on screen.
    for (int k = 0; k < 3; k++)
        for (int i = 0; i < 3; i++) corners[k][i] = perspective || i == 2 ? given[k][i] * s : given[k][i];
    next = nullptr;
    objectId = id;
    const float *P = vertex1, *Q = vertex2, *R = vertex3;
    float e1[3], e2[3], e3[3], toR[3];
    for (int i = 0; i < 3; i++) {
        e1[i] = Q[i] - P[i];
        e2[i] = R[i] - Q[i];
        e3[i] = P[i] - R[i];
        toR[i] = R[i] - P[i];
    }
    float n[3];
    CrossOccluder(e1, toR, n);
    for (int i = 0; i < 3; i++) planeNormal[i] = n[i];
    UnitOccluder(planeNormal);
    const float centroid[3] = {(P[0] + Q[0] + R[0]) / 3.0f, (P[1] + Q[1] + R[1]) / 3.0f, (P[2] + Q[2] + R[2]) / 3.0f};
    planeOffset = -DotOccluder(planeNormal, centroid);
    // Normal cross edge points into the triangle for either winding, because reversing the corners
    // flips both n and the edges.
    CrossOccluder(n, e1, edgeNormal1);
    CrossOccluder(n, e2, edgeNormal2);
    CrossOccluder(n, e3, edgeNormal3);
    UnitOccluder(edgeNormal1);
    UnitOccluder(edgeNormal2);
    UnitOccluder(edgeNormal3);
    // Each offset makes its edge plane pass through the corner where that edge starts, so a point
    // on the edge measures 0.
    edgeOffset1 = -DotOccluder(edgeNormal1, P);
    edgeOffset2 = -DotOccluder(edgeNormal2, Q);
    edgeOffset3 = -DotOccluder(edgeNormal3, R);
}

bool ShadowTriangle::Hit(const float o[3], const float d[3], float largest) const
{
    // Zero means that the ray runs parallel to the plane or that the triangle has no area.
    const float den = DotOccluder(planeNormal, d);
    if (den == 0.0f) return false;
    const float num = DotOccluder(planeNormal, o) + planeOffset;
    // As if the plane lay 0.01 nearer the origin: the surface a ray starts
    // from does not stop it.
    const float s = -(den < 0.0f ? (num - 0.01f) / den : (num + 0.01f) / den);
    // Written as negated comparisons so that a NaN distance is rejected too.
    if (!(s > 0.0f) || !(s * s < largest * largest)) return false;
    const float p[3] = {o[0] + s * d[0], o[1] + s * d[1], o[2] + s * d[2]};
    return InsideEdge(DotOccluder(edgeNormal1, p) + edgeOffset1) && InsideEdge(DotOccluder(edgeNormal2, p) + edgeOffset2) &&
           InsideEdge(DotOccluder(edgeNormal3, p) + edgeOffset3);
}

void ShadowRay::Set(const float o[3], const float d[3])
{
    for (int i = 0; i < 3; i++) origin[i] = o[i];
    const double q = double(d[0]) * d[0] + double(d[1]) * d[1] + double(d[2]) * d[2];
    // The negated test also sends a NaN length to the fallback direction.
    if (!(q > 1e-20)) {
        direction[0] = direction[1] = 0.0f;
        direction[2] = -1.0f;
        parallelX = parallelY = 1;
        parallelZ = 0;
        inverseDirection[0] = inverseDirection[1] = 0.0f;
        inverseDirection[2] = -1.0f;
        return;
    }
    const double k = 1.0 / std::sqrt(q);
    int32_t* parallel[3] = {&parallelX, &parallelY, &parallelZ};
    for (int i = 0; i < 3; i++) {
        direction[i] = float(d[i] * k);
        const bool none = direction[i] == 0.0f || std::isnan(direction[i]);
        *parallel[i] = none ? 1 : 0;
        // For (0, 3, 4) the direction is (0, 0.6, 0.8) and the inverse (0, 1.667, 1.25). The 0
        // stands in for an infinite value, and Slab checks the parallel flag before it would use
        // it.
        inverseDirection[i] = none ? 0.0f : 1.0f / direction[i];
    }
}

OctreeNode::~OctreeNode()
{
    // Unused slots are null, which delete accepts. Triangles are left alone, as several children
    // may point to the same one.
    for (OctreeNode* child : children) delete child;
    delete[] triangles;
}

void OctreeNode::Add(ShadowTriangle* triangle) { AddToNode(*this, triangle); }

void OctreeNode::Decide()
{
    isFinal = true;
    // Many triangles meeting at one point can all fall into the same cell at each level, so the
    // depth limit is needed to end the splitting.
    if (depth >= 4 || count < 9) return;
    float mid[3];
    for (int i = 0; i < 3; i++) mid[i] = (boundsMin[i] + boundsMax[i]) * 0.5f;
    int slot = 0;
    for (int cx = 0; cx < 2; cx++)
        for (int cy = 0; cy < 2; cy++)
            for (int cz = 0; cz < 2; cz++) {
                const int half[3] = {cx, cy, cz};
                float lo[3], hi[3];
                for (int i = 0; i < 3; i++) {
                    lo[i] = half[i] ? mid[i] : boundsMin[i];
                    hi[i] = half[i] ? boundsMax[i] : mid[i];
                }
                OctreeNode* child = nullptr;
                for (int32_t k = 0; k < count; k++) {
                    const ShadowTriangle* t = triangles[k];
                    bool outside = false;
                    for (int i = 0; i < 3 && !outside; i++) {
                        // A triangle is left out only when all its corners lie beyond the same
                        // face. One that straddles cells goes into each of them, and some may be
                        // cells it only passes near.
                        outside = (t->vertex1[i] < lo[i] && t->vertex2[i] < lo[i] && t->vertex3[i] < lo[i]) ||
                                  (t->vertex1[i] > hi[i] && t->vertex2[i] > hi[i] && t->vertex3[i] > hi[i]);
                    }
                    if (outside) continue;
                    // A cell gets a node only once a triangle falls into it, so empty cells cost
                    // nothing in the search.
                    if (!child) {
                        child = new OctreeNode;
                        child->depth = depth + 1;
                    }
                    child->Add(triangles[k]);
                }
                if (!child) continue;
                // Add widened the box to whole triangles; cutting it back to the cell keeps a ray
                // from visiting a child for parts that lie in its neighbours.
                for (int i = 0; i < 3; i++) {
                    child->boundsMin[i] = std::fmax(child->boundsMin[i], lo[i]);
                    child->boundsMax[i] = std::fmin(child->boundsMax[i], hi[i]);
                }
                // Slots are filled without gaps, which lets Hit stop at the first null child.
                children[slot++] = child;
            }
    isSplit = slot > 0;
}

bool OctreeNode::Hit(const ShadowRay& ray, float tmin, float tmax)
{
    // The count is tested first because an empty node's box is still the zeroed default. Slab
    // narrows this call's own tmin and tmax, and the children receive the narrowed range.
    if (count == 0 || !Slab(boundsMin, boundsMax, ray, tmin, tmax)) return false;
    if (!isFinal) Decide();
    if (!isSplit) return LeafHit(*this, ray, tmax);
    for (OctreeNode* child : children) {
        if (!child) break;
        if (child->Hit(ray, tmin, tmax)) return true;
    }
    return false;
}

BinaryNode::~BinaryNode()
{
    delete children[0];
    delete children[1];
    delete[] triangles;
}

void BinaryNode::Add(ShadowTriangle* triangle) { AddToNode(*this, triangle); }

void BinaryNode::Decide()
{
    isFinal = true;
    // No depth limit is needed: k stays between 1 and count - 1, so both halves are non-empty and
    // smaller than this node.
    if (count < 7) return;
    isSplit = true;
    auto id = [this](int32_t i) { return triangles[i]->objectId; };
    int32_t k = count / 2;
    const int32_t first = id(0), last = id(count - 1);
    // When the first and last ids agree, the node is simply halved. Otherwise ids 1 1 1 1 1 2 2
    // start at k = 3 and move to k = 5, giving five and two. The differing end ids stop the loops
    // below before they leave the array.
    if (first != last) {
        // Triangles come in drawing order: split where one object's run ends.
        if (id(k) == first) {
            while (id(k) == first) k++;
        } else if (id(k) == last) {
            while (id(k - 1) == last) k--;
        } else if (id(k - 1) == id(k)) {
            const int32_t own = id(k);
            // The middle falls inside a run that touches neither end of the node, so both
            // directions are searched at once for its nearer end; on a tie the later end wins.
            for (int32_t j = k + 1, i = k - 1;; j++, i--) {
                if (j < count && id(j) != own) {
                    k = j;
                    break;
                }
                if (i >= 0 && id(i) != own) {
                    k = i + 1;
                    break;
                }
            }
        }
    }
    for (int side = 0; side < 2; side++) {
        auto* child = new BinaryNode;
        child->depth = depth + 1;
        // Each triangle goes to exactly one child and keeps its order. The boxes are not cut at a
        // plane, so they may overlap and Hit may have to try both.
        for (int32_t i = side ? k : 0; i < (side ? count : k); i++) child->Add(triangles[i]);
        children[side] = child;
    }
}

bool BinaryNode::Hit(const ShadowRay& ray, float tmin, float tmax)
{
    if (count == 0 || !Slab(boundsMin, boundsMax, ray, tmin, tmax)) return false;
    if (!isFinal) Decide();
    if (!isSplit) return LeafHit(*this, ray, tmax);
    return children[0]->Hit(ray, tmin, tmax) || children[1]->Hit(ray, tmin, tmax);
}

// Both roots are made, but only the one selected here is filled; the other stays an empty node.
// Copying the switch keeps Add and the search on the same tree if it changes later.
OccluderSet::OccluderSet() : octree(new OctreeNode), binaryTree(new BinaryNode), binary(theBinaryRayTrees) {}

// Sub-sets and following sets are not freed here; FreeOccluderSets walks those links.
OccluderSet::~OccluderSet() { FreeTrees(); }

void OccluderSet::Add(ShadowTriangle* triangle)
{
    if (!triangle) return;
    // The list ends up in reverse order of adding, while the tree's array keeps the order in which
    // BinaryNode::Decide looks for runs of one object. The single next link means a triangle can
    // be on only one list.
    triangle->next = triangles;
    triangles = triangle;
    count++;
    if (binary)
        binaryTree->Add(triangle);
    else
        octree->Add(triangle);
}

void OccluderSet::FreeTrees()
{
    delete octree;
    delete binaryTree;
    // Clearing the pointers lets the destructor call this again after an explicit call.
    octree = nullptr;
    binaryTree = nullptr;
}

void FreeOccluderSets(OccluderSet* set)
{
    while (set) {
        // Both links have to be read before the set is deleted: this one is saved, and the
        // sub-sets are freed first.
        OccluderSet* next = set->next;
        FreeOccluderSets(set->subSets);
        delete set;
        set = next;
    }
}

bool OccludedToPoint(const ShadeSample& sample, const float point[3], OccluderSet* sets)
{
    if (!sets) return false;
    // Counts the query even if it turns out below that no ray is needed.
    if (sample.engine) sample.engine->shadowRays++;
    float V[3];
    for (int i = 0; i < 3; i++) V[i] = point[i] - sample.position[i];
    const float q = DotOccluder(V, V);
    // A light at the point itself has nothing in between.
    if (!(q > 1e-20f)) return false;
    // k is one over the distance, so 1 / k limits the ray to the light: at 4 units, q = 16, k =
    // 0.25 and the limit is 4. Triangles beyond the light cast no shadow on the point.
    const float k = FastInverseSqrt(q);
    for (float& c : V) c *= k;
    ShadowRay ray;
    ray.Set(sample.position, V);
    return SetsOccluded(ray, 1.0f / k, sets);
}

bool OccludedAlongDirection(const ShadeSample& sample, const float direction[3], OccluderSet* sets)
{
    if (!sets) return false;
    if (sample.engine) sample.engine->shadowRays++;
    ShadowRay ray;
    // The direction may have any length, since Set brings it to 1 and the limit below is then in
    // eye-space units.
    ray.Set(sample.position, direction);
    return SetsOccluded(ray, 1000000.0f, sets);
}
