// The built-in marker meshes: their materials, point tables and face lists,
// the shared copies and the bone and ball resizing.
#include "mesh/MarkerMeshes.h"

#include "foundation/ProgramSwitches.h"
#include "draw/SelectionBox.h"
#include "mesh/SimpleSolid.h"
#include "draw/Material.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace {

// --- Materials --------------------------------------------------------------------

const MarkerMaterialRecord kCameraBlue{"Camera Blue", 127, 177, 227, 255, 20, 50, 30, 32.0f, 0};
const MarkerMaterialRecord kMediumGray{"Medium Gray", 127, 127, 127, 255, 20, 50, 30, 32.0f, 0};
const MarkerMaterialRecord kLightGray{"Light Gray", 227, 227, 227, 255, 50, 50, 0, 0.0f, 0};
const MarkerMaterialRecord kLightYellow{"Light Yellow", 247, 247, 227, 255, 0, 20, 0, 0.0f, 80};
const MarkerMaterialRecord kMedDarkGray{"Med Dark Gray", 77, 77, 77, 255, 100, 0, 0, 0.0f, 0};
const MarkerMaterialRecord kLightYellow2{"Light Yellow2", 253, 255, 210, 255, 50, 50, 0, 0.0f, 50};
const MarkerMaterialRecord kLightGray2{"Light Gray2", 192, 209, 226, 255, 50, 50, 0, 0.0f, 0};
const MarkerMaterialRecord kDarkGray{"Dark Gray", 24, 24, 24, 255, 50, 50, 0, 0.0f, 0};
const MarkerMaterialRecord kTargetBlue{"Target Blue", 127, 177, 227, 255, 20, 50, 30, 32.0f, 0};
const MarkerMaterialRecord kBoneBlue{"Bone Blue", 37, 87, 157, 255, 20, 50, 30, 32.0f, 0};
const MarkerMaterialRecord kDeepRed{"Deep Red", 192, 0, 64, 255, 20, 50, 30, 32.0f, 0};
const MarkerMaterialRecord kLightBlue{"Light Blue", 192, 192, 255, 255, 20, 50, 30, 32.0f, 0};

// The marker material chain and the shared meshes (index 0 unused).
Material* markerMaterials = nullptr;
std::unique_ptr<SimpleSolid> sharedMarkers[kMarkerKindCount + 1];

// --- Tables of the kinds with exact coordinates -----------------------------------

// A box from its minimum to its maximum corner: points 0..3 at the minimum z
// counterclockwise from (min x, min y), points 4..7 above them.
#define KX_BOX_POINTS(x0, y0, z0, x1, y1, z1)                                                             \
    {x0, y0, z0}, {x1, y0, z0}, {x1, y1, z0}, {x0, y1, z0}, {x0, y0, z1}, {x1, y0, z1}, {x1, y1, z1},   \
        {x0, y1, z1}
// Its six quads, for points from b on, material slot s.
#define KX_BOX_FACES(b, s)                                                                                  \
    4, s, 0, b + 0, b + 1, b + 2, b + 3, 4, s, 0, b + 4, b + 7, b + 6, b + 5, 4, s, 0, b + 0, b + 4, b + 5, \
        b + 1, 4, s, 0, b + 3, b + 2, b + 6, b + 7, 4, s, 0, b + 0, b + 3, b + 7, b + 4, 4, s, 0, b + 1,    \
        b + 5, b + 6, b + 2

const Point3 kCameraPoints[] = {
    KX_BOX_POINTS(-10.0f, -10.0f, -50.0f, 10.0f, 10.0f, 0.0f),
    {-2.5f, -2.5f, 0.0f}, {2.5f, -2.5f, 0.0f}, {2.5f, 2.5f, 0.0f}, {-2.5f, 2.5f, 0.0f},
    {-7.5f, -7.5f, 20.0f}, {7.5f, -7.5f, 20.0f}, {7.5f, 7.5f, 20.0f}, {-7.5f, 7.5f, 20.0f},
};
const uint8_t kCameraFaces[] = {
    KX_BOX_FACES(0, 0),
    // The lens is open at both ends, so its sides show their backs.
    4, 1, 1, 8, 12, 13, 9, 4, 1, 1, 11, 10, 14, 15, 4, 1, 1, 8, 11, 15, 12, 4, 1, 1, 9, 13, 14, 10,
    kMarkerListEnd,
};

