// The normals update around moved points, and a drag's commit that uses it,
// must shade every corner as the whole pass does.
#include "support/DragFixtures.h"
#include "support/MeshFixtures.h"

#include <cmath>

namespace {

// A bumpy grid with a few creased edges: points with one normal group and
// points with several.
std::unique_ptr<SimpleSolid> CreasedGrid(int side)
{
    auto mesh = std::make_unique<SimpleSolid>();
    // Heights run from 0 to 1.2 in steps of 0.3: i = 1, j = 0 gives 7 % 5 = 2 and so 0.6.
    for (int j = 0; j <= side; j++)
        for (int i = 0; i <= side; i++) mesh->AddPoint(Point3{float(i), float(j), float((i * 7 + j * 3) % 5) * 0.3f});
    for (int j = 0; j < side; j++)
        for (int i = 0; i < side; i++) {
            // p is the cell's first corner and q the point one row on. With side 40, cell i = 2, j
            // = 1 has p = 43 and q = 84.
            const int p = j * (side + 1) + i, q = p + side + 1;
            // Cells where i + j is a multiple of 11 get one triangle and leave the other half
            // open, so some edges inside the grid have a face on one side only.
            if ((i + j) % 11 == 0) AddFace(*mesh, {p, q, q + 1});
            else AddFace(*mesh, {p, q, q + 1, p + 1});
        }
    // Edges count from 1, as 0 stands for no edge. The creases must be set before the normals are
    // computed, or they would not split the groups.
    for (int e = 1; e < mesh->edgeCount; e += 17) mesh->edges[e].flags |= EDGE_CREASED;
    mesh->ComputeNormals();
    return mesh;
}

// Each face's corner normals, face normal and its edges' kinds match.
void ExpectSameShading(const SimpleSolid& got, const SimpleSolid& want)
{
    ASSERT_EQ(got.faceCount, want.faceCount);
    // Ends the loop after the face that brings the count to five, so a broken update does not
    // flood the log.
    int mismatches = 0;
    for (int f = 0; f < want.faceCount && mismatches < 5; f++) {
        const SSFace& a = got.faces[f];
        const SSFace& b = want.faces[f];
        ASSERT_EQ(a.edgeCount, b.edgeCount);
        ASSERT_TRUE(a.flags & FACE_HAS_NORMALS) << "face " << f;
        ExpectNearPoint(got.normals[a.normalIndex], want.normals[b.normalIndex]);
        for (int k = 0; k < b.edgeCount; k++) {
            // Corner k finds its normal through the index pool. Vectors are compared and not
            // indices, because the two passes may number their normals differently.
            const Point3 n = got.normals[got.indexPool[a.normalBase + k]];
            const Point3 m = want.normals[want.indexPool[b.normalBase + k]];
            if (std::fabs(n.x - m.x) > 1e-5f || std::fabs(n.y - m.y) > 1e-5f || std::fabs(n.z - m.z) > 1e-5f) {
                ADD_FAILURE() << "face " << f << " corner " << k;
                mismatches++;
            }
            // A face's pool entries are edge numbers whose sign is not part of the number, hence
            // the abs.
            const int e = std::abs(got.indexPool[a.faceBase + k]);
            EXPECT_EQ(got.edges[e].flags & EDGE_KIND, want.edges[e].flags & EDGE_KIND) << "edge " << e;
        }
    }
}

using MeshNormalsLocal = MeshTest;

TEST_F(MeshNormalsLocal, MovedPointsShadeAsTheWholePassDoes)
{
    constexpr int kSide = 40;
    struct Case {
        const char* name;
        std::vector<int> points;
        Point3 by;
    };
    // Column 20 of row 20: 20 * 41 + 20 = 840, far from the border.
    const int middle = 20 * (kSide + 1) + 20;
    const Case cases[] = {
        {"a small nudge", {middle}, {0.0f, 0.0f, 0.05f}},
        {"far up: edges turn hard, groups split", {middle}, {0.0f, 0.0f, 6.0f}},
        {"a corner of the grid", {0}, {-0.3f, 0.2f, 2.0f}},
        {"a row", {middle, middle + 1, middle + 2, middle + 3, middle + 4}, {0.0f, 0.0f, -3.0f}},
        {"neighbours sideways", {middle, middle + kSide + 1}, {0.7f, 0.4f, 0.0f}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto mesh = CreasedGrid(kSide);
        for (int p : c.points) mesh->points[p] += c.by;
        // The points are moved directly in the array, so the update knows of the move only through
        // this list.
        mesh->UpdateNormalsAroundPoints(c.points.data(), int(c.points.size()));
        // The copy is made after the move, so both meshes have the same positions and only the way
        // their normals were made differs.
        auto whole = mesh->Clone();
        whole->ComputeNormals();
        ExpectSameShading(*mesh, *whole);
        EXPECT_EQ(Problems(*mesh), 0);

        // Moved back, the shading is the original one again.
        for (int p : c.points) mesh->points[p] -= c.by;
        // Groups that split on the way out must join again here. The result is held against a
        // newly built grid, so errors left by the first update show as well.
        mesh->UpdateNormalsAroundPoints(c.points.data(), int(c.points.size()));
        ExpectSameShading(*mesh, *CreasedGrid(kSide));
    }
}

TEST_F(MeshNormalsLocal, ExtrudeCommitShadesAsTheWholePassDoes)
{
    for (int amount : {1, -3}) {
        SCOPED_TRACE(amount);
        auto grid = CreasedGrid(30);
        // Each cell makes one face, so the number is row * 30 + column. The first four form one
        // connected patch over rows 3 and 4, and 400 stands alone in row 13.
        for (int f : {100, 101, 131, 132, 400}) grid->SelectFace(f);
        FakeDragComponent component(std::move(grid));
        MeshDrag drag(&SimpleSolid::ExtrudeFaces);
        ASSERT_EQ(drag.Start({&component}), 1);
        drag.Step(float(amount));
        // Taken after the step and before the commit, so the copy has the dragged shape.
        // FinishDragMesh then gives it the full pass that the commit's result must match.
        auto whole = drag.GetRecord(0)->mesh->Clone();
        FinishDragMesh(*whole);
        drag.Commit(false);
        ExpectSameShading(*component.own, *whole);
        EXPECT_EQ(component.own->pointCount, whole->pointCount);
        EXPECT_EQ(Problems(*component.own), 0);
    }
}

} // namespace
