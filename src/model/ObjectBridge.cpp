// Bridging two selected faces by a ring of quads.
#include "model/Object.h"

#include "foundation/Messages.h"
#include "model/UndoEditMesh.h"
#include "mesh/SimpleSolid.h"
#include "model/MeshCom.h"

#include <memory>
#include <vector>

namespace {

// Joins two selected faces by a ring of quads, one for each pair of matching edges, and marks the
// two faces themselves for deletion. The pair is looked up among the editable meshes; if the faces
// lie in different meshes, these are first merged into one component, so the rest works on a
// single mesh. Both faces are then flattened along the direction across the gap, which lets their
// corners be compared as unit directions around a centre. The rotation with the smallest sum of
// squared differences decides which corners are connected.
struct BridgeFace {
    SimpleSolid* mesh = nullptr;
    ComRec* component = nullptr;
    int face = -1;
};

std::vector<int> SelectedFaces(const SimpleSolid& mesh)
{
    std::vector<int> out;
    for (int f = 0; f < mesh.faceCount; f++)
        if (mesh.faces[f].flags & FACE_SELECTED) out.push_back(f);
    return out;
}

// The face normal in object space; fallback for a face not in the mesh.
Point3 ObjectNormal(SimpleSolid& mesh, int face, const Float4x4& global, const Point3& fallback)
{
    if (face < 0 || face >= mesh.faceCount) return fallback;
    mesh.ComputeFaceNormal(face);
    Point3 n;
    mesh.GetFaceNormal(face, n);
    return global.TransformVector(n);
}

void NormalizeIfLong(Point3& v)
{
    // A vector shorter than about 1e-10 stays as it is, since dividing by so small a length gives
    // useless values.
    if (v.LengthSquared() > 1e-20f) v = v / v.Length();
}

// Corner points of the face, the corner positions through global with their
// component along d removed, and the unit directions from the projected
// centre; each list has n + 1 entries, the last repeating the first.
void FaceFrame(const SimpleSolid& mesh, int face, int n, const Float4x4& global, const Point3& d,
               std::vector<int>& corners, std::vector<Point3>& directions)
{
    corners.assign(n + 1, 0);
    std::vector<Point3> projected(n + 1);
    Point3 centre;
    for (int k = 0; k < n; k++) {
        corners[k] = mesh.GetFacePoint(face, k);
        Point3 p;
        mesh.GetPoint(corners[k], p);
        p = global.TransformPoint(p);
        // This takes d to be of unit length. With d = (0, 0, 1) the point (3, 4, 5) becomes (3, 4,
        // 0).
        projected[k] = p - d * Dot(p, d);
        centre += projected[k];
    }
    centre = centre / static_cast<float>(n);
    directions.assign(n + 1, Point3{});
    for (int k = 0; k < n; k++) {
        directions[k] = projected[k] - centre;
        NormalizeIfLong(directions[k]);
    }
    corners[n] = corners[0];
    directions[n] = directions[0];
}

} // namespace