// A hexagonal prism: points 0..5 at z = 0 counterclockwise, 6..11 at z = -30.
#define KX_PRISM_FACES                                                                                      \
    6, 1, 0, 5, 4, 3, 2, 1, 0, 6, 2, 0, 6, 7, 8, 9, 10, 11, 4, 0, 0, 0, 1, 7, 6, 4, 0, 0, 1, 2, 8, 7, 4, 0,  \
        0, 2, 3, 9, 8, 4, 0, 0, 3, 4, 10, 9, 4, 0, 0, 4, 5, 11, 10, 4, 0, 0, 5, 0, 6, 11

const Point3 kInfiniteLightPoints[] = {
    {5.0f, -8.6f, 0.0f},    {10.0f, 0.0f, 0.0f},   {5.0f, 8.6f, 0.0f},     {-5.0f, 8.6f, 0.0f},
    {-10.0f, 0.0f, 0.0f},   {-5.0f, -8.6f, 0.0f},  {5.0f, -8.6f, -30.0f},  {10.0f, 0.0f, -30.0f},
    {5.0f, 8.6f, -30.0f},   {-5.0f, 8.6f, -30.0f}, {-10.0f, 0.0f, -30.0f}, {-5.0f, -8.6f, -30.0f},
};
const uint8_t kInfiniteLightFaces[] = {KX_PRISM_FACES, kMarkerListEnd};

const Point3 kSpotLightPoints[] = {
    {8.6f, 5.0f, 0.0f},    {0.0f, 10.0f, 0.0f},   {-8.6f, 5.0f, 0.0f},   {-8.6f, -5.0f, 0.0f},
    {0.0f, -10.0f, 0.0f},  {8.6f, -5.0f, 0.0f},   {8.6f, 5.0f, -30.0f},  {0.0f, 10.0f, -30.0f},
    {-8.6f, 5.0f, -30.0f}, {-8.6f, -5.0f, -30.0f}, {0.0f, -10.0f, -30.0f}, {8.6f, -5.0f, -30.0f},
    // Barn doors.
    {8.6f, -5.0f, 1.0f},   {8.6f, 5.0f, 1.0f},    {10.0f, 5.0f, 16.0f},  {10.0f, -5.0f, 16.0f},
    {-8.6f, -5.0f, 1.0f},  {-8.6f, 5.0f, 1.0f},   {-10.0f, 5.0f, 16.0f}, {-10.0f, -5.0f, 16.0f},
};
const uint8_t kSpotLightFaces[] = {
    KX_PRISM_FACES, 4, 0, 1, 12, 15, 14, 13, 4, 0, 1, 16, 17, 18, 19, kMarkerListEnd,
};

const Point3 kTargetPoints[] = {KX_BOX_POINTS(-5.0f, -5.0f, -5.0f, 5.0f, 5.0f, 5.0f)};
const uint8_t kBoxFaces[] = {KX_BOX_FACES(0, 0), kMarkerListEnd};

const Point3 kRootBonePoints[] = {
    {0.0f, 0.0f, 0.0f}, {2.0f, -5.0f, 0.0f}, {0.0f, -5.0f, 2.0f}, {-2.0f, -5.0f, 0.0f}, {0.0f, -5.0f, -2.0f},
};
const uint8_t kRootBoneFaces[] = {
    4, 0, 0, 4, 3, 2, 1, 3, 0, 0, 0, 1, 2, 3, 0, 0, 0, 2, 3, 3, 0, 0, 0, 3, 4, 3, 0, 0, 0, 4, 1, kMarkerListEnd,
};

// Point 0 the tip, 1 the base, 2..5 the ring (the resizing relies on it).
const Point3 kBonePoints[] = {
    {0.0f, 10.0f, 0.0f}, {0.0f, 2.0f, 0.0f}, {2.0f, 4.0f, 0.0f},
    {0.0f, 4.0f, 2.0f},  {-2.0f, 4.0f, 0.0f}, {0.0f, 4.0f, -2.0f},
};
const uint8_t kBoneFaces[] = {
    3, 0, 0, 0, 2, 3, 3, 0, 0, 0, 3, 4, 3, 0, 0, 0, 4, 5, 3, 0, 0, 0, 5, 2,
    3, 0, 0, 1, 3, 2, 3, 0, 0, 1, 4, 3, 3, 0, 0, 1, 5, 4, 3, 0, 0, 1, 2, 5, kMarkerListEnd,
};

const Point3 kTetrahedronPoints[] = {
    {0.0f, 1.0f, 0.0f},
    {0.942809f, -0.333333f, 0.0f},
    {-0.471405f, -0.333333f, 0.816497f},
    {-0.471405f, -0.333333f, -0.816497f},
};
const uint8_t kTetrahedronFaces[] = {
    3, 0, 0, 3, 2, 1, 3, 0, 0, 0, 1, 2, 3, 0, 0, 0, 2, 3, 3, 0, 0, 0, 3, 1, kMarkerListEnd,
};

