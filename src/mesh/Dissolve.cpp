// Dissolving points and edges: the faces around them are merged or rebuilt
// without them. SP_DELETE_MARK remembers points across the renumbering of
// each step (a point's flag byte moves with it).
#include "mesh/SimpleSolid.h"

#include <algorithm>
#include <cstdlib>
#include <vector>

namespace {

int EdgesAt(const SimpleSolid& mesh, int point)
{
    std::vector<int32_t> list;
    return mesh.GetEdgesOfPoint(point, list);
}

} // namespace

// The number of edges at v decides the method: below two, v is simply deleted; above two, the
// faces around it are merged; with exactly two, the faces are rebuilt without that corner. Marks
// and selection are cleared first because the merge works on selected faces and the deletion on
// marked points, so leftovers would be drawn in. Returns 0 when nothing was dissolved.
int SimpleSolid::DissolveSinglePoint(int v)
{
    if (!ValidPoint(v)) return 0;
    ClearMarks();
    DeselectAllPoints();
    DeselectAllEdges();
    DeselectAllFaces();
    std::vector<int32_t> around;
    GetEdgesOfPoint(v, around);
    // Without a mirror point twin is v itself, so the code below can treat both alike.
    const int twin = mirrored && GetMirrorPoint(v) >= 0 ? GetMirrorPoint(v) : v;

    // v, and its twin in a mirrored mesh, go with everything using them.
    auto deleteV = [&] {
        SetPointMark(v, true);
        SetPointMark(twin, true);
        return DeletePoints(true, false, 0);
    };

    if (around.size() < 2) return deleteV();

    if (around.size() > 2) {
        for (int e : around) {
            int f1 = -1, f2 = -1;
            GetEdgeFaces(e, f1, f2);
            SelectFace(f1);
            SelectFace(f2);
        }
        const int merged = MergeSelectedFaces(Float4x4{}, mirrored && !IsOnMirrorAxis(v));
        FixNormals();
        DeselectAllFaces();
        return merged > 0 ? 1 : 0;
    }

    int faces0[2], faces1[2];
    const int count0 = GetEdgeFaces(around[0], faces0[0], faces0[1]);
    const int count1 = GetEdgeFaces(around[1], faces1[0], faces1[1]);
    if (count0 == 0) {
        // A chain of loose edges: its outer points are joined.
        const int a = edges[around[0]].p == v ? edges[around[0]].q : edges[around[0]].p;
        const int b = edges[around[1]].p == v ? edges[around[1]].q : edges[around[1]].p;
        FindOrAddEdge(a, b);
        if (mirrored && GetMirrorPoint(a) >= 0 && GetMirrorPoint(b) >= 0) FindOrAddEdge(GetMirrorPoint(a), GetMirrorPoint(b));
        return deleteV();
    }
    // An edge with more than two faces is refused before anything is changed.
    if (count0 > 2) return 0;
    if (count0 == 2) {
        // The same two faces must lie on both edges. The pairs are compared by smaller and larger
        // number because their order may differ: 3, 7 and 7, 3 match.
        const bool same = count1 == 2 && std::min(faces0[0], faces0[1]) == std::min(faces1[0], faces1[1]) &&
                          std::max(faces0[0], faces0[1]) == std::max(faces1[0], faces1[1]);
        if (!same) return 0;
    }

    // The faces at v, and in a mirrored mesh their mirror faces, rebuilt
    // without v and its twin; the old faces go with the points.
    std::vector<int32_t> old{faces0[0]};
    if (count0 == 2) old.push_back(faces0[1]);
    if (mirrored) {
        // n is taken before the loop because push_back lengthens old, and the mirror faces added
        // need no visit of their own. The search keeps out duplicates: if old holds 4 and 9 and
        // they mirror each other, nothing is added.
        for (size_t i = 0, n = old.size(); i < n; i++) {
            const int m = GetMirrorFace(old[i]);
            if (m >= 0 && std::find(old.begin(), old.end(), m) == old.end()) old.push_back(m);
        }
    }
    // Runs parallel to old: rebuilt[i] is the face that replaces old[i], or -1 when none does.
    std::vector<int32_t> rebuilt(old.size(), -1);
    for (size_t i = 0; i < old.size(); i++) {
        int face = old[i];
        for (int point : {v, twin}) {
            if (face < 0 || FindCornerOfPoint(face, point) < 0) continue;
            // The result becomes the input of the next removal, so a face holding both v and its
            // twin loses them one after the other.
            face = RemoveCornerPoint(face, point);
            if (face >= 0) SetFaceMirror(face, -1);
        }
        // A face still holding v or its twin could not lose them all: it goes.
        if (face >= 0 && (FindCornerOfPoint(face, v) >= 0 || FindCornerOfPoint(face, twin) >= 0)) face = -1;
        rebuilt[i] = face;
    }
    if (mirrored) {
        // Mirror links are made again in a second pass, since a face's partner may be rebuilt
        // later than the face itself. With old 4, 9 and rebuilt 12, 13, the mirror of 4 is 9 at
        // position 1, so 12 is paired with 13. The links are read from the old faces, so this must
        // come before deleteV.
        for (size_t i = 0; i < old.size(); i++) {
            if (rebuilt[i] < 0) continue;
            const int m = GetMirrorFace(old[i]);
            const auto at = std::find(old.begin(), old.end(), m);
            const int image = at == old.end() ? -1 : rebuilt[at - old.begin()];
            if (image >= 0) SetMirrorFacePair(rebuilt[i], image);
        }
    }
    return deleteV();
}

