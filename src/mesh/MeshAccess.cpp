// Per-element accessors. Every index is tested: a bad one gives the documented
// failure value and changes nothing.
#include "mesh/SimpleSolid.h"

#include "mesh/MeshDrawArrays.h"

#include <cstdlib>

// Reads and writes single points, edges, faces and corners by index. A face stores a run of signed
// edge numbers in indexPool: the sign gives the direction of travel, and 0 means no edge, which is
// why valid edges start at 1. Corner queries go from the face to its signed edge, then to that
// edge's end points, and the searches and the model comparison build on them. Normals, binormals
// and texture coordinates have parallel runs in the same pool, read through one shared range
// check.
int SimpleSolid::EdgeIndex(int e) const
{
    const int index = std::abs(e);
    return index >= 1 && index < edgeCount ? index : 0;
}

// Tests only the position in the pool; the caller must have checked the face itself. The sign is
// kept, so pass the result through EdgeIndex before using it on the edge array.
int SimpleSolid::FaceEdgeAt(int face, int corner) const
{
    const int at = faces[face].faceBase + corner;
    return at >= 0 && at < indexCount ? indexPool[at] : 0;
}

// A negative number walks the edge backwards: with edge 7 running from p = 2 to q = 9, 7 gives 2
// to 9 and -7 gives 9 to 2. On failure both outputs keep their values.
bool SimpleSolid::GetSignedEdgePoints(int signedEdge, int& start, int& end) const
{
    const int e = EdgeIndex(signedEdge);
    if (e == 0) return false;
    start = signedEdge > 0 ? edges[e].p : edges[e].q;
    end = signedEdge > 0 ? edges[e].q : edges[e].p;
    return true;
}

bool SimpleSolid::GetPoint(int point, Point3& out) const
{
    if (!ValidPoint(point)) return false;
    out = points[point];
    return true;
}

// Moves this one point only; a mirror partner stays where it is.
bool SimpleSolid::SetPoint(int point, const Point3& position)
{
    if (!ValidPoint(point)) return false;
    points[point] = position;
    InvalidateGeometry();
    return true;
}

uint8_t SimpleSolid::GetPointFlags(int point) const { return ValidPoint(point) ? pointFlags[point] : 0; }

// Replaces the whole byte, selection, mirror and mark bits included; to change one bit, read the
// flags first.
bool SimpleSolid::SetPointFlags(int point, uint8_t flags)
{
    if (!ValidPoint(point)) return false;
    pointFlags[point] = flags;
    return true;
}

bool SimpleSolid::SetEdgeProperties(int edge, uint32_t packed)
{
    if (edge < 0 || edge >= edgeCount) return false;
    uint32_t& flags = edges[edge].flags;
    // Only the persistent bits are replaced; selection-like state outside that mask survives.
    flags = (flags & ~EDGE_PERSISTENT) | MeshPropertySnapshot::UnpackEdgeProperties(packed);
    return true;
}

bool SimpleSolid::GetNormal(int index, Point3& out) const
{
    if (index < 0 || index >= normalCount) return false;
    out = normals[index];
    return true;
}

bool SimpleSolid::GetBinormal(int index, Point3& out) const
{
    if (index < 0 || index >= binormalCount) return false;
    out = binormals[index];
    return true;
}

bool SimpleSolid::GetTexCoord(int index, Point2& out) const
{
    if (index < 0 || index >= texCoordCount) {
        // Unlike the normal and binormal getters, a failed read clears the output.
        out = Point2{};
        return false;
    }
    out = texCoords[index];
    return true;
}

bool SimpleSolid::SetTexCoord(int index, const Point2& uv)
{
    if (index < 0 || index >= texCoordCount) return false;
    texCoords[index] = uv;
    return true;
}

int SimpleSolid::GetFaceEdgeCount(int face) const { return ValidFace(face) ? faces[face].edgeCount : -1; }

uint32_t SimpleSolid::GetFaceFlags(int face) const { return ValidFace(face) ? faces[face].flags : 0; }

// A stored slot outside the material list reads as slot 0 without being corrected in the face. The
// caller must have checked the face.
int SimpleSolid::FaceSlot(int face) const
{
    const int slot = faces[face].material;
    return slot >= 0 && slot < materialCount ? slot : 0;
}

int SimpleSolid::GetFaceMaterial(int face) const { return ValidFace(face) ? FaceSlot(face) : 0; }

