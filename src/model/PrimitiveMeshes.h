// Mesh generators of the built-in primitives: the longitude/latitude and the
// geodesic sphere, the divided box and the cylinder or truncated cone. Each
// returns a new mesh the caller owns and never fails; counts outside the
// supported range are clamped. Every face runs clockwise seen from outside.
//
// A given material becomes the faces' slot; without one the sphere and the
// cylinder fall back on the program's default material, the geodesic sphere
// and the box leave their faces without a slot of their own.
#pragma once

#include "mesh/SimpleSolid.h"

#include <cstdint>
#include <memory>

class Material;

// Longitude clamped to 3..32, latitude to 2..16. Poles and the seam column
// share points but keep their own normals and texture coordinates; the
// normals are the exact sphere directions (recomputed only when a material
// needs binormals, which the caller does).
std::unique_ptr<SimpleSolid> MakeLongLatMesh(int longitude, int latitude, Material* material, float radius);

// An octahedron whose edges are divided into level segments (at most 32),
// every grid point pushed onto the sphere. A level of 0 or less gives the six
// corners without faces.
std::unique_ptr<SimpleSolid> MakeGeodesicMesh(int level, Material* material, float radius);

// The parameters of a box centred on the origin.
struct CubeShape {
    float size[3] = {10.0f, 10.0f, 10.0f};
    int32_t divisions[3] = {1, 1, 1}; // clamped to 1..100 when built
};

// Quads with planar texture coordinates along z; normals computed, edge kinds
// cleared so that the box shades without creases.
std::unique_ptr<SimpleSolid> MakeCubeMesh(const CubeShape& shape, Material* material);

// The parameters of a cylinder standing on the origin along +y.
struct CylinderShape {
    int32_t longitudeDivisions = 12; // clamped to 3..100 when built
    int32_t latitudeDivisions = 8;   // clamped to 1..100 when built
    float diameter = 1.0f;           // at y = 0
    float topDiameter = 1.0f;        // at y = length
    float length = 1.0f;
    int32_t capEnd = 1;
    int32_t capStart = 1;
};

// Side quads with one smoothed normal per column; a cap only where its
// switch is on and its diameter positive. With a cap off every face shows
// its back side too.
std::unique_ptr<SimpleSolid> MakeCylinderMesh(const CylinderShape& shape, Material* material);
