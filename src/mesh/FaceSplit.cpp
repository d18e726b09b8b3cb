// Splitting a face along the chord between two of its corners, with the
// mirror face (or the mirror half of a face across the plane) split to match.
#include "mesh/SimpleSolid.h"

#include "foundation/Messages.h"

#include <algorithm>
#include <vector>

namespace {

constexpr const char* kCannotSplitMirrored = "Mirrored meshes can't split a face between these points";

struct Corner {
    int point, normal, binormal, texCoord;
};

// Builds a face from corners first..last of the list, wrapping around.
int BuildFacePiece(SimpleSolid& mesh, const std::vector<Corner>& corners, int first, int last, int material,
                   uint32_t flags)
{
    const int n = static_cast<int>(corners.size());
    const int made = mesh.OpenFace(material, flags);
    for (int k = first;; k = (k + 1) % n) {
        const Corner& c = corners[k];
        theFaceBuilder.currentNormal = c.normal;
        theFaceBuilder.currentBinormal = c.binormal;
        theFaceBuilder.currentTexCoord = c.texCoord;
        mesh.VertexN(c.point);
        if (k == last) break;
    }
    mesh.CloseFace();
    return made;
}

} // namespace

int SimpleSolid::FindFaceWithPoints(int a, int b) const
{
    for (int f = 0; f < faceCount; f++)
        if (FindCornerOfPoint(f, a) >= 0 && FindCornerOfPoint(f, b) >= 0) return f;
    return -1;
}

bool SimpleSolid::SplitFaceAtPoints(int face, int a, int b, int& firstNew, int& secondNew)
{
    firstNew = secondNew = -1;
    if (!ValidFace(face) || !ValidPoint(a) || !ValidPoint(b) || a == b) return false;
    const SSFace source = faces[face];
    const int n = source.edgeCount;
    std::vector<Corner> corners(n);
    int i = -1, j = -1;
    for (int k = 0; k < n; k++) {
        const int p = GetFacePoint(face, k);
        if (!ValidPoint(p)) return false;
        // A missing run reads as index 0; the flags say whether it is used.
        corners[k] = Corner{p, std::max(GetFaceCornerNormal(face, k), 0), std::max(GetFaceCornerBinormal(face, k), 0),
                            std::max(GetFaceCornerTexCoord(face, k), 0)};
        if ((p == a || p == b) && i < 0)
            i = k;
        else if ((p == a || p == b) && j < 0)
            j = k;
    }
    // Both must be corners, neither neighbours nor the first and the last.
    if (i < 0 || j < 0 || j - 1 <= i || (i == 0 && j == n - 1)) return false;

    // The face normal is not carried over; the new faces get their own.
    const uint32_t flags = source.flags & ~(FACE_HAS_FACE_NORMAL | FACE_HAS_FACE_BINORMAL);
    firstNew = BuildFacePiece(*this, corners, i, j, source.material, flags);
    secondNew = BuildFacePiece(*this, corners, j, i, source.material, flags);
    InvalidateGeometry();
    return true;
}

bool SimpleSolid::SplitFace(int face, int a, int b)
{
    if (!ValidFace(face) || !ValidPoint(a) || !ValidPoint(b)) return false;
    const int oldFaces = faceCount, oldEdges = edgeCount;
    const bool mirror = mirrored && mirrorPoints && ValidPoint(mirrorPoints[a]) && ValidPoint(mirrorPoints[b]);
    const int ma = mirror ? mirrorPoints[a] : -1, mb = mirror ? mirrorPoints[b] : -1;
    const int side = mirror ? GetFaceMirrorSide(face) : 0;
    auto kind = [this](int p) { return pointFlags[p] & SP_MIRROR_X; };

    // A chord from one side to a point on the other that is not its image
    // crosses its own mirror chord: no pair of splits can build that.
    if (mirror && side == 2 && kind(a) != SP_MIRROR_AXIS && kind(b) != SP_MIRROR_AXIS && kind(a) != kind(b) &&
        ma != b) {
        ShowMessage(kCannotSplitMirrored);
        return false;
    }

    int first = -1, second = -1;
    if (!SplitFaceAtPoints(face, a, b, first, second)) return false;

    // Takes back every face and edge made so far: they are the last ones, and
    // only the new faces use the new edges. Their runs stay in the pool unused.
    auto refuse = [&] {
        faceCount = oldFaces;
        TrimFaceSideEntries();
        for (int e = edgeCount - 1; e >= oldEdges; e--)
            if (HasEdgeLookup() && edgeLookupHeads[edges[e].p] == e) edgeLookupHeads[edges[e].p] = edgeLookupNext[e];
        edgeCount = oldEdges;
        InvalidateGeometry();
        ShowMessage(kCannotSplitMirrored);
        return false;
    };

    std::vector<int> doomed{face};
    if (mirror && side == 2) {
        if (kind(a) == SP_MIRROR_AXIS && kind(b) == SP_MIRROR_AXIS) {
            SetMirrorFacePair(first, second);
        } else if (ma == b) {
            SetMirrorFacePair(first, first);
            SetMirrorFacePair(second, second);
        } else {
            // Both on one side, or one on the axis: the piece still across the
            // plane is split again at the images of a and b.
            const int across = GetFaceMirrorSide(first) == 2 ? first : second;
            const int oneSided = across == first ? second : first;
            if (GetFaceMirrorSide(oneSided) == 2) return refuse();
            int m1 = -1, m2 = -1;
            if (!SplitFaceAtPoints(across, ma, mb, m1, m2)) return refuse();
            const int middle = GetFaceMirrorSide(m1) == 2 ? m1 : m2;
            const int image = middle == m1 ? m2 : m1;
            SetMirrorFacePair(middle, middle);
            SetMirrorFacePair(oneSided, image);
            doomed.push_back(across);
        }
    } else if (mirror) {
        const int mirrorFace = GetMirrorFace(face);
        if (mirrorFace < 0 || mirrorFace == face) return refuse();
        int m1 = -1, m2 = -1;
        if (!SplitFaceAtPoints(mirrorFace, ma, mb, m1, m2)) return refuse();
        if (FacesAreMirrors(first, m2)) std::swap(m1, m2);
        SetMirrorFacePair(first, m1);
        SetMirrorFacePair(second, m2);
        doomed.push_back(mirrorFace);
    }
    // Every new face must now be linked with its true image.
    if (mirror)
        for (int f = oldFaces; f < faceCount; f++)
            if (std::find(doomed.begin(), doomed.end(), f) == doomed.end() && !FacesAreMirrors(f, FaceMirror(f)))
                return refuse();

    ClearFaceMarks();
    for (int f : doomed) faces[f].flags |= FACE_MARK;
    DeleteFaces(true, false, 0);
    InvalidateGeometry();
    CheckConsistency();
    return true;
}