// Returns the slot as stored, which can differ from GetFaceMaterial when the old one was out of
// range. Setting the same slot again reports no material change.
int SimpleSolid::SetFaceMaterial(int face, int slot)
{
    if (!ValidFace(face) || slot < 0 || slot >= materialCount) return -1;
    const int old = faces[face].material;
    if (old != slot) {
        faces[face].material = slot;
        MarkMaterialsChanged();
    }
    return old;
}

// Corner k is the start point of the face's k-th signed edge. Returns -1 for a bad face and -2 for
// a bad corner or a broken edge.
int SimpleSolid::GetFacePoint(int face, int corner) const
{
    if (!ValidFace(face)) return -1;
    if (corner < 0 || corner >= faces[face].edgeCount) return -2;
    int start = 0, end = 0;
    return GetSignedEdgePoints(FaceEdgeAt(face, corner), start, end) ? start : -2;
}

int SimpleSolid::GetFaceEdge(int face, int corner) const
{
    if (!ValidFace(face)) return -1;
    if (corner < 0 || corner >= faces[face].edgeCount) return -2;
    return std::abs(FaceEdgeAt(face, corner));
}

int SimpleSolid::FaceCornerRun(int face, int corner, uint32_t flag, int32_t base) const
{
    if (!ValidFace(face)) return -1;
    const SSFace& f = faces[face];
    if (corner < 0 || corner >= f.edgeCount) return -2;
    // The whole run must fit, not just this corner: base 40 with 4 corners in a pool of 43 entries
    // gives -3 even for corner 0.
    if (!(f.flags & flag) || base < 0 || base + f.edgeCount > indexCount) return -3;
    return indexPool[base + corner];
}

int SimpleSolid::GetFaceCornerNormal(int face, int corner) const
{
    // The face is tested here as well because the base is read before FaceCornerRun can reject a
    // bad face.
    return FaceCornerRun(face, corner, FACE_HAS_NORMALS, ValidFace(face) ? faces[face].normalBase : -1);
}

int SimpleSolid::GetFaceCornerBinormal(int face, int corner) const
{
    return FaceCornerRun(face, corner, FACE_HAS_BINORMALS, ValidFace(face) ? FaceBinormals(face).base : -1);
}

int SimpleSolid::GetFaceCornerTexCoord(int face, int corner) const
{
    return FaceCornerRun(face, corner, FACE_HAS_TEXCOORDS, ValidFace(face) ? faces[face].texCoordBase : -1);
}

// Changes only this corner's index, not the shared coordinate. The codes differ from the getter's:
// -3 is a bad coordinate index, -4 a face without a usable run.
int SimpleSolid::SetFaceCornerTexCoord(int face, int corner, int texCoord)
{
    if (!ValidFace(face)) return -1;
    const SSFace& f = faces[face];
    if (corner < 0 || corner >= f.edgeCount) return -2;
    if (texCoord < 0 || texCoord >= texCoordCount) return -3;
    if (!(f.flags & FACE_HAS_TEXCOORDS) || f.texCoordBase < 0 || f.texCoordBase + f.edgeCount > indexCount) return -4;
    const int old = indexPool[f.texCoordBase + corner];
    indexPool[f.texCoordBase + corner] = texCoord;
    return old;
}

int SimpleSolid::FindCornerOfPoint(int face, int point) const
{
    if (!ValidFace(face)) return -1;
    for (int k = 0; k < faces[face].edgeCount; k++)
        if (GetFacePoint(face, k) == point) return k;
    return -2;
}

// The sign is ignored, so an edge is found whichever way the face runs along it. The first match
// wins; -2 means the face does not use the edge.
int SimpleSolid::FindCornerOfEdge(int face, int signedEdge) const
{
    if (!ValidFace(face)) return -1;
    const int wanted = std::abs(signedEdge);
    for (int k = 0; k < faces[face].edgeCount; k++)
        if (std::abs(FaceEdgeAt(face, k)) == wanted) return k;
    return -2;
}

int SimpleSolid::SetFacePoint(int face, int corner, int point)
{
    if (!ValidFace(face)) return -1;
    const SSFace& f = faces[face];
    const int n = f.edgeCount;
    if (corner < 0 || corner >= n) return -2;
    if (!ValidPoint(point)) return -3;
    // Adding n keeps the remainder from going negative: corner 0 of a quad gives 3.
    const int prevCorner = (corner + n - 1) % n;
    int start = 0, end = 0, prevStart = 0, prevEnd = 0;
    // Both edges are resolved before anything is written, so a broken one leaves the face
    // unchanged.
    if (!GetSignedEdgePoints(FaceEdgeAt(face, corner), start, end) ||
        !GetSignedEdgePoints(FaceEdgeAt(face, prevCorner), prevStart, prevEnd))
        return -2;
    const int base = faces[face].faceBase;
    // A corner belongs to two edges, so both must change to keep the loop closed. In a quad 1, 2,
    // 3, 4, putting point 9 at corner 1 turns 2-3 into 9-3 and 1-2 into 1-9.
    indexPool[base + corner] = FindOrAddEdge(point, end, false);
    indexPool[base + prevCorner] = FindOrAddEdge(prevStart, point, false);
    return end;
}