const Point3 kCubePoints[] = {KX_BOX_POINTS(-1.0f, -1.0f, -1.0f, 1.0f, 1.0f, 1.0f)};

const Point3 kOctahedronPoints[] = {
    {2.0f, 0.0f, 0.0f}, {-2.0f, 0.0f, 0.0f}, {0.0f, 2.0f, 0.0f},
    {0.0f, -2.0f, 0.0f}, {0.0f, 0.0f, 2.0f}, {0.0f, 0.0f, -2.0f},
};
const uint8_t kOctahedronFaces[] = {
    3, 0, 0, 0, 4, 2, 3, 0, 0, 1, 2, 4, 3, 0, 0, 0, 3, 4, 3, 0, 0, 0, 2, 5, 3, 0, 0, 1, 4, 3,
    3, 0, 0, 1, 5, 2, 3, 0, 0, 0, 5, 3, 3, 0, 0, 1, 3, 5, kMarkerListEnd,
};

#undef KX_BOX_POINTS
#undef KX_BOX_FACES
#undef KX_PRISM_FACES

// --- Generated tables ---------------------------------------------------------------
//
// The shapes whose coordinates are free (the bulb, the joint ball and the
// regular and star polyhedra) are generated into the same point table and
// face list form as the fixed kinds. Every face of every kind runs clockwise
// seen from outside the solid.

struct FaceSpec {
    uint8_t slot;
    uint8_t flags;
    std::vector<int> corners;
};

// The corners of a planar convex polygon in counterclockwise order seen from
// the side of outward.
std::vector<int> OrderConvex(const std::vector<Point3>& points, std::vector<int> corners, const Point3& outward)
{
    Point3 centre;
    for (int c : corners) centre += points[c];
    centre /= float(corners.size());
    const Point3 axis = outward.Normalized();
    Point3 u = points[corners[0]] - centre;
    u -= axis * Dot(u, axis);
    u = u.Normalized();
    const Point3 w = Cross(axis, u);
    auto angle = [&](int c) {
        const Point3 d = points[c] - centre;
        return std::atan2(Dot(d, w), Dot(d, u));
    };
    std::sort(corners.begin(), corners.end(), [&](int a, int b) { return angle(a) < angle(b); });
    return corners;
}

struct ShapeTables {
    std::vector<Point3> points;
    std::vector<FaceSpec> faces;

    int Add(const Point3& p)
    {
        points.push_back(p);
        return int(points.size()) - 1;
    }
    // Adds the face with its corners turned counterclockwise seen from the
    // side of outward.
    void AddFacing(uint8_t slot, std::vector<int> corners, const Point3& outward, uint8_t flags = 0)
    {
        Point3 n;  // Newell normal
        for (size_t i = 0; i < corners.size(); i++) {
            const Point3& a = points[corners[i]];
            const Point3& b = points[corners[(i + 1) % corners.size()]];
            n.x += (a.y - b.y) * (a.z + b.z);
            n.y += (a.z - b.z) * (a.x + b.x);
            n.z += (a.x - b.x) * (a.y + b.y);
        }
        if (Dot(n, outward) < 0.0f) std::reverse(corners.begin(), corners.end());
        faces.push_back({slot, flags, std::move(corners)});
    }
    // A planar convex face of the given points, ordered counterclockwise seen
    // from the side of outward.
    void AddConvex(uint8_t slot, std::vector<int> corners, const Point3& outward)
    {
        faces.push_back({slot, 0, OrderConvex(points, std::move(corners), outward)});
    }
    // The face list. Faces are added counterclockwise seen from outside,
    // while meshes wind them clockwise (so that their normals point out): a
    // plain list writes each face backwards; a reversed list writes it as
    // added and says so, so that reading it turns it round.
    std::vector<uint8_t> Encode(bool reversed) const
    {
        std::vector<uint8_t> bytes;
        if (reversed) bytes.push_back(kMarkerListReversed);
        for (const FaceSpec& f : faces) {
            bytes.push_back(uint8_t(f.corners.size()));
            bytes.push_back(f.slot);
            bytes.push_back(f.flags);
            if (reversed)
                for (int c : f.corners) bytes.push_back(uint8_t(c));
            else
                for (auto it = f.corners.rbegin(); it != f.corners.rend(); ++it) bytes.push_back(uint8_t(*it));
        }
        bytes.push_back(kMarkerListEnd);
        return bytes;
    }
};

