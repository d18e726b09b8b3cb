// Giving back spare room, and dropping normals, texture coordinates and
// material slots that no face refers to.
#include "mesh/SimpleSolid.h"

#include "mesh/MeshArrays.h"

#include <vector>

namespace {

// Shrinks a mesh's storage in two ways: cutting array capacity down to the count in use, and
// taking out entries that faces do not name. The removals share one scheme: mark what the faces
// use, turn the marks into an old-to-new map, pack the survivors in their old order and rewrite
// the faces through the map. Normals and texture coordinates are packed in place and keep their
// capacity, so ShrinkToFit has to run afterwards to give that room back; material slots move to
// new blocks of the exact size.
template <class T>
void Trim(MeshBlock<T>& array, int count, int32_t& capacity)
{
    if (!array || count >= capacity) return;
    Regrow(array, count, count);
    capacity = count;
}

// Numbers the used entries 0, 1, ... in their old order; -1 for unused ones.
// Returns how many are used.
int NumberUsed(const std::vector<char>& used, std::vector<int32_t>& map)
{
    map.assign(used.size(), -1);
    int next = 0;
    // Used flags 1 0 1 1 give the map 0, -1, 1, 2 and the result 3.
    for (size_t i = 0; i < used.size(); i++)
        if (used[i]) map[i] = next++;
    return next;
}

} // namespace

void SimpleSolid::ShrinkToFit()
{
    if (points && pointCount < pointCapacity) {
        // Both arrays go by one capacity, so they shrink together before it changes. Trim on the
        // first would lower it and make the second look tight already.
        Regrow(points, pointCount, pointCount);
        Regrow(pointFlags, pointCount, pointCount);
        pointCapacity = pointCount;
    }
    Trim(edges, edgeCount, edgeCapacity);
    Trim(faces, faceCount, faceCapacity);
    Trim(indexPool, indexCount, indexCapacity);
    Trim(normals, normalCount, normalCapacity);
    Trim(binormals, binormalCount, binormalCapacity);
    Trim(texCoords, texCoordCount, texCoordCapacity);
    edgeLookupHeads.reset();
    edgeLookupNext.reset();
}

// Returns the number removed. It relies on each pool entry belonging to one face's run: an entry
// shared by two faces would go through the map twice.
int SimpleSolid::RemoveUnusedNormals()
{
    std::vector<char> used(normalCount, 0);
    auto use = [&](int i) {
        if (i >= 0 && i < normalCount) used[i] = 1;
    };
    auto hasRun = [this](const SSFace& face) {
        return (face.flags & FACE_HAS_NORMALS) && face.normalBase >= 0 && face.normalBase + face.edgeCount <= indexCount;
    };
    for (int f = 0; f < faceCount; f++) {
        const SSFace& face = faces[f];
        // The face normal counts as a use by itself, whatever the flags say about corner normals.
        if (face.normalIndex >= 0) use(face.normalIndex);
        if (hasRun(face))
            for (int k = 0; k < face.edgeCount; k++) use(indexPool[face.normalBase + k]);
    }
    std::vector<int32_t> map;
    const int kept = NumberUsed(used, map);
    if (kept == normalCount) return 0;

    // A new number is never above the old one, so packing in ascending order overwrites no entry
    // still to be read.
    for (int i = 0; i < normalCount; i++)
        if (map[i] >= 0) normals[map[i]] = normals[i];
    // An in-range index met here was marked above by the same tests, so the map does not give -1
    // for it. An index out of range stays as it is and is out of range of the smaller count too.
    auto renumber = [&](int32_t& i) {
        if (i >= 0 && i < normalCount) i = map[i];
    };
    for (int f = 0; f < faceCount; f++) {
        SSFace& face = faces[f];
        renumber(face.normalIndex);
        if (hasRun(face))
            for (int k = 0; k < face.edgeCount; k++) renumber(indexPool[face.normalBase + k]);
    }
    const int removed = normalCount - kept;
    normalCount = kept;
    return removed;
}

int SimpleSolid::RemoveUnusedTexCoords()
{
    if (texCoordCount == 0) return 0;
    std::vector<char> used(texCoordCount, 0);
    auto hasRun = [this](const SSFace& face) {
        return (face.flags & FACE_HAS_TEXCOORDS) && face.texCoordBase >= 0 &&
               face.texCoordBase + face.edgeCount <= indexCount;
    };
    // Corner runs are the only uses looked at; when no face has one, all texture coordinates go.
    for (int f = 0; f < faceCount; f++) {
        const SSFace& face = faces[f];
        if (!hasRun(face)) continue;
        for (int k = 0; k < face.edgeCount; k++) {
            const int i = indexPool[face.texCoordBase + k];
            if (i >= 0 && i < texCoordCount) used[i] = 1;
        }
    }
    std::vector<int32_t> map;
    const int kept = NumberUsed(used, map);
    if (kept == texCoordCount) return 0;

    for (int i = 0; i < texCoordCount; i++)
        if (map[i] >= 0) texCoords[map[i]] = texCoords[i];
    for (int f = 0; f < faceCount; f++) {
        const SSFace& face = faces[f];
        if (!hasRun(face)) continue;
        for (int k = 0; k < face.edgeCount; k++) {
            int32_t& i = indexPool[face.texCoordBase + k];
            if (i >= 0 && i < texCoordCount) i = map[i];
        }
    }
    const int removed = texCoordCount - kept;
    texCoordCount = kept;
    return removed;
}

// Returns the slots left, not the number removed. A single slot stays even when no face uses it.
int SimpleSolid::RemoveUnusedMaterials()
{
    // A face whose slot is out of range reads as slot 0: it keeps slot 0
    // alive and comes out of here naming it.
    if (materialCount >= 1)
        for (int f = 0; f < faceCount; f++) faces[f].material = FaceSlot(f);
    if (materialCount < 2) return materialCount;
    std::vector<char> used(materialCount, 0);
    for (int f = 0; f < faceCount; f++) used[faces[f].material] = 1;
    std::vector<int32_t> map;
    const int kept = NumberUsed(used, map);
    if (kept == materialCount) return materialCount;
    // Each face marks one slot, so this is reached only by a mesh without faces.
    if (kept == 0) {
        SetMaterial(theMeshMaterialDefaults.defaultMaterial);
        return materialCount;
    }

    auto keptMaterials = AllocateBlock<Material*>(kept);
    auto keptNames = std::make_unique<std::optional<std::string>[]>(kept);
    for (int slot = 0; slot < materialCount; slot++) {
        if (map[slot] < 0) continue;
        keptMaterials[map[slot]] = materials[slot];
        keptNames[map[slot]] = std::move(materialNames[slot]);
    }
    // Every face's slot was marked as used, so the map holds a valid new slot for it. With slots 0
    // and 2 used out of three, faces on slot 2 move to slot 1.
    for (int f = 0; f < faceCount; f++) faces[f].material = map[faces[f].material];
    materials = std::move(keptMaterials);
    materialNames = std::move(keptNames);
    materialCount = materialCapacity = kept;
    MarkMaterialsChanged();
    return materialCount;
}
