// The built-in marker meshes: seventeen small SimpleSolid shapes numbered
// 1..17 that stand for cameras (1), lights (2 infinite, 3 local, 4 spot),
// targets (5), bones (6 root, 7 bone, 8 joint ball) and the ready-made solids
// of the object editor (9 tetrahedron, 10 cube, 11 octahedron, 12
// dodecahedron, 13 icosahedron, 14 great dodecahedron, 15 star, 16 split
// ball, 17 truncated icosahedron).
//
// Scene elements draw one shared mesh per kind (GetMarkerMesh), built on
// first use and kept until FreeMarkerMeshes; bones and the primitive tool take
// copies of their own (MakeMarkerMesh and the kind builders). The marker
// materials live in a material chain of their own, apart from every project.
#pragma once

#include "foundation/Math3D.h"

#include <cstdint>
#include <memory>

class Draw3D;
class Material;
class SimpleSolid;

constexpr int kMarkerKindCount = 17;

// One material of a marker: colour bytes, alpha (255 opaque), the ambient,
// diffuse, specular and emissive factors in percent and the phong size.
struct MarkerMaterialRecord {
    const char* name;
    uint8_t red, green, blue, alpha;
    uint8_t ambient, diffuse, specular;
    float phongSize;
    uint8_t emissive;
};

// The face list of a marker is a byte stream: an optional first byte 254 (the
// corners of every face are listed in reverse order), then per face the
// corner count, the material slot (255 stands for 0), the face flags and the
// point indices; a count of 255 ends it.
constexpr uint8_t kMarkerListReversed = 254;
constexpr uint8_t kMarkerListEnd = 255;

// The material of that name in the marker chain, made from the record when
// the chain has none. The first record of a name decides its values.
Material* GetMarkerMaterial(const MarkerMaterialRecord& record);

// A new mesh from the tables; with no records slot 0 is the default material.
std::unique_ptr<SimpleSolid> BuildMarkerMesh(const MarkerMaterialRecord* records, int recordCount,
                                             const Point3* points, int pointCount, const uint8_t* faceList);

// The kind builders; each returns a new mesh that the caller owns.
std::unique_ptr<SimpleSolid> MakeCameraMarkerMesh();
std::unique_ptr<SimpleSolid> MakeInfiniteLightMarkerMesh();
std::unique_ptr<SimpleSolid> MakeLocalLightMarkerMesh();
std::unique_ptr<SimpleSolid> MakeSpotLightMarkerMesh();
std::unique_ptr<SimpleSolid> MakeTargetMarkerMesh();
std::unique_ptr<SimpleSolid> MakeRootBoneMarkerMesh();
std::unique_ptr<SimpleSolid> MakeBoneMarkerMesh();
std::unique_ptr<SimpleSolid> MakeSphereMarkerMesh();
std::unique_ptr<SimpleSolid> MakeTetrahedronMarkerMesh();
std::unique_ptr<SimpleSolid> MakeCubeMarkerMesh();
std::unique_ptr<SimpleSolid> MakeOctahedronMarkerMesh();
std::unique_ptr<SimpleSolid> MakeDodecahedronMarkerMesh();
std::unique_ptr<SimpleSolid> MakeIcosahedronMarkerMesh();
std::unique_ptr<SimpleSolid> MakeGreatDodecahedronMarkerMesh();
std::unique_ptr<SimpleSolid> MakeStarMarkerMesh();
std::unique_ptr<SimpleSolid> MakeSplitBallMarkerMesh();
std::unique_ptr<SimpleSolid> MakeTruncatedIcosahedronMarkerMesh();

// A new mesh of the kind, or null outside 1..17.
std::unique_ptr<SimpleSolid> MakeMarkerMesh(int kind);
// The shared mesh of the kind (not the caller's), or null outside 1..17.
SimpleSolid* GetMarkerMesh(int kind);
// At program exit: frees the marker materials and the shared meshes.
void FreeMarkerMeshes();

// The selection box around the kind's shared mesh: highlight orange when
// selected, else white (yellow over a manual background).
void DrawMarkerSelectionBox(Draw3D* drawer, int kind, bool selected);