std::unique_ptr<SimpleSolid> BuildFromTables(const MarkerMaterialRecord* records, int recordCount,
                                             const ShapeTables& shape, bool reversed)
{
    const std::vector<uint8_t> list = shape.Encode(reversed);
    return BuildMarkerMesh(records, recordCount, shape.points.data(), int(shape.points.size()), list.data());
}

// The indices of the points at distance d (within a small tolerance) from p.
std::vector<int> Neighbours(const std::vector<Point3>& points, int p, float d)
{
    std::vector<int> out;
    for (int i = 0; i < int(points.size()); i++)
        if (i != p && std::fabs(Distance(points[i], points[p]) - d) < 1e-3f * d) out.push_back(i);
    return out;
}

// The icosahedron with edge length 2: (0, ±1, ±φ) and its cyclic turns.
std::vector<Point3> IcosahedronPoints()
{
    const float phi = (1.0f + std::sqrt(5.0f)) / 2.0f;
    std::vector<Point3> p;
    for (float a : {-1.0f, 1.0f})
        for (float b : {-phi, phi}) {
            p.push_back({0.0f, a, b});
            p.push_back({a, b, 0.0f});
            p.push_back({b, 0.0f, a});
        }
    return p;
}

// The twenty faces of the icosahedron as point triples.
std::vector<std::vector<int>> IcosahedronTriangles(const std::vector<Point3>& p)
{
    std::vector<std::vector<int>> out;
    for (int i = 0; i < 12; i++)
        for (int j : Neighbours(p, i, 2.0f))
            for (int k : Neighbours(p, i, 2.0f))
                if (i < j && j < k && std::fabs(Distance(p[j], p[k]) - 2.0f) < 2e-3f) out.push_back({i, j, k});
    return out;
}

void ScaleTo(std::vector<Point3>& points, float radius)
{
    for (Point3& p : points) p = p.Normalized() * radius;
}

// The dodecahedron of the given circumradius, as the dual of the
// icosahedron: a point over the middle of each icosahedron triangle, and a
// pentagon of the five triangles around each icosahedron point.
ShapeTables Dodecahedron(float radius)
{
    const std::vector<Point3> ico = IcosahedronPoints();
    const std::vector<std::vector<int>> triangles = IcosahedronTriangles(ico);
    ShapeTables s;
    for (const auto& t : triangles) s.Add(ico[t[0]] + ico[t[1]] + ico[t[2]]);
    ScaleTo(s.points, radius);
    for (int v = 0; v < 12; v++) {
        std::vector<int> face;
        for (int t = 0; t < int(triangles.size()); t++)
            if (std::find(triangles[t].begin(), triangles[t].end(), v) != triangles[t].end()) face.push_back(t);
        s.AddConvex(0, face, ico[v]);
    }
    return s;
}

// The icosahedron points (scaled to the radius) and its twenty triangles.
ShapeTables Icosahedron(float radius)
{
    ShapeTables s;
    s.points = IcosahedronPoints();
    for (const auto& t : IcosahedronTriangles(s.points)) {
        const Point3 centre = s.points[t[0]] + s.points[t[1]] + s.points[t[2]];
        s.AddConvex(0, t, centre);
    }
    ScaleTo(s.points, radius);
    return s;
}

// The truncated icosahedron of circumradius 1: a point a third and two
// thirds along each icosahedron edge; a hexagon per icosahedron face and a
// pentagon around each icosahedron point.
struct TruncatedIcosahedron {
    ShapeTables shape;
    std::vector<std::vector<int>> hexagons, pentagons;
    std::vector<Point3> pentagonDirections;
};

TruncatedIcosahedron MakeTruncatedIcosahedron()
{
    TruncatedIcosahedron t;
    const std::vector<Point3> ico = IcosahedronPoints();
    // nearPoint[a][b]: the point on edge a-b a third of the way from a.
    std::vector<std::vector<int>> nearPoint(12, std::vector<int>(12, -1));
    for (int a = 0; a < 12; a++)
        for (int b : Neighbours(ico, a, 2.0f))
            if (a < b) {
                nearPoint[a][b] = t.shape.Add(ico[a] + (ico[b] - ico[a]) / 3.0f);
                nearPoint[b][a] = t.shape.Add(ico[a] + (ico[b] - ico[a]) * (2.0f / 3.0f));
            }
    for (const auto& tri : IcosahedronTriangles(ico)) {
        std::vector<int> hex;
        for (int i = 0; i < 3; i++)
            for (int j = 0; j < 3; j++)
                if (i != j) hex.push_back(nearPoint[tri[i]][tri[j]]);
        t.hexagons.push_back(hex);
    }
    for (int a = 0; a < 12; a++) {
        std::vector<int> pent;
        for (int b : Neighbours(ico, a, 2.0f)) pent.push_back(nearPoint[a][b]);
        t.pentagons.push_back(pent);
        t.pentagonDirections.push_back(ico[a]);
    }
    ScaleTo(t.shape.points, 1.0f);
    return t;
}