// Needs exactly two selected faces with equal edge counts; otherwise it shows a message and
// returns before adding or deleting anything.
void Object::BridgeFaces()
{
    UndoList* undo = GetActiveUndoList();
    std::vector<SimpleSolid*> meshes;
    std::vector<ComRec*> components;
    CollectEditableMeshes(meshes, components);

    BridgeFace a, b;
    int total = 0;
    for (size_t i = 0; i < meshes.size(); i++) {
        const std::vector<int> selected = SelectedFaces(*meshes[i]);
        const int count = static_cast<int>(selected.size());
        // A single face becomes a, or b when exactly one face was seen before it. Counts of 1, 1
        // and 1 fill both but bring total to 3, which the check after the loop turns down.
        if (count == 1) {
            if (!a.mesh)
                a = {meshes[i], components[i], selected[0]};
            else if (total == 1 && !b.mesh)
                b = {meshes[i], components[i], selected[0]};
        } else if (count == 2 && !a.mesh) {
            a = {meshes[i], components[i], selected[0]};
            b = {meshes[i], components[i], selected[1]};
        }
        total += count;
    }
    if (total != 2 || !a.mesh || !b.mesh) {
        ShowMessage("Must select 2 faces");
        return;
    }
    if (a.mesh->GetFaceEdgeCount(a.face) != b.mesh->GetFaceEdgeCount(b.face)) {
        ShowMessage("Must select 2 faces with same number of edges");
        return;
    }

    if (a.mesh != b.mesh) {
        // Both meshes go into one new component in place of their own.
        auto* joined = new MeshCom;
        joined->SetMesh(new SimpleSolid);
        joined->AppendMesh(a.mesh, a.component->GetBase());
        joined->AppendMesh(b.mesh, b.component->GetBase());
        joined->TakeMeshMaterial();
        joined->CenterPivot();
        joined->SetLayer(a.component->layer);
        AddComponent(joined);
        DeleteComponent(a.component);
        DeleteComponent(b.component);
        // Face indices of the old meshes mean nothing in the joined one, so the pair is found
        // again by its selection flags. Both a and b must be set anew, as their components are
        // deleted.
        const std::vector<int> selected = SelectedFaces(*joined->mesh);
        if (selected.size() != 2) {
            ShowMessage("Internal error");
            return;
        }
        a = {joined->mesh.get(), joined, selected[0]};
        b = {joined->mesh.get(), joined, selected[1]};
    }

    SimpleSolid& mesh = *a.mesh;
    ComRec* component = a.component;
    const int n = mesh.GetFaceEdgeCount(a.face);
    const int material = mesh.faces[a.face].material;

    Float4x4 global;
    component->GetGlobalTransform(global);
    const Point3 normalA = ObjectNormal(mesh, a.face, global, Point3{1, 0, 0});
    const Point3 normalB = ObjectNormal(mesh, b.face, global, Point3{});
    // The direction across the gap; faces turned the same way take A's.
    Point3 d = normalA - normalB;
    // The limit applies to the squared length, so a difference shorter than 0.1 counts as none.
    // Opposite normals (1, 0, 0) and (-1, 0, 0) give (2, 0, 0), squared length 4, and pass.
    if (d.LengthSquared() < 0.01f) d = normalA;
    NormalizeIfLong(d);

    std::vector<int> cornersA, cornersB;
    std::vector<Point3> dirA, dirB;
    FaceFrame(mesh, a.face, n, global, d, cornersA, dirA);
    FaceFrame(mesh, b.face, n, global, d, cornersB, dirB);
    // The faces look at each other: B's winding runs against A's.
    for (int k = 0; k < n / 2; k++) {
        // For n = 4 the order 0, 1, 2, 3 becomes 3, 2, 1, 0; with an odd n the middle corner stays
        // put. Corners and directions swap together because one index serves both lists.
        std::swap(cornersB[k], cornersB[n - 1 - k]);
        std::swap(dirB[k], dirB[n - 1 - k]);
    }
    // The swap changed the first entry, so the closing entry has to be set again.
    cornersB[n] = cornersB[0];
    dirB[n] = dirB[0];

    // The turn of B against A that lines the corners up best.
    int shift = 0;
    float best = 99999.0f;
    for (int s = 0; s < n; s++) {
        float e = 0.0f;
        for (int k = 0; k < n; k++) e += (dirA[k] - dirB[(s + k) % n]).LengthSquared();
        // The strict comparison keeps the smallest shift when several fit equally well.
        if (e < best) {
            best = e;
            shift = s;
        }
    }

    std::unique_ptr<SimpleSolid> copy = undo ? mesh.Clone() : nullptr;
    std::vector<int> made;
    for (int k = 0; k < n; k++) {
        // For n = 4 and shift = 3, k = 0 gives j = 3: the quad runs A0, A1, B4, B3, where B4
        // repeats B0.
        const int j = (shift + k) % n;
        mesh.OpenFace(material, 0);
        mesh.VertexN(cornersA[k]);
        mesh.VertexN(cornersA[k + 1]);
        mesh.VertexN(cornersB[j + 1]);
        mesh.VertexN(cornersB[j]);
        const int f = mesh.CloseFace();
        if (f < 0) continue;
        if (mesh.mirrored) mesh.SetFaceMirror(f, f);
        made.push_back(f);
    }
    component->rebuild = 1;

    // Old marks are cleared first, so that only the two bridged faces carry FACE_MARK when
    // DeleteFaces runs.
    for (int f = 0; f < mesh.faceCount; f++) mesh.faces[f].flags &= ~FACE_MARK;
    mesh.faces[a.face].flags |= FACE_MARK;
    mesh.faces[b.face].flags |= FACE_MARK;
    for (int f : made) mesh.SelectFace(f);
    mesh.DeleteFaces(true, false, -1);
    mesh.ComputeNormals(false);
    mesh.FixNormals();

    if (undo) {
        if (auto* meshComponent = dynamic_cast<MeshCom*>(component))
            undo->Add(std::make_unique<UndoEditMesh>(meshComponent, std::move(copy)));
    }
}
