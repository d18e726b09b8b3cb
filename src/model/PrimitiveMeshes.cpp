// The primitive generators. All building goes through the mesh's append
// operations and the one face builder. The spheres and the cylinder keep their
// index tables in fixed arrays sized for the clamps; the box allocates its
// lattice per build.
#include "model/PrimitiveMeshes.h"

#include "draw/Material.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <numbers>
#include <vector>

namespace {

constexpr double kPi = std::numbers::pi;

// One corner of the face under construction: point, normal, texture coordinate.
void Corner(SimpleSolid& mesh, int point, int normal, int texCoord)
{
    theFaceBuilder.currentNormal = normal;
    theFaceBuilder.currentTexCoord = texCoord;
    mesh.VertexN(point);
}

// The slot of the given material, or slot 0 holding the default material.
int MaterialSlotOrDefault(SimpleSolid& mesh, Material* material)
{
    if (material) return mesh.AddMaterial(material);
    if (theMeshMaterialDefaults.defaultMaterial)
        mesh.SetMaterial(theMeshMaterialDefaults.defaultMaterial);
    else
        mesh.ReserveMaterials(0); // a default slot that binds once the default exists
    return 0;
}

// ---- Longitude/latitude sphere ----

constexpr int kMaxLongitude = 32;
constexpr int kMaxLatitude = 16;

float ZeroTiny(double v)
{
    return std::fabs(v) < 0.0001 ? 0.0f : static_cast<float>(v);
}

// ---- Geodesic sphere ----

constexpr int kMaxGeodesicLevel = 32;

// Texture coordinates of a unit direction on the sphere.
Point2 SphereTexCoord(const Point3& q)
{
    // Rounding can carry y a hair past 1; asin would give NaN there.
    const float y = std::clamp(q.y, -1.0f, 1.0f);
    const float u = static_cast<float>(std::atan2(q.z, -q.x) / (2.0 * kPi) + 0.5);
    const float v = static_cast<float>(std::asin(y) / kPi + 0.5);
    return {u, v};
}

// One grid cell: the point, its normal and the texture coordinate it uses.
struct GeoCell {
    int point = -1, normal = -1, texCoord = -1;
};

// The points along one octahedron edge, entry 0 its start corner and entry n
// its end corner; seam points also carry their u = 1 coordinate.
struct GeoEdge {
    GeoCell cell[kMaxGeodesicLevel + 2];
    int seamTexCoord[kMaxGeodesicLevel + 2];
};

enum GeoCorner { kTop, kBottom, kPlusZ, kMinusZ, kPlusX, kMinusX, kCornerCount };

const Point3 kCornerDirections[kCornerCount] = {
    {0, 1, 0}, {0, -1, 0}, {0, 0, 1}, {0, 0, -1}, {1, 0, 0}, {-1, 0, 0},
};

struct GeoEdgeDef {
    GeoCorner start, end;
};
const GeoEdgeDef kEdges[12] = {
    {kTop, kPlusZ},    {kTop, kPlusX},    {kTop, kMinusZ},    {kTop, kMinusX},
    {kBottom, kPlusZ}, {kBottom, kPlusX}, {kBottom, kMinusZ}, {kBottom, kMinusX},
    {kPlusZ, kPlusX},  {kPlusX, kMinusZ}, {kMinusZ, kMinusX}, {kMinusX, kPlusZ},
};

struct GeoOctantDef {
    GeoCorner apex, d, e;
    bool flipped;
    int apexPoleSlot; // which of the five pole coordinates the apex uses
};
// Pole coordinate slots: 0 u=0 (unused by faces), 1 u=0.125, 2 u=0.375,
// 3 u=0.625, 4 u=0.875.
const GeoOctantDef kOctants[8] = {
    {kTop, kPlusZ, kPlusX, false, 4},     {kTop, kPlusX, kMinusZ, false, 1},
    {kTop, kMinusZ, kMinusX, false, 2},   {kTop, kMinusX, kPlusZ, false, 3},
    {kBottom, kPlusZ, kPlusX, true, 4},   {kBottom, kPlusX, kMinusZ, true, 1},
    {kBottom, kMinusZ, kMinusX, true, 2}, {kBottom, kMinusX, kPlusZ, true, 3},
};

// The edge from a to b among the twelve; the octants only use them forward.
int EdgeIndexOf(GeoCorner a, GeoCorner b)
{
    for (int k = 0; k < 12; k++)
        if (kEdges[k].start == a && kEdges[k].end == b) return k;
    return -1;
}

struct GeoCorners {
    int point[kCornerCount];
    int normal[kCornerCount];
    int texCoord[kCornerCount]; // the first coordinate of each corner
};

// Fills one octant: its interior grid points, then its faces.
void FillGeodesicOctant(SimpleSolid& mesh, int n, int material, float radius, const GeoOctantDef& oct,
                const GeoCorners& corners, const GeoEdge* edges)
{
    GeoCell grid[kMaxGeodesicLevel + 1][kMaxGeodesicLevel + 1];

    const GeoEdge& ad = edges[EdgeIndexOf(oct.apex, oct.d)];
    const GeoEdge& ae = edges[EdgeIndexOf(oct.apex, oct.e)];
    const GeoEdge& de = edges[EdgeIndexOf(oct.d, oct.e)];
    // The +x meridian is the seam: u = 1 where +x closes the octant, u = 0
    // where it opens it.
    auto edgeCell = [](const GeoEdge& edge, int entry, bool seamHigh) {
        GeoCell cell = edge.cell[entry];
        if (seamHigh && edge.seamTexCoord[entry] >= 0) cell.texCoord = edge.seamTexCoord[entry];
        return cell;
    };
    const bool xIsE = oct.e == kPlusX;

    for (int r = 0; r <= n; r++) {
        grid[r][0] = edgeCell(ad, r, xIsE);
        grid[r][r] = edgeCell(ae, r, xIsE);
    }
    for (int c = 0; c <= n; c++) grid[n][c] = edgeCell(de, c, xIsE);
    grid[0][0].texCoord = corners.texCoord[oct.apex] + oct.apexPoleSlot;

    Point3 a, d, e;
    mesh.GetPoint(corners.point[oct.apex], a);
    mesh.GetPoint(corners.point[oct.d], d);
    mesh.GetPoint(corners.point[oct.e], e);
    for (int r = 2; r < n; r++) {
        for (int c = 1; c < r; c++) {
            Point3 q = a * (static_cast<float>(n - r) / n) + d * (static_cast<float>(r - c) / n) +
                       e * (static_cast<float>(c) / n);
            q.Normalize();
            GeoCell& cell = grid[r][c];
            cell.normal = mesh.AddNormal(q);
            cell.point = mesh.AddPoint(q * radius);
            cell.texCoord = mesh.AddTexCoord(SphereTexCoord(q));
        }
    }

    auto triangle = [&](int r0, int c0, int r1, int c1, int r2, int c2) {
        mesh.OpenFace(material, FACE_HAS_NORMALS | FACE_HAS_TEXCOORDS);
        for (const GeoCell* cell : {&grid[r0][c0], &grid[r1][c1], &grid[r2][c2]})
            Corner(mesh, cell->point, cell->normal, cell->texCoord);
        mesh.CloseFace();
    };
    auto down = [&](int r, int c) {
        if (oct.flipped)
            triangle(r, c, r + 1, c, r + 1, c + 1);
        else
            triangle(r, c, r + 1, c + 1, r + 1, c);
    };
    auto up = [&](int r, int c) {
        if (oct.flipped)
            triangle(r, c, r + 1, c + 1, r, c + 1);
        else
            triangle(r, c, r, c + 1, r + 1, c + 1);
    };
    for (int r = 0; r < n; r++) {
        for (int c = 0; c < r; c++) {
            down(r, c);
            up(r, c);
        }
        down(r, r);
    }
}

// ---- Cylinder ----

constexpr int kMaxCylinderDivisions = 100;

} // namespace

