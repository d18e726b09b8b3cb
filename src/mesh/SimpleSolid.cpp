/*
 * Sets up, copies and enlarges the storage of an editable mesh, serves its draw caches on demand,
 * and saves and restores its editable properties. The Get functions create a cache at the first
 * request and later refresh or rebuild it according to the stale fields and the cache's
 * pointsMoved. The Mark functions only set flags on caches that already exist. A property snapshot
 * holds no positions or connections, so restoring matches points, edges and faces by index alone
 * and ends by marking the display state changed.
 */
#include "mesh/SimpleSolid.h"

#include "mesh/MeshArrays.h"
#include "mesh/MeshDrawArrays.h"

#include <algorithm>

// One builder is shared by all meshes. Shell shows the order of use: OpenFace, then
// currentTexCoord set ahead of each VertexN, then CloseFace.
SSFaceBuilder theFaceBuilder;
MeshMaterialDefaults theMeshMaterialDefaults;

SimpleSolid::SimpleSolid()
{
    // A mesh built from scratch keeps its edge lookup lists up to date as it grows.
    edgeLookupHeads = AllocateBlock<int32_t>(0);
    // GrowPoints and GrowEdges extend the lookup lists only while these pointers are set, so
    // resetting them, as Clone does, also ends their upkeep.
    edgeLookupNext = AllocateBlock<int32_t>(0);
}

SimpleSolid::~SimpleSolid()
{
    for (auto* cache : {smoothCache.get(), facetedCache.get(), normalLinesCache.get()})
        if (cache) cache->Clear();
    // The builder outlives the mesh, so its pointer must not be left dangling.
    if (theFaceBuilder.mesh == this) theFaceBuilder.mesh = nullptr;
}

// Capacities equal the counts, leaving the copy no spare room: adding one point already makes
// GrowPoints reallocate. Draw caches are not copied; the copy builds its own at the first request.
std::unique_ptr<SimpleSolid> SimpleSolid::Clone() const
{
    auto copy = std::make_unique<SimpleSolid>();
    copy->pointCount = copy->pointCapacity = pointCount;
    copy->edgeCount = copy->edgeCapacity = edgeCount;
    copy->faceCount = copy->faceCapacity = faceCount;
    copy->indexCount = copy->indexCapacity = indexCount;
    copy->normalCount = copy->normalCapacity = normalCount;
    copy->binormalCount = copy->binormalCapacity = binormalCount;
    copy->texCoordCount = copy->texCoordCapacity = texCoordCount;
    copy->materialCount = copy->materialCapacity = materialCount;

    copy->points = CopyArray(points, pointCount);
    copy->pointFlags = CopyArray(pointFlags, pointCount);
    if (mirrorPoints) {
        copy->mirrorPoints = AllocateBlock<int32_t>(pointCount);
        std::copy(mirrorPoints.get(), mirrorPoints.get() + pointCount, copy->mirrorPoints.get());
    }
    copy->edges = CopyArray(edges, edgeCount);
    copy->faces = CopyArray(faces, faceCount);
    copy->indexPool = CopyArray(indexPool, indexCount);
    copy->normals = CopyArray(normals, normalCount);
    copy->binormals = CopyArray(binormals, binormalCount);
    // This vector's length can differ from faceCount, so the smaller of the two limits the copy:
    // with 10 faces, 12 entries give 10 and 6 entries give 6.
    copy->faceBinormals.assign(faceBinormals.begin(), faceBinormals.begin() + std::min<ptrdiff_t>(ptrdiff_t(faceBinormals.size()), faceCount));
    copy->faceMirrors.assign(faceMirrors.begin(), faceMirrors.begin() + std::min<ptrdiff_t>(ptrdiff_t(faceMirrors.size()), faceCount));
    copy->texCoords = CopyArray(texCoords, texCoordCount);
    copy->materials = CopyArray(materials, materialCount);
    copy->materialNames = CopyArray(materialNames, materialCount);

    copy->boundsMin = boundsMin;
    copy->boundsMax = boundsMax;
    copy->smoothingAngle = smoothingAngle;
    copy->needsBinormals = needsBinormals;
    copy->smoothCacheStale = smoothCacheStale;
    copy->drawSelected = drawSelected;
    copy->mirrored = mirrored;
    copy->triangleDataFlag = triangleDataFlag;
    copy->beingEdited = beingEdited;
    copy->faceStateChanged = 1;
    // Edge searches of the copy scan until BuildEdgeLookup runs.
    copy->edgeLookupHeads.reset();
    copy->edgeLookupNext.reset();
    return copy;
}

