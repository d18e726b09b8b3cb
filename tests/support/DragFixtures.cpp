/*
 * Runs a whole mesh drag in one call and finds the first difference between two meshes, so a test
 * can compare a dragged mesh with an expected one. The mesh passes by ownership into a component
 * for the drag and comes back out at the end. The comparison goes from counts to contents, and an
 * empty string means no difference was found.
 */
#include "support/DragFixtures.h"

#include <cstring>
#include <string>

namespace {

template <class T>
bool SameBytes(const T* a, const T* b, int count)
{
    // With nothing to compare the pointers don't matter, so a null array equals an allocated one
    // of length 0.
    if (count <= 0) return true;
    if (!a || !b) return a == b;
    // Bytes must match exactly: for floats, 0.0 and -0.0 differ.
    return std::memcmp(a, b, sizeof(T) * count) == 0;
}

} // namespace

std::unique_ptr<SimpleSolid> DragAndCommit(std::unique_ptr<SimpleSolid> mesh, const MeshDragOperation& operation,
                                           std::initializer_list<float> amounts, uint8_t modeFlag, bool* started)
{
    FakeDragComponent component(std::move(mesh));
    MeshDrag drag(operation, modeFlag);
    // A result other than 1 is only reported through started; the steps and the commit run either
    // way.
    const bool ran = drag.Start({&component}) == 1;
    if (started) *started = ran;
    for (float amount : amounts) drag.Step(amount);
    drag.Commit();
    // The component dies on return, so the mesh has to be moved out of it here.
    return std::move(component.own);
}

std::string DescribeMeshDifference(const SimpleSolid& a, const SimpleSolid& b)
{
    const struct {
        const char* name;
        int countA, countB;
    } counts[] = {
        {"points", a.pointCount, b.pointCount},       {"edges", a.edgeCount, b.edgeCount},
        {"faces", a.faceCount, b.faceCount},          {"indices", a.indexCount, b.indexCount},
        {"normals", a.normalCount, b.normalCount},    {"binormals", a.binormalCount, b.binormalCount},
        {"texture coordinates", a.texCoordCount, b.texCoordCount},
        {"materials", a.materialCount, b.materialCount},
    };
    // Must come before the content checks, which use a's counts to index both meshes. Points of 8
    // and 9 give "points count 8 vs 9".
    for (const auto& c : counts)
        if (c.countA != c.countB)
            return std::string(c.name) + " count " + std::to_string(c.countA) + " vs " + std::to_string(c.countB);
    if (a.mirrored != b.mirrored) return "mirrored flag";

    for (int i = 0; i < a.pointCount; i++) {
        if (a.points[i] != b.points[i]) return "point " + std::to_string(i);
        if (a.pointFlags[i] != b.pointFlags[i]) return "point flags " + std::to_string(i);
        if (a.mirrored && a.mirrorPoints && b.mirrorPoints && a.mirrorPoints[i] != b.mirrorPoints[i])
            return "mirror point " + std::to_string(i);
    }
    for (int e = 0; e < a.edgeCount; e++) {
        const SSEdge &x = a.edges[e], &y = b.edges[e];
        if (x.p != y.p || x.q != y.q || x.flags != y.flags) return "edge " + std::to_string(e);
    }
    for (int f = 0; f < a.faceCount; f++)
        if (!SameBytes(&a.faces[f], &b.faces[f], 1)) return "face " + std::to_string(f);
    if (!SameBytes(a.indexPool.get(), b.indexPool.get(), a.indexCount)) return "index pool";
    if (!SameBytes(a.normals.get(), b.normals.get(), a.normalCount)) return "normals";
    if (!SameBytes(a.binormals.get(), b.binormals.get(), a.binormalCount)) return "binormals";
    if (!SameBytes(a.texCoords.get(), b.texCoords.get(), a.texCoordCount)) return "texture coordinates";
    if (!SameBytes(a.materials.get(), b.materials.get(), a.materialCount)) return "material slots";
    for (int i = 0; i < a.materialCount; i++) {
        const bool hasA = a.materialNames && a.materialNames[i], hasB = b.materialNames && b.materialNames[i];
        // Two unnamed slots match. Once hasA equals hasB, a true hasA means both names can be
        // dereferenced, and their contents are compared rather than their pointers.
        if (hasA != hasB || (hasA && *a.materialNames[i] != *b.materialNames[i]))
            return "slot name " + std::to_string(i);
    }
    if (a.boundsMin != b.boundsMin || a.boundsMax != b.boundsMax) return "bounds";
    if (a.smoothingAngle != b.smoothingAngle) return "smoothing angle";
    return "";
}
