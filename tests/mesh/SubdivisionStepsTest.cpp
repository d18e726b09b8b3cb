// Subdivision steps kept for a cage whose points move: the points they make
// must be those of subdividing the moved cage afresh, bit for bit.
#include "mesh/SubdivisionSteps.h"
#include "support/TopologyFixtures.h"

#include <cmath>
#include <cstring>

namespace {

using SubdivisionStepsTest = MeshTest;

// The level is OR-ed into the flags, so it comes out exact only on an edge that has no level yet:
// 1 OR 2 would give 3. A missing edge fails the assertion, which leaves this helper but not its
// caller.
void SetRoundLevel(SimpleSolid& mesh, int a, int b, uint32_t level)
{
    const int e = mesh.FindEdge(a, b);
    ASSERT_GT(e, 0);
    mesh.edges[e].flags |= level << EDGE_ROUND_LEVEL_SHIFT;
}

// Cages for every rule: smooth, crease, corner, boundary, tension, faces
// that are not manifolds, loose edges and points.
std::vector<MeshFixture> Cages()
{
    std::vector<MeshFixture> cages = AllMeshFixtures();
    cages.push_back({"cube with sharp edges", [] {
                         auto cube = MakeCube();
                         // Three sharp edges at corner 0 (kept), two at corner 1 (crease).
                         SetRoundLevel(*cube, 0, 1, 2);
                         for (int e = 1; e < cube->edgeCount; e++) {
                             const SSEdge& edge = cube->edges[e];
                             // Exactly one end is point 0, so p + q is the number of the other
                             // end; a sum of 1 is the edge 0-1, which already has its level.
                             if ((edge.p == 0) != (edge.q == 0) && edge.p + edge.q != 1) {
                                 cube->edges[e].flags |= 1u << EDGE_ROUND_LEVEL_SHIFT;
                                 break;
                             }
                         }
                         return cube;
                     }});
    cages.push_back({"fin, spike, loose edge and point", [] {
                         auto mesh = MakeGrid(2, 2);
                         mesh->AddPoint({0.5f, 0.5f, 1.0f}); // 9
                         mesh->AddPoint({1.0f, 1.0f, 2.0f}); // 10
                         mesh->AddPoint({5.0f, 5.0f, 5.0f}); // 11, alone
                         // A third face on the edge 4-5, and a face running out to 9 and back.
                         AddFace(*mesh, {4, 5, 10});
                         // The closing side runs from 1 back to 0, so this face uses the edge 0-1
                         // twice as well as 0-9, on top of the grid quad's own use.
                         AddFace(*mesh, {0, 9, 0, 1});
                         // No face uses this edge.
                         mesh->FindOrAddEdge(2, 10);
                         return mesh;
                     }});
    return cages;
}

// Each offset depends on the point's index and stays within 0.1 per axis, so the cage bends rather
// than shifts as a whole, and repeated runs move it alike. Edges and faces stay as they were.
void Move(SimpleSolid& mesh)
{
    for (int i = 0; i < mesh.pointCount; i++)
        mesh.points[i] += Point3{0.1f * std::sin(1.3f * float(i)), 0.1f * std::cos(0.7f * float(i)),
                                 0.1f * std::sin(2.1f * float(i) + 0.5f)};
}

// Makes at least one step, even for a smaller count. Each level is built from the one before,
// which is freed only once its successor exists.
std::unique_ptr<SimpleSolid> SubdivideTimes(const SimpleSolid& cage, int levels, float tension)
{
    std::unique_ptr<SimpleSolid> made = cage.Subdivide(tension);
    for (int level = 1; level < levels; level++) made = made->Subdivide(tension);
    return made;
}

void ExpectSamePoints(const SimpleSolid& got, const SimpleSolid& want)
{
    // Must stop here on a mismatch, since the byte comparison below reads want.pointCount points
    // from both arrays.
    ASSERT_EQ(got.pointCount, want.pointCount);
    // Comparing bytes is stricter than comparing floats: 0.0 and -0.0 count as different.
    EXPECT_EQ(std::memcmp(got.points.get(), want.points.get(), sizeof(Point3) * size_t(want.pointCount)), 0);
    EXPECT_EQ(got.boundsMin, want.boundsMin);
    EXPECT_EQ(got.boundsMax, want.boundsMax);
}

TEST_F(SubdivisionStepsTest, MovedCagesGiveThePointsOfSubdividingThemAfresh)
{
    for (const MeshFixture& fixture : Cages()) {
        for (int levels : {1, 3}) {
            for (float tension : {0.0f, 0.3f}) {
                SCOPED_TRACE(fixture.name + ", " + std::to_string(levels) + " levels, tension " +
                             std::to_string(tension));
                // Made anew for each combination, because Move changes the cage.
                auto cage = fixture.make();
                SubdivisionSteps steps;
                auto made = steps.Build(*cage, levels, tension);
                ASSERT_TRUE(made);
                EXPECT_EQ(steps.Levels(), levels);
                ExpectSamePoints(*made, *SubdivideTimes(*cage, levels, tension));

                // Moving after Build means the update has only the steps noted from the old
                // positions to work with.
                Move(*cage);
                ASSERT_TRUE(steps.UpdatePoints(*cage, *made));
                ExpectSamePoints(*made, *SubdivideTimes(*cage, levels, tension));
                EXPECT_EQ(Problems(*made), 0);
            }
        }
    }
}

TEST_F(SubdivisionStepsTest, ACageOfAnotherSizeChangesNothing)
{
    auto cage = MakeCube();
    SubdivisionSteps steps;
    EXPECT_EQ(steps.Build(*cage, 0), nullptr);
    EXPECT_FALSE(steps.UpdatePoints(*cage, *cage));

    auto made = steps.Build(*cage, 2);
    const Point3 first = made->points[0];
    cage->AddPoint({3, 3, 3});
    EXPECT_FALSE(steps.UpdatePoints(*cage, *made));
    // Here the cage fits with its 8 points but the target does not: two levels give 26, then 26 +
    // 48 + 24 = 98 points.
    EXPECT_FALSE(steps.UpdatePoints(*MakeCube(), *MakeCube()));
    EXPECT_EQ(made->points[0], first);
}

} // namespace