// ---- Draw caches ----

MeshDrawArrays* SimpleSolid::GetSmoothDrawCache()
{
    // A new smooth cache also forces the faceted one to be rebuilt and drops the normal lines, so
    // all three start again from the same mesh state.
    if (!smoothCache) {
        smoothCache = std::make_unique<MeshDrawArrays>();
        smoothCacheStale = 1;
        facetedCacheStale = 1;
        DropNormalLinesCache();
    }
    // Moved points are first tried as a refresh in place; when that returns false, the cache is
    // rebuilt below. A cache already stale skips the attempt.
    if (!smoothCacheStale && smoothCache->pointsMoved && !smoothCache->RefreshGeometry(*this)) smoothCacheStale = 1;
    if (smoothCacheStale) {
        smoothCache->Clear();
        smoothCache->Build(*this, false);
        smoothCacheStale = 0;
    }
    smoothCache->pointsMoved = false;
    return smoothCache.get();
}

MeshDrawArrays* SimpleSolid::GetFacetedDrawCache()
{
    if (!facetedCache) {
        facetedCache = std::make_unique<MeshDrawArrays>();
        facetedCacheStale = 1;
    }
    // Face normals are recomputed before either a refresh or a build, so the cache never takes in
    // normals from before the points moved.
    if (!facetedCacheStale && facetedCache->pointsMoved) {
        ComputeFaceNormals();
        if (!facetedCache->RefreshGeometry(*this)) facetedCacheStale = 1;
    }
    if (facetedCacheStale) {
        ComputeFaceNormals();
        facetedCache->Clear();
        facetedCache->Build(*this, true);
        facetedCacheStale = 0;
    }
    facetedCache->pointsMoved = false;
    return facetedCache.get();
}

// There is no stale flag here: once built, the lines are returned unchanged until
// DropNormalLinesCache removes them.
MeshDrawArrays* SimpleSolid::GetNormalLinesCache()
{
    if (!normalLinesCache) {
        normalLinesCache = std::make_unique<MeshDrawArrays>();
        ComputeFaceNormals();
        normalLinesCache->BuildNormalLines(*this);
    }
    return normalLinesCache.get();
}

void SimpleSolid::DropNormalLinesCache()
{
    if (!normalLinesCache) return;
    normalLinesCache->Clear();
    normalLinesCache.reset();
}

void SimpleSolid::MarkPointDisplay()
{
    for (auto* cache : {smoothCache.get(), facetedCache.get()})
        if (cache) cache->changed = cache->pointDisplayChanged = true;
}

void SimpleSolid::MarkEdgeDisplay()
{
    for (auto* cache : {smoothCache.get(), facetedCache.get()})
        if (cache) cache->changed = cache->edgeDisplayChanged = true;
}

void SimpleSolid::MarkFaceDisplay()
{
    for (auto* cache : {smoothCache.get(), facetedCache.get()})
        if (cache) cache->changed = cache->faceDisplayChanged = true;
    // Set even when neither cache exists.
    faceStateChanged = 1;
}

void SimpleSolid::MarkMaterialsChanged()
{
    for (auto* cache : {smoothCache.get(), facetedCache.get()})
        if (cache) cache->changed = cache->materialsChanged = true;
}

void SimpleSolid::SetDrawSelected(bool on)
{
    // drawSelected is an integer, so it is reduced to true or false before comparing; an unchanged
    // setting leaves the caches alone.
    if ((drawSelected != 0) == on) return;
    drawSelected = on ? 1 : 0;
    for (auto* cache : {smoothCache.get(), facetedCache.get()})
        if (cache) cache->changed = cache->drawSelectedChanged = true;
    DropNormalLinesCache();
}

// ---- Growth ----

void SimpleSolid::GrowPoints(int needed)
{
    // needed is the total number of points, not the number to add. With 10 points and a full
    // array, needed 11 gives 10 + 5 + 8 = 23, while needed 40 gives 40.
    if (needed <= pointCapacity) return;
    int capacity = pointCount + pointCount / 2 + 8;
    if (capacity < needed) capacity = needed;
    Regrow(points, pointCount, capacity);
    Regrow(pointFlags, pointCount, capacity);
    if (mirrorPoints) RegrowFilled(mirrorPoints, pointCount, capacity, -1);
    if (edgeLookupHeads) RegrowFilled(edgeLookupHeads, pointCount, capacity, 0);
    pointCapacity = capacity;
}

