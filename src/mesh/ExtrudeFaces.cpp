// Drag operations that treat every selected face on its own: extrude, inset,
// peak, and moving isolated faces along their normals.
#include "foundation/OperationProgress.h"
#include "mesh/DragOperation.h"
#include "mesh/MeshEditMap.h"
#include "mesh/OffsetDirections.h"
#include "mesh/SimpleSolid.h"

#include <climits>
#include <cstdint>
#include <vector>

namespace {

enum class FaceKind {
    Plain,        // a mesh that is not mirrored
    MirrorCopied, // built twice: once as it is, once mirrored
    Straddling,   // across the plane and its own mirror image: built once
    TwinSide,     // built by its modelled mirror face
    LeftAlone,    // mirror data this face cannot be built from
};

// How a selected face of the mesh is built. A face of a mirrored mesh that
// is its own mirror without crossing the plane (lying in it, say) is built
// twice like a modelled face, so every new face has its mirror face. A
// straddling face needs the counterpart of each corner among its corners.
FaceKind ClassifyFace(const SimpleSolid& mesh, int f, std::vector<int32_t>& map)
{
    if (!mesh.mirrored || !mesh.mirrorPoints) return FaceKind::Plain;
    bool twin = false, axis = false, ordinary = false;
    mesh.ClassifyFaceMirrorCorners(f, twin, axis, ordinary);
    const int mirror = mesh.FaceMirror(f);
    if (mirror >= 0 && mirror != f) return twin ? FaceKind::TwinSide : FaceKind::MirrorCopied;
    if (!twin) return FaceKind::MirrorCopied;
    if (!ordinary) return FaceKind::LeftAlone;
    const int n = mesh.faces[f].edgeCount;
    map.assign(n, -1);
    mesh.MapMirrorCorners(f, map.data());
    for (int k = 0; k < n; k++)
        if (map[k] < 0 && MirrorCornerClass(mesh, mesh.GetFacePoint(f, k)) != 0) return FaceKind::LeftAlone;
    return FaceKind::Straddling;
}

// The face's normal recomputed from its corners; a face too small for that
// keeps the normal it had, or none.
Point3 FaceNormal(SimpleSolid& mesh, int f)
{
    Point3 n;
    if (!mesh.GetFaceNormal(f, n)) n = Point3{};
    return n;
}

int AddFace(SimpleSolid& mesh, const int32_t* corners, int n, int material)
{
    mesh.OpenFace(material, 0);
    for (int k = 0; k < n; k++) mesh.VertexN(corners[k]);
    return mesh.CloseFace();
}

int AddFace(SimpleSolid& mesh, std::initializer_list<int32_t> corners, int material)
{
    return AddFace(mesh, corners.begin(), static_cast<int>(corners.size()), material);
}

// The faces the operation works on, in index order.
std::vector<int32_t> DragFaces(const SimpleSolid& mesh)
{
    std::vector<int32_t> list;
    for (int f = 0; f < mesh.faceCount; f++)
        if (IsDragFaceSelected(mesh, f)) list.push_back(f);
    return list;
}

enum class Builder { Extrude, Inset, Peak };

// The common procedure of extrude, inset and peak.
bool BuildSingleFaces(const SimpleSolid& current, MeshEditMap& record, Builder builder)
{
    const std::vector<int32_t> selected = DragFaces(current);
    if (selected.empty()) return false;
    SimpleSolid& mesh = StoreDragClone(current, record);
    // What the faces add, sized once: a corner point (an apex for peak), a
    // side face and two edges at each corner, a cap, and twice all that on a
    // mirrored mesh. Arrays grown by halves would hold up to half as much
    // again, and each growth both copies at once.
    int64_t corners = 0;
    for (const int f : selected) corners += current.faces[f].edgeCount;
    const int64_t twice = current.mirrored ? 2 : 1;
    const int64_t newPoints = twice * (builder == Builder::Peak ? int64_t(selected.size()) : corners);
    const int64_t newFaces = twice * (corners + (builder == Builder::Peak ? 0 : int64_t(selected.size())));
    const int64_t newCorners = twice * (builder == Builder::Peak ? 3 * corners : 5 * corners);
    const int64_t limit = INT32_MAX / 2;
    if (mesh.pointCount + newPoints < limit && mesh.edgeCount + 2 * twice * corners < limit &&
        mesh.faceCount + newFaces < limit && mesh.indexCount + newCorners < limit) {
        mesh.ReserveCapacity(int(mesh.pointCount + newPoints), int(mesh.edgeCount + 2 * twice * corners),
                             int(mesh.faceCount + newFaces), int(mesh.indexCount + newCorners));
        record.ReserveMoved(int(newPoints));
    }
    const bool insetToCentre = builder == Builder::Inset && record.modeFlag == 1;
    const float offset = builder == Builder::Inset ? kInsetStartOffset : kExtrudeStartOffset;

    std::vector<int32_t> A, B, T, M, quad;
    std::vector<Point3> P;
    for (const int f : selected) {
        // Stopped by the user: the clone goes and the mesh stays as it was.
        if (!ProgressTick()) return DropDragClone(record);
        const FaceKind kind = ClassifyFace(current, f, M);
        if (kind == FaceKind::LeftAlone) continue;
        mesh.SetFaceMark(f, true);
        if (kind == FaceKind::TwinSide) continue;
        const bool copied = kind == FaceKind::MirrorCopied;
        const bool straddling = kind == FaceKind::Straddling;

        const int n = current.faces[f].edgeCount;
        const int material = current.faces[f].material;
        A.assign(n, -1);
        B.assign(n, -1);
        T.assign(n, -1);
        P.assign(n, Point3{});
        Point3 centroid;
        for (int k = 0; k < n; k++) {
            A[k] = current.GetFacePoint(f, k);
            current.GetPoint(A[k], P[k]);
            centroid += P[k];
        }
        if (n > 0) centroid /= float(n);
        Point3 normal = FaceNormal(mesh, f);
        auto cornerClass = [&current](int point) { return MirrorCornerClass(current, point); };
        // Straddling faces stand on the plane: no new face where neither end
        // of an edge is modelled, a mirror copy where neither end is a twin.
        auto sideFaces = [&](int prev, int k) {
            const int cp = cornerClass(A[prev]), ck = cornerClass(A[k]);
            if (straddling && cp != 1 && ck != 1) return 0;
            if (copied || (straddling && cp != -1 && ck != -1)) return 2;
            return 1;
        };
        auto mirrorOf = [&current](int point) { return current.GetMirrorPoint(point); };

        if (builder == Builder::Peak) {
            if (straddling) {
                centroid.x = 0.0f;
                normal.x = 0.0f;
            }
            const int apex = AddDragPoint(mesh, record, centroid, normal, offset);
            int twinApex = apex;
            if (straddling)
                mesh.SetOnMirrorAxis(apex);
            else if (copied)
                twinApex = AddDragTwin(mesh, record, apex, centroid, normal, offset);
            for (int k = 0; k < n; k++) {
                const int prev = (k + n - 1) % n;
                const int faces = sideFaces(prev, k);
                if (faces == 0) continue;
                const int t = AddFace(mesh, {A[k], apex, A[prev]}, material);
                if (kind == FaceKind::Plain) continue;
                if (faces == 1) {
                    mesh.SetMirrorFacePair(t, t);
                    continue;
                }
                const int m = AddFace(mesh, {mirrorOf(A[prev]), twinApex, mirrorOf(A[k])}, material);
                mesh.SetMirrorFacePair(t, m);
            }
            continue;
        }

        // New corner points: a twin corner of a straddling face takes the twin
        // of its counterpart's new point.
        for (int k = 0; k < n; k++) {
            if (straddling && cornerClass(A[k]) == -1) continue;
            Point3 d = normal;
            if (builder == Builder::Inset) {
                if (insetToCentre)
                    d = centroid - P[k];
                else
                    d = MiterDirection(P[(k + n - 1) % n] - P[k], P[(k + 1) % n] - P[k]);
            }
            B[k] = AddDragPoint(mesh, record, P[k], d, offset);
            if (kind == FaceKind::Plain) continue;
            if (straddling && cornerClass(A[k]) == 0) {
                mesh.SetOnMirrorAxis(B[k]);
                T[k] = B[k];
                continue;
            }
            T[k] = AddDragTwin(mesh, record, B[k], P[k], d, offset);
            if (straddling) {
                T[M[k]] = B[k];
                B[M[k]] = T[k];
            }
        }

        // Side quads, the first on the edge from the last corner to corner 0.
        for (int k = 0; k < n; k++) {
            const int prev = (k + n - 1) % n;
            const int faces = sideFaces(prev, k);
            if (faces == 0) continue;
            const int q = AddFace(mesh, {A[prev], A[k], B[k], B[prev]}, material);
            if (kind == FaceKind::Plain) continue;
            if (faces == 1) {
                mesh.SetMirrorFacePair(q, q);
                continue;
            }
            const int m = AddFace(mesh, {mirrorOf(A[k]), mirrorOf(A[prev]), T[prev], T[k]}, material);
            mesh.SetMirrorFacePair(q, m);
        }

        const int cap = AddFace(mesh, B.data(), n, material);
        if (copied) {
            quad.assign(T.rbegin(), T.rend());
            mesh.SetMirrorFacePair(cap, AddFace(mesh, quad.data(), n, material));
        } else if (straddling) {
            mesh.SetMirrorFacePair(cap, cap);
        }
        mesh.SelectFace(cap); // and its mirror copy
    }
    return true;
}

} // namespace

