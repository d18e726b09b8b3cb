// Small meshes the mesh tests share, and a test base that runs with the
// consistency check on and a default material in place.
#pragma once

#include "mesh/SimpleSolid.h"
#include "draw/Material.h"
#include "foundation/ProgramSwitches.h"
#include "support/Headless.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

// Builds one face through the face builder.
int AddFace(SimpleSolid& mesh, std::initializer_list<int> corners, int material = 0, uint32_t flags = 0);

// A cube of 8 points and 6 quads from (-1,-1,-1) to (1,1,1), each face wound
// so that its normal points out. Faces: 0 back (-z), 1 front (+z), 2 right,
// 3 left, 4 top, 5 bottom.
std::unique_ptr<SimpleSolid> MakeCube();
// nx by ny unit quads in the plane z = 0, point (i, j) at index j * (nx + 1) + i,
// face (i, j) at j * nx + i, all facing +z.
std::unique_ptr<SimpleSolid> MakeGrid(int nx, int ny);
// A mirrored mesh: a quad right of the axis, its mirror quad left of it, and a
// pentagon across the axis that is its own mirror. Points: 0 A0 (0,0,0) axis,
// 1 M0 (1,0,0), 2 T0 (-1,0,0), 3 A1 (0,1,0) axis, 4 M1 (1,1,0), 5 T1 (-1,1,0),
// 6 M2 (1,2,0), 7 T2 (-1,2,0). Faces: 0 right, 1 left, 2 pentagon.
std::unique_ptr<SimpleSolid> MakeMirroredMesh();
// A 3 by 3 grid without its centre quad.
std::unique_ptr<SimpleSolid> MakeHoledGrid();

struct MeshFixture {
    std::string name;
    std::function<std::unique_ptr<SimpleSolid>()> make;
};
// The cube, a grid, the mirrored mesh and the holed grid, with normals computed.
std::vector<MeshFixture> AllMeshFixtures();

class MeshTest : public HeadlessTest {
protected:
    void SetUp() override;
    void TearDown() override;

    // The number of problems the check finds; each would have shown a box.
    int Problems(const SimpleSolid& mesh) { return mesh.CheckConsistency(); }

    Material defaultMaterial{" -- default --"};

private:
    // What the program-wide mesh settings held before the test, put back
    // after it: a later test in the same process may rely on them.
    bool savedCheckStructures = false;
    FacingOptions savedFacing;
    MeshMaterialDefaults savedMaterialDefaults;
};

// The selected points ('p'), edges ('e') or faces ('f') of a mesh, in order.
std::vector<int> Selected(const SimpleSolid& mesh, char kind);

// Component by component within the tolerance.
void ExpectNearPoint(const Point3& a, const Point3& b, float tolerance = 1e-5f);
