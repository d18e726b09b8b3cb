// What the files of the draw cache share: the bits of its kinds of lists,
// its walks over the triangles by face, and lists of their own over copied
// vertices (MeshDrawArrays.cpp, MeshDrawArraysDraw.cpp, MeshSelectionOverlay.cpp).
#pragma once

#include "mesh/MeshDrawArrays.h"
#include "mesh/SimpleSolid.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace {

constexpr uint32_t kPositionList = 1u << DRAW_LIST_POSITIONS, kNormalList = 1u << DRAW_LIST_NORMALS,
                   kTexCoordList = 1u << DRAW_LIST_TEXCOORDS, kBinormalList = 1u << DRAW_LIST_BINORMALS,
                   kLineList = 1u << DRAW_LIST_LINES, kTriangleList = 1u << DRAW_LIST_TRIANGLES;
constexpr uint32_t kVertexLists = kPositionList | kNormalList | kTexCoordList | kBinormalList;

// Lists of their own over vertices copied from a draw cache (the highlight
// and the selection drawn apart): each entry of order is a vertex, drawn as
// lines, points or triangles, with its colour; normals only when each vertex
// has one.
inline DrawArrayLists CopiedLists(const std::vector<Point3>& at, const std::vector<Point3>& normals,
                                  const std::vector<uint32_t>& colours, const std::vector<int32_t>& order)
{
    DrawArrayLists own;
    own.vertexCount = static_cast<int32_t>(at.size());
    own.positions = at.data();
    own.normals = normals.size() == at.size() && !at.empty() ? normals.data() : nullptr;
    own.lineColours = own.pointColours = colours.data();
    own.lineIndices = own.pointIndices = own.triangleIndices = order.data();
    own.lineIndexCount = own.pointIndexCount = own.triangleIndexCount = static_cast<int32_t>(order.size());
    return own;
}

} // namespace

template <typename Visit> void MeshDrawArrays::ForEachTriangleFace(Visit&& visit) const
{
    if (!triangleFaces.empty()) {
        for (int t = 0; t < triangleCount; t++) visit(t, triangleFaces[t]);
        return;
    }
    // In build order: each face's fan follows the one before.
    int t = 0;
    const int faceTotal = mesh ? std::min(mesh->faceCount, builtFaces) : 0;
    for (int f = 0; f < faceTotal && t < triangleCount; f++)
        for (int k = 2; k < mesh->faces[f].edgeCount && t < triangleCount; k++) visit(t++, f);
    while (t < triangleCount) visit(t++, -1);
}

template <typename Visit> void MeshDrawArrays::ForEachTriangleFan(Visit&& visit) const
{
    // A face's triangles stay together and in fan order: sorting moves them
    // by their face's group, keeping their order.
    int last = -2, j = 0;
    ForEachTriangleFace([&](int t, int f) {
        j = f == last ? j + 1 : 0;
        last = f;
        visit(t, f, j);
    });
}
