// Joining another mesh under a matrix, the material of the selected faces, and
// switching mirroring on and off.
#include "mesh/SimpleSolid.h"

#include "mesh/MeshArrays.h"
#include "draw/Material.h"

#include <vector>

// Adds the other mesh's points, corner data and material slots first, recording the new number of
// each in a map, then rebuilds its faces and edges through those maps. The other mesh is left
// unchanged.
int SimpleSolid::AppendMesh(const SimpleSolid& other, const Float4x4& m)
{
    // Joining a mesh to itself does nothing: the loops below run to other's counts while adding to
    // this mesh.
    if (&other == this) return 1;
    BuildEdgeLookup();
    std::vector<int32_t> first, second, uses;
    other.BuildEdgeFaceTable(first, second, uses);

    std::vector<int32_t> pointMap(other.pointCount);
    for (int i = 0; i < other.pointCount; i++) {
        pointMap[i] = AddPoint(m.TransformPoint(other.points[i]));
        // The new points start with all flags clear, whatever they carried in the other mesh.
        pointFlags[pointMap[i]] = 0;
    }
    std::vector<int32_t> normalMap(other.normalCount), binormalMap(other.binormalCount),
        texCoordMap(other.texCoordCount);
    for (int i = 0; i < other.normalCount; i++) normalMap[i] = AddNormal(other.normals[i]);
    for (int i = 0; i < other.binormalCount; i++) binormalMap[i] = AddBinormal(other.binormals[i]);
    for (int i = 0; i < other.texCoordCount; i++) texCoordMap[i] = AddTexCoord(other.texCoords[i]);

    std::vector<int32_t> slotMap(other.materialCount);
    for (int slot = 0; slot < other.materialCount; slot++) {
        const char* name = other.GetMaterialNameN(slot);
        // Slots are matched by name, and this mesh's material wins. If this mesh has slots A and B
        // and the other has B and C, slotMap becomes {1, 2}. Slots without a name get a new slot
        // each.
        const int same = name ? FindMaterialSlot(name) : -1;
        if (same >= 0) {
            slotMap[slot] = same;
            continue;
        }
        slotMap[slot] = AddMaterial(other.materials[slot]);
        // AddMaterial names the slot after the material; the other mesh's slot name may differ and
        // replaces it.
        if (name) materialNames[slotMap[slot]] = std::string(name);
    }

    auto mapped = [](const std::vector<int32_t>& map, int i) {
        return i >= 0 && i < static_cast<int>(map.size()) ? map[i] : 0;
    };
    for (int f = 0; f < other.faceCount; f++) {
        const SSFace& face = other.faces[f];
        // A slot outside the other mesh's slots stays as it was (a negative one
        // becomes 0 in the builder).
        const int material = face.material >= 0 && face.material < other.materialCount ? slotMap[face.material]
                                                                                       : face.material;
        OpenFace(material, face.flags);
        for (int k = 0; k < face.edgeCount; k++) {
            const int p = other.GetFacePoint(f, k);
            if (p < 0) continue;
            // The builder's current normal, binormal and texture coordinate must be set before
            // VertexN adds the corner they belong to.
            theFaceBuilder.currentNormal = mapped(normalMap, other.GetFaceCornerNormal(f, k));
            theFaceBuilder.currentBinormal = mapped(binormalMap, other.GetFaceCornerBinormal(f, k));
            theFaceBuilder.currentTexCoord = mapped(texCoordMap, other.GetFaceCornerTexCoord(f, k));
            VertexN(pointMap[p]);
        }
        CloseFace();
    }

    for (int e = 1; e < other.edgeCount; e++) {
        const SSEdge& edge = other.edges[e];
        if (edge.p < 0 || edge.p >= other.pointCount || edge.q < 0 || edge.q >= other.pointCount) continue;
        // Edges used by no face were not made by the face loop above, so they are added here.
        if (uses[e] == 0) FindOrAddEdge(pointMap[edge.p], pointMap[edge.q]);
        const uint32_t kept = edge.flags & (EDGE_CREASED | EDGE_ROUND_LEVEL | EDGE_KIND);
        if (kept == 0) continue;
        const int lo = std::min(pointMap[edge.p], pointMap[edge.q]), hi = std::max(pointMap[edge.p], pointMap[edge.q]);
        // The sign of the returned number is dropped to index edges, and 0 stands for no edge.
        const int target = std::abs(FindOrAddEdge(lo, hi));
        if (target == 0) continue;
        // The kept bits replace the target's rather than being merged, so two round levels cannot
        // mix. Its other flags stay.
        edges[target].flags = (edges[target].flags & ~(EDGE_CREASED | EDGE_ROUND_LEVEL | EDGE_KIND)) | kept;
    }

    ShrinkToFit();
    InvalidateGeometry();
    MarkFaceDisplay();
    return 1;
}

// Returns how many selected faces change material: with five selected and two already in the
// target slot, 3. At 0 it leaves before touching any slot. A null or unnamed material has no
// target, so every selected face counts and a new slot is added.
int SimpleSolid::SetSelectedFacesMaterial(Material* material)
{
    const char* name = material && !material->name.empty() ? material->name.c_str() : nullptr;
    const int target = name ? FindMaterialSlot(name) : -1;
    int count = 0;
    for (int f = 0; f < faceCount; f++)
        if ((faces[f].flags & FACE_SELECTED) && (target < 0 || faces[f].material != target)) count++;
    if (count == 0) return 0;

    int slot = target;
    if (slot < 0)
        slot = AddMaterial(material);
    else
        SetMaterialN(slot, material);
    for (int f = 0; f < faceCount; f++)
        if (faces[f].flags & FACE_SELECTED) faces[f].material = slot;
    InvalidateGeometry();
    MarkMaterialsChanged();
    return count;
}

void SimpleSolid::SetMirrored(bool on)
{
    if ((mirrored != 0) == on) return;
    if (on) {
        // Filled to the capacity, not just the point count, so the entries for points still to
        // come also start at -1.
        RegrowFilled(mirrorPoints, 0, pointCapacity, -1);
    } else {
        mirrorPoints.reset();
        // Swapping with an empty vector gives up the memory, which clear() would keep.
        std::vector<int32_t>().swap(faceMirrors);
    }
    for (int i = 0; i < pointCount; i++) pointFlags[i] &= static_cast<uint8_t>(~SP_MIRROR_X);
    mirrored = on ? 1 : 0;
}