std::unique_ptr<SimpleSolid> MakeLongLatMesh(int longitude, int latitude, Material* material, float radius)
{
    // Fewer than 3 meridians or 2 bands make no closed solid (0 would divide
    // by zero, 1 band would close two-corner faces).
    const int lon = std::clamp(longitude, 3, kMaxLongitude);
    const int lat = std::clamp(latitude, 2, kMaxLatitude);

    auto mesh = std::make_unique<SimpleSolid>();
    const int slot = MaterialSlotOrDefault(*mesh, material);

    int P[kMaxLongitude + 1][kMaxLatitude + 1];
    int N[kMaxLongitude + 1][kMaxLatitude + 1];
    int T[kMaxLongitude + 1][kMaxLatitude + 1];

    for (int i = 0; i <= lon; i++) {
        const double theta = i * 2 * kPi / lon;
        const float c = static_cast<float>(std::cos(theta));
        const float s = static_cast<float>(std::sin(theta));
        for (int j = 0; j <= lat; j++) {
            const double phi = (j - lat * 0.5) * (kPi / lat);
            const double cp = std::cos(phi);
            const Point3 d{ZeroTiny(cp * c), ZeroTiny(std::sin(phi)), ZeroTiny(-(cp * s))};
            N[i][j] = mesh->AddNormal(d);
            const bool pole = j == 0 || j == lat;
            if ((pole && i == 0) || (!pole && i < lon))
                P[i][j] = mesh->AddPoint(d * radius);
            else
                P[i][j] = P[0][j];
        }
    }
    for (int i = 0; i <= lon; i++)
        for (int j = 0; j <= lat; j++)
            T[i][j] = mesh->AddTexCoord({static_cast<float>(i) / lon, static_cast<float>(j) / lat});

    for (int j = 0; j < lat; j++) {
        for (int i = 0; i < lon; i++) {
            mesh->OpenFace(slot, FACE_HAS_NORMALS | FACE_HAS_TEXCOORDS);
            if (j > 0) Corner(*mesh, P[i + 1][j], N[i + 1][j], T[i + 1][j]);
            Corner(*mesh, P[i][j], N[i][j], T[i][j]);
            Corner(*mesh, P[i][j + 1], N[i][j + 1], T[i][j + 1]);
            if (j < lat - 1) Corner(*mesh, P[i + 1][j + 1], N[i + 1][j + 1], T[i + 1][j + 1]);
            mesh->CloseFace();
        }
    }
    return mesh;
}