// Grows on every call, so the caller tests for a full array first. Rounding down to a multiple of
// 8 takes off at most 7 of the 8 added, so the result always exceeds the old capacity: 0 gives 8,
// 8 gives 16, 16 gives 32.
void SimpleSolid::GrowEdges()
{
    int capacity = (edgeCapacity + edgeCapacity / 2 + 8) & ~7;
    Regrow(edges, edgeCount, capacity);
    if (edgeLookupNext) RegrowFilled(edgeLookupNext, edgeCount, capacity, 0);
    edgeCapacity = capacity;
}

void SimpleSolid::GrowFaces()
{
    int capacity = faceCount + faceCount / 2 + 8;
    Regrow(faces, faceCount, capacity);
    faceCapacity = capacity;
}

// ---- Property snapshot ----

uint32_t MeshPropertySnapshot::PackEdgeProperties(uint32_t f)
{
    // Only the listed bits are carried over; the edge's other flags are lost. A crease of kind 5
    // packs to 4 + 40 = 44.
    uint32_t word = 0;
    word |= ((f >> 27) & 1u) << 2;   // crease
    word |= ((f >> 23) & 15u) << 3;  // kind
    word |= ((f >> 19) & 1u) << 11;
    word |= ((f >> 18) & 1u) << 12;
    word |= ((f >> 14) & 7u) << 13;  // rounding level
    word |= ((f >> 13) & 1u) << 16;  // hidden
    return word;
}

// Exact inverse of PackEdgeProperties for the bits it carries: 44 gives back bit 27 and kind 5.
// All other bits return as 0, so the result is not a complete flags word.
uint32_t MeshPropertySnapshot::UnpackEdgeProperties(uint32_t w)
{
    uint32_t f = 0;
    f |= ((w >> 2) & 1u) << 27;
    f |= ((w >> 3) & 15u) << 23;
    f |= ((w >> 11) & 1u) << 19;
    f |= ((w >> 12) & 1u) << 18;
    f |= ((w >> 13) & 7u) << 14;
    f |= ((w >> 16) & 1u) << 13;
    return f;
}

MeshPropertySnapshot::MeshPropertySnapshot(const SimpleSolid& mesh)
{
    materialCount = mesh.materialCount;
    for (int i = 0; i < materialCount; i++) {
        const auto& name = mesh.materialNames[i];
        // An unnamed material and one with an empty name look the same in the snapshot.
        materialNames.push_back(name ? *name : std::string());
    }
    smoothingAngle = mesh.smoothingAngle;
    pointCount = mesh.pointCount;
    for (int i = 0; i < pointCount; i++) pointFlags.push_back(mesh.pointFlags[i]);
    edgeCount = mesh.edgeCount;
    for (int e = 0; e < edgeCount; e++) edgeProperties.push_back(PackEdgeProperties(mesh.edges[e].flags));
    faceCount = mesh.faceCount;
    for (int f = 0; f < faceCount; f++) {
        faceFlags.push_back(mesh.faces[f].flags);
        faceMaterials.push_back(mesh.faces[f].material);
    }
}

MeshPropertySnapshot::~MeshPropertySnapshot() = default;

// Each loop stops at the shorter count: 100 saved points restored to a mesh of 80 set those 80,
// and points beyond the saved count keep their flags. The material count is set first because the
// names and the face material check depend on it.
void MeshPropertySnapshot::Restore(SimpleSolid& mesh) const
{
    mesh.smoothingAngle = std::clamp(smoothingAngle, 0.0f, 180.0f);
    if (mesh.materialCount != materialCount)
        mesh.SetMaterialCount(materialCount, theMeshMaterialDefaults.defaultMaterial);
    for (int i = 0; i < materialCount && i < mesh.materialCount; i++) mesh.materialNames[i] = materialNames[i];
    for (int i = 0; i < pointCount && i < mesh.pointCount; i++) mesh.pointFlags[i] = static_cast<uint8_t>(pointFlags[i]);
    for (int e = 0; e < edgeCount && e < mesh.edgeCount; e++) mesh.SetEdgeProperties(e, edgeProperties[e]);
    for (int f = 0; f < faceCount && f < mesh.faceCount; f++) {
        mesh.faces[f].flags = faceFlags[f];
        // A saved index outside the mesh's materials leaves the face with its present one.
        if (faceMaterials[f] >= 0 && faceMaterials[f] < mesh.materialCount) mesh.faces[f].material = faceMaterials[f];
    }
    // Selections came back with the flags.
    mesh.MarkPointDisplay();
    mesh.MarkEdgeDisplay();
    mesh.MarkFaceDisplay();
    mesh.MarkMaterialsChanged();
}