// The truncated icosahedron with its hexagons as faces of the first
// material; the pentagons are left to the caller.
TruncatedIcosahedron MakeHexagonShell()
{
    TruncatedIcosahedron t = MakeTruncatedIcosahedron();
    for (const auto& hex : t.hexagons) {
        Point3 c;
        for (int i : hex) c += t.shape.points[i];
        t.shape.AddConvex(0, hex, c);
    }
    return t;
}

// A ring of six points about the z axis at height z, starting on +x.
int AddHexRing(ShapeTables& s, float radius, float z)
{
    const int first = int(s.points.size());
    for (int i = 0; i < 6; i++) {
        const double a = i * M_PI / 3.0;
        s.Add({float(radius * std::cos(a)), float(radius * std::sin(a)), z});
    }
    return first;
}

// Six quads between two rings of six, facing away from the z axis.
void AddHexBand(ShapeTables& s, uint8_t slot, int lower, int upper)
{
    for (int i = 0; i < 6; i++) {
        const int j = (i + 1) % 6;
        const Point3 mid = s.points[lower + i] + s.points[upper + j];
        s.AddFacing(slot, {lower + i, lower + j, upper + j, upper + i}, {mid.x, mid.y, 0.0f});
    }
}

// Closes a ring of six with six quads around a centre point and three inner
// points (placed toward corners 0, 2 and 4), facing along outward.
void AddHexDisk(ShapeTables& s, uint8_t slot, int ring, float innerRadius, float innerZ, float centreZ,
                const Point3& outward)
{
    const int c = s.Add({0.0f, 0.0f, centreZ});
    int q[3];
    for (int i = 0; i < 3; i++) {
        const Point3 r = s.points[ring + 2 * i];
        const float scale = innerRadius / std::sqrt(r.x * r.x + r.y * r.y);
        q[i] = s.Add({r.x * scale, r.y * scale, innerZ});
    }
    auto r = [ring](int i) { return ring + (i + 6) % 6; };
    for (int i = 0; i < 3; i++) {
        s.AddFacing(slot, {c, q[i], r(2 * i + 1), q[(i + 1) % 3]}, outward);
        s.AddFacing(slot, {q[i], r(2 * i - 1), r(2 * i), r(2 * i + 1)}, outward);
    }
}

std::unique_ptr<SimpleSolid> FromFixedTables(const MarkerMaterialRecord* records, int recordCount,
                                             const Point3* points, int pointCount, const uint8_t* faces)
{
    return BuildMarkerMesh(records, recordCount, points, pointCount, faces);
}

// Gives a mesh built without materials the bone material in slot 0.
void UseBoneMaterial(SimpleSolid& mesh)
{
    mesh.SetMaterialN(0, GetMarkerMaterial(kBoneBlue));
}

// A new smoothing angle and the normals that follow from it.
void Resmooth(SimpleSolid& mesh, float angle)
{
    mesh.smoothingAngle = angle;
    mesh.ComputeNormals();
}

} // namespace

// --- Materials and building -------------------------------------------------------

Material* GetMarkerMaterial(const MarkerMaterialRecord& record)
{
    if (Material* found = FindMaterialByName(markerMaterials, record.name)) return found;
    auto front = std::make_unique<MaterialProperties>();
    front->ambientColor = {record.red, record.green, record.blue, 255};
    front->diffuseColor = {record.red, record.green, record.blue, 255};
    for (int i = INHERIT_AMBIENT_FACTOR; i <= INHERIT_EMISSIVE_FACTOR; i++) front->inherit[i] = false;
    if (record.alpha < 255) {
        front->diffuseColor.a = record.alpha;
        front->inherit[INHERIT_ALPHA] = false;
        front->UpdateTransparency();
    }
    front->ambientFactor = record.ambient / 100.0f;
    front->diffuseFactor = record.diffuse / 100.0f;
    front->specularFactor = record.specular / 100.0f;
    front->emissiveFactor = record.emissive / 100.0f;
    front->phongSize = record.phongSize;
    front->inherit[INHERIT_PHONG_SIZE] = false;
    front->phongSizeAboveOne = record.phongSize > 1.0f;
    auto* material = new Material(record.name);
    material->SetFront(std::move(front));
    material->sampleOutOfDate = true;
    material->UpdateFlags();
    AddMaterialToList(markerMaterials, material);
    return material;
}