bool SimpleSolid::ExtrudeFaces(MeshEditMap& record) const { return BuildSingleFaces(*this, record, Builder::Extrude); }

bool SimpleSolid::InsetFaces(MeshEditMap& record) const { return BuildSingleFaces(*this, record, Builder::Inset); }

bool SimpleSolid::PeakFaces(MeshEditMap& record) const { return BuildSingleFaces(*this, record, Builder::Peak); }

bool SimpleSolid::MoveFacesAlongNormals(MeshEditMap& record) const
{
    const std::vector<int32_t> selected = DragFaces(*this);
    std::vector<int32_t> uses(pointCount, 0);
    for (const int f : selected)
        for (int k = 0; k < faces[f].edgeCount; k++) {
            const int p = GetFacePoint(f, k);
            if (ValidPoint(p)) uses[p]++;
        }
    // Only a face that shares no point with another selected face can move on
    // its own.
    std::vector<int32_t> isolated;
    for (const int f : selected) {
        bool alone = true;
        for (int k = 0; k < faces[f].edgeCount && alone; k++) {
            const int p = GetFacePoint(f, k);
            alone = ValidPoint(p) && uses[p] == 1;
        }
        if (alone) isolated.push_back(f);
    }
    if (isolated.empty()) return false;

    SimpleSolid& mesh = StoreDragClone(*this, record);
    for (const int f : isolated) {
        const Point3 normal = FaceNormal(mesh, f);
        for (int k = 0; k < faces[f].edgeCount; k++) {
            const int p = GetFacePoint(f, k);
            record.AddMovedPoint(p, points[p], normal);
        }
    }
    return true;
}
