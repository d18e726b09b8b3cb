// Triangle meshes and their triangles: the barycentric hit, the blended
// shading values and the size-scaled shadow tolerance.
#include "qel/QelGrid.h"
#include "qel/QelMesh.h"
#include "qel/QelTracer.h"
#include "qel/QelWorld.h"

#include "QelTestMaterials.h"
#include "QelTestSupport.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// One triangle in the plane z = 0 with corners p0 (0, 0), p1 (s, 0), p2 (0, s).
struct OneTriangle {
    // Empty normals become three facing +z, and empty tangents are passed on as null. Without a
    // material the mesh gets a slot count of 0 and a null array.
    explicit OneTriangle(float size = 1.0f, std::vector<Point3> normals = {},
                         std::vector<Point3> tangents = {}, QelMaterial* material = nullptr)
    {
        const Point3 points[] = {{0, 0, 0}, {size, 0, 0}, {0, size, 0}};
        if (normals.empty()) normals.assign(3, {0, 0, 1});
        const int32_t indices[] = {0, 1, 2};
        const int32_t materialIndex = 0;
        const Point2 uvs[] = {{0, 0}, {1, 0}, {0, 1}};
        QelMaterial* const materials[] = {material};
        mesh = std::make_unique<QelTriangleMesh>(1, 3, material ? 1 : 0, indices, points, normals.data(),
                                                 tangents.empty() ? nullptr : tangents.data(), nullptr, uvs,
                                                 &materialIndex, material ? materials : nullptr);
        mesh->AddPartsTo(&parts);
        // The cast is unchecked and relies on the mesh adding triangles as its parts. If the
        // triangle were left out, at(0) would throw here.
        triangle = static_cast<QelTriangle*>(parts.children.at(0));
    }

    // Members are destroyed in reverse order, so the mesh outlives the parts made from it. The
    // triangle pointer is only borrowed from the parts.
    std::unique_ptr<QelTriangleMesh> mesh;
    QelCompound parts;
    QelTriangle* triangle = nullptr;
};

// The ray has unit length and meets the plane z = 0 after exactly the given height, so the height
// is also the expected hit distance.
QelRay Down(float x, float y, float height = 1.0f) { return {{x, y, height}, {0, 0, -1}}; }

}  // namespace

TEST(QelTriangle, HitsInsideAndAtCornersAndMissesOutsideAndParallel)
{
    OneTriangle one;
    // The record has no world, so the triangle's hit test must manage without one.
    QelShadeRecord sr(nullptr, 0);
    struct Case {
        // Corners count as hits. At (0.51, 0.51) the weights of p1 and p2 sum to 1.02, over the
        // limit of 1, and x = −0.001 makes the weight of p1 negative. The last two rows put the
        // nearest accepted distance between 0.0005 and 0.002.
        QelRay ray;
        bool hit;
        const char* what;
    } cases[] = {
        {Down(0, 0), true, "corner p0"},
        {Down(1, 0), true, "corner p1"},
        {Down(0.25f, 0.25f), true, "inside"},
        {Down(0.51f, 0.51f), false, "just outside the long edge"},
        {Down(-0.001f, 0.5f), false, "just outside the edge x = 0"},
        {{{-1, 0.2f, 0}, {1, 0, 0}}, false, "parallel to the plane"},
        {{{0.2f, 0.2f, 0.0005f}, {0, 0, -1}}, false, "0.0005 from the origin"},
        {{{0.2f, 0.2f, 0.002f}, {0, 0, -1}}, true, "0.002 from the origin"},
    };
    for (const Case& c : cases) {
        float t = -1;
        EXPECT_EQ(one.triangle->Hit(c.ray, t, sr), c.hit) << c.what;
        // All the rays that hit go straight down onto z = 0, so the distance equals the origin's
        // height.
        if (c.hit) EXPECT_NEAR(t, c.ray.origin.z, 1e-6f) << c.what;
    }
}

TEST(QelTriangle, ShadowToleranceFollowsTheMeshSize)
{
    // Widened by 0.001 each side: 0.998 + 0.002 = 1 along the longest axis.
    OneTriangle unit(0.998f);
    // The tolerance is a thousandth of the longest widened extent, here 1.
    EXPECT_NEAR(unit.mesh->shadowEpsilon, 0.001f, 1e-7f);
    // Smaller than 0.01 on every axis: the x extent counts as 0.01.
    OneTriangle tiny(0.005f);
    // The widened extent is 0.005 + 0.002 = 0.007, which is raised to 0.01 before taking a
    // thousandth.
    EXPECT_NEAR(tiny.mesh->shadowEpsilon, 0.00001f, 1e-9f);
    struct Case {
        const OneTriangle& mesh;
        // The heights lie 10 percent below and above each mesh's tolerance. The tiny mesh already
        // blocks at 0.000011, far closer than an ordinary hit is accepted, so the two tests use
        // different limits.
        float height;
        bool shadowed;
    } cases[] = {
        {unit, 0.0009f, false}, {unit, 0.0011f, true},
        {tiny, 0.000009f, false}, {tiny, 0.000011f, true},
    };
    for (const Case& c : cases) {
        float t;
        // The offset of 0.001 on both axes is inside even the tiny triangle, so only the height
        // decides.
        EXPECT_EQ(c.mesh.triangle->ShadowHit(Down(0.001f, 0.001f, c.height), t), c.shadowed) << c.height;
    }
    // A marker mesh, or one drawn while casting shadows is off, lets shadow
    // rays through but is still hit.
    unit.mesh->SetNoShadow(true);
    float t;
    QelShadeRecord sr(nullptr, 0);
    EXPECT_FALSE(unit.triangle->ShadowHit(Down(0.2f, 0.2f), t));
    EXPECT_TRUE(unit.triangle->Hit(Down(0.2f, 0.2f), t, sr));
}