std::unique_ptr<SimpleSolid> BuildMarkerMesh(const MarkerMaterialRecord* records, int recordCount,
                                             const Point3* points, int pointCount, const uint8_t* faceList)
{
    auto mesh = std::make_unique<SimpleSolid>();
    for (int i = 0; i < recordCount; i++) mesh->AddMaterial(GetMarkerMaterial(records[i]));
    if (recordCount <= 0) mesh->AddMaterial(theMeshMaterialDefaults.defaultMaterial);
    for (int i = 0; i < pointCount; i++) mesh->AddPoint(points[i]);

    const uint8_t* p = faceList;
    const bool reversed = *p == kMarkerListReversed;
    if (reversed) p++;
    while (*p != kMarkerListEnd) {
        const int n = p[0];
        const int slot = p[1] == 255 ? 0 : p[1];
        const uint32_t flags = p[2];
        const uint8_t* corners = p + 3;
        mesh->OpenFace(slot, flags);
        for (int k = 0; k < n; k++) mesh->VertexN(corners[reversed ? n - 1 - k : k]);
        mesh->CloseFace();
        p = corners + n;
    }
    mesh->ShrinkToFit();
    mesh->ComputeNormals();
    return mesh;
}

// --- The kinds --------------------------------------------------------------------

std::unique_ptr<SimpleSolid> MakeCameraMarkerMesh()
{
    const MarkerMaterialRecord records[] = {kCameraBlue, kMediumGray};
    return FromFixedTables(records, 2, kCameraPoints, 16, kCameraFaces);
}

std::unique_ptr<SimpleSolid> MakeInfiniteLightMarkerMesh()
{
    const MarkerMaterialRecord records[] = {kLightGray, kLightYellow, kMedDarkGray};
    return FromFixedTables(records, 3, kInfiniteLightPoints, 12, kInfiniteLightFaces);
}

// A bulb of two closed shells: the glass (a neck ring, three rings widening
// and closing, a flat top and a closed neck) and the screw base with its
// dark contact underneath.
std::unique_ptr<SimpleSolid> MakeLocalLightMarkerMesh()
{
    ShapeTables s;
    const int g0 = AddHexRing(s, 5.5f, -20.6f);
    const int g1 = AddHexRing(s, 11.0f, -12.0f);
    const int g2 = AddHexRing(s, 13.5f, 0.0f);
    const int g3 = AddHexRing(s, 8.0f, 12.0f);
    AddHexBand(s, 0, g0, g1);
    AddHexBand(s, 0, g1, g2);
    AddHexBand(s, 0, g2, g3);
    s.AddFacing(0, {g3, g3 + 1, g3 + 2, g3 + 3, g3 + 4, g3 + 5}, {0.0f, 0.0f, 1.0f});
    AddHexDisk(s, 0, g0, 1.9f, -20.6f, -20.6f, {0.0f, 0.0f, -1.0f});

    const int a = AddHexRing(s, 6.0f, -20.5f);
    const int b = AddHexRing(s, 6.0f, -26.0f);
    AddHexBand(s, 1, b, a);
    s.AddFacing(1, {a, a + 1, a + 2, a + 3, a + 4, a + 5}, {0.0f, 0.0f, 1.0f});
    AddHexDisk(s, 2, b, 2.1f, -27.5f, -28.3f, {0.0f, 0.0f, -1.0f});

    const MarkerMaterialRecord records[] = {kLightYellow2, kLightGray2, kDarkGray};
    return BuildFromTables(records, 3, s, false);
}

std::unique_ptr<SimpleSolid> MakeSpotLightMarkerMesh()
{
    const MarkerMaterialRecord records[] = {kLightGray, kLightYellow, kMedDarkGray};
    return FromFixedTables(records, 3, kSpotLightPoints, 20, kSpotLightFaces);
}

std::unique_ptr<SimpleSolid> MakeTargetMarkerMesh()
{
    return FromFixedTables(&kTargetBlue, 1, kTargetPoints, 8, kBoxFaces);
}

std::unique_ptr<SimpleSolid> MakeRootBoneMarkerMesh()
{
    return FromFixedTables(&kBoneBlue, 1, kRootBonePoints, 5, kRootBoneFaces);
}

std::unique_ptr<SimpleSolid> MakeBoneMarkerMesh()
{
    auto mesh = FromFixedTables(nullptr, 0, kBonePoints, 6, kBoneFaces);
    UseBoneMaterial(*mesh);
    Resmooth(*mesh, 15.0f);
    return mesh;
}