std::unique_ptr<SimpleSolid> MakeGeodesicMesh(int level, Material* material, float radius)
{
    const int n = std::min(level, kMaxGeodesicLevel);
    auto mesh = std::make_unique<SimpleSolid>();
    const int slot = material ? mesh->AddMaterial(material) : -1;

    // The six corners, each with its point, normal and texture coordinates.
    GeoCorners corners{};
    const float poleU[5] = {0.0f, 0.125f, 0.375f, 0.625f, 0.875f};
    for (int k = 0; k < kCornerCount; k++) {
        const Point3& dir = kCornerDirections[k];
        corners.point[k] = mesh->AddPoint(dir * radius);
        corners.normal[k] = mesh->AddNormal(dir);
        switch (k) {
        case kTop:
        case kBottom:
            corners.texCoord[k] = mesh->texCoordCount;
            for (float u : poleU) mesh->AddTexCoord({u, k == kTop ? 1.0f : 0.0f});
            break;
        case kPlusZ: corners.texCoord[k] = mesh->AddTexCoord({0.75f, 0.5f}); break;
        case kMinusZ: corners.texCoord[k] = mesh->AddTexCoord({0.25f, 0.5f}); break;
        case kPlusX:
            corners.texCoord[k] = mesh->AddTexCoord({0.0f, 0.5f});
            mesh->AddTexCoord({1.0f, 0.5f});
            break;
        case kMinusX: corners.texCoord[k] = mesh->AddTexCoord({0.5f, 0.5f}); break;
        default: break;
        }
    }
    if (n <= 0) return mesh;

    // The twelve edges: their end corners, then their inner points, ring by ring.
    std::array<GeoEdge, 12> edges;
    for (int k = 0; k < 12; k++) {
        GeoEdge& edge = edges[k];
        std::fill(std::begin(edge.seamTexCoord), std::end(edge.seamTexCoord), -1);
        const GeoCorner s = kEdges[k].start, e = kEdges[k].end;
        edge.cell[0] = {corners.point[s], corners.normal[s], corners.texCoord[s]};
        edge.cell[n] = {corners.point[e], corners.normal[e], corners.texCoord[e]};
        if (e == kPlusX) edge.seamTexCoord[n] = corners.texCoord[kPlusX] + 1;
        if (s == kPlusX) edge.seamTexCoord[0] = corners.texCoord[kPlusX] + 1;
    }
    for (int i = 1; i < n; i++) {
        const float t = static_cast<float>(i) / n;
        for (int k = 0; k < 12; k++) {
            GeoEdge& edge = edges[k];
            Point3 q = kCornerDirections[kEdges[k].start] * (1 - t) + kCornerDirections[kEdges[k].end] * t;
            q.Normalize();
            GeoCell& cell = edge.cell[i];
            cell.normal = mesh->AddNormal(q);
            cell.point = mesh->AddPoint(q * radius);
            const Point2 uv = SphereTexCoord(q);
            if (kEdges[k].end == kPlusX && (kEdges[k].start == kTop || kEdges[k].start == kBottom)) {
                // The meridians from the poles to +x are the seam.
                cell.texCoord = mesh->AddTexCoord({0.0f, uv.y});
                edge.seamTexCoord[i] = mesh->AddTexCoord({1.0f, uv.y});
            } else {
                cell.texCoord = mesh->AddTexCoord(uv);
            }
        }
    }

    for (const GeoOctantDef& oct : kOctants) FillGeodesicOctant(*mesh, n, slot, radius, oct, corners, edges.data());
    return mesh;
}

