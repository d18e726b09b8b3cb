// Smoothing groups around points of many faces, and face normal slots.
#include "support/MeshFixtures.h"

#include <cmath>
#include <set>

namespace {

using MeshNormalsFan = MeshTest;

// A shallow cone: apex point 0 above a ring of spokes, one triangle per
// wedge, all wound the same way. A missing wedge leaves the fan open; a
// flipped one is wound against its neighbours.
std::unique_ptr<SimpleSolid> MakeCone(int spokes, int missing = -1, int flipped = -1)
{
    auto mesh = std::make_unique<SimpleSolid>();
    mesh->AddPoint(Point3{0, 0, 0.2f});
    for (int i = 0; i < spokes; i++) {
        const float a = 6.2831853f * float(i) / float(spokes);
        mesh->AddPoint(Point3{std::cos(a), std::sin(a), 0});
    }
    for (int i = 0; i < spokes; i++) {
        const int a = 1 + i, b = 1 + (i + 1) % spokes;
        if (i == missing) continue;
        if (i == flipped)
            AddFace(*mesh, {0, b, a});
        else
            AddFace(*mesh, {0, a, b});
    }
    return mesh;
}

TEST_F(MeshNormalsFan, ApexGroupsFollowCreasesOnSmallAndLargeFans)
{
    struct Case {
        const char* name;
        int missing, flipped;
        std::vector<int> creased; // spokes
        size_t groups;
    };
    const Case cases[] = {
        {"closed", -1, -1, {}, 1},
        {"closed, one crease", -1, -1, {3}, 1},
        {"closed, three creases", -1, -1, {0, 2, 5}, 3},
        {"open", 7, -1, {}, 1},
        {"open, two creases", 7, -1, {2, 4}, 3},
        {"one face wound against the others", -1, 4, {}, 2},
    };
    // Points shared by few faces and by many.
    for (int spokes : {12, 40}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + ", " + std::to_string(spokes) + " spokes");
            auto cone = MakeCone(spokes, c.missing, c.flipped);
            for (int s : c.creased) cone->edges[cone->FindEdge(0, 1 + s)].flags |= EDGE_CREASED;
            cone->ComputeNormals();
            // Each apex corner's normal is the unit sum of the face normals
            // of the faces sharing it.
            std::set<int> seen;
            for (int f = 0; f < cone->faceCount; f++) {
                const int index = cone->GetFaceCornerNormal(f, cone->FindCornerOfPoint(f, 0));
                if (!seen.insert(index).second) continue;
                double sum[3] = {0, 0, 0};
                for (int g = 0; g < cone->faceCount; g++) {
                    if (cone->GetFaceCornerNormal(g, cone->FindCornerOfPoint(g, 0)) != index) continue;
                    Point3 n;
                    ASSERT_TRUE(cone->GetFaceNormal(g, n));
                    sum[0] += n.x, sum[1] += n.y, sum[2] += n.z;
                }
                const double length = std::sqrt(sum[0] * sum[0] + sum[1] * sum[1] + sum[2] * sum[2]);
                ExpectNearPoint(cone->normals[index], Point3{float(sum[0] / length), float(sum[1] / length),
                                                             float(sum[2] / length)});
            }
            EXPECT_EQ(seen.size(), c.groups);
            EXPECT_EQ(Problems(*cone), 0);
            EXPECT_TRUE(Boxes().empty());
        }
    }
}

TEST_F(MeshNormalsFan, FaceNormalSlotsPastTheExistingNormalsAreNotShared)
{
    // Two faces folded at right angles; the first has no slot and is given
    // the next one, which the second names from before.
    SimpleSolid mesh;
    for (Point3 p : {Point3{0, 0, 0}, {0, 1, 0}, {1, 1, 0}, {1, 0, 0}, {0, 1, 1}, {0, 0, 1}}) mesh.AddPoint(p);
    AddFace(mesh, {0, 1, 2, 3});
    AddFace(mesh, {0, 5, 4, 1});
    mesh.AddNormal(Point3{0, 0, 1});
    mesh.faces[1].flags |= FACE_HAS_FACE_NORMAL;
    mesh.faces[1].normalIndex = 1;
    mesh.ComputeFaceNormals();
    const int first = mesh.faces[0].normalIndex, second = mesh.faces[1].normalIndex;
    EXPECT_NE(first, second);
    EXPECT_NEAR(Dot(mesh.normals[first], mesh.normals[second]), 0.0f, 1e-5f);
    EXPECT_EQ(mesh.normalCount, 3);
}

} // namespace
