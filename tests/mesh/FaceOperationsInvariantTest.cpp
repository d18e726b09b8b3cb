// Orientation, transforms, sharpness, splits, texture projection and
// silhouettes leave every fixture mesh consistent, alone and one after another.
#include "mesh/ShapeDrawList.h"
#include "mesh/TexGen.h"
#include "support/MeshFixtures.h"

#include <functional>

namespace {

using FaceOperationsInvariant = MeshTest;

// UpdateMatrices comes last so that it works from the mode, scale and direction set here rather
// than the values Reset left.
TexGen Generator(int mode)
{
    TexGen g;
    g.Reset();
    g.mode = mode;
    g.scaleU = 3.0f;
    g.forward = Point3{0.3f, -1, 0.2f};
    g.UpdateMatrices();
    return g;
}

struct Operation {
    const char* name;
    std::function<void(SimpleSolid&)> run;
};

// Order matters: the chained mesh runs these top to bottom, so each entry must cope with the
// flips, splits and moved points left by those above it.
const Operation kOperations[] = {
    {"flip selected", [](SimpleSolid& m) { m.FlipFaces(true); }},
    {"flip all", [](SimpleSolid& m) { m.FlipFaces(false); }},
    {"fix normals", [](SimpleSolid& m) { m.FlipFaces(true); m.FixNormals(); }},
    {"pair mirror faces",
     [](SimpleSolid& m) {
         // Lists every face, so a partner can be found wherever it sits in the mesh.
         std::vector<int32_t> all;
         for (int f = 0; f < m.faceCount; f++) all.push_back(f);
         m.PairMirrorFaces(all.data(), m.faceCount);
     }},
    {"transform",
     [](SimpleSolid& m) {
         Float4x4 t;
         t.RotateAboutAxis('Y', 0.7f);
         t.At(3, 0) = 2.0f;
         m.TransformPoints(t, false);
         m.TransformPoints(t, true);
         m.ComputeBounds();
     }},
    {"sharpness", [](SimpleSolid& m) { m.SetSelectedEdgeProperties(0x52, false); m.SetEdgeRounded(1, -1); }},
    {"split", [](SimpleSolid& m) { m.SplitFace(0, m.GetFacePoint(0, 0), m.GetFacePoint(0, 2)); }},
    {"project",
     [](SimpleSolid& m) {
         // Modes 0, 2 and 4 pass true and modes 1 and 3 pass false, so both values of the flag are
         // exercised.
         for (int mode = 0; mode <= 4; mode++) m.ProjectTexCoords(Generator(mode), mode % 2 == 0);
     }},
    {"silhouette",
     [](SimpleSolid& m) {
         ShapeDrawList list;
         m.BuildSilhouette(list, {0.5f, 3, 2}, Float4x4{}, true);
         m.BuildSilhouette(list, {0, -1, 0}, Float4x4{}, false);
     }},
};

TEST_F(FaceOperationsInvariant, EveryOperationKeepsEveryFixtureConsistent)
{
    for (const MeshFixture& fixture : AllMeshFixtures()) {
        auto chained = fixture.make();
        for (const Operation& op : kOperations) {
            SCOPED_TRACE(fixture.name + ": " + op.name);
            // A fresh mesh for each operation, so a failure here cannot come from an earlier one.
            auto mesh = fixture.make();
            mesh->SelectFace(0);
            mesh->SelectEdge(2, true);
            op.run(*mesh);
            EXPECT_EQ(Problems(*mesh), 0);
            mesh->ComputeNormals();
            EXPECT_EQ(Problems(*mesh), 0);

            // Selected again every round because an earlier operation may have changed the
            // selection or the faces.
            chained->SelectFace(0);
            op.run(*chained);
            EXPECT_EQ(Problems(*chained), 0);
        }
        // Checked once per fixture, outside the trace scope, so a failure here does not name the
        // operation.
        EXPECT_TRUE(Boxes().empty());
    }
}

} // namespace