TEST(QelTriangle, BlendsNormalTangentAndTextureCoordinates)
{
    const float third = 1.0f / 3.0f;
    QelShadeRecord sr(nullptr, 0);
    float t;
    {
        OneTriangle plain;
        ASSERT_TRUE(plain.triangle->Hit(Down(third, third), t, sr));
        // Without tangents in the mesh, a hit reports +y as its tangent.
        ExpectPoint(sr.tangent, {0, 1, 0});
        // The corners' coordinates are (0, 0), (1, 0) and (0, 1), so u and v are just the weights
        // of p1 and p2.
        EXPECT_NEAR(sr.u, third, 1e-6f);
        EXPECT_NEAR(sr.v, third, 1e-6f);
    }
    // At (1/3, 1/3) the three corners weigh the same. Two share a normal and a tangent and the
    // third differs, so a mixed-up weight or a missing normalisation changes the result.
    OneTriangle tilted(1.0f, {{0, 0, 1}, {0, 0, 1}, {0, 1, 0}}, {{1, 0, 0}, {1, 0, 0}, {0, 0, 1}});
    ASSERT_TRUE(tilted.triangle->Hit(Down(third, third), t, sr));
    // (2/3)(0, 0, 1) + (1/3)(0, 1, 0) at unit length.
    const float n = 1.0f / std::sqrt(5.0f);
    ExpectPoint(sr.normal, {0, n, 2 * n});
    // (2/3)(1, 0, 0) + (1/3)(0, 0, 1) has length √5 / 3, which leaves (2, 0, 1) / √5 at unit
    // length.
    ExpectPoint(sr.tangent, {2 * n, 0, n});
}

TEST(QelTriangle, MaterialIndexOutsideTheSlotsReadsTheFirst)
{
    ConstantMaterial first({1, 0, 0}), second({0, 1, 0});
    QelMaterial* const materials[] = {&first, &second};
    const Point3 points[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const Point3 normals[] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const int32_t indices[] = {0, 1, 2, 0, 1, 2, 0, 1, 2};
    // With two slots, 1 is the last valid index, 2 is one past the end and −1 is below the start.
    // Both bad indices fall back to slot 0.
    const int32_t slots[] = {1, 2, -1};
    QelTriangleMesh mesh(3, 3, 2, indices, points, normals, nullptr, nullptr, nullptr, slots, materials);
    QelCompound parts;
    mesh.AddPartsTo(&parts);
    // An assertion that stops the test, since the lines below index the three children.
    ASSERT_EQ(parts.children.size(), 3u);
    EXPECT_EQ(parts.children[0]->GetMaterial(), &second);
    EXPECT_EQ(parts.children[1]->GetMaterial(), &first);
    EXPECT_EQ(parts.children[2]->GetMaterial(), &first);
}

TEST(QelTriangle, CornersOutsideThePointsAreLeftOutOfTheParts)
{
    const Point3 points[] = {{0, 0, 0}, {1, 0, 0}, {0, 1, 0}};
    const Point3 normals[] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    // Valid corners are 0 to 2. The first triangle names 3 and the last names −1, so only the
    // middle one remains.
    const int32_t indices[] = {0, 1, 3, 0, 1, 2, -1, 1, 2};
    const int32_t slots[] = {0, 0, 0};
    QelTriangleMesh mesh(3, 3, 0, indices, points, normals, nullptr, nullptr, nullptr, slots, nullptr);
    QelCompound parts;
    mesh.AddPartsTo(&parts);
    // The count covers the triangles kept, not the three passed in, and agrees with what was added
    // to the compound.
    EXPECT_EQ(mesh.PartCount(), 1);
    EXPECT_EQ(parts.children.size(), 1u);
}

// A mesh made without a component material has no slots: its hits carry no
// material, and a tracer shows them black instead of reading a missing array.
TEST(QelTriangle, MeshWithoutMaterialsIsTracedBlack)
{
    QelWorld world;
    // The grid has to exist before the mesh can be added to it.
    world.AddGrid();
    const Point3 points[] = {{-1, -1, 0}, {1, -1, 0}, {0, 1, 0}};
    const Point3 normals[] = {{0, 0, 1}, {0, 0, 1}, {0, 0, 1}};
    const int32_t indices[] = {0, 1, 2};
    const int32_t slots[] = {0};
    world.grid->AddObject(new QelTriangleMesh(1, 3, 0, indices, points, normals, nullptr, nullptr, nullptr, slots,
                                              nullptr));
    // A ray that missed would bring back this grey, so black below can only come from the hit.
    world.background->colour = {0.5f, 0.5f, 0.5f};
    // The build comes after the objects are added and before the trace.
    world.BuildForFrame();
    QelTraceRecord record;
    QelRGB colour;
    float distance;
    world.tracer->TraceRayRecord(colour, Down(0, 0, 5), distance, 0, record);
    // The distance of 5 shows that the mesh was really hit, although the record holds no material.
    EXPECT_FLOAT_EQ(distance, 5.0f);
    EXPECT_EQ(record.material, nullptr);
    ExpectRGB(colour, 0, 0, 0);
}