std::unique_ptr<SimpleSolid> MakeCubeMesh(const CubeShape& shape, Material* material)
{
    // Divisions read from a file arrive unchecked; 0 would divide by zero.
    const int xd = std::clamp(shape.divisions[0], 1, 100);
    const int yd = std::clamp(shape.divisions[1], 1, 100);
    const int zd = std::clamp(shape.divisions[2], 1, 100);
    const float X = shape.size[0], Y = shape.size[1], Z = shape.size[2];

    auto mesh = std::make_unique<SimpleSolid>();
    const int slot = material ? mesh->AddMaterial(material) : -1;

    // Point index of each surface lattice point; the texture coordinate of a
    // point has the point's own index.
    std::vector<int32_t> lattice(static_cast<size_t>(xd + 1) * (yd + 1) * (zd + 1), -1);
    auto at = [&](int i, int j, int k) -> int32_t& {
        return lattice[(static_cast<size_t>(i) * (yd + 1) + j) * (zd + 1) + k];
    };
    auto add = [&](int i, int j, int k) {
        const Point3 p{(i * X) / xd + (-0.5f * X), (j * Y) / yd + (-0.5f * Y), (k * Z) / zd + (-0.5f * Z)};
        at(i, j, k) = mesh->AddPoint(p);
        mesh->AddTexCoord({static_cast<float>(i) / xd, static_cast<float>(j) / yd});
    };
    for (int i = 0; i <= xd; i++)
        for (int j = 0; j <= yd; j++) {
            add(i, j, 0);
            add(i, j, zd);
        }
    for (int j = 0; j <= yd; j++)
        for (int k = 1; k < zd; k++) {
            add(0, j, k);
            add(xd, j, k);
        }
    for (int i = 1; i < xd; i++)
        for (int k = 1; k < zd; k++) {
            add(i, 0, k);
            add(i, yd, k);
        }

    struct Cell {
        int i, j, k;
    };
    auto quad = [&](Cell a, Cell b, Cell c, Cell d) {
        mesh->OpenFace(slot, FACE_HAS_TEXCOORDS);
        for (const Cell& cell : {a, b, c, d}) {
            const int p = at(cell.i, cell.j, cell.k);
            Corner(*mesh, p, 0, p);
        }
        mesh->CloseFace();
    };
    for (int i = 0; i < xd; i++)
        for (int j = 0; j < yd; j++) quad({i, j, 0}, {i + 1, j, 0}, {i + 1, j + 1, 0}, {i, j + 1, 0});
    for (int i = 0; i < xd; i++)
        for (int j = 0; j < yd; j++) quad({i, j, zd}, {i, j + 1, zd}, {i + 1, j + 1, zd}, {i + 1, j, zd});
    for (int j = 0; j < yd; j++)
        for (int k = 0; k < zd; k++) quad({0, j, k}, {0, j + 1, k}, {0, j + 1, k + 1}, {0, j, k + 1});
    for (int j = 0; j < yd; j++)
        for (int k = 0; k < zd; k++) quad({xd, j, k}, {xd, j, k + 1}, {xd, j + 1, k + 1}, {xd, j + 1, k});
    for (int i = 0; i < xd; i++)
        for (int k = 0; k < zd; k++) quad({i, yd, k}, {i + 1, yd, k}, {i + 1, yd, k + 1}, {i, yd, k + 1});
    for (int i = 0; i < xd; i++)
        for (int k = 0; k < zd; k++) quad({i, 0, k}, {i, 0, k + 1}, {i + 1, 0, k + 1}, {i + 1, 0, k});

    mesh->ShrinkToFit();
    mesh->ComputeNormals(false);
    // The box shades smooth: no hard or border kinds on its edges.
    for (int e = 0; e < mesh->edgeCount; e++) mesh->edges[e].flags &= ~EDGE_KIND;
    return mesh;
}