// Dissolves v, then the neighbours that this leaves with just two edges. Candidates are marked
// beforehand, so a neighbour that already had two edges is not taken along. Returns the sum of the
// results of the single steps.
int SimpleSolid::DissolvePoint(int v)
{
    if (!ValidPoint(v)) return 0;
    for (int i = 0; i < pointCount; i++) pointFlags[i] &= static_cast<uint8_t>(~SP_DELETE_MARK);
    pointFlags[v] |= SP_DELETE_MARK;
    std::vector<int32_t> around;
    if (GetEdgesOfPoint(v, around) > 2) {
        for (int e : around) {
            const int other = edges[e].p == v ? edges[e].q : edges[e].p;
            // At a cube corner each of the three neighbours has 3 edges; merging the faces at v
            // takes one from each, so all three end with 2 and are dissolved as well.
            if (EdgesAt(*this, other) > 2) pointFlags[other] |= SP_DELETE_MARK;
        }
    }
    int result = DissolveSinglePoint(v);

    // Neighbours left in the middle of a side of the merged face go too.
    int marked = 0;
    for (int i = 0; i < pointCount; i++) {
        if (!(pointFlags[i] & SP_DELETE_MARK)) continue;
        // The edges are counted again after the merge; points that still join more than two sides,
        // or have fewer than two edges, lose their mark.
        if (EdgesAt(*this, i) == 2)
            marked++;
        else
            pointFlags[i] &= static_cast<uint8_t>(~SP_DELETE_MARK);
    }
    // Every step can renumber the points, so the next one is searched by its mark and no index is
    // kept. The mark is removed before the call, so a point that cannot be dissolved is not tried
    // again.
    for (int n = 0; n < marked; n++) {
        int highest = -1;
        for (int i = pointCount - 1; i >= 0 && highest < 0; i--)
            if (pointFlags[i] & SP_DELETE_MARK) highest = i;
        if (highest < 0) break;
        pointFlags[highest] &= static_cast<uint8_t>(~SP_DELETE_MARK);
        result += DissolveSinglePoint(highest);
    }
    for (int i = 0; i < pointCount; i++) pointFlags[i] &= static_cast<uint8_t>(~SP_DELETE_MARK);
    return result;
}

// Merges the faces on both sides of the edge, then dissolves the end points this leaves with two
// edges. Marks and selection are cleared even when it returns 0.
int SimpleSolid::DissolveEdge(int signedEdge)
{
    const int e = EdgeIndex(signedEdge);
    ClearMarks();
    DeselectAllPoints();
    DeselectAllEdges();
    DeselectAllFaces();
    for (int i = 0; i < pointCount; i++) pointFlags[i] &= static_cast<uint8_t>(~SP_DELETE_MARK);
    if (e == 0) return 0;
    const int p = edges[e].p, q = edges[e].q;
    // An end with 3 edges keeps 2 once this edge is gone and would sit in the middle of a side.
    // The count has to be taken before the merge.
    if (EdgesAt(*this, p) == 3) pointFlags[p] |= SP_DELETE_MARK;
    if (EdgesAt(*this, q) == 3) pointFlags[q] |= SP_DELETE_MARK;

    int f1 = -1, f2 = -1;
    const int count = GetEdgeFaces(e, f1, f2);
    // Loose edges and edges with more than two faces are not merged; the marks just set are taken
    // back.
    if (count != 1 && count != 2) {
        for (int i = 0; i < pointCount; i++) pointFlags[i] &= static_cast<uint8_t>(~SP_DELETE_MARK);
        return 0;
    }
    SelectFace(f1);
    SelectFace(f2);
    MergeSelectedFaces(Float4x4{}, mirrored && !IsAxisEdge(e));
    FixNormals();
    DeselectAllFaces();

    int result = 1;
    while (true) {
        int highest = -1;
        for (int i = pointCount - 1; i >= 0 && highest < 0; i--)
            if (pointFlags[i] & SP_DELETE_MARK) highest = i;
        if (highest < 0) break;
        // Each round removes one mark, which ends the loop whether or not the point can be
        // dissolved.
        pointFlags[highest] &= static_cast<uint8_t>(~SP_DELETE_MARK);
        // Counted again because the merge or the previous step may have changed the edges here.
        if (EdgesAt(*this, highest) == 2) result += DissolveSinglePoint(highest);
    }
    return result;
}