// A ball of radius 2 about y: a pole at each end and seven rings of twelve
// points every 22.5 degrees between them.
std::unique_ptr<SimpleSolid> MakeSphereMarkerMesh()
{
    ShapeTables s;
    const int top = s.Add({0.0f, 2.0f, 0.0f});
    for (int ring = 1; ring <= 7; ring++) {
        const double polar = ring * M_PI / 8.0;
        for (int j = 0; j < 12; j++) {
            const double around = j * M_PI / 6.0;
            s.Add({float(2.0 * std::sin(polar) * std::cos(around)), float(2.0 * std::cos(polar)),
                   float(2.0 * std::sin(polar) * std::sin(around))});
        }
    }
    const int bottom = s.Add({0.0f, -2.0f, 0.0f});
    auto at = [](int ring, int j) { return 1 + (ring - 1) * 12 + (j + 12) % 12; };
    auto outward = [&s](const std::vector<int>& f) {
        Point3 c;
        for (int i : f) c += s.points[i];
        return c;
    };
    for (int j = 0; j < 12; j++) {
        std::vector<int> f = {top, at(1, j), at(1, j + 1)};
        s.AddFacing(0, f, outward(f));
    }
    for (int ring = 1; ring < 7; ring++)
        for (int j = 0; j < 12; j++) {
            std::vector<int> f = {at(ring, j), at(ring + 1, j), at(ring + 1, j + 1), at(ring, j + 1)};
            s.AddFacing(0, f, outward(f));
        }
    for (int j = 0; j < 12; j++) {
        std::vector<int> f = {bottom, at(7, j + 1), at(7, j)};
        s.AddFacing(0, f, outward(f));
    }
    auto mesh = BuildFromTables(nullptr, 0, s, false);
    UseBoneMaterial(*mesh);
    return mesh;
}

std::unique_ptr<SimpleSolid> MakeTetrahedronMarkerMesh()
{
    return FromFixedTables(nullptr, 0, kTetrahedronPoints, 4, kTetrahedronFaces);
}

std::unique_ptr<SimpleSolid> MakeCubeMarkerMesh()
{
    return FromFixedTables(nullptr, 0, kCubePoints, 8, kBoxFaces);
}

std::unique_ptr<SimpleSolid> MakeOctahedronMarkerMesh()
{
    return FromFixedTables(nullptr, 0, kOctahedronPoints, 6, kOctahedronFaces);
}

std::unique_ptr<SimpleSolid> MakeDodecahedronMarkerMesh()
{
    return BuildFromTables(nullptr, 0, Dodecahedron(1.07f), true);
}

std::unique_ptr<SimpleSolid> MakeIcosahedronMarkerMesh()
{
    auto mesh = BuildFromTables(nullptr, 0, Icosahedron(1.176f), true);
    Resmooth(*mesh, 30.0f);
    return mesh;
}

// Each face is the pentagon of the five neighbours of one icosahedron point,
// facing the side of that point.
std::unique_ptr<SimpleSolid> MakeGreatDodecahedronMarkerMesh()
{
    ShapeTables s;
    s.points = IcosahedronPoints();
    for (int v = 0; v < 12; v++) s.AddConvex(0, Neighbours(s.points, v, 2.0f), s.points[v]);
    ScaleTo(s.points, 1.176f);
    return BuildFromTables(nullptr, 0, s, false);
}

// A small dodecahedron with a five-sided spike over each face.
std::unique_ptr<SimpleSolid> MakeStarMarkerMesh()
{
    const ShapeTables core = Dodecahedron(0.526f);
    ShapeTables s;
    s.points = core.points;
    for (const FaceSpec& f : core.faces) {
        Point3 centre;
        for (int c : f.corners) centre += s.points[c];
        const int tip = s.Add(centre.Normalized() * 2.803f);
        for (size_t i = 0; i < f.corners.size(); i++)
            s.faces.push_back({0, 0, {f.corners[i], f.corners[(i + 1) % f.corners.size()], tip}});
    }
    return BuildFromTables(nullptr, 0, s, true);
}

// The truncated icosahedron's hexagons, with each pentagon made of points of
// its own and split into five triangles about a centre on the unit sphere.
std::unique_ptr<SimpleSolid> MakeSplitBallMarkerMesh()
{
    TruncatedIcosahedron t = MakeHexagonShell();
    ShapeTables& s = t.shape;
    for (size_t p = 0; p < t.pentagons.size(); p++) {
        std::vector<int> own;
        for (int c : OrderConvex(s.points, t.pentagons[p], t.pentagonDirections[p])) own.push_back(s.Add(s.points[c]));
        const int centre = s.Add(t.pentagonDirections[p].Normalized());
        for (size_t i = 0; i < own.size(); i++) s.faces.push_back({1, 0, {centre, own[i], own[(i + 1) % 5]}});
    }
    const MarkerMaterialRecord records[] = {kDeepRed, kLightBlue};
    return BuildFromTables(records, 2, s, false);
}