std::unique_ptr<SimpleSolid> MakeCylinderMesh(const CylinderShape& shape, Material* material)
{
    const int lat = std::clamp(shape.latitudeDivisions, 1, kMaxCylinderDivisions);
    const int lon = std::clamp(shape.longitudeDivisions, 3, kMaxCylinderDivisions);
    const float diameter = shape.diameter, top = shape.topDiameter, length = shape.length;

    // The unit circle, from +x turning toward -z; entry lon repeats entry 0.
    float cosTable[kMaxCylinderDivisions + 1], sinTable[kMaxCylinderDivisions + 1];
    for (int i = 0; i < lon; i++) {
        const double a = (i * 2.0) * kPi / lon;
        const float c = static_cast<float>(std::cos(a)), s = static_cast<float>(-std::sin(a));
        cosTable[i] = std::fabs(c) < 1e-5f ? 0.0f : c;
        sinTable[i] = std::fabs(s) < 1e-5f ? 0.0f : s;
    }
    cosTable[lon] = cosTable[0];
    sinTable[lon] = sinTable[0];

    auto mesh = std::make_unique<SimpleSolid>();
    const int slot = mesh->AddMaterial(material ? material : theMeshMaterialDefaults.defaultMaterial);

    // Points: column lon is column 0.
    const int rows = lat + 1;
    for (int i = 0; i < lon; i++) {
        for (int j = 0; j <= lat; j++) {
            const float r = ((lat - j) * diameter * 0.5f + j * top * 0.5f) / lat;
            const float y = j * length / lat;
            mesh->AddPoint({cosTable[i] * r, y, sinTable[i] * r});
        }
    }
    auto point = [&](int i, int j) { return (i % lon) * rows + j; };
    auto position = [&](int i, int j) {
        Point3 p;
        mesh->GetPoint(point(i, j), p);
        return p;
    };

    // One normal per column, the average of the first band's quads beside it;
    // the quad normal avoids a cone's tip.
    const bool wideStart = diameter >= top;
    Point3 quadNormals[kMaxCylinderDivisions + 1];
    for (int k = 0; k < lon; k++) {
        Point3 n = wideStart ? Cross(position(k + 1, 0) - position(k, 0), position(k, 1) - position(k, 0))
                             : Cross(position(k, 0) - position(k, 1), position(k + 1, 1) - position(k, 1));
        if (n.LengthSquared() >= 1e-10f)
            n = n / n.Length();
        else
            n = {1.0f, 0.0f, 0.0f};
        quadNormals[k] = n;
    }
    quadNormals[lon] = quadNormals[0];
    const int firstNormal = mesh->normalCount;
    for (int k = 0; k < lon; k++) {
        Point3 n = quadNormals[k] + quadNormals[k + 1];
        n.Normalize();
        mesh->AddNormal(n);
    }
    // The k-th normal belongs to column k + 1; column 0 (and lon) takes the last.
    auto columnNormal = [&](int i) { return firstNormal + ((i % lon) + lon - 1) % lon; };

    const int firstTexCoord = mesh->texCoordCount;
    for (int i = 0; i <= lon; i++)
        for (int j = 0; j <= lat; j++)
            mesh->AddTexCoord({static_cast<float>(i) / lon, static_cast<float>(j) / lat});
    auto texCoord = [&](int i, int j) { return firstTexCoord + i * rows + j; };

    const uint32_t flags = (shape.capEnd && shape.capStart) ? (FACE_HAS_NORMALS | FACE_HAS_TEXCOORDS)
                                                            : (FACE_SHOW_BACK | FACE_HAS_NORMALS | FACE_HAS_TEXCOORDS);
    auto sideCorner = [&](int i, int j) { Corner(*mesh, point(i, j), columnNormal(i), texCoord(i, j)); };
    for (int i = 0; i < lon; i++) {
        for (int j = 0; j < lat; j++) {
            mesh->OpenFace(slot, flags);
            // The same cycle either way; the start keeps two points of a
            // zero-radius end out of the first three corners.
            if (wideStart) {
                sideCorner(i + 1, j);
                sideCorner(i, j);
                sideCorner(i, j + 1);
                sideCorner(i + 1, j + 1);
            } else {
                sideCorner(i, j);
                sideCorner(i, j + 1);
                sideCorner(i + 1, j + 1);
                sideCorner(i + 1, j);
            }
            mesh->CloseFace();
        }
    }

    if (shape.capEnd && top > 0.0f) {
        const int normal = mesh->AddNormal({0.0f, 1.0f, 0.0f});
        mesh->OpenFace(slot, flags);
        for (int i = lon - 1; i >= 0; i--) Corner(*mesh, point(i, lat), normal, texCoord(i, lat));
        mesh->CloseFace();
    }
    if (shape.capStart && diameter > 0.0f) {
        const int normal = mesh->AddNormal({0.0f, -1.0f, 0.0f});
        mesh->OpenFace(slot, flags);
        for (int i = 0; i < lon; i++) Corner(*mesh, point(i, 0), normal, texCoord(i, 0));
        mesh->CloseFace();
    }
    mesh->ShrinkToFit();
    return mesh;
}
