// Shell: an open surface becomes a closed solid whose thickness is the drag
// amount, measured from every face plane around each point.
#include "support/DragShapeFixtures.h"
#include "support/MeshFixtures.h"

#include <cmath>

namespace {

using ShellTest = MeshTest;

TEST_F(ShellTest, SingleQuadBecomesAClosedBox)
{
    DragShapeRun run(MakeGrid(1, 1), &SimpleSolid::Shell);
    ASSERT_TRUE(run.started);
    EXPECT_EQ(run.Record().lowerLimit, 0.0f);
    EXPECT_EQ(run.Record().scale, 1.0f);
    ASSERT_EQ(run.Record().movedCount, 4);
    // Before the first step the copy sits one unit outside, along the normal.
    for (int i = 0; i < 4; i++) EXPECT_EQ(run.Working().points[4 + i].z, 1.0f);

    run.Apply(-2.0f); // never outside the surface
    for (int i = 0; i < 4; i++) EXPECT_EQ(run.Working().points[4 + i].z, 0.0f);
    run.Apply(200000.0f);
    for (int i = 0; i < 4; i++) {
        EXPECT_EQ(run.Working().points[4 + i].z, -99999.8984375f);
        EXPECT_EQ(run.Working().points[4 + i].x, run.Working().points[i].x);
    }
    run.Apply(0.5f);

    auto box = run.Commit();
    EXPECT_EQ(Problems(*box), 0);
    EXPECT_EQ(box->pointCount, 8);
    EXPECT_EQ(box->faceCount, 6);
    EXPECT_EQ(box->edgeCount - 1, 12);
    EXPECT_EQ(CountEdgesWithUses(*box, 2), 12); // closed
    EXPECT_EQ(CountDisagreeingEdges(*box), 0);  // and consistently wound
    for (int i = 4; i < 8; i++) EXPECT_EQ(box->points[i].z, -0.5f);
    // The copy faces away from the original.
    Point3 n;
    ASSERT_TRUE(box->GetFaceNormal(1, n));
    EXPECT_NEAR(n.z, -1.0f, 1e-6f);
    for (int i = 0; i < box->pointCount; i++) EXPECT_EQ(box->pointFlags[i] & SP_MARK, 0);
}

TEST_F(ShellTest, CornersKeepTheThicknessFromEveryFacePlane)
{
    // An open box has corners with two and with three face planes, and an
    // open cylinder rims where two walls meet at a shallow angle.
    for (auto make : {+[] { return MakeOpenBox(); }, +[] { return MakeOpenCylinder(8); }}) {
        auto original = make();
        DragShapeRun run(make(), &SimpleSolid::Shell);
        ASSERT_TRUE(run.started);
        run.Apply(0.25f);
        auto solid = run.Commit();
        EXPECT_EQ(Problems(*solid), 0);
        EXPECT_EQ(solid->pointCount, 2 * original->pointCount);
        const int borderEdges = CountEdgesWithUses(*original, 1);
        EXPECT_EQ(solid->faceCount, 2 * original->faceCount + borderEdges);
        EXPECT_EQ(CountEdgesWithUses(*solid, 1), 0);
        EXPECT_EQ(CountDisagreeingEdges(*solid), 0);
        for (int f = 0; f < original->faceCount; f++) {
            Point3 n;
            ASSERT_TRUE(original->GetFaceNormal(f, n));
            for (int k = 0; k < original->faces[f].edgeCount; k++) {
                const int p = original->GetFacePoint(f, k);
                const Point3 inner = solid->points[original->pointCount + p];
                EXPECT_NEAR(Dot(inner - original->points[p], n), -0.25f, 1e-5f) << "face " << f << " point " << p;
            }
        }
    }
}

TEST_F(ShellTest, RefusedMeshesAreLeftAsTheyWere)
{
    auto crowded = MakeGrid(2, 1);
    crowded->AddPoint({1, 0.5f, 1});
    AddFace(*crowded, {1, 4, 6}); // a fin on the edge between the two quads

    auto mirrored = MakeMirroredMesh();
    for (auto* source : {MakeCube().release(), crowded.release(), mirrored.release()}) {
        std::unique_ptr<SimpleSolid> mesh(source);
        auto before = mesh->Clone();
        MeshEditMap record;
        EXPECT_FALSE(mesh->Shell(record));
        EXPECT_EQ(record.mesh, nullptr);
        EXPECT_EQ(record.movedCount, 0);
        EXPECT_EQ(DescribeCancelDifference(*before, *mesh), "");
    }
    EXPECT_TRUE(Boxes().empty());
}

TEST_F(ShellTest, TextureCoordinatesRunOnToTheCopyAndAcrossTheRim)
{
    SimpleSolid quad;
    const Point2 uv[4] = {{0, 0}, {0, 1}, {1, 1}, {1, 0}};
    for (int i = 0; i < 4; i++) {
        quad.AddPoint(Point3{uv[i].x, uv[i].y, 0});
        quad.AddTexCoord(uv[i]);
    }
    quad.OpenFace(0, FACE_HAS_TEXCOORDS | FACE_SHOW_BACK);
    for (int i = 0; i < 4; i++) {
        theFaceBuilder.currentTexCoord = i;
        quad.VertexN(i);
    }
    quad.CloseFace();
    quad.SetMaterial(&defaultMaterial);

    DragShapeRun run(std::unique_ptr<SimpleSolid>(quad.Clone()), &SimpleSolid::Shell);
    ASSERT_TRUE(run.started);
    auto box = run.Commit();
    ASSERT_EQ(box->faceCount, 6);
    EXPECT_EQ(Problems(*box), 0);
    for (int f = 1; f < 6; f++) {
        EXPECT_EQ(box->faces[f].flags & (FACE_HAS_TEXCOORDS | FACE_SHOW_BACK), FACE_HAS_TEXCOORDS | FACE_SHOW_BACK);
        // Every corner shows the coordinate of the original point it stems from.
        for (int k = 0; k < 4; k++) {
            int p = box->GetFacePoint(f, k);
            if (p >= 4) p -= 4;
            EXPECT_EQ(box->GetFaceCornerTexCoord(f, k), p) << "face " << f << " corner " << k;
        }
    }
}

} // namespace