std::unique_ptr<SimpleSolid> MakeTruncatedIcosahedronMarkerMesh()
{
    TruncatedIcosahedron t = MakeHexagonShell();
    ShapeTables& s = t.shape;
    for (size_t p = 0; p < t.pentagons.size(); p++) s.AddConvex(1, t.pentagons[p], t.pentagonDirections[p]);
    const MarkerMaterialRecord records[] = {kDeepRed, kLightBlue};
    auto mesh = BuildFromTables(records, 2, s, false);
    Resmooth(*mesh, 30.0f);
    return mesh;
}

// --- Shared meshes ------------------------------------------------------------------

std::unique_ptr<SimpleSolid> MakeMarkerMesh(int kind)
{
    using Builder = std::unique_ptr<SimpleSolid> (*)();
    static const Builder builders[kMarkerKindCount] = {
        MakeCameraMarkerMesh,         MakeInfiniteLightMarkerMesh,   MakeLocalLightMarkerMesh,
        MakeSpotLightMarkerMesh,      MakeTargetMarkerMesh,          MakeRootBoneMarkerMesh,
        MakeBoneMarkerMesh,           MakeSphereMarkerMesh,          MakeTetrahedronMarkerMesh,
        MakeCubeMarkerMesh,           MakeOctahedronMarkerMesh,      MakeDodecahedronMarkerMesh,
        MakeIcosahedronMarkerMesh,    MakeGreatDodecahedronMarkerMesh, MakeStarMarkerMesh,
        MakeSplitBallMarkerMesh,      MakeTruncatedIcosahedronMarkerMesh,
    };
    if (kind < 1 || kind > kMarkerKindCount) return nullptr;
    return builders[kind - 1]();
}

SimpleSolid* GetMarkerMesh(int kind)
{
    if (kind < 1 || kind > kMarkerKindCount) return nullptr;
    if (!sharedMarkers[kind]) {
        sharedMarkers[kind] = MakeMarkerMesh(kind);
        if (kind == 3 || kind == 4) sharedMarkers[kind]->triangleDataFlag = 1;
    }
    return sharedMarkers[kind].get();
}

void FreeMarkerMeshes()
{
    for (auto& mesh : sharedMarkers) mesh.reset();
    FreeMaterialList(markerMaterials);
}

void DrawMarkerSelectionBox(Draw3D* drawer, int kind, bool selected)
{
    SimpleSolid* mesh = GetMarkerMesh(kind);
    if (!drawer || !mesh) return;
    uint32_t colour = 0xFFFFFF;
    if (selected)
        colour = 0x0084FF;  // highlight orange (255, 132, 0)
    else if (Diagnostics.useManualBackground)
        colour = 0x00F0F0;
    DrawSelectionBox(drawer, mesh->boundsMin, mesh->boundsMax, colour);
}

// --- Bone and ball resizing ------------------------------------------------------------

void SimpleSolid::StretchBoneMarker(float length, float offset)
{
    if (pointCount < 1) return;
    points[0].y = length - offset;
    InvalidateGeometry();
}

void SimpleSolid::ResizeBoneMarker(float w, float b)
{
    if (pointCount < 2) return;
    points[1].y = b;
    const struct {
        int point;
        float x, z;
        bool setX, setZ;
    } ring[4] = {{2, w, 0, true, false}, {3, 0, w, false, true}, {4, -w, 0, true, false}, {5, 0, -w, false, true}};
    for (const auto& r : ring) {
        if (r.point >= pointCount) break;
        points[r.point].y = w + b;
        if (r.setX) points[r.point].x = r.x;
        if (r.setZ) points[r.point].z = r.z;
    }
    InvalidateGeometry();
}

void SimpleSolid::ResizeRootBoneMarker(float w)
{
    for (int i = 0; i < pointCount && i < 5; i++) {
        const Point3& t = kRootBonePoints[i];
        points[i] = {t.x * w / 2.0f, t.y * w / 2.0f - w, t.z * w / 2.0f};
    }
    InvalidateGeometry();
}

void SimpleSolid::ResizeSphereMarker(float r)
{
    for (int i = 0; i < pointCount; i++) {
        Point3& p = points[i];
        if (p.LengthSquared() > 1e-20f) p = p.Normalized();
        p *= r;
    }
    InvalidateGeometry();
}
