/*
 * Builds small meshes with known point numbers and reads faces and edges back in a form that tests
 * can compare. FaceCorners gives the stored order; CanonicalCorners and FindFaceWithCorners work
 * on its result to remove the dependence on the starting corner. The builders add points first,
 * because faces name them by index.
 */
#include "support/TopologyFixtures.h"

#include <algorithm>

std::vector<int> FaceCorners(const SimpleSolid& mesh, int face)
{
    std::vector<int> out;
    for (int k = 0; k < mesh.GetFaceEdgeCount(face); k++) out.push_back(mesh.GetFacePoint(face, k));
    return out;
}

std::vector<int> CanonicalCorners(const SimpleSolid& mesh, int face)
{
    auto corners = FaceCorners(mesh, face);
    // Turning keeps the winding: 4, 2, 0, 1 becomes 0, 1, 4, 2.
    if (!corners.empty()) std::rotate(corners.begin(), std::min_element(corners.begin(), corners.end()), corners.end());
    return corners;
}

int FindFaceWithCorners(const SimpleSolid& mesh, std::vector<int> corners)
{
    // Tries every rotation in both windings, so 2, 4, 1, 0 matches 0, 1, 4, 2. A full round of
    // rotations restores the order before the reversal. Empty lists never match.
    auto same = [](std::vector<int> a, std::vector<int> b) {
        if (a.size() != b.size() || a.empty()) return false;
        for (int turn = 0; turn < 2; turn++) {
            for (size_t i = 0; i < a.size(); i++) {
                if (a == b) return true;
                std::rotate(a.begin(), a.begin() + 1, a.end());
            }
            std::reverse(a.begin(), a.end());
        }
        return false;
    };
    for (int f = 0; f < mesh.faceCount; f++)
        if (same(FaceCorners(mesh, f), corners)) return f;
    return -1;
}

int EdgeRoundLevel(const SimpleSolid& mesh, int a, int b)
{
    const int e = mesh.FindEdge(a, b);
    // Index 0 means no edge, and -1 keeps that apart from round level 0.
    if (e == 0) return -1;
    return static_cast<int>((mesh.edges[e].flags & EDGE_ROUND_LEVEL) >> EDGE_ROUND_LEVEL_SHIFT);
}

std::unique_ptr<SimpleSolid> MakeTwoCubes()
{
    auto mesh = MakeCube();
    // Read before the new points go in, so corner 6 of the copy is base + 6.
    const int base = mesh->pointCount;
    for (int i = 0; i < 8; i++) mesh->AddPoint(mesh->points[i] + Point3{5, 0, 0});
    const int quads[6][4] = {{0, 1, 2, 3}, {4, 7, 6, 5}, {1, 5, 6, 2}, {0, 3, 7, 4}, {3, 2, 6, 7}, {0, 4, 5, 1}};
    for (const auto& q : quads) AddFace(*mesh, {base + q[0], base + q[1], base + q[2], base + q[3]});
    return mesh;
}

std::unique_ptr<SimpleSolid> MakeMirroredStrip()
{
    auto mesh = std::make_unique<SimpleSolid>();
    mesh->mirrored = 1;
    // Points at x = 0 are their own twins and take one index; the others take two, hence the jumps
    // in numbering.
    mesh->AddMirroredPoint(Point3{0, 0, 0}); // 0
    mesh->AddMirroredPoint(Point3{0, 1, 0}); // 1
    mesh->AddMirroredPoint(Point3{1, 0, 0}); // 2, twin 3
    mesh->AddMirroredPoint(Point3{1, 1, 0}); // 4, twin 5
    mesh->AddMirroredPoint(Point3{2, 0, 0}); // 6, twin 7
    mesh->AddMirroredPoint(Point3{2, 1, 0}); // 8, twin 9
    const int a = AddFace(*mesh, {0, 1, 4, 2});
    const int b = AddFace(*mesh, {2, 4, 8, 6});
    // Face a with its points replaced by their twins is 0, 1, 5, 3; it is listed backwards because
    // mirroring flips the winding.
    const int ma = AddFace(*mesh, {3, 5, 1, 0});
    const int mb = AddFace(*mesh, {7, 9, 5, 3});
    mesh->SetMirrorFacePair(a, ma);
    mesh->SetMirrorFacePair(b, mb);
    return mesh;
}
