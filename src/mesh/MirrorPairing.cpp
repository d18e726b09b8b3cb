// Linking new faces of a mirrored mesh with their mirror images, and the
// corner queries that go with it.
#include "mesh/SimpleSolid.h"

#include <vector>

// Decides which faces of a mirrored mesh are images of each other, going by mirrorPoints, the
// counterpart of each point. Pairing compares cheap keys first, confirms a match corner by corner
// and links the two faces; a face left without a partner is judged by the kinds of its corners and
// may be linked to itself. The counterparts and the mirror flags of the points must therefore be
// up to date before pairing starts.
bool SimpleSolid::FacesAreMirrors(int a, int b) const
{
    if (!mirrorPoints || !ValidFace(a) || !ValidFace(b)) return false;
    const int n = faces[a].edgeCount;
    if (n != faces[b].edgeCount) return false;
    for (int k = 0; k < n; k++) {
        const int p = GetFacePoint(a, k);
        if (!ValidPoint(p)) return false;
        const int m = mirrorPoints[p];
        bool found = false;
        for (int j = 0; j < n && !found; j++) found = GetFacePoint(b, j) == m;
        if (!found) return false;
    }
    return true;
}

// A corner with both flags counts as a twin. Corners without a valid point count as nothing.
bool SimpleSolid::ClassifyFaceMirrorCorners(int face, bool& hasTwin, bool& hasAxis, bool& hasOrdinary) const
{
    hasTwin = hasAxis = hasOrdinary = false;
    if (!ValidFace(face)) return false;
    for (int k = 0; k < faces[face].edgeCount; k++) {
        const int p = GetFacePoint(face, k);
        if (!ValidPoint(p)) continue;
        if (pointFlags[p] & SP_MIRROR_TWIN)
            hasTwin = true;
        else if (pointFlags[p] & SP_MIRROR_AXIS)
            hasAxis = true;
        else
            hasOrdinary = true;
    }
    return true;
}

// The caller provides room for one entry per corner. With points 1 2 3 4, where 1 and 2 are
// counterparts and so are 3 and 4, out becomes 1, 0, 3, 2.
bool SimpleSolid::MapMirrorCorners(int face, int32_t* out) const
{
    if (!ValidFace(face)) return false;
    const int n = faces[face].edgeCount;
    for (int k = 0; k < n; k++) {
        out[k] = -1;
        const int p = GetFacePoint(face, k);
        if (!mirrorPoints || !ValidPoint(p)) continue;
        const int m = mirrorPoints[p];
        for (int j = 0; j < n; j++)
            if (GetFacePoint(face, j) == m) {
                out[k] = j;
                break;
            }
    }
    return true;
}

void SimpleSolid::PairMirrorFaces(const int32_t* faceList, int count)
{
    if (!mirrored || !mirrorPoints || !faceList || count <= 0) return;
    // Key 0: the sum of the squared corner point numbers; key 1: the same of
    // their counterparts. A face's mirror image has key 0 equal to its key 1.
    std::vector<int64_t> own(count, -1), mirror(count, -1);
    for (int i = 0; i < count; i++) {
        const int f = faceList[i];
        if (!ValidFace(f)) continue;
        int64_t a = 0, b = 0;
        for (int k = 0; k < faces[f].edgeCount; k++) {
            const int p = GetFacePoint(f, k);
            const int64_t m = ValidPoint(p) ? mirrorPoints[p] : -1;
            // Face 1 2 3 with counterparts 4 5 6 has keys 14 and 77; its image 6 5 4 has 77 and
            // 14, whichever corner it starts at.
            a += int64_t(p) * p;
            b += m * m;
        }
        own[i] = a;
        mirror[i] = b;
    }

    std::vector<uint8_t> paired(count, 0);
    for (int i = 0; i < count; i++) {
        const int f = faceList[i];
        if (paired[i] || !ValidFace(f)) continue;
        bool found = false;
        for (int j = i + 1; j < count && !found; j++) {
            const int g = faceList[j];
            // Different points can share a key (1 8 and 4 7 both give 65), so equal keys still
            // need the corner test.
            if (paired[j] || g == f || mirror[j] != own[i] || !FacesAreMirrors(f, g)) continue;
            SetMirrorFacePair(f, g);
            paired[j] = 1;
            found = true;
        }
        if (found) continue;
        bool twin, axis, ordinary;
        ClassifyFaceMirrorCorners(f, twin, axis, ordinary);
        // A face across the plane, or one lying in it, is its own image.
        if ((twin && ordinary) || (axis && !twin && !ordinary)) SetFaceMirror(f, f);
    }
}
