/*
 * Builds small meshes with fixed point and face numbers, and swaps the program-wide mesh settings
 * for known ones while a test runs. The builders add points first, then name them by index in
 * AddFace, so the order of the calls is what fixes the numbers tests rely on. The fixture list
 * wraps the builders so that each call makes a new mesh with the default material of that moment.
 */
#include "support/MeshFixtures.h"

#include "foundation/ProgramSwitches.h"

int AddFace(SimpleSolid& mesh, std::initializer_list<int> corners, int material, uint32_t flags)
{
    mesh.OpenFace(material, flags);
    // The order of the corners is the winding: these fixtures list them clockwise as seen from the
    // side the face is meant to face.
    for (int p : corners) mesh.VertexN(p);
    return mesh.CloseFace();
}

std::unique_ptr<SimpleSolid> MakeCube()
{
    auto mesh = std::make_unique<SimpleSolid>();
    const float c[8][3] = {{-1, -1, -1}, {1, -1, -1}, {1, 1, -1}, {-1, 1, -1},
                           {-1, -1, 1},  {1, -1, 1},  {1, 1, 1},  {-1, 1, 1}};
    for (const auto& p : c) mesh->AddPoint(Point3{p[0], p[1], p[2]});
    AddFace(*mesh, {0, 1, 2, 3});
    AddFace(*mesh, {4, 7, 6, 5});
    AddFace(*mesh, {1, 5, 6, 2});
    AddFace(*mesh, {0, 3, 7, 4});
    AddFace(*mesh, {3, 2, 6, 7});
    AddFace(*mesh, {0, 4, 5, 1});
    return mesh;
}

std::unique_ptr<SimpleSolid> MakeGrid(int nx, int ny)
{
    auto mesh = std::make_unique<SimpleSolid>();
    for (int j = 0; j <= ny; j++)
        for (int i = 0; i <= nx; i++) mesh->AddPoint(Point3{float(i), float(j), 0.0f});
    // Points lie row by row: with nx = 4 a row holds 5 points, so (1, 2) is 2 * 5 + 1 = 11 and
    // face (0, 0) has the corners 0, 5, 6, 1.
    auto at = [nx](int i, int j) { return j * (nx + 1) + i; };
    for (int j = 0; j < ny; j++)
        for (int i = 0; i < nx; i++) AddFace(*mesh, {at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)});
    return mesh;
}

std::unique_ptr<SimpleSolid> MakeMirroredMesh()
{
    auto mesh = std::make_unique<SimpleSolid>();
    mesh->mirrored = 1;
    mesh->AddMirroredPoint(Point3{0, 0, 0}); // 0
    mesh->AddMirroredPoint(Point3{1, 0, 0}); // 1, twin 2
    mesh->AddMirroredPoint(Point3{0, 1, 0}); // 3
    mesh->AddMirroredPoint(Point3{1, 1, 0}); // 4, twin 5
    mesh->AddMirroredPoint(Point3{1, 2, 0}); // 6, twin 7
    // The three faces run along their shared edges in opposite directions: right goes from 4 to 3
    // and across from 3 to 4, right from 3 to 0 and left from 0 to 3. Turning one face round alone
    // would make it disagree with its neighbours.
    const int right = AddFace(*mesh, {0, 1, 4, 3});
    const int left = AddFace(*mesh, {0, 3, 5, 2});
    const int across = AddFace(*mesh, {5, 3, 4, 6, 7});
    mesh->SetMirrorFacePair(right, left);
    mesh->SetMirrorFacePair(across, across);
    return mesh;
}

std::unique_ptr<SimpleSolid> MakeHoledGrid()
{
    auto mesh = std::make_unique<SimpleSolid>();
    for (int j = 0; j <= 3; j++)
        for (int i = 0; i <= 3; i++) mesh->AddPoint(Point3{float(i), float(j), 0.0f});
    auto at = [](int i, int j) { return j * 4 + i; };
    // Skipping the centre moves the later faces down by one: face (2, 1) is number 4, not 5. The
    // centre's corners 5, 6, 9 and 10 stay in use by the faces around it.
    for (int j = 0; j < 3; j++)
        for (int i = 0; i < 3; i++)
            if (i != 1 || j != 1) AddFace(*mesh, {at(i, j), at(i, j + 1), at(i + 1, j + 1), at(i + 1, j)});
    return mesh;
}

std::vector<MeshFixture> AllMeshFixtures()
{
    auto withNormals = [](std::unique_ptr<SimpleSolid> (*make)()) {
        // Only the plain function pointer is captured, so the returned function outlives this
        // call. The default material is read when make runs, not when the list is built, so the
        // list may be made before SetUp.
        return [make] {
            auto mesh = make();
            mesh->SetMaterial(theMeshMaterialDefaults.defaultMaterial);
            return mesh;
        };
    };
    return {
        {"cube", withNormals(&MakeCube)},
        {"grid", withNormals([] { return MakeGrid(4, 3); })},
        {"mirrored", withNormals(&MakeMirroredMesh)},
        {"holed", withNormals(&MakeHoledGrid)},
    };
}

void MeshTest::SetUp()
{
    HeadlessTest::SetUp();
    // The old values are saved before anything is overwritten. The default then points at a member
    // of this test object, so TearDown has to put the old defaults back before the object goes
    // away.
    savedCheckStructures = CheckStructures;
    savedFacing = Facing;
    savedMaterialDefaults = theMeshMaterialDefaults;
    CheckStructures = true;
    Facing = FacingOptions{};
    theMeshMaterialDefaults = MeshMaterialDefaults{};
    theMeshMaterialDefaults.defaultMaterial = &defaultMaterial;
}

void MeshTest::TearDown()
{
    theMeshMaterialDefaults = savedMaterialDefaults;
    Facing = savedFacing;
    CheckStructures = savedCheckStructures;
    HeadlessTest::TearDown();
}

std::vector<int> Selected(const SimpleSolid& mesh, char kind)
{
    std::vector<int> out;
    // A kind other than the three letters gives an empty list. Edges are walked from 1, points and
    // faces from 0.
    if (kind == 'p')
        for (int i = 0; i < mesh.pointCount; i++)
            if (mesh.IsPointSelected(i)) out.push_back(i);
    if (kind == 'e')
        for (int e = 1; e < mesh.edgeCount; e++)
            if (mesh.IsEdgeSelected(e)) out.push_back(e);
    if (kind == 'f')
        for (int f = 0; f < mesh.faceCount; f++)
            if (mesh.IsFaceSelected(f)) out.push_back(f);
    return out;
}

void ExpectNearPoint(const Point3& a, const Point3& b, float tolerance)
{
    // EXPECT rather than ASSERT, so one failure does not hide the other two components.
    EXPECT_NEAR(a.x, b.x, tolerance);
    EXPECT_NEAR(a.y, b.y, tolerance);
    EXPECT_NEAR(a.z, b.z, tolerance);
}