// Both ends must lie on the mirror axis; a mesh that is not mirrored has no axis edges, whatever
// its point flags say.
bool SimpleSolid::IsAxisEdge(int edge) const
{
    if (!mirrored || edge < 1 || edge >= edgeCount) return false;
    const SSEdge& e = edges[edge];
    return ValidPoint(e.p) && ValidPoint(e.q) && (pointFlags[e.p] & SP_MIRROR_AXIS) && (pointFlags[e.q] & SP_MIRROR_AXIS);
}

// Leaves selection and all other flags alone and returns how many points, edges and faces were
// marked. Marks are shared scratch state, so an operation that uses them clears them before it
// starts.
int SimpleSolid::ClearMarks()
{
    int count = 0;
    for (int i = 0; i < pointCount; i++) {
        if (pointFlags[i] & SP_MARK) count++;
        pointFlags[i] &= static_cast<uint8_t>(~SP_MARK);
    }
    for (int e = 0; e < edgeCount; e++) {
        if (edges[e].flags & EDGE_MARK) count++;
        edges[e].flags &= ~EDGE_MARK;
    }
    for (int f = 0; f < faceCount; f++) {
        if (faces[f].flags & FACE_MARK) count++;
        faces[f].flags &= ~FACE_MARK;
    }
    return count;
}

// Compares by index, so the same shape with its points in another order is different. Selection,
// marks and normals are ignored, and materials are compared only by count and by slot number.
bool SimpleSolid::SameModelAs(const SimpleSolid& other) const
{
    if (pointCount != other.pointCount || edgeCount != other.edgeCount || faceCount != other.faceCount ||
        texCoordCount != other.texCoordCount || materialCount != other.materialCount || mirrored != other.mirrored)
        return false;
    constexpr uint8_t kPointKept = SP_MIRROR_TWIN | SP_MIRROR_AXIS;
    for (int i = 0; i < pointCount; i++) {
        if (points[i] != other.points[i]) return false;
        if ((pointFlags[i] & kPointKept) != (other.pointFlags[i] & kPointKept)) return false;
        // A missing mirror table counts as all -1, so it equals a table without any pairs.
        const int m = mirrorPoints ? mirrorPoints[i] : -1, n = other.mirrorPoints ? other.mirrorPoints[i] : -1;
        if (m != n) return false;
    }
    for (int e = 0; e < edgeCount; e++) {
        const SSEdge &a = edges[e], &b = other.edges[e];
        if (a.p != b.p || a.q != b.q || (a.flags & EDGE_PERSISTENT) != (b.flags & EDGE_PERSISTENT)) return false;
    }
    constexpr uint32_t kFaceKept = FACE_SHOW_BACK | FACE_HAS_TEXCOORDS;
    for (int f = 0; f < faceCount; f++) {
        const SSFace &a = faces[f], &b = other.faces[f];
        if (a.edgeCount != b.edgeCount || a.material != b.material || FaceMirror(f) != other.FaceMirror(f) ||
            (a.flags & kFaceKept) != (b.flags & kFaceKept))
            return false;
        for (int k = 0; k < a.edgeCount; k++) {
            if (FaceEdgeAt(f, k) != other.FaceEdgeAt(f, k)) return false;
            if ((a.flags & FACE_HAS_TEXCOORDS) && GetFaceCornerTexCoord(f, k) != other.GetFaceCornerTexCoord(f, k))
                return false;
        }
    }
    for (int t = 0; t < texCoordCount; t++)
        if (texCoords[t].x != other.texCoords[t].x || texCoords[t].y != other.texCoords[t].y) return false;
    return true;
}

// Accepts null, and does nothing for a mesh without a smooth cache; the result is 1 in every case.
int SimpleSolid::MarkEdgeDisplayDirty(SimpleSolid* mesh)
{
    if (mesh && mesh->smoothCache) mesh->smoothCache->changed = mesh->smoothCache->edgeDisplayChanged = true;
    return 1;
}
